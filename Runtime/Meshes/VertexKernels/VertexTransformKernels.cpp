#include "Runtime/Meshes/VertexKernels/VertexTransformKernels.h"

#include "Runtime/Meshes/VertexKernels/KernelVectors.h"

namespace
{
using namespace KernelVectors;

enum TransformSet
{
    kSetXYZ = 0,
    kSetXYZN = 1,
    kSetXYZNT = 2
};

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
        PrefetchRead(in + 512);
        const float* p = reinterpret_cast<const float*>(in);
        Store3(reinterpret_cast<float*>(out), Point(m, Load3(p)));
        out += 12;
        if (kSet != kSetXYZ)
        {
            Store3(reinterpret_cast<float*>(out), Direction(m, Load3(p + 3)));
            out += 12;
        }
        CopyWords<kWords>(out, extra);
        out += 4 * kWords;
        extra += stride;
        if (kSet == kSetXYZNT)
        {
            const V4 t = Load4(reinterpret_cast<const float*>(tangent));
            Store4(reinterpret_cast<float*>(out), WithW(Direction(m, t), t));
            out += 16;
            tangent += stride;
        }
        in += stride;
    } while (in < end);
}

template<int kSet>
void TransformSprite(const void* source, const void* sourceEnd, const float* matrix, void* destination, uint32_t colour)
{
    const M4 m = LoadM(matrix);
    // The same normal and tangent for every vertex of a flat sprite.
    const V4 normal = Negate(m.c2);
    const V4 tangent = SetW(m.c0, -1.0f);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* const end = static_cast<const uint8_t*>(sourceEnd);
    uint8_t* out = static_cast<uint8_t*>(destination);
    do
    {
        const float* p = reinterpret_cast<const float*>(in);
        Store3(reinterpret_cast<float*>(out), Point(m, Load3(p)));
        out += 12;
        if (kSet != kSetXYZ)
        {
            Store3(reinterpret_cast<float*>(out), normal);
            out += 12;
        }
        std::memcpy(out, &colour, 4);
        std::memcpy(out + 4, p + 3, 8);
        out += 12;
        if (kSet == kSetXYZNT)
        {
            Store4(reinterpret_cast<float*>(out), tangent);
            out += 16;
        }
        in += 20;
    } while (in < end);
}
} // namespace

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

namespace TransformNEON
{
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
