#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/CapsGLES.h"
#include "Runtime/GfxDevice/opengles/ShaderBinaryCacheGLES.h"

#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/DebugGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ErrorGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/ComputeShaderRecords.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

DeviceStateGLES* g_DeviceStateGLES = nullptr;
GfxDeviceLevelGL g_RequestedGLLevel = kGfxLevelNone;

namespace
{
GfxDeviceLevelGL s_RequestedLevel = kGfxLevelNone; // the start-up's choice; none: ES 2.0

// Blend factors, operations and comparisons in the order of the render-state enums.
const uint16_t kBlendFactorGL[11] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                     GL_ONE_MINUS_SRC_ALPHA};
const uint16_t kBlendOpGL[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};

uint16_t BlendFactorGL(uint8_t f) { return f < 11 ? kBlendFactorGL[f] : GL_ONE; }
// Compare 0 (an unset function) passes every fragment.
uint16_t CompareFunctionGL(uint8_t f) { return f < 9 ? (uint16_t)TranslateGLES::Func(f) : GL_ALWAYS; }
uint16_t StencilOperationGL(uint8_t op) { return op < 8 ? (uint16_t)TranslateGLES::StencilOperation(op) : GL_KEEP; }
uint16_t BlendOpGL(uint8_t op) { return op < 5 ? kBlendOpGL[op] : GL_FUNC_ADD; }

bool BlendingOff(const DeviceBlendStateGLES* b)
{
    return b->sourceState.srcBlend == 1 && b->sourceState.dstBlend == 0 && b->sourceState.srcBlendAlpha == 1 &&
           b->sourceState.dstBlendAlpha == 0;
}

// The window layer's clear before the swap: only alpha, to 1, on the context's default framebuffer
// (bound through the framebuffer manager so its idea of the current target stays true).
GfxDeviceGLES* s_AlphaClearDevice = nullptr;

void DefaultFramebufferAlphaClear()
{
    if (!s_AlphaClearDevice)
        return;
    s_AlphaClearDevice->GetFramebuffer().MakeCurrentFramebuffer(GfxFramebufferGLES::kDefault);
    s_AlphaClearDevice->GetApi().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0, 0, 0, 1), true, 0.0f, 0);
}
}

