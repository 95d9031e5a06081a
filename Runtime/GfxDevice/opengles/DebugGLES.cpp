/*
 * Compares the state cached in ApiGLES with what the GL context reports and returns false on a
 * mismatch. A check that cannot run, because the cache is invalid or an entry point or capability
 * is absent, counts as agreement. The delete-status and program checks ask the driver about the
 * objects themselves. Nothing here corrects the cache; a caller only learns that the two differ.
 */
#include "Runtime/GfxDevice/opengles/DebugGLES.h"

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// kInvalidValue in the cache claims nothing about GL, so it agrees with whatever is bound.
// Otherwise the values must match: cached 7 against actual 0 fails.
bool Agrees(uint32_t cached, int actual) { return cached == ApiGLES::kInvalidValue || cached == (uint32_t)actual; }
}

bool DebugGLES::FramebufferBindings() const
{
    if (!m_Api.IsCacheValid())
        return true;
    const bool separate = GetGraphicsCaps().gles.hasReadDrawFramebuffer;
    if (!Agrees(m_Api.GetFramebufferBinding(gl::kDrawFramebuffer).name, m_Api.Get(GL_DRAW_FRAMEBUFFER_BINDING)))
        return false;
    // Without separate read and draw framebuffers one binding serves both, so the cached read
    // binding is compared with that same query; the read enum would be a GL error there.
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
    // GL reports the unit as an enum, so cached unit 3 is compared with GL_TEXTURE0 + 3. A
    // negative cached unit was already accepted above.
    return m_Api.Get(GL_ACTIVE_TEXTURE) == (int)(GL_TEXTURE0 + m_Api.GetCachedActiveUnit());
}

bool DebugGLES::SamplerBindings() const
{
    if (!m_Api.IsCacheValid() || !GetGraphicsCaps().gles.hasSamplerObjects || !m_Api.glActiveTexture)
        return true;
    // GL_SAMPLER_BINDING answers only for the active unit, so the loop has to switch units. The
    // saved unit is restored afterwards, or this check would itself make the cached active unit
    // wrong.
    const int saved = m_Api.Get(GL_ACTIVE_TEXTURE);
    int units = GetGraphicsCaps().gles.maxTextureUnits;
    if (units > ApiGLES::kMaxTextureUnits)
        units = ApiGLES::kMaxTextureUnits;
    bool ok = true;
    // A mismatch ends the loop through ok instead of returning, so that the restore below still
    // runs.
    for (int i = 0; i < units && ok; ++i)
    {
        m_Api.glActiveTexture(GL_TEXTURE0 + i);
        ok = Agrees(m_Api.GetCachedSampler(i), m_Api.Get(GL_SAMPLER_BINDING));
    }
    m_Api.glActiveTexture((GLenum)saved);
    return ok;
}

namespace
{
// One indexed binding array against glGetIntegeri_v, below the capability's limit.
bool IndexedBindingsAgree(const ApiGLES& api, GLenum query, int limit, int capacity, uint32_t (ApiGLES::*cached)(int) const,
                          int first = 0)
{
    if (!api.glGetIntegeri_v)
        return true;
    // The limit is the driver's and the capacity is the cache's, so the smaller one ends the loop:
    // limit 72 with capacity 16 checks indices up to 15.
    for (int i = first; i < limit && i < capacity; ++i)
    {
        GLint value = 0;
        api.glGetIntegeri_v(query, (GLuint)i, &value);
        if (!Agrees((api.*cached)(i), value))
            return false;
    }
    return true;
}
}

