/*
 * Stands in for a real graphics device by turning device calls into lines of text in m_Log instead
 * of driving a GPU. Some overrides log and then forward to GfxThreadableDevice, so the shared
 * logic there still runs; the others end here. Buffers keep their contents in ordinary memory,
 * which lets DrawBuffers copy the bytes a draw used into m_Draws. Creation can be made to fail
 * through m_FailBufferCreation and m_FailSurfaceCreation. Callers read the results back through
 * GetLogText, CallsNamed, FindBuffer and the recorded draws.
 */
#include "GfxDevice/Support/RecordingGfxDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

// The three arguments are only stored here. CreateDynamicVBO reads them later, so they decide the
// mode and the byte sizes of the dynamic vertex and index buffers.
RecordingGfxDevice::RecordingGfxDevice(GfxBufferMode dynamicVBOMode, uint32_t vbBytes, uint32_t ibBytes)
    : m_DynamicVBOMode(dynamicVBOMode), m_DynamicVBBytes(vbBytes), m_DynamicIBBytes(ibBytes)
{
    // Code that branches on the renderer sees an OpenGL ES 2.0 device, although no GL call is made
    // in this class.
    m_Renderer = kGfxRendererOpenGLES20;
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    // Buffers owned by shared users go first, while the device can still delete them.
    CleanupSharedBuffers();
    // The dynamic VBO was built with a reference to this device, so it has to go while the device
    // is still whole. Virtual calls made during this destructor still reach the overrides of this
    // class; from a base destructor they would not.
    DeleteDynamicVBO();
    // The device owns the state objects and declarations it handed out. Pointers returned by the
    // Create...State methods and GetVertexDeclaration stay valid until this point, and callers
    // must not delete them.
    for (DeviceBlendState* s : m_BlendStates) delete s;
    for (DeviceDepthState* s : m_DepthStates) delete s;
    for (DeviceStencilState* s : m_StencilStates) delete s;
    for (DeviceRasterState* s : m_RasterStates) delete s;
    for (RecordingVertexDeclaration* d : m_Declarations) delete d;
}

void RecordingGfxDevice::Log(const char* format, ...)
{
    // vsnprintf cuts a line after 1023 characters. Methods whose text grows with a count, such as
    // SetTextures, SetShadersThreadable and DrawBuffers, therefore build a std::string and push it
    // to m_Log directly.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    m_Log.push_back(buffer);
}

std::string RecordingGfxDevice::GetLogText() const
{
    std::string text;
    for (const std::string& line : m_Log)
        text += line + "\n";
    return text;
}

// Returns, in call order, copies of the lines whose first word is exactly the given name.
std::vector<std::string> RecordingGfxDevice::CallsNamed(const std::string& name) const
{
    std::vector<std::string> out;
    for (const std::string& line : m_Log)
    {
        // A bare prefix match is not enough, since some names begin with others. For
        // "SetWorldMatrix" (14 characters) the line "SetWorldMatrix 1,0,..." has a space at index
        // 14 and matches, while "SetWorldMatrixAndType type=0 ..." has 'A' there and is skipped.
        // The size test comes first for calls logged without arguments, such as "EndFrame".
        if (line.compare(0, name.size(), name) == 0 && (line.size() == name.size() || line[name.size()] == ' '))
            out.push_back(line);
    }
    return out;
}

namespace
{
// Joins the 16 elements with commas in storage order. %g keeps six significant digits, so matrices
// that differ only in their last bits give the same text; equal lines do not prove bitwise
// equality.
std::string MatrixText(const Matrix4x4f& m)
{
    std::string text;
    char number[32];
    for (int i = 0; i < 16; ++i)
    {
        snprintf(number, sizeof(number), i ? ",%g" : "%g", m.m_Data[i]);
        text += number;
    }
    return text;
}
} // namespace

