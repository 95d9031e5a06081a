/*
 * Merges small meshes into one draw by writing transformed vertices and rebased 16-bit indices
 * into a dynamic VBO chunk. BeginDynamicBatching opens the chunk, each DynamicBatchMesh appends to
 * it, and EndDynamicBatching releases and draws it; all three share the device's
 * m_DynamicBatching. BatchReadLayoutOf decides whether a vertex block can be read at all, and its
 * result drives both the stride calculation and the transform. A mesh that does not fit the batch
 * is skipped before anything is written. The index and sprite helpers can also be used without a
 * batch.
 */
#include "Runtime/GfxDevice/DynamicBatching.h"

#include <cstring>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

namespace
{
const uint32_t kBatchNormalBit = 1u << kShaderChannelNormal;
const uint32_t kBatchTangentBit = 1u << kShaderChannelTangent;

// Where TransformVertices reads one vertex block from.
struct BatchReadLayout
{
    const uint8_t* position = nullptr;
    uint32_t stride = 0;
    int normalOffset = -1;
    int tangentOffset = -1;
    const uint8_t* extra = nullptr;
    uint32_t extraStride = 0;
    uint32_t extraSize = 0;
};

// The stream holding channel c, when its bytes for every vertex lie inside the block.
bool ChannelInsideBlock(const VertexBufferData& vb, int c, uint32_t size)
{
    const ChannelInfo& ch = vb.channels[c];
    if (ch.stream >= VertexBufferData::kMaxStreams || vb.vertexCount == 0)
        return false;
    const StreamInfo& s = vb.streams[ch.stream];
    // One past the last byte read, in 64 bits so that the product cannot wrap. With stream offset
    // 0, 4 vertices of stride 24 and a 12-byte channel at 12, it is 3 * 24 + 12 + 12 = 96. The
    // zero-vertex test above keeps vertexCount - 1 from underflowing.
    const uint64_t end = (uint64_t)s.offset + (uint64_t)(vb.vertexCount - 1) * s.stride + ch.offset + size;
    return ch.offset + size <= s.stride && end <= vb.bufferSize;
}

uint32_t ChannelBytes(const ChannelInfo& c)
{
    return (uint32_t)GetChannelFormatSize(c.format) * c.dimension;
}

// The offset from the position of a transformed channel the mask asks for (-1 when the mesh lacks it);
// false when it cannot be read beside the position as floats.
bool BatchTransformedOffset(const VertexBufferData& vb, unsigned channels, int channel, int dimension, int& offset)
{
    const ChannelInfo& c = vb.channels[channel];
    const ChannelInfo& pos = vb.channels[kShaderChannelVertex];
    offset = -1;
    if (!(channels & (1u << channel)) || c.dimension == 0)
        return true;
    // The transform steps through position, normal and tangent with a single stride, so they must
    // share a stream. Extra components are accepted, but fewer than the kernel reads are not.
    if (c.stream != pos.stream || c.format != kVertexFormatFloat32 || c.dimension < dimension ||
        !ChannelInsideBlock(vb, channel, 4u * (uint32_t)dimension))
        return false;
    offset = (int)c.offset - (int)pos.offset;
    return true;
}

// Fills out from the channels the mask asks for, or returns false when the block does not suit the
// transform. On false, out may be partly filled and must not be used.
bool BatchReadLayoutOf(const VertexBufferData& vb, unsigned channels, BatchReadLayout& out)
{
    const ChannelInfo& pos = vb.channels[kShaderChannelVertex];
    if (vb.buffer == nullptr || pos.dimension < 3 || pos.format != kVertexFormatFloat32 || !ChannelInsideBlock(vb, kShaderChannelVertex, 12))
        return false;
    const StreamInfo& stream = vb.streams[pos.stream];
    out.position = vb.buffer + stream.offset + pos.offset;
    out.stride = stream.stride;
    if (!BatchTransformedOffset(vb, channels, kShaderChannelNormal, 3, out.normalOffset) ||
        !BatchTransformedOffset(vb, channels, kShaderChannelTangent, 4, out.tangentOffset))
        return false;
    // Colour and texture coordinates travel as one block from the first to the last of them.
    int first = -1, last = -1;
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        if ((channels & (1u << c)) && vb.channels[c].dimension != 0)
        {
            if (first < 0)
                first = c;
            last = c;
        }
    // None of these channels is present: extra stays null and its size 0, which is still a
    // readable layout.
    if (first < 0)
        return true;
    const ChannelInfo& f = vb.channels[first];
    const ChannelInfo& l = vb.channels[last];
    // A single copy per vertex can only cover one stream, so a channel in between that lives
    // elsewhere rules out the whole block.
    for (int c = first; c <= last; ++c)
        if ((channels & (1u << c)) && vb.channels[c].dimension != 0 && vb.channels[c].stream != f.stream)
            return false;
    if (l.offset < f.offset)
        return false;
    // The span runs from the start of the first channel to the end of the last, gaps and
    // unrequested channels included. A 4-byte colour at 24 and a 2-float coordinate at 28 give 28
    // + 8 - 24 = 12 bytes.
    const uint32_t size = l.offset + ChannelBytes(l) - f.offset;
    if (!ChannelInsideBlock(vb, first, size))
        return false;
    const StreamInfo& extraStream = vb.streams[f.stream];
    out.extra = vb.buffer + extraStream.offset + f.offset;
    out.extraStride = extraStream.stride;
    out.extraSize = size;
    return true;
}

uint64_t BatchNowNs()
{
    return (uint64_t)(GfxDeviceTimeSinceStartup() * 1e9);
}

// Counts from the indices actually written. Quads arrive already converted, so 2 quads are 12
// indices and 4 triangles; for strips, the degenerate triangles made by the joining indices are
// counted too.
uint32_t BatchPrimitiveCount(GfxPrimitiveType type, uint32_t indices)
{
    switch (type)
    {
    case kPrimitiveTriangles:
    case kPrimitiveQuads: // batched as triangles
        return indices / 3;
    case kPrimitiveTriangleStrip:
        return indices > 2 ? indices - 2 : 0;
    case kPrimitiveLines:
        return indices / 2;
    case kPrimitiveLineStrip:
        return indices > 1 ? indices - 1 : 0;
    case kPrimitivePoints:
        return indices;
    default:
        return 0;
    }
}
} // namespace

