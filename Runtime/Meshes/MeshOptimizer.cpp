/*
 * Reorders a mesh's indices for a simulated first-in-first-out vertex cache and renumbers its
 * vertices by first use. The index pass feeds each triangle sub-mesh through a greedy search and
 * stores the result as a triangle list. The vertex pass follows whatever index order it finds, so
 * running it after the index pass makes the vertex order match the optimised triangles. It then
 * carries the new numbering through vertex data, skin weights and blend shapes, which must all
 * agree.
 */
#include "Runtime/Meshes/MeshOptimizer.h"

#include <algorithm>
#include <vector>

#include "Runtime/Meshes/Mesh.h"

namespace VertexCacheDetail
{
// Rescans all remaining triangles for each one emitted, so the time can grow with the square of
// the triangle count. For (0,1,2) and (2,1,3) on an empty cache, the second triangle scores 3 and
// the totals are 4 misses and 2 hits.
template<bool kFriendly, class T, int kSize>
void OrderTriangles(FifoCache<T, kSize>& cache, T* out, uint32_t vertexCount, const T* in, uint32_t triangleCount)
{
    for (uint32_t i = 0; i < 3 * triangleCount; ++i)
        if (in[i] >= vertexCount)
        {
            std::copy(in, in + 3 * triangleCount, out);
            return;
        }
    // One flag per vertex mirrors the cache's contents. The flags start at zero, so the cache
    // passed in must be empty too.
    std::vector<uint8_t> inCache(vertexCount, 0);
    std::vector<uint8_t> emitted(triangleCount, 0);
    for (uint32_t done = 0; done < triangleCount; ++done)
    {
        uint32_t chosen = triangleCount;
        // Scores run from 1 to 4, so starting at 0 or 5 guarantees that the first remaining
        // triangle is accepted and chosen is always a valid index.
        int chosenScore = kFriendly ? 0 : 5;
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            if (emitted[t])
                continue;
            const T* v = in + 3 * t;
            const int score = 1 + inCache[v[0]] + inCache[v[1]] + inCache[v[2]];
            if (kFriendly ? score > chosenScore : score <= chosenScore)
            {
                chosen = t;
                chosenScore = score;
                if (score == (kFriendly ? 4 : 1))
                    break;
            }
        }
        emitted[chosen] = 1;
        const T* v = in + 3 * chosen;
        for (int k = 0; k < 3; ++k)
        {
            out[3 * done + k] = v[k];
            // A hit does not move the vertex back in the queue; only misses push entries out.
            if (inCache[v[k]])
                ++cache.m_Hits;
            else
            {
                cache.AddToCache(v[k], inCache.data());
                ++cache.m_Misses;
            }
        }
    }
}

// The template's body is visible only here, so each index type and cache size used elsewhere needs
// its own instantiation.
template void OrderTriangles<true>(FifoCache<unsigned int, 16>&, unsigned int*, uint32_t, const unsigned int*, uint32_t);
template void OrderTriangles<false>(FifoCache<unsigned int, 16>&, unsigned int*, uint32_t, const unsigned int*, uint32_t);
} // namespace VertexCacheDetail

namespace
{
bool IsTriangleTopology(int topology)
{
    return topology == kPrimitiveTriangles || topology == kPrimitiveTriangleStrip || topology == kPrimitiveQuads;
}

template<bool kFriendly>
void ReorderIndexBuffers(Mesh& mesh)
{
    std::vector<uint32_t> triangles, ordered;
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        if (!IsTriangleTopology(mesh.GetSubMesh(s).topology))
            continue;
        mesh.GetTriangles(triangles, s);
        ordered.resize(triangles.size());
        const uint32_t count = (uint32_t)(triangles.size() / 3);
        // A new cache for every sub-mesh meets the empty-cache requirement of OrderTriangles.
        if (kFriendly)
            VertexCacheOptimizer<unsigned int, 16>().OptimizeTriangles(ordered.data(), mesh.GetVertexCount(),
                                                                        triangles.data(), count);
        else
            VertexCacheDeOptimizer<unsigned int, 16>().DeOptimizeTriangles(ordered.data(), mesh.GetVertexCount(),
                                                                            triangles.data(), count);
        mesh.SetIndices(ordered.data(), (uint32_t)ordered.size(), s, kPrimitiveTriangles, true);
    }
}
} // namespace

void OptimizeIndexBuffers(Mesh& mesh)
{
    ReorderIndexBuffers<true>(mesh);
}

void DeOptimizeIndexBuffers(Mesh& mesh)
{
    ReorderIndexBuffers<false>(mesh);
}

