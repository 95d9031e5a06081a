/*
 * Moves the current render target's pixels elsewhere: into a caller's CPU image, into another
 * render texture, or from a multisampled surface into a single-sample one. GL reads from the read
 * framebuffer while the engine renders to the draw framebuffer, so the read-back and grab paths
 * point the read binding at the draw target, work, and put the old binding back. Where a resolve
 * is needed first, both go through a temporary surface whose destructor restores the draw binding
 * and frees it. The grab picks between drawing a textured triangle, a GL copy, a framebuffer blit
 * and a round trip through CPU memory.
 */
#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Math/FloatToHalfConverter.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// Each row of four is a clip-space xy followed by a texture uv. One triangle reaching to 3 covers
// the whole viewport, which spans -1 to 1, and the part inside it has uv 0 to 1: halfway along the
// edge from (-1,-1) to (3,-1), at x = 1, u is 1.
const float kBlitQuadVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
const uint16_t kBlitQuadIndices[3] = {0, 1, 2};

// Takes two strings, the version line and the macros, in that order; a #version directive has to
// come before the rest of the shader. The uniform holds the uv offset in xy and the scale in zw.
const char* kBlitVertexTemplate =
    "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\nvoid "
    "main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
// Takes four strings: version, macros, helper functions and the output expression. The expression
// may use c, the sampled colour, and any function passed in the third string.
const char* kBlitFragmentTemplate =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    DECLARE_FRAG_COLOR;\n#endif\nuniform "
    "sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";

// Zero marks an image format that cannot be read back; ReadbackImageGLES returns false on it
// before it computes any row size.
int ReadbackBytesPerPixel(TextureFormat f)
{
    switch (f)
    {
    case 1: return 1;
    case 3: return 3;
    case 4: case 5: return 4;
    case 6: case 20: return 16;
    case 7: return 2;
    case 17: return 8;
    default: return 0;
    }
}

// The result is compared with the format the driver prefers to read. The 0 of the default case
// matches no real read format, which rules out that way of reading straight into the image.
GLenum ExpectedReadFormat(TextureFormat f)
{
    switch (f)
    {
    case 1: return GL_ALPHA;
    case 3: return GL_RGB;
    case 4: case 17: case 20: return GL_RGBA;
    case 7: return 0x8363;
    default: return 0; // always converted
    }
}

// The half-float type has one enum value in core GL and ES 3 and another in the ES 2 extension, so
// both have to be tested.
bool IsHalfType(GLenum type) { return type == GL_HALF_FLOAT || type == GL_HALF_FLOAT_OES; }

// RGBA floats into one pixel of a float or half image format.
void WriteFloatPixel(uint8_t* p, TextureFormat f, const float c[4])
{
    if (f == 20)
        memcpy(p, c, 16);
    else if (f == 6)
    {
        // Format 6 stores alpha first: the RGBA input {0.1, 0.2, 0.3, 1} is written as {1, 0.1,
        // 0.2, 0.3}.
        const float argb[4] = {c[3], c[0], c[1], c[2]};
        memcpy(p, argb, 16);
    }
    else if (f == 17)
    {
        uint16_t h[4];
        for (int i = 0; i < 4; ++i)
            h[i] = FloatToHalf(c[i]);
        // Copied bytewise, so the destination pixel needs no particular alignment in the caller's
        // image.
        memcpy(p, h, 8);
    }
}

// Whether a resolve has to come first (src multisampled where GL does not resolve implicitly).
bool NeedsResolve(ApiGLES& api, const RenderSurfaceGLES* src, const RenderSurfaceGLES* dst)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSampleRenderTargets || caps.hasMultiSampleAutoResolve)
        return false;
    // A float source and a fixed-point destination, or the reverse, also ask for a resolve, even
    // with a single sample. A caller that passes the same surface twice switches this test off.
    if (dst && caps.gles.hasBlitFramebuffer && gl::IsFormatIEEE754(src->format) != gl::IsFormatIEEE754(dst->format))
        return true;
    // The back buffer's sample count is asked from GL, which answers for the bound draw
    // framebuffer, so that binding must still be the source's when this runs.
    if (src->backBuffer)
        return api.Get(GL_SAMPLES) > 0;
    return src->samples > 1;
}