unsigned TransformIndices(uint16_t* dst, const void* src, unsigned byteOffset, unsigned count, unsigned firstVertex,
                          unsigned baseVertex, bool strip)
{
    if (count == 0)
        return 0;
    const uint16_t* in = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(src) + byteOffset);
    // The difference may be negative; 16-bit wrap-around still gives the right index. With
    // firstVertex 100 and baseVertex 0 the shift is 65436, and index 100 becomes 65536, which
    // wraps to 0.
    const uint16_t shift = (uint16_t)(baseVertex - firstVertex);
    uint16_t* out = dst;
    // Reads the index just before dst, so for a later strip dst must point directly behind the
    // previous strip's output. Strips 0 1 2 and 0 1 2 with base vertices 0 and 3 become 0 1 2 2,
    // then 2 3 3 4 5 5.
    if (strip && baseVertex != 0)
    {
        out[0] = dst[-1];
        out[1] = (uint16_t)(in[0] + shift);
        out += 2;
    }
    for (unsigned i = 0; i < count; ++i)
        out[i] = (uint16_t)(in[i] + shift);
    out += count;
    // Padding to an even count makes the next strip's own indices start at an even position, which
    // keeps its triangles facing the same way.
    if (strip && (count & 1))
    {
        out[0] = out[-1];
        ++out;
    }
    return (unsigned)(out - dst);
}

// Indices are copied unchanged, so src must already refer to the merged vertices. The first strip
// is recognised by count being 0, not by a base vertex. Appending 3 strip indices at count 4
// writes 2 + 3 + 1 and leaves count at 10.
void AppendMeshIndices(uint16_t* dst, unsigned& count, const uint16_t* src, unsigned srcCount, bool strip)
{
    if (srcCount == 0)
        return;
    uint16_t* out = dst + count;
    if (strip && count != 0)
    {
        out[0] = out[-1];
        out[1] = src[0];
        out += 2;
    }
    std::memcpy(out, src, 2 * (size_t)srcCount);
    out += srcCount;
    if (strip && (srcCount & 1))
    {
        out[0] = out[-1];
        ++out;
    }
    count = (unsigned)(out - dst);
}

namespace
{
bool VertexRangeInside(const VertexBufferData& vertices, unsigned firstVertex, unsigned vertexCount)
{
    // Compares by subtraction because firstVertex + vertexCount could wrap: 10 + 0xFFFFFFFF gives
    // 9, which would pass a plain sum test against 100 vertices.
    return vertexCount != 0 && firstVertex <= vertices.vertexCount && vertexCount <= vertices.vertexCount - firstVertex;
}

// Does no checking: the layout must come from a successful BatchReadLayoutOf and the range must
// have passed VertexRangeInside. firstVertex is applied separately to each pointer since the extra
// block can have its own stream and stride.
void TransformVerticesWithLayout(uint8_t* dst, const Matrix4x4f& matrix, const BatchReadLayout& layout, unsigned firstVertex,
                                 unsigned vertexCount, uint32_t flags)
{
    PrefetchReadSized(layout.position + (size_t)firstVertex * layout.stride, 32);
    TransformVerticesStridedARM(dst, matrix, vertexCount, layout.position + (size_t)firstVertex * layout.stride,
                                layout.normalOffset, layout.tangentOffset, layout.stride,
                                layout.extra ? layout.extra + (size_t)firstVertex * layout.extraStride : nullptr,
                                layout.extraStride, layout.extraSize, flags);
}
} // namespace

