/*
 * Maps between cube-map texels and directions, computes texel solid angles, and blends the borders
 * of adjacent faces. Constant tables describe the cube: the axes of each face, which edges touch,
 * and which corners coincide. TexelCoordToVect and VectToTexelCoord work from the axes,
 * BuildNormalizerSolidAngleCubemap stores directions and solid angles as a cube, and
 * FixupCubeEdges uses the other tables to settle corners first and edges next. Surfaces own their
 * float arrays, with channels interleaved and rows stored without padding.
 */
#include "Runtime/Textures/CubemapGeometry.h"

#include <cmath>
#include <cstddef>
#include <new>

// Each row holds the face's U axis, V axis and outward axis, so a face point is s * U + t * V +
// axis with s and t from -1 to 1. On face 0, s = 1 and t = 0 give (1, 0, -1).
const float sgFace2DMapping[6][9] = {
    {0, 0, -1, 0, -1, 0, 1, 0, 0},  // +X
    {0, 0, 1, 0, -1, 0, -1, 0, 0},  // -X
    {1, 0, 0, 0, 0, 1, 0, 1, 0},    // +Y
    {1, 0, 0, 0, 0, -1, 0, -1, 0},  // -Y
    {1, 0, 0, 0, -1, 0, 0, 0, 1},   // +Z
    {-1, 0, 0, 0, -1, 0, 0, 0, -1}, // -Z
};

// Indexed by face, then edge in the order left, right, top, bottom; gives the neighbouring face
// and its shared edge. Entries must agree both ways: face 0's left meets face 4's right, and the
// reverse.
const uint8_t sg_CubeNgh[6][4][2] = {
    {{4, kCubeEdgeRight}, {5, kCubeEdgeLeft}, {2, kCubeEdgeRight}, {3, kCubeEdgeRight}},
    {{5, kCubeEdgeRight}, {4, kCubeEdgeLeft}, {2, kCubeEdgeLeft}, {3, kCubeEdgeLeft}},
    {{1, kCubeEdgeTop}, {0, kCubeEdgeTop}, {5, kCubeEdgeTop}, {4, kCubeEdgeTop}},
    {{1, kCubeEdgeBottom}, {0, kCubeEdgeBottom}, {4, kCubeEdgeBottom}, {5, kCubeEdgeBottom}},
    {{1, kCubeEdgeRight}, {0, kCubeEdgeLeft}, {2, kCubeEdgeBottom}, {3, kCubeEdgeTop}},
    {{0, kCubeEdgeRight}, {1, kCubeEdgeLeft}, {2, kCubeEdgeTop}, {3, kCubeEdgeBottom}},
};

const int32_t sg_CubeEdgeList[12][2] = {
    {0, kCubeEdgeLeft}, {0, kCubeEdgeRight}, {0, kCubeEdgeTop}, {0, kCubeEdgeBottom},
    {1, kCubeEdgeLeft}, {1, kCubeEdgeRight}, {1, kCubeEdgeTop}, {1, kCubeEdgeBottom},
    {4, kCubeEdgeTop},  {4, kCubeEdgeBottom}, {5, kCubeEdgeTop}, {5, kCubeEdgeBottom},
};

// Corner numbers of a face's top-left, top-right, bottom-left and bottom-right texels. Bits 4, 2
// and 1 mean positive x, y and z: face 0's top-left lies at (1, 1, 1), so 7. Each number appears
// on three faces.
const int32_t sg_CubeCornerList[6][4] = {
    {7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0},
};

CImageSurface::~CImageSurface()
{
    Clear(*this);
}

// Drops the old pixels first, so a bad size or failed allocation leaves an empty surface with zero
// dimensions. New pixels are uninitialised.
bool Init(CImageSurface& surface, int width, int height, int channels)
{
    Clear(surface);
    if (width <= 0 || height <= 0 || channels <= 0)
        return false;
    surface.data = new (std::nothrow) float[(size_t)width * (size_t)height * (size_t)channels];
    if (!surface.data)
        return false;
    surface.width = width;
    surface.height = height;
    surface.channels = channels;
    return true;
}

void Clear(CImageSurface& surface)
{
    delete[] surface.data;
    surface.data = nullptr;
    surface.width = surface.height = surface.channels = 0;
}

float* GetSurfaceTexelPtr(CImageSurface& surface, int u, int v)
{
    return surface.data + ((size_t)u + (size_t)v * (size_t)surface.width) * (size_t)surface.channels;
}

