/*
 * Draws billboards through the device's dynamic vertex buffer, either one at a time under the
 * object's matrix or batched by shared asset data with world positions in the vertices.
 * BatchBillboards gathers render nodes into a reference-counted instance buffer, cuts each batch
 * into geometry jobs and issues one draw per batch. The jobs write their geometry through
 * TransformBillboards, as the single draw does. A job may outlive the call that scheduled it, so
 * it holds its own references to the asset data and the instance buffer. StaticInitialize has to
 * run before Get returns a manager.
 */
#include "Runtime/Sprites/Billboards/BillboardBatchManager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"

namespace
{
// StaticInitialize creates the manager and StaticCleanup deletes it. Get hands out the bare
// pointer, so callers test it for null and must not delete it.
BillboardBatchManager* gBillboardBatchManager = nullptr;
RegisterRuntimeInitializeAndCleanup gBillboardBatchManagerRegistration(&BillboardBatchManager::StaticInitialize,
                                                                       &BillboardBatchManager::StaticCleanup, 1);

const char* const kFaceCameraPositionKeyword = "BILLBOARD_FACE_CAMERA_POS";

// The six name functions each keep a function-local static: the string becomes a name on the first
// call, and later calls only return it.
ZazovoDor::FastPropertyName TangentName()
{
    static const ZazovoDor::KeptPropertyName name("ostra_BillboardTangent");
    return name;
}
ZazovoDor::FastPropertyName NormalName()
{
    static const ZazovoDor::KeptPropertyName name("ostra_BillboardNormal");
    return name;
}
ZazovoDor::FastPropertyName CameraParamsName()
{
    static const ZazovoDor::KeptPropertyName name("ostra_BillboardCameraParams");
    return name;
}
ZazovoDor::FastPropertyName InfoName()
{
    static const ZazovoDor::KeptPropertyName name("ostra_BillboardInfo");
    return name;
}
ZazovoDor::FastPropertyName SizeName()
{
    static const ZazovoDor::KeptPropertyName name("ostra_BillboardSize");
    return name;
}
ZazovoDor::FastPropertyName ImageTexCoordsName()
{
    static const ZazovoDor::KeptPropertyName name("ostra_BillboardImageTexCoords");
    return name;
}

// The offsets must follow BillboardVertex: 12 bytes of position, then 8 of shape at 12, then 16 of
// scale, rotation and extra at 20, which ends at the 36-byte stride. A field moved in the struct
// has to move here as well.
VertexChannelsInfo BillboardChannels()
{
    VertexChannelsInfo info;
    info.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};
    info.channels[kShaderChannelTexCoord0] = {0, 12, kVertexFormatFloat32, 2};
    info.channels[kShaderChannelTexCoord1] = {0, 20, kVertexFormatFloat32, 4};
    return info;
}

// The keyword's index; the registry may have been made again since the manager started.
int FaceCameraPositionKeyword()
{
    return keywords::Create(kFaceCameraPositionKeyword);
}

bool IsDrawnScale(float x, float y)
{
    // NaN scales are not drawn either.
    return x > 0.0f && y > 0.0f;
}
} // namespace

