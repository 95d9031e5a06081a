/*
 * Runs compute work on OpenGL ES: it owns compute buffers, their counters, constant buffers and
 * programs, binds them, and orders GPU writes against later reads. Ordering rests on a logical
 * clock: a write leaves a stamp, a barrier type remembers when it was last issued, and a barrier
 * is needed only where the stamp is newer. Binding calls collect needed barriers in m_Pending, and
 * DoMemoryBarriers issues them just before the dispatch, so resources must be bound first.
 * Counters live in one shared atomic buffer while bound and return to their own buffer when
 * another takes the slot.
 */
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/ComputeShaderRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/ShaderReflectionGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// The heap record a ComputeProgramHandle points to. CreateComputeProgram allocates it and
// DestroyComputeProgram frees it; the class keeps no list of these records, so its destructor does
// not reach programs whose handles are still held.
struct ComputeProgramRecordGLES
{
    uint32_t program;
};

// A buffer passed with this index gets no storage binding, yet SetComputeBuffer still handles its
// barriers and counter. The top bit is clear, so UpdateComputeResources takes such an entry for a
// buffer and not for an image.
const uint32_t kBindIndexNone = 0x7FFFFFFFu;
}

// Compute buffers own their GL names and are deleted here. Constant buffers belong to the buffer
// manager's pool, so only the reference held by the record is released.
ComputeGLES::~ComputeGLES()
{
    for (auto& entry : m_Buffers)
    {
        gles::DeleteBuffer(m_Api, entry.second->data);
        gles::DeleteBuffer(m_Api, entry.second->counter);
        delete entry.second;
    }
    gles::DeleteBuffer(m_Api, m_SharedCounters);
    for (auto& entry : m_ConstantBuffers)
        entry.second.buffer->Release();
}

uint32_t ComputeGLES::MemoryBarrierBit(gl::MemoryBarrierType type)
{
    return TranslateGLES::MemoryBarrierBits(type);
}

// Defers the barrier: the bit waits in m_Pending until DoMemoryBarriers, so many bindings before
// one dispatch share a single GL call. A type last issued at or after writeTime already covers the
// write and adds nothing.
void ComputeGLES::MemoryBarrierBeforeDraw(uint64_t writeTime, gl::MemoryBarrierType type)
{
    if (m_LastBarrier[type] >= writeTime)
        return;
    m_Pending |= MemoryBarrierBit(type);
}

// For work that happens at once, such as a copy, an upload or a mapping, which cannot wait for the
// next DoMemoryBarriers.
void ComputeGLES::MemoryBarrierImmediate(uint64_t writeTime, gl::MemoryBarrierType type)
{
    if (m_LastBarrier[type] >= writeTime)
        return;
    const uint32_t bit = MemoryBarrierBit(type);
    if (m_Api.glMemoryBarrier)
        m_Api.glMemoryBarrier(bit);
    // The barrier is recorded at the present time and the clock then moves on, so a write stamped
    // with m_Clock afterwards counts as newer. With the clock at 5, the barrier gets 5 and the
    // next write 6, which asks for a new barrier.
    m_LastBarrier[type] = m_Clock;
    ++m_Clock;
    // The bit was just issued, so a deferred request for it would only repeat the work.
    m_Pending &= ~bit;
}

// Issues the deferred barriers that the current mask lets through. Bits outside the mask stay in
// m_Pending for a later call whose mask includes them.
void ComputeGLES::DoMemoryBarriers()
{
    if (m_Pending)
    {
        const uint32_t bits = m_Pending & m_BarrierMask;
        if (bits && m_Api.glMemoryBarrier)
            m_Api.glMemoryBarrier(bits);
        // More than one type may share a bit, so each type whose bit went out is marked as issued.
        for (int t = 0; t < gl::kMemoryBarrierTypeCount; ++t)
            if (bits & MemoryBarrierBit((gl::MemoryBarrierType)t))
                m_LastBarrier[t] = m_Clock;
        m_Pending &= ~bits;
    }
    // The clock advances even when nothing was pending. Bindings stamp their writes m_Clock + 1, a
    // time that arrives only here: with the clock at 5 a write is stamped 6, barriers issued now
    // are recorded as 5, and the next use sees 5 < 6 and asks for a barrier.
    ++m_Clock;
    // A mask chosen by a dispatch holds for one call only; later callers start again from the
    // resting mask.
    m_BarrierMask = kRestingBarrierMask;
}

// Records the target only; BindRandomWriteTargets does the GL binding later. An index holds either
// a texture or a buffer, so setting one clears the other.
void ComputeGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kRandomWriteTargetCount)
    {
        DebugStringToFile("Random write target index out of bounds", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    // The highest index used bounds the loops that bind and clear targets, so they need not walk
    // the whole table.
    if (index > m_HighestTarget)
        m_HighestTarget = index;
    m_TargetTextures[index] = texture;
    m_TargetBuffers[index] = ComputeBufferID();
}

void ComputeGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kRandomWriteTargetCount)
    {
        DebugStringToFile("Random write target index out of bounds", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    if (index > m_HighestTarget)
        m_HighestTarget = index;
    m_TargetBuffers[index] = buffer;
    m_TargetTextures[index] = TextureID();
}

void ComputeGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_HighestTarget; ++i)
    {
        m_TargetTextures[i] = TextureID();
        m_TargetBuffers[i] = ComputeBufferID();
    }
    // With -1 the loops over targets run zero times until a new target is set.
    m_HighestTarget = -1;
}

