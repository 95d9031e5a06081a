#pragma once
// A web stream turns an asset bundle that is still downloading into a loadable bundle: the
// download hands it every received piece, a stream load operation converts the archive while
// the bytes arrive, and the player loop's per-frame update marks it ready once the last piece
// is in. Pieces arrive on the download's thread; everything else runs on the main thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"

class AssetBundleLoadFromStreamAsyncOperation;

// The last Release takes the stream out of the list and deletes it.
class OstraWebStream : public RefCounted
{
public:
    // Creates the stream load operation (with a cache path when useCache) and enters the stream
    // in the list of streams that get per-frame updates. The stream starts with one reference of
    // its own, dropped with the final piece.
    OstraWebStream(const std::string& url, const Hash128& version, uint32_t crc, bool useCache);

    // Keeps the download (whatever kind feeds the stream) alive for the stream's lifetime.
    void RetainDownload(RefCounted* download);

    // One piece of the body; `final` comes with the last piece.
    void FeedDownloadData(const uint8_t* bytes, size_t count, bool final);

    static void UpdateAllOstraWebStreams();
    void UpdateProgress();
    // Blocks until the last piece was fed, then updates at once.
    void WaitForThreadDecompression();
    void SetDecompressionPriority(ThreadPriority priority);

    bool IsReadyToPlay() const { return m_DownloadComplete && m_ReadyToPlay; }
    bool IsFinished() const { return m_Failed || IsReadyToPlay(); }
    bool CanSceneBeLoaded(int index) const { return IsReadyToPlay(); }
    bool IsCached() const { return m_Cached; }
    bool HasFailed() const { return m_Failed; }
    const std::string& GetError() const { return m_Error; }

    float GetProgressForScene(int index) const;
    float GetProgressUntilLoadable() const;
    // Not known in advance: all ones.
    uint32_t GetTotalBytesUntilLoadable() const { return 0xFFFFFFFFu; }
    uint64_t GetEstimatedDownloadSize() const;
    uint64_t GetBytesFed() const { return m_BytesFed; }

    // Finishes the load on the calling thread the first time and keeps the bundle's instance ID;
    // 0 after a failure.
    int GetAssetBundleInstanceId();

    // The list of streams still waiting for their per-frame update (created at start-up).
    static void StaticInitialize(void*);
    static void StaticDestroy(void*);
    static size_t GetLiveStreamCountForTests();

private:
    ~OstraWebStream() override;
    void DestroyWhenUnreferenced() override;

    void AddToList();
    void RemoveFromList(); // caller holds the stream lock

public:
    // Membership in the list of streams still waiting for their update; unlinked: both null.
    struct Link
    {
        Link* prev;
        Link* next;
        OstraWebStream* owner;
    };

private:
    Link m_Link;
    uint64_t m_BytesFed;
    // Set once from false to true by the feeding thread (ready: by the main thread) and read
    // without the lock; atomics order the error text before the failed flag.
    std::atomic<bool> m_ReadyToPlay;
    std::atomic<bool> m_DownloadComplete;
    std::atomic<bool> m_Failed;
    std::atomic<bool> m_Cached;
    // The stream's own reference is still held; given up once, by the final piece or shut-down.
    std::atomic<bool> m_HoldsOwnReference;
    std::string m_Error;
    Ref<RefCounted> m_Download;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation;
    int m_BundleInstanceID;
};

// The current stream of the process; null until set. Getting a null one says so on the console.
OstraWebStream* GetOstraWebStream();
void SetOstraWebStream(OstraWebStream* stream);

// Big-endian integers and NUL-terminated strings in byte buffers.
namespace OstraWebStream_Static
{
// False when fewer than 4 bytes remain; the cursor then stays.
bool ReadBigEndian(const uint8_t*& cursor, const uint8_t* end, uint32_t* value);
// False when no NUL occurs before `end`; the cursor then stays. `text` may be null.
bool ReadString(const uint8_t*& cursor, const uint8_t* end, std::string* text);
void WriteBigEndian(std::vector<uint8_t>& bytes, uint32_t value);
void WriteString(std::vector<uint8_t>& bytes, const std::string& text);
} // namespace OstraWebStream_Static
