/*
 * Builds particle vertices in geometry jobs and schedules those jobs for a list of renderers.
 * ScheduleJobs makes a job for a system with particles, and PrepareForRender fills it from scene
 * objects during scheduling. RenderJob later completes the matrices, sorts, runs the
 * non-incremental modules and writes quads or meshes into the buffers it is given. A job owns its
 * temporary arrays and holds a reference on the particles; RenderJob gives up both. Billboards
 * without pivot or 3D rotation are computed in blocks of particles, the other quads one particle
 * at a time.
 */
#include "Runtime/Particles/ParticleSystemGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemSort.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
const float kDegToRad = 0.017453292f;
const float kHalfSqrt2 = 0.70710677f;

// Rounding to four elements of 4 bytes lets arrays that share one block start on 16-byte
// boundaries: 5 becomes 8.
size_t RoundUp4(size_t n)
{
    return (n + 3) & ~(size_t)3;
}

// The quad loop's helpers are inlined by force: as calls they kept the corners on the stack.
#define OSTRA_QUAD_INLINE inline __attribute__((always_inline))

// A zero or NaN length gives the zero vector instead of dividing, so a collapsed quad adds no bend
// to its normals.
OSTRA_QUAD_INLINE Vector3f Normalized(const Vector3f& v)
{
    const float sq = SqrMagnitude(v);
    return sq > 0.0f ? v * (1.0f / std::sqrt(sq)) : Vector3f::zero;
}

// M = S x A, S the particle scale with y and z exchanged.
struct FrameMatrix
{
    Vector3f column[3];
    Vector3f Apply(const Vector3f& v) const { return column[0] * v.x + column[1] * v.y + column[2] * v.z; }
};

// Scales the rows of the upper 3x3 part, as S stands on the left. The translation is left out,
// since the frame is applied to corner offsets and not to points.
FrameMatrix MakeFrame(const Matrix4x4f& a, const Vector3f& s)
{
    FrameMatrix m;
    const Vector3f diag(s.x, s.z, s.y);
    for (int c = 0; c < 3; ++c)
        m.column[c] = Scale(Vector3f(a[c * 4], a[c * 4 + 1], a[c * 4 + 2]), diag);
    return m;
}

struct SheetRect
{
    float u0, u1, vBottom, vTop;
};

// Frames count from the top left, row by row, while v grows upwards. On a 4 x 2 sheet frame 5 is
// column 1, row 1: u from 0.25 to 0.5 and v from 0 to 0.5. tilesX must not be 0; the quad
// generators raise it to at least 1.
SheetRect FrameRect(uint32_t frame, uint32_t tilesX, float frameWidth, float frameHeight)
{
    const uint32_t col = frame % tilesX;
    const uint32_t row = frame / tilesX;
    SheetRect r;
    r.u0 = (float)col * frameWidth;
    r.u1 = r.u0 + frameWidth;
    r.vBottom = (1.0f - frameHeight) - (float)row * frameHeight;
    r.vTop = r.vBottom + frameHeight;
    return r;
}

enum QuadKind
{
    kQuadBillboard,
    kQuadStretched,
    kQuadPlanar // horizontal and vertical
};

// The corner rotation of a billboard: -theta about z.
struct ZRotation
{
    float c, s;
    // Separate from Apply, so that a rotation shared by all particles costs one sine and one
    // cosine.
    void Set(float theta)
    {
        c = std::cos(theta);
        s = std::sin(theta);
    }
    Vector3f Apply(const Vector3f& v) const { return Vector3f(v.x * c + v.y * s, -v.x * s + v.y * c, v.z); }
};

// One corner as 13 words stored in order; the colour goes as a word so that its byte stores do not
// make the compiler reload every array pointer after each corner.
// The 3D corner rotation: R = Ry(-y) Rx(-x) Rz(-z), z applied first.
struct EulerRotation
{
    Matrix3x3f m;
    void Set(float x, float y, float z) { EulerToMatrix(Vector3f(-x, -y, -z), m); }
    Vector3f Apply(const Vector3f& v) const { return m.MultiplyVector3(v); }
};

typedef float QuadFloat4 __attribute__((vector_size(16)));

// The vertex's 13 floats as three unaligned four-float stores and one more: a store a float was
// the loop's bound (52 a quad).
OSTRA_QUAD_INLINE void WriteCorner(ParticleQuadVertex& out, const Vector3f& position, const Vector3f& normal, uint32_t color, float u,
                                   float v, float nu, float nv, float blend, float rotation)
{
    // Carries the colour's bits unchanged in a float, so that they fit into a vector; memcpy does
    // this without breaking the aliasing rules. No arithmetic may touch the value.
    float colorBits;
    std::memcpy(&colorBits, &color, sizeof(colorBits));
    const QuadFloat4 a = {position.x, position.y, position.z, normal.x};
    const QuadFloat4 b = {normal.y, normal.z, colorBits, u};
    const QuadFloat4 c = {v, nu, nv, blend};
    // The offsets 0, 16, 32 and 48 cover 52 bytes and must follow the member order of
    // ParticleQuadVertex. A 52-byte step does not keep vertices on 16-byte boundaries, hence
    // memcpy and not an aligned store.
    unsigned char* f = reinterpret_cast<unsigned char*>(&out);
    std::memcpy(f, &a, sizeof(a));
    std::memcpy(f + 16, &b, sizeof(b));
    std::memcpy(f + 32, &c, sizeof(c));
    std::memcpy(f + 48, &rotation, sizeof(rotation));
}

// Corners at the centre plus their offsets; normals bent from the first two offsets.
OSTRA_QUAD_INLINE void PlaceCorners(const Vector3f& c, const Vector3f o[4], const Vector3f& bias, float w, Vector3f positions[4], Vector3f normals[4])
{
    // The corners go round the quad, so 0 and 2 lie opposite each other, as do 1 and 3. That is
    // why the normals of 2 and 3 bend by the negated amounts.
    for (int v = 0; v < 4; ++v)
        positions[v] = c + o[v];
    const Vector3f a = Normalized(o[0]) * w;
    const Vector3f b = Normalized(o[1]) * w;
    normals[0] = bias + a;
    normals[1] = bias + b;
    normals[2] = bias - a;
    normals[3] = bias - b;
}

// View-facing quads without pivot, a block of particles at a time: everything up to the corner
// offsets and their normals runs as plain loops of a fixed length over local arrays, which the
// compiler runs four particles at a time (the same operations in the same order as one particle).
struct alignas(16) BillboardBlock
{
    enum
    {
        kSize = 64
    };
    float px[kSize], py[kSize], pz[kSize], sx[kSize], sy[kSize], cs[kSize], sn[kSize];
    float cx[kSize], cy[kSize], cz[kSize];
    // Offsets of corners 0 and 1 from the centre. Corners 2 and 3 are their negatives, which holds
    // because this path has no pivot.
    float o0x[kSize], o0y[kSize], o0z[kSize], o1x[kSize], o1y[kSize], o1z[kSize];
    float n0x[kSize], n0y[kSize], n0z[kSize], n1x[kSize], n1y[kSize], n1z[kSize]; // the normals' bends
    float angle[kSize];
};