ComputeBufferGLES* ComputeGLES::Find(ComputeBufferID id)
{
    auto it = m_Buffers.find(id.m_ID);
    return it == m_Buffers.end() ? nullptr : it->second;
}

const ComputeBufferGLES* ComputeGLES::FindBuffer(ComputeBufferID id) const
{
    auto it = m_Buffers.find(id.m_ID);
    return it == m_Buffers.end() ? nullptr : it->second;
}

// An invalid id, or one that already has a buffer, is ignored, and the existing buffer keeps its
// contents. New storage is filled with zeros, so a shader that reads before anything is written
// finds defined values.
void ComputeGLES::CreateComputeBuffer(ComputeBufferID id, uint32_t elementSize, uint32_t count, uint32_t flags)
{
    if (!id.IsValid() || Find(id))
        return;
    ComputeBufferGLES* b = new ComputeBufferGLES();
    b->elementSize = elementSize;
    b->count = count;
    b->flags = flags;
    // Widened before multiplying, so that on 64-bit builds a large element size times a large
    // count does not wrap at 32 bits.
    const size_t bytes = (size_t)elementSize * count;
    std::vector<uint8_t> zeros(bytes, 0);
    b->data = gles::CreateBuffer(m_Api, gl::kShaderStorageBuffer, (long)bytes, zeros.data(), GL_DYNAMIC_COPY);
    // Either of these two flag bits gives the buffer a counter. The count has a four-byte buffer
    // of its own, its home while the buffer holds no slot in the shared counters; without it
    // SetComputeBuffer skips all counter work.
    if (flags & 6)
    {
        const uint32_t zero = 0;
        b->counter = gles::CreateBuffer(m_Api, gl::kShaderStorageBuffer, 4, &zero, GL_DYNAMIC_COPY);
    }
    m_Buffers[id.m_ID] = b;
}

// Clears each place that still refers to the buffer before freeing it. The slot table holds raw
// pointers, so an entry left behind would be followed by the next SetComputeBuffer that wants the
// slot. The count in the slot is dropped and not copied home.
void ComputeGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    ComputeBufferGLES* b = Find(id);
    if (!b)
        return;
    if (b->slot >= 0 && m_SlotOwners[b->slot] == b)
        m_SlotOwners[b->slot] = nullptr;
    for (int i = 0; i < kRandomWriteTargetCount; ++i)
        if (m_TargetBuffers[i] == id)
            m_TargetBuffers[i] = ComputeBufferID();
    gles::DeleteBuffer(m_Api, b->data);
    gles::DeleteBuffer(m_Api, b->counter);
    delete b;
    m_Buffers.erase(id.m_ID);
}

void ComputeGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    ComputeBufferGLES* b = Find(id);
    if (!b || !data)
        return;
    const size_t capacity = (size_t)b->elementSize * b->count;
    if (size > capacity)
    {
        // A larger upload gets storage of its own size rather than writing past the buffer.
        gles::RecreateBuffer(m_Api, b->data, gl::kShaderStorageBuffer, (long)size, data, GL_DYNAMIC_COPY);
        b->count = b->elementSize ? (uint32_t)((size + b->elementSize - 1) / b->elementSize) : 0;
    }
    else
    {
        // Shader writes issued earlier must land before the upload, or they could overwrite the
        // new data. The branch above needs no such wait, because it gives the buffer new storage.
        MemoryBarrierImmediate(b->writeTime, gl::kBarrierBufferUpdate);
        gles::UploadBufferSubData(m_Api, b->data, gl::kShaderStorageBuffer, 0, (long)size, data);
    }
    // Stamped after the barrier above, which may have moved the clock, so the upload counts as
    // newer than that barrier.
    b->writeTime = m_Clock;
    MemoryBarrierBeforeDraw(b->writeTime, gl::kBarrierBufferUpdate);
}

// Reads the buffer back to the CPU through a read-only mapping. A request larger than the buffer
// is shortened and the rest of out is left untouched; if the mapping fails, out is not written at
// all.
void ComputeGLES::GetComputeBufferData(ComputeBufferID id, void* out, size_t size)
{
    ComputeBufferGLES* b = Find(id);
    if (!b || !out)
        return;
    const size_t capacity = (size_t)b->elementSize * b->count;
    if (size > capacity)
        size = capacity; // never read past the buffer
    // Makes earlier shader writes visible to the mapping. It has to be issued now, since the copy
    // below runs before any later dispatch could flush deferred barriers.
    MemoryBarrierImmediate(b->writeTime, gl::kBarrierBufferUpdate);
    const void* mapped = gles::MapBuffer(m_Api, b->data, gl::kShaderStorageBuffer, 0, (long)size, GL_MAP_READ_BIT);
    if (mapped)
        memcpy(out, mapped, size);
    gles::UnmapBuffer(m_Api, b->data, gl::kShaderStorageBuffer);
}

