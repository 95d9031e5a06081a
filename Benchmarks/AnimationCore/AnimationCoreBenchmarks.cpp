// Clip sampling, the name hash and the constants' allocator beside the plain code they stand for.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <limits>
#include <vector>

#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/Memory.h"

using namespace trelim::animation;

namespace
{
// The streamed and dense benchmarks share these sizes, so each works on 64 x 200 = 12,800
// curve-frame pairs and their item rates can be compared directly.
const uint32_t kCurves = 200;
const int kFrames = 64;
// Must agree with the rate of 30 that the dense clip and the plain lerp use; changing one alone
// would shift the sampled times against the frames.
const float kFrameTime = 1.0f / 30.0f;

// The stream mixes floats and integers in one array of 32-bit words, so a float goes in by its bit
// pattern, not its value: 1.0f becomes 0x3F800000. Copying the bytes avoids reading a float
// through an integer pointer, which C++ does not allow.
uint32_t Word(float value)
{
    uint32_t word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

// A pure function of its arguments, so the stream and the plain cubics get identical coefficients,
// from 0 to 0.096. Curve 10, frame 2, c 1 gives 70 + 26 + 3 = 99, and 99 % 97 = 2, so 0.002.
float Coefficient(uint32_t curve, int frame, int c) { return 0.001f * (float)((curve * 7 + (uint32_t)frame * 13 + (uint32_t)c * 3) % 97); }

// Every curve has a key in every frame: the heaviest stream a forward playback reads.
struct StreamedFixture
{
    trelim::memory::ChainedAllocator constants{4096};
    trelim::memory::TrelimAllocator instances{kMemAnimation};
    Clip* clip;
    ClipMemory* memory;
    StreamedFixture()
    {
        // Each frame is its time, its key count, then five words per key (curve index and four
        // coefficients): 2 + 200 * 5 = 1,002 words. With the closing frame the stream holds 64 *
        // 1,002 + 2 = 64,130 words.
        std::vector<uint32_t> words;
        for (int f = 0; f < kFrames; ++f)
        {
            words.push_back(Word((float)f * kFrameTime));
            words.push_back(kCurves);
            for (uint32_t c = 0; c < kCurves; ++c)
            {
                words.push_back(c);
                for (int k = 0; k < 4; ++k)
                    words.push_back(Word(Coefficient(c, f, k)));
            }
        }
        // A closing frame with no keys at infinite time: no finite sample time reaches it, so it
        // ends the stream without a separate bound.
        words.push_back(Word(std::numeric_limits<float>::infinity()));
        words.push_back(0);
        clip = CreateClipSimple(0, constants);
        // The words are copied into the constants' allocator because the vector dies with this
        // constructor while the clip goes on referring to the data.
        uint32_t* stream = trelim::memory::ConstructArray<uint32_t>(constants, words.size(), 0);
        memcpy(stream, words.data(), words.size() * 4);
        clip->m_StreamedClip.data = stream;
        // Counted in 32-bit words, unlike the byte count given to memcpy above.
        clip->m_StreamedClip.dataSize = (uint32_t)words.size();
        clip->m_StreamedClip.curveCount = kCurves;
        memory = CreateClipMemory(*clip, instances);
    }
    // The body runs before the members are destroyed, so the instance allocator is still alive
    // when the memory is handed back to it.
    ~StreamedFixture() { DestroyClipMemory(memory, instances); }
};

// Playback samples the clip more often than it has keys: eight steps per key frame over the whole
// clip, then around again from the start (one backward seek per cycle).
const int kStepsPerFrame = 8;
// A cycle is 8 * 64 = 512 steps: step 511 is still in frame 63 and step 512 is back in frame 0.
int StepFrame(int step) { return (step / kStepsPerFrame) % kFrames; }
// Step 13 is frame 1 plus five eighths of a frame: 1/30 + 5/240, about 0.0542 s. The last steps of
// a cycle run past the final key at 2.1 s, up to about 2.129 s.
float StepTime(int step)
{
    return (float)StepFrame(step) * kFrameTime + (float)(step % kStepsPerFrame) * (kFrameTime / kStepsPerFrame);
}
} // namespace

static void BM_StreamedSampleClip(benchmark::State& state)
{
    StreamedFixture fixture;
    std::vector<float> out(kCurves);
    int step = 0;
    for (auto _ : state)
    {
        // The same cache goes into each call, so consecutive steps continue one playback instead
        // of starting afresh.
        SampleClip(fixture.clip->m_StreamedClip, fixture.memory->m_StreamedClipCache, StepTime(step++), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves);
}
BENCHMARK(BM_StreamedSampleClip);

// The same cubics over coefficients already loaded per frame: what sampling costs with no stream.
static void BM_StreamedPlainCubics(benchmark::State& state)
{
    // Time and coefficients sit together in 20 bytes, so one frame's 200 segments load as a single
    // 4,000-byte copy.
    struct Segment
    {
        float time, c[4];
    };
    std::vector<Segment> segments((size_t)kFrames * kCurves);
    for (int f = 0; f < kFrames; ++f)
        for (uint32_t c = 0; c < kCurves; ++c)
        {
            Segment& s = segments[(size_t)f * kCurves + c];
            s.time = (float)f * kFrameTime;
            for (int k = 0; k < 4; ++k)
                s.c[k] = Coefficient(c, f, k);
        }
    std::vector<Segment> loaded(kCurves);
    std::vector<float> out(kCurves);
    int step = 0;
    // No frame has index -1, so the first iteration always loads.
    int loadedFrame = -1;
    for (auto _ : state)
    {
        const int frame = StepFrame(step);
        const float t = StepTime(step++);
        // Loads once per eight steps, when the frame changes. Wrapping to frame 0 is just another
        // index here and costs the same as a forward step.
        if (frame != loadedFrame)
        {
            memcpy(loaded.data(), &segments[(size_t)frame * kCurves], kCurves * sizeof(Segment));
            loadedFrame = frame;
        }
        for (uint32_t i = 0; i < kCurves; ++i)
        {
            const Segment& s = loaded[i];
            // The cubic runs on time since the key, not clip time. Coefficients go from the
            // highest power down, so c[3] is the value at the key itself.
            const float d = t - s.time;
            out[i] = s.c[3] + d * (s.c[2] + d * (s.c[1] + d * s.c[0]));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves);
}
BENCHMARK(BM_StreamedPlainCubics);

static void BM_DenseSampleClip(benchmark::State& state)
{
    trelim::memory::ChainedAllocator constants(4096);
    Clip* clip = CreateClipSimple(0, constants);
    const size_t samples = (size_t)kFrames * kCurves;
    float* values = trelim::memory::ConstructArray<float>(constants, samples, 0.0f);
    // Samples are stored frame by frame. As 200 is no multiple of 113, a curve's value changes
    // between frames: curve 0 goes from 0 in frame 0 to 0.87 in frame 1.
    for (size_t i = 0; i < samples; ++i)
        values[i] = (float)(i % 113) * 0.01f;
    clip->m_DenseClip.m_FrameCount = kFrames;
    clip->m_DenseClip.m_CurveCount = kCurves;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    clip->m_DenseClip.m_SampleArray = values;
    clip->m_DenseClip.m_SampleArraySize = (uint32_t)samples;
    std::vector<float> out(kCurves);
    int step = 0;
    for (auto _ : state)
    {
        SampleClip(clip->m_DenseClip, StepTime(step++), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves);
}
BENCHMARK(BM_DenseSampleClip);

static void BM_DensePlainLerp(benchmark::State& state)
{
    const size_t samples = (size_t)kFrames * kCurves;
    std::vector<float> values(samples);
    for (size_t i = 0; i < samples; ++i)
        values[i] = (float)(i % 113) * 0.01f;
    std::vector<float> out(kCurves);
    int step = 0;
    for (auto _ : state)
    {
        // Time in frames: step 13 gives 1.625, so frame 1 and fraction 0.625. Truncation works as
        // a floor because step times are never negative.
        const float s = StepTime(step++) * 30.0f;
        const int frame = (int)s;
        // Frame 63 has no successor, so it is blended with itself and holds its value; index 64
        // would read past the array.
        const int next = frame + 1 < kFrames ? frame + 1 : frame;
        const float fraction = s - (float)frame;
        const float* a = &values[(size_t)frame * kCurves];
        const float* b = &values[(size_t)next * kCurves];
        for (uint32_t c = 0; c < kCurves; ++c)
            out[c] = a[c] + fraction * (b[c] - a[c]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves);
}
BENCHMARK(BM_DensePlainLerp);

namespace
{
const std::vector<unsigned char>& HashInput()
{
    // Built once, on first use, from a fixed seed, so both hash benchmarks read the same 1 MiB.
    static std::vector<unsigned char> data = [] {
        std::vector<unsigned char> d(1 << 20);
        uint32_t s = 12345;
        for (unsigned char& b : d)
        {
            s = s * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of a generator modulo 2^32 repeat with
            // short periods.
            b = (unsigned char)(s >> 24);
        }
        return d;
    }();
    return data;
}
} // namespace

static void BM_Crc32ProcessBlock(benchmark::State& state)
{
    InitializeAnimationCore();
    const std::vector<unsigned char>& d = HashInput();
    for (auto _ : state)
    {
        // A new object per iteration, so each pass hashes the block from the initial state instead
        // of continuing the last checksum.
        trelim::crc32 crc;
        crc.process_block(d.data(), d.data() + d.size());
        benchmark::DoNotOptimize(crc.checksum());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_Crc32ProcessBlock);

static void BM_Crc32Zlib(benchmark::State& state)
{
    const std::vector<unsigned char>& d = HashInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, d.data(), (uInt)d.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_Crc32Zlib);

namespace
{
const int kRecords = 1000;
}

// The records of one constant, then its release as a whole.
static void BM_ChainedAllocate32(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Built and destroyed inside the timed loop, so releasing all 32,000 bytes counts, as the
        // frees do in the malloc benchmark.
        trelim::memory::ChainedAllocator allocator(4096);
        for (int i = 0; i < kRecords; ++i)
            benchmark::DoNotOptimize(allocator.Allocate(32, 4));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_ChainedAllocate32);

static void BM_GlibcMalloc32(benchmark::State& state)
{
    std::vector<void*> blocks(kRecords);
    for (auto _ : state)
    {
        for (int i = 0; i < kRecords; ++i)
        {
            blocks[i] = malloc(32);
            benchmark::DoNotOptimize(blocks[i]);
        }
        // Freed in a second loop so that all 1,000 blocks are live at once; freeing each straight
        // away would let malloc hand out the same block again.
        for (int i = 0; i < kRecords; ++i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_GlibcMalloc32);
