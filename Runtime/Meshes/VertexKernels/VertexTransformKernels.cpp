/*
 * Turns strided mesh vertices and 20-byte sprite vertices into tightly packed output vertices,
 * with one template body per family and the layout fixed by template arguments. The extern "C"
 * functions are instantiations of those templates, and the strided ones are also gathered in three
 * tables indexed by pass-through word count. Single sprites and sprite lists share one vertex
 * loop, which returns the advanced output pointer so that a list can chain its sprites. That loop
 * and the strided one test for the end after the body, so an empty range must be kept away from
 * them; the list does this itself for each sprite.
 */
#include "Runtime/Meshes/VertexKernels/VertexTransformKernels.h"

#include "Runtime/Meshes/VertexKernels/KernelVectors.h"
#include "Runtime/Meshes/VertexKernels/VertexTransform.h"

namespace
{
using namespace KernelVectors;

// Passed as a template argument, so the tests on it inside the vertex loops are constant in each
// instantiation. Whatever is not kSetXYZ writes a normal; kSetXYZNT alone adds the tangent.
enum TransformSet
{
    kSetXYZ = 0,
    kSetXYZN = 1,
    kSetXYZNT = 2
};

// Writes 12 bytes of position, 12 more with a normal, 4 * kWords of extra data and 16 with a
// tangent: XYZNT with two words gives 12 + 12 + 8 + 16 = 48 bytes a vertex. stride must be
// positive, because the loop ends only once in has reached sourceEnd.
template<int kSet, int kWords>
void TransformStrided(const void* source, const void* sourceEnd, const void* passThrough, const float* matrix, void* destination,
                      int stride, const void* tangents)
{
    const M4 m = LoadM(matrix);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* const end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* extra = static_cast<const uint8_t*>(passThrough);
    const uint8_t* tangent = static_cast<const uint8_t*>(tangents);
    uint8_t* out = static_cast<uint8_t*>(destination);
    do
    {
        // With a 32-byte stride this looks sixteen vertices ahead. Near the end the address lies
        // beyond the input, which is fine for a hint but would not be for a load.
        PrefetchRead(in + 512);
        const float* p = reinterpret_cast<const float*>(in);
        Store3(reinterpret_cast<float*>(out), Point(m, Load3(p)));
        out += 12;
        if (kSet != kSetXYZ)
        {
            // The normal is read 12 bytes after the position, with no offset parameter to say
            // otherwise, so other layouts must not be sent here. It goes through the same matrix
            // as the position, not an inverse transpose.
            Store3(reinterpret_cast<float*>(out), Direction(m, Load3(p + 3)));
            out += 12;
        }
        // The extra words advance by the vertex stride, so they have to be interleaved with the
        // vertices or at least share their spacing.
        CopyWords<kWords>(out, extra);
        out += 4 * kWords;
        extra += stride;
        if (kSet == kSetXYZNT)
        {
            const V4 t = Load4(reinterpret_cast<const float*>(tangent));
            // The tangent comes after the extra words, not beside the normal, and is read through
            // its own pointer, so it may sit anywhere in the input vertex.
            Store4(reinterpret_cast<float*>(out), WithW(Direction(m, t), t));
            out += 16;
            tangent += stride;
        }
        in += stride;
    } while (in < end);
}

// The position and the colour word that follows it in the 24-byte layout, in one 16-byte store
// where three position stores and a word store were.
inline void StorePositionAndColour(uint8_t* out, V4 position, uint32_t colour)
{
#if OSTRA_VERTEX_KERNELS_NEON
    // The colour replaces lane 3, which lands on bytes 12 to 15. It is inserted as an integer, so
    // its bits reach memory without a float conversion.
    vst1q_u32(reinterpret_cast<uint32_t*>(out), vsetq_lane_u32(colour, vreinterpretq_u32_f32(position), 3));
#else
    VectorMath::int4 bits = (VectorMath::int4)position;
    bits[3] = (int32_t)colour;
    std::memcpy(out, &bits, sizeof(bits));
#endif
}

// count indices plus base, eight and then four at a time: each sum wraps to 16 bits, as it does
// one at a time. in and out do not overlap.
inline void RebaseIndices(uint16_t* out, const uint16_t* in, uint32_t count, uint16_t base)
{
#if OSTRA_VERTEX_KERNELS_NEON
    const uint16x8_t base8 = vdupq_n_u16(base);
    for (; count >= 8; count -= 8, in += 8, out += 8)
        vst1q_u16(out, vaddq_u16(vld1q_u16(in), base8));
    // At most seven indices remain here, so a single group of four is enough: 15 indices go as 8,
    // then 4, then 3 in the scalar loop.
    if (count >= 4)
    {
        vst1_u16(out, vadd_u16(vld1_u16(in), vget_low_u16(base8)));
        count -= 4;
        in += 4;
        out += 4;
    }
#else
    // Compiler vector types stand in for the NEON registers. Loads and stores go through memcpy
    // because a uint16_t pointer promises only two-byte alignment.
    typedef uint16_t U16x8 __attribute__((vector_size(16)));
    typedef uint16_t U16x4 __attribute__((vector_size(8)));
    const U16x8 base8 = {base, base, base, base, base, base, base, base};
    for (; count >= 8; count -= 8, in += 8, out += 8)
    {
        U16x8 v;
        std::memcpy(&v, in, sizeof(v));
        v += base8;
        std::memcpy(out, &v, sizeof(v));
    }
    if (count >= 4)
    {
        const U16x4 base4 = {base, base, base, base};
        U16x4 v;
        std::memcpy(&v, in, sizeof(v));
        v += base4;
        std::memcpy(out, &v, sizeof(v));
        count -= 4;
        in += 4;
        out += 4;
    }
#endif
    // The addition is done in int and cut back by the cast, matching the vector lanes: 65535 + 2
    // gives 1.
    for (; count > 0; --count)
        *out++ = (uint16_t)(*in++ + base);
}

// Returns the address just past the last vertex written, where the list writes its next sprite.
// Four vertices move out by 96, 144 or 208 bytes for the three sets, while the input advances by
// 20 bytes a vertex in each of them.
template<int kSet>
inline uint8_t* TransformSpriteVerticesWith(const M4& m, const uint8_t* in, const uint8_t* end, uint8_t* out, uint32_t colour)
{
    // The same normal and tangent for every vertex of a flat sprite.
    const V4 normal = Negate(m.c2);
    // The matrix columns are used at the length they have: a matrix that scales x by 2 gives a
    // tangent of length 2.
    const V4 tangent = SetW(m.c0, -1.0f);
    do
    {
        const float* p = reinterpret_cast<const float*>(in);
        if (kSet == kSetXYZ)
        {
            StorePositionAndColour(out, Point(m, Load3(p)), colour);
            out += 16;
        }
        else
        {
            Store3(reinterpret_cast<float*>(out), Point(m, Load3(p)));
            Store3(reinterpret_cast<float*>(out + 12), normal);
            std::memcpy(out + 24, &colour, 4);
            out += 28;
        }
        // p + 3 is the texture coordinate at byte 12 of the input vertex. It is copied
        // untransformed, after the colour in each layout.
        std::memcpy(out, p + 3, 8);
        out += 8;
        if (kSet == kSetXYZNT)
        {
            Store4(reinterpret_cast<float*>(out), tangent);
            out += 16;
        }
        in += 20;
    } while (in < end);
    return out;
}

template<int kSet>
void TransformSprite(const void* source, const void* sourceEnd, const float* matrix, void* destination, uint32_t colour)
{
    TransformSpriteVerticesWith<kSet>(LoadM(matrix), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(sourceEnd),
                                      static_cast<uint8_t*>(destination), colour);
}

// A list's output goes to a chunk whose lines are mostly not in the cache: the stores waited on each
// line's fetch in turn. Each line is asked for, to be written, this many bytes ahead of the stores
// (vertices and indices are written at about eight to one). Only addresses: a prefetch never faults,
// past the chunk's end neither, and changes no byte.
const uintptr_t kVertexPrefetchBytes = 768;
// A quad in the 24-byte layout writes 96 bytes of vertices and, with six indices, 12 bytes of
// indices, hence the ratio. The two distances then cover about eight and ten such quads.
const uintptr_t kIndexPrefetchBytes = 128;

// Asks for the lines up to bytes past from, one address a line, from next on (where the previous call
// stopped); distances are compared, not sums, so that no address wraps at the top of a 32-bit space.
inline void PrefetchLinesForWrite(uintptr_t& next, uintptr_t from, uintptr_t bytes)
{
    // This also keeps next - from from going negative, which as an unsigned value would be huge
    // and end the loop below at once.
    if (next < from)
        next = from; // a long sprite's stores went past the lines asked for
    // With bytes = 128 and next = from = 1000, this asks for 1000 and 1064 and leaves next at
    // 1128. A following call from 1096 goes on with 1128 and 1192, repeating nothing. The second
    // builtin argument, 1, marks the prefetch as one for writing.
    for (; next - from < bytes; next += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(next), 1);
}

// Batches of small sprites cost mostly calls and matrix loads: the whole list in one loop.
template<int kSet>
void TransformSpriteList(const void* list, uint32_t count, void* destination, uint16_t* indices, uint32_t baseVertex)
{
    const SpriteTransformInput* sprite = static_cast<const SpriteTransformInput*>(list);
    const SpriteTransformInput* const last = sprite + count;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Both prefetch positions live across the whole list, so a small sprite asks just for the
    // lines its predecessors have not.
    uintptr_t vertexLines = reinterpret_cast<uintptr_t>(out);
    uintptr_t indexLines = reinterpret_cast<uintptr_t>(indices);
    for (; sprite < last; ++sprite)
    {
        // The vertex loop would write one vertex even for an empty range. Skipping also leaves out
        // the sprite's indices, and neither output pointer nor the base moves.
        if (sprite->vertexCount == 0)
            continue;
        PrefetchLinesForWrite(vertexLines, reinterpret_cast<uintptr_t>(out), kVertexPrefetchBytes);
        PrefetchLinesForWrite(indexLines, reinterpret_cast<uintptr_t>(indices), kIndexPrefetchBytes);
        const uint8_t* in = reinterpret_cast<const uint8_t*>(sprite->vertices);
        // The size_t cast keeps the byte count from wrapping at 32 bits on 64-bit builds.
        out = TransformSpriteVerticesWith<kSet>(LoadM(sprite->matrix->m_Data), in, in + (size_t)sprite->vertexCount * 20, out,
                                                sprite->colour);
        // The base must still be the count before this sprite. Starting from 100 with two quads,
        // the first maps index 0 to 100 and the second maps it to 104.
        RebaseIndices(indices, sprite->indices, sprite->indexCount, (uint16_t)baseVertex);
        indices += sprite->indexCount;
        baseVertex += sprite->vertexCount;
    }
}
} // namespace

