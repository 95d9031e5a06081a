/*
 * Stands in for an OpenGL ES driver: entry points that draw nothing, most of which write their
 * name and arguments as one line of text into a shared state. Install resets that state and hooks
 * Resolve into the GL loader, so code that loads its functions afterwards receives these fakes. A
 * case then adjusts the state through Get, runs the code under test and reads the recorded lines
 * back with Calls. Queries are answered from the same state, so strings, limits, extensions,
 * errors and incomplete formats can be scripted. Everything is file-level data without locking, so
 * one thread at a time may use it.
 */
#include "GfxDeviceGLES/FakeGL.h"

#include <GLES3/gl32.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace fakegl
{
namespace
{
// Shared by the fakes, the resolver and the test-facing functions below. Install assigns a fresh
// value to this same object, so a reference from Get stays valid across installs, but pointers
// into its strings do not.
State s_State;

// Declared apart from its definition because GCC accepts a trailing attribute only on a
// declaration. The attribute makes the compiler check each format string against its arguments.
void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...)
{
    // A line longer than 255 characters is cut by vsnprintf rather than overrunning the array.
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    s_State.calls.push_back(text);
}

// The text is what tests compare against, so changing a format changes the expectations. Enums are
// printed as at least four hex digits and object names in decimal: enabling GL_BLEND gives
// "glEnable 0x0BE2".
void GL_APIENTRY F_glEnable(GLenum cap) { Record("glEnable 0x%04X", cap); }
void GL_APIENTRY F_glDisable(GLenum cap) { Record("glDisable 0x%04X", cap); }
void GL_APIENTRY F_glUseProgram(GLuint p) { Record("glUseProgram %u", p); }
void GL_APIENTRY F_glActiveTexture(GLenum t) { Record("glActiveTexture 0x%04X", t); }
// One binding shared by all targets and texture units: the last glBindTexture wins, whatever
// glActiveTexture selected. The texture storage fakes use it to know which texture they are given.
GLuint s_BoundTexture = 0;
void GL_APIENTRY F_glBindTexture(GLenum t, GLuint n) { s_BoundTexture = n; Record("glBindTexture 0x%04X %u", t, n); }
void GL_APIENTRY F_glBindSampler(GLuint u, GLuint s) { Record("glBindSampler %u %u", u, s); }
void GL_APIENTRY F_glBindBuffer(GLenum t, GLuint b) { Record("glBindBuffer 0x%04X %u", t, b); }
void GL_APIENTRY F_glBindBufferBase(GLenum t, GLuint i, GLuint b) { Record("glBindBufferBase 0x%04X %u %u", t, i, b); }
void GL_APIENTRY F_glBindFramebuffer(GLenum t, GLuint f) { Record("glBindFramebuffer 0x%04X %u", t, f); }
void GL_APIENTRY F_glBindVertexArray(GLuint v) { Record("glBindVertexArray %u", v); }
void GL_APIENTRY F_glBindVertexArrayOES(GLuint v) { Record("glBindVertexArrayOES %u", v); }
// Answers true for any name, including one that was never bound, and leaves no line in the call
// list.
GLboolean GL_APIENTRY F_glIsVertexArray(GLuint) { return GL_TRUE; }
void GL_APIENTRY F_glBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d) { Record("glBlendFuncSeparate 0x%04X 0x%04X 0x%04X 0x%04X", a, b, c, d); }
void GL_APIENTRY F_glBlendEquationSeparate(GLenum a, GLenum b) { Record("glBlendEquationSeparate 0x%04X 0x%04X", a, b); }
void GL_APIENTRY F_glBlendEquation(GLenum a) { Record("glBlendEquation 0x%04X", a); }
void GL_APIENTRY F_glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) { Record("glColorMask %d %d %d %d", r, g, b, a); }
void GL_APIENTRY F_glDepthFunc(GLenum f) { Record("glDepthFunc 0x%04X", f); }
void GL_APIENTRY F_glDepthMask(GLboolean m) { Record("glDepthMask %d", m); }
void GL_APIENTRY F_glCullFace(GLenum m) { Record("glCullFace 0x%04X", m); }
void GL_APIENTRY F_glFrontFace(GLenum m) { Record("glFrontFace 0x%04X", m); }
void GL_APIENTRY F_glPolygonOffset(GLfloat f, GLfloat u) { Record("glPolygonOffset %g %g", f, u); }
void GL_APIENTRY F_glStencilFuncSeparate(GLenum f, GLenum fn, GLint r, GLuint m) { Record("glStencilFuncSeparate 0x%04X 0x%04X %d %u", f, fn, r, m); }
void GL_APIENTRY F_glStencilOpSeparate(GLenum f, GLenum a, GLenum b, GLenum c) { Record("glStencilOpSeparate 0x%04X 0x%04X 0x%04X 0x%04X", f, a, b, c); }
void GL_APIENTRY F_glStencilMask(GLuint m) { Record("glStencilMask %u", m); }
void GL_APIENTRY F_glPixelStorei(GLenum p, GLint v) { Record("glPixelStorei 0x%04X %d", p, v); }
void GL_APIENTRY F_glDisableVertexAttribArray(GLuint i) { Record("glDisableVertexAttribArray %u", i); }
void GL_APIENTRY F_glClear(GLbitfield m) { Record("glClear 0x%04X", m); }
void GL_APIENTRY F_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Record("glClearColor %g %g %g %g", r, g, b, a); }
void GL_APIENTRY F_glClearDepthf(GLfloat d) { Record("glClearDepthf %g", d); }
void GL_APIENTRY F_glClearStencil(GLint s) { Record("glClearStencil %d", s); }
void GL_APIENTRY F_glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { Record("glViewport %d %d %d %d", x, y, w, h); }
void GL_APIENTRY F_glScissor(GLint x, GLint y, GLsizei w, GLsizei h) { Record("glScissor %d %d %d %d", x, y, w, h); }
// Next name to hand out. Names start at 1 because 0 means no buffer in GL, and they are not reused
// after a delete.
GLuint s_NextBuffer = 1;
// Names are consecutive but only the count is recorded: from a fresh install, a request for 3
// returns 1, 2 and 3 and records "glGenBuffers 3"; the next buffer is 4.
void GL_APIENTRY F_glGenBuffers(GLsizei n, GLuint* out) { for (GLsizei i = 0; i < n; ++i) out[i] = s_NextBuffer++; Record("glGenBuffers %d", n); }
// Only the first name is recorded, after the count. With n of 0 the array is not read and the name
// is printed as 0.
void GL_APIENTRY F_glDeleteBuffers(GLsizei n, const GLuint* b) { Record("glDeleteBuffers %d %u", n, n > 0 ? b[0] : 0); }
void GL_APIENTRY F_glBufferData(GLenum t, GLsizeiptr size, const void*, GLenum usage) { Record("glBufferData 0x%04X %ld 0x%04X", t, (long)size, usage); }
void GL_APIENTRY F_glBufferSubData(GLenum t, GLintptr offset, GLsizeiptr size, const void*) { Record("glBufferSubData 0x%04X %ld %ld", t, (long)offset, (long)size); }
// This and the EXT variant exist so that the names resolve to something callable; calls to them
// are not recorded.
void GL_APIENTRY F_glRenderbufferStorageMultisample(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}
void GL_APIENTRY F_glRenderbufferStorageMultisampleEXT(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}

