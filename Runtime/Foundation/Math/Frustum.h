#pragma once
// Constructions on camera frusta and light volumes for shadow and light culling.
#include <cstddef>
#include <cstdint>
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class Plane;
class MinMaxAABB;
struct Matrix4x4f;

// Clip-cube corners in MinMaxAABB::CalculateVertices order, through clipToWorld (the inverse
// view-projection): 0-3 on the near plane, corner i + 4 behind corner i.
void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f corners[8]);
// A slice between two fractions of the near-to-far distance.
void GetFrustumPortion(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f out[8]);

// Clips one convex polygon to the side where the plane's signed distance is not negative. The
// crossing points are also appended to cutPoints (cutCount grows). outVertices and cutPoints need
// room for vertexCount + 1 entries each. False when nothing is left.
bool ClipPolysByPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                      Vector3f* outVertices, int& cutCount, Vector3f* cutPoints);
// Clips the polygons by plane, projects what is left with matrix and encapsulates it into bounds
// (which the caller initialises); x and y are clamped to [-1, 1].
void CalcHullBounds(const Vector3f* vertices, const uint8_t* counts, int polygonCount, const Plane& plane,
                    const Matrix4x4f& matrix, MinMaxAABB& bounds);

// The sphere through four points that are not coplanar.
void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
void CalculateBoundingSphereFromFrustumPoints(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);

// bounds[0] = the light position, bounds[1..4] = the corners of the square at the end of the cone;
// cotanHalfAngle is the cotangent of half the spot angle.
void CalculateSpotLightBounds(float range, float cotanHalfAngle, const Matrix4x4f& lightMatrix, Vector3f bounds[5]);

// The part of the view frustum inside sceneBounds, each vertex followed by the point where it leaves
// sceneBounds when extruded against lightDirection. Appends to points; nothing when disjoint.
void CalculateFocusedLightHull(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& sceneBounds,
                               dynamic_array<Vector3f>& points);
