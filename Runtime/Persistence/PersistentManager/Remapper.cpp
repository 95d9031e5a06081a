#include "Runtime/Persistence/PersistentManager/Remapper.h"

#include <limits.h>
#include <string.h>

#include <algorithm>

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
// 48 bytes holds a map node on 32-bit targets; 64-bit nodes are larger, so the block grows with
// the pointer size.
size_t RemapperBlockSize()
{
    size_t entry = sizeof(Remapper::ForwardEntry) > sizeof(Remapper::ReverseEntry) ? sizeof(Remapper::ForwardEntry)
                                                                                    : sizeof(Remapper::ReverseEntry);
    size_t node = (4 * sizeof(void*) + entry + 7) & ~(size_t)7;
    return node > 48 ? node : 48;
}
} // namespace

Remapper::Remapper()
    : m_Pool(false, "Remapper pool", (int)RemapperBlockSize(), 16 * 1024, kMemSerialization),
      m_SerializedObjectToInstanceID(std::less<SerializedObjectIdentifier>(), RemapperPoolAllocator<ForwardEntry>(&m_Pool)),
      m_HighestMemoryID(0), m_ActivePreallocatedIDStart(0), m_ActivePreallocatedIDEnd(0), m_PreallocatedFileIndex(-1),
      m_PreallocatedLargest(-1), m_DenseFiles(nullptr), m_DenseFileCount(0), m_Sparse(nullptr), m_SparseMask(0),
      m_SparseCount(0), m_ReversePages(nullptr), m_ReversePageCount(0), m_ReversePageCapacity(0),
      m_IndexIncomplete(false), m_MappingGeneration(0)
{
}

Remapper::~Remapper()
{
    // The nodes live in the pool: empty the map before the pool goes.
    Clear();
    if (m_DenseFiles != nullptr)
        OSTRA_FREE(kMemSerialization, m_DenseFiles);
    if (m_Sparse != nullptr)
        OSTRA_FREE(kMemSerialization, m_Sparse);
    if (m_ReversePages != nullptr)
        OSTRA_FREE(kMemSerialization, m_ReversePages);
}

namespace
{
void* RemapperIndexAllocate(size_t bytes)
{
    return malloc_internal(bytes, 16, kMemSerialization, kAllocNullOnFailure, "", __LINE__);
}

// Mapped IDs are positive and even; anything else is never in the reverse pages (and an odd ID
// would otherwise share a page entry with its even neighbour).
inline bool IsIndexableID(int instanceID)
{
    return instanceID > 0 && (instanceID & 1) == 0;
}

inline uint32_t ReversePageNumber(int instanceID)
{
    return ((uint32_t)instanceID >> 1) >> 10;
}

inline size_t ReversePageOffset(int instanceID)
{
    return ((uint32_t)instanceID >> 1) & 1023u;
}
} // namespace

size_t Remapper::SparseSlot(int32_t fileIndex, int64_t localIdentifier) const
{
    uint64_t key = (uint64_t)localIdentifier * 0x9E3779B97F4A7C15ull + (uint64_t)(uint32_t)fileIndex * 0xC2B2AE3D27D4EB4Full;
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return (size_t)key & m_SparseMask;
}

bool Remapper::SparseGrow()
{
    const size_t capacity = m_Sparse == nullptr ? 64 : (m_SparseMask + 1) * 2;
    SparseEntry* slots = static_cast<SparseEntry*>(RemapperIndexAllocate(capacity * sizeof(SparseEntry)));
    if (slots == nullptr)
        return false;
    for (size_t i = 0; i < capacity; ++i)
        slots[i] = {-1, 0, 0};
    SparseEntry* old = m_Sparse;
    const size_t oldCapacity = old != nullptr ? m_SparseMask + 1 : 0;
    m_Sparse = slots;
    m_SparseMask = capacity - 1;
    for (size_t i = 0; i < oldCapacity; ++i)
    {
        if (old[i].serializedFileIndex == -1)
            continue;
        size_t slot = SparseSlot(old[i].serializedFileIndex, old[i].localIdentifierInFile);
        while (m_Sparse[slot].serializedFileIndex != -1)
            slot = (slot + 1) & m_SparseMask;
        m_Sparse[slot] = old[i];
    }
    if (old != nullptr)
        OSTRA_FREE(kMemSerialization, old);
    return true;
}

