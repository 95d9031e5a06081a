#pragma once
// The two-way mapping between run-time instance IDs and places in serialized files. IDs are
// handed out even, from 2, in steps of 2, and never reused. A file loaded whole may instead get a
// contiguous range of IDs computed from its local identifiers, which keeps the maps small.
#include <stddef.h>
#include <stdint.h>

#include <map>

#include "Runtime/Foundation/Memory/MemoryPool.h"

struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex;  // -1: no file
    int64_t localIdentifierInFile;

    SerializedObjectIdentifier() : serializedFileIndex(-1), localIdentifierInFile(0) {}
    SerializedObjectIdentifier(int32_t fileIndex, int64_t localIdentifier)
        : serializedFileIndex(fileIndex), localIdentifierInFile(localIdentifier)
    {
    }
    bool operator<(const SerializedObjectIdentifier& o) const
    {
        if (serializedFileIndex != o.serializedFileIndex)
            return serializedFileIndex < o.serializedFileIndex;
        return localIdentifierInFile < o.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && localIdentifierInFile == o.localIdentifierInFile;
    }
};

// Map nodes of one size class come from a shared fixed-block pool; anything larger goes to the
// general allocator.
template<class T>
class RemapperPoolAllocator
{
public:
    typedef T value_type;
    explicit RemapperPoolAllocator(MemoryPool* pool) : m_Pool(pool) {}
    template<class U>
    RemapperPoolAllocator(const RemapperPoolAllocator<U>& other) : m_Pool(other.m_Pool)
    {
    }
    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetElementSize())
            return static_cast<T*>(m_Pool->Allocate());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetElementSize())
            m_Pool->Deallocate(p);
        else
            ::operator delete(p);
    }
    template<class U>
    bool operator==(const RemapperPoolAllocator<U>& o) const { return m_Pool == o.m_Pool; }
    template<class U>
    bool operator!=(const RemapperPoolAllocator<U>& o) const { return m_Pool != o.m_Pool; }

    MemoryPool* m_Pool;
};

class Remapper
{
public:
    typedef std::pair<const SerializedObjectIdentifier, int> ForwardEntry;
    typedef std::pair<const int, SerializedObjectIdentifier> ReverseEntry;
    typedef std::map<SerializedObjectIdentifier, int, std::less<SerializedObjectIdentifier>,
                     RemapperPoolAllocator<ForwardEntry> >
        ForwardMap;

    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // 0 for file index -1 (and once the 32-bit ID space is used up). Every reference a read
    // resolves asks: an identifier already in the dense index is answered here, inline.
    int GetOrGenerateMemoryID(const SerializedObjectIdentifier& identifier)
    {
        const int32_t fileIndex = identifier.serializedFileIndex;
        const int64_t local = identifier.localIdentifierInFile;
        if (m_PreallocatedFileIndex == -1 && fileIndex >= 0 && (size_t)fileIndex < m_DenseFileCount && local >= 0 &&
            (uint64_t)local < (uint64_t)m_DenseFiles[fileIndex].size)
            if (const int32_t id = m_DenseFiles[fileIndex].ids[(size_t)local])
                return id;
        return GetOrGenerateMemoryIDSlow(identifier);
    }
    // The identifier of a persistent ID; false and (-1, 0) otherwise.
    bool InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& out) const;
    bool IsPersistent(int instanceID) const;

    // Opens the arithmetic range for a file whose objects have local identifiers in
    // [smallest, largest]. Refused (false, nothing changes) when another range is open, when an
    // identifier is negative, or when the range would pass the 32-bit ID space; the caller then
    // uses the maps. On success `first` is the ID of local identifier 0.
    bool SetupRemappingRange(int fileIndex, int64_t smallest, int64_t largest, int& first);
    void ClearRemappingRange();
    bool IsRemappingRangeActive() const { return m_PreallocatedFileIndex != -1; }
    int GetRangeFirst() const { return m_ActivePreallocatedIDStart; }
    int GetRangeLast() const { return m_ActivePreallocatedIDEnd; }
    int GetRangeFileIndex() const { return m_PreallocatedFileIndex; }

    // Forgets one ID in both maps; false when it was not mapped.
    bool Remove(int instanceID);
    // Forgets every mapping of a file.
    void RemoveCompletePathID(int fileIndex);
    void Clear();

    int GetHighestInstanceID() const { return m_HighestMemoryID; }
    // Changes whenever a pair is removed or the arithmetic range opens or closes (adding pairs
    // leaves it): while it stays, every answer given so far still holds.
    uint32_t GetMappingGeneration() const { return m_MappingGeneration; }
    size_t GetMappedCount() const { return m_SerializedObjectToInstanceID.size(); }
    // The mapped entries of one file, ascending by local identifier.
    ForwardMap::const_iterator FileBegin(int fileIndex) const;
    ForwardMap::const_iterator FileEnd(int fileIndex) const;

