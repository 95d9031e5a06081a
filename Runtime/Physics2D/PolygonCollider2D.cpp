#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Runtime/Sprites/Tessellation/Tessellator.h"

IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

namespace
{
const float kPolygonWeld = 0.00000625f;

// The stored form of the paths: "m_Paths", a vector of paths of points.
struct StoredPolygon2D
{
    Polygon2D& polygon;
    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::vector<std::vector<Vector2f>> paths;
        if (!transfer.IsReading())
            for (const Polygon2D::Path& path : polygon.GetPaths())
                paths.push_back(std::vector<Vector2f>(path.begin(), path.end()));
        transfer.Transfer(paths, "m_Paths");
        if (transfer.IsReading())
        {
            polygon.SetPathCount((int)paths.size());
            for (size_t i = 0; i < paths.size(); ++i)
            {
                Polygon2D::Path path;
                path.assign(paths[i].data(), paths[i].data() + paths[i].size());
                polygon.SetPath((int)i, path);
            }
        }
    }
};

float Cross(const Vector2f& o, const Vector2f& a, const Vector2f& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool IsConvex(const std::vector<int>& polygon, const std::vector<Vector2f>& vertices)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(vertices[(size_t)polygon[i]], vertices[(size_t)polygon[(i + 1) % n]],
                  vertices[(size_t)polygon[(i + 2) % n]]) < 0.0f)
            return false;
    return true;
}

// Equal positions give equal keys (adding 0 makes -0 the same as 0).
uint64_t PositionKey(const Vector2f& p)
{
    const float x = p.x + 0.0f, y = p.y + 0.0f;
    uint32_t bx, by;
    std::memcpy(&bx, &x, sizeof(bx));
    std::memcpy(&by, &y, sizeof(by));
    return ((uint64_t)bx << 32) | by;
}

// The directed edge u -> v.
uint64_t EdgeKey(int u, int v)
{
    return ((uint64_t)(uint32_t)u << 32) | (uint32_t)v;
}

// Joins b into a across their shared edge (a's edge u -> v is b's v -> u); empty when they share none.
std::vector<int> MergeAcrossEdge(const std::vector<int>& a, const std::vector<int>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
    {
        const int u = a[i], v = a[(i + 1) % a.size()];
        for (size_t j = 0; j < b.size(); ++j)
        {
            if (b[j] != v || b[(j + 1) % b.size()] != u)
                continue;
            std::vector<int> merged;
            // a from v round to u, then b's vertices between u and v.
            for (size_t k = 0; k < a.size(); ++k)
                merged.push_back(a[(i + 1 + k) % a.size()]);
            for (size_t k = 2; k < b.size(); ++k)
                merged.push_back(b[(j + k) % b.size()]);
            return merged;
        }
    }
    return std::vector<int>();
}
} // namespace

namespace Physics2DDecomposition
{
bool ConvexPieces(const std::vector<std::vector<Vector2f>>& contours, std::vector<std::vector<Vector2f>>& pieces)
{
    pieces.clear();
    Tessellator tessellator;
    tessellator.SetOddWindingRule(true);
    for (const std::vector<Vector2f>& contour : contours)
        tessellator.AddContour(contour.data(), contour.size());
    if (!tessellator.Tessellate())
        return false;
    const std::vector<Vector2f>& output = tessellator.GetVertices();
    const std::vector<int>& triangles = tessellator.GetTriangles();
    // Equal positions share one index, so that neighbouring triangles share their edges.
    std::vector<Vector2f> vertices;
    std::vector<int> remap(output.size(), -1);
    std::unordered_map<uint64_t, int> positions;
    positions.reserve(output.size() * 2);
    for (size_t i = 0; i < output.size(); ++i)
    {
        auto inserted = positions.insert(std::make_pair(PositionKey(output[i]), (int)vertices.size()));
        if (inserted.second)
            vertices.push_back(output[i]);
        remap[i] = inserted.first->second;
    }
    std::vector<std::vector<int>> polygons;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a < 0 || b < 0 || c < 0 || (size_t)a >= output.size() || (size_t)b >= output.size() || (size_t)c >= output.size())
            continue;
        polygons.push_back(std::vector<int>{remap[(size_t)a], remap[(size_t)b], remap[(size_t)c]});
    }
    // Greedy merging across shared edges while the union stays convex and within 8 vertices; each
    // directed edge names the piece it belongs to, so a neighbour is found without a search.
    std::unordered_map<uint64_t, size_t> edges;
    edges.reserve(triangles.size() * 2);
    auto addEdges = [&](size_t index) {
        const std::vector<int>& p = polygons[index];
        for (size_t k = 0; k < p.size(); ++k)
            edges[EdgeKey(p[k], p[(k + 1) % p.size()])] = index;
    };
    auto removeEdges = [&](size_t index) {
        const std::vector<int>& p = polygons[index];
        for (size_t k = 0; k < p.size(); ++k)
            edges.erase(EdgeKey(p[k], p[(k + 1) % p.size()]));
    };
    for (size_t i = 0; i < polygons.size(); ++i)
        addEdges(i);
    std::vector<bool> alive(polygons.size(), true);
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        bool grew = alive[i];
        while (grew)
        {
            grew = false;
            const std::vector<int> current = polygons[i];
            for (size_t k = 0; k < current.size() && !grew; ++k)
            {
                auto found = edges.find(EdgeKey(current[(k + 1) % current.size()], current[k]));
                if (found == edges.end() || found->second == i || !alive[found->second])
                    continue;
                const size_t j = found->second;
                if (current.size() + polygons[j].size() - 2 > 8)
                    continue;
                std::vector<int> joined = MergeAcrossEdge(current, polygons[j]);
                if (joined.empty() || !IsConvex(joined, vertices))
                    continue;
                removeEdges(i);
                removeEdges(j);
                alive[j] = false;
                polygons[i] = joined;
                addEdges(i);
                grew = true;
            }
        }
    }
    std::vector<std::vector<int>> kept;
    for (size_t i = 0; i < polygons.size(); ++i)
        if (alive[i])
            kept.push_back(polygons[i]);
    polygons.swap(kept);
    for (const std::vector<int>& polygon : polygons)
    {
        std::vector<Vector2f> piece;
        for (int index : polygon)
            piece.push_back(vertices[(size_t)index]);
        pieces.push_back(piece);
    }
    return true;
}
} // namespace Physics2DDecomposition

