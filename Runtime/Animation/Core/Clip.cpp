/*
 * Creates, samples and validates animation clips whose curves live in three containers: a keyed
 * cubic stream, evenly spaced samples and constants. EvaluateClip writes them one after another
 * into a single float array, while EvaluateClipAtIndex uses the same order to route one index.
 * Dense and constant sampling need nothing but the clip, whereas streamed sampling goes through
 * SeekClip, which moves a read position and a cache of current segments held in the ClipMemory, so
 * playing instances need a ClipMemory of their own. Create the memory and the output from the clip
 * before evaluating. IsValidClip checks the layout the samplers depend on.
 */
#include "Runtime/Animation/Core/Clip.h"

#include <math.h>
#include <string.h>

#include <limits>

namespace trelim
{
namespace animation
{
namespace
{
// Sizes in 32-bit words: a header is time and key count, a key is a curve index and four
// coefficients. A frame with 3 keys therefore spans 2 + 3 * 5 = 17 words.
const size_t kFrameHeaderWords = 2;
const size_t kKeyWords = 5;

// Copies the bits instead of casting the pointer, since reading a uint32_t through a float pointer
// breaks the aliasing rules.
inline float WordAsFloat(uint32_t word)
{
    float value;
    memcpy(&value, &word, sizeof(value));
    return value;
}

// Four lanes of floats: the compiler maps them to NEON or SSE registers where there are any.
typedef float Float4 __attribute__((vector_size(16)));

// Goes through memcpy because the source may be aligned for a float and no more, as with samples
// starting at an arbitrary curve.
inline Float4 Load4(const float* p)
{
    Float4 v;
    memcpy(&v, p, sizeof(v));
    return v;
}

inline Float4 Splat4(float value) { return Float4{value, value, value, value}; }

// Horner form, with time measured from the start of the segment. With c0 to c3 of 1, 0, 3, 4 and d
// = 2 it gives 4 + 2 * (3 + 2 * (0 + 2 * 1)) = 18.
inline float Cubic(const StreamedCacheBlock& block, uint32_t lane, float time)
{
    const float d = time - block.time[lane];
    return block.coeff[3][lane] + d * (block.coeff[2][lane] + d * (block.coeff[1][lane] + d * block.coeff[0][lane]));
}

template<class T>
T* AllocateZeroed(memory::Allocator& allocator, size_t count)
{
    return memory::ConstructArray<T>(allocator, count, T());
}

template<class T>
void Release(memory::Allocator& allocator, T* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}
} // namespace


Clip* CreateClipSimple(uint32_t, memory::Allocator& allocator) { return memory::Construct<Clip>(allocator); }

void DestroyStreamedClip(StreamedClip& clip, memory::Allocator& allocator) { memory::Deallocate(allocator, clip.data); }
void DestroyDenseClip(DenseClip& clip, memory::Allocator& allocator) { memory::Deallocate(allocator, clip.m_SampleArray); }
void DestroyConstantClip(ConstantClip& clip, memory::Allocator& allocator) { memory::Deallocate(allocator, clip.data); }

void DestroyClip(Clip* clip, memory::Allocator& allocator)
{
    if (clip == nullptr)
        return;
    DestroyStreamedClip(clip->m_StreamedClip, allocator);
    DestroyDenseClip(clip->m_DenseClip, allocator);
    allocator.Deallocate(clip);
}

// Overwrites the data pointer without releasing what it held, so the clip passed in should own no
// array yet.
void CreateConstantClip(ConstantClip& clip, uint32_t count, memory::Allocator& allocator)
{
    clip.data = AllocateZeroed<float>(allocator, count);
    // A failed allocation leaves a count of zero, so a nonzero curveCount goes with readable data;
    // the constant samplers test the count alone.
    clip.curveCount = clip.data.IsNull() ? 0 : count;
}

// The sum is 32 bits wide; it cannot wrap for a clip that passes IsValidClip.
uint32_t GetClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.curveCount;
}

void CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& allocator)
{
    // Rounds up to whole blocks of four lanes: 5 curves need (5 + 3) / 4 = 2 blocks. The zeroed
    // blocks make a curve evaluate to 0 until a key reaches it.
    memory.caches = clip.curveCount != 0 ? AllocateZeroed<StreamedCacheBlock>(allocator, (clip.curveCount + 3u) / 4u) : nullptr;
    // Counts curves, not blocks. It drops to 0 when the allocation fails, which makes seeking skip
    // the keys and sampling return zeros instead of touching a null pointer.
    memory.cacheCount = memory.caches != nullptr ? clip.curveCount : 0;
    // Lies below every finite time, so the first seek goes forward from the start of the stream.
    memory.time = -std::numeric_limits<float>::infinity();
    memory.readOffset = 0;
}

