#include "Runtime/Particles/Modules/PlaneColliderCache.h"

#include <cmath>
#include <cstdint>
#include <cstring>


namespace
{
const uint64_t kHashSeed = 0xDEADBEEF186726FEull;
const size_t kMinBuckets = 32;

// floor(v) as int32; a zero cell size or a huge position must not reach an undefined conversion.
// Truncation and a correction instead of floor: floor is a library call on targets without a
// rounding instruction, and the key is computed for every ray the module casts or looks up.
inline int32_t SaturatedCell(float v)
{
    if (!(v >= -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    const int32_t i = (int32_t)v; // in range: -2^31 <= v < 2^31
    return i - ((float)i > v ? 1 : 0);
}

// MurmurHash64A of the three cells' 12 bytes (little-endian, x, y, z), unrolled: one 8-byte block
// and a 4-byte tail.
constexpr uint64_t CellHash(int32_t x, int32_t y, int32_t z)
{
    const uint64_t m = 0xc6a4a7935bd1e995ULL;
    const int r = 47;
    uint64_t h = kHashSeed ^ (12ull * m);
    uint64_t k = (uint64_t)(uint32_t)x | ((uint64_t)(uint32_t)y << 32);
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
    h ^= (uint64_t)(uint32_t)z;
    h *= m;
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

// The keys of the positions that saturate every cell (FLT_MAX) and of the origin's unit cell,
// both with no direction (code 1): known when compiling, so a lookup compares against constants.
constexpr uint64_t kEmptyKey = CellHash(INT32_MAX, INT32_MAX, INT32_MAX) ^ 1u;
constexpr uint64_t kDeletedKey = CellHash(0, 0, 0) ^ 1u;

inline bool Reserved(uint64_t key)
{
    return key == kEmptyKey || key == kDeletedKey;
}

// Inlined into the lookups: a lookup is little more than the key, and a call for each step cost
// about a third of it.
inline __attribute__((always_inline)) uint64_t PlaneKey(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    const uint64_t h = CellHash(SaturatedCell(position.x / cellSize), SaturatedCell(position.y / (4.0f * cellSize)),
                                SaturatedCell(position.z / cellSize));
    const float ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
    uint32_t code;
    if (ax >= ay && ax >= az)
        code = direction.x > 0.0f ? 0u : 1u;
    else if (ay >= az)
        code = direction.y > 0.0f ? 2u : 3u;
    else
        code = direction.z > 0.0f ? 4u : 5u;
    return h ^ code;
}
} // namespace

uint64_t ComputePlaneCacheHash(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    return PlaneKey(position, direction, cellSize);
}

inline size_t PlaneColliderCache::FindBucket(uint64_t key) const
{
    const Bucket* buckets = m_Buckets.data();
    const size_t mask = m_Buckets.size() - 1;
    size_t at = (size_t)(key >> 32) & mask;
    for (size_t step = 1; buckets[at].key != key && buckets[at].key != kEmptyKey; ++step)
        at = (at + step) & mask;
    return at;
}

bool PlaneColliderCache::Find(const Vector3f& from, const Vector3f& direction, PlaneColliderCacheEntry& out, float cellSize) const
{
    const uint64_t key = PlaneKey(from, direction, cellSize);
    if (m_Buckets.empty() || Reserved(key))
        return false;
    const Bucket& bucket = m_Buckets[FindBucket(key)];
    if (bucket.key != key)
        return false;
    out = bucket.value;
    return true;
}

void PlaneColliderCache::Rebuild(size_t buckets)
{
    std::vector<Bucket> old;
    old.swap(m_Buckets);
    Bucket empty;
    std::memset(&empty, 0, sizeof(empty));
    empty.key = kEmptyKey;
    m_Buckets.assign(buckets, empty);
    for (const Bucket& b : old)
        if (b.key != kEmptyKey)
            m_Buckets[FindBucket(b.key)] = b;
}

void PlaneColliderCache::Replace(const Vector3f& from, const Vector3f& direction, const PlaneColliderCacheEntry& entry,
                                 float cellSize)
{
    const uint64_t key = PlaneKey(from, direction, cellSize);
    // A reserved key would read as an empty bucket (or a deleted one) and break the probing.
    if (Reserved(key))
        return;
    if (m_Buckets.empty())
        Rebuild(kMinBuckets);
    size_t at = FindBucket(key);
    if (m_Buckets[at].key != key)
    {
        if (m_Count + 1 > m_Buckets.size() / 2)
        {
            size_t n = kMinBuckets;
            while (n / 2 <= m_Count + 1)
                n *= 2;
            Rebuild(n);
            at = FindBucket(key);
        }
        ++m_Count;
    }
    m_Buckets[at].key = key;
    m_Buckets[at].value = entry;
}
