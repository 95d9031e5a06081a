#pragma once
// The draw and clean-up callbacks of render nodes whose renderer data is a MeshRenderingData. The
// caller has set the pass and the world matrix.
class ChannelAssigns;
class RenderNodeQueue;
struct MeshBuffers;
struct RenderNode;

namespace DrawUtil
{
// One sub-mesh of the node's geometry (an index past the last draws the last); nothing when the
// geometry was never uploaded or has no vertices.
void DrawMeshRawFromNodeQueue(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int subMesh);
// The same draw with buffers the caller extracted from the node's render data for these channels
// (a run of nodes on one mesh extracts once); `tessellated`: the active program has hull or domain stages.
void DrawMeshRawWithBuffers(const RenderNode& node, const MeshBuffers& buffers, const ChannelAssigns& channels, int subMesh,
                            bool tessellated);
// Gives back the references the node's render data holds.
void CleanupDrawMeshRawFromNodeQueue(RenderNodeQueue& queue, unsigned nodeIndex);
} // namespace DrawUtil