void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& allocator)
{
    Release(allocator, memory.caches);
    memory.caches = nullptr;
    memory.cacheCount = 0;
}

// The value count trims constants and nothing else. With 3 streamed, 2 dense and 4 constant
// curves, a count of 7 keeps 7 - 2 - 3 = 2 constants; a count of 4 gives -1, held to 0, and the
// streamed and dense curves are still written in full. The arithmetic is 64-bit because mixing
// int32_t with uint32_t would wrap instead of going negative.
ClipMemory* CreateClipMemory(const Clip& clip, int32_t valueCount, memory::Allocator& allocator)
{
    ClipMemory* memory = memory::Construct<ClipMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    // A count beyond the clip's curves would copy past its constants: it is held to them.
    const int64_t constants = (int64_t)valueCount - clip.m_DenseClip.m_CurveCount - clip.m_StreamedClip.curveCount;
    const int64_t available = clip.m_ConstantClip.curveCount;
    memory->constantCount = (int32_t)(constants < 0 ? 0 : (constants > available ? available : constants));
    CreateStreamedClipMemory(clip.m_StreamedClip, memory->m_StreamedClipCache, allocator);
    return memory;
}

ClipMemory* CreateClipMemory(const Clip& clip, memory::Allocator& allocator)
{
    return CreateClipMemory(clip, (int32_t)GetClipCurveCount(clip), allocator);
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    DestroyStreamedClipMemory(memory->m_StreamedClipCache, allocator);
    allocator.Deallocate(memory);
}

// The values start at zero, so constants that EvaluateClip leaves out read as 0 in a fresh output.
// If the array cannot be allocated, the record is still returned with null values.
ClipOutput* CreateClipOutput(uint32_t valueCount, memory::Allocator& allocator)
{
    ClipOutput* output = memory::Construct<ClipOutput>(allocator);
    if (output != nullptr)
        output->values = AllocateZeroed<float>(allocator, valueCount);
    return output;
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator)
{
    return CreateClipOutput(GetClipCurveCount(clip), allocator);
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    Release(allocator, output->values);
    allocator.Deallocate(output);
}

// Brings the cache to the given time: afterwards each lane holds the segment from the latest
// consumed frame that had a key for its curve. Forward steps read just the frames passed since the
// last seek.
void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time)
{
    if (time == memory.time)
        return;
    // Backwards (or from or to a time that is not a number, which compares with nothing): replay.
    if (!(time >= memory.time))
    {
        // The cache keeps one segment per curve, and earlier ones were overwritten on the way
        // forward, so going back means reading the stream again from its first frame.
        memory.time = -std::numeric_limits<float>::infinity();
        memory.readOffset = 0;
    }
    const uint32_t* words = clip.data.Get();
    const size_t wordCount = words != nullptr ? clip.dataSize : 0;
    size_t word = memory.readOffset / 4;
    // The end frame is never consumed, not even at +infinity, and the walk never leaves the stream.
    while (word + kFrameHeaderWords <= wordCount)
    {
        const float frameTime = WordAsFloat(words[word]);
        const uint32_t keyCount = words[word + 1];
        // The negated comparison also stops on a time that is not a number. Dividing the remaining
        // words avoids an overflowing product: with 12 words and a frame at word 0, at most (12 -
        // 2) / 5 = 2 keys fit. The loop condition keeps the subtraction from wrapping.
        if (!(frameTime <= time) || keyCount == 0 || keyCount > (wordCount - word - kFrameHeaderWords) / kKeyWords)
            break;
        const uint32_t* key = words + word + kFrameHeaderWords;
        for (uint32_t k = 0; k < keyCount; ++k, key += kKeyWords)
        {
            // Keeps the write inside the allocated blocks. The key is passed over, but the walk
            // still advances by its full size.
            if (key[0] >= memory.cacheCount)
                continue;
            StreamedCacheBlock& block = memory.caches[key[0] / 4];
            const uint32_t lane = key[0] % 4;
            // The time is stored per lane because neighbouring curves may have had their last key
            // in different frames.
            block.time[lane] = frameTime;
            block.coeff[0][lane] = WordAsFloat(key[1]);
            block.coeff[1][lane] = WordAsFloat(key[2]);
            block.coeff[2][lane] = WordAsFloat(key[3]);
            block.coeff[3][lane] = WordAsFloat(key[4]);
        }
        word += kFrameHeaderWords + (size_t)keyCount * kKeyWords;
    }
    memory.time = time;
    // Kept in bytes while the walk counts words, hence the factor of 4 here and the division on
    // entry.
    memory.readOffset = (uint32_t)(word * 4);
}

