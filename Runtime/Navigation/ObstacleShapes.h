#pragma once
// The footprints of an obstacle's box or capsule for the crowd: world extents, the 2D outline of the
// shape between two heights, and how deep an agent's upright cylinder reaches into it. 2D points are
// the world's (x, z); hulls are clockwise.
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"

// Radius = the larger of extents x and z; half length of the inner segment = max(extents y - r, 0).
void FitCapsuleToExtents(float* radius, float* halfLength, const float* extents);
void CalcCapsuleWorldExtents(float* out, const float* extents, const float* xAxis, const float* yAxis,
                             const float* zAxis);
void CalcBoxWorldExtents(float* out, const float* extents, const float* xAxis, const float* yAxis,
                         const float* zAxis);

// Monotone chain over points (sorted in place): clockwise, no collinear points.
void CalculateConvexHull(std::vector<Vector2f>& hull, std::vector<Vector2f>& points);

// 0: nothing of the capsule between ymin and ymax; 1: a circle (seg[0..1], radius); 2: a segment
// seg[0..1] - seg[2..3] with the radius.
int CalculateClippedCapsule(float* seg, float* radius, const float* pos, const float* extents, const float* axis,
                            float ymin, float ymax);
// The 2D points of the box (8 corners) between the two heights: corners inside and edge crossings.
void CalculatePointsFromClippedBox(std::vector<Vector2f>& out, const float* corners, float ymin, float ymax);
// The hull of that slice as points (x, ymin, z); at most 12.
int CalculateClippedBoxConvexHull(float* out, const float* corners, float ymin, float ymax);
// Each hull edge k moved outwards by expand into segments[4k..4k+3], point k into points[2k..2k+1];
// the hull size, 0 under 3 points. Buffers hold 12 entries.
int CalculateExpandedClippedBoxConvexHull(float* segments, float* points, const float* corners, float ymin, float ymax,
                                          float expand);

float DistancePointLine(const Vector2f& p, const Vector2f& a, const Vector2f& b);
bool CircleHullOverlap(float* depth, const std::vector<Vector2f>& hull, const Vector2f& c, float radius);
bool AlignedCylinderOverlapsOrientedCapsule(float* depth, const float* pos, const float* extents, const float* axis,
                                            const float* cylinderPos, float cylinderRadius, float ymin, float ymax);
bool AlignedCylinderOverlapsOrientedBox(float* depth, const float* corners, const float* cylinderPos,
                                        float cylinderRadius, float ymin, float ymax);
