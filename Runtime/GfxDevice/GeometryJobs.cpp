/*
 * Runs caller-supplied jobs that write geometry into device memory, and closes that memory once
 * they are done. The two schedule methods differ in where the memory comes from: mapped ranges of
 * the caller's own buffers, or one dynamic-VBO chunk split between the instructions. Both note
 * what they opened in a task picked by the fence's index bits. PutGeometryJobFence reads that note
 * to wait for the job, then ends the buffer writes or releases the chunk.
 */
#include "Runtime/GfxDevice/GeometryJobs.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Euclid's algorithm: (12, 16) becomes (16, 12), (12, 4), (4, 0) and yields 4.
uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b)
{
    while (b != 0)
    {
        const uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

uint32_t LeastCommonMultiple(uint32_t a, uint32_t b)
{
    // A zero stride sets no constraint, so the other value wins; this lets a caller fold from a
    // start of 0.
    if (a == 0 || b == 0)
        return a == 0 ? b : a;
    // Dividing first keeps the intermediate value small: 12 and 16 give 12 / 4 * 16 = 48.
    return a / GreatestCommonDivisor(a, b) * b;
}

uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    // A multiple of 0 leaves the value alone; otherwise 36 with 16 gives 51 / 16 * 16 = 48.
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

struct DynamicVBOJobGroup
{
    GeometryJobFunc* job;
    GeometryJobInstruction* instructions;
};

// The job system calls a function of one untyped argument; calling the typed job through a cast
// pointer would be undefined, so each job goes through this call record.
struct GeometryJobCall
{
    GeometryJobFunc* job;
    GeometryJobData* data;
};

void RunGeometryJobCall(void* userData)
{
    GeometryJobCall* call = static_cast<GeometryJobCall*>(userData);
    // Both fields are copied out because the record is deleted before the job runs.
    GeometryJobFunc* job = call->job;
    GeometryJobData* data = call->data;
    OSTRA_DELETE(call, kMemTempJobAlloc);
    job(data);
}

void RunDynamicVBOJob(void* userData, unsigned index)
{
    DynamicVBOJobGroup* group = (DynamicVBOJobGroup*)userData;
    group->job(group->instructions[index].data);
}
} // namespace

GeometryJobTasks::GeometryJobTasks() : m_Tasks(kMemGfxDevice) {}

GeometryJobTasks::GeometryJobTask& GeometryJobTasks::TaskFor(uint32_t index)
{
    // A task is made on first use of its index, together with any gap below it. Growth can move
    // the array, so a returned reference holds only until then.
    if (index >= m_Tasks.size())
    {
        const size_t oldSize = m_Tasks.size();
        m_Tasks.resize_uninitialized((size_t)index + 1, true);
        // The new slots are raw memory and need a default task before their fields are read.
        for (size_t i = oldSize; i < m_Tasks.size(); ++i)
            m_Tasks[i] = GeometryJobTask();
    }
    return m_Tasks[index];
}

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc* job, const GeometryJobInstruction* instructions,
                                            unsigned count, bool useRealBuffers)
{
    JobBatchDispatcher dispatcher(kNormalJobPriority, 64);
    // With room for 128 tasks, indices below 128 do not move the array during the loop.
    if (m_Tasks.capacity() < 128)
        m_Tasks.reserve(128);
    for (unsigned i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& in = instructions[i];
        GeometryJobTask& task = TaskFor(in.fence & UniqueIDGenerator::kIndexMask);
        GeometryJobData* data = in.data;
        // Cleared first, so the job finds null for a stream that has no buffer or could not be
        // mapped.
        data->vertexData = data->indexData = nullptr;
        data->vertexAmount = in.vertexBytes;
        data->indexAmount = in.indexBytes;
        if (in.vertexBuffer)
        {
            data->vertexData = device.BeginBufferWrite(in.vertexBuffer, in.vertexOffset, in.vertexBytes);
            if (data->vertexData)
            {
                task.mappedVertexBuffer = in.vertexBuffer;
                task.mappedVertexBytes = in.vertexBytes;
            }
        }
        if (in.indexBuffer)
        {
            data->indexData = device.BeginBufferWrite(in.indexBuffer, in.indexOffset, in.indexBytes);
            if (data->indexData)
            {
                task.mappedIndexBuffer = in.indexBuffer;
                task.mappedIndexBytes = in.indexBytes;
            }
        }
        GeometryJobCall* call = OSTRA_NEW(GeometryJobCall, kMemTempJobAlloc)();
        call->job = job;
        call->data = data;
        dispatcher.ScheduleJobDependsInternal(task.fence, &RunGeometryJobCall, call, in.dependsOn);
    }
}

