#pragma once
// Geometry put straight onto the active device: procedural draws and the line and trail nodes whose
// vertices already lie in the dynamic vertex buffer. The caller has set the pass.
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ChannelAssigns;
class MeshVertexFormat;
class ShaderPropertySheet;

namespace DrawUtil
{
// What a line or trail node contributes to a draw: the chunk its renderer filled, where its
// vertices start in it, how many there are, and the node's own shader properties (or null).
struct LineOrTrailNode
{
    const DynamicVBOChunkHandle* chunk;
    uint32_t vertexByteOffset;
    uint32_t vertexCount;
    const ShaderPropertySheet* customProperties;
};

enum
{
    kLineVertexStride = 24, // position, colour, first texture coordinate
    kLineChannelMask = 13
};

// The default line format (mask 13, 24 bytes a vertex).
MeshVertexFormat& GetDefaultLineVertexFormat();

void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, unsigned argsOffset);
// One node; nodes with 2 or fewer vertices draw nothing. `format` (default: the default line format)
// lets a caller use a format whose vertex declarations the runtime's clean-up releases.
void DrawLineOrTrail(const LineOrTrailNode* node, const ChannelAssigns& channels, MeshVertexFormat* format = nullptr);
// Several nodes in one draw from the first node's chunk, each at its own offset.
void DrawLineOrTrailMultiple(const LineOrTrailNode* const* nodes, unsigned count, const ChannelAssigns& channels,
                             MeshVertexFormat* format = nullptr);
} // namespace DrawUtil
