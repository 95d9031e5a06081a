#include "Runtime/Persistence/PersistentManager/Remapper.h"

#include <limits.h>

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
      m_InstanceIDToSerializedObject(std::less<int>(), RemapperPoolAllocator<ReverseEntry>(&m_Pool)),
      m_HighestMemoryID(0), m_ActivePreallocatedIDStart(0), m_ActivePreallocatedIDEnd(0), m_PreallocatedFileIndex(-1),
      m_PreallocatedLargest(-1)
{
    ClearCache();
}

size_t Remapper::CacheSlot(const SerializedObjectIdentifier& identifier)
{
    uint64_t key = (uint64_t)identifier.localIdentifierInFile * 0x9E3779B97F4A7C15ull +
                   (uint64_t)(uint32_t)identifier.serializedFileIndex * 0xC2B2AE3D27D4EB4Full;
    return (size_t)(key >> 40) & (kCachedIDCount - 1);
}

void Remapper::ClearCache()
{
    for (CachedID& entry : m_Cache)
        entry.serializedFileIndex = -1;
}

Remapper::~Remapper()
{
    // The nodes live in the pool: empty the maps before the pool goes.
    Clear();
}

int Remapper::GetOrGenerateMemoryID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;

    // Only identifiers the open range was sized for map arithmetically; anything else would land
    // on IDs handed out later.
    if (m_PreallocatedFileIndex != -1 && identifier.serializedFileIndex == m_PreallocatedFileIndex &&
        identifier.localIdentifierInFile >= 0 && identifier.localIdentifierInFile <= m_PreallocatedLargest)
        return m_ActivePreallocatedIDStart + 2 * (int32_t)identifier.localIdentifierInFile;

    CachedID& cached = m_Cache[CacheSlot(identifier)];
    if (cached.serializedFileIndex == identifier.serializedFileIndex &&
        cached.localIdentifierInFile == identifier.localIdentifierInFile)
        return cached.instanceID;

    ForwardMap::iterator found = m_SerializedObjectToInstanceID.find(identifier);
    if (found != m_SerializedObjectToInstanceID.end())
    {
        cached = {identifier.serializedFileIndex, found->second, identifier.localIdentifierInFile};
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
    m_InstanceIDToSerializedObject.insert(ReverseEntry(m_HighestMemoryID, identifier));
    cached = {identifier.serializedFileIndex, m_HighestMemoryID, identifier.localIdentifierInFile};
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
    ReverseMap::const_iterator found = m_InstanceIDToSerializedObject.find(instanceID);
    if (found == m_InstanceIDToSerializedObject.end())
    {
        out = SerializedObjectIdentifier(-1, 0);
        return false;
    }
    out = found->second;
    return true;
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
    first = (int32_t)start;
    return true;
}

void Remapper::ClearRemappingRange()
{
    m_ActivePreallocatedIDStart = 0;
    m_ActivePreallocatedIDEnd = 0;
    m_PreallocatedFileIndex = -1;
    m_PreallocatedLargest = -1;
}

bool Remapper::Remove(int instanceID)
{
    ReverseMap::iterator found = m_InstanceIDToSerializedObject.find(instanceID);
    if (found == m_InstanceIDToSerializedObject.end())
        return false;
    CachedID& cached = m_Cache[CacheSlot(found->second)];
    if (cached.instanceID == instanceID)
        cached.serializedFileIndex = -1;
    m_SerializedObjectToInstanceID.erase(found->second);
    m_InstanceIDToSerializedObject.erase(found);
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
        m_InstanceIDToSerializedObject.erase(i->second);
    }
    m_SerializedObjectToInstanceID.erase(begin, end);
    for (CachedID& entry : m_Cache)
        if (entry.serializedFileIndex == fileIndex)
            entry.serializedFileIndex = -1;
}

void Remapper::Clear()
{
    m_SerializedObjectToInstanceID.clear();
    m_InstanceIDToSerializedObject.clear();
    ClearCache();
    ClearRemappingRange();
}
