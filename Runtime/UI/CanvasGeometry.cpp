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

bool IsFloatChannel(const VertexDataInfo& data, int channel, int minDimension)
{
    const ChannelInfo& c = data.GetChannel(channel);
    return c.dimension >= minDimension && c.format == kVertexFormatFloat32;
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
    for (uint32_t n = 0; n < count; ++n)
    {
        const TransformGeometryInstruction& g = geometry[n];
        if (!g.render || g.meshData == nullptr)
            continue;
        if (g.vertexCount > vertexCapacity - written || g.indexCount > indexCapacity - writtenIndices)
            break; // the canvas's counts were too small: nothing is written past the buffers
        const VertexDataInfo& source = g.meshData->m_VertexData;
        const dynamic_array<uint8_t>& sourceIndices = g.meshData->m_IndexBuffer;
        const bool verticesInside = (uint64_t)g.firstVertex + g.vertexCount <= source.GetVertexCount();
        const bool indicesInside = (uint64_t)g.firstIndexByte + 2ull * g.indexCount <= sourceIndices.size();

        const Matrix4x4f& m = g.transform;
        float normalMatrix[9] = {m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), m.Get(0, 1), m.Get(1, 1),
                                 m.Get(2, 1), m.Get(0, 2), m.Get(1, 2), m.Get(2, 2)};
        const float columnLength = std::sqrt(normalMatrix[0] * normalMatrix[0] + normalMatrix[1] * normalMatrix[1] +
                                             normalMatrix[2] * normalMatrix[2]);
        if (columnLength > 0.000001f)
            for (float& v : normalMatrix)
                v /= columnLength;
        const auto applyNormal = [&normalMatrix](const Vector3f& v) {
            return Vector3f(normalMatrix[0] * v.x + normalMatrix[3] * v.y + normalMatrix[6] * v.z,
                            normalMatrix[1] * v.x + normalMatrix[4] * v.y + normalMatrix[7] * v.z,
                            normalMatrix[2] * v.x + normalMatrix[5] * v.y + normalMatrix[8] * v.z);
        };

        const bool hasPosition = verticesInside && IsFloatChannel(source, kShaderChannelVertex, 3);
        const bool hasNormal = verticesInside && IsFloatChannel(source, kShaderChannelNormal, 3);
        const bool hasUV0 = verticesInside && IsFloatChannel(source, kShaderChannelTexCoord0, 2);
        const bool hasUV1 = verticesInside && IsFloatChannel(source, kShaderChannelTexCoord1, 2);
        const bool hasTangent = verticesInside && IsFloatChannel(source, kShaderChannelTangent, 4);
        const ChannelInfo& colorChannel = source.GetChannel(kShaderChannelColor);
        const bool colorBytes = verticesInside && colorChannel.dimension == 4 && colorChannel.format == kVertexFormatUNorm8;
        const bool colorFloats = verticesInside && colorChannel.dimension == 4 && colorChannel.format == kVertexFormatFloat32;
        StrideIterator<Vector3f> position = source.MakeStrideIterator<Vector3f>(kShaderChannelVertex, g.firstVertex);
        StrideIterator<Vector3f> normal = source.MakeStrideIterator<Vector3f>(kShaderChannelNormal, g.firstVertex);
        StrideIterator<Vector2f> uv0 = source.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0, g.firstVertex);
        StrideIterator<Vector2f> uv1 = source.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord1, g.firstVertex);
        StrideIterator<Vector4f> tangent = source.MakeStrideIterator<Vector4f>(kShaderChannelTangent, g.firstVertex);
        StrideIterator<ColorRGBA32> color32 = source.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor, g.firstVertex);
        StrideIterator<ColorRGBAf> colorF = source.MakeStrideIterator<ColorRGBAf>(kShaderChannelColor, g.firstVertex);
        const Vector3f defaultNormal = applyNormal(Vector3f(0, 0, -1));
        const Vector3f defaultTangent = applyNormal(Vector3f(1, 0, 0));

        UIVertex* out = vertices + written;
        for (uint32_t v = 0; v < g.vertexCount; ++v, ++out)
        {
            out->position = hasPosition ? m.MultiplyPoint3(*position) : m.MultiplyPoint3(Vector3f(0, 0, 0));
            out->normal = hasNormal ? applyNormal(*normal) : defaultNormal;
            ColorRGBAf c(1, 1, 1, 1);
            if (colorBytes)
                c = ColorRGBAf(*color32);
            else if (colorFloats)
                c = *colorF;
            if (linear)
                c = GammaToLinearSpace(c);
            out->color = ColorRGBA32(ColorRGBAf(c.r * g.color.r, c.g * g.color.g, c.b * g.color.b, c.a * g.color.a));
            out->uv0 = hasUV0 ? *uv0 : Vector2f(0, 0);
            out->uv1 = hasUV1 ? *uv1 : Vector2f(0, 0);
            if (hasTangent)
                out->tangent = Vector4f(applyNormal(Vector3f(tangent->x, tangent->y, tangent->z)), tangent->w);
            else
                out->tangent = Vector4f(defaultTangent, -1.0f);
            if (hasPosition)
                ++position;
            if (hasNormal)
                ++normal;
            if (hasUV0)
                ++uv0;
            if (hasUV1)
                ++uv1;
            if (hasTangent)
                ++tangent;
            if (colorBytes)
                ++color32;
            if (colorFloats)
                ++colorF;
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
