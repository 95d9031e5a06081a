/*
 * Writes the demo's shaders, materials, compute shader, animator controller and avatars into the
 * global managers' file, with the two managers that find them by name. Shaders are stored as text
 * and GLSL through AddStoredShader, while the other objects are live engine objects that are
 * serialized and then destroyed. Empty Shader objects take the stored shaders' place in memory,
 * and a reference map turns pointers to them into the stored identifiers. The map must therefore
 * be complete before the first object is written.
 */
#include "Tools/DemoGame/DemoGameMaterials.h"

#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Persistence/Resources/ResourceManager.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Compute/ComputeShader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Tests/Support/BuiltinCubeShaders.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SameFileReferences.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Tests/Support/UIDefaultShaders.h"
#include "Tools/DemoGame/DemoGameAnimation.h"
#include "Tools/DemoGame/DemoGameAvatars.h"
#include "Tools/DemoGame/DemoGameScripts.h"
#include "Tools/DemoGame/DemoGameTerrain.h"
#include "Tools/DemoGame/DemoGameTrees.h"

namespace
{
// Local identifiers past every manager slot.
enum
{
    // Each number is used both to store an object and to refer to it, so it has to be unique
    // within the file.
    kTintShaderID = 1001,
    kBrokenShaderID = 1002,
    kTintMaterialID = 1003,
    kBrokenMaterialID = 1004,
    kSquaresComputeShaderID = 1005,
    kFlagControllerID = 1006,
    // The reflection-probe filters' shaders, found by name in the script mapper.
    kCubeCopyShaderID = 1201,
    kCubeBlurShaderID = 1202,
    kCubeBlendShaderID = 1203,
    // The default material's shader: created primitives draw with it.
    kStandardShaderID = 1204,
    // The canvases' default materials' shaders.
    kUIDefaultShaderID = 1205,
    kUIDefaultETC1ShaderID = 1206,
    // The terrain's three shaders.
    kTerrainFirstPassShaderID = 1261,
    kTerrainAddPassShaderID = 1262,
    kTerrainBaseMapShaderID = 1263,
    // The demo tree's billboard shader, which its tree shader names.
    kTreeBillboardShaderID = 1271,
    // The detail renderer's three shaders.
    kDetailBillboardShaderID = 1272,
    kDetailVertexLitShaderID = 1273,
    kDetailGrassShaderID = 1274,
    // The tree renderer's far-tree billboards.
    kFarTreeBillboardShaderID = 1275
};

// Both graphics interfaces name program index 0 for both stages, which fits the single program
// that MakeStoredShader supplies.
#define OSTRA_DEMO_PASS_PROGRAMS                                                                              \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"

// The white default shows only where a material sets no _Color of its own; the material written
// below sets one.
const char* const kTintSource = "Shader \"Demo/Tint\" {\n"
                                "Properties {\n"
                                "  _Color (\"Colour\", Color) = (1, 1, 1, 1)\n"
                                "}\n"
                                "SubShader {\n"
                                "  Pass {\n"
                                "    ZTest Always\n"
                                "    ZWrite Off\n"
                                "    Cull Off\n" OSTRA_DEMO_PASS_PROGRAMS "  }\n"
                                "}\n"
                                "Fallback Off\n"
                                "}\n";

// Unlike the other two sources, this one has no Fallback line.
const char* const kBrokenSource = "Shader \"Demo/Broken\" {\n"
                                  "SubShader {\n"
                                  "  Pass {\n"
                                  "    ZTest Always\n"
                                  "    ZWrite Off\n"
                                  "    Cull Off\n" OSTRA_DEMO_PASS_PROGRAMS "  }\n"
                                  "}\n"
                                  "}\n";
// A stand-in for the default material's shader: unlit, one flat colour, depth-tested.
const char* const kStandardSource = "Shader \"Standard\" {\n"
                                    "SubShader {\n"
                                    "  Pass {\n" OSTRA_DEMO_PASS_PROGRAMS "  }\n"
                                    "}\n"
                                    "Fallback Off\n"
                                    "}\n";
#undef OSTRA_DEMO_PASS_PROGRAMS

// One text holds both stages, told apart by the VERTEX and FRAGMENT defines. The uniform has to be
// called _Color like the property, or the material's value would not reach it.
const char* const kTintGlsl = "#ifdef VERTEX\n"
                              "attribute vec4 _glesVertex;\n"
                              "uniform highp mat4 glstate_matrix_mvp;\n"
                              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "uniform lowp vec4 _Color;\n"
                              "void main() { gl_FragColor = _Color; }\n"
                              "#endif\n";

// The colour is a constant, so a material cannot change it: the output is (192, 128, 64) in bytes.
const char* const kStandardGlsl = "#ifdef VERTEX\n"
                                  "attribute vec4 _glesVertex;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\n"
                                  "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "void main() { gl_FragColor = vec4(192.0 / 255.0, 128.0 / 255.0, 64.0 / 255.0, 1.0); }\n"
                                  "#endif\n";

// The fragment stage assigns a vec3 to a vec4: the device's compiler refuses it when the pass
// first draws.
const char* const kBrokenGlsl = "#ifdef VERTEX\n"
                                "attribute vec4 _glesVertex;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "void main() { gl_FragColor = vec3(0.0, 1.0, 0.0); }\n"
                                "#endif\n";

// Wraps shader text and GLSL into one record with exactly one program, at index 0. The sources
// passed here must not name a higher index, and their vertex stage may read only the position, the
// one channel bound.
TestSupport::StoredShader MakeStoredShader(const char* name, const char* source, const char* glsl)
{
    TestSupport::StoredShader shader;
    shader.name = name;
    shader.script = source;
    shader.baked = false;
    shader.SetPrograms({TestSupport::MakeGlslProgramPiece(glsl, {{0, 0}})});
    return shader;
}

// Makes an object of the given class and resets it, passing null through. The cast is unchecked,
// so T has to be the class that classID stands for. The caller must destroy the result.
template<class T>
T* ProduceReset(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return static_cast<T*>(object);
}

// "Demo/Squares": one ES 3.1 kernel, "CSSquare", that squares each float of the buffer "Values" in place.
const char kSquaresKernel[] = "#version 310 es\n"
                              "layout(local_size_x = 4) in;\n"
                              "layout(std430, binding = 0) buffer Values { float values[]; };\n"
                              "void main() {\n"
                              "  uint i = gl_GlobalInvocationID.x;\n"
                              "  values[i] = values[i] * values[i];\n"
                              "}\n";

// Builds the compute shader from the inside out: kernel, then variant, then shader. Each push
// copies, so a part has to be complete before it goes into its holder. The caller owns the result,
// which is null if the object cannot be made.
ComputeShader* MakeSquaresComputeShader()
{
    ComputeShader* shader = ProduceReset<ComputeShader>(kClassID_ComputeShader);
    if (shader == nullptr)
        return nullptr;
    shader->SetName("Demo/Squares");
    ComputeShaderKernel kernel;
    kernel.name = ZazovoDor::FastPropertyName("CSSquare");
    // The array's size includes the closing zero byte; the minus one leaves it out, so code holds
    // the source text alone.
    kernel.code.assign(kSquaresKernel, kSquaresKernel + sizeof(kSquaresKernel) - 1);
    // Must agree with the kernel's local_size_x = 4, where y and z default to 1. One group then
    // squares 4 floats, so 64 floats take 16 groups.
    kernel.threadGroupSize.size[0] = 4;
    kernel.threadGroupSize.size[1] = 1;
    kernel.threadGroupSize.size[2] = 1;
    ComputeShaderResource values;
    // The name of the buffer block in the kernel's source, which is how a caller's buffer finds
    // its binding.
    values.name = ZazovoDor::FastPropertyName("Values");
    values.generatedName = values.name;
    kernel.outBuffers.push_back(values);
    ComputeShaderVariant variant;
    // The kernel is written in GLSL ES 3.10, so the variant is offered to the ES 3 renderer only.
    variant.targetRenderer = kGfxRendererOpenGLES3x;
    variant.targetLevel = 3;
    variant.kernels.push_back(kernel);
    shader->GetVariants().push_back(variant);
    return shader;
}

// Works in three stages: store the shaders, build and write the objects that refer to them,
// destroy what was made. Returns true when all eight main objects could be made.
bool WriteDemoMaterials(TestSupport::SerializedFileWriter& writer)
{
    // The stored shaders need no engine object, so they go into the file before any is made.
    TestSupport::StoredShader tint = MakeStoredShader("Demo/Tint", kTintSource, kTintGlsl);
    TestSupport::StoredShader broken = MakeStoredShader("Demo/Broken", kBrokenSource, kBrokenGlsl);
    TestSupport::AddStoredShader(writer, kTintShaderID, tint);
    TestSupport::AddStoredShader(writer, kBrokenShaderID, broken);
    // Shaders that engine code finds by name in the script mapper.
    struct MappedShader
    {
        // The shader's text and programs, handed to the writer as they are.
        TestSupport::StoredShader stored;
        int64_t pathID;
        // The key in the script mapper, so it has to be exactly the name that engine code asks
        // for.
        const char* name;
    } mappedShaders[] = {{TestSupport::MakeCubeCopyShader(), kCubeCopyShaderID, "Hidden/CubeCopy"},
                         {TestSupport::MakeCubeBlurShader(), kCubeBlurShaderID, "Hidden/CubeBlur"},
                         {TestSupport::MakeCubeBlendShader(), kCubeBlendShaderID, "Hidden/CubeBlend"},
                         {MakeStoredShader("Standard", kStandardSource, kStandardGlsl), kStandardShaderID, "Standard"},
                         {TestSupport::MakeUIDefaultShader(), kUIDefaultShaderID, "UI/Default"},
                         {TestSupport::MakeUIDefaultETC1Shader(), kUIDefaultETC1ShaderID, "UI/DefaultETC1"},
                         {MakeDemoTerrainShader(kDemoTerrainShaderNames[0]), kTerrainFirstPassShaderID, kDemoTerrainShaderNames[0]},
                         {MakeDemoTerrainShader(kDemoTerrainShaderNames[1]), kTerrainAddPassShaderID, kDemoTerrainShaderNames[1]},
                         {MakeDemoTerrainShader(kDemoTerrainShaderNames[2]), kTerrainBaseMapShaderID, kDemoTerrainShaderNames[2]},
                         {MakeDemoTreeBillboardShader(), kTreeBillboardShaderID, kDemoTreeBillboardShaderName},
                         {MakeDemoDetailShader(0), kDetailBillboardShaderID, kDemoDetailShaderNames[0]},
                         {MakeDemoDetailShader(1), kDetailVertexLitShaderID, kDemoDetailShaderNames[1]},
                         {MakeDemoDetailShader(2), kDetailGrassShaderID, kDemoDetailShaderNames[2]},
                         {MakeDemoFarTreeBillboardShader(), kFarTreeBillboardShaderID, "Hidden/TerrainEngine/BillboardTree"}};
    const int kMappedShaderCount = (int)(sizeof(mappedShaders) / sizeof(mappedShaders[0]));
    for (MappedShader& mapped : mappedShaders)
        TestSupport::AddStoredShader(writer, mapped.pathID, mapped.stored);
    Shader* mappedStandIns[kMappedShaderCount] = {};

    // Engine objects stand in for the stored shaders while the materials and managers that name
    // them are written.
    Shader* tintShader = ProduceReset<Shader>(kClassID_Shader);
    Shader* brokenShader = ProduceReset<Shader>(kClassID_Shader);
    Material* tintMaterial = ProduceReset<Material>(kClassID_Material);
    Material* brokenMaterial = ProduceReset<Material>(kClassID_Material);
    ScriptMapper* mapper = ProduceReset<ScriptMapper>(ScriptMapper::GetClassIDStatic());
    ResourceManager* resources = ProduceReset<ResourceManager>(ResourceManager::GetClassIDStatic());
    ComputeShader* squares = MakeSquaresComputeShader();
    AnimatorController* flag = MakeDemoFlagController();
    // Filled by MakeDemoAvatars alone, so it stays empty when the block below is skipped.
    std::vector<Object*> avatars;
    // Tested once, after each object has been tried; if one is missing nothing below is written,
    // and the cleanup destroys those that do exist.
    const bool made = tintShader && brokenShader && tintMaterial && brokenMaterial && mapper && resources && squares && flag;
    if (made)
    {
        tintShader->SetName("Demo/Tint");
        brokenShader->SetName("Demo/Broken");
        tintMaterial->SetName("Demo/Tint");
        tintMaterial->SetShader(tintShader);
        // Set directly in the saved properties, the part of a material that is serialized. The
        // value is an orange of (255, 51, 0) in bytes.
        tintMaterial->GetSavedProperties().m_Colors[ShaderPropertySheet::FastPropertyName("_Color")] =
            ColorRGBAf(1.0f, 0.2f, 0.0f, 1.0f);
        brokenMaterial->SetName("Demo/Broken");
        brokenMaterial->SetShader(brokenShader);
        mapper->AddBuiltinShader("Demo/Tint", PPtr<Shader>(tintShader));
        mapper->AddBuiltinShader("Demo/Broken", PPtr<Shader>(brokenShader));
        for (int i = 0; i < kMappedShaderCount; ++i)
        {
            mappedStandIns[i] = ProduceReset<Shader>(kClassID_Shader);
            if (mappedStandIns[i] == nullptr)
                continue;
            mappedStandIns[i]->SetName(mappedShaders[i].name);
            mapper->AddBuiltinShader(mappedShaders[i].name, PPtr<Shader>(mappedStandIns[i]));
        }
        // These keys are the paths by which scripts load the objects at run time.
        resources->AddResource("demo/tint", PPtr<Object>(tintMaterial));
        resources->AddResource("demo/broken", PPtr<Object>(brokenMaterial));
        resources->AddResource("demo/squares", PPtr<Object>(squares));
        resources->AddResource("demo/flagcontroller", PPtr<Object>(flag));

        TestSupport::SameFileReferences references;
        std::vector<std::pair<long long, Object*>> avatarWrites;
        // Receives the resource manager, the reference map and both lists, so it has to run before
        // the manager is written and before the map is put to use.
        MakeDemoAvatars(*resources, references, avatarWrites, avatars);
        references.pathIDs[tintShader->GetInstanceID()] = kTintShaderID;
        references.pathIDs[brokenShader->GetInstanceID()] = kBrokenShaderID;
        for (int i = 0; i < kMappedShaderCount; ++i)
            if (mappedStandIns[i] != nullptr)
                references.pathIDs[mappedStandIns[i]->GetInstanceID()] = mappedShaders[i].pathID;
        references.pathIDs[tintMaterial->GetInstanceID()] = kTintMaterialID;
        references.pathIDs[brokenMaterial->GetInstanceID()] = kBrokenMaterialID;
        references.pathIDs[squares->GetInstanceID()] = kSquaresComputeShaderID;
        references.pathIDs[flag->GetInstanceID()] = kFlagControllerID;
        // Pointers are resolved through the global manager while objects are written, so the map
        // takes its place for just these calls.
        IPersistentManager* previous = GetIPersistentManager();
        SetIPersistentManager(&references);
        writer.AddObject(kTintMaterialID, *tintMaterial);
        writer.AddObject(kBrokenMaterialID, *brokenMaterial);
        writer.AddObject(kSquaresComputeShaderID, *squares);
        writer.AddObject(kFlagControllerID, *flag);
        // The pairs carry their own identifiers, chosen by MakeDemoAvatars, which must not collide
        // with the ones listed above.
        for (const std::pair<long long, Object*>& avatar : avatarWrites)
            writer.AddObject(avatar.first, *avatar.second);
        // Slots count from 0 and file identifiers from 1, hence the plus one: slot 0 would be
        // identifier 1.
        writer.AddObject(ManagerContext::kScriptMapper + 1, *mapper);
        writer.AddObject(ManagerContext::kResourceManager + 1, *resources);
        // Has to come before the block ends, as references is destroyed there.
        SetIPersistentManager(previous);
    }
    // The mapper and the materials are destroyed before the shaders they point to. Entries can be
    // null when made is false.
    Object* objects[] = {flag, squares, resources, mapper, brokenMaterial, tintMaterial, brokenShader, tintShader};
    for (Object* object : objects)
        if (object != nullptr)
            DestroySingleObject(object);
    for (Shader* standIn : mappedStandIns)
        if (standIn != nullptr)
            DestroySingleObject(standIn);
    for (Object* avatar : avatars)
        DestroySingleObject(avatar);
    return made;
}
} // namespace

// Registers the writer above, to be run when the global managers' file is made, and calls
// AddDemoQuadWriter as well, so a tool needs just this one call for both.
void AddDemoMaterialWriters()
{
    TestSupport::AddDemoGlobalManagerWriter(&WriteDemoMaterials);
    AddDemoQuadWriter();
}