void GL_APIENTRY F_glGetShaderPrecisionFormat(GLenum shader, GLenum type, GLint* range, GLint* precision)
{
    Record("glGetShaderPrecisionFormat 0x%04X 0x%04X", shader, type);
    // Every combination reports zero range and precision except the fragment shader's high float,
    // which a test can set through the state. Zero precision is how GL reports an unsupported
    // format.
    range[0] = range[1] = 0;
    *precision = 0;
    if (shader == GL_FRAGMENT_SHADER && type == GL_HIGH_FLOAT)
    {
        range[0] = s_State.highFloatRange[0];
        range[1] = s_State.highFloatRange[1];
        *precision = s_State.highFloatPrecision;
    }
}
// Textures remember the format they were given; a framebuffer is complete unless its colour
// attachment's format is listed as incomplete.
GLuint s_NextTexture = 1;
GLuint s_NextFramebuffer = 1;
// Internal format by texture name, filled by the two storage fakes. Looking up a texture without
// storage through operator[] inserts and yields 0.
std::map<GLuint, unsigned> s_TextureFormats;
// Format of the texture attached last, through any of the three attach fakes. It is not kept per
// framebuffer or per attachment point, so binding another framebuffer does not change it.
unsigned s_AttachedFormat = 0;
void GL_APIENTRY F_glGenTextures(GLsizei n, GLuint* out) { for (GLsizei i = 0; i < n; ++i) out[i] = s_NextTexture++; Record("glGenTextures %d", n); }
void GL_APIENTRY F_glDeleteTextures(GLsizei n, const GLuint* t) { Record("glDeleteTextures %d %u", n, n > 0 ? t[0] : 0); }
void GL_APIENTRY F_glTexImage2D(GLenum t, GLint level, GLint internal, GLsizei w, GLsizei h, GLint, GLenum format, GLenum type, const void*)
{
    // The internal format is what counts for completeness, not the format and type arguments. Any
    // level overwrites it, so the last upload decides.
    s_TextureFormats[s_BoundTexture] = (unsigned)internal;
    Record("glTexImage2D 0x%04X %d 0x%04X %d %d 0x%04X 0x%04X", t, level, (unsigned)internal, w, h, format, type);
}
void GL_APIENTRY F_glTexStorage2D(GLenum t, GLsizei levels, GLenum internal, GLsizei w, GLsizei h)
{
    s_TextureFormats[s_BoundTexture] = internal;
    Record("glTexStorage2D 0x%04X %d 0x%04X %d %d", t, levels, internal, w, h);
}
void GL_APIENTRY F_glGenFramebuffers(GLsizei n, GLuint* out) { for (GLsizei i = 0; i < n; ++i) out[i] = s_NextFramebuffer++; Record("glGenFramebuffers %d", n); }
void GL_APIENTRY F_glDeleteFramebuffers(GLsizei n, const GLuint* f) { Record("glDeleteFramebuffers %d %u", n, n > 0 ? f[0] : 0); }
void GL_APIENTRY F_glFramebufferTexture2D(GLenum t, GLenum a, GLenum tt, GLuint tex, GLint level)
{
    // The format is copied at attach time. Storage given to the texture after this call does not
    // alter the status until it is attached again.
    s_AttachedFormat = s_TextureFormats[tex];
    Record("glFramebufferTexture2D 0x%04X 0x%04X 0x%04X %u %d", t, a, tt, tex, level);
}
void GL_APIENTRY F_glFramebufferTexture2DMultisampleEXT(GLenum t, GLenum a, GLenum tt, GLuint tex, GLint level, GLsizei samples)
{
    s_AttachedFormat = s_TextureFormats[tex];
    Record("glFramebufferTexture2DMultisampleEXT 0x%04X 0x%04X 0x%04X %u %d %d", t, a, tt, tex, level, samples);
}
void GL_APIENTRY F_glFramebufferTexture2DMultisampleIMG(GLenum t, GLenum a, GLenum tt, GLuint tex, GLint level, GLsizei samples)
{
    s_AttachedFormat = s_TextureFormats[tex];
    Record("glFramebufferTexture2DMultisampleIMG 0x%04X 0x%04X 0x%04X %u %d %d", t, a, tt, tex, level, samples);
}
GLenum GL_APIENTRY F_glCheckFramebufferStatus(GLenum t)
{
    Record("glCheckFramebufferStatus 0x%04X", t);
    // For example, with 0x881A listed in incompleteFormats, a texture stored with that internal
    // format and then attached reports an incomplete attachment; other formats report complete.
    return s_State.incompleteFormats.count(s_AttachedFormat) ? GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT : GL_FRAMEBUFFER_COMPLETE;
}

