#include "Runtime/Meshes/MeshPrimitives.h"

#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"

namespace
{
void SetBuiltinPrimitiveMesh(Ostra::Component& meshFilter, const char* resourceName)
{
    // Before graphics start-up fills the table there is no built-in mesh to give.
    if (!BuiltinResourceManager::AreResourcesInitialized() || !meshFilter.IsDerivedFrom(MeshFilter::GetClassIDStatic()))
        return;
    Mesh* mesh = GetBuiltinResourceManager().GetResource<Mesh>(resourceName);
    if (mesh != nullptr)
        static_cast<MeshFilter&>(meshFilter).SetSharedMesh(PPtr<Mesh>(mesh));
}

const PrimitiveFunctions kMeshPrimitiveFunctions = {&SetBuiltinPrimitiveMesh, nullptr, nullptr};
} // namespace

const PrimitiveFunctions* GetMeshPrimitiveFunctions()
{
    return &kMeshPrimitiveFunctions;
}

namespace
{
const float kPi = 3.14159265358979f;

// Vertex lists of one primitive while it is built.
struct PrimitiveBuilder
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> triangles;

    // towardV is any direction on the surface in which v grows; it decides the tangent's sign.
    uint16_t Add(const Vector3f& p, const Vector3f& n, const Vector3f& t, const Vector2f& uv, const Vector3f& towardV)
    {
        positions.push_back(p);
        normals.push_back(n);
        tangents.push_back(Vector4f(t.x, t.y, t.z, Dot(Cross(n, t), towardV) >= 0.0f ? 1.0f : -1.0f));
        uvs.push_back(uv);
        return (uint16_t)(positions.size() - 1);
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c)
    {
        triangles.push_back(a);
        triangles.push_back(b);
        triangles.push_back(c);
    }
    void Store(Mesh& mesh, const char* name) const
    {
        mesh.Clear(false);
        mesh.SetName(name);
        mesh.SetVertices(positions.data(), positions.size());
        mesh.SetNormals(normals.data(), normals.size());
        mesh.SetTangents(tangents.data(), tangents.size());
        mesh.SetUv(0, uvs.data(), uvs.size());
        mesh.SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles);
        mesh.RecalculateBounds();
    }
};

// One ring of a shape turned around y, top to bottom: its radius, height, the profile's outward
// normal (across, up) and v. A radius of 0 is a pole.
struct LatheRow
{
    float radius, y, normalAcross, normalUp, v;
};

// Rows from top to bottom. Ring rows repeat their first vertex at u = 1 for the uv seam; a pole has
// one vertex a segment, at the segment's middle u, so its triangles keep their uv area.
void AddLathe(PrimitiveBuilder& builder, const std::vector<LatheRow>& rows)
{
    const int segments = kPrimitiveMeshSegments;
    std::vector<uint16_t> rowStart;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const LatheRow& row = rows[r];
        const bool pole = row.radius == 0.0f;
        // v grows upwards along the profile: towards the row above, or away from the row below.
        const LatheRow& above = rows[r > 0 ? r - 1 : r];
        const LatheRow& below = rows[r + 1 < rows.size() ? r + 1 : r];
        rowStart.push_back((uint16_t)builder.positions.size());
        const int count = pole ? segments : segments + 1;
        for (int s = 0; s < count; ++s)
        {
            const float u = pole ? (s + 0.5f) / segments : (float)s / segments;
            const float phi = 2.0f * kPi * u;
            const float c = std::cos(phi), sn = std::sin(phi);
            const Vector3f p(row.radius * c, row.y, row.radius * sn);
            const Vector3f n(row.normalAcross * c, row.normalUp, row.normalAcross * sn);
            const Vector3f up(Vector3f(above.radius * c, above.y, above.radius * sn) -
                              Vector3f(below.radius * c, below.y, below.radius * sn));
            builder.Add(p, n, Vector3f(-sn, 0.0f, c), Vector2f(u, row.v), up);
        }
    }
    for (size_t r = 0; r + 1 < rows.size(); ++r)
    {
        const bool topPole = rows[r].radius == 0.0f, bottomPole = rows[r + 1].radius == 0.0f;
        for (int s = 0; s < segments; ++s)
        {
            const uint16_t a = (uint16_t)(rowStart[r] + s), b = (uint16_t)(rowStart[r] + (topPole ? s : s + 1));
            const uint16_t c = (uint16_t)(rowStart[r + 1] + s),
                           d = (uint16_t)(rowStart[r + 1] + (bottomPole ? s : s + 1));
            if (!topPole)
                builder.Triangle(a, b, c);
            if (!bottomPole)
                builder.Triangle(b, d, c);
        }
    }
}

// A hemisphere's rows of a sphere of radius 0.5 centred at centreY: rings first to last of the
// rings pole to pole, v from vOf(y).
template <typename V>
void AddSphereRows(std::vector<LatheRow>& rows, int first, int last, float centreY, V vOf)
{
    for (int r = first; r <= last; ++r)
    {
        const float theta = kPi * r / kPrimitiveMeshRings;
        // Exact zeros at the poles and the equator keep the bounds and the poles exact.
        const float across = r == 0 || r == kPrimitiveMeshRings ? 0.0f : std::sin(theta);
        const float up = 2 * r == kPrimitiveMeshRings ? 0.0f : std::cos(theta);
        rows.push_back(LatheRow{0.5f * across, centreY + 0.5f * up, across, up, vOf(centreY + 0.5f * up)});
    }
}

