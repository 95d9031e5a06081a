#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/DebugGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ErrorGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

DeviceStateGLES* g_DeviceStateGLES = nullptr;
GfxDeviceLevelGL g_RequestedGLLevel = kGfxLevelNone;

namespace
{
GfxDeviceLevelGL s_TestingLevel = kGfxLevelNone;

// Blend factors, operations and comparisons in the order of the render-state enums.
const uint16_t kBlendFactorGL[11] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                     GL_ONE_MINUS_SRC_ALPHA};
const uint16_t kBlendOpGL[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const uint16_t kCompareGL[9] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

uint16_t BlendFactorGL(uint8_t f) { return f < 11 ? kBlendFactorGL[f] : GL_ONE; }
uint16_t BlendOpGL(uint8_t op) { return op < 5 ? kBlendOpGL[op] : GL_FUNC_ADD; }

bool BlendingOff(const DeviceBlendStateGLES* b)
{
    return b->sourceState.srcBlend == 1 && b->sourceState.dstBlend == 0 && b->sourceState.srcBlendAlpha == 1 &&
           b->sourceState.dstBlendAlpha == 0;
}

void DefaultFramebufferAlphaClear()
{
    if (!gGL)
        return;
    gGL->BindFramebuffer(gl::kDrawFramebuffer, gl::FramebufferHandle(0));
    gGL->Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0, 0, 0, 1), true, 1.0f, 0);
}
}