private:
    // Indexes beside the ordered map, which stays for the per-file ranges. A level reads its
    // references roughly in order, so the indexes keep neighbouring keys together: per file, an
    // array of instance IDs by local identifier while the file's identifiers are dense, with a
    // hash table for the rest; and the reverse direction in pages of consecutive instance IDs.
    struct DenseFile
    {
        int32_t* ids = nullptr; // by local identifier; 0: not mapped
        size_t size = 0;
        size_t mapped = 0;
    };
    struct SparseEntry
    {
        int32_t serializedFileIndex; // -1: empty slot
        int32_t instanceID;
        int64_t localIdentifierInFile;
    };
    enum
    {
        kDenseFileLimit = 1 << 16,
        kDenseMinimum = 1024,
        kReversePageBits = 10,
        kReversePageSize = 1 << kReversePageBits
    };
    struct ReversePage
    {
        int32_t fileIndex[kReversePageSize]; // -1: not mapped
        int64_t localIdentifier[kReversePageSize];
        size_t mapped;
    };
    struct ReversePageRef
    {
        uint32_t number;
        ReversePage* page;
    };

    int GetOrGenerateMemoryIDSlow(const SerializedObjectIdentifier& identifier);
    int32_t FindIndexed(const SerializedObjectIdentifier& identifier) const;
    const ReversePage* FindReversePage(int instanceID) const;
    size_t FindReversePageIndex(int instanceID) const; // ~0 when there is no page
    // False when memory for the indexes ran out; the map then answers (see m_IndexIncomplete).
    bool AddToIndexes(const SerializedObjectIdentifier& identifier, int instanceID);
    void RemoveFromIndexes(const SerializedObjectIdentifier& identifier, int instanceID);
    void ClearIndexes();
    bool SparseInsert(const SparseEntry& entry);
    bool SparseGrow();
    void SparseErase(const SerializedObjectIdentifier& identifier);
    size_t SparseSlot(int32_t fileIndex, int64_t localIdentifier) const;

    MemoryPool m_Pool;
    ForwardMap m_SerializedObjectToInstanceID;
    int32_t m_HighestMemoryID;
    int32_t m_ActivePreallocatedIDStart;
    int32_t m_ActivePreallocatedIDEnd;
    int32_t m_PreallocatedFileIndex;
    int64_t m_PreallocatedLargest;
    DenseFile* m_DenseFiles;
    size_t m_DenseFileCount;
    SparseEntry* m_Sparse;
    size_t m_SparseMask; // capacity - 1; 0 without a table
    size_t m_SparseCount;
    ReversePageRef* m_ReversePages; // ascending by page number
    size_t m_ReversePageCount;
    size_t m_ReversePageCapacity;
    // Set when an index could not take an entry: the map answers until the next Clear.
    bool m_IndexIncomplete;
    uint32_t m_MappingGeneration;
};
