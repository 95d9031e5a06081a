#pragma once
// One Serialize call per value, for writing and reading alike. Without a record the values travel
// whole. With one, each value is compared with the record of the last sent state (the previous
// record) and travels behind a one-bit flag only when it changed; the state sent, or read, becomes
// the new record. Records hold the values back to back in the host's layout and never travel.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Networking/Legacy/NetworkViewID.h"

class BitstreamPacker
{
public:
    // The longest string that travels, its terminator counted.
    static const int kMaxStringChars = 4096;

    BitstreamPacker(RakNet::BitStream& stream, bool reading);
    // A delta packer when newRecord is given; the previous record may be empty.
    BitstreamPacker(RakNet::BitStream& stream, std::vector<char>* newRecord, const char* previous, int previousSize,
                    bool reading);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool HasReadOK() const { return m_ReadOK; }

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int16_t& value);
    void Serialize(uint32_t& value);
    void Serialize(float& value, float maxDelta = -1.0f);
    void Serialize(Vector3f& value, float maxDelta = -1.0f);
    void Serialize(Quaternionf& value, float maxDelta = -1.0f);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Raw bytes of the given length, for packers without a record only.
    void Serialize(char* data, int length);

private:
    template <class T> void SerializeDelta(T& value);
    template <class T> T ReadPrevious();
    template <class T> void Append(const T& value);
    NetworkViewID ReadPreviousViewID();
    void AppendViewID(const NetworkViewID& id);
    std::string ReadPreviousString();
    void AppendString(const std::string& text);
    bool ReadBit();

    RakNet::BitStream& m_Stream;
    bool m_Reading;
    const char* m_Previous = nullptr;
    size_t m_PreviousSize = 0;
    size_t m_PreviousPosition = 0;
    std::vector<char>* m_New = nullptr;
    bool m_Changed = false;
    bool m_ReadOK = true;
};
