#pragma once
// CPU cube maps as six float images: texel <-> direction mapping (with the ways of placing texel
// centres), texel solid angles, how faces, edges and corners meet, and the seam fix-up that makes
// texels along shared edges and corners agree. Cube-map smoothing and filtering build on it.
#include <cstdint>

// One face image: width x height texels of `channels` floats each, row by row.
struct CImageSurface
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    float* data = nullptr;

    CImageSurface() = default;
    ~CImageSurface();
    CImageSurface(const CImageSurface&) = delete;
    CImageSurface& operator=(const CImageSurface&) = delete;
};

// Frees any old array and allocates width x height x channels floats (contents undefined).
// Returns false (and leaves the surface empty) when the allocation fails.
bool Init(CImageSurface& surface, int width, int height, int channels);
void Clear(CImageSurface& surface);
float* GetSurfaceTexelPtr(CImageSurface& surface, int u, int v);

enum CubeFace { kCubeFacePX = 0, kCubeFaceNX, kCubeFacePY, kCubeFaceNY, kCubeFacePZ, kCubeFaceNZ };
enum CubeEdge { kCubeEdgeLeft = 0, kCubeEdgeRight, kCubeEdgeTop, kCubeEdgeBottom };

// Where texel centres sit and how edge texels are reconciled.
enum CubeFixupType
{
    kCubeFixupNone = 0,
    kCubeFixupPullLinear,
    kCubeFixupPullHermite,
    kCubeFixupAverageLinear,
    kCubeFixupAverageHermite,
    kCubeFixupBent,
    kCubeFixupWarp,
    kCubeFixupStretch
};

// Per face: U direction, V direction, face axis.
extern const float sgFace2DMapping[6][9];
// Per face and edge: neighbour face and its edge.
extern const uint8_t sg_CubeNgh[6][4][2];
// The twelve cube edges, each once, as (face, edge).
extern const int32_t sg_CubeEdgeList[12][2];
// The cube corner at each face's top-left, top-right, bottom-left and bottom-right texel (bit 2 x,
// bit 1 y, bit 0 z; a set bit is the positive side).
extern const int32_t sg_CubeCornerList[6][4];

void TexelCoordToVect(int face, float u, float v, int size, float out[3], int fixupType);
void VectToTexelCoord(const float direction[3], int size, int& face, int& u, int& v);
// The texel of the cube (size from face 0) that the direction hits.
float* GetCubeMapTexelPtr(const float direction[3], CImageSurface* cube);
float TexelCoordSolidAngle(int face, float u, float v, int size);
// Re-initialises the six surfaces at size x size x 4: direction in xyz, solid angle in w.
bool BuildNormalizerSolidAngleCubemap(int size, CImageSurface* surfaces, int fixupType);
// In place; size and channel count are face 0's.
void FixupCubeEdges(CImageSurface* cube, int fixupType, int fixupWidth);
// Spherical interpolation of unit vectors; t may exceed 1, out may alias b.
void slerp(float out[3], const float a[3], const float b[3], float t);
