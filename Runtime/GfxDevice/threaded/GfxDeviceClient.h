/*
 * Declares the client half of a graphics device that is split between the calling thread and a
 * worker, plus the functions that make, lend and take back such clients. Calls that are written
 * put a command id and then its operands into the stream m_CommandQueue points at, and
 * GfxDeviceWorker reads them back in the same order and with the same types. Objects handed to
 * callers, such as states, buffers and render surfaces, carry a slot for their real counterpart
 * that the worker fills later. Because of this a caller can use an object before the real one
 * exists, as long as the commands keep their order.
 */
#pragma once
// The device rendering code talks to when the graphics layer is not direct. It stands in front of
// the real device and either records each call as a command for the render thread (threading mode
// 1, or while a display list is being recorded) or forwards it at once (mode 2, and while the main
// thread has borrowed the real device). State that callers read back is mirrored here, so queries
// never wait; only operations that return data made on the real device wait for the worker.
#include <map>
#include "Runtime/Foundation/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/RenderCommandIds.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"

// Each value is a single bit, so they can be joined in one flags word: 8 and 0x10 together give
// 0x18. The bits 1 and 4, which CreateGfxDeviceClient also takes, are not declared here.
enum
{
    kGfxCreatePassedToRealDevice = 2,
    kGfxCreateNoRealDevice = 8,
    kGfxCreateNoWorkerThread = 0x10
};

// Where a call goes depends on m_Threaded, m_Serialize, m_RecordDepth and m_ThreadOwnershipCount,
// which RecordWorkerOnly and RecordEither combine. The inline getters answer from fields, so an
// override that changes mirrored state has to update its field whichever way the call goes.
// Otherwise the getter and the real device disagree.
class GfxDeviceClient : public GfxDevice
{
public:
    // 8388608 bytes are 8 MiB. WriteCommand publishes after an eighth of the ring, so with this
    // size a slice is about 1 MiB.
    enum { kCommandBufferSize = 8388608 };

    GfxDeviceClient(bool threaded, GfxCreateDeviceFlags flags, size_t commandBufferSize);
    ~GfxDeviceClient() override;

    void SetRealGfxDevice(GfxThreadableDevice* device);
    // Null until a real device is set; the inline queries further down test for that and return a
    // fixed answer instead.
    GfxThreadableDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    // Recording is a depth rather than a flag, so any value above zero counts as recording.
    bool IsRecording() const { return m_RecordDepth > 0; }
    ThreadedStreamBuffer* GetCommandQueue() const { return m_CommandQueue; }
    // The context has to be set before this is called, since the pointer is dereferenced without a
    // test.
    DisplayListContext& GetCurrentContext() { return *m_CurrentContext; }
    // Whether display-list calls are written as commands (a render thread reads them, or a
    // recording takes them) rather than replayed at once.
    bool IsWritingCommands() const { return m_Threaded || m_RecordDepth > 0; }
    uint32_t GetPresentFrameID() const { return (uint32_t)m_PresentFrameID; }
    bool IsPresentPending() const { return m_PresentPending; }

    // Publishes what was written so far and notes where the writer stood. The two steps belong
    // together: WriteCommand measures the unpublished bytes from m_SubmitMark, and a mark left
    // behind makes it publish sooner than needed.
    void SubmitCommands()
    {
        m_CommandQueue->WriteSubmitData();
        m_SubmitMark = m_CommandQueue->GetWriterStreamPosition();
    }
    // The counterpart of GfxDeviceWorker::ReadBufferData, which must be given the same size and
    // the same byPointer value. The size is not part of the block, so the command record before it
    // has to carry it. With byPointer only the address travels, and the memory must stay unchanged
    // until the render thread has used it.
    void WriteBufferData(const void* data, size_t size, bool byPointer);
    // Pairs with the Signal the worker gives after a command that returns something. One wait
    // belongs to one signalling command; a wait without such a command in the stream would have
    // nothing to wake it.
    void WaitForSignal();
    void WaitForPendingPresent();
    void DoLockstep();
    void UpdateShadersActive(const bool* flags);

    // Display-list recording.
    virtual bool BeginRecording();
    virtual bool EndRecording(GfxDisplayList** outList, const ShaderPropertySheet& properties);

    // The packing half of SetShadersMainThread: the six stage programs with their parameters
    // (null for absent stages), values packed from the two sheets straight into the stream.
    void SetShaderPrograms(GpuProgram* const (&programs)[kShaderTypeCount], const GpuProgramParameters* const (&params)[kShaderTypeCount],
                           const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps);

