/*
 * Records rendering commands into one flat, 4-byte-aligned byte stream and walks that stream
 * again. Each Add method fills a fixed-size record, which goes in behind a word giving its kind,
 * sometimes followed by a property block or array elements. RenderCommandReader steps over the
 * same layout, so the recording methods, the size table and the reader must agree on every kind.
 * Preparation writes resolved pointers into the records and registers temporaries and material
 * data here; Cleanup undoes both but keeps the commands, so the buffer can run again.
 */
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"

#include <string.h>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderBufferManager.h"

namespace
{
// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. The writer and the reader both use it,
// which keeps their offsets equal.
inline size_t AlignCommandOffset(size_t offset)
{
    return (offset + 3) & ~(size_t)3;
}

// The stream stores IDs and not object pointers, so an object destroyed after recording leaves no
// dangling pointer in the recorded part. Null is recorded as 0.
inline int32_t InstanceIDOf(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

inline RenderCommandTextureRef StoredTextureRef(const RenderTextureParam& param)
{
    RenderCommandTextureRef ref;
    ref.instanceID = param.instanceID;
    ref.type = param.type;
    ref.nameID = param.nameID;
    return ref;
}

// A record with every byte 0: the prepare words, padding and unused slots start that way.
template<class Record>
Record ZeroedCommandRecord()
{
    Record record;
    // memset also reaches padding that member initialisation need not touch, and Append copies
    // whole records, padding included.
    memset(static_cast<void*>(&record), 0, sizeof(record));
    return record;
}
} // namespace

// With no built-in type and name -1, the instance ID alone identifies the texture; a null texture
// gives 0, as InstanceIDOf does for null objects.
RenderTextureParam RenderTextureParam::FromTexture(const Texture* texture)
{
    return RenderTextureParam(kBuiltinRTNone, -1, texture ? texture->GetInstanceID() : 0);
}

// The size of the fixed record only, without the kind word or trailing data. 0 means an unknown
// kind and makes the reader stop, so a new kind needs a case here. It also needs one in
// RenderCommandReader::Next if data follows its record, and one in ResetPreparedWords if
// preparation writes into it.
size_t GetRenderCommandPayloadSize(int kind)
{
    switch (kind)
    {
    case kRenderCommandDrawRenderer: return sizeof(RenderCommandDrawRenderer);
    case kRenderCommandDrawMesh: return sizeof(RenderCommandDrawMesh);
    case kRenderCommandDrawProcedural: return sizeof(RenderCommandDrawProcedural);
    case kRenderCommandDrawProceduralIndirect: return sizeof(RenderCommandDrawProceduralIndirect);
    case kRenderCommandSetRenderTarget: return sizeof(RenderCommandSetRenderTarget);
    case kRenderCommandSetRenderTargetMulti: return sizeof(RenderCommandSetRenderTargetMulti);
    case kRenderCommandBlit: return sizeof(RenderCommandBlit);
    case kRenderCommandClearRenderTarget: return sizeof(RenderCommandClearRenderTarget);
    case kRenderCommandGetTempRT: return sizeof(RenderCommandGetTempRT);
    case kRenderCommandReleaseTempRT: return sizeof(RenderCommandReleaseTempRT);
    case kRenderCommandSetGlobalFloat: return sizeof(RenderCommandSetGlobalFloat);
    case kRenderCommandSetGlobalVector: return sizeof(RenderCommandSetGlobalVector);
    case kRenderCommandSetGlobalMatrix: return sizeof(RenderCommandSetGlobalMatrix);
    case kRenderCommandSetGlobalTexture: return sizeof(RenderCommandSetGlobalTexture);
    // The three array kinds share one header; the elements behind it are sized by kind in
    // RenderCommandReader::Next.
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray: return sizeof(RenderCommandSetGlobalArray);
    case kRenderCommandSetShadowSamplingMode: return sizeof(RenderCommandSetShadowSamplingMode);
    case kRenderCommandIssuePluginEvent: return sizeof(RenderCommandIssuePluginEvent);
    default: return 0;
    }
}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelIdentifier label)
    : m_Label(label)
    , m_Commands(kInitialStreamCapacity, kStreamGrowthStep)
    , m_DrawNodeCount(0)
    , m_HasGlobalProperties(false)
    , m_TempRTs(label)
    , m_SharedMaterialData(label)
    , m_Name("Unnamed command buffer")
{
    for (RenderTexture*& texture : m_BuiltinRTs)
        texture = nullptr;
}

