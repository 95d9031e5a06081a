#pragma once
// A session container: the events of one part of a session, the session header and the group they
// share, stored on disk as one session folder under the archive root:
//   name  "<data identifier>.<8 hex digits of the header's hash>"
//   "e"   one line per event, "(<flags>)<data>" when the flags are set, else "<data>"
//   "s"   the session header text, "g" the group text (only when there is a group)
//   "d"   empty marker: sent, its deletion is pending
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"

namespace OstraEngine
{
namespace CloudWebService
{
class CloudEventInfo;
class SessionEventManager;

// A JSON text kept as it is, the whole content of one file.
struct SessionHeader
{
    OstraStr m_Text;
    bool IsEmpty() const { return m_Text.empty(); }
};

class SessionEventQueue
{
public:
    SessionEventQueue() : m_FlushCount(0) {}
    ~SessionEventQueue() { PurgeAll(); }
    // Takes a reference.
    void Add(CloudEventInfo* event);
    // Releases the first n events (at most all); answers how many went.
    size_t Purge(size_t n);
    size_t PurgeAll() { return Purge(m_Events.size()); }
    size_t Count() const { return m_Events.size(); }
    uint32_t FlushCount() const { return m_FlushCount; }
    CloudEventInfo* At(size_t i) const { return m_Events[i]; }

private:
    SessionEventQueue(const SessionEventQueue&) = delete;
    SessionEventQueue& operator=(const SessionEventQueue&) = delete;
    std::vector<CloudEventInfo*> m_Events;
    uint32_t m_FlushCount; // queued events with the flush flag
};

// What one data block holds.
struct DataBlockCounts
{
    uint32_t events = 0;      // events written into the block
    uint32_t flushEvents = 0; // of those, the ones with the flush flag
};

class SessionContainer
{
public:
    SessionContainer();
    ~SessionContainer();

    void SetArchiveRoot(const OstraStr& root) { m_ArchiveRoot = root; }
    const OstraStr& GetArchiveRoot() const { return m_ArchiveRoot; }
    void SetOwner(SessionEventManager* owner) { m_Owner = owner; }
    void SetIndex(uint16_t index) { m_ContainerIndex = index; }
    uint16_t GetIndex() const { return m_ContainerIndex; }

    // Queues the event (taking a reference); the first one fixes the data identifier.
    void AddEvent(CloudEventInfo* event);
    void PurgeAllEvents();
    void PurgeEvents(size_t n);
    size_t GetEventCount() const { return m_Queue.Count(); }
    const SessionEventQueue& GetQueue() const { return m_Queue; }

    // Stores the container in its folder (named on the first store); true when "e" or "s" was written.
    bool Archive();
    // Reads the folder back; "e" only with a buffer, in pieces of at most bufferSize bytes.
    bool Restore(const OstraStr& folderName, char* buffer, size_t bufferSize);
    void ResetData();
    // Deletes root/folderName with everything in it; on failure the delete diagnostics say why.
    bool DeleteArchive(const OstraStr& folderName);
    bool IsDispatched(const OstraStr& folderName) const;
    bool MarkAsDispatched(const OstraStr& folderName) const;
    int64_t GetLastModifiedSecondsSinceEpoch(const OstraStr& name) const;

    static uint64_t ConvertToFolderTime(uint32_t time, uint16_t counter);
    static void ConvertFromFolderTime(uint64_t identifier, uint32_t& time, uint32_t& counter);
    // The text's leading decimal digits are the identifier (0 without any).
    static uint64_t ConvertFromFolderTime(const char* text, uint32_t& time, uint32_t& counter);
    // "%llu.%08x" of the identifier and the first word of the header's hash.
    static OstraStr MakeFolderName(uint64_t identifier, const OstraStr& sessionHeader);

    // Newline-delimited JSON of the first n events, the header first when there is one.
    DataBlockCounts GetJsonDataBlock(size_t n, const OstraStr& headerKey, OstraStr& block) const;
    // One object: the header member (when there is one) and the events array.
    DataBlockCounts GetJsonArrayDataBlock(size_t n, const OstraStr& headerKey, const OstraStr& eventsKey,
                                          OstraStr& block) const;
    // One "delete_failed" error event about this folder and its two files.
    DataBlockCounts GetDeleteErrorJsonDataBlock(const OstraStr& headerKey, const OstraStr& eventsKey,
                                                OstraStr& block) const;

    OstraStr m_FolderName;
    SessionHeader m_GroupData;
    SessionHeader m_SessionHeader;
    bool m_InUse;
    bool m_Dirty;
    bool m_HeldByDispatcher;
    bool m_TimerStarted;
    bool m_TimerExpired;
    uint64_t m_DataIdentifier;
    uint32_t m_FirstAddTime;
    uint16_t m_FirstAddCounter;
    // Delete diagnostics of the last DeleteArchive.
    uint8_t m_FolderLocked;
    uint8_t m_EventFileDeleteResult;
    uint8_t m_EventFileLocked;
    uint8_t m_HeaderFileDeleteResult;
    uint8_t m_HeaderFileLocked;

    // Taken and advanced by every container's first event; wraps at 65536.
    static std::atomic<uint16_t> m_FolderCounter;

private:
    SessionContainer(const SessionContainer&) = delete;
    SessionContainer& operator=(const SessionContainer&) = delete;

    void SetFirstAdd();
    std::string FolderPath(const OstraStr& folderName) const;
    void AppendHeaderMember(const OstraStr& headerKey, OstraStr& block) const;
    // "{", the header member when there is a header, and the events key.
    void BeginEventsObject(const OstraStr& headerKey, const OstraStr& eventsKey, OstraStr& block) const;
    // The data of the first n events (empty ones skipped), each after a comma or before a newline.
    void AppendEventData(size_t n, bool commaSeparated, OstraStr& block, DataBlockCounts& counts) const;
    void ClearDeleteDiagnostics();

    OstraStr m_ArchiveRoot;
    SessionEventManager* m_Owner;
    SessionEventQueue m_Queue;
    uint16_t m_ContainerIndex;
};

// Appends text as a JSON string, quotes included: quotation marks, backslashes and control
// characters are escaped, every other byte is kept.
void AppendJsonString(OstraStr& out, const char* text, size_t length);
inline void AppendJsonString(OstraStr& out, const OstraStr& text) { AppendJsonString(out, text.data(), text.size()); }
} // namespace CloudWebService
} // namespace OstraEngine
