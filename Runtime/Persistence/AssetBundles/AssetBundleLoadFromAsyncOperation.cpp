/*
 * Finishes an asset-bundle load: it takes an archive that a preparation step has opened, mounts
 * it, opens its serialized files and turns it into a registered bundle.
 * InitializeAssetBundleStorage comes first and leaves the reader in m_ArchiveStorage; integration
 * then runs TryToLoadAndInitializeAssetBundle, which ends in InitializeAssetBundle. Threads share
 * an atomic result code, where the first failure or cancellation sticks, and an atomic instance ID
 * that stays 0 until the bundle is ready. The operation owns the archive and its folder until a
 * bundle object takes them over, and its destructor releases what is left.
 */
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadFromAsyncOperation.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"

namespace
{
const int kAwakeFromLoadForNewBundle = 4;
// Serialized files of a bundle are opened as memory-or-cached streams.
const TransferInstructionFlags kBundleFileTransferFlags = (TransferInstructionFlags)256;

AssetBundleLoadJobScheduler* gJobScheduler = nullptr;
}

// GetResultStr passes one argument, the name, so a text may hold no second placeholder. Codes
// outside the enum, such as the -1 from InitializeAssetBundle, get the default text.
const char* GetAssetBundleLoadResultFormat(int code)
{
    switch (code)
    {
    case kAssetBundleLoadResultSuccess:
        return "";
    case kAssetBundleLoadResultCancelled:
        return "Cancelled loading AssetBundle '%s'.";
    case kAssetBundleLoadResultInvalidCRC:
        return "AssetBundle '%s' has invalid crc!";
    case kAssetBundleLoadResultFailedCache:
        return "Failed to initialize cache for the AssetBundle '%s'.";
    case kAssetBundleLoadResultNotValidAssetBundle:
        return "The '%s' file is not a valid AssetBundle.";
    case kAssetBundleLoadResultNoSerializedData:
        return "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
    case kAssetBundleLoadResultNotCompatible:
        return "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.";
    case kAssetBundleLoadResultAlreadyLoaded:
        return "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.";
    case kAssetBundleLoadResultFailedRead:
        return "Failed to read data for the AssetBundle '%s'.";
    case kAssetBundleLoadResultFailedDecompression:
        return "Failed to decompress data for the AssetBundle '%s'.";
    default:
        return "The AssetBundle '%s' can't be loaded because of internal error.";
    }
}

void SetAssetBundleLoadJobScheduler(AssetBundleLoadJobScheduler* scheduler)
{
    gJobScheduler = scheduler;
}

void ScheduleAssetBundleLoadJob(JobFunc* function, void* userData)
{
    // An installed scheduler replaces the queue completely; the queue is then not even
    // initialised.
    if (gJobScheduler != nullptr)
    {
        gJobScheduler(function, userData);
        return;
    }
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    // A queue that was shut down drops jobs silently; the load would then never finish.
    if (!queue->IsInitialized())
        queue->Initialize();
    queue->ScheduleJob(function, userData);
}

bool IsAssetBundleLoadTemporaryPath(const std::string& path)
{
    static const char kRoot[] = "mem:/";
    const size_t rootLength = sizeof(kRoot) - 1;
    if (path.size() <= rootLength || path.compare(0, rootLength, kRoot) != 0)
        return false;
    const std::string rest = path.substr(rootLength);
    return rest[0] != '/' && IsSafeAssetBundleNodePath(rest);
}

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const std::string& name)
    : m_ArchivePathInCache(false)
    , m_ArchiveStorage(nullptr)
    , m_AssetBundleInstanceID(0)
    , m_ExpectedCRC(0)
    , m_Result(0)
    , m_Name(name)
    , m_CompatibilityChecks(kAssetBundleCheckDefault)
{
    // The loading pipeline's reference; given up when the operation is integrated.
    Retain();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    // The reader goes first, because the folder given back or deleted below holds the file it
    // reads.
    DeleteStorage();
    // Empty once a bundle has taken the path over, so a successful load gives nothing back here. A
    // path that is neither cached nor temporary is left alone.
    if (!m_ArchivePath.empty())
    {
        if (m_ArchivePathInCache)
            GetCachingManager().DidUnloadAssetBundle(m_ArchivePath);
        else if (IsAssetBundleLoadTemporaryPath(m_ArchivePath))
            DeleteFileOrDirectory(m_ArchivePath);
    }
}