// Writes the count to its home buffer and, while this buffer owns a slot, to the shared buffer
// too, because shaders count in the slot. Slot 3 is the four bytes at offset 12.
void ComputeGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    ComputeBufferGLES* b = Find(id);
    if (!b || !b->counter)
        return;
    gles::UploadBufferSubData(m_Api, b->counter, gl::kShaderStorageBuffer, 0, 4, &value);
    if (b->slot >= 0 && m_SlotOwners[b->slot] == b)
        gles::UploadBufferSubData(m_Api, m_SharedCounters, gl::kAtomicCounterBuffer, b->slot * 4, 4, &value);
}

// Copies on the GPU, without bringing the bytes back to the CPU. Source and destination may be the
// same buffer, as when a counter changes slots, provided the two ranges do not overlap.
void ComputeGLES::CopyBufferBytes(uint32_t from, long fromOffset, uint32_t to, long toOffset, long size)
{
    if (!m_Api.glCopyBufferSubData || !m_Api.glBindBuffer)
        return;
    m_Api.glBindBuffer(GL_COPY_READ_BUFFER, from);
    m_Api.glBindBuffer(GL_COPY_WRITE_BUFFER, to);
    m_Api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, fromOffset, toOffset, size);
    m_Api.glBindBuffer(GL_COPY_READ_BUFFER, 0);
    m_Api.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // The bindings above went straight to GL, past the binding cache of m_Api. Forgetting both
    // targets keeps a later bind from being skipped on a stale entry.
    m_Api.ForgetBufferBinding(gl::kCopyReadBuffer);
    m_Api.ForgetBufferBinding(gl::kCopyWriteBuffer);
}

// Copies the source's current count into four bytes of the destination at dstOffset. A source
// never bound with a counter has atomicBinding below zero and is ignored, as is a call made before
// the shared counters exist.
void ComputeGLES::CopyComputeBufferCount(ComputeBufferID srcId, ComputeBufferID dstId, uint32_t dstOffset)
{
    ComputeBufferGLES* src = Find(srcId);
    ComputeBufferGLES* dst = Find(dstId);
    if (!src || !dst || src->atomicBinding < 0 || !m_SharedCounters)
        return;
    // With 4 elements of 4 bytes the destination holds 16 bytes: offset 12 still fits the count,
    // offset 13 does not.
    if ((size_t)dstOffset + 4 > (size_t)dst->elementSize * dst->count)
        return; // the count would land outside the destination
    MemoryBarrierImmediate(src->writeTime, gl::kBarrierBufferUpdate);
    MemoryBarrierImmediate(src->writeTime, gl::kBarrierAtomicCounter);
    MemoryBarrierBeforeDraw(dst->writeTime, gl::kBarrierBufferUpdate);
    // The live count is in the shared slot while the source owns it and in its own counter buffer
    // otherwise. Reading the home copy during ownership would miss what shaders have counted
    // since.
    if (src->slot >= 0 && m_SlotOwners[src->slot] == src)
        CopyBufferBytes(m_SharedCounters, src->slot * 4, dst->data, dstOffset, 4);
    else
        CopyBufferBytes(src->counter, 0, dst->data, dstOffset, 4);
}

// Creates the shared buffer on first use, so programs without counters never pay for it. Its 1024
// bytes hold 256 counters of four bytes, all starting at zero.
void ComputeGLES::EnsureSharedCounters()
{
    if (m_SharedCounters)
        return;
    std::vector<uint8_t> zeros(1024, 0);
    m_SharedCounters = gles::CreateBuffer(m_Api, gl::kAtomicCounterBuffer, 1024, zeros.data(), GL_DYNAMIC_COPY);
}

