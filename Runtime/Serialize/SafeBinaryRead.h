#pragma once
// Reads an object whose stored layout (its stored type tree) may differ from what its Transfer
// asks for today. Every requested field is looked up by name under the current stored node and
// read at the position computed by walking the stored nodes; fields the data lacks keep their
// values, retyped fields go through a registered converter, renamed ones are found under their
// registered old names.
#include <stddef.h>
#include <string.h>

#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

class SafeBinaryRead;
typedef bool ConversionFunction(void* destination, SafeBinaryRead& reader);

// Allowed old names of fields: (type name, current field name) -> old names. The global instance
// keeps the caller's pointers (literals); one made by CreateAllowNameConversions owns copies.
struct AllowNameConversions
{
    struct CStringLess
    {
        bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
    };
    struct CStringPairLess
    {
        bool operator()(const std::pair<const char*, const char*>& a,
                        const std::pair<const char*, const char*>& b) const
        {
            int c = strcmp(a.first, b.first);
            return c != 0 ? c < 0 : strcmp(a.second, b.second) < 0;
        }
    };
    typedef std::set<const char*, CStringLess> OldNames;
    typedef std::map<std::pair<const char*, const char*>, OldNames, CStringPairLess> Table;

    explicit AllowNameConversions(bool ownsStrings) : ownsStrings(ownsStrings) {}
    ~AllowNameConversions();
    AllowNameConversions(const AllowNameConversions&) = delete;
    AllowNameConversions& operator=(const AllowNameConversions&) = delete;

    void Add(const char* typeName, const char* oldName, const char* newName);

    Table table;
    bool ownsStrings;
};

AllowNameConversions* CreateAllowNameConversions();
void DestroyAllowNameConversions(AllowNameConversions* conversions);
AllowNameConversions* GetGlobalAllowNameConversions();
const AllowNameConversions::OldNames* GetAllowNameConversions(const AllowNameConversions* conversions,
                                                              const char* typeName, const char* newName);
bool IsNameConversionAllowed(const AllowNameConversions::OldNames* oldNames, const char* storedName);
void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);
// The same for every non-abstract class derived from the base, the base included.
void RegisterAllowNameConversionInDerivedTypes(const char* baseTypeName, const char* oldName, const char* newName);
// The old field names the engine's own classes accept; called once the class registry is filled.
void RegisterStandardOldFieldNames();

namespace SafeBinaryReadDetail
{
// A type opts into reading whatever its stored node is called with a static
// AllowTransferTypeMismatch() returning true; pairs always do.
template<class T, class = void>
struct AllowsTypeMismatch
{
    static bool Value() { return false; }
};
template<class T>
struct AllowsTypeMismatch<T, decltype((void)T::AllowTransferTypeMismatch())>
{
    static bool Value() { return T::AllowTransferTypeMismatch(); }
};
template<class A, class B>
struct AllowsTypeMismatch<std::pair<A, B>, void>
{
    static bool Value() { return true; }
};

template<class T, size_t A>
void Resize(dynamic_array<T, A>& data, size_t count, MemLabelIdentifier label)
{
    if (data.empty())
        data.set_memory_label(label);
    data.resize_initialized(count);
}
template<class T, class Alloc>
void Resize(std::vector<T, Alloc>& data, size_t count, MemLabelIdentifier)
{
    data.resize(count);
}
inline void Resize(core::string& data, size_t count, MemLabelIdentifier)
{
    data.resize(count);
}
// A blob array allocates through its transfer's allocator and may get less than asked for.
template<class T>
void Resize(OffsetPtrArrayTransfer<T>& data, size_t count, MemLabelIdentifier)
{
    data.resize(count);
}
template<class T>
T* Elements(OffsetPtrArrayTransfer<T>& data) { return data.begin(); }
template<class T, size_t A>
T* Elements(dynamic_array<T, A>& data) { return data.data(); }
template<class T, class Alloc>
T* Elements(std::vector<T, Alloc>& data) { return data.empty() ? nullptr : &data[0]; }
inline char* Elements(core::string& data) { return data.empty() ? nullptr : &data[0]; }
} // namespace SafeBinaryReadDetail

class SafeBinaryRead
{
public:
    enum { kNotFound = 0, kMatchesType = 1, kFastPathMatchesType = 2, kNeedConversion = -1 };

