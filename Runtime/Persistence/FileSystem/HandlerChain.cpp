/*
 * Offers several file system handlers as one by passing each call to a list of members that it
 * stores but does not own. Calls that return bool mostly stop at the first member to answer true,
 * while size, date and type queries first pick the member that has the path and then take its
 * answer as final. Opening hands the entry over to the member that succeeds, so the stream calls
 * here are the answers for an entry with no open file. The list has no lock of its own.
 */
#include "Runtime/Persistence/FileSystem/HandlerChain.h"

HandlerChain::HandlerChain() : m_Handlers(kMemFile) {}

// The members are not deleted, so whoever pushed a handler still owns it and must keep it alive
// while it is in the list.
HandlerChain::~HandlerChain() {}

HandlerChain& HandlerChain::First(FileSystemHandler* handler)
{
    m_Handlers.clear();
    // Drops the earlier members, so First(a).Then(b) leaves exactly [a, b], and b is asked before
    // a.
    m_Handlers.push_back(handler);
    return *this;
}

HandlerChain& HandlerChain::Then(FileSystemHandler* handler)
{
    m_Handlers.push_back(handler);
    return *this;
}

void HandlerChain::PushHandler(FileSystemHandler* handler)
{
    m_Handlers.push_back(handler);
}

void HandlerChain::PopHandler(FileSystemHandler* handler)
{
    // Compacts in place and keeps the order: popping a from [a, b, a] moves b to index 0 and cuts
    // the list to one. Since kept never passes i, no unread member is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < m_Handlers.size(); ++i)
        if (m_Handlers[i] != handler)
            m_Handlers[kept++] = m_Handlers[i];
    m_Handlers.resize_uninitialized(kept);
}

void HandlerChain::ClearHandlers()
{
    m_Handlers.clear();
}

// Walks the members from the last pushed to the first; the first true answer wins.
#define CHAIN_FIRST_TRUE(call)                          \
    for (size_t i = m_Handlers.size(); i > 0; --i)      \
    {                                                   \
        FileSystemHandler* member = m_Handlers[i - 1];  \
        if (member->call)                               \
            return true;                                \
    }                                                   \
    return false

bool HandlerChain::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        // Each member sees the entry as the chain's until one of them opens it and takes it over.
        entry.handler = this;
        entry.fileHandler = this;
        if (m_Handlers[i - 1]->Open(entry, permission, behavior))
            return true;
    }
    // A member may bind the entry to itself before it fails, as LocalFileSystemPosix::Open does.
    // Binding it back keeps a failed open from leaving the entry with the last member asked.
    entry.handler = this;
    entry.fileHandler = this;
    return false;
}

