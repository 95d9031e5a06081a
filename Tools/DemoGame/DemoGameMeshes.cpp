#include "Tools/DemoGame/DemoGameMeshes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshPrimitives.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"

namespace
{
// A unit cube: four vertices per face with the face's normal, colour and UVs.
Mesh* MakeDemoCube(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName(name);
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

// The primitive meshes that GameObject.CreatePrimitive takes from the built-in resources, at the
// local identifiers of the built-in table.
bool WriteBuiltinPrimitiveMeshes(TestSupport::SerializedFileWriter& writer)
{
    const struct
    {
        int64_t fileID;
        int type;
    } primitives[] = {{10207, kPrimitiveSphere}, {10208, kPrimitiveCapsule}, {10206, kPrimitiveCylinder},
                      {10202, kPrimitiveCube},   {10209, kPrimitivePlane},   {10210, kPrimitiveQuad}};
    for (const auto& primitive : primitives)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        const bool built = BuildPrimitiveMesh(primitive.type, *mesh);
        if (built)
            writer.AddObject(primitive.fileID, *mesh);
        DestroySingleObject(mesh);
        if (!built)
            return false;
    }
    return true;
}

// A closed cylinder of radius 0.5 and height 1 around y: a side of kSegments faces with one colour
// each (their vertices not shared, so each face keeps its colour), a bone at each end (the lower
// ring on bone 0, the upper on bone 1) and a "Bulge" blend shape that pushes the upper ring out.
const int kCylinderSegments = 8;
Mesh* MakeDemoCylinder()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName("DemoCylinder");
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colours;
    std::vector<BoneInfluence> bones;
    std::vector<uint16_t> triangles;
    const float step = 6.28318530718f / kCylinderSegments;
    for (int s = 0; s < kCylinderSegments; ++s)
    {
        const float a0 = s * step, a1 = (s + 1) * step;
        const Vector3f d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
        const Vector3f n = Normalize(d0 + d1);
        const ColorRGBA32 colour((uint8_t)(s * 255 / (kCylinderSegments - 1)), (uint8_t)(255 - s * 30), 64, 255);
        const uint16_t first = (uint16_t)positions.size();
        const Vector3f corners[4] = {d0 * 0.5f + Vector3f(0, -0.5f, 0), d1 * 0.5f + Vector3f(0, -0.5f, 0),
                                     d1 * 0.5f + Vector3f(0, 0.5f, 0), d0 * 0.5f + Vector3f(0, 0.5f, 0)};
        for (int c = 0; c < 4; ++c)
        {
            positions.push_back(corners[c]);
            normals.push_back(n);
            colours.push_back(colour);
            BoneInfluence b = {{1, 0, 0, 0}, {c < 2 ? 0 : 1, 0, 0, 0}};
            bones.push_back(b);
        }
        // Outward facing (counter-clockwise seen from outside).
        const uint16_t quad[6] = {0, 2, 1, 0, 3, 2};
        for (uint16_t i : quad)
            triangles.push_back((uint16_t)(first + i));
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetColors(colours.data(), colours.size());
    mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles);
    mesh->SetBoneWeights(bones.data(), bones.size());
    Matrix4x4f poses[2];
    poses[0].SetTranslate(Vector3f(0, 0.5f, 0));
    poses[1].SetTranslate(Vector3f(0, -0.5f, 0));
    mesh->SetBindposes(poses, 2);

    BlendShapeData shapes;
    std::vector<Vector3f> deltas(positions.size(), Vector3f(0, 0, 0));
    for (size_t v = 0; v < positions.size(); ++v)
        if (positions[v].y > 0)
            deltas[v] = Vector3f(positions[v].x, 0, positions[v].z) * 0.5f;
    BlendShape frame;
    SetBlendShapeVertices(deltas.data(), nullptr, nullptr, shapes.vertices, frame, deltas.size());
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    BlendShapeChannel channel;
    InitializeChannel("Bulge", 0, 1, channel);
    shapes.channels.push_back(channel);
    mesh->SwapBlendShapeData(shapes);
    mesh->RecalculateBounds();
    return mesh;
}

// The meshes the shared assets file holds, in its order; level0's filters name them.
std::vector<Mesh*>& DemoMeshes()
{
    static std::vector<Mesh*> meshes;
    return meshes;
}

bool AddDemoSharedMeshes(std::vector<Object*>& assets)
{
    Mesh* compressed = MakeDemoCube("DemoCubeCompressed");
    compressed->SetMeshCompression(2);
    DemoMeshes() = {MakeDemoCube("DemoCube"), compressed, MakeDemoCylinder()};
    assets.insert(assets.end(), DemoMeshes().begin(), DemoMeshes().end());
    return true;
}

// One mesh filter per demo mesh, on level0's first objects in order.
bool AddDemoMeshFilters(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    const std::vector<Mesh*> meshes = DemoMeshes();
    DemoMeshes().clear(); // the shared assets writer destroys them
    if (gameObjects.size() < meshes.size())
        return false;
    for (size_t i = 0; i < meshes.size(); ++i)
    {
        std::string error;
        MeshFilter* filter =
            static_cast<MeshFilter*>(AddComponent(*gameObjects[i], kClassID_MeshFilter, nullptr, &error));
        if (filter == nullptr)
        {
            std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
            return false;
        }
        filter->SetSharedMesh(PPtr<Mesh>(meshes[i]));
        extra.push_back(filter);
    }
    // The cube is drawn by a mesh renderer, which takes its mesh from the filter when the level loads.
    std::string error;
    Ostra::Component* renderer = AddComponent(*gameObjects[0], kClassID_MeshRenderer, nullptr, &error);
    if (renderer == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        return false;
    }
    extra.push_back(renderer);

    // The cylinder on "Right Arm" is skinned: its lower ring follows "Right Hand" (one unit below the
    // arm), its upper ring the arm itself, so it hangs from the arm and bends with the hand.
    if (gameObjects.size() < 4)
        return false;
    SkinnedMeshRenderer* skinned =
        static_cast<SkinnedMeshRenderer*>(AddComponent(*gameObjects[2], kClassID_SkinnedMeshRenderer, nullptr, &error));
    if (skinned == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        return false;
    }
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(gameObjects[3]->GetTransformPtr()->GetInstanceID()));
    bones.push_back(PPtr<Transform>(gameObjects[2]->GetTransformPtr()->GetInstanceID()));
    skinned->Setup(meshes[2], bones);
    extra.push_back(skinned);
    return true;
}
} // namespace

void AddDemoMeshWriters()
{
    TestSupport::AddDemoSharedAssetWriter(&AddDemoSharedMeshes);
    TestSupport::AddDemoLevelWriter(&AddDemoMeshFilters);
    TestSupport::AddBuiltinResourceWriter(&WriteBuiltinPrimitiveMeshes);
}