// The forwarding overrides log before they call the base class. If the base calls back into this
// device, those nested calls then appear after the line of the call that caused them.
void RecordingGfxDevice::InvalidateState() { Log("InvalidateState"); GfxThreadableDevice::InvalidateState(); }
void RecordingGfxDevice::SetShaderHardwareTier(GfxShaderHardwareTier tier)
{
    Log("SetShaderHardwareTier %d", tier);
    GfxThreadableDevice::SetShaderHardwareTier(tier);
}
void RecordingGfxDevice::SetMaxBufferedFrames(int frames) { Log("SetMaxBufferedFrames %d", frames); GfxThreadableDevice::SetMaxBufferedFrames(frames); }
void RecordingGfxDevice::SetInvertProjectionMatrix(bool enable)
{
    Log("SetInvertProjectionMatrix %d", enable ? 1 : 0);
    GfxThreadableDevice::SetInvertProjectionMatrix(enable);
}
void RecordingGfxDevice::SetStencilRefWhenStencilWasSkipped(int stencilRef)
{
    Log("SetStencilRefWhenStencilWasSkipped %d", stencilRef);
    GfxThreadableDevice::SetStencilRefWhenStencilWasSkipped(stencilRef);
}
void RecordingGfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type)
{
    Log("SetWorldMatrixAndType type=%d %s", (int)type, MatrixText(matrix).c_str());
    GfxThreadableDevice::SetWorldMatrixAndType(matrix, type);
}
void RecordingGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    Log("SetWorldMatrix %s", MatrixText(matrix).c_str());
    GfxThreadableDevice::SetWorldMatrix(matrix);
}
void RecordingGfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    Log("SetViewMatrix %s", MatrixText(matrix).c_str());
    GfxThreadableDevice::SetViewMatrix(matrix);
}
void RecordingGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Log("SetProjectionMatrix %s", MatrixText(matrix).c_str());
    GfxThreadableDevice::SetProjectionMatrix(matrix);
}
void RecordingGfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    Log("SetShaderPropertiesShared");
    GfxThreadableDevice::SetShaderPropertiesShared(properties);
}
// Only the id and size are recorded. The data pointer is not read, and nothing is forwarded to the
// base class.
void RecordingGfxDevice::UpdateConstantBuffer(int id, unsigned size, const void*) { Log("UpdateConstantBuffer id=%d size=%u", id, size); }
void RecordingGfxDevice::SetGlobalDepthBias(float factor, float units)
{
    Log("SetGlobalDepthBias %g %g", factor, units);
    GfxThreadableDevice::SetGlobalDepthBias(factor, units);
}
void RecordingGfxDevice::InsertCustomMarker(int eventId) { Log("InsertCustomMarker %d", eventId); GfxThreadableDevice::InsertCustomMarker(eventId); }
void RecordingGfxDevice::ImmediateShape(float x, float y, float z, float size, ImmediateShapeType shape)
{
    Log("ImmediateShape %g %g %g %g %d", x, y, z, size, (int)shape);
    GfxThreadableDevice::ImmediateShape(x, y, z, size, shape);
}
void RecordingGfxDevice::ImmediateVertex(float x, float y, float z) { Log("ImmediateVertex %g %g %g", x, y, z); GfxThreadableDevice::ImmediateVertex(x, y, z); }
void RecordingGfxDevice::ImmediateNormal(float x, float y, float z) { Log("ImmediateNormal %g %g %g", x, y, z); GfxThreadableDevice::ImmediateNormal(x, y, z); }
void RecordingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    Log("ImmediateColor %g %g %g %g", r, g, b, a);
    GfxThreadableDevice::ImmediateColor(r, g, b, a);
}
void RecordingGfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    Log("ImmediateTexCoordAll %g %g %g", x, y, z);
    GfxThreadableDevice::ImmediateTexCoordAll(x, y, z);
}
void RecordingGfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    Log("ImmediateTexCoord %d %g %g %g", unit, x, y, z);
    GfxThreadableDevice::ImmediateTexCoord(unit, x, y, z);
}
void RecordingGfxDevice::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    // The temporary string behind c_str() lives until the end of the full expression, so the
    // pointer is still valid while Log formats it. Null channels are logged as "default" and
    // passed on to the base as null.
    Log("ImmediateBegin %d channels=%s", (int)type, channels ? std::to_string(channels->GetSourceMap()).c_str() : "default");
    GfxThreadableDevice::ImmediateBegin(type, channels);
}
void RecordingGfxDevice::ImmediateEnd() { Log("ImmediateEnd"); GfxThreadableDevice::ImmediateEnd(); }

void RecordingGfxDevice::Clear(unsigned clearFlags, const ColorRGBAf& c, float depth, unsigned stencil)
{
    Log("Clear flags=%u color=(%g,%g,%g,%g) depth=%g stencil=%u", clearFlags, c.r, c.g, c.b, c.a, depth, stencil);
}

