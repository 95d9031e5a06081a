/*
 * Turns values into a byte stream through one CachedWriter. Transfer hands a value to its
 * SerializeTraits, which calls back into this object for the parts, and basic values end in
 * TransferBasicData, where the byte order is settled. Containers write a 4 byte count before their
 * elements. Names and meta flags are not written, so the order of the calls alone fixes the
 * layout, and this class pads only where Align is called.
 */
#pragma once
// Writes the streamed layout read by StreamedBinaryRead; the swapping variant writes every 2, 4
// and 8 byte value reversed.
#include "Runtime/Serialize/Blobification/OffsetPtr.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<bool kSwap>
class StreamedBinaryWrite
{
public:
    StreamedBinaryWrite()
        : m_Flags(kNoTransferInstructionFlags), m_UserData(nullptr), m_Reserved(0), m_BuildUsageTag(nullptr),
          m_GlobalBuildData(nullptr)
    {
    }

    // Returns the member itself, so the caller can set up and finish its output on the same object
    // the transfers write to.
    CachedWriter& Init(TransferInstructionFlags flags, BuildTargetSelection target = BuildTargetSelection::NoTarget())
    {
        m_Flags = flags;
        m_Target = target;
        return m_Cache;
    }
    // Continues the stream of an existing writer.
    CachedWriter& Init(const CachedWriter& writer, TransferInstructionFlags flags, BuildTargetSelection target,
                       BuildUsageTag* usageTag, GlobalBuildData* buildData)
    {
        m_Cache = writer;
        m_Flags = flags;
        m_Target = target;
        m_BuildUsageTag = usageTag;
        m_GlobalBuildData = buildData;
        return m_Cache;
    }
    CachedWriter& GetCachedWriter() { return m_Cache; }
    TransferInstructionFlags GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsByteSwapping() const { return kSwap; }
    void* GetUserData() const { return m_UserData; }
    BuildTargetSelection GetBuildTarget() const { return m_Target; }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T>
    void TransferBasicData(T& data)
    {
        // Swapping works on a copy, so writing leaves the caller's value unchanged.
        T value = data;
        if (kSwap)
            SwapEndianBytes(value);
        m_Cache.Write(value);
    }

    void Align() { m_Cache.Align4Write(); }
    void SetVersion(int version) {}
    // Output is written in the current layout, so the version queries have fixed answers and
    // SetVersion stores nothing.
    bool IsOldVersion(int version) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool IsVersionSmallerOrEqual(int version) const { return false; }

    template<class T, size_t A>
    void TransferSTLStyleArray(dynamic_array<T, A>& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        WriteCount(data.size());
        WriteElements(data.data(), data.size());
    }
    template<class T, class Alloc>
    void TransferSTLStyleArray(std::vector<T, Alloc>& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        WriteCount(data.size());
        // Element 0 of an empty vector must not be touched; its count of 0 is already written by
        // then.
        if (!data.empty())
            WriteElements(&data[0], data.size());
    }
    template<class T>
    void TransferSTLStyleArray(OffsetPtrArrayTransfer<T>& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        // A null begin counts as empty whatever size() says, so the stored count matches the
        // elements that follow.
        const size_t count = data.begin() != nullptr ? data.size() : 0;
        WriteCount(count);
        WriteElements(data.begin(), count);
    }
    void TransferSTLStyleArray(core::string& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        // No terminating zero and no padding are written: "abc" gives the count 3 and then 3
        // bytes.
        WriteCount(data.size());
        if (!data.empty())
            m_Cache.Write(data.c_str(), data.size());
    }
    template<class T, class C, class Alloc>
    void TransferSTLStyleSet(std::set<T, C, Alloc>& data)
    {
        WriteCount(data.size());
        for (typename std::set<T, C, Alloc>::const_iterator i = data.begin(); i != data.end(); ++i)
        {
            // Set elements are const but Transfer takes a non-const reference, hence the copy.
            T element = *i;
            Transfer(element, "data");
        }
    }
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        WriteCount(data.size());
        for (typename Map::iterator i = data.begin(); i != data.end(); ++i)
        {
            // Map keys are const as well and need a copy; the mapped value can be passed directly.
            typename Map::key_type key = i->first;
            Transfer(key, "first");
            Transfer(i->second, "second");
        }
    }

    void TransferTypeless(unsigned* size, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        // Writes the length alone. The bytes belong right after it, through TransferTypelessData
        // with the same size.
        WriteCount(*size);
    }
    void TransferTypelessData(unsigned size, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        if (size)
            m_Cache.Write(data, size);
        Align();
    }
    void TransferResourceImage(ActiveResourceImage image, const char* name, StreamingInfo& info, void* data,
                               size_t size)
    {
        // Only the streaming info enters the stream; the bytes behind data are not written here.
        Transfer(info, name);
    }

private:
    void WriteCount(size_t count)
    {
        // Counts are stored as signed 32 bit values, so a container must not hold more than
        // 2147483647 elements.
        int32_t stored = (int32_t)count;
        TransferBasicData(stored);
    }
    template<class T>
    void WriteElements(T* elements, size_t count)
    {
        if (count == 0)
            return;
        // A block write is right only if the bytes in memory equal the stored ones: basic
        // elements, and no swap or single bytes. Three int16_t values in the swapping variant go
        // one by one, since each pair of bytes has to be reversed.
        if (SerializeTraits<T>::kIsBasicType && (!kSwap || sizeof(T) == 1))
            m_Cache.Write(elements, count * sizeof(T));
        else
            for (size_t i = 0; i < count; ++i)
                Transfer(elements[i], "data");
    }

    TransferInstructionFlags m_Flags;
    void* m_UserData;
    int m_Reserved;
    CachedWriter m_Cache;
    BuildTargetSelection m_Target;
    BuildUsageTag* m_BuildUsageTag;
    GlobalBuildData* m_GlobalBuildData;
};
