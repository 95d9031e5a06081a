#include "Tools/DemoGame/DemoGameScene.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"

namespace
{
unsigned gCameraClearFlags = 3;
unsigned char gBackground[3] = {0, 0, 0};
Mesh* gSceneCube = nullptr;
Mesh* gSceneQuad = nullptr;

#define OSTRA_DEMO_SCENE_PROGRAMS                                                                                \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"

// Opaque: depth-tested and written, back faces culled; in the geometry queue.
const char* const kOpaqueSource = "Shader \"Demo/Opaque\" {\n"
                                  "Properties {\n  _Color (\"Colour\", Color) = (1, 1, 1, 1)\n}\n"
                                  "SubShader {\n"
                                  "  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n"
                                  "  Pass {\n"
                                  "    ZTest LEqual\n"
                                  "    ZWrite On\n"
                                  "    Cull Back\n" OSTRA_DEMO_SCENE_PROGRAMS "  }\n"
                                  "}\n"
                                  "Fallback Off\n"
                                  "}\n";

// Transparent: blended by its alpha over what is drawn, depth-tested but not written.
const char* const kVeilSource = "Shader \"Demo/Veil\" {\n"
                                "Properties {\n  _Color (\"Colour\", Color) = (1, 1, 1, 0.5)\n}\n"
                                "SubShader {\n"
                                "  Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }\n"
                                "  Pass {\n"
                                "    ZTest LEqual\n"
                                "    ZWrite Off\n"
                                "    Cull Off\n"
                                "    Blend SrcAlpha OneMinusSrcAlpha\n" OSTRA_DEMO_SCENE_PROGRAMS "  }\n"
                                "}\n"
                                "Fallback Off\n"
                                "}\n";
#undef OSTRA_DEMO_SCENE_PROGRAMS


const char* const kColourGlsl = "#ifdef VERTEX\n"
                                "attribute vec4 _glesVertex;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform lowp vec4 _Color;\n"
                                "void main() { gl_FragColor = _Color; }\n"
                                "#endif\n";

Mesh* NewMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName(name);
    return mesh;
}

// A unit cube of 24 vertices (four per face), its triangles wound counter-clockwise seen from outside.
Mesh* MakeCube()
{
    Mesh* mesh = NewMesh("DemoSceneCube");
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Vector3f> positions;
    std::vector<uint16_t> triangles;
    for (const Vector3f& n : normals)
    {
        const Vector3f u = n.x != 0 ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        const Vector3f v = Cross(n, u);
        const uint16_t first = (uint16_t)positions.size();
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            triangles.push_back((uint16_t)(first + i));
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

Mesh* MakeQuad()
{
    Mesh* mesh = NewMesh("DemoSceneQuad");
    const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

bool AddSceneMeshes(std::vector<Object*>& assets)
{
    gSceneCube = MakeCube();
    gSceneQuad = MakeQuad();
    assets.push_back(gSceneCube);
    assets.push_back(gSceneQuad);
    return true;
}

GameObject* Find(const std::vector<GameObject*>& gameObjects, const char* name)
{
    for (GameObject* go : gameObjects)
        if (std::strcmp(go->GetName(), name) == 0)
            return go;
    return nullptr;
}

Ostra::Component* Add(GameObject& go, int classID, std::vector<Object*>& extra)
{
    std::string error;
    Ostra::Component* component = AddComponent(go, classID, nullptr, &error);
    if (component == nullptr)
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
    else
        extra.push_back(component);
    return component;
}

ColorRGBAf Colour(const unsigned char (&rgb)[3], float alpha)
{
    return ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, alpha);
}

// A material on a shader stored in level0's own test-only form.
Material* MakeMaterial(const char* shaderName, const char* source, const char* materialName, const ColorRGBAf& colour,
                       std::vector<Object*>& extra)
{
    TestSupport::StoredShader stored;
    stored.name = shaderName;
    stored.script = source;
    stored.baked = false;
    stored.SetPrograms({TestSupport::MakeGlslProgramPiece(kColourGlsl, {{0, 0}})});
    Shader* standIn = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    if (standIn == nullptr || material == nullptr)
        return nullptr;
    standIn->Reset();
    standIn->SetName(shaderName);
    material->Reset();
    material->SetName(materialName);
    material->SetShader(standIn);
    material->GetSavedProperties().m_Colors[ShaderPropertySheet::FastPropertyName("_Color")] = colour;
    TestSupport::AddDemoLevelShader(standIn, stored);
    extra.push_back(material);
    return material;
}

bool AddMeshRenderer(GameObject& go, Mesh* mesh, Material* material, std::vector<Object*>& extra)
{
    MeshFilter* filter = static_cast<MeshFilter*>(Add(go, kClassID_MeshFilter, extra));
    Renderer* renderer = static_cast<Renderer*>(Add(go, kClassID_MeshRenderer, extra));
    if (filter == nullptr || renderer == nullptr || mesh == nullptr || material == nullptr)
        return false;
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    return true;
}

bool AddScene(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* cameraHolder = Find(gameObjects, "Demo Camera");
    GameObject* cube = Find(gameObjects, "Demo Cube");
    GameObject* veil = Find(gameObjects, "Demo Veil");
    if (cameraHolder == nullptr || cube == nullptr || veil == nullptr)
        return false;
    Camera* camera = static_cast<Camera*>(Add(*cameraHolder, kClassID_Camera, extra));
    if (camera == nullptr)
        return false;
    camera->SetDepth(0.0f);
    camera->SetClearFlags(gCameraClearFlags);
    camera->SetBackgroundColor(Colour(gBackground, 1.0f));
    // The camera sees the scene's own layer only: the level's other renderers (the moving cube on
    // "Demo Root") stay out of its view.
    camera->SetCullingMask(1u << DemoScene::kSceneLayer);
    cube->SetLayer(DemoScene::kSceneLayer);
    veil->SetLayer(DemoScene::kSceneLayer);

    Material* opaque = MakeMaterial("Demo/Opaque", kOpaqueSource, "Demo Cube", Colour(DemoScene::kCubeColour, 1.0f), extra);
    Material* blended =
        MakeMaterial("Demo/Veil", kVeilSource, "Demo Veil", Colour(DemoScene::kVeilColour, DemoScene::kVeilAlpha), extra);
    const bool cubeMade = AddMeshRenderer(*cube, gSceneCube, opaque, extra);
    const bool veilMade = AddMeshRenderer(*veil, gSceneQuad, blended, extra);
    gSceneCube = gSceneQuad = nullptr; // the shared assets writer destroys them
    return cubeMade && veilMade;
}
} // namespace

void AddDemoSceneWriters(unsigned cameraClearFlags, const unsigned char (&background)[3])
{
    gCameraClearFlags = cameraClearFlags;
    for (int i = 0; i < 3; ++i)
        gBackground[i] = background[i];
    TestSupport::AddDemoSharedAssetWriter(&AddSceneMeshes);
    TestSupport::AddDemoLevelWriter(&AddScene);
}
