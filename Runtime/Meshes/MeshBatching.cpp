/*
 * Decides which small sub-meshes can be drawn together and sends a chosen set of them to the
 * device as one batch. A shader mask is widened first, then a run is opened with Start and grown
 * with TryAdd, which checks each candidate against the first pair and the running totals.
 * DrawDynamicBatch keeps no link to the run: it takes the items and totals as arguments and relies
 * on them having passed those tests. It lays out the whole batch from the first item, so the
 * channel, format and topology matches made while the run grows are what let one layout serve
 * every member.
 */
#include "Runtime/Meshes/MeshBatching.h"

#include <cstring>

#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
const uint32_t kBatchFirstExtraChannel = kShaderChannelColor;
const uint32_t kBatchLastExtraChannel = kShaderChannelTexCoord3;

int CountChannels(uint32_t mask)
{
    return __builtin_popcount(mask & kShaderChannelsAll);
}

// Strips need extra indices to be joined into one, and the extra depends on whether the strip
// opens the run, so the same sub-mesh can cost a different amount in Start and in TryAdd.
uint32_t SubMeshRunIndices(const SubMesh& s, bool first)
{
    return s.indexCount + (s.topology == kPrimitiveTriangleStrip ? StripIndexOverhead(first) : 0u);
}

// Colour and texture coordinates of the mask with the same format and dimension in both.
bool SameExtraFormats(const SharedMeshData& a, const SharedMeshData& b, uint32_t mask)
{
    for (uint32_t c = kBatchFirstExtraChannel; c <= kBatchLastExtraChannel; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        // The batch's layout takes its formats from the first mesh, so a differing format or
        // dimension in a used channel rules the pair out.
        const ChannelInfo& x = a.m_VertexData.GetChannel((int)c);
        const ChannelInfo& y = b.m_VertexData.GetChannel((int)c);
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}
} // namespace

uint32_t WidenDynamicBatchChannels(uint32_t sourceMask)
{
    int lowest = -1, highest = -1;
    for (uint32_t c = kBatchFirstExtraChannel; c <= kBatchLastExtraChannel; ++c)
        if (sourceMask & (1u << c))
        {
            if (lowest < 0)
                lowest = (int)c;
            highest = (int)c;
        }
    // With bits 2 and 5 set this adds bits 3 and 4. When no extra channel is used, lowest stays -1
    // and its test stops the loop before a shift by a negative count.
    for (int c = lowest; lowest >= 0 && c <= highest; ++c)
        sourceMask |= 1u << c;
    return sourceMask;
}

bool CanDynamicBatchMesh(const SharedMeshData& data, uint32_t vertexCount, uint32_t channelMask)
{
    // With 3 channels a sub-mesh may have the full 300 vertices (900 in all), with 4 only 225. The
    // vertex limit is tested first, so the product stays small.
    return !data.m_IndexBuffer.empty() && vertexCount <= kDynamicBatchMaxVertices &&
           vertexCount * (uint32_t)CountChannels(channelMask) <= kDynamicBatchMaxVertexChannels &&
           data.m_VertexData.IsDynamicBatchCompatible();
}

void GetVertexBufferData(const SharedMeshData& data, VertexBufferData& out)
{
    const VertexData& vd = data.m_VertexData;
    std::memcpy(out.channels, vd.GetChannels(), sizeof(out.channels));
    std::memcpy(out.streams, vd.GetStreams(), sizeof(out.streams));
    // The pointer is borrowed: out is usable only while the shared data is alive and its vertex
    // block is not reallocated.
    out.buffer = vd.GetDataPtr();
    out.bufferSize = vd.GetDataPtr() ? vd.GetDataSize() : 0;
    out.vertexCount = vd.GetVertexCount();
}

bool DynamicBatchRun::Start(const DynamicBatchCandidate& first, uint32_t widenedMask, bool allowDynamicBatching)
{
    // Cleared before any test, so TryAdd refuses everything after a failed Start. The totals are
    // not reset, so read them only when the count is not zero.
    m_Count = 0;
    m_First = nullptr;
    if (!allowDynamicBatching || first.data == nullptr || first.doNotBatch || first.hasAdditionalStreams ||
        first.subMesh >= first.data->m_SubMeshes.size())
        return false;
    const SubMesh& s = first.data->m_SubMeshes[first.subMesh];
    const uint32_t n = SubMeshRunIndices(s, true);
    // Line strips are turned away here alone; TryAdd needs no such test because it demands the
    // first pair's topology.
    if (s.topology == kPrimitiveLineStrip || n >= kDynamicBatchMaxRunIndices || !CanDynamicBatchMesh(*first.data, s.vertexCount, widenedMask))
        return false;
    m_First = first.data;
    m_FirstSubMesh = first.subMesh;
    m_Mask = widenedMask;
    m_Topology = s.topology;
    m_Vertices = s.vertexCount;
    m_Indices = n;
    m_Count = 1;
    return true;
}

