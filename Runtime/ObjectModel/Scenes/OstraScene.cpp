/*
 * Manages the root transforms and level managers of one scene. Roots form a circular list through
 * nodes stored in the transforms themselves, with m_Roots as the head, so linking allocates
 * nothing. Level managers are held by instance ID, and array index i stands for manager context
 * slot kFirstLevelManagerSlot + i. ExtractLevelGameManagers fills the slots from loaded objects
 * and creates absent ones; registering with the context publishes whatever the slots hold at that
 * moment, so it has to follow extraction.
 */
#include "Runtime/ObjectModel/Scenes/OstraScene.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"

namespace
{
// The group of the awake queue that holds game managers.
const int kGameManagerQueue = 0;

// head.previous is the last node, or the head itself when the list is empty, so neither case needs
// a branch. It is overwritten last because the two links before it still need the old tail.
void LinkAtEnd(TransformListNode& head, TransformListNode& node)
{
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
}

void Unlink(TransformListNode& node)
{
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // Pointing the node at itself means a repeated Unlink touches only the node, not its former
    // neighbours.
    node.previous = node.next = &node;
}

// Converts a context slot to an array index: kFirstLevelManagerSlot + 2 gives 2, and a slot
// outside the level range gives -1.
int LevelSlotIndex(int slot)
{
    int index = slot - OstraScene::kFirstLevelManagerSlot;
    return index >= 0 && index < OstraScene::kLevelManagerCount ? index : -1;
}
} // namespace

OstraScene::OstraScene(int handle, const OstraStr& path, const OstraStr& sharedAssetsPath, const OstraGUID& guid,
                       int buildIndex)
    : m_Handle(handle), m_Path(), m_Name(), m_SharedAssetsPath(sharedAssetsPath), m_GUID(), m_BuildIndex(buildIndex),
      m_LoadingState(kNotLoaded), m_Roots(nullptr)
{
    SetPathAndGUID(path, guid);
}

OstraScene::~OstraScene()
{
    // Roots outlive this list head, so their links and scene pointers must be cleared before the
    // memory goes away. The transforms and level managers are not destroyed here.
    ClearRoots();
}

void OstraScene::SetPathAndGUID(const OstraStr& path, const OstraGUID& guid)
{
    m_Path = path;
    // The name is derived from the path and has no setter here: "Levels/Town.scene" gives "Town".
    m_Name = DeletePathNameExtension(GetLastPathNameComponent(path.data(), path.size()));
    m_GUID = guid;
}

size_t OstraScene::GetRootCount() const
{
    size_t count = 0;
    for (const TransformListNode* n = m_Roots.next; n != &m_Roots; n = n->next)
        ++count;
    return count;
}

// Appends in list order and leaves entries already in out untouched.
void OstraScene::GetRoots(dynamic_array<Transform*>& out) const
{
    for (const TransformListNode* n = m_Roots.next; n != &m_Roots; n = n->next)
        out.push_back(n->owner);
}

void OstraScene::AddRootToScene(OstraScene& scene, Transform& root)
{
    TransformListNode& node = root.GetSceneRootNode();
    // A node can be in one list at a time, so a root that is still linked to another scene stays
    // there. Call RemoveRootFromScene before moving it.
    if (node.IsInList())
        return;
    LinkAtEnd(scene.m_Roots, node);
    root.SetSceneInternal(&scene);
}

void OstraScene::RemoveRootFromScene(Transform& root, bool)
{
    TransformListNode& node = root.GetSceneRootNode();
    if (node.IsInList())
        Unlink(node);
    // The scene pointer is cleared even when the node was not linked.
    root.SetSceneInternal(nullptr);
}

void OstraScene::ClearRoots()
{
    while (Transform* root = GetFirstRoot())
        RemoveRootFromScene(*root, false);
}

void OstraScene::UnloadSceneObjects()
{
    const SceneManagerServices* services = GetSceneManagerServices();
    // The first root is fetched anew each turn because one destruction may take other roots with
    // it. After the call root may be freed, so it is only compared by address until it proves to
    // be still in the list.
    while (Transform* root = GetFirstRoot())
    {
        GameObject* gameObject = root->GetGameObjectPtr();
        if (gameObject != nullptr && services != nullptr && services->destroyObjectHighLevel != nullptr)
            services->destroyObjectHighLevel(gameObject, false);
        // A refused or unavailable destruction leaves the root first; unlink it so the loop ends.
        if (GetFirstRoot() == root)
            RemoveRootFromScene(*root, false);
    }
}

// Resolving the reference can load the manager from its file; GetLevelGameManagerInstanceID reads
// the ID alone and never loads.
LevelGameManager* OstraScene::GetLevelGameManager(int slot) const
{
    int index = LevelSlotIndex(slot);
    return index >= 0 ? static_cast<LevelGameManager*>(m_LevelGameManagers[index]) : nullptr;
}

