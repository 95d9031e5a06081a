/*
 * Makes a small grid mesh for the shared assets and hangs it as a cloth on an object of the level.
 * The work is split over two callbacks that share one file-level pointer: the asset callback
 * leaves the mesh there, and the level callback takes it and clears the pointer. The asset
 * callback must therefore run first, or the level callback finds no grid and fails.
 */
#include "Tools/DemoGame/DemoGameCloth.h"

#include <cstdio>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
Mesh* gClothMesh = nullptr;

// The grid as a shared asset, readable: the cloth welds its vertices into particles.
bool AddClothMesh(std::vector<Object*>& assets)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return false;
    mesh->Reset();
    mesh->SetName("Demo Cloth Grid");
    mesh->SetIsReadable(true);
    const int n = DemoCloth::kGrid;
    std::vector<Vector3f> vertices, normals;
    std::vector<uint16_t> indices;
    // Vertex (i, j) gets index j * n + i, so indices 0 to n - 1 are the row at z = 0. AddCloth
    // relies on this order when it picks the vertices to hold.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            vertices.push_back(Vector3f(DemoCloth::kSpacing * i, 0, DemoCloth::kSpacing * j));
            normals.push_back(Vector3f(0, 1, 0));
        }
    // Both windings: the hanging cloth shows either side to the camera.
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i)
        {
            // The corners of one cell: with n = 4 and i = j = 0 they are a = 0, b = 1, c = 4, d =
            // 5. The first two triangles, (0, 4, 5) and (0, 5, 1), wind to face +y like the
            // normals, and the last two are the same triangles reversed. Nine cells give 108
            // indices.
            const uint16_t a = uint16_t(j * n + i), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
            const uint16_t t[12] = {a, c, d, a, d, b, a, d, c, a, b, d};
            indices.insert(indices.end(), t, t + 12);
        }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(indices.data(), unsigned(indices.size()), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    gClothMesh = mesh;
    assets.push_back(mesh);
    return true;
}

bool AddCloth(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* go = FindDemoObject(gameObjects, "Demo Cloth");
    Mesh* mesh = gClothMesh;
    gClothMesh = nullptr; // the shared assets writer destroys it
    if (go == nullptr || mesh == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: level0 has no Demo Cloth or its grid\n");
        return false;
    }
    go->SetLayer(DemoScene::kSceneLayer);
    const unsigned char* rgb = DemoCloth::kColour;
    Material* flat = MakeDemoFlatMaterial("Demo Cloth", ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f), extra);
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddDemoComponent(*go, SkinnedMeshRenderer::GetClassIDStatic(), extra));
    if (flat == nullptr || renderer == nullptr)
        return false;
    renderer->SetMesh(mesh);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(flat), 0);
    Ostra::Cloth* cloth = static_cast<Ostra::Cloth*>(AddDemoComponent(*go, Ostra::Cloth::GetClassIDStatic(), extra));
    if (cloth == nullptr)
        return false;
    // One coefficient a vertex (the grid's vertices are its particles): the row at z = 0 held.
    const Ostra::Cloth::ClothConstrainCoefficients loose = {3.4028235e38f, 3.4028235e38f};
    dynamic_array<Ostra::Cloth::ClothConstrainCoefficients>& c = cloth->GetStoredCoefficients();
    // The 16 entries start at the largest float, which sets no practical limit. The loop then
    // gives entries 0 to 3 a maxDistance of 0, so that row cannot leave its place while the rest
    // falls.
    c.resize_initialized(size_t(DemoCloth::kGrid * DemoCloth::kGrid), loose);
    for (int i = 0; i < DemoCloth::kGrid; ++i)
        c[size_t(i)].maxDistance = 0;
    cloth->SetDamping(0.2f);
    return AddDemoScriptBehaviour(gameObjects, "Demo Cloth", "DemoCloth", extra);
}
} // namespace

void AddDemoClothWriters()
{
    TestSupport::AddDemoSharedAssetWriter(&AddClothMesh);
    TestSupport::AddDemoLevelWriter(&AddCloth);
}
