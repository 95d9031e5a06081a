#pragma once
// World collisions' plane cache: the plane a ray found, kept under a coarse grid cell and the
// ray's dominant travel direction, so that particles not cast this frame still collide. An
// open-addressing hash map whose entries are never erased: a key cast again overwrites its entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

struct PlaneColliderCacheEntry
{
    Vector3f normal;
    float distance;
    int32_t colliderInstanceID;
    int32_t secondInstanceID;
};

// The key of a position's cell (cellSize wide, four times that tall; coordinates past the int32
// range saturate, NaN counts as 0) and the direction's dominant axis and sign.
uint64_t ComputePlaneCacheHash(const Vector3f& position, const Vector3f& direction, float cellSize);

class PlaneColliderCache
{
public:
    bool Find(const Vector3f& from, const Vector3f& direction, PlaneColliderCacheEntry& out, float cellSize) const;
    void Replace(const Vector3f& from, const Vector3f& direction, const PlaneColliderCacheEntry& entry, float cellSize);
    size_t size() const { return m_Count; }
    size_t bucket_count() const { return m_Buckets.size(); }

private:
    struct Bucket
    {
        uint64_t key;
        PlaneColliderCacheEntry value;
    };
    size_t FindBucket(uint64_t key) const; // the key's bucket or the empty one it would take
    void Rebuild(size_t buckets);
    std::vector<Bucket> m_Buckets;
    size_t m_Count = 0;
};
