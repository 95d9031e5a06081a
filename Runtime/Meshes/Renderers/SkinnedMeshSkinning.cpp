// The skinned renderers' per-frame pass: records prepared on the main thread, then skinned on the GPU
// by the device or on the CPU in geometry jobs writing the renderer's mapped vertex buffer; immediate
// skins for renderers that become visible late; baking a pose into a mesh.
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Skinning/Skinning.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

// Takes the visible skinned renderers through one frame: each gets a record holding its bones,
// weights and vertex layout, which the device, a geometry job or a cloth job then consumes.
// Preparation runs for all renderers before any skinning, so matrix jobs start as one batch and
// the last GPU record is known. A record has one owner at a time, and whoever finishes with it
// frees it. A cloth update fills CPU copies that are uploaded later by a separate call, while a
// render update targets the skin buffers directly. Single-renderer skinning and baking reuse the
// same preparation without the batch.
List<ListNode<SkinnedMeshRenderer> >& GetVisibleSkinnedMeshRenderers();

namespace
{
// The render update keeps its instructions on the stack while their size plus 15 is below this, so
// up to 1984 bytes; larger sets go to the heap.
const size_t kInstructionStackBytes = 2000;

// Picks the mode by who writes the buffer. The gpu case is decided before the renderer is looked
// at; CPU writes get 2 on OpenGL and on GLES or GL core with buffer range mapping, and 1
// everywhere else. PrepareSkinCommon compares the result with the buffer's current mode, so a
// renderer moving between GPU and CPU skinning has its buffer set up again.
GfxBufferMode SkinBufferMode(bool gpu)
{
    if (gpu)
        return 3;
    const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
    if (renderer == kGfxRendererOpenGL)
        return 2;
    if ((renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore) &&
        GetGraphicsCaps().gles.hasMapBufferRange)
        return 2;
    return 1;
}

// Adapts the geometry job function to the plain job signature. The pointer must be the address of
// a record's header, as UpdateAllSkinnedMeshes passes it, because it is cast straight back.
void DeformClothSkinJob(void* record)
{
    DeformSkinnedMeshJob(static_cast<GeometryJobData*>(record));
}
} // namespace

// Adds to PrepareSkinCommon what only GPU skinning needs. A null result means there is nothing to
// skin and nothing to free; otherwise the caller owns the record, usually until it hands it to
// SkinMesh.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(int flags, JobBatchDispatcher* dispatcher)
{
    SkinMeshInfo* info = PrepareSkinCommon(flags, dispatcher);
    if (info != nullptr && info->skinOnGPU)
    {
        // The GPU reads the uploaded vertices: a mesh changed since its last draw is uploaded first.
        m_CachedMesh->CreateMeshIfNeeded();
        // The source buffer is asked for by influence count, so it has to match the bonesPerVertex
        // that SkinMesh later passes to the device.
        info->gpuSkinSource = m_CachedMesh->QueryGpuSkinSourceBuffer(info->bonesPerVertex);
        if (info->gpuSkinSource == nullptr)
        {
            SkinMeshInfo::Deallocate(info);
            return nullptr;
        }
    }
    return info;
}

