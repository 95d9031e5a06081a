#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"

#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
bool IsNullName(uint32_t name) { return name == 0 || name == ApiGLES::kInvalidValue; }

// Console text line by line, so long sources and logs are not cut by the console's line buffer.
void PrintLines(const char* text)
{
    const std::string s = text ? text : "";
    size_t start = 0;
    while (start < s.size())
    {
        size_t end = s.find('\n', start);
        if (end == std::string::npos)
            end = s.size();
        printf_console("%s\n", s.substr(start, end - start).c_str());
        start = end + 1;
    }
}

std::string InfoLog(ApiGLES& api, uint32_t object, bool program)
{
    GLint length = 0;
    if (program ? !api.glGetProgramiv : !api.glGetShaderiv)
        return std::string();
    (program ? api.glGetProgramiv : api.glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return std::string();
    std::string log((size_t)length, '\0');
    GLsizei written = 0;
    if (program && api.glGetProgramInfoLog)
        api.glGetProgramInfoLog(object, length, &written, &log[0]);
    else if (!program && api.glGetShaderInfoLog)
        api.glGetShaderInfoLog(object, length, &written, &log[0]);
    log.resize(written > 0 && written <= length ? (size_t)written : 0);
    return log;
}
}

namespace gles
{
GLenum GetShaderStage(gl::ShaderStage stage)
{
    static const GLenum kStages[gl::kShaderStageCount] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                                          GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
    return (unsigned)stage < gl::kShaderStageCount ? kStages[stage] : 0xBEEFBEEFu;
}

const char* GetShaderTitle(gl::ShaderStage stage)
{
    static const char* const kTitles[gl::kShaderStageCount] = {"vertex shader", "tessellation control shader",
                                                               "tessellation evaluation shader", "geometry evaluation shader",
                                                               "fragment evaluation shader", "compute evaluation shader"};
    return (unsigned)stage < gl::kShaderStageCount ? kTitles[stage] : "";
}

uint32_t CreateShader(ApiGLES& api, gl::ShaderStage stage, const char* source)
{
    if (!api.glCreateShader || !api.glShaderSource || !api.glCompileShader)
        return 0;
    const GLuint shader = api.glCreateShader(GetShaderStage(stage));
    api.glShaderSource(shader, 1, &source, nullptr);
    api.glCompileShader(shader);
    return shader;
}

bool CheckShader(ApiGLES& api, uint32_t& shader)
{
    GLint status = 0;
    if (api.glGetShaderiv)
        api.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    const std::string log = InfoLog(api, shader, false);
    if (!log.empty())
    {
        printf_console("-------- Shader compilation failed\n");
        GLint sourceLength = 0;
        if (api.glGetShaderiv && api.glGetShaderSource)
        {
            api.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
            if (sourceLength > 1)
            {
                std::string source((size_t)sourceLength, '\0');
                GLsizei written = 0;
                api.glGetShaderSource(shader, sourceLength, &written, &source[0]);
                source.resize(written > 0 && written <= sourceLength ? (size_t)written : 0);
                PrintLines(source.c_str());
            }
        }
        printf_console("-------- failed compiling:\n");
        GLint type = 0;
        api.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        for (int s = 0; s < gl::kShaderStageCount; ++s)
            if (GetShaderStage((gl::ShaderStage)s) == (GLenum)type)
                PrintLines(GetShaderTitle((gl::ShaderStage)s));
        printf_console("%s\n", log.c_str());
    }
    else
        DebugStringToFile("GLSL compilation failed, no infolog provided", 0, __FILE__, __LINE__, 1);
    DeleteShader(api, shader);
    return false;
}

uint32_t CreateGraphicsProgram(ApiGLES& api, uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                               uint32_t fragment)
{
    if (!api.glCreateProgram || !api.glAttachShader)
        return 0;
    const GLuint program = api.glCreateProgram();
    if (GetGraphicsCaps().gles.hasProgramBinary && api.glProgramParameteri)
        api.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    for (uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
        if (shader != 0)
            api.glAttachShader(program, shader);
    return program;
}

void LinkProgram(ApiGLES& api, uint32_t program)
{
    if (api.glLinkProgram)
        api.glLinkProgram(program);
}

bool CheckProgram(ApiGLES& api, uint32_t& program)
{
    GLint status = 0;
    if (api.glGetProgramiv)
        api.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    const std::string log = InfoLog(api, program, true);
    if (!log.empty())
        DebugStringToFile("-------- GLSL link error: " + log + "\n\n", 0, __FILE__, __LINE__, 1);
    else
        DebugStringToFile("-------- GLSL link failed, no info log provided.", 0, __FILE__, __LINE__, 1);
    DeleteProgram(api, program);
    return false;
}

void DeleteShader(ApiGLES& api, uint32_t& shader)
{
    if (IsNullName(shader))
        return;
    if (api.glDeleteShader)
        api.glDeleteShader(shader);
    shader = ApiGLES::kInvalidValue;
}

void DeleteProgram(ApiGLES& api, uint32_t& program)
{
    if (IsNullName(program))
        return;
    if (api.GetCachedProgram() == program)
        api.BindProgram(0, false);
    if (api.glDeleteProgram)
        api.glDeleteProgram(program);
    program = ApiGLES::kInvalidValue;
}

uint32_t CreateBuffer(ApiGLES& api, gl::BufferTarget target, long size, const void* data, GLenum usage)
{
    GLuint buffer = 0;
    if (!api.glGenBuffers)
        return 0;
    api.glGenBuffers(1, &buffer);
    return RecreateBuffer(api, buffer, target, size, data, usage);
}

uint32_t RecreateBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long size, const void* data, GLenum usage)
{
    const GLenum bound = api.BindMemoryBuffer(buffer, target);
    if (api.glBufferData)
        api.glBufferData(bound, (GLsizeiptr)size, data, usage);
    return buffer;
}

void UploadBufferSubData(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size, const void* data)
{
    const GLenum bound = api.BindMemoryBuffer(buffer, target);
    if (api.glBufferSubData)
        api.glBufferSubData(bound, (GLintptr)offset, (GLsizeiptr)size, data);
}

void* MapBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size, GLbitfield access)
{
    const GLenum bound = api.BindMemoryBuffer(buffer, target);
    return api.glMapBufferRange ? api.glMapBufferRange(bound, (GLintptr)offset, (GLsizeiptr)size, access) : nullptr;
}

void UnmapBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target)
{
    const GLenum bound = api.BindMemoryBuffer(buffer, target);
    if (api.glUnmapBuffer)
        api.glUnmapBuffer(bound);
}

void DeleteBuffer(ApiGLES& api, uint32_t& buffer)
{
    if (IsNullName(buffer))
        return;
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    if (api.GetCachedBuffer(gl::kArrayBuffer) == buffer)
        api.BindArrayBuffer(0);
    if (api.GetCachedBuffer(gl::kElementArrayBuffer) == buffer)
        api.BindElementArrayBuffer(0);
    if (caps.hasCopyBuffer)
        for (gl::BufferTarget t : {gl::kCopyReadBuffer, gl::kCopyWriteBuffer})
            if (api.GetCachedBuffer(t) == buffer && api.glBindBuffer)
            {
                api.glBindBuffer(ApiGLES::TranslateBufferTarget(t), 0);
                api.ForgetBufferBinding(t);
            }
    for (int i = 0; i < ApiGLES::kMaxUniformBufferBindings; ++i)
        if (api.GetCachedUniformBuffer(i) == buffer)
            api.BindUniformBuffer((uint32_t)i, 0);
    if (api.glDeleteBuffers)
        api.glDeleteBuffers(1, &buffer);
    buffer = ApiGLES::kInvalidValue;
}

uint32_t GenTexture(ApiGLES& api)
{
    GLuint texture = 0;
    if (api.glGenTextures)
        api.glGenTextures(1, &texture);
    return texture;
}

void DeleteTexture(ApiGLES& api, uint32_t& texture)
{
    if (IsNullName(texture))
        return;
    int units = GetGraphicsCaps().gles.maxTextureUnits;
    if (units > ApiGLES::kMaxTextureUnits)
        units = ApiGLES::kMaxTextureUnits;
    const int active = api.GetCachedActiveUnit();
    for (int unit = 0; unit < units; ++unit)
        if (api.GetCachedTexture(unit) == texture)
            api.BindTexture((uint32_t)unit, 0, api.GetCachedTextureDimension(unit));
    if (active >= 0)
        api.ActiveTextureUnit((uint32_t)active);
    if (api.glDeleteTextures)
        api.glDeleteTextures(1, &texture);
    texture = ApiGLES::kInvalidValue;
}

