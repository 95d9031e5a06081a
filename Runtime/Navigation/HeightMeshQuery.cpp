/*
 * Lowers or raises a position onto the highest surface found beneath a probe point, using triangle
 * height meshes and terrain heightmaps registered per layer. Registration checks each mesh once
 * and records the verdict; queries then index into the arrays without bounds tests and pass over
 * meshes that failed. SetPositionHeight asks both sources for a height and picks between them.
 * BuildBVTree produces the flat node array that the geometry query walks without a stack, so the
 * meaning of a node's i and n must stay the same in the builder, the check and the walk.
 */
#include "Runtime/Navigation/HeightMeshQuery.h"

#include <algorithm>
#include <limits>
#include <math.h>
#include <string>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace
{
const float kMinSampleRadius = 0.001f;
// Means that nothing was found yet. It is also the first floor of the search box, so the search
// starts with no lower limit.
const float kNegInf = -std::numeric_limits<float>::infinity();

struct SearchBox
{
    float min[3];
    float max[3];
};

bool Overlaps(const Vector3f& mn, const Vector3f& mx, const SearchBox& box)
{
    // Boxes that only touch count as overlapping, so geometry lying exactly on the column's border
    // is not lost.
    for (int k = 0; k < 3; ++k)
        if (mn[k] > box.max[k] || mx[k] < box.min[k])
            return false;
    return true;
}

// Keeps the part of the polygon on the kept side of one axis-aligned cut (sign +1: v >= bound,
// -1: v <= bound).
int ClipPolygon(const Vector3f* in, int n, Vector3f* out, int axis, float bound, float sign)
{
    // Walks the edges in order, emitting each kept corner and each crossing point, so the output
    // keeps the winding. The two arrays must be distinct. A convex polygon gains at most one
    // corner per cut: at least one corner is dropped and two crossings are added.
    int m = 0;
    for (int i = 0; i < n; ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % n];
        const float da = (a[axis] - bound) * sign;
        const float db = (b[axis] - bound) * sign;
        if (da >= 0)
            out[m++] = a;
        if ((da >= 0) != (db >= 0))
        {
            // The divisor cannot be zero, as exactly one of the two distances is negative. With a
            // at 0, b at 4, bound 1 and sign +1, da is -1 and db is 3, so t is 0.25 and the new
            // point lies at 1.
            const float t = da / (da - db);
            out[m++] = Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
        }
    }
    return m;
}

// The highest point of the triangle inside the column, or false when it misses the column.
bool TriangleHeightInColumn(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& pos, float r,
                            float* height)
{
    // Four cuts take a triangle to at most 7 corners, which fits. The buffers swap roles at each
    // cut, and the even number of cuts leaves the result in bufA.
    Vector3f bufA[16], bufB[16];
    bufA[0] = a;
    bufA[1] = b;
    bufA[2] = c;
    int n = 3;
    n = ClipPolygon(bufA, n, bufB, 0, pos.x - r, 1.0f);
    n = ClipPolygon(bufB, n, bufA, 0, pos.x + r, -1.0f);
    n = ClipPolygon(bufA, n, bufB, 2, pos.z - r, 1.0f);
    n = ClipPolygon(bufB, n, bufA, 2, pos.z + r, -1.0f);
    if (n < 3)
        return false;
    // The clipped piece is flat, so its highest point is one of its corners. Clipping in 3D also
    // gives vertical triangles a height.
    float h = bufA[0].y;
    for (int i = 1; i < n; ++i)
        h = std::max(h, bufA[i].y);
    *height = h;
    return true;
}
} // namespace

HeightMeshQuery::HeightMeshQuery() : m_VerticalOffset(0.0f), m_SampleRadius(0.0f) {}

HeightMeshQuery::~HeightMeshQuery() {}

void HeightMeshQuery::Init(float verticalOffset, float sampleRadius)
{
    m_VerticalOffset = verticalOffset;
    // The comparison is written so that zero, negative and NaN radii all end up as the minimum.
    m_SampleRadius = sampleRadius > kMinSampleRadius ? sampleRadius : kMinSampleRadius;
}

