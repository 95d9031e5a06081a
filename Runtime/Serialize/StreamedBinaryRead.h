#pragma once
// Reads the streamed layout: basic values packed at their native width, containers as an int32
// count and their elements, Align() to the next multiple of 4 counted from the source's start.
// The swapping variant reverses every 2, 4 and 8 byte value.
#include <stdint.h>
#include <string.h>

#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Maps whose entries can be taken out and put back (std::map and its kin).
template<class Map, class = void>
struct HasNodeHandles : std::false_type
{
};
template<class Map>
struct HasNodeHandles<Map, std::void_t<typename Map::node_type> > : std::true_type
{
};

// Values with clear() (strings, containers) are emptied in place, keeping their room; others take
// their default value.
template<class T, class = void>
struct HasClear : std::false_type
{
};
template<class T>
struct HasClear<T, std::void_t<decltype(std::declval<T&>().clear())> > : std::true_type
{
};
template<class T>
void EmptyForRead(T& value)
{
    if constexpr (HasClear<T>::value)
        value.clear();
    else
        value = T();
}

// Records that can make a new one of themselves from the reader's next bytes, in memory of their
// own choosing (`static T* ReadNew(Reader&, Allocator&)`: null, with nothing read, when they do not):
// a record and its arrays of a fixed stored form taken in one step.
template<class T, class Reader, class = void>
struct MakesItselfFromStream : std::false_type
{
};
template<class T, class Reader>
struct MakesItselfFromStream<
    T, Reader, std::void_t<decltype(T::ReadNew(std::declval<Reader&>(), std::declval<trelim::memory::Allocator&>()))> >
    : std::true_type
{
};

template<class T>
struct IsOffsetPtr : std::false_type
{
};
template<class U>
struct IsOffsetPtr<OffsetPtr<U> > : std::true_type
{
};

template<bool kSwap>
class StreamedBinaryRead
{
public:
    StreamedBinaryRead() : m_Flags(kNoTransferInstructionFlags), m_UserData(nullptr), m_MemLabel(kMemDefault) {}

