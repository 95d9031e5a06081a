#include "Tests/Support/BuiltinShadowShaders.h"

#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Tests/Support/DemoGameWriter.h"

#include <string>
#include <vector>

namespace TestSupport
{
namespace
{
// One program text per target level, filter and cascade choice. The cascade of a pixel is the one
// whose split range holds its eye depth, or, with split spheres (stable fit), the first split sphere
// that holds its world position: the spheres are what each cascade's tile covers, and the depth ranges
// of stable fit do not match them at the screen's edges.
std::string ScreenSpaceShadowsGlsl(bool es3, bool pcf, bool spheres)
{
    const char* in = es3 ? "in" : "varying";
    // GLSL ES 3.00 wants its #version on the very first line, so it goes before the #ifdef. With
    // none, the text counts as version 1.00, which has no sampler2DShadow.
    std::string t = es3 ? "#version 300 es\n" : "";
    t += "#ifdef VERTEX\n";
    t += std::string(es3 ? "in" : "attribute") + " vec4 _glesVertex;\n";
    t += std::string(es3 ? "in" : "attribute") + " vec3 _glesNormal;\n";
    t += std::string(es3 ? "out" : "varying") + " highp vec2 uv;\n";
    t += std::string(es3 ? "out" : "varying") + " highp vec3 ray;\n";
    // The quad runs from 0 to 1 and is stretched to the device's -1 to 1 without a matrix: (0, 1)
    // lands on (-1, 1).
    t += "void main() {\n"
         "  uv = _glesVertex.xy;\n"
         "  ray = _glesNormal;\n"
         "  gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0);\n"
         "}\n"
         "#endif\n"
         "#ifdef FRAGMENT\n";
    t += std::string(in) + " highp vec2 uv;\n";
    t += std::string(in) + " highp vec3 ray;\n";
    if (es3)
        t += "out lowp vec4 fragColor;\n";
    t += "uniform highp sampler2D _CameraDepthTexture;\n"
         "uniform highp vec4 _ZBufferParams;\n"
         "uniform highp mat4 ostra_CameraToWorld;\n"
         "uniform highp mat4 ostra_WorldToShadow[4];\n";
    if (spheres)
        t += "uniform highp vec4 ostra_ShadowSplitSpheres[4];\n"
             "uniform highp vec4 ostra_ShadowSplitSqRadii;\n";
    else
        t += "uniform highp vec4 _LightSplitsNear;\n"
             "uniform highp vec4 _LightSplitsFar;\n";
    t += "uniform highp vec4 _LightShadowData;\n";
    if (es3)
        t += "uniform highp sampler2DShadow _ShadowMapTexture;\n";
    else
        t += "uniform highp sampler2D _ShadowMapTexture;\n";
    if (pcf)
        t += "uniform highp vec4 _ShadowMapTexture_TexelSize;\n";
    // The 0.005 bias keeps a surface from shadowing itself: with 0.500 in the map and c.z at
    // 0.503, 0.498 is not greater, so the pixel is lit. The ES 3 form leaves the comparison to the
    // sampler, so the map needs its comparison mode switched on.
    if (es3)
        t += "highp float Sample(highp vec3 c) { return texture(_ShadowMapTexture, vec3(c.xy, c.z - 0.005)); }\n";
    else
        t += "highp float Sample(highp vec3 c) { return c.z - 0.005 > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0; }\n";
    const char* out = es3 ? "fragColor" : "gl_FragColor";
    t += "void main() {\n";
    t += std::string("  highp float depth = ") + (es3 ? "texture" : "texture2D") + "(_CameraDepthTexture, uv).r;\n";
    t += std::string("  if (depth >= 1.0) { ") + out + " = vec4(1.0); return; }\n";
    // With z = -0.99 and w = 1, depth 0 gives eye depth 1 and depth 1 gives 100. The ray is scaled
    // until its z equals the eye depth: (50, 0, 100) at eye depth 10 becomes (5, 0, 10). The max
    // avoids a division by zero.
    t += "  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
         "  highp vec4 world = ostra_CameraToWorld * vec4(ray.xy * (eye / max(ray.z, 0.0001)), eye, 1.0);\n";
    // Of overlapping spheres the first wins: inside = (0, 1, 1, 1) gives w = (0, 1, 0, 0). Squared
    // distances are compared with squared radii, which saves the roots. Depth ranges include their
    // near end and exclude the far one, so a depth on a shared border falls to the later cascade
    // alone.
    if (spheres)
        t += "  highp vec3 f0 = world.xyz - ostra_ShadowSplitSpheres[0].xyz;\n"
             "  highp vec3 f1 = world.xyz - ostra_ShadowSplitSpheres[1].xyz;\n"
             "  highp vec3 f2 = world.xyz - ostra_ShadowSplitSpheres[2].xyz;\n"
             "  highp vec3 f3 = world.xyz - ostra_ShadowSplitSpheres[3].xyz;\n"
             "  highp vec4 inside = vec4(lessThan(vec4(dot(f0, f0), dot(f1, f1), dot(f2, f2), dot(f3, f3)), ostra_ShadowSplitSqRadii));\n"
             "  highp vec4 w = inside * vec4(1.0, 1.0 - inside.x, (1.0 - inside.x) * (1.0 - inside.y),\n"
             "                               (1.0 - inside.x) * (1.0 - inside.y) * (1.0 - inside.z));\n";
    else
        t += "  highp vec4 w = vec4(greaterThanEqual(vec4(eye), _LightSplitsNear)) * vec4(lessThan(vec4(eye), _LightSplitsFar));\n";
    t += std::string("  if (dot(w, vec4(1.0)) < 0.5) { ") + out + " = vec4(1.0); return; }\n";
    // The weights pick a matrix by summing, since ES 2 does not guarantee indexing uniforms by a
    // computed value in a fragment program. Two weights of 1 would add two matrices up. c is not
    // divided by its w, so the matrices have to be affine.
    t += "  highp vec4 c = (ostra_WorldToShadow[0] * w.x + ostra_WorldToShadow[1] * w.y + ostra_WorldToShadow[2] * w.z +\n"
         "                  ostra_WorldToShadow[3] * w.w) * world;\n";
    // With 10 of the 25 samples in shadow, s is 15 / 25 = 0.6; a _LightShadowData.x of 0.3 then
    // gives 0.3 * 0.4 + 0.6 = 0.72.
    if (pcf)
        t += "  highp float s = 0.0;\n"
             "  for (int y = -2; y <= 2; ++y)\n"
             "    for (int x = -2; x <= 2; ++x)\n"
             "      s += Sample(vec3(c.xy + vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, c.z));\n"
             "  s /= 25.0;\n";
    else
        t += "  highp float s = Sample(c.xyz);\n";
    t += std::string("  ") + out + " = vec4(mix(_LightShadowData.x, 1.0, s));\n";
    t += "}\n"
         "#endif\n";
    return t;
}

} // namespace

// Each program block: the plain variants, then those of split spheres (the programs carry their
// keywords).
#define OSTRA_SHADOW_SHADER_PROGRAM(kind, es2, es3, es2s, es3s)                                                      \
    "    Program \"" kind "\" { SubProgram \"gles \" { GpuProgramIndex " es2 " } SubProgram \"gles3 \" { GpuProgramIndex " es3 " }\n" \
    "      SubProgram \"gles \" { GpuProgramIndex " es2s " } SubProgram \"gles3 \" { GpuProgramIndex " es3s " } }\n"
#define OSTRA_SHADOW_SHADER_PROGRAMS(es2, es3, es2s, es3s) \
    OSTRA_SHADOW_SHADER_PROGRAM("vp", es2, es3, es2s, es3s) OSTRA_SHADOW_SHADER_PROGRAM("fp", es2, es3, es2s, es3s)

// A program's number is 4 for spheres, plus 2 for PCF, plus 1 for ES 3: number 6 is spheres with
// PCF on ES 2. "vp" and "fp" name the same number, as one text holds both stages.
const char* const kBuiltinScreenSpaceShadowsShaderSource =
    "Shader \"Hidden/Internal-ScreenSpaceShadows\" {\n"
    "SubShader {\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n" OSTRA_SHADOW_SHADER_PROGRAMS("0", "1", "4", "5") "  }\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"ShadowmapFilter\" = \"PCF_5x5\" }\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n" OSTRA_SHADOW_SHADER_PROGRAMS("2", "3", "6", "7") "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";
#undef OSTRA_SHADOW_SHADER_PROGRAMS
#undef OSTRA_SHADOW_SHADER_PROGRAM

StoredShader MakeBuiltinScreenSpaceShadowsShader()
{
    StoredShader shader;
    shader.name = "Internal-ScreenSpaceShadows";
    shader.script = kBuiltinScreenSpaceShadowsShaderSource;
    shader.baked = true;
    // Position from channel 0, the view ray from channel 1.
    const std::vector<std::pair<int, int> > bindings = {{0, 0}, {1, 2}};
    std::vector<std::string> programs;
    // The target level changes fastest and the cascade choice slowest, which yields the numbers
    // used in the script.
    for (bool spheres : {false, true})
        for (bool pcf : {false, true})
            for (bool es3 : {false, true})
                programs.push_back(MakeGlslProgramPiece(ScreenSpaceShadowsGlsl(es3, pcf, spheres), bindings,
                                                        spheres ? std::vector<std::string>{"SHADOWS_SPLIT_SPHERES"}
                                                                : std::vector<std::string>()));
    shader.SetPrograms(programs);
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
