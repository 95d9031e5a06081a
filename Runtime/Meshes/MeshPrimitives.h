#pragma once
// The meshes' part of primitive creation: a new primitive's mesh filter gets its built-in mesh. The
// capsule height and the default material stay empty until physics and materials exist.
//
// BuildPrimitiveMesh makes the built-in shapes themselves (the resource file's writer stores them):
// sphere of diameter 1; capsule and cylinder of diameter 1 and height 2 around y; unit cube; plane of
// 10 x 10 in xz facing +y; unit quad in xy facing -z. Each has outward unit normals, uv 0 in 0..1,
// tangents along increasing u (w makes cross(normal, tangent) * w follow increasing v) and one
// triangle sub-mesh; front faces wind clockwise seen from outside.
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"

class Mesh;

const PrimitiveFunctions* GetMeshPrimitiveFunctions();

// Segments around y for the round shapes, latitude rings pole to pole (even, so the capsule splits
// at its equator) and cells along each side of the plane.
const int kPrimitiveMeshSegments = 24;
const int kPrimitiveMeshRings = 16;
const int kPrimitivePlaneCells = 10;

// The built-in mesh's name for a primitive type; null for types outside 0-5.
const char* GetPrimitiveMeshName(int type);
// Replaces the mesh's contents with the primitive type's shape and names it; false, mesh untouched,
// for a type outside 0-5.
bool BuildPrimitiveMesh(int type, Mesh& mesh);