// Binds a buffer for the next draw or dispatch and, when the program uses its counter, moves the
// count into the slot the program reads. setWritten tells whether the shader may write the buffer,
// which decides if later uses must wait for it.
void ComputeGLES::SetComputeBuffer(ComputeBufferID id, int bindIndex, ComputeBufferCounter counter, bool recordRender,
                                   bool setWritten)
{
    ComputeBufferGLES* b = Find(id);
    if (!b)
        return;
    (void)recordRender; // render uses matter to the buffer pool, which these buffers are not part of
    if ((uint32_t)bindIndex != kBindIndexNone && m_Api.glBindBufferBase)
        m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, (GLuint)bindIndex, b->data);
    // The barrier is checked against the previous write, so this must come before the new stamp
    // below. In the other order each written buffer would ask for a barrier on account of a write
    // that has not happened yet.
    MemoryBarrierBeforeDraw(b->writeTime, gl::kBarrierShaderStorage);
    // The command barrier covers reads of indirect draw and dispatch arguments, which the storage
    // barrier does not.
    if (b->flags & 0x100)
        MemoryBarrierBeforeDraw(b->writeTime, gl::kBarrierCommand);
    // The write happens in the coming dispatch, after the barriers issued just before it. The
    // extra 1 makes the stamp newer than those barriers, so the next use waits for this write.
    if (setWritten)
        b->writeTime = m_Clock + 1;

    if (counter.bindIndex < 0 || counter.offset < 0 || !b->counter)
        return;
    // Offsets count bytes and slots count four-byte counters: offset 8 is slot 2.
    const int slot = counter.offset / 4;
    if (slot >= kSharedCounterSlots)
        return; // outside the shared counter buffer
    b->atomicBinding = counter.bindIndex;
    b->counterOffset = counter.offset;
    EnsureSharedCounters();
    ComputeBufferGLES* owner = m_SlotOwners[slot];
    if (owner && owner != b)
    {
        // The slot's count goes home before another buffer's count takes its place.
        MemoryBarrierImmediate(owner->counterTime, gl::kBarrierAtomicCounter);
        CopyBufferBytes(m_SharedCounters, slot * 4, owner->counter, 0, 4);
        owner->slot = -1;
        // The old owner now has slot -1 and its count is back in its own buffer, so its next
        // binding loads the count from there.
        m_SlotOwners[slot] = nullptr;
    }
    if (m_SlotOwners[slot] == b)
        MemoryBarrierBeforeDraw(b->counterTime, gl::kBarrierAtomicCounter);
    else
    {
        // The count is about to be copied by a GL command, so the barrier cannot be deferred as it
        // is when the count already sits in the right slot.
        MemoryBarrierImmediate(b->counterTime, gl::kBarrierAtomicCounter);
        // The count may still be live in another slot, where it is newer than the home copy, so it
        // moves directly from slot to slot. The two slots always differ here, since a buffer
        // already owning the wanted slot took the branch above.
        if (b->slot >= 0 && m_SlotOwners[b->slot] == b)
            CopyBufferBytes(m_SharedCounters, b->slot * 4, m_SharedCounters, slot * 4, 4);
        else
            CopyBufferBytes(b->counter, 0, m_SharedCounters, slot * 4, 4);
    }
    b->counterTime = m_Clock;
    // Gives up the former slot only after the copy, because the copy uses that ownership to find
    // the live count.
    if (b->slot >= 0 && b->slot != slot && m_SlotOwners[b->slot] == b)
        m_SlotOwners[b->slot] = nullptr;
    b->slot = slot;
    m_SlotOwners[slot] = b;
    if (m_Api.glBindBufferBase)
        m_Api.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, (GLuint)counter.bindIndex, m_SharedCounters);
}

// Handles carry an id drawn from the device's compute buffer ids, not a pointer; the other methods
// look the id up in m_ConstantBuffers. Without compute support or an id source, each output is an
// empty handle.
void ComputeGLES::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* out, GfxDevice* idSource)
{
    const bool compute = GetGraphicsCaps().hasComputeShaders;
    for (unsigned i = 0; i < count; ++i)
    {
        out[i] = ConstantBufferHandle();
        if (!compute || !idSource)
            continue;
        const uint32_t id = idSource->CreateComputeBufferID().m_ID;
        DataBufferGLES* buffer = GetBufferManagerGLES(m_Api)->AcquireBuffer((int)sizes[i], DataBufferGLES::kUniform, false);
        m_ConstantBuffers[id] = ConstantBufferRecord{buffer, sizes[i]};
        out[i] = ConstantBufferHandle(reinterpret_cast<void*>((uintptr_t)id));
    }
}

// Drops the pool reference and empties each handle. A handle with no record, such as an empty one,
// is simply reset.
void ComputeGLES::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    for (unsigned i = 0; i < count; ++i)
    {
        auto it = m_ConstantBuffers.find((uint32_t)(uintptr_t)buffers[i].object);
        if (it != m_ConstantBuffers.end())
        {
            it->second.buffer->Release();
            m_ConstantBuffers.erase(it);
        }
        buffers[i].Reset();
    }
}

// Uploads the dirty buffers and binds all those with a bind point, dirty or not. A mask of 5
// uploads entries 0 and 2; a negative bind point skips both steps for its entry.
void ComputeGLES::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data,
                                               const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0)
            continue;
        auto it = m_ConstantBuffers.find((uint32_t)(uintptr_t)buffers[i].object);
        if (it == m_ConstantBuffers.end())
            continue;
        ConstantBufferRecord& cb = it->second;
        // The mask has 32 bits, and shifting by 32 or more is undefined in C++, so entries from 32
        // on are only bound.
        if (i < 32 && (dirtyMask & (1u << i)) && data)
        {
            // A buffer a frame in flight still reads is swapped for another of the pool's, so the
            // upload never waits; an upload larger than the buffer is cut to it.
            if (BufferUpdateCausesStallGLES(cb.buffer))
            {
                cb.buffer->Release();
                cb.buffer = GetBufferManagerGLES(m_Api)->AcquireBuffer((int)cb.size, DataBufferGLES::kUniform, false);
            }
            const uint32_t size = sizes[i] < cb.size ? sizes[i] : cb.size;
            cb.buffer->Upload(0, (int)size, data + offsets[i]);
        }
        // The name is read after the possible swap above, so the binding refers to the buffer that
        // received the upload.
        m_Api.BindUniformBuffer((uint32_t)bindPoints[i], cb.buffer->GetName());
    }
}

uint32_t ComputeGLES::GetConstantBufferName(ConstantBufferHandle handle) const
{
    auto it = m_ConstantBuffers.find((uint32_t)(uintptr_t)handle.object);
    return it == m_ConstantBuffers.end() ? 0 : it->second.buffer->GetName();
}

