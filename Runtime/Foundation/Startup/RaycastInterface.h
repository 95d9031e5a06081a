#pragma once
// The raycast interface of the 3D physics module, with the one query the core answers itself.
// The physics module derives from it and installs it with SetRaycastInterface.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class AABB;
class Collider;
class GameObject;
namespace Ostra
{
class Component;
}

// One hit of a 3D query, in the layout script arrays of hits share: where (the origin for a cast
// that starts inside), the surface normal, the source mesh's triangle (0xFFFFFFFF off meshes), how
// far along the cast, the barycentric place inside the triangle, and the collider hit.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t triangleIndex;
    float distance;
    Vector2f barycentric;
    Collider* collider;
};

// What the broad test needs of a batch of rays: the box around all of them and their radius.
struct BatchedRaycastBounds
{
    Vector3f boundsMin;
    Vector3f boundsMax;
    float radius;
};

// One swept sphere of a batched cast, from one point to another.
struct BatchedRaycast
{
    int32_t index;
    Vector3f from;
    Vector3f to;
    float radius;
};

// The nearest hit of one batched cast: the ray's index, where, the surface normal, the collider
// and its rigid body (the collider itself without one).
struct BatchedRaycastResult
{
    int32_t index;
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// One particle's swept sphere for a batched overlap test; the physics module sets inside.
struct BatchedOverlap
{
    int32_t index;
    Vector3f from;
    Vector3f to;
    float radius;
    bool inside;
};

class IRaycast
{
public:
    virtual ~IRaycast() {}

    // True when the box around the whole batch, grown by its radius, touches one of the boxes
    // (faces included).
    bool IntersectAny(const BatchedRaycastBounds& batch, const AABB* boxes, size_t count) const;

    // Sweeps each ray's sphere against at most maxColliders colliders of the mask's layers and
    // writes one result per ray that hits, in ray order (results has room for one per ray); the
    // number of results. Below one collider nothing is cast.
    virtual int BatchIntersect(const BatchedRaycast* rays, size_t rayCount, BatchedRaycastResult* results, uint32_t layerMask,
                               bool collideWithDynamic, int maxColliders, int queryTriggerInteraction,
                               bool interiorCollisions) const
    {
        return 0;
    }
    // Sets inside on every overlap whose swept sphere touches one of the active colliders given.
    virtual void BatchOverlap(BatchedOverlap* overlaps, size_t overlapCount, Ostra::Component* const* colliders,
                              size_t colliderCount) const
    {
    }
    // The physics module's scene query: the nearest hit of a collider on the mask's layers within the
    // distance (the direction given normalised). Without a physics scene nothing is hit.
    virtual bool Raycast(const Ray& ray, float maxDistance, int layerMask, int queryTriggerInteraction, RaycastHit& hit) const
    {
        return false;
    }
    // Appends every hit of colliders on the mask's layers within the distance, in the scene's order.
    virtual void RaycastAll(const Ray& ray, float maxDistance, int layerMask, int queryTriggerInteraction, std::vector<RaycastHit>& hits) const {}
    // The game object of the hit collider's body, else of the collider; null without a collider.
    virtual GameObject* GetGameObjectForRaycastHit(const RaycastHit& hit) const { return nullptr; }
};
