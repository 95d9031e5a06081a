#include "Runtime/Sprites/Lines/LineBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Meshes/VertexKernels/VectorMath.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the strip builder packs colours as little-endian words"
#endif

LineParameters::LineParameters()
    : destination(nullptr), bounds(nullptr), startColor(0, 0, 0, 0), endColor(0, 0, 0, 0), startWidth(1.0f), endWidth(1.0f),
      useColorTable(false)
{
    for (ColorRGBA32& c : colorTable)
        c = ColorRGBA32(0, 0, 0, 0);
    viewMatrix.SetIdentity();
    inverseViewMatrix.SetIdentity();
}

ColorRGBA32 LineColorTableAt(const ColorRGBA32 (&table)[5], float t)
{
    // Outside [0, 1] (or NaN) the ends hold: the table has no entry past them.
    const float clamped = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    const uint32_t fixed = (uint32_t)(clamped * 262143.0f);
    const uint32_t k = fixed >> 16;
    const uint32_t f = (fixed >> 8) & 255u;
    const uint32_t a = table[k].GetPacked();
    const uint32_t b = table[k < 4 ? k + 1 : 4].GetPacked();
    const uint32_t kRB = 0x00FF00FFu, kGA = 0xFF00FF00u;
    const uint32_t low = ((a & kRB) + ((((b & kRB) - (a & kRB)) * f) >> 8)) & kRB;
    const uint32_t high = ((a & kGA) + (((b >> 8) & kRB) - ((a & kGA) >> 8)) * f) & kGA;
    return ColorRGBA32::FromPacked(low | high);
}