bool DynamicBatchRun::TryAdd(const DynamicBatchCandidate& next)
{
    if (m_Count == 0 || next.data == nullptr || next.doNotBatch || next.inStaticBatch || next.hasAdditionalStreams ||
        next.subMesh >= next.data->m_SubMeshes.size())
        return false;
    const SubMesh& s = next.data->m_SubMeshes[next.subMesh];
    // The first pair's own sub-mesh again (many instances of one mesh) passed every per-mesh test when
    // the run opened: only the totals are left to check.
    const bool sameAsFirst = next.data == m_First && next.subMesh == m_FirstSubMesh;
    if (!sameAsFirst && (s.topology != m_Topology || !CanDynamicBatchMesh(*next.data, s.vertexCount, m_Mask)))
        return false;
    // The new totals stay in locals until every test has passed, which is how a refusal leaves the
    // run untouched.
    const uint32_t indices = m_Indices + SubMeshRunIndices(s, false);
    const uint32_t vertices = m_Vertices + s.vertexCount;
    // The index total may reach 32000 exactly, but the vertex total must stay below 65536: 218
    // sub-meshes of 300 vertices make 65400, and one more would give 65700 and is refused.
    if (indices > kDynamicBatchMaxRunIndices || vertices >= kDynamicBatchMaxRunVertices)
        return false;
    if (!sameAsFirst && (!SameExtraFormats(*m_First, *next.data, m_Mask) ||
                         (m_First->m_VertexData.GetChannelMask() & m_Mask) != (next.data->m_VertexData.GetChannelMask() & m_Mask)))
        return false;
    m_Indices = indices;
    m_Vertices = vertices;
    ++m_Count;
    return true;
}

void DrawDynamicBatch(GfxDevice& device, const ChannelAssigns& channels, uint32_t widenedMask, const DynamicBatchItem* items,
                      uint32_t count, uint32_t vertexTotal, uint32_t indexTotal)
{
    // Leaves before any reference is taken, so there is nothing to give back.
    if (count == 0 || vertexTotal == 0 || indexTotal == 0)
        return;
    // The device reads the vertices and indices by pointer; the references keep them until it has.
    for (uint32_t i = 0; i < count; ++i)
        items[i].data->AddRef();

    const SharedMeshData& first = *items[0].data;
    const uint32_t batchMask = first.m_VertexData.GetChannelMask() & widenedMask;
    const uint32_t sourceMask = channels.GetSourceMap();
    // Channels the shader reads and the batch lacks, limited to those the device wants defaults
    // for. If the shader reads colour and the first mesh has none, the colour bit lands here, gets
    // room in the layout and sets the default-colour flag below.
    const uint32_t missing = sourceMask & GetGraphicsCaps().defaultStreamChannels & ~batchMask;
    VertexChannelsInfo layout;
    const uint32_t stride = BuildSingleStreamChannelInfo(batchMask, first.m_VertexData.GetChannelsLayout(), missing,
                                                         VertexLayouts::kVertexChannelsDefault, layout.channels);
    VertexDeclaration* declaration = nullptr;
    if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
        declaration = manager->GetMeshVertexFormat(layout)->GetVertexDeclaration(sourceMask);

    uint32_t flags = 0;
    if (missing & (1u << kShaderChannelNormal))
        flags |= kTransformVerticesDefaultNormal;
    if (missing & (1u << kShaderChannelColor))
        flags |= kTransformVerticesDefaultColor;
    if (missing & (1u << kShaderChannelTexCoord0))
        flags |= kTransformVerticesDefaultUV0;
    if (missing & (1u << kShaderChannelTangent))
        flags |= kTransformVerticesDefaultTangent;
    const bool shaderUsesNormals = (sourceMask & (1u << kShaderChannelNormal)) != 0;

    const GfxPrimitiveType topology = (GfxPrimitiveType)first.m_SubMeshes[items[0].subMesh].topology;
    device.BeginDynamicBatching(channels, batchMask, stride, declaration, vertexTotal, indexTotal, topology);
    // Runs are mostly many instances of one mesh: its vertex tables are copied once, not per instance.
    VertexBufferData vb;
    const SharedMeshData* vbOf = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SharedMeshData& data = *items[i].data;
        const SubMesh& s = data.m_SubMeshes[items[i].subMesh];
        // Only neighbouring items share the copy: the order A, A, B, A fills it three times.
        if (vbOf != &data)
        {
            GetVertexBufferData(data, vb);
            vbOf = &data;
        }
        // firstByte is a byte offset and each index takes two bytes, so 6 indices from byte 12
        // need a buffer of at least 24. The 64-bit factor keeps the sum from wrapping, and a slice
        // that reaches past the end gives a null pointer.
        const bool inside = s.firstByte + 2ull * s.indexCount <= data.m_IndexBuffer.size() && !data.m_IndexBuffer.empty();
        const uint16_t* indices = inside ? reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + s.firstByte) : nullptr;
        uint32_t meshFlags = flags;
        if (items[i].inverseTransposeNormals && shaderUsesNormals)
            meshFlags |= kTransformVerticesInverseTranspose;
        device.DynamicBatchMesh(items[i].matrix, vb, s.firstVertex, s.vertexCount, indices, s.indexCount,
                                (GfxTransformVerticesFlags)meshFlags);
    }
    device.EndDynamicBatching(kNoScaleTransform);
    // One release per item mirrors the AddRef loop, so a mesh listed three times is referenced and
    // released three times. This must follow EndDynamicBatching, and items[i].data should not be
    // used afterwards on the strength of these references.
    for (uint32_t i = 0; i < count; ++i)
        device.ReleaseSharedMeshData(items[i].data);
}
