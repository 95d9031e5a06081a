#pragma once
// Reads transferred fields out of a JSON text: each field is looked up by name in the current
// object, so members may come in any order, may be missing (the field keeps its value) or may
// be extra (ignored). Values of another kind are converted as far as sensible.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/JSON/JSONAllocator.h"
#include "Runtime/Serialize/SerializeTraits.h"

class JSONRead
{
public:
    // Parses at once. In-situ parsing decodes strings into `text`, which must then be writable
    // and outlive the reader; otherwise the text is copied.
    JSONRead(const char* text, TransferInstructionFlags flags, bool insitu = false);
    JSONRead(const std::string& text, TransferInstructionFlags flags);
    ~JSONRead();

    // 0 when the text parsed; the message is rapidjson's English text for the code.
    int GetParseError() const;
    const char* GetParseErrorMessage() const;
    const JSONValue* GetRoot() const;

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    void* GetUserData() const { return nullptr; }
    // Whether the last field transfer found its member.
    bool DidReadLastProperty() const { return m_DidRead; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        m_DidRead = false;
        if (metaFlags & kJSONSkipField)
            return;
        const JSONValue* saved = m_Current;
        m_Current = GetValueForKey(saved, name);
        if (m_Current != nullptr)
        {
            m_MetaFlags.push_back(static_cast<int>(metaFlags) | m_MetaFlags.back());
            ReadValue(data);
            m_MetaFlags.pop_back();
            m_DidRead = true;
        }
        m_Current = saved;
    }

    void TransferBasicData(bool& data);
    void TransferBasicData(char& data) { data = static_cast<char>(ReadInt32()); }
    void TransferBasicData(int8_t& data) { data = static_cast<int8_t>(ReadInt32()); }
    void TransferBasicData(int16_t& data) { data = static_cast<int16_t>(ReadInt32()); }
    void TransferBasicData(int32_t& data) { data = ReadInt32(); }
    void TransferBasicData(uint8_t& data) { data = static_cast<uint8_t>(ReadUInt32()); }
    void TransferBasicData(uint16_t& data) { data = static_cast<uint16_t>(ReadUInt32()); }
    void TransferBasicData(uint32_t& data) { data = ReadUInt32(); }
    void TransferBasicData(int64_t& data) { Read64(&data, false); }
    void TransferBasicData(uint64_t& data) { Read64(&data, true); }
    void TransferBasicData(float& data) { data = static_cast<float>(ReadDouble()); }
    void TransferBasicData(double& data) { data = ReadDouble(); }

    template<class T, size_t A>
    void TransferSTLStyleArray(dynamic_array<T, A>& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        ReadElements(data);
    }
    template<class T, class Alloc>
    void TransferSTLStyleArray(std::vector<T, Alloc>& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        ReadElements(data);
    }
    void TransferSTLStyleArray(core::string& data, TransferMetaFlags = kNoTransferMetaFlags);

    void Align() {}
    void SetVersion(int) {}
    // "serializedVersion" of the current object (number or text), or 1 without one.
    int GetDataVersion() const;
    bool IsOldVersion(int version) const { return GetDataVersion() == version; }
    bool IsCurrentVersion() const { return true; }

    // The member of an object named `key` (first match), or null.
    const JSONValue* GetValueForKey(const JSONValue* node, const char* key) const;
    const JSONValue* GetCurrentNode() const { return m_Current; }

private:
    template<class T>
    void ReadValue(T& data)
    {
        if constexpr (std::is_same<T, bool>::value)
            TransferBasicData(data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template<class Container>
    void ReadElements(Container& data)
    {
        if (m_Current->IsNull())
        {
            data.clear();
            return;
        }
        if (!m_Current->IsArray())
        {
            ReportUnexpectedNode();
            return;
        }
        const JSONValue* array = m_Current;
        data.resize(array->Size());
        for (rapidjson::SizeType i = 0; i < array->Size(); ++i)
        {
            m_Current = &(*array)[i];
            typename Container::value_type element = data[i];
            ReadValue(element);
            data[i] = element;
        }
        m_Current = array;
    }
    static void ReportUnexpectedNode();
    int32_t ReadInt32() const;
    uint32_t ReadUInt32() const;
    double ReadDouble() const;
    void Read64(void* data, bool isUnsigned) const;

    TransferInstructionFlags m_Flags;
    JSONDocument* m_Document;
    std::vector<char> m_Copy;
    const JSONValue* m_Current;
    std::vector<int> m_MetaFlags;
    bool m_DidRead;
};
