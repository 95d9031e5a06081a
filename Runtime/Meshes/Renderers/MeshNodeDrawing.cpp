/*
 * Draws one sub-mesh of a render node from the geometry references in its renderer data, and gives
 * those references back at clean-up. The single-node draw extracts the vertex and index buffers,
 * then hands over to the shared draw, which adds the sub-mesh's range and the node's own
 * properties. Clean-up must come after the node's last draw, since both read the same record.
 */
#include "Runtime/Meshes/Renderers/MeshNodeDrawing.h"

#include <cstring>

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/MeshNodeData.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace DrawUtil
{
void DrawMeshRawFromNodeQueue(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int subMesh)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.rendererSpecificData);
    if (data == nullptr)
        return;
    MeshBuffers buffers;
    // Only the streams these channels read are asked for; false covers geometry without vertices,
    // so nothing is bound.
    if (!data->ExtractMeshBuffers(channels.GetSourceMap(), buffers, false, false))
        return;
    GfxDevice& device = GetGfxDevice();
    DrawMeshRawWithBuffers(node, buffers, channels, subMesh, device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain));
}

void DrawMeshRawWithBuffers(const RenderNode& node, const MeshBuffers& buffers, const ChannelAssigns& channels, int subMesh,
                            bool tessellated)
{
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.rendererSpecificData);
    DrawBuffersRange range;
    // The range comes from this node's record, so the buffers must have been extracted from equal
    // geometry.
    if (data == nullptr || !data->GetDrawRange(subMesh, tessellated, range))
        return;
    GfxDevice& device = GetGfxDevice();
    if (const ShaderPropertySheet* properties = node.rendererData.customProperties)
        device.SetShaderPropertiesShared(*properties);
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, buffers.vertexDecl,
                       channels);
}

void CleanupDrawMeshRawFromNodeQueue(RenderNodeQueue& queue, unsigned nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    // Only the references go back; the record's memory belongs to the allocator's pages.
    if (MeshRenderingData* data = static_cast<MeshRenderingData*>(node.rendererSpecificData))
        data->Release();
}
} // namespace DrawUtil
