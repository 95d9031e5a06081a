#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
uint32_t CreateVertexArray(ApiGLES& api)
{
    GLuint name = 0;
    if (api.glGenVertexArrays)
        api.glGenVertexArrays(1, &name);
    return name;
}
}

GfxContextGLES::~GfxContextGLES()
{
    for (auto& entry : m_Instances)
        OSTRA_DELETE(entry.second, kMemGfxDevice);
}

GfxContextGLES::Instance* GfxContextGLES::MakeCurrent(ApiGLES& api, void* handle)
{
    if (handle == reinterpret_cast<void*>(1) && !m_Instances.empty())
    {
        m_CurrentHandle = m_MainHandle;
        m_Current = m_Main;
    }
    else if (handle != m_CurrentHandle || !m_Current)
    {
        auto it = m_Instances.find(handle);
        if (it != m_Instances.end())
        {
            m_CurrentHandle = handle;
            m_Current = it->second;
        }
        else
        {
            Instance* instance = OSTRA_NEW(Instance, kMemGfxDevice)();
            instance->handle = handle;
            instance->api = &api;
            instance->defaultVertexArray = GetGraphicsCaps().gles.requiresVertexArrayObject ? CreateVertexArray(api) : 0;
            const bool first = m_Instances.empty();
            m_Instances[handle] = instance;
            m_CurrentHandle = handle;
            m_Current = instance;
            if (first)
            {
                m_MainHandle = handle;
                m_Main = instance;
            }
        }
    }
    api.Invalidate(*this);
    return m_Current;
}

uint32_t GfxContextGLES::GetDefaultVertexArray() const
{
    if (!m_Current)
        return 0;
    if (GetGraphicsCaps().gles.requiresVertexArrayObject && m_Current->api && m_Current->api->glIsVertexArray &&
        m_Current->api->glIsVertexArray(m_Current->defaultVertexArray) != GL_TRUE)
        m_Current->defaultVertexArray = CreateVertexArray(*m_Current->api); // the context lost it
    return m_Current->defaultVertexArray;
}

gl::FramebufferHandle GfxContextGLES::GetDefaultFBO() const
{
    return m_Current ? m_Current->defaultFBO : gl::FramebufferHandle(0);
}

void GfxContextGLES::Invalidate(ApiGLES& api)
{
    for (auto& entry : m_Instances)
        if (entry.second->defaultVertexArray)
            api.BindVertexArray(entry.second->defaultVertexArray);
    m_CurrentHandle = nullptr;
    m_Current = nullptr;
}

namespace gles
{
void UseGLSLProgram(DeviceStateGLES& state, uint32_t program, bool tessellated, int patchVertices)
{
    ApiGLES& api = *state.api;
    if (api.GetCachedProgram() != program)
        api.BindProgram(program, tessellated);
    if (tessellated && GetGraphicsCaps().gles.hasTessellationShaders)
        api.SetPatchVertices(patchVertices);
    state.transformDirtyFlags |= 7;
}

void ActivateTextureUnit(DeviceStateGLES& state, uint32_t unit)
{
    state.api->ActiveTextureUnit(unit);
    state.activeTextureUnit = (int)unit;
}

void SetTexture(DeviceStateGLES& state, uint32_t glName, TextureDimension dim, uint32_t unit, int samplerState)
{
    if (unit >= (uint32_t)DeviceStateGLES::kTextureUnits)
        return;
    ApiGLES& api = *state.api;
    if (state.activeTextureUnit != (int)unit)
        ActivateTextureUnit(state, unit);
    TextureUnitStateGLES& u = state.textureUnits[unit];
    if (u.samplerState != samplerState && GetGraphicsCaps().hasComputeShaders)
    {
        uint32_t sampler = 0;
        if (samplerState >= 0 && samplerState < 4)
        {
            uint32_t& s = state.samplers[samplerState];
            if (s == 0 && api.glGenSamplers && api.glSamplerParameteri)
            {
                api.glGenSamplers(1, &s);
                const GLint filter = (samplerState & 1) ? GL_LINEAR : GL_NEAREST;
                const GLint wrap = samplerState < 2 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
                api.glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
                api.glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
                api.glSamplerParameteri(s, GL_TEXTURE_WRAP_R, wrap);
                api.glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter);
                api.glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, filter);
            }
            sampler = s;
        }
        api.BindSampler((int)unit, sampler);
        u.samplerState = samplerState;
    }
    if ((int)unit < state.textureUnitCount && u.name == glName)
        return;
    if ((int)unit >= state.textureUnitCount)
        state.textureUnitCount = (int)unit + 1;
    api.BindTexture(glName, dim);
    u.name = glName;
    u.dimension = dim;
}

void Invalidate(const GfxContextGLES& context, DeviceStateGLES& state)
{
    for (TextureUnitStateGLES& u : state.textureUnits)
        u = TextureUnitStateGLES();
    state.textureUnitCount = 0;
    state.activeTextureUnit = -1;
    state.stencilRef = -1;
    state.backfaceMode = false;
    state.requestedSRGBWrite = false;
    state.appliedSRGBWrite = -1;
    state.linearTargets = -1;
    state.api->Invalidate(context);
    InvalidatePipelineStates(state);
    state.scissorEnabled = false;
}
}