// Gives each instantiation an unmangled C name. Both set and words become template arguments, so
// they must be constants.
#define OSTRA_STRIDED_KERNEL(name, set, words)                                                                              \
    extern "C" void name(const void* s, const void* e, const void* x, const float* m, void* d, int stride, const void* t) \
    {                                                                                                                       \
        TransformStrided<set, words>(s, e, x, m, d, stride, t);                                                           \
    }
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZ_0_NEON, kSetXYZ, 0)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZ_1_NEON, kSetXYZ, 1)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZ_2_NEON, kSetXYZ, 2)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZ_3_NEON, kSetXYZ, 3)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZ_4_NEON, kSetXYZ, 4)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZ_5_NEON, kSetXYZ, 5)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZN_0_NEON, kSetXYZN, 0)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZN_1_NEON, kSetXYZN, 1)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZN_2_NEON, kSetXYZN, 2)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZN_3_NEON, kSetXYZN, 3)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZN_4_NEON, kSetXYZN, 4)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZN_5_NEON, kSetXYZN, 5)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZNT_0_NEON, kSetXYZNT, 0)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZNT_1_NEON, kSetXYZNT, 1)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZNT_2_NEON, kSetXYZNT, 2)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZNT_3_NEON, kSetXYZNT, 3)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZNT_4_NEON, kSetXYZNT, 4)
OSTRA_STRIDED_KERNEL(_s_TransformVertices_Strided_XYZNT_5_NEON, kSetXYZNT, 5)
#undef OSTRA_STRIDED_KERNEL

