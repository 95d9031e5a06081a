#include "Tests/Support/BuiltinShadowShaders.h"

#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Tests/Support/DemoGameWriter.h"

namespace TestSupport
{
namespace
{
const char* const kHardEs2Glsl =
"#ifdef VERTEX\n"
"attribute vec4 _glesVertex;\n"
"attribute vec3 _glesNormal;\n"
"varying highp vec2 uv;\n"
"varying highp vec3 ray;\n"
"void main() {\n"
"  uv = _glesVertex.xy;\n"
"  ray = _glesNormal;\n"
"  gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0);\n"
"}\n"
"#endif\n"
"#ifdef FRAGMENT\n"
"varying highp vec2 uv;\n"
"varying highp vec3 ray;\n"
"uniform highp sampler2D _CameraDepthTexture;\n"
"uniform highp vec4 _ZBufferParams;\n"
"uniform highp mat4 ostra_CameraToWorld;\n"
"uniform highp mat4 ostra_WorldToShadow[4];\n"
"uniform highp vec4 _LightSplitsNear;\n"
"uniform highp vec4 _LightSplitsFar;\n"
"uniform highp vec4 _LightShadowData;\n"
"uniform highp sampler2D _ShadowMapTexture;\n"
"  highp float Sample(highp vec3 c) { return c.z - 0.005 > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0; }\n"
"void main() {\n"
"  highp float depth = texture2D(_CameraDepthTexture, uv).r;\n"
"  if (depth >= 1.0) { gl_FragColor = vec4(1.0); return; }\n"
"  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
"  highp vec4 world = ostra_CameraToWorld * vec4(ray.xy * (eye / max(ray.z, 0.0001)), eye, 1.0);\n"
"  highp vec4 w = vec4(greaterThanEqual(vec4(eye), _LightSplitsNear)) * vec4(lessThan(vec4(eye), _LightSplitsFar));\n"
"  highp vec4 c = (ostra_WorldToShadow[0] * w.x + ostra_WorldToShadow[1] * w.y + ostra_WorldToShadow[2] * w.z +\n"
"                  ostra_WorldToShadow[3] * w.w) * world;\n"
"  highp float s = Sample(c.xyz);\n"
"  highp float lit = dot(w, vec4(1.0)) < 0.5 ? 1.0 : mix(_LightShadowData.x, 1.0, s);\n"
"  gl_FragColor = vec4(lit);\n"
"}\n"
"#endif\n";

const char* const kHardEs3Glsl =
"#version 300 es\n"
"#ifdef VERTEX\n"
"in vec4 _glesVertex;\n"
"in vec3 _glesNormal;\n"
"out highp vec2 uv;\n"
"out highp vec3 ray;\n"
"void main() {\n"
"  uv = _glesVertex.xy;\n"
"  ray = _glesNormal;\n"
"  gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0);\n"
"}\n"
"#endif\n"
"#ifdef FRAGMENT\n"
"in highp vec2 uv;\n"
"in highp vec3 ray;\n"
"out lowp vec4 fragColor;\n"
"uniform highp sampler2D _CameraDepthTexture;\n"
"uniform highp vec4 _ZBufferParams;\n"
"uniform highp mat4 ostra_CameraToWorld;\n"
"uniform highp mat4 ostra_WorldToShadow[4];\n"
"uniform highp vec4 _LightSplitsNear;\n"
"uniform highp vec4 _LightSplitsFar;\n"
"uniform highp vec4 _LightShadowData;\n"
"uniform highp sampler2DShadow _ShadowMapTexture;\n"
"  highp float Sample(highp vec3 c) { return texture(_ShadowMapTexture, vec3(c.xy, c.z - 0.005)); }\n"
"void main() {\n"
"  highp float depth = texture(_CameraDepthTexture, uv).r;\n"
"  if (depth >= 1.0) { fragColor = vec4(1.0); return; }\n"
"  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
"  highp vec4 world = ostra_CameraToWorld * vec4(ray.xy * (eye / max(ray.z, 0.0001)), eye, 1.0);\n"
"  highp vec4 w = vec4(greaterThanEqual(vec4(eye), _LightSplitsNear)) * vec4(lessThan(vec4(eye), _LightSplitsFar));\n"
"  if (dot(w, vec4(1.0)) < 0.5) { fragColor = vec4(1.0); return; }\n"
"  highp vec4 c = ostra_WorldToShadow[int(dot(w, vec4(0.0, 1.0, 2.0, 3.0)))] * world;\n"
"  highp float s = Sample(c.xyz);\n"
"  fragColor = vec4(mix(_LightShadowData.x, 1.0, s));\n"
"}\n"
"#endif\n";

const char* const kPcfEs2Glsl =
"#ifdef VERTEX\n"
"attribute vec4 _glesVertex;\n"
"attribute vec3 _glesNormal;\n"
"varying highp vec2 uv;\n"
"varying highp vec3 ray;\n"
"void main() {\n"
"  uv = _glesVertex.xy;\n"
"  ray = _glesNormal;\n"
"  gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0);\n"
"}\n"
"#endif\n"
"#ifdef FRAGMENT\n"
"varying highp vec2 uv;\n"
"varying highp vec3 ray;\n"
"uniform highp sampler2D _CameraDepthTexture;\n"
"uniform highp vec4 _ZBufferParams;\n"
"uniform highp mat4 ostra_CameraToWorld;\n"
"uniform highp mat4 ostra_WorldToShadow[4];\n"
"uniform highp vec4 _LightSplitsNear;\n"
"uniform highp vec4 _LightSplitsFar;\n"
"uniform highp vec4 _LightShadowData;\n"
"uniform highp sampler2D _ShadowMapTexture;\n"
"uniform highp vec4 _ShadowMapTexture_TexelSize;\n"
"  highp float Sample(highp vec3 c) { return c.z - 0.005 > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0; }\n"
"void main() {\n"
"  highp float depth = texture2D(_CameraDepthTexture, uv).r;\n"
"  if (depth >= 1.0) { gl_FragColor = vec4(1.0); return; }\n"
"  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
"  highp vec4 world = ostra_CameraToWorld * vec4(ray.xy * (eye / max(ray.z, 0.0001)), eye, 1.0);\n"
"  highp vec4 w = vec4(greaterThanEqual(vec4(eye), _LightSplitsNear)) * vec4(lessThan(vec4(eye), _LightSplitsFar));\n"
"  highp vec4 c = (ostra_WorldToShadow[0] * w.x + ostra_WorldToShadow[1] * w.y + ostra_WorldToShadow[2] * w.z +\n"
"                  ostra_WorldToShadow[3] * w.w) * world;\n"
"  highp float s = 0.0;\n"
"  for (int y = -2; y <= 2; ++y)\n"
"    for (int x = -2; x <= 2; ++x)\n"
"      s += Sample(vec3(c.xy + vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, c.z));\n"
"  s /= 25.0;\n"
"  highp float lit = dot(w, vec4(1.0)) < 0.5 ? 1.0 : mix(_LightShadowData.x, 1.0, s);\n"
"  gl_FragColor = vec4(lit);\n"
"}\n"
"#endif\n";

const char* const kPcfEs3Glsl =
"#version 300 es\n"
"#ifdef VERTEX\n"
"in vec4 _glesVertex;\n"
"in vec3 _glesNormal;\n"
"out highp vec2 uv;\n"
"out highp vec3 ray;\n"
"void main() {\n"
"  uv = _glesVertex.xy;\n"
"  ray = _glesNormal;\n"
"  gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0);\n"
"}\n"
"#endif\n"
"#ifdef FRAGMENT\n"
"in highp vec2 uv;\n"
"in highp vec3 ray;\n"
"out lowp vec4 fragColor;\n"
"uniform highp sampler2D _CameraDepthTexture;\n"
"uniform highp vec4 _ZBufferParams;\n"
"uniform highp mat4 ostra_CameraToWorld;\n"
"uniform highp mat4 ostra_WorldToShadow[4];\n"
"uniform highp vec4 _LightSplitsNear;\n"
"uniform highp vec4 _LightSplitsFar;\n"
"uniform highp vec4 _LightShadowData;\n"
"uniform highp sampler2DShadow _ShadowMapTexture;\n"
"uniform highp vec4 _ShadowMapTexture_TexelSize;\n"
"  highp float Sample(highp vec3 c) { return texture(_ShadowMapTexture, vec3(c.xy, c.z - 0.005)); }\n"
"void main() {\n"
"  highp float depth = texture(_CameraDepthTexture, uv).r;\n"
"  if (depth >= 1.0) { fragColor = vec4(1.0); return; }\n"
"  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
"  highp vec4 world = ostra_CameraToWorld * vec4(ray.xy * (eye / max(ray.z, 0.0001)), eye, 1.0);\n"
"  highp vec4 w = vec4(greaterThanEqual(vec4(eye), _LightSplitsNear)) * vec4(lessThan(vec4(eye), _LightSplitsFar));\n"
"  if (dot(w, vec4(1.0)) < 0.5) { fragColor = vec4(1.0); return; }\n"
"  highp vec4 c = ostra_WorldToShadow[int(dot(w, vec4(0.0, 1.0, 2.0, 3.0)))] * world;\n"
"  highp float s = 0.0;\n"
"  for (int y = -2; y <= 2; ++y)\n"
"    for (int x = -2; x <= 2; ++x)\n"
"      s += Sample(vec3(c.xy + vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, c.z));\n"
"  s /= 25.0;\n"
"  fragColor = vec4(mix(_LightShadowData.x, 1.0, s));\n"
"}\n"
"#endif\n";

} // namespace

#define OSTRA_SHADOW_SHADER_PROGRAMS(es2, es3)                                                                     \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex " es2 " } SubProgram \"gles3 \" { GpuProgramIndex " es3 " } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex " es2 " } SubProgram \"gles3 \" { GpuProgramIndex " es3 " } }\n"

const char* const kBuiltinScreenSpaceShadowsShaderSource =
    "Shader \"Hidden/Internal-ScreenSpaceShadows\" {\n"
    "SubShader {\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n" OSTRA_SHADOW_SHADER_PROGRAMS("0", "1") "  }\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"ShadowmapFilter\" = \"PCF_5x5\" }\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n" OSTRA_SHADOW_SHADER_PROGRAMS("2", "3") "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";
#undef OSTRA_SHADOW_SHADER_PROGRAMS

StoredShader MakeBuiltinScreenSpaceShadowsShader()
{
    StoredShader shader;
    shader.name = "Internal-ScreenSpaceShadows";
    shader.script = kBuiltinScreenSpaceShadowsShaderSource;
    shader.baked = true;
    // Position from channel 0, the view ray from channel 1.
    const std::vector<std::pair<int, int> > bindings = {{0, 0}, {1, 2}};
    shader.SetPrograms({MakeGlslProgramPiece(kHardEs2Glsl, bindings), MakeGlslProgramPiece(kHardEs3Glsl, bindings),
                        MakeGlslProgramPiece(kPcfEs2Glsl, bindings), MakeGlslProgramPiece(kPcfEs3Glsl, bindings)});
    return shader;
}
} // namespace TestSupport

namespace TestSupport
{
namespace
{
int gDemoScreenSpaceShadowsStandIn = 0;

bool WriteDemoBuiltinScreenSpaceShadowsShader(SerializedFileWriter& writer)
{
    StoredShader shader = MakeBuiltinScreenSpaceShadowsShader();
    AddStoredShader(writer, kDemoScreenSpaceShadowsShaderPathID, shader);
    return true;
}
} // namespace

int AddDemoBuiltinScreenSpaceShadowsShader()
{
    Object* shader = Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault);
    if (shader == nullptr)
        return 0;
    gDemoScreenSpaceShadowsStandIn = shader->GetInstanceID();
    AddDemoGlobalManagerReference(shader->GetInstanceID(), kDemoScreenSpaceShadowsShaderPathID);
    AddDemoGlobalManagerWriter(&WriteDemoBuiltinScreenSpaceShadowsShader);
    return gDemoScreenSpaceShadowsStandIn;
}

void DestroyDemoBuiltinScreenSpaceShadowsShaderStandIn()
{
    if (Object* standIn = Object::IDToPointer(gDemoScreenSpaceShadowsStandIn))
        DestroySingleObject(standIn);
    gDemoScreenSpaceShadowsStandIn = 0;
}
} // namespace TestSupport