// The base is default-constructed, not copied, so the reference count starts afresh. The command
// bytes are copied whole, including any prepared pointers, while the material data list starts
// empty because its references belong to the source.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : ThreadSharedObject()
    , m_Label(other.m_Label)
    , m_Commands(other.m_Commands)
    , m_DrawNodeCount(other.m_DrawNodeCount)
    , m_HasGlobalProperties(other.m_HasGlobalProperties)
    , m_TempRTs(other.m_TempRTs)
    , m_SharedMaterialData(other.m_Label)
    , m_Name(other.m_Name)
{
    for (RenderTexture*& texture : m_BuiltinRTs)
        texture = nullptr;
    // The copy holds no material data of its own: none of the source's prepared words is its.
    ResetPreparedWords();
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
}

// Appends room for `size` bytes at an aligned position and returns its start. With 8 bytes in the
// stream and a size of 6, the position is 8, the end 16, and bytes 8 to 15 are zeroed. The pointer
// must be filled before the next Reserve, which may enlarge the buffer.
uint8_t* RenderingCommandBuffer::Reserve(size_t size)
{
    const size_t position = AlignCommandOffset(m_Commands.GetSize());
    const size_t end = position + AlignCommandOffset(size);
    if (end > m_Commands.GetCapacity())
        m_Commands.EnlargeBuffer(position, end);
    // Alignment padding and the rounding of the size are written as zeros.
    memset(m_Commands.GetData() + m_Commands.GetSize(), 0, end - m_Commands.GetSize());
    // The stored size includes the rounding, so the next command starts on a 4-byte boundary.
    m_Commands.SetSize(end);
    return m_Commands.GetData() + position;
}

// Writes the kind word, then reserves the payload behind it: in an empty stream the word takes
// bytes 0 to 3 and the payload starts at 4. The word is written before the second Reserve, because
// that call may enlarge the buffer.
uint8_t* RenderingCommandBuffer::BeginCommand(RenderCommandType kind, size_t payloadSize)
{
    const int32_t word = (int32_t)kind;
    memcpy(Reserve(sizeof(word)), &word, sizeof(word));
    return Reserve(payloadSize);
}

// Records go in as raw bytes and no destructor runs for them when the stream is cleared, so record
// types must stay trivially copyable.
template<class Record>
void RenderingCommandBuffer::Append(RenderCommandType kind, const Record& record)
{
    memcpy(BeginCommand(kind, sizeof(Record)), &record, sizeof(Record));
}

// Must directly follow the Append of its record, with `size` equal to the propertyBlockSize stored
// there: the reader finds the next command by that number. With no properties or a size of 0
// nothing is written, and the reader reports no extra data.
void RenderingCommandBuffer::AppendPropertyBlock(const ShaderPropertySheet* properties, uint32_t size)
{
    if (properties == nullptr || size == 0)
        return;
    properties->SerializeTo(Reserve(size));
}

void RenderingCommandBuffer::AddDrawRenderer(Ostra::Component* renderer, Material* material, int subMeshIndex,
                                             int shaderPass)
{
    RenderCommandDrawRenderer cmd = ZeroedCommandRecord<RenderCommandDrawRenderer>();
    cmd.rendererInstanceID = InstanceIDOf(renderer);
    cmd.materialInstanceID = InstanceIDOf(material);
    // Submesh index and pass are kept in 16 bits here, so only values from -32768 to 32767 come
    // back unchanged.
    cmd.subMeshIndex = (int16_t)subMeshIndex;
    cmd.shaderPass = (int16_t)shaderPass;
    Append(kRenderCommandDrawRenderer, cmd);
    // Counts the renderer and mesh draws, whose records carry a node index; the two procedural
    // draws leave the count alone.
    ++m_DrawNodeCount;
}

