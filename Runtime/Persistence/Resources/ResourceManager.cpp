#include "Runtime/Persistence/Resources/ResourceManager.h"

#include <unordered_set>

#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/Persistence/Resources/ResourcePersistence.h"

IMPLEMENT_MANAGER_SERIALIZE(ResourceManager)

namespace
{
// One open entry of a depth-first walk: which dependency entry, and the next element to visit.
// Entries are held by index so that a walk never keeps a pointer into the vector while objects
// load.
struct WalkFrame
{
    size_t entry;
    size_t next;
};


// The class of an object without loading it: the live object's, else the stored one.
int ClassIDOf(int instanceID)
{
    if (Object* object = Object::IDToPointer(instanceID))
        return object->GetClassID();
    return GetResourcePersistence().GetSerializedClassID(instanceID);
}
} // namespace

ResourceManager::range ResourceManager::GetPathRange(const core::string& path) const
{
    core::string key(path);
    for (size_t i = 0; i < key.size(); ++i)
    {
        const char c = key.c_str()[i];
        if (c >= 'A' && c <= 'Z')
            key[i] = (char)(c - 'A' + 'a');
    }
    return m_Container.equal_range(key);
}

ptrdiff_t ResourceManager::FindDependencyIndex(int instanceID) const
{
    Dependency probe;
    probe.m_Object.SetInstanceID(instanceID);
    DependencyContainer::const_iterator found =
        std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), probe, Dependency::Sorter());
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return -1;
    return found - m_DependentAssets.begin();
}

// Written as an explicit walk rather than recursion: a long dependency chain in a stored file
// must not be able to exhaust the stack. The visiting order is the recursive pre-order. What is
// in out counts as visited; a set mirrors it so that long lists do not make the walk quadratic.
void ResourceManager::FindDependencies(int instanceID, dynamic_array<int>& out) const
{
    if (std::find(out.begin(), out.end(), instanceID) != out.end())
        return;
    out.push_back(instanceID);
    ptrdiff_t root = FindDependencyIndex(instanceID);
    if (root < 0)
        return;

    std::unordered_set<int> seen(out.begin(), out.end());
    std::vector<WalkFrame> stack;
    stack.push_back(WalkFrame{(size_t)root, 0});
    while (!stack.empty())
    {
        WalkFrame& top = stack.back();
        const Dependency& entry = m_DependentAssets[top.entry];
        if (top.next >= entry.m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const int dependency = entry.m_Dependencies[top.next++].GetInstanceID();
        if (!seen.insert(dependency).second)
            continue;
        out.push_back(dependency);
        ptrdiff_t child = FindDependencyIndex(dependency);
        if (child >= 0)
            stack.push_back(WalkFrame{(size_t)child, 0});
    }
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    std::set<int> visited;
    PreloadDependencies(instanceID, visited, true);
    visited.clear();
    PreloadDependencies(instanceID, visited, false);
}

void ResourceManager::PreloadDependencies(int instanceID, std::set<int>& visited, bool onlyScripts)
{
    if (visited.count(instanceID) != 0)
        return;
    ptrdiff_t root = FindDependencyIndex(instanceID);
    if (root < 0)
        return;
    visited.insert(instanceID);

    std::vector<WalkFrame> stack;
    stack.push_back(WalkFrame{(size_t)root, 0});
    while (!stack.empty())
    {
        WalkFrame& top = stack.back();
        // Loading an object runs its awake code; should that shrink the table, frames past its
        // end are dropped instead of reading freed entries.
        if (top.entry >= m_DependentAssets.size() || top.next >= m_DependentAssets[top.entry].m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const PPtr<Object> dependency = m_DependentAssets[top.entry].m_Dependencies[top.next++];
        const int id = dependency.GetInstanceID();
        if (!onlyScripts || ClassIDOf(id) == kClassID_MonoScript)
        {
            Object* loaded = dependency;
            (void)loaded;
        }
        if (visited.count(id) != 0)
            continue;
        ptrdiff_t child = FindDependencyIndex(id);
        if (child < 0)
            continue;
        visited.insert(id);
        stack.push_back(WalkFrame{(size_t)child, 0});
    }
}

ResourceManager* GetResourceManager()
{
    Object* manager = GetManagerFromContext(ManagerContext::kResourceManager);
    if (manager == nullptr || !manager->IsDerivedFrom(ResourceManager::GetClassIDStatic()))
        return nullptr;
    return static_cast<ResourceManager*>(manager);
}

void RegisterClass_ResourceManager()
{
    RegisterInitializeClassCallback(ResourceManager::GetClassIDStatic(), &ResourceManager::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
