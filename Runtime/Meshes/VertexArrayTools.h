#pragma once
// Vertex-array tools: the transform over one iterator per channel, and welding duplicate vertices
// (with per-channel tolerances, or exactly for physics meshes).
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Meshes/VertexKernels/BoneInfluence.h"

// Per vertex: the position, the normal (the 3x3 part over the length of its first column), 4 colour
// bytes, 8 bytes for each texture-coordinate set, the tangent (xyz turned, w copied); each only when
// its iterator is not null. output ends past the written bytes.
void TransformVerticesStridedSeparatePointersREF(uint8_t*& output, const Matrix4x4f& matrix, uint32_t vertexCount,
                                                 StrideIterator<Vector3f> positions, StrideIterator<Vector3f> normals,
                                                 StrideIterator<ColorRGBA32> colours, StrideIterator<Vector2f> uv0,
                                                 StrideIterator<Vector2f> uv1, StrideIterator<Vector4f> tangents);

struct WeldVerticesChannel
{
    int32_t format;    // VertexChannelFormat
    int32_t dimension;
    const void* data;  // the first element
    int32_t stride;    // bytes between elements
    float epsilon;     // tolerance of float channels
};

struct WeldVerticesInput
{
    dynamic_array<WeldVerticesChannel> channels;
    uint32_t vertexCount = 0;
};

struct WeldVerticesOutput
{
    dynamic_array<uint32_t> vertices; // per new vertex, the old vertex it is copied from (ascending)
    dynamic_array<uint32_t> remap;    // per old vertex, its new index
};

// The first channel must be float3 positions. Vertices whose sort keys lie within the first channel's
// tolerance are compared channel by channel; matches share a new vertex.
void WeldVertices(const WeldVerticesInput& input, WeldVerticesOutput& output);
// Every present channel of the data at one tolerance; keys (one per vertex) keep vertices with
// different keys apart.
void WeldVertices(const VertexDataInfo& vertexData, const dynamic_array<uint32_t>& extraKeys, float epsilon,
                  WeldVerticesOutput& output);

// Merges vertices of exactly equal positions (and influences within 1e-6 of each other, same bones)
// in place and renumbers the indices; false (nothing changed) when every vertex stays.
bool WeldVertexArray(dynamic_array<Vector3f>& positions, dynamic_array<BoneInfluence>& boneInfluences,
                     dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool WeldVertexArray(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