bool Remapper::SparseInsert(const SparseEntry& entry)
{
    if ((m_Sparse == nullptr || (m_SparseCount + 1) * 2 > m_SparseMask + 1) && !SparseGrow())
        return false;
    size_t slot = SparseSlot(entry.serializedFileIndex, entry.localIdentifierInFile);
    while (m_Sparse[slot].serializedFileIndex != -1)
        slot = (slot + 1) & m_SparseMask;
    m_Sparse[slot] = entry;
    ++m_SparseCount;
    return true;
}

void Remapper::SparseErase(const SerializedObjectIdentifier& identifier)
{
    if (m_SparseCount == 0)
        return;
    const size_t mask = m_SparseMask;
    size_t slot = SparseSlot(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    for (;; slot = (slot + 1) & mask)
    {
        const SparseEntry& entry = m_Sparse[slot];
        if (entry.serializedFileIndex == -1)
            return;
        if (entry.serializedFileIndex == identifier.serializedFileIndex &&
            entry.localIdentifierInFile == identifier.localIdentifierInFile)
            break;
    }
    m_Sparse[slot] = {-1, 0, 0};
    --m_SparseCount;
    // Shift later members of the probe run back so that no look-up stops early at the hole.
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; m_Sparse[next].serializedFileIndex != -1; next = (next + 1) & mask)
    {
        const size_t home = SparseSlot(m_Sparse[next].serializedFileIndex, m_Sparse[next].localIdentifierInFile);
        const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable)
        {
            m_Sparse[hole] = m_Sparse[next];
            m_Sparse[next] = {-1, 0, 0};
            hole = next;
        }
    }
}

int32_t Remapper::FindIndexed(const SerializedObjectIdentifier& identifier) const
{
    const int32_t fileIndex = identifier.serializedFileIndex;
    const int64_t local = identifier.localIdentifierInFile;
    if (fileIndex >= 0 && (size_t)fileIndex < m_DenseFileCount && local >= 0 &&
        (uint64_t)local < (uint64_t)m_DenseFiles[fileIndex].size)
    {
        const int32_t id = m_DenseFiles[fileIndex].ids[(size_t)local];
        if (id != 0)
            return id;
    }
    if (m_SparseCount == 0)
        return 0;
    for (size_t slot = SparseSlot(fileIndex, local);; slot = (slot + 1) & m_SparseMask)
    {
        const SparseEntry& entry = m_Sparse[slot];
        if (entry.serializedFileIndex == -1)
            return 0;
        if (entry.serializedFileIndex == fileIndex && entry.localIdentifierInFile == local)
            return entry.instanceID;
    }
}

size_t Remapper::FindReversePageIndex(int instanceID) const
{
    const uint32_t number = ReversePageNumber(instanceID);
    size_t low = 0;
    size_t high = m_ReversePageCount;
    // New IDs are the highest: the last page is the usual answer.
    if (high != 0 && m_ReversePages[high - 1].number == number)
        return high - 1;
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (m_ReversePages[middle].number < number)
            low = middle + 1;
        else
            high = middle;
    }
    return low < m_ReversePageCount && m_ReversePages[low].number == number ? low : ~(size_t)0;
}

const Remapper::ReversePage* Remapper::FindReversePage(int instanceID) const
{
    const size_t index = FindReversePageIndex(instanceID);
    return index != ~(size_t)0 ? m_ReversePages[index].page : nullptr;
}

