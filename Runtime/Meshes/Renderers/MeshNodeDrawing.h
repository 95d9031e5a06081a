#pragma once
// The draw and clean-up callbacks of render nodes whose renderer data is a MeshRenderingData. The
// caller has set the pass and the world matrix.
class ChannelAssigns;
class RenderNodeQueue;

namespace DrawUtil
{
// One sub-mesh of the node's geometry (an index past the last draws the last); nothing when the
// geometry was never uploaded or has no vertices.
void DrawMeshRawFromNodeQueue(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int subMesh);
// Gives back the references the node's render data holds.
void CleanupDrawMeshRawFromNodeQueue(RenderNodeQueue& queue, unsigned nodeIndex);
} // namespace DrawUtil