// Builds the record in a fixed order: refuse bad input, choose bones and GPU or CPU, fill matrices
// and weights, locate stream 0, then ready the skin buffer. Each failure after the allocation
// frees the record and returns null, so callers never see a half-filled one. A dispatcher batches
// the matrix job and its owner must kick it; with null the job is scheduled directly.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinCommon(int flags, JobBatchDispatcher* dispatcher)
{
    // Cleared before the early returns, so a renderer that is refused below does not keep the
    // request either.
    m_NeedsSkinningOnRender = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    int n = GetBindposeCount();
    const int w = GetValidBlendShapeWeightCount();
    const uint32_t vertexCount = mesh->GetVertexCount();
    const bool hasSkin = !mesh->GetBoneWeights().empty();
    // Influences the kernels would read past, and indices past the bind poses, are refused alike.
    if (n > 0 && (!mesh->VerifyBoneIndices(n) || (hasSkin && mesh->GetBoneWeights().size() != vertexCount)))
    {
        DebugStringToFile("Bone influences do not match bones.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return nullptr;
    }
    bool bones;
    bool copyWeights;
    bool gpu;
    // An optimised hierarchy counts as having bones only if its skeleton indices could be built.
    // With 30 bind poses, no weights and the GPU allowed, a qualifying renderer skins on the GPU;
    // with two weights the same renderer goes to the CPU, which applies the blend shapes.
    if (n > 0 && hasSkin && !(IsOptimized() && GetOptBones().empty()))
    {
        bones = true;
        copyWeights = w > 0;
        gpu = w == 0 && (flags & kPrepareAllowGPU) != 0 && DoesQualifyForGPUSkinning();
    }
    else
    {
        bones = false;
        // Without usable bones the mesh is treated as blend shapes only, so the record below is
        // allocated with no bone matrices even if bind poses exist.
        n = 0;
        // This tests the mesh's shapes rather than the weights set: with shapes but no valid
        // weights the record still points at the shape data, and the copy of weights is skipped.
        copyWeights = m_CachedBlendShapeCount != 0;
        gpu = false;
    }
    const VertexData& vertices = mesh->GetVertexData();
    m_SourceChannels = vertices.GetChannelMask();

    SkinMeshInfo* info = SkinMeshInfo::Allocate(n, w, w == 0 || m_Cloth != nullptr);
    info->boneCount = n;
    info->blendshapeCount = w;
    info->vertexCount = (int)vertexCount;
    info->skinOnGPU = gpu;
    if (bones)
    {
        info->bonesPerVertex = GetBonesPerVertexCount();
        info->boneInfluences = mesh->GetSkinInfluence(info->bonesPerVertex);
        if (info->boneInfluences == nullptr)
        {
            SkinMeshInfo::Deallocate(info);
            return nullptr;
        }
        if (IsOptimized())
        {
            // The animator's hook writes root-relative skin matrices once its pose is written; whoever
            // writes the pose next waits for the hook in turn.
            CalculateSkinMatricesTask* task = CreateSkinMatricesTask(info->cachedPose, n, true, false);
            if (task == nullptr)
            {
                SkinMeshInfo::Deallocate(info);
                return nullptr;
            }
            JobFence* pose = GetIAnimation() != nullptr ? GetIAnimation()->GetReadWriteGlobalSpaceSkeletonPoseFence(*m_CachedAnimator) : nullptr;
            // A copy is taken because *pose is replaced below, while the new job still has to
            // depend on the fence it held before.
            const JobFence dependsOn = pose != nullptr ? *pose : JobFence();
            // The renderer's previous matrix job must end before its fence is reused for the new
            // one.
            SyncFence(m_SkinMatricesFence);
            if (dispatcher != nullptr)
                dispatcher->ScheduleJobDependsInternal(m_SkinMatricesFence, gCalculateAnimatorSkinMatricesFunc, task, dependsOn);
            else
                ScheduleJobDependsInternal(m_SkinMatricesFence, gCalculateAnimatorSkinMatricesFunc, task, dependsOn, 0);
            if (pose != nullptr)
            {
                // The old fence can be dropped without waiting: the new job depends on it, so
                // waiting for the new fence covers both.
                ClearFenceWithoutSync(*pose);
                *pose = m_SkinMatricesFence;
            }
            info->fence = m_SkinMatricesFence;
        }
        else if (!CalculateSkinningMatrices(GetActualRootBone().GetWorldToLocalMatrixNoScale(), info->cachedPose, n))
        {
            SkinMeshInfo::Deallocate(info);
            return nullptr;
        }
    }
    else
    {
        // A cloth without bones still needs the root's scale, because the root matrix used
        // elsewhere leaves scale out. Multiplying the scale-free inverse by the full matrix
        // cancels rotation and position: a root at x = 5 with scale 2 maps p to 2p + 5, and the
        // inverse brings that back to 2p.
        if (m_Cloth != nullptr && info->cachedPose != nullptr)
        {
            const Matrix4x4f world = GetActualRootBone().GetLocalToWorldMatrix();
            const Matrix4x4f noScale = GetActualRootBone().GetWorldToLocalMatrixNoScale();
            Matrix4x4f scale;
            MultiplyMatrices4x4(noScale.m_Data, world.m_Data, scale.m_Data);
            // Elements 12 to 14 are the translation column; clearing them leaves the scale part
            // alone.
            for (int i = 0; i < 3; ++i)
                scale.m_Data[12 + i] = 0.0f;
            *info->cachedPose = scale;
        }
        else
            info->cachedPose = nullptr;
        info->boneInfluences = nullptr;
    }
    if (copyWeights)
    {
        // The weights are copied into the record, so later SetBlendShapeWeight calls cannot change
        // a skin already under way. The shapes themselves are only pointed at, which is why the
        // mesh gets a read fence after scheduling.
        if (w > 0)
            std::memcpy(info->GetAllocatedBlendshapeWeights(), m_BlendShapeWeights.data(), sizeof(float) * (size_t)w);
        info->blendshapes = &mesh->GetBlendShapeData();
    }
    // Only stream 0 is deformed, and the output keeps its stride. Channels in other streams are
    // not part of the skin, so BakeMesh has to copy them separately.
    const StreamInfo& stream0 = vertices.GetStream(0);
    info->inVertices = vertices.GetDataPtr() != nullptr ? vertices.GetDataPtr() + stream0.offset : nullptr;
    info->inStride = info->outStride = stream0.stride;
    if (info->inVertices == nullptr || info->inStride == 0)
    {
        SkinMeshInfo::Deallocate(info);
        return nullptr;
    }

    if ((flags & kPrepareKeepSkinBuffer) == 0)
    {
        // Last frame's job may still hold the buffer mapped: it ends before the buffer is reused.
        EndCurrentSkinningInstance();
        GfxDevice& device = GetGfxDevice();
        // A buffer may be shared with another holder, so the result of Unshare has to be stored
        // back before anything is written.
        if (m_SkinBuffer != nullptr)
            m_SkinBuffer = SharedGfxBuffer::Unshare(m_SkinBuffer);
        else
            m_SkinBuffer = SharedGfxBuffer::Create(device.CreateVertexBuffer());
        GfxBuffer* buffer = m_SkinBuffer->GetBuffer();
        const GfxBufferMode mode = SkinBufferMode(gpu);
        // The skin buffer holds exactly one copy of stream 0: 1000 vertices with a stride of 40
        // need 40000 bytes. A change of mesh or layout therefore shows up as a size mismatch and
        // has the buffer set up again, without initial data.
        const size_t size = (size_t)info->outStride * vertexCount;
        if (buffer == nullptr)
        {
            SkinMeshInfo::Deallocate(info);
            return nullptr;
        }
        if (buffer->GetMode() != mode || buffer->IsLost() || buffer->GetBufferSize() != size)
            device.UpdateBuffer(buffer, mode, 0, (unsigned)size, nullptr, 0);
    }
    // A GPU record is complete here; the offsets and output pointer below serve the CPU path.
    if (gpu)
        return info;

    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    // A dimension of 0 means the mesh lacks the channel, so an offset counts only when its flag is
    // set.
    info->skinNormals = normal.dimension != 0;
    info->normalOffset = normal.offset;
    info->skinTangents = tangent.dimension != 0;
    info->tangentOffset = tangent.offset;
    if ((flags & kPrepareToSkinnedVertices) != 0)
    {
        const size_t bytes = (size_t)info->outStride * vertexCount;
        // The record points into this array, so it must not be resized until the skin has been
        // written and read. Without this flag outVertices is left for the caller to set, as
        // BakeMesh does.
        m_SkinnedVertices.resize_uninitialized(bytes);
        info->outVertices = m_SkinnedVertices.data();
    }
    return info;
}

// Unlike PrepareSkinCommon, this takes the root matrix from the caller, sets no vertex pointers
// and leaves the skin buffer alone. Blend-shape weights are counted but not copied. The caller
// frees the record.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinCustom(const Matrix4x4f& rootMatrix)
{
    const int n = GetBindposeCount();
    const int w = GetValidBlendShapeWeightCount();
    if (n < 1 || m_CachedMesh->GetBoneWeights().empty() || (IsOptimized() && GetOptBones().empty()))
        return nullptr;
    SkinMeshInfo* info = SkinMeshInfo::Allocate(n, w, w == 0);
    info->boneCount = n;
    info->blendshapeCount = w;
    info->vertexCount = (int)m_CachedMesh->GetVertexCount();
    info->skinOnGPU = false;
    info->bonesPerVertex = GetBonesPerVertexCount();
    info->boneInfluences = m_CachedMesh->GetSkinInfluence(info->bonesPerVertex);
    // Matrices that could not be computed are not handed out as if they were.
    if (!CalculateSkinningMatrices(rootMatrix, info->cachedPose, n))
    {
        SkinMeshInfo::Deallocate(info);
        return nullptr;
    }
    return info;
}

// Takes over the record. A GPU skin is issued at once and its record freed; a CPU skin only
// appends an instruction and raises jobCount, and the caller schedules it. The instruction array
// needs room for one entry per CPU record.
void SkinnedMeshRenderer::SkinMesh(SkinMeshInfo* info, bool lastGpuSkinThisFrame, GfxDevice& device,
                                   GeometryJobInstruction* instructions, unsigned& jobCount)
{
    EndCurrentSkinningInstance();
    if (info->skinOnGPU)
    {
        // The matrices may still be being written by the animator's job, so it has to finish
        // before they are uploaded.
        SyncFence(info->fence);
        device.UpdateSkinPoseBuffer(m_SkinPoseBuffer, info->cachedPose, info->boneCount);
        const uint32_t channels = m_CachedMesh->GetVertexData().GetStream(0).channelMask;
        MeshBuffers buffers;
        // If the buffers cannot be had the skin is skipped, but the record is still freed below.
        if (m_CachedMesh->GetMeshBuffers(buffers, channels, nullptr, false) && buffers.vertexStreamCount > 0 &&
            info->gpuSkinSource != nullptr && m_SkinBuffer != nullptr)
        {
            device.SkinOnGPU(buffers.vertexStreams[0], info->gpuSkinSource, m_SkinPoseBuffer, m_SkinBuffer->GetBuffer(),
                             info->vertexCount, info->bonesPerVertex, channels, lastGpuSkinThisFrame);
        }
        SkinMeshInfo::Deallocate(info);
        return;
    }
    // The reference keeps the vertex data this job reads in place if the mesh is changed
    // meanwhile.
    info->sharedMeshData = m_CachedMesh->AcquireSharedMeshData();
    // The ID is kept in the renderer as well as in the instruction, so that a later
    // EndCurrentSkinningInstance can end this very job before the buffer is used again.
    m_SkinningJobID = device.GetGeometryJobFenceGenerator().CreateID();
    GeometryJobInstruction& in = instructions[jobCount++];
    in = GeometryJobInstruction();
    in.fence = m_SkinningJobID;
    in.data = &info->header;
    // The instruction itself waits for nothing; the fence of the matrix job travels in the record.
    in.dependsOn = JobFence();
    GfxBuffer* buffer = m_SkinBuffer != nullptr ? m_SkinBuffer->GetBuffer() : nullptr;
    in.vertexBuffer = buffer;
    in.vertexOffset = 0;
    in.vertexBytes = buffer != nullptr ? (uint32_t)buffer->GetBufferSize() : 0;
    in.indexBuffer = nullptr;
}

// Skins one renderer outside the batch, as the frame's last GPU skin. It returns false only when
// no record could be prepared.
bool SkinnedMeshRenderer::SkinMeshImmediate()
{
    SkinMeshInfo* info = PrepareSkin(kPrepareAllowGPU, nullptr);
    if (info == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    GeometryJobInstruction instruction;
    unsigned jobCount = 0;
    SkinMesh(info, true, device, &instruction, jobCount);
    // The count stays 0 after a GPU skin, which SkinMesh has already issued.
    if (jobCount == 1)
    {
        device.ScheduleGeometryJobsInternal(&DeformSkinnedMeshJob, &instruction, 1);
        // The render thread reads the mesh's blend shapes and skin caches while it deforms.
        if (GetGfxThreadingMode() == kGfxThreadingModeThreaded && m_CachedMesh != nullptr)
            m_CachedMesh->SetRenderThreadReadFence(device.InsertCPUFence());
    }
    return true;
}

// Each call handles one kind of renderer: those with a cloth for kUpdateCloth, those without for
// the render update. The renderers and records arrays grow together, so index i names the same
// renderer in both; refused renderers appear in neither.
void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(UpdateType updateType, dynamic_array<SkinnedMeshRenderer*>* outRenderers)
{
    // Cloth skins into the CPU copy only: the device buffer is written once the cloth wrote back.
    const int flags = updateType == kUpdateRender ? kPrepareAllowGPU : (kPrepareToSkinnedVertices | kPrepareKeepSkinBuffer);
    List<ListNode<SkinnedMeshRenderer> >& list = GetVisibleSkinnedMeshRenderers();
    const size_t members = list.size_slow();
    if (members == 0)
        return;
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinMeshInfo*> records(kMemTempAlloc);
    renderers.reserve(members);
    records.reserve(members);
    JobBatchDispatcher dispatcher(kNormalJobPriority, -1);
    SkinMeshInfo* lastGpu = nullptr;
    for (List<ListNode<SkinnedMeshRenderer> >::iterator it = list.begin(); it != list.end(); ++it)
    {
        SkinnedMeshRenderer& renderer = **it;
        if ((renderer.m_Cloth != nullptr) != (updateType == kUpdateCloth))
            continue;
        SkinMeshInfo* info = renderer.PrepareSkin(flags, &dispatcher);
        if (info == nullptr)
            continue;
        // A render record is freed by its job, whereas a cloth record must outlive its job because
        // the loop at the end still reads its output pointer and offsets.
        info->releaseAfterJob = updateType == kUpdateRender;
        renderers.push_back(&renderer);
        records.push_back(info);
        if (info->skinOnGPU)
            lastGpu = info;
    }
    // The matrix jobs have to be started before SkinMesh waits on their fences.
    dispatcher.KickJobs();
    if (records.empty())
        return;

    if (updateType == kUpdateRender)
    {
        GfxDevice& device = GetGfxDevice();
        const size_t bytes = sizeof(GeometryJobInstruction) * records.size();
        alignas(16) uint8_t stack[kInstructionStackBytes];
        uint8_t* heap = nullptr;
        GeometryJobInstruction* instructions;
        if (bytes + 15 < kInstructionStackBytes)
            instructions = reinterpret_cast<GeometryJobInstruction*>(stack);
        else
        {
            heap = static_cast<uint8_t*>(OSTRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
            instructions = reinterpret_cast<GeometryJobInstruction*>(heap);
        }
        unsigned jobCount = 0;
        // The records are freed by the skinning (a GPU one at once, a CPU one by its job): which
        // meshes the render thread reads is noted first.
        const bool threaded = GetGfxThreadingMode() == kGfxThreadingModeThreaded;
        // A mesh used by two CPU-skinned renderers is listed twice, which merely sets the same
        // fence on it twice.
        dynamic_array<Mesh*> cpuMeshes(kMemTempAlloc);
        if (threaded)
            for (size_t i = 0; i < records.size(); ++i)
                if (!records[i]->skinOnGPU && renderers[i]->m_CachedMesh != nullptr)
                    cpuMeshes.push_back(renderers[i]->m_CachedMesh);
        // For records GPU, CPU, GPU the third is flagged as last and jobCount ends at 1, with the
        // CPU skin in instructions[0].
        for (size_t i = 0; i < records.size(); ++i)
            renderers[i]->SkinMesh(records[i], records[i] == lastGpu, device, instructions, jobCount);
        if (jobCount > 0)
        {
            // The instruction array is gone once this block ends, so it must not be needed after
            // this call returns.
            device.ScheduleGeometryJobsInternal(&DeformSkinnedMeshJob, instructions, jobCount);
            // The render thread reads the meshes' blend shapes and skin caches while it deforms.
            if (!cpuMeshes.empty())
            {
                // Inserted after the jobs are queued, so one fence covers every mesh they read.
                const uint32_t fence = device.InsertCPUFence();
                for (Mesh* mesh : cpuMeshes)
                    mesh->SetRenderThreadReadFence(fence);
            }
        }
        if (heap != nullptr)
            OSTRA_FREE(kMemTempAlloc, heap);
    }
    else
    {
        // The cloth records are skinned into the renderers' CPU copies, which the physics module's
        // cloths take as their skinned pose (and, after their step, overwrite): one job each, all
        // scheduled before the first is waited for.
        dynamic_array<JobFence> fences(records.size(), kMemTempAlloc);
        for (size_t i = 0; i < records.size(); ++i)
            dispatcher.ScheduleJobDependsInternal(fences[i], &DeformClothSkinJob, &records[i]->header, JobFence());
        dispatcher.KickJobs();
        IPhysics* physics = GetIPhysics();
        for (size_t i = 0; i < records.size(); ++i)
        {
            SkinMeshInfo& info = *records[i];
            // The vertices are complete only after this wait, so the cloth must not be given them
            // earlier.
            SyncFence(fences[i]);
            SkinnedMeshRenderer& r = *renderers[i];
            if (physics != nullptr && r.m_Cloth != nullptr && info.outVertices != nullptr)
            {
                uint8_t* base = static_cast<uint8_t*>(info.outVertices);
                // The pointers lead into the renderer's own m_SkinnedVertices, not into the
                // record, so they remain valid after the record is freed. A missing normal or
                // tangent channel is passed as null.
                physics->SetUpSkinnedBuffersOnSkinnedCloth(r.m_Cloth, base, info.skinNormals ? base + info.normalOffset : nullptr,
                                                          info.skinTangents ? base + info.tangentOffset : nullptr, unsigned(info.outStride), false);
            }
            SkinMeshInfo::Deallocate(records[i]);
        }
    }
    // Filled in the order of preparation; the list from a cloth update is the kind UploadCloths
    // takes.
    if (outRenderers != nullptr)
        *outRenderers = renderers;
}

// Second half of the cloth path, to be run after the physics step has overwritten the CPU copies.
// Null entries are skipped, and a renderer without a CPU copy or a device only has its bounds
// marked.
void SkinnedMeshRenderer::UploadCloths(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    for (SkinnedMeshRenderer* r : renderers)
    {
        if (r == nullptr)
            continue;
        // The cloth moved: its bounds are read again before the next culling.
        r->m_BoundsDirty = true;
        if (r->m_SkinnedVertices.empty() || !IsGfxDevice())
            continue;
        GfxDevice& device = GetGfxDevice();
        r->EndCurrentSkinningInstance();
        if (r->m_SkinBuffer != nullptr)
            r->m_SkinBuffer = SharedGfxBuffer::Unshare(r->m_SkinBuffer);
        else
            r->m_SkinBuffer = SharedGfxBuffer::Create(device.CreateVertexBuffer());
        GfxBuffer* buffer = r->m_SkinBuffer->GetBuffer();
        if (buffer == nullptr)
            continue;
        // The data comes from the CPU, so the mode is the non-GPU one, and the size follows the
        // copy rather than the mesh.
        device.UpdateBuffer(buffer, SkinBufferMode(false), 0, unsigned(r->m_SkinnedVertices.size()), r->m_SkinnedVertices.data(), 0);
    }
}

// Runs the CPU skinning straight into the target's vertices, leaving the renderer's skin buffer
// alone. The root bone is cleared for the duration so that the pose comes out relative to the
// renderer, and both the early exit after that and the normal end restore it.
void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* source = m_CachedMesh;
    if (source == nullptr)
        return;
    const PPtr<Transform> savedRoot = m_RootBone;
    m_RootBone = PPtr<Transform>();
    // Without kPrepareAllowGPU the record is always a CPU one, which DeformSkinnedMesh can process
    // right here.
    SkinMeshInfo* info = PrepareSkinCommon(kPrepareKeepSkinBuffer, nullptr);
    if (info == nullptr)
    {
        m_RootBone = savedRoot;
        return;
    }
    // The source's record stays as it is while the target is rewritten (the target may be the source).
    SharedMeshData* from = source->AcquireSharedMeshData();
    const VertexData& in = from->m_VertexData;
    const uint32_t vertexCount = (uint32_t)info->vertexCount;
    // The baked vertices are already posed, so the target carries no influences.
    target.SetBoneWeights(nullptr, 0);
    target.ResizeVertices(vertexCount, m_SourceChannels, 0, in.GetChannelsLayout(), in.GetStreamsLayout());
    const VertexData& out = target.GetVertexData();
    const uint8_t* sourceBlock = in.GetDataPtr();
    // The record is pointed at the held source data, since resizing the target may replace the
    // mesh's own block when both are the same mesh.
    info->inVertices = sourceBlock + in.GetStream(0).offset;
    info->outVertices = out.GetDataPtr() + out.GetStream(0).offset;
    info->outStride = out.GetStream(0).stride;
    if (info->outStride == info->inStride)
        DeformSkinnedMesh(*info);
    // Copies what the deformation does not write. With source channels 1011 in binary and 0011 in
    // stream 0, only channel bit 1000 is copied.
    CopyVertexDataChannels(vertexCount, m_SourceChannels & ~in.GetStream(0).channelMask, in, const_cast<VertexData&>(out));
    SkinMeshInfo::Deallocate(info);
    target.CopyIndicesAndSubMeshes(*source, *from);
    // Released only now, because the vertex and index copies above still read from it.
    from->Release(kMemVertexData);

    const int n = GetBindposeCount();
    if (n > 0)
    {
        // Read while the root bone is still cleared, so the bounds are in the same space as the
        // baked vertices.
        const Matrix4x4f root = GetActualRootBone().GetWorldToLocalMatrixNoScale();
        Matrix4x4f* poses = static_cast<Matrix4x4f*>(OSTRA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Matrix4x4f) * (size_t)n, 16));
        MinMaxAABB bounds;
        // If the poses or bounds cannot be computed, the target's bounds are left as they are.
        if (CalculateAnimatedPosesWithRoot(root, poses, n) && CalculateBoneBasedBounds(poses, n, bounds) && bounds.IsValid())
            target.SetBounds(AABB(bounds.GetCenter(), bounds.GetExtent()));
        OSTRA_FREE(kMemTempAlloc, poses);
    }
    m_RootBone = savedRoot;
}
