/*
 * Creates, fills, copies and deletes GL objects for the GLES device: shaders, programs, buffers,
 * textures, framebuffers, renderbuffers, samplers and queries. Calls go through the ApiGLES passed
 * in, which also holds a cache of current bindings; work that binds an object either goes through
 * that cache or puts the GL binding back, so the cache keeps matching the driver. Shaders and
 * programs follow a fixed order: create, check, attach, link, check, and a failed check deletes
 * the object and invalidates the caller's name. Textures get their parameters and storage from
 * CreateTexture, then their pixels from TextureImage or TextureSubImage. Optional entry points are
 * tested before use, so a missing one usually means a skipped step or a result of 0.
 */
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"

#include <cstring>
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// Two values mean "no object": 0, which GL does not hand out as a name, and kInvalidValue, which
// most delete functions below write back. Deleting the same variable twice therefore does nothing
// the second time.
bool IsNullName(uint32_t name) { return name == 0 || name == ApiGLES::kInvalidValue; }

// Console text line by line, so long sources and logs are not cut by the console's line buffer.
void PrintLines(const char* text)
{
    // A null text becomes an empty string and prints nothing.
    const std::string s = text ? text : "";
    size_t start = 0;
    while (start < s.size())
    {
        // "a\n\nb" prints three lines, the middle one empty. A trailing newline adds no extra
        // line, because start then lands at the end of the text and the loop stops.
        size_t end = s.find('\n', start);
        if (end == std::string::npos)
            end = s.size();
        printf_console("%s\n", s.substr(start, end - start).c_str());
        start = end + 1;
    }
}

// Reads the info log of a program or a shader, chosen by the flag. An empty result covers both "no
// log" and "entry point missing", so callers print a generic message for it.
std::string InfoLog(ApiGLES& api, uint32_t object, bool program)
{
    GLint length = 0;
    if (program ? !api.glGetProgramiv : !api.glGetShaderiv)
        return std::string();
    (program ? api.glGetProgramiv : api.glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports includes the terminator, so 1 is an empty log. For the log "abc" it
    // reports 4, the buffer gets 4 characters, written comes back as 3 and the resize below drops
    // the terminator.
    if (length <= 1)
        return std::string();
    std::string log((size_t)length, '\0');
    GLsizei written = 0;
    if (program && api.glGetProgramInfoLog)
        api.glGetProgramInfoLog(object, length, &written, &log[0]);
    else if (!program && api.glGetShaderInfoLog)
        api.glGetShaderInfoLog(object, length, &written, &log[0]);
    // A written count outside the buffer, or one left at 0 because the entry point was missing,
    // gives an empty string rather than a run of zero characters.
    log.resize(written > 0 && written <= length ? (size_t)written : 0);
    return log;
}
}