bool DebugGLES::BufferBindings() const
{
    if (!m_Api.IsCacheValid())
        return true;
    const GraphicsCaps& shared = GetGraphicsCaps();
    const GraphicsCapsGLES& caps = shared.gles;
    // One non-indexed binding point: the cached target, the query that reads it from GL, and
    // whether this context supports that query.
    struct Single
    {
        gl::BufferTarget target;
        GLenum query;
        bool checked;
    };
    const Single singles[] = {
        {gl::kElementArrayBuffer, GL_ELEMENT_ARRAY_BUFFER_BINDING, true},
        {gl::kArrayBuffer, GL_ARRAY_BUFFER_BINDING, true},
        {gl::kCopyReadBuffer, GL_COPY_READ_BUFFER_BINDING, caps.hasCopyBuffer},
        {gl::kCopyWriteBuffer, GL_COPY_WRITE_BUFFER_BINDING, caps.hasCopyBuffer},
        {gl::kDispatchIndirectBuffer, GL_DISPATCH_INDIRECT_BUFFER_BINDING, shared.hasComputeShaders},
        {gl::kDrawIndirectBuffer, GL_DRAW_INDIRECT_BUFFER_BINDING, caps.hasDrawIndirect},
        {gl::kParameterBuffer, 0x80EF /* GL_PARAMETER_BUFFER_BINDING_ARB */, caps.hasIndirectParameters},
        {gl::kQueryBuffer, 0x9193 /* GL_QUERY_BUFFER_BINDING */, caps.hasQueryBuffer},
    };
    // Testing checked first keeps unsupported enums from reaching glGet, where they would raise a
    // GL error and leave no usable value.
    for (const Single& s : singles)
        if (s.checked && !Agrees(m_Api.GetCachedBuffer(s.target), m_Api.Get(s.query)))
            return false;
    if (caps.hasUniformBuffers &&
        !IndexedBindingsAgree(m_Api, GL_UNIFORM_BUFFER_BINDING, caps.maxUniformBufferBindings, ApiGLES::kMaxUniformBufferBindings,
                              &ApiGLES::GetCachedUniformBuffer))
        return false;
    if (shared.hasTransformFeedback)
    {
        // Index 0 is the general binding.
        if (!Agrees(m_Api.GetCachedTransformFeedbackBuffer(0), m_Api.Get(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING)))
            return false;
        // Starts at 1 because index 0 of the cache was compared with the general binding above;
        // with four buffers this covers indices 1, 2 and 3.
        if (!IndexedBindingsAgree(m_Api, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, caps.transformFeedbackBufferCount,
                                  ApiGLES::kMaxTransformFeedbackBufferBindings, &ApiGLES::GetCachedTransformFeedbackBuffer, 1))
            return false;
    }
    if (shared.hasComputeShaders)
    {
        if (!IndexedBindingsAgree(m_Api, GL_ATOMIC_COUNTER_BUFFER_BINDING, caps.maxAtomicCounterBufferBindings,
                                  ApiGLES::kMaxAtomicCounterBufferBindings, &ApiGLES::GetCachedAtomicCounterBuffer))
            return false;
        if (!IndexedBindingsAgree(m_Api, GL_SHADER_STORAGE_BUFFER_BINDING, caps.maxShaderStorageBufferBindings,
                                  ApiGLES::kMaxShaderStorageBufferBindings, &ApiGLES::GetCachedShaderStorageBuffer))
            return false;
    }
    return true;
}

bool DebugGLES::CullMode() const
{
    if (!m_Api.IsCacheValid() || !m_Api.glIsEnabled)
        return true;
    // Mode 0 means culling is off, 1 culls front faces and any other value culls back faces.
    const int mode = m_Api.GetCachedCullMode();
    const bool enabled = m_Api.glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    if (enabled != (mode != 0))
        return false;
    // With culling off on both sides the face setting has no effect, so it is not compared.
    if (!enabled)
        return true;
    return m_Api.Get(GL_CULL_FACE_MODE) == (mode == 1 ? GL_FRONT : GL_BACK);
}

// True while the shader is not flagged for deletion. GL only sets the flag when a deleted shader
// is still attached to a program, so such a shader still exists but reports false here. Without
// glGetShaderiv the initial GL_FALSE stands and the result is true.
bool DebugGLES::ShaderDeleteStatus(unsigned int shader) const
{
    GLint status = GL_FALSE;
    if (m_Api.glGetShaderiv)
        m_Api.glGetShaderiv(shader, GL_DELETE_STATUS, &status);
    return status == GL_FALSE;
}

// The same test for a program: one deleted while it is current stays usable but flagged until
// another program replaces it.
bool DebugGLES::ProgramDeleteStatus(unsigned int program) const
{
    GLint status = GL_FALSE;
    if (m_Api.glGetProgramiv)
        m_Api.glGetProgramiv(program, GL_DELETE_STATUS, &status);
    return status == GL_FALSE;
}

