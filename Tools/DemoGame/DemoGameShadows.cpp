/*
 * Builds level0's ground quad in two callbacks for the demo game writer: one makes the mesh as a
 * shared asset, the other gives the ground object a lit material and a renderer that names that
 * mesh. The mesh passes between them through a file-level pointer, so the asset callback has to
 * run before the level callback, which fails without it.
 */
#include "Tools/DemoGame/DemoGameShadows.h"

#include <cstdio>
#include <vector>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"

namespace
{
// Set by AddGroundMesh, then taken and cleared by AddShadows, so one mesh serves one level.
Mesh* gGroundMesh = nullptr;

// A quad in the xz plane facing up (its normals too), wound counter-clockwise seen from above.
bool AddGroundMesh(std::vector<Object*>& assets)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return false;
    mesh->Reset();
    mesh->SetName("DemoGroundQuad");
    // Half extents centre the quad on its object: a size of 8 by 4 gives corners at x -4 and 4, z
    // -2 and 2.
    const float x = DemoShadows::kGroundSize[0] * 0.5f, z = DemoShadows::kGroundSize[1] * 0.5f;
    const Vector3f positions[4] = {{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}};
    const Vector3f normals[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    gGroundMesh = mesh;
    assets.push_back(mesh);
    return true;
}

bool AddShadows(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    Mesh* mesh = gGroundMesh;
    gGroundMesh = nullptr; // the shared assets writer destroys it
    GameObject* ground = nullptr;
    // There is no break, so the last object of that name wins.
    for (GameObject* go : gameObjects)
        if (std::strcmp(go->GetName(), "Demo Ground") == 0)
            ground = go;
    if (ground == nullptr || mesh == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the ground needs Demo Ground and its mesh\n");
        return false;
    }
    ground->SetLayer(DemoScene::kSceneLayer);
    // Bytes become floats from 0 to 1: 200 / 255 is about 0.784.
    const unsigned char* rgb = DemoShadows::kGroundColour;
    Material* material =
        MakeDemoLitMaterial("Demo Ground", ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f), extra);
    if (!AddDemoMeshRenderer(*ground, mesh, material, extra))
        return false;
    Renderer* renderer = ground->QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    // Flat and lowest in the scene: it only receives.
    renderer->SetCastShadows(kShadowCastingOff);
    return true;
}
} // namespace

void AddDemoShadowWriters()
{
    TestSupport::AddDemoSharedAssetWriter(&AddGroundMesh);
    TestSupport::AddDemoLevelWriter(&AddShadows);
}