namespace gles
{
// Table lookup by stage, so the entries must stay in the order of gl::ShaderStage. The unsigned
// comparison rejects negative values together with too large ones; those get a value that matches
// no entry of the table.
GLenum GetShaderStage(gl::ShaderStage stage)
{
    static const GLenum kStages[gl::kShaderStageCount] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                                          GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
    return (unsigned)stage < gl::kShaderStageCount ? kStages[stage] : 0xBEEFBEEFu;
}

// Names for the compile failure report, in the same stage order as the table in GetShaderStage; an
// out-of-range stage gives an empty string.
const char* GetShaderTitle(gl::ShaderStage stage)
{
    static const char* const kTitles[gl::kShaderStageCount] = {"vertex shader", "tessellation control shader",
                                                               "tessellation evaluation shader", "geometry evaluation shader",
                                                               "fragment evaluation shader", "compute evaluation shader"};
    return (unsigned)stage < gl::kShaderStageCount ? kTitles[stage] : "";
}

// Hands the source to the driver and starts the compile without looking at the outcome;
// CheckShader does that. The null length array makes GL read up to the terminator, so source must
// be null-terminated.
uint32_t CreateShader(ApiGLES& api, gl::ShaderStage stage, const char* source)
{
    if (!api.glCreateShader || !api.glShaderSource || !api.glCompileShader)
        return 0;
    const GLuint shader = api.glCreateShader(GetShaderStage(stage));
    api.glShaderSource(shader, 1, &source, nullptr);
    api.glCompileShader(shader);
    return shader;
}

// Returns whether the shader compiled. On failure it logs what it can, deletes the shader and sets
// the caller's name to kInvalidValue, so the name must not be attached afterwards.
bool CheckShader(ApiGLES& api, uint32_t& shader)
{
    // Starting from 0 makes a missing glGetShaderiv count as a failed compile.
    GLint status = 0;
    if (api.glGetShaderiv)
        api.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    // The log has to be fetched before DeleteShader below, since the name is gone after it. A
    // non-empty log also proves that glGetShaderiv exists, which the unguarded type query further
    // down relies on.
    const std::string log = InfoLog(api, shader, false);
    if (!log.empty())
    {
        printf_console("-------- Shader compilation failed\n");
        GLint sourceLength = 0;
        if (api.glGetShaderiv && api.glGetShaderSource)
        {
            // The source is read back from GL, so the report shows the text the driver was given
            // and callers need not keep it. As with the info log, the length counts the terminator
            // and 1 means empty.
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
        // The shader object knows its GL type and not the engine's stage, so the stage is found by
        // searching for the one that maps to that type.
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

// Attaches the given shaders to a new program; a name of 0 means the stage is absent. The program
// comes back unlinked, so state that takes effect at link time, such as attribute locations, can
// still be set before LinkProgram.
uint32_t CreateGraphicsProgram(ApiGLES& api, uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                               uint32_t fragment)
{
    if (!api.glCreateProgram || !api.glAttachShader)
        return 0;
    const GLuint program = api.glCreateProgram();
    // The hint takes effect at the next link, so it has to be set here, ahead of LinkProgram, for
    // the binary to be retrievable later.
    if (GetGraphicsCaps().gles.hasProgramBinary && api.glProgramParameteri)
        api.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    for (uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
        if (shader != 0)
            api.glAttachShader(program, shader);
    return program;
}

// Starts the link without reading its result; CheckProgram has to follow before the program is
// used.
void LinkProgram(ApiGLES& api, uint32_t program)
{
    if (api.glLinkProgram)
        api.glLinkProgram(program);
}

// The program counterpart of CheckShader: on failure it logs, deletes the program and leaves
// kInvalidValue in the caller's variable. A missing glGetProgramiv counts as a failed link.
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
    // GL keeps a program that is in use alive until it is unbound, and the cache would go on
    // naming it. A new program given the same name could then be taken for one that is already
    // bound.
    if (api.GetCachedProgram() == program)
        api.BindProgram(0, false);
    if (api.glDeleteProgram)
        api.glDeleteProgram(program);
    program = ApiGLES::kInvalidValue;
}

// Generates a name and lets RecreateBuffer allocate the storage. The buffer stays bound to the
// target afterwards; without glGenBuffers the result is 0.
uint32_t CreateBuffer(ApiGLES& api, gl::BufferTarget target, long size, const void* data, GLenum usage)
{
    GLuint buffer = 0;
    if (!api.glGenBuffers)
        return 0;
    api.glGenBuffers(1, &buffer);
    return RecreateBuffer(api, buffer, target, size, data, usage);
}

// Allocates new storage under an existing name, replacing the old contents and size while the name
// held elsewhere stays valid. Null data leaves the contents undefined.
uint32_t RecreateBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long size, const void* data, GLenum usage)
{
    // BindMemoryBuffer returns the GL target it bound the buffer to, and the GL call must use that
    // one instead of translating the target again. The other buffer functions here follow the same
    // pattern.
    const GLenum bound = api.BindMemoryBuffer(buffer, target);
    if (api.glBufferData)
        api.glBufferData(bound, (GLsizeiptr)size, data, usage);
    return buffer;
}

// Overwrites part of the existing storage without reallocating it. GL requires offset + size to
// stay within the size given at creation: a 256-byte buffer takes 64 bytes at offset 192, but not
// at 200.
void UploadBufferSubData(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size, const void* data)
{
    const GLenum bound = api.BindMemoryBuffer(buffer, target);
    if (api.glBufferSubData)
        api.glBufferSubData(bound, (GLintptr)offset, (GLsizeiptr)size, data);
}

// Returns a pointer to the first byte at offset, or null when the entry point is missing or GL
// refuses the mapping. The pointer is valid until UnmapBuffer.
void* MapBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size, GLbitfield access)
{
    const GLenum bound = api.BindMemoryBuffer(buffer, target);
    return api.glMapBufferRange ? api.glMapBufferRange(bound, (GLintptr)offset, (GLsizeiptr)size, access) : nullptr;
}

void UnmapBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target)
{
    // Unmapping works on whatever is bound to the target, and other buffers may have been bound
    // there since the mapping, so the buffer is bound again first.
    const GLenum bound = api.BindMemoryBuffer(buffer, target);
    if (api.glUnmapBuffer)
        api.glUnmapBuffer(bound);
}

void DeleteBuffer(ApiGLES& api, uint32_t& buffer)
{
    if (IsNullName(buffer))
        return;
    // No cached binding may keep the name: GL hands it out again, and a later bind of the new
    // buffer would then be skipped by the cache.
    if (api.GetCachedBuffer(gl::kArrayBuffer) == buffer)
        api.BindArrayBuffer(0);
    if (api.GetCachedBuffer(gl::kElementArrayBuffer) == buffer)
        api.BindElementArrayBuffer(0);
    // Vertex attributes remember the buffer they were set up with, apart from the array buffer
    // binding, so they have to be dropped from the cache separately.
    api.ForgetVertexAttribsOfBuffer(buffer);
    // The array and element array targets were handled above through their own bind functions. The
    // remaining single-binding targets are unbound in GL directly and then cleared in the cache,
    // and both steps are needed to keep the two in agreement.
    for (int t = gl::kCopyWriteBuffer; t < gl::kBufferTargetSingleCount; ++t)
    {
        const gl::BufferTarget target = (gl::BufferTarget)t;
        if (api.GetCachedBuffer(target) != buffer)
            continue;
        if (api.glBindBuffer)
            api.glBindBuffer(ApiGLES::TranslateBufferTarget(target), 0);
        api.ForgetBufferBinding(target);
    }
    // Indexed binding points hold a buffer independently of the plain targets, so each cached slot
    // is compared and emptied for the uniform, transform feedback, shader storage and atomic
    // counter tables in turn.
    for (int i = 0; i < ApiGLES::kMaxUniformBufferBindings; ++i)
        if (api.GetCachedUniformBuffer(i) == buffer)
            api.BindUniformBuffer((uint32_t)i, 0);
    for (int i = 0; i < ApiGLES::kMaxTransformFeedbackBufferBindings; ++i)
        if (api.GetCachedTransformFeedbackBuffer(i) == buffer)
            api.BindTransformFeedbackBuffer((uint32_t)i, 0);
    for (int i = 0; i < ApiGLES::kMaxShaderStorageBufferBindings; ++i)
        if (api.GetCachedShaderStorageBuffer(i) == buffer)
            api.BindShaderStorageBuffer((uint32_t)i, 0);
    for (int i = 0; i < ApiGLES::kMaxAtomicCounterBufferBindings; ++i)
        if (api.GetCachedAtomicCounterBuffer(i) == buffer)
            api.BindAtomicCounterBuffer((uint32_t)i, 0);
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

// Empties the cached texture units that still hold this texture, so that a new texture given the
// same name is not mistaken for one already bound.
void ForgetTextureBindings(ApiGLES& api, uint32_t texture)
{
    if (IsNullName(texture))
        return;
    // The device may report more units than the cache tracks, so the loop stops at the smaller of
    // the two numbers.
    int units = GetGraphicsCaps().gles.maxTextureUnits;
    if (units > ApiGLES::kMaxTextureUnits)
        units = ApiGLES::kMaxTextureUnits;
    const int active = api.GetCachedActiveUnit();
    // Texture 0 is bound with the dimension cached for that unit, because GL keeps a separate
    // binding for each texture target and another target would leave the old binding in place.
    for (int unit = 0; unit < units; ++unit)
        if (api.GetCachedTexture(unit) == texture)
            api.BindTexture((uint32_t)unit, 0, api.GetCachedTextureDimension(unit));
    // Binding to a given unit can change the active one, so the previous unit is selected again. A
    // negative value means no unit is recorded, and there is nothing to return to.
    if (active >= 0)
        api.ActiveTextureUnit((uint32_t)active);
}

void DeleteTexture(ApiGLES& api, uint32_t& texture)
{
    if (IsNullName(texture))
        return;
    ForgetTextureBindings(api, texture);
    if (api.glDeleteTextures)
        api.glDeleteTextures(1, &texture);
    texture = ApiGLES::kInvalidValue;
}

// Builds a framebuffer from the attachment list and returns it, or an invalid handle when it is
// incomplete. The draw binding found on entry is restored in both cases.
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
        // ES2 has no combined depth-stencil attachment point, so there the same object is attached
        // twice.
        const bool split = es2 && a.attachment == GL_DEPTH_STENCIL_ATTACHMENT;
        // The list holds two points, but the second is reached just for a split attachment: depth
        // first, then stencil. In other cases the attachment's own point is used and the break
        // below ends the loop after one pass.
        for (GLenum point : {split ? (GLenum)GL_DEPTH_ATTACHMENT : (GLenum)a.attachment, (GLenum)GL_STENCIL_ATTACHMENT})
        {
            if (a.type == GL_RENDERBUFFER)
            {
                if (api.glFramebufferRenderbuffer)
                    api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, a.name);
            }
            else if (!split && a.samples > 1 && GetGraphicsCaps().hasMultiSampleAutoResolve && api.glFramebufferTexture2DMultisample)
                api.glFramebufferTexture2DMultisample(GL_FRAMEBUFFER, point, a.type, a.name, a.level, a.samples);
            else if (api.glFramebufferTexture2D)
                api.glFramebufferTexture2D(GL_FRAMEBUFFER, point, a.type, a.name, a.level);
            if (!split)
                break;
        }
    }
    // CheckFramebuffer saves and restores the draw binding itself. That binding is fb at this
    // moment, so fb is still bound for the draw buffer setup below.
    const bool complete = CheckFramebuffer(api, fb);
    int colors = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (attachments[i].attachment >= GL_COLOR_ATTACHMENT0 && attachments[i].attachment < GL_COLOR_ATTACHMENT0 + 8 &&
            attachments[i].name != 0)
            ++colors;
    // Draw buffers are state of the framebuffer object, so they are set while it is still bound.
    // They are numbered from 0 by count: two colour attachments enable GL_COLOR_ATTACHMENT0 and 1,
    // so colour attachments have to be packed from 0 without gaps.
    if (complete && colors > 0 && api.glDrawBuffers)
    {
        GLenum buffers[8];
        for (int i = 0; i < colors; ++i)
            buffers[i] = GL_COLOR_ATTACHMENT0 + i;
        BindFramebufferDrawBuffers(api, colors, buffers);
    }
    api.BindFramebuffer(gl::kDrawFramebuffer, saved);
    if (complete)
        return fb;
    gl::FramebufferHandle doomed = fb;
    DeleteFramebuffer(api, doomed, saved);
    return gl::FramebufferHandle(gl::FramebufferHandle::kInvalidValue);
}

