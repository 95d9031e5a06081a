#pragma once
// A counted handle that keeps an asset alive through the unused-asset collection while any handle
// to it exists. The storage counts handles per instance ID; the collection marks every counted ID
// as a root (see AssetReferenceStorage::ForEachReferencedID).
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"

class AssetReferenceStorage
{
public:
    AssetReferenceStorage();

    void AddReference(int32_t instanceID);
    // Only for IDs added before; the entry goes when its count reaches 0.
    void ReleaseReference(int32_t instanceID);
    // 0 when the ID is not held.
    int32_t GetReferenceCount(int32_t instanceID) const;
    size_t GetReferencedCount() const { return m_Live; }
    size_t GetBucketCount() const { return m_Keys.size(); }

    // Calls visit for every held ID in table order; the unused-asset collection marks each as a root.
    void ForEachReferencedID(void (*visit)(int32_t instanceID, void* userData), void* userData) const;

private:
    enum : int32_t
    {
        kEmpty = 0,
        kDeleted = -1
    };
    size_t Find(int32_t key) const; // npos-like: returns bucket count when absent
    void Rehash(size_t bucketCount);
    void MaybeResizeBeforeInsert();

    dynamic_array<int32_t> m_Keys;
    dynamic_array<int32_t> m_Counts;
    size_t m_Live;
    size_t m_Used; // live plus deleted buckets
};

class AssetReference
{
public:
    AssetReference() : m_InstanceID(0) {}
    explicit AssetReference(int32_t instanceID);
    AssetReference(const AssetReference& other);
    AssetReference& operator=(const AssetReference& other);
    ~AssetReference();

    int32_t GetInstanceID() const { return m_InstanceID; }

    static AssetReferenceStorage& GetAssetReferenceStorage();

private:
    int32_t m_InstanceID;
};