void RenderingCommandBuffer::AddDrawMesh(const Matrix4x4f& matrix, Mesh* mesh, Material* material, int subMeshIndex,
                                         int shaderPass, const ShaderPropertySheet* properties)
{
    RenderCommandDrawMesh cmd = ZeroedCommandRecord<RenderCommandDrawMesh>();
    cmd.matrix = matrix;
    cmd.meshInstanceID = InstanceIDOf(mesh);
    cmd.materialInstanceID = InstanceIDOf(material);
    cmd.subMeshIndex = (int16_t)subMeshIndex;
    cmd.shaderPass = (int16_t)shaderPass;
    // Measured once and used for both the record and the block, so the stored size and the bytes
    // reserved cannot differ.
    const uint32_t blockSize = properties ? properties->GetSerializeSize() : 0;
    cmd.propertyBlockSize = (int32_t)blockSize;
    Append(kRenderCommandDrawMesh, cmd);
    AppendPropertyBlock(properties, blockSize);
    ++m_DrawNodeCount;
}

// Unlike the mesh draw, this keeps the pass in the record without narrowing it to 16 bits. The
// matrix and counts are taken at recording time; the material is recorded by ID.
void RenderingCommandBuffer::AddDrawProcedural(const Matrix4x4f& matrix, Material* material, int shaderPass,
                                               GfxPrimitiveType primitive, int vertexCount, int instanceCount,
                                               const ShaderPropertySheet* properties)
{
    RenderCommandDrawProcedural cmd = ZeroedCommandRecord<RenderCommandDrawProcedural>();
    cmd.matrix = matrix;
    cmd.materialInstanceID = InstanceIDOf(material);
    cmd.shaderPass = shaderPass;
    cmd.primitiveType = (int32_t)primitive;
    cmd.vertexCount = vertexCount;
    cmd.instanceCount = instanceCount;
    const uint32_t blockSize = properties ? properties->GetSerializeSize() : 0;
    cmd.propertyBlockSize = (int32_t)blockSize;
    Append(kRenderCommandDrawProcedural, cmd);
    AppendPropertyBlock(properties, blockSize);
}

// Vertex and instance counts are not recorded: the record carries only the arguments buffer's ID
// and an offset for them.
void RenderingCommandBuffer::AddDrawProceduralIndirect(const Matrix4x4f& matrix, Material* material, int shaderPass,
                                                       GfxPrimitiveType primitive, ComputeBufferID argsBuffer,
                                                       int argsOffset, const ShaderPropertySheet* properties)
{
    RenderCommandDrawProceduralIndirect cmd = ZeroedCommandRecord<RenderCommandDrawProceduralIndirect>();
    cmd.matrix = matrix;
    cmd.materialInstanceID = InstanceIDOf(material);
    cmd.shaderPass = shaderPass;
    cmd.primitiveType = (int32_t)primitive;
    cmd.argsBuffer = argsBuffer;
    cmd.argsOffset = argsOffset;
    const uint32_t blockSize = properties ? properties->GetSerializeSize() : 0;
    cmd.propertyBlockSize = (int32_t)blockSize;
    Append(kRenderCommandDrawProceduralIndirect, cmd);
    AppendPropertyBlock(properties, blockSize);
}

// Only the reference, mip, face and slice are known while recording; the record's texture pointer
// stays null from the zeroing until preparation.
void RenderingCommandBuffer::AddSetRenderTarget(const RenderTextureParam& target, int mipLevel, CubemapFace face,
                                                int depthSlice)
{
    RenderCommandSetRenderTarget cmd = ZeroedCommandRecord<RenderCommandSetRenderTarget>();
    cmd.target = StoredTextureRef(target);
    cmd.mipLevel = mipLevel;
    cmd.cubeFace = (int32_t)face;
    cmd.depthSlice = depthSlice;
    Append(kRenderCommandSetRenderTarget, cmd);
}

void RenderingCommandBuffer::AddSetRenderTarget(int count, const RenderTextureParam* colors,
                                                const RenderTextureParam& depth, int mipLevel, CubemapFace face,
                                                int depthSlice)
{
    typedef RenderCommandSetRenderTargetMulti Multi;
    // The record has eight colour slots; a larger count would make readers walk past them.
    const int stored = count < 0 ? 0 : (count > Multi::kMaxColors ? (int)Multi::kMaxColors : count);
    Multi cmd = ZeroedCommandRecord<Multi>();
    cmd.colorCount = stored;
    // Every slot is written, not just the used ones. With a count of 2, slots 2 to 7 get ID 0,
    // type 0 and name -1, the same "no name" value FromTexture uses; the zeroed record alone would
    // leave name 0 there.
    for (int i = 0; i < Multi::kMaxColors; ++i)
    {
        const bool used = i < stored && colors != nullptr;
        cmd.colorInstanceIDs[i] = used ? colors[i].instanceID : 0;
        cmd.colorTypes[i] = used ? colors[i].type : 0;
        cmd.colorNameIDs[i] = used ? colors[i].nameID : -1;
    }
    cmd.depth = StoredTextureRef(depth);
    cmd.mipLevel = mipLevel;
    cmd.cubeFace = (int32_t)face;
    cmd.depthSlice = depthSlice;
    Append(kRenderCommandSetRenderTargetMulti, cmd);
}

