#pragma once
// The GL entry-point table and the cache of the GL state the backend changes most often. Every GL
// call of the backend goes through one ApiGLES; a call that would not change GL state is skipped.
// Nothing here links against GL: the table is filled at run time.
#include <cstdint>
#include <string>

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/VertexFormat.h"

enum GfxDeviceLevelGL
{
    kGfxLevelNone = 0,
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelLegacy21 = 5,
    kGfxLevelCore32 = 6,
    kGfxLevelCore45 = 13
};

inline bool IsGfxLevelES(int level) { return level >= kGfxLevelES2 && level <= kGfxLevelES31AEP; }
inline bool IsGfxLevelES3(int level) { return level >= kGfxLevelES3 && level <= kGfxLevelES31AEP; }
inline bool IsGfxLevelCore(int level) { return level >= kGfxLevelCore32 && level <= kGfxLevelCore45; }

namespace gl
{
enum EnabledCap
{
    kBlend = 0, kColorLogicOp, kCullFace, kDebugOutput, kDebugOutputSynchronous, kDepthClamp, kDepthTest, kDither,
    kFramebufferSRGB, kLineSmooth, kMultisample, kPolygonOffsetFill, kPolygonOffsetLine, kPolygonOffsetPoint,
    kPolygonSmooth, kPrimitiveRestart, kPrimitiveRestartFixedIndex, kRasterizerDiscard, kSampleAlphaToCoverage,
    kSampleAlphaToOne, kSampleCoverage, kSampleShading, kSampleMask, kScissorTest, kStencilTest,
    kTextureCubeMapSeamless, kProgramPointSize, kEnabledCapCount
};

enum BufferTarget
{
    kElementArrayBuffer = 0, kArrayBuffer, kCopyWriteBuffer, kCopyReadBuffer, kPixelPackBuffer, kPixelUnpackBuffer,
    kDispatchIndirectBuffer, kDrawIndirectBuffer, kParameterBuffer, kQueryBuffer, kBufferTargetSingleCount,
    kUniformBuffer = kBufferTargetSingleCount, kTransformFeedbackBuffer, kShaderStorageBuffer, kAtomicCounterBuffer,
    kBufferTargetCount
};

enum FramebufferTarget { kDrawFramebuffer = 0, kReadFramebuffer = 1 };
enum DriverQuery { kDriverVendor = 0, kDriverRenderer = 1, kDriverVersion = 2, kDriverExtensions = 3 };
enum SubmitMode { kSubmitFlush = 0, kSubmitFinish = 1 };

struct FramebufferHandle
{
    static constexpr uint32_t kInvalidValue = 0xFFFFFFFFu;
    uint32_t name = 0;
    FramebufferHandle() = default;
    explicit FramebufferHandle(uint32_t n) : name(n) {}
    bool operator==(const FramebufferHandle& o) const { return name == o.name; }
    bool operator!=(const FramebufferHandle& o) const { return name != o.name; }
};

struct QueryHandle
{
    static constexpr uint32_t kInvalidValue = 0xFFFFFFFFu;
    uint32_t name = 0;
    QueryHandle() = default;
    explicit QueryHandle(uint32_t n) : name(n) {}
    bool operator==(const QueryHandle& o) const { return name == o.name; }
    bool operator!=(const QueryHandle& o) const { return name != o.name; }
};
// What a query result asks for: the value, or whether it is ready.
enum QueryResult { kQueryResult = GL_QUERY_RESULT, kQueryResultAvailable = GL_QUERY_RESULT_AVAILABLE };

// Where the table's entry points come from: the GL library by name, and the platform's extension
// lookup. Tests put a fake table behind both.
typedef void* (*ProcAddressFunc)(const char* name);
}

namespace gles
{
// dlopen("libGLESv2.so") once (retried after a failure), then dlsym.
void* GetProcAddress_core(const char* name);
// eglGetProcAddress.
void* GetProcAddress(const char* name);
// Test seam: replace both lookups; null restores the real ones.
void SetProcAddressOverride(gl::ProcAddressFunc core, gl::ProcAddressFunc ext);
}

