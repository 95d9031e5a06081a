/*
 * Holds a two-pass lit shader as text together with the GLSL programs its passes run, and packs
 * both into one stored shader. The shader text refers to its programs by number only, so the order
 * in which MakeLitTestShader lists them has to match those numbers. Both programs share one vertex
 * stage, pasted in as a string literal, and differ in how the fragment stage treats the light.
 */
#include "Tests/Support/LitTestShader.h"

namespace TestSupport
{
// Each pass gives the same program index to its vertex and fragment halves and to both GLES
// variants, because one GLSL text holds both stages behind VERTEX and FRAGMENT. With ZTest Always,
// draw order alone decides what covers what.
const char* const kLitTestShaderSource =
    "Shader \"Test/Lit\" {\n"
    "Properties { _Color (\"Colour\", Color) = (1, 1, 1, 1) }\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n"
    "  Pass {\n"
    "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
    "    ZTest Always\n    ZWrite Off\n    Cull Off\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "  }\n"
    "  Pass {\n"
    "    Tags { \"LightMode\" = \"ForwardAdd\" }\n"
    "    ZTest Always\n    ZWrite Off\n    Cull Off\n    Blend One One\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 1 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 1 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

namespace
{
// Both passes carry the world position and normal to the fragment, so the light is evaluated per pixel.
#define OSTRA_LIT_TEST_VERTEX                                                                  \
    "#ifdef VERTEX\n"                                                                          \
    "attribute vec4 _glesVertex;\n"                                                            \
    "attribute vec3 _glesNormal;\n"                                                            \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                 \
    "uniform highp mat4 ostra_ObjectToWorld;\n"                                                \
    "varying highp vec3 worldPosition;\n"                                                      \
    "varying highp vec3 worldNormal;\n"                                                        \
    "void main() {\n"                                                                          \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                      \
    "  worldPosition = (ostra_ObjectToWorld * _glesVertex).xyz;\n"                             \
    "  worldNormal = (ostra_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;\n"                    \
    "}\n"                                                                                      \
    "#endif\n"

// The light position's xyz is used directly as the direction towards the light, without
// normalizing, so it must be of unit length for the expected brightness. The normal is normalized
// per pixel because interpolation shortens it. Ambient light is added here only, so further lights
// don't count it again.
const char* const kBaseGlsl = OSTRA_LIT_TEST_VERTEX
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "uniform highp vec4 _WorldSpaceLightPos0;\n"
    "uniform highp vec4 _LightColor0;\n"
    "uniform highp vec4 ostra_AmbientSky;\n"
    "varying highp vec3 worldPosition;\n"
    "varying highp vec3 worldNormal;\n"
    "void main() {\n"
    "  highp float diffuse = max(dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz), 0.0);\n"
    "  gl_FragColor = vec4(_Color.rgb * (ostra_AmbientSky.rgb + _LightColor0.rgb * diffuse), _Color.a);\n"
    "}\n"
    "#endif\n";

// The w of the light position selects the kind of light: at 0 toLight is the plain direction, at 1
// it runs from the surface point to the light. Attenuation is looked up by squared distance in
// light space, so a point at 0.5 reads the texture at 0.25. The output alpha of 0 leaves the
// target's alpha unchanged under Blend One One.
const char* const kAddGlsl = OSTRA_LIT_TEST_VERTEX
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "uniform highp vec4 _WorldSpaceLightPos0;\n"
    "uniform highp vec4 _LightColor0;\n"
    "uniform highp mat4 _LightMatrix0;\n"
    "uniform highp sampler2D _LightTexture0;\n"
    "varying highp vec3 worldPosition;\n"
    "varying highp vec3 worldNormal;\n"
    "void main() {\n"
    "  highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;\n"
    "  highp float diffuse = max(dot(normalize(worldNormal), normalize(toLight)), 0.0);\n"
    "  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPosition, 1.0)).xyz;\n"
    "  highp float attenuation = _WorldSpaceLightPos0.w > 0.5\n"
    "      ? texture2D(_LightTexture0, vec2(dot(lightCoord, lightCoord), 0.5)).a : 1.0;\n"
    "  gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * (diffuse * attenuation), 0.0);\n"
    "}\n"
    "#endif\n";
#undef OSTRA_LIT_TEST_VERTEX
} // namespace

// The name set here repeats the one in the shader text, so a rename has to change both.
StoredShader MakeLitTestShader()
{
    StoredShader shader;
    shader.name = "Test/Lit";
    shader.script = kLitTestShaderSource;
    shader.baked = true;
    // Both programs share the vertex stage and therefore the same channel bindings.
    const std::vector<std::pair<int, int> > bindings = {{0, 0}, {1, 2}};
    // List position is the GpuProgramIndex: base first as 0, additive second as 1. Swapping them
    // would run each pass with the other's lighting.
    shader.SetPrograms({MakeGlslProgramPiece(kBaseGlsl, bindings), MakeGlslProgramPiece(kAddGlsl, bindings)});
    return shader;
}
} // namespace TestSupport