// A null material is allowed and recorded as ID 0. The pass is narrowed to 16 bits, as in the mesh
// draw.
void RenderingCommandBuffer::AddBlitRenderTarget(const RenderTextureParam& source, const RenderTextureParam& destination,
                                                 Material* material, int shaderPass)
{
    RenderCommandBlit cmd = ZeroedCommandRecord<RenderCommandBlit>();
    cmd.source = StoredTextureRef(source);
    cmd.destination = StoredTextureRef(destination);
    cmd.materialInstanceID = InstanceIDOf(material);
    cmd.shaderPass = (int16_t)shaderPass;
    Append(kRenderCommandBlit, cmd);
}

void RenderingCommandBuffer::AddClearRenderTarget(unsigned clearFlags, const ColorRGBAf& color, float depth,
                                                  unsigned stencil)
{
    // Colour, depth and stencil are all recorded whatever `clearFlags` says.
    RenderCommandClearRenderTarget cmd = ZeroedCommandRecord<RenderCommandClearRenderTarget>();
    cmd.color = color;
    cmd.clearFlags = clearFlags;
    cmd.depth = depth;
    cmd.stencil = stencil;
    Append(kRenderCommandClearRenderTarget, cmd);
}

// Records a description only; no texture is taken from the pool while recording. The name index is
// what later commands use to refer to the temporary.
void RenderingCommandBuffer::AddGetTempRT(ZazovoDor::FastPropertyName name, int width, int height,
                                          RenderTextureFormat format, DepthBufferFormat depthFormat,
                                          TextureFilterMode filterMode, RenderTextureReadWrite readWrite,
                                          int antiAliasing)
{
    RenderCommandGetTempRT cmd = ZeroedCommandRecord<RenderCommandGetTempRT>();
    cmd.nameID = name.index;
    cmd.width = width;
    cmd.height = height;
    cmd.format = format;
    cmd.depthFormat = depthFormat;
    cmd.filterMode = filterMode;
    cmd.readWrite = readWrite;
    cmd.antiAliasing = antiAliasing;
    Append(kRenderCommandGetTempRT, cmd);
}

void RenderingCommandBuffer::AddReleaseTempRT(ZazovoDor::FastPropertyName name)
{
    // This record is not zeroed first, so a field added to it must be assigned here before Append
    // copies it.
    RenderCommandReleaseTempRT cmd;
    cmd.nameID = name.index;
    Append(kRenderCommandReleaseTempRT, cmd);
}

// Shared by the float, vector and matrix setters: the record type needs a `nameID` and a `value`.
// It is not zeroed either, so both are assigned before the copy.
template<class Record, class Value>
void RenderingCommandBuffer::AppendGlobalValue(RenderCommandType kind, ZazovoDor::FastPropertyName name, const Value& value)
{
    Record cmd;
    cmd.nameID = name.index;
    cmd.value = value;
    Append(kind, cmd);
    m_HasGlobalProperties = true;
}

void RenderingCommandBuffer::AddSetGlobalFloat(ZazovoDor::FastPropertyName name, float value)
{
    AppendGlobalValue<RenderCommandSetGlobalFloat>(kRenderCommandSetGlobalFloat, name, value);
}

void RenderingCommandBuffer::AddSetGlobalVector(ZazovoDor::FastPropertyName name, const Vector4f& value)
{
    AppendGlobalValue<RenderCommandSetGlobalVector>(kRenderCommandSetGlobalVector, name, value);
}

void RenderingCommandBuffer::AddSetGlobalMatrix(ZazovoDor::FastPropertyName name, const Matrix4x4f& value)
{
    AppendGlobalValue<RenderCommandSetGlobalMatrix>(kRenderCommandSetGlobalMatrix, name, value);
}

