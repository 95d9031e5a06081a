/*
 * Provides the types that describe and own vertex data, and the helpers that walk, convert and
 * serialize it. A VertexStreamsLayout says which channels share a stream and a
 * VertexChannelsLayout gives their formats; UpdateStreams combines the two into the tables that
 * MakeStrideIterator and the conversion functions read. Changes that must keep the data go through
 * VertexData::Resize, which moves the contents to match the new tables. Code that writes the open
 * fields itself has to keep masks, sizes and the batching flag in step.
 */
#pragma once
// Per-vertex attributes of a mesh in one block: up to eight channels spread over up to four
// interleaved streams that follow one another in the block (each stream starts on 16 bytes).
// VertexDataInfo describes such a block without owning it; VertexData owns it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct Vector2f;
struct Vector3f;
struct Vector4f;
struct ColorRGBA32;
class RemapPPtrTransfer;

enum
{
    kMaxVertexStreams = 4,
    // One bit for each of the eight channels; UpdateStreams masks with this value, so bits above
    // it are discarded.
    kShaderChannelsAll = 0xFF
};

extern const char* const kShaderChannelNames[kShaderChannelCount];

// Walks channel indices with their mask bits.
struct ShaderChannelIterator
{
    int channel = 0;
    // Must stay equal to 1 << channel, which is why the increment advances both together.
    uint32_t bit = 1;
    bool IsValid() const { return channel < kShaderChannelCount; }
    bool AnyOf(uint32_t mask) const { return (mask & bit) != 0; }
    ShaderChannelIterator& operator++()
    {
        ++channel;
        bit <<= 1;
        return *this;
    }
};

// A dimension of 0 marks an absent channel, whatever the format says.
struct ChannelFormatDimension
{
    uint8_t format;
    uint8_t dimension;
    // One 16-bit value: format in the low byte, dimension in the high byte.
    uint16_t Packed() const { return (uint16_t)(format | (dimension << 8)); }
    bool operator==(const ChannelFormatDimension& o) const { return format == o.format && dimension == o.dimension; }
};

// Gives 0 for an absent channel, so sums over all channels need no special case. Three Float32
// components give 12.
inline int CalculateVertexElementSize(ChannelFormatDimension fd)
{
    return GetChannelFormatSize(fd.format) * fd.dimension;
}

// A channel belongs in at most one mask. UpdateStreams records a single stream per channel, so
// with two the later would win while both reserved space.
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

struct VertexChannelsLayout
{
    ChannelFormatDimension channels[kShaderChannelCount];
};

namespace VertexLayouts
{
extern const VertexStreamsLayout kVertexStreamsDefault;
extern const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit;
extern const VertexChannelsLayout kVertexChannelsDefault;
} // namespace VertexLayouts

// Steps through one attribute of interleaved vertices. The stride is in bytes, so neighbouring
// elements are usually not adjacent in memory. There is no end marker; the caller counts vertices.
template<class T>
struct StrideIterator
{
    T* ptr;
    int stride;

    StrideIterator() : ptr(nullptr), stride(0) {}
    StrideIterator(void* p, int s) : ptr((T*)p), stride(s) {}
    T& operator*() const { return *ptr; }
    T* operator->() const { return ptr; }
    // Counts from the current position, so after an increment index 0 is no longer the first
    // vertex.
    T& operator[](size_t i) const { return *(T*)((uint8_t*)ptr + i * stride); }
    StrideIterator& operator++()
    {
        ptr = (T*)((uint8_t*)ptr + stride);
        return *this;
    }
    bool operator==(const StrideIterator& o) const { return ptr == o.ptr; }
    bool operator!=(const StrideIterator& o) const { return ptr != o.ptr; }
};

// Copying it copies the pointer, not the data: both objects then view the same block, and neither
// frees it.
class VertexDataInfo
{
public:
    VertexDataInfo();

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_DataPtr; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    bool IsDynamicBatchCompatible() const { return m_DynamicBatchCompatible; }
    // Reads the table rather than m_CurrentChannels; UpdateStreams keeps the two in agreement by
    // clearing the entries of absent channels.
    bool HasChannel(int channel) const { return m_Channels[channel].dimension != 0; }

    int GetActiveStreamCount() const;
    int GetStreamIndex(int channel) const;
    VertexStreamsLayout GetStreamsLayout() const;
    VertexChannelsLayout GetChannelsLayout() const;
    VertexChannelsInfo GetChannelsInfo() const;

