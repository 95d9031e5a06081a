/*
 * Issues draws on the active device that need no mesh: procedural ones, where only counts or an
 * argument buffer are given, and line or trail nodes already written to a dynamic VBO chunk. The
 * procedural calls check the capabilities first, log an error and draw nothing when one is absent,
 * and add to the frame counters after drawing. The node calls set an identity world matrix and the
 * nodes' properties, then turn each node into a DrawParams for DynamicVBO::DrawChunk.
 */
#include "Runtime/GfxDevice/DrawUtil.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace DrawUtil
{
MeshVertexFormat& GetDefaultLineVertexFormat()
{
    // Built once, on the first call, and shared by later callers. The offsets must add up to
    // kLineVertexStride: 12 bytes of position, 4 of colour at 12 and 8 of texture coordinate at 16
    // make 24.
    static MeshVertexFormat s_Format = [] {
        VertexChannelsInfo info;
        info.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};
        info.channels[kShaderChannelColor] = {0, 12, kVertexFormatUNorm8, 4};
        info.channels[kShaderChannelTexCoord0] = {0, 16, kVertexFormatFloat32, 2};
        return MeshVertexFormat(0, info, false);
    }();
    return s_Format;
}

void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // A single instance needs no instancing support, so only counts above 1 are refused.
    if (instanceCount > 1 && !GetGraphicsCaps().hasInstancing)
    {
        DebugStringToFile("Can't do instanced Graphics.DrawProcedural", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceStats& stats = device.GetFrameStats();
    if (stats.IsCollecting())
    {
        // The first two counters grow by one per call, the other three by vertices times
        // instances: 6 vertices and 10 instances add 60.
        const uint32_t amount = (uint32_t)vertexCount * (uint32_t)instanceCount;
        const uint32_t adds[5] = {1, 1, amount, amount, amount};
        for (int i = 0; i < 5; ++i)
            stats.AddToDrawCounter(i, adds[i]);
    }
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, unsigned argsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing || !caps.hasComputeShaders)
    {
        DebugStringToFile("Can't do indirect Graphics.DrawProcedural", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    if (!bufferHandle.IsValid())
    {
        DebugStringToFile("Graphics.DrawProcedural with invalid buffer", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, bufferHandle, argsOffset);
    GfxDeviceStats& stats = device.GetFrameStats();
    if (stats.IsCollecting())
    {
        // The real counts are in the argument buffer and are not read back here, so each counter
        // grows by just 1.
        for (int i = 0; i < 5; ++i)
            stats.AddToDrawCounter(i, 1);
    }
}

void DrawLineOrTrail(const LineOrTrailNode* node, const ChannelAssigns& channels, MeshVertexFormat* lineFormat)
{
    if (node == nullptr || node->chunk == nullptr || node->vertexCount <= 2)
        return;
    GfxDevice& device = GetGfxDevice();
    // Identity, so the node's vertices are drawn at the coordinates they were written with.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
    if (node->customProperties)
        device.SetShaderPropertiesShared(*node->customProperties);
    MeshVertexFormat& format = lineFormat != nullptr ? *lineFormat : GetDefaultLineVertexFormat();
    // vertexByteOffset stays in bytes; DrawChunkInternal adds it to the chunk's own offset and
    // converts the sum to a vertex number. The two zeros are the index range, unused for an
    // unindexed chunk.
    const DynamicVBO::DrawParams params = {kLineVertexStride, node->vertexByteOffset, node->vertexCount, 0, 0};
    device.GetDynamicVBO().DrawChunk(*node->chunk, channels, format.GetAvailableChannels(),
                                     format.GetVertexDeclaration(device, channels.GetSourceMap()), &params, 1);
}

void DrawLineOrTrailMultiple(const LineOrTrailNode* const* nodes, unsigned count, const ChannelAssigns& channels,
                             MeshVertexFormat* lineFormat)
{
    // Only the first node is tested. The other entries must be non-null, and their vertices must
    // lie in the first node's chunk, since theirs is not looked at.
    if (count == 0 || nodes[0] == nullptr || nodes[0]->chunk == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
    enum { kStackParams = 99 };
    DynamicVBO::DrawParams stackParams[kStackParams];
    dynamic_array<DynamicVBO::DrawParams> heapParams(kMemTempAlloc);
    DynamicVBO::DrawParams* params = stackParams;
    // Up to 99 nodes use the stack array and 100 or more the temporary one. It can start
    // uninitialised because the loop below fills every entry before the draw.
    if (count > kStackParams)
    {
        heapParams.resize_uninitialized(count);
        params = heapParams.data();
    }
    for (unsigned i = 0; i < count; ++i)
    {
        if (nodes[i]->customProperties)
            device.SetShaderPropertiesShared(*nodes[i]->customProperties);
        params[i] = {kLineVertexStride, nodes[i]->vertexByteOffset, nodes[i]->vertexCount, 0, 0};
    }
    MeshVertexFormat& format = lineFormat != nullptr ? *lineFormat : GetDefaultLineVertexFormat();
    device.GetDynamicVBO().DrawChunk(*nodes[0]->chunk, channels, format.GetAvailableChannels(),
                                     format.GetVertexDeclaration(device, channels.GetSourceMap()), params, (int)count);
}
} // namespace DrawUtil