// Returns one object per distinct state, so equal states share a pointer. A hit logs nothing:
// asking twice for the same state gives one "CreateBlendState" line, not two. The depth, stencil
// and raster versions work the same way.
DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    // States are compared as raw bytes, so a field added to the struct takes part in the
    // comparison without a change here. The search is linear over the states created so far.
    for (DeviceBlendState* s : m_BlendStates)
        if (memcmp(&s->sourceState, &state, sizeof(state)) == 0)
            return s;
    m_BlendStates.push_back(new DeviceBlendState{state});
    Log("CreateBlendState mask=%u", state.renderTargetWriteMask);
    return m_BlendStates.back();
}

DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    for (DeviceDepthState* s : m_DepthStates)
        if (memcmp(&s->sourceState, &state, sizeof(state)) == 0)
            return s;
    m_DepthStates.push_back(new DeviceDepthState{state});
    // The line shows just some of the fields. Two states that differ elsewhere are separate
    // objects, yet may log the same text; the same holds for the blend, stencil and raster lines.
    Log("CreateDepthState write=%u func=%u", state.depthWrite, state.depthFunc);
    return m_DepthStates.back();
}

DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    for (DeviceStencilState* s : m_StencilStates)
        if (memcmp(&s->sourceState, &state, sizeof(state)) == 0)
            return s;
    m_StencilStates.push_back(new DeviceStencilState{state});
    Log("CreateStencilState enable=%u", state.stencilEnable);
    return m_StencilStates.back();
}

DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    for (DeviceRasterState* s : m_RasterStates)
        if (memcmp(&s->sourceState, &state, sizeof(state)) == 0)
            return s;
    m_RasterStates.push_back(new DeviceRasterState{state});
    Log("CreateRasterState cull=%d bias=%d slope=%g", state.cullMode, state.depthBias, state.slopeScaledDepthBias);
    return m_RasterStates.back();
}

// The state is identified by its address, which can change from run to run. Compare these lines
// within one run, or match the pointer with the one returned by CreateBlendState, rather than with
// fixed text.
void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state) { Log("SetBlendState %p", (const void*)state); }
void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state) { Log("SetRasterState %p", (const void*)state); }
void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state) { Log("SetDepthState %p", (const void*)state); }
void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    Log("SetStencilState %p ref=%d", (const void*)state, stencilRef);
}
void RecordingGfxDevice::SetSRGBWrite(bool enable) { m_SRGBWrite = enable; Log("SetSRGBWrite %d", enable ? 1 : 0); }
void RecordingGfxDevice::SetUserBackfaceMode(bool enable) { m_UserBackfaceMode = enable; Log("SetUserBackfaceMode %d", enable ? 1 : 0); }
void RecordingGfxDevice::SetForceCullMode(CullMode mode) { m_ForcedCullMode = mode; Log("SetForceCullMode %d", mode); }
void RecordingGfxDevice::SetWireframe(bool wire) { m_Wireframe = wire; Log("SetWireframe %d", wire ? 1 : 0); }
void RecordingGfxDevice::SetBackfaceMode(bool backface) { Log("SetBackfaceMode %d", backface ? 1 : 0); }
void RecordingGfxDevice::SetViewport(const RectT<int>& r)
{
    m_Viewport = r;
    Log("SetViewport %d %d %d %d", r.x, r.y, r.width, r.height);
}
void RecordingGfxDevice::SetScissorRect(const RectT<int>& r)
{
    m_Scissor = r;
    // Setting a rectangle also turns scissoring on. DisableScissor clears just the flag, so
    // m_Scissor keeps the last rectangle set.
    m_ScissorEnabled = true;
    Log("SetScissorRect %d %d %d %d", r.x, r.y, r.width, r.height);
}
void RecordingGfxDevice::DisableScissor() { m_ScissorEnabled = false; Log("DisableScissor"); }

void RecordingGfxDevice::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    // Each texture adds a group of unit, sampler index and texture id, for example "[0,0,5]". With
    // a count of 0 the array is not read and the line ends after "count=0".
    std::string line = "SetTextures stage=" + std::to_string((int)shaderType) + " count=" + std::to_string(count);
    for (int i = 0; i < count; ++i)
        line += " [" + std::to_string(textures[i].textureUnit) + "," + std::to_string(textures[i].samplerIndex) + "," +
                std::to_string(textures[i].texture.m_ID) + "]";
    m_Log.push_back(line);
}

