#pragma once
// The 2D world's ray, line, cast and overlap queries: hits filtered by layer, depth (the collider's z) and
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
// Casts: a circle, a box (size, angle in degrees) or a collider's own shapes swept from the origin along
// the direction: the first contact with each collider, in order along the sweep (centroid the shape's
// position then). A radius or box side of 0.0001 or less sweeps nothing and leaves the results untouched.
// ignoreBody also skips every collider of the ignored collider's body.
int CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                  float minDepth, float maxDepth, const Collider2D* ignore, std::vector<QueryHit2D>& results,
                  bool ignoreBody = false);
int CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
               float minDepth, float maxDepth, const Collider2D* ignore, bool ignoreBody, QueryHit2D* hits,
               int capacity);
int BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
               int layerMask, float minDepth, float maxDepth, const Collider2D* ignore, bool ignoreBody,
               std::vector<QueryHit2D>& results);
int BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
            int layerMask, float minDepth, float maxDepth, const Collider2D* ignore, bool ignoreBody, QueryHit2D* hits,
            int capacity);
// The collider's shapes from its body's pose; hits are appended (the results are not cleared) and the
// collider itself is never hit.
int ColliderCastAll(const Collider2D* collider, const Vector2f& direction, float distance, int layerMask,
                    bool ignoreBody, std::vector<QueryHit2D>& results);
int ColliderCast(const Collider2D* collider, const Vector2f& direction, float distance, int layerMask,
                 bool ignoreBody, QueryHit2D* hits, int capacity);
int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore,
                    std::vector<Collider2D*>& results);
// The containing collider of the smallest z, or null.
Collider2D* OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore);
// A radius below 0.00001 tests the centre as a point; a box side below 0.0001 is made 0.0001.
int OverlapCircleAll(const Vector2f& centre, float radius, int layerMask, float minDepth, float maxDepth,
                     const Collider2D* ignore, std::vector<Collider2D*>& results);
Collider2D* OverlapCircle(const Vector2f& centre, float radius, int layerMask, float minDepth, float maxDepth,
                          const Collider2D* ignore);
int OverlapBoxAll(const Vector2f& centre, const Vector2f& size, float angle, int layerMask, float minDepth,
                  float maxDepth, const Collider2D* ignore, std::vector<Collider2D*>& results);
Collider2D* OverlapBox(const Vector2f& centre, const Vector2f& size, float angle, int layerMask, float minDepth,
                       float maxDepth, const Collider2D* ignore);
} // namespace Physics2DQueries
