/*
 * Turns a canvas's instructions into batches and filled vertex and index buffers.
 * ScheduleUIJobsForInstructions prepares the buffers and expands the instructions, then schedules
 * a sort job, a batch job that depends on it and a geometry job that the device runs. One
 * CombinedUIRecord passes down this chain: a stage fills what the next one reads, and the geometry
 * job frees it. The references to mesh data move with it, from expanded records to sorted copies
 * to geometry instructions. The batch lists may be read once batches.fence is done, the buffers
 * once geometryJobFence is.
 */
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
// Position 12, normal 12, colour 4, two texture coordinates of 8 and tangent 16 make 60. The
// struct is written straight into the vertex buffer, so padding would put its fields out of step
// with the vertex declaration.
static_assert(sizeof(UIVertex) == 60, "the UI vertex is 60 bytes");

// The job deletes this block when it ends, but not the combined record, which the later jobs still
// need.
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
    // The count is kept apart from the list because the list is emptied below, while the later
    // stages still go by the count.
    combined.recordCount = (uint32_t)combined.expanded.records.size();
    // The one extra element keeps the size above zero when no record can draw.
    combined.sorted = static_cast<RenderableUIInstruction*>(OSTRA_MALLOC_ALIGNED(
        kMemTempJobAlloc, sizeof(RenderableUIInstruction) * (combined.recordCount + 1), 16));
    const int32_t cellSize = CalculateSortCellSize(combined.expanded.bounds, job->normalizedGridSize, job->minCellSize);
    SortForBatching(combined.expanded.records.data(), combined.recordCount, combined.sorted, cellSize);
    // The sorted copies now hold the expansion's references.
    combined.expanded.records.clear();
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

// Builds the batches and one geometry instruction per sorted record, with instruction i belonging
// to record i. That pairing decides who releases a mesh reference: the loop below for records that
// will not be drawn, FreeCombinedRecord for the others.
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
    // The sorted copies are finished with: what the geometry job needs has been put into
    // combined.geometry.
    OSTRA_FREE(kMemTempJobAlloc, combined.sorted);
    combined.sorted = nullptr;
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

// Skips entries without the render flag, whose references PrepareBatchesJob has already given
// back; releasing them here too would drop the count twice.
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
    // The cast relies on the header being the first member, so that both structs start at the same
    // address.
    UIGeometryJobData* job = reinterpret_cast<UIGeometryJobData*>(header);
    // combined->geometry and recordCount are filled by the earlier jobs and must not be read
    // before this wait.
    SyncFence(job->batchFence);
    CombinedUIRecord* combined = job->combined;
    // When the device supplies no memory the writing is skipped, but the record is still freed
    // below, so the mesh references are given back either way. The byte amounts become element
    // counts: 6000 bytes hold 100 vertices.
    if (header->vertexData != nullptr && header->indexData != nullptr && combined->geometry != nullptr)
        WriteUIGeometry(combined->geometry, combined->recordCount, job->linear, static_cast<UIVertex*>(header->vertexData),
                        header->vertexAmount / sizeof(UIVertex), static_cast<uint16_t*>(header->indexData),
                        header->indexAmount / sizeof(uint16_t));
    FreeCombinedRecord(combined);
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

// Absent positions and texture coordinates read as zeros from here, with a stride of 0, so that the
// vertex loop has no test for them.
alignas(16) const uint8_t kZeroChannel[16] = {};

// A channel's bytes from an element's first source vertex on, and the bytes between vertices.
struct ChannelSource
{
    const uint8_t* at;
    size_t stride;
    // With a stride of 0 every vertex reads the same bytes, which is how one default value serves
    // a whole element.
    const uint8_t* At(uint32_t vertex) const { return at + vertex * stride; }
};

