/*
 * Computes where each vertex attribute sits in a mesh's block, and allocates, resizes, converts,
 * byte-swaps, remaps and serializes that block. UpdateStreams is the centre: it turns stream masks
 * and formats into offsets, strides and m_DataSize but leaves m_DataPtr alone, so the owning
 * methods call it first and then allocate or copy to match. Within a stream, channels are packed
 * in ascending channel order, which SwapEndianess relies on. ConvertVertexDataChannels moves data
 * between two layouts, one channel at a time. Transfer rebuilds the layout from the stored table
 * through UpdateStreams and drops the data if the stored bytes cannot fill it.
 */
#include "Runtime/Meshes/VertexData.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// Indexed by channel number, so the order must match the mask bits: entry 2, "color", belongs to
// bit 0x04.
const char* const kShaderChannelNames[kShaderChannelCount] = {"vertex",    "normal",    "color",     "texcoord",
                                                               "texcoord1", "texcoord2", "texcoord3", "tangent"};

namespace VertexLayouts
{
const VertexStreamsLayout kVertexStreamsDefault = {{kShaderChannelsAll, 0, 0, 0}};
// 0x83 is bits 0, 1 and 7, so position, normal and tangent share stream 0; 0x7C is bits 2 to 6, so
// colour and the texture coordinates share stream 1. The two masks have no bit in common and
// together make 0xFF.
const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit = {{0x83, 0x7C, 0, 0}};
// With all channels in one stream these formats add up to 12 + 12 + 4 + 4 * 8 + 16 = 76 bytes per
// vertex.
const VertexChannelsLayout kVertexChannelsDefault = {{
    {kVertexFormatFloat32, 3}, // position
    {kVertexFormatFloat32, 3}, // normal
    {kVertexFormatUNorm8, 4},  // colour
    {kVertexFormatFloat32, 2}, // texture coordinates 0-3
    {kVertexFormatFloat32, 2},
    {kVertexFormatFloat32, 2},
    {kVertexFormatFloat32, 2},
    {kVertexFormatFloat32, 4}, // tangent
}};
} // namespace VertexLayouts

namespace
{
const size_t kBlockAlignment = 32;
// Bytes after the vertex data that UpdateStreams does not count in m_DataSize, so both the
// allocation and the reallocation below have to add them.
const size_t kBlockPadding = 16;

uint32_t Bit(int channel)
{
    return 1u << channel;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Layout

VertexDataInfo::VertexDataInfo()
    : m_VertexSize(0), m_DataPtr(nullptr), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0),
      m_DynamicBatchCompatible(true)
{
    memset(m_Channels, 0, sizeof(m_Channels));
    memset(m_Streams, 0, sizeof(m_Streams));
}

int VertexDataInfo::GetActiveStreamCount() const
{
    int count = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask != 0)
            ++count;
    return count;
}

// Searches the stream masks instead of reading the channel's stream field, because a cleared
// channel entry also says stream 0. The result is -1 for an absent or out-of-range channel.
int VertexDataInfo::GetStreamIndex(int channel) const
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return -1;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask & Bit(channel))
            return s;
    return -1;
}

VertexStreamsLayout VertexDataInfo::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

VertexChannelsLayout VertexDataInfo::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        layout.channels[c].format = m_Channels[c].format;
        layout.channels[c].dimension = m_Channels[c].dimension;
    }
    return layout;
}

VertexChannelsInfo VertexDataInfo::GetChannelsInfo() const
{
    VertexChannelsInfo info;
    memcpy(info.channels, m_Channels, sizeof(m_Channels));
    return info;
}

// The flag is a cached answer. UpdateStreams and SetAsSingleChannel refresh it; code that edits
// m_Channels directly has to call this afterwards.
void VertexDataInfo::UpdateDynamicBatchFlag()
{
    m_DynamicBatchCompatible = IsVertexFormatCompatibleWithDynamicBatching(*this);
}