void GL_APIENTRY F_glEnableVertexAttribArray(GLuint i) { Record("glEnableVertexAttribArray %u", i); }
void GL_APIENTRY F_glVertexAttribPointer(GLuint i, GLint size, GLenum type, GLboolean norm, GLsizei stride, const void* p)
{
    // The pointer is printed as a number, which is the byte offset when a vertex buffer is bound.
    // Four normalized unsigned bytes for attribute 1 at offset 12 with stride 24 give
    // "glVertexAttribPointer 1 4 0x1401 1 24 12".
    Record("glVertexAttribPointer %u %d 0x%04X %d %d %lu", i, size, type, norm, stride, (unsigned long)(uintptr_t)p);
}
void GL_APIENTRY F_glVertexAttribIPointer(GLuint i, GLint size, GLenum type, GLsizei stride, const void* p)
{
    Record("glVertexAttribIPointer %u %d 0x%04X %d %lu", i, size, type, stride, (unsigned long)(uintptr_t)p);
}
void GL_APIENTRY F_glDrawArrays(GLenum m, GLint f, GLsizei c) { Record("glDrawArrays 0x%04X %d %d", m, f, c); }
void GL_APIENTRY F_glDrawArraysInstanced(GLenum m, GLint f, GLsizei c, GLsizei n) { Record("glDrawArraysInstanced 0x%04X %d %d %d", m, f, c, n); }
void GL_APIENTRY F_glDrawElements(GLenum m, GLsizei c, GLenum t, const void*) { Record("glDrawElements 0x%04X %d 0x%04X", m, c, t); }
void GL_APIENTRY F_glDrawElementsInstanced(GLenum m, GLsizei c, GLenum t, const void*, GLsizei n)
{
    Record("glDrawElementsInstanced 0x%04X %d 0x%04X %d", m, c, t, n);
}
void GL_APIENTRY F_glDrawElementsBaseVertexOES(GLenum m, GLsizei c, GLenum t, const void*, GLint b)
{
    // Recorded without the OES suffix, so expectations must look for "glDrawElementsBaseVertex".
    // The index pointer is left out here, as in the other indexed draws.
    Record("glDrawElementsBaseVertex 0x%04X %d 0x%04X %d", m, c, t, b);
}
void GL_APIENTRY F_glBlendBarrier() { Record("glBlendBarrier"); }
void GL_APIENTRY F_glCopyImageSubData(GLuint s, GLenum st, GLint sl, GLint, GLint, GLint, GLuint d, GLenum dt, GLint dl, GLint, GLint,
                                      GLint, GLsizei w, GLsizei h, GLsizei depth)
{
    // The x, y and z offsets of both images are not recorded; the last three numbers are width,
    // height and depth.
    Record("glCopyImageSubData %u 0x%04X %d %u 0x%04X %d %d %d %d", s, st, sl, d, dt, dl, w, h, depth);
}
void GL_APIENTRY F_glPatchParameteri(GLenum p, GLint v) { Record("glPatchParameteri 0x%04X %d", p, v); }
void GL_APIENTRY F_glBeginTransformFeedback(GLenum m) { Record("glBeginTransformFeedback 0x%04X", m); }
void GL_APIENTRY F_glEndTransformFeedback() { Record("glEndTransformFeedback"); }

