#pragma once
// The abstract graphics device every drawing subsystem renders through. The base class keeps the
// state shared by all devices (built-in values, transforms, statistics, buffer and surface
// bookkeeping, the immediate-mode builder, geometry jobs) and gives every optional operation a soft
// default; the operations marked "required" below are pure.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Utilities/CallbackArray.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Persistence/Loading/LoadingServices.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class DrawImmediate;
class DynamicVBO;
class GpuProgram;
class GpuProgramParameters;
class CreateGpuProgramOutput;
class ShaderPropertySheet;
struct ImageReference;
struct GfxDeviceAsyncCommand;
struct SubPrograms;
struct ComputeShaderKernel;
struct ComputeShaderCB;
struct ComputeShaderParam;
namespace ZazovoDor { class SubProgram; }

typedef int TextureFilterMode;
typedef int TextureWrapMode;
typedef int TextureColorSpace;
typedef int ShadowSamplingMode;
typedef int TextureFormat;

enum GfxDefaultVertexBufferType
{
    kGfxDefaultVertexBufferBlackWhite = 0,
    kGfxDefaultVertexBufferRedBlue = 1,
    kGfxDefaultVertexBufferTypeCount = 2
};

// Arguments of an asynchronous device command and their per-device scratch.
struct GfxDeviceAsyncCommand
{
    struct Arg
    {
        virtual ~Arg() {}
        int refCount = 1;
    };
    struct ArgScratch
    {
        virtual ~ArgScratch() {}
        virtual void ThreadedCleanup() {}
        class GfxDevice* device = nullptr;
    };
};

struct TransformState
{
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix; // as the caller last set it
    Matrix4x4f worldViewMatrix;  // cached
    uint32_t dirtyFlags;         // 1 world, 2 view, 4 projection

    enum
    {
        kWorldDirty = 1,
        kViewDirty = 2,
        kProjDirty = 4
    };
    void Invalidate();
};

class GfxDevice
{
public:
    enum PresentMode
    {
        kPresentBeforeUpdate = 0,
        kPresentAfterDraw = 1
    };
    enum ImmediateShapeType
    {
        kShapeCube = 0,
        kShapeDodecahedron = 1
    };

    GfxDevice();
    virtual ~GfxDevice();

