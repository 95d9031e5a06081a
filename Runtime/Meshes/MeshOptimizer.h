#pragma once
// Orders a mesh's data for the post-transform vertex cache: triangles so that consecutive ones
// reuse recently transformed vertices (or, for measuring, so that they reuse none), and vertices
// in the order the triangles first use them. Runs on the caller's thread over the CPU-side data.
#include <cstdint>
#include <cstring>

class Mesh;

namespace VertexCacheDetail
{
// First-in-first-out cache of kSize vertices; -1 is an empty entry.
template<class T, int kSize>
struct FifoCache
{
    int32_t m_Cache[kSize];
    int m_CacheSize = kSize;
    int m_Misses = 0;
    int m_Hits = 0;

    FifoCache()
    {
        for (int i = 0; i < kSize; ++i)
            m_Cache[i] = -1;
    }
    void AddToCache(T vertex, uint8_t* inCache)
    {
        if (m_Cache[0] != -1)
            inCache[m_Cache[0]] = 0;
        memmove(m_Cache, m_Cache + 1, (kSize - 1) * sizeof(int32_t));
        m_Cache[kSize - 1] = (int32_t)vertex;
        inCache[vertex] = 1;
    }
};

// Emits every triangle once, choosing each next one by its score (1 + its corners in the cache);
// `kFriendly` picks the highest (4 at once), otherwise the lowest (1 at once, the last one scanned
// among equals). An index at or past vertexCount leaves the order as it was.
template<bool kFriendly, class T, int kSize>
void OrderTriangles(FifoCache<T, kSize>& cache, T* out, uint32_t vertexCount, const T* in, uint32_t triangleCount);
} // namespace VertexCacheDetail

template<class T, int kSize>
class VertexCacheOptimizer : public VertexCacheDetail::FifoCache<T, kSize>
{
public:
    void OptimizeTriangles(T* out, uint32_t vertexCount, const T* in, uint32_t triangleCount)
    {
        VertexCacheDetail::OrderTriangles<true>(*this, out, vertexCount, in, triangleCount);
    }
};

template<class T, int kSize>
class VertexCacheDeOptimizer : public VertexCacheDetail::FifoCache<T, kSize>
{
public:
    void DeOptimizeTriangles(T* out, uint32_t vertexCount, const T* in, uint32_t triangleCount)
    {
        VertexCacheDetail::OrderTriangles<false>(*this, out, vertexCount, in, triangleCount);
    }
};

// Triangle sub-meshes (strips and quads become lists) are reordered independently; line and point
// sub-meshes are left as they are.
void OptimizeIndexBuffers(Mesh& mesh);
void DeOptimizeIndexBuffers(Mesh& mesh);
// Renumbers vertices in first-use order and drops unused ones, with their skin weights and
// blend-shape entries. Triangle sub-meshes become lists; line and point ones keep their topology.
void OptimizeReorderVertexBuffer(Mesh& mesh);
