#include "Runtime/Persistence/WebStream/OstraWebStream.h"

#include <unistd.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/Cache/CachingManager.h"

namespace
{
// The streams still waiting for their per-frame update: a circular list through a sentinel link.
struct OstraWebStreamList
{
    OstraWebStream::Link head;
    size_t count;
};

// Recursive: an update may release or unlink a stream while the walk holds the lock.
Mutex gStreamLock;
OstraWebStreamList* gStreamList = nullptr;
OstraWebStream* gCurrentWebStream = nullptr;

RegisterRuntimeInitializeAndCleanup sWebStreamRegistration(&OstraWebStream::StaticInitialize,
                                                           &OstraWebStream::StaticDestroy);
}

void OstraWebStream::StaticInitialize(void*)
{
    Mutex::AutoLock lock(gStreamLock);
    if (gStreamList != nullptr)
        return;
    OstraWebStreamList* list = OSTRA_NEW(OstraWebStreamList, kMemFile);
    list->head.prev = &list->head;
    list->head.next = &list->head;
    list->head.owner = nullptr;
    list->count = 0;
    gStreamList = list;
}

void OstraWebStream::StaticDestroy(void*)
{
    Mutex::AutoLock lock(gStreamLock);
    OstraWebStreamList* list = gStreamList;
    if (list == nullptr)
        return;
    // Each stream still listed is unlinked and gives up its own reference, if the final piece has
    // not already done so (a finished stream waiting for its update, or a failed one, is held by
    // others only). One that others still hold stays alive, unlisted. Unlinking first keeps the
    // walk safe when a release destroys a chain of objects (a stream's download may hold another
    // listed stream).
    while (list->head.next != &list->head)
    {
        OstraWebStream* stream = list->head.next->owner;
        stream->RemoveFromList();
        if (stream->m_HoldsOwnReference.exchange(false))
            stream->Release();
    }
    gStreamList = nullptr;
    OSTRA_DELETE(list, kMemFile);
}

size_t OstraWebStream::GetLiveStreamCountForTests()
{
    Mutex::AutoLock lock(gStreamLock);
    return gStreamList != nullptr ? gStreamList->count : 0;
}

OstraWebStream::OstraWebStream(const std::string& url, const Hash128& version, uint32_t crc, bool useCache)
    : m_BytesFed(0), m_ReadyToPlay(false),
      m_DownloadComplete(false), m_Failed(false), m_Cached(false), m_HoldsOwnReference(true),
      m_Operation(nullptr), m_BundleInstanceID(0)
{
    m_Link.prev = nullptr;
    m_Link.next = nullptr;
    m_Link.owner = this;
    m_Operation = new AssetBundleLoadFromStreamAsyncOperation(url);
    if (useCache)
        m_Operation->SetCachePath(Cache::URLToPath(url, version));
    m_Operation->SetExpectedCRC(crc);
    m_Operation->SetThreadedConverter(true);

    // The reference the stream starts with is its own, given up with the final piece.
    AddToList();
}

OstraWebStream::~OstraWebStream()
{
    if (m_Operation != nullptr)
    {
        // Never integrated: the creator's and the pipeline's references both go here.
        m_Operation->Release();
        m_Operation->Release();
        m_Operation = nullptr;
    }
    m_Download.Reset();
}

void OstraWebStream::AddToList()
{
    Mutex::AutoLock lock(gStreamLock);
    if (gStreamList == nullptr)
        return; // before start-up or after shut-down: nothing will update it
    Link* head = &gStreamList->head;
    m_Link.prev = head->prev;
    m_Link.next = head;
    head->prev->next = &m_Link;
    head->prev = &m_Link;
    ++gStreamList->count;
}

void OstraWebStream::RemoveFromList()
{
    if (m_Link.next == nullptr)
        return;
    m_Link.prev->next = m_Link.next;
    m_Link.next->prev = m_Link.prev;
    m_Link.prev = nullptr;
    m_Link.next = nullptr;
    if (gStreamList != nullptr)
        --gStreamList->count;
}

void OstraWebStream::DestroyWhenUnreferenced()
{
    {
        // A walk of the list may still be looking at this stream; it holds the lock while it does.
        Mutex::AutoLock lock(gStreamLock);
        RemoveFromList();
    }
    delete this;
}

void OstraWebStream::RetainDownload(RefCounted* download)
{
    m_Download.Reset(download);
}

