#pragma once
// Stored-form round trips of animation records through the streamed writer and both readers, with
// the reading allocator in the transfer's slot, and a builder of key streams from keys.
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Support/LogCapture.h"
#include "Tests/AnimationCore/StoredRecordBytes.h"

namespace AnimationTest
{

// Reads a root record constructed in `allocator` from the `size` bytes of `source`, as an owner
// does; false when the stream was cut short or corrupt.
template<class T, bool kSwap>
bool ReadStreamedImpl(CacheReaderBase& source, size_t size, T*& out, trelim::memory::Allocator& allocator)
{
    out = trelim::memory::Construct<T>(allocator);
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, size);
    read.SetUserData(&allocator);
    read.Transfer(*out, "Base");
    const bool ok = !read.GetCachedReader().IsOutOfBounds();
    read.GetCachedReader().End();
    return ok;
}

template<class T>
bool ReadStreamedFrom(CacheReaderBase& source, size_t size, bool swap, T*& out, trelim::memory::Allocator& allocator)
{
    return swap ? ReadStreamedImpl<T, true>(source, size, out, allocator) : ReadStreamedImpl<T, false>(source, size, out, allocator);
}

// A block size other than 0 reads through blocks of that size, each a separate allocation (a file's
// reader changes block as it goes, and no read may run on into the next block's bytes); 0 through
// the memory reader's one block.
template<class T>
bool ReadStreamed(const dynamic_array<uint8_t>& bytes, bool swap, T*& out, trelim::memory::Allocator& allocator, size_t blockSize = 0)
{
    if (blockSize == 0)
    {
        MemoryCacheReader source(const_cast<dynamic_array<uint8_t>&>(bytes));
        return ReadStreamedFrom(source, bytes.size(), swap, out, allocator);
    }
    std::vector<std::vector<unsigned char> > blocks;
    std::vector<unsigned char*> table;
    for (size_t start = 0; start < bytes.size(); start += blockSize)
    {
        blocks.emplace_back(bytes.begin() + start, bytes.begin() + std::min(bytes.size(), start + blockSize));
        table.push_back(blocks.back().data());
    }
    if (table.empty())
    {
        blocks.emplace_back(1);
        table.push_back(blocks.back().data());
    }
    MemoryCacherReadBlocks source(table.data(), bytes.size(), blockSize);
    return ReadStreamedFrom(source, bytes.size(), swap, out, allocator);
}

template<class T>
void StoredTree(T& value, TypeTree& tree)
{
    GenerateTypeTreeForValue(value, "Base", tree, kNoTransferInstructionFlags);
}

template<class T>
void ReadSafe(const TypeTree& tree, dynamic_array<uint8_t>& bytes, bool swap, T*& out, trelim::memory::Allocator& allocator)
{
    out = trelim::memory::Construct<T>(allocator);
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), 0, bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    read.SetUserData(&allocator);
    read.InitRead(source);
    read.Transfer(*out, "Base");
    read.GetCachedReader().End();
}

// Allocates from one arena, so that offsets reach on every host, and checks releases: releasing
// what is not live, or leaving anything live at the end, fails the test. `Kept()` allocates from
// the same arena without tracking, for the records a test builds around the ones it checks.
class TrackingAllocator : public trelim::memory::Allocator
{
public:
    explicit TrackingAllocator(size_t size = 1 << 16) : m_Arena(size), m_Place(m_Arena.data(), size), m_Kept(*this) {}
    ~TrackingAllocator() { EXPECT_TRUE(m_Live.empty()) << m_Live.size() << " allocations never released"; }
    void* Allocate(size_t size, size_t align) override
    {
        void* memory = m_Place.Allocate(size, align);
        if (memory != nullptr)
            m_Live.insert(memory);
        return memory;
    }
    void Deallocate(void* pointer) override { EXPECT_EQ(m_Live.erase(pointer), 1u) << "released twice or never allocated"; }
    trelim::memory::Allocator& Kept() { return m_Kept; }

private:
    struct KeptAllocator : trelim::memory::Allocator
    {
        explicit KeptAllocator(TrackingAllocator& owner) : m_Owner(owner) {}
        void* Allocate(size_t size, size_t align) override { return m_Owner.m_Place.Allocate(size, align); }
        void Deallocate(void*) override {}
        TrackingAllocator& m_Owner;
    };
    std::vector<uint8_t> m_Arena;
    trelim::memory::InPlaceAllocator m_Place;
    KeptAllocator m_Kept;
    std::set<void*> m_Live;
};

