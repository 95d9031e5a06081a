/*
 * Counts handles per instance ID in one shared table. Constructing, copying, assigning and
 * destroying an AssetReference become AddReference and ReleaseReference calls, and an ID of 0
 * touches nothing. The table is an open-addressing hash of two parallel arrays, keys and counts,
 * where an erased bucket stays marked until an insert reuses it or a rehash drops it.
 */
#include "Runtime/Foundation/Utilities/AssetReference.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/HashFunctions.h"

namespace
{
// Must be a power of two: positions are masked with size - 1, and doubling or halving from here
// keeps that valid.
const size_t kMinBuckets = 32;

RuntimeStatic<AssetReferenceStorage> s_AssetReferenceStorage(kMemAssetReference, 16, "AssetReferenceStorage");
RegisterRuntimeInitializeAndCleanup s_AssetReferenceStorageRegistration(
    RuntimeStatic<AssetReferenceStorage>::StaticInitialize, RuntimeStatic<AssetReferenceStorage>::StaticDestroy, 0,
    &s_AssetReferenceStorage);
} // namespace

AssetReferenceStorage::AssetReferenceStorage()
    : m_Keys(kMinBuckets, kEmpty, kMemAssetReference), m_Counts(kMinBuckets, 0, kMemAssetReference), m_Live(0), m_Used(0)
{
}

size_t AssetReferenceStorage::Find(int32_t key) const
{
    size_t mask = m_Keys.size() - 1;
    size_t pos = IntegerHash32(uint32_t(key)) & mask;
    // The step grows by one each time, so a probe from 5 visits 5, 6, 8, 11. With a power-of-two
    // size this reaches every bucket within size steps.
    for (size_t k = 1; k <= m_Keys.size(); ++k)
    {
        if (m_Keys[pos] == key)
            return pos;
        // An empty bucket ends the search but a deleted one does not, because the key may have
        // been placed beyond it.
        if (m_Keys[pos] == kEmpty)
            return m_Keys.size();
        pos = (pos + k) & mask;
    }
    return m_Keys.size();
}

void AssetReferenceStorage::Rehash(size_t bucketCount)
{
    dynamic_array<int32_t> oldKeys(kMemAssetReference), oldCounts(kMemAssetReference);
    oldKeys.swap(m_Keys);
    oldCounts.swap(m_Counts);
    m_Keys.resize_initialized(bucketCount, kEmpty);
    m_Counts.resize_initialized(bucketCount, 0);
    size_t mask = bucketCount - 1;
    for (size_t i = 0; i < oldKeys.size(); ++i)
    {
        int32_t key = oldKeys[i];
        if (key == kEmpty || key == kDeleted)
            continue;
        size_t pos = IntegerHash32(uint32_t(key)) & mask;
        for (size_t k = 1; m_Keys[pos] != kEmpty; ++k)
            pos = (pos + k) & mask;
        m_Keys[pos] = key;
        m_Counts[pos] = oldCounts[i];
    }
    // Deleted markers were not carried over, so only live buckets are in use now.
    m_Used = m_Live;
}

void AssetReferenceStorage::MaybeResizeBeforeInsert()
{
    size_t buckets = m_Keys.size();
    // Shrink after erasures: halve while large and sparse.
    size_t shrunk = buckets;
    while (shrunk > kMinBuckets && double(m_Live) < 0.2 * double(shrunk))
        shrunk /= 2;
    if (shrunk != buckets)
    {
        Rehash(shrunk);
        buckets = shrunk;
    }
    // Deleted buckets count here because they lengthen probes too. With 32 buckets, 16 used and 4
    // live, the size stays 32 and the rehash only clears markers; with 16 live it becomes 64.
    if ((m_Used + 1) * 2 > buckets)
    {
        size_t size = kMinBuckets;
        while ((m_Live + 1) * 2 >= size)
            size *= 2;
        Rehash(size);
    }
}

void AssetReferenceStorage::AddReference(int32_t instanceID)
{
    if (instanceID == kEmpty || instanceID == kDeleted)
        return; // these two IDs mark buckets; no asset has them
    size_t pos = Find(instanceID);
    if (pos == m_Keys.size())
    {
        // Resize before probing, since a rehash moves the keys and changes the mask.
        MaybeResizeBeforeInsert();
        size_t mask = m_Keys.size() - 1;
        pos = IntegerHash32(uint32_t(instanceID)) & mask;
        for (size_t k = 1; m_Keys[pos] != kEmpty && m_Keys[pos] != kDeleted; ++k)
            pos = (pos + k) & mask;
        // A reused deleted bucket is already counted in m_Used.
        if (m_Keys[pos] == kEmpty)
            ++m_Used;
        m_Keys[pos] = instanceID;
        m_Counts[pos] = 0;
        ++m_Live;
    }
    ++m_Counts[pos];
}

void AssetReferenceStorage::ReleaseReference(int32_t instanceID)
{
    size_t pos = Find(instanceID);
    if (pos == m_Keys.size())
        return;
    if (--m_Counts[pos] <= 0)
    {
        // Marked deleted rather than empty, or Find would stop here and miss keys placed further
        // along the probe.
        m_Keys[pos] = kDeleted;
        m_Counts[pos] = 0;
        --m_Live;
    }
}

int32_t AssetReferenceStorage::GetReferenceCount(int32_t instanceID) const
{
    size_t pos = Find(instanceID);
    return pos == m_Keys.size() ? 0 : m_Counts[pos];
}

void AssetReferenceStorage::ForEachReferencedID(void (*visit)(int32_t, void*), void* userData) const
{
    // visit must not add references: a rehash during the walk would rearrange the buckets.
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] != kEmpty && m_Keys[i] != kDeleted)
            visit(m_Keys[i], userData);
}

AssetReferenceStorage& AssetReference::GetAssetReferenceStorage()
{
    return *s_AssetReferenceStorage;
}

AssetReference::AssetReference(int32_t instanceID) : m_InstanceID(instanceID)
{
    if (m_InstanceID != 0)
        GetAssetReferenceStorage().AddReference(m_InstanceID);
}

AssetReference::AssetReference(const AssetReference& other) : m_InstanceID(other.m_InstanceID)
{
    if (m_InstanceID != 0)
        GetAssetReferenceStorage().AddReference(m_InstanceID);
}

AssetReference& AssetReference::operator=(const AssetReference& other)
{
    // With equal IDs the count is already right, and releasing first could drop the entry for a
    // moment.
    if (this == &other || m_InstanceID == other.m_InstanceID)
        return *this;
    if (m_InstanceID != 0)
        GetAssetReferenceStorage().ReleaseReference(m_InstanceID);
    m_InstanceID = other.m_InstanceID;
    if (m_InstanceID != 0)
        GetAssetReferenceStorage().AddReference(m_InstanceID);
    return *this;
}

AssetReference::~AssetReference()
{
    if (m_InstanceID != 0)
        GetAssetReferenceStorage().ReleaseReference(m_InstanceID);
}
