#include "Runtime/UI/CanvasGeometry.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"

namespace UI
{
namespace
{
static_assert(sizeof(UIVertex) == 60, "the UI vertex is 60 bytes");

struct SortingJobData
{
    CombinedUIRecord* combined;
    float normalizedGridSize;
    int32_t minCellSize;
};

struct PrepareBatchesJobData
{
    ColorRGBA32 canvasColor;
    CombinedUIRecord* combined;
    Batches* batches;
};

struct UIGeometryJobData
{
    GeometryJobData header; // first: the device hands this back
    JobFence batchFence;
    CombinedUIRecord* combined;
    bool linear;
};

void SortForBatchingJob(void* userData)
{
    SortingJobData* job = static_cast<SortingJobData*>(userData);
    CombinedUIRecord& combined = *job->combined;
    combined.recordCount = (uint32_t)combined.expanded.records.size();
    combined.sorted = static_cast<RenderableUIInstruction*>(OSTRA_MALLOC_ALIGNED(
        kMemTempJobAlloc, sizeof(RenderableUIInstruction) * (combined.recordCount + 1), 16));
    const int32_t cellSize = CalculateSortCellSize(combined.expanded.bounds, job->normalizedGridSize, job->minCellSize);
    SortForBatching(combined.expanded.records.data(), combined.recordCount, combined.sorted, cellSize);
    // The sorted copies now hold the expansion's references.
    combined.expanded.records.clear();
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

void PrepareBatchesJob(void* userData)
{
    PrepareBatchesJobData* job = static_cast<PrepareBatchesJobData*>(userData);
    CombinedUIRecord& combined = *job->combined;
    combined.geometry = static_cast<TransformGeometryInstruction*>(OSTRA_MALLOC_ALIGNED(
        kMemTempJobAlloc, sizeof(TransformGeometryInstruction) * (combined.recordCount + 1), 16));
    PrepareBatches(*job->batches, combined.sorted, combined.geometry, combined.recordCount, ColorRGBAf(job->canvasColor));
    // The geometry job gives back the references of what it draws; a record passed over gives its
    // own back here.
    for (uint32_t i = 0; i < combined.recordCount; ++i)
        if (!combined.geometry[i].render && combined.sorted[i].renderable && combined.sorted[i].meshData != nullptr)
            combined.sorted[i].meshData->Release(kMemVertexData);
    OSTRA_FREE(kMemTempJobAlloc, combined.sorted);
    combined.sorted = nullptr;
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

void FreeCombinedRecord(CombinedUIRecord* combined)
{
    if (combined->geometry != nullptr)
    {
        for (uint32_t i = 0; i < combined->recordCount; ++i)
            if (combined->geometry[i].render && combined->geometry[i].meshData != nullptr)
                combined->geometry[i].meshData->Release(kMemVertexData);
        OSTRA_FREE(kMemTempJobAlloc, combined->geometry);
    }
    OSTRA_DELETE(combined, kMemTempJobAlloc);
}

void UIGeometryJob(GeometryJobData* header)
{
    UIGeometryJobData* job = reinterpret_cast<UIGeometryJobData*>(header);
    SyncFence(job->batchFence);
    CombinedUIRecord* combined = job->combined;
    if (header->vertexData != nullptr && header->indexData != nullptr && combined->geometry != nullptr)
        WriteUIGeometry(combined->geometry, combined->recordCount, job->linear, static_cast<UIVertex*>(header->vertexData),
                        header->vertexAmount / sizeof(UIVertex), static_cast<uint16_t*>(header->indexData),
                        header->indexAmount / sizeof(uint16_t));
    FreeCombinedRecord(combined);
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

// The first source vertex's bytes of a float channel of at least minDimension components; null when
// the mesh lacks it (or the element's vertices lie outside the mesh), which gives the default.
const uint8_t* ChannelData(const VertexDataInfo& data, int channel, int minDimension, bool inside, uint32_t firstVertex)
{
    const ChannelInfo& c = data.GetChannel(channel);
    if (!inside || data.GetDataPtr() == nullptr || c.dimension < minDimension || c.format != kVertexFormatFloat32)
        return nullptr;
    const StreamInfo& stream = data.GetStream(c.stream);
    return data.GetDataPtr() + stream.offset + c.offset + (size_t)firstVertex * stream.stride;
}

void PrepareBuffer(GfxDevice& device, SharedGfxBuffer*& holder, bool index, uint32_t bytes)
{
    if (holder == nullptr)
        holder = SharedGfxBuffer::Create(index ? device.CreateIndexBuffer() : device.CreateVertexBuffer());
    else
        holder = SharedGfxBuffer::Unshare(holder);
    GfxBuffer* buffer = holder->GetBuffer();
    if (buffer != nullptr && buffer->GetBufferSize() < bytes)
        device.UpdateBuffer(buffer, 1, 0, bytes, nullptr, 0);
}
} // namespace

void PrepareOutput(Batches& batches, uint32_t vertexCapacity, uint32_t indexCapacity)
{
    if (batches.vertexDeclaration == nullptr)
    {
        VertexChannelsInfo channels;
        batches.vertexStride =
            BuildSingleStreamChannelInfo(kUIVertexChannelMask, VertexLayouts::kVertexChannelsDefault, channels.channels);
        if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
            batches.vertexDeclaration = manager->GetMeshVertexFormat(channels)->GetVertexDeclaration(kUIVertexChannelMask);
    }
    GfxDevice& device = GetGfxDevice();
    PrepareBuffer(device, batches.vertexBuffer, false, (uint32_t)sizeof(UIVertex) * vertexCapacity);
    PrepareBuffer(device, batches.indexBuffer, true, (uint32_t)sizeof(uint16_t) * indexCapacity);
}

void ScheduleUIJobsForInstructions(Batches& batches, uint32_t count, const UIInstruction* instructions, float alpha,
                                   uint32_t vertexCapacity, uint32_t indexCapacity, const CanvasJobData& jobData)
{
    GfxDevice& device = GetGfxDevice();
    SyncFence(batches.fence);
    if (batches.geometryJobFence != 0)
        device.PutGeometryJobFence(batches.geometryJobFence);
    batches.geometryJobFence = 0;
    batches.ResetBatches();
    PrepareOutput(batches, vertexCapacity, indexCapacity);
    if (count == 0 || vertexCapacity == 0 || indexCapacity == 0)
        return;

    ColorRGBA32 canvasColor(255, 255, 255, 255);
    canvasColor.a = (uint8_t)(int)(alpha * 255.0f + 0.5f);

    CombinedUIRecord* combined = OSTRA_NEW(CombinedUIRecord, kMemTempJobAlloc)();
    ExpandInstructions(instructions, count, jobData.cullEmptyBoxes != 0, combined->expanded);

    SortingJobData* sorting = OSTRA_NEW(SortingJobData, kMemTempJobAlloc)();
    sorting->combined = combined;
    sorting->normalizedGridSize = jobData.sortingGridNormalizedSize;
    sorting->minCellSize = jobData.minCellSize;
    JobFence sortFence;
    ScheduleJobInternal(sortFence, &SortForBatchingJob, sorting);

    PrepareBatchesJobData* prepare = OSTRA_NEW(PrepareBatchesJobData, kMemTempJobAlloc)();
    prepare->canvasColor = canvasColor;
    prepare->combined = combined;
    prepare->batches = &batches;
    ScheduleJobDependsInternal(batches.fence, &PrepareBatchesJob, prepare, sortFence);

    UIGeometryJobData* geometry = OSTRA_NEW(UIGeometryJobData, kMemTempJobAlloc)();
    geometry->batchFence = batches.fence;
    geometry->combined = combined;
    geometry->linear = GetActiveColorSpace() == kLinearColorSpace;
    batches.geometryJobFence = device.GetGeometryJobFenceGenerator().CreateID();
    GeometryJobInstruction instruction = GeometryJobInstruction();
    instruction.fence = batches.geometryJobFence;
    instruction.data = &geometry->header;
    instruction.dependsOn = batches.fence;
    instruction.vertexStride = sizeof(UIVertex);
    instruction.vertexBuffer = batches.vertexBuffer->GetBuffer();
    instruction.vertexBytes = (uint32_t)sizeof(UIVertex) * vertexCapacity;
    instruction.indexBuffer = batches.indexBuffer->GetBuffer();
    instruction.indexBytes = (uint32_t)sizeof(uint16_t) * indexCapacity;
    device.ScheduleGeometryJobsInternal(&UIGeometryJob, &instruction, 1);
    ClearFenceWithoutSync(sortFence);
}

uint32_t WriteUIGeometry(const TransformGeometryInstruction* geometry, uint32_t count, bool linear, UIVertex* vertices,
                         uint32_t vertexCapacity, uint16_t* indices, uint32_t indexCapacity)
{
    uint32_t written = 0;
    uint32_t writtenIndices = 0;
    for (uint32_t e = 0; e < count; ++e)
    {
        const TransformGeometryInstruction& g = geometry[e];
        if (!g.render || g.meshData == nullptr)
            continue;
        if (g.vertexCount > vertexCapacity - written || g.indexCount > indexCapacity - writtenIndices)
            break; // the canvas's counts were too small: nothing is written past the buffers
        const VertexDataInfo& source = g.meshData->m_VertexData;
        const dynamic_array<uint8_t>& sourceIndices = g.meshData->m_IndexBuffer;
        const bool verticesInside = (uint64_t)g.firstVertex + g.vertexCount <= source.GetVertexCount();
        const bool indicesInside = (uint64_t)g.firstIndexByte + 2ull * g.indexCount <= sourceIndices.size();

        const float* m = g.transform.m_Data;
        float n[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        const float columnLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (columnLength > 0.000001f && columnLength != 1.0f)
        {
            const float inverse = 1.0f / columnLength;
            for (float& v : n)
                v *= inverse;
        }
        const Vector3f defaultNormal(-n[6], -n[7], -n[8]);
        const Vector3f defaultTangent(n[0], n[1], n[2]);

        const uint8_t* position = ChannelData(source, kShaderChannelVertex, 3, verticesInside, g.firstVertex);
        const uint8_t* normal = ChannelData(source, kShaderChannelNormal, 3, verticesInside, g.firstVertex);
        const uint8_t* uv0 = ChannelData(source, kShaderChannelTexCoord0, 2, verticesInside, g.firstVertex);
        const uint8_t* uv1 = ChannelData(source, kShaderChannelTexCoord1, 2, verticesInside, g.firstVertex);
        const uint8_t* tangent = ChannelData(source, kShaderChannelTangent, 4, verticesInside, g.firstVertex);
        const uint8_t* color = nullptr;
        bool colorIsFloat = false;
        const ChannelInfo& colorChannel = source.GetChannel(kShaderChannelColor);
        if (verticesInside && source.GetDataPtr() != nullptr && colorChannel.dimension == 4 &&
            (colorChannel.format == kVertexFormatUNorm8 || colorChannel.format == kVertexFormatFloat32))
        {
            color = source.GetDataPtr() + source.GetStream(colorChannel.stream).offset + colorChannel.offset +
                    (size_t)g.firstVertex * source.GetStream(colorChannel.stream).stride;
            colorIsFloat = colorChannel.format == kVertexFormatFloat32;
        }
        const auto strideOf = [&source](int channel) {
            return (size_t)source.GetStream(source.GetChannel(channel).stream).stride;
        };
        const size_t positionStride = position ? strideOf(kShaderChannelVertex) : 0;
        const size_t normalStride = normal ? strideOf(kShaderChannelNormal) : 0;
        const size_t uv0Stride = uv0 ? strideOf(kShaderChannelTexCoord0) : 0;
        const size_t uv1Stride = uv1 ? strideOf(kShaderChannelTexCoord1) : 0;
        const size_t tangentStride = tangent ? strideOf(kShaderChannelTangent) : 0;
        const size_t colorStride = color ? strideOf(kShaderChannelColor) : 0;
        // Without vertex colours every vertex gets the tint of white.
        const ColorRGBA32 plainColor(g.color);
        // Bytes times the tint over 255: one multiply per channel in the gamma-space path.
        const float byteTint[4] = {g.color.r / 255.0f, g.color.g / 255.0f, g.color.b / 255.0f, g.color.a / 255.0f};

        UIVertex* out = vertices + written;
        for (uint32_t v = 0; v < g.vertexCount; ++v, ++out)
        {
            float p[3] = {0, 0, 0};
            if (position)
                std::memcpy(p, position + v * positionStride, sizeof(p));
            out->position = Vector3f(m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                                     m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                                     m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
            if (normal)
            {
                float q[3];
                std::memcpy(q, normal + v * normalStride, sizeof(q));
                out->normal = Vector3f(n[0] * q[0] + n[3] * q[1] + n[6] * q[2], n[1] * q[0] + n[4] * q[1] + n[7] * q[2],
                                       n[2] * q[0] + n[5] * q[1] + n[8] * q[2]);
            }
            else
                out->normal = defaultNormal;
            if (color == nullptr)
                out->color = plainColor;
            else if (!colorIsFloat && !linear)
            {
                const uint8_t* c = color + v * colorStride;
                out->color = ColorRGBA32(NormalizedToByte(c[0] * byteTint[0]), NormalizedToByte(c[1] * byteTint[1]),
                                         NormalizedToByte(c[2] * byteTint[2]), NormalizedToByte(c[3] * byteTint[3]));
            }
            else
            {
                ColorRGBAf c;
                if (colorIsFloat)
                    std::memcpy(&c, color + v * colorStride, sizeof(c));
                else
                {
                    ColorRGBA32 bytes;
                    std::memcpy(&bytes, color + v * colorStride, sizeof(bytes));
                    c = ColorRGBAf(bytes);
                }
                if (linear)
                    c = GammaToLinearSpace(c);
                out->color = ColorRGBA32(ColorRGBAf(c.r * g.color.r, c.g * g.color.g, c.b * g.color.b, c.a * g.color.a));
            }
            if (uv0)
                std::memcpy(&out->uv0, uv0 + v * uv0Stride, sizeof(Vector2f));
            else
                out->uv0 = Vector2f(0, 0);
            if (uv1)
                std::memcpy(&out->uv1, uv1 + v * uv1Stride, sizeof(Vector2f));
            else
                out->uv1 = Vector2f(0, 0);
            if (tangent)
            {
                float t[4];
                std::memcpy(t, tangent + v * tangentStride, sizeof(t));
                out->tangent = Vector4f(n[0] * t[0] + n[3] * t[1] + n[6] * t[2], n[1] * t[0] + n[4] * t[1] + n[7] * t[2],
                                        n[2] * t[0] + n[5] * t[1] + n[8] * t[2], t[3]);
            }
            else
                out->tangent = Vector4f(defaultTangent, -1.0f);
        }

        // Indices count from the sub-batch's base vertex. One that leaves its own vertex range
        // would draw another element's or unwritten vertices: it collapses onto the first vertex.
        const uint16_t offset = (uint16_t)(written - g.firstVertex - g.baseVertex);
        const uint16_t firstOwn = (uint16_t)(written - g.baseVertex);
        uint16_t* outIndex = indices + writtenIndices;
        for (uint32_t k = 0; k < g.indexCount; ++k)
        {
            uint16_t value = 0;
            if (indicesInside)
                std::memcpy(&value, sourceIndices.data() + g.firstIndexByte + 2 * k, sizeof(value));
            const bool own = indicesInside && value >= g.firstVertex && value < (uint64_t)g.firstVertex + g.vertexCount;
            outIndex[k] = own ? (uint16_t)(value + offset) : firstOwn;
        }
        written += g.vertexCount;
        writtenIndices += g.indexCount;
    }
    return written;
}
} // namespace UI