// The cosines and sines of a block's angles (about one unit in the last place from the library's):
// the library's sincos a particle was a quarter of the quads' time. The angle is brought into
// [-pi/4, pi/4] by a multiple of pi/2 in three parts and the quadrant picks and signs the two
// polynomials, all without branches, so the compiler runs it four angles at a time. Good for angles
// up to 8192 in size; a block holding a larger one (or NaN) takes the library for all its angles.
void SinCosBlock(BillboardBlock& b, uint32_t n)
{
    bool small = true;
    for (uint32_t j = 0; j < n; ++j)
        small = small && std::fabs(b.angle[j]) <= 8192.0f;
    if (!small)
    {
        for (uint32_t j = 0; j < n; ++j)
        {
            b.cs[j] = std::cos(b.angle[j]);
            b.sn[j] = std::sin(b.angle[j]);
        }
        return;
    }
    // Clears the unused tail so that the fixed-length loop below converts no leftover value to an
    // integer, which is undefined when the value is out of range.
    for (uint32_t j = n; j < BillboardBlock::kSize; ++j)
        b.angle[j] = 0.0f;
    for (uint32_t j = 0; j < BillboardBlock::kSize; ++j)
    {
        const float x = b.angle[j];
        const float y = std::fabs(x);
        // For the angle 2.0 the product is 2.546, cut to 2; adding 1 and clearing the low bit
        // gives k = 2. The remainder z is then 2 - 2 * 0.785398 = 0.4292, inside [-pi/4, pi/4].
        const int32_t k = ((int32_t)(y * 1.27323954473516f) + 1) & ~1; // even: the nearest multiple of pi/4 pairs
        const float kf = (float)k;
        // The three constants add up to pi/4. The first has so few bits that its product with k is
        // exact, and subtracting the largest first keeps low bits that a single rounded pi/4 would
        // lose, so they must not be merged.
        const float z = ((y - kf * 0.78515625f) - kf * 2.4187564849853515625e-4f) - kf * 3.77489497744594108e-8f;
        const float zz = z * z;
        const float cosine = ((2.443315711809948e-5f * zz - 1.388731625493765e-3f) * zz + 4.166664568298827e-2f) * zz * zz -
                             0.5f * zz + 1.0f;
        const float sine = ((-1.9515295891e-4f * zz + 8.3321608736e-3f) * zz - 1.6666654611e-1f) * zz * z + z;
        // The angle 2.0 lies in quadrant 1: the polynomials swap, the sine becomes cos(0.4292) =
        // 0.9093 and the cosine -sin(0.4292) = -0.4161.
        const int32_t quadrant = (k >> 1) & 3;
        const bool swap = (quadrant & 1) != 0;
        const float s0 = swap ? cosine : sine;
        const float c0 = swap ? sine : cosine;
        // Sine is odd, so a negative angle flips the sign that quadrants 2 and 3 give. Cosine is
        // even and negative in quadrants 1 and 2, whatever the sign of x.
        const bool sineNegative = ((quadrant & 2) != 0) != (x < 0.0f);
        const bool cosineNegative = ((quadrant + 1) & 2) != 0;
        b.sn[j] = sineNegative ? -s0 : s0;
        b.cs[j] = cosineNegative ? -c0 : c0;
    }
}

// Expects positions, sizes, cosines and sines in the first n entries. The size limits, rotation
// and frame repeat the arithmetic of the particle loop in GenerateQuads, so a change to one
// belongs in the other too.
void PrepareBillboardBlock(BillboardBlock& b, uint32_t n, const ParticleSystemTempData& temp, const FrameMatrix& m)
{
    // Copies: stores into the block could otherwise alias them, and the loop would not run four wide.
    const Matrix4x4f model = temp.modelMatrix;
    const Plane depthPlane = temp.depthPlane;
    const float orthoLo = temp.orthographicSizeLimits.x, orthoHi = temp.orthographicSizeLimits.y;
    const float perspLo = temp.perspectiveSizeLimits.x, perspHi = temp.perspectiveSizeLimits.y;
    // Past the live particles: size 0 (no corners), never stored.
    for (uint32_t j = n; j < BillboardBlock::kSize; ++j)
        b.px[j] = b.py[j] = b.pz[j] = b.sx[j] = b.sy[j] = b.cs[j] = b.sn[j] = 0.0f;
    const float w = temp.normalCornerWeight;
    const Vector3f m0 = m.column[0], m1 = m.column[1], m2 = m.column[2];
    for (uint32_t j = 0; j < BillboardBlock::kSize; ++j)
    {
        const float x = b.px[j], y = b.py[j], z = b.pz[j];
        b.cx[j] = model[0] * x + model[4] * y + model[8] * z + model[12];
        b.cy[j] = model[1] * x + model[5] * y + model[9] * z + model[13];
        b.cz[j] = model[2] * x + model[6] * y + model[10] * z + model[14];
        // The particle's view-space depth, taken straight from its own space, because the plane
        // already includes the model matrix.
        const float d = depthPlane.normal.x * x + depthPlane.normal.y * y + depthPlane.normal.z * z + depthPlane.distance;
        const float sx = b.sx[j], sy = b.sy[j];
        const float size = sx < sy ? sy : sx;
        // PrepareForRender leaves one of the two pairs at 0, so the limits are constant under an
        // orthographic camera and proportional to depth under a perspective one.
        const float lo = orthoLo + d * perspLo;
        const float hi = orthoHi + d * perspHi;
        // A negative lower limit, as behind a perspective camera with a minimum size above 0,
        // collapses the quad to nothing. A negative upper limit is ignored.
        const float grown = (size < lo ? lo : size) * 0.5f;
        float half = lo < 0.0f ? 0.0f : grown;
        const float capped = hi * 0.5f;
        half = hi >= 0.0f ? (capped < half ? capped : half) : half;
        // Size 0 divides by 1 instead, so both outcomes can be computed without a branch. Sizes 2
        // and 1 with an upper limit of 1 give half = 0.5 and k = 0.25, so the half extents are 0.5
        // and 0.25: the larger side meets the limit and the proportions stay.
        const float ratio = half / (size > 0.0f ? size : 1.0f);
        const float k = size > 0.0f ? ratio : 0.0f;
        const float hx = sx * k, hy = sy * k;
        const float c = b.cs[j], s = b.sn[j];
        // The corners (-hx, hy) and (hx, hy) turned by -theta about z, then into the frame.
        const float r0x = -hx * c + hy * s, r0y = -(-hx) * s + hy * c;
        const float r1x = hx * c + hy * s, r1y = -hx * s + hy * c;
        // The products with 0 stand for the corner's z, as in FrameMatrix::Apply.
        const float o0x = m0.x * r0x + m1.x * r0y + m2.x * 0.0f;
        const float o0y = m0.y * r0x + m1.y * r0y + m2.y * 0.0f;
        const float o0z = m0.z * r0x + m1.z * r0y + m2.z * 0.0f;
        const float o1x = m0.x * r1x + m1.x * r1y + m2.x * 0.0f;
        const float o1y = m0.y * r1x + m1.y * r1y + m2.y * 0.0f;
        const float o1z = m0.z * r1x + m1.z * r1y + m2.z * 0.0f;
        b.o0x[j] = o0x;
        b.o0y[j] = o0y;
        b.o0z[j] = o0z;
        b.o1x[j] = o1x;
        b.o1y[j] = o1y;
        b.o1z[j] = o1z;
        const float sq0 = o0x * o0x + o0y * o0y + o0z * o0z, sq1 = o1x * o1x + o1y * o1y + o1z * o1z;
        // Infinite for a corner that lies on the centre; the selects below then take 0, so the
        // result agrees with Normalized.
        const float inverse0 = 1.0f / std::sqrt(sq0), inverse1 = 1.0f / std::sqrt(sq1);
        const float a0x = sq0 > 0.0f ? o0x * inverse0 : 0.0f, a0y = sq0 > 0.0f ? o0y * inverse0 : 0.0f;
        const float a0z = sq0 > 0.0f ? o0z * inverse0 : 0.0f;
        const float a1x = sq1 > 0.0f ? o1x * inverse1 : 0.0f, a1y = sq1 > 0.0f ? o1y * inverse1 : 0.0f;
        const float a1z = sq1 > 0.0f ? o1z * inverse1 : 0.0f;
        b.n0x[j] = a0x * w;
        b.n0y[j] = a0y * w;
        b.n0z[j] = a0z * w;
        b.n1x[j] = a1x * w;
        b.n1y[j] = a1y * w;
        b.n1z[j] = a1z * w;
    }
}