// Returns 0 for an invalid handle, which GL takes as no program.
uint32_t ComputeGLES::GetProgramName(ComputeProgramHandle handle)
{
    return handle.IsValid() ? static_cast<ComputeProgramRecordGLES*>(handle.object)->program : 0;
}

// Compiles and links one compute shader. Each failure returns an invalid handle and leaves no
// program behind; on success the caller holds the record until it calls DestroyComputeProgram.
ComputeProgramHandle ComputeGLES::CreateComputeProgram(const uint8_t* source, unsigned size)
{
    if (!GetGraphicsCaps().hasComputeShaders || !source || !m_Api.glCreateProgram || !m_Api.glAttachShader)
        return ComputeProgramHandle();
    // The source comes with a length and need not end in a zero byte; the string adds the
    // terminator that c_str supplies.
    const std::string text(reinterpret_cast<const char*>(source), size);
    uint32_t shader = gles::CreateShader(m_Api, gl::kComputeShader, text.c_str());
    if (!gles::CheckShader(m_Api, shader))
        return ComputeProgramHandle(); // the check deleted it
    uint32_t program = m_Api.glCreateProgram();
    m_Api.glAttachShader(program, shader);
    gles::LinkProgram(m_Api, program);
    gles::DeleteShader(m_Api, shader); // the program keeps it while it lives
    // Starting from 0 means that a link status that cannot be queried counts as a failed link.
    GLint linked = 0;
    if (m_Api.glGetProgramiv)
        m_Api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        DebugStringToFile("ERROR: Unable to link compute shader!", 0, __FILE__, __LINE__, kLogModeError);
        gles::DeleteProgram(m_Api, program);
        return ComputeProgramHandle();
    }
    return ComputeProgramHandle(new ComputeProgramRecordGLES{program});
}

void ComputeGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    if (!handle.IsValid())
        return;
    ComputeProgramRecordGLES* record = static_cast<ComputeProgramRecordGLES*>(handle.object);
    gles::DeleteProgram(m_Api, record->program);
    delete record;
    handle.Reset();
}

// Sets one uniform by program name, so the program need not be bound. Type 0 is float, 1 is signed
// and other values unsigned integers; matrices are set only for floats.
void ComputeGLES::SetComputeUniform(ComputeProgramHandle handle, const ComputeUniformGLES& param, unsigned size, const void* data)
{
    const uint32_t program = GetProgramName(handle);
    if (!program || !data)
        return;
    // Counts four-byte components: a 4 x 4 matrix array of 2 expects 32, which is 128 bytes.
    // Surplus data is ignored because the GL count comes from the parameter, while short data is
    // refused because GL would read past its end.
    const int expected = param.rows * param.columns * (param.arraySize > 0 ? param.arraySize : 1);
    const int given = (int)(size / 4);
    if (given > expected)
        printf_console("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being "
                       "discarded.\n",
                       given, expected);
    else if (given < expected)
    {
        DebugStringToFile("ComputeShader: Trying to set uniform with " + std::to_string(given) + " elements whereas " +
                              std::to_string(expected) + " were expected. Could not set uniform.",
                          0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const GLsizei count = param.arraySize > 0 ? param.arraySize : 1;
    const GLint location = param.location;
    if (param.rows < 1 || param.rows > 4 || param.columns < 1 || param.columns > 4)
        return;
    ApiGLES& a = m_Api;
    if (param.type == 0)
    {
        typedef void(GL_APIENTRY * VectorFn)(GLuint, GLint, GLsizei, const GLfloat*);
        typedef void(GL_APIENTRY * MatrixFn)(GLuint, GLint, GLsizei, GLboolean, const GLfloat*);
        const float* f = static_cast<const float*>(data);
        if (param.columns == 1)
        {
            const VectorFn vectors[4] = {a.glProgramUniform1fv, a.glProgramUniform2fv, a.glProgramUniform3fv, a.glProgramUniform4fv};
            if (VectorFn fn = vectors[param.rows - 1])
                fn(program, location, count, f);
            return;
        }
        // A matrix of rows x columns: GL names it by columns first.
        const MatrixFn matrices[4][4] = {
            {nullptr, nullptr, nullptr, nullptr},
            {a.glProgramUniformMatrix2fv, a.glProgramUniformMatrix2x3fv, a.glProgramUniformMatrix2x4fv, nullptr},
            {a.glProgramUniformMatrix3x2fv, a.glProgramUniformMatrix3fv, a.glProgramUniformMatrix3x4fv, nullptr},
            {a.glProgramUniformMatrix4x2fv, a.glProgramUniformMatrix4x3fv, a.glProgramUniformMatrix4fv, nullptr}};
        // The outer index is columns - 1 and the inner one rows - 2, so 3 rows by 4 columns picks
        // matrices[3][1], the 4x3 call. The first row and the last column of the table are padding
        // that is never picked. GL_FALSE means the data is already in column order.
        if (param.rows >= 2)
            if (MatrixFn fn = matrices[param.columns - 1][param.rows - 2])
                fn(program, location, count, GL_FALSE, f);
        return;
    }
    if (param.columns != 1)
        return;
    if (param.type == 1)
    {
        typedef void(GL_APIENTRY * IntFn)(GLuint, GLint, GLsizei, const GLint*);
        const IntFn fns[4] = {a.glProgramUniform1iv, a.glProgramUniform2iv, a.glProgramUniform3iv, a.glProgramUniform4iv};
        if (IntFn fn = fns[param.rows - 1])
            fn(program, location, count, static_cast<const GLint*>(data));
        return;
    }
    typedef void(GL_APIENTRY * UintFn)(GLuint, GLint, GLsizei, const GLuint*);
    const UintFn fns[4] = {a.glProgramUniform1uiv, a.glProgramUniform2uiv, a.glProgramUniform3uiv, a.glProgramUniform4uiv};
    if (UintFn fn = fns[param.rows - 1])
        fn(program, location, count, static_cast<const GLuint*>(data));
}

// With a device state present, the bind goes through it so that the draw path works from the same
// state; otherwise it goes to the API wrapper alone.
void ComputeGLES::BindProgram(ComputeProgramHandle handle)
{
    if (g_DeviceStateGLES)
        gles::UseGLSLProgram(*g_DeviceStateGLES, GetProgramName(handle), false, 0);
    else
        m_Api.BindProgram(GetProgramName(handle));
}

void ComputeGLES::DispatchComputeProgram(ComputeProgramHandle handle, unsigned x, unsigned y, unsigned z)
{
    if (!handle.IsValid() || !m_Api.glDispatchCompute)
        return;
    BindProgram(handle);
    // The mask must be set before DoMemoryBarriers, which reads it and then restores the resting
    // mask. The barriers in turn come right before the dispatch, after all bindings have made
    // their requests.
    SetBarrierMask(kDispatchBarrierMask);
    DoMemoryBarriers();
    m_Api.glDispatchCompute(x, y, z);
}

void ComputeGLES::DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID args, unsigned offset)
{
    ComputeBufferGLES* b = Find(args);
    if (!handle.IsValid() || !b || !m_Api.glDispatchComputeIndirect || !m_Api.glBindBuffer)
        return;
    // Three 32-bit group counts take 12 bytes, so a 16-byte buffer accepts offsets up to 4.
    if ((size_t)offset + 12 > (size_t)b->elementSize * b->count)
        return; // the three group counts must lie inside the buffer
    BindProgram(handle);
    SetBarrierMask(kDispatchBarrierMask);
    DoMemoryBarriers();
    m_Api.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, b->data);
    m_Api.glDispatchComputeIndirect((GLintptr)offset);
    m_Api.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    // The target was bound directly through GL, so the cached binding is dropped to match.
    m_Api.ForgetBufferBinding(gl::kDispatchIndirectBuffer);
}