// Only the tables and sizes change here, so a caller that wants to keep its data must save the old
// tables first, as Resize does. Example: the skinned split with default formats and 3 vertices
// gives stream 0 a stride of 12 + 12 + 16 = 40 and 120 bytes; stream 1 starts at 128 with stride 4
// + 32 = 36 and 108 bytes. m_DataSize is then 236 and m_VertexSize 76.
void VertexDataInfo::UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                                   const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    m_VertexCount = vertexCount;
    // Removal comes before addition, so a channel named in both masks stays and takes its new
    // format. Transfer passes ~0u for removal to keep nothing but the added channels.
    const uint32_t newChannels = ((m_CurrentChannels & ~removeChannels) | addChannels) & kShaderChannelsAll;
    // Collected again from the stream masks below, so a channel that no stream mask contains is
    // dropped even when it was asked for.
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    uint32_t runningOffset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        stream.channelMask = streams.channelMasks[s] & newChannels;
        if (stream.channelMask == 0)
            continue;
        m_CurrentChannels |= stream.channelMask;
        for (ShaderChannelIterator it; it.IsValid(); ++it)
        {
            if (!it.AnyOf(stream.channelMask))
                continue;
            ChannelInfo& info = m_Channels[it.channel];
            info.stream = (uint8_t)s;
            info.offset = stream.stride;
            // A channel that is kept but not added retains its format and dimension; only its
            // stream and offset are worked out again.
            if (it.AnyOf(addChannels))
            {
                info.format = channels.channels[it.channel].format;
                info.dimension = channels.channels[it.channel].dimension;
            }
            stream.stride = (uint8_t)(stream.stride + CalculateVertexElementSize({info.format, info.dimension}));
        }
        // Rounds the start of a stream up to 16, so 120 becomes 128. The end of the last stream is
        // not rounded.
        runningOffset = (runningOffset + 15u) & ~15u;
        stream.offset = runningOffset;
        m_VertexSize += stream.stride;
        runningOffset += vertexCount * stream.stride;
    }
    // Absent channels must be zeroed: HasChannel looks at the dimension, and Resize compares whole
    // tables byte by byte.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!(m_CurrentChannels & Bit(c)))
            m_Channels[c] = ChannelInfo();
    m_DataSize = runningOffset;
    UpdateDynamicBatchFlag();
}

// Points at the caller's memory without copying it. The channel's stream and offset, the offset of
// stream 0 and the other table entries are not written, so the result is a correct layout only on
// a freshly constructed info, where they are zero.
void VertexDataInfo::SetAsSingleChannel(void* data, uint32_t vertexCount, int channel, ChannelFormatDimension fd)
{
    m_DataPtr = (uint8_t*)data;
    m_VertexCount = vertexCount;
    const uint32_t size = (uint32_t)CalculateVertexElementSize(fd);
    m_VertexSize = size;
    m_Streams[0].stride = (uint8_t)size;
    // An out-of-range channel gives an empty mask: stride and size are still set, but no channel
    // describes the data.
    const uint32_t bit = channel >= 0 && channel < kShaderChannelCount ? Bit(channel) : 0;
    m_CurrentChannels = bit;
    m_Streams[0].channelMask = bit;
    m_DataSize = size * vertexCount;
    if (bit)
    {
        m_Channels[channel].format = fd.format;
        m_Channels[channel].dimension = fd.dimension;
    }
    UpdateDynamicBatchFlag();
}

void swap(VertexDataInfo& a, VertexDataInfo& b)
{
    VertexDataInfo t = a;
    a = b;
    b = t;
}

// An absent position, normal or tangent passes, and colour is not examined. Texture coordinates
// are judged by their total size: two Float16 pairs make 8 bytes and pass, while a single Float16
// triple makes 6 and fails.
bool IsVertexFormatCompatibleWithDynamicBatching(const VertexDataInfo& info)
{
    const int floatChannels[] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent};
    for (int c : floatChannels)
        if (info.GetChannel(c).dimension != 0 && info.GetChannel(c).format != kVertexFormatFloat32)
            return false;
    uint32_t texBytes = 0;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        texBytes += CalculateVertexElementSize({info.GetChannel(c).format, info.GetChannel(c).dimension});
    return texBytes % 4 == 0;
}