// The first source vertex's bytes of a float channel of at least minDimension components and its
// stride; absent (or the element's vertices lie outside the mesh, or the mesh has no data): the
// fallback with a stride of 0, which gives the default.
inline void ResolveChannel(const VertexDataInfo& data, int channel, int minDimension, bool usable, uint32_t firstVertex,
                           const uint8_t* fallback, ChannelSource& out)
{
    const ChannelInfo& c = data.GetChannel(channel);
    if (!usable || c.dimension < minDimension || c.format != kVertexFormatFloat32)
    {
        out = ChannelSource{fallback, 0};
        return;
    }
    const StreamInfo& s = data.GetStream(c.stream);
    // With a stream offset of 0, a channel offset of 12, a stride of 32 and first vertex 10, the
    // start is byte 332; At(2) then reads byte 396.
    out = ChannelSource{data.GetDataPtr() + s.offset + c.offset + (size_t)firstVertex * s.stride, s.stride};
}

// Makes sure the holder has a buffer of at least the given size. Buffers grow but do not shrink
// here, so a canvas that lost elements keeps its larger one. No contents are passed, since the
// geometry job writes them.
void PrepareBuffer(GfxDevice& device, SharedGfxBuffer*& holder, bool index, uint32_t bytes)
{
    if (holder == nullptr)
        holder = SharedGfxBuffer::Create(index ? device.CreateIndexBuffer() : device.CreateVertexBuffer());
    else
        holder = SharedGfxBuffer::Unshare(holder);
    // Fetched after the step above, because Unshare may have put another holder in place of the
    // old one.
    GfxBuffer* buffer = holder->GetBuffer();
    if (buffer != nullptr && buffer->GetBufferSize() < bytes)
        device.UpdateBuffer(buffer, 1, 0, bytes, nullptr, 0);
}
} // namespace

