#include "Runtime/GfxDevice/opengles/DebugGLES.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
bool Agrees(uint32_t cached, int actual) { return cached == ApiGLES::kInvalidValue || cached == (uint32_t)actual; }
}

bool DebugGLES::FramebufferBindings() const
{
    if (!m_Api.IsCacheValid())
        return true;
    const bool separate = GetGraphicsCaps().gles.hasReadDrawFramebuffer;
    if (!Agrees(m_Api.GetFramebufferBinding(gl::kDrawFramebuffer).name, m_Api.Get(GL_DRAW_FRAMEBUFFER_BINDING)))
        return false;
    return Agrees(m_Api.GetFramebufferBinding(gl::kReadFramebuffer).name,
                  m_Api.Get(separate ? GL_READ_FRAMEBUFFER_BINDING : GL_DRAW_FRAMEBUFFER_BINDING));
}

bool DebugGLES::ProgramBinding() const
{
    return !m_Api.IsCacheValid() || Agrees(m_Api.GetCachedProgram(), m_Api.Get(GL_CURRENT_PROGRAM));
}

bool DebugGLES::ActiveTexture() const
{
    if (!m_Api.IsCacheValid() || m_Api.GetCachedActiveUnit() < 0)
        return true;
    return m_Api.Get(GL_ACTIVE_TEXTURE) == (int)(GL_TEXTURE0 + m_Api.GetCachedActiveUnit());
}

bool DebugGLES::SamplerBindings() const
{
    if (!m_Api.IsCacheValid() || !GetGraphicsCaps().gles.hasSamplerObjects || !m_Api.glActiveTexture)
        return true;
    const int saved = m_Api.Get(GL_ACTIVE_TEXTURE);
    int units = GetGraphicsCaps().gles.maxTextureUnits;
    if (units > ApiGLES::kMaxTextureUnits)
        units = ApiGLES::kMaxTextureUnits;
    bool ok = true;
    for (int i = 0; i < units && ok; ++i)
    {
        m_Api.glActiveTexture(GL_TEXTURE0 + i);
        ok = Agrees(m_Api.GetCachedSampler(i), m_Api.Get(GL_SAMPLER_BINDING));
    }
    m_Api.glActiveTexture((GLenum)saved);
    return ok;
}

bool DebugGLES::BufferBindings() const
{
    if (!m_Api.IsCacheValid())
        return true;
    if (!Agrees(m_Api.GetCachedBuffer(gl::kElementArrayBuffer), m_Api.Get(GL_ELEMENT_ARRAY_BUFFER_BINDING)) ||
        !Agrees(m_Api.GetCachedBuffer(gl::kArrayBuffer), m_Api.Get(GL_ARRAY_BUFFER_BINDING)))
        return false;
    if (GetGraphicsCaps().gles.hasCopyBuffer &&
        (!Agrees(m_Api.GetCachedBuffer(gl::kCopyReadBuffer), m_Api.Get(GL_COPY_READ_BUFFER_BINDING)) ||
         !Agrees(m_Api.GetCachedBuffer(gl::kCopyWriteBuffer), m_Api.Get(GL_COPY_WRITE_BUFFER_BINDING))))
        return false;
    if (GetGraphicsCaps().gles.hasUniformBuffers && m_Api.glGetIntegeri_v)
    {
        int limit = GetGraphicsCaps().gles.maxUniformBufferBindings;
        for (int i = 0; i < limit && i < ApiGLES::kMaxUniformBufferBindings; ++i)
        {
            GLint value = 0;
            m_Api.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, (GLuint)i, &value);
            if (!Agrees(m_Api.GetCachedUniformBuffer(i), value))
                return false;
        }
    }
    return true;
}

bool DebugGLES::CullMode() const
{
    if (!m_Api.IsCacheValid() || !m_Api.glIsEnabled)
        return true;
    const int mode = m_Api.GetCachedCullMode();
    const bool enabled = m_Api.glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    if (enabled != (mode != 0))
        return false;
    if (!enabled)
        return true;
    return m_Api.Get(GL_CULL_FACE_MODE) == (mode == 1 ? GL_FRONT : GL_BACK);
}

bool DebugGLES::ShaderDeleteStatus(unsigned int shader) const
{
    GLint status = GL_FALSE;
    if (m_Api.glGetShaderiv)
        m_Api.glGetShaderiv(shader, GL_DELETE_STATUS, &status);
    return status == GL_FALSE;
}

bool DebugGLES::ProgramDeleteStatus(unsigned int program) const
{
    GLint status = GL_FALSE;
    if (m_Api.glGetProgramiv)
        m_Api.glGetProgramiv(program, GL_DELETE_STATUS, &status);
    return status == GL_FALSE;
}
