/*
 * Registers a level writer that turns existing demo objects into a small falling-body scene.
 * AddDemoPhysics gives the ground a solid box, makes the crate a visible rigid body, turns the
 * gate into a trigger and then attaches the three logging scripts. It needs the demo cube's mesh
 * filter on "Demo Root" to be there already, and stops with false at the first step that fails.
 */
#include "Tools/DemoGame/DemoGamePhysics.h"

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
// Size and centre are in the object's local space, so the transform's scale applies on top of
// them. Returns null if the component could not be added.
BoxCollider* AddBox(GameObject& go, const Vector3f& size, const Vector3f& centre, bool trigger, std::vector<Object*>& extra)
{
    BoxCollider* box = static_cast<BoxCollider*>(AddDemoComponent(go, BoxCollider::GetClassIDStatic(), extra));
    if (box == nullptr)
        return nullptr;
    box->SetSize(size);
    box->SetCenter(centre);
    box->SetIsTrigger(trigger);
    return box;
}

bool AddDemoPhysics(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* ground = FindDemoObject(gameObjects, "Demo Ground");
    GameObject* crate = FindDemoObject(gameObjects, "Demo Crate");
    GameObject* gate = FindDemoObject(gameObjects, "Demo Crate Gate");
    GameObject* root = FindDemoObject(gameObjects, "Demo Root");
    // A missing root also leaves this null, so the one check below covers both cases.
    MeshFilter* cubeFilter = root != nullptr ? root->QueryComponent<MeshFilter>() : nullptr;
    if (ground == nullptr || crate == nullptr || gate == nullptr || cubeFilter == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the crate needs Demo Ground, Demo Crate, Demo Crate Gate and the demo cube\n");
        return false;
    }
    // Lowered by half its thickness: -0.1 + 0.2 / 2 puts the top at local y 0.
    if (AddBox(*ground, Vector3f(8.0f, 0.2f, 4.0f), Vector3f(0.0f, -0.1f, 0.0f), false, extra) == nullptr)
        return false;

    crate->SetLayer(DemoScene::kSceneLayer);
    static_cast<Transform*>(crate->QueryComponentTransform())
        ->SetLocalScale(Vector3f(DemoPhysics::kCrateScale, DemoPhysics::kCrateScale, DemoPhysics::kCrateScale));
    const unsigned char* rgb = DemoPhysics::kCrateColour;
    Material* material = MakeDemoFlatMaterial("Demo Crate", ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f), extra);
    if (!AddDemoMeshRenderer(*crate, cubeFilter->GetSharedMesh(), material, extra))
        return false;
    // The crate alone gets a body. The ground and the gate stay static colliders, and the crate's
    // body is what makes their contacts send messages.
    if (AddDemoComponent(*crate, Rigidbody::GetClassIDStatic(), extra) == nullptr)
        return false;
    // A unit box, which the crate's 0.6 scale shrinks together with the mesh.
    if (AddBox(*crate, Vector3f(1, 1, 1), Vector3f(0, 0, 0), false, extra) == nullptr)
        return false;
    // As a trigger it reports the crate but does not hold it up.
    if (AddBox(*gate, Vector3f(2.0f, 0.1f, 2.0f), Vector3f(0, 0, 0), true, extra) == nullptr)
        return false;
    return AddDemoScriptBehaviour(gameObjects, "Demo Crate", "DemoCrate", extra) &&
           AddDemoScriptBehaviour(gameObjects, "Demo Ground", "DemoGround", extra) &&
           AddDemoScriptBehaviour(gameObjects, "Demo Crate Gate", "DemoCrateGate", extra);
}
} // namespace

void AddDemoPhysicsWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoPhysics);
}