// Does not go through AppendGlobalValue because the record also holds a resolved texture pointer
// that must start null; the flag is therefore raised here.
void RenderingCommandBuffer::AddSetGlobalTexture(ZazovoDor::FastPropertyName name, const RenderTextureParam& texture)
{
    RenderCommandSetGlobalTexture cmd = ZeroedCommandRecord<RenderCommandSetGlobalTexture>();
    cmd.nameID = name.index;
    cmd.texture = StoredTextureRef(texture);
    Append(kRenderCommandSetGlobalTexture, cmd);
    m_HasGlobalProperties = true;
}

// Writes a header and then `count` packed elements, so 3 floats add 12 bytes behind it.
// `elementSize` must match the size RenderCommandReader::Next uses for the same kind, or every
// later command is read from the wrong offset.
void RenderingCommandBuffer::AppendArray(RenderCommandType kind, ZazovoDor::FastPropertyName name, const void* values,
                                         int count, size_t elementSize)
{
    RenderCommandSetGlobalArray header;
    header.nameID = name.index;
    // A null array or a count of 0 or less is still recorded, as a command with no elements, so
    // the header never promises bytes that do not follow.
    header.count = count > 0 && values != nullptr ? count : 0;
    Append(kind, header);
    if (header.count > 0)
        memcpy(Reserve((size_t)header.count * elementSize), values, (size_t)header.count * elementSize);
}

void RenderingCommandBuffer::AddSetGlobalFloatArray(ZazovoDor::FastPropertyName name, const float* values, int count)
{
    AppendArray(kRenderCommandSetGlobalFloatArray, name, values, count, sizeof(float));
}

void RenderingCommandBuffer::AddSetGlobalVectorArray(ZazovoDor::FastPropertyName name, const Vector4f* values,
                                                     int count)
{
    AppendArray(kRenderCommandSetGlobalVectorArray, name, values, count, sizeof(Vector4f));
}

void RenderingCommandBuffer::AddSetGlobalMatrixArray(ZazovoDor::FastPropertyName name, const Matrix4x4f* values,
                                                     int count)
{
    AppendArray(kRenderCommandSetGlobalMatrixArray, name, values, count, sizeof(Matrix4x4f));
}

void RenderingCommandBuffer::AddSetShadowSamplingMode(const RenderTextureParam& texture, ShadowSamplingMode mode)
{
    RenderCommandSetShadowSamplingMode cmd = ZeroedCommandRecord<RenderCommandSetShadowSamplingMode>();
    cmd.texture = StoredTextureRef(texture);
    cmd.mode = mode;
    Append(kRenderCommandSetShadowSamplingMode, cmd);
}

void RenderingCommandBuffer::AddIssuePluginEvent(RenderPluginEventCallback callback, int eventID)
{
    // Recorded as given; execution skips a null callback instead of handing it to the device.
    RenderCommandIssuePluginEvent cmd = ZeroedCommandRecord<RenderCommandIssuePluginEvent>();
    cmd.callback = callback;
    cmd.eventID = eventID;
    Append(kRenderCommandIssuePluginEvent, cmd);
}

// Forgets the recorded commands and what was derived from them. Temporaries and material data
// registered by a run stay until Cleanup returns them.
void RenderingCommandBuffer::ClearCommands()
{
    m_Commands.SetSize(0);
    m_DrawNodeCount = 0;
    m_HasGlobalProperties = false;
}

