#pragma once
// Process-wide map from engine texture identifiers to the backend's native texture values, and the
// dense open-addressing hash map behind it.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Keys -1 and -2 mark empty and deleted buckets, so they can never be stored.
class TextureIdHashMap
{
public:
    enum : uint32_t
    {
        kEmptyKey = 0xFFFFFFFFu,
        kDeletedKey = 0xFFFFFFFEu,
        kMinBuckets = 32
    };

    TextureIdHashMap();
    ~TextureIdHashMap();
    TextureIdHashMap(const TextureIdHashMap&) = delete;
    TextureIdHashMap& operator=(const TextureIdHashMap&) = delete;

    // False (and no change) for the two reserved keys.
    bool Set(uint32_t key, int32_t value);
    bool Find(uint32_t key, int32_t* value) const;
    bool Erase(uint32_t key);
    void Clear();

    size_t size() const { return m_Count; }
    size_t bucket_count() const { return m_BucketCount; }
    // The bucket a key sits in, or -1; lets tests see slot reuse.
    int FindBucket(uint32_t key) const;

    static uint32_t Hash(uint32_t key);

private:
    struct Bucket
    {
        uint32_t key;
        int32_t value;
    };
    void Rehash(size_t bucketCount);
    size_t WantedBuckets(size_t wanted) const;

    Bucket* m_Buckets;
    size_t m_BucketCount;
    size_t m_Count;   // live entries
    size_t m_Deleted; // deleted markers
};

class TextureIdMap
{
public:
    static void Initialize();
    static void Cleanup();
    static bool IsInitialized() { return s_Textures != nullptr; }
    static void UpdateTexture(TextureID id, int32_t native);
    static void RemoveTexture(TextureID id);
    // 0 when the identifier is unknown.
    static int32_t QueryNativeTexture(TextureID id);
    static TextureIdHashMap* GetMap() { return s_Textures; }

private:
    static TextureIdHashMap* s_Textures;
};