// Binds mip level 0 for writing only, layered, so a shader can reach every layer of an array, cube
// or 3D texture.
void ComputeGLES::SetImageTexture(TextureID texture, int unit)
{
    if (!texture.m_ID)
        return;
    GLESTexture* record = gles::QueryNativeTexture(texture);
    if (!record || !record->name || !m_Api.glBindImageTexture)
        return;
    // Waits for the previous image write, then stamps the coming one. As with buffers, the check
    // must precede the new stamp.
    MemoryBarrierBeforeDraw(record->imageWriteStamp, gl::kBarrierShaderImageAccess);
    record->imageWriteStamp = m_Clock + 1;
    GLenum format = record->internalFormat;
    // A texture that records no GL format of its own falls back to the format table, as the image
    // binding needs a sized format.
    if (!format)
        format = m_Api.GetTranslate().GetFormatDesc(record->format).internalFormat;
    m_Api.glBindImageTexture((GLuint)unit, record->name, 0, GL_TRUE, 0, GL_WRITE_ONLY, format);
}

// Binds the targets recorded earlier, with the target index serving as image unit or storage
// binding. A buffer takes its counter from the program's buffer parameter at the same position in
// the list; without such a parameter, or with null params, it is not bound, while textures still
// are.
void ComputeGLES::BindRandomWriteTargets(const GpuProgramParameters* params)
{
    const size_t bufferParams = params ? params->GetBufferParams().size() : 0;
    for (int i = 0; i <= m_HighestTarget; ++i)
    {
        if (m_TargetTextures[i].m_ID)
            SetImageTexture(m_TargetTextures[i], i);
        else if (m_TargetBuffers[i].m_ID && (size_t)i < bufferParams)
        {
            const GpuProgramParameters::BufferParameter& p = params->GetBufferParams()[(size_t)i];
            ComputeBufferCounter counter;
            counter.bindIndex = p.m_CounterBinding;
            counter.offset = p.m_CounterOffset;
            SetComputeBuffer(m_TargetBuffers[i], i, counter, true, true);
        }
    }
}

void ComputeGLES::DrawIndirect(GfxPrimitiveType topology, ComputeBufferID args, unsigned offset)
{
    ComputeBufferGLES* b = Find(args);
    if (!b || !m_Api.glDrawArraysIndirect)
        return;
    // Four 32-bit words take 16 bytes, so a 20-byte buffer accepts offsets up to 4.
    if ((size_t)offset + 16 > (size_t)b->elementSize * b->count)
        return; // the four words of the arguments must lie inside the buffer
    m_Api.BindDrawIndirectBuffer(b->data);
    m_Api.DrawIndirect(topology, offset);
}