// Sizes one packed vertex without alignment. offsets may be null; entries for channels outside the
// mask are left as they were. Position and colour in the default formats give offsets 0 and 12 and
// a size of 16.
uint32_t CalculateVertexSize(uint32_t channelMask, const VertexChannelsLayout& channels, uint32_t* offsets)
{
    uint32_t size = 0;
    for (ShaderChannelIterator it; it.IsValid(); ++it)
    {
        if (!it.AnyOf(channelMask))
            continue;
        if (offsets)
            offsets[it.channel] = size;
        size += CalculateVertexElementSize(channels.channels[it.channel]);
    }
    return size;
}

// Merges two layouts into one packed stream 0 and returns its stride. Where both masks contain a
// channel, layoutA decides its format. Entries of channels in neither mask are not written, so the
// caller has to initialise the table.
uint32_t BuildSingleStreamChannelInfo(uint32_t maskA, const VertexChannelsLayout& layoutA, uint32_t maskB,
                                      const VertexChannelsLayout& layoutB, ChannelInfo* channels)
{
    uint32_t stride = 0;
    for (ShaderChannelIterator it; it.IsValid(); ++it)
    {
        if (!it.AnyOf(maskA | maskB))
            continue;
        const ChannelFormatDimension fd = it.AnyOf(maskA) ? layoutA.channels[it.channel] : layoutB.channels[it.channel];
        channels[it.channel] = ChannelInfo{0, (uint8_t)stride, fd.format, fd.dimension};
        stride += CalculateVertexElementSize(fd);
    }
    return stride;
}

uint32_t BuildSingleStreamChannelInfo(uint32_t channelMask, const VertexChannelsLayout& layout, ChannelInfo* channels)
{
    return BuildSingleStreamChannelInfo(channelMask, layout, 0, layout, channels);
}

// ---------------------------------------------------------------------------------------------
// Component conversion

int8_t NormalizedToSignedByte(float x)
{
    // Written as a negated test so that NaN, which fails any comparison, is caught too and becomes
    // -1 before the integer cast.
    if (!(x > -1.0f))
        x = -1.0f;
    if (x > 1.0f)
        x = 1.0f;
    // Adding 0.5 and flooring rounds to the nearest step with ties upward: 0.5 gives 64 and -0.5
    // gives -63. An input of -1 gives floor(-126.5) = -127, so -128 is never produced.
    return (int8_t)std::floor(127.0f * x + 0.5f);
}

// Shifts the mantissa up by 13 bits and moves the exponent bias from 15 to 127. For 0x3C00 the
// shift gives 0x07800000, and adding 0x38000000 gives 0x3F800000, which is 1.0. From 0x7C00 up the
// larger constant lifts the exponent to 255, so infinities and NaNs stay what they are.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = (uint32_t)(half & 0x8000) << 16;
    const uint32_t magnitude = half & 0x7FFF;
    uint32_t bits;
    float result;
    if (magnitude == 0)
        bits = sign;
    else if (magnitude < 0x0400)
    {
        // Subnormal halves have no implicit leading one. The bits are placed on top of 2^-14, and
        // subtracting 2^-14 lets the float unit normalise what remains: magnitude 1 becomes 2^-14
        // + 2^-24 and ends as 2^-24.
        bits = (magnitude << 13) + 0x38800000u;
        memcpy(&result, &bits, 4);
        result -= 6.1035156e-05f;
        memcpy(&bits, &result, 4);
        bits |= sign;
    }
    else if (magnitude >= 0x7C00)
        bits = ((magnitude << 13) + 0x70000000u) | sign;
    else
        bits = ((magnitude << 13) + 0x38000000u) | sign;
    memcpy(&result, &bits, 4);
    return result;
}

