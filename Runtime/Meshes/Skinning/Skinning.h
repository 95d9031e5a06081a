#pragma once
// CPU skinning of one mesh: blend shapes first, then bones, into the record's destination.
#include <cstdint>
#include <vector>
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"

struct Vector3f;

// Job entry: the geometry job's mapped vertices become the destination; frees the record after when
// it asks for that.
void DeformSkinnedMeshJob(GeometryJobData* data);
void DeformSkinnedMesh(SkinMeshInfo& info);

// Transforms vertices in place by matrix as points, then sums the triangles' areas (index count / 3).
float CalculateSurfaceArea(const Matrix4x4f& matrix, const std::vector<uint32_t>& indices, std::vector<Vector3f>& vertices);
