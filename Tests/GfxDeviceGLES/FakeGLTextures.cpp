/*
 * Adds fake texture, framebuffer, buffer-name, draw and read-back entry points in front of the
 * base fake GL table. InstallTextures resets the answers and the name counters, then makes
 * ResolveWithTextures the loader, which searches the table here first and passes other names on to
 * Lookup. Most of the fakes append one formatted line to the call list that Get() shares with the
 * base fake. The Gen functions also hand out increasing names, and the query functions answer from
 * s_TextureAnswers, which a test edits through Textures().
 */
#include "GfxDeviceGLES/FakeGLTextures.h"

#include <GLES3/gl32.h>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "GfxDeviceGLES/FakeGL.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace fakegl
{
namespace
{
// The fakes read this at call time, so an answer changed after the entry points were loaded still
// takes effect.
TextureAnswers s_TextureAnswers;
// Each kind of object counts from its own hundred, so a name in a recorded line tells its kind:
// 101 is the second texture, 200 the first framebuffer. This holds while a test makes fewer than a
// hundred of a kind.
GLuint s_TexturesNextTexture = 100;
GLuint s_TexturesNextFramebuffer = 200;
GLuint s_TexturesNextRenderbuffer = 300;
GLuint s_TexturesNextBufferName = 400; // apart from the base fake's own buffer names

// Declared apart from the definition because GCC does not accept the attribute on a function
// definition. It lets the compiler check the arguments against the format string.
void RecordTex(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RecordTex(const char* format, ...)
{
    // vsnprintf cuts a line at 255 characters and always terminates it.
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Get().calls.push_back(text);
}

// Asking for two names right after InstallTextures gives 100 and 101. The recorded line holds the
// count, not the names.
void GL_APIENTRY T_glGenTextures(GLsizei n, GLuint* out) { for (GLsizei i = 0; i < n; ++i) out[i] = s_TexturesNextTexture++; RecordTex("glGenTextures %d", n); }
// Only the first name is recorded, and the array is not read when n is 0.
void GL_APIENTRY T_glDeleteTextures(GLsizei n, const GLuint* t) { RecordTex("glDeleteTextures %d %u", n, n > 0 ? t[0] : 0); }
void GL_APIENTRY T_glTexParameteri(GLenum t, GLenum p, GLint v) { RecordTex("glTexParameteri 0x%04X 0x%04X 0x%04X", t, p, v); }
void GL_APIENTRY T_glTexParameterf(GLenum t, GLenum p, GLfloat v) { RecordTex("glTexParameterf 0x%04X 0x%04X %g", t, p, v); }
// A parameter without an answer leaves *v as the caller set it. The query itself adds no line to
// the call list.
void GL_APIENTRY T_glGetTexParameteriv(GLenum, GLenum p, GLint* v)
{
    auto it = s_TextureAnswers.texParameters.find(p);
    if (it != s_TextureAnswers.texParameters.end())
        *v = it->second;
}
// Writes one integer at most, whatever buffer size the caller passes, and nothing when the name
// has no answer.
void GL_APIENTRY T_glGetInternalformativ(GLenum, GLenum, GLenum p, GLsizei, GLint* v)
{
    auto it = s_TextureAnswers.internalFormatAnswers.find(p);
    if (it != s_TextureAnswers.internalFormatAnswers.end())
        *v = it->second;
}
void GL_APIENTRY T_glTexStorage2D(GLenum t, GLsizei l, GLenum f, GLsizei w, GLsizei h) { RecordTex("glTexStorage2D 0x%04X %d 0x%04X %d %d", t, l, f, w, h); }
void GL_APIENTRY T_glTexStorage3D(GLenum t, GLsizei l, GLenum f, GLsizei w, GLsizei h, GLsizei d) { RecordTex("glTexStorage3D 0x%04X %d 0x%04X %d %d %d", t, l, f, w, h, d); }
// The pixel pointer is recorded as "data" or "null", so that expected lines do not depend on an
// address.
void GL_APIENTRY T_glTexImage2D(GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint, GLenum f, GLenum ty, const void* d)
{
    RecordTex("glTexImage2D 0x%04X %d 0x%04X %d %d 0x%04X 0x%04X %s", t, l, i, w, h, f, ty, d ? "data" : "null");
}
void GL_APIENTRY T_glTexImage3D(GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLsizei dp, GLint, GLenum f, GLenum ty, const void*)
{
    RecordTex("glTexImage3D 0x%04X %d 0x%04X %d %d %d 0x%04X 0x%04X", t, l, i, w, h, dp, f, ty);
}
void GL_APIENTRY T_glTexSubImage2D(GLenum t, GLint l, GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum ty, const void* d)
{
    RecordTex("glTexSubImage2D 0x%04X %d %d %d %d %d 0x%04X 0x%04X %p", t, l, x, y, w, h, f, ty, d);
}
void GL_APIENTRY T_glTexSubImage3D(GLenum t, GLint l, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLenum f, GLenum ty, const void*)
{
    RecordTex("glTexSubImage3D 0x%04X %d %d %d %d %d %d %d 0x%04X 0x%04X", t, l, x, y, z, w, h, d, f, ty);
}
void GL_APIENTRY T_glCompressedTexImage2D(GLenum t, GLint l, GLenum f, GLsizei w, GLsizei h, GLint, GLsizei s, const void*)
{
    RecordTex("glCompressedTexImage2D 0x%04X %d 0x%04X %d %d %d", t, l, f, w, h, s);
}
void GL_APIENTRY T_glCompressedTexSubImage2D(GLenum t, GLint l, GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLsizei s, const void*)
{
    RecordTex("glCompressedTexSubImage2D 0x%04X %d %d %d %d %d 0x%04X %d", t, l, x, y, w, h, f, s);
}
void GL_APIENTRY T_glGenerateMipmap(GLenum t) { RecordTex("glGenerateMipmap 0x%04X", t); }
// Recorded without the EXT suffix: a test that looks for the prefix "glTexPageCommitmentEXT" finds
// nothing.
void GL_APIENTRY T_glTexPageCommitmentEXT(GLenum t, GLint l, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLboolean c)
{
    RecordTex("glTexPageCommitment 0x%04X %d %d %d %d %d %d %d %d", t, l, x, y, z, w, h, d, c);
}
void GL_APIENTRY T_glBlitFramebuffer(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield m, GLenum fi)
{
    RecordTex("glBlitFramebuffer %d %d %d %d %d %d %d %d 0x%X 0x%04X", a, b, c, d, e, f, g, h, m, fi);
}
void GL_APIENTRY T_glReadBuffer(GLenum b) { RecordTex("glReadBuffer 0x%04X", b); }
void GL_APIENTRY T_glGenFramebuffers(GLsizei n, GLuint* out) { for (GLsizei i = 0; i < n; ++i) out[i] = s_TexturesNextFramebuffer++; RecordTex("glGenFramebuffers %d", n); }
void GL_APIENTRY T_glDeleteFramebuffers(GLsizei n, const GLuint* f) { RecordTex("glDeleteFramebuffers %d %u", n, n > 0 ? f[0] : 0); }
// One status serves every framebuffer; the incompleteFormats set of the base state is not
// consulted here.
GLenum GL_APIENTRY T_glCheckFramebufferStatus(GLenum) { return s_TextureAnswers.framebufferStatus; }
void GL_APIENTRY T_glFramebufferTexture2D(GLenum t, GLenum a, GLenum tt, GLuint n, GLint l) { RecordTex("glFramebufferTexture2D 0x%04X 0x%04X 0x%04X %u %d", t, a, tt, n, l); }
void GL_APIENTRY T_glFramebufferRenderbuffer(GLenum t, GLenum a, GLenum rt, GLuint n) { RecordTex("glFramebufferRenderbuffer 0x%04X 0x%04X 0x%04X %u", t, a, rt, n); }
void GL_APIENTRY T_glGenRenderbuffers(GLsizei n, GLuint* out) { for (GLsizei i = 0; i < n; ++i) out[i] = s_TexturesNextRenderbuffer++; RecordTex("glGenRenderbuffers %d", n); }
void GL_APIENTRY T_glDeleteRenderbuffers(GLsizei n, const GLuint* r) { RecordTex("glDeleteRenderbuffers %d %u", n, n > 0 ? r[0] : 0); }
void GL_APIENTRY T_glBindRenderbuffer(GLenum t, GLuint r) { RecordTex("glBindRenderbuffer 0x%04X %u", t, r); }
void GL_APIENTRY T_glRenderbufferStorage(GLenum t, GLenum f, GLsizei w, GLsizei h) { RecordTex("glRenderbufferStorage 0x%04X 0x%04X %d %d", t, f, w, h); }
void GL_APIENTRY T_glGenBuffers(GLsizei n, GLuint* out) { for (GLsizei i = 0; i < n; ++i) out[i] = s_TexturesNextBufferName++; RecordTex("glGenBuffers %d", n); }
// The target is written in decimal and the attachments in hexadecimal: GL_FRAMEBUFFER, 0x8D40,
// with one colour attachment gives "glInvalidateFramebuffer 36160 1 0x8CE0".
void GL_APIENTRY T_glInvalidateFramebuffer(GLenum t, GLsizei n, const GLenum* a)
{
    std::string text = "glInvalidateFramebuffer " + std::to_string(t) + " " + std::to_string(n);
    char hex[16];
    for (GLsizei i = 0; i < n; ++i)
    {
        snprintf(hex, sizeof(hex), " 0x%04X", a[i]);
        text += hex;
    }
    Get().calls.push_back(text);
}
// With a buffer bound the pointer is a byte offset, so it is recorded as a decimal number that
// tests can compare.
void GL_APIENTRY T_glVertexAttribPointer(GLuint i, GLint n, GLenum t, GLboolean norm, GLsizei stride, const void* p)
{
    RecordTex("glVertexAttribPointer %u %d 0x%04X %d %d %lu", i, n, t, norm, stride, (unsigned long)(uintptr_t)p);
}
void GL_APIENTRY T_glEnableVertexAttribArray(GLuint i) { RecordTex("glEnableVertexAttribArray %u", i); }
void GL_APIENTRY T_glDrawElements(GLenum m, GLsizei n, GLenum t, const void* p)
{
    RecordTex("glDrawElements 0x%04X %d 0x%04X %lu", m, n, t, (unsigned long)(uintptr_t)p);
}
void GL_APIENTRY T_glDrawArrays(GLenum m, GLint first, GLsizei n) { RecordTex("glDrawArrays 0x%04X %d %d", m, first, n); }
void GL_APIENTRY T_glDrawBuffers(GLsizei n, const GLenum* b) { RecordTex("glDrawBuffers %d 0x%04X", n, n > 0 ? b[0] : 0); }
// A 2 by 3 read of RGBA bytes fills 24 bytes with readPixelsByte. A null pointer, an empty size or
// another format leaves the memory as it was.
void GL_APIENTRY T_glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* out)
{
    RecordTex("glReadPixels %d %d %d %d 0x%04X 0x%04X", x, y, w, h, f, t);
    // Writes exactly what GL would for a tightly packed RGBA8 read; other formats are not faked.
    if (out && f == GL_RGBA && t == GL_UNSIGNED_BYTE && w > 0 && h > 0)
        memset(out, s_TextureAnswers.readPixelsByte, (size_t)w * (size_t)h * 4);
}

struct TextureEntry
{
    const char* name;
    void* function;
};
// FAKE_TEX(glReadBuffer) becomes {"glReadBuffer", &T_glReadBuffer}, so a fake must carry the exact
// GL name after its T_.
#define FAKE_TEX(name) {#name, reinterpret_cast<void*>(&T_##name)}
// A T_ function takes effect only when it is listed here, since the loader finds it through this
// table.
const TextureEntry kTextureEntries[] = {
    FAKE_TEX(glGenTextures), FAKE_TEX(glDeleteTextures), FAKE_TEX(glTexParameteri), FAKE_TEX(glTexParameterf),
    FAKE_TEX(glGetTexParameteriv), FAKE_TEX(glGetInternalformativ), FAKE_TEX(glTexStorage2D), FAKE_TEX(glTexStorage3D),
    FAKE_TEX(glTexImage2D), FAKE_TEX(glTexImage3D), FAKE_TEX(glTexSubImage2D), FAKE_TEX(glTexSubImage3D),
    FAKE_TEX(glCompressedTexImage2D), FAKE_TEX(glCompressedTexSubImage2D), FAKE_TEX(glGenerateMipmap),
    FAKE_TEX(glTexPageCommitmentEXT), FAKE_TEX(glBlitFramebuffer), FAKE_TEX(glReadBuffer), FAKE_TEX(glGenFramebuffers),
    FAKE_TEX(glDeleteFramebuffers), FAKE_TEX(glCheckFramebufferStatus), FAKE_TEX(glFramebufferTexture2D),
    FAKE_TEX(glFramebufferRenderbuffer), FAKE_TEX(glGenRenderbuffers), FAKE_TEX(glDeleteRenderbuffers),
    FAKE_TEX(glBindRenderbuffer), FAKE_TEX(glRenderbufferStorage), FAKE_TEX(glDrawBuffers), FAKE_TEX(glReadPixels), FAKE_TEX(glGenBuffers), FAKE_TEX(glInvalidateFramebuffer),
    FAKE_TEX(glVertexAttribPointer), FAKE_TEX(glEnableVertexAttribArray), FAKE_TEX(glDrawElements), FAKE_TEX(glDrawArrays)};
#undef FAKE_TEX

// The name is noted before the missing set is checked, so asked also holds names that resolve to
// null. The missing set comes before the table, which lets a test take away these entry points
// too, and the table comes before Lookup, so its version wins over a base entry of the same name.
void* ResolveWithTextures(const char* name)
{
    Get().asked.push_back(name);
    if (Get().missing.count(name))
        return nullptr;
    for (const TextureEntry& e : kTextureEntries)
        if (strcmp(e.name, name) == 0)
            return e.function;
    return Lookup(name);
}
}

// InstallTextures overwrites this object in place: a reference stays valid, but answers set before
// the install are lost.
TextureAnswers& Textures() { return s_TextureAnswers; }

void InstallTextures()
{
    s_TextureAnswers = TextureAnswers();
    // Names start again as in a new process, as the base fake's do.
    s_TexturesNextTexture = 100;
    s_TexturesNextFramebuffer = 200;
    s_TexturesNextRenderbuffer = 300;
    s_TexturesNextBufferName = 400;
    // fakegl::Install puts its own loader in place, so this has to run after it. Both loaders are
    // the same function, so a name reaches this table whichever one is asked.
    gles::SetProcAddressOverride(&ResolveWithTextures, &ResolveWithTextures);
}
}