gl::FramebufferHandle CreateFramebuffer(ApiGLES& api, uint32_t count, const AttachmentDescGLES* attachments)
{
    if (!api.glGenFramebuffers)
        return gl::FramebufferHandle(gl::FramebufferHandle::kInvalidValue);
    const gl::FramebufferHandle saved = api.GetFramebufferBinding(gl::kDrawFramebuffer);
    GLuint name = 0;
    api.glGenFramebuffers(1, &name);
    const gl::FramebufferHandle fb(name);
    api.BindFramebuffer(gl::kDrawFramebuffer, fb);
    const bool es2 = api.GetLevel() == kGfxLevelES2;
    for (uint32_t i = 0; i < count; ++i)
    {
        const AttachmentDescGLES& a = attachments[i];
        const bool split = es2 && a.attachment == GL_DEPTH_STENCIL_ATTACHMENT;
        for (GLenum point : {split ? (GLenum)GL_DEPTH_ATTACHMENT : (GLenum)a.attachment, (GLenum)GL_STENCIL_ATTACHMENT})
        {
            if (a.type == GL_RENDERBUFFER)
            {
                if (api.glFramebufferRenderbuffer)
                    api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, a.name);
            }
            else if (api.glFramebufferTexture2D)
                api.glFramebufferTexture2D(GL_FRAMEBUFFER, point, a.type, a.name, a.level);
            if (!split)
                break;
        }
    }
    const bool complete = CheckFramebuffer(api, fb);
    api.BindFramebuffer(gl::kDrawFramebuffer, saved);
    if (complete)
        return fb;
    gl::FramebufferHandle doomed = fb;
    DeleteFramebuffer(api, doomed, saved);
    return gl::FramebufferHandle(gl::FramebufferHandle::kInvalidValue);
}

bool CheckFramebuffer(ApiGLES& api, gl::FramebufferHandle fb)
{
    if (!api.glCheckFramebufferStatus)
        return false;
    const gl::FramebufferHandle saved = api.GetFramebufferBinding(gl::kDrawFramebuffer);
    api.BindFramebuffer(gl::kDrawFramebuffer, fb);
    const GLenum status = api.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    api.BindFramebuffer(gl::kDrawFramebuffer, saved);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void DeleteFramebuffer(ApiGLES& api, gl::FramebufferHandle& fb, gl::FramebufferHandle defaultFramebuffer)
{
    if (IsNullName(fb.name))
        return;
    const gl::FramebufferHandle replacement = fb == defaultFramebuffer ? gl::FramebufferHandle(0) : defaultFramebuffer;
    for (gl::FramebufferTarget t : {gl::kDrawFramebuffer, gl::kReadFramebuffer})
        if (api.GetFramebufferBinding(t) == fb)
            api.BindFramebuffer(t, replacement);
    if (api.glDeleteFramebuffers)
        api.glDeleteFramebuffers(1, &fb.name);
    fb = gl::FramebufferHandle(gl::FramebufferHandle::kInvalidValue);
}

FramebufferInfoGLES GetFramebufferInfo(ApiGLES& api)
{
    FramebufferInfoGLES info = {};
    info.redBits = api.Get(GL_RED_BITS);
    info.greenBits = api.Get(GL_GREEN_BITS);
    info.blueBits = api.Get(GL_BLUE_BITS);
    info.alphaBits = api.Get(GL_ALPHA_BITS);
    info.depthBits = api.Get(GL_DEPTH_BITS);
    if (GetGraphicsCaps().hasStencil)
        info.stencilBits = api.Get(GL_STENCIL_BITS);
    if (GetGraphicsCaps().hasMultiSampleRenderTargets)
    {
        info.samples = api.Get(GL_SAMPLES);
        info.sampleBuffers = api.Get(GL_SAMPLE_BUFFERS);
    }
    return info;
}

uint32_t CreateRenderbuffer(ApiGLES& api, int samples, GLenum internalFormat, int width, int height)
{
    if (!api.glGenRenderbuffers || !api.glBindRenderbuffer)
        return 0;
    GLuint rb = 0;
    api.glGenRenderbuffers(1, &rb);
    api.glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 1 && GetGraphicsCaps().hasMultiSampleRenderTargets && api.glRenderbufferStorageMultisample)
        api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else if (api.glRenderbufferStorage)
        api.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return rb;
}

void DeleteRenderbuffer(ApiGLES& api, uint32_t& renderbuffer)
{
    if (IsNullName(renderbuffer))
        return;
    if (api.glBindRenderbuffer)
        api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (api.glDeleteRenderbuffers)
        api.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = ApiGLES::kInvalidValue;
}
}