// Tells whether a query can walk the mesh without reading outside its arrays. Sums are made in 64
// bits, so huge values in a node cannot wrap around and pass.
bool HeightMeshQuery::IsHeightMeshSound(const HeightMeshData& mesh)
{
    const size_t indexCount = mesh.m_Indices.size();
    if (indexCount % 3 != 0)
        return false;
    const int64_t vertexCount = (int64_t)mesh.m_Vertices.size();
    for (size_t i = 0; i < indexCount; ++i)
        if (mesh.m_Indices[i] < 0 || mesh.m_Indices[i] >= vertexCount)
            return false;
    const int64_t triCount = (int64_t)(indexCount / 3);
    const int64_t nodeCount = (int64_t)mesh.m_Nodes.size();
    for (int64_t k = 0; k < nodeCount; ++k)
    {
        const HeightMeshBVNode& node = mesh.m_Nodes[(size_t)k];
        // A node with i >= 0 is a leaf holding n triangles from triangle i on. A negative i marks
        // an inner node, and -i is how far the walk jumps when it skips it; the jump may land on
        // the array's end but not past it.
        if (node.i >= 0)
        {
            if (node.n < 0 || (int64_t)node.i + node.n > triCount)
                return false;
        }
        else if (k - (int64_t)node.i > nodeCount)
            return false;
    }
    return true;
}

void HeightMeshQuery::AddHeightData(int layer, const std::vector<HeightMeshData>* heightMeshes,
                                    const dynamic_array<HeightmapData>* heightmaps, const char* assetName,
                                    int assetInstanceID)
{
    const bool hasMeshes = heightMeshes && !heightMeshes->empty();
    const bool hasHeightmaps = heightmaps && !heightmaps->empty();
    // With nothing to add, an entry already stored for this layer stays as it is.
    if (!hasMeshes && !hasHeightmaps)
        return;
    LayerData entry;
    // Only the pointers are kept, so the caller's arrays must outlive the entry. The soundness
    // flags describe the meshes as they are now; a mesh altered afterwards needs to be added
    // again.
    entry.data.heightMeshes = heightMeshes;
    entry.data.heightmaps = heightmaps;
    if (heightMeshes)
    {
        entry.sound.resize(heightMeshes->size());
        for (size_t i = 0; i < heightMeshes->size(); ++i)
        {
            entry.sound[i] = IsHeightMeshSound((*heightMeshes)[i]);
            if (!entry.sound[i])
            {
                const std::string message = std::string("Height mesh ") + std::to_string(i) + " of navigation data '" +
                                            (assetName ? assetName : "") +
                                            "' has indices or tree nodes outside its arrays and is skipped";
                DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, assetInstanceID);
            }
        }
    }
    m_Layers[layer] = entry;
}

// Drops the borrowed pointers, so it has to run before the layer's arrays are freed. A layer that
// was not added is ignored.
void HeightMeshQuery::RemoveHeightData(int layer)
{
    m_Layers.erase(layer);
}