    struct StackedInfo
    {
        TypeTreeIterator type;
        const char* currentTypeName;
        size_t bytePosition;
        int version;
        size_t cachedBytePosition;
        TypeTreeIterator cachedIterator;
    };
    struct ArrayPositionInfo
    {
        int32_t arrayPosition;
        size_t cachedBytePosition;
        int32_t cachedArrayPosition;
    };

    SafeBinaryRead();

    // Binds the stored tree and the byte range; the caller then calls InitRead on the returned
    // reader (or InitRead(source) below) over the same range.
    CachedReader& Init(const TypeTreeIterator& storedRoot, size_t position, size_t size,
                       TransferInstructionFlags flags, MemLabelIdentifier label = kMemDefault);
    // InitRead of the cached reader over the bound range, remembering the source for Init(other).
    void InitRead(CacheReaderBase& source);
    // A reader that starts at other's current node and position and runs to the end of its range.
    // When other's source is known (InitRead(source)) the new reader is ready; otherwise the
    // caller calls InitRead on GetCachedReader() from GetBasePosition() for GetBaseSize() bytes.
    CachedReader& Init(const SafeBinaryRead& other);
    void OverrideRootTypeName(const char* name);

    CachedReader& GetCachedReader() { return m_Cache; }
    // True before the root BeginTransfer: object redirects then open the root node themselves.
    bool IsAtRoot() const { return m_PositionInArray.empty(); }
    size_t GetBasePosition() const { return m_BaseBytePosition; }
    size_t GetBaseSize() const { return m_BaseSize; }
    TransferInstructionFlags GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsByteSwapping() const { return (m_Flags & kSwapByteOrder) != 0; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemLabel; }
    void SetAllowNameConversions(AllowNameConversions* conversions) { m_AllowNameConversions = conversions; }
    // Whether the stored data had the field transferred last.
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }

    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter,
                      bool allowTypeMismatch = false);
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();
    // Advances position over one stored node; stops at the end of the range on corrupt counts.
    void Walk(const TypeTreeIterator& node, size_t* position);

    // Positions come from the stored tree; there is nothing to align.
    void Align() {}
    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;

    template<class T>
    void TransferBasicData(T& data)
    {
        const size_t position = m_CurrentStackInfo->bytePosition;
        if (!InRange(position, sizeof(T)))
        {
            memset(&data, 0, sizeof(T));
            return;
        }
        // Fields mostly follow each other: the reader usually stands there already.
        if (m_Cache.GetPosition() != position)
            m_Cache.SetPosition(position);
        m_Cache.Read(data);
        if (IsByteSwapping())
            SwapEndianBytes(data);
    }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        ConversionFunction* converter;
        int found = BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &converter,
                                  SafeBinaryReadDetail::AllowsTypeMismatch<T>::Value());
        if (found == kNotFound)
            return;
        if (found > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, int metaFlags = kNoTransferMetaFlags)
    {
        typedef typename std::remove_reference<decltype(*SafeBinaryReadDetail::Elements(data))>::type Element;
        int32_t size = (int32_t)data.size();
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        SafeBinaryReadDetail::Resize(data, (size_t)size, m_MemLabel);
        // Only the elements there is room for are read; the stored tree places what follows.
        size = (int32_t)data.size();
        Element* elements = SafeBinaryReadDetail::Elements(data);
        if (size > 0)
        {
            ConversionFunction* converter;
            int probe = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &converter, false);
            m_CurrentArrayPosition->arrayPosition = 0;
            if (probe == kFastPathMatchesType)
            {
                ReadFixedSizeElements(elements, (size_t)size);
                EndTransfer();
            }
            else
            {
                if (probe != kNotFound)
                    EndTransfer();
                for (int32_t i = 0; i < size; ++i)
                    Transfer(elements[i], "data");
            }
        }
        EndArrayTransfer();
    }

    template<class T, class C, class Alloc>
    void TransferSTLStyleSet(std::set<T, C, Alloc>& data, int metaFlags = kNoTransferMetaFlags)
    {
        int32_t size = (int32_t)data.size();
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        data.clear();
        for (int32_t i = 0; i < size; ++i)
        {
            T element;
            Transfer(element, "data");
            data.insert(element);
        }
        EndArrayTransfer();
    }

    template<class Map>
    void TransferSTLStyleMap(Map& data, int metaFlags = kNoTransferMetaFlags)
    {
        int32_t size = (int32_t)data.size();
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        data.clear();
        for (int32_t i = 0; i < size; ++i)
        {
            std::pair<typename Map::key_type, typename Map::mapped_type> element;
            Transfer(element, "data");
            data.insert(element);
        }
        EndArrayTransfer();
    }

    void TransferTypeless(unsigned* size, const char* name, int metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(unsigned size, void* data, int metaFlags = kNoTransferMetaFlags);
    void TransferResourceImage(ActiveResourceImage image, const char* name, StreamingInfo& info, void* data,
                               size_t size);

    // Converter table, keyed by (stored type name, requested type name).
    typedef std::map<std::pair<const char*, const char*>, ConversionFunction*, AllowNameConversions::CStringPairLess>
        ConverterTable;
    static void RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* function);
    static ConversionFunction* FindConverter(const char* storedType, const char* requestedType);
    static void CleanupConverterTable();