// Runs one pass over the vertices per channel, stepping by each side's own stride, so the two
// layouts may differ in streams and offsets. The blocks must not overlap, and both must hold
// vertexCount vertices.
void ConvertVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams,
                               const ChannelInfo* sourceChannels, const uint8_t* sourceBlock,
                               const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                               uint8_t* destinationBlock)
{
    for (ShaderChannelIterator it; it.IsValid(); ++it)
    {
        if (!it.AnyOf(channelMask))
            continue;
        const ChannelInfo& sc = sourceChannels[it.channel];
        const ChannelInfo& dc = destinationChannels[it.channel];
        const StreamInfo& ss = sourceStreams[sc.stream];
        const StreamInfo& ds = destinationStreams[dc.stream];
        const uint8_t* src = sourceBlock + ss.offset + sc.offset;
        uint8_t* dst = destinationBlock + ds.offset + dc.offset;
        const int srcSize = CalculateVertexElementSize({sc.format, sc.dimension});
        const int dstSize = CalculateVertexElementSize({dc.format, dc.dimension});
        if (sc.format == dc.format)
        {
            // Equal formats are copied as raw bytes and the rest of a wider destination is
            // cleared. A Float32 position going from 3 to 4 components copies 12 bytes, clears 4
            // and then gets 1.0 at byte 12.
            const int copy = srcSize < dstSize ? srcSize : dstSize;
            // Float components a narrower source lacks follow the fill rule (a position's w is 1).
            const bool padFloats = dc.format == kVertexFormatFloat32 && sc.dimension < dc.dimension;
            for (uint32_t v = 0; v < vertexCount; ++v, src += ss.stride, dst += ds.stride)
            {
                memcpy(dst, src, copy);
                memset(dst + copy, 0, dstSize - copy);
                if (padFloats && it.channel == kShaderChannelVertex && dc.dimension == 4)
                {
                    const float one = 1.0f;
                    memcpy(dst + 12, &one, 4);
                }
            }
            continue;
        }
        // Only components that both sides have are converted; extra source components are ignored.
        const int n = sc.dimension < dc.dimension ? sc.dimension : dc.dimension;
        const float fill = it.channel == kShaderChannelVertex ? 1.0f : 0.0f;
        if (dc.format == kVertexFormatFloat32 &&
            (sc.format == kVertexFormatFloat16 || sc.format == kVertexFormatUNorm8 || sc.format == kVertexFormatSNorm8))
        {
            for (uint32_t v = 0; v < vertexCount; ++v, src += ss.stride, dst += ds.stride)
            {
                float out[4];
                for (int i = 0; i < n; ++i)
                {
                    if (sc.format == kVertexFormatFloat16)
                    {
                        uint16_t h;
                        // Copied through memcpy because the address in an interleaved stream need
                        // not suit a direct 16-bit read.
                        memcpy(&h, src + 2 * i, 2);
                        out[i] = HalfToFloat(h);
                    }
                    else if (sc.format == kVertexFormatUNorm8)
                        out[i] = src[i] / 255.0f;
                    else
                        out[i] = (int8_t)src[i] * 0.007874016f;
                }
                PadVector(out, n, dc.dimension, fill);
                memcpy(dst, out, 4 * dc.dimension);
            }
        }
        else if (sc.format == kVertexFormatFloat32 && (dc.format == kVertexFormatUNorm8 || dc.format == kVertexFormatSNorm8))
        {
            const bool unsignedBytes = dc.format == kVertexFormatUNorm8;
            for (uint32_t v = 0; v < vertexCount; ++v, src += ss.stride, dst += ds.stride)
            {
                // Goes over the destination's components, so ones the source lacks are written
                // too: a missing fourth takes the fill value and other missing ones become 0.
                for (int i = 0; i < dc.dimension; ++i)
                {
                    float value = 0.0f;
                    bool zero = false;
                    if (i < n)
                        memcpy(&value, src + 4 * i, 4);
                    else if (i == 3)
                        value = fill;
                    else
                        zero = true;
                    if (zero)
                        dst[i] = 0;
                    else if (unsignedBytes)
                        dst[i] = NormalizedToByte(value);
                    else
                        dst[i] = (uint8_t)NormalizedToSignedByte(value);
                }
            }
        }
        else
            DebugStringToFile("Unsupported conversion of vertex formats", 0, __FILE__, __LINE__, kLogModeError);
    }
}

void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexDataInfo& source,
                            VertexDataInfo& destination)
{
    ConvertVertexDataChannels(vertexCount, channelMask, source.GetStreams(), source.GetChannels(), source.GetDataPtr(),
                              destination.GetStreams(), destination.GetChannels(), destination.GetDataPtr());
}

