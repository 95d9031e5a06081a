/*
 * Puts together the ShaderLab text and the GLSL of two canvas shaders from shared string macros,
 * then wraps each pair as a stored shader. The macros take the parts in which the two differ, an
 * extra property and an extra line of fragment code, so everything else stays the same in both.
 * The two public makers pass their name and texts to one private helper. The name is given to the
 * helper and also written in the source text, and the two must agree.
 */
#include "Tests/Support/UIDefaultShaders.h"

namespace TestSupport
{
namespace
{
// Both the vertex and the fragment program name entry 0, for "gles " and "gles3 " alike: one GLSL
// text holds both halves behind #ifdef, so a single stored program serves all four references. The
// macro is expanded inside the shader source macro, so it has to stay defined until the last use
// of that one.
#define OSTRA_UI_PASS_PROGRAMS                                                                                \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"

// The canvas elements' shader: depth test from the canvas pass ("ostra_GUIZTestMode": always for
// overlays, less-or-equal among a camera's renderers), blended, no culling, no depth writes.
#define OSTRA_UI_SHADER_SOURCE(name, extraProperty)                                                        \
    "Shader \"" name "\" {\n"                                                                               \
    "Properties {\n"                                                                                        \
    "  _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n" extraProperty                                    \
    "}\n"                                                                                                   \
    "SubShader {\n"                                                                                         \
    "  Tags { \"Queue\"=\"Transparent\" }\n"                                                                \
    "  Pass {\n"                                                                                            \
    "    ZTest [ostra_GUIZTestMode]\n"                                                                      \
    "    ZWrite Off\n"                                                                                      \
    "    Cull Off\n"                                                                                        \
    "    Blend SrcAlpha OneMinusSrcAlpha\n" OSTRA_UI_PASS_PROGRAMS "  }\n"                                \
    "}\n"                                                                                                   \
    "Fallback Off\n"                                                                                        \
    "}\n"
// The extra property lands directly after "_MainTex" inside the Properties block, so it has to
// bring its own indentation and line end. Its name must be the sampler that the ETC1 fragment code
// reads.
const char* const kUIDefaultETC1Source =
    OSTRA_UI_SHADER_SOURCE("UI/DefaultETC1", "  _AlphaTex (\"Alpha\", 2D) = \"white\" {}\n");

// Texel plus "_TextureSampleAdd", times the vertex colour; outside "_ClipRect" (canvas space,
// x min, y min, x max, y max) nothing is drawn while "_UseClipRect" is set.
#define OSTRA_UI_GLSL(alphaSource)                                                                      \
    "#ifdef VERTEX\n"                                                                                   \
    "attribute vec4 _glesVertex;\n"                                                                     \
    "attribute vec4 _glesColor;\n"                                                                      \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                             \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                          \
    "varying lowp vec4 xlv_COLOR;\n"                                                                    \
    "varying highp vec2 xlv_TEXCOORD0;\n"                                                               \
    "varying highp vec2 xlv_TEXCOORD1;\n"                                                               \
    "void main() {\n"                                                                                   \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                               \
    "  xlv_COLOR = _glesColor;\n"                                                                       \
    "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"                                                       \
    "  xlv_TEXCOORD1 = _glesVertex.xy;\n"                                                               \
    "}\n"                                                                                               \
    "#endif\n"                                                                                          \
    "#ifdef FRAGMENT\n"                                                                                 \
    "uniform sampler2D _MainTex;\n"                                                                     \
    "uniform sampler2D _AlphaTex;\n"                                                                    \
    "uniform lowp vec4 _TextureSampleAdd;\n"                                                            \
    "uniform highp vec4 _ClipRect;\n"                                                                   \
    "uniform highp float _UseClipRect;\n"                                                               \
    "varying lowp vec4 xlv_COLOR;\n"                                                                    \
    "varying highp vec2 xlv_TEXCOORD0;\n"                                                               \
    "varying highp vec2 xlv_TEXCOORD1;\n"                                                               \
    "void main() {\n"                                                                                   \
    "  lowp vec4 texel = texture2D(_MainTex, xlv_TEXCOORD0);\n" alphaSource                             \
    "  lowp vec4 c = (texel + _TextureSampleAdd) * xlv_COLOR;\n"                                        \
    "  if (_UseClipRect > 0.5 && (xlv_TEXCOORD1.x < _ClipRect.x || xlv_TEXCOORD1.y < _ClipRect.y ||\n"  \
    "      xlv_TEXCOORD1.x >= _ClipRect.z || xlv_TEXCOORD1.y >= _ClipRect.w)) discard;\n"               \
    "  gl_FragColor = c;\n"                                                                             \
    "}\n"                                                                                               \
    "#endif\n"
// The argument is placed between the fetch of the texel and the sum with "_TextureSampleAdd". The
// alpha is therefore replaced first and then takes part in the sum and the vertex colour like any
// other: a red value of 0.5 in "_AlphaTex", nothing added and a vertex alpha of 0.5 give 0.25.
const char* const kUIDefaultETC1Glsl = OSTRA_UI_GLSL("  texel.a = texture2D(_AlphaTex, xlv_TEXCOORD0).r;\n");

// Shared by both makers. The texts are string constants of this program, so they outlive any
// shader made from them.
StoredShader MakeStoredUIShader(const char* name, const char* source, const char* glsl)
{
    StoredShader shader;
    shader.name = name;
    shader.script = source;
    shader.baked = false;
    // The list has one piece, which makes it entry 0, the index that the pass's programs name. The
    // three pairs match the three attributes of the vertex half (position, colour, first texture
    // coordinate), so an attribute added to the GLSL needs a pair here too.
    shader.SetPrograms({MakeGlslProgramPiece(glsl, {{0, 0}, {2, 1}, {3, 4}})});
    return shader;
}
} // namespace

// The header's extern declaration gives these two constants external linkage; a const pointer at
// namespace scope would otherwise be private to this source. The ETC1 texts stay private and are
// reached through their maker.
const char* const kUIDefaultShaderSource = OSTRA_UI_SHADER_SOURCE("UI/Default", "");
// The clip test uses the vertex position before the matrix is applied, and it keeps the minimum
// edges but drops the maximum ones: with a "_ClipRect" of (0, 0, 100, 50) a fragment at x = 0 is
// drawn and one at x = 100 is discarded. Two rectangles that share an edge thus never both draw
// it.
const char* const kUIDefaultShaderGlsl = OSTRA_UI_GLSL("");
#undef OSTRA_UI_SHADER_SOURCE
#undef OSTRA_UI_GLSL
#undef OSTRA_UI_PASS_PROGRAMS

// Builds a new value on each call, so a caller may change its copy without affecting later ones.
StoredShader MakeUIDefaultShader()
{
    return MakeStoredUIShader("UI/Default", kUIDefaultShaderSource, kUIDefaultShaderGlsl);
}

// Differs from the default shader by the second texture: a material has to supply "_AlphaTex", or
// the property's "white" default makes the texel's alpha 1.
StoredShader MakeUIDefaultETC1Shader()
{
    return MakeStoredUIShader("UI/DefaultETC1", kUIDefaultETC1Source, kUIDefaultETC1Glsl);
}
} // namespace TestSupport