gl::TexFormat ReadFormatOf(const GfxDeviceGLES& device, const RenderSurfaceGLES* s)
{
    // The back buffer's format comes from the translation table, chosen by a flag bit, and not
    // from the surface's format field.
    if (s->backBuffer)
        return device.GetTranslate().GetRenderTextureFormat(0, (s->flags & 0x04) ? 1 : 0);
    return s->format;
}

// A single-sample colour surface the multisampled source is resolved into; released by the caller.
struct TemporaryResolveGLES
{
    GfxDeviceGLES& device;
    // Stays invalid until ResolveIntoTemporary fills it in, and the destructor then has nothing to
    // undo.
    RenderSurfaceHandle surface;
    // The draw binding from before the resolve. The read binding is not kept here; restoring that
    // is left to the function that owns this object.
    gl::FramebufferHandle savedDraw;
    explicit TemporaryResolveGLES(GfxDeviceGLES& d) : device(d) {}
    ~TemporaryResolveGLES()
    {
        if (!surface.IsValid())
            return;
        // The old framebuffer is bound again before the surface goes, so the surface is not
        // destroyed while it may still be attached to the bound one.
        device.GetApi().BindFramebuffer(gl::kDrawFramebuffer, savedDraw);
        const TextureID id = surface.object->textureID;
        device.DestroyRenderSurface(surface);
        (void)id;
    }
};

// Makes a texture-backed surface the size of src, resolves src into it and leaves the read
// framebuffer on it, so that later reads see resolved pixels. The draw framebuffer must still hold
// src on entry, because ReadbackResolveMSAA reads from there.
RenderSurfaceGLES* ResolveIntoTemporary(GfxFramebufferGLES& fb, TemporaryResolveGLES& temp, RenderSurfaceGLES* src, gl::TexFormat format)
{
    GfxDeviceGLES& device = fb.GetDevice();
    // Has to be read before the resolve, which may move the draw binding.
    temp.savedDraw = device.GetApi().GetFramebufferBinding(gl::kDrawFramebuffer);
    RenderSurfaceBase* rs = device.AllocRenderSurface(true);
    rs->textureID = device.CreateTextureID();
    rs->width = src->width;
    rs->height = src->height;
    rs->depth = 1;
    // One sample is the point of the surface: glReadPixels and a plain sampler2D cannot take
    // multisampled storage.
    rs->samples = 1;
    rs->dim = kTexDim2D;
    gles::CreateColorRenderSurface(device, static_cast<RenderSurfaceGLES*>(rs), format);
    // From here on the destructor of temp owns the surface.
    temp.surface = RenderSurfaceHandle(rs);
    RenderSurfaceGLES* resolved = static_cast<RenderSurfaceGLES*>(rs);
    gles::ReadbackResolveMSAA(fb, resolved, src);
    device.GetApi().BindFramebuffer(gl::kReadFramebuffer, fb.GetFramebufferNameFromColorAttachment(resolved));
    return resolved;
}
}

