// Random bytes read as a terrain collider through the streamed and the tolerant readers, in either
// byte order, on an object over a small terrain asset with a tree prototype of a box, beside a ball
// falling onto it; then woken, stepped ten times, moved, rebuilt by a height change and cast at.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader), the rest is the
// collider's data.
//
// Seeds: run with OSTRA_TERRAIN_COLLIDER_SEEDS=<folder> set and the fuzzer writes a collider with tree
// colliders off and one with them on, in every mode, there and exits; Fuzz/corpus/TerrainColliderRead
// was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "ClassWorld.h"
#include "ObjectSeedFiles.h"
#include "PhysicsFuzzWorld.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
TypeTree g_Tree;
TerrainData* g_Data = nullptr;
GameObject* g_Prefab = nullptr;

// An asset of 33 × 33 samples, 8 × 2 × 8, raised at the back, with three trees of a box prefab.
void MakeAsset()
{
    g_Prefab = &CreateGameObject("Tree", "Transform", "BoxCollider", nullptr);
    g_Prefab->Deactivate(kNormalDeactivate);
    g_Data = static_cast<TerrainData*>(Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    Heightmap& map = g_Data->GetHeightmap();
    map.SetResolution(33);
    map.SetSize(Vector3f(8, 2, 8));
    std::vector<float> heights(33 * 16, 0.5f);
    map.SetHeights(0, 17, 33, 16, heights.data(), false);
    g_Data->GetTreeDatabase().GetPrototypes().resize_initialized(1);
    g_Data->GetTreeDatabase().GetPrototypes()[0].prefab = PPtr<GameObject>(g_Prefab);
    for (int i = 0; i < 3; ++i)
    {
        TreeInstance tree;
        tree.position = Vector3f(0.2f + 0.3f * (float)i, 0, 0.3f);
        g_Data->GetTreeDatabase().GetInstances().push_back(tree);
    }
}

struct World
{
    std::vector<int> objects;
    GameObject* terrain = nullptr;

    TerrainCollider& Make()
    {
        GameObject& t = CreateGameObject("Terrain", "Transform", "TerrainCollider", nullptr);
        GameObject& ball = CreateGameObject("Ball", "Transform", "SphereCollider", "Rigidbody", nullptr);
        static_cast<Transform*>(ball.QueryComponentTransform())->SetPosition(Vector3f(2, 1.5f, 2));
        objects = {t.GetInstanceID(), ball.GetInstanceID()};
        terrain = &t;
        return *static_cast<TerrainCollider*>(t.QueryComponentImplementation(TerrainCollider::GetClassIDStatic()));
    }
    void DestroyAll()
    {
        for (size_t i = objects.size(); i-- > 0;)
            if (Object* o = Object::IDToPointer(objects[i]))
                DestroyObjectHighLevel(o, true);
        objects.clear();
        terrain = nullptr;
    }
};

void WriteSeeds(const char* folder)
{
    static const char* const kNames[2] = {"plain", "trees"};
    World world;
    FuzzSupport::WriteObjectSeeds(
        folder, kNames, 2,
        [&world](int kind) {
            TerrainCollider& c = world.Make();
            c.SetEnableTreeColliders(kind == 1);
            c.SetTerrainData(PPtr<TerrainData>(g_Data));
            return static_cast<Object*>(&c);
        },
        [](int) { return 0; }, [&world](Object*) { world.DestroyAll(); });
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // The physics world, with the terrain classes beside the physics ones.
    Object::StaticInitialize();
    InitializeBatchDelete();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_NamedObject();
    RegisterPhysicsClasses();
    RegisterClass_TerrainData();
    RegisterClass_Terrain();
    RegisterTerrainPhysicsClasses();
    FuzzSupport::InitializeRegisteredClasses();
    SetIsWorldPlaying(true);
    SetPhysicsTimeServices(&physicsfuzz::kTimes);
    PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(55, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(0);
    InitializePhysicsModule();
    InitializeTerrainModule();
    SetupTerrainPhysicsModule();
    MakeAsset();
    if (const char* folder = getenv("OSTRA_TERRAIN_COLLIDER_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    World world;
    GenerateTypeTree(world.Make(), g_Tree, kNoTransferInstructionFlags);
    world.DestroyAll();
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TestSupport::ReaderKind reader = (TestSupport::ReaderKind)(data[0] & 3);
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    World world;
    TerrainCollider& collider = world.Make();
    TestSupport::ReadObject(reader, bytes, g_Tree, collider);
    // The stored game-object link names the writer's object; in a loaded file it is this one's. A stored
    // asset that is not this process's one gets it after waking, as a script would set it.
    collider.SetGameObjectInternal(world.terrain);
    collider.CheckConsistency();
    collider.AwakeFromLoad(0);
    if (collider.GetTerrainData() == nullptr)
        collider.SetTerrainData(PPtr<TerrainData>(g_Data));
    for (int step = 0; step < 10; ++step)
        GetPhysicsManager().FixedUpdate();
    static_cast<Transform*>(world.terrain->QueryComponentTransform())->SetPosition(Vector3f(1, -1, 0.5f));
    float raised[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    g_Data->GetHeightmap().SetHeights(3, 3, 2, 2, raised, false);
    RaycastHit hit;
    if (GetPhysicsManager().Raycast(Ray(Vector3f(4, 10, 4), Vector3f(0, -1, 0)), 100, hit, -1, kQueryTriggerInteractionUseGlobal))
        CalculateRaycastTexcoord(hit.collider, hit.barycentric, hit.point, hit.triangleIndex, 0);
    for (int step = 0; step < 2; ++step)
        GetPhysicsManager().FixedUpdate();
    world.DestroyAll();
    // Every input starts from the same heights.
    float flat[4] = {0, 0, 0, 0};
    g_Data->GetHeightmap().SetHeights(3, 3, 2, 2, flat, false);
    return 0;
}