    // ---- GfxDevice
    void InvalidateState() override;
    // Plugin rendering writes no command in either of these two calls, so the real device hears
    // nothing of it through this client.
    void BeforePluginRender() override {}
    void AfterPluginRender() override {}
    // Asks the real device directly on the calling thread, past the command stream, so the answer
    // does not depend on commands still queued.
    int GetDeviceLevel() const override { return m_RealDevice ? m_RealDevice->GetDeviceLevel() : 0; }
    void SetMaxBufferedFrames(int frames) override;

    void Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void RenderTargetBarrier() override;

    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRefWhenStencilWasSkipped(int stencilRef) override;

    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;

    void SetBackfaceMode(bool backface) override;
    void SetViewport(const RectT<int>& rect) override;
    RectT<int> GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    // The field is an int and only the value 1 means enabled; whatever else it holds reads as
    // disabled.
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    RectT<int> GetScissorRect() const override { return m_ScissorRect; }

    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                          float mipBias, bool hasMipMap, TextureColorSpace colorSpace, ShadowSamplingMode shadowSamplingMode) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;

    // Programs are not wrapped. The worker hands the pointers it reads from the stream to the real
    // device as they are, unlike buffers and surfaces, which it first turns into their real
    // counterparts.
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output) override;
    void SetShadersMainThread(const SubPrograms& programs, const ShaderPropertySheet* localProps,
                              const ShaderPropertySheet* globalProps) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroySubProgram(ZazovoDor::SubProgram* subprogram) override;
    void DestroyGpuProgram(const GpuProgram* program) override;

    void UpdateConstantBuffer(int id, unsigned size, const void* data) override;
    // On the recorded path the caller gets a ThreadedBuffer whose realBuffer is filled when the
    // render thread reaches the create command. Commands written after it find the slot filled
    // because the stream keeps their order.
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned size, const void* data, unsigned flags) override;
    // The worker has no command for the begin; it handles only EndBufferWrite, which carries
    // offset, size and bytes together. On that path the real buffer is opened, filled and closed
    // in one step, after the caller has finished writing.
    void* BeginBufferWrite(GfxBuffer* buffer, unsigned offset, unsigned size) override;
    void EndBufferWrite(GfxBuffer* buffer, unsigned bytesWritten) override;
    // On the recorded path the worker frees the wrapper, not this call, since commands already in
    // the stream may still name it. The caller must drop its pointer here.
    void DeleteBuffer(GfxBuffer* buffer) override;
    void ReleaseSharedMeshData(ThreadSharedObject* data) override;
    void ReleaseSharedTextureData(ThreadSharedObject* data) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                     const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl,
                     const ChannelAssigns& channels) override;

    void ScheduleGeometryJobsInternal(GeometryJobFunc* job, const GeometryJobInstruction* instructions, unsigned count) override;
    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* job, GeometryJobInstruction* instructions, unsigned count,
                                                GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle) override;
    void PutGeometryJobFence(UniqueSmallID fence) override;
    void EndGeometryJobFrame() override;
    void BeginDynamicBatching(const ChannelAssigns& channels, unsigned channelMask, unsigned stride, VertexDeclaration* declaration,
                              unsigned maxVertices, unsigned maxIndices, GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned firstVertex, unsigned vertexCount,
                          const uint16_t* indices, unsigned indexCount, GfxTransformVerticesFlags flags) override;
    void EndDynamicBatching(TransformType transformType) override;
    void AddSetPassStat() override;
    void ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* header) override;

    // As with buffers, the recorded path returns a wrapper whose realBuffer the worker sets.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& sourceMesh, GfxBuffer* skinBuffer, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destBuffer,
                   int vertexCount, int bonesPerVertex, unsigned channelMask, bool lastThisFrame) override;

    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    void DiscardContents(RenderSurfaceHandle& rs) override;
    void IgnoreNextUnresolveOnCurrentRenderTarget() override;
    void IgnoreNextUnresolveOnRS(RenderSurfaceHandle rs) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveRenderDepthSurface; }
    int GetActiveRenderTargetCount() const override { return m_ActiveRenderTargetCount; }
    int GetActiveRenderSurfaceWidth() const override;
    int GetActiveRenderSurfaceHeight() const override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // The same size serves colour and depth, because the client's surface is the common
    // description plus the slot for the real surface in both cases.
    size_t RenderSurfaceStructMemorySize(bool colorSurface) override { return sizeof(ClientDeviceRenderSurface); }
    // The real surface is attached by a later command on the render thread. The create commands
    // read that slot, so this call has to come before them.
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void DeallocRenderSurface(RenderSurfaceBase* rs) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* rs, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* rs, DepthBufferFormat format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* rs) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* dst, const RenderSurfaceBase* src) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* rs, TextureID origTexID) override;
    bool IsRenderTargetConfigValid(unsigned width, unsigned height, RenderTextureFormat colorFormat, DepthBufferFormat depthFormat) override;
    void SetSurfaceFlags(RenderSurfaceHandle surf, uint32_t flags, uint32_t keepFlags) override;
    // Reads the slot in the client's surface at once. With a render thread the slot is filled only
    // when the allocation command has run, so a call made right after AllocRenderSurface can come
    // too early for it.
    void* GetNativeRenderSurfacePointer(RenderSurfaceBase* rs) override { return RealSurfaceOf(rs); }

    void RegisterNativeTexture(TextureID texture, int nativeTex, TextureDimension dim) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y, int width,
                                int height, TextureFormat format, TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int size, TextureFormat format,
                           int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                         TextureFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* srcData, size_t elementSize, int width, int height, int depth,
                              TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void DeleteTexture(TextureID texture) override;
    void CopyTexture(TextureID src, TextureID dst) override;
    void CopyTexture(TextureID src, int srcElement, int srcMip, int srcMipCount, TextureID dst, int dstElement, int dstMip,
                     int dstMipCount) override;
    void CopyTexture(TextureID src, int srcElement, int srcMip, int srcMipCount, int srcX, int srcY, int srcWidth, int srcHeight,
                     TextureID dst, int dstElement, int dstMip, int dstMipCount, int dstX, int dstY) override;
    // The result is made on the real device, so on the recorded path the worker writes it into the
    // caller's memory and signals afterwards. The caller's memory must stay in place until that
    // signal.
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount,
                                          TextureColorSpace colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* srcData, int srcSize,
                                 int srcPitch) override;

    PresentMode GetPresentMode() override;
    void CommitVertexDecls() override;
    void BeginFrame() override;
    void EndFrame() override;
    // Both forms go through the one overload with channels; null means that no channel set follows
    // the command.
    void PresentFrame() override { PresentFrame(nullptr); }
    void PresentFrame(const ChannelAssigns* channels) override;
    void SwapDynamicVBOBuffers(unsigned frame) override;
    // Without a real device the state counts as valid, so a caller does not start a recovery that
    // nothing could carry out.
    bool IsValidState() override { return m_RealDevice ? m_RealDevice->IsValidState() : true; }
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    void Flush() override;
    void FinishRendering() override;

    // The worker counts the fence commands it has run and skips 0 when the counter wraps. The
    // numbers given out here must follow the same count, so 1 comes after 0xFFFFFFFF; otherwise a
    // waiter would wait for a number that belongs to another fence.
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    // Named from the caller's side: the matching command makes the render thread give the device
    // up, and ReleaseThreadOwnership makes it take the device back. In between the calling thread
    // may drive the real device itself, which is why RecordWorkerOnly looks at the count.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels) override;
    void ImmediateEnd() override;

    // The pixels are written straight into rgba32 by the thread that runs the command, so the
    // buffer must stay valid until the call returns.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle rs, RenderSurfaceHandle rd, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(void* context) override;

    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float factor, float units) override;

    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* rs, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    void ReloadResources() override {}
    void WakeRenderThread() override;
    RenderTextureFormat GetDefaultRTFormat() const override { return m_RealDevice ? m_RealDevice->GetDefaultRTFormat() : 0; }
    RenderTextureFormat GetDefaultHDRRTFormat() const override { return m_RealDevice ? m_RealDevice->GetDefaultHDRRTFormat() : 2; }
    void* GetNativeGfxDevice() override;
    intptr_t GetNativeTexturePointer(TextureID id) override;

    void InsertCustomMarker(int eventId) override;
    void InsertCustomMarkerCallback(void (*callback)(int), int data) override;

    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    // Waits on the recorded path: the worker passes dest to the real device and signals after the
    // copy.
    void GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t destSize) override;
    // On the recorded path the handle names a ClientComputeCell. The worker stores the real
    // program in it later and reads it from there for each command that uses the program.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, unsigned codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& constantBuffers, std::vector<ComputeShaderParam>& uniforms,
                                        bool preserveBindings) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& param, size_t size, const void* data) override;
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override;
    void UpdateComputeResources(unsigned textureCount, const TextureID* textureIDs, const TextureDimension* textureDimensions,
                                const int* textureBindPoints, unsigned samplerCount, const uint32_t* builtinSamplers,
                                unsigned inBufferCount, const ComputeBufferID* inBufferIDs, const int* inBufferBindPoints,
                                const ComputeBufferCounter* inBufferCounters, unsigned outCount, const ComputeBufferID* outBufferIDs,
                                const TextureID* outTextureIDs, const TextureDimension* outTextureDimensions,
                                const uint32_t* outBindPoints, const ComputeBufferCounter* outCounters) override;
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data,
                                      const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY,
                                unsigned threadGroupsZ) override;
    void DispatchComputeProgram(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID src, ComputeBufferID dst, uint32_t dstOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, unsigned argsOffset) override;

    void SetStereoTarget(StereoscopicEye eye) override;
    void SetSinglePassStereo(SinglePassStereo mode) override;
    // Overriding one overload hides the others of that name in the base class; the using line that
    // follows brings them back for callers that hold a client.
    void SendVRDeviceEvent(unsigned eventType, unsigned value) override;
    using GfxDevice::SendVRDeviceEvent;
    // Reports one GPU while there is no real device, so loops over GPUs still run once.
    int GetMultiGPUCount() override { return m_RealDevice ? m_RealDevice->GetMultiGPUCount() : 1; }
    int GetCurrentGPU() override { return m_CurrentGPU; }
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID texture) override;
    void SyncAsyncResourceUpload(TextureID texture, AsyncFence fence, int bufferSizeMB) override;
    void CopyContextDataFrom(const GfxDevice* other) override;

    DynamicVBO* CreateDynamicVBO() override;

