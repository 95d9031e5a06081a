/*
 * Maps instance IDs to object pointers in an open-addressed hash table whose size is a power of
 * two, so a mask replaces the modulo. Lookup, insertion and removal first consult an array of
 * 8-bit counters, where zero proves an ID absent without touching the buckets. Removal only marks
 * a bucket deleted; insertion and reservation do the resizing, and a rehash drops the marks.
 * Keeping at most half the buckets non-empty guarantees that probe walks meet an empty one.
 */
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"

#include <string.h>
#include "Runtime/Foundation/Utilities/HashFunctions.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

static inline bool IsLiveKey(int32_t key)
{
    return key != InstanceIdToObjectPtrHashMap::kEmptyKey && key != InstanceIdToObjectPtrHashMap::kDeletedKey;
}

std::atomic<uint64_t> InstanceIdToObjectPtrHashMap::s_Removals(0);

uint32_t InstanceIdToObjectPtrHashMap::Hash(uint32_t a)
{
    return IntegerHash32(a);
}

InstanceIdToObjectPtrHashMap::InstanceIdToObjectPtrHashMap(size_t bucketCount)
    : m_Buckets(nullptr), m_Filter(nullptr), m_Mask(0), m_Live(0), m_Used(0), m_MayShrink(false)
{
    // The counters are optional: if this allocation fails, every operation falls back to probing
    // the table alone.
    m_Filter = static_cast<uint8_t*>(OSTRA_MALLOC(kMemBaseObject, kFilterCounters));
    if (m_Filter != nullptr)
        memset(m_Filter, 0, kFilterCounters);
    size_t n = kMinBuckets;
    while (n < bucketCount)
        n <<= 1;
    Rehash(n);
}

InstanceIdToObjectPtrHashMap::~InstanceIdToObjectPtrHashMap()
{
    // The counter is shared by all maps and rises on each erase and each destruction, but not on a
    // rehash.
    s_Removals.fetch_add(1, std::memory_order_acq_rel);
    OSTRA_FREE(kMemBaseObject, m_Buckets);
    OSTRA_FREE(kMemBaseObject, m_Filter);
}

void InstanceIdToObjectPtrHashMap::Rehash(size_t bucketCount)
{
    Bucket* old = m_Buckets;
    // Must be read before m_Mask is overwritten below; the first call has no old table and copies
    // nothing.
    size_t oldCount = old != nullptr ? m_Mask + 1 : 0;
    m_Buckets = static_cast<Bucket*>(OSTRA_MALLOC(kMemBaseObject, bucketCount * sizeof(Bucket)));
    m_Mask = bucketCount - 1;
    for (size_t i = 0; i < bucketCount; ++i)
    {
        m_Buckets[i].key = kEmptyKey;
        m_Buckets[i].value = nullptr;
    }
    m_Used = 0;
    m_Live = 0;
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (!IsLiveKey(old[i].key))
            continue;
        size_t pos = Hash((uint32_t)old[i].key) & m_Mask;
        // No key comparison is needed, since live keys are unique, and the loop ends only because
        // the new table has room.
        for (size_t step = 1; m_Buckets[pos].key != kEmptyKey; ++step)
            pos = (pos + step) & m_Mask;
        m_Buckets[pos] = old[i];
        ++m_Live;
        ++m_Used;
    }
    OSTRA_FREE(kMemBaseObject, old);
}

const InstanceIdToObjectPtrHashMap::Bucket* InstanceIdToObjectPtrHashMap::FindBucket(int id) const
{
    // Without this test, the two reserved keys would match empty or deleted buckets.
    if (!IsLiveKey(id))
        return nullptr;
    if (m_Filter != nullptr && m_Filter[FilterIndex(id)] == 0)
        return nullptr;
    size_t pos = Hash((uint32_t)id) & m_Mask;
    // Triangular steps visit every bucket of a power-of-two table once.
    for (size_t step = 1; step <= m_Mask + 1; ++step)
    {
        const Bucket& b = m_Buckets[pos];
        if (b.key == id)
            return &b;
        if (b.key == kEmptyKey)
            return nullptr;
        pos = (pos + step) & m_Mask;
    }
    return nullptr;
}

Object* InstanceIdToObjectPtrHashMap::find(int id) const
{
    const Bucket* b = FindBucket(id);
    // Null means either an absent ID or one stored with a null object.
    return b != nullptr ? b->value : nullptr;
}

