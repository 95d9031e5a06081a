#pragma once
// The network identity of a networked game object: a scene ID (assigned by the scene) or an
// allocated ID (handed out at run time), plus the level prefix of the level that made it. On the
// wire it takes 16 or 32 bits: a two- or three-bit form mark, then its fields, each as the low bits
// of its 32-bit value's little-endian bytes.
#include <cstdint>
#include <string>

#include "Platform/RakNet/BitStream.h"

class NetworkViewID
{
public:
    NetworkViewID() = default;

    void SetSceneID(uint32_t id);
    void SetAllocatedID(uint32_t id);
    void ReplaceLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }

    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    uint32_t GetIDValue() const { return m_ID; }
    bool IsSceneID() const { return m_Type == 1; }
    bool IsAllocatedID() const { return m_Type == 0; }
    bool IsUnassigned() const { return m_LevelPrefix == 0 && m_ID == 0 && m_Type == 0; }

    // Nothing is written for a value no form can hold: a scene ID above 16383 or with a prefix above
    // 32767, or an allocated ID above 2^29 - 1.
    void Write(RakNet::BitStream& stream) const;
    // False when fewer bits are unread than the form needs; the ID is cleared first.
    bool Read(RakNet::BitStream& stream);

    std::string ToString() const;

    // Stored as "m_ID" and "m_Type"; the level prefix belongs to the running level and is not kept.
    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }
    // The three words as scripts hold them (level prefix, ID, type).
    void SetRaw(uint32_t prefix, uint32_t id, uint32_t type)
    {
        m_LevelPrefix = prefix;
        m_ID = id;
        m_Type = type;
    }
    uint32_t GetType() const { return m_Type; }

    bool operator==(const NetworkViewID& o) const
    {
        return m_LevelPrefix == o.m_LevelPrefix && m_ID == o.m_ID && m_Type == o.m_Type;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
    bool operator<(const NetworkViewID& o) const;

private:
    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
};
