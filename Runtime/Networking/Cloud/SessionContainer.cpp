#include "Runtime/Networking/Cloud/SessionContainer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/SpookyV2.h"
#include "Runtime/Networking/Cloud/CloudClock.h"
#include "Runtime/Networking/Cloud/CloudEventInfo.h"
#include "Runtime/Networking/Cloud/CloudFiles.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

namespace OstraEngine
{
namespace CloudWebService
{
std::atomic<uint16_t> SessionContainer::m_FolderCounter(0);

namespace
{
const char kEventFile[] = "e";
const char kHeaderFile[] = "s";
const char kGroupFile[] = "g";
const char kDispatchedFile[] = "d";

// "(<digits>)" at the start of the line: the flags, and where the data begins. Only decimal digits
// that fit 32 bits count, so "( 1)", "(-1)" or an overflowing number keep the whole line as data.
bool ParseFlagsPrefix(const char* line, size_t length, uint32_t& flags, size_t& dataStart)
{
    if (length < 3 || line[0] != '(')
        return false;
    uint64_t value = 0;
    size_t i = 1;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i)
    {
        value = value * 10 + static_cast<uint64_t>(line[i] - '0');
        if (value > 0xFFFFFFFFull)
            return false;
    }
    if (i == 1 || i >= length || line[i] != ')')
        return false;
    flags = static_cast<uint32_t>(value);
    dataStart = i + 1;
    return true;
}

// One event is one line: a line feed inside the data (whitespace between JSON tokens, as JSON
// strings cannot hold one) becomes a space, which reads the same.
void AppendSingleLine(OstraStr& out, const OstraStr& data)
{
    const size_t start = out.size();
    out.append(data);
    for (size_t i = start; i < out.size(); ++i)
        if (out[i] == '\n')
            out[i] = ' ';
}

bool DeleteArchivedFile(const std::string& path, uint8_t& result, uint8_t& locked)
{
    DeleteFileOrDirectoryIfExists(path, false);
    if (!CloudEntryExists(path))
    {
        result = 1;
        return true;
    }
    FileSystemEntry entry(path);
    locked = entry.IsLocked() ? 1 : 0;
    // A file some handlers keep busy lets go once it was written to: touch its first byte.
    FileAccessor file;
    if (file.Open(path.c_str(), kFilePermissionReadWrite))
    {
        const char newline = '\n';
        uint64_t written = 0;
        file.Write(0, 1, &newline, &written);
        file.Close();
    }
    DeleteFileOrDirectoryIfExists(path, false);
    result = CloudEntryExists(path) ? 0 : 1;
    return result != 0;
}
} // namespace

void AppendJsonString(OstraStr& out, const char* text, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c)
        {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            if (c < 0x20)
            {
                const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                out.append(escape, 6);
            }
            else
                out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}

void SessionEventQueue::Add(CloudEventInfo* event)
{
    event->Retain();
    m_Events.push_back(event);
    if (event->m_Flags & CloudEventInfo::kFlushContainer)
        ++m_FlushCount;
}

size_t SessionEventQueue::Purge(size_t n)
{
    if (n > m_Events.size())
        n = m_Events.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (m_Events[i]->m_Flags & CloudEventInfo::kFlushContainer)
            --m_FlushCount;
        m_Events[i]->Release();
    }
    m_Events.erase(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

SessionContainer::SessionContainer() : m_Owner(nullptr), m_ContainerIndex(0)
{
    ResetData();
}

SessionContainer::~SessionContainer() {}

void SessionContainer::SetFirstAdd()
{
    m_FirstAddTime = static_cast<uint32_t>(GetSecondsSinceEpoch());
    m_FirstAddCounter = m_FolderCounter.fetch_add(1);
    m_DataIdentifier = ConvertToFolderTime(m_FirstAddTime, m_FirstAddCounter);
}

void SessionContainer::AddEvent(CloudEventInfo* event)
{
    if (event == nullptr)
        return;
    m_Queue.Add(event);
    if (m_Queue.Count() == 1 && m_DataIdentifier == 0)
        SetFirstAdd();
    m_Dirty = true;
}

void SessionContainer::PurgeAllEvents()
{
    if (m_Queue.PurgeAll() > 0)
        m_Dirty = true;
}

void SessionContainer::PurgeEvents(size_t n)
{
    if (m_Queue.Purge(n) > 0)
        m_Dirty = true;
}

std::string SessionContainer::FolderPath(const OstraStr& folderName) const
{
    std::string path(m_ArchiveRoot.data(), m_ArchiveRoot.size());
    path.append("/");
    path.append(folderName.data(), folderName.size());
    return path;
}

uint64_t SessionContainer::ConvertToFolderTime(uint32_t time, uint16_t counter)
{
    return static_cast<uint64_t>(time) * 100000ull + counter;
}

void SessionContainer::ConvertFromFolderTime(uint64_t identifier, uint32_t& time, uint32_t& counter)
{
    time = static_cast<uint32_t>(identifier / 100000ull);
    counter = static_cast<uint32_t>(identifier % 100000ull);
}

uint64_t SessionContainer::ConvertFromFolderTime(const char* text, uint32_t& time, uint32_t& counter)
{
    uint64_t identifier = 0;
    for (const char* c = text; c != nullptr && *c >= '0' && *c <= '9'; ++c)
    {
        const uint64_t next = identifier * 10 + static_cast<uint64_t>(*c - '0');
        if (next / 10 != identifier)
            break; // more digits than 64 bits hold: keep what fits
        identifier = next;
    }
    ConvertFromFolderTime(identifier, time, counter);
    return identifier;
}

OstraStr SessionContainer::MakeFolderName(uint64_t identifier, const OstraStr& sessionHeader)
{
    uint64_t hash1 = 0x12345678, hash2 = 0x12345678;
    SpookyHash::Hash128(sessionHeader.data(), sessionHeader.size(), &hash1, &hash2);
    char name[48];
    snprintf(name, sizeof(name), "%" PRIu64 ".%08x", identifier, static_cast<unsigned>(hash1 & 0xFFFFFFFFu));
    return OstraStr(name);
}

bool SessionContainer::Archive()
{
    if (m_FolderName.empty())
    {
        if (m_DataIdentifier == 0)
            SetFirstAdd();
        m_FolderName = MakeFolderName(m_DataIdentifier, m_SessionHeader.m_Text);
    }
    const std::string folder = FolderPath(m_FolderName);
    if (!CreateAsDirectoryIfNotExists(folder, false))
        return false;

    OstraStr lines;
    size_t written = 0;
    for (size_t i = 0; i < m_Queue.Count(); ++i)
    {
        const CloudEventInfo& event = *m_Queue.At(i);
        if (event.m_Flags != 0)
        {
            char prefix[16];
            snprintf(prefix, sizeof(prefix), "(%u)", static_cast<unsigned>(event.m_Flags));
            lines.append(prefix);
        }
        AppendSingleLine(lines, event.m_EventData);
        lines.push_back('\n');
        ++written;
    }
    const bool wroteEvents = WriteCloudFile(folder + "/" + kEventFile, lines.data(), lines.size()) && written > 0;
    const bool wroteHeader =
        WriteCloudFile(folder + "/" + kHeaderFile, m_SessionHeader.m_Text.data(), m_SessionHeader.m_Text.size());
    if (!m_GroupData.IsEmpty())
        WriteCloudFile(folder + "/" + kGroupFile, m_GroupData.m_Text.data(), m_GroupData.m_Text.size());
    const bool ok = wroteEvents || wroteHeader;
    if (ok)
        m_Dirty = false;
    return ok;
}

bool SessionContainer::Restore(const OstraStr& folderName, char* buffer, size_t bufferSize)
{
    uint32_t time = 0, counter = 0;
    m_DataIdentifier = ConvertFromFolderTime(folderName.c_str(), time, counter);
    m_FirstAddTime = time;
    m_FirstAddCounter = static_cast<uint16_t>(counter);
    m_FolderName = folderName;
    const std::string folder = FolderPath(folderName);

    bool readEvents = false;
    if (buffer != nullptr && bufferSize > 0 && FileSystemIsMounted())
    {
        PurgeAllEvents();
        FileAccessor file;
        if (file.Open((folder + "/" + kEventFile).c_str(), kFilePermissionRead))
        {
            readEvents = true;
            OstraStr carry; // the start of a line that the previous piece did not finish
            for (;;)
            {
                uint64_t got = 0;
                if (!file.Read(bufferSize, buffer, &got) || got == 0)
                {
                    readEvents = file.LastError() == kFileSystemErrorNone;
                    break;
                }
                const char* piece = buffer;
                size_t left = static_cast<size_t>(got);
                while (left > 0)
                {
                    const char* end = static_cast<const char*>(memchr(piece, '\n', left));
                    if (end == nullptr)
                    {
                        carry.append(piece, left);
                        break;
                    }
                    const size_t length = static_cast<size_t>(end - piece);
                    const char* line = piece;
                    size_t lineLength = length;
                    if (!carry.empty())
                    {
                        carry.append(piece, length);
                        line = carry.data();
                        lineLength = carry.size();
                    }
                    if (lineLength > 0)
                    {
                        uint32_t flags = 0;
                        size_t dataStart = 0;
                        if (!ParseFlagsPrefix(line, lineLength, flags, dataStart))
                        {
                            flags = 0;
                            dataStart = 0;
                        }
                        CloudEventInfo* event = CloudEventInfo::Create(OstraStr(), OstraStr(), flags);
                        event->m_EventData.assign(line + dataStart, lineLength - dataStart);
                        m_Queue.Add(event);
                        event->Release();
                    }
                    carry.clear();
                    piece = end + 1;
                    left -= length + 1;
                }
            }
            file.Close();
        }
    }
    const bool readHeader = ReadCloudFile(folder + "/" + kHeaderFile, m_SessionHeader.m_Text);
    ReadCloudFile(folder + "/" + kGroupFile, m_GroupData.m_Text);
    const bool ok = readEvents || readHeader;
    if (ok)
        m_Dirty = false;
    return ok;
}

void SessionContainer::ResetData()
{
    m_FolderName.clear();
    m_GroupData.m_Text.clear();
    m_SessionHeader.m_Text.clear();
    m_Queue.PurgeAll();
    m_InUse = false;
    m_Dirty = false;
    m_HeldByDispatcher = false;
    m_TimerStarted = false;
    m_TimerExpired = false;
    m_DataIdentifier = 0;
    m_FirstAddTime = 0;
    m_FirstAddCounter = 0;
    ClearDeleteDiagnostics();
}

void SessionContainer::ClearDeleteDiagnostics()
{
    m_FolderLocked = 0;
    m_EventFileDeleteResult = 0;
    m_EventFileLocked = 0;
    m_HeaderFileDeleteResult = 0;
    m_HeaderFileLocked = 0;
}

bool SessionContainer::DeleteArchive(const OstraStr& folderName)
{
    ClearDeleteDiagnostics();
    // Without a name the path would be the archive root itself.
    if (folderName.empty() || folderName == OstraStr(".") || folderName == OstraStr("..") ||
        folderName.find('/') != OstraStr::npos)
        return true;
    const std::string folder = FolderPath(folderName);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        DeleteFileOrDirectoryIfExists(folder, true);
        if (!CloudEntryExists(folder))
            return true;
    }
    {
        FileSystemEntry entry(folder);
        m_FolderLocked = entry.IsLocked() ? 1 : 0;
    }
    DeleteArchivedFile(folder + "/" + kEventFile, m_EventFileDeleteResult, m_EventFileLocked);
    DeleteArchivedFile(folder + "/" + kHeaderFile, m_HeaderFileDeleteResult, m_HeaderFileLocked);
    DeleteFileOrDirectoryIfExists(folder, true);
    return !CloudEntryExists(folder);
}

bool SessionContainer::IsDispatched(const OstraStr& folderName) const
{
    return CloudEntryExists(FolderPath(folderName) + "/" + kDispatchedFile);
}

bool SessionContainer::MarkAsDispatched(const OstraStr& folderName) const
{
    return WriteCloudFile(FolderPath(folderName) + "/" + kDispatchedFile, "", 0);
}

int64_t SessionContainer::GetLastModifiedSecondsSinceEpoch(const OstraStr& name) const
{
    if (!FileSystemIsMounted())
        return 0;
    FileSystemEntry entry(FolderPath(name));
    return entry.LastModified().GetSecondsSinceEpoch();
}

void SessionContainer::AppendEventData(size_t n, bool commaSeparated, OstraStr& block, DataBlockCounts& counts) const
{
    if (n > m_Queue.Count())
        n = m_Queue.Count();
    for (size_t i = 0; i < n; ++i)
    {
        const CloudEventInfo& event = *m_Queue.At(i);
        if (event.m_EventData.empty())
            continue;
        if (commaSeparated && counts.events > 0)
            block.push_back(',');
        if (commaSeparated)
            block.append(event.m_EventData);
        else
        {
            AppendSingleLine(block, event.m_EventData);
            block.push_back('\n');
        }
        ++counts.events;
        if (event.m_Flags & CloudEventInfo::kFlushContainer)
            ++counts.flushEvents;
    }
}

void SessionContainer::AppendHeaderMember(const OstraStr& headerKey, OstraStr& block) const
{
    AppendJsonString(block, headerKey);
    block.push_back(':');
    block.append(m_SessionHeader.m_Text);
}

void SessionContainer::BeginEventsObject(const OstraStr& headerKey, const OstraStr& eventsKey, OstraStr& block) const
{
    block.clear();
    block.push_back('{');
    if (!m_SessionHeader.IsEmpty())
    {
        AppendHeaderMember(headerKey, block);
        block.push_back(',');
    }
    AppendJsonString(block, eventsKey);
}

DataBlockCounts SessionContainer::GetJsonDataBlock(size_t n, const OstraStr& headerKey, OstraStr& block) const
{
    DataBlockCounts counts;
    block.clear();
    if (!m_SessionHeader.IsEmpty())
    {
        block.push_back('{');
        AppendHeaderMember(headerKey, block);
        block.append("}\n");
    }
    AppendEventData(n, false, block, counts);
    return counts;
}

DataBlockCounts SessionContainer::GetJsonArrayDataBlock(size_t n, const OstraStr& headerKey, const OstraStr& eventsKey,
                                                        OstraStr& block) const
{
    DataBlockCounts counts;
    BeginEventsObject(headerKey, eventsKey, block);
    block.append(":[");
    AppendEventData(n, true, block, counts);
    block.append("]}");
    return counts;
}

DataBlockCounts SessionContainer::GetDeleteErrorJsonDataBlock(const OstraStr& headerKey, const OstraStr& eventsKey,
                                                              OstraStr& block) const
{
    BeginEventsObject(headerKey, eventsKey, block);
    block.append(":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":");
    AppendJsonString(block, m_ArchiveRoot);
    block.append(",\"folder\":");
    AppendJsonString(block, m_FolderName);
    char files[160];
    snprintf(files, sizeof(files),
             ",\"files\":[{\"name\":\"e\",\"result\":%u,\"locked\":%u},{\"name\":\"s\",\"result\":%u,\"locked\":%u}]}}]}",
             static_cast<unsigned>(m_EventFileDeleteResult), static_cast<unsigned>(m_EventFileLocked),
             static_cast<unsigned>(m_HeaderFileDeleteResult), static_cast<unsigned>(m_HeaderFileLocked));
    block.append(files);
    DataBlockCounts counts;
    counts.events = 1;
    return counts;
}
} // namespace CloudWebService
} // namespace OstraEngine