// Binds the framebuffer to ask GL about it, then restores the draw binding. GL_FRAMEBUFFER as a
// target means the draw binding, which is why the draw side is the one swapped. Without the entry
// point the answer is false.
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
    // Bindings of the deleted framebuffer move to the default one. When the default itself is
    // being deleted they move to framebuffer 0, since otherwise the dying name would be bound
    // again.
    const gl::FramebufferHandle replacement = fb == defaultFramebuffer ? gl::FramebufferHandle(0) : defaultFramebuffer;
    for (gl::FramebufferTarget t : {gl::kDrawFramebuffer, gl::kReadFramebuffer})
        if (api.GetFramebufferBinding(t) == fb)
            api.BindFramebuffer(t, replacement);
    if (api.glDeleteFramebuffers)
        api.glDeleteFramebuffers(1, &fb.name);
    fb = gl::FramebufferHandle(gl::FramebufferHandle::kInvalidValue);
}

// Reads the bit depths and sample counts of the framebuffer that is bound when it is called.
// Stencil and sample fields stay 0 when the device lacks the capability, because their queries are
// skipped.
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

// Allocates storage and leaves the renderbuffer binding at 0, not at its earlier value. One sample
// or fewer, or missing multisample support, gives plain single-sampled storage.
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

namespace
{
#ifndef GL_TEXTURE_LOD_BIAS
#define GL_TEXTURE_LOD_BIAS 0x8501
#endif
#ifndef GL_SCALED_RESOLVE_NICEST_EXT
#define GL_SCALED_RESOLVE_NICEST_EXT 0x90BB
#endif

typedef void(GL_APIENTRYP CopyImageSubDataFuncGLES)(GLuint, GLenum, GLint, GLint, GLint, GLint, GLuint, GLenum, GLint, GLint,
                                                   GLint, GLint, GLsizei, GLsizei, GLsizei);

bool IsPVRTC2Bit(gl::TexFormat f) { return f == 40 || f == 41 || f == 44 || f == 45; }
bool IsPVRTC4Bit(gl::TexFormat f) { return f == 42 || f == 43 || f == 46 || f == 47; }

// Saves the texture bound on the active unit and puts it back when the work is done.
struct TextureBindingScopeGLES
{
    ApiGLES& api;
    // The initializers of texture and dim read unit, and members are initialized in declaration
    // order, so unit must stay declared before them. A negative cached unit is treated as unit 0.
    int unit;
    uint32_t texture;
    TextureDimension dim;
    TextureBindingScopeGLES(ApiGLES& a, uint32_t name, TextureDimension d)
        : api(a), unit(a.GetCachedActiveUnit() < 0 ? 0 : a.GetCachedActiveUnit()), texture(a.GetCachedTexture(unit)),
          dim(a.GetCachedTextureDimension(unit))
    {
        api.BindTexture(name, d);
    }
    // A unit that had no recorded dimension gets its texture back on the 2D target, so that the
    // bind receives a usable dimension.
    ~TextureBindingScopeGLES() { api.BindTexture(texture, dim == 0 ? kTexDim2D : dim); }
};

// Gives the target for image uploads. A cube map is bound as a whole, but its images are uploaded
// face by face, and the face targets are consecutive: face 3 is GL_TEXTURE_CUBE_MAP_POSITIVE_X +
// 3, the negative Y face. The face is ignored for other dimensions.
GLenum ImageTarget(const TranslateGLES& translate, TextureDimension dim, int face)
{
    return dim == kTexDimCUBE ? (GLenum)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : translate.GetTextureTarget(dim);
}

// The maximum level parameter is missing from core ES2, where setting it without the extension
// would raise a GL error.
bool HasTextureMaxLevel(const ApiGLES& api) { return api.GetLevel() != kGfxLevelES2 || api.QueryExtension("GL_APPLE_texture_max_level"); }

// Picks the image copy function by its suffix: EXT first, then OES, then the unsuffixed name. The
// version is folded into one number, so 3.2 gives 3 * 10 + 2 = 32 and passes. The lookup runs on
// each call and gives null when nothing matches.
CopyImageSubDataFuncGLES CopyImageEntryPoint(const ApiGLES& api)
{
    if (api.GetLevel() == kGfxLevelES2)
        return nullptr;
    const char* name = nullptr;
    if (api.QueryExtension("GL_EXT_copy_image"))
        name = "glCopyImageSubDataEXT";
    else if (api.QueryExtension("GL_OES_copy_image"))
        name = "glCopyImageSubDataOES";
    else if (api.QueryExtension("GL_ARB_copy_image") || api.Get(GL_MAJOR_VERSION) * 10 + api.Get(GL_MINOR_VERSION) >= 32)
        name = "glCopyImageSubData";
    return name ? reinterpret_cast<CopyImageSubDataFuncGLES>(gles::GetProcAddress(name)) : nullptr;
}
}

