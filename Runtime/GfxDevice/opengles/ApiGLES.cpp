/*
 * Loads the OpenGL ES entry points and wraps them with a cache of GL state, so that a call which
 * would change nothing can be skipped. Init comes first: it loads the functions for a level, lets
 * the capabilities adjust that level and builds the translation tables. Invalidate then puts GL
 * and the cache into one known state, and must run again whenever other code may have changed GL
 * or another context is current. After that, state has to be changed through these methods, or the
 * cache no longer tells the truth. Most calls test their function pointer, as a level may lack it.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

#include <EGL/egl.h>
#include <cstring>
#include <dlfcn.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/CapsGLES.h"
#include "Runtime/GfxDevice/opengles/DebugGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

// The instance set by the latest Init; null before that and after that instance is destroyed.
ApiGLES* gGL = nullptr;

namespace
{
// Opened at the first core lookup and not closed here, as the loaded function pointers point into
// it.
void* s_GLESLibrary = nullptr;
gl::ProcAddressFunc s_CoreOverride = nullptr;
gl::ProcAddressFunc s_ExtOverride = nullptr;

// Indexed by gl::EnabledCap, so the order must follow that enum exactly; a new enumerator needs
// its entry at the same place. Names that the ES headers lack are written as their numbers.
const GLenum kEnabledCapTable[gl::kEnabledCapCount] = {
    GL_BLEND, 0x0BF2 /* GL_COLOR_LOGIC_OP */, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS,
    0x864F /* GL_DEPTH_CLAMP */, GL_DEPTH_TEST, GL_DITHER, 0x8DB9 /* GL_FRAMEBUFFER_SRGB */, 0x0B20 /* GL_LINE_SMOOTH */,
    0x809D /* GL_MULTISAMPLE */, GL_POLYGON_OFFSET_FILL, 0x2A02 /* GL_POLYGON_OFFSET_LINE */,
    0x2A01 /* GL_POLYGON_OFFSET_POINT */, 0x0B41 /* GL_POLYGON_SMOOTH */, 0x8F9D /* GL_PRIMITIVE_RESTART */,
    GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE,
    0x809F /* GL_SAMPLE_ALPHA_TO_ONE */, GL_SAMPLE_COVERAGE, GL_SAMPLE_SHADING, GL_SAMPLE_MASK, GL_SCISSOR_TEST,
    GL_STENCIL_TEST, 0x884F /* GL_TEXTURE_CUBE_MAP_SEAMLESS */, 0x8642 /* GL_PROGRAM_POINT_SIZE */};

// Indexed by gl::BufferTarget in enum order. Targets below kBufferTargetSingleCount also have a
// slot in m_BufferBindings.
const GLenum kBufferTargetTable[gl::kBufferTargetCount] = {
    GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER, GL_PIXEL_PACK_BUFFER,
    GL_PIXEL_UNPACK_BUFFER, GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, 0x80EE /* GL_PARAMETER_BUFFER_ARB */,
    0x9192 /* GL_QUERY_BUFFER */, GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER,
    GL_ATOMIC_COUNTER_BUFFER};

// Ask for an extension's name only while the member is still empty; a null answer changes nothing.
template <typename T>
void FillFromExtension(T& member, const char* name)
{
    // This early return makes the order of the calls in Load a priority list: a core function
    // beats an extension's, and the first extension beats later ones.
    if (member)
        return;
    if (void* p = gles::GetProcAddress(name))
        member = reinterpret_cast<T>(p);
}
}