// A failure or cancellation counts as done at once, even while a job is still working on the
// operation. Success keeps code 0 and waits for the base class.
bool AssetBundleLoadFromAsyncOperation::IsDone()
{
    return GetResult() != 0 || PreloadManagerOperation::IsDone();
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    if (!TryToLoadAndInitializeAssetBundle())
        PrintError();
}

void AssetBundleLoadFromAsyncOperation::SetResult(int code, const char* message)
{
    int expected = 0;
    // Only the exchange from 0 succeeds, so later calls change neither the code nor the message:
    // after Cancel has stored 1, a CRC failure with code 2 is dropped. Code 0 is refused because
    // it stands for "no failure so far".
    if (code == 0 || !m_Result.compare_exchange_strong(expected, code, std::memory_order_seq_cst))
        return;
    Mutex::AutoLock lock(m_Mutex);
    m_ResultMessage = message != nullptr ? std::string(message) : GetResultStr(code);
}

std::string AssetBundleLoadFromAsyncOperation::GetResultStr()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ResultMessage;
}

std::string AssetBundleLoadFromAsyncOperation::GetResultStr(int code) const
{
    if (code == 0)
        return std::string();
    return Format(GetAssetBundleLoadResultFormat(code), m_Name.c_str());
}

void AssetBundleLoadFromAsyncOperation::PrintError()
{
    int code = GetResult();
    // A load that ended without a code, such as a cache miss, logs nothing, and neither does a
    // cancelled one.
    if (code == 0 || code == kAssetBundleLoadResultCancelled)
        return;
    Mutex::AutoLock lock(m_Mutex);
    DebugStringToFile(m_ResultMessage, 0, __FILE__, __LINE__, kLogModeError);
}

void AssetBundleLoadFromAsyncOperation::IntegrateWithPreloadManager()
{
    GetPreloadManager().AddToQueue(this);
    // This can destroy the operation if the creator has let go of it already, so nothing may touch
    // a member afterwards.
    Release();
}

void AssetBundleLoadFromAsyncOperation::IntegrateImmediately()
{
    if (!TryToLoadAndInitializeAssetBundle())
        PrintError();
    Release();
}

bool AssetBundleLoadFromAsyncOperation::IsDirectoryInfoValid(const ArchiveStorageHeader::DirectoryInfo& directory)
{
    // One serialized file is enough; an empty directory is invalid.
    for (const ArchiveStorageHeader::Node& node : directory.nodes)
        if (node.flags & ArchiveStorageHeader::kNodeSerializedFile)
            return true;
    return false;
}

void AssetBundleLoadFromAsyncOperation::DeleteStorage()
{
    if (m_ArchiveStorage != nullptr)
    {
        m_ArchiveStorage->Release();
        m_ArchiveStorage = nullptr;
    }
}

AssetBundle* AssetBundleLoadFromAsyncOperation::GetAssetBundle() const
{
    int id = GetAssetBundleInstanceID();
    if (id == 0)
        return nullptr;
    // Looked up by ID on each call instead of keeping a pointer, since the bundle can be unloaded
    // while the operation lives. The null and class tests cover an ID that no longer leads to a
    // bundle.
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->IsDerivedFrom(kClassID_AssetBundle) ? static_cast<AssetBundle*>(object) : nullptr;
}

int AssetBundleLoadFromAsyncOperation::InitializeAssetBundleStorage(const std::string& path, uint64_t offset)
{
    DeleteStorage();
    m_ArchiveStorage = new ArchiveStorageReader();
    if (m_ArchiveStorage->Initialize(path.c_str(), offset) != 0)
    {
        DeleteStorage();
        return -1;
    }
    // An archive like this can't be used in place. No result code is set, because FeedStream
    // refuses to work once there is one and the conversion could not run.
    if (!m_ArchiveStorage->IsDirectoryRead() || m_ArchiveStorage->HasStreamBlocks())
    {
        DeleteStorage();
        return 1;
    }
    // This failure has stored its result code already, unlike the -1 above, which leaves the code
    // at 0.
    if (!IsCrc32Valid())
    {
        DeleteStorage();
        return -1;
    }
    m_ArchiveStorage->MakeStorageUnused();
    return 0;
}

