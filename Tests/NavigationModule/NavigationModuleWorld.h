/*
 * Starts and stops the object system around a navigation test and turns tile descriptions into
 * mesh assets. A test calls Start first and Stop last; between them, NewData makes an asset,
 * writes each tile into an entry of its own and adds the asset's instance ID to the caller's list.
 * That list is the shared state: Stop destroys what it names before it takes the classes down.
 */
#pragma once
// The navigation module's classes registered and initialised as the module does (the areas, the
// asset, the scene settings whose class initialisation makes the manager), and assets built from
// tiles of the test writer.
#include <vector>

#include "Runtime/Navigation/Module/NavMeshAgent.h"
#include "Runtime/Navigation/Module/NavMeshAreas.h"
#include "Runtime/Navigation/Module/NavMeshData.h"
#include "Runtime/Navigation/Module/NavMeshObstacle.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/Module/NavMeshSettings.h"
#include "Runtime/Navigation/Module/OffMeshLink.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Tests/Support/NavMeshTileWriter.h"

namespace NavigationModuleWorld
{
// The order matters: the object system first, then the registrations with base classes ahead of
// those derived from them, then the initialisation of all classes. CallInitializeClass comes after
// the message identifiers are ready.
inline void Start()
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_RectTransform();
    RegisterClass_Behaviour();
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_LevelGameManager();
    RegisterClass_NavMeshAreas();
    RegisterClass_NavMeshData();
    RegisterClass_NavMeshAgent();
    RegisterClass_NavMeshSettings();
    RegisterClass_OffMeshLink();
    RegisterClass_NavMeshObstacle();
    Object::InitializeAllClasses();
    // Start runs once for each test in the same process, so the identifiers are registered only
    // while the list is still empty.
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    InitializeBatchDelete();
}

// Destroys newest first and skips IDs whose object has already gone. The objects have to go while
// their classes still exist, so the class clean-up comes after the loop.
inline void Stop(const std::vector<int>& objects)
{
    for (size_t i = objects.size(); i-- > 0;)
        if (Object* object = Object::IDToPointer(objects[i]))
            DestroySingleObject(object);
    CleanupBatchDelete();
    Object::CleanupAllClasses();
    Object::StaticDestroy();
}

// The bake settings of the writer's fixtures: tileSize 10, agents 2 high with radius 0.5.
inline NavMeshParams TestParams(float tileSize = 10.0f)
{
    NavMeshParams p;
    // A parameter because the corridor fixture is loaded with 20 instead of 10.
    p.tileSize = tileSize;
    p.walkableHeight = 2.0f;
    p.walkableRadius = 0.5f;
    p.walkableClimb = 0.4f;
    p.cellSize = 0.1f;
    return p;
}

// The entry needs its own copy: NewData passes a temporary that is gone after the call.
inline void SetTileBytes(NavMeshTileData& entry, const std::vector<unsigned char>& bytes)
{
    entry.m_MeshData.assign(bytes.data(), bytes.data() + bytes.size());
}

// Ends with the asset's instance ID in objects, for Stop.
inline NavMeshData* NewData(std::vector<int>& objects, const std::vector<NavMeshTileWriter::Tile>& tiles,
                            const NavMeshParams& params = TestParams())
{
    NavMeshData* data =
        static_cast<NavMeshData*>(Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Recorded at once, before the asset is filled, so that Stop will find it. An empty tile list
    // gives a valid asset without entries.
    objects.push_back(data->GetInstanceID());
    data->SetName("Test NavMesh");
    data->SetNavMeshParams(params);
    for (const NavMeshTileWriter::Tile& tile : tiles)
    {
        data->GetNavMeshTiles().push_back(NavMeshTileData());
        SetTileBytes(data->GetNavMeshTiles().back(), NavMeshTileWriter::Write(tile));
    }
    return data;
}
} // namespace NavigationModuleWorld