namespace gles
{
// Number of mip levels to allocate once the levels below the format's smallest size are dropped.
// The count assumes a chain that goes down to 1x1, and the result is at least 1.
int TextureLevelCount(const TranslateGLES& translate, TextureDimension dim, gl::TexFormat format, int mipCount)
{
    if (mipCount < 2)
        return mipCount < 1 ? 1 : mipCount;
    int smallest = 1;
    if (IsPVRTC2Bit(format))
        smallest = 16;
    else if (IsPVRTC4Bit(format))
        smallest = dim == kTexDim2D ? 8 : 16;
    else if (translate.GetFormatDesc(format).flags & gl::kFormatETC)
        smallest = 4;
    // Finds k with 2^(k-1) >= smallest, so k - 1 levels are cut off the end. With 10 levels and a
    // smallest size of 16, k is 5 and 10 - 5 + 1 = 6 levels remain: 512, 256, 128, 64, 32 and 16.
    // With 4 levels nothing would remain, so the result is 1.
    int k = 1;
    while ((1 << (k - 1)) < smallest)
        ++k;
    return k - 1 < mipCount ? mipCount - k + 1 : 1;
}

// Sets up parameters and storage for an existing name and returns the level count. The count is
// returned even when the target is unsupported and nothing was allocated. The earlier texture
// binding comes back when the scope object is destroyed.
int CreateTexture(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, gl::TexFormat format,
                  int mipCount, int width, int height, int depth)
{
    const GLenum target = translate.GetTextureTarget(dim);
    const gl::FormatDesc& desc = translate.GetFormatDesc(format);
    const int levels = TextureLevelCount(translate, dim, format, mipCount);
    if (target == TranslateGLES::kUnsupported || !api.glTexParameteri)
        return levels;
    TextureBindingScopeGLES binding(api, texture, dim);
    const bool es2 = api.GetLevel() == kGfxLevelES2;
    // Immutable storage can't be allocated a second time, so a texture that already has it keeps
    // its storage and parameters. The query reads the bound texture, so the binding above must
    // come first.
    if (translate.GetFeatures().hasTextureStorage && api.glGetTexParameteriv)
    {
        GLint immutable = 0;
        api.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return levels;
    }
    // The default minification filter expects mipmaps, and a texture without them would be
    // incomplete and not sample properly. A single-level texture therefore gets plain nearest
    // filtering.
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (!es2)
        api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // Limits sampling to the levels counted above. With 6 levels the maximum is 5, so the dropped
    // small levels don't make the texture incomplete.
    if (HasTextureMaxLevel(api))
        api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);

