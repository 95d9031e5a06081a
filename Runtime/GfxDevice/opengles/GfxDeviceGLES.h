#pragma once
// The OpenGL ES device: the real graphics device of the player, drawing in the TV window's GLES
// context. Every GL call goes through its ApiGLES.
#include <cstring>
#include <map>
#include <set>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/DrawGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

class GlslGpuProgramGLES;
class ComputeGLES;
struct GLESTexture;

struct DeviceDepthStateGLES : DeviceDepthState
{
    uint16_t depthFunc; // GL compare function
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    // GL compare function and fail, depth-fail and pass operations, front then back.
    uint16_t stencilFuncFront, stencilFailOpFront, stencilZFailOpFront, stencilPassOpFront;
    uint16_t stencilFuncBack, stencilFailOpBack, stencilZFailOpBack, stencilPassOpBack;
};
struct DeviceBlendStateGLES : DeviceBlendState
{
    uint16_t srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    uint16_t blendOp, blendOpAlpha;
    uint16_t flags; // 1 min/max operation, 2 advanced equation
};

// State objects are ordered by the bytes of their source record, so each distinct record exists
// once and pointers compare for equality.
template <typename T>
struct MemcmpLess
{
    bool operator()(const T& a, const T& b) const { return memcmp(&a.sourceState, &b.sourceState, sizeof(a.sourceState)) < 0; }
};

struct TextureUnitStateGLES
{
    uint32_t name = 0xFFFFFFFFu; // matches no real binding after a reset
    int samplerState = 4;
    TextureDimension dimension = 0;
};

struct DeviceStateGLES
{
    enum { kTextureUnits = 32 };
    TextureUnitStateGLES textureUnits[kTextureUnits];
    int textureUnitCount = 0;
    int activeTextureUnit = -1;
    uint32_t samplers[4] = {};
    ApiGLES* api = nullptr;
    uint32_t transformDirtyFlags = 0;
    // Bits 0-2 are set when the element buffer binding changes: the next draw sets its vertex input up again.
    uint32_t vertexInputDirtyFlags = 0;
    ConstantBuffersGLES constantBuffers;
    const DeviceDepthStateGLES* depthState = nullptr;
    const DeviceStencilStateGLES* stencilState = nullptr;
    const DeviceBlendStateGLES* blendState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    std::set<DeviceDepthStateGLES, MemcmpLess<DeviceDepthStateGLES>> depthStates;
    std::set<DeviceStencilStateGLES, MemcmpLess<DeviceStencilStateGLES>> stencilStates;
    std::set<DeviceBlendStateGLES, MemcmpLess<DeviceBlendStateGLES>> blendStates;
    std::set<DeviceRasterState, MemcmpLess<DeviceRasterState>> rasterStates;
    const DeviceDepthStateGLES* defaultDepthState = nullptr;
    const DeviceBlendStateGLES* defaultBlendState = nullptr;
    RectT<int> viewport;
    RectT<int> scissor;
    int stencilRef = 0;
    bool backfaceMode = false;
    bool scissorEnabled = false;
    bool requestedSRGBWrite = false;
    int appliedSRGBWrite = -1; // -1: not applied since the last invalidation
    int linearTargets = -1;    // no bound colour target is sRGB; -1 unknown
};

namespace gles
{
const DeviceDepthStateGLES* CreateDepthState(DeviceStateGLES& state, GfxDepthState source);
const DeviceStencilStateGLES* CreateStencilState(DeviceStateGLES& state, const GfxStencilState& source);
const DeviceBlendStateGLES* CreateBlendState(DeviceStateGLES& state, const GfxBlendState& source);
const DeviceRasterState* CreateRasterState(DeviceStateGLES& state, const GfxRasterState& source);
const DeviceBlendStateGLES* UpdateColorMask(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, uint32_t mask);
const DeviceDepthStateGLES* UpdateDepthTest(DeviceStateGLES& state, const DeviceDepthStateGLES* depth, bool write);
const DeviceRasterState* AddDepthBias(DeviceStateGLES& state, const DeviceRasterState* raster, float bias, float slope);
const DeviceRasterState* AddForceCullMode(DeviceStateGLES& state, const DeviceRasterState* raster, CullMode cull);
// Current objects become the defaults and freshly created all-off objects; GL is not touched.
void InvalidatePipelineStates(DeviceStateGLES& state);
// Clears the bound framebuffer through the current state objects, with every channel, depth and
// stencil written; the objects used for it stay current.
void ClearCurrentFramebuffer(ApiGLES* api, bool color, bool depth, bool stencil, const ColorRGBAf& colorValue,
                             float depthValue, int stencilValue);
// Apply an object: only the GL calls for what differs from the current object of its kind.
void ApplyBlendState(DeviceStateGLES& state, const DeviceBlendStateGLES* blend);
void ApplyDepthState(DeviceStateGLES& state, const DeviceDepthStateGLES* depth);
void ApplyStencilState(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, int ref);
const DeviceStencilStateGLES* UpdateStencilMask(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, uint8_t mask);
// sRGB framebuffer writes as requested, where the capabilities let them be switched.
void UpdateSRGBWrite(DeviceStateGLES& state);
}