bool Remapper::AddToIndexes(const SerializedObjectIdentifier& identifier, int instanceID)
{
    const int32_t fileIndex = identifier.serializedFileIndex;
    const int64_t local = identifier.localIdentifierInFile;

    // Reverse: the page of the ID, made on demand.
    ReversePage* page = const_cast<ReversePage*>(FindReversePage(instanceID));
    if (page == nullptr)
    {
        const uint32_t number = ReversePageNumber(instanceID);
        if (m_ReversePageCount == m_ReversePageCapacity)
        {
            const size_t capacity = m_ReversePageCapacity == 0 ? 16 : m_ReversePageCapacity * 2;
            ReversePageRef* pages = static_cast<ReversePageRef*>(RemapperIndexAllocate(capacity * sizeof(ReversePageRef)));
            if (pages == nullptr)
                return false;
            if (m_ReversePages != nullptr)
            {
                memcpy(pages, m_ReversePages, m_ReversePageCount * sizeof(ReversePageRef));
                OSTRA_FREE(kMemSerialization, m_ReversePages);
            }
            m_ReversePages = pages;
            m_ReversePageCapacity = capacity;
        }
        page = static_cast<ReversePage*>(RemapperIndexAllocate(sizeof(ReversePage)));
        if (page == nullptr)
            return false;
        for (size_t i = 0; i < kReversePageSize; ++i)
            page->fileIndex[i] = -1;
        page->mapped = 0;
        size_t at = m_ReversePageCount;
        while (at > 0 && m_ReversePages[at - 1].number > number)
            --at;
        memmove(m_ReversePages + at + 1, m_ReversePages + at, (m_ReversePageCount - at) * sizeof(ReversePageRef));
        m_ReversePages[at] = {number, page};
        ++m_ReversePageCount;
    }

    // Forward: the file's dense array while the identifier is near what the file already has.
    bool dense = false;
    if (fileIndex >= 0 && fileIndex < kDenseFileLimit && local >= 0)
    {
        if ((size_t)fileIndex >= m_DenseFileCount)
        {
            size_t count = m_DenseFileCount == 0 ? 8 : m_DenseFileCount;
            while (count <= (size_t)fileIndex)
                count *= 2;
            DenseFile* files = static_cast<DenseFile*>(RemapperIndexAllocate(count * sizeof(DenseFile)));
            if (files == nullptr)
                return false;
            for (size_t i = 0; i < count; ++i)
                files[i] = i < m_DenseFileCount ? m_DenseFiles[i] : DenseFile();
            if (m_DenseFiles != nullptr)
                OSTRA_FREE(kMemSerialization, m_DenseFiles);
            m_DenseFiles = files;
            m_DenseFileCount = count;
        }
        DenseFile& file = m_DenseFiles[fileIndex];
        const uint64_t limit = std::max<uint64_t>(kDenseMinimum, 4 * ((uint64_t)file.mapped + 1));
        if ((uint64_t)local < (uint64_t)file.size)
            dense = true;
        else if ((uint64_t)local < limit)
        {
            size_t size = file.size == 0 ? 64 : file.size;
            while (size <= (size_t)local)
                size *= 2;
            int32_t* ids = static_cast<int32_t*>(RemapperIndexAllocate(size * sizeof(int32_t)));
            if (ids == nullptr)
                return false;
            if (file.size != 0)
                memcpy(ids, file.ids, file.size * sizeof(int32_t));
            memset(ids + file.size, 0, (size - file.size) * sizeof(int32_t));
            if (file.ids != nullptr)
                OSTRA_FREE(kMemSerialization, file.ids);
            file.ids = ids;
            file.size = size;
            dense = true;
        }
        if (dense)
        {
            file.ids[(size_t)local] = instanceID;
            ++file.mapped;
        }
    }
    if (!dense && !SparseInsert({fileIndex, instanceID, local}))
        return false;

    const size_t offset = ReversePageOffset(instanceID);
    page->fileIndex[offset] = fileIndex;
    page->localIdentifier[offset] = local;
    ++page->mapped;
    return true;
}

void Remapper::RemoveFromIndexes(const SerializedObjectIdentifier& identifier, int instanceID)
{
    const int32_t fileIndex = identifier.serializedFileIndex;
    const int64_t local = identifier.localIdentifierInFile;
    bool removed = false;
    if (fileIndex >= 0 && (size_t)fileIndex < m_DenseFileCount && local >= 0 &&
        (uint64_t)local < (uint64_t)m_DenseFiles[fileIndex].size)
    {
        DenseFile& file = m_DenseFiles[fileIndex];
        if (file.ids[(size_t)local] == instanceID)
        {
            file.ids[(size_t)local] = 0;
            --file.mapped;
            removed = true;
            if (file.mapped == 0)
            {
                OSTRA_FREE(kMemSerialization, file.ids);
                file = DenseFile();
            }
        }
    }
    if (!removed)
        SparseErase(identifier);

    const size_t i = IsIndexableID(instanceID) ? FindReversePageIndex(instanceID) : ~(size_t)0;
    if (i == ~(size_t)0)
        return;
    ReversePage* page = m_ReversePages[i].page;
    const size_t offset = ReversePageOffset(instanceID);
    if (page->fileIndex[offset] == -1)
        return;
    page->fileIndex[offset] = -1;
    if (--page->mapped == 0)
    {
        OSTRA_FREE(kMemSerialization, page);
        memmove(m_ReversePages + i, m_ReversePages + i + 1, (m_ReversePageCount - i - 1) * sizeof(ReversePageRef));
        --m_ReversePageCount;
    }
}

