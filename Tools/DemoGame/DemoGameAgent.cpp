/*
 * Registers one level writer that looks up objects the level already holds by name, then turns one
 * into a walking navigation agent and gives its child a visible body. No mesh is made for the
 * body: it shares the one on the root's MeshFilter, so that filter has to exist before this writer
 * runs. A missing object or failed step returns false.
 */
#include "Tools/DemoGame/DemoGameAgent.h"

#include <cstdio>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Navigation/Module/NavMeshAgent.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
bool AddDemoAgent(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* agentObject = FindDemoObject(gameObjects, "Demo Agent");
    GameObject* body = FindDemoObject(gameObjects, "Demo Agent Body");
    GameObject* root = FindDemoObject(gameObjects, "Demo Root");
    MeshFilter* cubeFilter = root != nullptr ? root->QueryComponent<MeshFilter>() : nullptr;
    if (agentObject == nullptr || body == nullptr || cubeFilter == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the agent needs Demo Agent, Demo Agent Body and the demo cube\n");
        return false;
    }
    NavMeshAgent* agent =
        static_cast<NavMeshAgent*>(AddDemoComponent(*agentObject, NavMeshAgent::GetClassIDStatic(), extra));
    if (agent == nullptr)
        return false;
    // Sizes agree with the body's scale below: twice the radius 0.25 gives the width 0.5, the
    // height 0.6 is used as is, and the base offset 0.3 is half of it.
    agent->SetRadius(0.25f);
    agent->SetHeight(0.6f);
    agent->SetBaseOffset(0.3f);
    agent->SetSpeed(10.0f);
    agent->SetAcceleration(100.0f);

    body->SetLayer(DemoScene::kSceneLayer);
    static_cast<Transform*>(body->QueryComponentTransform())->SetLocalScale(Vector3f(0.5f, 0.6f, 0.5f));
    // Bytes become 0 to 1 floats, so FF FF 00 gives (1, 1, 0).
    const unsigned char* rgb = DemoAgent::kBodyColour;
    Material* material =
        MakeDemoFlatMaterial("Demo Agent", ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f), extra);
    if (!AddDemoMeshRenderer(*body, cubeFilter->GetSharedMesh(), material, extra))
        return false;
    return AddDemoScriptBehaviour(gameObjects, "Demo Agent", "DemoAgent", extra);
}
} // namespace

void AddDemoAgentWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoAgent);
}
