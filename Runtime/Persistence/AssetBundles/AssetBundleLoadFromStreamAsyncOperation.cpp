/*
 * Rewrites incoming bundle bytes into a local archive and opens the result for integration.
 * FeedStream passes the bytes to a converter, whose callbacks check the directory and pick the
 * destination, a temporary folder of the disk cache or else a folder in memory. FinalizeStream
 * then completes the archive, checks the CRC, moves a cached copy into place and reopens it there.
 * The memory and file operations feed this path, while the cache operation opens a copy stored
 * earlier. Whether run by jobs or synchronously, each ends with a single integration call, after
 * failures too, which gives up the pipeline's reference.
 */
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

// LoadCachedArchive looks for this name in folders written by earlier runs. With another name the
// copies already on disk would fail to open and be deleted.
const char kCachedArchiveFilename[] = "__data";
const char kCachedArchiveLockFilename[] = "__lock";

namespace
{
const char kMemoryFileSystemRoot[] = "mem:/";
const char kFallbackFolderName[] = "OstraAssetBundle";
const int kTempDirectoryAttempts = 100;
// The two weights add up to 1. With the base progress at 0.5 and the conversion complete,
// GetProgress gives 0.05 + 0.9 = 0.95.
const float kLoadingProgressWeight = 0.1f;
const float kConversionProgressWeight = 0.9f;

// Serialises the existence test and creation of temporary folders between operations.
Mutex gTempDirectoryMutex;

// A folder name from the archive's first node: node paths are downloaded bytes, so one that could
// leave the base folder is replaced, and separators are flattened so the name is one component.
std::string SafeFolderNameFromNodePath(const std::string& path)
{
    if (path.empty() || !IsSafeAssetBundleNodePath(path) || path[0] == '\\')
        return kFallbackFolderName;
    std::string name = path;
    // The path "a/b" becomes "a_b", so the folder stays a single level below its base.
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    if (name == "." || name == "..")
        return kFallbackFolderName;
    return name;
}

std::string NewGUIDText()
{
    OstraGUID guid;
    guid.Init();
    return GUIDToString(guid);
}
}

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const std::string& name)
    : AssetBundleLoadFromAsyncOperation(name)
    , m_Converter(nullptr)
    , m_ConversionProgress(0.0f)
    , m_LockFileOpen(false)
    , m_ThreadedConverter(false)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    {
        // The converter goes before the lock file is closed, so the folder stays locked for as
        // long as something may still write to it. The base destructor gives the folder back only
        // after both.
        Mutex::AutoLock lock(m_ConverterMutex);
        delete m_Converter;
        m_Converter = nullptr;
    }
    CloseLockFile();
}

std::string AssetBundleLoadFromStreamAsyncOperation::GetDataFilePath() const
{
    return AppendPathName(m_ArchivePath, kCachedArchiveFilename);
}

