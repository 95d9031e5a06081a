#include "Tools/DemoGame/DemoGameGUI.h"

#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
bool AddDemoGUIObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    return AddDemoScriptBehaviour(gameObjects, "Demo TextMesh Camera", "DemoGUI", extra);
}
} // namespace

void AddDemoGUIWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoGUIObjects);
}