    const bool volume = dim == kTexDim3D || dim == kTexDim2DArray;
    // Storage formats get all their levels in one call and become immutable, so the pixels must
    // arrive later through sub-image uploads. For volumes and arrays, depth is the number of
    // slices or layers.
    if (desc.flags & gl::kFormatStorage)
    {
        if (volume && api.glTexStorage3D)
            api.glTexStorage3D(target, levels, desc.internalFormat, width, height, depth);
        else if (!volume && api.glTexStorage2D)
            api.glTexStorage2D(target, levels, desc.internalFormat, width, height);
        return levels;
    }
    // Mutable textures get level 0 here with no pixel data. A cube map needs all six faces defined
    // to be complete, hence the loop over faces.
    const int faces = dim == kTexDimCUBE ? 6 : 1;
    if (desc.flags & gl::kFormatCompressed)
    {
        if (dim == kTexDim3D)
        {
            if (api.glCompressedTexImage3D)
                api.glCompressedTexImage3D(target, 0, desc.internalFormat, width, height, depth, 0, 0, nullptr);
        }
        else if (api.glCompressedTexImage2D)
            for (int face = 0; face < faces; ++face)
                api.glCompressedTexImage2D(ImageTarget(translate, dim, face), 0, desc.internalFormat, width, height, 0, 0, nullptr);
    }
    else
    {
        // ES2 requires the internal format of an uncompressed image to equal its external format;
        // later levels take the sized internal format.
        const GLint internal = es2 ? (GLint)desc.externalFormat : (GLint)desc.internalFormat;
        if (volume)
        {
            if (api.glTexImage3D)
                api.glTexImage3D(target, 0, internal, width, height, depth, 0, desc.externalFormat, desc.type, nullptr);
        }
        else if (api.glTexImage2D)
            for (int face = 0; face < faces; ++face)
                api.glTexImage2D(ImageTarget(translate, dim, face), 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
    }
    // Defines the remaining levels from the still empty level 0, so that later uploads find a
    // chain in place. Storage formats have returned before this point.
    if (mipCount >= 2 && api.glGenerateMipmap)
        api.glGenerateMipmap(target);
    return levels;
}

// Generates the name and sets it up in one step. The level count is dropped here, so a caller that
// needs it has to ask TextureLevelCount.
uint32_t CreateTexture(ApiGLES& api, const TranslateGLES& translate, TextureDimension dim, gl::TexFormat format, int mipCount,
                       int width, int height, int depth)
{
    const uint32_t texture = GenTexture(api);
    CreateTexture(api, translate, texture, dim, format, mipCount, width, height, depth);
    return texture;
}

// Uploads one whole level. How it does so depends on how CreateTexture allocated the format:
// immutable storage has to be filled in place, while a mutable level may be defined again. The
// imageSize argument matters just for compressed data.
void TextureImage(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, int face, gl::TexFormat format,
                  int level, int width, int height, int depth, int imageSize, const void* data)
{
    const gl::FormatDesc& desc = translate.GetFormatDesc(format);
    if (translate.GetTextureTarget(dim) == TranslateGLES::kUnsupported)
        return;
    TextureBindingScopeGLES binding(api, texture, dim);
    const GLenum target = ImageTarget(translate, dim, face);
    const bool compressed = (desc.flags & gl::kFormatCompressed) != 0;
    // GL refuses to redefine a level of immutable storage, so these uploads use the sub-image
    // functions.
    if (desc.flags & gl::kFormatStorage)
    {
        if (compressed)
        {
            if (dim == kTexDim2DArray)
            {
                if (api.glCompressedTexSubImage3D)
                    api.glCompressedTexSubImage3D(target, level, 0, 0, face, width, height, depth, desc.internalFormat, imageSize, data);
            }
            else if (api.glCompressedTexSubImage2D)
                api.glCompressedTexSubImage2D(target, level, 0, 0, width, height, desc.internalFormat, imageSize, data);
        }
        else if (dim == kTexDim3D || dim == kTexDim2DArray)
        {
            if (api.glTexSubImage3D)
                api.glTexSubImage3D(target, level, 0, 0, dim == kTexDim3D ? 0 : face, width, height, depth, desc.externalFormat,
                                    desc.type, data);
        }
        else if (api.glTexSubImage2D)
            api.glTexSubImage2D(target, level, 0, 0, width, height, desc.externalFormat, desc.type, data);
        return;
    }
    if (compressed)
    {
        if (api.glCompressedTexImage2D)
            api.glCompressedTexImage2D(target, level, desc.internalFormat, width, height, 0, imageSize, data);
        if (dim == kTexDim2DArray && api.glCompressedTexSubImage3D)
            api.glCompressedTexSubImage3D(target, level, 0, 0, face, width, height, depth, desc.internalFormat, imageSize, data);
        return;
    }
    const GLint internal = api.GetLevel() == kGfxLevelES2 ? (GLint)desc.externalFormat : (GLint)desc.internalFormat;
    if (dim == kTexDim3D)
    {
        if (api.glTexImage3D)
            api.glTexImage3D(target, level, internal, width, height, depth, 0, desc.externalFormat, desc.type, data);
    }
    else if (dim == kTexDim2DArray)
    {
        // Defining the level again would discard the other layers, so one layer is written into a
        // level that must already exist.
        if (api.glTexSubImage3D)
            api.glTexSubImage3D(target, level, 0, 0, face, width, height, depth, desc.externalFormat, desc.type, data);
    }
    else if (api.glTexImage2D)
        api.glTexImage2D(target, level, internal, width, height, 0, desc.externalFormat, desc.type, data);
}

// Overwrites a region of a level that already has storage; nothing is allocated here. The z and
// depth arguments take effect for 3D textures, and imageSize for compressed formats.
void TextureSubImage(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, gl::TexFormat format,
                     int level, int x, int y, int z, int width, int height, int depth, int imageSize, const void* data)
{
    const gl::FormatDesc& desc = translate.GetFormatDesc(format);
    const GLenum target = translate.GetTextureTarget(dim);
    if (target == TranslateGLES::kUnsupported)
        return;
    TextureBindingScopeGLES binding(api, texture, dim);
    if (desc.flags & gl::kFormatCompressed)
    {
        if (api.glCompressedTexSubImage2D)
            api.glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, imageSize, data);
    }
    else if (dim == kTexDim3D)
    {
        if (api.glTexSubImage3D)
            api.glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.externalFormat, desc.type, data);
    }
    else if (api.glTexSubImage2D)
        api.glTexSubImage2D(target, level, x, y, width, height, desc.externalFormat, desc.type, data);
}

// Rebuilds the smaller levels from the base level, so it has to run after the base level's pixels
// are uploaded. The texture that was bound before is restored on return.
void GenerateMipmap(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim)
{
    const GLenum target = translate.GetTextureTarget(dim);
    if (target == TranslateGLES::kUnsupported || !api.glGenerateMipmap)
        return;
    TextureBindingScopeGLES binding(api, texture, dim);
    api.glGenerateMipmap(target);
}

// Writes sampling state into whichever texture is bound to this target on the active unit. Unlike
// the upload functions it does no binding of its own, so the caller must have bound the right
// texture.
void TextureSampler(ApiGLES& api, const TranslateGLES& translate, TextureDimension dim, TextureFilterMode filter,
                    TextureWrapMode wrap, int anisoLevel, float mipBias, bool hasMipmaps, ShadowSamplingMode shadow,
                    gl::TextureSrgbDecode decode)
{
    const GLenum target = translate.GetTextureTarget(dim);
    if (target == TranslateGLES::kUnsupported || !api.glTexParameteri)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLint glWrap = (GLint)TranslateGLES::Wrap(wrap);
    api.glTexParameteri(target, GL_TEXTURE_WRAP_S, glWrap);
    api.glTexParameteri(target, GL_TEXTURE_WRAP_T, glWrap);
    // The R wrap mode matters for volume textures and is not a valid parameter on devices without
    // them.
    if (translate.GetFeatures().has3DTextures)
        api.glTexParameteri(target, GL_TEXTURE_WRAP_R, glWrap);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, (GLint)TranslateGLES::FilterMag(filter));
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, (GLint)TranslateGLES::FilterMin(filter, hasMipmaps));
    // A level of 0 or less leaves the texture's anisotropy as it is. Higher requests are capped by
    // the device: 16 on a device with a maximum of 8 gives 8.
    if (caps.hasAnisotropicFiltering && anisoLevel > 0)
        api.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisoLevel < caps.maxAnisotropy ? anisoLevel : caps.maxAnisotropy);
    // The per-texture LOD bias belongs to desktop GL, so on ES levels mipBias has no effect here.
    if (IsGfxLevelCore(api.GetLevel()) && api.glTexParameterf)
        api.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    if (api.GetLevel() != kGfxLevelES2)
    {
        // Value 1 turns depth comparison off and 0 turns it on with a less-or-equal test. Other
        // values leave the texture's current compare mode alone. ES2 is skipped because its core
        // has no compare mode.
        if (shadow == 1)
            api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (shadow == 0)
        {
            api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    if (api.QueryExtension("GL_EXT_texture_sRGB_decode"))
        api.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, (GLint)TranslateGLES::GetTextureSRGBDecode(decode));
}