void AssetBundleLoadFromStreamAsyncOperation::CloseLockFile()
{
    // The flag makes a second call harmless: a finished move has closed the file already when the
    // destructor calls this again.
    if (!m_LockFileOpen)
        return;
    m_LockFile.Lock(kFileLockUnlock, false);
    m_LockFile.Close();
    m_LockFileOpen = false;
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedStream(const void* bytes, size_t count)
{
    // Once there is a result code or an opened archive, further bytes are refused, which also
    // tells a feeding loop to stop.
    if (GetResult() != 0 || m_ArchiveStorage != nullptr)
        return false;
    // The mutex covers only the pointer, not the processing: the callbacks take it themselves, and
    // SetPriority need not wait for a whole chunk. FeedStream and FinalizeStream must therefore
    // not overlap, since finalising deletes the converter used here.
    ArchiveStorageConverter* converter;
    {
        Mutex::AutoLock lock(m_ConverterMutex);
        if (m_Converter == nullptr)
        {
            m_Converter = new ArchiveStorageConverter(this, m_ThreadedConverter);
            m_Converter->SetPriority(GetPriority());
        }
        converter = m_Converter;
    }
    // Null or empty input still creates the converter and succeeds. On failure SetResult keeps the
    // first code, so a more exact reason stored by a callback, such as a failed cache, survives
    // this general one.
    if (bytes != nullptr && count != 0 && converter->ProcessData(bytes, count) < 0)
    {
        SetResult(kAssetBundleLoadResultFailedDecompression, nullptr);
        return false;
    }
    m_ConversionProgress.store(converter->GetProgress());
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinalizeStream()
{
    if (GetResult() != 0 || m_ArchiveStorage != nullptr)
        return false;
    // FinalizeArchiveCreator may have stored its own reason, for example a wrong CRC; the code set
    // below then has no effect.
    if (FinalizeArchiveCreator())
    {
        m_ConversionProgress.store(1.0f);
        return true;
    }
    SetResult(kAssetBundleLoadResultFailedDecompression, nullptr);
    return false;
}

// Gives 0 while the size is unknown: before the first bytes, until the header has been processed,
// and again after finalising has deleted the converter.
uint64_t AssetBundleLoadFromStreamAsyncOperation::GetExpectedStreamSize()
{
    Mutex::AutoLock lock(m_ConverterMutex);
    if (m_Converter == nullptr || !m_Converter->IsHeaderProcessed())
        return 0;
    return m_Converter->GetOriginalArchiveSize();
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    AssetBundleLoadFromAsyncOperation::SetPriority(priority);
    Mutex::AutoLock lock(m_ConverterMutex);
    // Without a converter the base class just keeps the value, and FeedStream passes it on when it
    // creates one.
    if (m_Converter != nullptr)
        m_Converter->SetPriority(priority);
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    if (GetAssetBundleInstanceID() != 0)
        return 1.0f;
    float progress = kLoadingProgressWeight * PreloadManagerOperation::GetProgress() +
                     kConversionProgressWeight * m_ConversionProgress.load();
    return std::min(1.0f, std::max(0.0f, progress));
}

// The base has to end in '/', as "mem:/" does, because the name is appended directly. An empty
// result means that no folder was created.
std::string AssetBundleLoadFromStreamAsyncOperation::CreateTempOutputDirectory(const std::string& base)
{
    std::string name = kFallbackFolderName;
    {
        Mutex::AutoLock lock(m_ConverterMutex);
        const ArchiveStorageHeader::DirectoryInfo* directory =
            m_Converter != nullptr ? m_Converter->GetDirectoryInfo() : nullptr;
        if (directory != nullptr && !directory->nodes.empty())
            name = SafeFolderNameFromNodePath(directory->nodes[0].path);
    }
    Mutex::AutoLock lock(gTempDirectoryMutex);
    // An existing candidate and a failed creation both lead to another attempt with a fresh GUID,
    // up to 100 times.
    for (int attempt = 0; attempt < kTempDirectoryAttempts; ++attempt)
    {
        std::string candidate = base + name + NewGUIDText();
        // Whatever the name, the folder must be one new level right below base.
        if (candidate.find('/', base.size()) != std::string::npos)
            return std::string();
        if (IsPathCreated(candidate))
            continue;
        if (CreateDirectory(candidate))
            return candidate;
    }
    return std::string();
}

// On success m_ArchivePath is a temporary folder, not the final one. On false the caller turns to
// memory instead.
bool AssetBundleLoadFromStreamAsyncOperation::TryInitializeDiskCache()
{
    if (m_CachePath.empty())
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string folder = cache.GetFolder(m_CachePath, false);
    // No cache root or no usable folder name: there is nowhere to move the copy to later.
    if (folder.empty())
        return false;
    // A version some bundle has loaded (here or in another process) is never deleted under it.
    const bool inUse = cache.IsInUseByThisProcess(folder) || IsFileOrDirectoryInUse(folder);
    // A version in use is not deleted, since the test stops before the delete call. Caching is
    // given up for this load, because the move would find its destination taken.
    if (IsPathCreated(folder) && (inUse || !DeleteFileOrDirectory(folder)))
    {
        DebugStringToFile(Format("Couldn't remove existing cached file '%s'.", folder.c_str()), 0, __FILE__, __LINE__,
                          kLogModeWarning);
        return false;
    }

    uint64_t needed = 0;
    {
        Mutex::AutoLock lock(m_ConverterMutex);
        if (m_Converter != nullptr)
            needed = m_Converter->GetUncompressedArchiveSize();
    }
    int64_t freeBytes = cache.GetBytesFree();
    // A negative count cast to unsigned would become huge: -1 turns into 18446744073709551615, and
    // any size would seem to fit.
    if (freeBytes < 0)
        freeBytes = 0;
    if (needed > (uint64_t)freeBytes && !cache.FreeSpace(needed))
    {
        DebugStringToFile("Not enough space in cache to write file.", 0, __FILE__, __LINE__, kLogModeWarning);
        return false;
    }

    std::string temp = CachingManager::GetTempFolder();
    if (temp.empty())
    {
        std::string tempRoot = GetCachingManagerPath(kCacheTempFolderName, false);
        DebugStringToFile(Format("Couldn't create temporary cache directory '%s'!", tempRoot.c_str()), 0, __FILE__,
                          __LINE__, kLogModeWarning);
        return false;
    }
    // The data reaches its final folder only through MoveFilesToCachePath, so a load that breaks
    // off leaves no partial copy there.
    SetArchivePath(temp, true);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::TryInitializeMemoryCache()
{
    // Clearing the path makes MoveFilesToCachePath do nothing, so the archive stays in the memory
    // folder and is opened there.
    m_CachePath.clear();
    if (!FileSystemIsMounted())
        return false;
    GetFileSystem().MountMemoryFileSystem();
    std::string folder = CreateTempOutputDirectory(kMemoryFileSystemRoot);
    // Stored even when empty: the destructor ignores an empty path, and the return value reports
    // the failure.
    SetArchivePath(folder, false);
    return !folder.empty();
}

bool AssetBundleLoadFromStreamAsyncOperation::OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter,
                                                                                  ArchiveStorageReader* reader)
{
    // The destination is chosen first, then locked, and only then does the converter create its
    // target, so the folder is locked before any archive data is in it.
    if (!TryInitializeDiskCache() && !TryInitializeMemoryCache())
    {
        SetResult(kAssetBundleLoadResultFailedCache, nullptr);
        return false;
    }
    SetFileFlags(m_ArchivePath, 3, 3);

    const std::string lockPath = AppendPathName(m_ArchivePath, kCachedArchiveLockFilename);
    if (!m_LockFile.Open(lockPath, kFilePermissionWrite))
    {
        SetResult(kAssetBundleLoadResultFailedCache, nullptr);
        return false;
    }
    m_LockFileOpen = true;
    m_LockFile.Lock(kFileLockExclusive, false);

    // The cache's compression setting also applies when the destination is the memory folder.
    CompressionType compression = GetCachingManager().GetCompressionEnabled() ? kCompressionLz4 : kCompressionNone;
    if (!converter->InitializeTargetArchive(GetDataFilePath().c_str(), compression, kCachedArchiveChunkSize))
    {
        SetResult(kAssetBundleLoadResultFailedDecompression, nullptr);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter* converter,
                                                                                    ArchiveStorageReader* reader)
{
    // Refuses an archive that has no serialized file. Only the node flags are tested here; unsafe
    // node paths are sorted out at integration, which then reports missing serialized data.
    if (reader == nullptr || !IsDirectoryInfoValid(reader->GetDirectoryInfo()))
    {
        SetResult(kAssetBundleLoadResultNotValidAssetBundle, nullptr);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinalizeArchiveCreator()
{
    ArchiveStorageConverter* converter;
    {
        Mutex::AutoLock lock(m_ConverterMutex);
        converter = m_Converter;
    }
    if (converter == nullptr)
        return false;
    uint32_t crc = 0;
    bool finalized = converter->FinalizeTargetArchive(&crc);
    {
        Mutex::AutoLock lock(m_ConverterMutex);
        // The converter is deleted whether or not finalising worked, and before the written file
        // is opened below.
        delete m_Converter;
        m_Converter = nullptr;
    }
    // A stream that ended before its blocks information never got a destination.
    if (!finalized || m_ArchivePath.empty())
        return false;

    if (m_ExpectedCRC != 0)
    {
        if (crc == 0)
        {
            // Copied unchanged: the converter computed nothing, so check what was written.
            if (InitializeAssetBundleStorage(GetDataFilePath(), 0) != 0)
                return false;
            // Opened only for the CRC check. It is closed again because the folder may move next,
            // and the archive is reopened at its final place.
            DeleteStorage();
        }
        else if (crc != m_ExpectedCRC)
        {
            std::string message =
                Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                       m_ExpectedCRC, crc, m_Name.c_str());
            SetResult(kAssetBundleLoadResultInvalidCRC, message.c_str());
            return false;
        }
        // The data has been checked, so the final InitializeAssetBundleStorage need not read the
        // whole archive a second time.
        m_ExpectedCRC = 0;
    }

    // Moved only after the CRC check, so a copy with the wrong CRC never gets into the cache.
    if (!MoveFilesToCachePath())
        return false;
    // A return of 1, "must be converted", counts as a failure here, since this archive is itself
    // the result of a conversion.
    return InitializeAssetBundleStorage(GetDataFilePath(), 0) == 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::MoveFilesToCachePath()
{
    if (m_CachePath.empty())
        return true;
    const std::string temp = m_ArchivePath;
    std::vector<std::string> files(1, kCachedArchiveFilename);
    // Written into the temporary folder, so that it arrives together with the data in one move.
    // LoadCachedArchive accepts no folder without it.
    size_t infoSize = CachingManager::WriteInfoFile(temp, files);
    if (infoSize == 0)
    {
        std::string message = Format("Couldn't write cache header file when caching AssetBundle '%s'.", m_Name.c_str());
        SetResult(kAssetBundleLoadResultFailedCache, message.c_str());
        return false;
    }
    // Measured before the move, while GetDataFilePath still points into the temporary folder.
    uint64_t dataSize = GetFileLength(GetDataFilePath());

    Cache& cache = GetCachingManager().GetCurrentCache();
    // An empty name with true asks for the cache's own root and creates it if needed; the move
    // below needs it as a parent.
    if (cache.GetFolder(std::string(), true).empty())
    {
        std::string message = Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", temp.c_str(),
                                     m_Name.c_str());
        SetResult(kAssetBundleLoadResultFailedCache, message.c_str());
        return false;
    }
    const std::string destination = cache.GetFolder(m_CachePath, false);
    // The temporary "__lock" stays held through the move: while it is, nobody clearing the
    // temporary folder may delete the download.
    if (destination.empty() || !CachingManager::MoveTempFolder(temp, destination))
    {
        std::string message = Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                                     temp.c_str(), destination.c_str(), m_Name.c_str());
        SetResult(kAssetBundleLoadResultFailedCache, message.c_str());
        return false;
    }
    // In place now; the cache takes over the in-use mark with its own lock on the same file.
    CloseLockFile();
    cache.DidLoadAssetBundle(destination);
    cache.AddToCache(destination, (int64_t)(infoSize + dataSize));
    // From here on GetDataFilePath leads to the moved file, and the destructor or the bundle gives
    // back the mark taken on this folder.
    SetArchivePath(destination, true);
    return true;
}

// A miss returns false without a result code and so is no error; only a CRC mismatch stores one. A
// copy that cannot be opened is deleted unless this process has it in use, so that a later load
// does not meet it again.
bool AssetBundleLoadFromStreamAsyncOperation::LoadCachedArchive()
{
    if (m_CachePath.empty())
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string folder = cache.GetFolder(m_CachePath, false);
    std::vector<std::string> files;
    if (!folder.empty() && CachingManager::ReadInfoFile(folder, nullptr, &files))
    {
        // One time stamp goes to both the info file and the cache's own record, so the two agree.
        int32_t now = CachingManager::GenerateTimeStamp();
        CachingManager::WriteInfoFile(folder, files, now);
        cache.UpdateTimestamp(folder, now);
        // Already loaded by this process: that bundle holds the in-use mark, and this load (which
        // will find its files loaded) must not give it back when it fails.
        const bool alreadyInUse = cache.IsInUseByThisProcess(folder);
        if (InitializeAssetBundleStorage(AppendPathName(folder, kCachedArchiveFilename), 0) == 0)
        {
            if (!alreadyInUse)
            {
                // The mark and the path belong together: whoever ends up owning the path, this
                // operation or its bundle, gives the mark back.
                cache.DidLoadAssetBundle(folder);
                SetArchivePath(folder, true);
            }
            return true;
        }
        if (alreadyInUse)
            return false;
    }
    if (!folder.empty() && IsPathCreated(folder))
        DeleteFileOrDirectory(folder);
    return false;
}

// ---- memory ------------------------------------------------------------------------------------

AssetBundleLoadFromMemoryAsyncOperation::AssetBundleLoadFromMemoryAsyncOperation()
    : AssetBundleLoadFromStreamAsyncOperation("Memory")
{
    // FeedStream reads this flag when it creates the converter, so it has to be set before the
    // first bytes arrive.
    m_ThreadedConverter = true;
}

void AssetBundleLoadFromMemoryAsyncOperation::Execute(const void* bytes, size_t count)
{
    // The bytes are fed on the calling thread and only the finalising goes to a job. A failed feed
    // is integrated directly, so its error is still reported and the pipeline's reference given
    // up.
    if (FeedStream(bytes, count))
        ScheduleAssetBundleLoadJob(&FinalizeJob, this);
    else
        IntegrateWithPreloadManager();
}

void AssetBundleLoadFromMemoryAsyncOperation::FinalizeJob(void* self)
{
    // The raw pointer stays valid because the pipeline's reference is given up only by the
    // integration call at the end; after that call the operation may be gone.
    AssetBundleLoadFromMemoryAsyncOperation* operation = static_cast<AssetBundleLoadFromMemoryAsyncOperation*>(self);
    if (operation->GetResult() != kAssetBundleLoadResultCancelled)
        operation->FinalizeStream();
    operation->IntegrateWithPreloadManager();
}

void AssetBundleLoadFromMemoryAsyncOperation::ExecuteSynchronously(const void* bytes, size_t count)
{
    if (FeedStream(bytes, count))
        FinalizeStream();
    IntegrateImmediately();
}

// ---- cache -------------------------------------------------------------------------------------

AssetBundleLoadFromCacheAsyncOperation::AssetBundleLoadFromCacheAsyncOperation(const std::string& url)
    : AssetBundleLoadFromStreamAsyncOperation(url), m_URL(url)
{
    m_ThreadedConverter = true;
}

void AssetBundleLoadFromCacheAsyncOperation::SetCachePathFromURL()
{
    // Depends on both the URL and the version, so the version has to be set before either way of
    // executing.
    m_CachePath = Cache::URLToPath(m_URL, m_Version);
}

void AssetBundleLoadFromCacheAsyncOperation::Execute()
{
    SetCachePathFromURL();
    ScheduleAssetBundleLoadJob(&LoadJob, this);
}

void AssetBundleLoadFromCacheAsyncOperation::LoadJob(void* self)
{
    AssetBundleLoadFromCacheAsyncOperation* operation = static_cast<AssetBundleLoadFromCacheAsyncOperation*>(self);
    if (operation->GetResult() != kAssetBundleLoadResultCancelled)
        operation->LoadCachedArchive();
    operation->IntegrateWithPreloadManager();
}

void AssetBundleLoadFromCacheAsyncOperation::ExecuteSynchronously()
{
    SetCachePathFromURL();
    if (GetResult() != kAssetBundleLoadResultCancelled)
        LoadCachedArchive();
    IntegrateImmediately();
}

// ---- file --------------------------------------------------------------------------------------

AssetBundleLoadFromFileAsyncOperation::AssetBundleLoadFromFileAsyncOperation(const std::string& path)
    : AssetBundleLoadFromStreamAsyncOperation(path), m_FilePath(path), m_Offset(0)
{
}

void AssetBundleLoadFromFileAsyncOperation::Execute()
{
    ScheduleAssetBundleLoadJob(&LoadJob, this);
}

void AssetBundleLoadFromFileAsyncOperation::LoadJob(void* self)
{
    AssetBundleLoadFromFileAsyncOperation* operation = static_cast<AssetBundleLoadFromFileAsyncOperation*>(self);
    // Only 1 asks for a conversion. Any other value, and a cancelled load, goes straight to
    // integration.
    if (operation->GetResult() == kAssetBundleLoadResultCancelled || operation->LoadArchive() != 1)
    {
        operation->IntegrateWithPreloadManager();
        return;
    }
    // The pipeline's reference passes on to the second job, which makes the integration call in
    // place of this one.
    ScheduleAssetBundleLoadJob(&ConvertJob, self);
}

void AssetBundleLoadFromFileAsyncOperation::ConvertJob(void* self)
{
    AssetBundleLoadFromFileAsyncOperation* operation = static_cast<AssetBundleLoadFromFileAsyncOperation*>(self);
    if (operation->GetResult() != kAssetBundleLoadResultCancelled)
        operation->ConvertArchive();
    operation->IntegrateWithPreloadManager();
}

void AssetBundleLoadFromFileAsyncOperation::ExecuteSynchronously()
{
    if (LoadArchive() == 1)
        ConvertArchive();
    IntegrateImmediately();
}

// The return value only says whether the file could be opened; how the conversion went is found in
// the result code and m_ArchiveStorage.
bool AssetBundleLoadFromFileAsyncOperation::ConvertArchive()
{
    File file;
    if (!file.Open(m_FilePath, kFilePermissionRead))
        return false;
    const uint64_t fileSize = file.GetFileLength();
    // Never larger than the file. An empty file gives an empty buffer, so the loop finalises at
    // once, and without a converter that ends in the decompression failure code.
    std::vector<uint8_t> buffer((size_t)std::min<uint64_t>(kCachedArchiveChunkSize, fileSize));
    m_ThreadedConverter = false;
    // Reading starts at the bundle's offset within the file: with an offset of 200 and a first
    // read of 800 bytes, the next read starts at 1000.
    uint64_t position = m_Offset;
    for (;;)
    {
        uint64_t got = buffer.empty() ? 0 : file.Read(position, buffer.data(), buffer.size());
        if (got == 0)
        {
            FinalizeStream();
            break;
        }
        // The feed was refused or failed, so finalising is skipped; the destructor deletes a
        // converter that is left over.
        if (!FeedStream(buffer.data(), (size_t)got))
            break;
        position += got;
    }
    file.Close();
    return true;
}