// Channels the layout lacks are skipped. The range from firstVertex on is not checked against the
// vertex count, so the caller must keep it inside.
void ClearVertexDataChannels(uint32_t firstVertex, uint32_t count, uint32_t channelMask, VertexDataInfo& info)
{
    if (info.GetDataPtr() == nullptr)
        return;
    for (ShaderChannelIterator it; it.IsValid(); ++it)
    {
        if (!it.AnyOf(channelMask) || !info.HasChannel(it.channel))
            continue;
        const ChannelInfo& c = info.GetChannel(it.channel);
        const int size = CalculateVertexElementSize({c.format, c.dimension});
        // Colour bytes are set to 0xFF, which a UNorm8 channel reads as 1.0 in each component;
        // other channels become zero.
        const int value = it.channel == kShaderChannelColor ? 0xFF : 0;
        StrideIterator<uint8_t> element = info.MakeStrideIterator<uint8_t>(it.channel, firstVertex);
        for (uint32_t v = 0; v < count; ++v, ++element)
            memset(element.ptr, value, size);
    }
}

// ---------------------------------------------------------------------------------------------
// Owning operations

uint8_t* VertexData::AllocateMemory(size_t size, bool zeroData)
{
    // The result must be released through OSTRA_FREE with the same memory label, as Deallocate
    // does.
    uint8_t* block = (uint8_t*)OSTRA_MALLOC_ALIGNED(kMemVertexData, size + kBlockPadding, kBlockAlignment);
    if (zeroData)
        memset(block, 0, size + kBlockPadding);
    else
        memset(block + size, 0, kBlockPadding);
    return block;
}

// Only the pointer is reset. Counts, sizes and tables still describe the old layout, so a caller
// that goes on using the object has to update them.
void VertexData::Deallocate()
{
    if (m_DataPtr)
        OSTRA_FREE(kMemVertexData, m_DataPtr);
    m_DataPtr = nullptr;
}

VertexData::~VertexData()
{
    Deallocate();
}

VertexData::VertexData(const VertexData& source, uint32_t channels)
{
    // Passing the source's own stream masks means that a requested channel the source lacks has no
    // stream and drops out of m_CurrentChannels.
    UpdateStreams(source.m_VertexCount, channels, 0, source.GetStreamsLayout(), source.GetChannelsLayout());
    m_DataPtr = AllocateMemory(m_DataSize);
    if (source.m_DataPtr == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        memcpy(m_DataPtr, source.m_DataPtr, m_DataSize);
    else
        CopyVertexDataChannels(m_VertexCount, channels & m_CurrentChannels, source, *this);
}

VertexData::VertexData(const VertexData& source, uint32_t channels, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& formats)
{
    UpdateStreams(source.m_VertexCount, channels, 0, streams, formats);
    m_DataPtr = AllocateMemory(m_DataSize);
    if (source.m_DataPtr == nullptr)
        return;
    // The raw copy is taken only when channels, formats, offsets and strides all agree, since
    // equal sizes alone could hide a different arrangement. Otherwise the channels present on both
    // sides are converted, and those new to this object keep the zeros from AllocateMemory.
    if (m_DataSize == source.m_DataSize && channels == source.m_CurrentChannels &&
        memcmp(m_Channels, source.m_Channels, sizeof(m_Channels)) == 0 &&
        CompareArrays((const uint32_t*)m_Streams, (const uint32_t*)source.m_Streams, sizeof(m_Streams) / 4))
        memcpy(m_DataPtr, source.m_DataPtr, m_DataSize);
    else
        CopyVertexDataChannels(m_VertexCount, channels & m_CurrentChannels & source.m_CurrentChannels, source, *this);
}

void VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                        const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    // A plain view of the old layout and block. It has no destructor that frees, so the old block
    // stays readable while the new one is filled.
    VertexDataInfo old = *this;
    UpdateStreams(vertexCount, addChannels, removeChannels, streams, channels);
    if (vertexCount == 0)
    {
        // UpdateStreams has not touched m_DataPtr, so this frees the old block. The channel tables
        // stay filled in with a vertex count of zero.
        Deallocate();
        return;
    }
    // Reallocation keeps bytes in place, so it works only if no offset moved. With strides of 40
    // and 36, going from 3 to 4 vertices moves the second stream from 128 to 160, and the copying
    // path below runs instead.
    if (old.m_DataPtr && memcmp(old.m_Channels, m_Channels, sizeof(m_Channels)) == 0 &&
        memcmp(old.m_Streams, m_Streams, sizeof(m_Streams)) == 0)
    {
        m_DataPtr = (uint8_t*)OSTRA_REALLOC_ALIGNED(kMemVertexData, old.m_DataPtr, m_DataSize + kBlockPadding,
                                                    kBlockAlignment);
        // When the data grows, this clears the new vertices together with the padding: going from
        // 120 to 240 bytes clears bytes 120 to 255.
        if (old.m_DataSize < m_DataSize + kBlockPadding)
            memset(m_DataPtr + old.m_DataSize, 0, m_DataSize + kBlockPadding - old.m_DataSize);
        return;
    }
    m_DataPtr = AllocateMemory(m_DataSize);
    if (old.m_DataPtr)
    {
        // The smaller count keeps the copy inside both blocks. Vertices beyond the old count, and
        // channels that were not there before, stay zero.
        const uint32_t count = old.m_VertexCount < vertexCount ? old.m_VertexCount : vertexCount;
        CopyVertexDataChannels(count, old.m_CurrentChannels & m_CurrentChannels, old, *this);
        OSTRA_FREE(kMemVertexData, old.m_DataPtr);
    }
}

