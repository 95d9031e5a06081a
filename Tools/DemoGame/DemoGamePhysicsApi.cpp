/*
 * Turns the existing "Demo Ball" object into a scripted physics ball. It borrows the mesh of
 * "DemoSphere", so that object must already have its mesh filter when this level writer runs. The
 * mesh is scaled to the ball's radius and coloured, then the body, collider and script are added.
 * A missing piece makes the writer return false without undoing the earlier steps.
 */
#include "Tools/DemoGame/DemoGamePhysicsApi.h"

#include <cstdio>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
bool AddDemoBall(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* ball = FindDemoObject(gameObjects, "Demo Ball");
    GameObject* sphere = FindDemoObject(gameObjects, "DemoSphere");
    MeshFilter* sphereFilter = sphere != nullptr ? sphere->QueryComponent<MeshFilter>() : nullptr;
    if (ball == nullptr || sphereFilter == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the ball needs Demo Ball and the scene's sphere\n");
        return false;
    }
    ball->SetLayer(DemoScene::kSceneLayer);
    // The scene's sphere is of radius kSphereRadius.
    const float scale = DemoPhysicsApi::kBallRadius / DemoScene::kSphereRadius;
    // The scale is uniform, so the mesh stays round and the sphere collider can match it.
    static_cast<Transform*>(ball->QueryComponentTransform())->SetLocalScale(Vector3f(scale, scale, scale));
    const unsigned char* rgb = DemoPhysicsApi::kBallColour;
    Material* material = MakeDemoFlatMaterial("Demo Ball", ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f), extra);
    if (!AddDemoMeshRenderer(*ball, sphereFilter->GetSharedMesh(), material, extra))
        return false;
    Rigidbody* body = static_cast<Rigidbody*>(AddDemoComponent(*ball, Rigidbody::GetClassIDStatic(), extra));
    if (body == nullptr)
        return false;
    // A kinematic body ignores gravity, so the ball hovers until something turns this off.
    body->SetIsKinematic(true);
    SphereCollider* collider = static_cast<SphereCollider*>(AddDemoComponent(*ball, SphereCollider::GetClassIDStatic(), extra));
    if (collider == nullptr)
        return false;
    // Given in the mesh's own units: the transform's scale shrinks or grows it along with the
    // mesh, to kBallRadius in the world.
    collider->SetRadius(DemoScene::kSphereRadius);
    return AddDemoScriptBehaviour(gameObjects, "Demo Ball", "DemoPhysicsApi", extra);
}
} // namespace

void AddDemoPhysicsApiWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoBall);
}
