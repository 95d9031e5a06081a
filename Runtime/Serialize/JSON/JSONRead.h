#pragma once
// Reads transferred fields out of a JSON text: each field is looked up by name in the current
// object, so members may come in any order, may be missing (the field keeps its value) or may
// be extra (ignored). Values of another kind are converted as far as sensible. A field renamed
// in its type is also found under a former name registered for that type.
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Serialize/JSON/JSONAllocator.h"
#include "Runtime/Serialize/JSON/JSONStructuredTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct AllowNameConversions;

// The text of a parse error code, in the wording scripts are shown ("Unknown error." beyond the
// table); unlike rapidjson's own table it does not change with the library's version.
const char* JSONParseErrorMessage(int code);

class JSONRead
{
public:
    // Parses at once. In-situ parsing decodes strings into `text`, which must then be writable
    // and outlive the reader; otherwise the text is copied.
    JSONRead(const char* text, TransferInstructionFlags flags, bool insitu = false);
    JSONRead(const std::string& text, TransferInstructionFlags flags);
    ~JSONRead();
    JSONRead(const JSONRead&) = delete;
    JSONRead& operator=(const JSONRead&) = delete;

    // 0 when the text parsed; the message is rapidjson's English text for the code.
    int GetParseError() const;
    const char* GetParseErrorMessage() const;
    const JSONValue* GetRoot() const;

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsByteSwapping() const { return false; }
    void* GetUserData() const { return nullptr; }
    // Whether the last field transfer found its member.
    bool DidReadLastProperty() const { return m_DidRead; }

    // The type whose members are looked up next; it selects the name conversions.
    const char* GetCurrentTypeName() const { return m_CurrentTypeName; }
    void SetCurrentTypeName(const char* typeName) { m_CurrentTypeName = typeName; }
    // Former field names consulted before the global ones (not owned; null for none).
    void SetAllowNameConversions(const AllowNameConversions* conversions) { m_NameConversions = conversions; }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        if (!BeginTransfer(name, JSONTransferDetail::JSONTypeNameOf<T>(), (TransferMetaFlags)metaFlags))
            return;
        ReadValue(data);
        EndTransfer();
    }

    // The field protocol in two halves, for values whose transfer is not one C++ type (script
    // objects): finds the member (false: absent or skipped, nothing to end), makes it current.
    bool BeginTransfer(const char* name, const char* typeName, TransferMetaFlags metaFlags);
    void EndTransfer();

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

    // A set is read from an array of its elements (equal elements collapse); null empties it.
    template<class T, class C, class Alloc>
    void TransferSTLStyleSet(std::set<T, C, Alloc>& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        const JSONValue* node = m_Current;
        const JSONValue* array = BeginContainer();
        if (array == nullptr)
            return;
        data.clear();
        const char* savedTypeName = m_CurrentTypeName;
        for (rapidjson::SizeType i = 0; i < array->Size(); ++i)
        {
            BeginElement(array, i, JSONTransferDetail::JSONTypeNameOf<T>());
            T element = T();
            ReadValue(element);
            EndElement();
            data.insert(element);
        }
        m_Current = node;
        m_CurrentTypeName = savedTypeName;
    }
    // A map is read from an array of {"first": key, "second": value} objects; null empties it. An
    // element without a key adds nothing (a made-up key would hide the loss); one without a value
    // adds its key with a default value. The first of equal keys wins, except in a multimap.
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        typedef typename Map::key_type Key;
        typedef typename Map::mapped_type Value;
        const JSONValue* node = m_Current;
        const JSONValue* array = BeginContainer();
        if (array == nullptr)
            return;
        data.clear();
        const char* savedTypeName = m_CurrentTypeName;
        for (rapidjson::SizeType i = 0; i < array->Size(); ++i)
        {
            BeginElement(array, i, "pair");
            std::pair<Key, Value> element = std::pair<Key, Value>();
            Transfer(element.first, "first");
            const bool hasKey = m_DidRead;
            Transfer(element.second, "second");
            EndElement();
            if (hasKey)
                data.insert(element);
        }
        m_Current = node;
        m_CurrentTypeName = savedTypeName;
    }

    void Align() {}
    void SetVersion(int) {}
    // "serializedVersion" of the current object (number or text), else of the enclosing meta
    // groups, or 1 without one; remembered for the field being read.
    int GetDataVersion();
    bool IsOldVersion(int version) { return GetDataVersion() == version; }
    bool IsCurrentVersion() { return true; }

    // Meta flags of the field being read: push a new entry, or OR into the current one.
    void PushMetaFlag(int flags);
    void PopMetaFlag();
    void AddMetaFlag(int flags) { m_MetaFlags.back().metaFlags |= flags; }

    // Groups of members that no field stands for: the member `name` becomes current (no name
    // conversion); inside an array the key is ignored and the elements are taken in order.
    void BeginMetaGroup(const char* name);
    void EndMetaGroup();
    // The element count of the current node when it is an array, else 0.
    int StartSequence() const;

    // The member of an object named `key` (first match); inside an array the next element of the
    // innermost meta group; otherwise null.
    const JSONValue* GetValueForKey(const JSONValue* node, const char* key);
    // The same, then under the former names registered for the current type's field `key`.
    const JSONValue* GetValueForKeyWithNameConversion(const JSONValue* node, const char* key);
    const JSONValue* GetValueNodeForKey(const char* key) { return GetValueForKey(m_Current, key); }
    const JSONValue* GetCurrentNode() const { return m_Current; }