extern "C" void _s_TransformSpriteVertices_XYZ_NEON(const void* source, const void* sourceEnd, const float* matrix,
                                                    void* destination, uint32_t colour)
{
    TransformSprite<kSetXYZ>(source, sourceEnd, matrix, destination, colour);
}

extern "C" void _s_TransformSpriteVertices_XYZN_NEON(const void* source, const void* sourceEnd, const float* matrix,
                                                     void* destination, uint32_t colour)
{
    TransformSprite<kSetXYZN>(source, sourceEnd, matrix, destination, colour);
}

extern "C" void _s_TransformSpriteVertices_XYZNT_NEON(const void* source, const void* sourceEnd, const float* matrix,
                                                      void* destination, uint32_t colour)
{
    TransformSprite<kSetXYZNT>(source, sourceEnd, matrix, destination, colour);
}

// Unlike the single-sprite kernels, the list forms accept a count of zero: the loop checks before
// its first sprite and nothing is written.
extern "C" void _s_TransformSpriteList_XYZ_NEON(const void* sprites, uint32_t count, void* destination, uint16_t* indices,
                                                uint32_t baseVertex)
{
    TransformSpriteList<kSetXYZ>(sprites, count, destination, indices, baseVertex);
}

extern "C" void _s_TransformSpriteList_XYZN_NEON(const void* sprites, uint32_t count, void* destination, uint16_t* indices,
                                                 uint32_t baseVertex)
{
    TransformSpriteList<kSetXYZN>(sprites, count, destination, indices, baseVertex);
}

