#pragma once
// Lays out several arrays in one allocation. Each entry records where its address is to be
// written: into a pointer variable of the caller, or into a pointer field inside an earlier
// entry's array (usually entry 0, a header structure that holds the later arrays' pointers).
#include <stddef.h>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

class BatchAllocator
{
public:
    enum
    {
        kMaxEntries = 16,
        kNoOwner = -1
    };

    BatchAllocator();

    // Adds an entry. With owner kNoOwner, destination is the address of the caller's pointer
    // variable; with an entry index, it is the byte offset of a pointer field inside that entry's
    // array. Returns the new entry's index, or -1 when the entry cannot be recorded.
    int AllocateInternal(void* destination, int owner, size_t elementSize, size_t count, size_t alignment);

    // Makes the one allocation and writes every entry's address. Returns the block (free it under
    // the same label), or null when nothing could be allocated; the destinations of the caller's
    // own pointer variables are then set to null.
    void* Commit(MemLabelIdentifier label);

    template<typename T>
    int Allocate(T*& destination, size_t count, size_t alignment = alignof(T))
    {
        return AllocateInternal(&destination, kNoOwner, sizeof(T), count, alignment);
    }
    // The array's address goes into the pointer field at fieldOffset of entry owner's array.
    template<typename T>
    int AllocateField(int owner, size_t fieldOffset, size_t count, size_t alignment = alignof(T))
    {
        return AllocateInternal((void*)fieldOffset, owner, sizeof(T), count, alignment);
    }

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetLargestAlignment() const { return m_MaxAlignment; }
    int GetEntryCount() const { return m_NumAllocations; }
    size_t GetEntryOffset(int index) const { return m_Allocations[index].offset; }

private:
    struct Entry
    {
        int owner;
        size_t offset;
        size_t size;
        void* destination;
    };

    size_t m_TotalSize;
    int m_NumAllocations;
    size_t m_MaxAlignment;
    bool m_Failed;
    Entry m_Allocations[kMaxEntries];
};
