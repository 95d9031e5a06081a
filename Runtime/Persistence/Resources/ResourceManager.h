#pragma once
// The global manager of the player's "Resources" collection: which objects are stored under which
// lower-case resource path, and which objects each resource needs loaded with it. It loads nothing
// by itself; Resources.Load and the resource load operation ask it and then dereference.
#include <stdint.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, kClassID_ResourceManager, false, false)

public:

    struct Dependency
    {
        PPtr<Object> m_Object;
        std::vector<PPtr<Object> > m_Dependencies;

        static const char* GetTypeString() { return "ResourceManager_Dependency"; }

        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Object, "m_Object");
            transfer.Transfer(m_Dependencies, "m_Dependencies");
        }

        // By the instance ID of m_Object, as signed integers.
        struct Sorter
        {
            bool operator()(const Dependency& a, const Dependency& b) const
            {
                return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
            }
        };
    };

    // Keys are compared byte by byte; one path may hold several objects, in the order they were read.
    typedef std::multimap<core::string, PPtr<Object> > Container;
    typedef Container::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;
    typedef std::vector<Dependency> DependencyContainer;

    ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~ResourceManager() override { ThreadedCleanup(); }
    void ThreadedCleanup() {}

    // Unused-asset unloading must not count the collection's references as uses.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    range GetAll() const { return range(m_Container.begin(), m_Container.end()); }
    // Only ASCII capitals are folded; the key must match completely.
    range GetPathRange(const core::string& path) const;

    // Appends the dependency closure of instanceID to out, depth first in pre-order, the object
    // itself first; IDs already in out (from any earlier call) are neither appended nor followed.
    void FindDependencies(int instanceID, dynamic_array<int>& out) const;

    // Loads the dependencies of one resource: every script of the closure first, then the rest.
    void PreloadDependencies(int instanceID);
    void PreloadDependencies(int instanceID, std::set<int>& visited, bool onlyScripts);

    void ClearDependencyInfo() { m_DependentAssets.clear(); }

    // For building the collection (tests, tools) and inspecting it.
    void AddResource(const core::string& path, PPtr<Object> object) { m_Container.insert(Container::value_type(path, object)); }
    Container& GetContainer() { return m_Container; }
    DependencyContainer& GetDependentAssets() { return m_DependentAssets; }
    void SortDependentAssets() { std::sort(m_DependentAssets.begin(), m_DependentAssets.end(), Dependency::Sorter()); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_DependentAssets, "m_DependentAssets");
        // Every lookup is a binary search over this order.
        if (transfer.IsReading())
            SortDependentAssets();
    }

private:
    // The entry whose m_Object is instanceID, or -1.
    ptrdiff_t FindDependencyIndex(int instanceID) const;

    DependencyContainer m_DependentAssets;
    Container m_Container;
};

// The manager in its manager-context slot, or null before the global managers are loaded.
ResourceManager* GetResourceManager();

// Queues the class registration as an initialize-class callback.
void RegisterClass_ResourceManager();
