/*
 * Builds two full-screen shaders as stored assets and adds them to a serialized file. Each
 * consists of a GLSL text holding both stages and a ShaderLab script that refers to that text by
 * index. The Make functions join the two in a StoredShader, and AddBuiltinBlitShaders writes both
 * results under fixed identifiers. An index in a script is a position in the list given to
 * SetPrograms, so the two must change together.
 */
#include "Tests/Support/BuiltinBlitShaders.h"

namespace TestSupport
{
namespace
{
// The vertex stage scales the coordinate by _MainTex_ST.xy and then adds .zw: with (0.5, 0.5,
// 0.25, 0.25) a coordinate of 1 becomes 0.75. The varying is declared in both blocks because each
// stage compiles only its own.
const char* const kBlitCopyGlsl = "#ifdef VERTEX\n"
                                  "attribute vec4 _glesVertex;\n"
                                  "attribute vec4 _glesMultiTexCoord0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\n"
                                  "uniform highp vec4 _MainTex_ST;\n"
                                  "varying highp vec2 xlv_TEXCOORD0;\n"
                                  "void main() {\n"
                                  "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                  "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "uniform sampler2D _MainTex;\n"
                                  "varying highp vec2 xlv_TEXCOORD0;\n"
                                  "void main() { gl_FragColor = texture2D(_MainTex, xlv_TEXCOORD0); }\n"
                                  "#endif\n";

// Depth is split over two channels to keep more precision than one 8-bit channel holds. For d =
// 0.5 the fract gives (0.5, 0.5), and taking 0.5 / 255 from the first leaves about 0.498; a reader
// gets 0.5 back as x + y / 255. The constant 0.5, 0.5 in the first two channels is what a normal
// with zero x and y packs to in the depth-normals shader.
const char* const kCombineDepthNormalsGlsl =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "varying highp vec2 xlv_TEXCOORD0;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp sampler2D _CameraDepthTexture;\n"
    "varying highp vec2 xlv_TEXCOORD0;\n"
    "void main() {\n"
    "  highp float d = texture2D(_CameraDepthTexture, xlv_TEXCOORD0).x;\n"
    "  highp vec2 enc = fract(vec2(1.0, 255.0) * d);\n"
    "  enc.x -= enc.y / 255.0;\n"
    "  gl_FragColor = vec4(0.5, 0.5, enc);\n"
    "}\n"
    "#endif\n";

} // namespace

// A macro and not a constant, so that the compiler can join it with the string literals around it.
// Both stages and both platforms name program 0, since one GLSL ES 1.00 text serves them all.
// Depth test, depth write and culling are off so that the quad covers every pixel whatever was
// drawn before and whichever way it faces.
#define OSTRA_FULL_SCREEN_PASS                                                                                         \
    "    ZTest Always\n"                                                                                               \
    "    ZWrite Off\n"                                                                                                 \
    "    Cull Off\n"                                                                                                   \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"

// The property block gives _MainTex a white default for when no texture is set. Fallback Off means
// that no other shader takes over if this one cannot run.
const char* const kBuiltinBlitCopyShaderSource = "Shader \"Hidden/BlitCopy\" {\n"
                                                 "Properties {\n"
                                                 "  _MainTex (\"Texture\", 2D) = \"white\" {}\n"
                                                 "}\n"
                                                 "SubShader {\n"
                                                 "  Pass {\n" OSTRA_FULL_SCREEN_PASS "  }\n"
                                                 "}\n"
                                                 "Fallback Off\n"
                                                 "}\n";

const char* const kBuiltinCombineDepthNormalsShaderSource = "Shader \"Hidden/Internal-CombineDepthNormals\" {\n"
                                                            "SubShader {\n"
                                                            "  Pass {\n" OSTRA_FULL_SCREEN_PASS "  }\n"
                                                            "}\n"
                                                            "Fallback Off\n"
                                                            "}\n";
#undef OSTRA_FULL_SCREEN_PASS

StoredShader MakeBuiltinBlitCopyShader()
{
    StoredShader shader;
    // The stored name lacks the "Hidden/" prefix; the full name stands in the script's first line.
    shader.name = "BlitCopy";
    shader.script = kBuiltinBlitCopyShaderSource;
    shader.baked = true;
    // Position from channel 0, the first texture coordinate from channel 3.
    shader.SetPrograms({MakeGlslProgramPiece(kBlitCopyGlsl, {{0, 0}, {3, 4}})});
    return shader;
}

StoredShader MakeBuiltinCombineDepthNormalsShader()
{
    StoredShader shader;
    shader.name = "Internal-CombineDepthNormals";
    shader.script = kBuiltinCombineDepthNormalsShaderSource;
    shader.baked = true;
    // Same channels as the copy: position from 0 and texture coordinate from 3, so one quad layout
    // feeds both shaders.
    shader.SetPrograms({MakeGlslProgramPiece(kCombineDepthNormalsGlsl, {{0, 0}, {3, 4}})});
    return shader;
}

void AddBuiltinBlitShaders(SerializedFileWriter& writer)
{
    // The copy goes in as 9020 and the combine as 9021. The player looks them up by these numbers,
    // so a changed identifier breaks the lookup even if the shader itself is right.
    StoredShader copy = MakeBuiltinBlitCopyShader();
    AddStoredShader(writer, kBuiltinBlitCopyFileID, copy);
    StoredShader combine = MakeBuiltinCombineDepthNormalsShader();
    AddStoredShader(writer, kBuiltinCombineDepthNormalsFileID, combine);
}
} // namespace TestSupport