// Sets the channel mapping on the texture currently bound to the target, so the caller binds it
// first. The channels are set one by one because ES has no parameter that takes all four together.
void TextureSwizzle(ApiGLES& api, const TranslateGLES& translate, TextureDimension dim, gl::TextureSwizzleFunc swizzle)
{
    const GLenum target = translate.GetTextureTarget(dim);
    if (target == TranslateGLES::kUnsupported || !api.glTexParameteri)
        return;
    const GLenum* components = TranslateGLES::GetTextureSwizzle(swizzle);
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        api.glTexParameteri(target, names[i], (GLint)components[i]);
}

// Creates a texture whose pages are committed separately, and reports the tile size and the first
// level of the mip tail. It returns false without touching the texture when the size does not fit
// the tiles.
bool CreateSparseTexture(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, gl::TexFormat format,
                         int mipCount, int width, int height, int& tileWidth, int& tileHeight, int& firstTailLevel)
{
    const GLenum target = translate.GetTextureTarget(dim);
    const gl::FormatDesc& desc = translate.GetFormatDesc(format);
    tileWidth = tileHeight = 0;
    firstTailLevel = 0;
    if (api.glGetInternalformativ)
    {
        api.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &tileWidth);
        api.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &tileHeight);
    }
    // A tile size of 0 means the format has no sparse support or the query is unavailable, and
    // testing it first also keeps the remainders from dividing by zero. With 128x128 tiles,
    // 1024x512 is accepted and 1000x512 is refused, since 1000 % 128 is 104.
    if (tileWidth <= 0 || tileHeight <= 0 || width % tileWidth != 0 || height % tileHeight != 0)
    {
        DebugStringToFile(Format("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                                 "trying to create texture of size %ix%i",
                                 tileWidth, tileHeight, width, height),
                          0, __FILE__, __LINE__, 1);
        return false;
    }
    TextureBindingScopeGLES binding(api, texture, dim);
    // The sparse flag has to be set before the storage is allocated; GL does not accept the change
    // on immutable storage.
    if (api.glTexParameteri)
        api.glTexParameteri(target, GL_TEXTURE_SPARSE_EXT, GL_TRUE);
    if (api.glTexStorage2D)
        api.glTexStorage2D(target, mipCount, desc.internalFormat, width, height);
    // The number of sparse levels is known after allocation. Levels are counted from 0, so that
    // number is also the index of the first level in the mip tail.
    if (api.glGetTexParameteriv)
        api.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_EXT, &firstTailLevel);
    // The tail levels are smaller than a page and share memory, so they are committed at once
    // here, while larger levels wait for CommitSparseTexturePages. For a 1024x1024 texture with 3
    // sparse levels, level 3 is committed with 1024 >> 3 = 128 in both directions.
    if (firstTailLevel < mipCount && api.glTexPageCommitment)
    {
        // Shifting a 32-bit int by 32 or more is undefined, so the shift stops at 31.
        const int shift = firstTailLevel < 31 ? firstTailLevel : 31;
        const int w = (width >> shift) > 1 ? (width >> shift) : 1;
        const int h = (height >> shift) > 1 ? (height >> shift) : 1;
        api.glTexPageCommitment(target, firstTailLevel, 0, 0, 0, w, h, 1, GL_TRUE);
    }
    return true;
}

// Gives memory to a region of one level, or takes it back when commit is false. GL expects the
// offsets to be multiples of the tile size that CreateSparseTexture reported. The contents of
// newly committed pages are undefined until uploaded.
void CommitSparseTexturePages(ApiGLES& api, const TranslateGLES& translate, uint32_t texture, TextureDimension dim, int level,
                              int x, int y, int z, int width, int height, int depth, bool commit)
{
    if (!api.glTexPageCommitment)
        return;
    TextureBindingScopeGLES binding(api, texture, dim);
    api.glTexPageCommitment(translate.GetTextureTarget(dim), level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// Uses the same lookup as CopyTextureImage, so a false answer here means that call would return
// without copying.
bool CanCopyTextureImages(const ApiGLES& api) { return CopyImageEntryPoint(api) != nullptr; }

// Copies elementCount layers or slices with mipCount levels each, directly between textures and
// without a framebuffer. It does nothing when the device has no image copy function.
void CopyTextureImage(ApiGLES& api, const TranslateGLES& translate, const CopyImageRegionGLES& source,
                      const CopyImageRegionGLES& destination, int elementCount, int mipCount, int width, int height, int depth)
{
    const CopyImageSubDataFuncGLES copy = CopyImageEntryPoint(api);
    if (!copy)
        return;
    const GLenum sourceTarget = translate.GetTextureTarget(source.dim);
    const GLenum destinationTarget = translate.GetTextureTarget(destination.dim);
    for (int i = 0; i < elementCount; ++i)
        for (int j = 0; j < mipCount; ++j)
        {
            // GL addresses both a 3D slice and an array layer or cube face through z. The start
            // comes from z for 3D textures and from element for the others, and i steps on from
            // there.
            const int sz = source.dim == kTexDim3D ? source.z + i : source.element + i;
            const int dz = destination.dim == kTexDim3D ? destination.z + i : destination.element + i;
            // Sizes halve with each level and stop at 1: a width of 64 is 16 at j = 2 and stays 1
            // from j = 6 on. Depth halves just for a 3D destination, since the layer count of an
            // array is the same at each level.
            const int w = (width >> j) > 1 ? (width >> j) : 1;
            const int h = (height >> j) > 1 ? (height >> j) : 1;
            const int d = destination.dim == kTexDim3D ? ((depth >> j) > 1 ? (depth >> j) : 1) : depth;
            copy(source.texture, sourceTarget, source.mip + j, source.x, source.y, sz, destination.texture, destinationTarget,
                 destination.mip + j, destination.x, destination.y, dz, w, h, d);
        }
}

// Sets filtering and wrapping on a sampler object instead of a texture, so no texture needs to be
// bound. Anisotropy is capped as in TextureSampler. The result is 0 when sampler objects are
// unavailable.
uint32_t CreateSampler(ApiGLES& api, const TranslateGLES& translate, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel)
{
    if (!api.glGenSamplers || !api.glSamplerParameteri)
        return 0;
    GLuint sampler = 0;
    api.glGenSamplers(1, &sampler);
    const GLint glWrap = (GLint)TranslateGLES::Wrap(wrap);
    api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glWrap);
    api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glWrap);
    if (translate.GetFeatures().has3DTextures)
        api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, glWrap);
    api.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, (GLint)TranslateGLES::FilterMag(filter));
    // Without mipmaps trilinear has no entry: it is bilinear.
    api.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, (GLint)TranslateGLES::FilterMin(filter > 1 ? 1 : filter, false));
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasAnisotropicFiltering && anisoLevel > 0)
        api.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisoLevel < caps.maxAnisotropy ? anisoLevel : caps.maxAnisotropy);
    return sampler;
}