// These stream calls find no open file, so they fail without touching the byte counts. Close
// succeeds because there is nothing to release.
bool HandlerChain::Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::Read(FileEntryData&, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::Write(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::Write(FileEntryData&, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::Close(FileEntryData&) { return true; }
bool HandlerChain::Seek(FileEntryData&, int64_t, FileOrigin) { return false; }
uint64_t HandlerChain::Position(const FileEntryData&) { return 0; }
bool HandlerChain::SetLength(FileEntryData&, uint64_t) { return false; }
bool HandlerChain::Touch(FileEntryData&) { return false; }
bool HandlerChain::MoveToTrash(FileEntryData& entry) { return Delete(entry, true); }

// Used where false or 0 is a real answer. If the top member has a file where a lower one has a
// folder of the same path, IsDir must say false; a first-true walk would go on and report the
// hidden folder.
FileSystemHandler* HandlerChain::FindExisting(const FileEntryData& entry)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
        if (m_Handlers[i - 1]->Exists(entry))
            return m_Handlers[i - 1];
    return nullptr;
}

uint64_t HandlerChain::Size(const FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr ? member->Size(entry) : 0;
}

bool HandlerChain::IsDir(const FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr && member->IsDir(entry);
}

bool HandlerChain::IsHidden(const FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr && member->IsHidden(entry);
}

bool HandlerChain::IsSymLink(const FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr && member->IsSymLink(entry);
}

DateTime HandlerChain::LastModified(const FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr ? member->LastModified(entry) : DateTime();
}

// One member that accepts every path, such as LocalFileSystemHandler, makes the whole chain accept
// every path.
bool HandlerChain::CanHandle(const char* path) { CHAIN_FIRST_TRUE(CanHandle(path)); }
bool HandlerChain::IsAbsoluteFilePath(const char* path) { CHAIN_FIRST_TRUE(IsAbsoluteFilePath(path)); }
bool HandlerChain::Exists(const FileEntryData& entry) { CHAIN_FIRST_TRUE(Exists(entry)); }
bool HandlerChain::Target(const FileEntryData& entry, FileSystemEntry& target) { CHAIN_FIRST_TRUE(Target(entry, target)); }
bool HandlerChain::Parent(const FileEntryData& entry, std::string& parentPath) { CHAIN_FIRST_TRUE(Parent(entry, parentPath)); }
bool HandlerChain::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) { CHAIN_FIRST_TRUE(SetFlags(entry, mask, flags)); }
bool HandlerChain::CreateAsFile(FileEntryData& entry) { CHAIN_FIRST_TRUE(CreateAsFile(entry)); }
bool HandlerChain::CreateAsDir(FileEntryData& entry) { CHAIN_FIRST_TRUE(CreateAsDir(entry)); }
// The walk ends at the first successful delete, so a file of the same path in an earlier member
// stays and becomes visible.
bool HandlerChain::Delete(FileEntryData& entry, bool recursive) { CHAIN_FIRST_TRUE(Delete(entry, recursive)); }
bool HandlerChain::IsLocked(const FileEntryData& entry) { CHAIN_FIRST_TRUE(IsLocked(entry)); }
bool HandlerChain::Lock(FileEntryData& entry, FileLockMode mode) { CHAIN_FIRST_TRUE(Lock(entry, mode)); }
// Both entries go to the same member, so a copy or move between two members is not put together
// here.
bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to) { CHAIN_FIRST_TRUE(Copy(from, to)); }
bool HandlerChain::AtomicMove(FileEntryData& from, FileEntryData& to) { CHAIN_FIRST_TRUE(AtomicMove(from, to)); }
bool HandlerChain::HasFastHash(const FileEntryData& entry, Hash128& hash) { CHAIN_FIRST_TRUE(HasFastHash(entry, hash)); }
bool HandlerChain::MakeLocal(FileEntryData& entry, bool force) { CHAIN_FIRST_TRUE(MakeLocal(entry, force)); }

const char* HandlerChain::Filename(const FileEntryData& entry)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        const char* name = m_Handlers[i - 1]->Filename(entry);
        if (name != nullptr)
            return name;
    }
    return nullptr;
}

std::string HandlerChain::ToAbsolute(const char* path)
{
    std::string input(path != nullptr ? path : "");
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        std::string result = m_Handlers[i - 1]->ToAbsolute(path);
        // An unchanged path counts as no answer and the walk goes on. If nobody changes it, the
        // input comes back, or an empty string for null.
        if (result != input)
            return result;
    }
    return input;
}

OstraGUID HandlerChain::GetAssetGUID(const FileEntryData& entry)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        OstraGUID guid = m_Handlers[i - 1]->GetAssetGUID(entry);
        if (guid.IsValid())
            return guid;
    }
    return OstraGUID();
}

bool HandlerChain::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** state,
                             FileEnumerationFlag flags)
{
    bool any = false;
    // The call stands left of the || so that it runs even when any is already true. Results add up
    // in out, later members first, and a path held by two members is not merged here.
    for (size_t i = m_Handlers.size(); i > 0; --i)
        any = m_Handlers[i - 1]->Enumerate(path, out, recursive, state, flags) || any;
    return any;
}

void HandlerChain::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

void HandlerChain::DestroyFileEntry(FileEntryData&) {}
