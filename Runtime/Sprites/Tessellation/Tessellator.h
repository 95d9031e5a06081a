#pragma once
// Triangulates closed 2D contours with the non-zero winding rule (or the odd one): outer contours run
// counter-clockwise (x right, y up), holes clockwise. Sprite meshes and 2D colliders use it. Triangles come out
// counter-clockwise; where contours cross, new vertices are made at the crossings.
#include <cstddef>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"

class Tessellator
{
public:
    Tessellator();
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // The odd winding rule instead (overlaps and holes alternate whatever their direction), for
    // colliders' paths.
    void SetOddWindingRule(bool odd) { m_OddWinding = odd; }

    // The points are copied; contours of fewer than 3 points and points that are not finite are ignored.
    void AddContour(const Vector2f* points, size_t count);
    // Triangulates every contour added so far and forgets them. False (and no output) when the input
    // could not be triangulated.
    bool Tessellate();

    const std::vector<Vector2f>& GetVertices() const { return m_Vertices; }
    // Three vertex indices a triangle.
    const std::vector<int>& GetTriangles() const { return m_Triangles; }

private:
    struct Callbacks;

    // x, y, 0 a point, every contour's points one after the other; m_ContourEnds holds where each ends.
    std::vector<double> m_Points;
    std::vector<size_t> m_ContourEnds;
    std::vector<Vector2f> m_Vertices;
    std::vector<int> m_Triangles;
    bool m_Failed;
    bool m_OddWinding = false;
};
