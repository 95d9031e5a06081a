#pragma once
// Combining meshes: several (mesh, sub-mesh, matrix) instances into one mesh, for the script's
// combine call and for static batching (vertices first, sub-meshes later).
#include <cstdint>
#include <vector>
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    // Same vertex count as mesh; each channel it has replaces mesh's.
    Mesh* additionalVertexStreams = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    Vector4f lightmapScaleOffset = Vector4f(1, 1, 0, 0);         // applied to texture coordinate 1
    Vector4f realtimeLightmapScaleOffset = Vector4f(1, 1, 0, 0); // applied to texture coordinate 2
    int32_t vertexOffset = 0; // first vertex in the combined buffer, when index combining uses it
};

typedef std::vector<CombineInstance> CombineInstances;

// A mesh with vertex data, a sub-mesh index inside it, and additional streams of the same vertex count.
bool IsValidCombineInstance(const CombineInstance& instance);
// The mesh a channel is read from (the additional streams when they have it), and whether the
// instance takes part at all.
const Mesh* SelectCombineChannelSource(const CombineInstance& instance, int channel, bool& valid);

// Combines into destination: refuses a non-readable destination, one that is among the inputs, and a
// result of more than 65,536 vertices (error, destination unchanged); leaves out null, unreadable,
// empty and invalid instances (warnings).
void CombineMeshes(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useMatrices);
// Replaces destination's vertices by those of the valid instances, in order, and names it.
void CombineMeshVerticesForStaticBatching(const CombineInstances& instances, const char* name, Mesh& destination,
                                          bool useTransforms);
// Replaces destination's sub-meshes by the instances' triangles: one sub-mesh, or one per instance.
void CombineMeshIndicesForStaticBatching(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes,
                                         bool useVertexOffsets);
// The instance's sub-mesh as triangle-list indices offset by its first vertex, reversed under a
// mirroring matrix; advances vertexBase by the mesh's vertex count. Returns the indices written.
uint32_t ExtractMeshIndices(std::vector<uint32_t>& scratch, const CombineInstance& instance, bool useVertexOffset,
                            uint32_t& vertexBase, uint16_t* out);
