#pragma once
// What the line and trail renderers share beyond the strip builder: their reference-counted point
// arrays, the per-camera scheduling of their geometry jobs into one dynamic-buffer chunk, and the
// render nodes that draw the recorded range of that chunk.
#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Sprites/Lines/LineBuilder.h"

class Camera;
class ChannelAssigns;
class Renderer;
class RenderNodeQueue;
struct DeprecatedSourceData;
struct RenderMultipleData;

// A point array geometry jobs may hold while the component goes on changing it: every writer unshares
// it first. The count changes atomically with full barriers.
template<class T>
struct SharedLinePoints
{
    std::atomic<int> refCount;
    MemLabelIdentifier label;
    dynamic_array<T> points;

    explicit SharedLinePoints(MemLabelIdentifier inLabel) : refCount(1), label(inLabel), points(inLabel) {}

    static SharedLinePoints* Create(MemLabelIdentifier label) { return OSTRA_NEW(SharedLinePoints, label)(label); }
    void AddRef() { refCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release()
    {
        if (refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            OSTRA_DELETE(this, label);
    }
    // The same object when it is not shared, else a private copy (the shared one loses a reference).
    static SharedLinePoints* Unshare(SharedLinePoints* shared)
    {
        if (shared->refCount.load(std::memory_order_seq_cst) == 1)
            return shared;
        SharedLinePoints* copy = Create(shared->label);
        copy->points.assign(shared->points.begin(), shared->points.end());
        shared->Release();
        return copy;
    }
};

// The geometry a renderer built last and the camera state it was built for.
struct LineGeometryCache
{
    DynamicVBOChunkHandle chunk;
    uint32_t vertexOffset = 0; // bytes into the chunk
    uint32_t vertexCount = 0;  // as built, whatever the points became since
    Matrix4x4f viewMatrix;
    Matrix4x4f worldToClipMatrix;
    uint32_t cullingMask = 0;

    LineGeometryCache()
    {
        viewMatrix.SetIdentity();
        worldToClipMatrix.SetIdentity();
    }
};

// One camera's geometry jobs for the visible renderers of one type: a renderer whose cache already
// holds this camera state is skipped, the others get a job each, all written into one chunk.
class LineJobBatch
{
public:
    LineJobBatch(const Camera* camera, const Matrix4x4f& viewMatrix);
    ~LineJobBatch();

    const Matrix4x4f& GetViewMatrix() const { return m_ViewMatrix; }
    const Matrix4x4f& GetInverseViewMatrix() const { return m_InverseViewMatrix; }
    // True when the cache holds geometry of this frame built for an identical camera.
    bool IsBuilt(const LineGeometryCache& cache) const;
    // A job's parameters: the renderer's widths and colours (and colour table) with this camera's matrices.
    void CopyParameters(const LineParameters& source, bool useColorTable, LineParameters& out) const;
    // Records a job (its first member the scheduler's GeometryJobData) writing vertexCount vertices.
    void Add(GeometryJobData* job, uint32_t vertexCount, LineGeometryCache& cache);
    // Schedules every recorded job as a triangle strip and gives each cache the one chunk.
    void Schedule(GeometryJobFunc* function);

private:
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_InverseViewMatrix;
    Matrix4x4f m_WorldToClip;
    uint32_t m_CullingMask;
    UniqueSmallID m_Fence;
    uint32_t m_RunningOffset;
    dynamic_array<GeometryJobInstruction> m_Instructions;
    dynamic_array<LineGeometryCache*> m_Targets;
    bool m_Scheduled;
};

// A geometry job's memory (job temporaries, 16-byte aligned), freed by FreeLineJob.
void* AllocateLineJob(size_t bytes);
void FreeLineJob(void* job);

// A job of type Job (its first member the GeometryJobData, its last a one-point buffer) with room
// for `points` points; null when there is no memory.
template<class Job>
Job* NewLineJob(size_t points)
{
    void* memory = AllocateLineJob(sizeof(Job) + sizeof(Vector3f) * points);
    if (memory == nullptr)
        return nullptr;
    Job* job = new (memory) Job();
    job->output = GeometryJobData();
    return job;
}

template<class Job>
void DeleteLineJob(Job* job)
{
    job->~Job();
    FreeLineJob(job);
}

// The node of a line or trail renderer drawing the cached range; -1 (no node) with no vertices.
int AddLineRenderNode(const LineGeometryCache& cache, RenderNodeQueue& queue, const DeprecatedSourceData& source);
