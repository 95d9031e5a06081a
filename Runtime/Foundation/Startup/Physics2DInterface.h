#pragma once
// The interface the 2D physics module installs with SetIPhysics2D: the queries the core calls.
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"

class GameObject;
struct MonoObject;

// One hit of a 2D ray cast: where, the normal, how far, and the collider hit.
struct RaycastHit2D
{
    Vector2f point;
    Vector2f normal;
    float distance;
    int colliderInstanceID;
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    // One fixed step of 2D physics (the player loop's 2D fixed-step slot).
    virtual void FixedUpdate() {}
    // The per-frame interpolation of rigid bodies (the player loop's 2D frame slot).
    virtual void DynamicUpdate() {}
    // The script object of a 2D collision message's data (a Collision2D record); null without one.
    virtual MonoObject* ConvertCollision2DToScripting(void* collision) const { return nullptr; }
    // The first collider on the mask's layers that the ray crosses within the distance.
    virtual bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) const = 0;
    // The game object of the hit collider.
    virtual GameObject* GetGameObjectForRaycastHit(const RaycastHit2D& hit) const = 0;
    // Per ray, a circle cast in the xy plane; one result per hit (at most maxResults), in ray order.
    virtual int BatchIntersect(const BatchedRaycast* rays, size_t rayCount, BatchedRaycastResult* results, uint32_t layerMask,
                               int maxResults) const
    {
        return 0;
    }
    // The 2D colliders of the referenced components' game objects (the first of each, among live
    // objects only), compacted into colliders (room for count); their number.
    virtual int BatchOverlapInit(const int* instanceIDs, int count, Ostra::Component** colliders) const { return 0; }
    // Sets inside on every overlap whose end lies in, or whose segment crosses, one of the colliders.
    virtual void BatchOverlap(BatchedOverlap* overlaps, size_t overlapCount, Ostra::Component* const* colliders,
                              int colliderCount) const
    {
    }
};
