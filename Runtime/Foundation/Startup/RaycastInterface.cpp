/*
 * Broad test for a ray batch: a linear scan that stops at the first touching box.
 */
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Intersection.h"

bool IRaycast::IntersectAny(const BatchedRaycastBounds& batch, const AABB* boxes, size_t count) const
{
    const Vector3f half = (batch.boundsMax - batch.boundsMin) * 0.5f;
    const Vector3f center = batch.boundsMin + half;
    // Abs keeps extents positive for swapped bounds: min 4, max 0 gives half -2, centre 2, extent
    // 2 plus radius.
    const Vector3f extent = Abs(half) + Vector3f(batch.radius, batch.radius, batch.radius);
    const AABB batchBox(center, extent);
    for (size_t i = 0; i < count; ++i)
        if (IntersectAABBAABBInclusive(batchBox, boxes[i]))
            return true;
    return false;
}
