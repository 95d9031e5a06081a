// Random bytes read as a tree kind's wind asset through the streamed and the tolerant readers, in
// either byte order, then registered with the wind manager and driven as trees drive it: a
// directional and a spherical wind, 100 steps of the manager with gusts on, the shared and a private
// wind asked for, a renderer's clocks ticked and both property layouts filled.
//
// Random bytes read as a tree component (bit 2 of the mode), then asked for its wind before drawing.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bit 2: a tree
// component instead of a wind asset), the rest is the object data.
//
// Seeds: run with OSTRA_SPEEDTREE_WIND_SEEDS=<folder> set and the fuzzer writes a default wind, a
// tuned one (curves, options, gusts) and a tree component in every mode there and exits; Fuzz/corpus/SpeedTreeWindRead
// was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "ClassWorld.h"
#include "ObjectSeedFiles.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"

namespace
{
TypeTree g_Tree;
TypeTree g_TreeComponentTree;

SpeedTreeWindAsset* NewWindAsset()
{
    return static_cast<SpeedTreeWindAsset*>(
        Object::Produce(kClassID_SpeedTreeWindAsset, 0, kMemBaseObject, kCreateObjectDefault));
}

// kind 0: the defaults; 1: curves rising with the strength, both directional options, gusts; 2: a
// tree component.
Object* SampleWind(int kind)
{
    if (kind == 2)
        return Object::Produce(kClassID_Tree, 0, kMemBaseObject, kCreateObjectDefault);
    SpeedTreeWindAsset* asset = NewWindAsset();
    if (kind == 1)
    {
        SpeedTreeWind& wind = asset->GetWind();
        SpeedTreeWind::SParams p;
        for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
        {
            for (int k = 0; k < SpeedTreeWind::kOscillations; ++k)
                p.m_afOscillation[k][i] = 0.5f + 0.1f * (float)(i + k);
            p.m_afGlobalDistance[i] = 0.02f * (float)i;
            p.m_asBranch[0].m_afDistance[i] = 0.1f * (float)i;
            p.m_asWindGroup[1].m_afTwitchThrow[i] = 0.3f;
        }
        p.m_fGustFrequency = 40.0f;
        wind.SetParams(p);
        wind.SetTreeValues(Vector3f(0.0f, 2.0f, 0.0f), 1.5f);
        wind.SetOption(SpeedTreeWind::BRANCH_DIRECTIONAL_1, true);
        wind.SetOption(SpeedTreeWind::BRANCH_DIRECTIONAL_2, true);
        wind.SetOption(SpeedTreeWind::ROLLING, true);
    }
    return asset;
}

GameObject* g_Zones[2] = {nullptr, nullptr};

void MakeZones()
{
    for (int mode = 0; mode < 2; ++mode)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* transform =
            static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        transform->Reset();
        transform->AwakeFromLoad(1);
        WindZone* zone = static_cast<WindZone*>(Object::Produce(kClassID_WindZone, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *zone);
        zone->SetMode(mode);
        zone->SetRadius(20.0f);
        zone->SetWindMain(mode == 0 ? 0.7f : 0.4f);
        go->Activate();
        zone->AwakeFromLoad(0);
        g_Zones[mode] = go;
    }
}

void Exercise(SpeedTreeWindAsset& asset)
{
    asset.AwakeFromLoad(0);
    SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance();
    SpeedTreeWind& wind = asset.GetWind();
    wind.EnableGusting(true);
    wind.Scale(1.5f);
    const AABB inside(Vector3f(3, 1, 0), Vector3f(0.5f, 1, 0.5f)), outside(Vector3f(300, 1, 0), Vector3f(0.5f, 1, 0.5f));
    SpeedTreeLocalWind* local = nullptr;
    SpeedTreeLocalWind* none = nullptr;
    SpeedTreeWindTimes times;
    ShaderPropertySheet full(kMemTempAlloc), globalOnly(kMemTempAlloc);
    SpeedTreeWindManager::PrepareWindProperties(full, false);
    SpeedTreeWindManager::PrepareWindProperties(globalOnly, true);
    const float start = manager->GetCurrentTime();
    for (int step = 1; step <= 100; ++step)
    {
        const SpeedTreeWind* near = manager->TickWind(times, local, inside, asset);
        const SpeedTreeWind* far = manager->GetWind(outside, none, asset);
        SpeedTreeWindManager::FillWindProperties(full, false, near, times);
        SpeedTreeWindManager::FillWindProperties(globalOnly, true, far, times);
        // The spherical zone goes away half-way, so the private wind settles and goes.
        if (step == 50)
            g_Zones[1]->Deactivate(kNormalDeactivate);
        manager->Update(start + 0.05f * (float)step);
    }
    g_Zones[1]->Activate();
    manager->DeleteLocalWind(local);
    volatile float sink = wind.GetShaderTable()[SpeedTreeWind::kTableFloats - 1] + times.times[9];
    (void)sink;
}

bool QuietWindConsole(LogType, const char*, va_list)
{
    return false;
}

void RegisterClasses()
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_WindZone();
    RegisterClass_SpeedTreeWindAsset();
    RegisterClass_Tree();
    FuzzSupport::InitializeRegisteredClasses();
    Object::CallPostInitializeClass();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterClasses();
    if (const char* folder = getenv("OSTRA_SPEEDTREE_WIND_SEEDS"))
    {
        static const char* const kNames[3] = {"default", "tuned", "tree"};
        FuzzSupport::WriteObjectSeeds(folder, kNames, 3, &SampleWind, [](int kind) { return kind == 2 ? 4 : 0; });
        exit(0);
    }
    Object* sample = SampleWind(1);
    GenerateTypeTree(*sample, g_Tree, kNoTransferInstructionFlags);
    DestroySingleObject(sample);
    sample = SampleWind(2);
    GenerateTypeTree(*sample, g_TreeComponentTree, kNoTransferInstructionFlags);
    DestroySingleObject(sample);
    MakeZones();
    SetLogEntryHandler(&QuietWindConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    if (data[0] & 4)
    {
        Tree* tree = static_cast<Tree*>(Object::Produce(kClassID_Tree, 0, kMemBaseObject, kCreateObjectDefault));
        TestSupport::ReadObject((TestSupport::ReaderKind)(data[0] & 3), bytes, g_TreeComponentTree, *tree);
        tree->OnWillRenderObject();
        DestroySingleObject(tree);
        return 0;
    }
    SpeedTreeWindAsset* asset = NewWindAsset();
    TestSupport::ReadObject((TestSupport::ReaderKind)(data[0] & 3), bytes, g_Tree, *asset);
    Exercise(*asset);
    asset->MainThreadCleanup();
    DestroySingleObject(asset);
    return 0;
}
