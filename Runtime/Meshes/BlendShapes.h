#pragma once
// Blend-shape frames: writing and reading per-frame vertex deltas, finding channels, and applying
// weighted frames to vertices while skinning on the CPU.
#include <cstddef>
#include <cstdint>

#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"

// Fills vertexCount deltas of each non-null output with zero, then the frame's deltas at their
// vertex indices (normals and tangents only where the frame has them).
void GetBlendShapeVertices(Vector3f* deltaVertices, Vector3f* deltaNormals, Vector3f* deltaTangents,
                           const dynamic_array<BlendShapeVertex>& vertices, const BlendShape& shape,
                           size_t vertexCount);
// Appends a frame holding the vertices whose deltas are not zero; normals and tangents may be null.
void SetBlendShapeVertices(const Vector3f* deltaVertices, const Vector3f* deltaNormals,
                           const Vector3f* deltaTangents, dynamic_array<BlendShapeVertex>& vertices,
                           BlendShape& shape, size_t vertexCount);

void InitializeChannel(const char* name, int frameIndex, int frameCount, BlendShapeChannel& channel);
// Empty for an index outside the channels.
const char* GetChannelName(const BlendShapeData& data, int index);
// The first channel with exactly this name or name hash; -1 when none.
int GetChannelIndex(const BlendShapeData& data, const char* name);
int GetChannelIndex(const BlendShapeData& data, uint32_t nameHash);
void ClearBlendShapes(BlendShapeData& data);

// Copies the source vertices to destination and adds every weighted channel's frames.
void ApplyBlendShapes(const SkinMeshInfo& skin, uint8_t* destination);
void ApplyBlendShape(const BlendShape& shape, const dynamic_array<BlendShapeVertex>& vertices, float weight,
                     const SkinMeshInfo& skin, uint8_t* destination);