// A duplicate ID returns false and keeps the object already stored.
bool InstanceIdToObjectPtrHashMap::insert(int id, Object* object)
{
    if (!IsLiveKey(id))
        return false;

    // One walk both proves the ID absent and finds where it goes: the first bucket of its probe
    // sequence that holds no live entry. When the filter already proves it absent, the walk ends
    // at that bucket instead of going on through deleted ones to an empty one.
    const bool knownAbsent = m_Filter != nullptr && m_Filter[FilterIndex(id)] == 0;
    size_t pos = Hash((uint32_t)id) & m_Mask;
    size_t target = ~(size_t)0;
    for (size_t step = 1; step <= m_Mask + 1; ++step)
    {
        const int32_t key = m_Buckets[pos].key;
        if (key == id)
            return false;
        if (target == ~(size_t)0 && !IsLiveKey(key))
        {
            target = pos;
            if (knownAbsent)
                break;
        }
        if (key == kEmptyKey)
            break;
        pos = (pos + step) & m_Mask;
    }

    bool rehashed = false;
    if (m_MayShrink)
    {
        m_MayShrink = false;
        size_t count = m_Mask + 1;
        size_t shrunk = count;
        // With 1024 buckets and 100 live entries this halves to 512, then 256, where 100 is no
        // longer below 51.2, unless kMinBuckets stops it sooner.
        while (shrunk > kMinBuckets && (double)m_Live < 0.2 * (double)shrunk)
            shrunk >>= 1;
        if (shrunk != count)
        {
            Rehash(shrunk);
            rehashed = true;
        }
    }
    // Deleted buckets count here too, as they lengthen probes. With 32 live entries in 64 buckets,
    // 66 exceeds 64 and the table grows to 128; if many are deleted, the size may stay or fall.
    if ((m_Used + 1) * 2 > m_Mask + 1)
    {
        size_t grown = kMinBuckets;
        while ((m_Live + 1) * 2 >= grown)
            grown <<= 1;
        Rehash(grown);
        rehashed = true;
    }

    // The rehash moved every entry, so the bucket found earlier is stale.
    if (rehashed)
    {
        target = Hash((uint32_t)id) & m_Mask;
        for (size_t step = 1; IsLiveKey(m_Buckets[target].key); ++step)
            target = (target + step) & m_Mask;
    }
    // A reused deleted bucket is already counted in m_Used.
    if (m_Buckets[target].key == kEmptyKey)
        ++m_Used;
    m_Buckets[target].key = id;
    m_Buckets[target].value = object;
    ++m_Live;
    // A counter that reaches 255 stays there for good, since its true count is lost and lowering
    // it could hide a live ID.
    if (m_Filter != nullptr && m_Filter[FilterIndex(id)] != 0xFF)
        ++m_Filter[FilterIndex(id)];
    return true;
}

void InstanceIdToObjectPtrHashMap::reserve(size_t count)
{
    if (count == 0)
        return;
    // The growth rule of insert applied once for the whole batch; a shrink that the first
    // insertion would have made is then moot, as the batch grows the table again.
    size_t grown = kMinBuckets;
    while ((m_Live + count) * 2 > grown)
        grown <<= 1;
    if (grown < m_Mask + 1 && !m_MayShrink)
        grown = m_Mask + 1;
    // Enough free buckets remain, so nothing moves; otherwise a rehash, even at the same size,
    // clears out the deleted ones.
    if (grown == m_Mask + 1 && (m_Used + count) * 2 <= m_Mask + 1)
    {
        m_MayShrink = false;
        return;
    }
    m_MayShrink = false;
    Rehash(grown);
}

bool InstanceIdToObjectPtrHashMap::erase(int id)
{
    Bucket* b = const_cast<Bucket*>(FindBucket(id));
    if (b == nullptr)
        return false;
    EraseBucket(*b, id);
    return true;
}

// Removes the entry only while the ID still maps to this object.
bool InstanceIdToObjectPtrHashMap::erase(int id, const Object* object)
{
    Bucket* b = const_cast<Bucket*>(FindBucket(id));
    if (b == nullptr || b->value != object)
        return false;
    EraseBucket(*b, id);
    return true;
}

void InstanceIdToObjectPtrHashMap::EraseBucket(Bucket& b, int id)
{
    // Marking it empty would cut off entries further along the same probe sequence. m_Used stays
    // unchanged for that reason.
    b.key = kDeletedKey;
    b.value = nullptr;
    s_Removals.fetch_add(1, std::memory_order_acq_rel);
    --m_Live;
    if (m_Filter != nullptr && m_Filter[FilterIndex(id)] != 0xFF)
        --m_Filter[FilterIndex(id)];
    // Shrinking waits for the next insertion or reservation, so erasing never moves other entries.
    m_MayShrink = true;
}