// The current and next sheet rectangles of a particle and the blend between them.
OSTRA_QUAD_INLINE void SheetFrames(const ParticleSystemTempData& temp, const ParticleSystemParticlesTempData& values, uint32_t mask,
                                   uint32_t tilesX, uint32_t i, SheetRect& current, SheetRect& next, float& blend)
{
    // The whole texture without a blend; a rectangle whose mask bit is not set keeps this value.
    current = {0.0f, 1.0f, 0.0f, 1.0f};
    next = current;
    blend = 0.0f;
    // Has to come before the read below, as sheetIndex may be null when the mask is 0.
    if (mask == 0)
        return;
    // With 8 frames an index of 0.3 gives f = 2.4: current frame 2, next frame 3, blend 0.4.
    // Testing f > 0 keeps a negative or NaN value out of the conversion to unsigned.
    const float f = values.sheetIndex[i] * temp.frameCount;
    const uint32_t frame = f > 0.0f ? (uint32_t)f : 0u;
    blend = f - (float)frame;
    if (mask & 1u)
        current = FrameRect(frame, tilesX, temp.frameWidth, temp.frameHeight);
    if (mask & 2u)
        next = FrameRect(frame + 1, tilesX, temp.frameWidth, temp.frameHeight);
}

// Corners 0 and 1 take the top edge of the sheet rectangle, 2 and 3 the bottom one, and u grows
// from corner 0 to corner 1. The code that places the corners has to deliver them in this order.
OSTRA_QUAD_INLINE void WriteQuad(ParticleQuadVertex* q, const Vector3f positions[4], const Vector3f normals[4], uint32_t color,
                                 const SheetRect& current, const SheetRect& next, float blend, float theta)
{
    WriteCorner(q[0], positions[0], normals[0], color, current.u0, current.vTop, next.u0, next.vTop, blend, theta);
    WriteCorner(q[1], positions[1], normals[1], color, current.u1, current.vTop, next.u1, next.vTop, blend, theta);
    WriteCorner(q[2], positions[2], normals[2], color, current.u1, current.vBottom, next.u1, next.vBottom, blend, theta);
    WriteCorner(q[3], positions[3], normals[3], color, current.u0, current.vBottom, next.u0, next.vBottom, blend, theta);
}

// Billboards without pivot, a block at a time: the block's corners first, then the vertices.
// Without a sheet the coordinates are constants, which frees the registers the stores need.
template<bool UniformRotation, bool Sheet>
void GenerateBillboardBlocks(ParticleQuadVertex* out, const ParticleSystemTempData& temp, const ParticleSystemParticles& particles,
                             const ParticleSystemParticlesTempData& values, uint32_t count, const FrameMatrix& m, ZRotation rotation)
{
    const float* const px = particles.position.x.data();
    const float* const py = particles.position.y.data();
    const float* const pz = particles.position.z.data();
    const float* const rotations = particles.rotation.z.data();
    const ColorRGBA32* const colors = values.color;
    const Vector3f bias = temp.normalBias;
    const uint32_t mask = Sheet ? temp.UVChannelMask() : 0u;
    const uint32_t tilesX = std::max<uint32_t>(temp.TilesX(), 1u);
    // Reused from block to block, so entries past n hold old values until SinCosBlock and
    // PrepareBillboardBlock clear them.
    BillboardBlock block;
    for (uint32_t first = 0; first < count; first += BillboardBlock::kSize)
    {
        // 130 particles make blocks of 64, 64 and 2.
        const uint32_t n = std::min<uint32_t>(BillboardBlock::kSize, count - first);
        for (uint32_t e = 0; e < n; ++e)
        {
            block.px[e] = px[first + e];
            block.py[e] = py[first + e];
            block.pz[e] = pz[first + e];
            block.sx[e] = values.sizeX[first + e];
            block.sy[e] = values.sizeY[first + e];
            if (UniformRotation)
            {
                block.cs[e] = rotation.c;
                block.sn[e] = rotation.s;
            }
            else
                block.angle[e] = rotations[first + e];
        }
        // Must run before PrepareBillboardBlock, which reads the cosines and sines. With a uniform
        // rotation the loop above has already copied in the one shared pair.
        if (!UniformRotation)
            SinCosBlock(block, n);
        PrepareBillboardBlock(block, n, temp, m);
        // Stops at n and not at the block's size, since the padding entries have no vertices of
        // their own in the output.
        for (uint32_t j = 0; j < n; ++j)
        {
            const uint32_t i = first + j;
            const Vector3f o0(block.o0x[j], block.o0y[j], block.o0z[j]), o1(block.o1x[j], block.o1y[j], block.o1z[j]);
            const Vector3f c(block.cx[j], block.cy[j], block.cz[j]);
            const Vector3f a(block.n0x[j], block.n0y[j], block.n0z[j]), b(block.n1x[j], block.n1y[j], block.n1z[j]);
            const Vector3f positions[4] = {c + o0, c + o1, c - o0, c - o1};
            const Vector3f normals[4] = {bias + a, bias + b, bias - a, bias - b};
            SheetRect current = {0.0f, 1.0f, 0.0f, 1.0f}, next = current;
            float blend = 0.0f;
            if (Sheet)
                SheetFrames(temp, values, mask, tilesX, i, current, next, blend);
            uint32_t color;
            std::memcpy(&color, &colors[i], sizeof(color));
            WriteQuad(out + 4 * (size_t)i, positions, normals, color, current, next, blend, rotations[i]);
        }
    }
}

