#include "Tests/Support/BuiltinGUITextureShader.h"

namespace TestSupport
{
namespace
{
const char* const kGUITextureGlsl = "#ifdef VERTEX\n"
                                    "attribute vec4 _glesVertex;\n"
                                    "attribute vec4 _glesColor;\n"
                                    "attribute vec4 _glesMultiTexCoord0;\n"
                                    "uniform highp mat4 glstate_matrix_mvp;\n"
                                    "uniform highp vec4 _MainTex_ST;\n"
                                    "varying lowp vec4 xlv_COLOR;\n"
                                    "varying highp vec2 xlv_TEXCOORD0;\n"
                                    "void main() {\n"
                                    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                    "  xlv_COLOR = _glesColor;\n"
                                    "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                                    "}\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "uniform sampler2D _MainTex;\n"
                                    "varying lowp vec4 xlv_COLOR;\n"
                                    "varying highp vec2 xlv_TEXCOORD0;\n"
                                    "void main() { gl_FragColor = 2.0 * xlv_COLOR * texture2D(_MainTex, xlv_TEXCOORD0); }\n"
                                    "#endif\n";
const char* const kGUIBlendGlsl = "#ifdef VERTEX\n"
                                  "attribute vec4 _glesVertex;\n"
                                  "attribute vec4 _glesColor;\n"
                                  "attribute vec4 _glesMultiTexCoord0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\n"
                                  "uniform highp vec4 _MainTex_ST;\n"
                                  "varying lowp vec4 xlv_COLOR;\n"
                                  "varying highp vec2 xlv_TEXCOORD0;\n"
                                  "void main() {\n"
                                  "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                  "  xlv_COLOR = _glesColor;\n"
                                  "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "uniform sampler2D _MainTex;\n"
                                  "varying lowp vec4 xlv_COLOR;\n"
                                  "varying highp vec2 xlv_TEXCOORD0;\n"
                                  "void main() { gl_FragColor = xlv_COLOR * texture2D(_MainTex, xlv_TEXCOORD0); }\n"
                                  "#endif\n";

const char* const kBuiltinGUIBlendShaderSource =
    "Shader \"Hidden/Internal-GUITextureClip\" {\n"
    "Properties {\n"
    "  _MainTex (\"Texture\", 2D) = \"white\" {}\n"
    "}\n"
    "SubShader {\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";
} // namespace

const char* const kBuiltinGUITextureShaderSource =
    "Shader \"Hidden/Internal-GUITexture\" {\n"
    "Properties {\n"
    "  _MainTex (\"Texture\", 2D) = \"white\" {}\n"
    "}\n"
    "SubShader {\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

StoredShader MakeBuiltinGUITextureShader()
{
    StoredShader shader;
    shader.name = "Internal-GUITexture";
    shader.script = kBuiltinGUITextureShaderSource;
    shader.baked = true;
    // Position from channel 0, colour from channel 2, the first texture coordinate from channel 3.
    shader.SetPrograms({MakeGlslProgramPiece(kGUITextureGlsl, {{0, 0}, {2, 1}, {3, 4}})});
    return shader;
}

StoredShader MakeBuiltinGUIBlendShader()
{
    StoredShader shader;
    shader.name = "Internal-GUITextureClip";
    shader.script = kBuiltinGUIBlendShaderSource;
    shader.baked = true;
    shader.SetPrograms({MakeGlslProgramPiece(kGUIBlendGlsl, {{0, 0}, {2, 1}, {3, 4}})});
    return shader;
}

void AddBuiltinGUITextureShader(SerializedFileWriter& writer)
{
    StoredShader shader = MakeBuiltinGUITextureShader();
    AddStoredShader(writer, kBuiltinGUITextureFileID, shader);
    StoredShader blend = MakeBuiltinGUIBlendShader();
    AddStoredShader(writer, kBuiltinGUIBlendFileID, blend);
}
} // namespace TestSupport