// Finds the highest triangle point strictly below pos.y within a square column of half-width
// m_SampleRadius around pos. On failure height receives pos.y.
bool HeightMeshQuery::GetGeometryHeight(const Vector3f& pos, float* height) const
{
    const float r = m_SampleRadius;
    float best = kNegInf;
    SearchBox box;
    for (const auto& layer : m_Layers)
    {
        const std::vector<HeightMeshData>* meshes = layer.second.data.heightMeshes;
        if (!meshes)
            continue;
        for (size_t m = 0; m < meshes->size(); ++m)
        {
            // The size test covers meshes appended to the array after it was registered, which
            // have no flag.
            if (m >= layer.second.sound.size() || !layer.second.sound[m])
                continue;
            const HeightMeshData& mesh = (*meshes)[m];
            box.min[0] = pos.x - r;
            box.max[0] = pos.x + r;
            box.min[2] = pos.z - r;
            box.max[2] = pos.z + r;
            // The best height so far becomes the floor of the box, so meshes and nodes lying
            // wholly below it are rejected. It carries over from mesh to mesh and layer to layer.
            box.min[1] = best;
            box.max[1] = pos.y;
            const Vector3f bmin(mesh.m_Bounds.m_Center.x - mesh.m_Bounds.m_Extent.x,
                                mesh.m_Bounds.m_Center.y - mesh.m_Bounds.m_Extent.y,
                                mesh.m_Bounds.m_Center.z - mesh.m_Bounds.m_Extent.z);
            const Vector3f bmax(mesh.m_Bounds.m_Center.x + mesh.m_Bounds.m_Extent.x,
                                mesh.m_Bounds.m_Center.y + mesh.m_Bounds.m_Extent.y,
                                mesh.m_Bounds.m_Center.z + mesh.m_Bounds.m_Extent.z);
            if (!Overlaps(bmin, bmax, box))
                continue;
            auto testTriangles = [&](int first, int count) {
                for (int t = first; t < first + count; ++t)
                {
                    const Vector3f& a = mesh.m_Vertices[(size_t)mesh.m_Indices[(size_t)t * 3]];
                    const Vector3f& b = mesh.m_Vertices[(size_t)mesh.m_Indices[(size_t)t * 3 + 1]];
                    const Vector3f& c = mesh.m_Vertices[(size_t)mesh.m_Indices[(size_t)t * 3 + 2]];
                    float h;
                    // A triangle is judged by its highest point in the column: if that reaches
                    // pos.y, the whole triangle is passed over, even where part of it lies lower.
                    if (TriangleHeightInColumn(a, b, c, pos, r, &h) && h > best && h < pos.y)
                    {
                        best = h;
                        box.min[1] = best;
                    }
                }
            };
            const int nodeCount = (int)mesh.m_Nodes.size();
            // A mesh without a tree is still searched, triangle by triangle.
            if (nodeCount == 0)
            {
                testTriangles(0, (int)(mesh.m_Indices.size() / 3));
                continue;
            }
            // Nodes are stored parent first, so stepping by one enters an inner node's first child
            // or moves on from a leaf. The index grows at every step, because -i is at least 1 for
            // an inner node, so the loop ends.
            int n = 0;
            while (n < nodeCount)
            {
                const HeightMeshBVNode& node = mesh.m_Nodes[(size_t)n];
                // Tested against the box as already raised by earlier leaves, so a good hit early
                // in the walk prunes more of the tree.
                const bool overlap = Overlaps(node.min, node.max, box);
                const bool leaf = node.i >= 0;
                if (leaf && overlap)
                    testTriangles(node.i, node.n);
                if (overlap || leaf)
                    ++n;
                else
                    n += -node.i;
            }
        }
    }
    if (best == kNegInf)
    {
        *height = pos.y;
        return false;
    }
    *height = best;
    return true;
}

bool HeightMeshQuery::GetTerrainHeight(const Vector3f& pos, float* height) const
{
    *height = pos.y;
    ITerrainManager* terrains = GetITerrainManager();
    if (!terrains)
        return false;
    float best = kNegInf;
    for (const auto& layer : m_Layers)
    {
        const dynamic_array<HeightmapData>* heightmaps = layer.second.data.heightmaps;
        if (!heightmaps)
            continue;
        for (size_t i = 0; i < heightmaps->size(); ++i)
        {
            const HeightmapData& hm = (*heightmaps)[i];
            const Object* data = Object::IDToPointer(hm.terrainData.GetInstanceID());
            float h;
            // h is read only after the call succeeds. As with the meshes, the highest height
            // strictly below pos wins.
            if (terrains->GetInterpolatedHeight(data, hm.position, pos, h) && pos.y > h && h > best)
                best = h;
        }
    }
    if (best == kNegInf)
        return false;
    *height = best;
    return true;
}

// Changes only pos[1], and leaves it alone when neither source has a surface below the probe.
bool HeightMeshQuery::SetPositionHeight(float* pos) const
{
    if (m_Layers.empty())
        return false;
    // The probe is shifted by the vertical offset because both searches accept only surfaces below
    // it. With a height of 10 and an offset of 0.5, ground at 10.2 is still found.
    const Vector3f probe(pos[0], pos[1] + m_VerticalOffset, pos[2]);
    float g, t;
    const bool haveGeometry = GetGeometryHeight(probe, &g);
    const bool haveTerrain = GetTerrainHeight(probe, &t);
    // Both heights lie below the probe, so the nearer one is the higher one; on a tie the terrain
    // is used.
    if (haveGeometry && haveTerrain)
        pos[1] = fabsf(probe.y - g) < fabsf(probe.y - t) ? g : t;
    else if (haveGeometry)
        pos[1] = g;
    else if (haveTerrain)
        pos[1] = t;
    else
        return false;
    return true;
}

