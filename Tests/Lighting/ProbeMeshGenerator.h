#pragma once
// Test-only: builds the baked probe geometry the runtime only ever loads. Probes sit on a grid of
// nx x ny x nz cubes, each cube split into six tetrahedra around its main diagonal (the same split
// in every cube, so shared faces match); every face on the outside becomes an outer cell whose
// hull triangle moves out along per-probe hull rays (the normalised sum of the outward normals of
// the probe's hull triangles). Outer cells carry the cubic form (monic coefficients of
// det(V1 - V0, V2 - V0, p - V0) in t, with Vi = Pi + t ri) or, when the rays make the cubic term
// vanish, the quadratic form.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "Runtime/Lighting/Probes/LightProbeData.h"

namespace ProbeMeshGenerator
{
struct AffineForm
{
    Vector3f linear;
    float constant;
};

// det(X, Y, p - origin) as an affine form of p.
inline AffineForm DeterminantWithPoint(const Vector3f& x, const Vector3f& y, const Vector3f& origin)
{
    const Vector3f n = Cross(x, y);
    return AffineForm{n, -Dot(n, origin)};
}

inline float Determinant(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Dot(a, Cross(b, c));
}

inline void SetRow(Matrix3x4f& m, int row, const AffineForm& form, float scale)
{
    m.Get(row, 0) = form.linear.x * scale;
    m.Get(row, 1) = form.linear.y * scale;
    m.Get(row, 2) = form.linear.z * scale;
    m.Get(row, 3) = form.constant * scale;
}

// Fills an outer cell's matrix and its fourth index from the hull triangle and the rays.
inline void FillOuterCell(Tetrahedron& cell, const Vector3f p[3], const Vector3f r[3])
{
    const Vector3f e1 = p[1] - p[0], e2 = p[2] - p[0];
    const Vector3f d1 = r[1] - r[0], d2 = r[2] - r[0];
    // det(e1 + t d1, e2 + t d2, q - t r0) with q = p - P0, by powers of t.
    const float c3 = -Determinant(d1, d2, r[0]);
    AffineForm c2 = DeterminantWithPoint(d1, d2, p[0]);
    const float c2Constant = -Determinant(e1, d2, r[0]) - Determinant(d1, e2, r[0]);
    c2.constant += c2Constant;
    AffineForm c1a = DeterminantWithPoint(e1, d2, p[0]);
    const AffineForm c1b = DeterminantWithPoint(d1, e2, p[0]);
    AffineForm c1{c1a.linear + c1b.linear, c1a.constant + c1b.constant - Determinant(e1, e2, r[0])};
    const AffineForm c0 = DeterminantWithPoint(e1, e2, p[0]);
    if (std::fabs(c3) > 1e-6f)
    {
        cell.indices[3] = -1;
        SetRow(cell.matrix, 0, c2, 1.0f / c3);
        SetRow(cell.matrix, 1, c1, 1.0f / c3);
        SetRow(cell.matrix, 2, c0, 1.0f / c3);
    }
    else
    {
        cell.indices[3] = -2;
        SetRow(cell.matrix, 0, c2, 1.0f);
        SetRow(cell.matrix, 1, c1, 1.0f);
        SetRow(cell.matrix, 2, c0, 1.0f);
    }
}

// Inverse of the columns (c0 - c3, c1 - c3, c2 - c3) in the 3x3 part.
inline void FillInnerCell(Tetrahedron& cell, const Vector3f c[4])
{
    const Vector3f a = c[0] - c[3], b = c[1] - c[3], d = c[2] - c[3];
    const float det = Determinant(a, b, d);
    // Rows of the inverse are the cross products of the other two columns over the determinant.
    const Vector3f rows[3] = {Cross(b, d) / det, Cross(d, a) / det, Cross(a, b) / det};
    for (int r = 0; r < 3; ++r)
    {
        cell.matrix.Get(r, 0) = rows[r].x;
        cell.matrix.Get(r, 1) = rows[r].y;
        cell.matrix.Get(r, 2) = rows[r].z;
        cell.matrix.Get(r, 3) = 0.0f;
    }
}

struct Mesh
{
    LightProbeData data;
    int innerCount = 0;
    int outerCount = 0;
};

// Probes at the corners of nx x ny x nz cubes of edge `size` from `origin`.
inline Mesh BuildGrid(int nx, int ny, int nz, float size = 1.0f, const Vector3f& origin = Vector3f(0, 0, 0))
{
    Mesh mesh;
    auto probeIndex = [&](int x, int y, int z) { return x + (nx + 1) * (y + (ny + 1) * z); };
    for (int z = 0; z <= nz; ++z)
        for (int y = 0; y <= ny; ++y)
            for (int x = 0; x <= nx; ++x)
                mesh.data.m_Positions.push_back(origin + Vector3f((float)x, (float)y, (float)z) * size);

    std::vector<Tetrahedron> cells;
    static const int kPermutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                for (const auto& perm : kPermutations)
                {
                    int v[3] = {x, y, z};
                    Tetrahedron cell = {};
                    cell.indices[0] = probeIndex(v[0], v[1], v[2]);
                    for (int k = 0; k < 3; ++k)
                    {
                        v[perm[k]] += 1;
                        cell.indices[k + 1] = probeIndex(v[0], v[1], v[2]);
                    }
                    cells.push_back(cell);
                }
    mesh.innerCount = (int)cells.size();

    // Faces by their sorted corners: shared ones link two cells, the others are the hull.
    typedef std::array<int, 3> Face;
    std::map<Face, std::pair<int, int> > faces; // face -> (cell, opposite corner)
    std::vector<std::pair<int, int> > hull;    // (cell, opposite corner)
    for (int c = 0; c < mesh.innerCount; ++c)
        for (int i = 0; i < 4; ++i)
        {
            Face face;
            for (int k = 0, j = 0; k < 4; ++k)
                if (k != i)
                    face[j++] = cells[c].indices[k];
            std::sort(face.begin(), face.end());
            auto found = faces.find(face);
            if (found == faces.end())
                faces[face] = std::make_pair(c, i);
            else
            {
                cells[c].neighbors[i] = found->second.first;
                cells[found->second.first].neighbors[found->second.second] = c;
                faces.erase(found);
            }
        }
    for (const auto& open : faces)
        hull.push_back(open.second);

    const std::vector<Vector3f> positions(mesh.data.m_Positions.begin(), mesh.data.m_Positions.end());
    std::vector<Vector3f> rays(positions.size(), Vector3f(0, 0, 0));
    std::vector<std::array<int, 3> > hullTriangles;
    for (const auto& h : hull)
    {
        const Tetrahedron& inner = cells[h.first];
        std::array<int, 3> tri;
        for (int k = 0, j = 0; k < 4; ++k)
            if (k != h.second)
                tri[j++] = inner.indices[k];
        const Vector3f opposite = positions[inner.indices[h.second]];
        // (P1 - P0) x (P2 - P0) points inwards, towards the inner cell's fourth corner.
        Vector3f n = Cross(positions[tri[1]] - positions[tri[0]], positions[tri[2]] - positions[tri[0]]);
        if (Dot(n, opposite - positions[tri[0]]) < 0)
        {
            std::swap(tri[1], tri[2]);
            n = -n;
        }
        const Vector3f outward = -Normalize(n);
        for (int k = 0; k < 3; ++k)
            rays[tri[k]] += outward;
        hullTriangles.push_back(tri);
    }
    for (Vector3f& ray : rays)
        if (SqrMagnitude(ray) > 0)
            ray = Normalize(ray);

    std::map<std::pair<int, int>, std::vector<int> > edges; // hull edge -> outer cells
    for (size_t h = 0; h < hull.size(); ++h)
    {
        Tetrahedron cell = {};
        const std::array<int, 3>& tri = hullTriangles[h];
        Vector3f p[3], r[3];
        for (int k = 0; k < 3; ++k)
        {
            cell.indices[k] = tri[k];
            p[k] = positions[tri[k]];
            r[k] = rays[tri[k]];
        }
        FillOuterCell(cell, p, r);
        const int index = (int)cells.size();
        cell.neighbors[3] = hull[h].first;
        cells[hull[h].first].neighbors[hull[h].second] = index;
        for (int i = 0; i < 3; ++i)
        {
            const int a = tri[(i + 1) % 3], b = tri[(i + 2) % 3];
            edges[std::make_pair(std::min(a, b), std::max(a, b))].push_back(index);
        }
        cells.push_back(cell);
    }
    mesh.outerCount = (int)hull.size();
    for (int c = mesh.innerCount; c < (int)cells.size(); ++c)
        for (int i = 0; i < 3; ++i)
        {
            const int a = cells[c].indices[(i + 1) % 3], b = cells[c].indices[(i + 2) % 3];
            const std::vector<int>& sharing = edges[std::make_pair(std::min(a, b), std::max(a, b))];
            cells[c].neighbors[i] = sharing[0] == c ? sharing[1] : sharing[0];
        }

    for (int c = 0; c < mesh.innerCount; ++c)
    {
        Vector3f corners[4];
        for (int k = 0; k < 4; ++k)
            corners[k] = positions[cells[c].indices[k]];
        FillInnerCell(cells[c], corners);
    }
    mesh.data.m_Tetrahedralization.SetTetrahedra(cells.data(), cells.data() + cells.size());
    mesh.data.m_Tetrahedralization.SetHullRays(rays.data(), rays.data() + rays.size());
    return mesh;
}
} // namespace ProbeMeshGenerator