void DeleteSampler(ApiGLES& api, uint32_t& sampler)
{
    if (IsNullName(sampler))
        return;
    if (api.glDeleteSamplers)
        api.glDeleteSamplers(1, &sampler);
    sampler = ApiGLES::kInvalidValue;
}

uint32_t CreateVertexArray(ApiGLES& api)
{
    GLuint vertexArray = 0;
    if (api.glGenVertexArrays)
        api.glGenVertexArrays(1, &vertexArray);
    return vertexArray;
}

// Resets the name to 0 instead of kInvalidValue, so the variable then names GL's default vertex
// array.
void DeleteVertexArray(ApiGLES& api, uint32_t& vertexArray)
{
    if (vertexArray != 0 && api.glDeleteVertexArrays)
        api.glDeleteVertexArrays(1, &vertexArray);
    vertexArray = 0;
}

gl::QueryHandle CreateQuery(ApiGLES& api)
{
    GLuint query = 0;
    if (api.glGenQueries)
        api.glGenQueries(1, &query);
    return gl::QueryHandle(query);
}

void DeleteQuery(ApiGLES& api, gl::QueryHandle& query)
{
    if (IsNullName(query.name))
        return;
    if (api.glDeleteQueries)
        api.glDeleteQueries(1, &query.name);
    query = gl::QueryHandle(gl::QueryHandle::kInvalidValue);
}

// Reads a query value as 64 bits. The enumerator is passed to GL unchanged, so gl::QueryResult has
// to carry the GL constants. A result of 0 can also mean that the query is null or the entry point
// is missing.
uint64_t Query(ApiGLES& api, gl::QueryHandle query, gl::QueryResult result)
{
    GLuint64 value = 0;
    if (api.glGetQueryObjectui64v && !IsNullName(query.name))
        api.glGetQueryObjectui64v(query.name, (GLenum)result, &value);
    return value;
}

void BindFramebufferDrawBuffers(ApiGLES& api, int count, const GLenum* buffers)
{
    if (api.glDrawBuffers)
        api.glDrawBuffers(count, buffers);
}

// Copies a rectangle between framebuffers, scaling it when the sizes differ, and restores both
// bindings at the end. The resolve framebuffer is used just when a multisampled source must be
// scaled without the scaled-blit extension.
void BlitFramebuffer(ApiGLES& api, const TranslateGLES& translate, gl::FramebufferHandle source, gl::FramebufferRead read,
                     gl::FramebufferHandle destination, gl::FramebufferHandle resolve, int srcX, int srcY, int srcWidth,
                     int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight, gl::FramebufferMask mask)
{
    if (!api.glBlitFramebuffer)
        return;
    const gl::FramebufferHandle savedRead = api.GetFramebufferBinding(gl::kReadFramebuffer);
    const gl::FramebufferHandle savedDraw = api.GetFramebufferBinding(gl::kDrawFramebuffer);
    // GL_SAMPLES describes the draw framebuffer, so the source is bound there for a moment to
    // learn whether it is multisampled.
    api.BindFramebuffer(gl::kDrawFramebuffer, source);
    const bool multisampled = api.Get(GL_SAMPLES) > 0;
    const bool same = srcWidth == dstWidth && srcHeight == dstHeight;
    GLenum filter = !same ? (multisampled ? (GLenum)GL_SCALED_RESOLVE_NICEST_EXT : (GLenum)GL_LINEAR) : (GLenum)GL_NEAREST;
    const GLbitfield glMask = TranslateGLES::FramebufferMask(mask);
    // Plain GL can't resolve and scale in one blit. Without the extension, a 1920x1080 source with
    // 4 samples going to 960x540 is first resolved at 1920x1080 and then scaled from the resolved
    // copy.
    const bool twoPass = !same && multisampled && !api.QueryExtension("GL_EXT_framebuffer_multisample_blit_scaled");
    // Only colour blits may scale with linear filtering; depth and stencil blits stay nearest.
    if ((glMask & GL_COLOR_BUFFER_BIT) == 0)
        filter = GL_NEAREST;
    // The read buffer is state of the read framebuffer, so it must be queried while the caller's
    // framebuffer is still bound, before the source replaces it.
    const GLint savedReadBuffer = read != gl::kFramebufferReadKeep ? api.Get(GL_READ_BUFFER) : 0;
    api.BindFramebuffer(gl::kReadFramebuffer, source);
    // Framebuffer 0 has no colour attachments to choose from; its image is read from the back
    // buffer.
    if (read != gl::kFramebufferReadKeep && api.glReadBuffer)
        api.glReadBuffer(source.name == 0 ? (GLenum)GL_BACK : TranslateGLES::FramebufferRead(read));
    if (twoPass)
    {
        api.BindFramebuffer(gl::kDrawFramebuffer, resolve);
        // The resolve pass keeps the source coordinates, so the resolve framebuffer must cover
        // that rectangle. Equal sizes make nearest filtering correct here, and the scaling filter
        // is chosen again for the second pass.
        api.glBlitFramebuffer(srcX, srcY, srcX + srcWidth, srcY + srcHeight, srcX, srcY, srcX + srcWidth, srcY + srcHeight, glMask,
                              GL_NEAREST);
        api.BindFramebuffer(gl::kReadFramebuffer, resolve);
        filter = (glMask & GL_COLOR_BUFFER_BIT) ? GL_LINEAR : GL_NEAREST;
    }
    api.BindFramebuffer(gl::kDrawFramebuffer, destination);
    api.glBlitFramebuffer(srcX, srcY, srcX + srcWidth, srcY + srcHeight, dstX, dstY, dstX + dstWidth, dstY + dstHeight, glMask, filter);
    // The caller's framebuffer is bound before its read buffer is set back. In the opposite order
    // the saved value would be written into the framebuffer just read from.
    api.BindFramebuffer(gl::kReadFramebuffer, savedRead);
    if (read != gl::kFramebufferReadKeep && api.glReadBuffer)
        api.glReadBuffer((GLenum)savedReadBuffer);
    api.BindFramebuffer(gl::kDrawFramebuffer, savedDraw);
}

