/*
 * Lets tests observe a graphics device by what reaches it instead of by pixels. Device calls end
 * up as text lines in one log, and draws are kept besides as records that hold copies of the
 * buffer bytes, so a test can inspect a draw long after the buffer was rewritten or deleted. The
 * getters answer from plain members that the matching setters keep, and a few switches let a test
 * ask for lost buffers or failed creations. Nothing here takes a lock, so when another thread
 * drives the device, a test first has to wait for that thread before it reads the log, the draws
 * or a buffer.
 */
#pragma once
// A graphics device that draws nothing and logs every call with its arguments, one line per call.
// Buffers are plain memory, so dynamic buffers and immediate mode run through it unchanged. Layers
// above the device test against it, and a threaded device can be compared with it by its log.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// The contents are an ordinary byte vector, so a test can compare them with what it uploaded. The
// id is fixed at construction and is what logs and draw records use to name the buffer, since an
// address would differ from run to run.
class RecordingGfxBuffer : public GfxBuffer
{
public:
    RecordingGfxBuffer(GfxBufferTarget target, int id) : GfxBuffer(target), m_Id(id) {}
    int GetId() const { return m_Id; }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    // Reports only what SetLost stored. A test can therefore make the layers above believe that a
    // buffer's contents are gone while the bytes are in fact still there to look at.
    bool IsLost() const override { return m_Lost; }
    void SetLost(bool lost) { m_Lost = lost; }

private:
    int m_Id;
    bool m_Lost = false;
    std::vector<uint8_t> m_Bytes;
};

// Keeps its own copy of the channel layout, so the declaration stays usable after the caller's
// VertexChannelsInfo has gone out of scope.
class RecordingVertexDeclaration : public VertexDeclaration
{
public:
    explicit RecordingVertexDeclaration(const VertexChannelsInfo& info) : channels(info) {}
    VertexChannelsInfo channels;
};

