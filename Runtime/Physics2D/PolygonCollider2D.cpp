#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <cmath>
#include <cstdint>
#include <cstring>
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

// An open-addressing table from 64-bit keys to non-negative ints, sized once for the keys it will hold: a
// decomposition makes a few hundred entries and never removes one.
class FlatTable
{
public:
    explicit FlatTable(size_t capacity)
    {
        size_t size = 16;
        while (size < capacity * 2)
            size *= 2;
        m_Mask = size - 1;
        m_Keys.resize(size);
        m_Values.assign(size, -1);
    }
    // The value stored under key, or value (stored now) when the key is new.
    int FindOrInsert(uint64_t key, int value)
    {
        size_t slot = Slot(key);
        while (m_Values[slot] >= 0)
        {
            if (m_Keys[slot] == key)
                return m_Values[slot];
            slot = (slot + 1) & m_Mask;
        }
        m_Keys[slot] = key;
        m_Values[slot] = value;
        return value;
    }
    void Set(uint64_t key, int value)
    {
        size_t slot = Slot(key);
        while (m_Values[slot] >= 0 && m_Keys[slot] != key)
            slot = (slot + 1) & m_Mask;
        m_Keys[slot] = key;
        m_Values[slot] = value;
    }
    int Find(uint64_t key) const
    {
        for (size_t slot = Slot(key); m_Values[slot] >= 0; slot = (slot + 1) & m_Mask)
            if (m_Keys[slot] == key)
                return m_Values[slot];
        return -1;
    }

private:
    size_t Slot(uint64_t key) const { return (size_t)((key * 0x9E3779B97F4A7C15ull) >> 32) & m_Mask; }

    std::vector<uint64_t> m_Keys;
    std::vector<int> m_Values;
    size_t m_Mask;
};

const int kMaxPieceVertices = 8;

// A convex piece being grown: its vertices and, for each edge k (vertex k to k + 1), the triangle on the
// edge's other side at the start (-1 at the outline). Merges keep each surviving edge's neighbour.
struct Piece
{
    int vertices[kMaxPieceVertices];
    int neighbours[kMaxPieceVertices];
    int count;
    // Whether every corner turns left or goes straight, as the merge test demands of the union.
    bool convex;
};

bool CornerTurnsLeft(const std::vector<Vector2f>& vertices, int previous, int corner, int next)
{
    return !(Cross(vertices[(size_t)previous], vertices[(size_t)corner], vertices[(size_t)next]) < 0.0f);
}

bool PieceIsConvex(const int* polygon, int n, const std::vector<Vector2f>& vertices)
{
    for (int i = 0; i < n; ++i)
        if (!CornerTurnsLeft(vertices, polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]))
            return false;
    return true;
}

// The piece a triangle now belongs to, shortening the path on the way.
int FindPiece(std::vector<int>& owner, int triangle)
{
    int root = triangle;
    while (owner[(size_t)root] != root)
        root = owner[(size_t)root];
    while (owner[(size_t)triangle] != root)
    {
        const int next = owner[(size_t)triangle];
        owner[(size_t)triangle] = root;
        triangle = next;
    }
    return root;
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
    vertices.reserve(output.size());
    std::vector<int> remap(output.size(), -1);
    {
        FlatTable positions(output.size());
        for (size_t i = 0; i < output.size(); ++i)
        {
            remap[i] = positions.FindOrInsert(PositionKey(output[i]), (int)vertices.size());
            if (remap[i] == (int)vertices.size())
                vertices.push_back(output[i]);
        }
    }
    std::vector<Piece> polygons;
    polygons.reserve(triangles.size() / 3);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a < 0 || b < 0 || c < 0 || (size_t)a >= output.size() || (size_t)b >= output.size() || (size_t)c >= output.size())
            continue;
        Piece piece;
        piece.vertices[0] = remap[(size_t)a];
        piece.vertices[1] = remap[(size_t)b];
        piece.vertices[2] = remap[(size_t)c];
        piece.count = 3;
        piece.convex = PieceIsConvex(piece.vertices, 3, vertices);
        polygons.push_back(piece);
    }
    // Each triangle's neighbour across each edge, found once through the directed edges (where two triangles
    // claim one directed edge, the later one keeps it).
    {
        FlatTable edges(polygons.size() * 3);
        for (size_t i = 0; i < polygons.size(); ++i)
            for (int k = 0; k < 3; ++k)
                edges.Set(EdgeKey(polygons[i].vertices[k], polygons[i].vertices[(k + 1) % 3]), (int)i);
        for (Piece& piece : polygons)
            for (int k = 0; k < 3; ++k)
                piece.neighbours[k] = edges.Find(EdgeKey(piece.vertices[(k + 1) % 3], piece.vertices[k]));
    }
    // Greedy merging across shared edges while the union stays convex and within 8 vertices. Merged triangles
    // point to the piece that took them in, so a neighbour's piece is found without a search.
    std::vector<int> owner(polygons.size());
    for (size_t i = 0; i < owner.size(); ++i)
        owner[i] = (int)i;
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        if (owner[i] != (int)i)
            continue;
        bool grew = true;
        while (grew)
        {
            grew = false;
            Piece& a = polygons[i];
            for (int k = 0; k < a.count && !grew; ++k)
            {
                if (a.neighbours[k] < 0)
                    continue;
                const int j = FindPiece(owner, a.neighbours[k]);
                if (j == (int)i)
                    continue;
                const Piece& b = polygons[(size_t)j];
                if (a.count + b.count - 2 > kMaxPieceVertices)
                    continue;
                // a's edge u -> v is b's edge v -> u.
                const int u = a.vertices[k], v = a.vertices[(k + 1) % a.count];
                int m = 0;
                while (m < b.count && (b.vertices[m] != v || b.vertices[(m + 1) % b.count] != u))
                    ++m;
                if (m == b.count)
                    continue;
                // a from v round to u, then b's vertices between u and v.
                Piece joined;
                joined.count = 0;
                for (int n = 0; n < a.count; ++n)
                {
                    const int from = (k + 1 + n) % a.count;
                    joined.vertices[joined.count] = a.vertices[from];
                    joined.neighbours[joined.count++] = a.neighbours[from];
                }
                // The edge from u on is b's edge m + 1.
                joined.neighbours[joined.count - 1] = b.neighbours[(m + 1) % b.count];
                for (int n = 2; n < b.count; ++n)
                {
                    const int from = (m + n) % b.count;
                    joined.vertices[joined.count] = b.vertices[from];
                    joined.neighbours[joined.count++] = b.neighbours[from];
                }
                // Both parts convex: only the corners at u and v are new.
                const int last = joined.count - 1, atU = a.count - 1;
                const bool convex =
                    a.convex && b.convex
                        ? CornerTurnsLeft(vertices, joined.vertices[last], joined.vertices[0], joined.vertices[1]) &&
                              CornerTurnsLeft(vertices, joined.vertices[atU - 1], joined.vertices[atU],
                                              joined.vertices[(atU + 1) % joined.count])
                        : PieceIsConvex(joined.vertices, joined.count, vertices);
                if (!convex)
                    continue;
                joined.convex = true;
                owner[(size_t)j] = (int)i;
                a = joined;
                grew = true;
            }
        }
    }
    for (size_t i = 0; i < polygons.size(); ++i)
        if (owner[i] == (int)i)
        {
            const Piece& polygon = polygons[i];
            pieces.emplace_back();
            pieces.back().reserve((size_t)polygon.count);
            for (int n = 0; n < polygon.count; ++n)
                pieces.back().push_back(vertices[(size_t)polygon.vertices[n]]);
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
