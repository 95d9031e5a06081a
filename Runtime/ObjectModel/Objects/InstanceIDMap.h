#pragma once
// Open-addressing map from instance ID to object: triangular probing over a power-of-two table,
// -1 marks an empty bucket and -2 a deleted one.
#include <stddef.h>
#include <stdint.h>

#include <atomic>

class Object;

class InstanceIdToObjectPtrHashMap
{
public:
    enum { kEmptyKey = -1, kDeletedKey = -2, kMinBuckets = 32, kInitialBuckets = 0x20000 };

    explicit InstanceIdToObjectPtrHashMap(size_t bucketCount = kInitialBuckets);
    ~InstanceIdToObjectPtrHashMap();

    // False (and nothing changes) when the ID is already present: the first registration wins.
    bool insert(int id, Object* object);
    bool erase(int id);
    // Erases the entry only while it maps id to object: another object that holds the same ID
    // without being registered under it must not take the registered one's entry with it.
    bool erase(int id, const Object* object);
    // Sizes the table, in at most one rehash, as count more insertions would leave it.
    void reserve(size_t count);
    Object* find(int id) const;
    bool contains(int id) const { return FindBucket(id) != nullptr; }
    // Starts loading the memory a look-up or insertion of id will touch first, for loops that
    // go through many IDs whose buckets are far apart.
    void prefetch(int id) const
    {
        __builtin_prefetch(&m_Buckets[Hash((uint32_t)id) & m_Mask]);
    }

    size_t size() const { return m_Live; }
    size_t bucket_count() const { return m_Mask + 1; }

    // Visits live entries in bucket order.
    template<class F>
    void for_each(F f) const
    {
        for (size_t i = 0; i <= m_Mask; ++i)
            if (m_Buckets[i].key >= 0 || m_Buckets[i].key < kDeletedKey)
                f(m_Buckets[i].key, m_Buckets[i].value);
    }

    static uint32_t Hash(uint32_t key);

    // Counts every entry taken out of any map and every map destroyed, process-wide. While it
    // stays unchanged, an ID that was found (or inserted) with an object still maps to it: entries
    // are never replaced in place, only erased.
    static uint64_t RemovalCount() { return s_Removals.load(std::memory_order_acquire); }

private:
    struct Bucket
    {
        int32_t key;
        Object* value;
    };
    InstanceIdToObjectPtrHashMap(const InstanceIdToObjectPtrHashMap&) = delete;
    InstanceIdToObjectPtrHashMap& operator=(const InstanceIdToObjectPtrHashMap&) = delete;

    const Bucket* FindBucket(int id) const;
    void EraseBucket(Bucket& bucket, int id);
    void Rehash(size_t bucketCount);

    // How many live IDs fall on each counter, so that a look-up of an absent ID mostly ends at
    // one byte. Neighbouring IDs share cache lines, as a loader's look-ups go through a file's
    // IDs in order; a counter that reaches its limit stays there ("maybe present").
    enum { kFilterCounters = 1 << 16 };
    static size_t FilterIndex(int id) { return ((uint32_t)id >> 1) & (kFilterCounters - 1); }

    static std::atomic<uint64_t> s_Removals;

    Bucket* m_Buckets;
    uint8_t* m_Filter;
    size_t m_Mask;
    size_t m_Live;
    size_t m_Used; // live + deleted
    bool m_MayShrink;
};