    // ---- state and set-up
    virtual void InvalidateState();
    virtual void BeforePluginRender() { InvalidateState(); }
    virtual void AfterPluginRender() { InvalidateState(); }
    virtual int GetDeviceLevel() const { return 0; }
    virtual void SetShaderHardwareTier(GfxShaderHardwareTier tier);
    virtual void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }

    // ---- clearing (required)
    virtual void Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void RenderTargetBarrier() {}

    // ---- state objects (required)
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetStencilRefWhenStencilWasSkipped(int stencilRef) { m_StencilRefWhenSkipped = stencilRef; }

    // ---- fixed states (required)
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(CullMode mode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // ---- transforms
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_TransformState.worldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_TransformState.projectionMatrix; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj); }
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLConventions, bool invertY) const;

    // ---- raster (required)
    virtual void SetBackfaceMode(bool backface) = 0;
    virtual void SetViewport(const RectT<int>& rect) = 0;
    virtual RectT<int> GetViewport() const = 0;
    virtual void SetScissorRect(const RectT<int>& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectT<int> GetScissorRect() const = 0;

    // ---- textures and properties
    virtual void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) = 0;
    virtual void SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrap,
                                  int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace colorSpace,
                                  ShadowSamplingMode shadowSamplingMode) = 0;
    virtual void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) = 0;
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& properties) { SetShaderPropertiesCopied(properties); }
    // Sends the current values of these built-in matrices (GetBuiltinParamValues) to the program the
    // last applied pass left active, as applying that pass again would, without its state, other
    // values and textures. False where the device cannot: then the pass is applied again.
    virtual bool UpdateBuiltinMatrices(const BuiltinShaderMatrixParam* which, int count) { return false; }
    // Moves whenever a pass is applied or a property sheet overrides a program's values: while it
    // stays, what the last pass applied is still in place.
    uint32_t GetShaderValuesStamp() const { return m_ShaderValuesStamp; }

    // ---- GPU programs
    virtual GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output);
    virtual void SetShadersMainThread(const SubPrograms& programs, const ShaderPropertySheet* localProps,
                                      const ShaderPropertySheet* globalProps) = 0;
    virtual bool IsShaderActive(ShaderType type) const = 0;
    virtual void DestroySubProgram(ZazovoDor::SubProgram* subprogram) = 0;
    virtual void DestroyGpuProgram(const GpuProgram* program);

    // ---- buffers
    virtual void UpdateConstantBuffer(int id, unsigned size, const void* data) {}
    virtual GfxBuffer* CreateIndexBuffer() { return nullptr; }
    virtual GfxBuffer* CreateVertexBuffer() { return nullptr; }
    virtual void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned size, const void* data, unsigned flags) {}
    virtual void* BeginBufferWrite(GfxBuffer* buffer, unsigned offset, unsigned size) { return nullptr; }
    virtual void EndBufferWrite(GfxBuffer* buffer, unsigned bytesWritten) {}
    virtual void DeleteBuffer(GfxBuffer* buffer) {}
    // Gives back a reference to a mesh's shared data once every command queued before it has read
    // the data's bytes.
    virtual void ReleaseSharedMeshData(ThreadSharedObject* data);
    // A texture's pixel block handed back after an upload; the threaded client queues it behind the upload.
    virtual void ReleaseSharedTextureData(ThreadSharedObject* data);
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) { return nullptr; }
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                             const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl,
                             const ChannelAssigns& channels) {}
    // One range of the same buffers drawn once per world matrix, in order: what SetWorldMatrixAndType,
    // then DrawBuffers of the range, for each matrix would do. `worlds` steps by `worldStride` bytes.
    virtual void DrawBuffersPerWorldMatrix(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                           const DrawBuffersRange& range, const Matrix4x4f* worlds, size_t worldStride, int count, TransformType type,
                                           VertexDeclaration* vertexDecl, const ChannelAssigns& channels);

    // ---- geometry and asynchronous jobs
    virtual void ScheduleGeometryJobsInternal(GeometryJobFunc* job, const GeometryJobInstruction* instructions, unsigned count);
    virtual void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* job, GeometryJobInstruction* instructions,
                                                        unsigned count, GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle);
    virtual void PutGeometryJobFence(UniqueSmallID fence);
    virtual void EndGeometryJobFrame();
    virtual void EndAsyncJobFrame();

    // ---- dynamic batching
    // Opens a dynamic-VBO chunk for up to maxVertices of stride bytes and maxIndices (quads: their
    // triangles); the batch is active when the chunk was granted.
    virtual void BeginDynamicBatching(const ChannelAssigns& channels, unsigned channelMask, unsigned stride,
                                      VertexDeclaration* declaration, unsigned maxVertices, unsigned maxIndices,
                                      GfxPrimitiveType topology);
    // Appends one mesh's world-space vertices and rebased indices; a mesh without indices, one that
    // would not fit the chunk, or one whose vertices do not transform to the batch's stride is left out.
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned firstVertex,
                                  unsigned vertexCount, const uint16_t* indices, unsigned indexCount,
                                  GfxTransformVerticesFlags flags);
    // Draws the chunk with the identity world matrix of that type and counts the batch.
    virtual void EndDynamicBatching(TransformType transformType);
    virtual void AddSetPassStat() { m_Stats.AddToDrawCounter(GfxDeviceStats::kSetPassCalls, 1); }
    const DynamicBatchingState& GetDynamicBatchingState() const { return m_DynamicBatching; }

    // ---- shared data release
    virtual void ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* header);

    // ---- GPU skinning
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount) {}
    virtual void SkinOnGPU(const VertexStreamSource& sourceMesh, GfxBuffer* skinBuffer, GPUSkinPoseBuffer* poseBuffer,
                           GfxBuffer* destBuffer, int vertexCount, int bonesPerVertex, unsigned channelMask, bool lastThisFrame) {}

    // ---- render targets and surfaces
    virtual void SetRenderTargets(const GfxRenderTargetSetup& setup) = 0;
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                         TextureDimension dim, RenderTextureFormat format, uint32_t createFlags);
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                         TextureDimension dim, DepthBufferFormat format, uint32_t createFlags);
    virtual void DestroyRenderSurface(RenderSurfaceHandle& rs);
    virtual void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) {}
    virtual void DiscardContents(RenderSurfaceHandle& rs) = 0;
    virtual void IgnoreNextUnresolveOnCurrentRenderTarget() {}
    virtual void IgnoreNextUnresolveOnRS(RenderSurfaceHandle rs) {}
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) const = 0;
    // Whether colour target 0 is the back buffer (pixel matrices flip their texel offsets there).
    bool IsRenderingToBackBuffer() const;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual int GetActiveRenderSurfaceWidth() const;
    virtual int GetActiveRenderSurfaceHeight() const;
    virtual RenderSurfaceHandle GetBackBufferColorSurface() { return RenderSurfaceHandle(m_BackBufferColor); }
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() { return RenderSurfaceHandle(m_BackBufferDepth); }
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual size_t RenderSurfaceStructMemorySize(bool colorSurface) = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool colorSurface);
    virtual void DeallocRenderSurface(RenderSurfaceBase* rs);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* rs, RenderTextureFormat format) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* rs, DepthBufferFormat format) = 0;
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* rs) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* dst, const RenderSurfaceBase* src);
    virtual void AliasRenderSurfacePlatform(RenderSurfaceBase* rs, TextureID origTexID) {}
    virtual bool IsRenderTargetConfigValid(unsigned width, unsigned height, RenderTextureFormat colorFormat, DepthBufferFormat depthFormat);
    virtual void SetSurfaceFlags(RenderSurfaceHandle surf, uint32_t flags, uint32_t keepFlags) = 0;

    // ---- textures
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture) {}
    virtual void RegisterNativeTexture(TextureID texture, int nativeTex, TextureDimension dim);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                                 int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                 TextureColorSpace colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                        int width, int height, TextureFormat format, TextureColorSpace colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int size,
                                   TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                                 TextureFormat format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* srcData, size_t elementSize, int width, int height,
                                      int depth, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                      TextureColorSpace colorSpace) {}
    virtual void CopyTexture(TextureID src, TextureID dst) {}
    virtual void CopyTexture(TextureID src, int srcElement, int srcMip, int srcMipCount, TextureID dst, int dstElement,
                             int dstMip, int dstMipCount) {}
    virtual void CopyTexture(TextureID src, int srcElement, int srcMip, int srcMipCount, int srcX, int srcY, int srcWidth,
                             int srcHeight, TextureID dst, int dstElement, int dstMip, int dstMipCount, int dstX, int dstY) {}
    // The tile size of a sparse texture; {1, 1} where sparse textures do not exist.
    struct SparseTextureInfo
    {
        int tileWidth;
        int tileHeight;
    };
    virtual SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount,
                                                  TextureColorSpace colorSpace) { return SparseTextureInfo{1, 1}; }
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* srcData, int srcSize,
                                         int srcPitch) {}

    // ---- frame
    virtual PresentMode GetPresentMode() = 0;
    virtual void CommitVertexDecls() {}
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrame(const ChannelAssigns* channels) { PresentFrame(); }
    virtual void SwapDynamicVBOBuffers(unsigned frame);
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void ResetDynamicResources() {}
    virtual void Flush() {}
    virtual void FinishRendering() = 0;

    // ---- CPU fences and ownership
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t fence) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // ---- immediate mode
    virtual void ImmediateShape(float x, float y, float z, float size, ImmediateShapeType shape);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels);
    virtual void ImmediateEnd();

    // ---- readback and draw hooks
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle rs, RenderSurfaceHandle rd, int x, int y, int width, int height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawCall() {}
    virtual void SetActiveContext(void* context) {}

    // ---- statistics
    virtual void ResetFrameStats() { m_Stats.ResetFrame(); }
    virtual void BeginFrameStats() { m_Stats.BeginFrameStats(); }
    virtual void EndFrameStats() { m_Stats.EndClientFrameStats(); }
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    virtual void SynchronizeStats() {}
    virtual void SetGlobalDepthBias(float factor, float units) { m_GlobalDepthBias = factor; m_GlobalSlopeDepthBias = units; }

    // ---- debug names
    virtual void SetTextureName(TextureID texture, const char* name) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* rs, const char* name) {}
    virtual void SetBufferName(GfxBuffer* buffer, const char* name) {}
    virtual void SetGpuProgramName(GpuProgram* program, const char* name) {}

    // ---- resources and natives
    virtual void ReloadResources() = 0;
    virtual void WakeRenderThread() {}
    virtual RenderTextureFormat GetDefaultRTFormat() const { return 0; }
    virtual RenderTextureFormat GetDefaultHDRRTFormat() const { return 2; }
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual intptr_t GetNativeTexturePointer(TextureID id) { return 0; }
    virtual void* GetNativeRenderSurfacePointer(RenderSurfaceBase* rs) { return rs; }

    // ---- markers
    virtual void InsertCustomMarker(int eventId);
    virtual void InsertCustomMarkerCallback(void (*callback)(int), int data);

    // ---- compute (soft defaults only on this platform)
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID id) {}
    virtual void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) {}
    virtual void GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t destSize) {}
    virtual void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) {}
    virtual void CopyComputeBufferCount(ComputeBufferID src, ComputeBufferID dst, uint32_t dstOffset) {}
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture) {}
    virtual void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTarget() const { return false; }
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* code, unsigned codeSize) { return ComputeProgramHandle(); }
    virtual void DestroyComputeProgram(ComputeProgramHandle& program) {}
    // Fills the kernel's bindings, thread-group size and constant buffers from the compiled program and
    // appends its loose uniforms; with preserveBindings the kernel's lists stay and only bind points move.
    virtual void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel,
                                                std::vector<ComputeShaderCB>& constantBuffers,
                                                std::vector<ComputeShaderParam>& uniforms, bool preserveBindings) {}
    virtual void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) {}
    virtual void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) {}
    virtual void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) {}
    virtual void DestroyComputeBuffer(ComputeBufferID id) {}
    virtual void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& param, size_t size, const void* data) {}
    virtual void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data,
                                              const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) {}
    // One kernel's resources as parallel lists; an output bind point with bit 31 set takes the texture,
    // otherwise the buffer.
    virtual void UpdateComputeResources(unsigned textureCount, const TextureID* textureIDs, const TextureDimension* textureDimensions,
                                        const int* textureBindPoints, unsigned samplerCount, const uint32_t* builtinSamplers,
                                        unsigned inBufferCount, const ComputeBufferID* inBufferIDs, const int* inBufferBindPoints,
                                        const ComputeBufferCounter* inBufferCounters, unsigned outCount,
                                        const ComputeBufferID* outBufferIDs, const TextureID* outTextureIDs,
                                        const TextureDimension* outTextureDimensions, const uint32_t* outBindPoints,
                                        const ComputeBufferCounter* outCounters) {}
    virtual void SetComputeProgram(ComputeProgramHandle program) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY,
                                        unsigned threadGroupsZ) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) {}
    virtual void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) {}
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, unsigned argsOffset) {}

    // ---- stereo and VR
    virtual void SetStereoTarget(StereoscopicEye eye) {}
    virtual void SetSinglePassStereo(SinglePassStereo mode) {}
    // Hands the event to the VR device, on the thread that owns this device (none installed: nothing).
    virtual void SendVRDeviceEvent(unsigned eventType, unsigned value);
    void SendVRDeviceEvent(unsigned eventType, float value)
    {
        unsigned bits;
        memcpy(&bits, &value, sizeof(bits));
        SendVRDeviceEvent(eventType, bits);
    }

    // ---- multiple GPUs
    virtual int GetMultiGPUCount() { return 1; }
    virtual int GetCurrentGPU() { return 0; }

    // Asynchronous texture uploads: the upload manager drives them through these.
    // One step of the texture upload manager on this device (the handler below).
    virtual void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID texture);
    // Returns once the fence's upload has completed, running upload steps of 2 ms until then.
    virtual void SyncAsyncResourceUpload(TextureID texture, AsyncFence fence, int bufferSizeMB);

    virtual bool IsPureThreaded() const { return false; }
    virtual void CopyContextDataFrom(const GfxDevice* other);
    virtual void ExecuteAsync(int count, void (*func)(GfxDeviceAsyncCommand::ArgScratch*, const GfxDeviceAsyncCommand::Arg*),
                              GfxDeviceAsyncCommand::ArgScratch** scratches, const GfxDeviceAsyncCommand::Arg* arg,
                              JobFence& depends);

    virtual DynamicVBO* CreateDynamicVBO() = 0;

    // ---- non-virtual base operations
    DynamicVBO& GetDynamicVBO();
    void DeleteDynamicVBO();
    // Set by the render thread that drives this device: its dynamic buffer serves chunks whose
    // handles a client made, also when it is rebuilt on another thread (device-lost recovery).
    void SetDrivenByRenderThread(bool driven);
    void OnCreateBuffer(GfxBuffer* buffer);
    void OnDeleteBuffer(GfxBuffer* buffer);
    int GetBufferCount(GfxBufferLabel label, GfxBufferTarget target) const;
    size_t GetBufferBytes(GfxBufferLabel label, GfxBufferTarget target) const;
    int GetTotalBufferCount() const;
    size_t GetTotalBufferBytes() const;
    // The running byte count of uploaded textures: an upload of a texture's mip chain sets that
    // texture's share (a re-upload replaces it), deleting the texture takes it off.
    void CountTextureUpload(TextureID texture, uint64_t bytes);
    void UncountTexture(TextureID texture);
    int64_t GetTextureMemory() const { return m_TextureMemory; }
    // Bytes of faces chains of mipCount levels from width x height x depth (depth halves per level
    // too) in the format; 0 for a size or level count no upload accepts.
    static uint64_t TextureChainBytes(TextureFormat format, int width, int height, int depth, int faces, int mipCount);
    void ResetDynamicBuffers();
    void ResetAllBuffers();
    void CleanupSharedBuffers();
    // The default stream of its type with room for count 8-byte elements (stride 8); null past
    // kMaxDefaultVertexElements.
    static const unsigned kMaxDefaultVertexElements = 1u << 24;
    GfxBuffer* GetDefaultVertexBuffer(GfxDefaultVertexBufferType type, unsigned count);
    RenderSurfaceBase* CloneRenderSurface(const RenderSurfaceBase* src);
    RenderSurfaceBase* AliasRenderSurface(TextureID textureID, const RenderSurfaceBase* src);
    void SetStereoActiveEye(StereoscopicEye eye);
    void CommonReloadResources(unsigned flags);
    static void FlipRectForViewport(RectT<int>& rect, int targetHeight);
    static int GetMaxStaticBatchIndices() { return 0xC000; }
    JobFence ScheduleAsyncJob(void (*job)(GfxDeviceAsyncCommand*), GfxDeviceAsyncCommand* command, JobFence& dependsOn,
                              JobBatchDispatcher& dispatcher);

    // ---- accessors
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    void SetInsideFrame(bool v) { m_InsideFrame = v; }
    bool IsThreadable() const { return m_IsThreadable; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    CullMode GetForcedCullMode() const { return m_ForcedCullMode; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    int GetActiveCubemapFace() const { return m_ActiveCubemapFace; }
    int GetActiveDepthSlice() const { return m_ActiveDepthSlice; }
    StereoscopicEye GetStereoActiveEye() const { return m_StereoActiveEye; }
    int GetStencilRefWhenSkipped() const { return m_StencilRefWhenSkipped; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    uint32_t GetTransformDirtyFlags() const { return m_TransformState.dirtyFlags; }
    DrawImmediate* GetDrawImmediate() { return m_Immediate; }
    GeometryJobTasks& GetGeometryJobTasks() { return m_GeometryJobs; }
    UniqueIDGenerator& GetGeometryJobFenceGenerator() { return m_GeometryJobFences; }
    size_t GetAsyncJobFenceCount() const { return m_AsyncJobFences.size(); }

    static uint32_t GetCreatedTextureIDCount();

    // Engine parts that keep per-frame device data (one-frame renderers and the like) join here;
    // the device runs the array when it recreates its dynamic resources after a lost context.
    static CallbackArray ResetGfxDeviceDynamicResourcesCallbacks;
    // Parts that own device resources they can rebuild (font textures) join these: the first when a
    // device re-creates its resources, the second when it releases them.
    static CallbackArray InitializeGfxDeviceResourcesCallbacks;
    static CallbackArray CleanupGfxDeviceResourcesCallbacks;
    // The texture layer joins here to upload every texture again when CommonReloadResources is
    // asked to (bit 4): after a lost context the device's texture names are gone.
    static CallbackArray ReloadGfxDeviceTexturesCallbacks;

protected:
    void OnCreate();
    void OnDelete();

    BuiltinShaderParamValues m_BuiltinParamValues;
    uint32_t m_ShaderValuesStamp = 0;
    mutable TransformState m_TransformState;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame;
    bool m_ClearedFlag; // the base class only clears it
    bool m_IsThreadable;
    int m_ActiveCubemapFace;
    int m_ActiveDepthSlice;
    StereoscopicEye m_StereoActiveEye;
    SinglePassStereo m_SinglePassStereo;
    GfxBuffer* m_DefaultVertexBuffers[kGfxDefaultVertexBufferTypeCount];
    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;
    int m_StencilRefWhenSkipped;
    bool m_InvertProjectionMatrix;
    bool m_UserBackfaceMode;
    CullMode m_ForcedCullMode;
    GfxDeviceRenderer m_Renderer;
    int m_MaxBufferedFrames;
    int m_BackBufferSamples;
    RenderSurfaceBase* m_BackBufferColor;
    RenderSurfaceBase* m_BackBufferDepth;
    DrawImmediate* m_Immediate;
    GeometryJobTasks m_GeometryJobs;
    UniqueIDGenerator m_GeometryJobFences;
    dynamic_array<JobFence> m_AsyncJobFences;
    DynamicVBO* m_DynamicVBO;
    DynamicBatchingState m_DynamicBatching;
    bool m_DrivenByRenderThread = false;
    GfxBuffer* m_BufferListHeads[kGfxBufferTargetCount];
    std::map<TextureID, uint64_t> m_TextureBytes; // each counted texture's share of m_TextureMemory
    int64_t m_TextureMemory = 0;
};

// Devices the render thread can drive.
class GfxThreadableDevice : public GfxDevice
{
public:
    GfxThreadableDevice() { m_IsThreadable = true; }
    virtual void OnDeviceCreated(bool callingFromRenderThread) {}
    virtual void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params, const uint8_t* const* paramsBuffer) {}
    void SetShadersMainThread(const SubPrograms& programs, const ShaderPropertySheet* localProps,
                              const ShaderPropertySheet* globalProps) override;
};

// ---- process-wide device access
// The texture upload manager sits above the device; it routes the devices' upload steps to
// itself here. Null: the steps do nothing.
// `completed` answers whether a fence of that manager has completed (null: the loading services).
typedef void (*AsyncResourceUploadHandler)(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID texture);
typedef bool (*AsyncResourceUploadCompletedQuery)(const AsyncFence& fence);
void SetAsyncResourceUploadHandler(AsyncResourceUploadHandler handler,
                                   AsyncResourceUploadCompletedQuery completed = nullptr);
AsyncResourceUploadHandler GetAsyncResourceUploadHandler();

GfxDevice& GetGfxDevice();
GfxDevice& GetUncheckedGfxDevice();
GfxDevice& GetMainThreadGfxDevice();
bool IsGfxDevice();
void SetGfxDevice(GfxDevice* device);
GfxDevice& GetRealGfxDevice();
GfxDevice& GetUncheckedRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
bool IsRealGfxDeviceRecorded();
void SetRealGfxDeviceThreadOwnership();
bool IsRealGfxDeviceThreadOwner();
void SetThreadedGfxDevice(GfxDevice* device);
GfxDevice* GetThreadedGfxDevice();
void SetGfxThreadingMode(GfxThreadingMode mode);
GfxThreadingMode GetGfxThreadingMode();
void GfxDeviceWaitForAllRenderJobsToComplete();
void DestroyRealGfxDevice();