const GLubyte* GL_APIENTRY F_glGetString(GLenum name)
{
    // An unset name gives null. Otherwise the pointer aims into the state's own string and lasts
    // until that entry is changed or Install runs again.
    auto it = s_State.strings.find(name);
    return it == s_State.strings.end() ? nullptr : reinterpret_cast<const GLubyte*>(it->second.c_str());
}
const GLubyte* GL_APIENTRY F_glGetStringi(GLenum name, GLuint index)
{
    if (name != GL_EXTENSIONS || index >= s_State.indexedExtensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(s_State.indexedExtensions[index].c_str());
}
void GL_APIENTRY F_glGetIntegerv(GLenum name, GLint* out)
{
    // The count comes from the same list glGetStringi reads, so the two agree, and an entry for
    // this name in the integers map is ignored.
    if (name == GL_NUM_EXTENSIONS)
    {
        *out = (GLint)s_State.indexedExtensions.size();
        return;
    }
    auto it = s_State.integers.find(name);
    // A name without an entry leaves the caller's variable untouched, so a limit the code under
    // test reads has to be set first.
    if (it != s_State.integers.end())
        *out = it->second;
}
GLenum GL_APIENTRY F_glGetError()
{
    Record("glGetError");
    if (s_State.errors.empty())
        return GL_NO_ERROR;
    // Queued errors come out oldest first, one per call, and then GL_NO_ERROR, so a loop that
    // drains errors ends.
    const GLenum e = s_State.errors.front();
    s_State.errors.erase(s_State.errors.begin());
    return e;
}

// Pairs a GL name with its fake as an untyped pointer. The compiler cannot check the signature
// once the loader casts it back, so each fake must match the GL prototype, calling convention
// included.
struct Entry
{
    const char* name;
    void* function;
};
// Builds the string and the function from one token: FAKE(glClear) becomes {"glClear",
// reinterpret_cast<void*>(&F_glClear)}.
#define FAKE(name) {#name, reinterpret_cast<void*>(&F_##name)}
// A fake is reachable by name only through this table, so a new F_ function also needs an entry
// here.
const Entry kEntries[] = {
    FAKE(glEnable), FAKE(glDisable), FAKE(glUseProgram), FAKE(glActiveTexture), FAKE(glBindTexture), FAKE(glBindSampler),
    FAKE(glBindBuffer), FAKE(glBindBufferBase), FAKE(glBindFramebuffer), FAKE(glBindVertexArray), FAKE(glBindVertexArrayOES),
    FAKE(glIsVertexArray), FAKE(glBlendFuncSeparate), FAKE(glBlendEquationSeparate), FAKE(glBlendEquation), FAKE(glColorMask),
    FAKE(glDepthFunc), FAKE(glDepthMask), FAKE(glCullFace), FAKE(glFrontFace), FAKE(glPolygonOffset),
    FAKE(glStencilFuncSeparate), FAKE(glStencilOpSeparate), FAKE(glStencilMask), FAKE(glPixelStorei),
    FAKE(glDisableVertexAttribArray), FAKE(glClear), FAKE(glClearColor), FAKE(glClearDepthf), FAKE(glClearStencil),
    FAKE(glViewport), FAKE(glScissor), FAKE(glRenderbufferStorageMultisample), FAKE(glRenderbufferStorageMultisampleEXT),
    FAKE(glGenBuffers), FAKE(glDeleteBuffers), FAKE(glBufferData), FAKE(glBufferSubData),
    FAKE(glGetString), FAKE(glGetStringi), FAKE(glGetIntegerv), FAKE(glGetError),
    FAKE(glGetShaderPrecisionFormat), FAKE(glGenTextures), FAKE(glDeleteTextures), FAKE(glTexImage2D), FAKE(glTexStorage2D),
    FAKE(glGenFramebuffers), FAKE(glDeleteFramebuffers), FAKE(glFramebufferTexture2D), FAKE(glFramebufferTexture2DMultisampleEXT), FAKE(glFramebufferTexture2DMultisampleIMG), FAKE(glCheckFramebufferStatus),
    FAKE(glEnableVertexAttribArray), FAKE(glVertexAttribPointer), FAKE(glVertexAttribIPointer), FAKE(glDrawArrays),
    FAKE(glDrawArraysInstanced), FAKE(glDrawElements), FAKE(glDrawElementsInstanced), FAKE(glDrawElementsBaseVertexOES),
    FAKE(glPatchParameteri), FAKE(glBlendBarrier), FAKE(glCopyImageSubData), FAKE(glBeginTransformFeedback), FAKE(glEndTransformFeedback)};
#undef FAKE

void* Resolve(const char* name)
{
    // Noted before any decision, so names that resolve to null are listed too, and a repeated
    // request is listed again.
    s_State.asked.push_back(name);
    // Checked ahead of the table, so a test can take away a function that has a fake here.
    if (s_State.missing.count(name))
        return nullptr;
    void* f = Lookup(name);
    // Stubs are a fallback for names the table lacks. A core name without a suffix still resolves
    // to null, as does every unknown name while stubExtensions is off.
    if (!f && s_State.stubExtensions)
    {
        static const char* const kSuffixes[] = {"EXT", "OES", "KHR", "ARB", "NV", "IMG", "APPLE"};
        const size_t len = strlen(name);
        for (const char* suffix : kSuffixes)
        {
            const size_t n = strlen(suffix);
            // Compares the tail of the name: "glDiscardFramebufferEXT" has 23 characters, so the
            // 3-letter suffix is compared from position 20. Requiring len > n keeps the start
            // position above zero.
            if (len > n && strcmp(name + len - n, suffix) == 0)
                return Stub(name);
        }
    }
    return f;
}
// Supplies one distinct address per stubbed name. Map nodes do not move when others are inserted,
// so an address handed out stays valid; Install does not clear this map.
std::map<std::string, char> s_Stubs;
}

