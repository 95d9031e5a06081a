/*
 * Registers a level callback that gives one named object a box-shaped navigation obstacle and then
 * a script. It fails if the object is missing or the component cannot be added, and the script is
 * attached only after the obstacle is set up.
 */
#include "Tools/DemoGame/DemoGameObstacle.h"

#include <cstdio>
#include <vector>

#include "Runtime/Navigation/Module/NavMeshObstacle.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
bool AddDemoObstacle(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* object = FindDemoObject(gameObjects, "Demo Obstacle");
    if (object == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the obstacle needs Demo Obstacle\n");
        return false;
    }
    NavMeshObstacle* obstacle =
        static_cast<NavMeshObstacle*>(AddDemoComponent(*object, NavMeshObstacle::GetClassIDStatic(), extra));
    if (obstacle == nullptr)
        return false;
    obstacle->SetShape(NavMeshObstacle::kBox);
    obstacle->SetCenter(Vector3f(0, 0, 0));
    obstacle->SetExtents(Vector3f(0.3f, 0.3f, 0.3f));
    // With the stationary-only option off, the obstacle also carves the navigation mesh while it
    // moves, not just after coming to rest.
    obstacle->SetCarveOnlyStationary(false);
    obstacle->SetCarving(true);
    return AddDemoScriptBehaviour(gameObjects, "Demo Obstacle", "DemoObstacle", extra);
}
} // namespace

void AddDemoObstacleWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoObstacle);
}