// Writes nothing when it returns 0. Otherwise dst needs vertexCount times the stride that
// GetTransformedVertexStride gives for the same channels and flags.
unsigned TransformVertices(uint8_t* dst, const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned firstVertex,
                           unsigned vertexCount, unsigned channels, uint32_t flags)
{
    BatchReadLayout layout;
    if (!VertexRangeInside(vertices, firstVertex, vertexCount) || !BatchReadLayoutOf(vertices, channels, layout))
        return 0;
    TransformVerticesWithLayout(dst, matrix, layout, firstVertex, vertexCount, flags);
    return vertexCount;
}

uint32_t GetTransformedVertexStride(const VertexBufferData& vertices, unsigned channels, uint32_t flags)
{
    BatchReadLayout layout;
    if (!BatchReadLayoutOf(vertices, channels, layout))
        return 0;
    return GetTransformedVertexSize(layout.normalOffset, layout.tangentOffset, layout.extraSize, flags);
}

void TransformSprite(uint8_t*& vertices, uint16_t*& indices, unsigned channels, const Matrix4x4f* matrix,
                     const SpriteVertex* spriteVertices, unsigned vertexCount, const uint16_t* srcIndices, unsigned indexCount,
                     ColorRGBA32 colour, unsigned baseVertex)
{
    const bool normal = (channels & kBatchNormalBit) != 0;
    // A tangent is written only along with a normal; the tangent bit alone has no effect.
    const bool tangent = normal && (channels & kBatchTangentBit) != 0;
    uint32_t word;
    // Takes the colour's four bytes as they lie in memory, so the kernel can store them as one
    // word.
    std::memcpy(&word, &colour, sizeof(word));
    TransformSpriteVerticesNEON(vertices, *matrix, vertexCount * (uint32_t)sizeof(SpriteVertex), spriteVertices, word, normal,
                                tangent);
    // Must match what the kernel wrote: 24 bytes for the plain vertex, 12 more for a normal, 16
    // more for a tangent. Four vertices with a normal advance the pointer by 144.
    vertices += (size_t)vertexCount * (tangent ? 52 : (normal ? 36 : 24));
    if (baseVertex == 0)
        std::memcpy(indices, srcIndices, 2 * (size_t)indexCount);
    else
        for (unsigned i = 0; i < indexCount; ++i)
            indices[i] = (uint16_t)(srcIndices[i] + baseVertex);
    indices += indexCount;
}

void PrefetchReadSized(const void* data, unsigned bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (unsigned offset = 0; offset < bytes; offset += 32)
        __builtin_prefetch(p + offset);
}

// ---- the device's batch ------------------------------------------------------------------------

void GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, unsigned channelMask, unsigned stride,
                                     VertexDeclaration* declaration, unsigned maxVertices, unsigned maxIndices,
                                     GfxPrimitiveType topology)
{
    DynamicBatchingState& b = m_DynamicBatching;
    // A batch left open gives its chunk back undrawn rather than keeping it forever.
    if (b.active)
        GetDynamicVBO().ReleaseChunk(b.chunk, 0, 0);
    b.startTimeNs = BatchNowNs();
    b.channels = channels;
    b.channelMask = channelMask;
    b.stride = stride;
    b.maxVertices = maxVertices;
    // Each quad of 4 indices takes 6 as two triangles, so room for 8 quad indices becomes room for
    // 12.
    b.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    b.primitive = topology;
    b.declaration = declaration;
    b.vertexCount = b.indexCount = b.meshCount = 0;
    // An empty handle makes GetChunk allocate a new one instead of reusing the record of the
    // previous batch.
    b.chunk = DynamicVBOChunkHandle();
    // DynamicBatchMesh converts quads itself, so the chunk is opened as triangles and its index
    // pointer leads to the real buffer, not to the VBO's quad staging. b.primitive keeps the
    // requested topology.
    const GfxPrimitiveType chunkType = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    // If no chunk can be had, active stays false and the following mesh and end calls return
    // without doing anything.
    b.active = GetDynamicVBO().GetChunk(stride, maxVertices, b.maxIndices, chunkType, &b.chunk);
    b.vertexWrite = b.active ? static_cast<uint8_t*>(b.chunk.vbPtr) : nullptr;
    b.indexWrite = b.active ? static_cast<uint16_t*>(b.chunk.ibPtr) : nullptr;
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned firstVertex,
                                 unsigned vertexCount, const uint16_t* indices, unsigned indexCount,
                                 GfxTransformVerticesFlags flags)
{
    DynamicBatchingState& b = m_DynamicBatching;
    // A mesh without indices draws nothing, and a strip after it would join an index never written.
    if (!b.active || vertexCount == 0 || indexCount == 0)
        return;
    const bool strip = b.primitive == kPrimitiveTriangleStrip;
    const bool quads = b.primitive == kPrimitiveQuads;
    // Must agree with what TransformIndices will write, because the room is checked before
    // writing. A later strip of 5 indices needs 5 + 2 + 1 = 8.
    unsigned written = quads ? indexCount / 4 * 6 : indexCount;
    if (strip)
        written += (b.vertexCount != 0 ? 2 : 0) + (indexCount & 1);
    // Only what the chunk was opened for, and only vertices of the batch's own layout (read once for
    // both the stride check and the transform).
    if (indices == nullptr || b.indexWrite == nullptr || b.vertexCount + vertexCount > b.maxVertices ||
        b.indexCount + written > b.maxIndices)
        return;
    BatchReadLayout layout;
    // All vertices of the chunk are drawn with one declaration, so a mesh whose transformed size
    // differs from the batch's stride cannot join. These tests come before any write, so a refused
    // mesh leaves the batch as it was.
    if (!BatchReadLayoutOf(vertices, b.channelMask, layout) ||
        GetTransformedVertexSize(layout.normalOffset, layout.tangentOffset, layout.extraSize, flags) != b.stride ||
        !VertexRangeInside(vertices, firstVertex, vertexCount))
        return;
    TransformVerticesWithLayout(b.vertexWrite, matrix, layout, firstVertex, vertexCount, flags);
    unsigned n = 0;
    if (quads)
    {
        dynamic_array<uint16_t> triangles(kMemTempAlloc);
        triangles.resize_uninitialized(indexCount / 4 * 6);
        // Converted with the mesh's own numbering first, so that the rebasing below can treat the
        // result like any other triangle list.
        TranslateQuadIndexBufferToTriangleList(triangles.data(), indices, indexCount);
        // The vertices written so far are the base vertex: with 10 in the batch, the mesh's
        // firstVertex becomes index 10.
        n = TransformIndices(b.indexWrite, triangles.data(), 0, (unsigned)triangles.size(), firstVertex, b.vertexCount, false);
    }
    else
        n = TransformIndices(b.indexWrite, indices, 0, indexCount, firstVertex, b.vertexCount, strip);
    // Pointers and counts move on together, after both writes, because the next mesh takes its
    // base vertex and its strip joining from them.
    b.vertexWrite += (size_t)vertexCount * b.stride;
    b.indexWrite += n;
    b.vertexCount += vertexCount;
    b.indexCount += n;
    b.meshCount++;
}

void GfxDevice::EndDynamicBatching(TransformType transformType)
{
    DynamicBatchingState& b = m_DynamicBatching;
    if (!b.active)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // Release comes before the draw: it trims the chunk to the counts really written, ends the
    // buffer writes and records the offsets that DrawChunk reads.
    vbo.ReleaseChunk(b.chunk, b.vertexCount, b.indexCount);
    // The mesh matrices were already applied to the vertices, so drawing with anything but
    // identity would transform them twice.
    SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
    vbo.DrawChunk(b.chunk, b.channels, b.channelMask, b.declaration);
    b.chunk = DynamicVBOChunkHandle();
    b.active = false;
    b.vertexWrite = nullptr;
    b.indexWrite = nullptr;
    if (m_Stats.IsCollecting())
    {
        m_Stats.AddToDrawCounter(GfxDeviceStats::kDynamicBatches, 1);
        m_Stats.AddToDrawCounter(GfxDeviceStats::kDynamicBatchedMeshes, b.meshCount);
        m_Stats.AddToDrawCounter(GfxDeviceStats::kDynamicBatchedVertices, b.vertexCount);
        m_Stats.AddToDrawCounter(GfxDeviceStats::kDynamicBatchedPrimitives, BatchPrimitiveCount(b.primitive, b.indexCount));
        m_Stats.GetDrawStats().dynamicBatchingTimeNs += BatchNowNs() - b.startTimeNs;
    }
}
