#pragma once
// Forward-only bump allocation over a list of blocks; everything is released at once when the
// allocator is destroyed.
#include <stddef.h>
#include <list>

#include "Runtime/Foundation/Memory/stl_allocator.h"

class LinearAllocatorBase
{
public:
    struct Block
    {
        char* begin;
        char* current;
        size_t size;
        MemLabelIdentifier label;

        size_t used() const { return (size_t)(current - begin); }
        size_t available() const { return size - used(); }
    };

    LinearAllocatorBase(size_t defaultBlockSize, MemLabelIdentifier label);

    void add_block(size_t size);

    size_t get_block_count() const { return m_Blocks.size(); }
    size_t get_default_block_size() const { return m_DefaultBlockSize; }
    MemLabelIdentifier get_memory_label() const { return m_Label; }
    // True when [p, p + size) lies inside one block's memory.
    bool contains(const void* p, size_t size) const;

protected:
    ~LinearAllocatorBase() {}
    void free_blocks();

    typedef std::list<Block, stl_allocator<Block, kMemPoolAlloc, 16> > BlockList;
    BlockList m_Blocks;
    size_t m_DefaultBlockSize;
    MemLabelIdentifier m_Label;
};

class ForwardLinearAllocator : public LinearAllocatorBase
{
public:
    ForwardLinearAllocator(size_t defaultBlockSize, MemLabelIdentifier label);
    ~ForwardLinearAllocator();

    // Null when no block could be obtained.
    void* allocate(size_t size, size_t alignment);
    // Memory is released all at once; single releases do nothing.
    void deallocate(void*) {}
    // Everything handed out is given back; the first block stays for the next round.
    void reset();

private:
    ForwardLinearAllocator(const ForwardLinearAllocator&) = delete;
    ForwardLinearAllocator& operator=(const ForwardLinearAllocator&) = delete;
};