// The OpenGL ES 2.0 names, in loading order (glIsEnabled is asked for twice, as the list has it).
#define OSTRA_GLES2_ENTRY_POINTS(X) \
    X(glActiveTexture) X(glAttachShader) X(glBindAttribLocation) X(glBindBuffer) X(glBindFramebuffer) \
    X(glBindRenderbuffer) X(glBindTexture) X(glBlendEquation) X(glBlendEquationSeparate) X(glBlendFuncSeparate) \
    X(glBufferData) X(glBufferSubData) X(glCheckFramebufferStatus) X(glClear) X(glClearColor) X(glClearDepthf) \
    X(glClearStencil) X(glColorMask) X(glCompileShader) X(glCompressedTexImage2D) X(glCompressedTexSubImage2D) \
    X(glCopyTexImage2D) X(glCopyTexSubImage2D) X(glCreateProgram) X(glCreateShader) X(glCullFace) \
    X(glDeleteBuffers) X(glDeleteFramebuffers) X(glDeleteProgram) X(glDeleteRenderbuffers) X(glDeleteShader) \
    X(glDeleteTextures) X(glDepthFunc) X(glDepthMask) X(glDisable) X(glDisableVertexAttribArray) X(glDrawArrays) \
    X(glDrawElements) X(glIsEnabled) X(glEnable) X(glEnableVertexAttribArray) X(glFinish) X(glFlush) \
    X(glFramebufferRenderbuffer) X(glFramebufferTexture2D) X(glFrontFace) X(glGenBuffers) X(glGenerateMipmap) \
    X(glGenFramebuffers) X(glGenRenderbuffers) X(glGenTextures) X(glGetActiveAttrib) X(glGetActiveUniform) \
    X(glGetAttribLocation) X(glGetError) X(glGetFramebufferAttachmentParameteriv) X(glGetIntegerv) \
    X(glGetProgramiv) X(glGetProgramInfoLog) X(glValidateProgram) X(glGetShaderiv) X(glGetShaderSource) \
    X(glGetShaderInfoLog) X(glGetShaderPrecisionFormat) X(glGetString) X(glGetTexParameteriv) X(glGetUniformiv) \
    X(glGetUniformLocation) X(glGetVertexAttribfv) X(glGetVertexAttribiv) X(glGetVertexAttribPointerv) \
    X(glLinkProgram) X(glPixelStorei) X(glPolygonOffset) X(glReadPixels) X(glRenderbufferStorage) X(glScissor) \
    X(glShaderSource) X(glStencilFunc) X(glStencilFuncSeparate) X(glStencilMask) X(glStencilOp) \
    X(glStencilOpSeparate) X(glTexImage2D) X(glTexParameterf) X(glTexParameteri) X(glTexParameteriv) \
    X(glTexSubImage2D) X(glUniform1fv) X(glUniform1i) X(glUniform1iv) X(glUniform2fv) X(glUniform2iv) \
    X(glUniform3fv) X(glUniform3iv) X(glUniform4fv) X(glUniform4iv) X(glUniformMatrix3fv) X(glUniformMatrix4fv) \
    X(glUseProgram) X(glVertexAttrib4f) X(glVertexAttribPointer) X(glViewport)