void RecordingGfxDevice::SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrap,
                                          int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace colorSpace,
                                          ShadowSamplingMode shadowSamplingMode)
{
    Log("SetTextureParams tex=%u dim=%d filter=%d wrap=%d aniso=%d bias=%g mips=%d cs=%d shadow=%d", texture.m_ID, dim, filter,
        wrap, anisoLevel, mipBias, hasMipMap ? 1 : 0, colorSpace, shadowSamplingMode);
}

void RecordingGfxDevice::SetShaderPropertiesCopied(const ShaderPropertySheet&) { Log("SetShaderPropertiesCopied"); }
void RecordingGfxDevice::DestroySubProgram(ZazovoDor::SubProgram*) { Log("DestroySubProgram"); }

// Decodes the packed parameter values of each stage into one readable line. The reading order must
// match the writer of the stream: value records, an end marker, then the texture list. A stage
// lacking its program, parameters or values is left out of the line.
void RecordingGfxDevice::SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params, const uint8_t* const* values)
{
    std::string line = "SetShadersThreadable";
    char text[64];
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (programs[stage] == nullptr || params[stage] == nullptr || values[stage] == nullptr)
            continue;
        line += " [stage " + std::to_string(stage);
        const GpuProgramParameters& p = *params[stage];
        const uint8_t* at = values[stage];
        for (;;)
        {
            // Each record starts with a 16-bit index and a 16-bit count. memcpy is used because
            // the stream is a byte pointer with no promise of alignment for wider types.
            uint16_t index, count;
            memcpy(&index, at, 2);
            memcpy(&count, at + 2, 2);
            // The header is skipped before the end test, so the marker 0xFFFF uses up four bytes
            // too and the pointer lands on what follows the records.
            at += 4;
            if (index == 0xFFFF)
                break;
            // The index alone tells the element size: floats are numbered first, then vectors,
            // then matrices. With 3 floats and 2 vectors, index 2 takes 4 bytes, index 4 takes 16
            // and index 5 takes 64.
            const size_t element = index < p.GetFloatCount() ? 4 : index < p.GetFloatCount() + p.GetVectorCount() ? 16 : 64;
            line += " #" + std::to_string(index) + "=";
            // The count is in elements, but the values are printed as floats. Two vectors give 2 *
            // 16 / 4 = 8 numbers, and the pointer then moves on by 32 bytes.
            for (size_t f = 0; f < count * element / 4; ++f)
            {
                float v;
                memcpy(&v, at + 4 * f, 4);
                snprintf(text, sizeof(text), f ? ",%g" : "%g", v);
                line += text;
            }
            at += count * element;
        }
        if (!p.GetConstantBuffers().empty())
        {
            // The sections of constant buffers are not decoded here.
            line += " (constant buffers)]";
            // The pointer still stands at the start of those sections here, so the texture list
            // cannot be read and is missing from the line for this stage.
            continue;
        }
        uint32_t textures;
        memcpy(&textures, at, 4);
        at += 4;
        for (uint32_t t = 0; t < textures; ++t)
        {
            GfxTextureParam tp;
            memcpy(&tp, at, sizeof(tp));
            at += sizeof(tp);
            line += " tex" + std::to_string(tp.textureUnit) + "=" + std::to_string(tp.texture.m_ID);
        }
        line += "]";
    }
    m_Log.push_back(line);
}

// Searches the per-target lists inherited from the base. Each list is a ring whose head is a
// marker and not a real buffer, so the walk starts after the head and ends on reaching it again.
// Returns null for an unknown id.
RecordingGfxBuffer* RecordingGfxDevice::FindBuffer(int id) const
{
    for (int t = 0; t < kGfxBufferTargetCount; ++t)
    {
        const GfxBuffer* head = m_BufferListHeads[t];
        for (GfxBuffer* b = head->GetNext(); b != head; b = b->GetNext())
        {
            // The cast holds because both creation methods of this device make RecordingGfxBuffer
            // objects.
            if (static_cast<RecordingGfxBuffer*>(b)->GetId() == id)
                return static_cast<RecordingGfxBuffer*>(b);
        }
    }
    return nullptr;
}