// One instance a mode, pivot and rotation kind, so that the particle loop tests none of them.
template<QuadKind Kind, bool Pivot, bool UniformRotation, bool Rotation3D = false>
void GenerateQuads(ParticleQuadVertex* out, const ParticleSystemTempData& temp, const ParticleSystemRendererData& settings,
                   const ParticleSystemParticles& particles, const ParticleSystemParticlesTempData& values, uint32_t count)
{
    // The frame turns corner offsets into world directions. Stretched and planar quads build their
    // offsets in view space and so need the camera's matrix, while billboards may be aligned to
    // the world or to the system's rotation instead.
    Matrix4x4f frameSource = temp.cameraToWorld;
    if (Kind == kQuadBillboard)
    {
        if (settings.renderAlignment == kParticleAlignWorld)
            frameSource = Matrix4x4f::identity;
        else if (settings.renderAlignment == kParticleAlignLocal)
            frameSource = temp.rotationMatrix;
    }
    const FrameMatrix m = MakeFrame(frameSource, temp.particleScale);
    const Vector3f pivot = settings.pivot;
    const Vector3f bias = temp.normalBias;
    const float w = temp.normalCornerWeight;
    // Without sheet values the mask has to be 0, or SheetFrames would read a null array.
    const uint32_t mask = values.sheetIndex != nullptr ? temp.UVChannelMask() : 0u;
    const uint32_t tilesX = std::max<uint32_t>(temp.TilesX(), 1u);
    ZRotation rotation;
    // Serves the uniform case, where the first particle's angle holds for all; otherwise the
    // billboard branch sets it again for each particle. With no particles there is no element 0 to
    // read.
    rotation.Set(count != 0 ? particles.rotation.z[0] : 0.0f);

    // The arrays as plain pointers: the corner stores would otherwise reload them every particle.
    const float* const px = particles.position.x.data();
    const float* const py = particles.position.y.data();
    const float* const pz = particles.position.z.data();
    const float* const rotations = particles.rotation.z.data();
    const float* const sizesX = values.sizeX;
    const float* const sizesY = values.sizeY;
    const ColorRGBA32* const colors = values.color;
    const Matrix4x4f model = temp.modelMatrix;
    const Plane depthPlane = temp.depthPlane;
    const Vector2f orthographicLimits = temp.orthographicSizeLimits;
    const Vector2f perspectiveLimits = temp.perspectiveSizeLimits;
    // The block path knows a single z angle and mirrored corners, so a pivot or a 3D rotation goes
    // on to the loop below.
    if (Kind == kQuadBillboard && !Pivot && !Rotation3D)
    {
        if (mask != 0)
            GenerateBillboardBlocks<UniformRotation, true>(out, temp, particles, values, count, m, rotation);
        else
            GenerateBillboardBlocks<UniformRotation, false>(out, temp, particles, values, count, m, rotation);
        return;
    }
    EulerRotation rotation3D;
    if (Rotation3D && count != 0)
        rotation3D.Set(particles.rotation.x[0], particles.rotation.y[0], particles.rotation.z[0]);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vector3f p(px[i], py[i], pz[i]);
        const Vector3f c = model.MultiplyPoint3(p);
        const float d = depthPlane.GetDistanceToPoint(p);
        const float sx = sizesX[i];
        const float sy = sizesY[i];
        const float size = std::max(sx, sy);
        // The larger side is raised to lo and then cut to hi, and both sides are scaled by the one
        // factor k, so the quad keeps its proportions.
        const float lo = orthographicLimits.x + d * perspectiveLimits.x;
        const float hi = orthographicLimits.y + d * perspectiveLimits.y;
        float half = lo < 0.0f ? 0.0f : std::max(size, lo) * 0.5f;
        if (hi >= 0.0f)
            half = std::min(half, hi * 0.5f);
        const float k = size > 0.0f ? half / size : 0.0f;
        const float hx = sx * k;
        const float hy = sy * k;
        const float theta = rotations[i];

        SheetRect current, next;
        float blend;
        SheetFrames(temp, values, mask, tilesX, i, current, next, blend);

        Vector3f positions[4];
        Vector3f normals[4];
        if (Kind == kQuadBillboard)
        {
            if (!UniformRotation && Rotation3D)
                rotation3D.Set(particles.rotation.x[i], particles.rotation.y[i], theta);
            else if (!UniformRotation)
                rotation.Set(theta);
            const auto turn = [&rotation, &rotation3D](const Vector3f& v) {
                return Rotation3D ? rotation3D.Apply(v) : rotation.Apply(v);
            };
            Vector3f o[4];
            if (Pivot)
            {
                // The pivot counts in particle sizes before the limits: x = 0.5 on a size of 2
                // shifts the quad by 1. Its depth part uses the x size. The shift comes before the
                // turn, so the quad rotates about the particle's position and not about its own
                // middle.
                const float px = sx * pivot.x, py = sy * pivot.y, pz = sx * pivot.z;
                o[0] = m.Apply(turn(Vector3f(px - hx, py + hy, pz)));
                o[1] = m.Apply(turn(Vector3f(px + hx, py + hy, pz)));
                o[2] = m.Apply(turn(Vector3f(px + hx, py - hy, pz)));
                o[3] = m.Apply(turn(Vector3f(px - hx, py - hy, pz)));
            }
            else
            {
                // Without a pivot the quad is symmetric about its centre, so turning two corners
                // is enough and the other two are mirrored.
                o[0] = m.Apply(turn(Vector3f(-hx, hy, 0.0f)));
                o[1] = m.Apply(turn(Vector3f(hx, hy, 0.0f)));
                o[2] = -o[0];
                o[3] = -o[1];
            }
            PlaceCorners(c, o, bias, w, positions, normals);
        }
        else if (Kind == kQuadStretched)
        {
            // The streak is worked out in view space: the head is the particle's position, and the
            // tail trails behind it along the velocity relative to the camera.
            Vector3f head = temp.viewMatrix.MultiplyPoint3(c);
            const Vector3f velocity = particles.velocity.Get(i) + particles.animatedVelocity.Get(i);
            // cameraVelocity is in view space here, because PrepareForRenderThreaded has already
            // turned it. Both operands must be in the same space for the difference to mean
            // anything.
            const Vector3f v = temp.viewModel.MultiplyVector3(velocity) - temp.cameraVelocity * settings.cameraVelocityScale;
            const float vv = SqrMagnitude(v);
            // A particle almost at rest gets 0, which drops the length term instead of dividing by
            // a tiny number.
            const float inverseLength = vv > Vector3f::epsilon ? 1.0f / std::sqrt(vv) : 0.0f;
            if (Pivot)
                head = head + v * (inverseLength * sy * pivot.y);
            // The streak is speed * velocityScale + lengthScale * sy long. Speed 4, velocityScale
            // 0.5, lengthScale 2 and sy 1 give v * (0.5 + 0.25 * 2), a length of 4.
            const Vector3f stretch = v * (settings.velocityScale + inverseLength * settings.lengthScale * sy);
            Vector3f tail = head - stretch;
            // The product is perpendicular to the plane through the eye, the tail and the head, so
            // its x and y point across the streak on screen. When the streak points straight at
            // the eye it is 0, and the quad then has no width.
            const Vector3f across = Cross(tail, head);
            const float al = std::sqrt(across.x * across.x + across.y * across.y);
            const Vector3f w2 = al > 0.0f ? Vector3f(across.x / al * hx, across.y / al * hx, 0.0f) : Vector3f::zero;
            if (Pivot)
            {
                head = head + w2 * (sx * pivot.x);
                tail = tail + w2 * (sx * pivot.x);
            }
            // Without a pivot the head has not moved, so the known centre serves and needs no trip
            // back through the inverse view.
            const Vector3f headWorld = Pivot ? temp.cameraToWorld.MultiplyPoint3(head) : c;
            const Vector3f tailWorld = temp.cameraToWorld.MultiplyPoint3(tail);
            const Vector3f o = m.Apply(w2);
            // The head has corners 0 and 3 and the tail corners 1 and 2, so the texture's u runs
            // from head to tail.
            positions[0] = headWorld + o;
            positions[1] = tailWorld + o;
            positions[2] = tailWorld - o;
            positions[3] = headWorld - o;
            const Vector3f n = Normalized(o) * w;
            normals[0] = normals[1] = bias + n;
            normals[2] = normals[3] = bias - n;
        }
        else
        {
            // Both axes are in view space; m.Apply takes the finished offsets back to the world.
            const Vector3f& axisA = temp.quadAxisA;
            const Vector3f& axisB = temp.quadAxisB;
            Vector3f o[4];
            if (Pivot)
            {
                // The corners in the plane of the two axes, turned by the z rotation; with a zero pivot
                // they are the corners of the rule without pivot.
                const float px = sx * pivot.x, py = sy * pivot.y, pz = sx * pivot.z;
                const float ex = hx * kHalfSqrt2, ey = hy * kHalfSqrt2;
                const float cs = std::cos(theta), sn = std::sin(theta);
                // The same corner order as in the other modes. For horizontal quads axisA comes
                // from minus x, and negating the x coordinate below makes up for it.
                const float cx[4] = {px - ex, px + ex, px + ex, px - ex};
                const float cy[4] = {py + ey, py + ey, py - ey, py - ey};
                for (int v = 0; v < 4; ++v)
                {
                    const float a = -cx[v], b = cy[v];
                    const Vector3f plane = axisA * (a * cs - b * sn) + axisB * (a * sn + b * cs) + Vector3f(0.0f, 0.0f, pz);
                    o[v] = m.Apply(plane);
                }
            }
            else
            {
                // Adding 45 degrees puts corner 0 halfway between the axes. At theta 0 and hx 1
                // both factors are 0.7071, so corner 0 is 0.7071 * (axisA + axisB). The quad is a
                // square made from hx alone; separate x and y sizes need the pivot branch.
                const float t = theta + 0.7853981f;
                const float hc = hx * std::cos(t), hs = hx * std::sin(t);
                o[0] = m.Apply(axisA * hc + axisB * hs);
                o[1] = m.Apply(axisB * hc - axisA * hs);
                o[2] = -o[0];
                o[3] = -o[1];
            }
            PlaceCorners(c, o, bias, w, positions, normals);
        }

        uint32_t color;
        std::memcpy(&color, &colors[i], sizeof(color));
        WriteQuad(out + 4 * (size_t)i, positions, normals, color, current, next, blend, theta);
    }
}

