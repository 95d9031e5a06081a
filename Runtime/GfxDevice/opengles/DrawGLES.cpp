/*
 * Turns engine draw requests into GL calls. A draw sets its vertex attributes, then BeforeDrawCall
 * applies the framebuffer, sends the built-in matrices that changed and updates constant buffers
 * and compute bindings, and last the API table issues the draw. Where GL has no base-vertex draws,
 * the attributes are set after BeforeDrawCall instead, again for a range whose base vertex
 * differs. Two pieces of shared state save work between draws: the transform dirty flags, raised
 * by the matrix setters and cleared in BeforeDrawCall, and the record of the last vertex set-up.
 * Drawing one range with many world matrices has its own loop, with a shorter path inside it for
 * programs that read no built-in matrix but the MVP.
 */
#include "Runtime/GfxDevice/opengles/DrawGLES.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// A null buffer, or one without a GL buffer behind it, gives 0, which is GL's name for no buffer.
// The cast is unchecked, so the buffers handed to the draw calls have to be DrawBufferGLES
// objects.
uint32_t GLBufferName(GfxBuffer* buffer)
{
    const DataBufferGLES* gl = buffer ? static_cast<DrawBufferGLES*>(buffer)->GetGLBuffer() : nullptr;
    return gl ? gl->GetName() : 0;
}

void RecordRenderOf(GfxBuffer* buffer)
{
    if (DataBufferGLES* gl = buffer ? static_cast<DrawBufferGLES*>(buffer)->GetGLBuffer() : nullptr)
        gl->RecordRender();
}

// One built-in matrix where the active program reads it: a plain uniform (a matrix, or four vectors)
// or a value in one of the program's constant buffers.
void SendMatrixGLES(ApiGLES& api, DeviceStateGLES& state, const GpuProgramParameters* params, const BuiltinMatrixParamRecord& p,
                    const Matrix4x4f& m)
{
    // A negative index means the program does not read this matrix, so callers may pass any record
    // without testing it first.
    if (p.gpuIndex < 0)
        return;
    if (p.constantBufferKey == 0)
    {
        // Both forms send the same 16 floats in the same order; bit 0 only tells whether the
        // shader declares four vectors or a matrix.
        if (p.flags & 1)
        {
            if (api.glUniform4fv)
                api.glUniform4fv(p.gpuIndex, 4, m.GetPtr());
        }
        else if (api.glUniformMatrix4fv)
            api.glUniformMatrix4fv(p.gpuIndex, 1, GL_FALSE, m.GetPtr());
        return;
    }
    if (!params)
        return;
    for (const GpuProgramParameters::ConstantBuffer& cb : params->GetConstantBuffers())
    {
        // The key packs the buffer's name index into the low 16 bits and its size into the high
        // 16: name index 5 with size 256 gives 0x01000005. It has to be built the same way as the
        // key stored in the matrix record.
        const uint32_t key = ((uint32_t)cb.m_Name.index & 0xFFFFu) | ((uint32_t)cb.m_Size << 16);
        if (key != p.constantBufferKey)
            continue;
        // Here gpuIndex is a byte offset and a matrix takes 64 bytes. In a 256-byte buffer offset
        // 192 is the last that fits; 208 would end at 272 and is dropped.
        if (p.gpuIndex + 64 > cb.m_Size)
            return; // the matrix would not fit the buffer
        // This changes the cached constant buffer, not GL directly, which is why BeforeDrawCall
        // calls UpdateBuffers after the matrices. A negative slot means there is nowhere to write,
        // and the matrix is skipped.
        const int slot = state.constantBuffers.FindAndBindCB(cb.m_Name.index, cb.m_BindIndex, cb.m_Size);
        if (slot >= 0)
            state.constantBuffers.SetCBConstant(slot, p.gpuIndex, m.GetPtr(), 64);
        return;
    }
}
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& info)
{
    // Allocated under kMemGfxDevice, so DestroyVertexDeclaration has to release it under the same
    // label.
    return OSTRA_NEW(VertexDeclarationGLES, kMemGfxDevice)(info);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    VertexDeclarationGLES* d = static_cast<VertexDeclarationGLES*>(declaration);
    OSTRA_DELETE(d, kMemGfxDevice);
}

