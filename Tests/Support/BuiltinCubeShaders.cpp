/*
 * Assembles the cube-map copy, blur and blend shaders from shared pieces. Each filter is just a
 * uniform block and a body; Es2Program and Es3Program wrap these in a vertex stage, a SampleLevel
 * helper and an output for their GLSL version. MakeCubeShader stores both versions beside a script
 * from Source that picks between them by index. The text functions for GLSL ES 3.00 reuse the same
 * wrapper and pieces, so their result matches the stored program.
 */
#include "Tests/Support/BuiltinCubeShaders.h"

#include <string>

namespace TestSupport
{
namespace
{
// GLSL ES 1.00 reads levels through the texture-lod extension, GLSL ES 3.00 directly.
const char* const kVertexEs2 = "#ifdef VERTEX\n"
                               "attribute vec4 _glesVertex;\n"
                               "attribute vec4 _glesMultiTexCoord0;\n"
                               "uniform highp mat4 glstate_matrix_mvp;\n"
                               "varying highp vec3 xlv_DIRECTION;\n"
                               "void main() {\n"
                               "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                               "  xlv_DIRECTION = _glesMultiTexCoord0.xyz;\n"
                               "}\n"
                               "#endif\n";
// The same stage in GLSL ES 3.00 syntax, with in and out for attribute and varying. It carries no
// version line; Es3Program puts that in front.
const char* const kVertexEs3 = "#ifdef VERTEX\n"
                               "in vec4 _glesVertex;\n"
                               "in vec4 _glesMultiTexCoord0;\n"
                               "uniform highp mat4 glstate_matrix_mvp;\n"
                               "out highp vec3 xlv_DIRECTION;\n"
                               "void main() {\n"
                               "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                               "  xlv_DIRECTION = _glesMultiTexCoord0.xyz;\n"
                               "}\n"
                               "#endif\n";

// The body must leave its result in a vec4 named c, which the wrapper writes out, and may sample
// only through SampleLevel if it is to compile in both versions. The extension line has to precede
// any real code of the stage, so the uniforms are inserted after it.
std::string Es2Program(const char* uniforms, const char* body)
{
    return std::string(kVertexEs2) + "#ifdef FRAGMENT\n#extension GL_EXT_shader_texture_lod : require\nprecision highp float;\n" + uniforms +
           "varying highp vec3 xlv_DIRECTION;\n"
           "highp vec4 SampleLevel(samplerCube t, highp vec3 d, highp float l) { return textureCubeLodEXT(t, d, l); }\n"
           "void main() {\n" +
           body + "  gl_FragColor = c;\n}\n#endif\n";
}
std::string Es3Program(const char* uniforms, const char* body)
{
    // The version directive must open the text, ahead of the #ifdef blocks, and so it applies to
    // both stages.
    return std::string("#version 300 es\n") + kVertexEs3 + "#ifdef FRAGMENT\nprecision highp float;\n" + uniforms +
           "in highp vec3 xlv_DIRECTION;\n"
           "out highp vec4 xlv_Target;\n"
           "highp vec4 SampleLevel(samplerCube t, highp vec3 d, highp float l) { return textureLod(t, d, l); }\n"
           "void main() {\n" +
           body + "  xlv_Target = c;\n}\n#endif\n";
}

const char* const kCopyUniforms = "uniform highp samplerCube _MainTex;\nuniform highp float _Level;\n";
const char* const kCopyBody = "  highp vec4 c = SampleLevel(_MainTex, xlv_DIRECTION, _Level);\n";
const char* const kBlurUniforms = "uniform highp samplerCube _MainTex;\nuniform highp float _Level;\n"
                                  "uniform highp float _Texel;\nuniform highp float _Scale;\nuniform highp float _Radius;\n";
// Builds two axes at right angles to n and takes four taps around a centre tap of double weight.
// The weights 2 + 1 + 1 + 1 + 1 make the divisor 6, so an even colour comes out unchanged. Near
// the poles n is almost parallel to the y axis and the cross product would shrink towards zero,
// hence the switch to the x axis. With _Texel 1/128 and _Radius and _Scale both 1, the step s is
// 1/64. The shifted directions need no normalizing, as a cube lookup ignores length.
const char* const kBlurBody = "  highp vec3 n = normalize(xlv_DIRECTION);\n"
                              "  highp vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);\n"
                              "  highp vec3 t = normalize(cross(up, n));\n"
                              "  highp vec3 b = cross(n, t);\n"
                              "  highp float s = 2.0 * _Texel * _Radius * _Scale;\n"
                              "  highp vec4 c = 2.0 * SampleLevel(_MainTex, n, _Level);\n"
                              "  c += SampleLevel(_MainTex, n + t * s, _Level) + SampleLevel(_MainTex, n - t * s, _Level);\n"
                              "  c += SampleLevel(_MainTex, n + b * s, _Level) + SampleLevel(_MainTex, n - b * s, _Level);\n"
                              "  c /= 6.0;\n";
const char* const kBlendUniforms = "uniform highp samplerCube _TexA;\nuniform highp samplerCube _TexB;\n"
                                   "uniform highp float _Level;\nuniform highp float _value;\n";
// A _value of 0 gives _TexA alone and 1 gives _TexB alone; 0.25 gives three quarters of A and one
// quarter of B. Both are read at the same _Level.
const char* const kBlendBody = "  highp vec4 c = mix(SampleLevel(_TexA, xlv_DIRECTION, _Level), "
                               "SampleLevel(_TexB, xlv_DIRECTION, _Level), _value);\n";

// The properties text is pasted in as whole lines, so each entry must end with its own newline.
// Here gles selects program 0 and gles3 program 1, unlike the blit shaders, because explicit level
// sampling is written differently in the two versions.
std::string Source(const char* name, const char* properties)
{
    return std::string("Shader \"") + name + "\" {\nProperties {\n" + properties +
           "}\nSubShader {\n  Pass {\n    ZTest Always\n    ZWrite Off\n    Cull Off\n"
           "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
           "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
           "  }\n}\nFallback Off\n}\n";
}

// name goes into the script and storedName into the asset record; the callers pass the same name
// with and without "Hidden/".
StoredShader MakeCubeShader(const char* name, const char* storedName, const char* properties, const char* uniforms,
                            const char* body)
{
    StoredShader shader;
    shader.name = storedName;
    shader.script = Source(name, properties).c_str();
    shader.baked = true;
    // Position from channel 0, the cube direction as texture coordinate 0 from channel 3.
    const std::vector<std::pair<int, int> > bindings = {{0, 0}, {3, 4}};
    // The order is fixed by Source: the ES 2 program must be at index 0 and the ES 3 program at
    // index 1. Swapped, each platform would get text in the other's language version.
    shader.SetPrograms({MakeGlslProgramPiece(Es2Program(uniforms, body), bindings),
                        MakeGlslProgramPiece(Es3Program(uniforms, body), bindings)});
    return shader;
}
} // namespace

StoredShader MakeCubeCopyShader()
{
    return MakeCubeShader("Hidden/CubeCopy", "CubeCopy", "  _MainTex (\"Cube\", Cube) = \"grey\" {}\n", kCopyUniforms, kCopyBody);
}

StoredShader MakeCubeBlurShader()
{
    // Only the texture is a declared property. The level, texel size, scale and radius are plain
    // uniforms without a default in the script, so whoever draws must set them.
    return MakeCubeShader("Hidden/CubeBlur", "CubeBlur", "  _MainTex (\"Cube\", Cube) = \"grey\" {}\n", kBlurUniforms, kBlurBody);
}

std::string CubeCopyProgramEs3()
{
    return Es3Program(kCopyUniforms, kCopyBody);
}

std::string CubeBlurProgramEs3()
{
    return Es3Program(kBlurUniforms, kBlurBody);
}

StoredShader MakeCubeBlendShader()
{
    // Both cubes default to grey, so a blend with one texture unset mixes towards grey.
    return MakeCubeShader("Hidden/CubeBlend", "CubeBlend",
                          "  _TexA (\"Cube A\", Cube) = \"grey\" {}\n  _TexB (\"Cube B\", Cube) = \"grey\" {}\n", kBlendUniforms,
                          kBlendBody);
}
} // namespace TestSupport
