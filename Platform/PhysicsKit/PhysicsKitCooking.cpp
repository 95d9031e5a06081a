// Convex and triangle meshes: cooking into the kit's container, reading it back with every count and
// index checked, and the Bullet shapes made of a mesh at a scale.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitAccess.h"

namespace physx
{
struct PxConvexMesh::Impl
{
    std::vector<PxVec3> points;
    std::atomic<PxU32> references{1};
};

struct PxTriangleMesh::Impl
{
    std::vector<PxVec3> points;
    std::vector<PxU32> indices;
    std::vector<PxU32> remap;
    btTriangleIndexVertexArray* array = nullptr;
    btBvhTriangleMeshShape* bvh = nullptr;
    // The tree read from the container; the shape above only borrows it.
    btOptimizedBvh* tree = nullptr;
    std::atomic<PxU32> references{1};
    ~Impl()
    {
        delete bvh;
        delete tree;
        delete array;
    }
};

struct PxHeightField::Impl
{
    PxU32 rows = 0, columns = 0;
    // Row after row, as given.
    std::vector<PxHeightFieldSample> samples;
    // The stored height range the shapes' boxes cover.
    int lowest = 0, highest = 0;
    // The solid below (negative) the surface, in the shape's lengths; 0 or more: a surface only.
    float thickness = 0;
    std::atomic<PxU32> references{1};

