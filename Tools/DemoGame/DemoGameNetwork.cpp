#include "Tools/DemoGame/DemoGameNetwork.h"

#include <vector>

#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
bool WriteDemoNetworkManager(TestSupport::SerializedFileWriter& writer)
{
    Object* object = Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    NetworkManager& manager = *static_cast<NetworkManager*>(object);
    manager.Reset();
    manager.SetDebugLevel(1);
    writer.AddObject(ManagerContext::kNetworkManager + 1, manager);
    object->MainThreadCleanup();
    delete_object_internal(object);
    return true;
}

bool WriteDemoMasterServerInterface(TestSupport::SerializedFileWriter& writer)
{
    Object* object =
        Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    object->Reset();
    writer.AddObject(ManagerContext::kMasterServerInterface + 1, *object);
    object->MainThreadCleanup();
    delete_object_internal(object);
    return true;
}

bool AddDemoNetScript(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    return AddDemoScriptBehaviour(gameObjects, "Demo Camera", "DemoNet", extra);
}
} // namespace

void AddDemoNetworkWriters()
{
    TestSupport::AddDemoGlobalManagerWriter(&WriteDemoNetworkManager);
    TestSupport::AddDemoGlobalManagerWriter(&WriteDemoMasterServerInterface);
    TestSupport::AddDemoLevelWriter(&AddDemoNetScript);
}
