#pragma once
// The 2D world's ray, line and point queries: hits filtered by layer, depth (the collider's z) and
// trigger setting, ray hits sorted by their place along the ray, point overlaps by depth.
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Collider2D;

struct QueryHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    Collider2D* collider;
};

namespace Physics2DQueries
{
// A distance above the largest float is unlimited: the ray then runs 100000 and its fractions are
// distances.
const float kUnlimitedLength = 100000.0f;

int LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                const Collider2D* ignore, bool startInColliders, std::vector<QueryHit2D>& results);
int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
             const Collider2D* ignore, bool startInColliders, QueryHit2D* hits, int capacity);
int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
               float maxDepth, const Collider2D* ignore, bool startInColliders, std::vector<QueryHit2D>& results);
int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
            float maxDepth, const Collider2D* ignore, bool startInColliders, QueryHit2D* hits, int capacity);
// A 3D ray against the colliders at their depths, nearest depth first.
int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                          const Collider2D* ignore, std::vector<QueryHit2D>& results);
// A circle swept from the origin along the direction: the first contact with each collider, in order
// along the sweep (centroid the circle's centre then). A radius of 0.0001 or less sweeps nothing.
int CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                  float minDepth, float maxDepth, const Collider2D* ignore, std::vector<QueryHit2D>& results);
int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore,
                    std::vector<Collider2D*>& results);
// The containing collider of the smallest z, or null.
Collider2D* OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore);
} // namespace Physics2DQueries
