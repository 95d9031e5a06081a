#pragma once
// The allocators of the animation records. Constants (avatars, clips, controllers) are built
// once and released as a whole, so they take bump allocation with no per-allocation header from a
// ChainedAllocator; per-instance records go through a TrelimAllocator over the memory manager.
#include <stddef.h>
#include <stdint.h>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Serialize/Blobification/BlobAllocator.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"

namespace trelim
{
namespace memory
{
// Labelled aligned allocation of the memory manager; a failure ends the process there.
class TrelimAllocator : public Allocator
{
public:
    explicit TrelimAllocator(MemLabelIdentifier label) : m_Label(label) {}
    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void* pointer) override;

private:
    MemLabelIdentifier m_Label;
};

// Bump allocation inside a caller's buffer; releasing does nothing.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* buffer, size_t size) : m_Position((uint8_t*)buffer), m_Start((uint8_t*)buffer), m_Size(size) {}
    // Null, with nothing changed, when the rest of the buffer is too small.
    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void*) override {}

private:
    uint8_t* m_Position;
    uint8_t* m_Start;
    size_t m_Size;
};

// Bump allocation over a chain of blocks under the animation label; memory returns only through
// Reset or destruction. The current block's free run is the base's bump run.
class ChainedAllocator : public Allocator
{
public:
    explicit ChainedAllocator(size_t blockSize) : m_First(nullptr), m_Current(nullptr), m_BlockSize(blockSize) {}
    ~ChainedAllocator() { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // Null only when a new block cannot be had.
    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void*) override {}
    // Starts a block whose data area holds at least `size` bytes, so that what follows lands in
    // one piece (the rest of the current block is abandoned).
    void Reserve(size_t size);
    void Reset();
    // Reset then Reserve(size), except that a first block of at least `size` bytes is kept and
    // bump allocation starts again at its beginning (the blocks after it are freed): an owner that
    // reads its constant anew into the same room takes no memory from the system for it.
    void Rewind(size_t size);

    // What tests and owners look at: the blocks of the chain, first to last.
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t capacity;
    };
    const Block* GetFirstBlock() const { return m_First; }
    const Block* GetCurrentBlock() const { return m_Current; }
    size_t GetBlockSize() const { return m_BlockSize; }

private:
    Block* NewBlock(size_t capacity);
    void MakeCurrent(Block* block);
    static void FreeChain(Block* block);

    Block* m_First;
    Block* m_Current;
    size_t m_BlockSize;
};

// The block sizes the owners choose.
enum
{
    kConstantBlockSize = 4096,
    kAvatarBuildBlockSize = 30720
};
} // namespace memory
} // namespace trelim