// Turns a reflected parameter into the shape SetComputeUniform expects. The uniform's location
// travels in param.offset, where ParamOf put it.
ComputeUniformGLES ComputeGLES::UniformOf(const ComputeShaderParam& param)
{
    ComputeUniformGLES u;
    u.location = param.offset;
    u.type = param.type;
    u.arraySize = param.arraySize > 0 ? param.arraySize : 1;
    if (param.rowCount <= 1)
    {
        // Reflection describes a vector as one row of several columns, while the setter wants its
        // length in rows: 1 x 4 becomes rows 4, columns 1, which selects the 4fv call.
        u.rows = param.colCount; // a vector
        u.columns = 1;
    }
    else
    {
        u.rows = param.rowCount;
        u.columns = param.colCount;
    }
    return u;
}

namespace
{
ComputeShaderParam ParamOf(const GpuProgramParameters::ValueParameter& v)
{
    ComputeShaderParam p;
    p.name = v.m_Name;
    p.type = v.m_Type;
    p.offset = v.m_Index;
    p.arraySize = v.m_ArraySize;
    p.rowCount = v.m_RowCount;
    p.colCount = v.m_ColCount;
    return p;
}

// Both names start out the same; UpdateBindPoint later accepts a match on either one.
ComputeShaderResource ResourceOf(ZazovoDor::FastPropertyName name, int bindPoint)
{
    ComputeShaderResource r;
    r.name = name;
    r.generatedName = name;
    r.bindPoint = bindPoint;
    return r;
}

// Moves the bind points of kept entries to the program's; true when the name is in the program.
bool UpdateBindPoint(std::vector<ComputeShaderResource>& list, ZazovoDor::FastPropertyName name, int bindPoint,
                     const ComputeShaderCounter* counter)
{
    bool found = false;
    for (ComputeShaderResource& r : list)
        if (r.name == name || r.generatedName == name)
        {
            r.bindPoint = bindPoint;
            if (counter)
                r.counter = *counter;
            // The search goes on after a match, so duplicate entries of one name all get the new
            // bind point.
            found = true;
        }
    return found;
}
} // namespace

// Reads the linked program's resources into the kernel. Without preserveBindings the kernel's
// lists are rebuilt from the program; with it, existing entries stay and only take on the
// program's bind points. An invalid handle changes nothing.
void ComputeGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                                 std::vector<ComputeShaderCB>& constantBuffers,
                                                 std::vector<ComputeShaderParam>& uniforms, bool preserveBindings)
{
    const uint32_t program = GetProgramName(handle);
    if (!program)
        return;
    BindProgram(handle);
    GpuProgramParameters params;
    FillParamsBaseGLES(program, params, nullptr);
    if (m_Api.glGetProgramiv)
    {
        GLint size[3] = {0, 0, 0};
        m_Api.glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, size);
        for (int i = 0; i < 3; ++i)
            kernel.threadGroupSize.size[i] = (uint32_t)size[i];
    }

    for (const GpuProgramParameters::ValueParameter& v : params.GetValueParams())
        uniforms.push_back(ParamOf(v));

    kernel.cbs.clear();
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
    {
        // The constant buffer list belongs to the caller and may already hold entries, so a buffer
        // is looked up by name and added only when absent. Its parameters are filled in only while
        // empty, and the kernel itself keeps just the name and bind point.
        size_t index = 0;
        while (index < constantBuffers.size() && constantBuffers[index].name != cb.m_Name)
            ++index;
        if (index == constantBuffers.size())
        {
            ComputeShaderCB added;
            added.name = cb.m_Name;
            added.byteSize = cb.m_Size;
            constantBuffers.push_back(added);
        }
        ComputeShaderCB& record = constantBuffers[index];
        if (record.params.empty())
            for (const GpuProgramParameters::ValueParameter& v : cb.m_ValueParams)
                record.params.push_back(ParamOf(v));
        kernel.cbs.push_back(ResourceOf(cb.m_Name, cb.m_BindIndex));
    }

    const int kNoSamplerState = 4;
    if (!preserveBindings)
    {
        kernel.textures.clear();
        kernel.builtinSamplers.clear();
        kernel.inBuffers.clear();
        kernel.outBuffers.clear();
        for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
        {
            kernel.textures.push_back(ResourceOf(t.m_Name, t.m_Index));
            ComputeShaderBuiltinSampler sampler;
            sampler.sampler = kNoSamplerState;
            sampler.bindPoint = t.m_Index;
            kernel.builtinSamplers.push_back(sampler);
        }
        for (const GpuProgramParameters::ImageParameter& image : params.GetImageParams())
            kernel.outBuffers.push_back(ResourceOf(image.m_Name, image.m_Binding));
        // GLSL does not say which storage blocks are only read: every one is a random-write binding.
        for (const GpuProgramParameters::BufferParameter& b : params.GetBufferParams())
        {
            // A block without a binding or a valid name cannot be bound or matched later, so it
            // gets no entry.
            if (b.m_Index < 0 || !b.m_Name.IsValid())
                continue;
            ComputeShaderResource r = ResourceOf(b.m_Name, b.m_Index);
            r.counter.bindpoint = b.m_CounterBinding;
            r.counter.offset = b.m_CounterOffset;
            kernel.outBuffers.push_back(r);
        }
        return;
    }

    // Kept lists: textures the program no longer has go, with their sampler entries.
    std::vector<ComputeShaderResource> keptTextures;
    std::vector<ComputeShaderBuiltinSampler> keptSamplers = kernel.builtinSamplers;
    for (ComputeShaderResource& t : kernel.textures)
    {
        bool found = false;
        for (const GpuProgramParameters::TextureParameter& p : params.GetTextureParams())
            if (p.m_Name == t.name || p.m_Name == t.generatedName)
            {
                for (ComputeShaderBuiltinSampler& sampler : keptSamplers)
                    if (sampler.bindPoint == t.bindPoint)
                        sampler.bindPoint = p.m_Index;
                t.bindPoint = p.m_Index;
                found = true;
                break;
            }
        // Removal runs from the last sampler entry to the first, so erasing one does not shift
        // those still to be visited.
        if (found)
            keptTextures.push_back(t);
        else
            for (size_t i = keptSamplers.size(); i-- > 0;)
                if (keptSamplers[i].bindPoint == t.bindPoint)
                    keptSamplers.erase(keptSamplers.begin() + (long)i);
    }
    kernel.textures.swap(keptTextures);
    kernel.builtinSamplers.swap(keptSamplers);
    // From here on only entries already in the lists are updated. A name new to the program is not
    // added, and a buffer entry the program lacks keeps its old bind point, unlike the textures
    // above.
    for (const GpuProgramParameters::ImageParameter& image : params.GetImageParams())
        UpdateBindPoint(kernel.outBuffers, image.m_Name, image.m_Binding, nullptr);
    for (const GpuProgramParameters::BufferParameter& b : params.GetBufferParams())
    {
        if (b.m_Index < 0 || !b.m_Name.IsValid())
            continue;
        ComputeShaderCounter counter;
        counter.bindpoint = b.m_CounterBinding;
        counter.offset = b.m_CounterOffset;
        // The kept lists may hold a storage block as input or as output, so both are searched.
        UpdateBindPoint(kernel.inBuffers, b.m_Name, b.m_Index, &counter);
        UpdateBindPoint(kernel.outBuffers, b.m_Name, b.m_Index, &counter);
    }
}