PolygonCollider2D::PolygonCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Collider2D(label, mode) {}

PolygonCollider2D::~PolygonCollider2D() {}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    m_Poly.Clear();
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Poly.CheckConsistency();
}

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredPolygon2D stored{m_Poly};
    transfer.Transfer(stored, "m_Points");
}

void PolygonCollider2D::SetPolygon2D(const Polygon2D* polygon)
{
    if (polygon == nullptr || polygon->GetPathCount() == 0)
        return;
    m_Poly.SetPath(0, polygon->GetPath(0));
    RefreshPoly();
}

void PolygonCollider2D::RefreshPoly()
{
    m_Poly.CheckConsistency();
    RecreateCollider(true, nullptr);
}

void PolygonCollider2D::CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset, bool refresh)
{
    m_Poly.GenerateNSidedPolygon(sides, scale, offset);
    if (refresh)
        RefreshPoly();
}

void PolygonCollider2D::CreateInternal(Rigidbody2D* ignored)
{
    if (!CanCreate())
        return;
    if (m_Poly.GetPathCount() == 0 || m_Poly.GetPath(0).size() <= 2)
    {
        SetErrorState(kNoShape);
        return;
    }
    b2Body* body = nullptr;
    Matrix4x4f m;
    CalculateColliderTransformation(&body, m, ignored);
    std::vector<std::vector<Vector2f>> contours;
    for (const Polygon2D::Path& path : m_Poly.GetPaths())
    {
        if (path.size() < 3)
            continue;
        std::vector<Vector2f> contour;
        bool rejected = false;
        for (const Vector2f& p : path)
        {
            const Vector3f q = m.MultiplyPoint3(Vector3f(p.x + m_Offset.x, p.y + m_Offset.y, 0.0f));
            // A point not finite or farther than 1000000 units rejects the whole path.
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
                q.x * q.x + q.y * q.y + q.z * q.z > 1000000000000.0f)
            {
                rejected = true;
                break;
            }
            const Vector2f v(q.x, q.y);
            if (!contour.empty())
            {
                const float dx = v.x - contour.back().x, dy = v.y - contour.back().y;
                if (dx * dx + dy * dy <= kPolygonWeld)
                    continue;
            }
            contour.push_back(v);
        }
        if (!rejected && contour.size() >= 3)
            contours.push_back(contour);
    }
    std::vector<std::vector<Vector2f>> pieces;
    if (contours.empty() || !Physics2DDecomposition::ConvexPieces(contours, pieces) || pieces.empty())
    {
        SetErrorState(kNoShape);
        return;
    }
    std::vector<b2PolygonShape> shapes;
    shapes.reserve(pieces.size());
    bool dropped = false;
    for (const std::vector<Vector2f>& piece : pieces)
    {
        b2Vec2 vertices[b2_maxPolygonVertices];
        int n = 0;
        for (const Vector2f& p : piece)
        {
            const b2Vec2 v(p.x, p.y);
            if (n > 0 && b2DistanceSquared(vertices[n - 1], v) <= kPolygonWeld)
                continue;
            if (n == b2_maxPolygonVertices)
            {
                n = 0;
                break;
            }
            vertices[n++] = v;
        }
        if (n < 3 || !ValidatePolygonShape(vertices, n))
        {
            dropped = true;
            continue;
        }
        shapes.emplace_back();
        shapes.back().m_radius = b2_polygonRadius;
        shapes.back().Set(vertices, n);
    }
    if (shapes.empty())
    {
        SetErrorState(kNoShape);
        return;
    }
    std::vector<b2Shape*> list;
    for (b2PolygonShape& shape : shapes)
        list.push_back(&shape);
    b2FixtureDef def;
    FinalizeCreate(m, def, body, &list);
    if (dropped)
        SetErrorState(kPiecesDropped);
}

void PolygonCollider2D::InitializeClass()
{
    // Older files stored the paths as "m_Poly".
    RegisterAllowNameConversion("PolygonCollider2D", "m_Poly", "m_Points");
}

void RegisterClass_PolygonCollider2D()
{
    RegisterInitializeClassCallback(PolygonCollider2D::GetClassIDStatic(), &PolygonCollider2D::RegisterClass,
                                    &PolygonCollider2D::InitializeClass, nullptr, nullptr);
}
