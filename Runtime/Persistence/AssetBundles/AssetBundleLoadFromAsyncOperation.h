#pragma once
// The shared half of every asset-bundle load: the result codes and their messages, opening a
// prepared archive in place (with the CRC check of its uncompressed data), and the integration on
// the main thread that mounts the archive, opens its serialized files and registers the bundle.
//
// Reference counting: an operation starts with two references, one for its creator and one for
// the loading pipeline, which IntegrateWithPreloadManager or IntegrateImmediately gives up.
#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"

class ArchiveStorageReader;
class AssetBundle;

enum AssetBundleLoadResult
{
    kAssetBundleLoadResultSuccess = 0,
    kAssetBundleLoadResultCancelled = 1,
    kAssetBundleLoadResultInvalidCRC = 2,
    kAssetBundleLoadResultFailedCache = 3,
    kAssetBundleLoadResultNotValidAssetBundle = 4,
    kAssetBundleLoadResultNoSerializedData = 5,
    kAssetBundleLoadResultNotCompatible = 6,
    kAssetBundleLoadResultAlreadyLoaded = 7,
    kAssetBundleLoadResultFailedRead = 8,
    kAssetBundleLoadResultFailedDecompression = 9
};

// The standard text of a result code, with one "%s" for the operation's name ("" for code 0).
const char* GetAssetBundleLoadResultFormat(int code);

enum AssetBundleCompatibilityChecks
{
    kAssetBundleCheckSerializedFiles = 1,
    kAssetBundleCheckRuntimeCompatibility = 2,
    kAssetBundleCheckClassVersions = 4,
    kAssetBundleCheckDefault = 3
};

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    // The read size of the CRC check.
    static constexpr size_t kCrcReadSize = 32768;

    explicit AssetBundleLoadFromAsyncOperation(const std::string& name);

    bool IsDone() override;
    // No work on the loading thread: everything is prepared before the operation is queued.
    void Perform() override {}
    void IntegrateMainThread() override;

    // 0: opened and readable at random; 1: must be converted first; -1: failed (header not
    // readable, or the CRC check failed with code 2).
    int InitializeAssetBundleStorage(const std::string& path, uint64_t offset);
    bool IsCrc32Valid();

    // Main thread.
    bool TryToLoadAndInitializeAssetBundle();
    bool InitializeAssetBundle(const std::string& firstFilePath);

    // The first non-zero code wins. message null: the code's standard text with the name.
    void SetResult(int code, const char* message);
    void Cancel() { SetResult(kAssetBundleLoadResultCancelled, nullptr); }
    int GetResult() const { return m_Result.load(std::memory_order_seq_cst); }
    std::string GetResultStr();
    std::string GetResultStr(int code) const;
    void PrintError();
    bool DidSucceed() const { return GetResult() == 0 && GetAssetBundleInstanceID() != 0; }

    // Give up the pipeline's reference: queue the integration, or run it now (main thread).
    void IntegrateWithPreloadManager();
    void IntegrateImmediately();

    static bool IsDirectoryInfoValid(const ArchiveStorageHeader::DirectoryInfo& directory);
    void DeleteStorage();

    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID.load(std::memory_order_seq_cst); }
    // The loaded bundle, or null.
    AssetBundle* GetAssetBundle() const;

    const std::string& GetName() const { return m_Name; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    int GetCompatibilityChecks() const { return m_CompatibilityChecks; }
    void SetCompatibilityChecks(int flags) { m_CompatibilityChecks = flags; }

    // What the operation still owns (tests and diagnostics).
    const std::string& GetArchivePath() const { return m_ArchivePath; }
    bool IsArchivePathInCache() const { return m_ArchivePathInCache; }
    ArchiveStorageReader* GetArchiveStorage() const { return m_ArchiveStorage; }

protected:
    ~AssetBundleLoadFromAsyncOperation() override;

    void SetArchivePath(const std::string& path, bool inCache)
    {
        m_ArchivePath = path;
        m_ArchivePathInCache = inCache;
    }

    std::string m_ArchivePath;
    bool m_ArchivePathInCache;
    ArchiveStorageReader* m_ArchiveStorage;
    std::atomic<int> m_AssetBundleInstanceID;
    uint32_t m_ExpectedCRC;
    std::atomic<int> m_Result;
    std::string m_ResultMessage;
    Mutex m_Mutex;
    std::string m_Name;
    int m_CompatibilityChecks;

private:
    AssetBundleLoadFromAsyncOperation(const AssetBundleLoadFromAsyncOperation&) = delete;
    AssetBundleLoadFromAsyncOperation& operator=(const AssetBundleLoadFromAsyncOperation&) = delete;

    void UnloadListedFilesAndUnmount(const std::vector<std::string>& files);
};

// True for the folders the loads create themselves under "mem:/" (and nothing outside it): the
// only paths an operation or its bundle may delete as temporary.
bool IsAssetBundleLoadTemporaryPath(const std::string& path);

// Where the preparation jobs of bundle loads run. By default the background job queue, which is
// initialised first when it is not (an uninitialised queue would drop the job and the load would
// never finish). Tests may install a scheduler that runs jobs on another thread; null restores
// the default.
typedef void AssetBundleLoadJobScheduler(JobFunc* function, void* userData);
void SetAssetBundleLoadJobScheduler(AssetBundleLoadJobScheduler* scheduler);
void ScheduleAssetBundleLoadJob(JobFunc* function, void* userData);