// Walks the stream and clears, in place, the pointers and node indices that preparation wrote,
// leaving the recorded values alone. It is harmless on a buffer that was never prepared, where
// those words are already 0. A record that gains a prepared pointer must be cleared here too, or a
// copy or a later run would see the old one.
void RenderingCommandBuffer::ResetPreparedWords()
{
    RenderCommandReader reader(*this);
    RenderCommandView view;
    while (reader.Next(view))
    {
        switch (view.kind)
        {
        case kRenderCommandDrawRenderer:
        {
            RenderCommandDrawRenderer& cmd = RenderCommandReader::Payload<RenderCommandDrawRenderer>(view);
            cmd.shader = nullptr;
            cmd.materialData = nullptr;
            cmd.nodeIndex = 0;
            break;
        }
        case kRenderCommandDrawMesh:
        {
            RenderCommandDrawMesh& cmd = RenderCommandReader::Payload<RenderCommandDrawMesh>(view);
            cmd.shader = nullptr;
            cmd.materialData = nullptr;
            cmd.nodeIndex = 0;
            break;
        }
        case kRenderCommandDrawProcedural:
        {
            RenderCommandDrawProcedural& cmd = RenderCommandReader::Payload<RenderCommandDrawProcedural>(view);
            cmd.shader = nullptr;
            cmd.materialData = nullptr;
            break;
        }
        case kRenderCommandDrawProceduralIndirect:
        {
            RenderCommandDrawProceduralIndirect& cmd = RenderCommandReader::Payload<RenderCommandDrawProceduralIndirect>(view);
            cmd.shader = nullptr;
            cmd.materialData = nullptr;
            break;
        }
        case kRenderCommandSetRenderTarget:
            RenderCommandReader::Payload<RenderCommandSetRenderTarget>(view).texture = nullptr;
            break;
        case kRenderCommandSetRenderTargetMulti:
        {
            RenderCommandSetRenderTargetMulti& cmd = RenderCommandReader::Payload<RenderCommandSetRenderTargetMulti>(view);
            // Clears all the slots and not just the first `colorCount`, so no old pointer stays
            // behind in an unused one.
            for (int i = 0; i < RenderCommandSetRenderTargetMulti::kMaxColors; ++i)
            {
                cmd.colorTextures[i] = nullptr;
                cmd.colorSurfaces[i] = nullptr;
            }
            cmd.depthTexture = nullptr;
            cmd.depthSurface = nullptr;
            break;
        }
        case kRenderCommandBlit:
        {
            RenderCommandBlit& cmd = RenderCommandReader::Payload<RenderCommandBlit>(view);
            cmd.sourceTexture = nullptr;
            cmd.destinationTexture = nullptr;
            cmd.shader = nullptr;
            cmd.materialData = nullptr;
            break;
        }
        case kRenderCommandSetGlobalTexture:
            RenderCommandReader::Payload<RenderCommandSetGlobalTexture>(view).resolvedTexture = nullptr;
            break;
        case kRenderCommandSetShadowSamplingMode:
            RenderCommandReader::Payload<RenderCommandSetShadowSamplingMode>(view).resolvedTexture = nullptr;
            break;
        default: break;
        }
    }
}

void RenderingCommandBuffer::Cleanup()
{
    // The material data and temporaries the prepared words point at go now: a run that is not
    // prepared again must find the words as recording left them, not dangling.
    ResetPreparedWords();
    if (!m_TempRTs.empty())
    {
        // The pool can be gone; the entries are then simply forgotten. An entry may also hold a
        // null texture, which is skipped.
        RenderBufferManager* pool = GetRenderBufferManagerPtr();
        for (const TemporaryRT& temporary : m_TempRTs)
            if (pool != nullptr && temporary.texture != nullptr)
                pool->ReleaseTempBuffer(temporary.texture);
        m_TempRTs.clear();
    }
    // One release for each acquire: a material registered twice is in the list twice. Clearing the
    // list afterwards makes a second Cleanup do nothing.
    for (SharedMaterialData* data : m_SharedMaterialData)
        data->Release(kMemMaterial);
    m_SharedMaterialData.clear();
}

// Null means either that no temporary has this name or that its entry holds no texture;
// FindTempRTIndex tells the two apart.
RenderTexture* RenderingCommandBuffer::FindTempRT(ZazovoDor::FastPropertyName name) const
{
    const int index = FindTempRTIndex(name);
    return index < 0 ? nullptr : m_TempRTs[index].texture;
}

// A linear search in which the first match wins; -1 when the name is not registered.
int RenderingCommandBuffer::FindTempRTIndex(ZazovoDor::FastPropertyName name) const
{
    for (size_t i = 0; i < m_TempRTs.size(); ++i)
        if (m_TempRTs[i].name == name)
            return (int)i;
    return -1;
}

// Hands the texture to this buffer, whose Cleanup returns it to the pool. There is no check for
// the name: a second entry under it would be hidden from FindTempRT behind the first, though
// Cleanup would still release both.
void RenderingCommandBuffer::AddTempRT(ZazovoDor::FastPropertyName name, RenderTexture* texture)
{
    TemporaryRT entry;
    entry.name = name;
    entry.texture = texture;
    m_TempRTs.push_back(entry);
}