private:
    template<class T>
    typename std::enable_if<SerializeTraits<T>::kIsBasicType>::type ReadFixedSizeElements(T* elements, size_t count)
    {
        const size_t stride = (size_t)m_CurrentStackInfo->type.GetNode()->m_ByteSize;
        if (stride == sizeof(T))
        {
            // Same width and type as stored: one read for the whole run.
            if (!InRange(m_CurrentStackInfo->bytePosition, count * sizeof(T)))
                return;
            m_Cache.SetPosition(m_CurrentStackInfo->bytePosition);
            m_Cache.Read(elements, count * sizeof(T));
            if (IsByteSwapping())
                for (size_t i = 0; i < count; ++i)
                    SwapEndianBytes(elements[i]);
            m_CurrentArrayPosition->arrayPosition = (int32_t)count;
            return;
        }
        ReadFixedSizeElementsOneByOne(elements, count);
    }
    template<class T>
    typename std::enable_if<!SerializeTraits<T>::kIsBasicType>::type ReadFixedSizeElements(T* elements, size_t count)
    {
        ReadFixedSizeElementsOneByOne(elements, count);
    }
    // Element i lies at start + i * stride. Indices, not pointers: an element's own transfer may
    // grow the stacks.
    template<class T>
    void ReadFixedSizeElementsOneByOne(T* elements, size_t count)
    {
        const size_t entry = m_PositionInArray.size() - 1;
        const size_t array = m_ArrayPositions.size() - 1;
        const size_t start = m_PositionInArray[entry].bytePosition;
        const size_t stride = (size_t)m_PositionInArray[entry].type.GetNode()->m_ByteSize;
        for (size_t i = 0; i < count; ++i)
        {
            StackedInfo& info = m_PositionInArray[entry];
            info.bytePosition = info.cachedBytePosition = start + stride * i;
            info.cachedIterator = info.type.Children();
            SerializeTraits<T>::Transfer(elements[i], *this);
            ++m_ArrayPositions[array].arrayPosition;
        }
    }

    bool ReadCount(size_t position, int32_t& count);
    // False (and the data marked corrupt) when [position, position + size) leaves the range: the
    // reader's own check covers only the block the range starts in.
    bool InRange(size_t position, size_t size)
    {
        const size_t end = RangeEnd();
        if (position <= end && size <= end - position)
            return true;
        m_Cache.MarkCorrupted();
        return false;
    }
    size_t RangeEnd() const { return m_BaseBytePosition + m_BaseSize; }

    TransferInstructionFlags m_Flags;
    void* m_UserData;
    MemLabelIdentifier m_MemLabel;
    CachedReader m_Cache;
    CacheReaderBase* m_Source;
    size_t m_BaseBytePosition;
    size_t m_BaseSize;
    TypeTreeIterator m_OldBaseType;
    StackedInfo* m_CurrentStackInfo;
    ArrayPositionInfo* m_CurrentArrayPosition;
    dynamic_array<StackedInfo> m_PositionInArray;
    dynamic_array<ArrayPositionInfo> m_ArrayPositions;
    AllowNameConversions* m_AllowNameConversions;
    bool m_DidReadLastProperty;
};