void BlitFramebuffer(ApiGLES& api, const TranslateGLES& translate, gl::FramebufferHandle source, gl::FramebufferRead read,
                     gl::FramebufferHandle destination, int width, int height, gl::FramebufferMask mask)
{
    if (!GetGraphicsCaps().gles.hasBlitFramebuffer)
        return;
    // Both rectangles are equal, so the blit never scales and takes no second pass; the 0 given as
    // the resolve framebuffer is therefore not used.
    BlitFramebuffer(api, translate, source, read, destination, gl::FramebufferHandle(0), 0, 0, width, height, 0, 0, width, height, mask);
}

uint32_t CreateRenderbuffer(ApiGLES& api, const TranslateGLES& translate, int samples, gl::TexFormat format, int width, int height)
{
    return CreateRenderbuffer(api, samples, translate.GetFormatDesc(format).internalFormat, width, height);
}
}

namespace
{
typedef void(GL_APIENTRYP LabelObjectFuncGLES)(GLenum, GLuint, GLsizei, const GLchar*);
typedef void(GL_APIENTRYP GetObjectLabelFuncGLES)(GLenum, GLuint, GLsizei, GLsizei*, GLchar*);
}

namespace gles
{
void DebugLabel(ApiGLES& api, const TranslateGLES& translate, gl::ObjectType type, uint32_t name, int length, const char* label)
{
    // The extension is checked before the lookup, because a non-null address for a function does
    // not prove that the context supports it.
    if (!label || !api.QueryExtension("GL_EXT_debug_label"))
        return;
    const LabelObjectFuncGLES labelObject = reinterpret_cast<LabelObjectFuncGLES>(gles::GetProcAddress("glLabelObjectEXT"));
    // The extension reads a length of 0 as "up to the terminator" and refuses negative lengths.
    if (labelObject)
        labelObject(translate.ObjectType(type), name, length < 0 ? 0 : length, label);
}

// Both outputs are cleared before the early returns, so the caller gets an empty label and a
// length of 0 when labels are unsupported. The label buffer must hold bufferSize characters,
// including the terminator.
void GetDebugLabel(ApiGLES& api, const TranslateGLES& translate, gl::ObjectType type, uint32_t name, int bufferSize, int* length,
                   char* label)
{
    if (length)
        *length = 0;
    if (label && bufferSize > 0)
        label[0] = '\0';
    if (!label || bufferSize <= 0 || !api.QueryExtension("GL_EXT_debug_label"))
        return;
    const GetObjectLabelFuncGLES getLabel = reinterpret_cast<GetObjectLabelFuncGLES>(gles::GetProcAddress("glGetObjectLabelEXT"));
    if (getLabel)
        getLabel(translate.ObjectType(type), name, bufferSize, length, label);
}
}

namespace gles
{
// Makes written bytes of a mapped buffer visible to GL while it stays mapped. GL counts offset
// from the start of the mapped range, not of the buffer: for a mapping at 256, byte 300 is offset
// 44. The mapping must have been made with explicit flushing.
void FlushBuffer(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size)
{
    const GLenum bound = api.BindMemoryBuffer(buffer, target);
    if (api.glFlushMappedBufferRange)
        api.glFlushMappedBufferRange(bound, (GLintptr)offset, (GLsizeiptr)size);
}

// Copies between buffers on the GL side, using the two copy targets so that the vertex, index and
// other bindings stay untouched. Within one buffer, GL requires the two ranges not to overlap.
void CopyBufferSubData(ApiGLES& api, uint32_t source, uint32_t destination, long sourceOffset, long destinationOffset, long size)
{
    if (!api.glCopyBufferSubData || !api.glBindBuffer)
        return;
    api.BindMemoryBuffer(destination, gl::kCopyWriteBuffer);
    // The read side is bound directly in GL, past the binding cache, so it is set back to 0 after
    // the copy and no name lingers there unrecorded.
    api.glBindBuffer(GL_COPY_READ_BUFFER, source);
    api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, (GLintptr)sourceOffset, (GLintptr)destinationOffset,
                            (GLsizeiptr)size);
    api.glBindBuffer(GL_COPY_READ_BUFFER, 0);
}

void ClearBufferSubData(ApiGLES& api, uint32_t buffer, gl::BufferTarget target, long offset, long size)
{
    static const uint32_t kZero = 0;
    if (api.glClearBufferSubData)
    {
        const GLenum bound = api.BindMemoryBuffer(buffer, target);
        api.glClearBufferSubData(bound, GL_R32UI, (GLintptr)offset, (GLsizeiptr)size, GL_RED, GL_UNSIGNED_INT, &kZero);
        return;
    }
    // Without a direct clear the range is mapped and zeroed by the CPU. An empty range leaves
    // first, because GL reports an error for a mapping of length 0.
    if (!api.glMapBufferRange || !api.glUnmapBuffer || size <= 0)
        return;
    void* p = MapBuffer(api, buffer, target, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (p)
        memset(p, 0, (size_t)size / 4 * 4);
    UnmapBuffer(api, buffer, target);
}
}