void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* output)
{
    SeekClip(clip, memory, time);
    const StreamedCacheBlock* blocks = memory.caches;
    // Curves without a cache, as after a failed allocation, fall to the last loop and are written
    // as 0, so the whole streamed range of the output is filled.
    const uint32_t count = clip.curveCount < memory.cacheCount ? clip.curveCount : memory.cacheCount;
    const Float4 t = Splat4(time);
    uint32_t i = 0;
    // Four at a time while four remain, then one by one; both evaluate the same formula.
    for (; i + 4 <= count; i += 4)
    {
        const StreamedCacheBlock& block = blocks[i / 4];
        const Float4 d = t - Load4(block.time);
        const Float4 r = Load4(block.coeff[3]) + d * (Load4(block.coeff[2]) + d * (Load4(block.coeff[1]) + d * Load4(block.coeff[0])));
        memcpy(output + i, &r, sizeof(r));
    }
    for (; i < count; ++i)
        output[i] = Cubic(blocks[i / 4], i % 4, time);
    for (; i < clip.curveCount; ++i)
        output[i] = 0.0f;
}

// Seeks the whole stream, not one curve, and so moves the position shared with whole-clip
// sampling. Further indices at the same time return from the seek at once.
float SampleClipAtIndex(const StreamedClip& clip, StreamedClipMemory& memory, uint32_t index, float time)
{
    SeekClip(clip, memory, time);
    return index < memory.cacheCount ? Cubic(memory.caches[index / 4], index % 4, time) : 0.0f;
}

namespace
{
struct DenseFrames
{
    uint32_t a, b;
    float fraction;
};

// Frames a and b around the time, clamped to the clip; the fraction keeps the sign of the time
// past the begin time, so times just before it extrapolate from frames 0 and 1.
inline DenseFrames FindDenseFrames(const DenseClip& clip, float time)
{
    const float s = (time - clip.m_BeginTime) * clip.m_SampleRate;
    float whole;
    // modff truncates toward zero and gives both parts the sign of s. At 30 samples a second, 0.05
    // s past the begin time gives s = 1.5: frame 1, fraction 0.5.
    const float fraction = modff(s, &whole);
    // Any whole part beyond these bounds clamps to the same frames; this keeps the conversion defined.
    const float last = (float)(clip.m_FrameCount - 1);
    // fmaxf returns the other operand when one is not a number, so even then the cast below gets a
    // value in range.
    whole = fminf(fmaxf(whole, -2.0f), last + 1.0f);
    const int32_t k = (int32_t)whole;
    const int32_t lastFrame = clip.m_FrameCount - 1;
    DenseFrames frames;
    // Past the end both frames become the last one, their difference is zero and the fraction has
    // no effect: with 10 frames, k = 8 blends 8 and 9, while k = 9 holds frame 9.
    frames.a = (uint32_t)(k < 0 ? 0 : (k > lastFrame ? lastFrame : k));
    frames.b = (uint32_t)(k + 1 < 0 ? 0 : (k + 1 > lastFrame ? lastFrame : k + 1));
    frames.fraction = fraction;
    return frames;
}

// Guards the dense samplers: frame indices up to m_FrameCount - 1 stay inside the array, and
// FindDenseFrames needs at least one frame. The product is taken in 64 bits, where it cannot wrap.
inline bool HasDenseSamples(const DenseClip& clip)
{
    return clip.m_FrameCount > 0 && !clip.m_SampleArray.IsNull() &&
           (uint64_t)clip.m_FrameCount * clip.m_CurveCount <= clip.m_SampleArraySize;
}
} // namespace