namespace gles
{
void* GetProcAddress_core(const char* name)
{
    // Core functions come from the library itself, because eglGetProcAddress is not bound to know
    // them on every EGL implementation. An override takes over completely, so a null answer from
    // it is final.
    if (s_CoreOverride)
        return s_CoreOverride(name);
    if (!s_GLESLibrary)
        s_GLESLibrary = dlopen("libGLESv2.so", RTLD_NOW);
    return dlsym(s_GLESLibrary, name);
}

void* GetProcAddress(const char* name)
{
    if (s_ExtOverride)
        return s_ExtOverride(name);
    // EGL may return a non-null pointer even for a function the driver does not support. A result
    // can be trusted only after QueryExtension has confirmed the extension, as Load does.
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void SetProcAddressOverride(gl::ProcAddressFunc core, gl::ProcAddressFunc ext)
{
    // Has to be set before Load to matter, since Load stores the pointers it finds. Passing null
    // restores the normal lookup.
    s_CoreOverride = core;
    s_ExtOverride = ext;
}
}

void* gl::GetCurrentContext()
{
    // The answer is for the calling thread; it is null when no context is current there.
    return eglGetCurrentContext();
}

// DebugGLES gets a reference to this object while it is still being built, before any entry point
// is loaded. Both helpers belong to this object and are deleted in the destructor.
ApiGLES::ApiGLES() : m_Debug(OSTRA_NEW(DebugGLES, kMemGfxDevice)(*this)), m_Translate(OSTRA_NEW(TranslateGLES, kMemGfxDevice)())
{
    for (int i = 0; i < kMaxTextureUnits; ++i)
        m_TextureDims[i] = kTexDim2D;
    // Context and thread are noted here and again in Init or Invalidate, so the object can be made
    // before its final context is current.
    m_Context = gl::GetCurrentContext();
    m_Thread = Thread::GetCurrentThreadID();
    // With this command-line switch QueryExtension answers false for every name, so Load takes
    // nothing from extensions.
    m_NoExtensions = HasARGV("no-extensions");
}

ApiGLES::~ApiGLES()
{
    OSTRA_DELETE(m_Debug, kMemGfxDevice);
    // The globals are cleared only if they still point at this instance, so destroying an old one
    // does not disturb its successor. The comparison comes before the delete, while the pointer is
    // still valid.
    if (g_TranslateGLES == m_Translate)
        g_TranslateGLES = nullptr;
    OSTRA_DELETE(m_Translate, kMemGfxDevice);
    if (gGL == this)
        gGL = nullptr;
}

void ApiGLES::Load(GfxDeviceLevelGL level)
{
// The member has the same name as the GL function, so one macro supplies both the assignment and
// the lookup string. A function that is not found leaves its member null.
#define OSTRA_GL_LOAD(name) name = reinterpret_cast<decltype(name)>(gles::GetProcAddress_core(#name));
    OSTRA_GLES2_ENTRY_POINTS(OSTRA_GL_LOAD)
    OSTRA_GL_LOAD(glIsEnabled) // the ES 2.0 list asks for it twice; the answer is the same
    if (IsGfxLevelES3(level))
    {
        // Loading the ES 3 names also decides what the extensions may add below, as
        // FillFromExtension touches empty members only.
        OSTRA_GLES3_ENTRY_POINTS(OSTRA_GL_LOAD)
    }
    // Reached only when the capabilities report compute, indirect draws and program resources,
    // which ES 3.1 has under these names.
    if (level == kGfxLevelES31 || level == kGfxLevelES31AEP)
    {
        OSTRA_GLES31_ENTRY_POINTS(OSTRA_GL_LOAD)
    }

    // Desktop contexts have the ES 3.x names too, and the names no extension step fills.
    if (IsGfxLevelCore(level))
    {
        OSTRA_GLES3_ENTRY_POINTS(OSTRA_GL_LOAD)
        OSTRA_GLES31_ENTRY_POINTS(OSTRA_GL_LOAD)
        glPolygonMode = reinterpret_cast<GLPolygonModeFunc>(gles::GetProcAddress_core("glPolygonMode"));
        // The depth clear with a double exists on desktop GL only; Clear picks between it and
        // glClearDepthf.
        glClearDepth = reinterpret_cast<GLClearDepthFunc>(gles::GetProcAddress_core("glClearDepth"));
        glVertexAttribLPointer = reinterpret_cast<GLVertexAttribLPointerFunc>(gles::GetProcAddress_core("glVertexAttribLPointer"));
        glClearBufferData = reinterpret_cast<GLClearBufferDataFunc>(gles::GetProcAddress_core("glClearBufferData"));
        glClearBufferSubData = reinterpret_cast<GLClearBufferSubDataFunc>(gles::GetProcAddress_core("glClearBufferSubData"));
        glMapBuffer = reinterpret_cast<GLMapBufferFunc>(gles::GetProcAddress_core("glMapBuffer"));
    }
#undef OSTRA_GL_LOAD

    // Must be set before the first QueryExtension below, which uses m_Level to choose how the
    // extension list is read. glGetString, glGetStringi and glGetIntegerv have to be loaded by
    // then for the same reason.
    m_Level = level;
    const bool es2 = level == kGfxLevelES2;
    // 1
    if (QueryExtension("GL_EXT_buffer_storage") || QueryExtension("GL_ARB_buffer_storage"))
    {
        // The unsuffixed name is tried first and the EXT name only if that gave nothing, which
        // covers both the desktop and the ES extension.
        FillFromExtension(glBufferStorage, "glBufferStorage");
        FillFromExtension(glBufferStorage, "glBufferStorageEXT");
    }
    // 2: the extension's renderbuffer entry point wins over the core one, as it pairs with
    // glFramebufferTexture2DMultisampleEXT.
    if (QueryExtension("GL_EXT_multisampled_render_to_texture"))
    {
        // A direct assignment, unlike the other steps: FillFromExtension would keep the core
        // function on ES 3. A null lookup still leaves the earlier pointer in place.
        if (void* p = gles::GetProcAddress("glRenderbufferStorageMultisampleEXT"))
            glRenderbufferStorageMultisample = reinterpret_cast<decltype(glRenderbufferStorageMultisample)>(p);
        FillFromExtension(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    }
    // 3-5
    if (QueryExtension("GL_IMG_multisampled_render_to_texture"))
    {
        // Takes effect only where neither core nor the EXT version above supplied the function.
        FillFromExtension(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
        FillFromExtension(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    }
    if (QueryExtension("GL_APPLE_framebuffer_multisample"))
    {
        FillFromExtension(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
        // This extension resolves through a call of its own, which has no core counterpart and so
        // keeps the suffix in the member's name.
        FillFromExtension(glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    }
    // Multisampled renderbuffers on ES 2.0 need a blit to be resolved, so both extensions are
    // required together. ES 3 has the function in core.
    if (es2 && QueryExtension("GL_NV_framebuffer_multisample") && QueryExtension("GL_NV_framebuffer_blit"))
        FillFromExtension(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
    // 6-9: debug output, markers and labels.
    if (QueryExtension("GL_KHR_debug"))
    {
        // GL_KHR_debug names its functions with the KHR suffix on ES and without it on desktop GL,
        // so the level decides which string is looked up.
        const bool es = IsGfxLevelES(level);
        FillFromExtension(glDebugMessageControl, es ? "glDebugMessageControlKHR" : "glDebugMessageControl");
        FillFromExtension(glDebugMessageCallback, es ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback");
        FillFromExtension(glDebugMessageInsert, es ? "glDebugMessageInsertKHR" : "glDebugMessageInsert");
        FillFromExtension(glObjectLabel, es ? "glObjectLabelKHR" : "glObjectLabel");
        FillFromExtension(glGetObjectLabel, es ? "glGetObjectLabelKHR" : "glGetObjectLabel");
        FillFromExtension(glPushDebugGroup, es ? "glPushDebugGroupKHR" : "glPushDebugGroup");
        FillFromExtension(glPopDebugGroup, es ? "glPopDebugGroupKHR" : "glPopDebugGroup");
    }
    // Consulted only if GL_KHR_debug left one of the two main functions empty. It offers messages
    // but no labels or groups.
    if ((!glDebugMessageControl || !glDebugMessageCallback) && QueryExtension("GL_ARB_debug_output"))
    {
        FillFromExtension(glDebugMessageControl, "glDebugMessageControlARB");
        FillFromExtension(glDebugMessageCallback, "glDebugMessageCallbackARB");
        FillFromExtension(glDebugMessageInsert, "glDebugMessageInsertARB");
    }
    if (QueryExtension("GL_EXT_debug_marker"))
    {
        FillFromExtension(glPushGroupMarker, "glPushGroupMarkerEXT");
        FillFromExtension(glPopGroupMarker, "glPopGroupMarkerEXT");
    }
    if (QueryExtension("GL_EXT_debug_label"))
    {
        FillFromExtension(glLabelObjectEXT, "glLabelObjectEXT");
        FillFromExtension(glGetObjectLabelEXT, "glGetObjectLabelEXT");
    }
    // 10-11: timer queries.
    if (QueryExtension("GL_EXT_disjoint_timer_query"))
    {
        // Only creation, deletion and the 64-bit result are taken here; on ES 3 the first two are
        // already filled from core.
        FillFromExtension(glGenQueries, "glGenQueriesEXT");
        FillFromExtension(glDeleteQueries, "glDeleteQueriesEXT");
        FillFromExtension(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    }
    if (QueryExtension("GL_NV_timer_query"))
    {
        // Fills whatever the previous extension left empty. Here begin and end are taken too, and
        // the result function carries the NV suffix while the others carry EXT.
        FillFromExtension(glGenQueries, "glGenQueriesEXT");
        FillFromExtension(glDeleteQueries, "glDeleteQueriesEXT");
        FillFromExtension(glBeginQuery, "glBeginQueryEXT");
        FillFromExtension(glEndQuery, "glEndQueryEXT");
        FillFromExtension(glGetQueryObjectui64v, "glGetQueryObjectui64vNV");
    }
    // 12: ES 2.0 only.
    if (es2)
    {
        if (QueryExtension("GL_OES_texture_3D"))
        {
            // These calls are core from ES 3 on, which is why the whole block is limited to ES
            // 2.0.
            FillFromExtension(glTexImage3D, "glTexImage3DOES");
            FillFromExtension(glTexSubImage3D, "glTexSubImage3DOES");
        }
        if (QueryExtension("GL_OES_vertex_array_object"))
        {
            // glIsVertexArray is deliberately not taken from the extension.
            FillFromExtension(glBindVertexArray, "glBindVertexArrayOES");
            FillFromExtension(glDeleteVertexArrays, "glDeleteVertexArraysOES");
            FillFromExtension(glGenVertexArrays, "glGenVertexArraysOES");
        }
        // The two extensions are alternatives: the NV one is asked for only if EXT is not
        // reported.
        if (QueryExtension("GL_EXT_draw_buffers"))
            FillFromExtension(glDrawBuffers, "glDrawBuffersEXT");
        else if (QueryExtension("GL_NV_draw_buffers"))
            FillFromExtension(glDrawBuffers, "glDrawBuffersNV");
        if (QueryExtension("GL_NV_read_buffer"))
            FillFromExtension(glReadBuffer, "glReadBufferNV");
        if (QueryExtension("GL_NV_framebuffer_blit"))
            FillFromExtension(glBlitFramebuffer, "glBlitFramebufferNV");
        // The discard call takes the same arguments as glInvalidateFramebuffer, a target, a count
        // and a list of attachments, so it can stand in for it.
        if (QueryExtension("GL_EXT_discard_framebuffer"))
            FillFromExtension(glInvalidateFramebuffer, "glDiscardFramebufferEXT");
        if (QueryExtension("GL_EXT_map_buffer_range"))
        {
            // Mapping and unmapping must both be found for callers to use them, so the unmap
            // function is looked up under the OES name first and then under EXT.
            FillFromExtension(glMapBufferRange, "glMapBufferRangeEXT");
            FillFromExtension(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
            FillFromExtension(glUnmapBuffer, "glUnmapBufferOES");
            FillFromExtension(glUnmapBuffer, "glUnmapBufferEXT");
        }
        // The extension is named "GL_OES_mapbuffer"; the other spelling is accepted too.
        if (QueryExtension("GL_OES_mapbuffer") || QueryExtension("GL_OES_map_buffer"))
        {
            FillFromExtension(glMapBuffer, "glMapBufferOES");
            FillFromExtension(glUnmapBuffer, "glUnmapBufferOES");
        }
        if (QueryExtension("GL_OES_get_program_binary"))
        {
            FillFromExtension(glGetProgramBinary, "glGetProgramBinaryOES");
            FillFromExtension(glProgramBinary, "glProgramBinaryOES");
        }
    }
    // 13: ES levels only.
    if (!IsGfxLevelES(level))
        return;
    // In this part OES is preferred to EXT where both exist, and the else keeps all functions of a
    // feature from the same extension.
    if (QueryExtension("GL_OES_copy_image"))
        FillFromExtension(glCopyImageSubData, "glCopyImageSubDataOES");
    else if (QueryExtension("GL_EXT_copy_image"))
        FillFromExtension(glCopyImageSubData, "glCopyImageSubDataEXT");
    // On these levels the members may already be set from core, in which case the lookups change
    // nothing.
    if (QueryExtension("GL_OES_tessellation_shader"))
    {
        FillFromExtension(glPatchParameteri, "glPatchParameteriOES");
        FillFromExtension(glPatchParameterfv, "glPatchParameterfvOES");
    }
    else if (QueryExtension("GL_EXT_tessellation_shader"))
    {
        FillFromExtension(glPatchParameteri, "glPatchParameteriEXT");
        FillFromExtension(glPatchParameterfv, "glPatchParameterfvEXT");
    }
    if (QueryExtension("GL_OES_draw_elements_base_vertex"))
    {
        FillFromExtension(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        FillFromExtension(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (QueryExtension("GL_EXT_draw_elements_base_vertex"))
    {
        FillFromExtension(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        FillFromExtension(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (QueryExtension("GL_ARB_sparse_texture"))
        FillFromExtension(glTexPageCommitment, "glTexPageCommitmentARB");
    else if (QueryExtension("GL_EXT_sparse_texture"))
        FillFromExtension(glTexPageCommitment, "glTexPageCommitmentEXT");
    if (QueryExtension("GL_EXT_texture_storage"))
    {
        // Gives ES 2.0 immutable texture storage; ES 3 has both functions in core and keeps those.
        FillFromExtension(glTexStorage2D, "glTexStorage2DEXT");
        FillFromExtension(glTexStorage3D, "glTexStorage3DEXT");
    }
    // The barrier is needed between overlapping draws that use the advanced blend equations,
    // unless the driver offers their coherent form.
    if (QueryExtension("GL_KHR_blend_equation_advanced"))
        FillFromExtension(glBlendBarrier, "glBlendBarrierKHR");
    else if (QueryExtension("GL_NV_blend_equation_advanced"))
        FillFromExtension(glBlendBarrier, "glBlendBarrierNV");
    // ES 3.x has no core glMapBuffer; the OES extension supplies it.
    if (!es2 && QueryExtension("GL_OES_mapbuffer"))
        FillFromExtension(glMapBuffer, "glMapBufferOES");
    // Program binaries at ES 2.0 come from the extension (the shader binary cache uses them).
    if (level == kGfxLevelES2 && QueryExtension("GL_OES_get_program_binary"))
    {
        FillFromExtension(glGetProgramBinary, "glGetProgramBinaryOES");
        FillFromExtension(glProgramBinary, "glProgramBinaryOES");
    }
}

void ApiGLES::Init(GfxDeviceLevelGL& level)
{
    // The context must be current on this thread, because loading and the capability checks below
    // call GL.
    m_Context = gl::GetCurrentContext();
    gGL = this;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The level is published before the capabilities are worked out and may still be changed by
    // InitCaps, which is why m_Level is assigned again after it.
    caps.gles.deviceLevel = level;
    Load(level);
    gles::InitCaps(this, &caps, level);
    m_Level = level;
    // GL resolves implicitly only into textures attached multisampled; without that entry point the
    // resolves stay the device's own.
    if (caps.hasMultiSampleAutoResolve && !glFramebufferTexture2DMultisample)
        caps.hasMultiSampleAutoResolve = false;
    // Texture copies run through the entry point found at this level: without one, none is offered.
    if (caps.gles.hasCopyImage && !gles::CanCopyTextureImages(*this))
    {
        caps.gles.hasCopyImage = false;
        caps.copyTextureSupport = 0;
    }
    // The tables follow the lowered level; the render-texture format probes use them.
    m_Translate->Init(caps, level, this);
    // The global is set before the format probes, which translate formats through these tables.
    g_TranslateGLES = m_Translate;
    gles::InitRenderTextureFormatSupport(this, &caps);
}

// No range check: the argument must be a real enumerator below the count, as it indexes the table
// directly.
GLenum ApiGLES::TranslateCap(gl::EnabledCap cap) { return kEnabledCapTable[cap]; }
GLenum ApiGLES::TranslateBufferTarget(gl::BufferTarget target) { return kBufferTargetTable[target]; }

GLenum ApiGLES::TranslateTextureDimension(TextureDimension dim)
{
    switch (dim)
    {
    case kTexDim3D: return GL_TEXTURE_3D;
    case kTexDimCUBE: return GL_TEXTURE_CUBE_MAP;
    case kTexDim2DArray: return GL_TEXTURE_2D_ARRAY;
    // Any other dimension is treated as a plain 2D texture, which is also what the constructor and
    // InvalidateWith assume for each unit.
    default: return GL_TEXTURE_2D;
    }
}

GLenum ApiGLES::TranslatePrimitive(GfxPrimitiveType type)
{
    switch (type)
    {
    case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPrimitiveLines: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitivePoints: return GL_POINTS;
    default: return GL_TRIANGLES;
    }
}

void ApiGLES::BindProgramGL(uint32_t program, bool hasPatches)
{
    // Records and binds without comparing, so it is the part to use once a change is known to be
    // needed. The patch flag is kept beside the program because it belongs to that program and
    // must change with it.
    m_Program = program;
    m_ProgramHasPatches = hasPatches;
    if (glUseProgram)
        glUseProgram(program);
}

void ApiGLES::BindFramebuffer(gl::FramebufferTarget target, gl::FramebufferHandle fb)
{
    // This test does not look at m_CacheValid. InvalidateWith therefore has to store an invalid
    // handle first to force a bind.
    if (m_Framebuffers[target] == fb)
        return;
    GLenum glTarget;
    if (!GetGraphicsCaps().gles.hasReadDrawFramebuffer)
    {
        glTarget = GL_FRAMEBUFFER;
        // With one shared binding point a bind changes reading and drawing alike, so both slots
        // are updated. After binding 5 for drawing, a bind of 5 for reading finds its slot equal
        // and returns.
        m_Framebuffers[0] = m_Framebuffers[1] = fb;
    }
    else
    {
        glTarget = target == gl::kDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER;
        m_Framebuffers[target] = fb;
    }
    if (glBindFramebuffer)
        glBindFramebuffer(glTarget, fb.name);
}

void ApiGLES::ActiveTextureUnitGL(uint32_t unit)
{
    // Later BindTextureGL calls go to this unit, so the record has to match what GL has active.
    m_ActiveUnit = (int)unit;
    if (glActiveTexture)
        glActiveTexture(GL_TEXTURE0 + unit);
}

void ApiGLES::BindTextureGL(uint32_t texture, TextureDimension dim)
{
    const int unit = m_ActiveUnit;
    // The active unit is -1 until one is chosen, and the guard also keeps the index inside the
    // arrays. Nothing is bound in that case.
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    m_Textures[unit] = texture;
    // The dimension is stored with the name because GL keeps a separate binding for each texture
    // target of a unit.
    m_TextureDims[unit] = dim;
    if (glBindTexture)
        glBindTexture(TranslateTextureDimension(dim), texture);
}

void ApiGLES::BindSampler(int unit, uint32_t sampler)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    if (m_CacheValid && m_Samplers[unit] == sampler)
        return;
    m_Samplers[unit] = sampler;
    // Takes the plain unit number, not GL_TEXTURE0 plus the number, and does not depend on the
    // active unit.
    if (glBindSampler)
        glBindSampler((GLuint)unit, sampler);
}

namespace
{
gl::BufferTarget EffectiveBufferTarget(gl::BufferTarget requested)
{
    // Uploads and maps work through any binding point, so the target is free to choose. The
    // copy-write point is preferred because draws do not read it; the array buffer point is the
    // fallback where copy buffers are missing.
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    if (caps.useRequestedBufferTarget)
        return requested;
    return caps.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
}
}

GLenum ApiGLES::BindMemoryBuffer(uint32_t buffer, gl::BufferTarget target)
{
    // The caller must use the returned target for its next GL call, not the one it asked for. A
    // request for a uniform buffer, with copy buffers and no useRequestedBufferTarget, binds to
    // GL_COPY_WRITE_BUFFER and returns that.
    const gl::BufferTarget effective = EffectiveBufferTarget(target);
    const GLenum glTarget = kBufferTargetTable[effective];
    // Targets from kBufferTargetSingleCount on have no slot in this cache, so their binds are
    // issued every time.
    if (effective < gl::kBufferTargetSingleCount)
    {
        if (m_CacheValid && m_BufferBindings[effective] == buffer)
            return glTarget;
        m_BufferBindings[effective] = buffer;
    }
    if (glBindBuffer)
        glBindBuffer(glTarget, buffer);
    return glTarget;
}

void ApiGLES::UnbindMemoryBuffer(gl::BufferTarget target)
{
    // The target goes through the same mapping as in BindMemoryBuffer, so passing the same request
    // releases the point that was really used, as long as the capabilities have not changed in
    // between.
    const gl::BufferTarget effective = EffectiveBufferTarget(target);
    if (effective < gl::kBufferTargetSingleCount)
        m_BufferBindings[effective] = 0;
    if (glBindBuffer)
        glBindBuffer(kBufferTargetTable[effective], 0);
}

void ApiGLES::BindElementArrayBuffer(uint32_t buffer)
{
    // An unchanged binding also skips the dirty flags below, so the vertex input is set up again
    // only when the index buffer really changes.
    if (m_CacheValid && m_BufferBindings[gl::kElementArrayBuffer] == buffer)
        return;
    m_BufferBindings[gl::kElementArrayBuffer] = buffer;
    if (glBindBuffer)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    // The vertex input of the next draw must be set up again.
    if (g_DeviceStateGLES)
        g_DeviceStateGLES->vertexInputDirtyFlags |= 7;
}

void ApiGLES::BindArrayBufferGL(uint32_t buffer)
{
    // Issues the bind without comparing. The slot is shared with BindMemoryBuffer, which may
    // itself use the array buffer point, so both must keep it current.
    m_BufferBindings[gl::kArrayBuffer] = buffer;
    if (glBindBuffer)
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

namespace
{
// The single-binding targets other than the element and array buffers.
void BindSingleBuffer(ApiGLES& api, bool cacheValid, uint32_t* cache, gl::BufferTarget target, uint32_t buffer)
{
    // The cache and its valid flag arrive as arguments, since a free function cannot reach the
    // members. While the flag is false the bind is issued whatever the slot holds.
    if (cacheValid && cache[target] == buffer)
        return;
    cache[target] = buffer;
    if (api.glBindBuffer)
        api.glBindBuffer(ApiGLES::TranslateBufferTarget(target), buffer);
}
}

void ApiGLES::BindReadBuffer(uint32_t buffer) { BindSingleBuffer(*this, m_CacheValid, m_BufferBindings, gl::kCopyReadBuffer, buffer); }
void ApiGLES::BindDrawIndirectBuffer(uint32_t buffer) { BindSingleBuffer(*this, m_CacheValid, m_BufferBindings, gl::kDrawIndirectBuffer, buffer); }
void ApiGLES::BindDispatchIndirectBuffer(uint32_t buffer)
{
    BindSingleBuffer(*this, m_CacheValid, m_BufferBindings, gl::kDispatchIndirectBuffer, buffer);
}

void ApiGLES::BindIndexedBuffer(GLenum target, uint32_t* cache, uint32_t capacity, uint32_t index, uint32_t buffer)
{
    // Indices beyond the cache are ignored, so a larger limit reported by the driver is not usable
    // without enlarging the array.
    if (index >= capacity)
        return;
    if (m_CacheValid && cache[index] == buffer)
        return;
    cache[index] = buffer;
    // The whole buffer is bound, from offset 0; there is no way here to bind a range.
    if (glBindBufferBase)
        glBindBufferBase(target, index, buffer);
}

void ApiGLES::BindUniformBuffer(uint32_t index, uint32_t buffer)
{
    BindIndexedBuffer(GL_UNIFORM_BUFFER, m_UniformBufferBindings, kMaxUniformBufferBindings, index, buffer);
}
void ApiGLES::BindTransformFeedbackBuffer(uint32_t index, uint32_t buffer)
{
    BindIndexedBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, m_TransformFeedbackBufferBindings, kMaxTransformFeedbackBufferBindings, index, buffer);
}
void ApiGLES::BindShaderStorageBuffer(uint32_t index, uint32_t buffer)
{
    BindIndexedBuffer(GL_SHADER_STORAGE_BUFFER, m_ShaderStorageBufferBindings, kMaxShaderStorageBufferBindings, index, buffer);
}
void ApiGLES::BindAtomicCounterBuffer(uint32_t index, uint32_t buffer)
{
    BindIndexedBuffer(GL_ATOMIC_COUNTER_BUFFER, m_AtomicCounterBufferBindings, kMaxAtomicCounterBufferBindings, index, buffer);
}

bool ApiGLES::IsVertexArray(gl::VertexArrayHandle vertexArray) const
{
    // GL calls a name a vertex array only after it has been bound once, so a freshly generated one
    // gives false. So does a context without the function.
    return glIsVertexArray && glIsVertexArray(vertexArray.name) == GL_TRUE;
}

namespace
{
// GL types of the vertex channel formats, and their codes in the packed attribute byte.
const GLenum kVertexTypeGL[5] = {GL_FLOAT, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
// The codes are multiples of 16, which leaves the low four bits of the packed byte for the
// attribute kind and the component count.
const uint8_t kVertexTypeCode[5] = {0, 16, 48, 32, 64};
}

void ApiGLES::EnableVertexArrayAttrib(uint32_t index, uint32_t buffer, gl::VertexArrayAttribKind kind, int size,
                                      VertexChannelFormat format, int stride, const void* pointer)
{
    // Bad input is dropped before anything changes. The format limit of 4 is the last index of the
    // two tables above.
    if (index >= (uint32_t)kMaxVertexAttribs || size < 1 || size > 4 || (int)format < 0 || (int)format > 4)
        return;
    const uint32_t bit = 1u << index;
    // Enabling and pointer setup are tracked apart: an attribute that was disabled and comes back
    // with the same pointer needs only the enable.
    if (!m_CacheValid || !(m_EnabledAttribs & bit))
    {
        if (glEnableVertexAttribArray)
            glEnableVertexAttribArray(index);
        // The stamp moves with each change to the vertex input, so a stamp saved earlier shows by
        // comparison whether anything changed since.
        ++m_VertexInputStamp;
    }
    m_EnabledAttribs |= bit;

    VertexArray record;
    record.pointer = pointer;
    record.stride = stride;
    record.buffer = buffer;
    // Three half-float components give 4 * 2 + 16 = 24 plus the kind; four 32-bit unsigned ones
    // give 12 + 64 = 76 plus the kind. As long as the kind stays below 4, the three parts do not
    // overlap and different layouts get different bytes.
    record.packed = (uint8_t)((int)kind + 4 * (size - 1) + kVertexTypeCode[format]);
    // On a match the method returns before BindArrayBuffer, so callers must not expect this buffer
    // to be the bound array buffer afterwards.
    if (m_CacheValid && m_VertexArrays[index] == record)
        return;
    m_VertexArrays[index] = record;
    ++m_VertexInputStamp;
    // GL takes the attribute's buffer from the array buffer binding at the moment the pointer is
    // set, so this bind has to come first. The pointer is then an offset into that buffer.
    BindArrayBuffer(buffer);
    const GLenum type = kVertexTypeGL[format];
    switch (kind)
    {
    // Integer attributes reach the shader unconverted, so they need their own call. The float call
    // below converts: an unsigned byte of 255 becomes 1.0 if normalized and 255.0 if not.
    case gl::kVertexArrayAttribInteger:
        if (glVertexAttribIPointer)
            glVertexAttribIPointer(index, size, type, stride, pointer);
        break;
    case gl::kVertexArrayAttribDouble:
        if (glVertexAttribLPointer)
            glVertexAttribLPointer(index, size, type, stride, pointer);
        break;
    case gl::kVertexArrayAttribFloat:
    case gl::kVertexArrayAttribNormalized:
        if (glVertexAttribPointer)
            glVertexAttribPointer(index, size, type, kind == gl::kVertexArrayAttribNormalized ? GL_TRUE : GL_FALSE, stride, pointer);
        break;
    default: break;
    }
}

void ApiGLES::SetPatchVertices(int count)
{
    // InvalidateWith stores an invalid count and issues no call, so the first real count after it
    // differs and goes to GL.
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    if (glPatchParameteri)
        glPatchParameteri(GL_PATCH_VERTICES, count);
}

void ApiGLES::SetPolygonMode(bool wireframe)
{
    // Tested before the cache, so on contexts without polygon modes the recorded mode stays as it
    // was.
    if (!GetGraphicsCaps().gles.hasPolygonMode)
        return;
    if (m_CacheValid && m_PolygonMode == wireframe)
        return;
    m_PolygonMode = wireframe;
    // The fill offset does not act on polygons drawn as lines, so wireframe drawing needs the line
    // offset switched on with it.
    if (wireframe)
        Enable(gl::kPolygonOffsetLine);
    else
        Disable(gl::kPolygonOffsetLine);
    if (glPolygonMode)
        glPolygonMode(GL_FRONT_AND_BACK, wireframe ? 0x1B01 /* GL_LINE */ : 0x1B02 /* GL_FILL */);
}

void ApiGLES::BindVertexArray(uint32_t vertexArray)
{
    if (m_CacheValid && m_VertexArray == vertexArray)
        return;
    m_VertexArray = vertexArray;
    // Attribute pointers and enables belong to the vertex array object, so another one means
    // another vertex input.
    ++m_VertexInputStamp;
    if (glBindVertexArray)
        glBindVertexArray(vertexArray);
}

void ApiGLES::EnableGL(gl::EnabledCap cap)
{
    // The shift is done in 64 bits to match the mask, so enumerators of 32 and above would still
    // work.
    const uint64_t bit = uint64_t(1) << cap;
    m_EnabledCaps |= bit;
    if (glEnable)
        glEnable(kEnabledCapTable[cap]);
}

void ApiGLES::DisableGL(gl::EnabledCap cap)
{
    const uint64_t bit = uint64_t(1) << cap;
    m_EnabledCaps &= ~bit;
    if (glDisable)
        glDisable(kEnabledCapTable[cap]);
}

void ApiGLES::SetCullModeGL(CullMode mode)
{
    m_CullMode = mode;
    // 0 turns culling off, 1 culls front faces and 2 culls back faces. Other values are recorded
    // but leave GL as it is.
    if (mode == 0)
        Disable(gl::kCullFace);
    else if (mode == 1 || mode == 2)
    {
        // The face is chosen before culling is enabled, so the old face is not in force in
        // between.
        if (glCullFace)
            glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(gl::kCullFace);
    }
}

namespace
{
// Compare 0 (an unset function) passes every fragment, as the translation table says.
GLenum CompareGL(uint8_t f) { return f < 9 ? TranslateGLES::Func(f) : GL_ALWAYS; }
// Values outside the eight operations are kept away from the translation table and leave the
// stencil buffer unchanged.
GLenum StencilOpGL(uint8_t op) { return op < 8 ? TranslateGLES::StencilOperation(op) : GL_KEEP; }
}

void ApiGLES::BindStencilState(const GfxStencilState* state, int reference)
{
    // States are compared by address, not by content, so a state must not be edited in place while
    // it is bound. A new reference value alone is enough to set everything again.
    if (m_StencilState == state && m_StencilRef == reference)
        return;
    m_StencilState = state;
    m_StencilRef = reference;
    // A null state is recorded but leaves GL's stencil settings as they were. The next real state
    // has another address and so is applied in full.
    if (!state)
        return;
    if (state->stencilEnable)
        Enable(gl::kStencilTest);
    else
        Disable(gl::kStencilTest);
    // The enable bit above is set even if these functions are missing; the rest needs all three.
    if (!glStencilFuncSeparate || !glStencilOpSeparate || !glStencilMask)
        return;
    glStencilFuncSeparate(GL_FRONT, CompareGL(state->stencilFuncFront), reference, state->readMask);
    glStencilOpSeparate(GL_FRONT, StencilOpGL(state->stencilFailOpFront), StencilOpGL(state->stencilZFailOpFront),
                        StencilOpGL(state->stencilPassOpFront));
    glStencilFuncSeparate(GL_BACK, CompareGL(state->stencilFuncBack), reference, state->readMask);
    glStencilOpSeparate(GL_BACK, StencilOpGL(state->stencilFailOpBack), StencilOpGL(state->stencilZFailOpBack),
                        StencilOpGL(state->stencilPassOpBack));
    // Sets the write mask for both faces. It also limits later stencil clears, as glClear obeys
    // this mask.
    glStencilMask(state->writeMask);
}

void ApiGLES::DisableVertexArrayAttrib(uint32_t index)
{
    // The enabled attributes live in a 32-bit mask, and a shift by 32 or more is undefined.
    if (index >= 32)
        return;
    const uint32_t bit = 1u << index;
    if (m_CacheValid && !(m_EnabledAttribs & bit))
        return;
    m_EnabledAttribs &= ~bit;
    ++m_VertexInputStamp;
    if (glDisableVertexAttribArray)
        glDisableVertexAttribArray(index);
}

void ApiGLES::ForgetVertexAttribsOfBuffer(uint32_t buffer)
{
    // To be called when a buffer is deleted: GL may hand out the same name again, and an old
    // record would then make a new buffer look already set up.
    for (VertexArray& record : m_VertexArrays)
        if (record.buffer == buffer)
        {
            record = VertexArray();
            // An empty record never equals a set one: the next set issues its pointer again.
            record.stride = -1;
            ++m_VertexInputStamp;
        }
}

void ApiGLES::DrawArrays(GfxPrimitiveType type, uint32_t first, uint32_t count, uint32_t instanceCount)
{
    const GLenum mode = DrawMode(type);
    // Counts of 0 and 1 both take the plain draw, so contexts without instancing handle the usual
    // case.
    if (instanceCount > 1 && GetGraphicsCaps().gles.hasInstancing && glDrawArraysInstanced)
        glDrawArraysInstanced(mode, first, count, instanceCount);
    else if (glDrawArrays)
        glDrawArrays(mode, first, count);
}

void ApiGLES::DrawElements(GfxPrimitiveType type, const void* indices, uint32_t count, uint32_t baseVertex, uint32_t instanceCount)
{
    // Indices are 16 bits wide in each branch. With an element buffer bound, the indices argument
    // is a byte offset into it, not an address.
    const GLenum mode = DrawMode(type);
    // The plain draw (one instance, no base vertex) needs no capability.
    if (baseVertex != 0 || instanceCount > 1)
    {
        const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
        const bool instanced = instanceCount > 1 && caps.hasInstancing;
        // The base vertex is added to each index by GL: with a base of 100, index 3 fetches vertex
        // 103. With 4 instances and both capabilities the combined call is used.
        if (baseVertex != 0 && caps.hasDrawBaseVertex)
        {
            if (instanced && glDrawElementsInstancedBaseVertex)
                glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, instanceCount, baseVertex);
            else if (glDrawElementsBaseVertex)
                glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
            return;
        }
        // Without base-vertex draws the base vertex is dropped.
        if (instanced && glDrawElementsInstanced)
        {
            glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instanceCount);
            return;
        }
    }
    if (glDrawElements)
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

void ApiGLES::DrawCapture(GfxPrimitiveType type, uint32_t count)
{
    // Transform feedback accepts only points, lines and triangles as its mode, so strips are not
    // valid here. The output buffers must be bound through BindTransformFeedbackBuffer before, as
    // they cannot change during capture.
    if (glBeginTransformFeedback)
        glBeginTransformFeedback(TranslatePrimitive(type));
    DrawArrays(type, 0, count, 1);
    if (glEndTransformFeedback)
        glEndTransformFeedback();
}

void ApiGLES::DrawIndirect(GfxPrimitiveType type, uint32_t offset)
{
    const GLenum mode = DrawMode(type);
    // The draw's arguments are read from the buffer bound by BindDrawIndirectBuffer, so that call
    // comes first. The cast turns the byte offset into the pointer type GL expects.
    if (glDrawArraysIndirect)
        glDrawArraysIndirect(mode, reinterpret_cast<const void*>((uintptr_t)offset));
}

void ApiGLES::Dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    if (glDispatchCompute)
        glDispatchCompute(x, y, z);
}

void ApiGLES::DispatchIndirect(uint32_t offset)
{
    // Reads the three group counts at this offset of the buffer bound by
    // BindDispatchIndirectBuffer.
    if (glDispatchComputeIndirect)
        glDispatchComputeIndirect((GLintptr)offset);
}

void ApiGLES::Clear(uint32_t mask, const ColorRGBAf& color, bool alphaOnly, float depth, int stencil)
{
    // An empty mask returns before the clear values or the colour mask are touched.
    if (mask == 0 || !glClear)
        return;
    // glClear obeys the colour mask, so masking out red, green and blue lets just the alpha
    // channel be written. The clear also obeys the depth mask and the scissor, which the caller
    // has to set.
    if (alphaOnly && glColorMask)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if ((mask & GL_COLOR_BUFFER_BIT) && glClearColor)
        glClearColor(color.r, color.g, color.b, color.a);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // ES contexts have only the float version. Desktop contexts use it if the capabilities
        // report it or if the double version is missing.
        if (GetGraphicsCaps().gles.hasClearDepthf || IsGfxLevelES(m_Level) || !glClearDepth)
        {
            if (glClearDepthf)
                glClearDepthf(depth);
        }
        else
            glClearDepth((double)depth);
    }
    if ((mask & GL_STENCIL_BUFFER_BIT) && glClearStencil)
        glClearStencil(stencil);
    glClear(mask);
    // All four channels are switched on again, whatever the mask was before the call.
    if (alphaOnly && glColorMask)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void ApiGLES::Submit(gl::SubmitMode mode)
{
    // A flush only hands the commands to the driver and returns; a finish waits until they are
    // done. Other modes do nothing.
    if (mode == gl::kSubmitFlush && glFlush)
        glFlush();
    else if (mode == gl::kSubmitFinish && glFinish)
        glFinish();
}

int ApiGLES::Get(GLenum pname) const
{
    // Room for one integer, so only names that yield a single value may be asked for; GL_VIEWPORT,
    // for instance, would write four. The result is 0 if the function is missing or GL rejects the
    // name.
    GLint value = 0;
    if (glGetIntegerv)
        glGetIntegerv(pname, &value);
    return value;
}

std::string ApiGLES::GetDriverString(gl::DriverQuery query) const
{
    if (!glGetString)
        return std::string();
    // The enum value is used as an offset from GL_VENDOR, after which GL numbers the renderer,
    // version and extension strings consecutively. Its order must stay the same.
    const GLubyte* s = glGetString(GL_VENDOR + query);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

bool ApiGLES::QueryExtension(const char* name) const
{
    if (m_NoExtensions || !name || !*name)
        return false;
    // ES 2.0 has one long string and no indexed query. Later levels are read by index, as a
    // desktop core context no longer offers the long string.
    if (m_Level == kGfxLevelES2 || !glGetStringi)
    {
        if (!glGetString)
            return false;
        const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!all)
            return false;
        const size_t len = strlen(name);
        // A hit counts only if a space or the end follows. Searching for GL_EXT_draw_buffers
        // inside GL_EXT_draw_buffers2 finds the text but sees a 2, so the search goes on one
        // character later.
        for (const char* p = strstr(all, name); p; p = strstr(p + 1, name))
        {
            const char after = p[len];
            if (after == ' ' || after == '\0')
                return true;
        }
        return false;
    }
    const int count = Get(GL_NUM_EXTENSIONS);
    for (int i = 0; i < count; ++i)
    {
        const GLubyte* ext = glGetStringi(GL_EXTENSIONS, (GLuint)i);
        if (ext && strcmp(reinterpret_cast<const char*>(ext), name) == 0)
            return true;
    }
    return false;
}

std::string ApiGLES::GetExtensionString() const
{
    // Ignores the no-extensions switch, so the text still shows what the driver reports while
    // QueryExtension says no.
    if (m_Level == kGfxLevelES2 || !glGetStringi)
        return GetDriverString(gl::kDriverExtensions);
    std::string out;
    const int count = Get(GL_NUM_EXTENSIONS);
    for (int i = 0; i < count; ++i)
    {
        const GLubyte* ext = glGetStringi(GL_EXTENSIONS, (GLuint)i);
        if (!ext)
            continue;
        // Each name gets a space in front, so the result from the indexed query starts with one.
        // An empty string means that no names were reported.
        out += ' ';
        out += reinterpret_cast<const char*>(ext);
    }
    return out;
}

bool ApiGLES::Check() const
{
    // False on a thread where this context is not current, and before Init has set a level.
    return m_Context == gl::GetCurrentContext() && m_Level != kGfxLevelNone;
}

void ApiGLES::Invalidate()
{
    // For callers without a context object: framebuffer 0 and vertex array 0 count as the
    // defaults.
    InvalidateWith(gl::FramebufferHandle(0), 0);
}

void ApiGLES::Invalidate(const GfxContextGLES& context)
{
    InvalidateWith(context.GetDefaultFBO(), context.GetDefaultVertexArray());
}

void ApiGLES::InvalidateWith(gl::FramebufferHandle defaultFBO, uint32_t defaultVertexArray)
{
    const GraphicsCaps& shared = GetGraphicsCaps();
    const GraphicsCapsGLES& caps = shared.gles;
    // The caller may have switched context or thread, so the object adopts the current ones before
    // it issues GL calls.
    m_Context = gl::GetCurrentContext();
    m_Thread = Thread::GetCurrentThreadID();
    // While this is false, the setters that test it send their call to GL even if the cached value
    // is equal. It must stay false until every default below has been issued.
    m_CacheValid = false;
    m_EnabledCaps = 0;
    ++m_VertexInputStamp;

    Disable(gl::kDepthTest);
    Disable(gl::kBlend);
    Disable(gl::kSampleAlphaToCoverage);
    Disable(gl::kStencilTest);
    Disable(gl::kPolygonOffsetFill);
    Disable(gl::kScissorTest);
    // Capabilities that only some contexts know are touched only where they are supported, as GL
    // raises an error for an unknown one.
    if (caps.hasSRGBWriteControl)
        Disable(gl::kFramebufferSRGB);
    Enable(gl::kDither);
    if (IsGfxLevelCore(m_Level) && shared.hasMultiSampleRenderTargets)
        Enable(gl::kMultisample);
    if (caps.hasSeamlessCubeMap)
        Enable(gl::kTextureCubeMapSeamless);

    if (glDepthFunc) glDepthFunc(GL_NEVER);
    if (glDepthMask) glDepthMask(GL_FALSE);
    if (glColorMask) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (glBlendFuncSeparate) glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    if (glBlendEquationSeparate) glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    if (glStencilFuncSeparate && glStencilOpSeparate)
    {
        for (GLenum face : {GL_FRONT, GL_BACK})
        {
            glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
            glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
        }
    }
    if (glStencilMask) glStencilMask(255);
    // Matches the stencil calls just above, which set GL directly. Without this reset,
    // BindStencilState could take its earlier state for still applied.
    m_StencilState = nullptr;
    m_StencilRef = 0;

    SetCullMode(2);
    // Clockwise triangles count as front faces, so the cull mode of 2 set above removes the
    // counter-clockwise ones.
    if (glFrontFace) glFrontFace(GL_CW);
    if (caps.hasPolygonMode)
        SetPolygonMode(false);

    // If the capabilities report no units, 8 are reset. The upper limit keeps the loops inside the
    // per-unit arrays.
    int units = caps.maxTextureUnits > 0 ? caps.maxTextureUnits : 8;
    if (units > kMaxTextureUnits)
        units = kMaxTextureUnits;
    // All slots are marked, including those the loop below does not reach, so a later bind there
    // cannot match a stale name.
    for (int i = 0; i < kMaxTextureUnits; ++i)
        m_Samplers[i] = kInvalidValue;
    if (caps.hasSamplerObjects)
        for (int i = 0; i < units; ++i)
            BindSampler(i, 0);

    // The slots of unsupported targets keep the invalid value, so their first bind is sent to GL
    // even once the cache is valid.
    for (int i = 0; i < gl::kBufferTargetSingleCount; ++i)
        m_BufferBindings[i] = kInvalidValue;
    BindArrayBuffer(0);
    BindElementArrayBuffer(0);
    // The other single targets, where the feature that uses them exists.
    struct OptionalTarget
    {
        gl::BufferTarget target;
        bool supported;
    };
    const OptionalTarget optional[] = {
        {gl::kQueryBuffer, caps.hasQueryBuffer},       {gl::kParameterBuffer, caps.hasIndirectParameters},
        {gl::kDrawIndirectBuffer, caps.hasDrawIndirect}, {gl::kCopyReadBuffer, caps.hasCopyBuffer},
        {gl::kCopyWriteBuffer, caps.hasCopyBuffer}};
    // Targets the context does not know are left out, as binding to them would be a GL error.
    for (const OptionalTarget& t : optional)
        if (t.supported)
            BindSingleBuffer(*this, m_CacheValid, m_BufferBindings, t.target, 0);

    for (uint32_t& b : m_UniformBufferBindings)
        b = kInvalidValue;
    if (caps.hasUniformBuffers)
    {
        // The smaller of the driver's limit and the cache size is used: beyond the first GL raises
        // an error, beyond the second there is no slot.
        const int ubos = caps.maxUniformBufferBindings < kMaxUniformBufferBindings ? caps.maxUniformBufferBindings : kMaxUniformBufferBindings;
        for (int i = 0; i < ubos; ++i)
            BindUniformBuffer((uint32_t)i, 0);
    }
    m_PatchVertices = (int)kInvalidValue;
    for (uint32_t& b : m_TransformFeedbackBufferBindings)
        b = kInvalidValue;
    if (shared.hasTransformFeedback)
    {
        const int count = caps.transformFeedbackBufferCount < kMaxTransformFeedbackBufferBindings ? caps.transformFeedbackBufferCount
                                                                                                  : kMaxTransformFeedbackBufferBindings;
        for (int i = 0; i < count; ++i)
            BindTransformFeedbackBuffer((uint32_t)i, 0);
    }
    for (uint32_t& b : m_ShaderStorageBufferBindings)
        b = kInvalidValue;
    for (uint32_t& b : m_AtomicCounterBufferBindings)
        b = kInvalidValue;
    // Storage buffers, atomic counters and indirect dispatch come with compute shaders, so one
    // capability covers all three.
    if (shared.hasComputeShaders)
    {
        const int storage = caps.maxShaderStorageBufferBindings < kMaxShaderStorageBufferBindings ? caps.maxShaderStorageBufferBindings
                                                                                                  : kMaxShaderStorageBufferBindings;
        for (int i = 0; i < storage; ++i)
            BindShaderStorageBuffer((uint32_t)i, 0);
        const int counters = caps.maxAtomicCounterBufferBindings < kMaxAtomicCounterBufferBindings ? caps.maxAtomicCounterBufferBindings
                                                                                                   : kMaxAtomicCounterBufferBindings;
        for (int i = 0; i < counters; ++i)
            BindAtomicCounterBuffer((uint32_t)i, 0);
        BindDispatchIndirectBuffer(0);
    }

    // The invalid program cannot equal 0, so the bind that follows is a change by any comparison.
    m_Program = kInvalidValue;
    m_ProgramHasPatches = false;
    BindProgram(0, false);

    m_ActiveUnit = -1;
    // Counts down so that unit 0 is handled last. Starting with no active unit makes the first
    // activation a change too.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        m_Textures[unit] = 0;
        BindTexture((uint32_t)unit, 0, kTexDim2D);
    }

    if (glPixelStorei)
    {
        // ES 2.0 core has no row length setting, so it is set on the other levels alone.
        if (IsGfxLevelES3(m_Level) || IsGfxLevelCore(m_Level))
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Rows are taken as tightly packed. GL's default alignment is 4, by which an RGB row 5
        // pixels wide would be read as 16 bytes instead of 15.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // BindFramebuffer compares without testing m_CacheValid, so the invalid handle is what makes
    // the bind go through.
    m_Framebuffers[0] = gl::FramebufferHandle(gl::FramebufferHandle::kInvalidValue);
    BindFramebuffer(gl::kDrawFramebuffer, defaultFBO);
    m_Framebuffers[1] = gl::FramebufferHandle(gl::FramebufferHandle::kInvalidValue);
    BindFramebuffer(gl::kReadFramebuffer, gl::FramebufferHandle(0));

    m_DefaultVertexArray = defaultVertexArray;
    if (caps.requiresVertexArrayObject)
    {
        // Bound before the attributes are reset below, because their enable flags are part of the
        // bound vertex array object.
        m_VertexArray = kInvalidValue;
        BindVertexArray(m_DefaultVertexArray);
    }

    int attribs = caps.maxVertexAttributes > 0 ? caps.maxVertexAttributes : kMaxVertexAttribs;
    if (attribs > kMaxVertexAttribs)
        attribs = kMaxVertexAttribs;
    // Every attribute is marked as enabled, for example 0xFFFF for 16, so that each disable below
    // finds its bit set and clears it.
    m_EnabledAttribs = (1u << attribs) - 1u;
    for (int i = 0; i < attribs; ++i)
        DisableVertexArrayAttrib((uint32_t)i);
    m_EnabledAttribs = 0;
    for (VertexArray& record : m_VertexArrays)
        record = VertexArray();

    // From here on GL and the cache agree, and the setters may skip calls that change nothing.
    m_CacheValid = true;
}