// Null when the renderer has no GameObject or that object has no particle system; ScheduleJobs
// counts either as zero particles.
ParticleSystem* RendererSystem(BaseRenderer& renderer)
{
    GameObject* go = static_cast<ParticleSystemRenderer&>(renderer).GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

// The job is constructed in aligned temporary job memory. RenderJob destroys it and frees it with
// the same label, so a job made here has to be scheduled or its memory is never returned.
ParticleSystemGeometryJob* NewJob(uint32_t count, bool withSheet, bool with3DSize)
{
    void* memory = OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleSystemGeometryJob), 16);
    return new (memory) ParticleSystemGeometryJob(count, withSheet, with3DSize);
}

GeometryJobInstruction MakeInstruction(UniqueSmallID fence, ParticleSystemGeometryJob& job, uint32_t stride, uint32_t vertices,
                                       uint32_t indices)
{
    GeometryJobInstruction in = GeometryJobInstruction();
    in.fence = fence;
    // RenderJob casts this pointer back to the job, so data has to stay the first member of
    // ParticleSystemGeometryJob.
    in.data = &job.data;
    in.vertexStride = stride;
    in.vertexCount = vertices;
    in.indexCount = indices;
    return in;
}
} // namespace

// Packs x into bits 0 to 13 and y into bits 14 to 27 and keeps the UV channel mask in the top
// four: 4 x 2 becomes 4 + 2 * 16384 = 32772. Clamping as int turns zero and negative counts into 1
// before the cast to unsigned.
void ParticleSystemTempData::SetTiles(int tilesX, int tilesY)
{
    const uint32_t x = (uint32_t)std::min(std::max(tilesX, 1), (int)kParticleMaxSheetTiles);
    const uint32_t y = (uint32_t)std::min(std::max(tilesY, 1), (int)kParticleMaxSheetTiles);
    tiles = (tiles & 0xF0000000u) | x | (y << 14);
}

ParticleSystemParticlesTempData::ParticleSystemParticlesTempData(uint32_t count, bool withSheet, bool with3DSize)
    : color(nullptr), sizeX(nullptr), sizeY(nullptr), sizeZ(nullptr), sheetIndex(nullptr), particleCount(count), m_Block(nullptr)
{
    // Zero particles, as in the index job, leave the pointers null and allocate nothing.
    if (count == 0)
        return;
    // One block holds the colours, then the sizes, then the sheet index. Five particles with 3D
    // sizes and a sheet round up to n = 8 and take 8 * 4 + 8 * 4 * 4 = 160 bytes.
    const size_t n = RoundUp4(count);
    const size_t floatArrays = 1 + (with3DSize ? 2 : 0) + (withSheet ? 1 : 0);
    m_Block = OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, n * sizeof(ColorRGBA32) + n * sizeof(float) * floatArrays, 16);
    color = static_cast<ColorRGBA32*>(m_Block);
    float* next = reinterpret_cast<float*>(color + n);
    sizeX = next;
    next += n;
    // With a single size the three pointers share one array, so readers need not ask which case
    // they have, and a write through one of them changes all three.
    sizeY = sizeZ = sizeX;
    if (with3DSize)
    {
        sizeY = next;
        sizeZ = next + n;
        next += 2 * n;
    }
    if (withSheet)
        sheetIndex = next;
}

ParticleSystemParticlesTempData::~ParticleSystemParticlesTempData()
{
    if (m_Block != nullptr)
        free_alloc_internal(m_Block, kMemTempJobAlloc);
}

ParticleSystemGeometryJob::ParticleSystemGeometryJob(uint32_t count, bool withSheet, bool with3DSize)
    : particlesTempData(count, withSheet, with3DSize), particles(nullptr), ownerLabel(kMemParticles)
{
    std::memset(&data, 0, sizeof(data));
    std::memset(&modules, 0, sizeof(modules));
    std::memset(&rendererData, 0, sizeof(rendererData));
    std::memset(&meshData, 0, sizeof(meshData));
    // Cleared first because SetTiles keeps the top four bits of the old value. The matrices and
    // limits of tempData stay unset until the two preparation steps fill them.
    tempData.tiles = 0;
    tempData.SetTiles(1, 1);
    tempData.uniformRotation = false;
    tempData.uses3DRotation = false;
    tempData.moveWithTransform = false;
}

// An infinite limit times a depth of 0 would make the size clamp work with NaN. A limit that is
// not finite therefore becomes the largest float for x and the smallest normal float for y.
void MakeMinMaxPlaneValuesFinite(Vector2f& limits)
{
    if (!std::isfinite(limits.x))
        limits.x = 3.4028235e38f;
    if (!std::isfinite(limits.y))
        limits.y = 1.1754944e-38f;
}

// Multiplies the first three columns, so the scale acts before the matrix does; the translation
// column stays as it is.
void ScaleMatrix(Matrix4x4f& matrix, const Vector3f& scale)
{
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            matrix[c * 4 + r] *= s[c];
}

// Six indices draw one quad of four vertices, so 12 indices cover 8 vertices.
void WriteParticleQuadIndices(uint16_t* indices, uint32_t indexCount)
{
    TranslateQuadIndexBufferToTriangleList(indices, nullptr, 4 * (indexCount / 6));
}

