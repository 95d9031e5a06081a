/*
 * Pairs each geometry job with the device memory it fills. A caller describes the work in
 * instructions and schedules them; the task found through the fence's index then remembers which
 * buffers or chunk are open until the fence is put or the frame ends.
 */
#pragma once
// Geometry filled by jobs into memory the device hands out, finished when its fence is put.
#include <cstdint>
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

// Filled in by the schedule methods and read by the job, so it has to outlive the job. Either
// pointer can be null, which the job must check before writing.
struct GeometryJobData
{
    void* vertexData;
    void* indexData;
    uint32_t vertexAmount; // bytes for mapped buffers, a count for dynamic-VBO jobs
    uint32_t indexAmount;
};

typedef void GeometryJobFunc(GeometryJobData* data);

struct GeometryJobInstruction
{
    UniqueSmallID fence; // low 24 bits: the task index
    GeometryJobData* data;
    JobFence dependsOn;
    uint32_t vertexStride;
    uint32_t vertexCount;
    uint32_t indexCount;
    GfxBuffer* vertexBuffer;
    uint32_t vertexOffset;
    uint32_t vertexBytes;
    GfxBuffer* indexBuffer;
    uint32_t indexOffset;
    uint32_t indexBytes;
};

class GeometryJobTasks
{
public:
    // A non-null mapped buffer or a non-zero chunk count means something is still to be closed.
    struct GeometryJobTask
    {
        GfxBuffer* mappedVertexBuffer = nullptr;
        GfxBuffer* mappedIndexBuffer = nullptr;
        uint32_t mappedVertexBytes = 0;
        uint32_t mappedIndexBytes = 0;
        JobFence fence;
        uint32_t chunkVertexCount = 0;
        uint32_t chunkIndexCount = 0;
    };

    GeometryJobTasks();
    void ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc* job, const GeometryJobInstruction* instructions,
                              unsigned count, bool useRealBuffers);
    void ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFunc* job, GeometryJobInstruction* instructions,
                                        unsigned count, GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle);
    void PutGeometryJobFence(GfxDevice& device, uint32_t taskIndex);
    void EndGeometryJobFrame(GfxDevice& device);
    // Strict order, larger amounts first; equal amounts compare false both ways, as std::sort
    // requires.
    static bool CompareJobs(const GeometryJobInstruction& a, const GeometryJobInstruction& b)
    {
        return a.data->vertexAmount > b.data->vertexAmount;
    }
    size_t GetTaskCount() const { return m_Tasks.size(); }
    const GeometryJobTask& GetTask(size_t i) const { return m_Tasks[i]; }

private:
    GeometryJobTask& TaskFor(uint32_t index);

    dynamic_array<GeometryJobTask> m_Tasks;
    DynamicVBOChunkHandle m_CurrentChunk;
};
