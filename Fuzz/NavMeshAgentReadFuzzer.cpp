// Stored navigation agents and obstacles in every reader mode: an agent record is read into a free
// component, its settings are handed to an agent on a game object in a square room, and ten frames of
// the crowd run with a destination taken from the input; an obstacle record (mode bit 4) is read the
// same way and its settings stand in the room in the agent's way for those frames.
//
// Seeds: run with OSTRA_NAVMESH_AGENT_SEEDS=<folder> set and the target writes whole agent and
// obstacle records (ObjectSeedFiles.h's layout) there and exits.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Navigation/Module/NavMeshAgent.h"
#include "Runtime/Navigation/Module/NavMeshAreas.h"
#include "Runtime/Navigation/Module/NavMeshData.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/Module/NavMeshObstacle.h"
#include "Runtime/Navigation/Module/NavMeshSettings.h"
#include "Runtime/Navigation/Module/OffMeshLink.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/NavMeshTileWriter.h"
#include "Support/ObjectStreams.h"

namespace
{
namespace W = NavMeshTileWriter;

// A record is read into a component that has no game object, and Play then copies its settings
// through the public setters onto a component living in a freshly built room. LLVMFuzzerInitialize
// prepares what every input shares: the registered classes, one type tree for each record kind and
// the fixed time step. Each input then passes through ReadObject, CheckConsistency and Play, in
// that order. The navigation manager outlives the input, so Play has to take down all it loaded
// before it returns.
TypeTree g_AgentTree;
TypeTree g_ObstacleTree;

// Produce registers the object under a fresh instance ID itself, so none is assigned here. The
// caller owns the obstacle and ends it with DestroySingleObject.
NavMeshObstacle* NewFreeObstacle()
{
    return static_cast<NavMeshObstacle*>(
        Object::Produce(NavMeshObstacle::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Kind 0 keeps the values Reset gives and also serves as the model for g_ObstacleTree. Kind 1
// moves shape, size and carving settings away from them, so its seeds hold different data.
NavMeshObstacle* SampleObstacle(int kind)
{
    NavMeshObstacle* obstacle = NewFreeObstacle();
    obstacle->Reset();
    if (kind == 1)
    {
        obstacle->SetShape(NavMeshObstacle::kCapsule);
        obstacle->SetCenter(Vector3f(0, 0.5f, 0));
        obstacle->SetExtents(Vector3f(0.4f, 1.0f, 0.4f));
        obstacle->SetCarving(true);
        obstacle->SetCarveOnlyStationary(false);
        obstacle->SetMoveThreshold(0.2f);
    }
    return obstacle;
}

// A constant step keeps a run repeatable, since no clock is consulted. The ten frames in Play
// cover a third of a second.
float FrameDelta()
{
    return 1.0f / 30.0f;
}

NavMeshAgent* NewFreeAgent()
{
    return static_cast<NavMeshAgent*>(
        Object::Produce(NavMeshAgent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Kind 0 is the agent as Reset leaves it, used for a seed and for g_AgentTree. Kind 1 overrides
// most settings so that its records differ from the first.
NavMeshAgent* SampleAgent(int kind)
{
    NavMeshAgent* agent = NewFreeAgent();
    agent->Reset();
    if (kind == 1)
    {
        agent->SetRadius(0.25f);
        agent->SetHeight(0.6f);
        agent->SetBaseOffset(0.3f);
        agent->SetSpeed(10);
        agent->SetAcceleration(100);
        agent->SetObstacleAvoidanceType(2);
        agent->SetAutoBraking(false);
        agent->SetAvoidancePriority(10);
        agent->SetAreaMask(1);
    }
    return agent;
}

void WriteObstacleSeeds(const char* folder)
{
    const char* const names[] = {"obstacle-box", "obstacle-capsule"};
    for (int kind = 0; kind < 2; ++kind)
        for (int mode = 0; mode < 4; ++mode)
        {
            NavMeshObstacle* obstacle = SampleObstacle(kind);
            dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*obstacle, (mode & 1) != 0);
            DestroySingleObject(obstacle);
            // Bit 2 sends the record to the obstacle branch of LLVMFuzzerTestOneInput. Mode 3
            // becomes 7, a swapped record for the tolerant reader, in a file ending in
            // -tolerant-swapped.
            const uint8_t modeByte = (uint8_t)(mode | 4);
            const std::string path = std::string(folder) + "/" + names[kind] + ((mode & 2) ? "-tolerant" : "-streamed") +
                                     ((mode & 1) ? "-swapped" : "");
            // A file that can't be opened is passed over without a message, and the folder has to
            // exist beforehand.
            if (FILE* f = fopen(path.c_str(), "wb"))
            {
                fwrite(&modeByte, 1, 1, f);
                fwrite(bytes.data(), 1, bytes.size(), f);
                fclose(f);
            }
        }
}

void WriteSeeds(const char* folder)
{
    // Obstacle and agent files have different names, so neither set overwrites the other: eight of
    // each, sixteen in all.
    WriteObstacleSeeds(folder);
    const char* const names[] = {"defaults", "small-fast"};
    for (int kind = 0; kind < 2; ++kind)
        for (int mode = 0; mode < 4; ++mode)
        {
            NavMeshAgent* agent = SampleAgent(kind);
            dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*agent, (mode & 1) != 0);
            DestroySingleObject(agent);
            // Agent modes run from 0 to 3, which leaves bit 2 clear and so selects the agent
            // branch.
            const uint8_t modeByte = (uint8_t)mode;
            const std::string path = std::string(folder) + "/" + names[kind] + ((mode & 2) ? "-tolerant" : "-streamed") +
                                     ((mode & 1) ? "-swapped" : "");
            if (FILE* f = fopen(path.c_str(), "wb"))
            {
                fwrite(&modeByte, 1, 1, f);
                fwrite(bytes.data(), 1, bytes.size(), f);
                fclose(f);
            }
        }
}

NavMeshData* RoomData()
{
    NavMeshData* data = static_cast<NavMeshData*>(
        Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    NavMeshParams params;
    params.tileSize = 10.0f;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.4f;
    params.cellSize = 0.1f;
    data->SetNavMeshParams(params);
    // The tile bytes are local to this function, so the asset gets its own copy through assign.
    const std::vector<unsigned char> bytes = W::Write(W::SquareTile(0, 0));
    data->GetNavMeshTiles().push_back(NavMeshTileData());
    data->GetNavMeshTiles().back().m_MeshData.assign(bytes.data(), bytes.data() + bytes.size());
    return data;
}

// The read settings on an agent in the room (and a read obstacle in its way); the frames run with the
// input's destination.
void Play(const NavMeshAgent& read, const NavMeshObstacle* readObstacle, const uint8_t* input, size_t size)
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshData* room = RoomData();
    // The room is loaded before any component is added, so the obstacle and the agent are both
    // created with a mesh already in place.
    manager->LoadData(room);
    // Created even when there is no obstacle to place, as a bare object with a transform, so the
    // teardown is the same for both record kinds.
    GameObject& block = CreateGameObject("Fuzz Obstacle", "Transform", nullptr);
    // In plan this is the midpoint between the agent's start at (5, 5) and the fallback
    // destination (8, 8), so the obstacle stands on the straight line between them.
    static_cast<Transform*>(block.QueryComponentTransform())->SetPosition(Vector3f(6.5f, 0.5f, 6.5f));
    if (readObstacle != nullptr)
    {
        std::string error;
        AddComponent(block, "NavMeshObstacle", &error);
        // AddComponent's error text isn't looked at; whether the component can be found afterwards
        // decides if the settings are copied.
        if (NavMeshObstacle* obstacle = block.QueryComponent<NavMeshObstacle>())
        {
            obstacle->SetShape(readObstacle->GetShape());
            obstacle->SetCenter(readObstacle->GetCenter());
            obstacle->SetExtents(readObstacle->GetExtents());
            obstacle->SetCarving(readObstacle->GetCarving());
            obstacle->SetCarveOnlyStationary(readObstacle->GetCarveOnlyStationary());
            obstacle->SetMoveThreshold(readObstacle->GetMoveThreshold());
            obstacle->SetTimeToStationary(readObstacle->GetTimeToStationary());
            // Two stored numbers are used again as a velocity: a move threshold of 0.2 and a
            // stationary time of 0.5 give (0.2, 0, 0.5).
            obstacle->SetVelocity(Vector3f(readObstacle->GetMoveThreshold(), 0, readObstacle->GetTimeToStationary()));
        }
    }
    GameObject& go = CreateGameObject("Fuzz Agent", "Transform", nullptr);
    // The transform is raised by the base offset, so an offset of 0.3 starts the agent at (5, 0.3,
    // 5).
    static_cast<Transform*>(go.QueryComponentTransform())->SetPosition(Vector3f(5, read.GetBaseOffset(), 5));
    std::string error;
    AddComponent(go, "NavMeshAgent", &error);
    NavMeshAgent* agent = go.QueryComponent<NavMeshAgent>();
    // Without an agent the frames are skipped, but the teardown below still runs.
    if (agent != nullptr)
    {
        agent->SetRadius(read.GetRadius());
        agent->SetHeight(read.GetHeight());
        agent->SetBaseOffset(read.GetBaseOffset());
        agent->SetSpeed(read.GetSpeed());
        agent->SetAngularSpeed(read.GetAngularSpeed());
        agent->SetAcceleration(read.GetAcceleration());
        agent->SetStoppingDistance(read.GetStoppingDistance());
        agent->SetAvoidancePriority(read.GetAvoidancePriority());
        agent->SetObstacleAvoidanceType(read.GetObstacleAvoidanceType());
        agent->SetAreaMask(read.GetAreaMask());
        agent->SetAutoTraverseOffMeshLink(read.GetAutoTraverseOffMeshLink());
        agent->SetAutoBraking(read.GetAutoBraking());
        agent->SetAutoRepath(read.GetAutoRepath());
        // The destination is the last 12 bytes of the input, bytes 8 to 19 of 20, copied with
        // memcpy because they may not be aligned for floats. They overlap the record, which is
        // read from the same bytes, and can hold any float, NaN and infinity included. Shorter
        // input keeps (8, 0, 8).
        float xyz[3] = {8, 0, 8};
        if (size >= 12)
            std::memcpy(xyz, input + size - 12, sizeof(xyz));
        agent->SetDestination(Vector3f(xyz[0], xyz[1], xyz[2]));
        for (int frame = 0; frame < 10; ++frame)
        {
            manager->Update();
            manager->UpdatePostScript();
            // After the fifth frame the agent is given the destination with x and z exchanged as
            // its velocity, so (8, 0, 2) becomes (2, 0, 8). The other five frames run from there.
            if (frame == 4)
                agent->SetVelocity(Vector3f(xyz[2], xyz[1], xyz[0]));
        }
        agent->GetRemainingDistance();
        agent->GetPosition();
    }
    // The order matters: the objects go while the manager still has its data, then the manager is
    // emptied, and only then is the room it was using destroyed.
    DestroyObjectHighLevel(&go);
    DestroyObjectHighLevel(&block);
    manager->Cleanup();
    DestroySingleObject(room);
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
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
    // All classes are registered by this point, and no object may be produced until both
    // initialising calls are done.
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    if (const char* folder = getenv("OSTRA_NAVMESH_AGENT_SEEDS"))
    {
        WriteSeeds(folder);
        // Leaves before the fuzzer tries any input; the trees and hooks below aren't needed to
        // write seeds.
        exit(0);
    }
    NavMeshAgent* agent = SampleAgent(0);
    GenerateTypeTree(*agent, g_AgentTree, kNoTransferInstructionFlags);
    DestroySingleObject(agent);
    NavMeshObstacle* obstacle = SampleObstacle(0);
    GenerateTypeTree(*obstacle, g_ObstacleTree, kNoTransferInstructionFlags);
    DestroySingleObject(obstacle);
    // These settings last for the whole process and are made once, after the samples have been
    // destroyed.
    SetNavMeshDeltaTimeSource(&FrameDelta);
    SetIsWorldPlaying(true);
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    // The low two bits are cast straight to ReaderKind, so its values must keep 2 for tolerant and
    // 1 for swapped. Mode 7 gives kind 3 and an obstacle.
    const TestSupport::ReaderKind kind = (TestSupport::ReaderKind)(((mode & 2) ? 2 : 0) + ((mode & 1) ? 1 : 0));
    if (mode & 4)
    {
        NavMeshObstacle* obstacle = NewFreeObstacle();
        TestSupport::ReadObject(kind, bytes, g_ObstacleTree, *obstacle);
        // Runs before Play copies the settings, so whatever it corrects is what reaches the room.
        obstacle->CheckConsistency();
        // This agent isn't read from the input; it only lends Play the settings it was constructed
        // with.
        NavMeshAgent* agent = NewFreeAgent();
        Play(*agent, obstacle, data + 1, size - 1);
        DestroySingleObject(agent);
        DestroySingleObject(obstacle);
        return 0;
    }
    NavMeshAgent* read = NewFreeAgent();
    TestSupport::ReadObject(kind, bytes, g_AgentTree, *read);
    read->CheckConsistency();
    // Play receives the same bytes the record was read from. With only a mode byte the size is 0
    // and the fallback destination applies.
    Play(*read, nullptr, data + 1, size - 1);
    DestroySingleObject(read);
    return 0;
}
