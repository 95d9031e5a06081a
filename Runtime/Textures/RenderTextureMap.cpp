/*
 * Maps device surface pointers to render textures in one shared open-addressing table. Initialize
 * allocates it and Cleanup frees it; in between, lookups, updates and removals all start from
 * Find. An update that finds no entry may rebuild the table before InsertNew places the key, and a
 * removal may shrink it. The table stores bare pointers and owns neither surfaces nor textures.
 */
#include "Runtime/Textures/RenderTextureMap.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// An open-addressing table with quadratic probing; the two reserved keys can never be surfaces.
const uintptr_t kEmptyKey = ~(uintptr_t)0;
const uintptr_t kDeletedKey = ~(uintptr_t)1;
const uint32_t kMinBuckets = 32;

struct Bucket
{
    uintptr_t key;
    RenderTexture* value;
};

struct SurfaceTable
{
    Bucket* buckets = nullptr;
    uint32_t bucketCount = 0;
    uint32_t used = 0;    // live entries
    uint32_t deleted = 0; // tombstones
};

SurfaceTable* gTable = nullptr;

uint32_t HashSurface(uintptr_t key)
{
    // On 64-bit targets the cast drops the upper half of the pointer; keys that then start at the
    // same bucket are still told apart, because Find compares whole keys.
    return (uint32_t)key * 1419247029u;
}

Bucket* AllocateBuckets(uint32_t count)
{
    Bucket* buckets = (Bucket*)OSTRA_MALLOC(kMemGfxDevice, sizeof(Bucket) * count);
    // Zeroed memory would not do: a key of 0 is neither empty nor deleted, so InsertNew would pass
    // over it.
    for (uint32_t i = 0; i < count; ++i)
    {
        buckets[i].key = kEmptyKey;
        buckets[i].value = nullptr;
    }
    return buckets;
}

// The bucket holding key, or null.
Bucket* Find(SurfaceTable& table, uintptr_t key)
{
    const uint32_t mask = table.bucketCount - 1;
    uint32_t pos = HashSurface(key) & mask;
    for (uint32_t probe = 0; probe < table.bucketCount; ++probe)
    {
        Bucket& bucket = table.buckets[pos];
        if (bucket.key == key)
            return &bucket;
        if (bucket.key == kEmptyKey)
            return nullptr;
        // The step grows by one per probe: from bucket 5 of 32 it visits 6, 8, 11, 15. This
        // reaches every bucket only while the count is a power of two, so resizes must double or
        // halve.
        pos = (pos + probe + 1) & mask;
    }
    return nullptr;
}

// Inserts a key known to be absent into a table with free buckets.
void InsertNew(SurfaceTable& table, uintptr_t key, RenderTexture* value)
{
    const uint32_t mask = table.bucketCount - 1;
    uint32_t pos = HashSurface(key) & mask;
    for (uint32_t probe = 0;; ++probe)
    {
        Bucket& bucket = table.buckets[pos];
        if (bucket.key == kEmptyKey || bucket.key == kDeletedKey)
        {
            if (bucket.key == kDeletedKey)
                --table.deleted;
            bucket.key = key;
            bucket.value = value;
            ++table.used;
            return;
        }
        pos = (pos + probe + 1) & mask;
    }
}

void Rehash(SurfaceTable& table, uint32_t newCount)
{
    Bucket* old = table.buckets;
    const uint32_t oldCount = table.bucketCount;
    table.buckets = AllocateBuckets(newCount);
    table.bucketCount = newCount;
    table.used = 0;
    table.deleted = 0;
    for (uint32_t i = 0; i < oldCount; ++i)
        if (old[i].key != kEmptyKey && old[i].key != kDeletedKey)
            InsertNew(table, old[i].key, old[i].value);
    OSTRA_FREE(kMemGfxDevice, old);
}
} // namespace

namespace RenderTextureMap
{
void Initialize()
{
    if (gTable != nullptr)
        return;
    gTable = OSTRA_NEW(SurfaceTable, kMemGfxDevice)();
    gTable->buckets = AllocateBuckets(kMinBuckets);
    gTable->bucketCount = kMinBuckets;
}

void Cleanup()
{
    if (gTable == nullptr)
        return;
    OSTRA_FREE(kMemGfxDevice, gTable->buckets);
    OSTRA_DELETE(gTable, kMemGfxDevice);
    gTable = nullptr;
}

bool IsInitialized()
{
    return gTable != nullptr;
}

RenderTexture* Query(const RenderSurfaceBase* surface)
{
    if (gTable == nullptr || surface == nullptr)
        return nullptr;
    Bucket* bucket = Find(*gTable, (uintptr_t)surface);
    return bucket != nullptr ? bucket->value : nullptr;
}

void Update(const RenderSurfaceBase* surface, RenderTexture* texture)
{
    if (gTable == nullptr || surface == nullptr)
        return;
    const uintptr_t key = (uintptr_t)surface;
    if (Bucket* bucket = Find(*gTable, key))
    {
        bucket->value = texture;
        return;
    }
    // Grows past half full; a table clogged by tombstones is rebuilt at its size.
    if ((gTable->used + gTable->deleted + 1) * 2 > gTable->bucketCount)
        Rehash(*gTable, (gTable->used + 1) * 4 > gTable->bucketCount ? gTable->bucketCount * 2 : gTable->bucketCount);
    // InsertNew loops until it meets a free bucket, which the check above guarantees. With 32
    // buckets and 16 live entries, 34 > 32 and 68 > 32, so the table grows to 64; with 4 live and
    // 12 deleted, 20 is not above 32 and the rebuild only clears tombstones.
    InsertNew(*gTable, key, texture);
}

void Remove(const RenderSurfaceBase* surface)
{
    if (gTable == nullptr || surface == nullptr)
        return;
    Bucket* bucket = Find(*gTable, (uintptr_t)surface);
    if (bucket == nullptr)
        return;
    // An empty key here would end Find's probe early and hide entries placed further along the
    // same path.
    bucket->key = kDeletedKey;
    bucket->value = nullptr;
    --gTable->used;
    ++gTable->deleted;
    // At 64 buckets, dropping to 12 entries gives 60 < 64 and a rebuild at 32, still under the
    // half-full limit in Update.
    if (gTable->bucketCount > kMinBuckets && gTable->used * 5 < gTable->bucketCount)
    {
        uint32_t count = gTable->bucketCount / 2;
        while (count > kMinBuckets && gTable->used * 5 < count / 2)
            count /= 2;
        Rehash(*gTable, count < kMinBuckets ? kMinBuckets : count);
    }
}

int GetEntryCount()
{
    return gTable != nullptr ? (int)gTable->used : 0;
}

int GetBucketCount()
{
    return gTable != nullptr ? (int)gTable->bucketCount : 0;
}
} // namespace RenderTextureMap