bool CompareBlendShapeVertexIndex(const BlendShapeVertex& a, const BlendShapeVertex& b)
{
    return a.index < b.index;
}

void OptimizeReorderVertexBuffer(Mesh& mesh)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    const size_t subMeshCount = mesh.GetSubMeshCount();
    // Every list first: an index past the vertices leaves the mesh untouched.
    std::vector<std::vector<uint32_t>> lists(subMeshCount);
    std::vector<int> topologies(subMeshCount);
    for (uint32_t s = 0; s < subMeshCount; ++s)
    {
        const int topology = mesh.GetSubMesh(s).topology;
        // GetTriangles delivers strips and quads as separate triangles, so the topology written
        // back must be the triangle list.
        topologies[s] = IsTriangleTopology(topology) ? (int)kPrimitiveTriangles : topology;
        if (IsTriangleTopology(topology))
            mesh.GetTriangles(lists[s], s);
        else
            mesh.GetIndices(lists[s], s);
        for (uint32_t index : lists[s])
            if (index >= vertexCount)
                return;
    }

    // 0xFFFFFFFF means not yet used. The list 5, 2, 5, 7 becomes 0, 1, 0, 2, with newToOld
    // starting 5, 2, 7 and next ending at 3.
    std::vector<uint32_t> oldToNew(vertexCount, 0xFFFFFFFFu), newToOld(vertexCount, 0xFFFFFFFFu);
    uint32_t next = 0;
    for (std::vector<uint32_t>& list : lists)
        for (uint32_t& index : list)
        {
            if (oldToNew[index] == 0xFFFFFFFFu)
            {
                oldToNew[index] = next;
                newToOld[next++] = index;
            }
            index = oldToNew[index];
        }

    // Must come before the reference below is taken, as it can replace the record.
    mesh.UnshareMeshData();
    SharedMeshData& shared = *mesh.m_SharedMeshData;
    dynamic_array<BoneInfluence> skin;
    skin.swap(shared.m_Skinning.m_Skin);
    // The new indices are all below next, which never exceeds the old vertex count, so they are
    // valid both before and after the vertices are remapped.
    for (uint32_t s = 0; s < subMeshCount; ++s)
        mesh.SetIndices(lists[s].data(), (uint32_t)lists[s].size(), s, topologies[s], false);
    RemapVertexDataChannels(newToOld.data(), next, shared.m_VertexData);
    if (!skin.empty())
    {
        shared.m_Skinning.m_Skin.resize_uninitialized(next);
        for (uint32_t i = 0; i < next; ++i)
            shared.m_Skinning.m_Skin[i] = skin[newToOld[i]];
    }
    mesh.ClearSkinCache();

    BlendShapeData& shapes = mesh.m_Shapes;
    // Entries for unused vertices also become 0xFFFFFFFF here, because oldToNew was never filled
    // for them.
    for (BlendShapeVertex& v : shapes.vertices)
        v.index = v.index < vertexCount ? oldToNew[v.index] : 0xFFFFFFFFu;
    for (size_t k = 0; k < shapes.shapes.size(); ++k)
    {
        BlendShape& shape = shapes.shapes[k];
        if (shape.vertexCount == 0 || (size_t)shape.firstVertex + shape.vertexCount > shapes.vertices.size())
            continue;
        BlendShapeVertex* first = shapes.vertices.data() + shape.firstVertex;
        // Sorting puts the dropped entries last, so one erase removes them.
        std::sort(first, first + shape.vertexCount, CompareBlendShapeVertexIndex);
        if (first[shape.vertexCount - 1].index != 0xFFFFFFFFu)
            continue;
        uint32_t kept = shape.vertexCount;
        while (kept > 0 && first[kept - 1].index == 0xFFFFFFFFu)
            --kept;
        const uint32_t dropped = shape.vertexCount - kept;
        shapes.vertices.erase(shapes.vertices.begin() + shape.firstVertex + kept,
                              shapes.vertices.begin() + shape.firstVertex + shape.vertexCount);
        const uint32_t start = shape.firstVertex;
        shape.vertexCount = kept;
        // Closes the gap for later ranges: if a shape at 0 shrinks from 4 entries to 3, the one
        // starting at 4 now starts at 3.
        for (BlendShape& other : shapes.shapes)
            if (other.firstVertex > start)
                other.firstVertex -= dropped;
    }

    // Vertex ranges depend on the new numbering, and bounds on the vertices that remain, so both
    // are recomputed last.
    for (uint32_t s = 0; s < subMeshCount; ++s)
        mesh.UpdateSubMeshVertexRange(s);
    mesh.RecalculateBounds();
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
}