namespace gles
{
// Colour goes to location 1 and texture coordinates to one below their component number. Generic
// attributes count from 0 again, so they share locations with the components above: the first one
// lands on location 0. If a draw binds two components to one location, the later component in
// SetVertexStateGLES's loop replaces the earlier.
int VertexComponentLocation(int c, bool* normalized)
{
    *normalized = false;
    if (c == kVertexCompVertex || c == kVertexCompNormal)
        return c;
    if (c == kVertexCompColor)
    {
        *normalized = true;
        return 1;
    }
    if (c >= kVertexCompTexCoord0 && c < kVertexCompAttrib0)
        return c - 1;
    if (c >= kVertexCompAttrib0 && c < kVertexCompCount)
    {
        *normalized = true;
        return c - kVertexCompAttrib0;
    }
    return -1;
}

bool SetVertexStateGLES(GfxDeviceGLES& device, const ChannelAssigns& channels, const VertexDeclarationGLES* decl,
                        const VertexStreamSource* streams, uint32_t baseVertex, uint32_t streamCount, uint32_t defaultVertexCount)
{
    ApiGLES& api = device.GetApi();
    bool repeatable = true;
    int limit = GetGraphicsCaps().gles.maxVertexAttributes;
    // A missing or oversized limit falls back to the size of the API table's own attribute range,
    // so no location past it is touched.
    if (limit <= 0 || limit > ApiGLES::kMaxVertexAttribs)
        limit = ApiGLES::kMaxVertexAttribs;
    uint32_t used = 0;
    const uint32_t targets = channels.GetTargetMap();
    // Shifting the map by c leaves the targets still to visit, so the loop ends after the highest
    // bound one.
    for (int c = 0; c < kVertexCompCount && (targets >> c) != 0; ++c)
    {
        if (!(targets & (1u << c)))
            continue;
        const ShaderChannel channel = channels.GetSourceForTarget(c);
        // An unknown source name leaves no channel: nothing to read.
        if (channel < 0 || channel >= kShaderChannelCount)
            continue;
        const ChannelInfo& info = decl->GetInfo().channels[channel];
        // Dimension 0 means the mesh does not have this channel. Its location is not marked as
        // used and is disabled at the end, unless another component takes it.
        if (info.dimension == 0)
            continue;
        const uint32_t s = info.stream;
        // The index one past the real streams stands for the default buffer. With two streams,
        // stream 2 reads the default buffer and stream 3 is skipped; stream 2 is skipped as well
        // when the default vertex count is 0.
        if (s > streamCount || (s == streamCount && defaultVertexCount == 0))
            continue;
        GfxBuffer* buffer;
        uint32_t stride;
        if (s == streamCount)
        {
            const bool redBlue = channel == kShaderChannelNormal || channel == kShaderChannelTangent;
            buffer = device.GetDefaultVertexBuffer(redBlue ? kGfxDefaultVertexBufferRedBlue : kGfxDefaultVertexBufferBlackWhite,
                                                   defaultVertexCount);
            // The default buffer is requested by vertex count, which the input record does not
            // store. A later draw with more vertices would look identical to the record, so this
            // set-up must not be recorded.
            repeatable = false;
            // One 8-byte element per vertex; the declaration's offset belongs to the missing stream.
            stride = 8;
        }
        else
        {
            buffer = streams[s].buffer;
            stride = streams[s].stride;
        }
        if (!buffer)
            continue;
        // Bytes are read four at a time whatever dimension the channel gives.
        const int components = info.format == kVertexFormatUNorm8 ? 4 : info.dimension;
        if (c == 3)
        {
            // This component gets no attribute. Clearing repeatable keeps the set-up out of the
            // record, so the next draw runs it again and repeats the warning.
            printf_console("Warning: unspecified texcoord bound\n");
            repeatable = false;
            continue;
        }
        bool normalized = false;
        const int location = VertexComponentLocation(c, &normalized);
        if (location < 0)
            continue;
        // The 32-bit unsigned format is tested first, so it takes kind 2 even on a component that
        // otherwise reads normalised values.
        const int kind = info.format == kVertexFormatUInt32 ? 2 : (normalized ? 1 : 0);
        if (location >= limit)
        {
            printf_console("Warning: Exceeds maximum vertex attributes.\n");
            repeatable = false;
            continue;
        }
        // The default buffer holds one element per vertex of the draw and no base-vertex offset.
        const uintptr_t offset = s == streamCount ? 0 : (uintptr_t)info.offset + (uintptr_t)baseVertex * stride;
        // The pointer argument is a byte offset into the named buffer. A channel at offset 12 in a
        // 32-byte stride with base vertex 100 starts at 12 + 100 * 32 = 3212.
        api.EnableVertexArrayAttrib((uint32_t)location, GLBufferName(buffer), (gl::VertexArrayAttribKind)kind, components,
                                    (VertexChannelFormat)info.format, (int)stride,
                                    reinterpret_cast<const void*>(offset));
        used |= 1u << location;
    }
    // Arrays left enabled by an earlier draw would still be fetched from that draw's buffers, so
    // unused ones are switched off. The loop starts at 1: location 0 keeps its state even when
    // nothing was bound to it.
    for (int location = 1; location < limit; ++location)
        if (!(used & (1u << location)))
            api.DisableVertexArrayAttrib((uint32_t)location);
    return repeatable;
}

// Incomplete primitives are dropped and quads count as two triangles: 10 quad vertices give 2
// quads, so 4. A strip of 5 vertices gives 3 triangles, and the guards keep short strips from
// wrapping below zero.
uint32_t PrimitiveCountGLES(int topology, uint32_t n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
    case kPrimitiveQuads: return (n / 4) * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels) { return m_VertexDecls.GetVertexDecl(channels); }

// Skips the set-up when the record of the last one matches on each input. The declaration's
// address is compared together with the declaration generation, because a new declaration can be
// allocated where a destroyed one was.
void GfxDeviceGLES::SetVertexInputs(const ChannelAssigns& channels, const VertexDeclarationGLES* decl, const VertexStreamSource* streams,
                                    uint32_t baseVertex, uint32_t streamCount, uint32_t defaultVertexCount)
{
    // Consecutive draws of one mesh layout (and mostly one buffer) find their inputs set already.
    gles::VertexInputRecordGLES& last = m_LastVertexInput;
    // The record has room for four streams. A draw with more still gets its inputs set but is not
    // recorded, so it is set up in full each time.
    const bool recordable = streamCount <= gles::VertexInputRecordGLES::kMaxStreams;
    if (recordable && last.valid && m_Api.IsCacheValid() && last.stamp == m_Api.GetVertexInputStamp() && last.decl == decl &&
        last.declGeneration == GetVertexDeclarationGeneration() && last.baseVertex == baseVertex &&
        last.streamCount == streamCount && last.attribLimit == m_Caps.gles.maxVertexAttributes &&
        last.channels == channels)
    {
        bool same = true;
        for (uint32_t s = 0; s < streamCount && same; ++s)
            same = last.names[s] == GLBufferName(streams[s].buffer) && last.strides[s] == streams[s].stride;
        if (same)
            return;
    }
    const bool repeatable = gles::SetVertexStateGLES(*this, channels, decl, streams, baseVertex, streamCount, defaultVertexCount);
    // An earlier record is dropped here too when this set-up cannot be repeated, since the
    // attributes no longer match what it describes.
    last.valid = recordable && repeatable && m_Api.IsCacheValid();
    if (!last.valid)
        return;
    // The stamp is read after the set-up, so the record stands for the state the set-up left
    // behind and not the one it started from.
    last.stamp = m_Api.GetVertexInputStamp();
    last.decl = decl;
    last.declGeneration = GetVertexDeclarationGeneration();
    last.baseVertex = baseVertex;
    last.streamCount = streamCount;
    last.attribLimit = m_Caps.gles.maxVertexAttributes;
    last.channels = channels;
    for (uint32_t s = 0; s < streamCount; ++s)
    {
        last.names[s] = GLBufferName(streams[s].buffer);
        last.strides[s] = streams[s].stride;
    }
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    // Bit 0 stands for the world matrix, bit 1 for the view and bit 2 for the projection.
    // BeforeDrawCall reads them to choose which matrices to send.
    m_State.transformDirtyFlags |= 1;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    // The value 3 raises the world bit along with the view bit, so a view change also sends the
    // world matrix and its inverse again.
    m_State.transformDirtyFlags |= 3;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    m_State.transformDirtyFlags |= 4;
}

// Runs before each draw that takes the full steps. The MVP depends on all three transforms and is
// sent for any dirty bit, the model-view group for world or view, and the world group for the
// world bit alone. After a projection change the flags are 4, so only the MVP goes out.
void GfxDeviceGLES::BeforeDrawCall()
{
    GetFramebuffer().Prepare();
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    const uint32_t d = m_State.transformDirtyFlags;
    if (m_BuiltinMatrices && d)
    {
        const BuiltinMatrixParamRecord* p = m_BuiltinMatrices->mat;
        const Matrix4x4f& world = m_TransformState.worldMatrix;
        Matrix4x4f mvp;
        MultiplyMatrices4x4(GetDeviceProjectionMatrix(), worldView, mvp);
        SendMatrixGLES(m_Api, m_State, m_ActiveParams, p[kShaderInstanceMatMVP], mvp);
        if (d & 3)
        {
            SendMatrixGLES(m_Api, m_State, m_ActiveParams, p[kShaderInstanceMatMV], worldView);
            // SendMatrixGLES would drop an unread matrix anyway; the test here saves the copy and
            // transpose, and the ones below save an inversion.
            if (p[kShaderInstanceMatTransMV].gpuIndex >= 0)
            {
                Matrix4x4f t = worldView;
                SendMatrixGLES(m_Api, m_State, m_ActiveParams, p[kShaderInstanceMatTransMV], t.Transpose());
            }
            if (p[kShaderInstanceMatInvTransMV].gpuIndex >= 0)
            {
                Matrix4x4f inverse;
                InvertMatrix4x4_General3D(worldView.GetPtr(), inverse.GetPtr());
                SendMatrixGLES(m_Api, m_State, m_ActiveParams, p[kShaderInstanceMatInvTransMV], inverse.Transpose());
            }
        }
        if (d & 1)
        {
            SendMatrixGLES(m_Api, m_State, m_ActiveParams, p[kShaderInstanceMatM], world);
            if (p[kShaderInstanceMatInvM].gpuIndex >= 0)
            {
                Matrix4x4f inverse;
                InvertMatrix4x4_General3D(world.GetPtr(), inverse.GetPtr());
                SendMatrixGLES(m_Api, m_State, m_ActiveParams, p[kShaderInstanceMatInvM], inverse);
            }
        }
    }
    // Cleared once the matrices are out, so a second draw with the same transforms sends none of
    // them.
    m_State.transformDirtyFlags = 0;
    const GraphicsCaps& caps = m_Caps;
    // Has to follow the matrices, which may have just been written into these constant buffers;
    // updated earlier, the draw would read the previous transforms.
    if (caps.gles.hasUniformBuffers)
        m_State.constantBuffers.UpdateBuffers();
    if (m_Compute && caps.hasComputeShaders)
    {
        m_Compute->BindRandomWriteTargets(m_ActiveParams);
        m_Compute->DoMemoryBarriers();
    }
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl,
                                const ChannelAssigns& channels)
{
    if (!vertexDecl || drawRangeCount <= 0 || !drawRanges)
        return;
    const VertexDeclarationGLES* decl = static_cast<const VertexDeclarationGLES*>(vertexDecl);
    const uint32_t streamCount = vertexStreamCount > 0 ? (uint32_t)vertexStreamCount : 0;
    // The default vertex buffer is shared by the whole call, so it is requested for the range with
    // the most vertices.
    uint32_t maxVertices = 0;
    for (int i = 0; i < drawRangeCount; ++i)
        maxVertices = drawRanges[i].vertexCount > maxVertices ? drawRanges[i].vertexCount : maxVertices;
    const GraphicsCapsGLES& caps = m_Caps.gles;
    const bool baseVertexDraws = caps.hasDrawBaseVertex;
    // When GL adds the base vertex itself, one set-up with offset 0 serves all ranges. Otherwise
    // the base vertex goes into the attribute offsets inside the loop.
    if (baseVertexDraws)
        SetVertexInputs(channels, decl, vertexStreams, 0, streamCount, maxVertices);
    BeforeDrawCall();
    const uint32_t indexName = GLBufferName(indexBuffer);
    // Wider than the 32-bit base vertex so that -1 equals none of its values and the first range
    // drawn sets its inputs. Ranges with base vertices 0, 0 and 100 then ask for inputs twice.
    int64_t appliedBaseVertex = -1;
    GfxDeviceStats& stats = GetFrameStats();
    for (int i = 0; i < drawRangeCount; ++i)
    {
        const DrawBuffersRange& r = drawRanges[i];
        // A topology outside the enum never reaches GL.
        if (r.topology < kPrimitiveTriangles || r.topology > kPrimitivePoints)
            continue;
        uint32_t baseVertex = r.baseVertex;
        if (!baseVertexDraws)
        {
            if ((int64_t)r.baseVertex != appliedBaseVertex)
            {
                SetVertexInputs(channels, decl, vertexStreams, r.baseVertex, streamCount, maxVertices);
                appliedBaseVertex = r.baseVertex;
            }
            // The attribute offsets already include the base vertex; passing it on would apply it
            // twice.
            baseVertex = 0;
        }
        const GfxPrimitiveType topology = (GfxPrimitiveType)r.topology;
        // A mismatch is only logged; the draw is still issued.
        if (m_ActiveProgram && m_ActiveProgram->HasStage(kShaderGeometry) && topology != m_ActiveProgram->GetGeometryInputTopology())
            LogRepeatingStringWithFlags("The given primitive topology does not match with the topology expected by the geometry shader",
                                        256);
        const bool pointSize = topology == kPrimitivePoints && caps.requiresPointSizeEnable;
        // Enabled around this one draw and disabled right after it, so other topologies do not run
        // with it.
        if (pointSize)
            m_Api.Enable(gl::kProgramPointSize);
        if (indexBuffer)
        {
            m_Api.BindElementArrayBuffer(indexName);
            // With an element array buffer bound, GL takes this pointer as a byte offset into that
            // buffer, not as an address.
            m_Api.DrawElements(topology, reinterpret_cast<const void*>((uintptr_t)r.firstIndexByte), r.indexCount, baseVertex,
                               r.instanceCount);
        }
        else
            m_Api.DrawArrays(topology, r.firstVertex, r.vertexCount, r.instanceCount);
        if (pointSize)
            m_Api.Disable(gl::kProgramPointSize);
        if (stats.IsCollecting())
        {
            // An instance count of 0 marks a plain draw and counts as one. Two instances of 36
            // triangle indices add 2 * 12 = 24 to counters 2 and 3.
            const uint64_t instances = r.instanceCount ? r.instanceCount : 1;
            const uint64_t primitives = gles::PrimitiveCountGLES(r.topology, indexBuffer ? r.indexCount : r.vertexCount);
            if (i == 0)
                stats.AddToDrawCounter(0, 1);
            stats.AddToDrawCounter(1, 1);
            stats.AddToDrawCounter(2, (uint32_t)(instances * primitives));
            stats.AddToDrawCounter(3, (uint32_t)(instances * primitives));
            stats.AddToDrawCounter(4, (uint32_t)(instances * r.vertexCount));
        }
    }
    RecordRenderOf(indexBuffer);
    m_State.constantBuffers.RecordRender();
    for (uint32_t s = 0; s < streamCount; ++s)
        RecordRenderOf(vertexStreams[s].buffer);
}

void GfxDeviceGLES::DrawBuffersPerWorldMatrix(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                              const DrawBuffersRange& range, const Matrix4x4f* worlds, size_t worldStride, int count, TransformType type,
                                              VertexDeclaration* vertexDecl, const ChannelAssigns& channels)
{
    // The loop below issues indexed draws with one fixed set of attribute offsets, hence the index
    // buffer and base vertex 0. Points may need the point size switch and geometry shaders the
    // topology check, which only DrawBuffers does, so those go to the base class.
    const bool plain = vertexDecl != nullptr && indexBuffer != nullptr && range.topology >= kPrimitiveTriangles &&
                       range.topology < kPrimitivePoints && range.baseVertex == 0 &&
                       !(m_ActiveProgram && m_ActiveProgram->HasStage(kShaderGeometry));
    if (!plain)
    {
        GfxDevice::DrawBuffersPerWorldMatrix(indexBuffer, vertexStreams, vertexStreamCount, range, worlds, worldStride, count, type,
                                             vertexDecl, channels);
        return;
    }
    const VertexDeclarationGLES* decl = static_cast<const VertexDeclarationGLES*>(vertexDecl);
    const uint32_t streamCount = vertexStreamCount > 0 ? (uint32_t)vertexStreamCount : 0;
    const bool baseVertexDraws = m_Caps.gles.hasDrawBaseVertex;
    const uint32_t indexName = GLBufferName(indexBuffer);
    const GfxPrimitiveType topology = (GfxPrimitiveType)range.topology;
    const void* firstIndex = reinterpret_cast<const void*>((uintptr_t)range.firstIndexByte);
    GfxDeviceStats& stats = GetFrameStats();
    // Every draw has the same winding.
    SetBackfaceMode((type & kOddNegativeScaleTransform) != 0);
    // Stepped in bytes, so the matrices may sit inside larger records worldStride apart.
    const char* world = reinterpret_cast<const char*>(worlds);
    // After the first draw the inputs are the ones the last set-up recorded: the full comparison
    // runs again only if the API's vertex input state moved since (or the record was not kept).
    const gles::VertexInputRecordGLES& lastInputs = m_LastVertexInput;
    for (int i = 0; i < count; ++i, world += worldStride)
    {
        // Between the first and the last draw, when only the matrix uniform changes, the draws run
        // the short path; the last takes every step again, so the device's state ends as it would.
        if (i == 1 && count > 2 && DrawsNeedOnlyTheMVPUniform(range))
        {
            // With count 5, draw 0 takes the full steps, this call draws matrices 1 to 3, and the
            // loop goes on with matrix 4. The world pointer is at matrix 1 here, so it moves on by
            // three strides.
            DrawWithTheMVPUniformOnly(world, worldStride, count - 2, range);
            i = count - 1;
            world += (size_t)(count - 2) * worldStride;
        }
        // DrawBuffers' steps for one range, in its order.
        GfxDeviceGLES::SetWorldMatrix(*reinterpret_cast<const Matrix4x4f*>(world));
        // Declaration, channels, streams and base vertex are the same for the whole loop, so only
        // what can change in between is tested. The first draw cannot use this shortcut, as the
        // record may come from another mesh.
        const bool inputsSet = i != 0 && lastInputs.valid && m_Api.IsCacheValid() &&
                               lastInputs.stamp == m_Api.GetVertexInputStamp() &&
                               lastInputs.declGeneration == GetVertexDeclarationGeneration();
        if (baseVertexDraws && !inputsSet)
            SetVertexInputs(channels, decl, vertexStreams, 0, streamCount, range.vertexCount);
        BeforeDrawCall();
        if (!baseVertexDraws && !inputsSet)
            SetVertexInputs(channels, decl, vertexStreams, 0, streamCount, range.vertexCount);
        m_Api.BindElementArrayBuffer(indexName);
        m_Api.DrawElements(topology, firstIndex, range.indexCount, 0, range.instanceCount);
        if (stats.IsCollecting())
        {
            const uint64_t instances = range.instanceCount ? range.instanceCount : 1;
            const uint64_t primitives = gles::PrimitiveCountGLES(range.topology, range.indexCount);
            // Each matrix counts as a draw call of its own, so counters 0 and 1 both go up every
            // time.
            stats.AddToDrawCounter(0, 1);
            stats.AddToDrawCounter(1, 1);
            stats.AddToDrawCounter(2, (uint32_t)(instances * primitives));
            stats.AddToDrawCounter(3, (uint32_t)(instances * primitives));
            stats.AddToDrawCounter(4, (uint32_t)(instances * range.vertexCount));
        }
        m_State.constantBuffers.RecordRender();
    }
    // The same buffers for every draw: their frame is recorded once.
    RecordRenderOf(indexBuffer);
    for (uint32_t s = 0; s < streamCount; ++s)
        RecordRenderOf(vertexStreams[s].buffer);
}

// True when moving from one matrix to the next changes nothing but a plain MVP uniform, or nothing
// at all if the program does not read the MVP. An MVP in a constant buffer is refused, because it
// would need UpdateBuffers before each draw.
bool GfxDeviceGLES::DrawsNeedOnlyTheMVPUniform(const DrawBuffersRange& range)
{
    // Statistics, instancing, compute bindings and the other built-in matrices keep the full steps.
    if (m_BuiltinMatrices == nullptr || range.instanceCount > 1 || GetFrameStats().IsCollecting() ||
        (m_Compute != nullptr && m_Caps.hasComputeShaders) || !m_Api.IsCacheValid() || m_Api.glDrawElements == nullptr)
        return false;
    const BuiltinMatrixParamRecord* p = m_BuiltinMatrices->mat;
    const BuiltinMatrixParamRecord& mvp = p[kShaderInstanceMatMVP];
    if (mvp.gpuIndex >= 0 && (mvp.constantBufferKey != 0 || ((mvp.flags & 1) ? m_Api.glUniform4fv == nullptr : m_Api.glUniformMatrix4fv == nullptr)))
        return false;
    // Each of these depends on the world matrix and would keep the value of the first draw if the
    // short path ran.
    return p[kShaderInstanceMatMV].gpuIndex < 0 && p[kShaderInstanceMatTransMV].gpuIndex < 0 &&
           p[kShaderInstanceMatInvTransMV].gpuIndex < 0 && p[kShaderInstanceMatM].gpuIndex < 0 && p[kShaderInstanceMatInvM].gpuIndex < 0;
}

// Calls the GL entry points directly and does not store the world matrices in the device. The
// caller therefore has to finish with a full draw, whose SetWorldMatrix brings the device's
// transform and the uniform back in step.
void GfxDeviceGLES::DrawWithTheMVPUniformOnly(const char* world, size_t worldStride, int count, const DrawBuffersRange& range)
{
    // After the full steps of the draw before: the framebuffer is applied, the inputs and the index
    // buffer are bound, no constant buffer is dirty, and the buffers' frame is recorded. What
    // BeforeDrawCall works out per draw is P (V W), in that order, so the values are the same bits.
    const Matrix4x4f& view = m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
    const Matrix4x4f& projection = GetDeviceProjectionMatrix();
    const BuiltinMatrixParamRecord& mvp = m_BuiltinMatrices->mat[kShaderInstanceMatMVP];
    const int location = mvp.gpuIndex;
    const bool asVectors = (mvp.flags & 1) != 0;
    const GLenum mode = m_Api.DrawMode((GfxPrimitiveType)range.topology);
    const GLsizei indexCount = (GLsizei)range.indexCount;
    const void* firstIndex = reinterpret_cast<const void*>((uintptr_t)range.firstIndexByte);
    for (int i = 0; i < count; ++i, world += worldStride)
    {
        // Without an MVP in the program the draws are still issued, with no uniform to send.
        if (location >= 0)
        {
            Matrix4x4f worldView, product;
            MultiplyMatrices4x4(view, *reinterpret_cast<const Matrix4x4f*>(world), worldView);
            MultiplyMatrices4x4(projection, worldView, product);
            if (asVectors)
                m_Api.glUniform4fv(location, 4, product.GetPtr());
            else
                m_Api.glUniformMatrix4fv(location, 1, GL_FALSE, product.GetPtr());
        }
        // Indices are 16 bits wide, so a firstIndexByte of 12 starts at index 6.
        m_Api.glDrawElements(mode, indexCount, GL_UNSIGNED_SHORT, firstIndex);
    }
}

// Sets no vertex inputs: the attribute arrays stay as the last draw left them. Negative counts
// become 0.
void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount > 0 ? (uint32_t)vertexCount : 0, instanceCount > 0 ? (uint32_t)instanceCount : 0);
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, unsigned argsOffset)
{
    if (!m_Compute || !GetGraphicsCaps().hasComputeShaders)
        return;
    // Has to come before BeforeDrawCall, which issues the barriers. Set later, the draw could read
    // its arguments before a compute shader's writes to them are visible.
    m_Compute->SetBarrierMask(ComputeGLES::kIndirectDrawBarrierMask);
    BeforeDrawCall();
    m_Compute->DrawIndirect(topology, bufferHandle, argsOffset);
}