namespace gles
{
const DeviceDepthStateGLES* CreateDepthState(DeviceStateGLES& state, GfxDepthState source)
{
    DeviceDepthStateGLES key;
    key.sourceState = source;
    key.depthFunc = CompareFunctionGL(source.depthFunc);
    return &*state.depthStates.insert(key).first;
}

const DeviceStencilStateGLES* CreateStencilState(DeviceStateGLES& state, const GfxStencilState& source)
{
    DeviceStencilStateGLES key;
    key.sourceState = source;
    key.stencilFuncFront = CompareFunctionGL(source.stencilFuncFront);
    key.stencilFailOpFront = StencilOperationGL(source.stencilFailOpFront);
    key.stencilZFailOpFront = StencilOperationGL(source.stencilZFailOpFront);
    key.stencilPassOpFront = StencilOperationGL(source.stencilPassOpFront);
    key.stencilFuncBack = CompareFunctionGL(source.stencilFuncBack);
    key.stencilFailOpBack = StencilOperationGL(source.stencilFailOpBack);
    key.stencilZFailOpBack = StencilOperationGL(source.stencilZFailOpBack);
    key.stencilPassOpBack = StencilOperationGL(source.stencilPassOpBack);
    return &*state.stencilStates.insert(key).first;
}

const DeviceStencilStateGLES* UpdateStencilMask(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, uint8_t mask)
{
    if (!stencil)
        stencil = state.stencilState;
    if (stencil && stencil->sourceState.writeMask == mask)
        return stencil;
    GfxStencilState source;
    if (stencil)
        source = stencil->sourceState;
    else
    {
        memset(&source, 0, sizeof(source));
        source.readMask = 255;
        source.stencilFuncFront = source.stencilFuncBack = 8;
    }
    source.writeMask = mask;
    return CreateStencilState(state, source);
}

const DeviceBlendStateGLES* CreateBlendState(DeviceStateGLES& state, const GfxBlendState& source)
{
    DeviceBlendStateGLES key;
    key.sourceState = source;
    key.srcBlend = BlendFactorGL(source.srcBlend);
    key.dstBlend = BlendFactorGL(source.dstBlend);
    key.srcBlendAlpha = BlendFactorGL(source.srcBlendAlpha);
    key.dstBlendAlpha = BlendFactorGL(source.dstBlendAlpha);
    key.blendOp = BlendOpGL(source.blendOp);
    key.blendOpAlpha = BlendOpGL(source.blendOpAlpha);
    key.flags = 0;
    if (source.blendOp == 3 || source.blendOp == 4 || source.blendOpAlpha == 3 || source.blendOpAlpha == 4)
        key.flags |= 1;
    if ((source.blendOp >= 21 && source.blendOp <= 35) || (source.blendOpAlpha >= 21 && source.blendOpAlpha <= 35))
        key.flags |= 2;
    return &*state.blendStates.insert(key).first;
}

const DeviceRasterState* CreateRasterState(DeviceStateGLES& state, const GfxRasterState& source)
{
    DeviceRasterState key;
    key.sourceState = source;
    return &*state.rasterStates.insert(key).first;
}

const DeviceBlendStateGLES* UpdateColorMask(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, uint32_t mask)
{
    if (!blend)
        blend = state.blendState;
    if (blend && blend->sourceState.renderTargetWriteMask == mask)
        return blend;
    GfxBlendState source = blend ? blend->sourceState : GfxBlendState();
    if (!blend)
    {
        memset(&source, 0, sizeof(source));
        source.srcBlend = source.srcBlendAlpha = 1;
    }
    source.renderTargetWriteMask = mask;
    return CreateBlendState(state, source);
}

const DeviceDepthStateGLES* UpdateDepthTest(DeviceStateGLES& state, const DeviceDepthStateGLES* depth, bool write)
{
    if (!depth)
        depth = state.depthState;
    if (depth && (depth->sourceState.depthWrite != 0) == write)
        return depth;
    GfxDepthState source = depth ? depth->sourceState : GfxDepthState{0, 0};
    source.depthWrite = write ? 1 : 0;
    return CreateDepthState(state, source);
}

const DeviceRasterState* AddDepthBias(DeviceStateGLES& state, const DeviceRasterState* raster, float bias, float slope)
{
    if (!raster)
        raster = state.rasterState;
    GfxRasterState source = raster ? raster->sourceState : GfxRasterState{0, 0, 0.0f};
    source.depthBias = (int32_t)((float)source.depthBias + bias);
    source.slopeScaledDepthBias += slope;
    return CreateRasterState(state, source);
}

const DeviceRasterState* AddForceCullMode(DeviceStateGLES& state, const DeviceRasterState* raster, CullMode cull)
{
    if (!raster)
        raster = state.rasterState;
    if (raster && raster->sourceState.cullMode == cull)
        return raster;
    GfxRasterState source = raster ? raster->sourceState : GfxRasterState{0, 0, 0.0f};
    source.cullMode = cull;
    return CreateRasterState(state, source);
}

void InvalidatePipelineStates(DeviceStateGLES& state)
{
    // What Invalidate leaves in GL: depth test off and writes off, blending off with all channels
    // written, stencil off, culling back, no bias.
    state.depthState = CreateDepthState(state, GfxDepthState{0, 0});
    GfxBlendState blend;
    memset(&blend, 0, sizeof(blend));
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = blend.srcBlendAlpha = 1;
    state.blendState = CreateBlendState(state, blend);
    // Stencil off, masks 255, always passing and keeping on both faces: what Invalidate set in GL.
    GfxStencilState stencil;
    memset(&stencil, 0, sizeof(stencil));
    stencil.readMask = stencil.writeMask = 255;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;
    state.stencilState = CreateStencilState(state, stencil);
    state.rasterState = CreateRasterState(state, GfxRasterState{2, 0, 0.0f});
}

// The comparison the GL state gets: a test that always passes and writes nothing is no test (the
// same fragments pass, stencil sees depth passing either way), and llvmpipe then skips the depth work.
int AppliedDepthFunc(const GfxDepthState& s)
{
    const int kAlways = 8;
    return s.depthFunc == kAlways && !s.depthWrite ? 0 : s.depthFunc;
}

void ClearCurrentFramebuffer(ApiGLES* api, bool color, bool depth, bool stencil, const ColorRGBAf& colorValue,
                             float depthValue, int stencilValue)
{
    GLbitfield mask = 0;
    DeviceStateGLES* state = g_DeviceStateGLES && g_DeviceStateGLES->api == api ? g_DeviceStateGLES : nullptr;
    if (color)
    {
        if (state)
            ApplyBlendState(*state, UpdateColorMask(*state, state->blendState, 15));
        else if (api->glColorMask)
            api->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
        if (GetGraphicsCaps().gles.hasCoverageSample)
            mask |= 0x8000; // GL_COVERAGE_BUFFER_BIT_NV
    }
    if (depth)
    {
        if (state)
        {
            // A clear writes through the mask alone. Under an object applied as no test the clear's
            // object keeps the test off, so that neither the clear nor the next draw switches it.
            const DeviceDepthStateGLES* current = state->depthState;
            const bool noTest = current != nullptr && AppliedDepthFunc(current->sourceState) == 0;
            ApplyDepthState(*state, noTest ? CreateDepthState(*state, GfxDepthState{1, 0}) : UpdateDepthTest(*state, current, true));
        }
        else if (api->glDepthMask)
            api->glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        if (state)
            ApplyStencilState(*state, UpdateStencilMask(*state, state->stencilState, 255), state->stencilRef);
        else if (api->glStencilMask)
            api->glStencilMask(255);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    api->Clear(mask, colorValue, false, depthValue, stencilValue);
}

void ApplyBlendState(DeviceStateGLES& state, const DeviceBlendStateGLES* b)
{
    ApiGLES& api = *state.api;
    const DeviceBlendStateGLES* old = state.blendState;
    if (!b || b == old)
        return;
    state.blendState = b;
    const uint32_t newMask = b->sourceState.renderTargetWriteMask;
    if ((!old || old->sourceState.renderTargetWriteMask != newMask) && api.glColorMask)
        api.glColorMask((newMask >> 3) & 1, (newMask >> 2) & 1, (newMask >> 1) & 1, newMask & 1);
    const bool oldOn = old && !BlendingOff(old);
    if (BlendingOff(b))
    {
        if (oldOn || !old)
            api.Disable(gl::kBlend);
    }
    else
    {
        bool applyEquations;
        if (!oldOn)
        {
            api.Enable(gl::kBlend);
            if (api.glBlendFuncSeparate)
                api.glBlendFuncSeparate(b->srcBlend, b->dstBlend, b->srcBlendAlpha, b->dstBlendAlpha);
            applyEquations = true;
        }
        else
        {
            if ((old->srcBlend != b->srcBlend || old->dstBlend != b->dstBlend || old->srcBlendAlpha != b->srcBlendAlpha ||
                 old->dstBlendAlpha != b->dstBlendAlpha) && api.glBlendFuncSeparate)
                api.glBlendFuncSeparate(b->srcBlend, b->dstBlend, b->srcBlendAlpha, b->dstBlendAlpha);
            applyEquations = old->sourceState.blendOp != b->sourceState.blendOp || old->sourceState.blendOpAlpha != b->sourceState.blendOpAlpha;
        }
        const GraphicsCaps& caps = GetGraphicsCaps();
        if (applyEquations && !((b->flags & 1) && !caps.hasBlendMinMax))
        {
            if (b->flags & 2)
            {
                if (caps.hasBlendAdvanced && api.glBlendEquation)
                    api.glBlendEquation(b->blendOp);
            }
            else if (api.glBlendEquationSeparate)
                api.glBlendEquationSeparate(b->blendOp, b->blendOpAlpha);
        }
    }
    if (b->sourceState.alphaToMask)
        api.Enable(gl::kSampleAlphaToCoverage);
    else
        api.Disable(gl::kSampleAlphaToCoverage);
}

void ApplyDepthState(DeviceStateGLES& state, const DeviceDepthStateGLES* d)
{
    ApiGLES& api = *state.api;
    const DeviceDepthStateGLES* old = state.depthState;
    if (!d || d == old)
        return;
    state.depthState = d;
    const int oldFunc = old ? AppliedDepthFunc(old->sourceState) : -1;
    const int newFunc = AppliedDepthFunc(d->sourceState);
    if (oldFunc != newFunc)
    {
        if (newFunc == 0)
            api.Disable(gl::kDepthTest);
        else
        {
            if (oldFunc <= 0)
                api.Enable(gl::kDepthTest);
            if (api.glDepthFunc)
                api.glDepthFunc(d->depthFunc);
        }
    }
    if ((!old || old->sourceState.depthWrite != d->sourceState.depthWrite) && api.glDepthMask)
        api.glDepthMask(d->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

void ApplyStencilState(DeviceStateGLES& state, const DeviceStencilStateGLES* s, int ref)
{
    if (s == state.stencilState && ref == state.stencilRef)
        return;
    state.stencilState = s;
    state.stencilRef = ref;
    state.api->BindStencilState(s ? &s->sourceState : nullptr, ref);
}

void UpdateSRGBWrite(DeviceStateGLES& state)
{
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    if (!caps.hasFramebufferSRGBWrites)
        return;
    bool wanted = state.requestedSRGBWrite;
    if (caps.disableSRGBWriteOnLinearTargets && state.linearTargets == 1)
        wanted = false;
    if ((int)wanted == state.appliedSRGBWrite)
        return;
    if (caps.hasSRGBWriteControl)
    {
        if (wanted)
            state.api->Enable(gl::kFramebufferSRGB);
        else
            state.api->Disable(gl::kFramebufferSRGB);
    }
    state.appliedSRGBWrite = wanted ? 1 : 0;
}
}

const char* GetGfxDeviceLevelString(GfxDeviceLevelGL level)
{
    static const char* const kNames[13] = {" <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
                                           " <OpenGL 2.1 (deprecated)>", " <OpenGL 3.2>", " <OpenGL 3.3>", " <OpenGL 4.0>",
                                           " <OpenGL 4.1>", " <OpenGL 4.2>", " <OpenGL 4.3>", " <OpenGL 4.4>", " <OpenGL 4.5>"};
    static const char* const kClampedNames[13] = {
        " <OpenGL ES 2.0 (no extensions)>", " <OpenGL ES 3.0 (no extensions)>", " <OpenGL ES 3.1 (no extensions)>",
        " <OpenGL ES 3.1 AEP (no extensions)>", " <OpenGL 2.1 (deprecated)>", " <OpenGL 3.2 (no extensions)>",
        " <OpenGL 3.3 (no extensions)>", " <OpenGL 4.0 (no extensions)>", " <OpenGL 4.1 (no extensions)>",
        " <OpenGL 4.2 (no extensions)>", " <OpenGL 4.3 (no extensions)>", " <OpenGL 4.4 (no extensions)>",
        " <OpenGL 4.5 (no extensions)>"};
    if (level <= kGfxLevelNone || level > kGfxLevelCore45)
        return " <OpenGL>";
    return (HasARGV("force-clamped") ? kClampedNames : kNames)[level - 1];
}

const char* GetGfxDeviceLevelNames()
{
    return GetGfxDeviceLevelString((GfxDeviceLevelGL)GetGfxDevice().GetDeviceLevel());
}

void SetRequestedGLESDeviceLevel(GfxDeviceLevelGL level) { s_RequestedLevel = level; }
GfxDeviceLevelGL GetRequestedGLESDeviceLevel() { return s_RequestedLevel; }

GfxDeviceLevelGL GLESDeviceLevelForApi(int glApi)
{
    switch (glApi)
    {
    case 3: return kGfxLevelES3;
    case 4: return kGfxLevelES31;
    case 5: return kGfxLevelES31AEP;
    default: return kGfxLevelES2;
    }
}

GfxDevice* CreateGLESGfxDevice(GfxDeviceRenderer renderer)
{
    GfxDeviceGLES* device = OSTRA_NEW(GfxDeviceGLES, kMemGfxDevice)();
    const GfxDeviceLevelGL level = s_RequestedLevel != kGfxLevelNone ? s_RequestedLevel : kGfxLevelES2;
    if (!device->Init(level))
    {
        OSTRA_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

GfxDeviceGLES::GfxDeviceGLES() : m_Caps(GetGraphicsCaps())
{
    OnCreate();
    m_IsThreadable = true;
}

void GfxDeviceGLES::ReleaseOwnBufferPool()
{
    if (BufferManagerGLES* pool = GetBufferManagerGLESIfExists())
        if (&pool->GetApi() == &m_Api)
            ReleaseBufferManagerGLES();
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_Initialized)
    {
        ContextGLES::Acquire();
        PluginsDeliverDeviceEvent(1, m_Renderer);
        TransformFeedbackSkinning::CleanupTransformFeedbackShaders();
        ShutdownShaderCacheGLES();
        OSTRA_DELETE(m_Compute, kMemGfxDevice);
        m_Compute = nullptr;
        CleanupSharedBuffers();
        gles::FreeAllNativeTextures();
        m_State.constantBuffers.Clear();
        DeleteDynamicVBO();
        ReleaseOwnBufferPool();
        if (GetGraphicsCaps().gles.hasSamplerObjects && m_Api.glDeleteSamplers)
            for (uint32_t& sampler : m_State.samplers)
                if (sampler)
                    m_Api.glDeleteSamplers(1, &sampler);
        OSTRA_DELETE(m_ContextManager, kMemGfxDevice);
        m_ContextManager = nullptr;
        SetContextGLESAlphaClear(nullptr);
        ContextGLES::Destroy();
    }
    // Last: every device buffer has handed its GL buffer back by now (the constant buffers here,
    // also where no context was made). The pool belongs to the table that made it, so a device
    // that never made a context still takes its own pool along.
    m_State.constantBuffers.Clear();
    ReleaseOwnBufferPool();
    // The managers own no GL object once the context is gone.
    for (auto& entry : m_Framebuffers)
        OSTRA_DELETE(entry.second, kMemGfxDevice);
    m_Framebuffers.clear();
    m_Framebuffer = nullptr;
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    if (g_DeviceStateGLES == &m_State)
        g_DeviceStateGLES = nullptr;
    if (s_AlphaClearDevice == this)
    {
        s_AlphaClearDevice = nullptr;
        SetContextGLESAlphaClear(nullptr);
    }
    OnDelete();
}

bool GfxDeviceGLES::Init(GfxDeviceLevelGL level)
{
    g_RequestedGLLevel = level;
    ContextGLES::Create(level == kGfxLevelES2 ? 2 : 3);
    g_DeviceStateGLES = &m_State;
    if (level == kGfxLevelES2)
        m_Renderer = kGfxRendererOpenGLES20;
    else if (IsGfxLevelES3(level))
        m_Renderer = kGfxRendererOpenGLES3x;
    else if (IsGfxLevelCore(level))
        m_Renderer = kGfxRendererOpenGLCore;

    m_ContextManager = OSTRA_NEW(GfxContextGLES, kMemGfxDevice)();
    // The capability probe sets the shader binary cache up when the driver offers program binaries.
    gles::SetShaderCacheInitializer(&InitShaderCacheGLES);
    m_Api.Init(level);
    SetGLESGpuProgramFactory(CreateGlslGpuProgramGLES);
    m_Compute = OSTRA_NEW(ComputeGLES, kMemGfxDevice)(m_Api);
    TextureIdMap::Initialize();
    m_State.api = &m_Api;
    m_State.constantBuffers.SetApi(&m_Api);
    SetActiveContext(reinterpret_cast<void*>(1)); // the main context
    m_Api.InitDebug();
    m_Api.GetDebug().Log("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");

    const GraphicsCaps& caps = GetGraphicsCaps();
    printf_console("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                   IsGfxLevelES(level) ? " ES " : " ", caps.gles.majorVersion, caps.gles.minorVersion,
                   GetGfxDeviceLevelString(level), (int)(intptr_t)gl::GetCurrentContext());

    InstallWindowAlphaClear();
    InitCommonState(m_State);
    InvalidateState();
    GetFramebuffer();
    m_IsThreadable = true;
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0f;
    m_Initialized = true;
    PluginsDeliverDeviceEvent(0, m_Renderer);
    return true;
}

void GfxDeviceGLES::InstallWindowAlphaClear()
{
    s_AlphaClearDevice = this;
    SetContextGLESAlphaClear(DefaultFramebufferAlphaClear);
}

void GfxDeviceGLES::UpdateConstantBuffer(int id, unsigned size, const void* data)
{
    if (GetGraphicsCaps().gles.hasUniformBuffers)
        m_State.constantBuffers.UpdateCB(id, (int)size, data);
}

void GfxDeviceGLES::InitCommonState(DeviceStateGLES& state)
{
    state.api = &m_Api;
    state.constantBuffers.SetApi(&m_Api);
    state.defaultDepthState = gles::CreateDepthState(state, GfxDepthState{0, 0});
    // The blend state that writes no colour: mask 0, or, where the driver mishandles a zero colour
    // mask, every channel blended as (zero, one) so the destination stays unchanged.
    GfxBlendState blend;
    memset(&blend, 0, sizeof(blend));
    if (GetGraphicsCaps().gles.useColorMaskWorkaround)
    {
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 0;
        blend.dstBlend = blend.dstBlendAlpha = 1;
    }
    else
    {
        blend.renderTargetWriteMask = 0;
        blend.srcBlend = blend.srcBlendAlpha = 1;
    }
    state.defaultBlendState = gles::CreateBlendState(state, blend);
    gles::InvalidatePipelineStates(state);
}

int GfxDeviceGLES::GetDeviceLevel() const { return GetGraphicsCaps().gles.deviceLevel; }

void GfxDeviceGLES::SetAntiAliasFlag(bool enable)
{
    if (!IsGfxLevelCore(GetDeviceLevel()))
        return;
    if (enable)
        m_Api.Enable(gl::kLineSmooth);
    else
        m_Api.Disable(gl::kLineSmooth);
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    if (!m_ContextManager)
        return;
    m_ContextManager->MakeCurrent(m_Api, context);
    gles::Invalidate(*m_ContextManager, m_State);
    // Each context has its own framebuffer objects.
    m_Framebuffer = nullptr;
    if (m_Initialized)
    {
        GetFramebuffer().ActiveContextChanged(nullptr, nullptr);
        ProcessPendingMipGens();
    }
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_State.transformDirtyFlags = 7;
    if (m_ContextManager)
        gles::Invalidate(*m_ContextManager, m_State);
    else
    {
        m_Api.Invalidate();
        gles::InvalidatePipelineStates(m_State);
        m_State.scissorEnabled = false;
    }
    ApplyBackfaceMode();
    // GL may have moved the framebuffer binding, viewport or scissor behind the device (a native
    // plug-in, a context change): the next draw re-issues them.
    GetFramebuffer().InvalidateActiveFramebufferState();
}

void GfxDeviceGLES::BeforePluginRender()
{
    // The plug-in renders into the target set last, which may still be only pending.
    GetFramebuffer().Prepare();
    CheckErrorGLES(&m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

void GfxDeviceGLES::AfterPluginRender()
{
    CheckErrorGLES(&m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    InvalidateState();
}

void GfxDeviceGLES::Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil)
{
    // Clear flags: 1 colour, 2 depth, 4 stencil. The framebuffer manager binds the pending target
    // first; the clear leaves the state objects it needed current.
    GetFramebuffer().Clear(clearFlags, color, depth, (int)stencil);
}

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return const_cast<DeviceBlendStateGLES*>(gles::CreateBlendState(m_State, state));
}
DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return const_cast<DeviceDepthStateGLES*>(gles::CreateDepthState(m_State, state));
}
DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return const_cast<DeviceStencilStateGLES*>(gles::CreateStencilState(m_State, state));
}
DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return const_cast<DeviceRasterState*>(gles::CreateRasterState(m_State, state));
}

// The target the next draw renders into: a dummy surface there has no GL storage to write or test.
bool GfxDeviceGLES::IsDummyColorTarget()
{
    return gles::IsDummySurface(GetFramebuffer().GetPendingSetup().color[0]);
}
bool GfxDeviceGLES::IsDummyDepthTarget()
{
    return gles::IsDummySurface(GetFramebuffer().GetPendingSetup().depth);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    const DeviceBlendStateGLES* b = static_cast<const DeviceBlendStateGLES*>(state);
    if (IsDummyColorTarget())
        b = gles::UpdateColorMask(m_State, b ? b : m_State.defaultBlendState, 0); // nothing may be written
    else if (!b || b->sourceState.renderTargetWriteMask == 0)
        b = m_State.defaultBlendState;
    gles::ApplyBlendState(m_State, b);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthStateGLES* d = static_cast<const DeviceDepthStateGLES*>(state);
    if (!d || IsDummyDepthTarget())
        d = m_State.defaultDepthState; // no depth buffer to test or write
    gles::ApplyDepthState(m_State, d);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    gles::ApplyStencilState(m_State, static_cast<const DeviceStencilStateGLES*>(state), stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    const DeviceRasterState* r = state;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
        r = gles::AddDepthBias(m_State, r, m_GlobalDepthBias, m_GlobalSlopeDepthBias);
    if (m_ForcedCullMode != -1)
        r = gles::AddForceCullMode(m_State, r, m_ForcedCullMode);
    if (!r || r == m_State.rasterState)
        return;
    const DeviceRasterState* old = m_State.rasterState;
    m_State.rasterState = r;
    if (!old || old->sourceState.cullMode != r->sourceState.cullMode)
        m_Api.SetCullMode(r->sourceState.cullMode);
    if (!old || old->sourceState.slopeScaledDepthBias != r->sourceState.slopeScaledDepthBias ||
        (float)old->sourceState.depthBias != (float)r->sourceState.depthBias)
    {
        if (m_Api.glPolygonOffset)
            m_Api.glPolygonOffset(r->sourceState.slopeScaledDepthBias, (float)r->sourceState.depthBias);
        if (r->sourceState.slopeScaledDepthBias != 0.0f || r->sourceState.depthBias != 0)
            m_Api.Enable(gl::kPolygonOffsetFill);
        else
            m_Api.Disable(gl::kPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(CullMode mode)
{
    if (mode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = mode;
    const DeviceRasterState* current = m_State.rasterState;
    m_State.rasterState = nullptr;
    SetRasterState(current);
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_State.requestedSRGBWrite = enable;
    gles::UpdateSRGBWrite(m_State);
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    return caps.hasFramebufferSRGBWrites && caps.hasSRGBWriteControl && m_State.requestedSRGBWrite;
}

void GfxDeviceGLES::RenderTargetBarrier()
{
    // Advanced blend equations without coherence read stale colours unless told to wait.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.glBlendBarrier)
        m_Api.glBlendBarrier();
}

RenderTextureFormat GfxDeviceGLES::GetDefaultRTFormat() const { return GetGraphicsCaps().gles.defaultColorFormat; }

RenderTextureFormat GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    return GetGraphicsCaps().supportsRenderTextureFormat[2] ? 2 : GetDefaultRTFormat();
}

void GfxDeviceGLES::ApplyBackfaceMode()
{
    if (m_Api.glFrontFace)
        m_Api.glFrontFace(m_State.backfaceMode != m_UserBackfaceMode ? GL_CCW : GL_CW);
}

void GfxDeviceGLES::SetBackfaceMode(bool backface)
{
    if (m_State.backfaceMode == backface)
        return;
    m_State.backfaceMode = backface;
    ApplyBackfaceMode();
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    ApplyBackfaceMode();
}

void GfxDeviceGLES::SetViewport(const RectT<int>& rect)
{
    m_State.viewport = rect;
    GetFramebuffer().SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectT<int>& rect)
{
    if (!m_State.scissorEnabled)
    {
        m_Api.Enable(gl::kScissorTest);
        m_State.scissorEnabled = true;
    }
    m_State.scissor = rect;
    GetFramebuffer().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_State.scissorEnabled)
        return;
    m_Api.Disable(gl::kScissorTest);
    m_State.scissorEnabled = false;
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    // A frame starts on the window's framebuffer, whose previous contents nobody reads again.
    GetFramebuffer().Activate(GfxFramebufferGLES::kDefault, true);
}

void GfxDeviceGLES::EndFrame()
{
    GetFramebuffer().TryInvalidateDefaultFramebufferDepth();
    if (BufferManagerGLES* pool = GetBufferManagerGLESIfExists())
        pool->AdvanceFrame();
    m_UploadFinishedThisFrame = false;
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrame()
{
    // The alpha clear before the swap is the window layer's (ContextGLES::Present runs the clear the
    // device installed, unless the player settings ask to skip it): doing it here too cleared twice.
    ContextGLES::Present();
}

bool GfxDeviceGLES::IsValidState() { return ContextGLES::IsValid(); }

bool GfxDeviceGLES::HandleInvalidState()
{
    bool needsReload = false;
    if (!ContextGLES::HandleInvalidState(&needsReload))
        return false;
    if (needsReload)
        ReloadResources();
    InvalidateState();
    return true;
}

void GfxDeviceGLES::AcquireThreadOwnership() { ContextGLES::Acquire(); }

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    m_Api.Submit(gl::kSubmitFlush);
    ContextGLES::Release();
}

bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!rgba32 || width <= 0 || height <= 0 || !m_Api.glReadPixels)
        return false;
    m_Api.BindFramebuffer(gl::kReadFramebuffer, gl::FramebufferHandle(0));
    m_Api.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

void GfxDeviceGLES::ReloadResources()
{
    TransformFeedbackSkinning::CleanupTransformFeedbackShaders();
    // The old context's names are gone: pooled buffers and framebuffer objects are forgotten.
    if (BufferManagerGLES* pool = GetBufferManagerGLESIfExists())
        pool->InvalidateAll();
    for (auto& entry : m_Framebuffers)
        entry.second->Invalidate();
    ResetAllBuffers();
    DeleteDynamicVBO();
    GetDynamicVBO();
    // What was queued for this frame refers to the lost buffers: its owners drop it.
    ResetGfxDeviceDynamicResourcesCallbacks.Invoke();
    if (m_ContextManager)
        m_ContextManager->Invalidate(m_Api);
    InvalidateState();
    // Textures upload again through the state just rebuilt: a cached binding of a lost name would
    // send their pixels elsewhere.
    CommonReloadResources(7);
}

void GfxDeviceGLES::DestroySubProgram(ZazovoDor::SubProgram* subprogram)
{
    if (subprogram)
        OSTRA_DELETE(subprogram, kMemShader);
}

void GfxDeviceGLES::SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params, const uint8_t* const* paramsBuffer)
{
    // The GLSL program of a pass is one linked object, kept in the vertex slot.
    GpuProgram* program = programs ? programs[kShaderVertex] : nullptr;
    if (program && program->GetTag() == 6)
    {
        m_ActiveProgram = static_cast<GlslGpuProgramGLES*>(program);
        m_ActiveParams = params ? params[kShaderVertex] : nullptr;
    }
    else
    {
        m_ActiveProgram = nullptr;
        m_ActiveParams = nullptr;
    }
    m_BuiltinMatrices = m_ActiveParams ? &m_ActiveParams->GetBuiltinParams() : nullptr;
    ++m_ShaderValuesStamp;
    if (!m_ActiveProgram || !m_ActiveParams || !paramsBuffer)
        return;
    m_ActiveProgram->ApplyGpuProgramGLES(*m_ActiveParams, paramsBuffer[kShaderVertex]);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!program || !name || program->GetTag() != 6 || !program->IsSupported())
        return;
    const uint32_t gl = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    if (gl)
        gles::DebugLabel(m_Api, GetTranslate(), gl::kProgram, gl, -1, name);
}

bool GfxDeviceGLES::IsShaderActive(ShaderType type) const
{
    return m_ActiveProgram && (unsigned)type < kShaderTypeCount && m_ActiveProgram->HasStage(type);
}

void GfxDeviceGLES::DestroyGpuProgram(const GpuProgram* program)
{
    if (program && program == m_ActiveProgram)
    {
        m_ActiveProgram = nullptr;
        m_ActiveParams = nullptr;
        m_BuiltinMatrices = nullptr;
    }
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (properties.GetPropertyCount() == 0 || !m_ActiveProgram || !m_ActiveParams)
        return;
    ++m_ShaderValuesStamp;
    m_OverridingValues.resize_uninitialized(0); // keeps its storage: clear() would free it every sheet
    m_ActiveParams->PrepareOverridingValues(properties, m_OverridingValues);
    m_ActiveProgram->ApplyGpuProgramGLES(*m_ActiveParams, m_OverridingValues.data());
}

bool GfxDeviceGLES::UpdateBuiltinMatrices(const BuiltinShaderMatrixParam* which, int count)
{
    if (!m_ActiveProgram || !m_ActiveParams)
        return false;
    return m_ActiveProgram->ApplyBuiltinMatricesGLES(*m_ActiveParams, which, count, m_BuiltinParamValues);
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (m_Compute && GetGraphicsCaps().hasComputeShaders)
        m_Compute->CreateComputeBuffer(id, (uint32_t)stride, (uint32_t)count, flags);
}
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    if (m_Compute)
        m_Compute->DestroyComputeBuffer(id);
}
void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    if (m_Compute)
        m_Compute->SetComputeBufferData(buffer, data, size);
}
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t destSize)
{
    if (m_Compute)
        m_Compute->GetComputeBufferData(buffer, dest, destSize);
}
void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value)
{
    if (m_Compute)
        m_Compute->SetComputeBufferCounterValue(buffer, value);
}
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID src, ComputeBufferID dst, uint32_t dstOffset)
{
    if (m_Compute)
        m_Compute->CopyComputeBufferCount(src, dst, dstOffset);
}
void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (m_Compute)
        m_Compute->SetRandomWriteTargetTexture(index, texture);
}
void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (m_Compute)
        m_Compute->SetRandomWriteTargetBuffer(index, buffer);
}
void GfxDeviceGLES::ClearRandomWriteTargets()
{
    if (m_Compute)
        m_Compute->ClearRandomWriteTargets();
}
bool GfxDeviceGLES::HasActiveRandomWriteTarget() const { return m_Compute && m_Compute->HasActiveRandomWriteTarget(); }
ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, unsigned codeSize)
{
    return m_Compute ? m_Compute->CreateComputeProgram(code, codeSize) : ComputeProgramHandle();
}
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (m_Compute)
        m_Compute->DestroyComputeProgram(program);
}
void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, unsigned x, unsigned y, unsigned z)
{
    if (m_Compute)
        m_Compute->DispatchComputeProgram(program, x, y, z);
}
void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    if (m_Compute)
        m_Compute->DispatchComputeProgram(program, argsBuffer, argsOffset);
}