namespace gles
{
// Builds the program, buffers and states of the textured triangle once and keeps them in the
// framebuffer manager's quad. False means a shader or the link failed; the quad then keeps program
// 0, so the next call tries again.
bool InitializeBlitFramebuffer(GfxFramebufferGLES& fb, int alphaMode, int conversion)
{
    GfxFramebufferGLES::BlitQuad& quad = fb.GetBlitQuad();
    if (quad.program != 0)
        return true;
    GfxDeviceGLES& device = fb.GetDevice();
    ApiGLES& api = device.GetApi();
    const GfxDeviceLevelGL level = api.GetLevel();
    // On ES 2 the version line is left empty, which GLSL ES takes as version 1.00.
    const char* version = IsGfxLevelCore(level) ? "#version 150" : (IsGfxLevelES3(level) ? "#version 300 es" : "");
    // The macros let one shader body serve both dialects. ES 2 writes the built-in gl_FragColor
    // and leaves DECLARE_FRAG_COLOR undefined, so the #ifdef in the template drops the output
    // declaration there.
    const char* macros = level == kGfxLevelES2
                             ? "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define FRAG_COLOR "
                               "gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n"
                             : "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 "
                               "fragColor\n#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
    // The sRGB curve is linear near black and a power above 0.00313: 0.001 becomes 0.01292, while
    // 0.5 becomes about 0.7492 * 1.055 - 0.055 = 0.735. Alpha is not passed through it.
    const char* functions = conversion == 1 ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - "
                                              "vec3(0.055), step(vec3(0.003130), c));\n}\n"
                                            : "";
    const char* expression = conversion == 1 ? (alphaMode == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
                                             : (alphaMode == 0 ? "vec4(c.rgb, 1.0)" : "c");
    const std::string vs = Format(kBlitVertexTemplate, version, macros);
    const std::string fs = Format(kBlitFragmentTemplate, version, macros, functions, expression);
    uint32_t vertex = CreateShader(api, gl::kVertexShader, vs.c_str());
    uint32_t fragment = CreateShader(api, gl::kFragmentShader, fs.c_str());
    // A single & evaluates both sides, so the fragment shader is checked even when the vertex
    // shader has failed.
    const bool compiled = CheckShader(api, vertex) & CheckShader(api, fragment);
    uint32_t program = 0;
    if (compiled)
    {
        program = CreateGraphicsProgram(api, vertex, 0, 0, 0, fragment);
        // An attribute location takes effect at the next link, so this has to precede LinkProgram.
        // BlitFramebufferQuad feeds its vertices to location 0.
        if (api.glBindAttribLocation)
            api.glBindAttribLocation(program, 0, "vertex");
        LinkProgram(api, program);
    }
    // Once the program is linked the shader objects are no longer needed, and on failure they have
    // no other use, so both cases drop them here.
    DeleteShader(api, vertex);
    DeleteShader(api, fragment);
    if (!compiled || !CheckProgram(api, program))
        return false;
    // Stored after all checks have passed, because a nonzero program is what marks the quad as
    // ready.
    quad.program = program;
    // If the entry point is missing or the uniform was optimised out, the location is -1, which
    // glUniform calls silently ignore.
    quad.texLocation = api.glGetUniformLocation ? api.glGetUniformLocation(program, "tex") : -1;
    quad.uvLocation = api.glGetUniformLocation ? api.glGetUniformLocation(program, "uvOffsetAndScale") : -1;
    quad.vertexBuffer = CreateBuffer(api, gl::kArrayBuffer, sizeof(kBlitQuadVertices), kBlitQuadVertices, GL_STATIC_DRAW);
    quad.indexBuffer = CreateBuffer(api, gl::kElementArrayBuffer, sizeof(kBlitQuadIndices), kBlitQuadIndices, GL_STATIC_DRAW);
    // The fixed states are made once here and set before each quad draw, so the draw does not
    // inherit the depth, stencil, blend or raster state of whatever was drawn last.
    quad.depth = device.CreateDepthState(GfxDepthState{0, 0});
    GfxStencilState stencil;
    memset(&stencil, 0, sizeof(stencil));
    stencil.readMask = stencil.writeMask = 255;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;
    quad.stencil = device.CreateStencilState(stencil);
    quad.blend = device.CreateBlendState(GfxBlendState{0xF, 1, 0, 1, 0, 0, 0, 0, 0});
    quad.raster = device.CreateRasterState(GfxRasterState{0, 0, 0.0f});
    return true;
}

void UninitializeBlitFramebuffer(GfxFramebufferGLES& fb)
{
    GfxFramebufferGLES::BlitQuad& quad = fb.GetBlitQuad();
    ApiGLES& api = fb.GetDevice().GetApi();
    DeleteProgram(api, quad.program);
    DeleteBuffer(api, quad.vertexBuffer);
    DeleteBuffer(api, quad.indexBuffer);
    // Resets program to 0 as well, so a later InitializeBlitFramebuffer builds the quad again
    // instead of using deleted names.
    quad = GfxFramebufferGLES::BlitQuad();
}

void BlitFramebufferQuad(GfxFramebufferGLES& fb, int srcWidth, int srcHeight, TextureID texture, int srcX, int srcY, int srcW,
                         int srcH, int dstX, int dstY, int dstW, int dstH)
{
    GfxDeviceGLES& device = fb.GetDevice();
    ApiGLES& api = device.GetApi();
    GfxFramebufferGLES::BlitQuad& quad = fb.GetBlitQuad();
    // Turns the texel rectangle into a uv offset and scale. For a 256x128 texture and the
    // rectangle (64, 32, 128, 64) this gives offset (0.25, 0.25) and scale (0.5, 0.5), so uv runs
    // from 0.25 to 0.75. The source size must not be zero.
    const float uv[4] = {(float)srcX / (float)srcWidth, (float)srcY / (float)srcHeight, (float)srcW / (float)srcWidth,
                         (float)srcH / (float)srcHeight};
    const bool scissor = device.IsScissorEnabled();
    const RectT<int> savedScissor = device.GetScissorRect();
    const RectT<int> savedViewport = device.GetViewport();
    // The triangle fills the viewport, so the viewport is what places the destination rectangle.
    // An active scissor would cut into it and is turned off.
    device.SetViewport(RectT<int>(dstX, dstY, dstW, dstH));
    device.DisableScissor();
    const GLESTexture* record = QueryNativeTexture(texture);
    // With no program, no texture record or a missing entry point nothing is drawn, but the
    // viewport and scissor below are still restored.
    if (quad.program != 0 && record && api.glVertexAttribPointer && api.glEnableVertexAttribArray && api.glDrawElements)
    {
        UseGLSLProgram(device.GetState(), quad.program, false, 0);
        // Through the cache, so that the next draw of a mesh sets its own inputs again.
        api.EnableVertexArrayAttrib(0, quad.vertexBuffer, gl::kVertexArrayAttribFloat, 4, kVertexFormatFloat32, 16, nullptr);
        // Arrays left enabled by an earlier mesh would still be fetched by this draw, although
        // their buffers need not hold data for it.
        for (uint32_t location = 1; location < (uint32_t)ApiGLES::kMaxVertexAttribs; ++location)
            api.DisableVertexArrayAttrib(location);
        api.BindElementArrayBuffer(quad.indexBuffer);
        SetTexture(device.GetState(), record->name, kTexDim2D, 0, 4);
        // Points the sampler at texture unit 0. Like glUniform4fv below, this acts on the program
        // in use, so it has to follow UseGLSLProgram.
        if (api.glUniform1i)
            api.glUniform1i(quad.texLocation, 0);
        if (api.glUniform4fv)
            api.glUniform4fv(quad.uvLocation, 1, uv);
        device.SetDepthState(quad.depth);
        device.SetStencilState(quad.stencil, 0);
        device.SetBlendState(quad.blend);
        device.SetRasterState(quad.raster);
        // With an index buffer bound, the null pointer is a byte offset of 0 into that buffer.
        api.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        api.BindElementArrayBuffer(0);
    }
    device.SetViewport(savedViewport);
    // A scissor that was off stays off, as DisableScissor left it.
    if (scissor)
        device.SetScissorRect(savedScissor);
}

// Reads in one of three ways: straight into the image, through a temporary of RGBA floats, or
// through a temporary of RGBA bytes converted row by row. Each return path puts the read binding
// back first. True does not mean pixels were written: a null image or an empty rectangle also
// succeeds.
bool ReadbackImageGLES(GfxFramebufferGLES& fb, const ReadbackTargetGLES& image, int x, int y, int width, int height, int destX,
                       int destY)
{
    GfxDeviceGLES& device = fb.GetDevice();
    ApiGLES& api = device.GetApi();
    const TranslateGLES& translate = device.GetTranslate();
    const gl::FramebufferHandle savedRead = api.GetFramebufferBinding(gl::kReadFramebuffer);
    // glReadPixels takes its pixels from the read framebuffer, so that is pointed at the target
    // being rendered to.
    api.BindFramebuffer(gl::kReadFramebuffer, api.GetFramebufferBinding(gl::kDrawFramebuffer));
    RenderSurfaceGLES* source = static_cast<RenderSurfaceGLES*>(fb.GetCurrentSetup().color[0]);
    TemporaryResolveGLES temp(device);
    if (source)
    {
        // The default is written to the surface itself and remains after the call.
        if (source->format == gl::kTexFormatNone)
            source->format = gl::kTexFormatRGBA8;
        // Source and destination are the same surface here, so the sample count alone decides. The
        // resolve also moves the read binding to the resolved copy.
        if (NeedsResolve(api, source, source))
            ResolveIntoTemporary(fb, temp, source, ReadFormatOf(device, source));
    }

    const int bpp = ReadbackBytesPerPixel(image.format);
    if (bpp == 0 || !api.glReadPixels)
    {
        api.BindFramebuffer(gl::kReadFramebuffer, savedRead);
        return false;
    }
    if (!image.data)
    {
        api.BindFramebuffer(gl::kReadFramebuffer, savedRead);
        return true;
    }
    // The caller's image bounds every write: clip the rectangle to it.
    if (image.width < 0 || image.height < 0 || image.rowBytes < image.width * bpp ||
        (image.height > 0 && (uint64_t)image.rowBytes * (uint64_t)(image.height - 1) + (uint64_t)image.width * bpp > image.dataSize))
    {
        DebugStringToFile(Format("Readback refused: an image of %dx%d with %d bytes per row does not fit its %d bytes", image.width,
                                 image.height, image.rowBytes, (int)image.dataSize),
                          0, __FILE__, __LINE__, kLogModeError);
        api.BindFramebuffer(gl::kReadFramebuffer, savedRead);
        return false;
    }
    // Moves the source along with the clipped edge, so the remaining pixels land where they would
    // have: destX -3, x 10 and width 20 become destX 0, x 13 and width 17.
    if (destX < 0)
    {
        x -= destX;
        width += destX;
        destX = 0;
    }
    if (destY < 0)
    {
        y -= destY;
        height += destY;
        destY = 0;
    }
    // A destX beyond the image makes the width negative, which the test below treats as empty.
    if (width > image.width - destX)
        width = image.width - destX;
    if (height > image.height - destY)
        height = image.height - destY;
    if (width <= 0 || height <= 0)
    {
        api.BindFramebuffer(gl::kReadFramebuffer, savedRead);
        return true;
    }

    const gl::FormatDesc& desc = translate.GetFormatDesc(image.format, 0);
    const bool wantsFloat = image.format == 6 || image.format == 17 || image.format == 20;
    GLenum readFormat = GL_RGBA;
    GLenum readType = wantsFloat ? (api.GetLevel() == kGfxLevelES2 ? (GLenum)GL_HALF_FLOAT_OES : (GLenum)GL_HALF_FLOAT)
                                 : (GLenum)GL_UNSIGNED_BYTE;
    // Besides RGBA bytes for fixed-point targets, ES promises just the pair the driver reports.
    // The answer depends on the bound read framebuffer, so the queries must come after the binding
    // and any resolve above.
    if (IsGfxLevelES(api.GetLevel()))
    {
        readFormat = (GLenum)api.Get(GL_IMPLEMENTATION_COLOR_READ_FORMAT);
        readType = (GLenum)api.Get(GL_IMPLEMENTATION_COLOR_READ_TYPE);
    }
    // Address of the first pixel written: destX 2 and destY 3 with 64 bytes per row and 4 per
    // pixel give 3 * 64 + 2 * 4 = 200. Row 0 is the bottom row, which matches GL's order.
    uint8_t* destination = image.data + (size_t)destY * (size_t)image.rowBytes + (size_t)destX * bpp;
    // No row stride is set for glReadPixels here, so an image with padding, or a rectangle
    // narrower than the image, has to go through a temporary and be placed row by row.
    const bool tight = width == image.width && image.rowBytes == image.width * bpp;
    // RGBA bytes are the one pair every GL reads, so RGBA32 images take them straight whatever the
    // implementation's preferred pair is.
    const bool direct = tight && ((readFormat == desc.externalFormat && readType == desc.type && image.format != 5 &&
                                   readFormat == ExpectedReadFormat(image.format)) ||
                                  (image.format == 4 && desc.externalFormat == GL_RGBA && desc.type == GL_UNSIGNED_BYTE) ||
                                  (IsHalfType(readType) && image.format == 20) ||
                                  (IsGfxLevelCore(api.GetLevel()) && readType == GL_FLOAT && image.format == 17));
    if (direct)
        api.glReadPixels(x, y, width, height, desc.externalFormat, desc.type, destination);
    else if (wantsFloat && (readType == GL_FLOAT || IsHalfType(readType)))
    {
        // Left uninitialised because the read overwrites it, with four floats per pixel whatever
        // the image's own layout.
        dynamic_array<float> temporary(kMemTempAlloc);
        temporary.resize_uninitialized((size_t)width * height * 4);
        api.glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, temporary.data());
        // The temporary is packed while the image has its own stride: at width 10, row 2 and
        // column 3 start at float (2 * 10 + 3) * 4 = 92, but at byte 2 * rowBytes + 3 * bpp of the
        // destination.
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                WriteFloatPixel(destination + (size_t)row * image.rowBytes + (size_t)col * bpp, image.format,
                                &temporary[((size_t)row * width + col) * 4]);
    }
    else
    {
        // Rows of four-byte pixels are a multiple of 4 bytes long, so GL's default pack alignment
        // adds no padding between them.
        dynamic_array<uint8_t> temporary(kMemTempAlloc);
        temporary.resize_uninitialized((size_t)width * height * 4);
        api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, temporary.data());
        for (int row = 0; row < height; ++row)
        {
            uint8_t* out = destination + (size_t)row * image.rowBytes;
            const uint8_t* in = &temporary[(size_t)row * width * 4];
            // A float image can arrive here when the driver prefers to read bytes. Each byte is
            // scaled to 0..1, so 255 becomes 1.0 and 128 about 0.502.
            if (wantsFloat)
                for (int col = 0; col < width; ++col)
                {
                    const float c[4] = {in[col * 4] / 255.0f, in[col * 4 + 1] / 255.0f, in[col * 4 + 2] / 255.0f, in[col * 4 + 3] / 255.0f};
                    WriteFloatPixel(out + (size_t)col * bpp, image.format, c);
                }
            else if (image.format == 4)
                memcpy(out, in, (size_t)width * 4);
            else
                ConvertPixelsGLES(in, 4, out, image.format, (size_t)width);
        }
    }
    // If a resolve took place, the draw binding comes back a little later, when temp is destroyed
    // on return.
    api.BindFramebuffer(gl::kReadFramebuffer, savedRead);
    return true;
}