void VertexData::Swap(VertexData& other)
{
    // The casts pick the VertexDataInfo overload. Without them the VertexData overload would be
    // chosen, which calls Swap again without end. Exchanging the pointers hands over ownership, so
    // no data is copied or freed.
    swap(static_cast<VertexDataInfo&>(*this), static_cast<VertexDataInfo&>(other));
}

// Works in place, and a second call restores the first byte order. No field records which order
// the block is in, so the caller has to keep track.
void VertexData::SwapEndianess()
{
    if (m_DataPtr == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        uint8_t* vertex = m_DataPtr + stream.offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
        {
            // Follows the packing order of UpdateStreams instead of reading the stored offsets; a
            // change to that order has to be made here too.
            uint32_t offset = 0;
            for (ShaderChannelIterator it; it.IsValid(); ++it)
            {
                if (!it.AnyOf(stream.channelMask))
                    continue;
                const ChannelInfo& c = m_Channels[it.channel];
                const int componentSize = GetChannelFormatSize(c.format);
                uint8_t* element = vertex + offset;
                if (c.format == kVertexFormatFloat32 || c.format == kVertexFormatFloat16)
                {
                    for (int i = 0; i < c.dimension; ++i)
                    {
                        uint8_t* p = element + i * componentSize;
                        // Reverses the bytes within one component, so a Float32 swaps byte 0 with
                        // 3 and 1 with 2 while the components keep their places.
                        for (int a = 0, b = componentSize - 1; a < b; ++a, --b)
                        {
                            const uint8_t t = p[a];
                            p[a] = p[b];
                            p[b] = t;
                        }
                    }
                }
                offset += componentSize * c.dimension;
            }
        }
    }
}

void VertexData::ConvertLegacyShaderChannels(ChannelInfo* channels, int count)
{
    // Older order: position, normal, colour, uv0, uv1, tangent.
    (void)count;
    // Slot 5 held the tangent but now means a texture coordinate, so the entry is saved before
    // being cleared. The array needs kShaderChannelCount entries, as slots past the old six are
    // written.
    ChannelInfo tangent = channels[5];
    channels[5] = ChannelInfo();
    channels[6] = ChannelInfo();
    channels[kShaderChannelTangent] = tangent;
    if (channels[kShaderChannelColor].format == kVertexFormatUNorm8)
        channels[kShaderChannelColor].dimension = 4;
}

// The low five bits mean the same in both orders; only the tangent moves, from bit 5 to bit 7. So
// 0x2B becomes 0x0B | 0x80 = 0x8B.
uint32_t VertexData::ConvertLegacyShaderChannelMask(uint32_t mask)
{
    uint32_t result = mask & 0x1F;
    if (mask & 0x20)
        result |= Bit(kShaderChannelTangent);
    return result;
}