// The OpenGL ES 3.0 names, loaded at ES 3.x levels.
#define OSTRA_GLES3_ENTRY_POINTS(X) \
    X(glGenQueries) X(glDeleteQueries) X(glBeginQuery) X(glEndQuery) X(glBindVertexArray) X(glIsVertexArray) \
    X(glDeleteVertexArrays) X(glGenVertexArrays) X(glBeginTransformFeedback) X(glEndTransformFeedback) \
    X(glTransformFeedbackVaryings) X(glBindTransformFeedback) X(glDeleteTransformFeedbacks) \
    X(glGenTransformFeedbacks) X(glTexImage3D) X(glTexSubImage3D) X(glCompressedTexSubImage3D) X(glTexStorage2D) \
    X(glTexStorage3D) X(glBlitFramebuffer) X(glRenderbufferStorageMultisample) X(glGetStringi) X(glGetIntegeri_v) \
    X(glMapBufferRange) X(glUnmapBuffer) X(glFlushMappedBufferRange) X(glInvalidateFramebuffer) \
    X(glDrawArraysInstanced) X(glDrawElementsInstanced) X(glCopyBufferSubData) X(glDrawBuffers) X(glReadBuffer) \
    X(glFramebufferTextureLayer) X(glBindBufferBase) X(glGetActiveUniformsiv) X(glGetUniformBlockIndex) \
    X(glGetActiveUniformBlockiv) X(glGetActiveUniformBlockName) X(glUniformBlockBinding) X(glVertexAttribIPointer) \
    X(glGetProgramBinary) X(glProgramBinary) X(glProgramParameteri) X(glGenSamplers) X(glDeleteSamplers) \
    X(glBindSampler) X(glSamplerParameteri) X(glGetInternalformativ) X(glFenceSync) X(glClientWaitSync) \
    X(glDeleteSync)

// Entry points no loading step above fills; loaded by their standard names where the level has them.
#define OSTRA_GLES31_ENTRY_POINTS(X) \
    X(glDispatchCompute) X(glDispatchComputeIndirect) X(glDrawArraysIndirect) X(glCompressedTexImage3D) \
    X(glGetProgramResourceiv) X(glGetProgramInterfaceiv) X(glGetProgramResourceName) X(glMemoryBarrier) \
    X(glBindImageTexture) X(glProgramUniform4fv) OSTRA_GLES31_PROGRAM_UNIFORM_ENTRY_POINTS(X)

// The program-uniform setters of compute programs (ES 3.1 names).
#define OSTRA_GLES31_PROGRAM_UNIFORM_ENTRY_POINTS(X) \
    X(glProgramUniform1fv) X(glProgramUniform2fv) X(glProgramUniform3fv) X(glProgramUniformMatrix2fv) \
    X(glProgramUniformMatrix2x3fv) X(glProgramUniformMatrix2x4fv) X(glProgramUniformMatrix3x2fv) X(glProgramUniformMatrix3fv) \
    X(glProgramUniformMatrix3x4fv) X(glProgramUniformMatrix4x2fv) X(glProgramUniformMatrix4x3fv) X(glProgramUniformMatrix4fv) \
    X(glProgramUniform1iv) X(glProgramUniform2iv) X(glProgramUniform3iv) X(glProgramUniform4iv) X(glProgramUniform1uiv) \
    X(glProgramUniform2uiv) X(glProgramUniform3uiv) X(glProgramUniform4uiv)

// Members filled only from extensions (or, at ES 3.2 names, by the standard name).
#define OSTRA_GLES_EXTENSION_ENTRY_POINTS(X) \
    X(glDrawElementsBaseVertex) X(glDrawElementsInstancedBaseVertex) X(glPatchParameteri) X(glBlendBarrier) \
    X(glTexPageCommitment) X(glBufferStorage) X(glMapBuffer) X(glPolygonMode) X(glClearDepth) \
    X(glVertexAttribLPointer) X(glClearBufferData) X(glClearBufferSubData)

typedef void (*GLPolygonModeFunc)(GLenum, GLenum);
typedef void (*GLClearDepthFunc)(double);
typedef void (*GLVertexAttribLPointerFunc)(GLuint, GLint, GLenum, GLsizei, const void*);
typedef void (*GLClearBufferDataFunc)(GLenum, GLenum, GLenum, GLenum, const void*);
typedef void (*GLClearBufferSubDataFunc)(GLenum, GLenum, GLintptr, GLsizeiptr, GLenum, GLenum, const void*);
typedef void (*GLTexPageCommitmentFunc)(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLboolean);
typedef void (*GLBufferStorageFunc)(GLenum, GLsizeiptr, const void*, GLbitfield);
typedef void* (*GLMapBufferFunc)(GLenum, GLenum);
typedef void (*GLFramebufferTexture2DMultisampleFunc)(GLenum, GLenum, GLenum, GLuint, GLint, GLsizei);
typedef void (*GLResolveMultisampleFramebufferFunc)();
typedef void (*GLPushGroupMarkerFunc)(GLsizei, const GLchar*);
typedef void (*GLPopGroupMarkerFunc)();
typedef void (*GLLabelObjectFunc)(GLenum, GLuint, GLsizei, const GLchar*);
typedef void (*GLGetObjectLabelEXTFunc)(GLenum, GLuint, GLsizei, GLsizei*, GLchar*);
typedef void (*GLGetQueryObjectui64vFunc)(GLuint, GLenum, GLuint64*);
typedef void (*GLPatchParameterfvFunc)(GLenum, const GLfloat*);