// Resolves src into dst by a framebuffer blit. The source is whatever draw framebuffer is bound;
// src just tells which of its colour attachments to read. Does nothing where GL resolves by itself
// or has no multisampled targets.
void ReadbackResolveMSAA(GfxFramebufferGLES& fb, RenderSurfaceGLES* dst, RenderSurfaceGLES* src)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSampleRenderTargets || caps.hasMultiSampleAutoResolve || !dst || !src)
        return;
    GfxDeviceGLES& device = fb.GetDevice();
    ApiGLES& api = device.GetApi();
    const GfxRenderTargetSetup& current = fb.GetCurrentSetup();
    // The action is reset on the surface itself, so a second resolve of the same target skips this
    // step.
    if (current.depth && current.depth->storeAction == 1)
    {
        const bool none[8] = {};
        fb.InvalidateAttachments(none, true);
        current.depth->storeAction = 0;
    }
    int index = current.colorCount;
    for (int i = 0; i < current.colorCount && i < 8; ++i)
    {
        const RenderSurfaceGLES* c = static_cast<const RenderSurfaceGLES*>(current.color[i]);
        if (!c)
            continue;
        // Surfaces with a renderbuffer match by its name, the others by texture ID, and the latter
        // only if src has no renderbuffer either.
        if (c->colorBuffer != 0 ? c->colorBuffer == src->colorBuffer : (src->colorBuffer == 0 && c->textureID == src->textureID))
        {
            index = i;
            break;
        }
    }
    const gl::FramebufferHandle source = api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const gl::FramebufferHandle destination = fb.GetFramebufferNameFromColorAttachment(dst);
    // Framebuffer 0 is the default one and has a back buffer in place of numbered attachments.
    // Otherwise the slot is added to the first colour value, so slot 2 reads colour attachment 2.
    const gl::FramebufferRead read = source.name == 0 ? gl::kFramebufferReadBack : (gl::FramebufferRead)(gl::kFramebufferReadColor0 + index);
    BlitFramebuffer(api, device.GetTranslate(), source, read, destination, dst->width, dst->height, gl::kFramebufferColor);
    // Has to follow the blit, which still reads these attachments.
    fb.InvalidateAttachments();
}

