#pragma once
// Writes transferred fields into a JSON document, one member per field in call order, and prints
// it compact or pretty. The shapes it makes are the ones JSONRead reads back.
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/JSON/JSONAllocator.h"
#include "Runtime/Serialize/JSON/JSONStructuredTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

class JSONWrite
{
public:
    explicit JSONWrite(TransferInstructionFlags flags);
    ~JSONWrite();
    JSONWrite(const JSONWrite&) = delete;
    JSONWrite& operator=(const JSONWrite&) = delete;

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsByteSwapping() const { return false; }
    void* GetUserData() const { return nullptr; }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        if (!BeginTransfer(name, (TransferMetaFlags)metaFlags))
            return;
        WriteValue(data);
        EndTransfer();
    }

    // The field protocol in two halves, for values whose transfer is not one C++ type (script
    // objects): a fresh object node becomes current (false: the field is skipped, nothing to
    // end); EndTransfer appends it to its parent under the name.
    bool BeginTransfer(const char* name, TransferMetaFlags metaFlags);
    void EndTransfer();

    void TransferBasicData(bool& data) { m_Current->SetBool(data); }
    void TransferBasicData(char& data) { m_Current->SetInt(data); }
    void TransferBasicData(int8_t& data) { m_Current->SetInt(data); }
    void TransferBasicData(int16_t& data) { m_Current->SetInt(data); }
    void TransferBasicData(int32_t& data) { m_Current->SetInt(data); }
    void TransferBasicData(uint8_t& data) { m_Current->SetUint(data); }
    void TransferBasicData(uint16_t& data) { m_Current->SetUint(data); }
    void TransferBasicData(uint32_t& data) { m_Current->SetUint(data); }
    void TransferBasicData(int64_t& data) { Write64(&data, false); }
    void TransferBasicData(uint64_t& data) { Write64(&data, true); }
    void TransferBasicData(float& data) { WriteDouble(static_cast<double>(data)); }
    void TransferBasicData(double& data) { WriteDouble(data); }

    template<class T, size_t A>
    void TransferSTLStyleArray(dynamic_array<T, A>& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        WriteElements(data.data(), data.size());
    }
    template<class T, class Alloc>
    void TransferSTLStyleArray(std::vector<T, Alloc>& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        WriteElements(data.empty() ? nullptr : &data[0], data.size());
    }
    template<class Alloc>
    void TransferSTLStyleArray(std::vector<bool, Alloc>& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        StartSequence(data.size());
        for (size_t i = 0; i < data.size(); ++i)
        {
            bool element = data[i];
            Transfer(element, "data");
        }
    }
    void TransferSTLStyleArray(core::string& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        TransferStringToCurrentNode(data.c_str(), data.size());
    }
    // A set is an array of its elements in the set's order.
    template<class T, class C, class Alloc>
    void TransferSTLStyleSet(std::set<T, C, Alloc>& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        StartSequence(data.size());
        for (typename std::set<T, C, Alloc>::const_iterator i = data.begin(); i != data.end(); ++i)
        {
            T element = *i;
            Transfer(element, "data");
        }
    }
    // A map is an array of {"first": key, "second": value} objects in the map's order: keys of any
    // kind keep their own form, and equal keys of a multimap all stay.
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        StartSequence(data.size());
        for (typename Map::iterator i = data.begin(); i != data.end(); ++i)
        {
            if (!BeginTransfer("data", kNoTransferMetaFlags))
                continue;
            typename Map::key_type key = i->first;
            Transfer(key, "first");
            Transfer(i->second, "second");
            EndTransfer();
        }
    }
    void TransferStringToCurrentNode(const char* text, size_t length);
    void TransferStringToCurrentNode(const char* text);

    void Align() {}
    // Adds "serializedVersion" to the current node, as text.
    void SetVersion(int version);
    bool IsOldVersion(int) const { return false; }
    bool IsCurrentVersion() const { return true; }

    // Meta flags of the field being written: push a new entry, or OR into the current one.
    void PushMetaFlag(int flags) { m_MetaFlags.push_back(flags | m_MetaFlags.back()); }
    void PopMetaFlag() { m_MetaFlags.pop_back(); }
    void AddMetaFlag(int flags) { m_MetaFlags.back() |= flags; }

    // Appends value (moved; the source becomes null) to an object under name, or to an array.
    void AppendToNode(JSONValue& parent, const char* name, JSONValue& value);
    void StartSequence(size_t count);

    // Groups of members that no field stands for: an object named `name` in the current node
    // (appended when the group ends; a null name appends it to an enclosing array).
    void BeginMetaGroup(const char* name);
    void EndMetaGroup();
    // Makes the root's member `name` (the first member for null) the new root.
    void Unwrap(const char* name);

    void OutputToString(std::string& text, bool pretty) const;
    JSONValue& GetRoot() { return m_Root; }
    JSONValue* GetCurrentNode() { return m_Current; }

private:
    template<class T>
    void WriteValue(T& data)
    {
        // A stored bool goes through its byte in the binary transfers; JSON wants true and false.
        if constexpr (std::is_same<T, bool>::value)
            TransferBasicData(data);
        else if constexpr (JSONTransferDetail::IsJSONStructured<T>::value)
            JSONTransferDetail::TransferJSONStructured(*this, data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T>
    void WriteElements(T* elements, size_t count)
    {
        StartSequence(count);
        for (size_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }
    void Write64(void* data, bool isUnsigned);
    void WriteDouble(double value);

    // A value being written, with the node it is appended to.
    struct OpenNode
    {
        JSONValue* parent;
        const char* name;
        JSONValue node;
    };
    struct MetaParent
    {
        JSONValue* parent;
        std::string name;
        bool named;
        JSONValue node;
    };

    TransferInstructionFlags m_Flags;
    std::vector<int> m_MetaFlags;
    JSONPoolAllocator m_Allocator;
    JSONValue m_Root;
    JSONValue* m_Current;
    // Deques keep their elements in place while they grow: the current node points into them.
    std::deque<OpenNode> m_Open;
    std::deque<MetaParent> m_MetaGroups;
};