void GenerateParticleQuads(ParticleQuadVertex* vertices, const ParticleSystemTempData& temp,
                           const ParticleSystemRendererData& settings, const ParticleSystemParticles& particles,
                           const ParticleSystemParticlesTempData& values, uint32_t count, bool uses3DSize)
{
    // 3D sizes force the pivot variant even with a zero pivot, because the planar branch without
    // one takes its shape from the x size alone.
    const bool pivot = SqrMagnitude(settings.pivot) > Vector2f::epsilon || uses3DSize;
    // 3D rotations only where the storage keeps them (the flag is set with the arrays).
    const bool rotation3D = temp.uses3DRotation && particles.uses3DRotation;
    switch (settings.renderMode)
    {
    case kParticleRenderBillboard:
        if (rotation3D && pivot)
            temp.uniformRotation ? GenerateQuads<kQuadBillboard, true, true, true>(vertices, temp, settings, particles, values, count)
                                 : GenerateQuads<kQuadBillboard, true, false, true>(vertices, temp, settings, particles, values, count);
        else if (rotation3D)
            temp.uniformRotation ? GenerateQuads<kQuadBillboard, false, true, true>(vertices, temp, settings, particles, values, count)
                                 : GenerateQuads<kQuadBillboard, false, false, true>(vertices, temp, settings, particles, values, count);
        else if (pivot)
            temp.uniformRotation ? GenerateQuads<kQuadBillboard, true, true>(vertices, temp, settings, particles, values, count)
                                 : GenerateQuads<kQuadBillboard, true, false>(vertices, temp, settings, particles, values, count);
        else
            temp.uniformRotation ? GenerateQuads<kQuadBillboard, false, true>(vertices, temp, settings, particles, values, count)
                                 : GenerateQuads<kQuadBillboard, false, false>(vertices, temp, settings, particles, values, count);
        break;
    case kParticleRenderStretched:
        // Stretched and planar quads do not use the shared rotation, so one instance with the
        // uniform flag off serves them whatever tempData says.
        pivot ? GenerateQuads<kQuadStretched, true, false>(vertices, temp, settings, particles, values, count)
              : GenerateQuads<kQuadStretched, false, false>(vertices, temp, settings, particles, values, count);
        break;
    case kParticleRenderHorizontal:
    case kParticleRenderVertical:
        pivot ? GenerateQuads<kQuadPlanar, true, false>(vertices, temp, settings, particles, values, count)
              : GenerateQuads<kQuadPlanar, false, false>(vertices, temp, settings, particles, values, count);
        break;
    default:
        break;
    }
}

// Copies what scheduling needs, so the ScheduleJobs overload that takes this view works without a
// Camera object.
ParticleSystemCameraView ParticleSystemCameraView::FromCamera(const Camera& camera)
{
    ParticleSystemCameraView view;
    view.worldToCamera = camera.GetWorldToCameraMatrix();
    view.worldToClip = camera.GetWorldToClipMatrix();
    view.velocity = camera.GetVelocity();
    view.cullingMask = camera.GetCullingMask();
    view.farPlaneLength = camera.CalculateFarPlaneWorldSpaceLength();
    view.farClip = camera.GetFar();
    view.orthographic = camera.GetOrthographic();
    return view;
}

// Runs during scheduling and copies what the job needs from the transform, the camera and the UV
// module into tempData. PrepareForRenderThreaded derives the remaining fields from it inside the
// job.
void ParticleSystemRenderer::PrepareForRender(ParticleSystem& system, const ParticleSystemCameraView& camera, const Matrix4x4f& viewMatrix,
                                              float farPlaneLength, const ParticleSystemParticles& particles,
                                              ParticleSystemTempData& tempData) const
{
    Matrix4x4f localToWorld;
    Vector3f particleScale;
    system.GetRenderMatrices(localToWorld, particleScale);
    // Particles kept in local space need the system's transform to reach the world; the others are
    // there already and take the identity.
    if (system.GetReadOnlyState().useLocalSpace)
        tempData.modelMatrix = localToWorld;
    else
        tempData.modelMatrix.SetIdentity();
    GameObject* go = system.GetGameObjectPtr();
    if (Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr)
        tempData.rotationMatrix.SetTR(Vector3f::zero, transform->GetRotation());
    else
        tempData.rotationMatrix.SetIdentity();
    // The third row of view times model gives a particle's view z directly from its stored
    // position. The size limits below rely on it being negative in front of the camera.
    const Matrix4x4f depth = camera.worldToCamera * tempData.modelMatrix;
    tempData.depthPlane = Plane(depth[2], depth[6], depth[10], depth[14]);
    tempData.uses3DRotation = particles.uses3DRotation;
    tempData.perspectiveSizeLimits = Vector2f(0.0f, 0.0f);
    tempData.orthographicSizeLimits = Vector2f(0.0f, 0.0f);
    if (camera.orthographic)
    {
        // The limits are fractions of the far plane's length, and an orthographic view is equally
        // large at any depth, so no depth factor is needed.
        tempData.orthographicSizeLimits = Vector2f(m_Data.minParticleSize * farPlaneLength, m_Data.maxParticleSize * farPlaneLength);
        MakeMinMaxPlaneValuesFinite(tempData.orthographicSizeLimits);
    }
    else
    {
        // The minus sign cancels the negative view z. A far plane length of 100, a far distance of
        // 1000 and a maximum of 0.5 give the factor -0.05, so at z = -10 the upper limit is 0.5.
        const float far = camera.farClip;
        tempData.perspectiveSizeLimits =
            Vector2f(-farPlaneLength * m_Data.minParticleSize / far, -farPlaneLength * m_Data.maxParticleSize / far);
        MakeMinMaxPlaneValuesFinite(tempData.perspectiveSizeLimits);
    }
    tempData.viewMatrix = viewMatrix;
    tempData.cameraVelocity = camera.velocity;
    tempData.particleScale = particleScale;
    const UVModule& uv = system.GetUVModule();
    if (uv.GetEnabled())
        tempData.SetTiles(uv.tilesX, uv.tilesY);
    else
        tempData.SetTiles(1, 1);
}