GfxBuffer* RecordingGfxDevice::CreateIndexBuffer()
{
    // A forced failure returns before an id is taken or a line is logged, so it leaves no trace in
    // the log, the numbering or m_LiveBuffers.
    if (m_FailBufferCreation)
        return nullptr;
    // Index and vertex buffers draw their ids from the same counter, so an id names one buffer
    // across both kinds.
    RecordingGfxBuffer* b = new RecordingGfxBuffer(kGfxBufferTargetIndex, m_NextBufferId++);
    OnCreateBuffer(b);
    ++m_LiveBuffers;
    Log("CreateIndexBuffer id=%d", b->GetId());
    return b;
}

GfxBuffer* RecordingGfxDevice::CreateVertexBuffer()
{
    if (m_FailBufferCreation)
        return nullptr;
    RecordingGfxBuffer* b = new RecordingGfxBuffer(kGfxBufferTargetVertex, m_NextBufferId++);
    OnCreateBuffer(b);
    ++m_LiveBuffers;
    Log("CreateVertexBuffer id=%d", b->GetId());
    return b;
}

void RecordingGfxDevice::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned size, const void* data,
                                      unsigned flags)
{
    RecordingGfxBuffer* b = static_cast<RecordingGfxBuffer*>(buffer);
    Log("UpdateBuffer id=%d mode=%d label=%d size=%u data=%d flags=%u", b->GetId(), mode, label, size, data ? 1 : 0, flags);
    // The call is logged even when failure is forced, but the buffer then keeps its earlier bytes
    // and storage settings.
    if (m_FailBufferCreation)
        return;
    b->Bytes().resize(size);
    // Null data means the caller wants storage without contents yet; the bytes are sized so that
    // BeginBufferWrite can hand out a range of them.
    if (data)
        memcpy(b->Bytes().data(), data, size);
    b->SetStorage(mode, label, size);
}

// Hands out a pointer straight into the stored bytes, so what the caller writes is what later
// draws record. Do not keep the pointer across an UpdateBuffer call, which may move the storage.
void* RecordingGfxDevice::BeginBufferWrite(GfxBuffer* buffer, unsigned offset, unsigned size)
{
    RecordingGfxBuffer* b = static_cast<RecordingGfxBuffer*>(buffer);
    Log("BeginBufferWrite id=%d offset=%u size=%u", b->GetId(), offset, size);
    // The sum is made in 64 bits so that a large offset cannot wrap round to a small number. For a
    // buffer of 64 bytes, offset 48 with size 16 is accepted, while size 17 gives 65 and returns
    // null.
    if ((uint64_t)offset + size > b->Bytes().size())
        return nullptr;
    return b->Bytes().data() + offset;
}

void RecordingGfxDevice::EndBufferWrite(GfxBuffer* buffer, unsigned bytesWritten)
{
    // The bytes are already in place through the pointer from BeginBufferWrite, so the count is
    // only logged.
    Log("EndBufferWrite id=%d bytes=%u", static_cast<RecordingGfxBuffer*>(buffer)->GetId(), bytesWritten);
}

void RecordingGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The id must be read before the delete below, and the base must be told while the object
    // still exists.
    Log("DeleteBuffer id=%d", static_cast<RecordingGfxBuffer*>(buffer)->GetId());
    OnDeleteBuffer(buffer);
    --m_LiveBuffers;
    delete buffer;
}

// Equal channel layouts share one declaration, owned by the device. A creation line is logged just
// for the first request of each layout.
VertexDeclaration* RecordingGfxDevice::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    for (RecordingVertexDeclaration* d : m_Declarations)
        if (d->channels == channels)
            return d;
    m_Declarations.push_back(new RecordingVertexDeclaration(channels));
    Log("CreateVertexDeclaration mask=%u", channels.GetChannelMask());
    return m_Declarations.back();
}

