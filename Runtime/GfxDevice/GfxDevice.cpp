/*
 * Implements the part of the graphics device that does not depend on the platform, leaving
 * drawing, buffer creation and surface setup to a concrete device. Process-wide pointers name the
 * current and the real device. Each device keeps its transforms and shader parameters, lists of
 * its live buffers, a dynamic VBO made on demand, and the fences of its geometry and async jobs.
 * Teardown follows an order: geometry jobs finish before the dynamic VBO goes, and async jobs
 * finish before a render surface is destroyed.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <pthread.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Image/Image.h"

namespace
{
// The counters are process-wide, so ids do not repeat between devices, and atomic, so any thread
// may take one.
std::atomic<uint32_t> s_TextureIDGenerator(0);
std::atomic<uint32_t> s_ComputeBufferIDGenerator(0);

GfxDevice* s_CurrentDevice = nullptr;
GfxDevice* s_RealDevice = nullptr;
// Meaningful only once s_RealDeviceOwnerSet is true, since pthread_t has no portable empty value.
pthread_t s_RealDeviceOwner;
bool s_RealDeviceOwnerSet = false;
GfxThreadingMode s_ThreadingMode = kGfxThreadingModeDirect;

// A buffer-list head: a self-linked node that is never a real buffer.
class BufferListHead : public GfxBuffer
{
public:
    explicit BufferListHead(GfxBufferTarget target) : GfxBuffer(target) {}
};
} // namespace

// Resets the matrices and marks them all dirty, so the next reader recomputes rather than trusting
// an old product.
void TransformState::Invalidate()
{
    worldMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
    worldViewMatrix.SetIdentity();
    dirtyFlags = kWorldDirty | kViewDirty | kProjDirty;
}

// ---- process-wide access ------------------------------------------------------------------------

GfxDevice& GetGfxDevice() { return *s_CurrentDevice; }
// Like its neighbours, this dereferences the pointer without a check, so a caller unsure of the
// device asks IsGfxDevice() first.
GfxDevice& GetUncheckedGfxDevice() { return *s_CurrentDevice; }
GfxDevice& GetMainThreadGfxDevice() { return *s_CurrentDevice; }
bool IsGfxDevice() { return s_CurrentDevice != nullptr; }
void SetGfxDevice(GfxDevice* device) { s_CurrentDevice = device; }
// Without a separate real device the current one plays both roles.
GfxDevice& GetRealGfxDevice() { return s_RealDevice ? *s_RealDevice : *s_CurrentDevice; }
GfxDevice& GetUncheckedRealGfxDevice() { return GetRealGfxDevice(); }
bool IsRealGfxDeviceRecorded() { return s_RealDevice != nullptr; }

// The thread that records the real device also becomes its owner; if another thread is to drive
// it, that thread calls SetRealGfxDeviceThreadOwnership itself.
void SetRealGfxDevice(GfxDevice* device)
{
    s_RealDevice = device;
    SetRealGfxDeviceThreadOwnership();
}

void SetRealGfxDeviceThreadOwnership()
{
    s_RealDeviceOwner = pthread_self();
    s_RealDeviceOwnerSet = true;
}

bool IsRealGfxDeviceThreadOwner()
{
    // With no real device recorded there is no ownership to respect, so each thread passes.
    if (s_RealDevice == nullptr)
        return true;
    return s_RealDeviceOwnerSet && pthread_equal(s_RealDeviceOwner, pthread_self());
}

void SetThreadedGfxDevice(GfxDevice*) {}
GfxDevice* GetThreadedGfxDevice() { return nullptr; }
void SetGfxThreadingMode(GfxThreadingMode mode) { s_ThreadingMode = mode; }
GfxThreadingMode GetGfxThreadingMode() { return s_ThreadingMode; }

// Waits on the current device's async jobs only; geometry jobs have their own fences and are
// finished by EndGeometryJobFrame.
void GfxDeviceWaitForAllRenderJobsToComplete()
{
    if (s_CurrentDevice)
        s_CurrentDevice->EndAsyncJobFrame();
}

void DestroyRealGfxDevice()
{
    if (s_RealDevice)
    {
        OSTRA_DELETE(s_RealDevice, kMemGfxDevice);
        s_RealDevice = nullptr;
    }
}

uint32_t GfxDevice::GetCreatedTextureIDCount() { return s_TextureIDGenerator.load(); }

// ---- construction -------------------------------------------------------------------------------

GfxDevice::GfxDevice()
    : m_Renderer(kGfxRendererOpenGLES20), m_MaxBufferedFrames(1), m_BackBufferColor(nullptr), m_BackBufferDepth(nullptr),
      m_Immediate(nullptr), m_GeometryJobFences(kMemTempJobAlloc), m_AsyncJobFences(kMemGfxDevice), m_DynamicVBO(nullptr)
{
    // The heads must be null before OnCreate runs, because it allocates only those that are null.
    // The same holds for m_Immediate, which the initializer list clears.
    m_TransformState.Invalidate();
    m_BufferListHeads[0] = m_BufferListHeads[1] = nullptr;
    OnCreate();
}

GfxDevice::~GfxDevice()
{
    // Does nothing harmful if a concrete device has already called it: the pointers it frees are
    // set to null.
    OnDelete();
    // Formats holding this device's declarations must not hand them out again.
    AdvanceVertexDeclarationGeneration();
    if (m_Immediate)
    {
        OSTRA_DELETE(m_Immediate, kMemGfxDevice);
        m_Immediate = nullptr;
    }
}

// Puts the per-device state at its defaults. The -1 values mean no cubemap face is active and no
// cull mode is forced.
void GfxDevice::OnCreate()
{
    m_Stats.ResetFrame();
    m_SavedStats.ResetFrame();
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0f;
    m_StencilRefWhenSkipped = 0;
    m_ActiveDepthSlice = 0;
    m_StereoActiveEye = 0;
    m_SinglePassStereo = 0;
    m_InsideFrame = m_ClearedFlag = m_IsThreadable = false;
    m_InvertProjectionMatrix = false;
    m_UserBackfaceMode = false;
    m_BackBufferSamples = 0;
    m_DynamicVBO = nullptr;
    m_DefaultVertexBuffers[0] = m_DefaultVertexBuffers[1] = nullptr;
    m_ActiveCubemapFace = -1;
    m_ForcedCullMode = -1;
    // A concrete device calls this again from its own constructor: what the first call made is
    // kept, not made twice.
    if (m_Immediate == nullptr)
        m_Immediate = OSTRA_NEW(DrawImmediate, kMemGfxDevice)(*this);
    for (int i = 0; i < kGfxBufferTargetCount; ++i)
        if (m_BufferListHeads[i] == nullptr)
            m_BufferListHeads[i] = OSTRA_NEW(BufferListHead, kMemGfxDevice)((GfxBufferTarget)i);
}

void GfxDevice::OnDelete()
{
    // Has to come first: finishing a geometry job may release a chunk through GetDynamicVBO, which
    // would create a new VBO if the old one were already gone.
    EndGeometryJobFrame();
    if (m_DynamicVBO)
    {
        OSTRA_DELETE(m_DynamicVBO, kMemGfxDevice);
        m_DynamicVBO = nullptr;
    }
    for (int i = 0; i < kGfxBufferTargetCount; ++i)
    {
        if (m_BufferListHeads[i] == nullptr)
            continue;
        // Buffers still alive are the concrete device's to free; detach them from the head.
        while (m_BufferListHeads[i]->IsInList())
            m_BufferListHeads[i]->GetNext()->Unlink();
        OSTRA_DELETE(m_BufferListHeads[i], kMemGfxDevice);
        m_BufferListHeads[i] = nullptr;
    }
}

// After this the Immediate calls do nothing until OnCreate makes a new helper, while the default
// vertex buffers come back on the next GetDefaultVertexBuffer.
void GfxDevice::CleanupSharedBuffers()
{
    if (m_Immediate)
    {
        OSTRA_DELETE(m_Immediate, kMemGfxDevice);
        m_Immediate = nullptr;
    }
    for (int i = 0; i < kGfxDefaultVertexBufferTypeCount; ++i)
    {
        if (m_DefaultVertexBuffers[i])
        {
            DeleteBuffer(m_DefaultVertexBuffers[i]);
            m_DefaultVertexBuffers[i] = nullptr;
        }
    }
}

// ---- state --------------------------------------------------------------------------------------

void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForcedCullMode = -1;
    if (m_Immediate)
        m_Immediate->Invalidate();
}

void GfxDevice::SetShaderHardwareTier(GfxShaderHardwareTier tier)
{
    gfxcaps::SetShaderHardwareTier(tier);
}

// ---- transforms ---------------------------------------------------------------------------------

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type)
{
    SetWorldMatrix(matrix);
    // An odd number of negative scale axes mirrors the mesh and reverses its winding, so back
    // faces have to be chosen the other way round.
    SetBackfaceMode((type & kOddNegativeScaleTransform) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_TransformState.worldMatrix = matrix;
    m_TransformState.dirtyFlags |= TransformState::kWorldDirty;
}

// Issues one draw per matrix. worldStride is in bytes, so the matrices may sit inside larger
// records: with a stride of 80, the third matrix is read 160 bytes after the first.
void GfxDevice::DrawBuffersPerWorldMatrix(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                          const DrawBuffersRange& range, const Matrix4x4f* worlds, size_t worldStride, int count, TransformType type,
                                          VertexDeclaration* vertexDecl, const ChannelAssigns& channels)
{
    const char* world = reinterpret_cast<const char*>(worlds);
    for (int i = 0; i < count; ++i, world += worldStride)
    {
        SetWorldMatrixAndType(*reinterpret_cast<const Matrix4x4f*>(world), type);
        DrawBuffers(indexBuffer, vertexStreams, vertexStreamCount, &range, 1, vertexDecl, channels);
    }
}

// Besides storing the view and its inverse, this resets the world matrix to identity, so a caller
// sets the view first and the world matrix after it.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_TransformState.dirtyFlags |= TransformState::kWorldDirty | TransformState::kViewDirty;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    InvertMatrix4x4_General3D(matrix.GetPtr(), m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatInvView).GetPtr());
    m_TransformState.worldMatrix.SetIdentity();
    UpdateViewProjectionMatrix();
}

// Keeps two versions: the matrix as given in m_TransformState, and the one adapted to the device's
// clip space in the shader parameters. The view-projection product is not rebuilt here;
// SetViewMatrix or UpdateViewProjectionMatrix does that, so the projection is set before the view.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Matrix4x4f& deviceProj = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    deviceProj = matrix;
    m_TransformState.projectionMatrix = matrix;
    // The real device decides the clip conventions; a device used on its own decides for itself.
    GfxDevice& real = (IsGfxDevice() || IsRealGfxDeviceRecorded()) ? GetUncheckedRealGfxDevice() : *this;
    real.CalculateDeviceProjectionMatrix(deviceProj, gfxcaps::UsesOpenGLClipConventions(), m_InvertProjectionMatrix);
    m_TransformState.dirtyFlags |= TransformState::kProjDirty;
}

// Uses the device projection, not the one the caller passed in, so the product already follows the
// device's clip conventions.
void GfxDevice::UpdateViewProjectionMatrix()
{
    MultiplyMatrices4x4(m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), m_BuiltinParamValues.GetMatrixParam(kShaderMatView),
                        m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj));
}

// Multiplies only when the world or view matrix changed since the last call, then clears both
// flags. The cached result is written from a const method, so two threads must not call this on
// one device at the same time.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    if (m_TransformState.dirtyFlags & (TransformState::kWorldDirty | TransformState::kViewDirty))
    {
        MultiplyMatrices4x4(m_BuiltinParamValues.GetMatrixParam(kShaderMatView), m_TransformState.worldMatrix,
                            m_TransformState.worldViewMatrix);
        m_TransformState.dirtyFlags &= ~(uint32_t)(TransformState::kWorldDirty | TransformState::kViewDirty);
    }
    return m_TransformState.worldViewMatrix;
}

// Takes a matrix in OpenGL conventions and adapts it in place; a device that uses those
// conventions gets it back untouched, whatever invertY says.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLConventions, bool invertY) const
{
    if (usesOpenGLConventions)
        return;
    if (invertY)
    {
        for (int c = 0; c < 4; ++c)
            m.Get(1, c) = -m.Get(1, c);
    }
    // Depth from [-1, 1] to [0, 1].
    for (int c = 0; c < 4; ++c)
        m.Get(2, c) = 0.5f * m.Get(2, c) + 0.5f * m.Get(3, c);
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The code below negates what is already stored, so running it twice for the same setting
    // would undo the flip.
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecProjectionParams).x = enable ? -1.0f : 1.0f;
    Matrix4x4f& deviceProj = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    deviceProj.Get(1, 1) = -deviceProj.Get(1, 1);
    deviceProj.Get(1, 3) = -deviceProj.Get(1, 3);
    UpdateViewProjectionMatrix();
}

// Without a VR device the event is dropped.
void GfxDevice::SendVRDeviceEvent(unsigned eventType, unsigned value)
{
    if (IVRDevice* vr = GetIVRDevice())
        vr->SendVRDeviceEvent(*this, eventType, value);
}

// The shader parameter is a float: 0 for eye 0 and 1 for any other.
void GfxDevice::SetStereoActiveEye(StereoscopicEye eye)
{
    m_StereoActiveEye = eye;
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecStereoEyeIndex).x = eye != 0 ? 1.0f : 0.0f;
}

// ---- GPU programs -------------------------------------------------------------------------------

GpuProgram* GfxDevice::CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output)
{
    return ::CreateGpuProgram(type, blob, output);
}

void GfxDevice::DestroyGpuProgram(const GpuProgram* program)
{
    // The const is cast away only for deletion; a null program is ignored.
    if (program)
        OSTRA_DELETE(const_cast<GpuProgram*>(program), kMemShader);
}

void GfxThreadableDevice::SetShadersMainThread(const SubPrograms&, const ShaderPropertySheet*, const ShaderPropertySheet*)
{
    DebugStringToFile("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead", 0, __FILE__, __LINE__,
                      kLogModeError);
}

// ---- buffers ------------------------------------------------------------------------------------

void GfxDevice::OnCreateBuffer(GfxBuffer* buffer)
{
    buffer->Unlink();
    buffer->InsertAfter(m_BufferListHeads[buffer->GetTarget()]);
}

// Must run before the buffer's memory is freed, or the list walks below would follow a dangling
// link.
void GfxDevice::OnDeleteBuffer(GfxBuffer* buffer)
{
    buffer->Unlink();
}

// Walks the ring of one target from the head until it comes back to the head, which is itself
// never counted.
int GfxDevice::GetBufferCount(GfxBufferLabel label, GfxBufferTarget target) const
{
    int count = 0;
    const GfxBuffer* head = m_BufferListHeads[target];
    for (const GfxBuffer* b = head->GetNext(); b != head; b = b->GetNext())
        count += b->GetLabel() == label ? 1 : 0;
    return count;
}

size_t GfxDevice::GetBufferBytes(GfxBufferLabel label, GfxBufferTarget target) const
{
    size_t bytes = 0;
    const GfxBuffer* head = m_BufferListHeads[target];
    for (const GfxBuffer* b = head->GetNext(); b != head; b = b->GetNext())
        bytes += b->GetLabel() == label ? b->GetBufferSize() : 0;
    return bytes;
}

// Label 0 is compared like any other label, so this sums the vertex and index buffers that carry
// label 0.
int GfxDevice::GetTotalBufferCount() const
{
    return GetBufferCount(0, kGfxBufferTargetVertex) + GetBufferCount(0, kGfxBufferTargetIndex);
}

size_t GfxDevice::GetTotalBufferBytes() const
{
    return GetBufferBytes(0, kGfxBufferTargetVertex) + GetBufferBytes(0, kGfxBufferTargetIndex);
}

// Counts a texture by its latest size, not by the sum of its uploads: a first upload of 1000 bytes
// adds 1000, and a later one of 400 changes the total by -600. A texture seen for the first time
// starts at 0 in the map.
void GfxDevice::CountTextureUpload(TextureID texture, uint64_t bytes)
{
    uint64_t& counted = m_TextureBytes[texture];
    m_TextureMemory += (int64_t)bytes - (int64_t)counted;
    counted = bytes;
}

// A texture that was never counted, or already uncounted, leaves the total as it is.
void GfxDevice::UncountTexture(TextureID texture)
{
    std::map<TextureID, uint64_t>::iterator it = m_TextureBytes.find(texture);
    if (it == m_TextureBytes.end())
        return;
    m_TextureMemory -= (int64_t)it->second;
    m_TextureBytes.erase(it);
}

// Sums the mip levels of one face in 64 bits, then multiplies by the face count. Any dimension or
// count below 1 gives 0.
uint64_t GfxDevice::TextureChainBytes(TextureFormat format, int width, int height, int depth, int faces, int mipCount)
{
    if (width < 1 || height < 1 || depth < 1 || faces < 1 || mipCount < 1)
        return 0;
    uint64_t bytes = 0;
    // Past 32 levels every size is 1: nothing a real chain holds.
    const int levels = mipCount < 32 ? mipCount : 32;
    for (int j = 0; j < levels; ++j)
    {
        // Depth halves per level but never drops below 1: a depth of 5 runs 5, 2, 1, 1.
        const int d = (depth >> j) > 1 ? (depth >> j) : 1;
        bytes += (uint64_t)CalculateImageMipLevelSize(width, height, format, j) * (uint64_t)d;
    }
    return bytes * (uint64_t)faces;
}

void GfxDevice::ResetDynamicBuffers()
{
    for (int t = 0; t < kGfxBufferTargetCount; ++t)
    {
        GfxBuffer* head = m_BufferListHeads[t];
        for (GfxBuffer* b = head->GetNext(); b != head; b = b->GetNext())
        {
            // Only modes 1 and 2 are reset here; ResetAllBuffers makes no such distinction.
            if (b->GetMode() == 1 || b->GetMode() == 2)
                b->Reset();
        }
    }
}

void GfxDevice::ResetAllBuffers()
{
    for (int t = 0; t < kGfxBufferTargetCount; ++t)
    {
        GfxBuffer* head = m_BufferListHeads[t];
        for (GfxBuffer* b = head->GetNext(); b != head; b = b->GetNext())
            b->Reset();
    }
}

// Drops one reference under the mesh label; the texture variant below differs only in the memory
// label it passes.
void GfxDevice::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemVertexData);
}

void GfxDevice::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemTexture);
}

// Returns a shared buffer holding one 8-byte pattern per vertex, for meshes that lack the channel.
// It is created on first use, grows when a larger count is asked for and belongs to the device, so
// callers do not delete it. The result is null if creation fails or the count is too large.
GfxBuffer* GfxDevice::GetDefaultVertexBuffer(GfxDefaultVertexBufferType type, unsigned count)
{
    GfxBuffer*& buffer = m_DefaultVertexBuffers[type];
    if (buffer == nullptr)
        buffer = CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    // A count of 0 is treated as 1, so the buffer is never left empty.
    unsigned wanted = count > 1 ? count : 1;
    // Far more vertices than any drawable mesh holds (128 MB of defaults): no buffer, and the
    // doubling below can neither wrap nor spin.
    if (wanted > kMaxDefaultVertexElements)
        return nullptr;
    if (buffer->GetBufferSize() < (size_t)wanted * 8)
    {
        // Rounding up to a power of two keeps slowly rising counts from refilling the buffer each
        // time: 100 vertices give 128 elements, or 1024 bytes, and requests up to 128 then reuse
        // it.
        unsigned elements = 1;
        while (elements < wanted)
            elements *= 2;
        static const uint8_t kRedBlue[8] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
        static const uint8_t kBlackWhite[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
        const uint8_t* pattern = type == kGfxDefaultVertexBufferRedBlue ? kRedBlue : kBlackWhite;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.resize_uninitialized((size_t)elements * 8);
        // The whole buffer is rewritten on growth, so nothing of the old contents has to be kept.
        for (unsigned i = 0; i < elements; ++i)
            memcpy(data.data() + (size_t)i * 8, pattern, 8);
        UpdateBuffer(buffer, 0, 1, elements * 8, data.data(), 0);
    }
    return buffer;
}

// Creates the VBO on first use. The render-thread setting may have been made before that, so it is
// passed on here.
DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
    {
        m_DynamicVBO = CreateDynamicVBO();
        if (m_DrivenByRenderThread)
            m_DynamicVBO->SetOnRenderThread(true);
    }
    return *m_DynamicVBO;
}

// Works in either order with GetDynamicVBO: an existing VBO is told at once, and one made later
// reads the remembered flag.
void GfxDevice::SetDrivenByRenderThread(bool driven)
{
    m_DrivenByRenderThread = driven;
    if (m_DynamicVBO != nullptr && driven)
        m_DynamicVBO->SetOnRenderThread(true);
}

// Chunk handles from the deleted VBO must not be used afterwards; the next GetDynamicVBO builds a
// new one.
void GfxDevice::DeleteDynamicVBO()
{
    if (m_DynamicVBO)
    {
        OSTRA_DELETE(m_DynamicVBO, kMemGfxDevice);
        m_DynamicVBO = nullptr;
    }
}

void GfxDevice::SwapDynamicVBOBuffers(unsigned frame)
{
    // The frame number wraps at 16 bits: 65535 is followed by 0, and 70000 arrives as 4464.
    GetDynamicVBO().SwapBuffers((uint16_t)(frame & 0xFFFF));
}

// ---- render surfaces ----------------------------------------------------------------------------

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool colorSurface)
{
    const size_t size = RenderSurfaceStructMemorySize(colorSurface);
    RenderSurfaceBase* rs = (RenderSurfaceBase*)OSTRA_MALLOC_ALIGNED(kMemGfxDevice, size, 16);
    memset((void*)rs, 0, size);
    rs->samples = 1;
    rs->colorSurface = colorSurface ? 1 : 0;
    return rs;
}

// Frees the description only; platform objects have to be gone by then, as DestroyRenderSurface
// sees to.
void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* rs)
{
    OSTRA_FREE(kMemGfxDevice, rs);
}

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                        TextureDimension dim, RenderTextureFormat format, uint32_t createFlags)
{
    RenderSurfaceBase* rs = AllocRenderSurface(true);
    rs->textureID = textureID;
    rs->width = width;
    rs->height = height;
    rs->samples = samples;
    rs->depth = depth;
    rs->dim = dim;
    rs->flags = createFlags;
    rs->backBuffer = 0;
    // A platform failure still returns a valid handle, with the failure recorded in flags, so
    // callers have to test the flag and still destroy the surface.
    if (!CreateColorRenderSurfacePlatform(rs, format))
        rs->flags |= kSurfaceCreatePlatformFailed;
    return RenderSurfaceHandle(rs);
}

// Same steps as for a color surface, including the failure flag, but depth is fixed at 1.
RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                        TextureDimension dim, DepthBufferFormat format, uint32_t createFlags)
{
    RenderSurfaceBase* rs = AllocRenderSurface(false);
    rs->textureID = textureID;
    rs->width = width;
    rs->height = height;
    rs->samples = samples;
    rs->depth = 1;
    rs->dim = dim;
    rs->flags = createFlags;
    rs->backBuffer = 0;
    if (!CreateDepthRenderSurfacePlatform(rs, format))
        rs->flags |= kSurfaceCreatePlatformFailed;
    return RenderSurfaceHandle(rs);
}

// Back buffer surfaces are left alone, and so is the caller's handle to them.
void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& rs)
{
    if (!rs.IsValid() || rs.object->backBuffer)
        return;
    // Async jobs may still refer to the surface, so they finish before it goes. The platform part
    // comes next because it reads the description that is freed after it.
    GfxDeviceWaitForAllRenderJobsToComplete();
    DestroyRenderSurfacePlatform(rs.object);
    DeallocRenderSurface(rs.object);
    rs.Reset();
}

// The byte count comes from src, so dst has to be a surface of the same kind; a color source
// copied over a depth surface would not match its allocation. The copy replaces every field, flags
// and texture id included.
void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* dst, const RenderSurfaceBase* src)
{
    memcpy((void*)dst, (const void*)src, RenderSurfaceStructMemorySize(src->colorSurface != 0));
}

// Copies the description, not the pixels: platform handles in the clone are the same as in the
// source.
RenderSurfaceBase* GfxDevice::CloneRenderSurface(const RenderSurfaceBase* src)
{
    RenderSurfaceBase* rs = AllocRenderSurface(src->colorSurface != 0);
    CopyRenderSurfaceDesc(rs, src);
    return rs;
}

RenderSurfaceBase* GfxDevice::AliasRenderSurface(TextureID textureID, const RenderSurfaceBase* src)
{
    RenderSurfaceBase* rs = CloneRenderSurface(src);
    // The clone still carries the source's id at this point; it is saved because the platform step
    // needs to know which texture the alias came from.
    const TextureID previous = rs->textureID;
    rs->textureID = textureID;
    AliasRenderSurfacePlatform(rs, previous);
    return rs;
}

// Copies into the device's existing objects instead of swapping pointers, so handles already given
// out keep working. A side missing on either end is skipped.
void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_BackBufferColor && color)
    {
        CopyRenderSurfaceDesc(m_BackBufferColor, color);
        // Set again after the copy, which brought over the source's value; without it
        // DestroyRenderSurface would accept the back buffer.
        m_BackBufferColor->backBuffer = 1;
    }
    if (m_BackBufferDepth && depth)
    {
        CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

// Reads the first color target; with none bound the size is 0, so callers should not divide by it
// unchecked.
int GfxDevice::GetActiveRenderSurfaceWidth() const
{
    RenderSurfaceHandle rs = GetActiveRenderColorSurface(0);
    return rs.IsValid() ? rs.object->width : 0;
}

int GfxDevice::GetActiveRenderSurfaceHeight() const
{
    RenderSurfaceHandle rs = GetActiveRenderColorSurface(0);
    return rs.IsValid() ? rs.object->height : 0;
}

// Only the size is tested, each side against the device limit; the two formats play no part in the
// answer.
bool GfxDevice::IsRenderTargetConfigValid(unsigned width, unsigned height, RenderTextureFormat, DepthBufferFormat)
{
    const unsigned maxSize = (unsigned)gfxcaps::GetMaxRenderTextureSize();
    return width <= maxSize && height <= maxSize;
}

// Turns a rectangle measured from one vertical edge into one measured from the other. With a
// target height of 100, y 10 and height 30 give edges 90 and 60, so y becomes 60 and the height
// stays 30.
void GfxDevice::FlipRectForViewport(RectT<int>& rect, int targetHeight)
{
    const int a = targetHeight - rect.y;
    const int b = targetHeight - (rect.y + rect.height);
    // Taking the smaller edge also handles a negative height. Clamping cuts off what lies beyond
    // the target: at height 100, y 80 with height 40 gives edges 20 and -20, so y is 0 and the
    // height 20.
    const int newY = std::max(std::min(a, b), 0);
    rect.y = newY;
    rect.height = std::max(std::max(a, b) - newY, 0);
}

// ---- identifiers --------------------------------------------------------------------------------

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the old value, so the first id is 1 and 0 is not handed out before the
    // counter wraps.
    return TextureID(s_TextureIDGenerator.fetch_add(1) + 1);
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return ComputeBufferID(s_ComputeBufferIDGenerator.fetch_add(1) + 1);
}

void GfxDevice::RegisterNativeTexture(TextureID texture, int nativeTex, TextureDimension)
{
    TextureIdMap::UpdateTexture(texture, nativeTex);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap::RemoveTexture(texture);
}

// ---- immediate mode -----------------------------------------------------------------------------

void GfxDevice::ImmediateVertex(float x, float y, float z) { if (m_Immediate) m_Immediate->Vertex(x, y, z); }
// The helper is absent after CleanupSharedBuffers, so each of these calls tests for it and
// otherwise does nothing.
void GfxDevice::ImmediateNormal(float x, float y, float z) { if (m_Immediate) m_Immediate->Normal(x, y, z); }
void GfxDevice::ImmediateColor(float r, float g, float b, float a) { if (m_Immediate) m_Immediate->Color(r, g, b, a); }
void GfxDevice::ImmediateTexCoordAll(float x, float y, float z) { if (m_Immediate) m_Immediate->TexCoordAll(x, y, z); }
void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z) { if (m_Immediate) m_Immediate->TexCoord(unit, x, y, z); }
void GfxDevice::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels) { if (m_Immediate) m_Immediate->Begin(type, channels); }
void GfxDevice::ImmediateEnd() { if (m_Immediate) m_Immediate->End(); }

// ---- statistics ---------------------------------------------------------------------------------

void GfxDevice::SaveDrawStats()
{
    m_SavedStats.CopyAllDrawStats(m_Stats);
    m_SavedStats.CopyClientStats(m_Stats);
}

void GfxDevice::RestoreDrawStats()
{
    m_Stats.CopyAllDrawStats(m_SavedStats);
    m_Stats.CopyClientStats(m_SavedStats);
}

// ---- markers, async commands, context copy ------------------------------------------------------

void GfxDevice::InsertCustomMarker(int eventId)
{
    PluginsRenderMarker(eventId);
}

// The before and after hooks run even for a null callback, so they stay paired.
void GfxDevice::InsertCustomMarkerCallback(void (*callback)(int), int data)
{
    BeforePluginRender();
    if (callback)
        callback(data);
    AfterPluginRender();
}

namespace
{
std::atomic<AsyncResourceUploadHandler> gAsyncResourceUploadHandler(nullptr);
std::atomic<AsyncResourceUploadCompletedQuery> gAsyncResourceUploadCompleted(nullptr);

bool HasAsyncUploadCompleted(const AsyncFence& fence)
{
    AsyncResourceUploadCompletedQuery completed = gAsyncResourceUploadCompleted.load();
    // A registered query takes precedence; otherwise the loading services answer.
    return completed != nullptr ? completed(fence) : LoadingServices::HasUploadCompleted(fence);
}
} // namespace

void SetAsyncResourceUploadHandler(AsyncResourceUploadHandler handler, AsyncResourceUploadCompletedQuery completed)
{
    // The query is stored before the handler, so a thread that sees the new handler will also find
    // its query on a later load.
    gAsyncResourceUploadCompleted.store(completed);
    gAsyncResourceUploadHandler.store(handler);
}
AsyncResourceUploadHandler GetAsyncResourceUploadHandler() { return gAsyncResourceUploadHandler.load(); }

// With no handler registered this does nothing.
void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID texture)
{
    if (AsyncResourceUploadHandler handler = gAsyncResourceUploadHandler.load())
        handler(*this, timeSliceMs, bufferSizeMB, texture);
}

// Blocks until the fence completes, working on the upload from the calling thread in slices of 2
// ms. An absent fence returns at once.
void GfxDevice::SyncAsyncResourceUpload(TextureID texture, AsyncFence fence, int bufferSizeMB)
{
    if (!LoadingServices::HasFence(fence))
        return;
    while (!HasAsyncUploadCompleted(fence))
    {
        AsyncResourceUpload(2, bufferSizeMB, texture);
        // The upload manager's file reads finish on their own thread; give them the processor.
        if (!HasAsyncUploadCompleted(fence))
            Thread::Sleep(0.0005);
    }
}

// Gives up one reference; the caller that drops the last one deletes the header, so nobody may
// touch it after their own release.
void GfxDevice::ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* header)
{
    if (header && --header->refCount == 0)
        OSTRA_DELETE(header, kMemGfxDevice);
}

// Runs each call in turn on the calling thread, after waiting for the dependency, so all work is
// done on return. Each scratch is given this device first and cleaned up right after its call.
void GfxDevice::ExecuteAsync(int count, void (*func)(GfxDeviceAsyncCommand::ArgScratch*, const GfxDeviceAsyncCommand::Arg*),
                             GfxDeviceAsyncCommand::ArgScratch** scratches, const GfxDeviceAsyncCommand::Arg* arg,
                             JobFence& depends)
{
    SyncFence(depends);
    for (int i = 0; i < count; ++i)
    {
        scratches[i]->device = this;
        func(scratches[i], arg);
        scratches[i]->ThreadedCleanup();
    }
}

// Copies the state that affects drawing: transforms, shader parameters, stereo, culling and depth
// bias. Buffers, statistics, fences and the dynamic VBO stay with their own device. A new state
// field of this sort has to be added here as well.
void GfxDevice::CopyContextDataFrom(const GfxDevice* other)
{
    m_TransformState = other->m_TransformState;
    m_BuiltinParamValues = other->m_BuiltinParamValues;
    m_InsideFrame = other->m_InsideFrame;
    m_ActiveCubemapFace = other->m_ActiveCubemapFace;
    m_ActiveDepthSlice = other->m_ActiveDepthSlice;
    m_StereoActiveEye = other->m_StereoActiveEye;
    m_SinglePassStereo = other->m_SinglePassStereo;
    m_InvertProjectionMatrix = other->m_InvertProjectionMatrix;
    m_UserBackfaceMode = other->m_UserBackfaceMode;
    m_ForcedCullMode = other->m_ForcedCullMode;
    m_GlobalDepthBias = other->m_GlobalDepthBias;
    m_GlobalSlopeDepthBias = other->m_GlobalSlopeDepthBias;
}

// Static, so the registered callbacks serve all devices in the process.
CallbackArray GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks;
CallbackArray GfxDevice::InitializeGfxDeviceResourcesCallbacks;
CallbackArray GfxDevice::CleanupGfxDeviceResourcesCallbacks;
CallbackArray GfxDevice::ReloadGfxDeviceTexturesCallbacks;

// False when no color target is bound, as well as for an ordinary render texture.
bool GfxDevice::IsRenderingToBackBuffer() const
{
    const RenderSurfaceHandle color = GetActiveRenderColorSurface(0);
    return color.IsValid() && color.object->backBuffer != 0;
}

void GfxDevice::CommonReloadResources(unsigned flags)
{
    // Texture reloading belongs to the texture layer, which registers itself in the texture
    // callbacks; only the shader refusal is the device's own.
    if (flags & 4)
        ReloadGfxDeviceTexturesCallbacks.Invoke();
    if (flags & 2)
        DebugStringToFile("Cannot reload shaders on this platform", 0, __FILE__, __LINE__, kLogModeError);
}

// ---- geometry and asynchronous jobs -------------------------------------------------------------

void GfxDevice::ScheduleGeometryJobsInternal(GeometryJobFunc* job, const GeometryJobInstruction* instructions, unsigned count)
{
    m_GeometryJobs.ScheduleGeometryJobs(*this, job, instructions, count, false);
}

void GfxDevice::ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* job, GeometryJobInstruction* instructions, unsigned count,
                                                       GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    m_GeometryJobs.ScheduleDynamicVBOGeometryJobs(*this, job, instructions, count, primitive, handle);
}

// The id is checked and destroyed first, so putting the same fence again returns early. The task
// index is taken from the fence value itself, which stays usable after the id is gone.
void GfxDevice::PutGeometryJobFence(UniqueSmallID fence)
{
    if (!m_GeometryJobFences.Exists(fence))
        return;
    m_GeometryJobFences.DestroyID(fence);
    m_GeometryJobs.PutGeometryJobFence(*this, fence & UniqueIDGenerator::kIndexMask);
}

// Closes what the tasks still hold open, then frees all fence ids at once; fences from this frame
// must not be put later.
void GfxDevice::EndGeometryJobFrame()
{
    m_GeometryJobs.EndGeometryJobFrame(*this);
    m_GeometryJobFences.DestroyAllIndices();
}

JobFence GfxDevice::ScheduleAsyncJob(void (*job)(GfxDeviceAsyncCommand*), GfxDeviceAsyncCommand* command, JobFence& dependsOn,
                                     JobBatchDispatcher& dispatcher)
{
    // Capacity doubles from 1, 2, 4 and so on, so growth is rare. It can move the array, which is
    // why the method returns a copy of the fence and not a reference.
    if (m_AsyncJobFences.size() == m_AsyncJobFences.capacity())
        m_AsyncJobFences.reserve(m_AsyncJobFences.capacity() == 0 ? 1 : m_AsyncJobFences.capacity() * 2);
    JobFence& fence = m_AsyncJobFences.push_back();
    // Starts from an empty fence, whatever the slot held before.
    fence = JobFence();
    dispatcher.ScheduleJobDependsInternal(fence, (JobFunc*)job, command, dependsOn);
    return fence;
}

// Waits for each job before forgetting its fence, since a cleared fence could no longer be waited
// for through the device.
void GfxDevice::EndAsyncJobFrame()
{
    for (size_t i = 0; i < m_AsyncJobFences.size(); ++i)
        SyncFence(m_AsyncJobFences[i]);
    m_AsyncJobFences.clear();
    // Comes after the waits, so no job tracked here is still running when the vertex declarations
    // are committed.
    if (GfxDeviceGraphicsJobsEnabled())
        CommitVertexDecls();
}