// The order of steps matters: viewModel feeds the sort, and the sort must be finished before
// UpdateModulesNonIncremental, since colours, sizes and sheet values are stored by particle index
// and would otherwise belong to other particles.
void ParticleSystemRenderer::PrepareForRenderThreaded(const ParticleSystemNonIncrementalModules& modules,
                                                      ParticleSystemParticlesTempData& particlesTempData,
                                                      ParticleSystemParticles& particles, ParticleSystemTempData& tempData,
                                                      const ParticleSystemRendererData& rendererData)
{
    tempData.viewModel = tempData.viewMatrix * tempData.modelMatrix;
    // A view that cannot be inverted falls back to the identity, so the steps below work with
    // defined values.
    if (!InvertMatrix4x4_Full(tempData.viewMatrix.GetPtr(), tempData.cameraToWorld.GetPtr()))
        tempData.cameraToWorld.SetIdentity();
    // Replaces the world-space velocity by its view-space form. A second run on the same tempData
    // would turn it twice.
    tempData.cameraVelocity = tempData.viewMatrix.MultiplyVector3(tempData.cameraVelocity);
    if (rendererData.sortMode != kParticleSortNone)
    {
        Matrix4x4f inverseViewModel;
        if (!InvertMatrix4x4_Full(tempData.viewModel.GetPtr(), inverseViewModel.GetPtr()))
            inverseViewModel.SetIdentity();
        Sort(tempData.viewModel, inverseViewModel, particles, rendererData.sortMode);
    }
    ParticleSystem::UpdateModulesNonIncremental(modules, particles, particlesTempData);

    const float tilesX = (float)tempData.TilesX();
    const float tilesY = (float)tempData.TilesY();
    tempData.frameCount = tilesX * tilesY;
    tempData.frameWidth = 1.0f / tilesX;
    tempData.frameHeight = 1.0f / tilesY;

    // World axes of a horizontal quad. A vertical one replaces them by world up and a direction
    // across it.
    Vector3f a(-1.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 1.0f);
    if (rendererData.renderMode == kParticleRenderVertical)
    {
        b = Vector3f(0.0f, 1.0f, 0.0f);
        const Vector3f cross = Cross(b, tempData.viewMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f)));
        // When the two directions are parallel the product is too short to normalise; a zero axis
        // then flattens the quad instead of filling its corners with NaN.
        a = Magnitude(cross) > Vector3f::epsilon ? Normalize(cross) : Vector3f::zero;
    }
    // Kept in view space because GenerateQuads takes planar offsets back to the world through the
    // camera's frame.
    tempData.quadAxisA = tempData.viewMatrix.MultiplyVector3(a);
    tempData.quadAxisB = tempData.viewMatrix.MultiplyVector3(b);

    uint32_t mask = 0;
    // Without sheet values the mask stays 0, so the quad code does not touch the null array. Four
    // bits are all that the packed field has room for.
    if (particlesTempData.sheetIndex != nullptr && modules.uv != nullptr)
        mask = (uint32_t)modules.uv->uvChannelMask & 0xFu;
    tempData.tiles = (tempData.tiles & 0x0FFFFFFFu) | (mask << 28);

    // At normalDirection 1 the angle is 90 degrees: the bias is the full axis and the corner
    // weight about 0, so the four normals agree. At 0 the bias vanishes and each normal follows
    // its corner's direction.
    const float angle = rendererData.normalDirection * 90.0f * kDegToRad;
    Vector3f axis(0.0f, 0.0f, 1.0f);
    if (rendererData.renderMode == kParticleRenderHorizontal || rendererData.renderMode == kParticleRenderVertical)
    {
        const Vector3f cross = Cross(Normalized(tempData.quadAxisA), tempData.quadAxisB);
        axis = Magnitude(cross) > Vector3f::epsilon ? tempData.viewMatrix.MultiplyVector3(cross) : Vector3f::zero;
    }
    tempData.normalBias = tempData.cameraToWorld.MultiplyVector3(axis) * std::sin(angle);
    tempData.normalCornerWeight = std::cos(angle) * (rendererData.renderMode == kParticleRenderBillboard ? kHalfSqrt2 : 1.0f);

    // Decides whether one rotation can serve all particles. An enabled rotation module or a start
    // rotation that is not constant rules it out without looking at the particles; otherwise the
    // stored angles are compared, as constant settings alone do not prove them equal.
    bool uniform = true;
    if ((modules.rotation != nullptr && modules.rotation->GetEnabled()) ||
        (modules.rotationBySpeed != nullptr && modules.rotationBySpeed->GetEnabled()))
        uniform = false;
    else if (modules.initial != nullptr && modules.initial->GetEnabled() &&
             (modules.initial->GetRotationCurve().GetMinMaxState() != kMMCScalar ||
              (modules.initial->GetRotation3D() && (modules.initial->GetRotationXCurve().GetMinMaxState() != kMMCScalar ||
                                                    modules.initial->GetRotationYCurve().GetMinMaxState() != kMMCScalar))))
        uniform = false;
    else
    {
        const size_t n = particles.array_size();
        // Starts at 1 and compares with the first particle, so a system with one particle or none
        // counts as uniform. A NaN angle is unequal to itself and gives false.
        for (size_t i = 1; i < n && uniform; ++i)
            uniform = particles.rotation.z[i] == particles.rotation.z[0];
        if (particles.uses3DRotation)
            for (size_t i = 1; i < n && uniform; ++i)
                uniform = particles.rotation.x[i] == particles.rotation.x[0] && particles.rotation.y[i] == particles.rotation.y[0];
    }
    tempData.uniformRotation = uniform;
}

void ParticleSystemGeometryJob::ScheduleJobs(BaseRenderer* const* renderers, int count, Camera& camera, const Matrix4x4f& viewMatrix)
{
    ScheduleJobs(renderers, count, ParticleSystemCameraView::FromCamera(camera), viewMatrix);
}

