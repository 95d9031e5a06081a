#pragma once
// Draws a run of mesh nodes that share a pass: nodes of one static batch as one draw with several
// ranges, small compatible meshes merged on the CPU into one dynamic batch, the rest one by one
// through their own draw callback.
class ChannelAssigns;
class RenderNodeQueue;
struct RenderMultipleData;

void RenderMultipleMeshes(const RenderNodeQueue& queue, const RenderMultipleData& data, const ChannelAssigns& channels);