// indices[j] names the old vertex that becomes new vertex j, so {2, 0, 2} yields three vertices
// with old vertex 2 used twice and vertex 1 dropped.
void RemapVertexDataChannels(const uint32_t* indices, uint32_t count, VertexData& vertexData)
{
    VertexData remapped;
    remapped.Resize(count, vertexData.GetChannelMask(), 0, vertexData.GetStreamsLayout(),
                    vertexData.GetChannelsLayout());
    const uint32_t oldCount = vertexData.GetVertexCount();
    for (ShaderChannelIterator it; it.IsValid(); ++it)
    {
        if (!it.AnyOf(remapped.GetChannelMask()))
            continue;
        const ChannelInfo& c = remapped.GetChannel(it.channel);
        const int size = CalculateVertexElementSize({c.format, c.dimension});
        StrideIterator<uint8_t> from = vertexData.MakeStrideIterator<uint8_t>(it.channel);
        StrideIterator<uint8_t> to = remapped.MakeStrideIterator<uint8_t>(it.channel);
        for (uint32_t j = 0; j < count; ++j)
        {
            // A new vertex whose index is out of range keeps the zeros from Resize, and the error
            // is logged once per channel.
            if (indices[j] < oldCount)
                memcpy(&to[j], &from[indices[j]], size);
            else
                DebugStringToFile("Index out of range in RemapVertexDataChannels()", 0, __FILE__, __LINE__,
                                  kLogModeError);
        }
    }
    // The old block moves into remapped, whose destructor frees it on return.
    vertexData.Swap(remapped);
}

// ---------------------------------------------------------------------------------------------
// Stored form

bool VertexData::ValidateStoredChannels(const ChannelInfo* channels) const
{
    // Strides are summed in 32 bits because StreamInfo keeps them in 8; a sum above 255 would be
    // cut off in UpdateStreams. Stored offsets are not checked, since UpdateStreams works them out
    // again.
    uint32_t strides[kMaxVertexStreams] = {0, 0, 0, 0};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = channels[c];
        if (info.dimension == 0)
            continue;
        // Comes before the sum so that the stream number is a valid index and the format is known
        // before its size is looked up.
        if (info.stream >= kMaxVertexStreams || info.format >= kVertexFormatCount || info.dimension > 4)
            return false;
        strides[info.stream] += CalculateVertexElementSize({info.format, info.dimension});
    }
    for (uint32_t stride : strides)
        if (stride > 255)
            return false;
    return true;
}

namespace
{
// The byte count the layout rule gives, computed wide so that a stored vertex count cannot wrap it.
uint64_t LayoutSizeWide(const VertexDataInfo& info)
{
    // Has to follow the same rule as UpdateStreams: streams in order, empty ones skipped, starts
    // rounded up to 16. As an example of wrapping, 0x20000000 vertices of 32 bytes need 2^34
    // bytes, which 32 bits would hold as 0.
    uint64_t offset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = info.GetStream(s);
        if (stream.channelMask == 0)
            continue;
        offset = (offset + 15u) & ~(uint64_t)15u;
        offset += (uint64_t)info.GetVertexCount() * stream.stride;
    }
    return offset;
}

// Every component must start on a multiple of its own size in every vertex (stored tables can put
// 3-byte colours before floats; the target faults on such reads).
bool ComponentsAligned(const VertexData& data)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = data.GetChannel(c);
        if (info.dimension == 0)
            continue;
        // Checking the first vertex and the stride covers all vertices. With a stride of 14, a
        // Float32 at offset 0 is aligned in vertex 0 but starts at byte 14 in vertex 1.
        const uint32_t size = (uint32_t)GetChannelFormatSize(info.format);
        const StreamInfo& stream = data.GetStream(info.stream);
        if (size == 0 || (stream.offset + info.offset) % size != 0 || stream.stride % size != 0)
            return false;
    }
    return true;
}
} // namespace

