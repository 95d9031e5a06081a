/*
 * Builds small GLSL programs through the gles helpers, draws with them and reads the result back
 * as bytes. Both full builders keep one order: create and check the two shaders, bind attribute
 * locations, link, delete the shaders, then check the program, returning 0 when a check fails.
 * DrawFullScreenQuad feeds attribute 0, where BuildQuadProgram puts "pos", so its programs can be
 * drawn once their uniforms are set. ReadPixels and At agree on tightly packed rows of four bytes
 * a pixel.
 */
#include "GfxDeviceGLES/RealDrawSupportGLES.h"

#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"

namespace realdraw
{
uint32_t BuildQuadProgram(ApiGLES& api, bool textured)
{
    const char* vs = "attribute vec2 pos;\nvarying vec2 uv;\nvoid main() { uv = pos * 0.5 + 0.5; gl_Position = vec4(pos, 0.0, 1.0); }\n";
    const char* fsColor = "precision mediump float;\nuniform vec4 color;\nvoid main() { gl_FragColor = color; }\n";
    const char* fsTexture =
        "precision mediump float;\nvarying vec2 uv;\nuniform sampler2D tex;\nvoid main() { gl_FragColor = texture2D(tex, uv); }\n";
    uint32_t v = gles::CreateShader(api, gl::kVertexShader, vs);
    uint32_t f = gles::CreateShader(api, gl::kFragmentShader, textured ? fsTexture : fsColor);
    if (!gles::CheckShader(api, v) || !gles::CheckShader(api, f))
        return 0;
    uint32_t program = gles::CreateGraphicsProgram(api, v, 0, 0, 0, f);
    // A location binding takes effect at the next link, so it has to come before LinkProgram;
    // otherwise the linker may pick another location for "pos".
    api.glBindAttribLocation(program, 0, "pos");
    gles::LinkProgram(api, program);
    gles::DeleteShader(api, v);
    gles::DeleteShader(api, f);
    if (!gles::CheckProgram(api, program))
        return 0;
    if (textured)
    {
        // glUniform1i writes to the program in use, so the program is bound before its sampler is
        // pointed at unit 0.
        api.BindProgram(program);
        api.glUniform1i(api.glGetUniformLocation(program, "tex"), 0);
    }
    return program;
}

const char* const kVaryingColorFragment = "precision mediump float;\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";

uint32_t BuildProgram(ApiGLES& api, const char* vertexSource, const char* fragmentSource,
                      const std::vector<AttributeLocation>& attributes)
{
    uint32_t v = gles::CreateShader(api, gl::kVertexShader, vertexSource);
    uint32_t f = gles::CreateShader(api, gl::kFragmentShader, fragmentSource);
    if (!gles::CheckShader(api, v) || !gles::CheckShader(api, f))
        return 0;
    uint32_t program = gles::CreateGraphicsProgram(api, v, 0, 0, 0, f);
    for (const AttributeLocation& attribute : attributes)
        api.glBindAttribLocation(program, attribute.location, attribute.name);
    gles::LinkProgram(api, program);
    gles::DeleteShader(api, v);
    gles::DeleteShader(api, f);
    return gles::CheckProgram(api, program) ? program : 0;
}

namespace
{
// Attribute 0 "pos", attribute 1 "col", the colour passed through.
uint32_t BuildVertexColorProgramFrom(ApiGLES& api, const char* vs)
{
    return BuildProgram(api, vs, kVaryingColorFragment, {{0, "pos"}, {1, "col"}});
}
} // namespace

uint32_t BuildVertexColorProgram(ApiGLES& api)
{
    return BuildVertexColorProgramFrom(
        api, "attribute vec4 pos;\nattribute vec4 col;\nvarying vec4 c;\nvoid main() { c = col; gl_Position = vec4(pos.xy, 0.0, 1.0); }\n");
}

uint32_t BuildMatrixVertexColorProgram(ApiGLES& api)
{
    return BuildVertexColorProgramFrom(api, "attribute vec4 pos;\nattribute vec4 col;\nuniform mat4 m;\nvarying vec4 c;\n"
                                            "void main() { c = col; gl_Position = m * vec4(pos.xyz, 1.0); }\n");
}

void SetColorUniform(ApiGLES& api, uint32_t program, float r, float g, float b, float a)
{
    api.BindProgram(program);
    const float c[4] = {r, g, b, a};
    // A program without "color" yields location -1, which GL ignores without an error.
    api.glUniform4fv(api.glGetUniformLocation(program, "color"), 1, c);
}

void DrawFullScreenQuad(GfxDeviceGLES& device, uint32_t program)
{
    ApiGLES& api = device.GetApi();
    static const float kQuad[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    device.SetRasterState(device.CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    api.BindProgram(program);
    // With no array buffer bound, the last argument of glVertexAttribPointer is a client address;
    // with one bound it would be taken as an offset into it.
    api.BindArrayBuffer(0);
    api.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    api.glEnableVertexAttribArray(0);
    api.glDrawArrays(GL_TRIANGLES, 0, 6);
    api.glDisableVertexAttribArray(0);
}

std::vector<uint8_t> ReadPixels(ApiGLES& api, int width, int height)
{
    std::vector<uint8_t> pixels((size_t)width * height * 4, 0x55);
    // At alignment 1 rows have no padding, which the index in At relies on.
    api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Pixel At(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    // With width 64, pixel (2, 1) starts at byte (64 + 2) * 4 = 264. The coordinates are not
    // checked, so callers stay inside the image.
    const uint8_t* p = &pixels[((size_t)y * width + x) * 4];
    return Pixel{p[0], p[1], p[2], p[3]};
}
}
