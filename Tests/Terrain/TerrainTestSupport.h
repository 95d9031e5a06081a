/*
 * Each test runs against a small runtime of its own. SetUp installs a recording graphics device,
 * registers the classes, starts the terrain module and makes s_Frame the frame counter; TearDown
 * takes all of that away again. Objects come from Produce, which notes their instance IDs in
 * m_Objects, and the New helpers build on it to attach components and return plain references.
 * Such a reference holds until TearDown or until the test destroys the object itself. A fixture
 * deriving from TerrainTest that overrides SetUp or TearDown has to call the base version too.
 */
#pragma once
// The terrain suites' set-up: game objects, transforms, cameras, terrain assets and terrains
// registered as the player does, with the terrain module initialised (its manager installed) for
// one test. Every object made is destroyed at the end.
#include <gtest/gtest.h>

#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LiveObjects.h"

namespace TerrainTestSupport
{
// Runs for every test, since TearDown cleans up all classes again. General classes are listed
// ahead of the ones built on them, such as Renderer before MeshRenderer; a new class belongs after
// its base and before InitializeAllClasses.
inline void RegisterTerrainClasses()
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_GraphicsSettings();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_RenderTexture();
    RegisterClass_Camera();
    RegisterClass_TextAsset();
    RegisterClass_Mesh();
    RegisterClass_MeshFilter();
    RegisterClass_Renderer();
    RegisterClass_MeshRenderer();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    RegisterClass_ScriptMapper();
    RegisterClass_LightProbes();
    RegisterClass_LightmapSettings();
    RegisterClass_TerrainData();
    RegisterClass_Terrain();
    RegisterClass_WindZone();
    RegisterClass_SpeedTreeWindAsset();
    RegisterClass_Tree();
    RegisterClass_Light();
    RegisterClass_LODGroup();
    RegisterClass_BillboardAsset();
    RegisterClass_BillboardRenderer();
    Object::InitializeAllClasses();
    // The message table can still be filled from an earlier test in the same process, so it is
    // initialised only while empty.
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
}

class TerrainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        RegisterTerrainClasses();
        InitializeTerrainModule();
        s_Frame = 0;
        SetTerrainFrameCountSource(&Frame);
    }
    void TearDown() override
    {
        // Goes from the newest object to the oldest, so components go before the game object they
        // were added to. A test may have destroyed some objects itself; their IDs then resolve to
        // null and are skipped.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        SetTerrainFrameCountSource(nullptr);
        CleanupTerrainModule();
        // Catches live objects that did not come from Produce, and has to run while the classes
        // are still registered.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        // The global device pointer is cleared before the device is deleted, so it never points at
        // freed memory.
        SetGfxDevice(nullptr);
        delete m_Device;
    }

    static int Frame() { return s_Frame; }

    template<class T>
    T& Produce(int classID)
    {
        // The cast is unchecked, so classID must be the ID of T itself. The object is returned as
        // produced: Reset, AwakeFromLoad and attaching it are left to the caller.
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    GameObject& NewGameObjectWithTransform(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject& go = Produce<GameObject>(kClassID_GameObject);
        go.Reset();
        Transform& transform = Produce<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(go, transform);
        transform.Reset();
        transform.AwakeFromLoad(1);
        // The position is set after Reset so that the reset cannot undo it. The game object is not
        // activated here; NewTerrain does that for its own.
        transform.SetPosition(position);
        return go;
    }

    // An asset with a grid of the given resolution and world size, flat at height 0.
    TerrainData& NewTerrainData(int resolution, const Vector3f& size)
    {
        // The resolution counts samples along a side: 33 samples span 32 cells.
        TerrainData& data = Produce<TerrainData>(kClassID_TerrainData);
        data.GetHeightmap().SetResolution(resolution);
        data.GetHeightmap().SetSize(size);
        return data;
    }

    // An active terrain showing the asset (none for null) at the position.
    Terrain& NewTerrain(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& go = NewGameObjectWithTransform(position);
        Terrain& terrain = Produce<Terrain>(kClassID_Terrain);
        GameObject::AddComponentInternal(go, terrain);
        // The asset is assigned before the game object is activated, so the terrain already has it
        // when it becomes active.
        terrain.SetTerrainData(PPtr<TerrainData>(data));
        go.Activate();
        terrain.AwakeFromLoad(0);
        return terrain;
    }

    Camera& NewCamera()
    {
        // The camera's game object stays inactive, so tests hand the camera to the culling calls
        // themselves.
        GameObject& go = NewGameObjectWithTransform();
        Camera& camera = Produce<Camera>(kClassID_Camera);
        GameObject::AddComponentInternal(go, camera);
        camera.Reset();
        return camera;
    }

    RecordingGfxDevice* m_Device = nullptr;
    // Holds instance IDs rather than pointers, because an ID of a destroyed object can still be
    // looked up without touching freed memory.
    std::vector<int> m_Objects;
    static int s_Frame;
};
} // namespace TerrainTestSupport