struct GraphicsCaps;
class DebugGLES;
class GfxContextGLES;
class TranslateGLES;

namespace gl
{
struct VertexArrayHandle
{
    static constexpr uint32_t kInvalidValue = 0xFFFFFFFFu;
    uint32_t name = 0;
    VertexArrayHandle() = default;
    explicit VertexArrayHandle(uint32_t n) : name(n) {}
    bool operator==(const VertexArrayHandle& o) const { return name == o.name; }
    bool operator!=(const VertexArrayHandle& o) const { return name != o.name; }
};
enum VertexArrayAttribKind { kVertexArrayAttribFloat = 0, kVertexArrayAttribNormalized, kVertexArrayAttribInteger, kVertexArrayAttribDouble };
}

class ApiGLES
{
public:
    static constexpr uint32_t kInvalidValue = 0xFFFFFFFFu;
    enum
    {
        kMaxTextureUnits = 32,
        kMaxVertexAttribs = 11,
        kMaxUniformBufferBindings = 64,
        kMaxTransformFeedbackBufferBindings = 4,
        kMaxShaderStorageBufferBindings = 24,
        kMaxAtomicCounterBufferBindings = 8
    };

    // One attribute's pointer set-up: a draw that sets the same one again makes no GL call.
    struct VertexArray
    {
        const void* pointer = nullptr;
        int stride = 0;
        uint32_t buffer = 0;
        uint8_t packed = 0; // kind + 4 * (components - 1) + type code
        bool operator==(const VertexArray& o) const
        {
            return pointer == o.pointer && stride == o.stride && buffer == o.buffer && packed == o.packed;
        }
    };

    // The entry-point table; a member is null when nothing was loaded for it.
#define OSTRA_GL_MEMBER(name) decltype(&::name) name = nullptr;
    OSTRA_GLES2_ENTRY_POINTS(OSTRA_GL_MEMBER)
    OSTRA_GLES3_ENTRY_POINTS(OSTRA_GL_MEMBER)
    OSTRA_GLES31_ENTRY_POINTS(OSTRA_GL_MEMBER)
    decltype(&::glDrawElementsBaseVertex) glDrawElementsBaseVertex = nullptr;
    decltype(&::glDrawElementsInstancedBaseVertex) glDrawElementsInstancedBaseVertex = nullptr;
    decltype(&::glPatchParameteri) glPatchParameteri = nullptr;
    decltype(&::glBlendBarrier) glBlendBarrier = nullptr;
    decltype(&::glDebugMessageControl) glDebugMessageControl = nullptr;
    decltype(&::glDebugMessageCallback) glDebugMessageCallback = nullptr;
    decltype(&::glDebugMessageInsert) glDebugMessageInsert = nullptr;
    decltype(&::glObjectLabel) glObjectLabel = nullptr;
    decltype(&::glGetObjectLabel) glGetObjectLabel = nullptr;
    decltype(&::glPushDebugGroup) glPushDebugGroup = nullptr;
    decltype(&::glPopDebugGroup) glPopDebugGroup = nullptr;
    decltype(&::glCopyImageSubData) glCopyImageSubData = nullptr;
#undef OSTRA_GL_MEMBER
    GLFramebufferTexture2DMultisampleFunc glFramebufferTexture2DMultisample = nullptr;
    GLResolveMultisampleFramebufferFunc glResolveMultisampleFramebufferAPPLE = nullptr;
    GLPushGroupMarkerFunc glPushGroupMarker = nullptr;
    GLPopGroupMarkerFunc glPopGroupMarker = nullptr;
    GLLabelObjectFunc glLabelObjectEXT = nullptr;
    GLGetObjectLabelEXTFunc glGetObjectLabelEXT = nullptr;
    GLGetQueryObjectui64vFunc glGetQueryObjectui64v = nullptr;
    GLPatchParameterfvFunc glPatchParameterfv = nullptr;
    GLTexPageCommitmentFunc glTexPageCommitment = nullptr;
    GLBufferStorageFunc glBufferStorage = nullptr;
    GLMapBufferFunc glMapBuffer = nullptr;
    GLPolygonModeFunc glPolygonMode = nullptr;
    GLClearDepthFunc glClearDepth = nullptr;
    GLVertexAttribLPointerFunc glVertexAttribLPointer = nullptr;
    GLClearBufferDataFunc glClearBufferData = nullptr;
    GLClearBufferSubDataFunc glClearBufferSubData = nullptr;

