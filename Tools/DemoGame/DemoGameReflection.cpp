/*
 * Adds a mirror sphere with a realtime reflection probe and a coloured wall for it to reflect.
 * Each of the two materials gets its own small shader, built from shader source and one GLSL text.
 * The meshes are borrowed from "DemoSphere" and "Demo Veil", so those objects need their mesh
 * filters before this level writer runs. The probe sits on the mirror object and captures the
 * wall; the mirror's fragment program then looks up that cube along the reflected view ray.
 */
#include "Tools/DemoGame/DemoGameReflection.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"

namespace
{
// Pasted into both shader sources as string literals. Each platform's vertex and fragment entries
// name program 0, which matches the single program that MakeShaded stores. A second program would
// need an index of its own here.
#define OSTRA_DEMO_REFLECTION_PROGRAMS                                                                           \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"

// The forward base pass, where the loop binds the probe's cube to "ostra_SpecCube0".
const char* const kMirrorSource = "Shader \"Demo/Mirror\" {\n"
                                  "SubShader {\n"
                                  "  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n"
                                  "  Pass {\n"
                                  "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
                                  "    ZTest LEqual\n"
                                  "    ZWrite On\n"
                                  "    Cull Back\n" OSTRA_DEMO_REFLECTION_PROGRAMS "  }\n"
                                  "}\n"
                                  "Fallback Off\n"
                                  "}\n";
// Unlit and opaque.
const char* const kWallSource = "Shader \"Demo/Wall\" {\n"
                                "Properties {\n  _Color (\"Colour\", Color) = (1, 1, 1, 1)\n}\n"
                                "SubShader {\n"
                                "  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n"
                                "  Pass {\n"
                                "    ZTest LEqual\n"
                                "    ZWrite On\n"
                                "    Cull Back\n" OSTRA_DEMO_REFLECTION_PROGRAMS "  }\n"
                                "}\n"
                                "Fallback Off\n"
                                "}\n";
#undef OSTRA_DEMO_REFLECTION_PROGRAMS

// The probe's cube along the view ray reflected about the interpolated world normal.
const char* const kMirrorGlsl = "#ifdef VERTEX\n"
                                "attribute vec4 _glesVertex;\n"
                                "attribute vec3 _glesNormal;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "uniform highp mat4 ostra_ObjectToWorld;\n"
                                "varying highp vec3 worldPosition;\n"
                                "varying mediump vec3 worldNormal;\n"
                                "void main() {\n"
                                "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                "  worldPosition = (ostra_ObjectToWorld * _glesVertex).xyz;\n"
                                "  worldNormal = (ostra_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;\n"
                                "}\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform highp vec4 _WorldSpaceCameraPos;\n"
                                "uniform lowp samplerCube ostra_SpecCube0;\n"
                                "varying highp vec3 worldPosition;\n"
                                "varying mediump vec3 worldNormal;\n"
                                "void main() {\n"
                                "  highp vec3 view = normalize(worldPosition - _WorldSpaceCameraPos.xyz);\n"
                                "  gl_FragColor = vec4(textureCube(ostra_SpecCube0, reflect(view, normalize(worldNormal))).rgb, 1.0);\n"
                                "}\n"
                                "#endif\n";
// The output is the colour alone, with no light or texture, so the wall looks the same from every
// angle and its reflection can be compared with one known colour.
const char* const kWallGlsl = "#ifdef VERTEX\n"
                              "attribute vec4 _glesVertex;\n"
                              "uniform highp mat4 glstate_matrix_mvp;\n"
                              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "uniform lowp vec4 _Color;\n"
                              "void main() { gl_FragColor = _Color; }\n"
                              "#endif\n";

// A material on a level shader of one program; `channels` binds the program's inputs.
Material* MakeShaded(const char* name, const char* source, const char* glsl, const std::vector<std::pair<int, int> >& channels,
                     std::vector<Object*>& extra)
{
    TestSupport::StoredShader stored;
    stored.name = name;
    stored.script = source;
    stored.baked = false;
    // The list holds one piece, which becomes index 0, the index the shader sources ask for. The
    // piece carries both stages, told apart by the VERTEX and FRAGMENT sections.
    stored.SetPrograms({TestSupport::MakeGlslProgramPiece(glsl, channels)});
    Shader* standIn = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    // Both objects are checked before either is used, so past this point the function can't return
    // null.
    if (standIn == nullptr || material == nullptr)
        return nullptr;
    standIn->Reset();
    standIn->SetName(name);
    material->Reset();
    material->SetName(name);
    material->SetShader(standIn);
    // The shader is handed over together with its stored form, while the material goes through
    // extra like the level's other objects. The material already points at this shader, so both
    // have to end up in the same level.
    TestSupport::AddDemoLevelShader(standIn, stored);
    extra.push_back(material);
    return material;
}

// A renderer on `go` drawing the mesh that `donor`'s filter shows.
bool ShowMeshOf(GameObject& go, GameObject* donor, Material* material, std::vector<Object*>& extra)
{
    // A missing donor, a donor without a filter and a null material all end in false before
    // anything is added to the object. AddReflection relies on the material test for its mirror
    // material, which it doesn't check itself.
    MeshFilter* source = donor != nullptr ? donor->QueryComponent<MeshFilter>() : nullptr;
    if (source == nullptr || material == nullptr)
        return false;
    MeshFilter* filter = static_cast<MeshFilter*>(AddDemoComponent(go, kClassID_MeshFilter, extra));
    Renderer* renderer = static_cast<Renderer*>(AddDemoComponent(go, kClassID_MeshRenderer, extra));
    if (filter == nullptr || renderer == nullptr)
        return false;
    // Both filters refer to the donor's mesh, so a change to that mesh shows on the donor and here
    // alike.
    filter->SetSharedMesh(source->GetSharedMesh());
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    return true;
}

// Both objects must already be in the level; this function gives them their components, places and
// materials. A false return doesn't take back what was already added to extra.
bool AddReflection(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* mirror = FindDemoObject(gameObjects, "Demo Mirror");
    GameObject* wall = FindDemoObject(gameObjects, "Demo Red Wall");
    if (mirror == nullptr || wall == nullptr)
        return false;
    // The scene's sphere is of the mirror's radius; its quad is a unit square facing -z.
    Material* mirrorMaterial = MakeShaded("Demo/Mirror", kMirrorSource, kMirrorGlsl, {{0, 0}, {1, 2}}, extra);
    // The wall's program reads positions alone, hence one channel pair; the mirror's also reads
    // normals and has two.
    Material* wallMaterial = MakeShaded("Demo/Wall", kWallSource, kWallGlsl, {{0, 0}}, extra);
    // Checked here because the colour is written through this pointer next.
    if (wallMaterial == nullptr)
        return false;
    const unsigned char* red = DemoReflection::kWallColour;
    // The bytes are divided by 255 to give the 0 to 1 range of a material colour, so 255 becomes
    // 1.0. The key has to match the uniform's name in the wall's GLSL.
    wallMaterial->GetSavedProperties().m_Colors[ShaderPropertySheet::FastPropertyName("_Color")] =
        ColorRGBAf(red[0] / 255.0f, red[1] / 255.0f, red[2] / 255.0f, 1.0f);
    // The donors differ in shape for a reason: the sphere's normals turn across its surface and
    // spread the reflected rays, while the wall needs just a flat face.
    if (!ShowMeshOf(*mirror, FindDemoObject(gameObjects, "DemoSphere"), mirrorMaterial, extra) ||
        !ShowMeshOf(*wall, FindDemoObject(gameObjects, "Demo Veil"), wallMaterial, extra))
        return false;
    const float* m = DemoReflection::kMirrorPosition;
    const float* w = DemoReflection::kWallPosition;
    static_cast<Transform*>(mirror->GetTransformPtr())->SetLocalPosition(Vector3f(m[0], m[1], m[2]));
    // Turned to face -z, towards the probe, and large enough to fill the probe's +z face.
    Transform* wallTransform = static_cast<Transform*>(wall->GetTransformPtr());
    wallTransform->SetLocalPosition(Vector3f(w[0], w[1], w[2]));
    // In x, y, z, w order this is a half turn about the y axis: sin 90 = 1 in y and cos 90 = 0 in
    // w. It flips local x and z and keeps y. The wall's shader culls back faces, so the way the
    // quad faces decides whether the probe sees it at all.
    wallTransform->SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    // The quad is a unit square, so kWallSize is its side in units when no parent scales it. It is
    // flat, so z stays 1.
    wallTransform->SetLocalScale(Vector3f(DemoReflection::kWallSize, DemoReflection::kWallSize, 1.0f));

    // Sharing the mirror's object puts the capture point at the sphere's centre. From in there the
    // sphere shows its back faces alone, which its shader culls, so it doesn't hide the wall from
    // its own probe.
    ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddDemoComponent(*mirror, kClassID_ReflectionProbe, extra));
    if (probe == nullptr)
        return false;
    // Realtime with refresh on awake renders the cube in the running game, once, when the probe
    // wakes. No baked cube has to be stored, but a wall moved later would keep its old reflection.
    probe->SetMode(ReflectionProbe::kModeRealtime);
    probe->SetRefreshMode(ReflectionProbe::kRefreshOnAwake);
    // The wall's colour stays within 0 to 1, so the cube needs no high dynamic range to hold it.
    probe->SetHDR(false);
    // Small, so the sphere's steep reflections read levels that still show the wall.
    probe->SetResolution(32);
    return true;
}
} // namespace

// Registers a level writer alone: the shaders and materials are made while the level is built, so
// no shared asset stage has to come before it.
void AddDemoReflectionWriters()
{
    TestSupport::AddDemoLevelWriter(&AddReflection);
}
