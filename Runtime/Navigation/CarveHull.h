#pragma once
// The carve half of the obstacle geometry: the convex set of planes an obstacle's box or capsule cuts
// out of the mesh (side planes round its footprint pushed out by the agent radius, a bottom plane one
// agent height below it and a top plane), and clipping convex point lists by such planes. Inside a hull
// means a signed distance <= 0 for every plane.
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

// One obstacle as the carving sees it: shape 0 capsule, 1 box (any other value carves nothing).
struct NavMeshCarveData
{
    int shape = 1;
    Vector3f center = Vector3f(0, 0, 0);
    Vector3f extents = Vector3f(0.5f, 0.5f, 0.5f);
    Vector3f xAxis = Vector3f(1, 0, 0);
    Vector3f yAxis = Vector3f(0, 1, 0);
    Vector3f zAxis = Vector3f(0, 0, 1);
    MinMaxAABB bounds;
};

// Removes corners closer than tolerance to the segment between their neighbours (at least 2 stay).
void SimplifyHull2D(std::vector<Vector2f>& hull, float tolerance);

// Planes of the hull round points (relative to origin); false (no planes) when the outline has fewer
// than 3 points.
bool BuildCarveHullPlanes(std::vector<Plane>& planes, const NavMeshCarveData& carve, const Vector3f& origin,
                          const Vector3f* points, int count, float height, float radius);
bool BuildCapsuleCarveHull(std::vector<Plane>& planes, const NavMeshCarveData& carve, const Vector3f& origin,
                           float height, float radius);
bool BuildBoxCarveHull(std::vector<Plane>& planes, const NavMeshCarveData& carve, const Vector3f& origin,
                       float height, float radius);

// -1: all of points inside (out untouched); 1: nothing inside; 0: out = the inside part.
int ClipPolygonToPlane(std::vector<Vector3f>& out, const std::vector<Vector3f>& points, const Plane& plane);
// Points become their part inside every plane (empty when nothing is left).
void ClipPolygonToHull(std::vector<Vector3f>& points, const std::vector<Plane>& planes,
                       std::vector<Vector3f>& scratch);

// The outline of a carve hull in world coordinates for debug drawing: pairs of points, one pair per
// edge of every face. Shape 0 capsule, 1 box; any other shape, or a hull that cannot be built, gives
// no lines.
void CalculateHullWireMesh(std::vector<Vector3f>& lines, const NavMeshCarveData& carve, float height, float radius);