void Remapper::ClearIndexes()
{
    for (size_t i = 0; i < m_DenseFileCount; ++i)
    {
        if (m_DenseFiles[i].ids != nullptr)
            OSTRA_FREE(kMemSerialization, m_DenseFiles[i].ids);
        m_DenseFiles[i] = DenseFile();
    }
    if (m_Sparse != nullptr)
        for (size_t i = 0; i <= m_SparseMask; ++i)
            m_Sparse[i] = {-1, 0, 0};
    m_SparseCount = 0;
    for (size_t i = 0; i < m_ReversePageCount; ++i)
        OSTRA_FREE(kMemSerialization, m_ReversePages[i].page);
    m_ReversePageCount = 0;
    m_IndexIncomplete = false;
}

int Remapper::GetOrGenerateMemoryIDSlow(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;

    // Only identifiers the open range was sized for map arithmetically; anything else would land
    // on IDs handed out later.
    if (m_PreallocatedFileIndex != -1 && identifier.serializedFileIndex == m_PreallocatedFileIndex &&
        identifier.localIdentifierInFile >= 0 && identifier.localIdentifierInFile <= m_PreallocatedLargest)
        return m_ActivePreallocatedIDStart + 2 * (int32_t)identifier.localIdentifierInFile;

    if (const int32_t found = FindIndexed(identifier))
        return found;
    if (m_IndexIncomplete)
    {
        ForwardMap::iterator found = m_SerializedObjectToInstanceID.find(identifier);
        if (found != m_SerializedObjectToInstanceID.end())
            return found->second;
    }

    if (m_HighestMemoryID > INT_MAX - 2)
    {
        DebugStringToFile("The instance ID space is used up; the object gets no instance ID.", 0, __FILE__, __LINE__,
                          kLogModeError);
        return 0;
    }
    m_HighestMemoryID += 2;
    m_SerializedObjectToInstanceID.insert(ForwardEntry(identifier, m_HighestMemoryID));
    if (!AddToIndexes(identifier, m_HighestMemoryID))
        m_IndexIncomplete = true;
    return m_HighestMemoryID;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& out) const
{
    if (m_PreallocatedFileIndex != -1 && instanceID >= m_ActivePreallocatedIDStart &&
        instanceID <= m_ActivePreallocatedIDEnd)
    {
        out.serializedFileIndex = m_PreallocatedFileIndex;
        out.localIdentifierInFile = (int64_t)((instanceID - m_ActivePreallocatedIDStart) / 2);
        return true;
    }
    if (IsIndexableID(instanceID))
        if (const ReversePage* page = FindReversePage(instanceID))
        {
            const size_t offset = ReversePageOffset(instanceID);
            if (page->fileIndex[offset] != -1)
            {
                out = SerializedObjectIdentifier(page->fileIndex[offset], page->localIdentifier[offset]);
                return true;
            }
        }
    if (m_IndexIncomplete && instanceID != 0)
    {
        // Only after an index could not grow: the ordered map is searched whole.
        for (ForwardMap::const_iterator i = m_SerializedObjectToInstanceID.begin();
             i != m_SerializedObjectToInstanceID.end(); ++i)
            if (i->second == instanceID)
            {
                out = i->first;
                return true;
            }
    }
    out = SerializedObjectIdentifier(-1, 0);
    return false;
}

bool Remapper::IsPersistent(int instanceID) const
{
    SerializedObjectIdentifier ignored;
    return InstanceIDToSerializedObjectIdentifier(instanceID, ignored);
}

