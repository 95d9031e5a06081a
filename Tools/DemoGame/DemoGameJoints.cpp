/*
 * Builds two jointed cubes from bare level objects while the level is being written.
 * AddDemoJoints, registered by AddDemoJointWriters, borrows the mesh of "Demo Root" and runs both
 * objects through MakeJointedCube, which gives them their look, body and box. It then adds a hinge
 * to one and a breakable fixed joint with a script to the other. The first failure returns false.
 */
#include "Tools/DemoGame/DemoGameJoints.h"

#include <cstdio>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
// A 0.3 cube of the demo mesh in a flat colour, with a body and a box.
bool MakeJointedCube(GameObject& go, Mesh* cube, const char* materialName, const unsigned char* rgb, std::vector<Object*>& extra)
{
    go.SetLayer(DemoScene::kSceneLayer);
    static_cast<Transform*>(go.QueryComponentTransform())->SetLocalScale(Vector3f(DemoJoints::kScale, DemoJoints::kScale, DemoJoints::kScale));
    Material* material = MakeDemoFlatMaterial(materialName, ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f), extra);
    if (!AddDemoMeshRenderer(go, cube, material, extra))
        return false;
    // Added before any joint, because a joint acts on the body of its own object.
    if (AddDemoComponent(go, Rigidbody::GetClassIDStatic(), extra) == nullptr)
        return false;
    BoxCollider* box = static_cast<BoxCollider*>(AddDemoComponent(go, BoxCollider::GetClassIDStatic(), extra));
    if (box == nullptr)
        return false;
    // The size is in local space: 1 times the transform's scale of 0.3 gives a box of 0.3,
    // matching the drawn cube.
    box->SetSize(Vector3f(1, 1, 1));
    return true;
}

bool AddDemoJoints(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* lamp = FindDemoObject(gameObjects, "Demo Lamp");
    GameObject* weight = FindDemoObject(gameObjects, "Demo Weight");
    GameObject* root = FindDemoObject(gameObjects, "Demo Root");
    MeshFilter* cubeFilter = root != nullptr ? root->QueryComponent<MeshFilter>() : nullptr;
    // All inputs are checked before either object is changed.
    if (lamp == nullptr || weight == nullptr || cubeFilter == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the joints need Demo Lamp, Demo Weight and the demo cube\n");
        return false;
    }
    if (!MakeJointedCube(*lamp, cubeFilter->GetSharedMesh(), "Demo Lamp", DemoJoints::kLampColour, extra) ||
        !MakeJointedCube(*weight, cubeFilter->GetSharedMesh(), "Demo Weight", DemoJoints::kWeightColour, extra))
        return false;
    // The lamp hangs from the top of its cube (the anchor is in the cube's scaled space).
    Ostra::HingeJoint* hinge = static_cast<Ostra::HingeJoint*>(AddDemoComponent(*lamp, Ostra::HingeJoint::GetClassIDStatic(), extra));
    if (hinge == nullptr)
        return false;
    // Half a unit up in local space is 0.5 * 0.3 = 0.15 in the world, so a lamp centred at y 1.9
    // turns about y 2.05.
    hinge->SetAnchor(Vector3f(0, 0.5f, 0));
    Ostra::FixedJoint* weld = static_cast<Ostra::FixedJoint*>(AddDemoComponent(*weight, Ostra::FixedJoint::GetClassIDStatic(), extra));
    if (weld == nullptr)
        return false;
    // Gravity pulls one kilogram with about 9.8 newtons, well over this limit of 5.
    weld->SetBreakForce(DemoJoints::kWeightBreakForce);
    return AddDemoScriptBehaviour(gameObjects, "Demo Weight", "DemoWeight", extra);
}
} // namespace

void AddDemoJointWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoJoints);
}
