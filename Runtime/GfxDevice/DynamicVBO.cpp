/*
 * Hands out short-lived vertex and index memory in chunks named by handles, and draws them.
 * GetChunk opens a chunk and returns write pointers, ReleaseChunk closes it with the counts really
 * used, and DrawChunk may then draw it, whole or in ranges. DynamicVBO does the handle checks,
 * quad conversion and range building, while GenericDynamicVBO keeps the chunk records and the
 * device buffers behind them. SwapBuffers rewinds those buffers, so chunks do not outlive their
 * use in the frame cycle.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

uint32_t DynamicVBO::s_FrameIndex = 0;
// Atomic so that concurrent fetch_add calls give distinct ids. The render-thread counter below is
// a plain integer and relies on one thread at a time using it.
std::atomic<uint32_t> DynamicVBO::s_MainThreadChunkCounter(0);
uint32_t DynamicVBO::s_RenderThreadChunkCounter = 0;

namespace
{
// Chunk records: two arrays for main-thread handles chosen by frame parity, one for render-thread handles.
dynamic_array<GenericDynamicVBOChunk> s_MainThreadChunks[2] = {dynamic_array<GenericDynamicVBOChunk>(kMemRenderer),
                                                               dynamic_array<GenericDynamicVBOChunk>(kMemRenderer)};
// These arrays belong to the file, not to an object, so all GenericDynamicVBO instances share the
// records.
dynamic_array<GenericDynamicVBOChunk> s_RenderThreadChunks(kMemRenderer);

dynamic_array<GenericDynamicVBOChunk>& ChunkArrayFor(const DynamicVBOChunkHandle& handle)
{
    if (handle.frameAndOwner & DynamicVBOChunkHandle::kRenderThreadBit)
        return s_RenderThreadChunks;
    // The low bit of the frame number picks the array: frame 6 uses array 0 and frame 7 array 1,
    // so the records of one frame survive while the next is being filled.
    return s_MainThreadChunks[handle.frameAndOwner & 1];
}

GenericDynamicVBOChunk FreshChunk()
{
    GenericDynamicVBOChunk c;
    memset(&c, 0, sizeof(c));
    // Marks a record that no GetChunk has given a primitive yet, as 0 could be taken for a real
    // type.
    c.primitiveType = -1;
    return c;
}
} // namespace

// Writes a, b, c and a, c, d for each quad, keeping its winding. Without a source the vertices are
// taken in order, so the second quad gives 4 5 6 4 6 7. destination needs count / 4 * 6 entries.
void TranslateQuadIndexBufferToTriangleList(uint16_t* destination, const uint16_t* source, unsigned count)
{
    // Drops an incomplete last quad: 10 becomes 8.
    count &= ~3u;
    if (source)
    {
        for (unsigned q = 0; q < count; q += 4, destination += 6)
        {
            const uint16_t a = source[q], b = source[q + 1], c = source[q + 2], d = source[q + 3];
            destination[0] = a;
            destination[1] = b;
            destination[2] = c;
            destination[3] = a;
            destination[4] = c;
            destination[5] = d;
        }
        return;
    }
    for (unsigned v = 0; v < count; v += 4, destination += 6)
    {
        destination[0] = (uint16_t)v;
        destination[1] = (uint16_t)(v + 1);
        destination[2] = (uint16_t)(v + 2);
        destination[3] = (uint16_t)v;
        destination[4] = (uint16_t)(v + 2);
        destination[5] = (uint16_t)(v + 3);
    }
}

// The thread that constructs the object decides for good which kind of handle it allocates.
DynamicVBO::DynamicVBO(bool nativeQuads)
    : m_QuadIndexStaging(kMemTempAlloc), m_LastChunkSucceeded(false), m_OnRenderThread(!Thread::CurrentThreadIsMainThread()),
      m_NativeQuads(nativeQuads)
{
}

uint32_t DynamicVBO::NextFrame()
{
    s_MainThreadChunkCounter.store(0);
    // Returns the number of the frame just ended and moves on to the next, so the low bit of the
    // result names the array that frame's main-thread records went into.
    return s_FrameIndex++ & DynamicVBOChunkHandle::kFrameMask;
}

// Render-thread handles carry only the owner bit and no frame number; their ids start again at 0
// in SwapBuffers. Main-thread ids start again in NextFrame and are told apart by the frame stored
// with them.
DynamicVBOChunkHandle DynamicVBO::AllocateHandle()
{
    DynamicVBOChunkHandle handle;
    if (m_OnRenderThread)
    {
        handle.id = s_RenderThreadChunkCounter++;
        handle.frameAndOwner = DynamicVBOChunkHandle::kRenderThreadBit;
    }
    else
    {
        handle.id = s_MainThreadChunkCounter.fetch_add(1);
        handle.frameAndOwner = s_FrameIndex & DynamicVBOChunkHandle::kFrameMask;
    }
    return handle;
}

bool DynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.id == DynamicVBOChunkHandle::kInvalidId)
        return false;
    // The frame comparison applies only to a main-thread handle checked by a main-thread object.
    // In the other cases any handle with an id is accepted.
    if (m_OnRenderThread || (handle.frameAndOwner & DynamicVBOChunkHandle::kRenderThreadBit))
        return true;
    return (handle.frameAndOwner & DynamicVBOChunkHandle::kFrameMask) == (s_FrameIndex & DynamicVBOChunkHandle::kFrameMask);
}

// Opens a chunk for at most maxVertices and maxIndices and reuses the caller's handle if it is
// still valid. Both write pointers are null on failure; on success a pointer is null only if that
// part has no size. A successful call must be followed by ReleaseChunk before drawing.
bool DynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType primitive,
                          DynamicVBOChunkHandle* handle)
{
    if (!IsHandleValid(*handle))
        *handle = AllocateHandle();
    handle->vbPtr = handle->ibPtr = nullptr;
    GenericDynamicVBOChunk* chunk = HandleToChunk(*handle, true);
    bool ok = chunk != nullptr;
    if (ok)
    {
        chunk->indexed = maxIndices != 0;
        chunk->stride = stride;
        // Holds the capacity for now; ReleaseChunk uses it as the upper limit and replaces it with
        // the real count.
        chunk->vertexCount = maxVertices;
        chunk->indexCount = maxIndices;
        chunk->primitiveType = primitive;
        // A handle reused within a frame must not keep the buffers of its previous chunk.
        chunk->vertexBuffer = nullptr;
        chunk->indexBuffer = nullptr;
    }

    // Sizes that do not fit 32 bits would wrap to a small allocation the caller then overruns.
    if ((uint64_t)stride * maxVertices > 0xFFFFFFFFull || maxIndices > 0x7FFFFFFFu)
        ok = false;
    uint32_t indexBytes = maxIndices * 2;
    if (ok && primitive == kPrimitiveQuads && !m_NativeQuads)
    {
        // Quad indices are staged and turned into triangles at release.
        m_QuadIndexStaging.resize_uninitialized(maxIndices);
        handle->ibPtr = maxIndices ? m_QuadIndexStaging.data() : nullptr;
        // Keeps the index allocation below from running; FillQuadIndexBuffer makes it at release,
        // when the real count is known. There is one staging array per object, so only one indexed
        // quad chunk can be open at a time.
        indexBytes = 0;
        ok = maxIndices == 0 || m_QuadIndexStaging.data() != nullptr;
    }
    if (ok && stride * maxVertices != 0)
    {
        handle->vbPtr = AllocateVB(stride * maxVertices, *handle);
        ok = handle->vbPtr != nullptr;
    }
    if (ok && indexBytes != 0)
    {
        handle->ibPtr = AllocateIB(indexBytes, *handle);
        ok = handle->ibPtr != nullptr;
    }
    if (!ok)
    {
        // If the indices failed after the vertices succeeded, the vertex buffer is still open for
        // writing; releasing with zero counts ends that write and uses up no space.
        if (chunk)
            ReleaseChunkInternal(*handle, 0, 0);
        handle->vbPtr = handle->ibPtr = nullptr;
    }
    m_LastChunkSucceeded = ok;
    return ok;
}

// The order matters: counts are capped first, quad conversion then reads the capped counts, and
// the staging is cleared only after it was copied.
void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    // Never more than the chunk was opened for: the caller only had room for that much.
    chunk->vertexCount = std::min(vertexCount, chunk->vertexCount);
    chunk->indexCount = std::min(indexCount, chunk->indexCount);
    if (chunk->primitiveType == kPrimitiveQuads && !m_NativeQuads)
    {
        FillQuadIndexBuffer(handle);
        m_QuadIndexStaging.clear();
    }
    // Reads the counts from the record again because the conversion may have changed them: 8 quad
    // indices are 12 triangle indices by now.
    ReleaseChunkInternal(handle, chunk->vertexCount, chunk->indexCount);
}

void DynamicVBO::FillQuadIndexBuffer(DynamicVBOChunkHandle& handle)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    // Without indices the vertices themselves form the quads, so 8 vertices give 2 quads and 12
    // generated indices.
    const uint32_t n = chunk->indexed ? chunk->indexCount : chunk->vertexCount;
    if (n == 0)
        return;
    const uint32_t quads = n / 4;
    const uint16_t* source = chunk->indexed ? m_QuadIndexStaging.data() : nullptr;
    // Six 16-bit indices make 12 bytes per quad. Fewer than 4 entries make no quad and allocate
    // nothing.
    handle.ibPtr = quads ? AllocateIB(quads * 12, handle) : nullptr;
    if (handle.ibPtr)
        TranslateQuadIndexBufferToTriangleList((uint16_t*)handle.ibPtr, source, n);
    // Set even when the allocation failed. Indexed with a count of 0 is what DrawChunk skips; left
    // unindexed, the quad vertices would be drawn as they stand.
    chunk->indexed = true;
    chunk->primitiveType = kPrimitiveTriangles;
    chunk->indexCount = handle.ibPtr ? quads * 6 : 0;
}

// Without params the whole chunk is drawn as one range. Offsets in params are bytes from the
// chunk's start, and the stride of the first entry applies to all of them.
void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                           VertexDeclaration* declaration, const DrawParams* params, int count)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr || (chunk->indexed && chunk->indexCount == 0) || chunk->vertexCount == 0)
        return;
    // Declared outside the block because params keeps pointing at it until the draw.
    DrawParams whole;
    if (params == nullptr || count == 0)
    {
        whole.stride = chunk->stride;
        whole.vertexOffset = 0;
        whole.vertexCount = chunk->vertexCount;
        whole.indexOffset = 0;
        whole.indexCount = chunk->indexCount;
        params = &whole;
        count = 1;
    }
    enum { kStackRanges = 62 };
    DrawBuffersRange stackRanges[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    if (count > kStackRanges)
    {
        heapRanges.resize_uninitialized((size_t)count);
        ranges = heapRanges.data();
    }
    for (int i = 0; i < count; ++i)
    {
        DrawBuffersRange& r = ranges[i];
        // The unused fields must be zero: DrawChunkInternal adds baseVertex and firstVertex
        // together, though only one of them is set here.
        memset(&r, 0, sizeof(r));
        r.topology = chunk->primitiveType;
        if (chunk->indexed)
        {
            r.firstIndexByte = params[i].indexOffset;
            r.indexCount = params[i].indexCount;
            // Still a byte offset despite the field's name; DrawChunkInternal turns it into a
            // vertex number. The same holds for firstVertex below.
            r.baseVertex = params[i].vertexOffset;
        }
        else
            r.firstVertex = params[i].vertexOffset;
        r.vertexCount = params[i].vertexCount;
    }
    DrawChunkInternal(handle, channels, channelMask, declaration, ranges, count, params[0].stride);
}

// ---- GenericDynamicVBO --------------------------------------------------------------------------

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, uint32_t initialVertexBytes, uint32_t initialIndexBytes)
    : DynamicVBO(gfxcaps::HasNativeQuads()), m_Device(device), m_Mode(mode), m_VertexBuffers(kMemDefault),
      m_IndexBuffers(kMemDefault), m_CurrentVB(-1), m_CurrentIB(-1), m_UsedVertexBytes(0), m_UsedIndexBytes(0),
      m_InitialVertexBytes(initialVertexBytes), m_InitialIndexBytes(initialIndexBytes)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    for (auto* a : {&s_MainThreadChunks[0], &s_MainThreadChunks[1], &s_RenderThreadChunks})
    {
        if (a->capacity() < 64)
            a->reserve(64);
    }
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (size_t i = 0; i < m_VertexBuffers.size(); ++i)
        m_Device.DeleteBuffer(m_VertexBuffers[i]);
    for (size_t i = 0; i < m_IndexBuffers.size(); ++i)
        m_Device.DeleteBuffer(m_IndexBuffers[i]);
    for (auto* a : {&s_MainThreadChunks[0], &s_MainThreadChunks[1], &s_RenderThreadChunks})
        a->clear();
}

void GenericDynamicVBO::SwapBuffers(uint16_t frame)
{
    // Empties the render-thread records and the main-thread records with the parity of the given
    // frame; the other parity's records stay usable.
    s_RenderThreadChunkCounter = 0;
    s_RenderThreadChunks.resize_uninitialized(0);
    s_MainThreadChunks[frame & 1].resize_uninitialized(0);
    // -1 means that no buffer exists yet, and Allocate relies on it to create the first one, so it
    // is not turned into 0.
    if (m_CurrentVB != -1)
        m_CurrentVB = 0;
    if (m_CurrentIB != -1)
        m_CurrentIB = 0;
    m_UsedVertexBytes = 0;
    m_UsedIndexBytes = 0;
}

// Finds the record for a handle. With create, the array grows to reach the id, which can move the
// records, so a pointer from an earlier call must not be kept across it. Without create, an id
// past the end gives null.
GenericDynamicVBOChunk* GenericDynamicVBO::HandleToChunk(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.id == DynamicVBOChunkHandle::kInvalidId)
        return nullptr;
    dynamic_array<GenericDynamicVBOChunk>& chunks = ChunkArrayFor(handle);
    if (handle.id >= chunks.size())
    {
        if (!create)
            return nullptr;
        const size_t wanted = (size_t)handle.id + 1;
        // Grows at least twofold to keep reallocations rare: id 64 at capacity 64 reserves 128.
        if (chunks.capacity() < wanted)
            chunks.reserve(std::max(chunks.capacity() * 2, wanted));
        const size_t oldSize = chunks.size();
        chunks.resize_uninitialized(wanted);
        // Ids may arrive out of order, so the records skipped over are also put into a known
        // state.
        for (size_t i = oldSize; i < wanted; ++i)
            chunks[i] = FreshChunk();
    }
    return &chunks[handle.id];
}

// Returns the size to reallocate to, or 0 when the buffer can stay. Modes 1 and 4 want exactly the
// requested size; the others only grow, to a power of two, so 5000 bytes give 8192.
uint32_t GenericDynamicVBO::GetAllocateSize(const GfxBuffer* buffer, uint32_t size) const
{
    const size_t current = buffer ? buffer->GetBufferSize() : 0;
    if (m_Mode == 1 || m_Mode == 4)
        return current != size ? size : 0;
    if (current >= size)
        return 0;
    uint32_t n = 1;
    // Stopping at 0x80000000 keeps the next shift from producing 0 and looping forever. A larger
    // request is then returned as it is.
    while (n < size && n != 0x80000000u)
        n <<= 1;
    return n < size ? size : n;
}

bool GenericDynamicVBO::ReserveBuffer(GfxBuffer* buffer, uint32_t size)
{
    const uint32_t newSize = GetAllocateSize(buffer, size);
    if (newSize != 0)
        m_Device.UpdateBuffer(buffer, m_Mode, 1, newSize, nullptr, 0);
    // The size is read back instead of assumed, so a resize that did not take effect is reported
    // as a failure.
    return buffer->GetBufferSize() >= size;
}

void* GenericDynamicVBO::Allocate(uint32_t size, DynamicVBOChunkHandle& handle, bool index)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return nullptr;
    int32_t& current = index ? m_CurrentIB : m_CurrentVB;
    uint32_t& used = index ? m_UsedIndexBytes : m_UsedVertexBytes;
    dynamic_array<GfxBuffer*>& buffers = index ? m_IndexBuffers : m_VertexBuffers;
    const uint32_t initial = index ? m_InitialIndexBytes : m_InitialVertexBytes;

    // Outside mode 2 each allocation moves on to another buffer. In mode 2 chunks are appended to
    // the current buffer until one no longer fits.
    if (m_Mode != 2)
    {
        ++current;
        used = 0;
    }
    else if (current == -1)
    {
        current = 0;
        used = 0;
    }
    else
    {
        if (chunk->stride != 0)
            used = (used + chunk->stride - 1) / chunk->stride * chunk->stride;
        // The sum is 64-bit so it cannot wrap. A request that would end exactly at the buffer's
        // end also moves on to the next one.
        if ((uint64_t)used + size >= buffers[current]->GetBufferSize())
        {
            ++current;
            used = 0;
        }
    }
    if ((size_t)current >= buffers.size())
    {
        GfxBuffer* created = index ? m_Device.CreateIndexBuffer() : m_Device.CreateVertexBuffer();
        if (created == nullptr)
        {
            // Takes the step back, so the index does not name a buffer that was never added.
            --current;
            return nullptr;
        }
        buffers.push_back(created);
    }
    GfxBuffer* buffer = buffers[current];
    if (!ReserveBuffer(buffer, std::max(size, initial)))
        return nullptr;
    if (index)
        chunk->indexBuffer = buffer;
    else
        chunk->vertexBuffer = buffer;
    return m_Device.BeginBufferWrite(buffer, used, size);
}

void* GenericDynamicVBO::AllocateVB(uint32_t size, DynamicVBOChunkHandle& handle) { return Allocate(size, handle, false); }
void* GenericDynamicVBO::AllocateIB(uint32_t size, DynamicVBOChunkHandle& handle) { return Allocate(size, handle, true); }

// The used counters still stand where Allocate placed this chunk, so they are stored as its
// offsets before being advanced. They advance by what was written, not by the capacity: 10
// vertices of stride 24 from a chunk opened for 100 use up 240 bytes. A chunk must therefore be
// released before the next one is allocated.
void GenericDynamicVBO::ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    chunk->vbOffset = m_UsedVertexBytes;
    m_UsedVertexBytes += vertexCount * chunk->stride;
    chunk->ibOffset = m_UsedIndexBytes;
    m_UsedIndexBytes += indexCount * 2;
    if (chunk->vertexBuffer)
        m_Device.EndBufferWrite(chunk->vertexBuffer, vertexCount * chunk->stride);
    if (chunk->indexBuffer)
        m_Device.EndBufferWrite(chunk->indexBuffer, indexCount * 2);
}

void GenericDynamicVBO::DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                                          VertexDeclaration* declaration, DrawBuffersRange* ranges, int count, uint32_t stride)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    // The stride is a divisor below, so 0 has to be refused here.
    if (chunk == nullptr || stride == 0)
        return;
    VertexStreamSource streams[3];
    streams[0].buffer = chunk->vertexBuffer;
    streams[0].stride = stride;
    uint32_t largestVertex = 0;
    for (int i = 0; i < count; ++i)
    {
        DrawBuffersRange& r = ranges[i];
        if (chunk->indexBuffer)
        {
            r.firstIndexByte += chunk->ibOffset;
            // Turns chunk offset plus range offset into a vertex number, rounding up. A chunk at
            // byte 240 with a range offset of 48 and stride 24 gives (240 + 23 + 48) / 24 = 12.
            r.baseVertex = (chunk->vbOffset + stride - 1 + r.baseVertex) / stride;
        }
        else
            r.firstVertex = (chunk->vbOffset + stride - 1 + r.firstVertex) / stride;
        // The end of the furthest range in the buffer, since the default streams are read with the
        // same vertex numbers. Base vertex 12 and 4 vertices give 16.
        largestVertex = std::max(largestVertex, r.baseVertex + r.firstVertex + r.vertexCount);
    }
    // Slot 0 is the chunk's own stream, which leaves up to two slots for default ones.
    const int streamCount = AddDefaultStreams(m_Device, streams, 1, 3, largestVertex, channels.GetSourceMap(), channelMask);
    m_Device.DrawBuffers(chunk->indexBuffer, streams, streamCount, ranges, count, declaration, channels);
}
