/*
 * Registers one level callback that attaches the transport script to the camera object; the
 * callback's result is that of AddDemoScriptBehaviour.
 */
#include "Tools/DemoGame/DemoGameONet.h"

#include <vector>

#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
bool AddDemoONetScript(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    return AddDemoScriptBehaviour(gameObjects, "Demo Camera", "DemoONet", extra);
}
} // namespace

void AddDemoONetWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoONetScript);
}