extern "C" void _s_TransformSpriteList_XYZNT_NEON(const void* sprites, uint32_t count, void* destination, uint16_t* indices,
                                                  uint32_t baseVertex)
{
    TransformSpriteList<kSetXYZNT>(sprites, count, destination, indices, baseVertex);
}

namespace TransformNEON
{
// Slot k must hold the kernel that copies k words, and nothing here checks the index. The extern
// declarations in the included header give these const arrays external linkage; without them they
// would be private to this source file.
const TransformVerticesStridedKernel TransformXYZ[6] = {
    _s_TransformVertices_Strided_XYZ_0_NEON, _s_TransformVertices_Strided_XYZ_1_NEON, _s_TransformVertices_Strided_XYZ_2_NEON,
    _s_TransformVertices_Strided_XYZ_3_NEON, _s_TransformVertices_Strided_XYZ_4_NEON, _s_TransformVertices_Strided_XYZ_5_NEON};
const TransformVerticesStridedKernel TransformXYZN[6] = {
    _s_TransformVertices_Strided_XYZN_0_NEON, _s_TransformVertices_Strided_XYZN_1_NEON, _s_TransformVertices_Strided_XYZN_2_NEON,
    _s_TransformVertices_Strided_XYZN_3_NEON, _s_TransformVertices_Strided_XYZN_4_NEON, _s_TransformVertices_Strided_XYZN_5_NEON};
const TransformVerticesStridedKernel TransformXYZNT[6] = {
    _s_TransformVertices_Strided_XYZNT_0_NEON, _s_TransformVertices_Strided_XYZNT_1_NEON, _s_TransformVertices_Strided_XYZNT_2_NEON,
    _s_TransformVertices_Strided_XYZNT_3_NEON, _s_TransformVertices_Strided_XYZNT_4_NEON, _s_TransformVertices_Strided_XYZNT_5_NEON};
} // namespace TransformNEON
