/*
 * Wakes, validates and tears down the terrain asset, and passes changes on to the game objects
 * that use it. A load fills the databases through Transfer, CheckConsistency repairs what was
 * stored, and the two awake steps build the derived data, first on the loading thread and then on
 * the main thread. Users are kept as instance ids in one sorted list without duplicates, which the
 * add, remove and lookup methods search by bisection. Each notification walks a copy of that list.
 */
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Terrain/Terrain.h"

IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

void TreeDatabase::ValidateTrees()
{
    const int prototypes = (int)m_Prototypes.size();
    std::vector<int> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        // Survivors are packed to the front in place; kept never exceeds i, so no unread tree is
        // overwritten. With 2 prototypes, indices 0, 5, 1, 5 leave 0 and 1, and 5 is logged once.
        TreeInstance& tree = m_Instances[i];
        // Positions are fractions of the terrain (NaN reads as 0).
        for (int axis = 0; axis < 3; ++axis)
        {
            float& v = tree.position[axis];
            v = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
        }
        if (tree.index >= 0 && tree.index < prototypes)
            m_Instances[kept++] = tree;
        else if (std::find(removed.begin(), removed.end(), tree.index) == removed.end())
            removed.push_back(tree.index);
    }
    // Only ever shrinks, so no uninitialized element becomes visible.
    m_Instances.resize_uninitialized(kept);
    std::sort(removed.begin(), removed.end());
    for (int index : removed)
        DebugStringToFile(Format("Tree removed: invalid prototype %d", index), 0, __FILE__, __LINE__, kLogModeError,
                          m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
}

// The detail database holds a reference to the tree database, so m_TreeDatabase must stay declared
// before it.
TerrainData::TerrainData(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, m_TreeDatabase),
      m_Heightmap(this), m_Users(kMemTerrain)
{
}

TerrainData::~TerrainData() {}

// Trees have no entry of their own here: the detail database writes and reads them inside its
// record. The user list is not stored.
template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase");
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase");
    transfer.Transfer(m_Heightmap, "m_Heightmap");
}

void TerrainData::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_SplatDatabase.AwakeFromLoadThreaded();
    m_DetailDatabase.AwakeFromLoadThreaded();
}

// Both prototype lists are rebuilt before users hear kPrototypes, so a handler finds them current.
// The heightmap wakes only afterwards.
void TerrainData::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_SplatDatabase.AwakeFromLoad();
    m_DetailDatabase.RefreshPrototypes();
    m_TreeDatabase.RefreshPrototypes();
    NotifyUsers(kPrototypes);
    m_Heightmap.AwakeFromLoad();
}

void TerrainData::CheckConsistency()
{
    Super::CheckConsistency();
    m_Heightmap.CheckConsistency();
    m_SplatDatabase.ClampResolutions();
    m_TreeDatabase.ValidateTrees();
    m_DetailDatabase.ValidateDetails();
}

// Users are told first, while the base map and prototypes still exist.
void TerrainData::MainThreadCleanup()
{
    NotifyUsers(kWillBeDestroyed);
    m_SplatDatabase.DestroyBasemap();
    m_TreeDatabase.MainThreadCleanup();
    m_DetailDatabase.MainThreadCleanup();
    Super::MainThreadCleanup();
}

void TerrainData::AddUser(GameObject* user)
{
    if (user == nullptr)
        return;
    const int id = user->GetInstanceID();
    int* at = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    // An object is listed once however often it is added, so one RemoveUser undoes several adds.
    if (at != m_Users.end() && *at == id)
        return;
    // Kept as an index because push_back may reallocate and leave the pointer dangling.
    const size_t index = at - m_Users.begin();
    m_Users.push_back(id);
    // Moves the new last id into its sorted place: adding 5 to 3, 9 gives 3, 9, 5, then 3, 5, 9.
    std::rotate(m_Users.begin() + index, m_Users.end() - 1, m_Users.end());
}

