#include "Tests/Support/BuiltinDepthShaders.h"

#include <vector>

#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Tests/Support/DemoGameWriter.h"

namespace TestSupport
{
namespace
{
// The index is passed as a string literal, such as "0", because it is joined to the literals
// around it. Vertex and fragment entries share one index, as each GLSL text holds both stages.
#define OSTRA_DEPTH_SHADER_PROGRAMS(index)                                                                                 \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex " index " } SubProgram \"gles3 \" { GpuProgramIndex " index \
    " } }\n"                                                                                                               \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex " index " } SubProgram \"gles3 \" { GpuProgramIndex " index \
    " } }\n"

const char* const kDepthNormalsGlsl =
    "varying highp vec4 normalAndDepth;\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec3 _glesNormal;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp mat4 glstate_matrix_modelview0;\n"
    "uniform highp mat4 glstate_matrix_invtrans_modelview0;\n"
    "uniform highp vec4 _ProjectionParams;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  normalAndDepth.xyz = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);\n"
    "  normalAndDepth.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n"
    "  highp vec3 n = normalize(normalAndDepth.xyz);\n"
    "  highp vec2 packedNormal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;\n"
    "  highp vec2 packedDepth = fract(vec2(1.0, 255.0) * clamp(normalAndDepth.w, 0.0, 0.999));\n"
    "  packedDepth.x -= packedDepth.y / 255.0;\n"
    "  gl_FragColor = vec4(packedNormal, packedDepth);\n"
    "}\n"
    "#endif\n";

// Motion is the difference of two positions after the perspective divide, halved because that
// space is 2 wide while texture space is 1: a move from x = 0 to x = 0.2 is stored as 0.1. The
// divide happens per fragment, since its result does not interpolate linearly. The bias is
// multiplied by w so that it becomes a constant depth offset once the hardware divides by w.
const char* const kObjectMotionGlsl =
    "varying highp vec4 current;\n"
    "varying highp vec4 previous;\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp mat4 ostra_ObjectToWorld;\n"
    "uniform highp mat4 _NonJitteredVP;\n"
    "uniform highp mat4 _PreviousVP;\n"
    "uniform highp mat4 _PreviousM;\n"
    "uniform highp float _MotionVectorDepthBias;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  gl_Position.z += _MotionVectorDepthBias * gl_Position.w;\n"
    "  current = _NonJitteredVP * (ostra_ObjectToWorld * _glesVertex);\n"
    "  previous = _PreviousVP * (_PreviousM * _glesVertex);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n"
    "  highp vec2 motion = (current.xy / current.w - previous.xy / previous.w) * 0.5;\n"
    "  gl_FragColor = vec4(motion, 0.0, 1.0);\n"
    "}\n"
    "#endif\n";

// Finds motion due to the camera alone by rebuilding each pixel's world position from depth and
// projecting it with both matrices. The quad's corners run from 0 to 1 and double as texture
// coordinates; the normal attribute carries the view ray. A ray of (1, 0.5, 2) at eye depth 10 is
// scaled by 5 to the view position (5, 2.5, -10). The max keeps a ray with zero z from dividing by
// zero.
const char* const kCameraMotionGlsl =
    "varying highp vec2 uv;\n"
    "varying highp vec3 ray;\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec3 _glesNormal;\n"
    "void main() {\n"
    "  uv = _glesVertex.xy;\n"
    "  ray = _glesNormal;\n"
    "  gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp sampler2D _CameraDepthTexture;\n"
    "uniform highp vec4 _ZBufferParams;\n"
    "uniform highp mat4 ostra_MatrixInvV;\n"
    "uniform highp mat4 _NonJitteredVP;\n"
    "uniform highp mat4 _PreviousVP;\n"
    "void main() {\n"
    "  highp float depth = texture2D(_CameraDepthTexture, uv).r;\n"
    "  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
    "  highp vec3 view = vec3(ray.xy * (eye / max(ray.z, 0.0001)), -eye);\n"
    "  highp vec4 world = ostra_MatrixInvV * vec4(view, 1.0);\n"
    "  highp vec4 current = _NonJitteredVP * world;\n"
    "  highp vec4 previous = _PreviousVP * world;\n"
    "  gl_FragColor = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);\n"
    "}\n"
    "#endif\n";
} // namespace

// The RenderType tag is what replacement rendering matches against the tags of the scene's own
// shaders. Cull Off draws back faces too.
const char* const kBuiltinDepthNormalsShaderSource =
    "Shader \"Hidden/Internal-DepthNormalsTexture\" {\n"
    "SubShader {\n"
    "  Tags { \"RenderType\"=\"Opaque\" }\n"
    "  Pass {\n"
    "    Cull Off\n" OSTRA_DEPTH_SHADER_PROGRAMS("0") "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