void GfxDeviceGLES::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    if (!m_Compute)
        return;
    m_Compute->CreateComputeConstantBuffers(count, sizes, outBuffers, this);
}
void GfxDeviceGLES::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    if (m_Compute)
        m_Compute->DestroyComputeConstantBuffers(count, buffers);
}
void GfxDeviceGLES::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data,
                                                 const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints)
{
    if (m_Compute)
        m_Compute->UpdateComputeConstantBuffers(count, buffers, dirtyMask, data, sizes, offsets, bindPoints);
}
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel,
                                                   std::vector<ComputeShaderCB>& constantBuffers,
                                                   std::vector<ComputeShaderParam>& uniforms, bool preserveBindings)
{
    if (m_Compute)
        m_Compute->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, preserveBindings);
}
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& param, size_t size, const void* data)
{
    if (m_Compute)
        m_Compute->SetComputeUniform(program, ComputeGLES::UniformOf(param), (unsigned)size, data);
}
void GfxDeviceGLES::UpdateComputeResources(unsigned textureCount, const TextureID* textureIDs, const TextureDimension* textureDimensions,
                                           const int* textureBindPoints, unsigned samplerCount, const uint32_t* builtinSamplers,
                                           unsigned inBufferCount, const ComputeBufferID* inBufferIDs, const int* inBufferBindPoints,
                                           const ComputeBufferCounter* inBufferCounters, unsigned outCount,
                                           const ComputeBufferID* outBufferIDs, const TextureID* outTextureIDs,
                                           const TextureDimension* outTextureDimensions, const uint32_t* outBindPoints,
                                           const ComputeBufferCounter* outCounters)
{
    if (!m_Compute)
        return;
    m_Compute->UpdateComputeResources(textureCount, textureIDs, textureDimensions, textureBindPoints, samplerCount, builtinSamplers,
                                      inBufferCount, inBufferIDs, inBufferBindPoints, inBufferCounters, outCount, outBufferIDs,
                                      outTextureIDs, outTextureDimensions, outBindPoints, outCounters);
}

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Skinning captures through transform feedback, which ES 2.0 lacks.
    if (!GetGraphicsCaps().hasTransformFeedback)
        return nullptr;
    return new TransformFeedbackSkinPoseBuffer();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) { delete poseBuffer; }

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount)
{
    if (poseBuffer)
        static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer)->Update(bones, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& sourceMesh, GfxBuffer* skinBuffer, GPUSkinPoseBuffer* poseBuffer,
                              GfxBuffer* destBuffer, int vertexCount, int bonesPerVertex, unsigned channelMask, bool lastThisFrame)
{
    TransformFeedbackSkinning::SkinMesh(sourceMesh, skinBuffer, poseBuffer, destBuffer, vertexCount, bonesPerVertex, channelMask,
                                        lastThisFrame);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Streaming through range maps where they exist, else plain dynamic buffers grown on demand.
    if (GetGraphicsCaps().gles.hasMapBufferRange)
        return OSTRA_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 2, 1048576, 65536);
    return OSTRA_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 1, 0, 0);
}