// Binds everything a kernel uses before its dispatch. Textures without a native record, a device
// state or a bind point are skipped; input buffers are bound as read and outputs as written, so
// that later uses wait for the outputs.
void ComputeGLES::UpdateComputeResources(unsigned textureCount, const TextureID* textureIDs, const TextureDimension* textureDimensions,
                                         const int* textureBindPoints, unsigned samplerCount, const uint32_t* builtinSamplers,
                                         unsigned inBufferCount, const ComputeBufferID* inBufferIDs, const int* inBufferBindPoints,
                                         const ComputeBufferCounter* inBufferCounters, unsigned outCount,
                                         const ComputeBufferID* outBufferIDs, const TextureID* outTextureIDs,
                                         const TextureDimension* outTextureDimensions, const uint32_t* outBindPoints,
                                         const ComputeBufferCounter* outCounters)
{
    (void)outTextureDimensions;
    for (unsigned i = 0; i < textureCount; ++i)
    {
        GLESTexture* record = textureIDs[i].m_ID ? gles::QueryNativeTexture(textureIDs[i]) : nullptr;
        if (!record || !g_DeviceStateGLES || textureBindPoints[i] < 0)
            continue;
        // A compute shader may have written this texture as an image, and sampling it needs the
        // texture fetch barrier, which is separate from the image access one.
        MemoryBarrierBeforeDraw(record->imageWriteStamp, gl::kBarrierTextureFetch);
        int samplerState = -1;
        // Each entry packs the texture's bind point in the low 16 bits and the sampler state in
        // the high 16: 0x00020003 gives state 2 to unit 3. If several match, the last wins; if
        // none does, the state stays -1.
        for (unsigned s = 0; s < samplerCount; ++s)
            if ((builtinSamplers[s] & 0xFFFF) == (uint32_t)textureBindPoints[i])
                samplerState = (int)(builtinSamplers[s] >> 16);
        gles::SetTexture(*g_DeviceStateGLES, record->name, textureDimensions[i], (uint32_t)textureBindPoints[i], samplerState);
    }
    for (unsigned i = 0; i < inBufferCount; ++i)
        SetComputeBuffer(inBufferIDs[i], inBufferBindPoints[i], inBufferCounters[i], true, false);
    for (unsigned i = 0; i < outCount; ++i)
    {
        // The top bit marks an output as a texture and the rest is its image unit: 0x80000002 is
        // image unit 2. Without that bit the value is a buffer binding.
        if (outBindPoints[i] & 0x80000000u)
            SetImageTexture(outTextureIDs[i], (int)(outBindPoints[i] & 0x7FFFFFFFu));
        else
            SetComputeBuffer(outBufferIDs[i], (int)outBindPoints[i], outCounters[i], true, true);
    }
}