void PrepareOutput(Batches& batches, uint32_t vertexCapacity, uint32_t indexCapacity)
{
    // Layout and declaration are made once and then kept. Without a format manager the declaration
    // stays null, and the next call tries again.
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

// Starts a new build of the batches. The jobs keep a pointer to `batches`, which therefore has to
// stay in place until its fence is done. Both capacities count elements, not bytes.
void ScheduleUIJobsForInstructions(Batches& batches, uint32_t count, const UIInstruction* instructions, float alpha,
                                   uint32_t vertexCapacity, uint32_t indexCapacity, const CanvasJobData& jobData)
{
    GfxDevice& device = GetGfxDevice();
    // Jobs from the previous build may still be writing these lists and buffers, so both fences
    // are settled before anything is reset or resized.
    SyncFence(batches.fence);
    if (batches.geometryJobFence != 0)
        device.PutGeometryJobFence(batches.geometryJobFence);
    batches.geometryJobFence = 0;
    batches.ResetBatches();
    PrepareOutput(batches, vertexCapacity, indexCapacity);
    // The lists were reset above, so an empty canvas ends with no batches instead of keeping its
    // old ones, and no job is scheduled.
    if (count == 0 || vertexCapacity == 0 || indexCapacity == 0)
        return;

    ColorRGBA32 canvasColor(255, 255, 255, 255);
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Alpha has to lie between 0 and 1 to
    // fit. Red, green and blue stay at 255, so the canvas itself only fades its elements.
    canvasColor.a = (uint8_t)(int)(alpha * 255.0f + 0.5f);

    CombinedUIRecord* combined = OSTRA_NEW(CombinedUIRecord, kMemTempJobAlloc)();
    // The expansion has to be complete on return, as the sort job below is given no fence for it.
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
    // The batch job waits for the sort through sortFence, and its own fence becomes the one that
    // readers of the batches wait on.
    ScheduleJobDependsInternal(batches.fence, &PrepareBatchesJob, prepare, sortFence);

    UIGeometryJobData* geometry = OSTRA_NEW(UIGeometryJobData, kMemTempJobAlloc)();
    // The job waits on its own copy, because WaitOnBatchGeneration syncs batches.fence itself,
    // possibly before this job runs.
    geometry->batchFence = batches.fence;
    geometry->combined = combined;
    // The colour space is read once here and carried along, so one value holds for the whole
    // build.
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
    // The local fence is let go without waiting: the batch job already depends on the sort, so
    // waiting on batches.fence covers both.
    ClearFenceWithoutSync(sortFence);
}

namespace
{
enum
{
    kColourPlain = 0,  // no vertex colours: the tint of white
    kColourBytes = 1,  // byte colours in gamma space: one multiply a channel
    kColourGeneral = 2 // float colours, or linear space
};

// One element's sources and constants for its vertex loop.
struct ElementSource
{
    ChannelSource position, normal, uv0, uv1, tangent, color;
    bool colorIsFloat;
    bool linear;
    ColorRGBAf tint;
    // Set only for elements without vertex colours, as byteTint is only for those with them. The
    // colour mode picks a loop that reads the right one.
    ColorRGBA32 plainColor;
    float byteTint[4];
    Vector3f defaultNormal;
    Vector4f defaultTangent;
};

// The vertex loop with the element's channel choices fixed, so that each vertex runs straight through.
template<bool kNormal, bool kTangent, int kColour>
void WriteElementVertices(const ElementSource* __restrict source, const float* __restrict m, const float* __restrict n,
                          UIVertex* __restrict out, uint32_t count)
{
    // Nothing written through out can change the sources: they stay in registers across the loop.
    const ElementSource& in = *source;
    for (uint32_t v = 0; v < count; ++v, ++out)
    {
        float p[3];
        // Copied bytewise because the source is a raw byte stream with no promised float
        // alignment.
        std::memcpy(p, in.position.At(v), sizeof(p));
        // The matrix is stored by columns, with the translation in elements 12 to 14: under a pure
        // shift by (10, 20, 0) the point (1, 0, 0) becomes (11, 20, 0).
        out->position = Vector3f(m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                                 m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
        if (kNormal)
        {
            float q[3];
            std::memcpy(q, in.normal.At(v), sizeof(q));
            // Directions use the nine-element matrix, which has no translation, so moving an
            // element leaves its normals as they are.
            out->normal = Vector3f(n[0] * q[0] + n[3] * q[1] + n[6] * q[2], n[1] * q[0] + n[4] * q[1] + n[7] * q[2],
                                   n[2] * q[0] + n[5] * q[1] + n[8] * q[2]);
        }
        else
            out->normal = in.defaultNormal;
        if (kColour == kColourPlain)
            out->color = in.plainColor;
        else if (kColour == kColourBytes)
        {
            // byteTint already contains the division by 255, so the product lies between 0 and 1
            // for a tint in that range: byte 128 with a tint of 0.5 gives about 0.251.
            const uint8_t* c = in.color.At(v);
            out->color = ColorRGBA32(NormalizedToByte(c[0] * in.byteTint[0]), NormalizedToByte(c[1] * in.byteTint[1]),
                                     NormalizedToByte(c[2] * in.byteTint[2]), NormalizedToByte(c[3] * in.byteTint[3]));
        }
        else
        {
            ColorRGBAf c;
            if (in.colorIsFloat)
                std::memcpy(&c, in.color.At(v), sizeof(c));
            else
            {
                ColorRGBA32 bytes;
                std::memcpy(&bytes, in.color.At(v), sizeof(bytes));
                c = ColorRGBAf(bytes);
            }
            // The vertex colour is converted before the multiplication, as the product of two
            // gamma values is not the gamma value of the linear product. The tint is used as it
            // comes.
            if (in.linear)
                c = GammaToLinearSpace(c);
            out->color = ColorRGBA32(ColorRGBAf(c.r * in.tint.r, c.g * in.tint.g, c.b * in.tint.b, c.a * in.tint.a));
        }
        // Absent coordinates point at kZeroChannel, so this copy gives (0, 0) without a test.
        std::memcpy(&out->uv0, in.uv0.At(v), sizeof(Vector2f));
        std::memcpy(&out->uv1, in.uv1.At(v), sizeof(Vector2f));
        if (kTangent)
        {
            float t[4];
            std::memcpy(t, in.tangent.At(v), sizeof(t));
            // The fourth component is a sign for the bitangent's direction, not part of the
            // vector, so it is carried over unrotated.
            out->tangent = Vector4f(n[0] * t[0] + n[3] * t[1] + n[6] * t[2], n[1] * t[0] + n[4] * t[1] + n[7] * t[2],
                                    n[2] * t[0] + n[5] * t[1] + n[8] * t[2], t[3]);
        }
        else
            out->tangent = in.defaultTangent;
    }
}

typedef void (*WriteVerticesFunction)(const ElementSource*, const float*, const float*, UIVertex*, uint32_t);
// Indexed by normal (bit 0), tangent (bit 1) and the colour mode (bits 2-3).
const WriteVerticesFunction kWriteVertices[12] = {
    &WriteElementVertices<false, false, kColourPlain>,   &WriteElementVertices<true, false, kColourPlain>,
    &WriteElementVertices<false, true, kColourPlain>,    &WriteElementVertices<true, true, kColourPlain>,
    &WriteElementVertices<false, false, kColourBytes>,   &WriteElementVertices<true, false, kColourBytes>,
    &WriteElementVertices<false, true, kColourBytes>,    &WriteElementVertices<true, true, kColourBytes>,
    &WriteElementVertices<false, false, kColourGeneral>, &WriteElementVertices<true, false, kColourGeneral>,
    &WriteElementVertices<false, true, kColourGeneral>,  &WriteElementVertices<true, true, kColourGeneral>,
};
} // namespace

// Writes the drawn elements one after another and returns the number of vertices written. Elements
// passed over take no room, so the order and counts here must agree with the ranges PrepareBatches
// gave the sub-batches.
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
        // Neither counter ever passes its capacity, so the subtractions cannot wrap, whereas
        // adding a large count to `written` could. The first element that does not fit ends the
        // whole loop.
        if (g.vertexCount > vertexCapacity - written || g.indexCount > indexCapacity - writtenIndices)
            break; // the canvas's counts were too small: nothing is written past the buffers
        const VertexDataInfo& source = g.meshData->m_VertexData;
        const dynamic_array<uint8_t>& sourceIndices = g.meshData->m_IndexBuffer;
        // Widened to 64 bits so that a large first vertex plus a count cannot wrap round and look
        // as if it were inside.
        const bool verticesInside = (uint64_t)g.firstVertex + g.vertexCount <= source.GetVertexCount();
        const bool indicesInside = (uint64_t)g.firstIndexByte + 2ull * g.indexCount <= sourceIndices.size();

        const float* m = g.transform.m_Data;
        // The three direction columns of the transform; the skipped elements 3, 7 and 11 are its
        // bottom row.
        float n[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        // A unit first column (the common unscaled element) needs no square root: its length is 1.
        const float lengthSquared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        if (lengthSquared != 1.0f)
        {
            const float columnLength = std::sqrt(lengthSquared);
            // Dividing all nine values by the first column's length takes out a uniform scale: at
            // scale 2 the columns have length 2 and are multiplied by 0.5. An element scaled to
            // almost nothing is left alone, since the inverse would become enormous.
            if (columnLength > 0.000001f && columnLength != 1.0f)
            {
                const float inverse = 1.0f / columnLength;
                for (float& v : n)
                    v *= inverse;
            }
        }

        ElementSource in;
        // Without usable vertices the positions read as zeros, so all of the element's vertices
        // land on one point and its triangles cover nothing.
        const bool usable = verticesInside && source.GetDataPtr() != nullptr;
        ResolveChannel(source, kShaderChannelVertex, 3, usable, g.firstVertex, kZeroChannel, in.position);
        // No fallback is given for normals and tangents: a null address later picks a loop that
        // uses the defaults and never reads from it.
        ResolveChannel(source, kShaderChannelNormal, 3, usable, g.firstVertex, nullptr, in.normal);
        ResolveChannel(source, kShaderChannelTexCoord0, 2, usable, g.firstVertex, kZeroChannel, in.uv0);
        ResolveChannel(source, kShaderChannelTexCoord1, 2, usable, g.firstVertex, kZeroChannel, in.uv1);
        ResolveChannel(source, kShaderChannelTangent, 4, usable, g.firstVertex, nullptr, in.tangent);
        in.color = ChannelSource{nullptr, 0};
        in.colorIsFloat = false;
        const ChannelInfo& colorChannel = source.GetChannel(kShaderChannelColor);
        // Colours need exactly four components, as bytes or floats. Those in another format are
        // treated as absent, and the element is drawn in its plain tint.
        if (usable && colorChannel.dimension == 4 &&
            (colorChannel.format == kVertexFormatUNorm8 || colorChannel.format == kVertexFormatFloat32))
        {
            const StreamInfo& stream = source.GetStream(colorChannel.stream);
            in.color = ChannelSource{source.GetDataPtr() + stream.offset + colorChannel.offset + (size_t)g.firstVertex * stream.stride,
                                     stream.stride};
            in.colorIsFloat = colorChannel.format == kVertexFormatFloat32;
        }
        in.linear = linear;
        in.tint = g.color;
        if (in.color.at == nullptr)
            in.plainColor = ColorRGBA32(g.color); // without vertex colours every vertex gets the tint of white
        else
        {
            // Bytes times the tint over 255: one multiply per channel in the gamma-space path.
            in.byteTint[0] = g.color.r / 255.0f;
            in.byteTint[1] = g.color.g / 255.0f;
            in.byteTint[2] = g.color.b / 255.0f;
            in.byteTint[3] = g.color.a / 255.0f;
        }
        // The defaults follow the element's rotation: with an identity transform the normal is (0,
        // 0, -1) and the tangent (1, 0, 0) with -1 as its fourth component.
        in.defaultNormal = Vector3f(-n[6], -n[7], -n[8]);
        in.defaultTangent = Vector4f(n[0], n[1], n[2], -1.0f);
        const uint8_t* const color = in.color.at;
        const bool colorIsFloat = in.colorIsFloat;
        const uint8_t* const normal = in.normal.at;
        const uint8_t* const tangent = in.tangent.at;

        // The short byte path needs byte colours and gamma space together; float colours or linear
        // space take the general one.
        const int colourMode = color == nullptr ? kColourPlain : (!colorIsFloat && !linear ? kColourBytes : kColourGeneral);
        // Normals present, no tangents and byte colours give 1 | 0 | 4 = 5, the entry for <true,
        // false, kColourBytes>. The largest value is 3 | 8 = 11, the table's last entry.
        const int variant = (normal != nullptr ? 1 : 0) | (tangent != nullptr ? 2 : 0) | (colourMode << 2);
        kWriteVertices[variant](&in, m, n, vertices + written, g.vertexCount);

        // Indices count from the sub-batch's base vertex. One that leaves its own vertex range
        // would draw another element's or unwritten vertices: it collapses onto the first vertex.
        const uint16_t offset = (uint16_t)(written - g.firstVertex - g.baseVertex);
        const uint16_t firstOwn = (uint16_t)(written - g.baseVertex);
        uint16_t* outIndex = indices + writtenIndices;
        // If the index range leaves the source buffer, all of the element's indices name its first
        // vertex. Its triangles then have no area, but its share of the index buffer is still
        // filled.
        if (indicesInside)
        {
            const uint8_t* in = sourceIndices.data() + g.firstIndexByte;
            const uint64_t first = g.firstVertex, vertexCount = g.vertexCount;
            for (uint32_t k = 0; k < g.indexCount; ++k)
            {
                uint16_t value;
                std::memcpy(&value, in + 2 * k, sizeof(value));
                // Below the first vertex the difference wraps far past any count.
                outIndex[k] = (uint64_t)value - first < vertexCount ? (uint16_t)(value + offset) : firstOwn;
            }
        }
        else
            for (uint32_t k = 0; k < g.indexCount; ++k)
                outIndex[k] = firstOwn;
        // The counters advance by the full counts even for a collapsed element, so that the
        // elements after it stay at the places their sub-batches draw from.
        written += g.vertexCount;
        writtenIndices += g.indexCount;
    }
    return written;
}
} // namespace UI
