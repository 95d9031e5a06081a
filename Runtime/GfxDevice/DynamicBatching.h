#pragma once
// Dynamic batching on the device: small meshes transformed on the CPU into one dynamic-VBO chunk and
// drawn with one call, and the sprite transform that shares its kernels.
#include <cstdint>
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/VertexKernels/VertexTransform.h"

struct ColorRGBA32;

// The device's batch in progress.
struct DynamicBatchingState
{
    bool active = false;
    uint64_t startTimeNs = 0;
    ChannelAssigns channels;
    uint32_t channelMask = 0;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t meshCount = 0;
    GfxPrimitiveType primitive = kPrimitiveTriangles;
    uint32_t stride = 0;
    DynamicVBOChunkHandle chunk;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    VertexDeclaration* declaration = nullptr;
};

// Copies count indices from src + byteOffset shifted by baseVertex - firstVertex. A strip that is not
// the batch's first (baseVertex not 0) is joined to the previous one by two indices (dst[-1], then its
// first shifted index), and a strip of odd count repeats its last index so the next keeps its winding.
// Returns the indices written.
unsigned TransformIndices(uint16_t* dst, const void* src, unsigned byteOffset, unsigned count, unsigned firstVertex,
                          unsigned baseVertex, bool strip);
// The same joining without rebasing: appends at dst + count and advances count.
void AppendMeshIndices(uint16_t* dst, unsigned& count, const uint16_t* src, unsigned srcCount, bool strip);
// Indices the joining may add to a run: 1 for the first strip's odd repeat, 3 for each later strip.
inline unsigned StripIndexOverhead(bool firstInRun)
{
    return firstInRun ? 1u : 3u;
}

// World-space vertices [firstVertex, firstVertex + vertexCount) of the mask's channels into dst:
// position, normal and tangent transformed, the channels between them copied as one block, defaults
// for the flags' missing channels. Returns the vertices written: 0 when the block cannot be read that
// way (no float position, channels of the mask in different streams, a range past the vertices).
unsigned TransformVertices(uint8_t* dst, const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned firstVertex,
                           unsigned vertexCount, unsigned channels, uint32_t flags);
// Bytes TransformVertices writes per vertex of that data; 0 when it would refuse it.
uint32_t GetTransformedVertexStride(const VertexBufferData& vertices, unsigned channels, uint32_t flags);

// A sprite's vertices (with a normal for channel bit 1, and a tangent when bit 7 is set too) and its
// indices (plus baseVertex) into the write pointers, which advance past what was written.
void TransformSprite(uint8_t*& vertices, uint16_t*& indices, unsigned channels, const Matrix4x4f* matrix,
                     const SpriteVertex* spriteVertices, unsigned vertexCount, const uint16_t* srcIndices, unsigned indexCount,
                     ColorRGBA32 colour, unsigned baseVertex);

// A cache prefetch for every 32 bytes of the range.
void PrefetchReadSized(const void* data, unsigned bytes);