namespace gles
{
const DeviceDepthStateGLES* CreateDepthState(DeviceStateGLES& state, GfxDepthState source)
{
    DeviceDepthStateGLES key;
    key.sourceState = source;
    key.depthFunc = source.depthFunc < 9 ? kCompareGL[source.depthFunc] : GL_ALWAYS;
    return &*state.depthStates.insert(key).first;
}

const DeviceStencilStateGLES* CreateStencilState(DeviceStateGLES& state, const GfxStencilState& source)
{
    DeviceStencilStateGLES key;
    key.sourceState = source;
    return &*state.stencilStates.insert(key).first;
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
    GfxStencilState stencil;
    memset(&stencil, 0, sizeof(stencil));
    state.stencilState = nullptr;
    state.stencilRef = 0;
    state.rasterState = CreateRasterState(state, GfxRasterState{2, 0, 0.0f});
}

void ClearCurrentFramebuffer(ApiGLES* api, bool color, bool depth, bool stencil, const ColorRGBAf& colorValue,
                             float depthValue, int stencilValue)
{
    GLbitfield mask = 0;
    if (color)
    {
        if (api->glColorMask)
            api->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth)
    {
        if (api->glDepthMask)
            api->glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        if (api->glStencilMask)
            api->glStencilMask(255);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    api->Clear(mask, colorValue, false, depthValue, stencilValue);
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

void SetGLESDeviceLevelForTesting(GfxDeviceLevelGL level) { s_TestingLevel = level; }

GfxDevice* CreateGLESGfxDevice(GfxDeviceRenderer renderer)
{
    GfxDeviceGLES* device = OSTRA_NEW(GfxDeviceGLES, kMemGfxDevice)();
    const GfxDeviceLevelGL level = s_TestingLevel != kGfxLevelNone ? s_TestingLevel : kGfxLevelES2;
    if (!device->Init(level))
    {
        OSTRA_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

GfxDeviceGLES::GfxDeviceGLES()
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
    // Last: every device buffer has handed its GL buffer back by now. The pool belongs to the table
    // that made it, so a device that never made a context still takes its own pool along.
    ReleaseOwnBufferPool();
    // The managers own no GL object once the context is gone.
    for (auto& entry : m_Framebuffers)
        OSTRA_DELETE(entry.second, kMemGfxDevice);
    m_Framebuffers.clear();
    m_Framebuffer = nullptr;
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    if (g_DeviceStateGLES == &m_State)
        g_DeviceStateGLES = nullptr;
    if (g_TranslateGLES == &m_Translate)
        g_TranslateGLES = nullptr;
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
    m_Api.Init(level);
    m_Translate.Init(GetGraphicsCaps(), m_Api.GetLevel(), &m_Api);
    g_TranslateGLES = &m_Translate;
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

    SetContextGLESAlphaClear(DefaultFramebufferAlphaClear);
    InitCommonState(m_State);
    InvalidateState();
    GetFramebuffer();
    m_IsThreadable = true;
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0f;
    m_Initialized = true;
    PluginsDeliverDeviceEvent(0, m_Renderer);
    return true;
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
    GfxBlendState blend;
    memset(&blend, 0, sizeof(blend));
    blend.renderTargetWriteMask = 0;
    blend.srcBlend = blend.srcBlendAlpha = 1;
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
}

void GfxDeviceGLES::BeforePluginRender()
{
    CheckErrorGLES(&m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

void GfxDeviceGLES::AfterPluginRender()
{
    CheckErrorGLES(&m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    InvalidateState();
}

void GfxDeviceGLES::Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil)
{
    // Clear flags: 1 colour, 2 depth, 4 stencil. The current objects are re-applied by the next
    // set operation, so they are forgotten here.
    GetFramebuffer().Clear(clearFlags, color, depth, (int)stencil);
    if (clearFlags & 1)
        m_State.blendState = gles::UpdateColorMask(m_State, m_State.blendState, 15);
    if (clearFlags & 2)
        m_State.depthState = gles::UpdateDepthTest(m_State, m_State.depthState, true);
    if (clearFlags & 4)
        m_State.stencilState = nullptr;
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

void GfxDeviceGLES::ApplyBlendState(const DeviceBlendStateGLES* b)
{
    const DeviceBlendStateGLES* old = m_State.blendState;
    if (b == old)
        return;
    m_State.blendState = b;
    const uint32_t newMask = b->sourceState.renderTargetWriteMask;
    if ((!old || old->sourceState.renderTargetWriteMask != newMask) && m_Api.glColorMask)
        m_Api.glColorMask((newMask >> 3) & 1, (newMask >> 2) & 1, (newMask >> 1) & 1, newMask & 1);
    const bool oldOn = old && !BlendingOff(old);
    if (BlendingOff(b))
    {
        if (oldOn || !old)
            m_Api.Disable(gl::kBlend);
    }
    else
    {
        bool applyEquations;
        if (!oldOn)
        {
            m_Api.Enable(gl::kBlend);
            if (m_Api.glBlendFuncSeparate)
                m_Api.glBlendFuncSeparate(b->srcBlend, b->dstBlend, b->srcBlendAlpha, b->dstBlendAlpha);
            applyEquations = true;
        }
        else
        {
            if ((old->srcBlend != b->srcBlend || old->dstBlend != b->dstBlend || old->srcBlendAlpha != b->srcBlendAlpha ||
                 old->dstBlendAlpha != b->dstBlendAlpha) && m_Api.glBlendFuncSeparate)
                m_Api.glBlendFuncSeparate(b->srcBlend, b->dstBlend, b->srcBlendAlpha, b->dstBlendAlpha);
            applyEquations = old->sourceState.blendOp != b->sourceState.blendOp || old->sourceState.blendOpAlpha != b->sourceState.blendOpAlpha;
        }
        const GraphicsCaps& caps = GetGraphicsCaps();
        if (applyEquations && !((b->flags & 1) && !caps.hasBlendMinMax))
        {
            if (b->flags & 2)
            {
                if (caps.hasBlendAdvanced && m_Api.glBlendEquation)
                    m_Api.glBlendEquation(b->blendOp);
            }
            else if (m_Api.glBlendEquationSeparate)
                m_Api.glBlendEquationSeparate(b->blendOp, b->blendOpAlpha);
        }
    }
    if (b->sourceState.alphaToMask)
        m_Api.Enable(gl::kSampleAlphaToCoverage);
    else
        m_Api.Disable(gl::kSampleAlphaToCoverage);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    const DeviceBlendStateGLES* b = static_cast<const DeviceBlendStateGLES*>(state);
    if (!b || b->sourceState.renderTargetWriteMask == 0)
        b = m_State.defaultBlendState;
    ApplyBlendState(b);
}

void GfxDeviceGLES::ApplyDepthState(const DeviceDepthStateGLES* d)
{
    const DeviceDepthStateGLES* old = m_State.depthState;
    if (d == old)
        return;
    m_State.depthState = d;
    const uint8_t oldFunc = old ? old->sourceState.depthFunc : 0xFF;
    if (oldFunc != d->sourceState.depthFunc)
    {
        if (d->sourceState.depthFunc == 0)
            m_Api.Disable(gl::kDepthTest);
        else
        {
            if (oldFunc == 0 || oldFunc == 0xFF)
                m_Api.Enable(gl::kDepthTest);
            if (m_Api.glDepthFunc)
                m_Api.glDepthFunc(d->depthFunc);
        }
    }
    if ((!old || old->sourceState.depthWrite != d->sourceState.depthWrite) && m_Api.glDepthMask)
        m_Api.glDepthMask(d->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthStateGLES* d = static_cast<const DeviceDepthStateGLES*>(state);
    ApplyDepthState(d ? d : m_State.defaultDepthState);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilStateGLES* s = static_cast<const DeviceStencilStateGLES*>(state);
    if (s == m_State.stencilState && stencilRef == m_State.stencilRef)
        return;
    m_State.stencilState = s;
    m_State.stencilRef = stencilRef;
    m_Api.BindStencilState(s ? &s->sourceState : nullptr, stencilRef);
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
    // The capability probe reports no sRGB framebuffer writes on this platform.
    m_State.requestedSRGBWrite = enable;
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
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, gl::FramebufferHandle(0));
    // The binding changed behind the framebuffer manager: the next draw binds the pending target again.
    GetFramebuffer().InvalidateActiveFramebufferState();
}

void GfxDeviceGLES::EndFrame()
{
    m_InsideFrame = false;
    if (BufferManagerGLES* pool = GetBufferManagerGLESIfExists())
        pool->AdvanceFrame();
}

void GfxDeviceGLES::PresentFrame()
{
    if (GetGraphicsCaps().gles.hasAlphaClearBeforePresent)
    {
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, gl::FramebufferHandle(0));
        m_Api.Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0, 0, 0, 1), true, 0.0f, 0);
    }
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
    // The old context's names are gone: pooled buffers and framebuffer objects are forgotten.
    if (BufferManagerGLES* pool = GetBufferManagerGLESIfExists())
        pool->InvalidateAll();
    for (auto& entry : m_Framebuffers)
        entry.second->Invalidate();
    ResetAllBuffers();
    DeleteDynamicVBO();
    CommonReloadResources(7);
    InvalidateState();
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Streaming through range maps where they exist, else plain dynamic buffers grown on demand.
    if (GetGraphicsCaps().gles.hasMapBufferRange)
        return OSTRA_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 2, 1048576, 65536);
    return OSTRA_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 1, 0, 0);
}