bool AssetBundleLoadFromAsyncOperation::IsCrc32Valid()
{
    if (m_ArchiveStorage == nullptr)
        return false;
    // An expected CRC of 0 means that no check was asked for; the data is not read at all then.
    if (m_ExpectedCRC == 0)
        return true;

    // Summed in 64 bits, as the blocks together may exceed what 32 bits can hold.
    uint64_t total = 0;
    for (const ArchiveStorageHeader::StorageBlock& block : m_ArchiveStorage->GetBlocksInfo().storageBlocks)
        total += block.uncompressedSize;

    std::vector<uint8_t> buffer(kCrcReadSize);
    uint32_t crc = CRCBegin();
    // The CRC covers the uncompressed data, read in pieces: a total of 70000 is read as 32768,
    // 32768 and 4464 bytes. The offset advances by what was really read, so a short read skips
    // nothing.
    for (uint64_t offset = 0; offset < total;)
    {
        uint64_t want = std::min<uint64_t>(kCrcReadSize, total - offset);
        uint64_t got = 0;
        // Without this exit a failed or empty read would repeat forever. The CRC then covers only
        // the part read so far, and the comparison below decides.
        if (!m_ArchiveStorage->Read(offset, want, buffer.data(), &got) || got == 0)
            break;
        crc = CRCFeed(crc, buffer.data(), (size_t)got);
        offset += got;
    }
    crc = CRCDone(crc);
    if (crc == m_ExpectedCRC)
        return true;
    std::string message = Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                                 m_ExpectedCRC, crc, m_Name.c_str());
    SetResult(kAssetBundleLoadResultInvalidCRC, message.c_str());
    return false;
}

void AssetBundleLoadFromAsyncOperation::UnloadListedFilesAndUnmount(const std::vector<std::string>& files)
{
    // The streams are closed before the archive they read from is unmounted. The reader itself
    // stays in m_ArchiveStorage; DeleteStorage drops it.
    UnloadAssetBundleFileStreams(files);
    GetAssetBundleFileSystem()->RemoveArchive(m_ArchiveStorage);
}

bool AssetBundleLoadFromAsyncOperation::TryToLoadAndInitializeAssetBundle()
{
    // Failed or cancelled during preparation: the archive is dropped without ever being mounted.
    if (GetResult() != 0)
    {
        DeleteStorage();
        return false;
    }
    // No archive and no code is what a cache miss leaves behind, so this is not turned into an
    // error.
    if (m_ArchiveStorage == nullptr)
        return false;

    const ArchiveStorageHeader::DirectoryInfo& directory = m_ArchiveStorage->GetDirectoryInfo();
    const std::string firstName = directory.nodes.empty() ? std::string() : directory.nodes[0].path;
    // Set before AddArchive mounts the archive, so that the absolute paths built from the same
    // first name lead into it.
    m_ArchiveStorage->SetMountPrefix(GetAssetBundlePrefix(firstName).c_str());
    const std::string absolutePrefix = GetAbsoluteAssetBundlePrefix(firstName);

    // Node paths come from the archive: one that could leave "archive:/" is never mounted, so it
    // is never opened either.
    std::vector<std::string> files;
    for (const ArchiveStorageHeader::Node& node : directory.nodes)
        if ((node.flags & ArchiveStorageHeader::kNodeSerializedFile) && IsSafeAssetBundleNodePath(node.path))
            files.push_back(absolutePrefix + node.path); // the prefix always ends in '/'
    // Also reached when the archive has serialized files but the path of each one was refused.
    if (files.empty())
    {
        SetResult(kAssetBundleLoadResultNoSerializedData, nullptr);
        return false;
    }

    PersistentManager& manager = GetPersistentManager();
    // Held from the test to the last open, so that nobody else can open one of these files in
    // between. Each early return in this stretch has to unlock first.
    manager.Lock();
    // All files are tested before anything is mounted. On a match the stream belongs to another
    // bundle, so this exit must not call UnloadListedFilesAndUnmount, which would close it.
    for (const std::string& file : files)
    {
        if (manager.IsStreamLoaded(file))
        {
            manager.Unlock();
            SetResult(kAssetBundleLoadResultAlreadyLoaded, nullptr);
            return false;
        }
    }
    GetAssetBundleFileSystem()->AddArchive(m_ArchiveStorage);
    for (const std::string& file : files)
    {
        if (!manager.LoadFileStream(file, file, kBundleFileTransferFlags, 0, 0xFFFFFFFFu))
        {
            manager.Unlock();
            SetResult(kAssetBundleLoadResultNotCompatible, nullptr);
            UnloadListedFilesAndUnmount(files);
            return false;
        }
    }
    if (m_CompatibilityChecks & kAssetBundleCheckSerializedFiles)
    {
        for (const std::string& file : files)
        {
            std::string error;
            if (!TestAssetBundleCompatibility(file, m_Name, error))
            {
                manager.Unlock();
                SetResult(kAssetBundleLoadResultNotCompatible, error.c_str());
                UnloadListedFilesAndUnmount(files);
                return false;
            }
        }
    }
    manager.Unlock();
    // Only the first serialized file is searched for the bundle object.
    if (InitializeAssetBundle(files[0]))
        return true;
    // Still owned here only when no bundle object could be made to take it over.
    if (m_ArchiveStorage != nullptr)
    {
        UnloadListedFilesAndUnmount(files);
        DeleteStorage();
    }
    return false;
}