    ApiGLES();
    ~ApiGLES();
    ApiGLES(const ApiGLES&) = delete;
    ApiGLES& operator=(const ApiGLES&) = delete;

    // The state checks of this table.
    const DebugGLES& GetDebug() const { return *m_Debug; }
    // The translation tables of this device, filled by Init from the capabilities it found.
    const TranslateGLES& GetTranslate() const { return *m_Translate; }

    // Loads the entry points and the capabilities; may lower the level.
    void Init(GfxDeviceLevelGL& level);
    void Load(GfxDeviceLevelGL level);
    // Forces the context into the known default state and makes the cache valid.
    void Invalidate();
    // The same, binding the context's default framebuffer and vertex array.
    void Invalidate(const GfxContextGLES& context);
    void InitDebug() {}

    // Cached state changes.
    // The skip tests of the hottest calls are inline; only a change leaves the caller.
    void BindProgram(uint32_t program, bool hasPatches = false)
    {
        if (m_CacheValid && m_Program == program)
            return;
        BindProgramGL(program, hasPatches);
    }
    void BindFramebuffer(gl::FramebufferTarget target, gl::FramebufferHandle fb);
    gl::FramebufferHandle GetFramebufferBinding(gl::FramebufferTarget target) const { return m_Framebuffers[target]; }
    void ActiveTextureUnit(uint32_t unit)
    {
        if (m_CacheValid && (uint32_t)m_ActiveUnit == unit)
            return;
        ActiveTextureUnitGL(unit);
    }
    void BindTexture(uint32_t texture, TextureDimension dim)
    {
        if (m_CacheValid && m_ActiveUnit >= 0 && m_ActiveUnit < kMaxTextureUnits && m_Textures[m_ActiveUnit] == texture)
            return;
        BindTextureGL(texture, dim);
    }
    void BindTexture(uint32_t unit, uint32_t texture, TextureDimension dim)
    {
        ActiveTextureUnit(unit);
        BindTexture(texture, dim);
    }
    void BindSampler(int unit, uint32_t sampler);
    GLenum BindMemoryBuffer(uint32_t buffer, gl::BufferTarget target);
    void UnbindMemoryBuffer(gl::BufferTarget target);
    void BindElementArrayBuffer(uint32_t buffer);
    void BindArrayBuffer(uint32_t buffer)
    {
        if (m_CacheValid && m_BufferBindings[gl::kArrayBuffer] == buffer)
            return;
        BindArrayBufferGL(buffer);
    }
    void BindReadBuffer(uint32_t buffer);
    void BindDrawIndirectBuffer(uint32_t buffer);
    void BindDispatchIndirectBuffer(uint32_t buffer);
    void BindUniformBuffer(uint32_t index, uint32_t buffer);
    void BindTransformFeedbackBuffer(uint32_t index, uint32_t buffer);
    void BindShaderStorageBuffer(uint32_t index, uint32_t buffer);
    void BindAtomicCounterBuffer(uint32_t index, uint32_t buffer);
    void BindVertexArray(uint32_t vertexArray);
    void BindVertexArray(gl::VertexArrayHandle vertexArray) { BindVertexArray(vertexArray.name); }
    bool IsVertexArray(gl::VertexArrayHandle vertexArray) const;
    void EnableVertexArrayAttrib(uint32_t index, uint32_t buffer, gl::VertexArrayAttribKind kind, int size,
                                 VertexChannelFormat format, int stride, const void* pointer);
    void SetPatchVertices(int count);
    void SetPolygonMode(bool wireframe);
    bool GetPolygonMode() const { return m_PolygonMode; }
    void Enable(gl::EnabledCap cap)
    {
        if (m_CacheValid && ((m_EnabledCaps >> cap) & 1))
            return;
        EnableGL(cap);
    }
    void Disable(gl::EnabledCap cap)
    {
        if (m_CacheValid && !((m_EnabledCaps >> cap) & 1))
            return;
        DisableGL(cap);
    }
    bool IsEnabled(gl::EnabledCap cap) const { return (m_EnabledCaps >> cap) & 1; }
    void SetCullMode(CullMode mode)
    {
        if (m_CacheValid && m_CullMode == mode)
            return;
        SetCullModeGL(mode);
    }
    void BindStencilState(const GfxStencilState* state, int reference);
    void DisableVertexArrayAttrib(uint32_t index);