// The strip is built in blocks of points: first the block's world and camera-space positions as
// arrays of x, y and z (each point's camera position also comes from its successor), then the
// vertices four points at a time from those arrays, every value computed as the point-by-point
// loop computes it (same operations in the same order, so the same bits), with no branch per point.
namespace
{
using VectorMath::float4;
using VectorMath::int4;
using VectorMath::Splat;
typedef uint32_t uint4 __attribute__((vector_size(16)));

const int kBlock = 256;

struct Setup
{
    float view[16];
    Vector3f right, up;
    const ColorRGBA32 (*table)[5]; // null: start to end colour
    uint32_t packedTable[5];
    float start[4], delta[4];
    float startWidth, widthDelta;
    float step;
};

// The block's points and their successor: camera-space c[0 .. n], world w[0 .. n], and the
// points' side offsets o[0 .. n - 1].
struct Block
{
    float cx[kBlock + 1], cy[kBlock + 1], cz[kBlock + 1];
    float wx[kBlock + 1], wy[kBlock + 1], wz[kBlock + 1];
    float ox[kBlock], oy[kBlock], oz[kBlock];
    uint32_t rgba[kBlock];
};

inline void Grow(float4& lo, float4& hi, float4 p)
{
    // As the box's Encapsulate: lo < p ? lo : p, hi > p ? hi : p (the fourth lane is not used).
    lo = VectorMath::SelectLess(lo, p);
    hi = VectorMath::SelectGreater(hi, p);
}

inline float4 Load3(const Vector3f& p)
{
    return float4{p.x, p.y, p.z, 0.0f};
}

// Fills the block from points[0 .. n] and grows the box by points[0 .. n - 1] in order.
void FillBlock(const Setup& s, const Vector3f* points, int n, Block& b, float4& boxMin, float4& boxMax)
{
    // In registers while the block is read: through the references every step waited on a store.
    float4 lo = boxMin, hi = boxMax;
    const float* m = s.view;
    const float4 m0 = Splat(m[0]), m1 = Splat(m[1]), m2 = Splat(m[2]), m4 = Splat(m[4]), m5 = Splat(m[5]), m6 = Splat(m[6]);
    const float4 m8 = Splat(m[8]), m9 = Splat(m[9]), m10 = Splat(m[10]), m12 = Splat(m[12]), m13 = Splat(m[13]), m14 = Splat(m[14]);
    int j = 0;
    // Four points read as four vectors (each with the next point's x in its last lane: never past
    // point n, which the loop does not reach), turned into x, y and z vectors.
    for (; j + 4 <= n; j += 4)
    {
        float4 x = VectorMath::Load4(&points[j].x), y = VectorMath::Load4(&points[j + 1].x);
        float4 z = VectorMath::Load4(&points[j + 2].x), w = VectorMath::Load4(&points[j + 3].x);
        Grow(lo, hi, x);
        Grow(lo, hi, y);
        Grow(lo, hi, z);
        Grow(lo, hi, w);
        VectorMath::Transpose(x, y, z, w);
        VectorMath::Store4(b.wx + j, x);
        VectorMath::Store4(b.wy + j, y);
        VectorMath::Store4(b.wz + j, z);
        // As the matrix's point product, term by term in the same order.
        VectorMath::Store4(b.cx + j, m0 * x + m4 * y + m8 * z + m12);
        VectorMath::Store4(b.cy + j, m1 * x + m5 * y + m9 * z + m13);
        VectorMath::Store4(b.cz + j, m2 * x + m6 * y + m10 * z + m14);
    }
    for (; j <= n; ++j)
    {
        const Vector3f& p = points[j];
        if (j < n)
            Grow(lo, hi, Load3(p));
        b.wx[j] = p.x;
        b.wy[j] = p.y;
        b.wz[j] = p.z;
        b.cx[j] = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        b.cy[j] = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        b.cz[j] = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    }
    boxMin = lo;
    boxMax = hi;
}

// One point's two vertices, p and direction in camera space (the successor's difference or, for the
// last point, the predecessor's).
void WritePoint(const Setup& s, const Vector3f& world, const Vector3f& p, const Vector3f& direction, float t, LineVertex* out)
{
    const float halfWidth = (s.startWidth + t * s.widthDelta) * 0.5f;
    const float sx = p.y * direction.z - p.z * direction.y;
    const float sy = p.z * direction.x - p.x * direction.z;
    const float length2 = sx * sx + sy * sy;
    Vector3f offset(0, 0, 0);
    if (length2 != 0.0f)
    {
        const float scale = halfWidth / std::sqrt(length2);
        offset = s.right * (sx * scale) + s.up * (sy * scale);
    }
    ColorRGBA32 color;
    if (s.table != nullptr)
        color = LineColorTableAt(*s.table, t);
    else
        for (int c = 0; c < 4; ++c)
            color[c] = NormalizedToByte(s.start[c] + t * s.delta[c]);
    out[0].position = world - offset;
    out[0].color = color;
    out[0].uv = Vector2f(t, 1.0f);
    out[1].position = world + offset;
    out[1].color = color;
    out[1].uv = Vector2f(t, 0.0f);
}

inline uint4 ChannelBytes(float4 x)
{
    return (uint4)VectorMath::NormalizedToBytes4(x);
}

// LineColorTableAt in four lanes (the same integer steps, so the same bytes): only the two table
// entries each lane blends are read lane by lane.
inline uint4 ColorTableAt4(const uint32_t* table, float4 t)
{
    const float4 clamped = VectorMath::SelectLess(VectorMath::SelectGreater(t, Splat(0.0f)), Splat(1.0f));
    const uint4 fixed = (uint4)__builtin_convertvector(clamped * Splat(262143.0f), int4);
    const uint4 k = fixed >> 16;
    const uint4 f = (fixed >> 8) & 255u;
    // The fixed value stays below 4 << 16, so k + 1 is an entry of the table.
    const uint4 a = uint4{table[k[0]], table[k[1]], table[k[2]], table[k[3]]};
    const uint4 b = uint4{table[k[0] + 1], table[k[1] + 1], table[k[2] + 1], table[k[3] + 1]};
    const uint32_t kRB = 0x00FF00FFu, kGA = 0xFF00FF00u;
    const uint4 low = ((a & kRB) + ((((b & kRB) - (a & kRB)) * f) >> 8)) & kRB;
    const uint4 high = ((a & kGA) + (((b >> 8) & kRB) - ((a & kGA) >> 8)) * f) & kGA;
    return low | high;
}

// The side offsets of points 0 .. count - 1 of the block (count a multiple of 4), the first of them
// the line's point index. A loop of its own: short, so that the square roots and divisions of
// several groups are under way at once.
void SideOffsets(const Setup& s, Block& b, int count, int index)
{
    using VectorMath::Load4;
    using VectorMath::Store4;
    const float4 step = Splat(s.step), startWidth = Splat(s.startWidth), widthDelta = Splat(s.widthDelta), half = Splat(0.5f);
    const float4 rx = Splat(s.right.x), ry = Splat(s.right.y), rz = Splat(s.right.z);
    const float4 ux = Splat(s.up.x), uy = Splat(s.up.y), uz = Splat(s.up.z);
    const float4 zero = Splat(0.0f);
    int4 indices = int4{index, index + 1, index + 2, index + 3};
    for (int j = 0; j < count; j += 4, indices += 4)
    {
        const float4 px = Load4(b.cx + j), py = Load4(b.cy + j), pz = Load4(b.cz + j);
        const float4 dx = px - Load4(b.cx + j + 1), dy = py - Load4(b.cy + j + 1), dz = pz - Load4(b.cz + j + 1);
        const float4 t = __builtin_convertvector(indices, float4) * step;
        const float4 halfWidth = (startWidth + t * widthDelta) * half;
        const float4 sx = py * dz - pz * dy;
        const float4 sy = pz * dx - px * dz;
        const float4 length2 = sx * sx + sy * sy;
        const float4 scale = halfWidth / VectorMath::Sqrt(length2);
        // A zero side vector (the point seen end-on) offsets nothing.
        const int4 side = length2 != zero;
        const float4 kx = sx * scale, ky = sy * scale;
        Store4(b.ox + j, (float4)((int4)(rx * kx + ux * ky) & side));
        Store4(b.oy + j, (float4)((int4)(ry * kx + uy * ky) & side));
        Store4(b.oz + j, (float4)((int4)(rz * kx + uz * ky) & side));
    }
}

// The start-to-end colour of the four lanes' t.
inline uint4 BlendedColors(const Setup& s, float4 t)
{
    return ChannelBytes(Splat(s.start[0]) + t * Splat(s.delta[0])) | (ChannelBytes(Splat(s.start[1]) + t * Splat(s.delta[1])) << 8) |
           (ChannelBytes(Splat(s.start[2]) + t * Splat(s.delta[2])) << 16) | (ChannelBytes(Splat(s.start[3]) + t * Splat(s.delta[3])) << 24);
}

// Points a colour run of the block is checked over at once.
const int kColorRun = 32;

// The colours of points 0 .. count - 1 of the block (count a multiple of 4), the first of them the
// line's point index. Along a long line most runs of points share their start-to-end colour: each
// channel's byte is a monotonic function of t (a product, a sum, a clamp, a scale and a truncation,
// each rounded monotonically), and t of the index, so equal colours at a run's ends hold between them.
void ColorBlock(const Setup& s, Block& b, int count, int index)
{
    const float4 step = Splat(s.step);
    for (int j = 0; j < count; j += kColorRun)
    {
        const int end = std::min(count, j + kColorRun);
        if (s.table == nullptr)
        {
            const uint4 ends = BlendedColors(s, float4{(float)(index + j) * s.step, (float)(index + end - 1) * s.step, 0.0f, 0.0f});
            if (ends[0] == ends[1])
            {
                const uint4 color = uint4{ends[0], ends[0], ends[0], ends[0]};
                for (int k = j; k < end; k += 4)
                    VectorMath::Store4(b.rgba + k, (float4)color);
                continue;
            }
        }
        for (int k = j; k < end; k += 4)
        {
            const float4 t = __builtin_convertvector((int4{index + k, index + k + 1, index + k + 2, index + k + 3}), float4) * step;
            const uint4 color = s.table != nullptr ? ColorTableAt4(s.packedTable, t) : BlendedColors(s, t);
            VectorMath::Store4(b.rgba + k, (float4)color);
        }
    }
}

// The vertices of points 0 .. count - 1 of the block (count a multiple of 4), the first of them the
// line's point index, to out.
void WriteBlock(const Setup& s, const Block& b, int count, int index, LineVertex* out)
{
    using VectorMath::Load4;
    using VectorMath::Store4;
    const float4 step = Splat(s.step);
    const float4 zero = Splat(0.0f), one = Splat(1.0f);
    int4 indices = int4{index, index + 1, index + 2, index + 3};
    float* f = reinterpret_cast<float*>(out);
    for (int j = 0; j < count; j += 4, f += 48, indices += 4)
    {
        const float4 t = __builtin_convertvector(indices, float4) * step;
        const uint4 color = (uint4)Load4(b.rgba + j);
        const float4 wx = Load4(b.wx + j), wy = Load4(b.wy + j), wz = Load4(b.wz + j);
        const float4 ox = Load4(b.ox + j), oy = Load4(b.oy + j), oz = Load4(b.oz + j);
        // A point's 48 bytes are three vectors: (x0, y0, z0, colour), (t, 1, x1, y1), (z1, colour, t, 0).
        float4 a0 = wx - ox, a1 = wy - oy, a2 = wz - oz, a3 = (float4)color;
        float4 b0 = t, b1 = one, b2 = wx + ox, b3 = wy + oy;
        float4 c0 = wz + oz, c1 = (float4)color, c2 = t, c3 = zero;
        VectorMath::Transpose(a0, a1, a2, a3);
        VectorMath::Transpose(b0, b1, b2, b3);
        VectorMath::Transpose(c0, c1, c2, c3);
        Store4(f + 0, a0), Store4(f + 4, b0), Store4(f + 8, c0);
        Store4(f + 12, a1), Store4(f + 16, b1), Store4(f + 20, c1);
        Store4(f + 24, a2), Store4(f + 28, b2), Store4(f + 32, c2);
        Store4(f + 36, a3), Store4(f + 40, b3), Store4(f + 44, c3);
    }
}
} // namespace