    const PxHeightFieldSample& at(PxU32 row, PxU32 column) const { return samples[size_t(row) * columns + column]; }
    void measure()
    {
        lowest = 32767;
        highest = -32768;
        for (const PxHeightFieldSample& s : samples)
        {
            lowest = std::min(lowest, int(s.height));
            highest = std::max(highest, int(s.height));
        }
    }
};

namespace
{
const char kMagic[4] = {'O', 'K', 'C', 'M'};
// Version 2 adds the triangle meshes' bounding volume tree; version 1 streams still read (their
// tree is built on reading).
const PxU32 kVersion = 2;
const PxU8 kKindConvex = 1, kKindTriangles = 2;
// Far beyond any mesh a game holds; keeps the sizes below clear of overflow on 32-bit machines.
const PxU32 kMaxCount = 1u << 24;

bool LittleEndianMachine()
{
    const PxU32 one = 1;
    PxU8 b;
    std::memcpy(&b, &one, 1);
    return b == 1;
}

PxU32 Swap(PxU32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

class Writer
{
public:
    Writer(PxOutputStream& s, bool swap) : m_Stream(s), m_Swap(swap) {}
    void Bytes(const void* p, PxU32 n) { m_Ok = m_Ok && m_Stream.write(p, n) == n; }
    void Word(PxU32 v)
    {
        if (m_Swap)
            v = Swap(v);
        Bytes(&v, 4);
    }
    void Float(float f)
    {
        PxU32 v;
        std::memcpy(&v, &f, 4);
        Word(v);
    }
    bool Ok() const { return m_Ok; }

private:
    PxOutputStream& m_Stream;
    bool m_Swap;
    bool m_Ok = true;
};

class Reader
{
public:
    explicit Reader(PxInputStream& s) : m_Stream(s) {}
    bool Bytes(void* p, PxU32 n) { return m_Ok = m_Ok && m_Stream.read(p, n) == n; }
    bool Word(PxU32& v)
    {
        if (!Bytes(&v, 4))
            return false;
        if (m_Swap)
            v = Swap(v);
        return true;
    }
    bool Float(float& f)
    {
        PxU32 v;
        if (!Word(v))
            return false;
        std::memcpy(&f, &v, 4);
        return std::isfinite(f);
    }
    bool m_Swap = false;
    PxU32 m_Version = 0;

private:
    PxInputStream& m_Stream;
    bool m_Ok = true;
};

void Header(Writer& w, const PxCookingParams& params, PxU8 kind, PxU32 points, PxU32 triangles)
{
    const bool little = LittleEndianMachine() != (params.targetPlatform == 1);
    w.Bytes(kMagic, 4);
    w.Word(kVersion);
    const PxU8 info[4] = {PxU8(little ? 0 : 1), kind, 0, 0};
    w.Bytes(info, 4);
    w.Word(points);
    w.Word(triangles);
}

// The header's counts, once its magic, version, byte order and kind are what is asked for.
bool ReadHeader(Reader& r, PxU8 kind, PxU32& points, PxU32& triangles)
{
    char magic[4];
    PxU8 info[4];
    if (!r.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0)
        return false;
    PxU32 version;
    if (!r.Bytes(&version, 4))
        return false;
    if (!r.Bytes(info, 4) || info[0] > 1 || info[1] != kind)
        return false;
    r.m_Swap = (info[0] == 0) != LittleEndianMachine();
    if (r.m_Swap)
        version = Swap(version);
    if (version != kVersion && version != 1)
        return false;
    r.m_Version = version;
    return r.Word(points) && r.Word(triangles) && points <= kMaxCount && triangles <= kMaxCount;
}

bool GatherPoints(const PxBoundedData& d, std::vector<PxVec3>& out)
{
    if (d.data == nullptr || d.count == 0 || d.count > kMaxCount || d.stride < sizeof(PxVec3))
        return false;
    out.resize(d.count);
    const unsigned char* p = static_cast<const unsigned char*>(d.data);
    for (PxU32 i = 0; i < d.count; ++i)
    {
        std::memcpy(&out[i], p + size_t(i) * d.stride, sizeof(PxVec3));
        if (!out[i].isFinite())
            return false;
    }
    return true;
}

// The hull's corners: every point when they fit, else the support points of evenly spread
// directions, hulled again.
bool HullPoints(const std::vector<PxVec3>& points, PxU32 limit, std::vector<PxVec3>& hull)
{
    btConvexHullComputer computer;
    if (computer.compute(&points[0].x, sizeof(PxVec3), int(points.size()), 0, 0) < 0 || computer.vertices.size() < 4)
        return false;
    hull.clear();
    for (int i = 0; i < computer.vertices.size(); ++i)
        hull.push_back(PxVec3(computer.vertices[i].x(), computer.vertices[i].y(), computer.vertices[i].z()));
    if (hull.size() <= limit)
        return true;
    std::vector<PxVec3> kept;
    const float golden = 2.39996323f;
    for (PxU32 k = 0; k < limit; ++k)
    {
        const float z = 1.0f - 2.0f * (float(k) + 0.5f) / float(limit);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const PxVec3 dir(r * std::cos(golden * float(k)), r * std::sin(golden * float(k)), z);
        size_t best = 0;
        float bestDot = -1e30f;
        for (size_t i = 0; i < hull.size(); ++i)
        {
            const float d = hull[i].x * dir.x + hull[i].y * dir.y + hull[i].z * dir.z;
            if (d > bestDot)
            {
                bestDot = d;
                best = i;
            }
        }
        const PxVec3& p = hull[best];
        if (std::none_of(kept.begin(), kept.end(), [&](const PxVec3& q) { return q.x == p.x && q.y == p.y && q.z == p.z; }))
            kept.push_back(p);
    }
    if (kept.size() < 4)
        return false;
    hull.swap(kept);
    return true;
}

// The triangle meshes' bounding volume tree as stored: nodes in depth-first order, each with its
// box and a link word, a leaf's triangle with the top bit set, else the number of nodes of its
// subtree (so the next node past the subtree lies that far on). One triangle a leaf.
struct TreeNode
{
    PxVec3 lo, hi;
    PxU32 link;
};
const PxU32 kLeafBit = 0x80000000u;

void TriangleBox(const std::vector<PxVec3>& points, const PxU32* t, PxVec3& lo, PxVec3& hi)
{
    lo = hi = points[t[0]];
    for (int k = 1; k < 3; ++k)
    {
        const PxVec3& p = points[t[k]];
        lo = PxVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = PxVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
}

bool Inside(const PxVec3& lo, const PxVec3& hi, const PxVec3& outerLo, const PxVec3& outerHi)
{
    return lo.x >= outerLo.x && lo.y >= outerLo.y && lo.z >= outerLo.z && hi.x <= outerHi.x && hi.y <= outerHi.y && hi.z <= outerHi.z;
}

// Splits the triangles at the median of their centres along the longest side of the centres' box.
void BuildTree(const std::vector<PxVec3>& points, const std::vector<PxU32>& indices, std::vector<PxU32>& order, size_t begin, size_t end,
               std::vector<TreeNode>& nodes)
{
    const size_t at = nodes.size();
    nodes.push_back(TreeNode());
    TreeNode node;
    TriangleBox(points, &indices[size_t(order[begin]) * 3], node.lo, node.hi);
    PxVec3 cLo(1e30f, 1e30f, 1e30f), cHi(-1e30f, -1e30f, -1e30f);
    auto centre = [&](PxU32 t) {
        const PxU32* v = &indices[size_t(t) * 3];
        const PxVec3 &a = points[v[0]], &b = points[v[1]], &c = points[v[2]];
        return PxVec3((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
    };
    for (size_t i = begin; i < end; ++i)
    {
        PxVec3 lo, hi;
        TriangleBox(points, &indices[size_t(order[i]) * 3], lo, hi);
        node.lo = PxVec3(std::min(node.lo.x, lo.x), std::min(node.lo.y, lo.y), std::min(node.lo.z, lo.z));
        node.hi = PxVec3(std::max(node.hi.x, hi.x), std::max(node.hi.y, hi.y), std::max(node.hi.z, hi.z));
        const PxVec3 c = centre(order[i]);
        cLo = PxVec3(std::min(cLo.x, c.x), std::min(cLo.y, c.y), std::min(cLo.z, c.z));
        cHi = PxVec3(std::max(cHi.x, c.x), std::max(cHi.y, c.y), std::max(cHi.z, c.z));
    }
    if (end - begin == 1)
    {
        node.link = kLeafBit | order[begin];
        nodes[at] = node;
        return;
    }
    const PxVec3 extent = cHi - cLo;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const size_t mid = begin + (end - begin) / 2;
    std::nth_element(order.begin() + std::ptrdiff_t(begin), order.begin() + std::ptrdiff_t(mid), order.begin() + std::ptrdiff_t(end),
                     [&](PxU32 a, PxU32 b) {
                         const PxVec3 ca = centre(a), cb = centre(b);
                         return (&ca.x)[axis] < (&cb.x)[axis];
                     });
    BuildTree(points, indices, order, begin, mid, nodes);
    BuildTree(points, indices, order, mid, end, nodes);
    node.link = PxU32(nodes.size() - at);
    nodes[at] = node;
}

// Whether the stored nodes make one tree over every triangle exactly once, each box holding its
// triangle or its children. Walked with a list of its own: damaged links cannot run deep.
bool ValidTree(const std::vector<TreeNode>& nodes, const std::vector<PxVec3>& points, const std::vector<PxU32>& indices, PxU32 triangles)
{
    if (nodes.size() != size_t(triangles) * 2 - 1)
        return false;
    std::vector<bool> seen(triangles, false);
    struct Pending
    {
        size_t index, size, parent;
    };
    std::vector<Pending> pending;
    pending.push_back(Pending{0, nodes.size(), size_t(-1)});
    while (!pending.empty())
    {
        const Pending p = pending.back();
        pending.pop_back();
        if (p.index >= nodes.size())
            return false;
        const TreeNode& n = nodes[p.index];
        if (!(n.lo.x <= n.hi.x && n.lo.y <= n.hi.y && n.lo.z <= n.hi.z))
            return false;
        if (p.parent != size_t(-1) && !Inside(n.lo, n.hi, nodes[p.parent].lo, nodes[p.parent].hi))
            return false;
        if ((n.link & kLeafBit) != 0)
        {
            const PxU32 t = n.link & ~kLeafBit;
            if (p.size != 1 || t >= triangles || seen[t])
                return false;
            seen[t] = true;
            PxVec3 lo, hi;
            TriangleBox(points, &indices[size_t(t) * 3], lo, hi);
            if (!Inside(lo, hi, n.lo, n.hi))
                return false;
            continue;
        }
        if (n.link != p.size || p.size < 3)
            return false;
        const size_t left = p.index + 1;
        const size_t leftSize = (nodes[left].link & kLeafBit) != 0 ? 1 : nodes[left].link;
        if (leftSize < 1 || leftSize > p.size - 2)
            return false;
        pending.push_back(Pending{left, leftSize, p.index});
        pending.push_back(Pending{left + leftSize, p.size - 1 - leftSize, p.index});
    }
    return true;
}

// Bullet's tree filled with the stored nodes, walked as Bullet walks its own: quantized to 16 bits
// within the root's box (rounded outwards) like Bullet's default, or, for meshes with more
// triangles than a quantized leaf can name, uncompressed.
class StoredTree : public btOptimizedBvh
{
public:
    static bool Quantizable(PxU32 triangles) { return triangles < (1u << (31 - MAX_NUM_PARTS_IN_BITS)); }
    StoredTree(const std::vector<TreeNode>& nodes, PxU32 triangles)
    {
        const btVector3 lo(nodes[0].lo.x, nodes[0].lo.y, nodes[0].lo.z), hi(nodes[0].hi.x, nodes[0].hi.y, nodes[0].hi.z);
        m_useQuantization = Quantizable(triangles);
        m_curNodeIndex = int(nodes.size());
        m_bvhAabbMin = lo;
        m_bvhAabbMax = hi;
        if (m_useQuantization)
        {
            setQuantizationValues(lo, hi);
            m_quantizedContiguousNodes.resize(int(nodes.size()));
            for (size_t i = 0; i < nodes.size(); ++i)
            {
                btQuantizedBvhNode& b = m_quantizedContiguousNodes[int(i)];
                const TreeNode& n = nodes[i];
                quantizeWithClamp(b.m_quantizedAabbMin, btVector3(n.lo.x, n.lo.y, n.lo.z), 0);
                quantizeWithClamp(b.m_quantizedAabbMax, btVector3(n.hi.x, n.hi.y, n.hi.z), 1);
                const bool leaf = (n.link & kLeafBit) != 0;
                b.m_escapeIndexOrTriangleIndex = leaf ? int(n.link & ~kLeafBit) : -int(n.link);
            }
            return;
        }
        m_contiguousNodes.resize(int(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            btOptimizedBvhNode& b = m_contiguousNodes[int(i)];
            const TreeNode& n = nodes[i];
            b.m_aabbMinOrg = btVector3(n.lo.x, n.lo.y, n.lo.z);
            b.m_aabbMaxOrg = btVector3(n.hi.x, n.hi.y, n.hi.z);
            const bool leaf = (n.link & kLeafBit) != 0;
            b.m_escapeIndex = leaf ? -1 : int(n.link);
            b.m_subPart = leaf ? 0 : -1;
            b.m_triangleIndex = leaf ? int(n.link & ~kLeafBit) : -1;
        }
    }
};

// A convex shape made of a mesh: the hull at the scale, shrunk by its margin so that with the
// margin it covers the hull exactly. Holds a reference to the mesh.
class ConvexMeshShape : public btConvexHullShape
{
public:
    ConvexMeshShape(PxConvexMesh* mesh, const PxMeshScale& scale) : m_Mesh(mesh)
    {
        ++mesh->m_Impl->references;
        std::vector<PxVec3> scaled;
        for (const PxVec3& p : mesh->m_Impl->points)
        {
            PxVec3 q = scale.rotation.getConjugate().rotate(p);
            q = PxVec3(q.x * scale.scale.x, q.y * scale.scale.y, q.z * scale.scale.z);
            scaled.push_back(scale.rotation.rotate(q));
        }
        btConvexHullComputer computer;
        const float shrink = computer.compute(&scaled[0].x, sizeof(PxVec3), int(scaled.size()), 0.04f, 0.25f);
        if (shrink >= 0 && computer.vertices.size() >= 4)
        {
            for (int i = 0; i < computer.vertices.size(); ++i)
                addPoint(computer.vertices[i], false);
            setMargin(shrink);
        }
        else
        {
            for (const PxVec3& p : scaled)
                addPoint(btVector3(p.x, p.y, p.z), false);
            setMargin(0.0f);
        }
        recalcLocalAabb();
    }
    ~ConvexMeshShape() override { m_Mesh->release(); }

private:
    PxConvexMesh* m_Mesh;
};

class TriangleMeshShape : public btScaledBvhTriangleMeshShape
{
public:
    TriangleMeshShape(PxTriangleMesh* mesh, const PxMeshScale& scale)
        : btScaledBvhTriangleMeshShape(mesh->m_Impl->bvh, btVector3(scale.scale.x, scale.scale.y, scale.scale.z)), m_Mesh(mesh)
    {
        ++mesh->m_Impl->references;
    }
    ~TriangleMeshShape() override { m_Mesh->release(); }

private:
    PxTriangleMesh* m_Mesh;
};

} // namespace
const int kit::kHeightFieldShapeType = FAST_CONCAVE_MESH_PROXYTYPE;
namespace
{

// A height field as a surface of its own: Bullet's grid shape has one diagonal for the whole grid,
// no holes and no materials. Sample (row, column) lies at (row x rowScale, height x heightScale,
// column x columnScale) of the shape's frame. Only the cells under the asked box are walked; each
// yields its two triangles (upward winding) along its own diagonal, as face indices the hits and
// contacts report, holes left out. Reads the field's samples as they are, so an in-place change
// reaches it; holds a reference to the field.
class HeightFieldShape : public btConcaveShape
{
public:
    HeightFieldShape(PxHeightField* field, const PxHeightFieldGeometry& g)
        : m_Field(field), m_Scale(g.rowScale, g.heightScale, g.columnScale)
    {
        m_shapeType = kit::kHeightFieldShapeType;
        ++field->m_Impl->references;
    }
    ~HeightFieldShape() override { m_Field->release(); }

    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override
    {
        const PxHeightField::Impl& f = *m_Field->m_Impl;
        btVector3 lo(0, float(f.lowest) * m_Scale.y(), 0);
        btVector3 hi(float(f.rows - 1) * m_Scale.x(), float(f.highest) * m_Scale.y(), float(f.columns - 1) * m_Scale.z());
        // Heights scale by a factor of either sign; the solid below reaches past the lower end.
        if (lo.y() > hi.y())
        {
            const float y = lo.y();
            lo.setY(hi.y());
            hi.setY(y);
        }
        lo.setY(lo.y() + std::min(f.thickness, 0.0f));
        // A flat field still gets a box with some height for the broadphase.
        if (hi.y() - lo.y() < 1e-4f)
            hi.setY(lo.y() + 1e-4f);
        btTransformAabb(lo, hi, getMargin(), t, aabbMin, aabbMax);
    }

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override
    {
        const PxHeightField::Impl& f = *m_Field->m_Impl;
        const float sx = m_Scale.x(), sz = m_Scale.z();
        // A ray's box covers every cell under a long slanted ray: walk the cells along it instead.
        if (const btTriangleRaycastCallback* ray = dynamic_cast<const btTriangleRaycastCallback*>(callback))
            if (std::fabs(ray->m_to.x() - ray->m_from.x()) > 4 * sx || std::fabs(ray->m_to.z() - ray->m_from.z()) > 4 * sz)
            {
                WalkRay(callback, *ray);
                return;
            }
        // Every cell touching the box, also one that only meets it at an edge; the clamp happens in
        // floats, before any conversion, so far or non-finite boxes stay in range.
        const PxU32 r0 = ClampCell(std::ceil(aabbMin.x() / sx) - 1, f.rows - 1), r1 = ClampCell(std::floor(aabbMax.x() / sx) + 1, f.rows - 1);
        const PxU32 c0 = ClampCell(std::ceil(aabbMin.z() / sz) - 1, f.columns - 1), c1 = ClampCell(std::floor(aabbMax.z() / sz) + 1, f.columns - 1);
        // Columns outside, rows inside: bodies resting across cells keep the same few manifold
        // points from step to step (rows outside let a ball set down on a flat part roll off).
        for (PxU32 c = c0; c < c1; ++c)
            for (PxU32 r = r0; r < r1; ++r)
                Cell(callback, r, c, aabbMin.y(), aabbMax.y());
    }

    // The geometry's scales are the shape's; a kit shape is never scaled again.
    void setLocalScaling(const btVector3&) override {}
    const btVector3& getLocalScaling() const override
    {
        static const btVector3 one(1, 1, 1);
        return one;
    }
    void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
    const char* getName() const override { return "KitHeightField"; }

private:
    static PxU32 ClampCell(float c, PxU32 cells) { return !(c > 0) ? PxU32(0) : c >= float(cells) ? cells : PxU32(c); }

    // Cell (row, column)'s two triangles, unless holes or wholly above or below the heights given.
    void Cell(btTriangleCallback* callback, PxU32 r, PxU32 c, float below, float above) const
    {
        const PxHeightField::Impl& f = *m_Field->m_Impl;
        const float sy = m_Scale.y();
        const PxHeightFieldSample& s = f.at(r, c);
        const PxU8 m0 = s.materialIndex0 & 0x7F, m1 = s.materialIndex1 & 0x7F;
        if (m0 == PxHeightFieldMaterial::eHOLE && m1 == PxHeightFieldMaterial::eHOLE)
            return;
        const float h00 = float(s.height) * sy, h10 = float(f.at(r + 1, c).height) * sy;
        const float h01 = float(f.at(r, c + 1).height) * sy, h11 = float(f.at(r + 1, c + 1).height) * sy;
        if (std::max(std::max(h00, h10), std::max(h01, h11)) < below || std::min(std::min(h00, h10), std::min(h01, h11)) > above)
            return;
        const int face = int(2 * (r * f.columns + c));
        btVector3 t[3];
        for (PxU32 k = 0; k < 2; ++k)
            if ((k == 0 ? m0 : m1) != PxHeightFieldMaterial::eHOLE)
            {
                Corners(r, c, k, t);
                callback->processTriangle(t, 0, face + int(k));
            }
    }

public:
    // Triangle k of cell (row, column), its corners in the order hits' barycentric coordinates use.
    void Corners(PxU32 r, PxU32 c, PxU32 k, btVector3 (&t)[3]) const
    {
        const PxHeightField::Impl& f = *m_Field->m_Impl;
        const float sx = m_Scale.x(), sy = m_Scale.y(), sz = m_Scale.z();
        const float x0 = float(r) * sx, x1 = float(r + 1) * sx, z0 = float(c) * sz, z1 = float(c + 1) * sz;
        const btVector3 v00(x0, float(f.at(r, c).height) * sy, z0), v10(x1, float(f.at(r + 1, c).height) * sy, z0);
        const btVector3 v01(x0, float(f.at(r, c + 1).height) * sy, z1), v11(x1, float(f.at(r + 1, c + 1).height) * sy, z1);
        const bool fromFirstCorner = (f.at(r, c).materialIndex0 & 0x80) != 0;
        if (k == 0)
        {
            t[0] = v00;
            t[1] = fromFirstCorner ? v11 : v01;
            t[2] = v10;
        }
        else
        {
            t[0] = fromFirstCorner ? v00 : v10;
            t[1] = v01;
            t[2] = v11;
        }
    }

    // The surface above or below (x, z) of the shape's frame: its height and face; false off the
    // field or over a hole.
    bool SurfaceAt(float x, float z, float& height, PxU32& face) const
    {
        const PxHeightField::Impl& f = *m_Field->m_Impl;
        const float u = x / m_Scale.x(), w = z / m_Scale.z();
        if (!(u >= 0 && u <= float(f.rows - 1) && w >= 0 && w <= float(f.columns - 1)))
            return false;
        const PxU32 r = std::min(PxU32(u), f.rows - 2), c = std::min(PxU32(w), f.columns - 2);
        for (PxU32 k = 0; k < 2; ++k)
        {
            btVector3 t[3];
            Corners(r, c, k, t);
            // Barycentric place in the ground plane; the triangle holding it gives the height.
            const float ax = t[1].x() - t[0].x(), az = t[1].z() - t[0].z(), bx = t[2].x() - t[0].x(), bz = t[2].z() - t[0].z();
            const float det = ax * bz - az * bx;
            if (det == 0)
                continue;
            const float px = x - t[0].x(), pz = z - t[0].z();
            const float a = (px * bz - pz * bx) / det, b = (ax * pz - az * px) / det;
            const float slack = -1e-5f;
            if (a < slack || b < slack || a + b > 1 - slack)
                continue;
            const PxU8 material = (k == 0 ? f.at(r, c).materialIndex0 : f.at(r, c).materialIndex1) & 0x7F;
            if (material == PxHeightFieldMaterial::eHOLE)
                return false;
            height = t[0].y() + a * (t[1].y() - t[0].y()) + b * (t[2].y() - t[0].y());
            face = 2 * (r * f.columns + c) + k;
            return true;
        }
        return false;
    }

    float Thickness() const { return m_Field->m_Impl->thickness; }
    const PxHeightField::Impl& Field() const { return *m_Field->m_Impl; }

private:

    // The cells a ray's segment crosses (with a small margin, so edges and corners it grazes count),
    // strip by strip across its longer axis from its start on; it stops once the strips begin past
    // the nearest hit so far.
    void WalkRay(btTriangleCallback* callback, const btTriangleRaycastCallback& ray) const
    {
        const PxHeightField::Impl& f = *m_Field->m_Impl;
        const float sx = m_Scale.x(), sz = m_Scale.z();
        // In cell units; a is the axis the strips cross, b the other.
        const float u0 = ray.m_from.x() / sx, u1 = ray.m_to.x() / sx, v0 = ray.m_from.z() / sz, v1 = ray.m_to.z() / sz;
        const bool alongRows = std::fabs(u1 - u0) >= std::fabs(v1 - v0);
        const float a0 = alongRows ? u0 : v0, a1 = alongRows ? u1 : v1, b0 = alongRows ? v0 : u0, b1 = alongRows ? v1 : u1;
        const PxU32 aCells = alongRows ? f.rows - 1 : f.columns - 1, bCells = alongRows ? f.columns - 1 : f.rows - 1;
        const float da = a1 - a0, db = b1 - b0, y0 = ray.m_from.y(), dy = ray.m_to.y() - ray.m_from.y();
        const float margin = 1e-3f;
        const PxU32 first = ClampCell(std::floor(std::min(a0, a1) - margin), aCells);
        const PxU32 last = ClampCell(std::floor(std::max(a0, a1) + margin) + 1, aCells);
        const bool up = da >= 0;
        for (PxU32 i = 0; i < last - first; ++i)
        {
            const PxU32 strip = up ? first + i : last - 1 - i;
            // The part of the segment inside the strip (da is not 0: the strips cross the longer axis).
            float ta = (float(strip) - margin - a0) / da, tb = (float(strip) + 1 + margin - a0) / da;
            if (ta > tb)
                std::swap(ta, tb);
            ta = std::max(ta, 0.0f);
            tb = std::min(tb, 1.0f);
            if (ta > tb)
                continue;
            if (ta > ray.m_hitFraction)
                break;
            const float bLow = std::min(b0 + db * ta, b0 + db * tb) - margin, bHigh = std::max(b0 + db * ta, b0 + db * tb) + margin;
            const float below = std::min(y0 + dy * ta, y0 + dy * tb) - margin, above = std::max(y0 + dy * ta, y0 + dy * tb) + margin;
            const PxU32 c0 = ClampCell(std::floor(bLow), bCells), c1 = ClampCell(std::floor(bHigh) + 1, bCells);
            for (PxU32 k = 0; k < c1 - c0; ++k)
            {
                const PxU32 cell = db >= 0 ? c0 + k : c1 - 1 - k;
                if (alongRows)
                    Cell(callback, strip, cell, below, above);
                else
                    Cell(callback, cell, strip, below, above);
            }
        }
    }

    PxHeightField* m_Field;
    btVector3 m_Scale;
};

// A convex body against a field with a solid below its surface: the surface's contacts as any
// concave shape's, and a body wholly under the surface yet within the solid pushed straight up by
// the depth of its lowest point (from the surface above its centre), which a surface alone would
// let fall through.
// The order is a template argument, not a member: the dispatcher's pool blocks are only as large as
// Bullet's own algorithms.
template <bool Swapped>
class ThickFieldAlgorithm : public btConvexConcaveCollisionAlgorithm
{
public:
    ThickFieldAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1)
        : btConvexConcaveCollisionAlgorithm(ci, body0, body1, Swapped)
    {
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override
    {
        btConvexConcaveCollisionAlgorithm::processCollision(body0, body1, info, result);
        const btCollisionObjectWrapper* convexSide = Swapped ? body1 : body0;
        const btCollisionObjectWrapper* fieldSide = Swapped ? body0 : body1;
        if (fieldSide->getCollisionShape()->getShapeType() != kit::kHeightFieldShapeType ||
            !convexSide->getCollisionShape()->isConvex() || result->getPersistentManifold() == nullptr)
            return;
        const HeightFieldShape& field = *static_cast<const HeightFieldShape*>(fieldSide->getCollisionShape());
        const float thickness = field.Thickness();
        if (!(thickness < 0))
            return;
        const btConvexShape& convex = *static_cast<const btConvexShape*>(convexSide->getCollisionShape());
        const btTransform& fieldPose = fieldSide->getWorldTransform();
        const btTransform toField = fieldPose.inverse() * convexSide->getWorldTransform();
        // The field's down in the body's own frame.
        const btVector3 down = toField.getBasis().transpose() * btVector3(0, -1, 0);
        const btVector3 lowest = toField * convex.localGetSupportingVertex(down);
        const btVector3 highest = toField * convex.localGetSupportingVertex(-down);
        const btVector3 centre = toField.getOrigin();
        float surface;
        PxU32 face;
        if (!field.SurfaceAt(centre.x(), centre.z(), surface, face))
            return;

        // Reaching the surface, the surface's own contacts hold it; below the solid, nothing does.
        if (highest.y() >= surface || highest.y() < surface + thickness)
            return;
        const float depth = lowest.y() - surface;
        const btVector3 up = fieldPose.getBasis() * btVector3(0, 1, 0);
        const btVector3 onSurface = fieldPose * btVector3(lowest.x(), surface, lowest.z());
        // The field's side names the face; the point is given in the manifold's order, which puts
        // the body first whichever object the pair gave first (as the surface's own contacts are).
        if (Swapped)
            result->setShapeIdentifiersA(0, int(face));
        else
            result->setShapeIdentifiersB(0, int(face));
        result->addContactPoint(up, onSurface, depth);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc
    {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override
        {
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ThickFieldAlgorithm));
            return new (memory) ThickFieldAlgorithm(ci, body0, body1);
        }
    };
};
static_assert(sizeof(ThickFieldAlgorithm<false>) == sizeof(btConvexConcaveCollisionAlgorithm) &&
                  sizeof(ThickFieldAlgorithm<true>) == sizeof(btConvexConcaveCollisionAlgorithm),
              "fits the dispatcher's pool blocks");

bool ValidScale(const PxMeshScale& s)
{
    return s.scale.isFinite() && s.scale.x != 0 && s.scale.y != 0 && s.scale.z != 0 && std::fabs(s.scale.x) < 1e18f &&
           std::fabs(s.scale.y) < 1e18f && std::fabs(s.scale.z) < 1e18f && s.rotation.isSane();
}
} // namespace

// ---- the meshes ----------------------------------------------------------------------------

void PxConvexMesh::release()
{
    if (--m_Impl->references == 0)
    {
        delete m_Impl;
        delete this;
    }
}
PxU32 PxConvexMesh::getNbVertices() const
{
    return PxU32(m_Impl->points.size());
}
const PxVec3* PxConvexMesh::getVertices() const
{
    return m_Impl->points.data();
}
PxU32 PxConvexMesh::getReferenceCount() const
{
    return m_Impl->references;
}

void PxTriangleMesh::release()
{
    if (--m_Impl->references == 0)
    {
        delete m_Impl;
        delete this;
    }
}
PxU32 PxTriangleMesh::getNbVertices() const
{
    return PxU32(m_Impl->points.size());
}
const PxVec3* PxTriangleMesh::getVertices() const
{
    return m_Impl->points.data();
}
PxU32 PxTriangleMesh::getNbTriangles() const
{
    return PxU32(m_Impl->remap.size());
}
const PxU32* PxTriangleMesh::getTriangles() const
{
    return m_Impl->indices.data();
}
const PxU32* PxTriangleMesh::getTrianglesRemap() const
{
    return m_Impl->remap.data();
}
PxU32 PxTriangleMesh::getReferenceCount() const
{
    return m_Impl->references;
}

// ---- cooking -------------------------------------------------------------------------------

PxCooking* PxCreateCooking(PxU32 version, PxFoundation&, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION)
        return nullptr;
    PxCooking* c = new PxCooking();
    c->m_Params = params;
    return c;
}

void PxCooking::release()
{
    delete this;
}

bool PxCooking::cookConvexMesh(const PxCookingParams& params, const PxConvexMeshDesc& desc, PxOutputStream& stream)
{
    std::vector<PxVec3> points, hull;
    if (!GatherPoints(desc.points, points) || (desc.flags & PxConvexFlag::eCOMPUTE_CONVEX) == 0 || desc.vertexLimit < 4)
    {
        kit::ReportError(eINVALID_PARAMETER, "PxCooking::cookConvexMesh: the points are not valid.");
        return false;
    }
    if (!HullPoints(points, std::min<PxU32>(desc.vertexLimit, 256), hull))
    {
        kit::ReportError(eINVALID_PARAMETER, "PxCooking::cookConvexMesh: the points span no volume.");
        return false;
    }
    Writer w(stream, params.targetPlatform == 1);
    Header(w, params, kKindConvex, PxU32(hull.size()), 0);
    for (const PxVec3& p : hull)
    {
        w.Float(p.x);
        w.Float(p.y);
        w.Float(p.z);
    }
    return w.Ok();
}

bool PxCooking::cookTriangleMesh(const PxCookingParams& params, const PxTriangleMeshDesc& desc, PxOutputStream& stream)
{
    std::vector<PxVec3> points;
    const PxU32 indexSize = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0 ? 2 : 4;
    if (!GatherPoints(desc.points, points) || desc.triangles.data == nullptr || desc.triangles.count == 0 || desc.triangles.count > kMaxCount ||
        desc.triangles.stride < 3 * indexSize)
    {
        kit::ReportError(eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: the points or triangles are not valid.");
        return false;
    }
    std::vector<PxU32> indices, remap;
    const unsigned char* t = static_cast<const unsigned char*>(desc.triangles.data);
    const bool flip = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0;
    for (PxU32 i = 0; i < desc.triangles.count; ++i)
    {
        PxU32 v[3];
        for (int k = 0; k < 3; ++k)
        {
            const unsigned char* at = t + size_t(i) * desc.triangles.stride + size_t(k) * indexSize;
            if (indexSize == 2)
            {
                PxU16 s;
                std::memcpy(&s, at, 2);
                v[k] = s;
            }
            else
                std::memcpy(&v[k], at, 4);
            if (v[k] >= points.size())
            {
                kit::ReportError(eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: a triangle names a point past the end.");
                return false;
            }
        }
        // Triangles of no area take no part in collisions.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        if (flip)
            std::swap(v[1], v[2]);
        indices.insert(indices.end(), v, v + 3);
        remap.push_back(i);
    }
    if (remap.empty())
    {
        kit::ReportError(eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: no triangle has an area.");
        return false;
    }
    Writer w(stream, params.targetPlatform == 1);
    Header(w, params, kKindTriangles, PxU32(points.size()), PxU32(remap.size()));
    for (const PxVec3& p : points)
    {
        w.Float(p.x);
        w.Float(p.y);
        w.Float(p.z);
    }
    for (PxU32 i : indices)
        w.Word(i);
    for (PxU32 i : remap)
        w.Word(i);
    std::vector<PxU32> order(remap.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = PxU32(i);
    std::vector<TreeNode> tree;
    tree.reserve(order.size() * 2);
    BuildTree(points, indices, order, 0, order.size(), tree);
    w.Word(PxU32(tree.size()));
    for (const TreeNode& n : tree)
    {
        w.Float(n.lo.x);
        w.Float(n.lo.y);
        w.Float(n.lo.z);
        w.Float(n.hi.x);
        w.Float(n.hi.y);
        w.Float(n.hi.z);
        w.Word(n.link);
    }
    return w.Ok();
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    Reader r(stream);
    PxU32 count = 0, triangles = 0;
    std::vector<PxVec3> points;
    bool ok = ReadHeader(r, kKindConvex, count, triangles) && triangles == 0 && count >= 4 && count <= 256;
    for (PxU32 i = 0; ok && i < count; ++i)
    {
        PxVec3 p;
        ok = r.Float(p.x) && r.Float(p.y) && r.Float(p.z);
        points.push_back(p);
    }
    std::vector<PxVec3> hull;
    if (!ok || !HullPoints(points, 256, hull))
    {
        kit::ReportError(eINVALID_PARAMETER, "PxPhysics::createConvexMesh: the stream holds no valid convex mesh.");
        return nullptr;
    }
    PxConvexMesh* mesh = new PxConvexMesh();
    mesh->m_Impl = new PxConvexMesh::Impl();
    mesh->m_Impl->points.swap(points);
    return mesh;
}

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    Reader r(stream);
    PxU32 count = 0, triangles = 0;
    bool ok = ReadHeader(r, kKindTriangles, count, triangles) && count >= 3 && triangles >= 1;
    PxTriangleMesh::Impl* impl = ok ? new PxTriangleMesh::Impl() : nullptr;
    // Counts past the end of the stream fail at the first missing word: nothing is sized by them
    // before the bytes are there.
    for (PxU32 i = 0; ok && i < count; ++i)
    {
        PxVec3 p;
        ok = r.Float(p.x) && r.Float(p.y) && r.Float(p.z);
        impl->points.push_back(p);
    }
    for (PxU32 i = 0; ok && i < triangles * 3; ++i)
    {
        PxU32 v;
        ok = r.Word(v) && v < count;
        impl->indices.push_back(v);
    }
    for (PxU32 i = 0; ok && i < triangles; ++i)
    {
        PxU32 v;
        ok = r.Word(v);
        impl->remap.push_back(v);
    }
    std::vector<TreeNode> tree;
    if (ok && r.m_Version >= 2)
    {
        PxU32 nodes = 0;
        ok = r.Word(nodes) && nodes == triangles * 2 - 1;
        for (PxU32 i = 0; ok && i < nodes; ++i)
        {
            TreeNode n;
            ok = r.Float(n.lo.x) && r.Float(n.lo.y) && r.Float(n.lo.z) && r.Float(n.hi.x) && r.Float(n.hi.y) && r.Float(n.hi.z) && r.Word(n.link);
            tree.push_back(n);
        }
        ok = ok && ValidTree(tree, impl->points, impl->indices, triangles);
    }
    if (!ok)
    {
        delete impl;
        kit::ReportError(eINVALID_PARAMETER, "PxPhysics::createTriangleMesh: the stream holds no valid triangle mesh.");
        return nullptr;
    }
    impl->array = new btTriangleIndexVertexArray(int(triangles), reinterpret_cast<int*>(impl->indices.data()), 3 * int(sizeof(PxU32)), int(count),
                                                 &impl->points[0].x, int(sizeof(PxVec3)));
    if (tree.empty())
        impl->bvh = new btBvhTriangleMeshShape(impl->array, true);
    else
    {
        impl->tree = new StoredTree(tree, triangles);
        impl->bvh = new btBvhTriangleMeshShape(impl->array, StoredTree::Quantizable(triangles), false);
        impl->bvh->setOptimizedBvh(impl->tree);
    }
    PxTriangleMesh* mesh = new PxTriangleMesh();
    mesh->m_Impl = impl;
    return mesh;
}

// ---- mesh geometries for the kit's shapes --------------------------------------------------

bool kit::ValidMeshGeometry(const PxGeometry& g)
{
    if (g.getType() == eCONVEXMESH)
    {
        const PxConvexMeshGeometry& c = static_cast<const PxConvexMeshGeometry&>(g);
        return c.convexMesh != nullptr && ValidScale(c.scale);
    }
    if (g.getType() == eHEIGHTFIELD)
    {
        const PxHeightFieldGeometry& h = static_cast<const PxHeightFieldGeometry&>(g);
        auto positive = [](float v) { return std::isfinite(v) && v > 0 && v < 1e18f; };
        return h.heightField != nullptr && positive(h.rowScale) && positive(h.columnScale) && std::isfinite(h.heightScale) && h.heightScale > 0 &&
               h.heightScale < 1e18f;
    }
    if (g.getType() == eTRIANGLEMESH)
    {
        const PxTriangleMeshGeometry& t = static_cast<const PxTriangleMeshGeometry&>(g);
        // Bullet's scaled triangle meshes scale along the mesh's own axes only.
        return t.triangleMesh != nullptr && ValidScale(t.scale) && t.scale.rotation.x == 0 && t.scale.rotation.y == 0 && t.scale.rotation.z == 0;
    }
    return false;
}

btCollisionShape* kit::MakeMeshShape(const PxGeometryHolder& g)
{
    if (g.type == eCONVEXMESH)
        return new ConvexMeshShape(g.convexMesh.convexMesh, g.convexMesh.scale);
    if (g.type == eTRIANGLEMESH)
        return new TriangleMeshShape(g.triangleMesh.triangleMesh, g.triangleMesh.scale);
    if (g.type == eHEIGHTFIELD)
        return new HeightFieldShape(g.heightField.heightField, g.heightField);
    return nullptr;
}

float kit::MeshVolume(const PxGeometryHolder& g)
{
    // Triangle meshes enclose nothing; a hull's volume from its box is enough for mass shares.
    if (g.type != eCONVEXMESH)
        return 0;
    PxVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const PxVec3& p : g.convexMesh.convexMesh->m_Impl->points)
    {
        lo = PxVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = PxVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const PxVec3& s = g.convexMesh.scale.scale;
    return std::fabs((hi.x - lo.x) * s.x * (hi.y - lo.y) * s.y * (hi.z - lo.z) * s.z);
}
} // namespace physx

namespace physx
{
bool PxShape::getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const
{
    const PxGeometryHolder h = getGeometry();
    if (h.type != eCONVEXMESH)
        return false;
    geometry = h.convexMesh;
    return true;
}

bool PxShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const
{
    const PxGeometryHolder h = getGeometry();
    if (h.type != eTRIANGLEMESH)
        return false;
    geometry = h.triangleMesh;
    return true;
}
} // namespace physx

namespace physx
{
void PxHeightField::release()
{
    if (--m_Impl->references == 0)
    {
        delete m_Impl;
        delete this;
    }
}
PxU32 PxHeightField::getNbRows() const
{
    return m_Impl->rows;
}
PxU32 PxHeightField::getNbColumns() const
{
    return m_Impl->columns;
}
float PxHeightField::getHeight(PxU32 row, PxU32 column) const
{
    return float(getSample(row, column).height);
}
PxHeightFieldSample PxHeightField::getSample(PxU32 row, PxU32 column) const
{
    if (row >= m_Impl->rows || column >= m_Impl->columns)
        return PxHeightFieldSample();
    return m_Impl->at(row, column);
}
PxU16 PxHeightField::getTriangleMaterialIndex(PxU32 faceIndex) const
{
    const size_t sample = faceIndex / 2;
    if (sample >= m_Impl->samples.size())
        return PxHeightFieldMaterial::eHOLE;
    const PxHeightFieldSample& s = m_Impl->samples[sample];
    return PxU16(((faceIndex & 1) == 0 ? s.materialIndex0 : s.materialIndex1) & 0x7F);
}
PxU32 PxHeightField::getReferenceCount() const
{
    return m_Impl->references;
}

namespace
{
bool ValidSamples(const PxHeightFieldDesc& desc)
{
    const uint64_t count = uint64_t(desc.nbRows) * desc.nbColumns;
    return desc.format == PxHeightFieldFormat::eS16_TM && count <= (1u << 24) && desc.samples.data != nullptr &&
           desc.samples.stride >= sizeof(PxHeightFieldSample);
}

PxHeightFieldSample ReadSample(const PxHeightFieldDesc& desc, size_t index)
{
    PxHeightFieldSample sample;
    std::memcpy(&sample, static_cast<const unsigned char*>(desc.samples.data) + index * desc.samples.stride, sizeof(sample));
    return sample;
}
} // namespace

void kit::UseHeightFieldAlgorithms(btCollisionDispatcher& dispatcher)
{
    static ThickFieldAlgorithm<false>::CreateFunc convexFirst;
    static ThickFieldAlgorithm<true>::CreateFunc fieldFirst;
    for (int type = 0; type < CONCAVE_SHAPES_START_HERE; ++type)
    {
        dispatcher.registerCollisionCreateFunc(type, kHeightFieldShapeType, &convexFirst);
        dispatcher.registerCollisionCreateFunc(kHeightFieldShapeType, type, &fieldFirst);
    }
}

bool kit::HeightFieldFaceCorners(const PxShape& shape, PxU32 face, PxVec3 (&corners)[3])
{
    const btCollisionShape* bt = BtShapeOf(shape);
    if (bt == nullptr || bt->getShapeType() != kHeightFieldShapeType)
        return false;
    const HeightFieldShape& field = *static_cast<const HeightFieldShape*>(bt);
    const PxHeightField::Impl& f = field.Field();
    const PxU32 cell = face / 2, r = cell / f.columns, c = cell % f.columns;
    if (r + 1 >= f.rows || c + 1 >= f.columns)
        return false;
    btVector3 t[3];
    field.Corners(r, c, face % 2, t);
    for (int i = 0; i < 3; ++i)
        corners[i] = PxVec3(t[i].x(), t[i].y(), t[i].z());
    return true;
}

PxHeightField* PxPhysics::createHeightField(const PxHeightFieldDesc& desc)
{
    if (desc.nbRows < 2 || desc.nbColumns < 2 || !ValidSamples(desc) || !std::isfinite(desc.thickness))
    {
        kit::ReportError(eINVALID_PARAMETER, "PxPhysics::createHeightField: the description is not valid.");
        return nullptr;
    }
    PxHeightField* field = new PxHeightField();
    field->m_Impl = new PxHeightField::Impl();
    field->m_Impl->rows = desc.nbRows;
    field->m_Impl->columns = desc.nbColumns;
    field->m_Impl->thickness = desc.thickness;
    const size_t count = size_t(desc.nbRows) * desc.nbColumns;
    field->m_Impl->samples.resize(count);
    for (size_t i = 0; i < count; ++i)
        field->m_Impl->samples[i] = ReadSample(desc, i);
    field->m_Impl->measure();
    return field;
}

bool PxHeightField::modifySamples(PxI32 startColumn, PxI32 startRow, const PxHeightFieldDesc& subfield, bool shrinkBounds)
{
    if (!ValidSamples(subfield))
    {
        kit::ReportError(eINVALID_PARAMETER, "PxHeightField::modifySamples: the description is not valid.");
        return false;
    }
    Impl& f = *m_Impl;
    for (PxU32 i = 0; i < subfield.nbRows; ++i)
    {
        const int64_t row = int64_t(startRow) + i;
        if (row < 0 || row >= int64_t(f.rows))
            continue;
        for (PxU32 j = 0; j < subfield.nbColumns; ++j)
        {
            const int64_t column = int64_t(startColumn) + j;
            if (column < 0 || column >= int64_t(f.columns))
                continue;
            const PxHeightFieldSample s = ReadSample(subfield, size_t(i) * subfield.nbColumns + j);
            f.samples[size_t(row) * f.columns + size_t(column)] = s;
            f.lowest = std::min(f.lowest, int(s.height));
            f.highest = std::max(f.highest, int(s.height));
        }
    }
    if (shrinkBounds)
        f.measure();
    return true;
}
} // namespace physx