namespace
{
struct BuildItem
{
    Vector3f bmin, bmax;
    int triangle;
};

// Builds the subtree for the non-empty range [start, end), appending its nodes parent first and
// its triangles to indices in leaf order.
void BuildNodes(BuildItem* items, int start, int end, int maxLeafTriangles, const dynamic_array<int>& sourceIndices,
                dynamic_array<int>& indices, dynamic_array<HeightMeshBVNode>& nodes)
{
    const size_t nodeIndex = nodes.size();
    HeightMeshBVNode node;
    node.min = items[start].bmin;
    node.max = items[start].bmax;
    for (int i = start + 1; i < end; ++i)
        for (int k = 0; k < 3; ++k)
        {
            node.min[k] = std::min(node.min[k], items[i].bmin[k]);
            node.max[k] = std::max(node.max[k], items[i].bmax[k]);
        }
    node.i = 0;
    node.n = 0;
    // Pushed before the children to hold its place. Later writes go through nodeIndex, since
    // growing the array may move its elements.
    nodes.push_back(node);
    const int count = end - start;
    if (count <= maxLeafTriangles)
    {
        // The leaf's triangles are copied out right here, so they are consecutive and a start and
        // a count describe them.
        nodes[nodeIndex].i = (int)(indices.size() / 3);
        nodes[nodeIndex].n = count;
        for (int i = start; i < end; ++i)
            for (int k = 0; k < 3; ++k)
                indices.push_back(sourceIndices[(size_t)items[i].triangle * 3 + k]);
        return;
    }
    const float ex = node.max.x - node.min.x, ey = node.max.y - node.min.y, ez = node.max.z - node.min.z;
    // Splits along the longest side of the bounds.
    const int axis = (ez > ex && ez > ey) ? 2 : (ey > ex ? 1 : 0);
    std::sort(items + start, items + end, [axis](const BuildItem& a, const BuildItem& b) {
        return (a.bmin[axis] + a.bmax[axis]) * 0.5f < (b.bmin[axis] + b.bmax[axis]) * 0.5f;
    });
    // Splitting by count rather than by position leaves both halves non-empty even when all
    // centres coincide, and keeps the depth logarithmic.
    const int split = start + count / 2;
    BuildNodes(items, start, split, maxLeafTriangles, sourceIndices, indices, nodes);
    BuildNodes(items, split, end, maxLeafTriangles, sourceIndices, indices, nodes);
    // Stores minus the number of nodes below this one. Five triangles with at most 2 per leaf give
    // 5 nodes and a root value of -4; skipping the root thus lands on node 4, the last leaf of its
    // subtree, which is tested by itself before the walk ends.
    nodes[nodeIndex].i = (int)(nodeIndex + 1) - (int)nodes.size();
}
} // namespace

// Reorders indices to match the leaves, so nodes and indices must be stored together. Each index
// must be valid for vertices. Without a full triangle, nodes ends up empty and indices is
// untouched.
bool HeightMeshQuery::BuildBVTree(const dynamic_array<Vector3f>& vertices, dynamic_array<int>& indices,
                                  dynamic_array<HeightMeshBVNode>& nodes, int maxLeafTriangles)
{
    nodes.clear();
    const int triCount = (int)(indices.size() / 3);
    if (triCount == 0)
        return true;
    // With a limit of 0, a single triangle would be split into an empty half and itself, and the
    // recursion would not end.
    if (maxLeafTriangles < 1)
        maxLeafTriangles = 1;
    std::vector<BuildItem> items((size_t)triCount);
    for (int t = 0; t < triCount; ++t)
    {
        BuildItem& item = items[(size_t)t];
        item.triangle = t;
        item.bmin = item.bmax = vertices[(size_t)indices[(size_t)t * 3]];
        for (int k = 1; k < 3; ++k)
        {
            const Vector3f& v = vertices[(size_t)indices[(size_t)t * 3 + k]];
            for (int a = 0; a < 3; ++a)
            {
                item.bmin[a] = std::min(item.bmin[a], v[a]);
                item.bmax[a] = std::max(item.bmax[a], v[a]);
            }
        }
    }
    // The leaves read the old order while indices is being rewritten, hence the copy. Indices left
    // over after the last full triangle are not carried over.
    dynamic_array<int> source(indices);
    indices.clear();
    BuildNodes(items.data(), 0, triCount, maxLeafTriangles, source, indices, nodes);
    return true;
}
