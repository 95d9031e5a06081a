/*
 * Maps texture identifiers to native texture values through one process-wide hash table. The
 * static functions forward to that table, which exists between Initialize and Cleanup; outside
 * that span updates are ignored and queries give 0. The table uses open addressing over a
 * power-of-two bucket array and marks erased buckets so that searches continue past them. Set and
 * Erase can rebuild the array, so a bucket index is good only until the next change.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

TextureIdHashMap* TextureIdMap::s_Textures = nullptr;

uint32_t TextureIdHashMap::Hash(uint32_t a)
{
    // Robert Jenkins' 32-bit integer hash.
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

TextureIdHashMap::TextureIdHashMap() : m_Buckets(nullptr), m_BucketCount(0), m_Count(0), m_Deleted(0)
{
    Rehash(kMinBuckets);
}

TextureIdHashMap::~TextureIdHashMap()
{
    OSTRA_FREE(kMemGfxDevice, m_Buckets);
}

// Doubles from kMinBuckets until the table holds the wanted number and live entries fill less than
// half of it. With 16 entries and 17 wanted, 32 fails because 32 <= 2 * 16, so the result is 64.
size_t TextureIdHashMap::WantedBuckets(size_t wanted) const
{
    size_t n = kMinBuckets;
    while (n < wanted || n <= 2 * m_Count)
        n *= 2;
    return n;
}

// bucketCount must be a power of two for the mask to work. Live entries are placed anew and
// deleted markers are dropped, so a rebuild at the same size still frees buckets.
void TextureIdHashMap::Rehash(size_t bucketCount)
{
    Bucket* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    m_Buckets = (Bucket*)OSTRA_MALLOC(kMemGfxDevice, bucketCount * sizeof(Bucket));
    m_BucketCount = bucketCount;
    for (size_t i = 0; i < bucketCount; ++i)
        m_Buckets[i].key = kEmptyKey;
    m_Deleted = 0;
    const size_t mask = bucketCount - 1;
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (old[i].key == kEmptyKey || old[i].key == kDeletedKey)
            continue;
        size_t b = Hash(old[i].key) & mask;
        for (size_t probe = 1; m_Buckets[b].key != kEmptyKey; ++probe)
            b = (b + probe) & mask;
        m_Buckets[b] = old[i];
    }
    if (old)
        OSTRA_FREE(kMemGfxDevice, old);
}

int TextureIdHashMap::FindBucket(uint32_t key) const
{
    if (key == kEmptyKey || key == kDeletedKey)
        return -1;
    const size_t mask = m_BucketCount - 1;
    size_t b = Hash(key) & mask;
    // Quadratic (triangular) probing visits every bucket of a power-of-two table.
    for (size_t probe = 1; probe <= m_BucketCount; ++probe)
    {
        if (m_Buckets[b].key == key)
            return (int)b;
        // An empty bucket proves the key is absent, since an insertion would have stopped there. A
        // deleted bucket proves nothing, so the search goes on.
        if (m_Buckets[b].key == kEmptyKey)
            return -1;
        b = (b + probe) & mask;
    }
    return -1;
}

bool TextureIdHashMap::Find(uint32_t key, int32_t* value) const
{
    const int b = FindBucket(key);
    if (b < 0)
        return false;
    if (value)
        *value = m_Buckets[b].value;
    return true;
}

bool TextureIdHashMap::Set(uint32_t key, int32_t value)
{
    if (key == kEmptyKey || key == kDeletedKey)
        return false;
    // Knowing that the key is absent lets the insertion below take the first empty or deleted
    // bucket without storing the key twice.
    const int found = FindBucket(key);
    if (found >= 0)
    {
        m_Buckets[found].value = value;
        return true;
    }
    // Room for one more: grow when more than half the buckets would be in use.
    if ((m_Count + m_Deleted + 1) * 2 > m_BucketCount)
        Rehash(WantedBuckets(m_Count + 1));
    const size_t mask = m_BucketCount - 1;
    size_t b = Hash(key) & mask;
    for (size_t probe = 1; m_Buckets[b].key != kEmptyKey && m_Buckets[b].key != kDeletedKey; ++probe)
        b = (b + probe) & mask;
    if (m_Buckets[b].key == kDeletedKey)
        --m_Deleted;
    m_Buckets[b].key = key;
    m_Buckets[b].value = value;
    ++m_Count;
    return true;
}

bool TextureIdHashMap::Erase(uint32_t key)
{
    const int b = FindBucket(key);
    if (b < 0)
        return false;
    // Marking the bucket empty would cut off keys stored beyond it. If A sits in bucket 5 and B,
    // with the same hash position, in 6, a search for B must still get past 5.
    m_Buckets[b].key = kDeletedKey;
    --m_Count;
    ++m_Deleted;
    // Shrink when fewer than a fifth of the buckets hold entries.
    if (m_BucketCount > kMinBuckets && m_Count * 5 < m_BucketCount)
        Rehash(WantedBuckets(m_Count));
    return true;
}

void TextureIdHashMap::Clear()
{
    m_Count = 0;
    Rehash(kMinBuckets);
}

void TextureIdMap::Initialize()
{
    if (s_Textures == nullptr)
        s_Textures = OSTRA_NEW(TextureIdHashMap, kMemGfxDevice)();
}

void TextureIdMap::Cleanup()
{
    if (s_Textures != nullptr)
    {
        OSTRA_DELETE(s_Textures, kMemGfxDevice);
        s_Textures = nullptr;
    }
}

void TextureIdMap::UpdateTexture(TextureID id, int32_t native)
{
    if (s_Textures)
        s_Textures->Set(id.m_ID, native);
}

void TextureIdMap::RemoveTexture(TextureID id)
{
    if (s_Textures)
        s_Textures->Erase(id.m_ID);
}

int32_t TextureIdMap::QueryNativeTexture(TextureID id)
{
    int32_t value = 0;
    if (s_Textures)
        s_Textures->Find(id.m_ID, &value);
    // A stored 0 looks the same as an unknown identifier.
    return value;
}