namespace
{
inline float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Normalize3(float v[3])
{
    const float length = std::sqrt(Dot3(v, v));
    if (length > 0.0f)
    {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// normalise(s U + t V + A) of a face.
inline void FaceDirection(int face, float s, float t, float out[3])
{
    const float* m = sgFace2DMapping[face];
    for (int i = 0; i < 3; ++i)
        out[i] = s * m[i] + t * m[3 + i] + m[6 + i];
    Normalize3(out);
}

// acos of a dot product that rounding may have pushed past +-1.
inline float SafeAcos(float x)
{
    return std::acos(x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x));
}

inline bool IsValidFace(int face)
{
    return face >= 0 && face < 6;
}
} // namespace

// Turns a towards b along their arc by the fraction t; both should be unit vectors. t is not
// clamped, and the bent fix-up relies on values above 1 to go past b.
void slerp(float out[3], const float a[3], const float b[3], float t)
{
    const float theta = SafeAcos(Dot3(a, b));
    if (theta == 0.0f)
    {
        out[0] = a[0];
        out[1] = a[1];
        out[2] = a[2];
        return;
    }
    if ((double)theta == M_PI)
    {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const float sinTheta = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta;
    const float r0 = wa * a[0] + wb * b[0];
    const float r1 = wa * a[1] + wb * b[1];
    const float r2 = wa * a[2] + wb * b[2];
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
}

void TexelCoordToVect(int face, float u, float v, int size, float out[3], int fixupType)
{
    out[0] = out[1] = out[2] = 0.0f;
    if (!IsValidFace(face) || size <= 0)
        return;
    const float fsize = (float)size;
    float s, t;
    if (fixupType == kCubeFixupStretch && size > 1)
    {
        // Puts the outermost texels on the face border, so adjacent faces share directions there:
        // with size 4, u = 0 and 3 map to -1 and 1, where texel centres give -0.75 and 0.75.
        s = 2.0f * u / (fsize - 1.0f) - 1.0f;
        t = 2.0f * v / (fsize - 1.0f) - 1.0f;
    }
    else
    {
        s = 2.0f * (u + 0.5f) / fsize - 1.0f;
        t = 2.0f * (v + 0.5f) / fsize - 1.0f;
    }

    if (fixupType == kCubeFixupWarp && size > 1)
    {
        // The cubic moves the outermost texel centre onto the border and barely shifts the middle.
        // With size 4, k = 16 / 27 = 0.593, so s = 0.75 becomes 1 while 0.25 becomes 0.259.
        const float k = fsize * fsize / ((fsize - 1.0f) * (fsize - 1.0f) * (fsize - 1.0f));
        s += k * s * s * s;
        t += k * t * t * t;
    }
    else if (fixupType == kCubeFixupBent && size > 1)
    {
        const float* m = sgFace2DMapping[face];
        const float* axis = m + 6;
        float corner[3];
        FaceDirection(face, s < 0.0f ? -1.0f : 1.0f, t < 0.0f ? -1.0f : 1.0f, corner);
        const float s1 = 2.0f * ((s < 0.0f ? 0.0f : fsize - 1.0f) + 0.5f) / fsize - 1.0f;
        const float t1 = 2.0f * ((t < 0.0f ? 0.0f : fsize - 1.0f) + 0.5f) / fsize - 1.0f;
        float cornerTexel[3];
        FaceDirection(face, s1, t1, cornerTexel);
        float alpha = SafeAcos(Dot3(corner, cornerTexel));
        // This is log2(size) - 1, capped at 6 from size 128 up. The next line then keeps the whole
        // corner angle at size 2 and half of it at 128 and above.
        const float levels = std::log(fsize < 128.0f ? fsize : 128.0f) / 0.6931472f - 1.0f;
        alpha = (float)(0.5 * alpha + (1.0 - levels / 6.0) * ((double)alpha - 0.5 * alpha));
        const float fu = std::fabs(2.0f * u / (fsize - 1.0f) - 1.0f);
        const float fv = std::fabs(2.0f * v / (fsize - 1.0f) - 1.0f);
        const float f = fu > fv ? fu : fv;
        float x[3];
        FaceDirection(face, s, t, x);
        const float beta = SafeAcos(Dot3(axis, x));
        // On the axis there is no arc to extend, and beta would be a zero divisor. Elsewhere the
        // fraction 1 + f * alpha / beta widens the angle from the axis from beta to beta + f *
        // alpha.
        if (beta == 0.0f)
        {
            out[0] = axis[0];
            out[1] = axis[1];
            out[2] = axis[2];
            return;
        }
        slerp(out, axis, x, 1.0f + f * alpha / beta);
        return;
    }
    FaceDirection(face, s, t, out);
}

// The component of largest magnitude picks the face, with ties going to x, then y. Dividing by it
// projects the direction onto the face plane, where -1 to 1 is scaled to 0 to size - 1. With size
// 4, a U coordinate of 0.2 gives floor(1.5 * 1.2) = 1.
void VectToTexelCoord(const float direction[3], int size, int& face, int& u, int& v)
{
    const float ax = std::fabs(direction[0]), ay = std::fabs(direction[1]), az = std::fabs(direction[2]);
    float m;
    if (ax >= ay && ax >= az)
    {
        face = direction[0] >= 0.0f ? 0 : 1;
        m = ax;
    }
    else if (ay >= ax && ay >= az)
    {
        face = direction[1] >= 0.0f ? 2 : 3;
        m = ay;
    }
    else
    {
        face = direction[2] >= 0.0f ? 4 : 5;
        m = az;
    }
    u = v = 0;
    // A zero or non-finite direction hits no texel in particular: the first one of its face.
    if (!(m > 0.0f) || !std::isfinite(m) || size <= 0)
        return;
    const float p[3] = {direction[0] / m, direction[1] / m, direction[2] / m};
    const float* mapping = sgFace2DMapping[face];
    const float half = (float)(size - 1) * 0.5f;
    u = (int32_t)std::floor(half * (Dot3(p, mapping) + 1.0f));
    v = (int32_t)std::floor(half * (Dot3(p, mapping + 3) + 1.0f));
    u = u < 0 ? 0 : (u > size - 1 ? size - 1 : u);
    v = v < 0 ? 0 : (v > size - 1 ? size - 1 : v);
}

float* GetCubeMapTexelPtr(const float direction[3], CImageSurface* cube)
{
    int face, u, v;
    VectToTexelCoord(direction, cube[0].width, face, u, v);
    if (!cube[face].data)
        return nullptr;
    return GetSurfaceTexelPtr(cube[face], u, v);
}

namespace
{
inline float AreaElement(float x, float y)
{
    return std::atan2(x * y, std::sqrt(x * x + y * y + 1.0f));
}
} // namespace

float TexelCoordSolidAngle(int, float u, float v, int size)
{
    const float fsize = (float)size;
    const float s = 2.0f * (u + 0.5f) / fsize - 1.0f;
    const float t = 2.0f * (v + 0.5f) / fsize - 1.0f;
    const float d = 1.0f / fsize;
    // Combines the signed areas from the face centre to the four texel corners, leaving the
    // texel's own. With size 1 this is 4 * atan(1 / sqrt(3)) = 2.094, a sixth of the sphere. No
    // fix-up type enters into it.
    return AreaElement(s - d, t - d) - AreaElement(s - d, t + d) - AreaElement(s + d, t - d) + AreaElement(s + d, t + d);
}

bool BuildNormalizerSolidAngleCubemap(int size, CImageSurface* surfaces, int fixupType)
{
    for (int face = 0; face < 6; ++face)
    {
        if (!Init(surfaces[face], size, size, 4))
            return false;
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
            {
                float* texel = GetSurfaceTexelPtr(surfaces[face], u, v);
                TexelCoordToVect(face, (float)u, (float)v, size, texel, fixupType);
                texel[3] = TexelCoordSolidAngle(face, (float)u, (float)v, size);
            }
    }
    return true;
}

namespace
{
// Offsets in floats for following an edge: first texel, step along it, step into the face. For
// size 4 and 4 channels, the right edge starts at 12, steps 16 and goes inwards by -4; backwards
// it starts at 60 and steps -16.
struct EdgeWalk
{
    std::ptrdiff_t start;
    std::ptrdiff_t step;
    std::ptrdiff_t inward;
};

EdgeWalk ForwardWalk(int edge, std::ptrdiff_t size, std::ptrdiff_t channels)
{
    switch (edge)
    {
    case kCubeEdgeLeft: return {0, size * channels, channels};
    case kCubeEdgeRight: return {(size - 1) * channels, size * channels, -channels};
    case kCubeEdgeTop: return {0, channels, size * channels};
    default: return {size * (size - 1) * channels, channels, -size * channels};
    }
}

EdgeWalk BackwardWalk(int edge, std::ptrdiff_t size, std::ptrdiff_t channels)
{
    switch (edge)
    {
    case kCubeEdgeLeft: return {size * (size - 1) * channels, -size * channels, channels};
    case kCubeEdgeRight: return {(size * size - 1) * channels, -size * channels, -channels};
    case kCubeEdgeTop: return {(size - 1) * channels, -channels, size * channels};
    default: return {(size * size - 1) * channels, -channels, -size * channels};
    }
}

// The texel offset (in floats) of a face's corner slot: top-left, top-right, bottom-left, bottom-right.
std::ptrdiff_t CornerOffset(int slot, std::ptrdiff_t size, std::ptrdiff_t channels)
{
    const std::ptrdiff_t x = (slot & 1) ? size - 1 : 0;
    const std::ptrdiff_t y = (slot & 2) ? size - 1 : 0;
    return (x + y * size) * channels;
}
} // namespace

void FixupCubeEdges(CImageSurface* cube, int fixupType, int fixupWidth)
{
    if (fixupType == kCubeFixupNone || fixupWidth == 0)
        return;
    const int size = cube[0].width;
    const int channels = cube[0].channels;
    if (size <= 0 || channels <= 0)
        return;
    for (int face = 0; face < 6; ++face)
        if (!cube[face].data || cube[face].width != size || cube[face].height != size || cube[face].channels != channels)
            return;
    if (size == 1)
    {
        if (fixupType < kCubeFixupPullLinear || fixupType > kCubeFixupStretch)
            return;
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (int face = 0; face < 6; ++face)
                sum += cube[face].data[c];
            for (int face = 0; face < 6; ++face)
                cube[face].data[c] = sum / 6.0f;
        }
        return;
    }
    if (fixupType < kCubeFixupPullLinear || fixupType > kCubeFixupAverageHermite)
        return;

    // Corners: the three texels that meet at each cube corner take their mean.
    float* cornerTexels[8][3];
    int cornerCount[8] = {};
    for (int face = 0; face < 6; ++face)
        for (int slot = 0; slot < 4; ++slot)
        {
            const int corner = sg_CubeCornerList[face][slot];
            if (cornerCount[corner] < 3)
                cornerTexels[corner][cornerCount[corner]++] = cube[face].data + CornerOffset(slot, size, channels);
        }
    // Corners are settled apart from the edges, whose loop leaves them out: averaging pair by pair
    // could not make three texels agree.
    for (int corner = 0; corner < 8; ++corner)
    {
        if (cornerCount[corner] != 3)
            continue;
        for (int c = 0; c < channels; ++c)
        {
            const float mean = (cornerTexels[corner][0][c] + cornerTexels[corner][1][c] + cornerTexels[corner][2][c]) * 0.33333334f;
            for (int k = 0; k < 3; ++k)
                cornerTexels[corner][k][c] = mean;
        }
    }

    // Blending stops at half the face so that strips from opposite edges do not overlap: size 8
    // allows at most 4 texels, the border one included.
    const int distance = fixupWidth < size / 2 ? fixupWidth : size / 2;
    for (int e = 0; e < 12; ++e)
    {
        const int face = sg_CubeEdgeList[e][0];
        const int edge = sg_CubeEdgeList[e][1];
        const int nFace = sg_CubeNgh[face][edge][0];
        const int nEdge = sg_CubeNgh[face][edge][1];
        const EdgeWalk here = ForwardWalk(edge, size, channels);
        // Picks the direction in which the neighbour's texels pair up with this edge's. Face 0's
        // top (2) and face 2's right (1) sum to 3, so the neighbour is walked backwards.
        const EdgeWalk there = (nEdge == edge || nEdge + edge == 3) ? BackwardWalk(nEdge, size, channels)
                                                                     : ForwardWalk(nEdge, size, channels);
        float* const hereBase = cube[face].data;
        float* const thereBase = cube[nFace].data;
        // Corners are skipped and inner texels start one step in, so blending one edge never
        // overwrites border texels already averaged for another.
        for (int j = 1; j < size - 1; ++j)
        {
            float* edgeTexel = hereBase + here.start + j * here.step;
            float* nghTexel = thereBase + there.start + j * there.step;
            for (int c = 0; c < channels; ++c)
            {
                const float average = 0.5f * (edgeTexel[c] + nghTexel[c]);
                // Deviations are taken before the border texels are overwritten. Values 10 and 6
                // average to 8 with deviations 2 and -2; at distance 4 the first inner texels have
                // r = 0.75, and the linear pull moves them by -1.5 and 1.5.
                const float edgeDeviation = edgeTexel[c] - average;
                const float nghDeviation = nghTexel[c] - average;
                edgeTexel[c] = average;
                nghTexel[c] = average;
                for (int i = 1; i < distance; ++i)
                {
                    const float r = (float)(distance - i) / (float)distance;
                    const float hermite = (float)((double)r * r * (3.0 - 2.0 * r));
                    float& hereInner = edgeTexel[i * here.inward + c];
                    float& thereInner = nghTexel[i * there.inward + c];
                    // The pull types shift inner texels by a share of the border's change and so
                    // keep their detail; the average types move them towards the border value and
                    // flatten it. With average 8 and r = 0.75, an inner 12 becomes 9.
                    switch (fixupType)
                    {
                    case kCubeFixupPullLinear:
                        hereInner -= r * edgeDeviation;
                        thereInner -= r * nghDeviation;
                        break;
                    case kCubeFixupPullHermite:
                        hereInner -= hermite * edgeDeviation;
                        thereInner -= hermite * nghDeviation;
                        break;
                    case kCubeFixupAverageLinear:
                        hereInner -= r * (hereInner - average);
                        thereInner -= r * (thereInner - average);
                        break;
                    default:
                        hereInner -= hermite * (hereInner - average);
                        thereInner -= hermite * (thereInner - average);
                        break;
                    }
                }
            }
        }
    }
}