void SampleClip(const DenseClip& clip, float time, float* output)
{
    if (!HasDenseSamples(clip))
    {
        for (uint32_t c = 0; c < clip.m_CurveCount; ++c)
            output[c] = 0.0f;
        return;
    }
    const DenseFrames frames = FindDenseFrames(clip, time);
    const float* a = clip.m_SampleArray.Get() + (size_t)frames.a * clip.m_CurveCount;
    const float* b = clip.m_SampleArray.Get() + (size_t)frames.b * clip.m_CurveCount;
    const uint32_t count = clip.m_CurveCount;
    const Float4 fraction = Splat4(frames.fraction);
    uint32_t c = 0;
    // Eight a step, then four, then one by one: the same curves take the vector formula as in
    // steps of four alone.
    for (; c + 8 <= count; c += 8)
    {
        const Float4 va0 = Load4(a + c);
        const Float4 va1 = Load4(a + c + 4);
        const Float4 r0 = va0 + fraction * (Load4(b + c) - va0);
        const Float4 r1 = va1 + fraction * (Load4(b + c + 4) - va1);
        memcpy(output + c, &r0, sizeof(r0));
        memcpy(output + c + 4, &r1, sizeof(r1));
    }
    for (; c + 4 <= count; c += 4)
    {
        const Float4 va = Load4(a + c);
        const Float4 r = va + fraction * (Load4(b + c) - va);
        memcpy(output + c, &r, sizeof(r));
    }
    for (; c < count; ++c)
        output[c] = a[c] + frames.fraction * (b[c] - a[c]);
}

float SampleClipAtIndex(const DenseClip& clip, uint32_t index, float time)
{
    if (!HasDenseSamples(clip) || index >= clip.m_CurveCount)
        return 0.0f;
    const DenseFrames frames = FindDenseFrames(clip, time);
    const float a = clip.m_SampleArray[(size_t)frames.a * clip.m_CurveCount + index];
    const float b = clip.m_SampleArray[(size_t)frames.b * clip.m_CurveCount + index];
    return a + frames.fraction * (b - a);
}

void SampleClip(const ConstantClip& clip, uint32_t count, float* output)
{
    const uint32_t n = count < clip.curveCount ? count : clip.curveCount;
    // Skipped for zero curves, since memcpy must not be given a null pointer even for zero bytes.
    if (n != 0)
        memcpy(output, clip.data.Get(), n * sizeof(float));
}

float SampleClipAtIndex(const ConstantClip& clip, uint32_t index)
{
    return index < clip.curveCount ? clip.data[index] : 0.0f;
}

// The output needs room for EvaluatedCurveCount values. The pointer advances by the full count of
// each container, so with 3 streamed and 2 dense curves the constants begin at values[5].
void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output)
{
    float* values = output.values;
    if (clip.m_StreamedClip.curveCount != 0)
    {
        SampleClip(clip.m_StreamedClip, memory.m_StreamedClipCache, input.time, values);
        values += clip.m_StreamedClip.curveCount;
    }
    if (clip.m_DenseClip.m_CurveCount != 0)
    {
        SampleClip(clip.m_DenseClip, input.time, values);
        values += clip.m_DenseClip.m_CurveCount;
    }
    if (memory.constantCount > 0)
        SampleClip(clip.m_ConstantClip, (uint32_t)memory.constantCount, values);
}

