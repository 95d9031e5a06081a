#pragma once
// The terrain asset: its height grid, texture layers, detail layers and trees, and the game objects
// whose components use it, told of every change.
#include <stdint.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainDatabases.h"

class GameObject;

class TerrainData : public NamedObject
{
    DECLARE_OBJECT_CLASS(TerrainData, NamedObject, kClassID_TerrainData, false, false)

public:
    enum ChangedFlags
    {
        kNoChange = 0,
        kHeightmap = 1,
        kTreeInstances = 2,
        kDelayedHeightmapUpdate = 4,
        kPrototypes = 8,
        kDetailLayers = 16,
        kWillBeDestroyed = 256
    };

    TerrainData(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TerrainData() override;

    // The base map is blended here when its layers and alpha maps are loaded already.
    void AwakeFromLoadThreaded() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void MainThreadCleanup() override;

    void AddUser(GameObject* user);
    void RemoveUser(GameObject* user);
    bool HasUser(GameObject* user) const;
    const dynamic_array<int>& GetUsers() const { return m_Users; }
    void NotifyUsers(ChangedFlags flags);
    void NotifyUsersOnTreeUpdated(int treeIndex);
    // The tree database's last tree was just added; scripts hear kTreeInstances.
    void NotifyUsersOnTreeAdded();
    void SetLightmapIndexOnUsers(int index);

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

    // Deletes every live terrain asset: none may outlive the engine's object clean-up.
    static void BeforeShutdown();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    dynamic_array<int> m_Users;
};

void RegisterClass_TerrainData();