void GeometryJobTasks::ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFunc* job, GeometryJobInstruction* instructions,
                                                      unsigned count, GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    if (count == 0)
        return;
    uint32_t stride = 0;
    // The chunk has a single stride while instructions may differ, so it takes their common
    // multiple.
    for (unsigned i = 0; i < count; ++i)
        stride = LeastCommonMultiple(stride, instructions[i].vertexStride);
    uint64_t position = 0;
    uint32_t totalIndices = 0;
    // Dry run of the layout handed out below: three 12-byte vertices end at 36, a 16-byte stride
    // then starts at 48, and two of those end at 80.
    for (unsigned i = 0; i < count; ++i)
    {
        position = RoundUp((uint32_t)position, instructions[i].vertexStride);
        position += (uint64_t)instructions[i].vertexCount * instructions[i].vertexStride;
        totalIndices += instructions[i].indexCount;
    }
    // Rounded up to whole chunk vertices: 80 bytes at stride 48 give 127 / 48 = 2.
    const uint32_t chunkVertices = stride ? (uint32_t)((position + stride - 1) / stride) : 0;

    uint8_t* vertexBase = nullptr;
    uint16_t* indexBase = nullptr;
    // The first instruction's task stands for the whole group, so putting that fence releases the
    // chunk.
    GeometryJobTask& task = TaskFor(instructions[0].fence & UniqueIDGenerator::kIndexMask);
    if (chunkVertices != 0 || totalIndices != 0)
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        if (vbo.GetChunk(stride, chunkVertices, totalIndices, primitive, handle))
        {
            vertexBase = (uint8_t*)handle->vbPtr;
            indexBase = (uint16_t*)handle->ibPtr;
            task.chunkVertexCount = chunkVertices;
            task.chunkIndexCount = totalIndices;
        }
        m_CurrentChunk = *handle;
    }

    uint32_t bytePosition = 0;
    uint32_t indexOffset = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        GeometryJobInstruction& in = instructions[i];
        // Has to advance as the sizing loop did, or blocks would run past the chunk's end.
        bytePosition = RoundUp(bytePosition, in.vertexStride);
        GeometryJobData* data = in.data;
        data->vertexData = (vertexBase && in.vertexCount) ? vertexBase + bytePosition : nullptr;
        data->indexData = (indexBase && in.indexCount) ? indexBase + indexOffset : nullptr;
        data->vertexAmount = in.vertexCount;
        data->indexAmount = in.indexCount;
        bytePosition += in.vertexCount * in.vertexStride;
        indexOffset += in.indexCount;
    }
    DynamicVBOJobGroup group = {job, instructions};
    // The job system runs the group before this returns, so the group may live on the stack.
    ScheduleJobForEachInternal(task.fence, RunDynamicVBOJob, &group, count, nullptr, kNormalJobPriority);
}

void GeometryJobTasks::PutGeometryJobFence(GfxDevice& device, uint32_t taskIndex)
{
    if (taskIndex >= m_Tasks.size())
        return;
    GeometryJobTask& task = m_Tasks[taskIndex];
    if (task.mappedVertexBuffer || task.mappedIndexBuffer)
    {
        // The job writes into the mapped memory, so it must finish before the write is ended.
        SyncFence(task.fence);
        if (task.mappedVertexBuffer)
            device.EndBufferWrite(task.mappedVertexBuffer, task.mappedVertexBytes);
        if (task.mappedIndexBuffer)
            device.EndBufferWrite(task.mappedIndexBuffer, task.mappedIndexBytes);
        // Cleared so that a later put does not end the same write twice.
        task.mappedVertexBuffer = task.mappedIndexBuffer = nullptr;
    }
    else if (task.chunkVertexCount || task.chunkIndexCount)
    {
        SyncFence(task.fence);
        DynamicVBO& vbo = device.GetDynamicVBO();
        if (vbo.IsHandleValid(m_CurrentChunk))
        {
            vbo.ReleaseChunk(m_CurrentChunk, task.chunkVertexCount, task.chunkIndexCount);
            m_CurrentChunk = DynamicVBOChunkHandle();
        }
        task.chunkVertexCount = task.chunkIndexCount = 0;
    }
}

void GeometryJobTasks::EndGeometryJobFrame(GfxDevice& device)
{
    for (size_t i = 0; i < m_Tasks.size(); ++i)
        PutGeometryJobFence(device, (uint32_t)i);
}
