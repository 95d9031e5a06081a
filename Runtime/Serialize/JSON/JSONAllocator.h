#pragma once
// The allocator the JSON documents and parse stacks take their memory from: the engine's memory
// manager under the temporary label, 16-byte aligned.
#include <cstddef>


#include <rapidjson/allocators.h>
#include <rapidjson/document.h>

class JSONAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size);
    void* Realloc(void* original, size_t originalSize, size_t newSize);
    static void Free(void* pointer);
};

typedef rapidjson::MemoryPoolAllocator<JSONAllocator> JSONPoolAllocator;
typedef rapidjson::GenericValue<rapidjson::UTF8<>, JSONPoolAllocator> JSONValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, JSONPoolAllocator, JSONAllocator> JSONDocument;

// Field meta flags the JSON transfers act on.
enum
{
    kJSONSkipField = 0x80000,   // neither written nor read
    kJSONHex64 = 0x1000000      // 64-bit values as 16 hexadecimal digits in memory order
};
