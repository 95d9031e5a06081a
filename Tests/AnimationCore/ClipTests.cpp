/*
 * Checks animation clips from three sides: the values that sampling gives, the damaged clips the
 * validator refuses, and whether stored or copied clips keep their contents. A clip's curves come
 * in a fixed order, streamed cubic segments first, then dense samples at an even rate, then
 * constants, and outputs follow it. Streamed sampling keeps its place in a per-instance memory, so
 * the order of the sampled times matters there, while dense sampling takes no memory. Memories and
 * outputs are destroyed by hand, through the allocator that made them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string.h>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"

using namespace AnimationTest;
using namespace trelim::animation;
using trelim::memory::ChainedAllocator;
using trelim::memory::TrelimAllocator;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// Horner's rule, with c[0] the cubic coefficient, c[3] the value at d = 0 and d the time since the
// key's frame. For {1, 2, 3, 4} at d = 0.5: 4 + 0.5 * (3 + 0.5 * (2 + 0.5 * 1)) = 6.125.
float CubicAt(const Key& key, float d) { return key.c[3] + d * (key.c[2] + d * (key.c[1] + d * key.c[0])); }

class ClipSampling : public ::testing::Test
{
protected:
    ChainedAllocator constants{4096};
    TrelimAllocator instances{kMemAnimation};
};

TEST_F(ClipSampling, DenseSamplesInterpolateAndClamp)
{
    // Three frames of one curve, four a second from time 1, lie at 1.0, 1.25 and 1.5. Time 1.125
    // is frame position (1.125 - 1) * 4 = 0.5, hence 5.
    Clip* clip = MakeClip(constants, {}, 0, 3, 1, 4.0f, 1.0f, {0.0f, 10.0f, 20.0f}, {});
    ASSERT_TRUE(IsValidClip(*clip));
    struct Case
    {
        float time, expected;
    };
    // Just before the start the first interval's slope still applies: 0.875 is position -0.5 and
    // gives -5. Far outside, at -100 or 1e30, the result is the first or last sample, although a
    // position near 4e30 fits no 32-bit frame index.
    for (const Case& c : {Case{1.125f, 5.0f}, Case{3.0f, 20.0f}, Case{0.875f, -5.0f}, Case{1.0f, 0.0f},
                          Case{1.5f, 20.0f}, Case{-100.0f, 0.0f}, Case{1e30f, 20.0f}})
    {
        float out = -1.0f;
        SampleClip(clip->m_DenseClip, c.time, &out);
        EXPECT_FLOAT_EQ(out, c.expected) << c.time;
        EXPECT_FLOAT_EQ(SampleClipAtIndex(clip->m_DenseClip, 0, c.time), c.expected) << c.time;
    }
}

// The whole-clip sampling goes several curves a step: every curve, at any count, gives the bits
// of its own sampling one by one.
TEST_F(ClipSampling, DenseCurvesSampledTogetherGiveEachCurvesOwnValue)
{
    // Counts from 1 to 19 leave different numbers of curves over after the full steps, so grouped
    // and leftover curves are both compared.
    for (uint32_t count = 1; count <= 19; ++count)
    {
        std::vector<float> samples;
        for (uint32_t f = 0; f < 3; ++f)
            for (uint32_t c = 0; c < count; ++c)
                samples.push_back((float)((f * 37 + c * 13) % 17) * 0.37f - 2.1f + (c == 5 ? -0.0f : 0.0f));
        // Negative zero equals zero under ==, so only the byte comparison below can tell that a
        // sign was lost.
        samples[0] = -0.0f;
        Clip* clip = MakeClip(constants, {}, 0, 3, count, 4.0f, 1.0f, samples, {});
        ASSERT_TRUE(IsValidClip(*clip));
        std::vector<float> out(count + 1, 99.0f);
        for (float time : {1.1f, 1.3f, 1.0f, 0.9f, 1.5f, 7.0f})
        {
            SampleClip(clip->m_DenseClip, time, out.data());
            for (uint32_t c = 0; c < count; ++c)
            {
                const float one = SampleClipAtIndex(clip->m_DenseClip, c, time);
                EXPECT_EQ(0, memcmp(&out[c], &one, sizeof(float))) << count << " curves, curve " << c << " at " << time;
            }
            EXPECT_EQ(out[count], 99.0f) << count; // nothing written past the curves
        }
    }
}

TEST_F(ClipSampling, StreamedCurvesFollowTheirSegmentsAndRewind)
{
    // The frame lists curve 1 before curve 0: a key's own index, not its place in the frame,
    // decides which output it fills.
    const Key first1 = {1, {1.0f, 2.0f, 3.0f, 4.0f}};
    const Key first0 = {0, {0.0f, 0.0f, 2.0f, -1.0f}};
    // Only curve 0 gets a new segment at time 1. Curve 1 goes on with its first cubic, still
    // measured from time 0.
    const Key later0 = {0, {0.0f, 0.0f, 0.0f, 100.0f}};
    StreamBuilder stream;
    stream.Frame(0.0f, {first1, first0}).Frame(1.0f, {later0}).End();
    Clip* clip = MakeClip(constants, stream.words, 2, 0, 0, 0.0f, 0.0f, {}, {});
    ASSERT_TRUE(IsValidClip(*clip));

    ClipMemory* memory = CreateClipMemory(*clip, instances);
    float out[2];
    SampleClip(clip->m_StreamedClip, memory->m_StreamedClipCache, 0.5f, out);
    EXPECT_FLOAT_EQ(out[0], CubicAt(first0, 0.5f));
    EXPECT_FLOAT_EQ(out[1], CubicAt(first1, 0.5f));
    const uint32_t offset = memory->m_StreamedClipCache.readOffset;
    SampleClip(clip->m_StreamedClip, memory->m_StreamedClipCache, 0.5f, out);
    EXPECT_EQ(memory->m_StreamedClipCache.readOffset, offset);

    SampleClip(clip->m_StreamedClip, memory->m_StreamedClipCache, 1.5f, out);
    EXPECT_FLOAT_EQ(out[0], 100.0f);
    // Curve 1 is 1.5 past its own key, not 0.5 past the latest frame: 4 + 1.5 * (3 + 1.5 * (2 +
    // 1.5)) = 16.375.
    EXPECT_FLOAT_EQ(out[1], CubicAt(first1, 1.5f));

    // Backwards: the same values as a fresh memory gives.
    SampleClip(clip->m_StreamedClip, memory->m_StreamedClipCache, 0.25f, out);
    // After the sample at 1.5 the cache holds curve 0's constant 100. At 0.25 the value must be -1
    // + 0.25 * 2 = -0.5, which needs the first frame's segment again.
    ClipMemory* fresh = CreateClipMemory(*clip, instances);
    float freshOut[2];
    SampleClip(clip->m_StreamedClip, fresh->m_StreamedClipCache, 0.25f, freshOut);
    EXPECT_EQ(out[0], freshOut[0]);
    EXPECT_EQ(out[1], freshOut[1]);
    EXPECT_FLOAT_EQ(SampleClipAtIndex(clip->m_StreamedClip, fresh->m_StreamedClipCache, 1, 0.25f), CubicAt(first1, 0.25f));

    // A time that is not a number leaves the next seek a full replay.
    SampleClip(clip->m_StreamedClip, fresh->m_StreamedClipCache, 1.5f, freshOut);
    SampleClip(clip->m_StreamedClip, fresh->m_StreamedClipCache, std::numeric_limits<float>::quiet_NaN(), freshOut);
    SampleClip(clip->m_StreamedClip, fresh->m_StreamedClipCache, 0.25f, freshOut);
    EXPECT_EQ(freshOut[0], out[0]);

    // The end frame is never consumed, not even at +infinity.
    SampleClip(clip->m_StreamedClip, fresh->m_StreamedClipCache, kInf, freshOut);
    // The offset counts bytes, four to a word. A frame takes a time, a key count and five words a
    // key, so the two frames take 12 and 7 words and the offset stops at 19 * 4 = 76, in front of
    // the two-word end frame.
    EXPECT_EQ(fresh->m_StreamedClipCache.readOffset, (uint32_t)(stream.words.size() - 2) * 4);
    DestroyClipMemory(fresh, instances);
    DestroyClipMemory(memory, instances);
}

TEST_F(ClipSampling, BeforeTheFirstFrameAFreshMemoryReadsZero)
{
    StreamBuilder stream;
    stream.Frame(1.0f, {{0, {0.0f, 0.0f, 1.0f, 5.0f}}}).End();
    Clip* clip = MakeClip(constants, stream.words, 1, 0, 0, 0.0f, 0.0f, {}, {});
    ClipMemory* memory = CreateClipMemory(*clip, instances);
    float out = -1.0f;
    SampleClip(clip->m_StreamedClip, memory->m_StreamedClipCache, 0.5f, &out);
    EXPECT_EQ(out, 0.0f);
    // After a rewind to such a time the cache keeps the earlier segment, evaluated at the new time.
    SampleClip(clip->m_StreamedClip, memory->m_StreamedClipCache, 2.0f, &out);
    EXPECT_FLOAT_EQ(out, 6.0f);
    SampleClip(clip->m_StreamedClip, memory->m_StreamedClipCache, 0.5f, &out);
    // The kept segment is evaluated at 0.5 - 1 = -0.5 and gives 5 - 0.5 = 4.5, so this time no
    // longer reads as zero once the frame was consumed.
    EXPECT_FLOAT_EQ(out, 4.5f);
    DestroyClipMemory(memory, instances);
}

TEST_F(ClipSampling, WholeClipWritesStreamedThenDenseThenConstant)
{
    StreamBuilder stream;
    // Keys with a constant term alone, and two equal dense frames below, keep the values at time
    // 0.5 exact, so plain equality can be used.
    stream.Frame(0.0f, {{0, {0, 0, 0, 100.0f}}, {1, {0, 0, 0, 101.0f}}}).End();
    Clip* clip = MakeClip(constants, stream.words, 2, 2, 3, 1.0f, 0.0f, {200, 201, 202, 200, 201, 202},
                          {0.0f, 1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(IsValidClip(*clip));
    ASSERT_EQ(GetClipCurveCount(*clip), 9u);

    ClipMemory* memory = CreateClipMemory(*clip, instances);
    ClipOutput* output = CreateClipOutput(*clip, instances);
    ClipInput input;
    input.time = 0.5f;
    EvaluateClip(*clip, input, *memory, *output);
    const float expected[9] = {100, 101, 200, 201, 202, 0, 1, 2, 3};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(output->values[i], expected[i]) << i;
        EXPECT_EQ(EvaluateClipAtIndex(*clip, input, *memory, (uint32_t)i), expected[i]) << i;
    }
    EXPECT_EQ(EvaluateClipAtIndex(*clip, input, *memory, 9), 0.0f);

    // Seven values bound: only the first two constants are copied.
    ClipMemory* bound = CreateClipMemory(*clip, 7, instances);
    ClipOutput* partial = CreateClipOutput(*clip, instances);
    EvaluateClip(*clip, input, *bound, *partial);
    // Seven values less the five varying curves leave two constants, in slots 5 and 6. Slots 7 and
    // 8 are not written, and a new output holds zero there.
    EXPECT_EQ(partial->values[6], 1.0f);
    EXPECT_EQ(partial->values[7], 0.0f);
    EXPECT_EQ(partial->values[8], 0.0f);
    // More values than the clip has copy no more than its constants.
    ClipMemory* over = CreateClipMemory(*clip, 50, instances);
    // 50 - 5 would be 45; the count is limited to the clip's four constants.
    EXPECT_EQ(over->constantCount, 4);

    DestroyClipMemory(over, instances);
    DestroyClipMemory(bound, instances);
    DestroyClipOutput(partial, instances);
    DestroyClipMemory(memory, instances);
    DestroyClipOutput(output, instances);
}

// A kept output is cleared only past what the sampling writes: over any earlier content that must
// give the bytes of a zeroed output sampled whole.
TEST_F(ClipSampling, SamplingOverwritesItsLeadingValuesAndLeavesOnlyTheCount)
{
    StreamBuilder stream;
    stream.Frame(0.0f, {{0, {0, 0, 1.0f, 100.0f}}, {1, {0, 2.0f, 0, -0.0f}}}).End();
    const std::vector<float> samples = {200, 201, -0.0f, 200, 211, 202};
    const std::vector<float> constantValues = {0.0f, -1.0f, 2.0f, 3.0f};
    struct Case
    {
        const char* name;
        bool streamed, dense, withConstants;
        int32_t valueCount; // -1: every curve
        // The number of leading outputs that sampling writes. A value count below the five varying
        // curves does not shorten it: 3 still gives 5, while 7 gives 5 + 2.
        uint32_t evaluated;
    };
    const Case cases[] = {
        {"streamed only", true, false, false, -1, 2},
        {"dense only", false, true, false, -1, 3},
        {"constants only", false, false, true, -1, 4},
        {"all three", true, true, true, -1, 9},
        {"two constants left out", true, true, true, 7, 7},
        {"every constant left out", true, true, true, 5, 5},
        {"fewer values than the varying curves", true, true, true, 3, 5},
        {"more values than curves", true, true, true, 50, 9},
        {"dense without its samples", false, true, true, 5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clip* clip = MakeClip(constants, c.streamed ? stream.words : std::vector<uint32_t>(), c.streamed ? 2 : 0,
                              c.dense ? 2 : 0, c.dense ? 3 : 0, 1.0f, 0.0f, c.dense ? samples : std::vector<float>(),
                              c.withConstants ? constantValues : std::vector<float>());
        // Compared as a string because the name is only a pointer. With the size at zero the three
        // dense curves still count as evaluated, so sampling must still write them: a slot left at
        // the 0xA5 fill would differ from the zeroed output.
        if (std::string(c.name) == "dense without its samples")
            clip->m_DenseClip.m_SampleArraySize = 0;
        const uint32_t total = GetClipCurveCount(*clip);
        ClipMemory* memory = c.valueCount < 0 ? CreateClipMemory(*clip, instances) : CreateClipMemory(*clip, c.valueCount, instances);
        EXPECT_EQ(EvaluatedCurveCount(*clip, *memory), c.evaluated);
        ClipOutput* whole = CreateClipOutput(total, instances);
        ClipOutput* kept = CreateClipOutput(total, instances);
        for (float time : {0.25f, 0.5f, 1.75f})
        {
            ClipInput input;
            input.time = time;
            memset(whole->values, 0, total * sizeof(float));
            EvaluateClip(*clip, input, *memory, *whole);
            // The fill plays the part of old content: a leading slot that sampling skips keeps it,
            // and the byte comparison fails.
            memset(kept->values, 0xA5, total * sizeof(float));
            EvaluateClip(*clip, input, *memory, *kept);
            const uint32_t evaluated = EvaluatedCurveCount(*clip, *memory);
            ASSERT_LE(evaluated, total);
            // The tail is the caller's to clear. The assertion above keeps the subtraction from
            // wrapping, and when both counts are equal nothing is cleared.
            memset(kept->values + evaluated, 0, (total - evaluated) * sizeof(float));
            EXPECT_EQ(0, memcmp(whole->values, kept->values, total * sizeof(float))) << time;
        }
        DestroyClipOutput(kept, instances);
        DestroyClipOutput(whole, instances);
        DestroyClipMemory(memory, instances);
    }
}

TEST_F(ClipSampling, CreateAndDestroyPairsAcceptNull)
{
    Clip* clip = CreateClipSimple(5, instances);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(GetClipCurveCount(*clip), 0u);
    EXPECT_TRUE(clip->m_Binding.IsNull());
    ClipMemory* memory = CreateClipMemory(*clip, instances);
    // Without streamed curves there is nothing to cache, so the array stays null. The time still
    // starts at -infinity, earlier than any finite time.
    EXPECT_EQ(memory->m_StreamedClipCache.caches, nullptr);
    EXPECT_EQ(memory->m_StreamedClipCache.time, -kInf);
    ClipOutput* output = CreateClipOutput(0, instances);
    EXPECT_EQ(output->values, nullptr);
    DestroyClipOutput(output, instances);
    DestroyClipMemory(memory, instances);
    DestroyClip(clip, instances);
    DestroyClip(nullptr, instances);
    DestroyClipMemory(nullptr, instances);
    DestroyClipOutput(nullptr, instances);
}

TEST_F(ClipSampling, StoredClipRoundTripsAndBlobCopiesResolveInsideTheCopy)
{
    StreamBuilder stream;
    stream.Frame(0.0f, {{0, {0, 0, 1.0f, 0}}}).End();
    Clip* clip = MakeClip(constants, stream.words, 1, 2, 1, 2.0f, 0.0f, {1.0f, 3.0f}, {7.0f});
    clip->m_Binding = trelim::memory::Construct<trelim::ValueArrayConstant>(constants);
    clip->m_Binding->m_ValueArray = trelim::memory::ConstructArray<trelim::ValueConstant>(constants, 2, trelim::ValueConstant());
    clip->m_Binding->m_Count = 2;
    clip->m_Binding->m_ValueArray[1].m_ID = 77;

    TypeTree tree;
    StoredTree(*clip, tree);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = WriteStored(*clip, swap);
        ChainedAllocator streamedOwner(4096), safeOwner(4096);
        // Makes room for everything in one block beforehand. The check of the first block's next
        // pointer below shows that the streamed read needed no second one.
        streamedOwner.Reserve(bytes.size() * 2);
        Clip* streamed = nullptr;
        ASSERT_TRUE(ReadStreamed(bytes, swap, streamed, streamedOwner));
        Clip* safe = nullptr;
        ReadSafe(tree, bytes, swap, safe, safeOwner);
        for (Clip* read : {streamed, safe})
        {
            ASSERT_TRUE(IsValidClip(*read));
            EXPECT_EQ(read->m_StreamedClip.dataSize, (uint32_t)stream.words.size());
            EXPECT_EQ(read->m_DenseClip.m_SampleArray[1], 3.0f);
            EXPECT_EQ(read->m_ConstantClip.data[0], 7.0f);
            EXPECT_EQ(trelim::FindValueIndex(read->m_Binding.Get(), 77), 1);
        }
        EXPECT_EQ(streamedOwner.GetFirstBlock()->next, nullptr);
    }

    size_t size = 0;
    ChainedAllocator destination(4096);
    Clip* copy = CopyBlob(*clip, destination, size);
    ASSERT_NE(copy, nullptr);
    // The copy is one run of `size` bytes. A pointer still aimed at the source clip would read the
    // right values, so the addresses are checked against the run as well.
    const uint8_t* begin = (const uint8_t*)copy;
    const uint8_t* end = begin + size;
    for (const void* p : {(const void*)copy->m_StreamedClip.data.Get(), (const void*)copy->m_DenseClip.m_SampleArray.Get(),
                          (const void*)copy->m_ConstantClip.data.Get(), (const void*)copy->m_Binding.Get(),
                          (const void*)copy->m_Binding->m_ValueArray.Get()})
        EXPECT_TRUE((const uint8_t*)p >= begin && (const uint8_t*)p < end);
    EXPECT_EQ(trelim::FindValueIndex(copy->m_Binding.Get(), 77), 1);
    EXPECT_EQ(trelim::FindValueIndex(nullptr, 77), -1);
    EXPECT_EQ(copy->m_DenseClip.m_SampleArray[0], 1.0f);
}

// Counts that add up past 32 bits would size outputs from the wrapped total.
TEST_F(ClipSampling, ValidatorRefusesCurveCountsThatWrap)
{
    StreamBuilder stream;
    stream.Frame(0.0f, {{0, {0, 0, 0, 1.0f}}}).End();
    Clip* clip = MakeClip(constants, stream.words, 1, 1, 1, 1.0f, 0.0f, {2.0f}, {3.0f});
    ASSERT_TRUE(IsValidClip(*clip));
    // The validator reads the counts only, so one sample and one constant stand for the arrays.
    clip->m_DenseClip.m_CurveCount = 0x80000000u;
    // One frame of 0x80000000 curves needs this many samples, so the dense part agrees with itself
    // and the refusal rests on the total.
    clip->m_DenseClip.m_SampleArraySize = 0x80000000u;
    clip->m_ConstantClip.curveCount = 0x7FFFFFFFu;
    // 1 + 0x80000000 + 0x7FFFFFFF is exactly 2^32, which wraps to 0.
    EXPECT_EQ(0u, GetClipCurveCount(*clip));
    EXPECT_FALSE(IsValidClip(*clip));
    clip->m_DenseClip.m_CurveCount = clip->m_DenseClip.m_SampleArraySize = 1;
    clip->m_ConstantClip.curveCount = 0x7FFFFFFDu;
    EXPECT_TRUE(IsValidClip(*clip)) << "a total of 2^31 - 1 curves is a value count";
    // 1 + 1 + 0x7FFFFFFE is 2^31, one more than a signed 32-bit value count can hold.
    clip->m_ConstantClip.curveCount = 0x7FFFFFFEu;
    EXPECT_FALSE(IsValidClip(*clip));
}

// Bad constants from files: the validator refuses them, and sampling them anyway stays inside.
TEST_F(ClipSampling, ValidatorRefusesBadConstants)
{
    const uint32_t inf = FloatWord(kInf);
    const uint32_t one = FloatWord(1.0f);
    struct Case
    {
        const char* what;
        std::vector<uint32_t> stream;
        uint32_t streamedCurves;
        int32_t frames;
        uint32_t denseCurves;
        std::vector<float> samples;
    };
    // A stream reads as a time, a key count, then a curve index and four coefficients for each
    // key, and it ends with infinity and 0. The first entry thus has one key, at time 0, for curve
    // 5 of 2. In the entry with short samples, 3 frames x 2 curves need 6 and 5 are given.
    const std::vector<Case> cases = {
        {"curve index beyond the curves", {0, 1, 5, 0, 0, 0, one, inf, 0}, 2, 0, 0, {}},
        {"no end frame", {0, 1, 0, 0, 0, 0, one}, 1, 0, 0, {}},
        {"key count beyond the stream", {0, 9, 0, 0, 0, 0, one, inf, 0}, 1, 0, 0, {}},
        {"finite frame without keys", {0, 0}, 1, 0, 0, {}},
        {"half a frame", {0}, 1, 0, 0, {}},
        {"curves but no stream", {}, 3, 0, 0, {}},
        {"samples short of frames x curves", {}, 0, 3, 2, {1, 2, 3, 4, 5}},
        {"dense curves without frames", {}, 0, 0, 2, {}},
        {"negative frame count", {}, 0, -1, 0, {}},
        {"more streamed curves than keys", {0, 1, 0, 0, 0, 0, one, inf, 0}, 3, 0, 0, {}},
        {"streamed curves over the end frame alone", {inf, 0}, 0xFFFFFFFFu, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        Clip* clip = MakeClip(constants, c.stream, c.streamedCurves, c.frames, c.denseCurves, 1.0f, 0.0f, c.samples, {});
        EXPECT_FALSE(IsValidClip(*clip)) << c.what;
        // Outputs sized from a count nothing bounds are not made.
        if (c.streamedCurves > 1000)
            continue;
        ClipMemory* memory = CreateClipMemory(*clip, instances);
        ClipOutput* output = CreateClipOutput(*clip, instances);
        ClipInput input;
        // No value is checked here: the calls only have to return. Infinity lies past every finite
        // frame, so the seek goes as far as it can, which matters most for a stream with no end
        // frame.
        for (float t : {0.5f, 2.0f, kInf})
        {
            input.time = t;
            EvaluateClip(*clip, input, *memory, *output);
        }
        DestroyClipOutput(output, instances);
        DestroyClipMemory(memory, instances);
    }
}
} // namespace
