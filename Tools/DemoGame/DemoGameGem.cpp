/*
 * Turns an existing, bare level object into a falling gem while the level is being written.
 * AddDemoGemWriters registers AddDemoGem, which borrows the cube mesh from "Demo Root", then adds
 * a renderer, a body and a collider in turn. Each helper receives the extra list, and the first
 * missing piece ends the work with false.
 */
#include "Tools/DemoGame/DemoGameGem.h"

#include <cstdio>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"

namespace
{
bool AddDemoGem(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* gem = FindDemoObject(gameObjects, "Demo Gem");
    GameObject* root = FindDemoObject(gameObjects, "Demo Root");
    // The cube is reached through the root's mesh filter and shared, not copied, so the readable
    // flag set below holds for the root's mesh too.
    MeshFilter* cubeFilter = root != nullptr ? root->QueryComponent<MeshFilter>() : nullptr;
    Mesh* cube = cubeFilter != nullptr ? static_cast<Mesh*>(cubeFilter->GetSharedMesh()) : nullptr;
    if (gem == nullptr || cube == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the gem needs Demo Gem and the demo cube\n");
        return false;
    }
    // The collider cooks from the cube's vertices when the player loads it.
    cube->SetIsReadable(true);
    gem->SetLayer(DemoScene::kSceneLayer);
    static_cast<Transform*>(gem->QueryComponentTransform())->SetLocalScale(Vector3f(DemoGem::kScale, DemoGem::kScale, DemoGem::kScale));
    const unsigned char* rgb = DemoGem::kColour;
    Material* material = MakeDemoFlatMaterial("Demo Gem", ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f), extra);
    if (!AddDemoMeshRenderer(*gem, cube, material, extra))
        return false;
    if (AddDemoComponent(*gem, Rigidbody::GetClassIDStatic(), extra) == nullptr)
        return false;
    MeshCollider* collider = static_cast<MeshCollider*>(AddDemoComponent(*gem, MeshCollider::GetClassIDStatic(), extra));
    if (collider == nullptr)
        return false;
    // A moving body cannot use a concave triangle mesh for its collisions, so the collider is made
    // convex.
    collider->SetConvex(true);
    collider->SetSharedMesh(PPtr<Mesh>(cube));
    return true;
}
} // namespace

void AddDemoGemWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoGem);
}