    CachedReader& Init(TransferInstructionFlags flags, MemLabelIdentifier label = kMemDefault)
    {
        m_Flags = flags;
        m_MemLabel = label;
        return m_Cache;
    }
    CachedReader& GetCachedReader() { return m_Cache; }
    TransferInstructionFlags GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }
    bool IsByteSwapping() const { return kSwap; }
    bool IsWriting() const { return false; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemLabel; }

    // A plain number is read where it stands, always inline: records read field by field would
    // otherwise pay a call a field.
    template<class T>
    __attribute__((always_inline)) typename std::enable_if<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value>::type
    Transfer(T& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        TransferBasicData(data);
    }
    template<class T>
    typename std::enable_if<!std::is_arithmetic<T>::value || std::is_same<T, bool>::value>::type
    Transfer(T& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        if constexpr (StoredWordCount<T>::value != 0)
            ReadWordRun<StoredWordCount<T>::value>(&data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    // A record's array, inline to its count (see TransferSTLStyleArray below).
    template<class T>
    __attribute__((always_inline)) void Transfer(OffsetPtrArrayTransfer<T>& data, const char* name,
                                                 int metaFlags = kNoTransferMetaFlags)
    {
        TransferSTLStyleArray(data);
    }
    // A record's pointer to one record, inline (see SerializeTraits<OffsetPtr<T> >): no call and
    // frame around each record of a record tree.
    template<class T>
    __attribute__((always_inline)) void Transfer(OffsetPtr<T>& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        SerializeTraits<OffsetPtr<T> >::Transfer(data, *this);
    }
    // As SerializeTraits<ConstantString> (read as a string, then interned), without building a
    // heap string on the way for the usual short names.
    void Transfer(ConstantString& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        char local[128];
        size_t count = 0;
        if (!ReadCount(count, 1))
            count = 0;
        if (count < sizeof(local))
        {
            if (count)
                m_Cache.Read(local, count);
            local[count] = 0;
            Align();
            data.assign(local, kMemString);
            return;
        }
        core::string text;
        text.resize(count);
        m_Cache.Read(text.data(), count);
        Align();
        data.assign(text.c_str(), kMemString);
    }
    template<class T>
    __attribute__((always_inline)) void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
        if (kSwap)
            SwapEndianBytes(data);
    }

    void Align() { m_Cache.Align4Read(); }
    void SetVersion(int version) {}
    bool IsOldVersion(int version) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool IsVersionSmallerOrEqual(int version) const { return false; }

    void ReadDirect(void* dst, size_t size) { m_Cache.Read(dst, size); }
    // Consecutive stored floats into consecutive fields (a vector's components).
    template<size_t N>
    void ReadFloatRun(float* values)
    {
        m_Cache.Read(*reinterpret_cast<float(*)[N]>(values));
        if (kSwap)
            for (size_t i = 0; i < N; ++i)
                SwapEndianBytes(values[i]);
    }

    // N consecutive stored 4-byte fields into consecutive 4-byte fields (see ReadsWordRuns).
    template<size_t N>
    void ReadWordRun(void* first)
    {
        m_Cache.Read(*reinterpret_cast<uint8_t(*)[4 * N]>(first));
        if (kSwap)
            SwapWords(first, N);
    }
    // The next N stored 4-byte words when the reader has them at hand: the reader passes them and
    // gives where they are, for the record to take each field's words with CopyWords (straight from
    // the source: a copy through a local buffer would wait on its own stores); null, with nothing
    // read, otherwise.
    template<size_t N>
    __attribute__((always_inline)) const uint8_t* TakeWords()
    {
        return m_Cache.template TakeInBlock<4 * N>();
    }
    // The next N stored words when the reader stands on a 4-byte boundary and has them at hand,
    // nothing read (null otherwise): a record whose stored form from there is fixed, its bools and
    // their padding included, checks and copies its fields (CopyWords, BoolAt), then passes the
    // words with PassWords.
    template<size_t N>
    __attribute__((always_inline)) const uint8_t* PeekAlignedWords() const
    {
        return m_Cache.PeekAligned(4 * N);
    }
    // The same for a count known only from the words themselves (no more than a quarter of size_t).
    __attribute__((always_inline)) const uint8_t* PeekAlignedWords(size_t count) const { return m_Cache.PeekAligned(4 * count); }
    __attribute__((always_inline)) void PassWords(size_t count) { m_Cache.PassPeeked(4 * count); }
    // Where the reader stands and how many whole stored words the current block holds from there,
    // when it stands on a 4-byte boundary of a sound stream with at least one word at hand; null
    // otherwise. Nothing is read: a record that checks a run of words whose length only they tell
    // peeks once and passes them with PassWords.
    __attribute__((always_inline)) const uint8_t* PeekAlignedBlockWords(size_t& count) const
    {
        const uint8_t* stored = m_Cache.PeekAligned(4);
        count = stored != nullptr ? m_Cache.GetBytesInBlock() / 4 : 0;
        return stored;
    }
    // A stored bool's byte as the field-by-field read takes it: anything but 0 is true.
    static bool BoolAt(const uint8_t* from) { return *from != 0; }
    // `count` stored words from `from` into consecutive 4-byte fields, swapped by the swapping reader.
    __attribute__((always_inline)) void CopyWords(void* to, const uint8_t* from, size_t count)
    {
        memcpy(to, from, 4 * count);
        if (kSwap)
            SwapWords(to, count);
    }
    // N stored words of 0 in a row (N empty arrays: each count 0, in either byte order) taken in one
    // test; false, with nothing read, when any is not 0 or the stream already failed.
    template<size_t N>
    __attribute__((always_inline)) bool ReadZeroWords()
    {
        return m_Cache.template ReadZeros<4 * N>();
    }
    // A container's stored count, refused as the container reads refuse theirs (at least
    // `minElementSize` stored bytes an element): false, with the stream flagged where the count
    // cannot be real.
    __attribute__((always_inline)) bool ReadContainerCount(size_t& count, size_t minElementSize)
    {
        return ReadCount(count, minElementSize);
    }
    // A string's count and where its characters lie, passed, when they are in the current block
    // (null, nothing passed, when not: the caller reads them with ReadDirect); false for a refused
    // count. What a string read takes, for a caller that keeps the characters elsewhere; the
    // caller aligns after them.
    __attribute__((always_inline)) bool TakeStringCharacters(size_t& count, const uint8_t*& characters)
    {
        if (!ReadCount(count, 1))
            return false;
        characters = m_Cache.TakeRunInBlock(count);
        return true;
    }
    void ReadWords(void* first, size_t count)
    {
        m_Cache.Read(first, 4 * count);
        if (kSwap)
            SwapWords(first, count);
    }

    // A fixed array of plain values read straight into it: at most `capacity` stored elements kept,
    // the rest passed over, a refused count leaving it as it was (what reading a whole array and
    // copying the part that fits gives, without the array).
    template<class T>
    void ReadStaticArray(T* elements, size_t capacity)
    {
        static_assert(SerializeTraits<T>::kIsBasicType, "plain values only");
        size_t count;
        if (!ReadCount(count, sizeof(T)))
            return;
        const size_t kept = count < capacity ? count : capacity;
        ReadElements(elements, kept);
        if (count > kept)
            m_Cache.Skip((count - kept) * sizeof(T));
    }

    template<class T, size_t A>
    void TransferSTLStyleArray(dynamic_array<T, A>& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        size_t count;
        if (!ReadCount(count, MinElementSize<T>()))
            return;
        if (data.empty())
            data.set_memory_label(m_MemLabel);
        if (data.size() != count || data.capacity() != count)
        {
            // Read arrays take exactly the stored count, with no spare capacity.
            dynamic_array<T, A> sized(data.get_memory_label());
            sized.assign(data.begin(), data.begin() + (count < data.size() ? count : data.size()));
            if (count > sized.size())
                sized.resize_initialized(count);
            data.swap(sized);
        }
        ReadElements(data.data(), count);
    }
    template<class T, class Alloc>
    void TransferSTLStyleArray(std::vector<T, Alloc>& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        size_t count;
        if (!ReadCount(count, MinElementSize<T>()))
            return;
        if (data.size() != count)
        {
            std::vector<T, Alloc> sized;
            sized.reserve(count);
            sized.assign(data.begin(), data.begin() + (count < data.size() ? count : data.size()));
            sized.resize(count);
            data.swap(sized);
        }
        if (count)
            ReadElements(&data[0], count);
    }
    // A blob array: allocated through its transfer's allocator. When that gives no room the stored
    // elements are passed over, so the fields after the array still read from their place.
    template<class T>
    __attribute__((always_inline)) void TransferSTLStyleArray(OffsetPtrArrayTransfer<T>& data,
                                                              TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        // Inline up to the count: most arrays of a record tree are empty.
        size_t count;
        if (!ReadCount(count, MinElementSize<T>()))
            return;
        if (count == 0)
        {
            data.resize(0);
            return;
        }
        ReadOffsetPtrArray(data, count);
    }
    template<class T>
    void ReadOffsetPtrArray(OffsetPtrArrayTransfer<T>& data, size_t count)
    {
        if constexpr (StoredWordCount<T>::value != 0)
        {
            // Word records: the elements are their stored words, read over in one copy (or zeroed
            // by a read that fails).
            data.resize_uninitialized(count);
            if (data.size() == count)
                ReadWords(data.begin(), count * StoredWordCount<T>::value);
            else
                m_Cache.Skip(count * sizeof(T));
            return;
        }
        if constexpr (IsOffsetPtr<T>::value)
        {
            typedef typename T::value_type Record;
            trelim::memory::Allocator* allocator = (trelim::memory::Allocator*)data.GetAllocator();
            data.resize_uninitialized(count);
            if (data.size() == count)
            {
                T* pointers = data.begin();
                if constexpr (StoredWordCount<Record>::value != 0)
                {
                    // Pointers to word records: the records lie right after the pointer array, where
                    // the pointer by pointer read places them too, and are read over in one copy.
                    Record* records = nullptr;
                    if (count <= ((size_t)-1) / sizeof(Record))
                        records = (Record*)allocator->AllocateInline(count * sizeof(Record), alignof(Record));
                    if (records != nullptr)
                    {
                        if (count == 1)
                            ReadWordRun<StoredWordCount<Record>::value>(records);
                        else
                            ReadWords(records, count * StoredWordCount<Record>::value);
                        for (size_t i = 0; i < count; ++i)
                        {
                            new (pointers + i) T();
                            pointers[i] = records + i;
                        }
                        return;
                    }
                }
                // Each target made and read as SerializeTraits<OffsetPtr> does for a null pointer,
                // here inline: a pointer of a new array is null.
                for (size_t i = 0; i < count; ++i)
                {
                    new (pointers + i) T();
                    if constexpr (MakesItselfFromStream<Record, StreamedBinaryRead>::value)
                        if (Record* made = Record::ReadNew(*this, *allocator))
                        {
                            // Out of an offset's reach the pointer stays null, as below.
                            pointers[i] = made;
                            continue;
                        }
                    Record* target = trelim::memory::Construct<Record>(*allocator);
                    pointers[i] = target;
                    if (pointers[i].IsNull())
                    {
                        Record scratch;
                        Transfer(scratch, "data");
                    }
                    else
                        Transfer(*target, "data");
                }
                return;
            }
        }
        if constexpr (StoredSpreadWordCount<T>::value != 0)
        {
            // The whole array's words in one bounds test; each element is made and takes its
            // fields from its own words in one pass.
            constexpr size_t kBytes = 4 * StoredSpreadWordCount<T>::value;
            data.resize_uninitialized(count);
            if (data.size() == count)
            {
                T* elements = data.begin();
                const uint8_t* stored = count <= ((size_t)-1) / kBytes ? m_Cache.TakeRunInBlock(count * kBytes) : nullptr;
                if (stored != nullptr)
                {
                    for (size_t i = 0; i < count; ++i)
                    {
                        // Made in registers and stored once: made in place, its default
                        // fields were stored and then overwritten.
                        T element;
                        element.CopyStoredWords(*this, stored + i * kBytes);
                        new (elements + i) T(element);
                    }
                    return;
                }
                for (size_t i = 0; i < count; ++i)
                    new (elements + i) T();
                ReadElements(elements, count);
                return;
            }
        }
        // The count fits in the bytes left, so plain elements are all read over (or zeroed when
        // the read fails): they need no value first.
        if (SerializeTraits<T>::kIsBasicType)
            data.resize_for_overwrite(count);
        else
            data.resize(count);
        if (data.size() == count)
        {
            ReadElements(data.begin(), count);
            return;
        }
        if (SerializeTraits<T>::kIsBasicType)
        {
            m_Cache.Skip(count * sizeof(T));
            return;
        }
        for (size_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            T scratch;
            Transfer(scratch, "data");
        }
    }
    void TransferSTLStyleArray(core::string& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        ReadString(data);
    }
    template<class T, class C, class Alloc>
    void TransferSTLStyleSet(std::set<T, C, Alloc>& data)
    {
        size_t count;
        if (!ReadCount(count, MinElementSize<T>()))
            return;
        data.clear();
        for (size_t i = 0; i < count; ++i)
        {
            T element;
            Transfer(element, "data");
            data.insert(element);
        }
    }
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        typedef typename Map::key_type Key;
        typedef typename Map::mapped_type Value;
        size_t count;
        if (!ReadCount(count, MinElementSize<Key>() + MinElementSize<Value>()))
            return;
        // The map's own entries are read over where it can hand them out, so a map read again (an
        // object loaded anew) allocates no entries or strings it already had room for. As before,
        // the first of two equal keys stays.
        if constexpr (HasNodeHandles<Map>::value)
        {
            // Read again over the same keys in the same order (an object loaded anew), each value
            // is read where it stands: no entry is taken out and put back. From the first key that
            // differs, the entries left are reused as below.
            typename Map::iterator it = data.begin();
            size_t i = 0;
            bool pending = false;
            Key key;
            for (; i < count && it != data.end(); ++i)
            {
                EmptyForRead(key);
                Transfer(key, "first");
                if (data.key_comp()(key, it->first) || data.key_comp()(it->first, key))
                {
                    pending = true;
                    break;
                }
                ReadOver(it->second);
                ++it;
            }
            Map old;
            while (it != data.end())
                old.insert(data.extract(it++));
            for (; i < count; ++i)
            {
                if (old.empty())
                {
                    std::pair<Key, Value> element;
                    if (pending)
                        element.first = std::move(key);
                    else
                        Transfer(element.first, "first");
                    pending = false;
                    Transfer(element.second, "second");
                    data.insert(std::move(element));
                    continue;
                }
                // Emptied first (keeping its room), so that what a failed read does not reach is
                // the default value a new entry would hold, not the old entry's.
                typename Map::node_type node = old.extract(old.begin());
                EmptyForRead(node.key());
                EmptyForRead(node.mapped());
                if (pending)
                    node.key() = std::move(key);
                else
                    Transfer(node.key(), "first");
                pending = false;
                Transfer(node.mapped(), "second");
                data.insert(std::move(node));
            }
        }
        else
        {
            data.clear();
            for (size_t i = 0; i < count; ++i)
            {
                std::pair<Key, Value> element;
                Transfer(element, "data");
                data.insert(element);
            }
        }
    }

    void TransferTypeless(unsigned* size, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        size_t count;
        *size = ReadCount(count, 1) ? (unsigned)count : 0;
    }
    void TransferTypelessData(unsigned size, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        if (size == 0)
            return;
        if (data)
            m_Cache.Read(data, size);
        else
            m_Cache.Skip(size);
        Align();
    }

    // The stream holds only the StreamingInfo; the bytes, when asked for, come from the image.
    void TransferResourceImage(ActiveResourceImage image, const char* name, StreamingInfo& info, void* data,
                               size_t size)
    {
        Transfer(info, name);
        if (data == nullptr || info.size == 0)
            return;
        if (info.size > size)
        {
            m_Cache.MarkCorrupted();
            return;
        }
        const unsigned char* bytes = m_Cache.FetchResourceImageData(image, info.offset, info.size);
        if (bytes)
            memcpy(data, bytes, info.size);
    }