bool AssetBundleLoadFromAsyncOperation::InitializeAssetBundle(const std::string& firstFilePath)
{
    PersistentManager& manager = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    const int64_t candidates[] = {1, 2};
    // The first local ID whose class is the bundle class decides. The search stops there even when
    // the object does not resolve, and a new bundle is made below.
    for (int64_t localID : candidates)
    {
        if (manager.GetClassIDFromPathAndFileID(firstFilePath, localID) != kClassID_AssetBundle)
            continue;
        int instanceID = manager.GetInstanceIDFromPathAndFileID(firstFilePath, localID);
        Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
        if (object != nullptr && object->IsDerivedFrom(kClassID_AssetBundle))
            bundle = static_cast<AssetBundle*>(object);
        break;
    }
    // An archive without a usable bundle object still loads: an empty bundle is made to own it.
    if (bundle == nullptr)
    {
        Object* created = Object::Produce(kClassID_AssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
        if (created == nullptr)
        {
            // The class is not registered: the caller unloads what it opened.
            SetResult(-1, nullptr);
            return false;
        }
        bundle = static_cast<AssetBundle*>(created);
        bundle->Reset();
        bundle->AwakeFromLoad(kAwakeFromLoadForNewBundle);
        bundle->m_RuntimeCompatibility = 0;
    }

    // The bundle owns the archive, its backing folder and the cache mark from here on.
    bundle->m_ArchiveStorage = m_ArchiveStorage;
    bundle->m_BackingPath = m_ArchivePath;
    bundle->m_BackingPathIsCached = m_ArchivePathInCache;
    // Cleared so that the destructor neither releases the reader nor gives the folder back, and so
    // that the caller sees that cleaning up is no longer its task.
    m_ArchiveStorage = nullptr;
    m_ArchivePath.clear();
    m_ArchivePathInCache = false;

    std::string error;
    bool compatible = true;
    // The default checks are 3, that is 1 | 2, so this test runs by default. The class-version
    // test, bit 4, runs only on request and only when this one has passed.
    if (m_CompatibilityChecks & kAssetBundleCheckRuntimeCompatibility)
        compatible = TestAssetBundleCompatibility(*bundle, m_Name, error);
    if (compatible && (m_CompatibilityChecks & kAssetBundleCheckClassVersions))
    {
        manager.Lock();
        SerializedFile* file = manager.GetSerializedFileInternal(firstFilePath);
        // The IDs are copied under the lock and tested after it is released; from then on the file
        // pointer is only compared with null.
        std::vector<bool> classIDs;
        if (file != nullptr)
            classIDs = file->GetAllClassIDs();
        manager.Unlock();
        if (file != nullptr)
            compatible = TestAssetBundleRuntimeClassCompatibility(*bundle, classIDs, m_Name, error);
    }
    if (!compatible)
    {
        SetResult(kAssetBundleLoadResultNotCompatible, error.c_str());
        // The bundle owns the archive by now, so it is unloaded as a whole. The caller finds
        // m_ArchiveStorage null and does not clean up a second time.
        UnloadAssetBundle(*bundle, true);
        return false;
    }

    // Registered before the ID is stored: DidSucceed turns true with the store, and whoever sees a
    // non-zero ID must find the bundle registered.
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    m_AssetBundleInstanceID.store(bundle->GetInstanceID(), std::memory_order_seq_cst);
    return true;
}