// Derives from the threadable device type, so the same object can be called directly or be driven
// from behind a client. That is what makes logs from different threading modes comparable line by
// line.
class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    // One DrawBuffers call as the device received it.
    struct Draw
    {
        int indexBuffer; // buffer id, 0 none
        int vertexBuffer;
        uint32_t stride;
        // The streams and ranges are copied into vectors because callers pass pointers to arrays
        // that are often locals and are gone once the call returns.
        std::vector<VertexStreamSource> streams;
        std::vector<DrawBuffersRange> ranges;
        uint32_t channelSourceMap;
        // A copy and not a reference to the buffer: a dynamic buffer is refilled by later chunks,
        // so looking at the live buffer afterwards would show the bytes of another draw. The price
        // is one full buffer copy for each draw, which is why tests with many draws choose small
        // dynamic buffers.
        std::vector<uint8_t> vertexBytes; // the vertex buffer's contents at draw time
        std::vector<uint8_t> indexBytes;
    };

    // The arguments describe the dynamic buffers: the mode they are updated with and their sizes
    // in bytes. The defaults are 1 MiB of vertices (1024 * 1024 = 1048576) and 64 KiB of indices.
    explicit RecordingGfxDevice(GfxBufferMode dynamicVBOMode = 2, uint32_t vbBytes = 1048576, uint32_t ibBytes = 65536);
    ~RecordingGfxDevice() override;

    // The log, one line per device call ("DrawBuffers ...", "Clear ...", ...).
    const std::vector<std::string>& GetLog() const { return m_Log; }
    std::string GetLogText() const;
    // Empties the log and the draw records together so that they keep describing the same stretch
    // of calls. Buffer ids, the live count and the current state are left as they are, so ids in a
    // later log carry on from the earlier ones.
    void ClearLog() { m_Log.clear(); m_Draws.clear(); }
    const std::vector<Draw>& GetDraws() const { return m_Draws; }
    // Lines that start with the given call name.
    std::vector<std::string> CallsNamed(const std::string& name) const;
    // Useful as a leak check: the count should be back at its earlier value once a test has
    // deleted what it created.
    int GetLiveBufferCount() const { return m_LiveBuffers; }
    // A live buffer by the id its creation logged, or null.
    RecordingGfxBuffer* FindBuffer(int id) const;
    void SetFailBufferCreation(bool fail) { m_FailBufferCreation = fail; }
    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    // Base operations, logged and then run as the base runs them.
    void InvalidateState() override;
    void SetShaderHardwareTier(GfxShaderHardwareTier tier) override;
    void SetMaxBufferedFrames(int frames) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetStencilRefWhenStencilWasSkipped(int stencilRef) override;
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    void UpdateConstantBuffer(int id, unsigned size, const void* data) override;
    void SetGlobalDepthBias(float factor, float units) override;
    void InsertCustomMarker(int eventId) override;
    void ImmediateShape(float x, float y, float z, float size, ImmediateShapeType shape) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels) override;
    void ImmediateEnd() override;
    void BeginDynamicBatching(const ChannelAssigns& channels, unsigned channelMask, unsigned stride, VertexDeclaration* declaration,
                              unsigned maxVertices, unsigned maxIndices, GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned firstVertex, unsigned vertexCount,
                          const uint16_t* indices, unsigned indexCount, GfxTransformVerticesFlags flags) override;
    void EndDynamicBatching(TransformType transformType) override;

    void Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetBackfaceMode(bool backface) override;
    void SetViewport(const RectT<int>& rect) override;
    RectT<int> GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectT<int> GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                          float mipBias, bool hasMipMap, TextureColorSpace colorSpace, ShadowSamplingMode shadowSamplingMode) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    // No bound program is tracked here, so the answer is false for every stage. A test that wants
    // a real answer has to ask a client in front of this device, which keeps track itself.
    bool IsShaderActive(ShaderType type) const override { return false; }
    void DestroySubProgram(ZazovoDor::SubProgram* subprogram) override;
    // Logs each stage's program slot and its packed values (the main value section and textures).
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params, const uint8_t* const* paramsBuffer) override;

    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned size, const void* data, unsigned flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, unsigned offset, unsigned size) override;
    void EndBufferWrite(GfxBuffer* buffer, unsigned bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                     const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl,
                     const ChannelAssigns& channels) override;

    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) override;
    void DiscardContents(RenderSurfaceHandle& rs) override;
    // The index is ignored because a single colour surface is tracked, in line with the target
    // count of 1 below. Before any target is set the handle wraps a null pointer.
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override { return RenderSurfaceHandle(m_ActiveColor); }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return RenderSurfaceHandle(m_ActiveDepth); }
    int GetActiveRenderTargetCount() const override { return 1; }
    // Callers allocate this many bytes for a surface, so the value must be at least the size of
    // the base structure. The 16 bytes on top make the platform part larger than the base, and
    // both surface kinds get the same size.
    size_t RenderSurfaceStructMemorySize(bool colorSurface) override { return sizeof(RenderSurfaceBase) + 16; }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* rs, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* rs, DepthBufferFormat format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* rs) override;
    void SetSurfaceFlags(RenderSurfaceHandle surf, uint32_t flags, uint32_t keepFlags) override;
    void SetFailSurfaceCreation(bool fail) { m_FailSurfaceCreation = fail; }

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y, int width,
                                int height, TextureFormat format, TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int size, TextureFormat format,
                           int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                         TextureFormat format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;

    PresentMode GetPresentMode() override { return kPresentBeforeUpdate; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    // Reports a valid device at all times. A derived test device overrides this to play a lost
    // one.
    bool IsValidState() override { return true; }
    void FinishRendering() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle rs, RenderSurfaceHandle rd, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, unsigned argsOffset) override;
    void CommitVertexDecls() override;
    void ReloadResources() override;
    // The dynamic buffer object is made by the device itself, from the mode and sizes handed to
    // the constructor, so its traffic goes through the logged buffer calls as well.
    DynamicVBO* CreateDynamicVBO() override;

private:
    // The attribute lets the compiler check the arguments against the format. The positions are 2
    // and 3 because the hidden this pointer counts as argument 1 of a member function.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::vector<std::string> m_Log;
    std::vector<Draw> m_Draws;
    std::vector<DeviceBlendState*> m_BlendStates;
    std::vector<DeviceDepthState*> m_DepthStates;
    std::vector<DeviceStencilState*> m_StencilStates;
    std::vector<DeviceRasterState*> m_RasterStates;
    std::vector<RecordingVertexDeclaration*> m_Declarations;
    // Plain pointers to the surfaces bound last. They do not own the surface, so a test has to
    // bind other targets before it destroys one that is bound.
    RenderSurfaceBase* m_ActiveColor = nullptr;
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    RectT<int> m_Viewport;
    RectT<int> m_Scissor;
    GfxBufferMode m_DynamicVBOMode;
    uint32_t m_DynamicVBBytes;
    uint32_t m_DynamicIBBytes;
    // Starts at 1 because a draw record uses 0 for a draw without an index buffer.
    int m_NextBufferId = 1;
    int m_LiveBuffers = 0;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_ScissorEnabled = false;
    bool m_FailBufferCreation = false;
    bool m_FailSurfaceCreation = false;
};
