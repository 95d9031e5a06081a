/*
 * Makes four GUI shaders out of two string macros, one for the GLSL and one for the shader script,
 * and adds them to a resources file. They share one alpha-blended pass and one vertex stage and
 * differ in name and in the expression for the fragment's colour; two of them even share their
 * program. MakeGUIShader pairs a script with its GLSL, and AddBuiltinGUITextureShader stores the
 * results under their fixed file identifiers. Nothing is kept between calls.
 */
#include "Tests/Support/BuiltinGUITextureShader.h"

namespace TestSupport
{
namespace
{
// Both GUI shaders share their vertex stage and their pass; only the fragment's colour differs.
#define OSTRA_GUI_SHADER_GLSL(fragmentColour)                                                                          \
    "#ifdef VERTEX\n"                                                                                                  \
    "attribute vec4 _glesVertex;\n"                                                                                    \
    "attribute vec4 _glesColor;\n"                                                                                     \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                                            \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                         \
    "uniform highp vec4 _MainTex_ST;\n"                                                                                \
    "varying lowp vec4 xlv_COLOR;\n"                                                                                   \
    "varying highp vec2 xlv_TEXCOORD0;\n"                                                                              \
    "void main() {\n"                                                                                                  \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                                              \
    "  xlv_COLOR = _glesColor;\n"                                                                                      \
    "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"                                    \
    "}\n"                                                                                                              \
    "#endif\n"                                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                                \
    "uniform sampler2D _MainTex;\n"                                                                                    \
    "varying lowp vec4 xlv_COLOR;\n"                                                                                   \
    "varying highp vec2 xlv_TEXCOORD0;\n"                                                                              \
    "void main() { gl_FragColor = " fragmentColour "; }\n"                                                             \
    "#endif\n"

// With ZTest Always and ZWrite Off the draw order alone decides what is on top, and Cull Off keeps
// quads whose winding is flipped. _MainTex is a stored property, so a material without a texture
// samples white, and the blend program then gives the plain vertex colour.
#define OSTRA_GUI_SHADER_SOURCE(name)                                                                                  \
    "Shader \"" name "\" {\n"                                                                                          \
    "Properties {\n"                                                                                                   \
    "  _MainTex (\"Texture\", 2D) = \"white\" {}\n"                                                                    \
    "}\n"                                                                                                              \
    "SubShader {\n"                                                                                                    \
    "  Pass {\n"                                                                                                       \
    "    ZTest Always\n"                                                                                               \
    "    ZWrite Off\n"                                                                                                 \
    "    Cull Off\n"                                                                                                   \
    "    Blend SrcAlpha OneMinusSrcAlpha\n"                                                                            \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"   \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"   \
    "  }\n"                                                                                                            \
    "}\n"                                                                                                              \
    "Fallback Off\n"                                                                                                   \
    "}\n"

// The factor 2 makes a vertex colour of 0.5 neutral: 2.0 * 0.5 * texel = texel, while 1.0 doubles
// it. Alpha is doubled in the same way. The coordinates arrive scaled by _MainTex_ST.xy and then
// moved by its zw: 0.5 with scale 2 and offset 0.25 becomes 1.25.
const char* const kGUITextureGlsl = OSTRA_GUI_SHADER_GLSL("2.0 * xlv_COLOR * texture2D(_MainTex, xlv_TEXCOORD0)");
// Here 1.0 is the neutral vertex colour, not 0.5, so the same vertex colours come out half as
// strong as with the program above. The clip and blit shaders both use this text.
const char* const kGUIBlendGlsl = OSTRA_GUI_SHADER_GLSL("xlv_COLOR * texture2D(_MainTex, xlv_TEXCOORD0)");
// Plain alpha blending: neither the pass nor the program holds a clip test of its own.
const char* const kBuiltinGUIBlendShaderSource = OSTRA_GUI_SHADER_SOURCE("Hidden/Internal-GUITextureClip");
// Laid-out text: the vertex colour, its alpha times the font texture's.
const char* const kGUITextGlsl =
    OSTRA_GUI_SHADER_GLSL("vec4(xlv_COLOR.rgb, xlv_COLOR.a * texture2D(_MainTex, xlv_TEXCOORD0).a)");
// Its program takes only the alpha of the texture: a vertex colour of (1, 0, 0, 0.5) where the
// glyph's alpha is 0.5 gives (1, 0, 0, 0.25). The font texture's colour channels have no effect.
const char* const kBuiltinGUITextShaderSource = OSTRA_GUI_SHADER_SOURCE("Hidden/Internal-GUITextureClipText");
// Same pass and program as the clip shader; only the name sets it apart.
const char* const kBuiltinGUIBlitShaderSource = OSTRA_GUI_SHADER_SOURCE("Hidden/Internal-GUITextureBlit");

// Position from channel 0, colour from channel 2, the first texture coordinate from channel 3.
StoredShader MakeGUIShader(const char* name, const char* script, const char* glsl)
{
    StoredShader shader;
    shader.name = name;
    shader.script = script;
    shader.baked = true;
    // Both stages live in the one text, split by VERTEX and FRAGMENT, and the script's entries all
    // point at index 0, so this program has to come first in the list. Each pair begins with the
    // channel number.
    shader.SetPrograms({MakeGlslProgramPiece(glsl, {{0, 0}, {2, 1}, {3, 4}})});
    return shader;
}
} // namespace

// Defined outside the unnamed namespace because the header declares it; the other three sources
// are visible only in here.
const char* const kBuiltinGUITextureShaderSource = OSTRA_GUI_SHADER_SOURCE("Hidden/Internal-GUITexture");

StoredShader MakeBuiltinGUITextureShader()
{
    return MakeGUIShader("Internal-GUITexture", kBuiltinGUITextureShaderSource, kGUITextureGlsl);
}

StoredShader MakeBuiltinGUIBlendShader()
{
    return MakeGUIShader("Internal-GUITextureClip", kBuiltinGUIBlendShaderSource, kGUIBlendGlsl);
}

StoredShader MakeBuiltinGUITextShader()
{
    return MakeGUIShader("Internal-GUITextureClipText", kBuiltinGUITextShaderSource, kGUITextGlsl);
}

void AddBuiltinGUITextureShader(SerializedFileWriter& writer)
{
    StoredShader shader = MakeBuiltinGUITextureShader();
    // Each shader needs an identifier of its own, since objects of one file are told apart by it.
    AddStoredShader(writer, kBuiltinGUITextureFileID, shader);
    StoredShader blend = MakeBuiltinGUIBlendShader();
    AddStoredShader(writer, kBuiltinGUIBlendFileID, blend);
    StoredShader text = MakeBuiltinGUITextShader();
    AddStoredShader(writer, kBuiltinGUITextFileID, text);
    // The blit shader has no Make function of its own and is put together in place.
    StoredShader blit = MakeGUIShader("Internal-GUITextureBlit", kBuiltinGUIBlitShaderSource, kGUIBlendGlsl);
    AddStoredShader(writer, kBuiltinGUIBlitFileID, blit);
}
} // namespace TestSupport