private:
    struct MetaFlagAndVersion
    {
        int dataVersion; // -1: not looked up yet
        int metaFlags;
    };
    struct SavedField
    {
        const JSONValue* node;
        const char* typeName;
    };

    template<class T>
    void ReadValue(T& data)
    {
        if constexpr (std::is_same<T, bool>::value)
            TransferBasicData(data);
        else if constexpr (JSONTransferDetail::IsJSONStructured<T>::value)
            JSONTransferDetail::TransferJSONStructured(*this, data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template<class Container>
    void ReadElements(Container& data)
    {
        if (m_Current == nullptr)
            return;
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
        const char* savedTypeName = m_CurrentTypeName;
        ResizeElements(data, array->Size());
        for (rapidjson::SizeType i = 0; i < array->Size(); ++i)
        {
            typedef typename Container::value_type Element;
            BeginElement(array, i, JSONTransferDetail::JSONTypeNameOf<Element>());
            Element element = data[i];
            ReadValue(element);
            data[i] = element;
            EndElement();
        }
        m_Current = array;
        m_CurrentTypeName = savedTypeName;
    }
    template<class T, class Alloc>
    static void ResizeElements(std::vector<T, Alloc>& data, size_t count)
    {
        data.resize(count);
    }
    template<class T, size_t A>
    static void ResizeElements(dynamic_array<T, A>& data, size_t count)
    {
        data.resize_initialized(count);
    }
    static void ReportUnexpectedNode();
    // The array a set or map is read from: a null member reads as an empty array; a member of
    // another kind is reported and gives null (the container is left as it was), as does no node.
    const JSONValue* BeginContainer();
    // Element `index` of `array` becomes current. Members looked up inside an element that is an
    // array walk that element from its start, not from where an earlier element left off.
    void BeginElement(const JSONValue* array, rapidjson::SizeType index, const char* typeName)
    {
        m_Current = &(*array)[index];
        m_CurrentTypeName = typeName;
        m_ArrayIndex.push_back(0);
    }
    void EndElement() { m_ArrayIndex.pop_back(); }
    int32_t ReadInt32() const;
    uint32_t ReadUInt32() const;
    double ReadDouble() const;
    void Read64(void* data, bool isUnsigned) const;
    const JSONValue* FindMember(const JSONValue* node, const char* key, size_t length) const;

    TransferInstructionFlags m_Flags;
    JSONDocument* m_Document;
    const JSONValue* m_Current;
    const char* m_CurrentTypeName;
    const AllowNameConversions* m_NameConversions;
    std::vector<MetaFlagAndVersion> m_MetaFlags;
    std::vector<SavedField> m_Fields;
    std::vector<const JSONValue*> m_NodeStack;
    std::vector<uint32_t> m_ArrayIndex;
    bool m_DidRead;
};