void* Lookup(const char* name)
{
    // Exact, case-sensitive match that ignores the missing list and records nothing, unlike
    // Resolve.
    for (const Entry& e : kEntries)
        if (strcmp(e.name, name) == 0)
            return e.function;
    return nullptr;
}

// The result is non-null and the same for every request of a name, but it points at a char, not
// code. It suits checks that a function was found and must not be called.
void* Stub(const char* name) { return &s_Stubs[name]; }

State& Get() { return s_State; }

void Install(const char* renderer, const char* vendor, const char* version, const char* extensions)
{
    // Discards calls, errors, missing names and all other settings, so a case must make its own
    // adjustments after Install and before the code under test reads them.
    s_State = State();
    // Object names start again as in a new process: the cases that check names share one.
    s_BoundTexture = 0;
    s_NextBuffer = 1;
    s_NextTexture = 1;
    s_NextFramebuffer = 1;
    s_TextureFormats.clear();
    s_AttachedFormat = 0;
    s_State.strings[GL_VENDOR] = vendor;
    s_State.strings[GL_RENDERER] = renderer;
    s_State.strings[GL_VERSION] = version;
    s_State.strings[GL_EXTENSIONS] = extensions;
    // Defaults for limits; a case may overwrite them through Get.
    s_State.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
    s_State.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
    s_State.integers[GL_MAX_TEXTURE_IMAGE_UNITS] = 8;
    s_State.integers[GL_MAX_TEXTURE_SIZE] = 4096;
    // Hooked up last, when the state is complete. Both slots get the same resolver, so lookups
    // through either one land in the same asked list.
    gles::SetProcAddressOverride(&Resolve, &Resolve);
}

// Removes only the resolver override. The recorded state stays readable, and fakes already loaded
// still work and record.
void Uninstall() { gles::SetProcAddressOverride(nullptr, nullptr); }

// Returns copies in call order, so they survive ClearCalls; an empty prefix returns everything.
// The match is on plain text: "glBindBuffer" also finds glBindBufferBase, while "glBindBuffer "
// with a trailing space does not.
std::vector<std::string> Calls(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& c : s_State.calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

// Drops only the recorded lines, so a test can look at one step in isolation. Object names,
// bindings, queued errors and the asked list carry on.
void ClearCalls() { s_State.calls.clear(); }
}
