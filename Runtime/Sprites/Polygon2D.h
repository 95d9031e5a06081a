#pragma once
// A list of closed 2D paths (the last point of a path connects to its first), the shape 2D
// colliders keep; beside it the small area and clipping helpers their code and culling share.
#include <vector>

#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class Sprite;

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> Path;
    typedef std::vector<Path> Paths;

    // The default shape: one path of (-1, -1), (-1, 1), (1, 1), (1, -1).
    Polygon2D();
    void Reset();

    // Afterwards exactly one path holding a copy of the points.
    void SetPoints(const Vector2f* points, unsigned count);
    void SetPathCount(int count);
    // Index 0 on a polygon without paths creates the path; other bad indices log and change nothing.
    void SetPath(int index, const Path& points);
    void CopyFrom(const Polygon2D& other);
    // The sprite's outline in its local units around the pivot (one path per outer contour or hole),
    // moved by the offset. A sprite whose pixels cannot be read leaves the polygon without paths.
    void GenerateFrom(Sprite* sprite, const Vector2f& offset, float detail, unsigned char alphaTolerance, bool holeDetection);
    void Clear() { m_Paths.clear(); }

    // Point i at (offset.x + sin(a) * scale.x, offset.y + cos(a) * scale.y): the first straight above
    // the offset, running clockwise.
    void GenerateNSidedPolygon(int sides, const Vector2f& scale, const Vector2f& offset);

    // Points with an infinite or NaN coordinate become (0, 0).
    void CheckConsistency();

    bool GetNearestPoint(const Vector2f& p, int& pathIndex, int& pointIndex, float& distance) const;
    // The closing edge of each path counts only with `loop`.
    bool GetNearestEdge(const Vector2f& p, int& pathIndex, int& edgeStart, int& edgeEnd, float& distance,
                        bool loop) const;

    int GetPathCount() const { return (int)m_Paths.size(); }
    const Path& GetPath(int index) const { return m_Paths[index]; }
    size_t GetTotalPointCount() const;
    const Paths& GetPaths() const { return m_Paths; }

private:
    Paths m_Paths;
};

// 0 sides gives the unit square around the origin, otherwise a regular polygon of radius 0.5; both
// then scaled by (width, height).
void GeneratePolygonOutlineVerticesOfSize(int sides, dynamic_array<Vector2f>& out, int width, int height);

// Half the trapezoid sum over x and y: negative for counter-clockwise triangles.
float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c);
float SignedTriangleArea2D(const Vector3f* abc);
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// The summed x-y areas of a box's six faces, from its 8 corners (bit 0 x, bit 1 y, bit 2 z order).
float CalculateProjectedBoxArea2D(const Vector3f* corners);
// Project the corners (x and y only, in place) as a radial frustum would, then measure the box.
float CalculateBoxAreaRadialFrustum(Vector3f* corners, float angleDegrees, float nearPlane, float farPlane, float scale);
float CalculateBoxAreaRadialFrustum2(Vector3f* corners, float a, float b, float c);
float CalculateTriangleAreaRadialFrustum(Vector3f* triangle, float angleDegrees, float nearPlane, float farPlane,
                                         float scale);
float CalculateTriangleAreaRadialFrustum2(Vector3f* triangle, float a, float b, float c);
// The triangle's area as seen from `viewer`, shrinking with distance and obliqueness.
float CalculateTriangleAreaRotationless(const Vector3f* triangle, float angleDegrees, float a, float b,
                                        const Vector3f& viewer);

// Keeps the part of a convex polygon on the positive side of the plane. `sides` receives -1, 0 or 1
// per input vertex. `out` needs room for 2 * count vertices, what any polygon may clip to (a convex
// one writes at most count + 1). Returns the number written.
int ClipPolygonAgainstPlane(int count, const Vector3f* in, const Plane& plane, signed char* sides, Vector3f* out);