bool Remapper::SetupRemappingRange(int fileIndex, int64_t smallest, int64_t largest, int& first)
{
    if (m_PreallocatedFileIndex != -1 || fileIndex < 0 || smallest < 0 || largest < 0)
        return false;
    // first + 2 * largest must stay a valid 32-bit instance ID.
    const int64_t start = (int64_t)m_HighestMemoryID + 2;
    const int64_t end = start + 2 * largest;
    if (end > INT_MAX)
        return false;
    m_ActivePreallocatedIDStart = (int32_t)start;
    m_ActivePreallocatedIDEnd = (int32_t)end;
    m_PreallocatedFileIndex = fileIndex;
    m_PreallocatedLargest = largest;
    m_HighestMemoryID = (int32_t)end;
    ++m_MappingGeneration;
    first = (int32_t)start;
    return true;
}

void Remapper::ClearRemappingRange()
{
    ++m_MappingGeneration;
    m_ActivePreallocatedIDStart = 0;
    m_ActivePreallocatedIDEnd = 0;
    m_PreallocatedFileIndex = -1;
    m_PreallocatedLargest = -1;
}

bool Remapper::Remove(int instanceID)
{
    SerializedObjectIdentifier identifier;
    const ReversePage* page = IsIndexableID(instanceID) ? FindReversePage(instanceID) : nullptr;
    if (page != nullptr && page->fileIndex[ReversePageOffset(instanceID)] != -1)
        identifier = SerializedObjectIdentifier(page->fileIndex[ReversePageOffset(instanceID)],
                                                page->localIdentifier[ReversePageOffset(instanceID)]);
    else
    {
        // The arithmetic range is not a mapping: only what the maps hold is removed.
        if (!m_IndexIncomplete || instanceID == 0)
            return false;
        ForwardMap::iterator i = m_SerializedObjectToInstanceID.begin();
        while (i != m_SerializedObjectToInstanceID.end() && i->second != instanceID)
            ++i;
        if (i == m_SerializedObjectToInstanceID.end())
            return false;
        identifier = i->first;
    }
    ForwardMap::iterator mapped = m_SerializedObjectToInstanceID.find(identifier);
    if (mapped == m_SerializedObjectToInstanceID.end() || mapped->second != instanceID)
        return false;
    m_SerializedObjectToInstanceID.erase(mapped);
    RemoveFromIndexes(identifier, instanceID);
    ++m_MappingGeneration;
    return true;
}

Remapper::ForwardMap::const_iterator Remapper::FileBegin(int fileIndex) const
{
    return m_SerializedObjectToInstanceID.lower_bound(SerializedObjectIdentifier(fileIndex, INT64_MIN));
}

Remapper::ForwardMap::const_iterator Remapper::FileEnd(int fileIndex) const
{
    if (fileIndex == INT_MAX)
        return m_SerializedObjectToInstanceID.end();
    return m_SerializedObjectToInstanceID.lower_bound(SerializedObjectIdentifier(fileIndex + 1, INT64_MIN));
}

void Remapper::RemoveCompletePathID(int fileIndex)
{
    ForwardMap::iterator begin =
        m_SerializedObjectToInstanceID.lower_bound(SerializedObjectIdentifier(fileIndex, INT64_MIN));
    ForwardMap::iterator end = fileIndex == INT_MAX ? m_SerializedObjectToInstanceID.end()
                                                    : m_SerializedObjectToInstanceID.lower_bound(
                                                          SerializedObjectIdentifier(fileIndex + 1, INT64_MIN));
    for (ForwardMap::iterator i = begin; i != end; ++i)
    {
        if (i->first.serializedFileIndex != fileIndex)
            DebugStringToFile("i->first.serializedFileIndex != serializedFileIndex", 0, __FILE__, __LINE__,
                              kLogModeAssert);
        RemoveFromIndexes(i->first, i->second);
    }
    m_SerializedObjectToInstanceID.erase(begin, end);
    ++m_MappingGeneration;
}

void Remapper::Clear()
{
    m_SerializedObjectToInstanceID.clear();
    ClearIndexes();
    ClearRemappingRange(); // moves the generation on
}
