#pragma once
// The two vertex buffers the skybox is drawn from, built and uploaded on first use and kept until
// they are released or the device reports them lost: a six-sided box (one texture per face) and a
// finely tessellated sphere for cube-map and procedural skies, denser near the horizon.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

class GfxBuffer;
class MeshVertexFormat;

struct CubemapSkyboxVertex
{
    Vector3f position; // a unit direction
    ColorRGBA32 color; // opaque white
    Vector3f texcoord; // the same direction, as the cube-map lookup
};
static_assert(sizeof(CubemapSkyboxVertex) == 28, "a sphere vertex is 28 bytes");

namespace SkyboxGenerator
{
enum
{
    kSixFaceVertexCount = 36,
    kSixFaceVertexSize = 24,
    kCubemapVertexSize = 28
};

// The six-sided buffer: faces +Z, -Z, +X, -X, +Y, -Y, six vertices each.
GfxBuffer* GetSixFaceSkyboxVB();
MeshVertexFormat* GetSixFaceSkyboxVertexFormat();
// The sphere: 5040 vertices of a plain triangle list.
GfxBuffer* GetCubemapSkyboxVB();
MeshVertexFormat* GetCubemapSkyboxVertexFormat();
// 0 before the sphere was first built.
int GetCubemapSkyboxVertexCount();
// Deletes both buffers through the device; without a device nothing happens.
void ReleaseSkyboxVertexBuffers();

// The normalised midpoint of two sphere vertices.
CubemapSkyboxVertex SubDivVert(const CubemapSkyboxVertex& a, const CubemapSkyboxVertex& b);
// The sphere's vertices as they are uploaded, into out (kept for tests of the geometry).
int GenerateCubemapSkyboxVertices(CubemapSkyboxVertex* out, int capacity);
} // namespace SkyboxGenerator
