// Bundle bytes as a download delivers them: fed in pieces to the stream load operation (whose
// converter re-stores the archive into a folder under "mem:/"), finalised, integrated at once, the
// bundle taken, its assets loaded and everything unloaded again. Whatever the bytes, each step
// must fail or succeed cleanly and leave nothing behind for the next input: no object, no open
// persistent-manager stream, no mounted archive, no "mem:/" folder, no registered bundle.
//
// Input: one byte choosing three piece sizes (used in turn), one byte of options (bit 0: the
// converted copy is LZ4-compressed; bit 1: an expected CRC follows as four little-endian bytes),
// then the archive. The seeds in Fuzz/corpus/BundleStream are written by the disabled test
// BundleStreamFuzzSeeds.DISABLED_WriteSeedCorpus in
// Tests/Persistence/AssetBundles/BundleStreamFuzzRegressionTests.cpp (run it with
// OSTRA_BUNDLE_STREAM_SEEDS set to that folder, see the test).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
// The asset class the seed bundles hold (class 350: an int and a reference), so that loading
// assets reads objects and resolves references across the bundle.
class FuzzBundleThing : public Object
{
    DECLARE_OBJECT_CLASS(FuzzBundleThing, Object, 350, false, false)
public:
    FuzzBundleThing(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Ref, "m_Ref");
    }

    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
};

const size_t kPieceSizes[8] = {1, 3, 16, 97, 512, 4096, 65536, (size_t)-1};

// Every bad input logs its error; printing them would be most of the run's time.
bool SilenceConsole(LogType, const char*, va_list)
{
    return false;
}

size_t OpenStreamCount()
{
    PersistentManager& manager = GetPersistentManager();
    size_t open = 0;
    for (size_t i = 0; i < manager.GetStreamCount(); ++i)
        if (manager.GetStreamNameSpaceInternal((int)i).stream != nullptr)
            ++open;
    return open;
}

size_t MemoryFolderEntryCount()
{
    dynamic_array<FileEntryInfo> entries;
    if (!GetFileSystem().Enumerate(kMemoryFileSystemMountPoint, &entries, true))
        return 0;
    return entries.size();
}

bool HasMountedBundleArchives()
{
    AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
    if (bundles == nullptr)
        return false;
    ArchiveFileSystem* archives = bundles->GetArchiveFileSystem();
    return bundles->IsMountedGlobally() || (archives != nullptr && archives->HasMountedArchives());
}

// What a clean state looks like, taken once after start-up.
struct Baseline
{
    size_t objects;
    size_t openStreams;
    size_t memoryEntries;
};
Baseline gBaseline;

void Require(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "BundleStreamFuzzer: %s\n", what);
    abort();
}

void CheckNothingLeftBehind()
{
    Require(Object::ms_IDToPointer->size() == gBaseline.objects, "objects left behind");
    Require(OpenStreamCount() == gBaseline.openStreams, "persistent-manager streams left open");
    Require(!HasMountedBundleArchives(), "bundle archives left mounted");
    Require(MemoryFolderEntryCount() == gBaseline.memoryEntries, "mem:/ folders or files left behind");
    Require(GetAssetBundleManager().GetBundleCount() == 0, "bundles left registered");
}

// Loads what the bundle names, as a game asking for its assets would.
void TouchAssets(AssetBundle& bundle)
{
    std::vector<OstraStr> names;
    GetAllAssetNamesFromAssetBundle(bundle, names);
    for (AssetBundle::iterator i = bundle.m_Container.begin(); i != bundle.m_Container.end(); ++i)
    {
        Object* asset = i->second.asset;
        if (FuzzBundleThing* thing = dynamic_cast<FuzzBundleThing*>(asset))
            (void)(Object*)thing->m_Ref;
    }
    Object* main = bundle.m_MainAsset.asset;
    (void)main;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(FuzzBundleThing)

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogEntryHandler(&SilenceConsole);
    Object::StaticInitialize();
    FuzzBundleThing::RegisterClass();
    InitPathNamePersistentManager();
    FileSystem::Start();
    GetFileSystem().MountMemoryFileSystem();
    RegisterClass_AssetBundle();
    Object::InitializeAllClasses();
    GetBackgroundJobQueue()->Initialize();
    // The bundle's jobs run inline on this thread, so runs repeat exactly.
    SetAssetBundleLoadJobScheduler(nullptr);
    GetAssetBundleManager();
    GetCachingManager();
    gBaseline.objects = Object::ms_IDToPointer->size();
    gBaseline.openStreams = OpenStreamCount();
    gBaseline.memoryEntries = MemoryFolderEntryCount();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t pieces[3] = {kPieceSizes[data[0] & 7], kPieceSizes[(data[0] >> 3) & 7],
                              kPieceSizes[4 + ((data[0] >> 6) & 3)]};
    const uint8_t options = data[1];
    data += 2;
    size -= 2;
    uint32_t crc = 0;
    if (options & 2)
    {
        if (size < 4)
            return 0;
        crc = (uint32_t)data[0] | ((uint32_t)data[1] << 8) | ((uint32_t)data[2] << 16) | ((uint32_t)data[3] << 24);
        data += 4;
        size -= 4;
    }
    GetCachingManager().SetCompressionEnabled((options & 1) != 0);

    AssetBundleLoadFromStreamAsyncOperation* operation =
        new AssetBundleLoadFromStreamAsyncOperation("http://fuzz.invalid/bundle");
    operation->SetThreadedConverter(false);
    operation->SetExpectedCRC(crc);
    bool fed = true;
    size_t at = 0;
    for (size_t turn = 0; fed && at < size; ++turn)
    {
        const size_t piece = std::min(pieces[turn % 3], size - at);
        fed = operation->FeedStream(data + at, piece);
        at += piece;
        const float progress = operation->GetProgress();
        Require(progress >= 0.0f && progress <= 1.0f, "progress out of range");
    }
    if (fed)
        operation->FinalizeStream();
    operation->IntegrateImmediately();
    AssetBundle* bundle = operation->GetAssetBundle();
    Require(bundle == nullptr || operation->GetResult() == 0, "a bundle from a failed load");
    operation->Release();
    if (bundle != nullptr)
    {
        TouchAssets(*bundle);
        UnloadAssetBundle(*bundle, true);
    }
    CheckNothingLeftBehind();
    return 0;
}