void TerrainData::RemoveUser(GameObject* user)
{
    if (user == nullptr)
        return;
    const int id = user->GetInstanceID();
    int* at = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (at == m_Users.end() || *at != id)
        return;
    // Shifts the id to the end with the others still in order, then drops it.
    std::rotate(at, at + 1, m_Users.end());
    m_Users.resize_uninitialized(m_Users.size() - 1);
}

bool TerrainData::HasUser(GameObject* user) const
{
    if (user == nullptr)
        return false;
    return std::binary_search(m_Users.begin(), m_Users.end(), user->GetInstanceID());
}

namespace
{
// A copy of the list: a component told of the change may add or remove users.
template<class Visit>
void VisitUsers(const dynamic_array<int>& users, Visit visit)
{
    dynamic_array<int> copy(users);
    for (int id : copy)
    {
        // An id whose object is gone is skipped, yet stays in m_Users. A user removed by an
        // earlier visit is still visited here; one added meanwhile is not.
        GameObject* go = PPtr<GameObject>(id);
        if (go != nullptr)
            visit(*go);
    }
}
} // namespace

void TerrainData::NotifyUsers(ChangedFlags flags)
{
    VisitUsers(m_Users, [flags](GameObject& go) {
        if (Terrain* terrain = go.QueryComponent<Terrain>())
            terrain->OnTerrainChanged(flags);
        // Sent even to objects without a Terrain, and after the Terrain itself has reacted.
        MessageData data;
        data.SetInt((int)flags, kMessageParameterInt);
        go.SendMessageAny(kTerrainChanged, data);
    });
}

// Only the Terrain learns which tree changed; the message carries just kTreeInstances.
void TerrainData::NotifyUsersOnTreeUpdated(int treeIndex)
{
    VisitUsers(m_Users, [treeIndex](GameObject& go) {
        if (Terrain* terrain = go.QueryComponent<Terrain>())
            terrain->OnTreeUpdated(treeIndex);
        MessageData data;
        data.SetInt((int)kTreeInstances, kMessageParameterInt);
        go.SendMessageAny(kTerrainChanged, data);
    });
}

void TerrainData::NotifyUsersOnTreeAdded()
{
    VisitUsers(m_Users, [](GameObject& go) {
        if (Terrain* terrain = go.QueryComponent<Terrain>())
            terrain->OnTreeAdded();
        MessageData data;
        data.SetInt((int)kTreeInstances, kMessageParameterInt);
        go.SendMessageAny(kTerrainChanged, data);
    });
}

// Sends no message, so other components do not hear of the new index.
void TerrainData::SetLightmapIndexOnUsers(int index)
{
    VisitUsers(m_Users, [index](GameObject& go) {
        if (Terrain* terrain = go.QueryComponent<Terrain>())
            terrain->SetLightmapIndex(index, kStaticLightmap);
    });
}

void TerrainData::BeforeShutdown()
{
    // Assets are gathered before the first is destroyed, so destruction cannot disturb the search.
    dynamic_array<Object*> assets(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID_TerrainData, assets);
    for (Object* asset : assets)
        DestroySingleObject(asset);
}

namespace
{
void InitializeTerrainDataClass()
{
    if (!GlobalCallbacks::Get().cleanupAllObjects.Register(&TerrainData::BeforeShutdown))
        DebugStringToFile("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__, kLogModeError);
}

void CleanupTerrainDataClass()
{
    GlobalCallbacks::Get().cleanupAllObjects.Unregister(&TerrainData::BeforeShutdown);
}
} // namespace

// Ties the shutdown callback to the class's own set-up and clean-up, so it is registered once
// rather than per asset.
void RegisterClass_TerrainData()
{
    RegisterInitializeClassCallback(TerrainData::GetClassIDStatic(), &TerrainData::RegisterClass,
                                    &InitializeTerrainDataClass, nullptr, &CleanupTerrainDataClass);
}