// Quads and meshes are gathered in separate lists because they go to the device in separate calls,
// each with its own fence, offsets and chunk handle. Both loops over the targets run after their
// call, when the handle is known.
void ParticleSystemGeometryJob::ScheduleJobs(BaseRenderer* const* renderers, int count, const ParticleSystemCameraView& camera,
                                             const Matrix4x4f& viewMatrix)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    dynamic_array<GeometryJobInstruction> instructions(kMemTempAlloc);
    dynamic_array<DynamicVBOChunkHandle*> targets(kMemTempAlloc);
    dynamic_array<GeometryJobInstruction> meshInstructions(kMemTempAlloc);
    dynamic_array<DynamicVBOChunkHandle*> meshTargets(kMemTempAlloc);
    // One more than the renderers, for the index job that may be added at the end.
    instructions.reserve((size_t)count + 1);
    targets.reserve((size_t)count);
    const UniqueSmallID fence = device.GetGeometryJobFenceGenerator().CreateID();
    const UniqueSmallID meshFence = device.GetGeometryJobFenceGenerator().CreateID();
    const Matrix4x4f& worldToClip = camera.worldToClip;
    const uint32_t cullingMask = camera.cullingMask;
    const float farPlaneLength = camera.farPlaneLength;
    uint32_t runningOffset = 0;
    uint32_t meshVertexOffset = 0, meshIndexOffset = 0;
    uint32_t largest = 0;
    for (int r = 0; r < count; ++r)
    {
        if (renderers[r] == nullptr || renderers[r]->GetRendererType() != kRendererTypeParticleSystem)
            continue;
        ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(*renderers[r]);
        ParticleSystemRendererGeometry& geometry = renderer.GetGeometry();
        // Another camera of this frame with the same view already built it.
        if (vbo.IsHandleValid(geometry.geometryChunk) && geometry.cullingMask == cullingMask &&
            std::memcmp(geometry.viewMatrix.GetPtr(), viewMatrix.GetPtr(), sizeof(float) * 16) == 0 &&
            std::memcmp(geometry.worldToClipMatrix.GetPtr(), worldToClip.GetPtr(), sizeof(float) * 16) == 0)
            continue;
        ParticleSystem* system = RendererSystem(renderer);
        const uint32_t n = system != nullptr ? (uint32_t)system->GetParticles().array_size() : 0u;
        // Recorded before the early exits below, so an empty system shows a count of 0 and not one
        // from an earlier build. The view, clip matrix and mask are what the comparison above
        // checks next time.
        geometry.particleCount = n;
        geometry.viewMatrix = viewMatrix;
        geometry.worldToClipMatrix = worldToClip;
        geometry.cullingMask = cullingMask;
        const ParticleSystemRendererData& settings = renderer.GetData();
        const bool meshMode = settings.renderMode == kParticleRenderMesh;
        // An unknown stored mode has nothing to write its vertices; mesh mode needs a first mesh with vertices.
        if (settings.renderMode > kParticleRenderMesh ||
            (meshMode && (settings.cachedMeshes[0] == nullptr || settings.cachedMeshes[0]->GetVertexCount() == 0)))
        {
            // Zero counts leave the renderer with nothing to draw, whatever an earlier build had
            // stored.
            geometry.meshData.meshCount = 0;
            geometry.meshData.subDrawCount = 0;
            geometry.particleCount = 0;
            continue;
        }
        if (n == 0)
            continue;
        ParticleSystemParticles& particles = system->GetParticles();
        ParticleSystemGeometryJob* job = NewJob(n, system->GetUVModule().GetEnabled(), particles.uses3DSize);
        // The job's own reference, taken before scheduling: the particles have to outlive the
        // system's hold on them until RenderJob releases it.
        particles.AddRef();
        job->particles = &particles;
        job->modules = system->GetNonIncrementalModules();
        job->ownerLabel = system->GetMemoryLabel();
        renderer.PrepareForRender(*system, camera, viewMatrix, farPlaneLength, particles, job->tempData);
        // A copy, so the job does not read the renderer's settings while they may be changing.
        job->rendererData = settings;
        job->tempData.moveWithTransform = system->GetReadOnlyState().useLocalSpace;
        geometry.modelMatrix = job->tempData.modelMatrix;
        if (meshMode)
        {
            renderer.PrepareForMeshRender(job->meshData, particles);
            const uint32_t stride = std::max<uint32_t>(job->meshData.vertexStride, 1u);
            const uint32_t vertices = job->meshData.VertexEnd(), indices = job->meshData.IndexEnd();
            // Rounded up to a multiple of the stride, since systems with different strides share
            // the buffer: offset 100 with stride 48 becomes 147 / 48 * 48 = 144, a whole number of
            // vertices.
            meshVertexOffset = (meshVertexOffset + stride - 1) / stride * stride;
            meshInstructions.push_back(MakeInstruction(meshFence, *job, stride, vertices, indices));
            geometry.vertexOffset = meshVertexOffset;
            geometry.indexOffset = meshIndexOffset;
            geometry.meshData = job->meshData;
            meshVertexOffset += stride * vertices;
            // Indices are 16 bits wide, two bytes apiece.
            meshIndexOffset += 2 * indices;
            meshTargets.push_back(&geometry.geometryChunk);
            continue;
        }
        geometry.meshData.meshCount = 0;
        geometry.meshData.subDrawCount = 0;
        instructions.push_back(MakeInstruction(fence, *job, kParticleQuadVertexStride, 4 * n, 0));
        geometry.vertexOffset = runningOffset;
        geometry.indexOffset = 0;
        // A byte offset that advances in the order of the instructions, four vertices a particle,
        // so it has to be updated together with the push above.
        runningOffset += 4 * kParticleQuadVertexStride * n;
        largest = std::max(largest, n);
        targets.push_back(&geometry.geometryChunk);
    }
    if (!meshInstructions.empty())
    {
        DynamicVBOChunkHandle handle;
        device.ScheduleDynamicVBOGeometryJobsInternal(&ParticleSystemGeometryJob::RenderJob, meshInstructions.data(),
                                                      (unsigned)meshInstructions.size(), kPrimitiveTriangles, &handle);
        for (DynamicVBOChunkHandle* target : meshTargets)
            *target = handle;
    }
    // Put even when no mesh job was scheduled, since the ID was created before that was known.
    device.PutGeometryJobFence(meshFence);
    if (!instructions.empty())
    {
        const bool nativeQuads = GetGraphicsCaps().hasNativeQuads;
        if (!nativeQuads)
        {
            // The systems' quads share one index pattern, written by a job without particles.
            // Systems of 100 and 300 particles need 6 * 300 = 1800 indices, unless the limit per
            // draw is lower. Added last and without vertices, the job does not shift the offsets
            // already handed out.
            ParticleSystemGeometryJob* indexJob = NewJob(0, false, false);
            instructions.push_back(
                MakeInstruction(fence, *indexJob, 1, 0, 6 * std::min<uint32_t>(largest, kParticleMaxQuadsPerDraw)));
        }
        DynamicVBOChunkHandle handle;
        device.ScheduleDynamicVBOGeometryJobsInternal(&ParticleSystemGeometryJob::RenderJob, instructions.data(),
                                                      (unsigned)instructions.size(),
                                                      nativeQuads ? kPrimitiveQuads : kPrimitiveTriangles, &handle);
        for (DynamicVBOChunkHandle* target : targets)
            *target = handle;
    }
    device.PutGeometryJobFence(fence);
    if (!instructions.empty() || !meshInstructions.empty())
        ParticleSystem::OnGeometryJobsScheduled(device.InsertCPUFence());
}

// Ends by destroying and freeing the job on every path, also when a buffer pointer is null and
// nothing can be written.
void ParticleSystemGeometryJob::RenderJob(GeometryJobData* data)
{
    ParticleSystemGeometryJob* job = reinterpret_cast<ParticleSystemGeometryJob*>(data);
    // A job without particles is the index job that ScheduleJobs adds.
    if (job->particles == nullptr)
    {
        if (data->indexData != nullptr)
            WriteParticleQuadIndices(static_cast<uint16_t*>(data->indexData), data->indexAmount);
    }
    else if (data->vertexData != nullptr)
    {
        ParticleSystemParticles& particles = *job->particles;
        // Fills the value arrays and the remaining tempData fields that both generators read, so
        // it has to come before either of them.
        ParticleSystemRenderer::PrepareForRenderThreaded(job->modules, job->particlesTempData, particles, job->tempData,
                                                         job->rendererData);
        // Never more than the chunk's range or the values made for it.
        const uint32_t count = std::min(std::min((uint32_t)particles.array_size(), job->particlesTempData.particleCount),
                                        data->vertexAmount / 4);
        // The constructor zeroes meshCount and only mesh mode fills it in, so 0 means quads.
        if (job->meshData.meshCount == 0)
            GenerateParticleQuads(static_cast<ParticleQuadVertex*>(data->vertexData), job->tempData, job->rendererData, particles,
                                  job->particlesTempData, count, job->particlesTempData.Has3DSize());
        else if (data->indexData != nullptr)
            GenerateParticleMeshes(static_cast<uint8_t*>(data->vertexData), data->vertexAmount, static_cast<uint16_t*>(data->indexData),
                                   data->indexAmount, job->tempData, job->meshData, job->rendererData, particles,
                                   job->particlesTempData, std::min((uint32_t)particles.array_size(), job->particlesTempData.particleCount));
    }
    ReleaseParticleMeshData(job->meshData);
    // When Release returns true the job held the last reference, and the particles and the
    // modules' data are left to it to delete. Otherwise their other holder keeps them.
    if (job->particles != nullptr && job->particles->Release())
        ParticleSystem::DeleteOrphanedRenderData(job->modules, job->particles, job->ownerLabel);
    // An object built by placement new needs its destructor called by hand. This frees the value
    // arrays and must come before the job's own memory goes.
    job->~ParticleSystemGeometryJob();
    free_alloc_internal(job, kMemTempJobAlloc);
}
