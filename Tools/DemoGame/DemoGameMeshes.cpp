#include "Tools/DemoGame/DemoGameMeshes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Tests/Support/DemoGameWriter.h"

namespace
{
// A unit cube: four vertices per face with the face's normal, colour and UVs.
Mesh* MakeDemoCube()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName("DemoCube");
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const ColorRGBA32 faceColours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                        {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    std::vector<Vector3f> positions, vertexNormals;
    std::vector<ColorRGBA32> colours;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> triangles;
    for (int f = 0; f < 6; ++f)
    {
        const Vector3f n = normals[f];
        // Two axes across the face.
        const Vector3f u = n.x != 0 ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        const Vector3f v = Cross(n, u);
        const uint16_t first = (uint16_t)positions.size();
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
            vertexNormals.push_back(n);
            colours.push_back(faceColours[f]);
            uvs.push_back(Vector2f((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f));
        }
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        for (uint16_t i : quad)
            triangles.push_back((uint16_t)(first + i));
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(vertexNormals.data(), vertexNormals.size());
    mesh->SetColors(colours.data(), colours.size());
    mesh->SetUv(0, uvs.data(), uvs.size());
    mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

// The cube beside level0's objects, shown by a mesh filter on the first one.
bool AddDemoMeshes(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    if (gameObjects.empty())
        return false;
    Mesh* cube = MakeDemoCube();
    std::string error;
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*gameObjects[0], kClassID_MeshFilter, nullptr, &error));
    if (filter == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        DestroySingleObject(cube);
        return false;
    }
    filter->SetSharedMesh(PPtr<Mesh>(cube));
    // The mesh before its filter: the level is read in path order.
    extra.push_back(cube);
    extra.push_back(filter);
    return true;
}
} // namespace

void AddDemoMeshWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoMeshes);
}