// Records a draw twice: as a line in m_Log and as a Draw in m_Draws that can be inspected field by
// field. A missing buffer is written as id 0.
void RecordingGfxDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                                     const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl,
                                     const ChannelAssigns& channels)
{
    Draw draw;
    draw.indexBuffer = indexBuffer ? static_cast<RecordingGfxBuffer*>(indexBuffer)->GetId() : 0;
    draw.vertexBuffer = vertexStreamCount > 0 && vertexStreams[0].buffer ? static_cast<RecordingGfxBuffer*>(vertexStreams[0].buffer)->GetId() : 0;
    draw.stride = vertexStreamCount > 0 ? vertexStreams[0].stride : 0;
    // This copies the stream entries with their buffer pointers, which does not keep the buffers
    // alive. Once a buffer may have been deleted, rely on the ids and byte copies instead.
    draw.streams.assign(vertexStreams, vertexStreams + vertexStreamCount);
    draw.ranges.assign(drawRanges, drawRanges + drawRangeCount);
    draw.channelSourceMap = channels.GetSourceMap();
    // The contents are copied at the time of the draw, because a dynamic buffer can be refilled
    // before anyone looks at the record. Bytes are kept for stream 0 and the index buffer; further
    // streams are recorded by id and stride.
    if (vertexStreamCount > 0 && vertexStreams[0].buffer)
        draw.vertexBytes = static_cast<RecordingGfxBuffer*>(vertexStreams[0].buffer)->Bytes();
    if (indexBuffer)
        draw.indexBytes = static_cast<RecordingGfxBuffer*>(indexBuffer)->Bytes();
    std::string line = "DrawBuffers ib=" + std::to_string(draw.indexBuffer) + " vb=" + std::to_string(draw.vertexBuffer) +
                       " stride=" + std::to_string(draw.stride);
    for (int i = 1; i < vertexStreamCount; ++i)
        line += " stream" + std::to_string(i) + "=" +
                std::to_string(vertexStreams[i].buffer ? static_cast<RecordingGfxBuffer*>(vertexStreams[i].buffer)->GetId() : 0) + "/" +
                std::to_string(vertexStreams[i].stride);
    for (const DrawBuffersRange& r : draw.ranges)
        line += " [topology=" + std::to_string(r.topology) + " firstIndexByte=" + std::to_string(r.firstIndexByte) +
                " indexCount=" + std::to_string(r.indexCount) + " baseVertex=" + std::to_string(r.baseVertex) +
                " firstVertex=" + std::to_string(r.firstVertex) + " vertexCount=" + std::to_string(r.vertexCount) + "]";
    m_Log.push_back(line);
    m_Draws.push_back(draw);
    // Counts one call however many ranges the draw has.
    m_Stats.AddToDrawCounter(GfxDeviceStats::kCalls, 1);
}

void RecordingGfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, unsigned channelMask, unsigned stride,
                                              VertexDeclaration* declaration, unsigned maxVertices, unsigned maxIndices,
                                              GfxPrimitiveType topology)
{
    Log("BeginDynamicBatching mask=0x%x stride=%u maxVertices=%u maxIndices=%u topology=%d", channelMask, stride, maxVertices,
        maxIndices, (int)topology);
    GfxThreadableDevice::BeginDynamicBatching(channels, channelMask, stride, declaration, maxVertices, maxIndices, topology);
}

void RecordingGfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned firstVertex,
                                          unsigned vertexCount, const uint16_t* indices, unsigned indexCount,
                                          GfxTransformVerticesFlags flags)
{
    Log("DynamicBatchMesh firstVertex=%u vertexCount=%u indexCount=%u flags=0x%x %s", firstVertex, vertexCount, indexCount,
        (unsigned)flags, MatrixText(matrix).c_str());
    GfxThreadableDevice::DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, flags);
}

void RecordingGfxDevice::EndDynamicBatching(TransformType transformType)
{
    Log("EndDynamicBatching type=%d", (int)transformType);
    GfxThreadableDevice::EndDynamicBatching(transformType);
}

void RecordingGfxDevice::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    // Only the first colour target and the depth target are remembered; the number of colours
    // appears in the log alone.
    m_ActiveColor = setup.color[0];
    m_ActiveDepth = setup.depth;
    Log("SetRenderTargets colors=%d mip=%d face=%d slice=%d", setup.colorCount, setup.mipLevel, setup.cubemapFace, setup.depthSlice);
}

void RecordingGfxDevice::ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) { Log("ResolveColorSurface"); }
void RecordingGfxDevice::DiscardContents(RenderSurfaceHandle&) { Log("DiscardContents"); }

bool RecordingGfxDevice::CreateColorRenderSurfacePlatform(RenderSurfaceBase* rs, RenderTextureFormat format)
{
    Log("CreateColorRenderSurfacePlatform %dx%d format=%d", rs->width, rs->height, format);
    // Unlike buffer creation, a forced surface failure is still logged, so the attempt can be
    // seen.
    return !m_FailSurfaceCreation;
}