uint32_t EvaluatedCurveCount(const Clip& clip, const ClipMemory& memory)
{
    // Applies the same limits as EvaluateClip and the constant sampler together, so the result
    // matches what is written even if the clip has fewer constants than the memory asks for.
    const uint32_t constants = memory.constantCount > 0 ? (uint32_t)memory.constantCount : 0u;
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount +
           (constants < clip.m_ConstantClip.curveCount ? constants : clip.m_ConstantClip.curveCount);
}

// Subtracts each container's count in turn to get a local index: with 3 streamed and 2 dense
// curves, index 6 becomes 3, then constant 1. It does not consult constantCount, so constants left
// out of whole-clip sampling can still be read here.
float EvaluateClipAtIndex(const Clip& clip, const ClipInput& input, ClipMemory& memory, uint32_t index)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (index < streamed)
        return SampleClipAtIndex(clip.m_StreamedClip, memory.m_StreamedClipCache, index, input.time);
    index -= streamed;
    if (index < clip.m_DenseClip.m_CurveCount)
        return SampleClipAtIndex(clip.m_DenseClip, index, input.time);
    index -= clip.m_DenseClip.m_CurveCount;
    return SampleClipAtIndex(clip.m_ConstantClip, index);
}

bool IsValidClip(const Clip& clip)
{
    const StreamedClip& stream = clip.m_StreamedClip;
    const uint32_t* words = stream.data.Get();
    const size_t wordCount = words != nullptr ? stream.dataSize : 0;
    // An empty stream needs no end frame, but is accepted only without streamed curves.
    if (wordCount == 0 && stream.curveCount != 0)
        return false;
    size_t word = 0;
    uint64_t keys = 0;
    bool ended = wordCount == 0;
    while (!ended)
    {
        if (word + kFrameHeaderWords > wordCount)
            return false;
        const float frameTime = WordAsFloat(words[word]);
        const uint32_t keyCount = words[word + 1];
        if (keyCount == 0)
        {
            // Written as a negated equality so that a time that is not a number is refused too.
            if (!(frameTime == std::numeric_limits<float>::infinity()))
                return false;
            ended = true;
            break;
        }
        if (keyCount > (wordCount - word - kFrameHeaderWords) / kKeyWords)
            return false;
        const uint32_t* key = words + word + kFrameHeaderWords;
        for (uint32_t k = 0; k < keyCount; ++k, key += kKeyWords)
            if (key[0] >= stream.curveCount)
                return false;
        keys += keyCount;
        word += kFrameHeaderWords + (size_t)keyCount * kKeyWords;
    }
    // Every streamed curve has a key in the first frame. The stored count is otherwise bounded by
    // nothing, and the caches and outputs sized from it would be as large.
    if (stream.curveCount > keys)
        return false;

    const DenseClip& dense = clip.m_DenseClip;
    // Must come before the product below, where a negative count cast to uint64_t would turn into
    // a huge one.
    if (dense.m_FrameCount < 0)
        return false;
    if ((uint64_t)dense.m_FrameCount * dense.m_CurveCount != dense.m_SampleArraySize)
        return false;
    // The size test alone lets 0 frames of 5 curves pass, as 0 equals an empty array's size; there
    // would be no frame to sample.
    if (dense.m_CurveCount != 0 && (dense.m_FrameCount == 0 || dense.m_SampleArray.IsNull()))
        return false;
    if (clip.m_ConstantClip.curveCount != 0 && clip.m_ConstantClip.data.IsNull())
        return false;
    // The total sizes outputs and is a value count: it must not wrap.
    const uint64_t total = (uint64_t)stream.curveCount + dense.m_CurveCount + clip.m_ConstantClip.curveCount;
    // The limit is that of int32_t because CreateClipMemory takes the total as a signed value
    // count.
    return total <= (uint64_t)INT32_MAX;
}
} // namespace animation

// Linear search that returns the first match when an id occurs twice, and -1 for a null array or
// an unknown id.
int FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; values != nullptr && i < constant->m_Count; ++i)
        if (values[i].m_ID == id)
            return (int)i;
    return -1;
}
} // namespace trelim