    // Drawing and clearing.
    void DrawArrays(GfxPrimitiveType type, uint32_t first, uint32_t count, uint32_t instanceCount);
    // 16-bit indices.
    void DrawElements(GfxPrimitiveType type, const void* indices, uint32_t count, uint32_t baseVertex, uint32_t instanceCount);
    void DrawCapture(GfxPrimitiveType type, uint32_t count);
    void DrawIndirect(GfxPrimitiveType type, uint32_t offset);
    void Dispatch(uint32_t x, uint32_t y, uint32_t z);
    void DispatchIndirect(uint32_t offset);
    void Clear(uint32_t glClearMask, const ColorRGBAf& color, bool alphaOnly, float depth, int stencil);
    void Submit(gl::SubmitMode mode);

    // Queries.
    int Get(GLenum pname) const;
    // Null strings (no current context) read as empty.
    std::string GetDriverString(gl::DriverQuery query) const;
    bool QueryExtension(const char* name) const;
    std::string GetExtensionString() const;
    // The cache describes the current context and the device has a level.
    bool Check() const;

    GfxDeviceLevelGL GetLevel() const { return m_Level; }
    uint32_t GetCachedProgram() const { return m_Program; }
    int GetCachedActiveUnit() const { return m_ActiveUnit; }
    uint32_t GetCachedSampler(int unit) const { return m_Samplers[unit]; }
    uint32_t GetCachedBuffer(gl::BufferTarget target) const { return m_BufferBindings[target]; }
    uint32_t GetCachedUniformBuffer(int index) const { return m_UniformBufferBindings[index]; }
    uint32_t GetCachedTransformFeedbackBuffer(int index) const { return m_TransformFeedbackBufferBindings[index]; }
    uint32_t GetCachedShaderStorageBuffer(int index) const { return m_ShaderStorageBufferBindings[index]; }
    uint32_t GetCachedAtomicCounterBuffer(int index) const { return m_AtomicCounterBufferBindings[index]; }
    const VertexArray& GetCachedVertexAttrib(int index) const { return m_VertexArrays[index]; }
    uint32_t GetCachedVertexArray() const { return m_VertexArray; }
    uint32_t GetEnabledAttribMask() const { return m_EnabledAttribs; }
    int GetCachedPatchVertices() const { return m_PatchVertices; }
    int GetCachedCullMode() const { return m_CullMode; }
    uint32_t GetCachedTexture(int unit) const { return m_Textures[unit]; }
    TextureDimension GetCachedTextureDimension(int unit) const { return m_TextureDims[unit]; }
    // After a direct glBindBuffer(target, 0) outside the cached operations.
    void ForgetBufferBinding(gl::BufferTarget target) { m_BufferBindings[target] = 0; }
    // Before a buffer is deleted: GL resets the current vertex array's attributes that read it to
    // buffer 0, so no cached attribute may keep the name (GL hands it out again).
    void ForgetVertexAttribsOfBuffer(uint32_t buffer);
    // Moves whenever the vertex inputs of the current vertex array may have changed (an attribute
    // pointer, an enabled array, the bound vertex array, an invalidation): a draw whose inputs equal
    // the previous draw's and that finds the stamp unmoved has nothing to set.
    uint32_t GetVertexInputStamp() const { return m_VertexInputStamp; }
    bool IsCacheValid() const { return m_CacheValid; }
    void SetNoExtensions(bool noExtensions) { m_NoExtensions = noExtensions; }