// Pass 0 draws the objects themselves with program 0 and keeps a depth test. Passes 1 and 2 are
// full-screen, ignore depth and share program 1, so their position in the script matters to code
// that picks a pass by number.
const char* const kBuiltinMotionVectorsShaderSource =
    "Shader \"Hidden/Internal-MotionVectors\" {\n"
    "SubShader {\n"
    "  Pass {\n"
    "    Tags { \"LightMode\"=\"MotionVectors\" }\n"
    "    ZTest LEqual\n"
    "    Cull Off\n" OSTRA_DEPTH_SHADER_PROGRAMS("0") "  }\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n" OSTRA_DEPTH_SHADER_PROGRAMS("1") "  }\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n" OSTRA_DEPTH_SHADER_PROGRAMS("1") "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";
#undef OSTRA_DEPTH_SHADER_PROGRAMS

StoredShader MakeBuiltinDepthNormalsShader()
{
    StoredShader shader;
    shader.name = "Internal-DepthNormalsTexture";
    shader.script = kBuiltinDepthNormalsShaderSource;
    shader.baked = true;
    // Position from channel 0, the normal from channel 1.
    shader.SetPrograms({MakeGlslProgramPiece(kDepthNormalsGlsl, {{0, 0}, {1, 2}})});
    return shader;
}

StoredShader MakeBuiltinMotionVectorsShader()
{
    StoredShader shader;
    shader.name = "Internal-MotionVectors";
    shader.script = kBuiltinMotionVectorsShaderSource;
    shader.baked = true;
    // List order gives the indices used by the script: object motion is 0 and camera motion is 1.
    // Object motion needs only the position, while camera motion also binds channel 1 for its
    // rays.
    shader.SetPrograms({MakeGlslProgramPiece(kObjectMotionGlsl, {{0, 0}}), MakeGlslProgramPiece(kCameraMotionGlsl, {{0, 0}, {1, 2}})});
    return shader;
}

namespace
{
// A function-local static is built on first use, so it does not depend on the order in which other
// files' globals are initialised.
std::vector<int>& DemoDepthShaderStandIns()
{
    static std::vector<int> standIns;
    return standIns;
}

// Runs as a callback during the write. It must use the same path IDs as
// AddDemoBuiltinDepthShaders, or the mapped references would lead to no shader.
bool WriteDemoBuiltinDepthShaders(SerializedFileWriter& writer)
{
    StoredShader depthNormals = MakeBuiltinDepthNormalsShader();
    StoredShader motionVectors = MakeBuiltinMotionVectorsShader();
    AddStoredShader(writer, kDemoDepthNormalsShaderPathID, depthNormals);
    AddStoredShader(writer, kDemoMotionVectorsShaderPathID, motionVectors);
    return true;
}

// Returns the new object's instance ID, or 0 if none could be made, in which case neither the list
// nor the reference map gets an entry. The object stays an empty Shader; only its identity is
// used.
int MakeStandIn(int64_t pathID)
{
    Object* shader = Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault);
    if (shader == nullptr)
        return 0;
    DemoDepthShaderStandIns().push_back(shader->GetInstanceID());
    AddDemoGlobalManagerReference(shader->GetInstanceID(), pathID);
    return shader->GetInstanceID();
}
} // namespace

DemoBuiltinDepthShaderIDs AddDemoBuiltinDepthShaders()
{
    DemoBuiltinDepthShaderIDs ids;
    ids.depthNormals = MakeStandIn(kDemoDepthNormalsShaderPathID);
    ids.motionVectors = MakeStandIn(kDemoMotionVectorsShaderPathID);
    // Only the callback is registered here; the shaders themselves are built when it runs.
    AddDemoGlobalManagerWriter(&WriteDemoBuiltinDepthShaders);
    return ids;
}

void DestroyDemoBuiltinDepthShaderStandIns()
{
    for (int instanceID : DemoDepthShaderStandIns())
        if (Object* standIn = Object::IDToPointer(instanceID))
            DestroySingleObject(standIn);
    DemoDepthShaderStandIns().clear();
    // clear keeps the vector's capacity; swapping with an empty temporary releases it, so the
    // static holds no heap memory afterwards.
    std::vector<int>().swap(DemoDepthShaderStandIns());
    DemoGlobalManagerReferences().clear();
}
} // namespace TestSupport
