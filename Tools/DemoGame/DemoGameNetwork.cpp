/*
 * Writes the networking managers with a small prefab into the global managers file, and adds a
 * script and two network views to the level. The manager, the prefab's objects and their
 * references are written under path IDs fixed beforehand, through a temporary persistent manager.
 * The level part runs in two steps: the first adds the script to the camera, the second searches
 * the gathered objects for it and makes a view observe it.
 */
#include "Tools/DemoGame/DemoGameNetwork.h"

#include <vector>

#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Tests/Support/SameFileReferences.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
// The prefab networked games of the demo instantiate, stored beside the managers (a stored game
// object is never active): "Demo Net Prefab" and its child "Demo Net Prefab Part", a view on each.
const int64_t kPrefabFirstPathID = 148001;
const OstraGUID kPrefabGUID(0x0D3E0A11u, 0x2u, 0x3u, 0x4u);

// Builds the manager and the prefab in memory, gives each object a path ID, writes them all, then
// destroys them. The manager's map refers to the prefab root by a pointer, so the root has to
// exist before the map is filled.
bool WriteDemoNetworkManager(TestSupport::SerializedFileWriter& writer)
{
    Object* object = Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    NetworkManager& manager = *static_cast<NetworkManager*>(object);
    manager.Reset();
    manager.SetDebugLevel(1);

    std::vector<Object*> prefab;
    GameObject& root = CreateGameObject("Demo Net Prefab", "Transform", nullptr);
    GameObject& part = CreateGameObject("Demo Net Prefab Part", "Transform", nullptr);
    static_cast<Transform*>(part.QueryComponentTransform())->SetParent(static_cast<Transform*>(root.QueryComponentTransform()));
    for (GameObject* go : {&root, &part})
    {
        NetworkView* view = static_cast<NetworkView*>(AddComponent(*go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
        if (view == nullptr)
            return false;
        view->SetObserved(go->QueryComponentTransform());
        // Each object contributes its game object, transform and view in that order, and the
        // position in this vector decides the path ID: the root's three get 148001 to 148003, the
        // child's 148004 to 148006.
        prefab.push_back(go);
        prefab.push_back(go->QueryComponentTransform());
        prefab.push_back(view);
    }
    NetworkManager::AssetToPrefab map;
    NetworkPrefabGUID guid;
    guid.guid = kPrefabGUID;
    map[guid] = PPtr<GameObject>(&root);
    manager.SetAssetToPrefab(map);

    // References between these objects are held by instance ID, so the writer needs a table from
    // instance ID to path ID. It must cover the manager and the whole prefab before the first
    // AddObject, because the manager already points at the root, and the root and its child point
    // at each other.
    TestSupport::SameFileReferences references;
    references.pathIDs[manager.GetInstanceID()] = ManagerContext::kNetworkManager + 1;
    for (size_t i = 0; i < prefab.size(); ++i)
        references.pathIDs[prefab[i]->GetInstanceID()] = kPrefabFirstPathID + (int64_t)i;
    IPersistentManager* previous = GetIPersistentManager();
    SetIPersistentManager(&references);
    writer.AddObject(ManagerContext::kNetworkManager + 1, manager);
    // Uses the same index arithmetic as the table above; if the two differed, references would
    // name path IDs at which other objects, or none, are stored.
    for (size_t i = 0; i < prefab.size(); ++i)
        writer.AddObject(kPrefabFirstPathID + (int64_t)i, *prefab[i]);
    // The table is a local, so the previous manager has to be back in place before this function
    // returns.
    SetIPersistentManager(previous);
    // Destroying the root takes its components and the child with it; the manager belongs to no
    // game object and is released separately below.
    DestroyObjectHighLevel(&root);
    object->MainThreadCleanup();
    delete_object_internal(object);
    return true;
}

// Stores the object with its Reset defaults. It refers to none of the objects made here, so no
// path ID table is set up.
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

// Adds a view to holder that sends the state of observed. The new component is handed to extra by
// AddDemoComponent, so callers must not append it again. Returns null if the component could not
// be added.
NetworkView* AddDemoNetworkView(GameObject& holder, Ostra::Component* observed, uint32_t sceneID,
                                std::vector<Object*>& extra)
{
    NetworkView* view =
        static_cast<NetworkView*>(AddDemoComponent(holder, NetworkView::GetClassIDStatic(), extra));
    if (view == nullptr)
        return nullptr;
    view->SetObserved(observed);
    view->SetStateSynchronization(kStateSyncReliableDeltaCompressed);
    NetworkViewID id;
    // Scene IDs tell the level's views apart, so each call needs its own; the callers below pass 1
    // and 2.
    id.SetSceneID(sceneID);
    view->SetViewID(id);
    return view;
}

// Two scene views a networked game of the demo's objects shares: scene ID 1 sends the state DemoNet
// writes, scene ID 2 the transform of "Demo Root".
bool AddDemoNetworkViews(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* camera = FindDemoObject(gameObjects, "Demo Camera");
    GameObject* root = FindDemoObject(gameObjects, "Demo Root");
    // The camera's last script so far is DemoNet: its writer runs just before this one.
    Ostra::Component* script = nullptr;
    // There is no break, so the last matching script wins. Were extra to hold an earlier camera
    // script followed by DemoNet, DemoNet would be chosen; a camera script added between the two
    // callbacks would be picked up instead.
    for (Object* object : extra)
        if (object->IsDerivedFrom(kClassID_DavaVurudirov) &&
            static_cast<Ostra::Component*>(object)->GetGameObjectPtr() == camera)
            script = static_cast<Ostra::Component*>(object);
    if (camera == nullptr || root == nullptr || script == nullptr)
        return false;
    // The second view is added only if the first succeeded.
    return AddDemoNetworkView(*camera, script, 1, extra) != nullptr &&
           AddDemoNetworkView(*root, root->QueryComponentTransform(), 2, extra) != nullptr;
}
} // namespace

void AddDemoNetworkWriters()
{
    TestSupport::AddDemoGlobalManagerWriter(&WriteDemoNetworkManager);
    TestSupport::AddDemoGlobalManagerWriter(&WriteDemoMasterServerInterface);
    // Has to stay directly ahead of AddDemoNetworkViews, which takes the camera's latest script to
    // be the one added here.
    TestSupport::AddDemoLevelWriter(&AddDemoNetScript);
    TestSupport::AddDemoLevelWriter(&AddDemoNetworkViews);
}