    // The translated GL value of a capability, a primitive type, a comparison or a stencil op.
    static GLenum TranslateCap(gl::EnabledCap cap);
    static GLenum TranslateBufferTarget(gl::BufferTarget target);
    static GLenum TranslateTextureDimension(TextureDimension dim);
    static GLenum TranslatePrimitive(GfxPrimitiveType type);
    // The GL mode of a draw of the type with the program in use (its patches when it tessellates).
    GLenum DrawMode(GfxPrimitiveType type) const { return m_ProgramHasPatches ? GL_PATCHES : TranslatePrimitive(type); }

private:
    DebugGLES* m_Debug = nullptr;
    TranslateGLES* m_Translate = nullptr;
    GfxDeviceLevelGL m_Level = kGfxLevelNone;
    uint32_t m_Program = 0;
    bool m_ProgramHasPatches = false;
    gl::FramebufferHandle m_Framebuffers[2];
    uint32_t m_BufferBindings[gl::kBufferTargetSingleCount] = {};
    uint32_t m_UniformBufferBindings[kMaxUniformBufferBindings] = {};
    uint32_t m_TransformFeedbackBufferBindings[kMaxTransformFeedbackBufferBindings] = {};
    uint32_t m_ShaderStorageBufferBindings[kMaxShaderStorageBufferBindings] = {};
    uint32_t m_AtomicCounterBufferBindings[kMaxAtomicCounterBufferBindings] = {};
    uint32_t m_VertexArray = 0;
    VertexArray m_VertexArrays[kMaxVertexAttribs];
    uint32_t m_DefaultVertexArray = 0;
    uint32_t m_EnabledAttribs = 0;
    uint32_t m_VertexInputStamp = 0;
    int m_PatchVertices = 0;
    bool m_PolygonMode = false;
    int m_CullMode = 0;
    const GfxStencilState* m_StencilState = nullptr;
    int m_StencilRef = 0;
    uint64_t m_EnabledCaps = 0;
    int m_ActiveUnit = 0;
    uint32_t m_Textures[kMaxTextureUnits] = {};
    TextureDimension m_TextureDims[kMaxTextureUnits];
    uint32_t m_Samplers[kMaxTextureUnits] = {};
    void* m_Context = nullptr;
    ThreadID m_Thread = ThreadID();
    bool m_CacheValid = false;
    void InvalidateWith(gl::FramebufferHandle defaultFBO, uint32_t defaultVertexArray);
    void BindProgramGL(uint32_t program, bool hasPatches);
    void ActiveTextureUnitGL(uint32_t unit);
    void BindTextureGL(uint32_t texture, TextureDimension dim);
    void BindArrayBufferGL(uint32_t buffer);
    void EnableGL(gl::EnabledCap cap);
    void DisableGL(gl::EnabledCap cap);
    void SetCullModeGL(CullMode mode);
    void BindIndexedBuffer(GLenum target, uint32_t* cache, uint32_t capacity, uint32_t index, uint32_t buffer);
    bool m_NoExtensions = false;
};

// The table of the device, set by ApiGLES::Init.
extern ApiGLES* gGL;

namespace gl
{
// The current native context (eglGetCurrentContext); null without one.
void* GetCurrentContext();
}