// The order of the Transfer calls is the stored order, so reading and writing share it. When
// reading, the tables are rebuilt before the byte count arrives, so that the count can be compared
// with what the layout needs.
template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kInternalField);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kInternalField);
    std::vector<ChannelInfo> stored;
    if (!transfer.IsReading())
        stored.assign(m_Channels, m_Channels + kShaderChannelCount);
    transfer.Transfer(stored, "m_Channels", kInternalField);

    bool valid = true;
    if (transfer.IsReading())
    {
        // Starts zeroed, so slots that the stored table does not fill count as absent. If no table
        // was stored it stays empty, and the channel mask together with the default layouts
        // describes the data.
        ChannelInfo table[kShaderChannelCount];
        memset(table, 0, sizeof(table));
        if (stored.size() == 8)
            memcpy(table, stored.data(), sizeof(table));
        else if (stored.size() == 6)
        {
            memcpy(table, stored.data(), 6 * sizeof(ChannelInfo));
            ConvertLegacyShaderChannels(table, 5);
        }
        else if (stored.empty())
            m_CurrentChannels = ConvertLegacyShaderChannelMask(m_CurrentChannels);
        else
        {
            DebugStringToFile("Unknown shader channel count", 0, __FILE__, __LINE__, kLogModeError);
            m_CurrentChannels = 0;
        }
        valid = ValidateStoredChannels(table);
        if (valid)
        {
            VertexStreamsLayout streams = {{0, 0, 0, 0}};
            VertexChannelsLayout formats;
            uint32_t present = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                formats.channels[c] = {table[c].format, table[c].dimension};
                if (table[c].dimension != 0)
                {
                    present |= Bit(c);
                    streams.channelMasks[table[c].stream] |= Bit(c);
                }
            }
            memset(m_Channels, 0, sizeof(m_Channels));
            // Channels found in the table take precedence over the stored mask, which is used only
            // when the table has none.
            const uint32_t channels = present ? present : m_CurrentChannels;
            m_CurrentChannels = 0;
            if (present)
                UpdateStreams(m_VertexCount, channels, ~0u, streams, formats);
            else
                UpdateStreams(m_VertexCount, channels, ~0u, VertexLayouts::kVertexStreamsDefault,
                              VertexLayouts::kVertexChannelsDefault);
            // Vertices without any channel would pass every size check: a draw of them asks for
            // default attributes of that many vertices.
            valid = LayoutSizeWide(*this) <= 0xFFFFFFFFu && ComponentsAligned(*this) &&
                    (m_CurrentChannels != 0 || m_VertexCount == 0);
        }
    }

    // Without a block the written size is 0, whatever m_DataSize says, so that it agrees with the
    // bytes that follow.
    unsigned size = m_DataPtr ? m_DataSize : 0;
    transfer.TransferTypeless(&size, "m_DataSize", kInternalField);
    if (transfer.IsReading())
    {
        const uint64_t layoutSize = valid ? LayoutSizeWide(*this) : 0;
        Deallocate();
        // Replaces the computed size with the stored one, which may be larger than the layout
        // needs; only a smaller one is rejected below.
        m_DataSize = size;
        // The streamed readers write every byte they are asked for (zeros past a damaged end), so the
        // block is not cleared first.
        constexpr bool kFillsEveryByte = std::is_same<TransferFunction, StreamedBinaryRead<false>>::value ||
                                         std::is_same<TransferFunction, StreamedBinaryRead<true>>::value;
        if (size)
            m_DataPtr = AllocateMemory(size, !kFillsEveryByte);
        // Also called for a rejected layout, so the reader still passes over the stored bytes
        // before the next field.
        transfer.TransferTypelessData(size, m_DataPtr);
        if (!valid || size < layoutSize)
        {
            DebugStringToFile("Vertex data with an invalid channel layout or too few bytes; the mesh has no vertices",
                              0, __FILE__, __LINE__, kLogModeError);
            // After the swap this object is a default one with no channels, and the rejected block
            // is freed with the local.
            VertexData empty;
            Swap(empty);
        }
    }
    else
        transfer.TransferTypelessData(size, m_DataPtr);
}

// The template body is in this source file, so other sources can link only against the
// instantiations listed here. A further transfer type needs its own line.
template void VertexData::Transfer(StreamedBinaryRead<false>&);
template void VertexData::Transfer(StreamedBinaryRead<true>&);
template void VertexData::Transfer(StreamedBinaryWrite<false>&);
template void VertexData::Transfer(StreamedBinaryWrite<true>&);
template void VertexData::Transfer(SafeBinaryRead&);
template void VertexData::Transfer(ProxyTransfer&);
