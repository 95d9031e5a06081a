#pragma once
// World-space copies of vertices for batch buffers: the reference transform, the dispatcher that
// hands the common layouts to the vector kernels, and the sprite transform.
#include <cstdint>
#include "Runtime/Foundation/Math/Matrix4x4.h"

// What the transform writes for channels the input lacks (a bit set chosen by the caller).
enum GfxTransformVerticesFlags
{
    kTransformVerticesNone = 0,
    kTransformVerticesDefaultNormal = 0x01,  // no input normal: the normal matrix applied to (0, 0, 1)
    kTransformVerticesDefaultColor = 0x02,   // the colour word 0xFFFFFFFF after the normal
    kTransformVerticesDefaultUV0 = 0x04,     // two zero floats after the colour
    kTransformVerticesDefaultTangent = 0x08, // no input tangent: the matrix's first column, w = 1
    kTransformVerticesInverseTranspose = 0x10 // normals by the inverse transpose of the upper 3x3
};

// A sprite's vertex: position and texture coordinate, 20 bytes.
struct SpriteVertex
{
    float position[3];
    float uv[2];
};
static_assert(sizeof(SpriteVertex) == 20, "SpriteVertex is 20 bytes");

// input: the first position (3 floats); normalOffset and tangentOffset: bytes from the position to the
// normal (3 floats) and tangent (4 floats), negative when absent; extra: extraSize bytes per vertex
// copied as whole 4-byte words (null for none). Per vertex: position, normal, default colour, default
// uv0, the extra words, tangent, each as present or asked for. Normals are not renormalised.
void TransformVerticesStridedREF(uint8_t* output, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* input,
                                 int normalOffset, int tangentOffset, uint32_t inputStride, const uint8_t* extra,
                                 uint32_t extraStride, uint32_t extraSize, uint32_t flags);
// The same result; the common layouts (no flags, at most five extra words interleaved with the
// vertices, the normal right after the position) go to the vector kernels.
void TransformVerticesStridedARM(uint8_t* output, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* input,
                                 int normalOffset, int tangentOffset, uint32_t inputStride, const uint8_t* extra,
                                 uint32_t extraStride, uint32_t extraSize, uint32_t flags);
// Bytes TransformVerticesStrided* writes per vertex for that input.
uint32_t GetTransformedVertexSize(int normalOffset, int tangentOffset, uint32_t extraSize, uint32_t flags);

// byteCount bytes of sprite vertices; every output vertex carries colour (RGBA bytes in memory order).
// 52 bytes a vertex with normal and tangent, 36 with the normal, 24 with neither.
void TransformSpriteVerticesNEON(uint8_t* output, const Matrix4x4f& matrix, uint32_t byteCount, const SpriteVertex* vertices,
                                 uint32_t colour, bool withNormal, bool withTangent);

// One sprite of a list for TransformSpriteListNEON.
struct SpriteTransformInput
{
    const SpriteVertex* vertices;
    const uint16_t* indices;
    const Matrix4x4f* matrix;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t colour; // RGBA bytes in memory order
};

// The sprites one after another into output, as TransformSpriteVerticesNEON writes each, and their
// indices into indices, rebased by the running vertex count starting at baseVertex.
void TransformSpriteListNEON(uint8_t* output, uint16_t* indices, const SpriteTransformInput* sprites, uint32_t count,
                             uint32_t baseVertex, bool withNormal, bool withTangent);
