#pragma once
// Bundle loads whose archive must first be re-stored where it can be read at random: bytes fed
// piece by piece (a download, a block of memory, a file that needs converting) go through an
// archive converter into the download cache or, failing that, into the in-memory file system.
// Also loads of bundles already in the download cache, and the memory, cache and file kinds.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Persistence/Archive/ArchiveStorageConverter.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

extern const char kCachedArchiveFilename[]; // "__data"
extern const char kCachedArchiveLockFilename[]; // "__lock"
enum
{
    kCachedArchiveChunkSize = 131072
};

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const std::string& name);

    // False once a result is set or an archive is open; a failed conversion sets code 9.
    bool FeedStream(const void* bytes, size_t count);
    // After the last piece: completes the converted copy, checks the CRC, moves it into the
    // cache when one was asked for, and opens it.
    bool FinalizeStream();
    // The archive size the header declares, once the header has arrived; else 0.
    uint64_t GetExpectedStreamSize();

    // Opens the cached copy named by the cache path; false (and no result code) when it is not
    // there or cannot be read, in which case the folder is deleted.
    bool LoadCachedArchive();

    // A new folder under base named after the archive's first node (a safe form of it).
    std::string CreateTempOutputDirectory(const std::string& base);
    bool TryInitializeDiskCache();
    bool TryInitializeMemoryCache();
    bool MoveFilesToCachePath();
    bool FinalizeArchiveCreator();

    void SetPriority(int priority) override;
    float GetProgress() override;

    // Called by the converter on the thread that converts.
    bool OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter, ArchiveStorageReader* reader) override;
    bool OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter* converter, ArchiveStorageReader* reader) override;

    // The bundle's folder relative to the current cache (Cache::URLToPath); empty: nothing is
    // cached. Cleared when the copy could not be put into the cache.
    const std::string& GetCachePath() const { return m_CachePath; }
    void SetCachePath(const std::string& path) { m_CachePath = path; }
    // True: the converter works on its own thread, fed through a bounded buffer; false: inside
    // each FeedStream call. Read when the converter is created by the first FeedStream.
    bool GetThreadedConverter() const { return m_ThreadedConverter; }
    void SetThreadedConverter(bool threaded) { m_ThreadedConverter = threaded; }

protected:
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    // The folder a converted copy is written to (the archive path).
    std::string GetDataFilePath() const;
    void CloseLockFile();

    ArchiveStorageConverter* m_Converter;
    // Guards the converter's lifetime against SetPriority and GetExpectedStreamSize, which other
    // threads call while the feeding thread creates or finalises it.
    Mutex m_ConverterMutex;
    std::atomic<float> m_ConversionProgress;
    File m_LockFile;
    bool m_LockFileOpen;
    std::string m_CachePath;
    bool m_ThreadedConverter;
};

class AssetBundleLoadFromMemoryAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    AssetBundleLoadFromMemoryAsyncOperation();

    // The bytes are consumed before either call returns.
    void Execute(const void* bytes, size_t count);
    void ExecuteSynchronously(const void* bytes, size_t count);

protected:
    ~AssetBundleLoadFromMemoryAsyncOperation() override {}

private:
    static void FinalizeJob(void* self);
};

class AssetBundleLoadFromCacheAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    explicit AssetBundleLoadFromCacheAsyncOperation(const std::string& url);

    void SetVersion(const Hash128& version) { m_Version = version; }
    const Hash128& GetVersion() const { return m_Version; }
    void SetURL(const std::string& url) { m_URL = url; }
    const std::string& GetURL() const { return m_URL; }

    void Execute();
    void ExecuteSynchronously();

protected:
    ~AssetBundleLoadFromCacheAsyncOperation() override {}

private:
    void SetCachePathFromURL();
    static void LoadJob(void* self);

    Hash128 m_Version;
    std::string m_URL;
};

class AssetBundleLoadFromFileAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    explicit AssetBundleLoadFromFileAsyncOperation(const std::string& path);

    void SetFilePath(const std::string& path) { m_FilePath = path; }
    const std::string& GetFilePath() const { return m_FilePath; }
    void SetOffset(uint64_t offset) { m_Offset = offset; }
    uint64_t GetOffset() const { return m_Offset; }

    void Execute();
    void ExecuteSynchronously();

    int LoadArchive() { return InitializeAssetBundleStorage(m_FilePath, m_Offset); }
    bool ConvertArchive();

protected:
    ~AssetBundleLoadFromFileAsyncOperation() override {}

private:
    static void LoadJob(void* self);
    static void ConvertJob(void* self);

    std::string m_FilePath;
    uint64_t m_Offset;
};