bool RecordingGfxDevice::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* rs, DepthBufferFormat format)
{
    Log("CreateDepthRenderSurfacePlatform %dx%d format=%d", rs->width, rs->height, format);
    return !m_FailSurfaceCreation;
}

void RecordingGfxDevice::DestroyRenderSurfacePlatform(RenderSurfaceBase* rs) { Log("DestroyRenderSurfacePlatform %dx%d", rs->width, rs->height); }
void RecordingGfxDevice::SetSurfaceFlags(RenderSurfaceHandle, uint32_t flags, uint32_t keepFlags)
{
    Log("SetSurfaceFlags %u %u", flags, keepFlags);
}

void RecordingGfxDevice::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t*, int srcSize, int width,
                                         int height, TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace)
{
    // Uploads log sizes and formats only. The pixel pointer is never read, so a caller may pass
    // any pointer, null included.
    Log("UploadTexture2D tex=%u dim=%d size=%d %dx%d format=%d mips=%d flags=%u", texture.m_ID, dimension, srcSize, width, height,
        format, mipCount, uploadFlags);
}

void RecordingGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t*, int srcSize, int mipLevel, int x, int y, int width,
                                                int height, TextureFormat format, TextureColorSpace)
{
    Log("UploadTextureSubData2D tex=%u size=%d mip=%d %d,%d %dx%d format=%d", texture.m_ID, srcSize, mipLevel, x, y, width, height, format);
}

void RecordingGfxDevice::UploadTextureCube(TextureID texture, const uint8_t*, int srcSize, int faceDataSize, int size,
                                           TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace)
{
    Log("UploadTextureCube tex=%u size=%d face=%d side=%d format=%d mips=%d flags=%u", texture.m_ID, srcSize, faceDataSize, size,
        format, mipCount, uploadFlags);
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, const uint8_t*, int srcSize, int width, int height, int depth,
                                         TextureFormat format, int mipCount, uint32_t uploadFlags)
{
    Log("UploadTexture3D tex=%u size=%d %dx%dx%d format=%d mips=%d flags=%u", texture.m_ID, srcSize, width, height, depth, format,
        mipCount, uploadFlags);
}

void RecordingGfxDevice::DeleteTexture(TextureID texture) { Log("DeleteTexture tex=%u", texture.m_ID); }

void RecordingGfxDevice::BeginFrame() { m_InsideFrame = true; Log("BeginFrame"); }
void RecordingGfxDevice::EndFrame() { m_InsideFrame = false; Log("EndFrame"); }
void RecordingGfxDevice::PresentFrame() { Log("PresentFrame"); }
void RecordingGfxDevice::FinishRendering() { Log("FinishRendering"); }

bool RecordingGfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t*)
{
    Log("CaptureScreenshot %d %d %d %d", left, bottom, width, height);
    // Reports failure and leaves the caller's pixel buffer untouched, since nothing is rendered
    // that could be captured. ReadbackImage does the same with its image.
    return false;
}

bool RecordingGfxDevice::ReadbackImage(ImageReference&, int left, int bottom, int width, int height, int destX, int destY)
{
    Log("ReadbackImage %d %d %d %d %d %d", left, bottom, width, height, destX, destY);
    return false;
}

void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int x, int y, int width, int height)
{
    Log("GrabIntoRenderTexture %d %d %d %d", x, y, width, height);
}

void RecordingGfxDevice::BeforeDrawCall() { Log("BeforeDrawCall"); }
void RecordingGfxDevice::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    Log("DrawNullGeometry topology=%d vertices=%d instances=%d", topology, vertexCount, instanceCount);
}
void RecordingGfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, unsigned argsOffset)
{
    Log("DrawNullGeometryIndirect topology=%d buffer=%u offset=%u", topology, bufferHandle.m_ID, argsOffset);
}
void RecordingGfxDevice::CommitVertexDecls() { Log("CommitVertexDecls"); }
void RecordingGfxDevice::ReloadResources() { Log("ReloadResources"); }

// Makes the generic dynamic VBO on top of this device, with the mode and sizes given to the
// constructor. The creation itself is not logged.
DynamicVBO* RecordingGfxDevice::CreateDynamicVBO()
{
    return OSTRA_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, m_DynamicVBOMode, m_DynamicVBBytes, m_DynamicIBBytes);
}