void Build3DLine(LineParameters* parameters, const Vector3f* points, int count)
{
    if (count < 2)
        return;
    Setup s;
    std::memcpy(s.view, parameters->viewMatrix.GetPtr(), sizeof(s.view));
    // The offset lies in the camera's x-y plane: B(P -+ o) is the point itself -+ (o.x B's first
    // column + o.y its second), so a point costs one camera-space transform, not three.
    s.right = parameters->inverseViewMatrix.MultiplyVector3(Vector3f(1, 0, 0));
    s.up = parameters->inverseViewMatrix.MultiplyVector3(Vector3f(0, 1, 0));
    s.table = parameters->useColorTable ? &parameters->colorTable : nullptr;
    for (int c = 0; c < 5; ++c)
        s.packedTable[c] = parameters->colorTable[c].GetPacked();
    for (int c = 0; c < 4; ++c)
    {
        s.start[c] = parameters->startColor[c] / 255.0f;
        s.delta[c] = parameters->endColor[c] / 255.0f - s.start[c];
    }
    s.startWidth = parameters->startWidth;
    s.widthDelta = parameters->endWidth - parameters->startWidth;
    s.step = 1.0f / (float)(count - 1);
    LineVertex* out = parameters->destination;
    MinMaxAABB& bounds = *parameters->bounds;
    float4 lo = Load3(bounds.GetMin()), hi = Load3(bounds.GetMax());

    // Every point but the last has a successor; the last takes its predecessor's direction and t = 1.
    Block block;
    for (int first = 0; first < count - 1; first += kBlock)
    {
        const int n = std::min(kBlock, count - 1 - first);
        FillBlock(s, points + first, n, block, lo, hi);
        const int vectored = n & ~3;
        SideOffsets(s, block, vectored, first);
        ColorBlock(s, block, vectored, first);
        WriteBlock(s, block, vectored, first, out + 2 * first);
        for (int j = vectored; j < n; ++j)
        {
            const Vector3f p(block.cx[j], block.cy[j], block.cz[j]);
            const Vector3f direction = p - Vector3f(block.cx[j + 1], block.cy[j + 1], block.cz[j + 1]);
            WritePoint(s, points[first + j], p, direction, (float)(first + j) * s.step, out + 2 * (first + j));
        }
    }
    const Matrix4x4f& view = parameters->viewMatrix;
    const Vector3f last = view.MultiplyPoint3(points[count - 1]);
    WritePoint(s, points[count - 1], last, view.MultiplyPoint3(points[count - 2]) - last, 1.0f, out + 2 * (count - 1));
    Grow(lo, hi, Load3(points[count - 1]));
    bounds = MinMaxAABB(Vector3f(lo[0], lo[1], lo[2]), Vector3f(hi[0], hi[1], hi[2]));
}