inline uint32_t FloatWord(float value)
{
    uint32_t word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

struct Key
{
    uint32_t curve;
    float c[4];
};

// Builds a key stream: one frame per entry, keys as given, and the +infinity end frame.
struct StreamBuilder
{
    std::vector<uint32_t> words;
    StreamBuilder& Frame(float time, const std::vector<Key>& keys)
    {
        words.push_back(FloatWord(time));
        words.push_back((uint32_t)keys.size());
        for (const Key& key : keys)
        {
            words.push_back(key.curve);
            for (float c : key.c)
                words.push_back(FloatWord(c));
        }
        return *this;
    }
    StreamBuilder& End()
    {
        words.push_back(FloatWord(std::numeric_limits<float>::infinity()));
        words.push_back(0);
        return *this;
    }
};

// Writes `value` in both byte orders and reads it back through both readers, each into an owner
// that reserved one block for it; `check` looks at every read.
template<class T, class Check>
inline void ExpectStoredRoundTrip(T& value, Check check)
{
    TypeTree tree;
    StoredTree(value, tree);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = WriteStored(value, swap);
        trelim::memory::ChainedAllocator streamedOwner(64), safeOwner(64);
        streamedOwner.Reserve(bytes.size() * 2 + 4096);
        safeOwner.Reserve(bytes.size() * 2 + 4096);
        T* streamed = nullptr;
        EXPECT_TRUE(ReadStreamed(bytes, swap, streamed, streamedOwner)) << swap;
        check(*streamed);
        EXPECT_EQ(streamedOwner.GetFirstBlock()->next, nullptr);
        T* safe = nullptr;
        ReadSafe(tree, bytes, swap, safe, safeOwner);
        check(*safe);
    }
}

// The blob copy of `value` in `destination`, every pointer `targets(copy)` lists inside it.
template<class T, class Targets>
inline T* ExpectBlobCopyHoldsItsTargets(T& value, trelim::memory::ChainedAllocator& destination, Targets targets)
{
    size_t size = 0;
    T* copy = CopyBlob(value, destination, size);
    EXPECT_NE(copy, nullptr);
    if (copy == nullptr)
        return nullptr;
    const uint8_t* begin = (const uint8_t*)copy;
    for (const void* p : targets(*copy))
        EXPECT_TRUE((const uint8_t*)p >= begin && (const uint8_t*)p < begin + size) << p;
    return copy;
}

// A stored constant cut short inside its fields (the last three bytes may be the closing padding,
// which holds nothing) fails its read; read in the other byte order it never reads as a valid one.
template<class T, class Make, class Valid>
inline void ExpectDamagedFormsRefused(Make make, Valid valid)
{
    trelim::memory::ChainedAllocator source(1 << 16);
    T* constant = make(source);
    dynamic_array<uint8_t> bytes = WriteStored(*constant, false);
    LogCapture log;
    for (size_t cut = 0; cut + 3 < bytes.size(); cut += 5)
    {
        dynamic_array<uint8_t> shorter(kMemTempAlloc);
        shorter.assign(bytes.begin(), bytes.begin() + cut);
        trelim::memory::ChainedAllocator owner(4096);
        T* read = nullptr;
        EXPECT_FALSE(ReadStreamed(shorter, false, read, owner)) << "cut at " << cut;
    }
    trelim::memory::ChainedAllocator owner(4096);
    T* swapped = nullptr;
    const bool ok = ReadStreamed(bytes, true, swapped, owner);
    EXPECT_FALSE(ok && valid(*swapped));
}

// A clip in `allocator` with the given stream, dense samples and constants.
inline trelim::animation::Clip* MakeClip(trelim::memory::Allocator& allocator, const std::vector<uint32_t>& stream,
                                         uint32_t streamedCurves, int32_t frames, uint32_t denseCurves, float rate,
                                         float begin, const std::vector<float>& samples,
                                         const std::vector<float>& constants)
{
    using namespace trelim::animation;
    Clip* clip = CreateClipSimple(0, allocator);
    if (!stream.empty())
    {
        uint32_t* words = trelim::memory::ConstructArray<uint32_t>(allocator, stream.size(), 0);
        memcpy(words, stream.data(), stream.size() * sizeof(uint32_t));
        clip->m_StreamedClip.data = words;
        clip->m_StreamedClip.dataSize = (uint32_t)stream.size();
    }
    clip->m_StreamedClip.curveCount = streamedCurves;
    clip->m_DenseClip.m_FrameCount = frames;
    clip->m_DenseClip.m_CurveCount = denseCurves;
    clip->m_DenseClip.m_SampleRate = rate;
    clip->m_DenseClip.m_BeginTime = begin;
    if (!samples.empty())
    {
        float* values = trelim::memory::ConstructArray<float>(allocator, samples.size(), 0.0f);
        memcpy(values, samples.data(), samples.size() * sizeof(float));
        clip->m_DenseClip.m_SampleArray = values;
        clip->m_DenseClip.m_SampleArraySize = (uint32_t)samples.size();
    }
    CreateConstantClip(clip->m_ConstantClip, (uint32_t)constants.size(), allocator);
    for (size_t i = 0; i < constants.size(); ++i)
        clip->m_ConstantClip.data[i] = constants[i];
    return clip;
}
} // namespace AnimationTest