int OstraScene::GetLevelGameManagerInstanceID(int slot) const
{
    int index = LevelSlotIndex(slot);
    return index >= 0 ? m_LevelGameManagers[index].GetInstanceID() : 0;
}

bool OstraScene::HasLevelGameManager(const GameManager* manager) const
{
    if (manager == nullptr)
        return false;
    for (int i = 0; i < kLevelManagerCount; ++i)
        if (m_LevelGameManagers[i].GetInstanceID() == manager->GetInstanceID())
            return true;
    return false;
}

void OstraScene::RegisterLevelGameManagersWithManagerContext() const
{
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        LevelGameManager* manager = m_LevelGameManagers[i];
        // An empty slot is skipped, which leaves the context entry for that slot as it was.
        if (manager != nullptr)
            SetManagerPtrInContext(kFirstLevelManagerSlot + i, manager);
    }
}

void OstraScene::ExtractLevelGameManagers(AwakeFromLoadQueue& loaded)
{
    const dynamic_array<AwakeFromLoadQueue::Item>& queue = loaded.GetQueue(kGameManagerQueue);
    dynamic_array<Object*> managers(kMemTempAlloc);
    managers.reserve(queue.size());
    for (size_t i = 0; i < queue.size(); ++i)
        if (queue[i].object != nullptr)
            managers.push_back(queue[i].object);
    ExtractLevelGameManagers(managers.data(), managers.size());
}

void OstraScene::ExtractLevelGameManagers(Object* const* loadedManagers, size_t count)
{
    const ManagerContext& context = GetManagerContext();
    // Drops the old references without destroying their managers. The duplicate test below relies
    // on this, as a leftover reference would make the first loaded manager look like a second one.
    for (int i = 0; i < kLevelManagerCount; ++i)
        m_LevelGameManagers[i] = PPtr<LevelGameManager>();

    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        int classID = context.m_ManagerClassIDs[kFirstLevelManagerSlot + i];
        for (size_t e = 0; e < count; ++e)
        {
            Object* object = loadedManagers[e];
            // The class must match exactly; a derived class does not fill the slot. An unused slot
            // holds -1, which matches no object because cached class IDs are unsigned.
            if (object == nullptr || object->GetClassID() != classID)
                continue;
            if (static_cast<LevelGameManager*>(m_LevelGameManagers[i]) != nullptr)
            {
                const char* name = Object::ClassIDToString(classID);
                DebugStringToFile(Format("Multiple managers are loaded of type: %s", name != nullptr ? name : ""), 0, "",
                                  __LINE__, kLogModeError, object->GetInstanceID());
                // The first match keeps the slot; the extra manager is reported but stays loaded.
                continue;
            }
            m_LevelGameManagers[i] =
                PPtr<LevelGameManager>(object->IsDerivedFrom(LevelGameManager::kClassID) ? object->GetInstanceID() : 0);
        }
    }

    // Runs after all loaded managers are placed, so a default one is created only for a slot that
    // has a class and is still empty.
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        int classID = context.m_ManagerClassIDs[kFirstLevelManagerSlot + i];
        if (classID == -1 || static_cast<LevelGameManager*>(m_LevelGameManagers[i]) != nullptr)
            continue;
        Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        if (!manager->IsDerivedFrom(LevelGameManager::kClassID))
        {
            // A slot registered with a class that is no level manager cannot be stored.
            DestroySingleObject(manager);
            continue;
        }
        // No saved data is read into this object, so Reset is its chance to set defaults before
        // AwakeFromLoad runs.
        manager->Reset();
        manager->AwakeFromLoad(0);
        const char* name = Object::ClassIDToString(classID);
        manager->SetName(name != nullptr ? name : "");
        m_LevelGameManagers[i] = PPtr<LevelGameManager>(manager->GetInstanceID());
    }
}

void OstraScene::UnloadLevelGameManagers()
{
    const SceneManagerServices* services = GetSceneManagerServices();
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        LevelGameManager* manager = m_LevelGameManagers[i];
        // Emptied before the destruction, so code that runs during it cannot reach the dying
        // manager through this scene.
        m_LevelGameManagers[i] = PPtr<LevelGameManager>();
        if (manager == nullptr)
            continue;
        if (services != nullptr && services->destroyObjectHighLevel != nullptr)
            services->destroyObjectHighLevel(manager, false);
        else
            DestroySingleObject(manager);
    }
}

void OstraScene::MarkLevelGameManagerDependencies(GarbageCollectorThreadState& state) const
{
    MarkInstanceIDAsRootFunction mark = GetMarkInstanceIDAsRootFunction();
    if (mark == nullptr)
        return;
    // Passes IDs without resolving them, so marking loads nothing; an empty slot passes 0.
    for (int i = 0; i < kLevelManagerCount; ++i)
        mark(m_LevelGameManagers[i].GetInstanceID(), state);
}