extern DeviceStateGLES* g_DeviceStateGLES;
extern GfxDeviceLevelGL g_RequestedGLLevel;

class GfxFramebufferGLES;

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    virtual bool Init(GfxDeviceLevelGL level);
    virtual int GetCurrentTargetAA() const;
    virtual void ActivateDisplay(unsigned int) {}
    virtual void SetDisplayTarget(unsigned int) {}
    virtual void SetAntiAliasFlag(bool enable);

    void InitCommonState(DeviceStateGLES& state);
    ApiGLES& GetApi() { return m_Api; }
    const TranslateGLES& GetTranslate() const { return m_Api.GetTranslate(); }
    DeviceStateGLES& GetState() { return m_State; }

    void InvalidateState() override;
    int GetDeviceLevel() const override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;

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
    bool GetSRGBWrite() override;
    void RenderTargetBarrier() override;
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override {}
    // GL ES draws with GL's own clip conventions: a flipped projection has no use here.
    void SetInvertProjectionMatrix(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetBackfaceMode(bool backface) override;
    void SetViewport(const RectT<int>& rect) override;
    RectT<int> GetViewport() const override { return m_State.viewport; }
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissorEnabled; }
    RectT<int> GetScissorRect() const override { return m_State.scissor; }
    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                          float mipBias, bool hasMipMap, TextureColorSpace colorSpace, ShadowSamplingMode shadowSamplingMode) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool UpdateBuiltinMatrices(const BuiltinShaderMatrixParam* which, int count) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroySubProgram(ZazovoDor::SubProgram* subprogram) override;
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params, const uint8_t* const* paramsBuffer) override;
    void DestroyGpuProgram(const GpuProgram* program) override;
    // Compute (ES 3.1 levels); the buffers, programs, targets and barriers live in GetCompute().
    ComputeGLES* GetCompute() { return m_Compute; }
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t destSize) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID src, ComputeBufferID dst, uint32_t dstOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, unsigned codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY,
                                unsigned threadGroupsZ) override;
    void DispatchComputeProgram(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override;
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data,
                                      const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& constantBuffers, std::vector<ComputeShaderParam>& uniforms,
                                        bool preserveBindings) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& param, size_t size, const void* data) override;
    void UpdateComputeResources(unsigned textureCount, const TextureID* textureIDs, const TextureDimension* textureDimensions,
                                const int* textureBindPoints, unsigned samplerCount, const uint32_t* builtinSamplers,
                                unsigned inBufferCount, const ComputeBufferID* inBufferIDs, const int* inBufferBindPoints,
                                const ComputeBufferCounter* inBufferCounters, unsigned outCount, const ComputeBufferID* outBufferIDs,
                                const TextureID* outTextureIDs, const TextureDimension* outTextureDimensions,
                                const uint32_t* outBindPoints, const ComputeBufferCounter* outCounters) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& sourceMesh, GfxBuffer* skinBuffer, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destBuffer,
                   int vertexCount, int bonesPerVertex, unsigned channelMask, bool lastThisFrame) override;
    // The GLSL program of the last pass set, and its parameters; null when none.
    GlslGpuProgramGLES* GetActiveGlslProgram() const { return m_ActiveProgram; }
    const GpuProgramParameters* GetActiveGlslParams() const { return m_ActiveParams; }
    void UpdateConstantBuffer(int id, unsigned size, const void* data) override;

    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                     const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl,
                     const ChannelAssigns& channels) override;
    // The plain indexed draw of one range repeated with new world matrices: the inputs are found set
    // after the first and the per-call bookkeeping is done once; other ranges take the base loop.
    void DrawBuffersPerWorldMatrix(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                   const DrawBuffersRange& range, const Matrix4x4f* worlds, size_t worldStride, int count, TransformType type,
                                   VertexDeclaration* vertexDecl, const ChannelAssigns& channels) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    // Whether, once a draw of the range went through every step, the next draws of other world
    // matrices need only the model-view-projection uniform and the draw call itself.
    bool DrawsNeedOnlyTheMVPUniform(const DrawBuffersRange& range);
    // Those draws, `count` of them from `world` on: the same calls in the same order as the full steps.
    void DrawWithTheMVPUniformOnly(const char* world, size_t worldStride, int count, const DrawBuffersRange& range);
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // A memory barrier of the type against the last image write of the texture: issued now
    // (immediate) or before the next draw. Nothing for a texture no shader has written.
    void TextureMemoryBarrier(TextureID texture, gl::MemoryBarrierType type, bool immediate);
    // Before an upload: the once-per-frame finish some drivers need, and the wait for image writes.
    void BeforeTextureUpload(const GLESTexture& record);
    // The bytes GL now holds for the texture; a refused upload (0 bytes) left it as it was.
    void CountUploadGLES(TextureID texture, size_t bytes)
    {
        if (bytes != 0)
            CountTextureUpload(texture, bytes);
    }
    // Gives the window layer the clear it runs before each swap (alpha only, to 1, on the default
    // framebuffer of this device). Init installs it.
    void InstallWindowAlphaClear();
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, unsigned argsOffset) override;
    // Where the active program reads the built-in matrices (the active parameters'; null: none).
    const BuiltinShaderParamIndices* GetBuiltinMatrices() const { return m_BuiltinMatrices; }

    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned size, const void* data, unsigned flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, unsigned offset, unsigned size) override;
    void EndBufferWrite(GfxBuffer* buffer, unsigned bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;

    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    void DiscardContents(RenderSurfaceHandle& rs) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    size_t RenderSurfaceStructMemorySize(bool colorSurface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* rs, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* rs, DepthBufferFormat format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* rs) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* rs, TextureID origTexID) override;
    void SetSurfaceFlags(RenderSurfaceHandle surf, uint32_t flags, uint32_t keepFlags) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void SetRenderSurfaceName(RenderSurfaceBase* rs, const char* name) override;
    // The framebuffer manager of the current GL context.
    GfxFramebufferGLES& GetFramebuffer();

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
    void RegisterNativeTexture(TextureID texture, int nativeTex, TextureDimension dim) override;
    void UnregisterNativeTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID id) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount,
                                          TextureColorSpace colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* srcData, int srcSize,
                                 int srcPitch) override;
    // Render textures that generate their mips once they stop being a render target.
    void AddPendingMipGen(RenderSurfaceBase* surface);
    void CancelPendingMipGen(RenderSurfaceBase* surface);
    void ProcessPendingMipGens();
    size_t GetPendingMipGenCount() const { return m_PendingMipGens.size(); }

    PresentMode GetPresentMode() override { return kPresentBeforeUpdate; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void Flush() override { m_Api.Submit(gl::kSubmitFlush); }
    void FinishRendering() override { m_Api.Submit(gl::kSubmitFinish); }
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    // Reads the rectangle of the current target into the image at (destX, destY), clipped to the image.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle rs, RenderSurfaceHandle rd, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    // ReadbackImage's work on a plain view of the caller's image; clipped to it.
    bool ReadbackImageGLES(const gles::ReadbackTargetGLES& image, int left, int bottom, int width, int height, int destX, int destY);
    void ReloadResources() override;
    DynamicVBO* CreateDynamicVBO() override;
    void* GetNativeGfxDevice() override { return gl::GetCurrentContext(); }
    void SetActiveContext(void* context) override;
    GfxContextGLES* GetContextManager() { return m_ContextManager; }

private:
    bool IsDummyColorTarget();
    bool IsDummyDepthTarget();
    // The buffer pool goes with the table that made it, after every device buffer handed its GL buffer back.
    void ReleaseOwnBufferPool();
    void ApplyBackfaceMode();
    // The vertex attributes of a draw, skipped when they equal the last set-up's (see VertexInputRecordGLES).
    void SetVertexInputs(const ChannelAssigns& channels, const VertexDeclarationGLES* decl, const VertexStreamSource* streams,
                         uint32_t baseVertex, uint32_t streamCount, uint32_t defaultVertexCount);

    bool m_Initialized = false;
    GfxContextGLES* m_ContextManager = nullptr;
    ApiGLES m_Api;
    DeviceStateGLES m_State;
    ComputeGLES* m_Compute = nullptr;
    GlslGpuProgramGLES* m_ActiveProgram = nullptr;
    const GpuProgramParameters* m_ActiveParams = nullptr;
    dynamic_array<uint8_t> m_OverridingValues;
    dynamic_array<RenderSurfaceBase*> m_PendingMipGens{kMemGfxDevice};
    VertexDeclarationCacheGLES m_VertexDecls;
    const BuiltinShaderParamIndices* m_BuiltinMatrices = nullptr;
    gles::VertexInputRecordGLES m_LastVertexInput;
    // The process's capability record (it never moves): read several times a draw, without the
    // out-of-line look-up each time.
    const GraphicsCaps& m_Caps;
    bool m_UploadFinishedThisFrame = false; // the driver work-around's finish of this frame is done
    std::map<void*, GfxFramebufferGLES*> m_Framebuffers; // by native context
    GfxFramebufferGLES* m_Framebuffer = nullptr;        // the current context's
};

const char* GetGfxDeviceLevelString(GfxDeviceLevelGL level);
const char* GetGfxDeviceLevelNames();

// The level CreateGLESGfxDevice asks for, chosen at start-up from the build's graphics APIs
// (kGfxLevelNone: ES 2.0); Init may still lower it to what the context offers.
void SetRequestedGLESDeviceLevel(GfxDeviceLevelGL level);
GfxDeviceLevelGL GetRequestedGLESDeviceLevel();
// The device level for an OpenGL ES version of the EGL probe (2 ES 2.0 ... 5 ES 3.1 with the
// extension pack); anything else runs at ES 2.0.
GfxDeviceLevelGL GLESDeviceLevelForApi(int glApi);
