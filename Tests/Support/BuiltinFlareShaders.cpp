#include "Tests/Support/BuiltinFlareShaders.h"

#include <vector>

#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Tests/Support/DemoGameWriter.h"

namespace TestSupport
{
namespace
{
// The fragment argument is pasted between string literals, so it has to be a literal itself and
// end in a newline; without one, the closing #endif would run on from its last line. It also has
// to declare both varyings with the types used here, as the stages are linked by name.
#define OSTRA_ADDITIVE_SHADER_GLSL(fragment)                                                                            \
    "#ifdef VERTEX\n"                                                                                                  \
    "attribute vec4 _glesVertex;\n"                                                                                    \
    "attribute vec4 _glesColor;\n"                                                                                     \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                                            \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                         \
    "varying lowp vec4 xlv_COLOR;\n"                                                                                   \
    "varying highp vec2 xlv_TEXCOORD0;\n"                                                                              \
    "void main() {\n"                                                                                                  \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                                              \
    "  xlv_COLOR = _glesColor;\n"                                                                                      \
    "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"                                                                      \
    "}\n"                                                                                                              \
    "#endif\n"                                                                                                         \
    "#ifdef FRAGMENT\n" fragment "#endif\n"

// No stored texture property: the texture is the pass context's, which a material default would hide.
#define OSTRA_ADDITIVE_SHADER_SOURCE(name, ztest)                                                                      \
    "Shader \"" name "\" {\n"                                                                                          \
    "SubShader {\n"                                                                                                    \
    "  Tags { \"Queue\" = \"Transparent\" }\n"                                                                         \
    "  Pass {\n"                                                                                                       \
    "    ZTest " ztest "\n"                                                                                            \
    "    ZWrite Off\n"                                                                                                 \
    "    Cull Off\n"                                                                                                   \
    "    Blend One One\n"                                                                                              \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"   \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"   \
    "  }\n"                                                                                                            \
    "}\n"                                                                                                              \
    "Fallback Off\n"                                                                                                   \
    "}\n"

// Only the falloff's alpha counts. A vertex colour of (0.5, 0.25, 0) where that alpha is 0.5 gives
// (0.25, 0.125, 0), which Blend One One adds to the target; alpha 0 adds nothing.
const char* const kHaloGlsl = OSTRA_ADDITIVE_SHADER_GLSL(
    "uniform sampler2D _HaloFalloff;\n"
    "varying lowp vec4 xlv_COLOR;\n"
    "varying highp vec2 xlv_TEXCOORD0;\n"
    "void main() { gl_FragColor = xlv_COLOR * texture2D(_HaloFalloff, xlv_TEXCOORD0).a; }\n");
// The texel's own colour tints the result here, so black texels add nothing and the texture needs
// no alpha to give the flare its shape.
const char* const kFlareGlsl = OSTRA_ADDITIVE_SHADER_GLSL(
    "uniform sampler2D _FlareTexture;\n"
    "varying lowp vec4 xlv_COLOR;\n"
    "varying highp vec2 xlv_TEXCOORD0;\n"
    "void main() { gl_FragColor = xlv_COLOR * texture2D(_FlareTexture, xlv_TEXCOORD0); }\n");

// Position from channel 0, colour from channel 2, the first texture coordinate from channel 3.
StoredShader MakeAdditiveShader(const char* name, const char* script, const char* glsl)
{
    StoredShader shader;
    shader.name = name;
    shader.script = script;
    shader.baked = true;
    // One program is enough, as all four SubProgram entries of the script name GpuProgramIndex 0.
    shader.SetPrograms({MakeGlslProgramPiece(glsl, {{0, 0}, {2, 1}, {3, 4}})});
    return shader;
}

std::vector<int>& DemoFlareShaderStandIns()
{
    // Built on first use, so the list is ready whichever caller comes first.
    static std::vector<int> standIns;
    return standIns;
}

bool WriteDemoBuiltinFlareShaders(SerializedFileWriter& writer)
{
    // The identifiers have to be those passed to MakeFlareShaderStandIn, or the references in the
    // settings would not lead to these shaders.
    StoredShader halo = MakeBuiltinHaloShader();
    StoredShader flare = MakeBuiltinFlareShader();
    AddStoredShader(writer, kDemoHaloShaderPathID, halo);
    AddStoredShader(writer, kDemoFlareShaderPathID, flare);
    return true;
}

int MakeFlareShaderStandIn(int64_t pathID)
{
    Object* shader = Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault);
    // On failure nothing is recorded or mapped, and 0 is returned for this shader alone.
    if (shader == nullptr)
        return 0;
    // The ID is kept instead of the pointer, so that the clean-up can look up whether the object
    // still exists.
    DemoFlareShaderStandIns().push_back(shader->GetInstanceID());
    AddDemoGlobalManagerReference(shader->GetInstanceID(), pathID);
    return shader->GetInstanceID();
}
} // namespace

// LEqual lets nearer geometry hide a halo.
const char* const kBuiltinHaloShaderSource = OSTRA_ADDITIVE_SHADER_SOURCE("Hidden/Internal-Halo", "LEqual");
const char* const kBuiltinFlareShaderSource = OSTRA_ADDITIVE_SHADER_SOURCE("Hidden/Internal-Flare", "Always");

StoredShader MakeBuiltinHaloShader()
{
    return MakeAdditiveShader("Internal-Halo", kBuiltinHaloShaderSource, kHaloGlsl);
}

StoredShader MakeBuiltinFlareShader()
{
    return MakeAdditiveShader("Internal-Flare", kBuiltinFlareShaderSource, kFlareGlsl);
}

DemoBuiltinFlareShaderIDs AddDemoBuiltinFlareShaders()
{
    DemoBuiltinFlareShaderIDs ids;
    ids.halo = MakeFlareShaderStandIn(kDemoHaloShaderPathID);
    ids.flare = MakeFlareShaderStandIn(kDemoFlareShaderPathID);
    AddDemoGlobalManagerWriter(&WriteDemoBuiltinFlareShaders);
    return ids;
}

void DestroyDemoBuiltinFlareShaderStandIns()
{
    for (int instanceID : DemoFlareShaderStandIns())
        if (Object* standIn = Object::IDToPointer(instanceID))
            DestroySingleObject(standIn);
    // Swapping with an empty vector frees the storage too, which clear() need not do, and leaves
    // nothing for a second call to destroy. The mapped references and the writer are not withdrawn
    // here.
    std::vector<int>().swap(DemoFlareShaderStandIns());
}
} // namespace TestSupport