namespace
{
// The vector enums GL_FLOAT_VEC2 to GL_FLOAT_VEC4 are consecutive, which allows the range test;
// GL_FLOAT lies elsewhere and is compared separately.
bool DebugIsFloatInput(GLint type) { return type >= GL_FLOAT_VEC2 && type <= GL_FLOAT_VEC4 ? true : type == GL_FLOAT; }
bool DebugIsIntegerInput(GLint type)
{
    switch (type)
    {
    case GL_INT: case GL_INT_VEC2: case GL_INT_VEC3: case GL_INT_VEC4:
    case GL_UNSIGNED_INT: case GL_UNSIGNED_INT_VEC2: case GL_UNSIGNED_INT_VEC3: case GL_UNSIGNED_INT_VEC4: return true;
    default: return false;
    }
}

// One active vertex input of the program against the attribute array at its location.
bool DebugInputAgrees(const ApiGLES& api, uint32_t program, GLuint input, bool desktop)
{
    char name[256] = {};
    GLsizei length = 0;
    api.glGetProgramResourceName(program, GL_PROGRAM_INPUT, input, (GLsizei)sizeof(name), &length, name);
    const GLenum props[] = {GL_TYPE};
    GLint type = 0;
    api.glGetProgramResourceiv(program, GL_PROGRAM_INPUT, input, 1, props, 1, nullptr, &type);
    const GLint location = api.glGetAttribLocation(program, name);
    if (location < 0)
        return true; // a built-in input such as gl_VertexID
    GLint enabled = 0, arrayType = 0, integer = 0, isDouble = 0;
    api.glGetVertexAttribiv((GLuint)location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    // An active input needs an enabled array to pass, although GL would otherwise feed it the
    // constant attribute value.
    if (!enabled)
        return false;
    api.glGetVertexAttribiv((GLuint)location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &arrayType);
    api.glGetVertexAttribiv((GLuint)location, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
    // This flag is set for arrays specified with glVertexAttribIPointer, which integer shader
    // inputs require. GL_BYTE to GL_UNSIGNED_INT are consecutive enums, and GL_FLOAT, the next
    // value, is rejected. Signedness is not compared.
    if (integer)
    {
        if (!DebugIsIntegerInput(type) || arrayType < GL_BYTE || arrayType > GL_UNSIGNED_INT)
            return false;
    }
    else
    {
        // Integer arrays are accepted for float inputs too, since GL converts them. Half float has
        // different enum values in core GL and in the OES extension, so both are listed.
        const bool typeOk = (arrayType >= GL_BYTE && arrayType <= GL_FLOAT) || arrayType == GL_HALF_FLOAT ||
                            arrayType == GL_HALF_FLOAT_OES;
        if (!DebugIsFloatInput(type) || !typeOk)
            return false;
    }
    // Only desktop GL has 64-bit attribute arrays. The input is known to be float or 32-bit
    // integer by now, so such an array cannot match.
    if (desktop)
    {
        api.glGetVertexAttribiv((GLuint)location, 0x874E /* GL_VERTEX_ATTRIB_ARRAY_LONG */, &isDouble);
        if (isDouble)
            return false;
    }
    return true;
}
}

bool DebugGLES::ProgramStatus() const
{
    const uint32_t program = m_Api.GetCachedProgram();
    if (!m_Api.IsCacheValid() || program == 0 || program == ApiGLES::kInvalidValue)
        return true;
    const int level = (int)m_Api.GetLevel();
    const bool desktop = level >= 11 && level <= 13;
    bool inputsOk = true;
    // DebugInputAgrees calls these entry points without testing them, so all of them must be
    // present before the loop runs.
    if ((level == kGfxLevelES31 || level == kGfxLevelES31AEP || desktop) && m_Api.glGetProgramInterfaceiv &&
        m_Api.glGetProgramResourceName && m_Api.glGetProgramResourceiv && m_Api.glGetAttribLocation && m_Api.glGetVertexAttribiv)
    {
        GLint inputs = 0;
        m_Api.glGetProgramInterfaceiv(program, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &inputs);
        if (inputs > m_Api.Get(GL_MAX_VERTEX_ATTRIBS))
            return false;
        for (GLint i = 0; i < inputs && inputsOk; ++i)
            inputsOk = DebugInputAgrees(m_Api, program, (GLuint)i, desktop);
    }
    // Without validation support the comparison of the inputs alone decides the result.
    if (!m_Api.glValidateProgram || !m_Api.glGetProgramiv)
        return inputsOk;
    // Validation judges the program against the current GL state, so the answer is meaningful only
    // once the state for the draw is set.
    m_Api.glValidateProgram(program);
    GLint status = 0;
    m_Api.glGetProgramiv(program, GL_VALIDATE_STATUS, &status);
    if (status == 1)
        return inputsOk;
    GLint logLength = 0;
    m_Api.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    // The reported length includes the terminating null, so a length of 1 is an empty log.
    if (logLength > 1 && m_Api.glGetProgramInfoLog)
    {
        std::vector<char> log((size_t)logLength + 1, '\0');
        m_Api.glGetProgramInfoLog(program, logLength, nullptr, log.data());
        char text[2048];
        // snprintf cuts a long log so that it fits text, terminator included.
        snprintf(text, sizeof(text), "-------- GLSL link error: %s\n\n", log.data());
        DebugStringToFile(text, 0, __FILE__, __LINE__, 1);
    }
    else
        DebugStringToFile("-------- GLSL link failed, no info log provided.", 0, __FILE__, __LINE__, 1);
    // A failed validation gives false even when all the inputs agreed.
    return false;
}