    // Returns a null pointer with stride 1 when there is no block or no such channel, so test ptr
    // before use. In the default single stream, colour of vertex 2 is at 0 + 24 + 2 * 76 = 176. T
    // is not checked against the channel's format.
    template<class T>
    StrideIterator<T> MakeStrideIterator(int channel, uint32_t firstVertex = 0) const
    {
        if (m_DataPtr == nullptr || channel < 0 || channel >= kShaderChannelCount || m_Channels[channel].dimension == 0)
            return StrideIterator<T>(nullptr, 1);
        const ChannelInfo& c = m_Channels[channel];
        const StreamInfo& s = m_Streams[c.stream];
        return StrideIterator<T>(m_DataPtr + s.offset + c.offset + (size_t)firstVertex * s.stride, s.stride);
    }

    void UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                       const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);
    void SetAsSingleChannel(void* data, uint32_t vertexCount, int channel, ChannelFormatDimension fd);

    void UpdateDynamicBatchFlag();

    // The fields are open: renderers, skinning and uploads read the tables directly.

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    // Sum of the stream strides without the gaps between streams, so multiplying it by the vertex
    // count can give less than m_DataSize.
    uint32_t m_VertexSize;
    // Not freed by this class. In a VertexData it must come from AllocateMemory or be null,
    // because the destructor releases it.
    uint8_t* m_DataPtr;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    bool m_DynamicBatchCompatible;

    friend void swap(VertexDataInfo& a, VertexDataInfo& b);
};

// The destructor is the reason an info that merely views foreign memory should stay a plain
// VertexDataInfo.
class VertexData : public VertexDataInfo
{
public:
    VertexData() {}
    VertexData(const VertexData& source, uint32_t channels);
    VertexData(const VertexData& source, uint32_t channels, const VertexStreamsLayout& streams,
               const VertexChannelsLayout& formats);
    ~VertexData();

    // The block and its padding, cleared; with zeroData false only the padding is.
    static uint8_t* AllocateMemory(size_t size, bool zeroData = true);
    void Deallocate();

    void Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);
    void Swap(VertexData& other);
    void SwapEndianess();

    static void ConvertLegacyShaderChannels(ChannelInfo* channels, int count);
    static uint32_t ConvertLegacyShaderChannelMask(uint32_t mask);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Does nothing. Being a non-template overload it is chosen over the template, so no
    // instantiation for this type is needed.
    void Transfer(RemapPPtrTransfer&) {}
    static const char* GetTypeString() { return "VertexData"; }

private:
    // A memberwise copy would leave two owners freeing one block. Use the constructors that take a
    // channel mask to copy, or Swap to hand data over.
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;
    // After reading: the stored table and size must describe a layout that fits; otherwise the
    // data is dropped.
    bool ValidateStoredChannels(const ChannelInfo* channels) const;
};

inline void swap(VertexData& a, VertexData& b)
{
    a.Swap(b);
}

bool IsVertexFormatCompatibleWithDynamicBatching(const VertexDataInfo& info);
uint32_t CalculateVertexSize(uint32_t channelMask, const VertexChannelsLayout& channels, uint32_t* offsets);
uint32_t BuildSingleStreamChannelInfo(uint32_t channelMask, const VertexChannelsLayout& layout, ChannelInfo* channels);
uint32_t BuildSingleStreamChannelInfo(uint32_t maskA, const VertexChannelsLayout& layoutA, uint32_t maskB,
                                      const VertexChannelsLayout& layoutB, ChannelInfo* channels);

void ConvertVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams,
                               const ChannelInfo* sourceChannels, const uint8_t* sourceBlock,
                               const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                               uint8_t* destinationBlock);
void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexDataInfo& source,
                            VertexDataInfo& destination);
void ClearVertexDataChannels(uint32_t firstVertex, uint32_t count, uint32_t channelMask, VertexDataInfo& info);
void RemapVertexDataChannels(const uint32_t* indices, uint32_t count, VertexData& vertexData);

template<class T>
bool CompareArrays(const T* a, const T* b, size_t count)
{
    // Compares element by element and stops at the first difference; a count of zero yields true.
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Only the fourth component takes the value: padding from 2 to 4 with 1 gives z = 0 and w = 1.
// Nothing is written when from is not below to.
inline void PadVector(float* element, int from, int to, float value)
{
    for (int i = from; i < to; ++i)
        element[i] = i == 3 ? value : 0.0f;
}

int8_t NormalizedToSignedByte(float x);
float HalfToFloat(uint16_t half);

// The stored element of the channel table.
template<>
struct SerializeTraits<ChannelInfo>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        // The four fields are transferred in this order on reading and writing alike, so
        // reordering them would change the stored form.
        transfer.Transfer(data.stream, "stream", kInternalField);
        transfer.Transfer(data.offset, "offset", kInternalField);
        transfer.Transfer(data.format, "format", kInternalField);
        transfer.Transfer(data.dimension, "dimension", kInternalField);
    }
};