private:
    // A string's characters; false, the string left as it was, when its count is refused.
    bool ReadString(core::string& data)
    {
        size_t count;
        if (!ReadCount(count, 1))
            return false;
        // Copied from where the characters lie (no fill of the string first) when they are at hand.
        if (const uint8_t* characters = m_Cache.TakeRunInBlock(count))
        {
            data.assign((const char*)characters, count);
            return true;
        }
        data.resize(count);
        if (count)
            m_Cache.Read(data.data(), count);
        return true;
    }
    // A value read over where it stands, as its default value would be read (what a failed read
    // does not reach is the default value). A string read replaces all of it, so it is emptied only
    // when its count is refused.
    template<class T>
    void ReadOver(T& value)
    {
        if constexpr (std::is_same<T, core::string>::value)
        {
            if (!ReadString(value))
                value.clear();
            Align();
        }
        else
        {
            EmptyForRead(value);
            Transfer(value, "second");
        }
    }

    template<class T>
    static size_t MinElementSize()
    {
        return SerializeTraits<T>::kIsBasicType || StoredWordCount<T>::value != 0 ? sizeof(T) : 1;
    }
    static void SwapWords(void* first, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            uint32_t word;
            memcpy(&word, (uint8_t*)first + 4 * i, 4);
            SwapEndianBytes(word);
            memcpy((uint8_t*)first + 4 * i, &word, 4);
        }
    }
    // A count that is negative or larger than the bytes left cannot be real data: the field keeps
    // its value and nothing is allocated for it. Inline with the element size a constant (a record
    // tree reads thousands of counts, most of them 0); the product is 64-bit so that it cannot
    // wrap on a 32-bit host.
    __attribute__((always_inline)) bool ReadCount(size_t& count, size_t elementSize)
    {
        int32_t stored = m_Cache.ReadValue<int32_t>();
        if (kSwap)
            SwapEndianBytes(stored);
        if (m_Cache.IsOutOfBounds())
            return false;
        if (stored == 0)
        {
            count = 0;
            return true;
        }
        const uint64_t bytes = (uint64_t)(uint32_t)stored * elementSize;
        if (stored < 0 || (bytes > (uint64_t)m_Cache.GetBytesInBlock() && bytes > (uint64_t)m_Cache.GetBytesLeft()))
        {
            m_Cache.MarkCorrupted();
            return false;
        }
        count = (size_t)stored;
        return true;
    }
    template<class T>
    void ReadElements(T* elements, size_t count)
    {
        if (count == 0)
            return;
        if (SerializeTraits<T>::kIsBasicType)
        {
            // One number (most of a record tree's index arrays) in a copy of its known size.
            if constexpr (std::is_arithmetic<T>::value)
            {
                if (count == 1)
                    m_Cache.Read(elements[0]);
                else
                    ReadDirect(elements, count * sizeof(T));
            }
            else
                ReadDirect(elements, count * sizeof(T));
            if (kSwap)
                for (size_t i = 0; i < count; ++i)
                    SwapBasic(elements[i]);
        }
        else
            for (size_t i = 0; i < count; ++i)
                Transfer(elements[i], "data");
    }
    template<class T>
    static typename std::enable_if<SerializeTraits<T>::kIsBasicType>::type SwapBasic(T& value)
    {
        SwapEndianBytes(value);
    }
    template<class T>
    static typename std::enable_if<!SerializeTraits<T>::kIsBasicType>::type SwapBasic(T&)
    {
    }

    TransferInstructionFlags m_Flags;
    void* m_UserData;
    MemLabelIdentifier m_MemLabel;
    CachedReader m_Cache;
};