// With an identity view, z is (0, 0, 1), so the cross product with up is (-1, 0, 0), the normal is
// (0, 0, 1) and the angle is atan2(1, 0), a quarter turn.
BillboardCameraFrame CalculateBillboardCameraFrame(const Matrix4x4f& view)
{
    const Vector3f z(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    const Vector3f x(view.Get(0, 0), view.Get(0, 1), view.Get(0, 2));
    const Vector3f up(0.0f, 1.0f, 0.0f);
    // Crossing with the vertical axis leaves y at zero, which keeps the tangent horizontal however
    // far the camera is pitched.
    const Vector3f c = Cross(z, up);
    const float lengthSquared = Dot(c, c);
    BillboardCameraFrame frame;
    // Looking straight up or down the cross product vanishes: the camera's x axis stands in.
    frame.tangent = lengthSquared > 1e-6f ? c / std::sqrt(lengthSquared) : x;
    frame.normal = NormalizeSafe(Cross(up, frame.tangent));
    float angle = std::atan2(-frame.tangent.x, frame.tangent.z);
    // atan2 answers in -pi to pi; a negative angle is moved up by a full turn, so -pi/2 becomes 3
    // pi/2.
    if (angle < 0.0f)
        angle += kBillboardTwoPi;
    frame.angle = angle;
    return frame;
}

// The count starts at 1 for the creator, which must call Release once itself besides the calls the
// jobs make.
BillboardBatchManager::SharedInstanceBuffer::SharedInstanceBuffer() : refCount(1), instances(kMemTempJobAlloc) {}

BillboardBatchManager::SharedInstanceBuffer* BillboardBatchManager::SharedInstanceBuffer::Create()
{
    return OSTRA_NEW(SharedInstanceBuffer, kMemTempJobAlloc)();
}

void BillboardBatchManager::SharedInstanceBuffer::Release()
{
    // fetch_sub returns the count before the subtraction, so exactly one caller sees 1 and deletes
    // the buffer, whichever thread it runs on.
    if (refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        OSTRA_DELETE(this, kMemTempJobAlloc);
}

BillboardBatchManager::BillboardBatchManager() : m_FaceCameraPositionKeyword(FaceCameraPositionKeyword()) {}

void BillboardBatchManager::StaticInitialize(void*)
{
    // A second call keeps the manager that is already there.
    if (gBillboardBatchManager == nullptr)
        gBillboardBatchManager = OSTRA_NEW(BillboardBatchManager, kMemRenderer)();
    // Interned once, for every draw to find.
    TangentName();
    NormalName();
    CameraParamsName();
    InfoName();
    SizeName();
    ImageTexCoordsName();
}

void BillboardBatchManager::StaticCleanup(void*)
{
    OSTRA_DELETE(gBillboardBatchManager, kMemRenderer);
    // With the pointer cleared, Get returns null again and a later StaticInitialize can create a
    // new manager.
    gBillboardBatchManager = nullptr;
}

BillboardBatchManager* BillboardBatchManager::Get()
{
    return gBillboardBatchManager;
}

// Null when there is no format manager; both draw paths then return without drawing.
MeshVertexFormat* BillboardBatchManager::GetVertexFormat() const
{
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    return manager != nullptr ? manager->GetMeshVertexFormat(BillboardChannels()) : nullptr;
}

// A quad has 4 vertices, so 65536 / 4 = 16384 fit: the last base is 16383 x 4 = 65532 and its
// highest index 65535. The result is at least 1, also for an empty shape or one with more than
// 65536 vertices, so a batch can hold its first billboard.
uint32_t BillboardBatchManager::GetMaxBillboardsPerBatch(uint32_t vertexCount)
{
    if (vertexCount == 0)
        return 1;
    const uint32_t most = 65536u / vertexCount;
    return most > 0 ? most : 1;
}

// The division rounds down, so jobs get 512 billboards or more once there are that many: 1600
// gives 3 jobs, and 100 gives 1.
uint32_t BillboardBatchManager::GetJobCount(uint32_t billboards)
{
    const uint32_t jobs = billboards / kBillboardsPerJob;
    return jobs > 0 ? jobs : 1;
}

void BillboardBatchManager::SetBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values,
                                                    bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                                                    const Vector3f& cameraPosition)
{
    const int keyword = FaceCameraPositionKeyword();
    // An index outside the keyword set's range leaves the set untouched, while the camera values
    // below are still written.
    if (keyword >= 0 && keyword < kMaxShaderKeywords)
    {
        // The keyword is switched off explicitly, as the set passed in may still have it on.
        if (faceCameraPosition)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
    }
    const BillboardCameraFrame frame = CalculateBillboardCameraFrame(worldToCamera);
    values.SetVectorParam(kShaderVecBillboardNormal, Vector4f(frame.normal, 0.0f));
    values.SetVectorParam(kShaderVecBillboardTangent, Vector4f(frame.tangent, 0.0f));
    values.SetVectorParam(kShaderVecBillboardCameraParams, Vector4f(cameraPosition, frame.angle));
}

void BillboardBatchManager::SetAssetProperties(ShaderPropertySheet& sheet, const SharedBillboardData& data)
{
    const unsigned images = (unsigned)data.imageTexCoords.size();
    sheet.ReservePropertyCount(images + 2);
    // The second component is images per radian, so an angle times it is a position counted in
    // images: with 8 images it is about 1.273, and a quarter turn gives 1.571 x 1.273 = 2.
    sheet.SetVector(InfoName(), Vector4f((float)images, (float)images / kBillboardTwoPi, 0.0f, 0.0f));
    sheet.SetVector(SizeName(), Vector4f(data.width, data.height, data.bottom, 0.0f));
    // With no images the array is left out of the sheet, and the image count above tells the
    // shader so.
    if (images > 0)
        sheet.SetArrayProperty(ImageTexCoordsName(), ShaderPropertySheet::kShaderPropVector, data.imageTexCoords.data(),
                               sizeof(Vector4f), images);
}

// Puts the same camera frame that SetBillboardShaderProps writes to the built-in parameters into a
// property sheet, next to the asset's own values.
void BillboardBatchManager::MakeTempProperties(ShaderPropertySheet& sheet, const Camera& camera, const SharedBillboardData& data)
{
    sheet.Clear(true);
    SetAssetProperties(sheet, data);
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    const BillboardCameraFrame frame = CalculateBillboardCameraFrame(view);
    sheet.SetVector(TangentName(), Vector4f(frame.tangent, 0.0f));
    sheet.SetVector(NormalName(), Vector4f(frame.normal, 0.0f));
    sheet.SetVector(CameraParamsName(), Vector4f(camera.GetPosition(), frame.angle));
    // The hash is computed last so that it covers the properties set above; one added later has to
    // go before this line.
    sheet.ComputeHash();
}

// On false the instance is left unwritten, so callers must not read it. On true it borrows the
// node's data pointer without adding a reference, which holds only while the node or a job keeps
// one.
bool BillboardBatchManager::FillInstanceDataFromNode(BillboardInstance& instance, const RenderNodeQueue& queue,
                                                     const RenderMultipleData& multiple, unsigned index)
{
    const RenderNode& node = queue.GetNode(multiple.instances[index].nodeIndex);
    const BillboardRenderingData* data = static_cast<const BillboardRenderingData*>(node.rendererSpecificData);
    if (data == nullptr || data->sharedData == nullptr || !IsDrawnScale(data->scaleX, data->scaleY))
        return false;
    instance.sharedData = data->sharedData;
    instance.position = node.rendererData.transformInfo.worldMatrix.GetPosition();
    instance.scaleX = data->scaleX;
    instance.scaleY = data->scaleY;
    instance.rotation = data->rotation;
    instance.extra = data->extra;
    return true;
}

// Writes billboards begin to end - 1 at the start of the given memory, so each job passes its own
// slice. The index base still uses k, counted from the batch's first billboard: with 4 vertices, a
// job beginning at 533 starts its indices at 2132.
void BillboardBatchManager::TransformBillboards(void* vertices, void* indices, const SharedBillboardData& data,
                                                const BillboardInstance* instances, unsigned begin, unsigned end)
{
    const uint32_t vertexCount = (uint32_t)data.vertices.size();
    const uint32_t indexCount = (uint32_t)data.indices.size();
    const uint16_t* sourceIndices = data.indices.data();
    uint8_t* indexOut = static_cast<uint8_t*>(indices);
    const uint32_t pairs = indexCount / 2;
    const bool odd = (indexCount & 1u) != 0;
    // Two indices a 32-bit word: the base added to both halves never carries (k x V + index < 65536).
    // The quad, the usual shape, keeps its three words in registers.
    if (pairs == 3 && !odd)
    {
        uint32_t w[3];
        std::memcpy(w, sourceIndices, sizeof(w));
        for (unsigned k = begin; k < end; ++k, indexOut += sizeof(w))
        {
            const uint32_t base = k * vertexCount;
            // For base 4 this is 0x00040004, so the index pair 0 and 1 becomes 4 and 5 in one
            // addition. Both halves get the same base, so byte order does not matter.
            const uint32_t both = base | (base << 16);
            const uint32_t out[3] = {w[0] + both, w[1] + both, w[2] + both};
            std::memcpy(indexOut, out, sizeof(out));
        }
    }
    else
        for (unsigned k = begin; k < end; ++k)
        {
            const uint32_t base = k * vertexCount;
            const uint32_t both = base | (base << 16);
            for (uint32_t p = 0; p < pairs; ++p)
            {
                uint32_t word;
                // Copied with memcpy because 16-bit indices need not lie on a 4-byte boundary, nor
                // may they be read through a 32-bit pointer.
                std::memcpy(&word, sourceIndices + 2 * p, 4);
                word += both;
                std::memcpy(indexOut, &word, 4);
                indexOut += 4;
            }
            // An odd count's last index on its own.
            if (odd)
            {
                const uint16_t last = (uint16_t)(sourceIndices[indexCount - 1] + base);
                std::memcpy(indexOut, &last, 2);
                indexOut += 2;
            }
        }
    // Written field by field: a vertex built on the stack and copied out stalls on the overlapping
    // reads of its halves.
    BillboardVertex* out = static_cast<BillboardVertex*>(vertices);
    const Vector2f* shape = data.vertices.data();
    // The vertices go out in the same order as the index bases above. Position, scale and rotation
    // repeat on each of a billboard's vertices; only the shape differs.
    for (unsigned k = begin; k < end; ++k)
    {
        const BillboardInstance& instance = instances[k];
        const Vector3f position = instance.position;
        const float scaleX = instance.scaleX, scaleY = instance.scaleY, rotation = instance.rotation, extra = instance.extra;
        for (uint32_t i = 0; i < vertexCount; ++i, ++out)
        {
            out->position = position;
            out->shape[0] = shape[i].x;
            out->shape[1] = shape[i].y;
            out->scaleRotation[0] = scaleX;
            out->scaleRotation[1] = scaleY;
            out->scaleRotation[2] = rotation;
            out->scaleRotation[3] = extra;
        }
    }
}

// Runs once per scheduled instruction and owns its job record. The references are dropped and the
// record deleted even when there is no memory to write to, as nothing else frees them.
void BillboardBatchManager::BillboardBatchJob(GeometryJobData* output)
{
    // The cast works because output is the first member of BillboardBatchJobData; it has to stay
    // first.
    BillboardBatchJobData* job = reinterpret_cast<BillboardBatchJobData*>(output);
    if (output->vertexData != nullptr && output->indexData != nullptr)
    {
        // The instances' own data pointers are not held: the job's one reference stands for them.
        // Its range counts from the batch's first billboard, vertex 0 of the batch's chunk.
        const BillboardInstance* batch = job->instances->instances.data() + job->firstInstance;
        TransformBillboards(output->vertexData, output->indexData, *job->sharedData, batch, job->begin, job->end);
    }
    job->sharedData->Release();
    job->instances->Release();
    // The output argument lies inside this record, so it must not be touched after this.
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

// The caller sets the world matrix beforehand. A billboard with an undrawn scale, no data or
// undrawable data is skipped before buffer space is asked for.
void BillboardBatchManager::DrawSingleBillboard(const BillboardRenderingData& data, const ChannelAssigns& channels)
{
    if (!IsDrawnScale(data.scaleX, data.scaleY) || data.sharedData == nullptr || !data.sharedData->IsDrawable())
        return;
    MeshVertexFormat* format = GetVertexFormat();
    if (format == nullptr)
        return;
    const SharedBillboardData& shared = *data.sharedData;
    const uint32_t vertexCount = (uint32_t)shared.vertices.size();
    const uint32_t indexCount = (uint32_t)shared.indices.size();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(kVertexStride, vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    // The object matrix carries the position and the scale.
    BillboardInstance instance = {&shared, Vector3f(0, 0, 0), 1.0f, 1.0f, data.rotation, data.extra};
    // The range 0 to 1 gives an index base of 0, so the asset's indices are written unchanged.
    TransformBillboards(chunk.vbPtr, chunk.ibPtr, shared, &instance, 0, 1);
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    ShaderPropertySheet sheet(kMemTempAlloc);
    SetAssetProperties(sheet, shared);
    device.SetShaderPropertiesCopied(sheet);
    vbo.DrawChunk(chunk, channels, kChannelMask, format->GetVertexDeclaration(device, channels.GetSourceMap()));
}

// Each pass of the outer loop opens a batch with the first node not yet taken, collects later
// nodes with the same data, then schedules the jobs and draws.
void BillboardBatchManager::BatchBillboards(const RenderNodeQueue& queue, const RenderMultipleData& multiple,
                                            const ChannelAssigns& channels)
{
    MeshVertexFormat* format = GetVertexFormat();
    if (format == nullptr || multiple.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // The vertices already hold world positions and scales, so an object matrix left on the device
    // would move them a second time.
    device.SetWorldMatrix(Matrix4x4f::identity);
    VertexDeclaration* declaration = format->GetVertexDeclaration(device, channels.GetSourceMap());

    SharedInstanceBuffer* buffer = SharedInstanceBuffer::Create();
    dynamic_array<BillboardInstance>& instances = buffer->instances;
    // Needed for more than speed: jobs of an earlier batch may be reading the array while a later
    // batch appends to it. A node adds at most one instance, so this capacity is never exceeded
    // and the storage does not move.
    instances.reserve(multiple.count);
    // Nodes grouped by their data, in node order: each is drawn once, in the batch its data opened.
    dynamic_array<uint8_t> taken(kMemTempAlloc);
    taken.resize_initialized(multiple.count, 0);
    dynamic_array<GeometryJobInstruction> instructions(kMemTempAlloc);
    for (unsigned first = 0; first < multiple.count; ++first)
    {
        if (taken[first] != 0)
            continue;
        taken[first] = 1;
        BillboardInstance instance;
        if (!FillInstanceDataFromNode(instance, queue, multiple, first))
            continue;
        const SharedBillboardData* shared = instance.sharedData;
        const bool drawable = shared->IsDrawable();
        const uint32_t vertexCount = (uint32_t)shared->vertices.size();
        const uint32_t indexCount = (uint32_t)shared->indices.size();
        const uint32_t most = GetMaxBillboardsPerBatch(vertexCount);
        // This batch's instances start here; the indices count from the batch's first billboard.
        const size_t batchStart = instances.size();
        instances.push_back(instance);
        // Nodes beyond the limit stay untaken and open a further batch: 20000 quads of one asset
        // are drawn as 16384 and 3616.
        for (unsigned i = first + 1; i < multiple.count && instances.size() - batchStart < most; ++i)
        {
            if (taken[i] != 0)
                continue;
            BillboardInstance other;
            if (!FillInstanceDataFromNode(other, queue, multiple, i))
            {
                // Marked as taken so that an undrawn node is not tested again by later passes.
                taken[i] = 1;
                continue;
            }
            // Another asset's node stays untaken; a later pass of the outer loop picks it up.
            if (other.sharedData != shared)
                continue;
            taken[i] = 1;
            instances.push_back(other);
        }
        // Tested only after the gathering, so that the collected nodes count as taken. Their
        // instances stay in the buffer unused, which is why batchStart is needed.
        if (!drawable)
            continue;
        const uint32_t n = (uint32_t)(instances.size() - batchStart);
        const UniqueSmallID fence = device.GetGeometryJobFenceGenerator().CreateID();
        const uint32_t jobCount = GetJobCount(n);
        // For 1600 billboards in 3 jobs this is 533: the ranges are 0 to 533, 533 to 1066 and 1066
        // to 1600, the last one taking the odd billboard.
        const uint32_t perJob = n / jobCount;
        instructions.resize_uninitialized(jobCount);
        for (uint32_t j = 0; j < jobCount; ++j)
        {
            const uint32_t begin = j * perJob;
            const uint32_t end = j + 1 == jobCount ? n : begin + perJob;
            BillboardBatchJobData* job = OSTRA_NEW(BillboardBatchJobData, kMemTempJobAlloc)();
            // Zeroed so that the memory pointers are null unless the scheduler fills them in;
            // BillboardBatchJob tests them before writing.
            std::memset(&job->output, 0, sizeof(job->output));
            // Both references are taken before scheduling, since the job may finish at once or run
            // after the render node has released its own.
            shared->AddRef();
            job->sharedData = shared;
            buffer->AddRef();
            job->instances = buffer;
            job->firstInstance = (uint32_t)batchStart;
            job->begin = begin;
            job->end = end;
            GeometryJobInstruction& in = instructions[j];
            in = GeometryJobInstruction();
            in.fence = fence;
            in.data = &job->output;
            in.vertexStride = kVertexStride;
            // The counts match exactly what TransformBillboards writes for this range; a smaller
            // count would let the job write past its slice.
            in.vertexCount = vertexCount * (end - begin);
            in.indexCount = indexCount * (end - begin);
        }
        DynamicVBOChunkHandle handle;
        device.ScheduleDynamicVBOGeometryJobsInternal(&BillboardBatchJob, instructions.data(), jobCount, kPrimitiveTriangles,
                                                      &handle);
        device.PutGeometryJobFence(fence);
        ShaderPropertySheet sheet(kMemTempAlloc);
        SetAssetProperties(sheet, *shared);
        device.SetShaderPropertiesCopied(sheet);
        // One draw covers the output of the batch's jobs: 1600 quads make 6400 vertices and 9600
        // indices.
        DynamicVBO::DrawParams params = {kVertexStride, 0, n * vertexCount, 0, n * indexCount};
        device.GetDynamicVBO().DrawChunk(handle, channels, kChannelMask, declaration, &params, 1);
    }
    // Drops the creator's reference. The last job to finish frees the buffer, or this call does if
    // no job still holds it.
    buffer->Release();
}
