#pragma once
// The raycast interface of the 3D physics module, with the one query the core answers itself.
// The physics module derives from it and installs it with SetRaycastInterface.
#include <cstddef>

#include "Runtime/Foundation/Math/Vector3.h"

class AABB;

// What the broad test needs of a batch of rays: the box around all of them and their radius.
struct BatchedRaycastBounds
{
    Vector3f boundsMin;
    Vector3f boundsMax;
    float radius;
};

class IRaycast
{
public:
    virtual ~IRaycast() {}

    // True when the box around the whole batch, grown by its radius, touches one of the boxes
    // (faces included).
    bool IntersectAny(const BatchedRaycastBounds& batch, const AABB* boxes, size_t count) const;
};
