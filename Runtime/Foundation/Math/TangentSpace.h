#pragma once
// Per-vertex tangent frames of an indexed triangle mesh.
#include <cstddef>
#include <cstdint>

struct Vector2f;
struct Vector3f;
struct Matrix3x3f;

// out[i] columns: tangent (direction of growing U), binormal (growing V), the normal as given.
// No orthogonalisation and no handedness: a mirrored mapping gives a left-handed frame.
// Triangles with an index at or beyond vertexCount are skipped.
void CreateTangentSpaceTangents(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                                Matrix3x3f* out, size_t vertexCount, const uint32_t* triangles, size_t triangleCount);