private:
    // Main-thread readers ask the client, so it keeps its own texture byte count from the upload's
    // size and format; a size the real device refuses (0 bytes) leaves the count as it was.
    void CountClientUpload(TextureID texture, uint64_t bytes)
    {
        // Zero is filtered here because counting it would overwrite or disturb the figure kept for
        // a texture that was uploaded before.
        if (bytes != 0)
            CountTextureUpload(texture, bytes);
    }
    // Sets the current context's stage flags and packs or forwards the given stages.
    void SetStagePrograms(GpuProgram* const (&stagePrograms)[kShaderTypeCount],
                          const GpuProgramParameters* const (&stageParams)[kShaderTypeCount], const bool (&active)[kShaderTypeCount],
                          const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps);
    // Copies the raw value into the stream, so T must be a plain type without owned memory. The
    // worker has to read the same type in the same place, because its size decides how far both
    // sides move.
    template<class T>
    void Write(const T& value)
    {
        m_CommandQueue->WriteValueType(value);
    }
    // Starts a command; the operands follow through Write or the buffer writers. Every command
    // should begin here rather than with a bare Write of the id, or long runs would go past the
    // check below.
    void WriteCommand(RenderCommandId id)
    {
        // The writer may only block on a full ring once its commands are visible to the reader;
        // long runs of commands that do not submit themselves are published in slices.
        ThreadedStreamBuffer& queue = *m_CommandQueue;
        // The test comes before the id is written, so a slice published here ends between two
        // commands and not between an id and its operands. The 32-bit unsigned distance stays
        // right when the position wraps: a mark of 0xFFFFFF00 and a position of 0x100 give 0x200
        // bytes. With a ring of 8388608 bytes the limit is 1048576.
        if (queue.GetMode() == ThreadedStreamBuffer::kModeThreaded &&
            (uint32_t)(queue.GetWriterStreamPosition() - m_SubmitMark) > queue.GetBufferSize() / 8)
            SubmitCommands();
        queue.WriteValueType<uint32_t>(id);
    }
    void WriteName(RenderCommandId id, void* object, const char* name);
    void WriteNameBytes(const char* name);

    // Worker-only operations go to the stream only when a render thread reads it: never inside a
    // span in which the main thread drives the real device itself.
    bool RecordWorkerOnly() const { return m_Threaded && (m_ThreadOwnershipCount <= 0 || m_RecordDepth > 0); }
    // m_Serialize keeps this true even while the main thread holds the real device, a span in
    // which RecordWorkerOnly is false unless a recording is open.
    bool RecordEither() const { return m_Serialize || RecordWorkerOnly(); }
    // Only leaves a mark in the current context; nothing is stopped or taken back here, so calls
    // go on being handled as before.
    void MarkRecordingFailed() { m_CurrentContext->recordFailed = true; }

    // A waiting operation never goes into a recording (nobody reads it there while the caller
    // waits): it spoils the recording and uses the main stream, or the real device without a worker.
    bool BeginWaitingCommand();
    // Closes what BeginWaitingCommand opened. While the main stream is borrowed m_SavedQueue holds
    // the queue to return to, so leaving this out would send later commands to the wrong stream.
    void EndWaitingCommand();

    // The handles are those of the coming targets, while the m_Active fields still describe the
    // old ones. AfterRenderTargetChange is the other half, run once the change is made.
    void BeforeRenderTargetChange(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth);
    void AfterRenderTargetChange();
    void SetSurfaceUsage(RenderSurfaceBase* rs, int state);
    void ResetBackBufferUsage();
    // Surface usage is followed only while statistics are being collected, so usage seen outside
    // such a span is incomplete.
    bool IsTrackingUsage() const { return m_Stats.IsCollecting(); }

    void AllocCommandQueue(size_t size);
    void ReleaseCommandQueue();

    GfxCreateDeviceFlags m_CreateFlags;
    GfxDeviceWorker* m_Worker;
    // The inline queries use it from the calling thread, even when a render thread drives it.
    GfxThreadableDevice* m_RealDevice;
    // True when a render thread reads the stream. Recording is a separate matter: commands are
    // also written with this false while m_RecordDepth is above zero.
    bool m_Threaded;
    // Tested apart from m_Threaded by RecordEither, so that operations of that kind can be written
    // when RecordWorkerOnly says no.
    bool m_Serialize;
    int m_RecordDepth;
    // The stream commands go to right now, which need not be the main ring. Whatever it points at
    // receives the next command, so every switch has to be undone before the other stream is
    // needed again.
    ThreadedStreamBuffer* m_CommandQueue;
    // Room for two contexts, so recordings cannot be stacked without limit.
    DisplayListContext m_DisplayListStack[2];
    DisplayListContext* m_CurrentContext;
    ThreadedStreamBuffer* m_SavedQueue; // while a waiting command borrows the main stream
    // The worker gets the address of a client state and writes realState into it later. A std::map
    // does not move its entries when others are added, so such an address stays good while the
    // entry exists; a container that moves its elements would break this.
    std::map<GfxBlendState, ClientDeviceBlendState, GfxStateBytesLess<GfxBlendState>> m_BlendStateMap;
    std::map<GfxDepthState, ClientDeviceDepthState, GfxStateBytesLess<GfxDepthState>> m_DepthStateMap;
    std::map<GfxStencilState, ClientDeviceStencilState, GfxStateBytesLess<GfxStencilState>> m_StencilStateMap;
    std::map<GfxRasterState, ClientDeviceRasterState, GfxStateBytesLess<GfxRasterState>> m_RasterStateMap;
    // These mirrors hold what the caller last asked for, so with a render thread they run ahead of
    // the real device by the commands still queued.
    RectT<int> m_Viewport;
    RectT<int> m_ScissorRect;
    // An int, not a bool: IsScissorEnabled compares it with 1.
    int m_ScissorEnabled;
    // Eight entries, the same limit the worker keeps when it translates the colour targets of
    // SetRenderTargets.
    RenderSurfaceHandle m_ActiveRenderColorSurfaces[8];
    RenderSurfaceHandle m_ActiveRenderDepthSurface;
    int m_ActiveRenderTargetCount;
    bool m_HasRandomWriteTarget;
    // Above zero while the main thread has the real device. It is a count, so nested spans can end
    // in turn and the device goes back with the last one.
    int m_ThreadOwnershipCount;
    // Has to move in step with the worker's fence counter, including the step over 0.
    uint32_t m_CurrentCPUFence;
    int m_CurrentGPU;
    // Kept signed here and given out as unsigned by GetPresentFrameID, so compare it through that
    // getter.
    int m_PresentFrameID;
    bool m_PresentPending;
    bool m_Wireframe;
    bool m_SRGBWrite;
    ThreadID m_WriterThread; // the one thread that writes the command stream
    uint32_t m_SubmitMark = 0; // the writer position at the last submission
};

// Device creation's client: flag 4 gives the real device alone; otherwise a client in front of a
// new real device, threaded (mode 1) with flag 1, else mode 2. Null when the real device fails.
GfxDevice* CreateGfxDeviceClient(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags);
// The same with another size of the command ring (small rings make every command meet the ring's end).
GfxDevice* CreateGfxDeviceClientWithQueueSize(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags, size_t queueSize);

// A client of its own for another thread (no worker), and its return; ReleaseThreadedDevices
// destroys every reserved client.
GfxDevice* ReserveClientDevice();
// Also called by the worker when it meets the release command in a stream, so it can run on the
// render thread as well as on the thread that reserved the client.
void ReleaseClientDevice(GfxDevice* device);
void ReleaseThreadedDevices(GfxDevice* mainDevice);