void BuildSphere(PrimitiveBuilder& builder)
{
    std::vector<LatheRow> rows;
    AddSphereRows(rows, 0, kPrimitiveMeshRings, 0.0f, [](float y) { return y + 0.5f; });
    AddLathe(builder, rows);
}

void BuildCapsule(PrimitiveBuilder& builder)
{
    // Two hemispheres half a unit above and below the centre; the equator ring appears in both, so
    // the rows between them form the straight part.
    std::vector<LatheRow> rows;
    auto v = [](float y) { return (y + 1.0f) * 0.5f; };
    AddSphereRows(rows, 0, kPrimitiveMeshRings / 2, 0.5f, v);
    AddSphereRows(rows, kPrimitiveMeshRings / 2, kPrimitiveMeshRings, -0.5f, v);
    AddLathe(builder, rows);
}

void BuildCylinder(PrimitiveBuilder& builder)
{
    AddLathe(builder, {LatheRow{0.5f, 1.0f, 1.0f, 0.0f, 1.0f}, LatheRow{0.5f, -1.0f, 1.0f, 0.0f, 0.0f}});
    // The caps: a centre and a ring each, uv mapped flat; v follows +z on the top, -z underneath, so
    // both read unmirrored from outside.
    for (const float side : {1.0f, -1.0f})
    {
        const Vector3f n(0.0f, side, 0.0f), towardV(0.0f, 0.0f, side);
        const uint16_t centre = builder.Add(Vector3f(0.0f, side, 0.0f), n, Vector3f(1, 0, 0), Vector2f(0.5f, 0.5f), towardV);
        for (int s = 0; s < kPrimitiveMeshSegments; ++s)
        {
            const float phi = 2.0f * kPi * s / kPrimitiveMeshSegments;
            const float x = 0.5f * std::cos(phi), z = 0.5f * std::sin(phi);
            builder.Add(Vector3f(x, side, z), n, Vector3f(1, 0, 0), Vector2f(x + 0.5f, side * z + 0.5f), towardV);
        }
        for (int s = 0; s < kPrimitiveMeshSegments; ++s)
        {
            const uint16_t a = (uint16_t)(centre + 1 + s),
                           b = (uint16_t)(centre + 1 + (s + 1) % kPrimitiveMeshSegments);
            if (side > 0.0f)
                builder.Triangle(centre, b, a);
            else
                builder.Triangle(centre, a, b);
        }
    }
}

void BuildCube(PrimitiveBuilder& builder)
{
    // Four vertices a face, so every face keeps its own normal and the whole texture.
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& n : normals)
    {
        const Vector3f u = n.x != 0 ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        const Vector3f v = Cross(n, u);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const uint16_t first = (uint16_t)builder.positions.size();
        for (const auto& c : corners)
            builder.Add((n + u * c[0] + v * c[1]) * 0.5f, n, u, Vector2f((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f), v);
        builder.Triangle(first, (uint16_t)(first + 1), (uint16_t)(first + 2));
        builder.Triangle(first, (uint16_t)(first + 2), (uint16_t)(first + 3));
    }
}

void BuildPlane(PrimitiveBuilder& builder)
{
    const int cells = kPrimitivePlaneCells;
    const Vector3f n(0, 1, 0);
    for (int i = 0; i <= cells; ++i)
        for (int j = 0; j <= cells; ++j)
        {
            const float u = (float)i / cells, v = (float)j / cells;
            builder.Add(Vector3f(u * 10.0f - 5.0f, 0.0f, v * 10.0f - 5.0f), n, Vector3f(1, 0, 0), Vector2f(u, v),
                        Vector3f(0, 0, 1));
        }
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
        {
            const uint16_t a = (uint16_t)(i * (cells + 1) + j), b = (uint16_t)(a + 1);
            const uint16_t c = (uint16_t)(a + cells + 1), d = (uint16_t)(c + 1);
            builder.Triangle(a, b, c);
            builder.Triangle(b, d, c);
        }
}

void BuildQuad(PrimitiveBuilder& builder)
{
    const Vector3f n(0, 0, -1), t(1, 0, 0), up(0, 1, 0);
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& c : corners)
        builder.Add(Vector3f(c[0], c[1], 0.0f), n, t, Vector2f(c[0] + 0.5f, c[1] + 0.5f), up);
    builder.Triangle(0, 2, 1);
    builder.Triangle(0, 3, 2);
}

const char* const kPrimitiveMeshNames[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
void (*const kPrimitiveBuilders[])(PrimitiveBuilder&) = {&BuildSphere, &BuildCapsule, &BuildCylinder,
                                                          &BuildCube,   &BuildPlane,   &BuildQuad};
} // namespace

const char* GetPrimitiveMeshName(int type)
{
    return type >= kPrimitiveSphere && type <= kPrimitiveQuad ? kPrimitiveMeshNames[type] : nullptr;
}

bool BuildPrimitiveMesh(int type, Mesh& mesh)
{
    if (GetPrimitiveMeshName(type) == nullptr)
        return false;
    PrimitiveBuilder builder;
    kPrimitiveBuilders[type](builder);
    builder.Store(mesh, kPrimitiveMeshNames[type]);
    return true;
}
