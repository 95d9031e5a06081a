#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"

#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

namespace
{
BehaviourManager* gBehaviourManager = nullptr;
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;

template<class T>
T& GetOrCreate(T*& manager)
{
    // A caller before class initialisation still gets a working manager instead of a null one.
    if (manager == nullptr)
        manager = new T();
    return *manager;
}

template<class T>
void Destroy(T*& manager)
{
    delete manager;
    manager = nullptr;
}
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Destroying the lists unlinks their members, so no behaviour keeps a link into freed lists.
    for (std::map<int, Lists*>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        delete it->second;
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int orderKey)
{
    node.RemoveFromList();
    Lists*& lists = m_Lists[orderKey];
    if (lists == nullptr)
        lists = new Lists();
    lists->added.push_back(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (std::map<int, Lists*>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        it->second->active.append(it->second->added);
}

void BaseBehaviourManager::CommonUpdate(PhaseFunction phase)
{
    IntegrateLists();
    // Keys are created during the run only by AddBehaviour, which fills added lists; the map node
    // of a key stays valid while others are inserted.
    for (std::map<int, Lists*>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        SafeIterator<BehaviourListNode> iterator(it->second->active);
        while (BehaviourListNode* node = iterator.Next())
        {
            Behaviour* behaviour = node->GetData();
            (behaviour->*phase)();
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

BehaviourManager& GetBehaviourManager()
{
    return GetOrCreate(gBehaviourManager);
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return GetOrCreate(gFixedBehaviourManager);
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return GetOrCreate(gLateBehaviourManager);
}

UpdateManager& GetUpdateManager()
{
    return GetOrCreate(gUpdateManager);
}

void CreateBehaviourManagers()
{
    GetOrCreate(gBehaviourManager);
    GetOrCreate(gFixedBehaviourManager);
    GetOrCreate(gLateBehaviourManager);
    GetOrCreate(gUpdateManager);
}

void DestroyBehaviourManagers()
{
    Destroy(gBehaviourManager);
    Destroy(gFixedBehaviourManager);
    Destroy(gLateBehaviourManager);
    Destroy(gUpdateManager);
}