void OstraWebStream::FeedDownloadData(const uint8_t* bytes, size_t count, bool final)
{
    if (m_Operation == nullptr)
        return;

    m_BytesFed += count;
    // A refused piece fails the stream for good; later pieces would only be refused again.
    if (!m_Failed.load())
    {
        if (!m_Operation->FeedStream(bytes, count))
        {
            m_Error = m_Operation->GetResultStr();
            m_Failed.store(true);
        }
    }

    if (!m_Failed.load() && final)
    {
        if (m_Operation->FinalizeStream())
        {
            m_Cached.store(!m_Operation->GetCachePath().empty());
        }
        else
        {
            m_Error = m_Operation->GetResultStr();
            m_Failed.store(true);
        }
    }

    if (final)
    {
        m_DownloadComplete.store(true);
        if (m_HoldsOwnReference.exchange(false))
            Release();
    }
}

void OstraWebStream::UpdateAllOstraWebStreams()
{
    Mutex::AutoLock lock(gStreamLock);
    if (gStreamList == nullptr)
        return;
    Link* head = &gStreamList->head;
    for (Link* link = head->next; link != head;)
    {
        Link* next = link->next;
        link->owner->UpdateProgress();
        link = next;
    }
}

void OstraWebStream::UpdateProgress()
{
    if (m_Failed.load() || m_Operation == nullptr || !m_DownloadComplete.load())
        return;
    m_ReadyToPlay.store(true);
    Mutex::AutoLock lock(gStreamLock);
    RemoveFromList();
}

void OstraWebStream::WaitForThreadDecompression()
{
    while (!m_DownloadComplete.load())
        usleep(1000);
    UpdateProgress();
}

void OstraWebStream::SetDecompressionPriority(ThreadPriority priority)
{
    if (m_Operation != nullptr)
        m_Operation->SetPriority(priority);
}

float OstraWebStream::GetProgressForScene(int index) const
{
    return GetProgressUntilLoadable();
}

float OstraWebStream::GetProgressUntilLoadable() const
{
    if (m_Operation != nullptr)
        return m_Operation->GetProgress();
    return m_DownloadComplete.load() ? 1.0f : 0.0f;
}

uint64_t OstraWebStream::GetEstimatedDownloadSize() const
{
    return m_Operation != nullptr ? m_Operation->GetExpectedStreamSize() : 0;
}

int OstraWebStream::GetAssetBundleInstanceId()
{
    if (m_BundleInstanceID != 0 || m_Failed.load())
        return m_BundleInstanceID;
    // Before the last piece the feeding thread still works on the operation.
    if (m_Operation == nullptr || !m_DownloadComplete.load())
        return m_BundleInstanceID;

    AssetBundleLoadFromStreamAsyncOperation* operation = m_Operation;
    m_Operation = nullptr;
    // Gives up the pipeline's reference; the creator's goes below.
    operation->IntegrateImmediately();
    m_BundleInstanceID = operation->GetAssetBundleInstanceID();
    operation->Release();
    return m_BundleInstanceID;
}

OstraWebStream* GetOstraWebStream()
{
    if (gCurrentWebStream == nullptr)
        printf_console("Web Stream is Null\n");
    return gCurrentWebStream;
}

void SetOstraWebStream(OstraWebStream* stream)
{
    gCurrentWebStream = stream;
}

namespace OstraWebStream_Static
{
bool ReadBigEndian(const uint8_t*& cursor, const uint8_t* end, uint32_t* value)
{
    if (cursor > end || end - cursor < 4)
        return false;
    *value = ((uint32_t)cursor[0] << 24) | ((uint32_t)cursor[1] << 16) | ((uint32_t)cursor[2] << 8) |
             (uint32_t)cursor[3];
    cursor += 4;
    return true;
}

bool ReadString(const uint8_t*& cursor, const uint8_t* end, std::string* text)
{
    for (const uint8_t* p = cursor; p < end; ++p)
    {
        if (*p == 0)
        {
            if (text != nullptr)
                text->assign(reinterpret_cast<const char*>(cursor), (size_t)(p - cursor));
            cursor = p + 1;
            return true;
        }
    }
    return false;
}

void WriteBigEndian(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back((uint8_t)(value >> 24));
    bytes.push_back((uint8_t)(value >> 16));
    bytes.push_back((uint8_t)(value >> 8));
    bytes.push_back((uint8_t)value);
}

void WriteString(std::vector<uint8_t>& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}
} // namespace OstraWebStream_Static
