#pragma once
// The header in front of every block of the default allocator and of the large blocks of the
// dynamic heap allocator. The block is size + alignment + kHeaderSize - 1 bytes:
//   [padding bytes 0xAA][padding length word, when padding][header word][caller data ...]
// The header word holds bit 0 = padding present and the requested size above it. It is a
// pointer-sized word, so no size that fits the address space is truncated.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

struct AllocationHeader
{
    static const size_t kHeaderSize = sizeof(size_t);
    static const size_t kMaxSize = ~(size_t)0 >> 1;

    static size_t BlockSize(size_t size, size_t alignment) { return size + alignment + kHeaderSize - 1; }

    static size_t PaddingFor(const void* blockStart, size_t alignment)
    {
        const uintptr_t end = (uintptr_t)blockStart + kHeaderSize - 1;
        // Powers of two (every alignment the memory manager asks for) need no division.
        const uintptr_t offset = (alignment & (alignment - 1)) == 0 ? end & (alignment - 1) : end % alignment;
        return alignment - 1 - offset;
    }

    // Writes padding and header into a block; returns the caller's pointer.
    static void* Set(void* blockStart, size_t size, size_t alignment)
    {
        size_t padding = PaddingFor(blockStart, alignment);
        char* start = (char*)blockStart;
        if (padding == sizeof(uint64_t))
        {
            // The usual case for 16-byte alignment over the C library's blocks: one store.
            const uint64_t fill = 0xAAAAAAAAAAAAAAAAull;
            memcpy(start, &fill, sizeof(fill));
            uint32_t length = (uint32_t)padding;
            memcpy(start + padding - sizeof(uint32_t), &length, sizeof(uint32_t));
        }
        else if (padding != 0)
        {
            memset(start, 0xAA, padding);
            uint32_t length = (uint32_t)padding;
            memcpy(start + padding - sizeof(uint32_t), &length, sizeof(uint32_t));
        }
        size_t word = (size << 1) | (padding != 0 ? 1 : 0);
        memcpy(start + padding, &word, kHeaderSize);
        return start + padding + kHeaderSize;
    }

    static size_t HeaderWord(const void* ptr)
    {
        size_t word;
        memcpy(&word, (const char*)ptr - kHeaderSize, kHeaderSize);
        return word;
    }

    // The header word of a block whose header another thread may rewrite at the same time (the
    // default allocator's thread cache marks freed blocks there): an atomic load where the word
    // is aligned, which it is for every block that can be cached.
    static size_t SharedHeaderWord(const void* ptr)
    {
        const char* at = (const char*)ptr - kHeaderSize;
        if (((uintptr_t)at & (kHeaderSize - 1)) != 0)
            return HeaderWord(ptr);
        return __atomic_load_n((const size_t*)(const void*)at, __ATOMIC_RELAXED);
    }
    static void StoreSharedHeaderWord(void* ptr, size_t word)
    {
        __atomic_store_n((size_t*)(void*)((char*)ptr - kHeaderSize), word, __ATOMIC_RELAXED);
    }

    static size_t GetRequestedSize(const void* ptr) { return HeaderWord(ptr) >> 1; }

    static size_t GetPadding(const void* ptr)
    {
        if ((HeaderWord(ptr) & 1) == 0)
            return 0;
        uint32_t length;
        memcpy(&length, (const char*)ptr - kHeaderSize - sizeof(uint32_t), sizeof(uint32_t));
        return length;
    }

    static void* GetBlockStart(const void* ptr) { return (char*)ptr - kHeaderSize - GetPadding(ptr); }
};