// The buffer keeps the acquired reference until Cleanup, so the caller may store the returned
// pointer in a record but must not release it. Null material gives null and registers nothing.
SharedMaterialData* RenderingCommandBuffer::AcquireAndRegisterSharedMaterialData(Material* material)
{
    if (material == nullptr)
        return nullptr;
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    m_SharedMaterialData.push_back(data);
    return data;
}

// Decodes the command at the current offset and moves past it. If an array header takes 8 bytes
// and holds 3 floats, the kind is at 0, the header at 4, the floats at 12 and the next command at
// 24. False means the end or a malformed command; only the latter sets `m_Invalid`. The view
// points into the stream itself, so it must not be used after the buffer grows.
bool RenderCommandReader::Next(RenderCommandView& view)
{
    if (m_Invalid)
        return false;
    // The previous step may have stopped at an unaligned end. The writer rounds the stream size
    // up, so after the last command this lands exactly on the size.
    m_Offset = AlignCommandOffset(m_Offset);
    if (m_Offset >= m_Size)
        return false;
    // Stays -1 when fewer than 4 bytes are left, and is then reported as the invalid kind.
    int32_t kind = -1;
    bool fits = m_Offset + sizeof(kind) <= m_Size;
    if (fits)
        memcpy(&kind, m_Data + m_Offset, sizeof(kind));
    const size_t payloadSize = GetRenderCommandPayloadSize(kind);
    const size_t payloadOffset = AlignCommandOffset(m_Offset + sizeof(kind));
    // Nothing in the payload may be read before this check passes: the switch below looks at sizes
    // stored inside it.
    fits = fits && payloadSize != 0 && payloadOffset + payloadSize <= m_Size;

    size_t extraOffset = AlignCommandOffset(payloadOffset + payloadSize);
    size_t extraSize = 0;
    if (fits)
    {
        const uint8_t* payload = m_Data + payloadOffset;
        switch (kind)
        {
        case kRenderCommandDrawMesh:
            // Going through uint32_t turns a negative size into a huge one: -1 becomes 4294967295
            // and fails the bounds check below.
            extraSize = (uint32_t)reinterpret_cast<const RenderCommandDrawMesh*>(payload)->propertyBlockSize;
            break;
        case kRenderCommandDrawProcedural:
            extraSize = (uint32_t)reinterpret_cast<const RenderCommandDrawProcedural*>(payload)->propertyBlockSize;
            break;
        case kRenderCommandDrawProceduralIndirect:
            extraSize =
                (uint32_t)reinterpret_cast<const RenderCommandDrawProceduralIndirect*>(payload)->propertyBlockSize;
            break;
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray:
        {
            const int32_t count = reinterpret_cast<const RenderCommandSetGlobalArray*>(payload)->count;
            const size_t element = kind == kRenderCommandSetGlobalFloatArray    ? sizeof(float)
                                   : kind == kRenderCommandSetGlobalVectorArray ? sizeof(Vector4f)
                                                                                : sizeof(Matrix4x4f);
            // A negative count is refused before it is multiplied, since as size_t it would be
            // enormous.
            fits = count >= 0;
            extraSize = fits ? (size_t)count * element : 0;
            break;
        }
        default: break;
        }
        // Written as a subtraction so that no sum can wrap around; the first test keeps `m_Size -
        // extraSize` from going below 0. With a size of 100 and 40 extra bytes, the extra data may
        // start at 60 at the latest.
        fits = fits && extraSize <= m_Size && extraOffset <= m_Size - extraSize;
    }
    if (!fits)
    {
        // The failure sticks: later calls return false at once, and the offset stays at the bad
        // command.
        m_Invalid = true;
        m_InvalidKind = kind;
        return false;
    }
    view.kind = (RenderCommandType)kind;
    view.offset = m_Offset;
    view.payload = m_Data + payloadOffset;
    // Null tells the user of the view that no property block or elements follow the record.
    view.extra = extraSize ? m_Data + extraOffset : nullptr;
    view.extraSize = (uint32_t)extraSize;
    // Set only on success, so after a failure it still names the last command that was read
    // correctly.
    m_PreviousKind = kind;
    m_Offset = extraSize ? extraOffset + extraSize : payloadOffset + payloadSize;
    return true;
}