void ResolveColorSurfaceGLES(GfxFramebufferGLES& fb, RenderSurfaceGLES* src, RenderSurfaceGLES* dst)
{
    // The two functions take source and destination in opposite order, and as both are the same
    // pointer type the compiler would not notice a swap.
    ReadbackResolveMSAA(fb, dst, src);
}

void ReadbackDepthIntoRenderTexture(GfxFramebufferGLES& fb, RenderSurfaceGLES* dst)
{
    if (!GetGraphicsCaps().gles.hasBlitFramebuffer || !dst)
        return;
    // Comes before the draw binding is queried below, since that binding is the source of the
    // depth blit.
    fb.Prepare();
    GfxDeviceGLES& device = fb.GetDevice();
    ApiGLES& api = device.GetApi();
    BlitFramebuffer(api, device.GetTranslate(), api.GetFramebufferBinding(gl::kDrawFramebuffer), gl::kFramebufferReadKeep,
                    fb.GetFramebufferNameFromDepthAttachment(dst), dst->width, dst->height, gl::kFramebufferDepth);
    // No bindings were saved here, so the current target is bound again through the framebuffer
    // manager after the blit.
    fb.MakeCurrentFramebuffer(GfxFramebufferGLES::kCurrent);
}

// Copies the rectangle at (x, y) of colour 0 to the lower left corner of dst. After any resolve it
// prefers drawing a textured triangle, then glCopyTexSubImage2D, then a framebuffer blit, and last
// a read and upload through CPU memory.
void GrabIntoRenderTextureGLES(GfxFramebufferGLES& fb, RenderSurfaceGLES* dst, int x, int y, int width, int height)
{
    GfxDeviceGLES& device = fb.GetDevice();
    ApiGLES& api = device.GetApi();
    const TranslateGLES& translate = device.GetTranslate();
    RenderSurfaceGLES* source = static_cast<RenderSurfaceGLES*>(fb.GetCurrentSetup().color[0]);
    if (!source || !dst)
        return;
    const gl::FramebufferHandle savedDraw = api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const gl::FramebufferHandle savedRead = api.GetFramebufferBinding(gl::kReadFramebuffer);
    api.BindFramebuffer(gl::kReadFramebuffer, savedDraw);
    TemporaryResolveGLES temp(device);
    const gl::TexFormat dstFormat = ReadFormatOf(device, dst);
    if (NeedsResolve(api, source, dst))
    {
        device.TextureMemoryBarrier(dst->textureID, gl::kBarrierFramebuffer, true);
        // A grab of the whole surface in the same format can resolve straight into dst. A part of
        // it, or another format, first resolves into a temporary and is then copied below.
        if (x == 0 && y == 0 && width == source->width && height == source->height && ReadFormatOf(device, source) == dstFormat)
        {
            ReadbackResolveMSAA(fb, dst, source);
            api.BindFramebuffer(gl::kDrawFramebuffer, savedDraw);
            api.BindFramebuffer(gl::kReadFramebuffer, savedRead);
            return;
        }
        source = ResolveIntoTemporary(fb, temp, source, dstFormat);
    }
    // glCopyTexSubImage2D writes to the texture bound to its target and takes no name, so dst is
    // bound beforehand.
    const GfxTextureParam param = {0, 0, dst->textureID};
    device.SetTextures(kShaderFragment, 1, &param);
    device.TextureMemoryBarrier(dst->textureID, gl::kBarrierTextureUpdate, false);
    const gl::TexFormat srcFormat = ReadFormatOf(device, source);
    const bool srcInteger = gl::IsFormatInteger(srcFormat), dstInteger = gl::IsFormatInteger(dstFormat);
    // The triangle needs a source texture to sample, and a sampler2D cannot read integer formats.
    // Sources without a texture, integer ones and a failed shader build take the copies below.
    if (source->textureID.IsValid() && !srcInteger && InitializeBlitFramebuffer(fb, 1, 0))
    {
        const gl::FramebufferHandle target = fb.GetFramebufferNameFromColorAttachment(dst);
        // Both bindings move to the target, so the framebuffer the source is attached to is not
        // bound while the shader samples that texture.
        api.BindFramebuffer(gl::kDrawFramebuffer, target);
        api.BindFramebuffer(gl::kReadFramebuffer, target);
        BlitFramebufferQuad(fb, source->width, source->height, source->textureID, x, y, width, height, 0, 0, width, height);
        api.BindFramebuffer(gl::kDrawFramebuffer, savedDraw);
    }
    else
    {
        const gl::FormatDesc& s = translate.GetFormatDesc(srcFormat);
        const gl::FormatDesc& d = translate.GetFormatDesc(dstFormat);
        // Splits a GL format into its number of colour channels and whether it has alpha, and
        // returns false for formats it does not know. Depth gives 0 and no alpha, which the check
        // below refuses as a destination.
        auto classOf = [](uint32_t f, int& channels, bool& alpha) {
            switch (f)
            {
            case GL_DEPTH_COMPONENT: case GL_DEPTH_STENCIL: channels = 0; alpha = false; return true;
            case GL_ALPHA: channels = 0; alpha = true; return true;
            case GL_RED: case GL_RED_INTEGER: channels = 1; alpha = false; return true;
            case GL_RG: case GL_RG_INTEGER: channels = 2; alpha = false; return true;
            case GL_RGB: case GL_RGB_INTEGER: channels = 3; alpha = false; return true;
            case GL_RGBA: case GL_RGBA_INTEGER: channels = 3; alpha = true; return true;
            default: return false;
            }
        };
        int sc = 0, dc = 0;
        bool sa = false, da = false;
        const bool sameIntegerness = srcInteger == dstInteger;
        const bool classes = classOf(s.externalFormat, sc, sa) && classOf(d.externalFormat, dc, da);
        // On ES a copy may drop channels but not invent them. RGBA to RGB passes (3 >= 3, no alpha
        // wanted) and RGB to RED passes (3 >= 1), while RGB to RGBA fails for want of alpha.
        const bool copyCompatible = sameIntegerness && IsGfxLevelES(api.GetLevel()) && !gl::IsFormatIEEE754(srcFormat) &&
                                    !gl::IsFormatIEEE754(dstFormat) && classes && (dc > 0 || da) && sc >= dc && (sa || !da);
        if ((srcFormat == dstFormat || (sameIntegerness && IsGfxLevelCore(api.GetLevel())) || copyCompatible) && api.glCopyTexSubImage2D)
            api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        else if (GetGraphicsCaps().gles.hasBlitFramebuffer && sameIntegerness)
            BlitFramebuffer(api, translate, api.GetFramebufferBinding(gl::kReadFramebuffer), gl::kFramebufferReadKeep,
                            fb.GetFramebufferNameFromColorAttachment(dst), gl::FramebufferHandle(0), x, y, width, height, 0, 0, width,
                            height, gl::kFramebufferColor);
        else if (dstFormat == gl::kTexFormatRGBA8 && api.glReadPixels && width > 0 && height > 0)
        {
            // Last resort, limited to RGBA8 destinations because the pixels are both read and
            // uploaded as RGBA bytes.
            device.TextureMemoryBarrier(dst->textureID, gl::kBarrierPixelBuffer, false);
            dynamic_array<uint8_t> pixels(kMemTempAlloc);
            pixels.resize_uninitialized((size_t)width * height * 4);
            api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            if (const GLESTexture* record = QueryNativeTexture(dst->textureID))
                TextureImage(api, translate, record->name, kTexDim2D, 0, gl::kTexFormatRGBA8, 0, width, height, 1,
                             (int)pixels.size(), pixels.data());
        }
        else
            DebugStringToFile(Format("Unsupported render texture format :%d", (int)dstFormat), 0, __FILE__, __LINE__, kLogModeError);
    }
    api.BindFramebuffer(gl::kReadFramebuffer, savedRead);
}
}
