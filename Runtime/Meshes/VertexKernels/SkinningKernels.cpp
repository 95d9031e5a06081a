/*
 * Skins vertices by blending the bone poses named in each vertex's influence record and running
 * position, normal and tangent through the result. The exported fixed-stride functions share one
 * templated loop, and GetSkinVerticesKernelNEON hands them out by bone count and channel set.
 * SkinVerticesMathLib and SkinVerticesScalar instead pick an instance for any stride through
 * SelectSkinKernel, once per call, and let it walk the whole vertex range. Influence records lie
 * back to back in vertex order, so a wrong record size would misread the vertices after the first.
 * Weights are applied as given, without being scaled to a sum of one.
 */
#include "Runtime/Meshes/VertexKernels/SkinningKernels.h"

#include <cstddef>
#include <cstring>


#include "Runtime/Meshes/VertexKernels/BoneInfluence.h"
#include "Runtime/Meshes/VertexKernels/KernelVectors.h"

namespace
{
// ---- the NEON family: fixed strides, exact loads and stores ----------------------------------

template<int kBones>
inline KernelVectors::M4 BlendPoseNEON(const float* poses, const uint8_t* influence)
{
    using namespace KernelVectors;
    if (kBones == 1)
    {
        int32_t index;
        // The record arrives as a plain byte pointer, so the index is copied out; reading it
        // through a cast would demand four-byte alignment.
        std::memcpy(&index, influence, 4);
        // A pose is sixteen floats, so bone 3 starts at float 48. The index isn't range-checked
        // and has to lie inside the pose array.
        return LoadM(poses + 16 * index);
    }
    if (kBones == 2)
    {
        BoneInfluence2 b;
        std::memcpy(&b, influence, sizeof(b));
        // With weights 0.75 and 0.25 and x translations of 4 and 8, the blended translation is 3 +
        // 2 = 5. Weights of 0.5 and 0.25 would give only 4, as nothing rescales them.
        M4 m = ScaleM(LoadM(poses + 16 * b.boneIndex[0]), b.weight[0]);
        return AddScaledM(m, LoadM(poses + 16 * b.boneIndex[1]), b.weight[1]);
    }
    // All four poses are loaded even where a weight is zero, so an unused slot still needs an
    // index that names a real pose.
    BoneInfluence b;
    std::memcpy(&b, influence, sizeof(b));
    M4 m = ScaleM(LoadM(poses + 16 * b.boneIndex[0]), b.weight[0]);
    m = AddScaledM(m, LoadM(poses + 16 * b.boneIndex[1]), b.weight[1]);
    m = AddScaledM(m, LoadM(poses + 16 * b.boneIndex[2]), b.weight[2]);
    return AddScaledM(m, LoadM(poses + 16 * b.boneIndex[3]), b.weight[3]);
}

#if OSTRA_VERTEX_KERNELS_NEON
inline KernelVectors::V4 PointOf(const KernelVectors::M4& m, const float* p)
{
    return KernelVectors::Point(m, KernelVectors::Load4(p));
}
inline KernelVectors::V4 DirectionOf(const KernelVectors::M4& m, const float* d)
{
    return KernelVectors::Direction(m, KernelVectors::Load4(d));
}
#else
// Off ARM each coordinate is splatted straight from memory: one broadcast load instead of a load and a
// shuffle.
inline KernelVectors::V4 PointOf(const KernelVectors::M4& m, const float* p)
{
    using VectorMath::Splat;
    // The translation column joins the first product, which gives the point its implied w of 1.
    // Only p[0] to p[2] are read.
    KernelVectors::V4 r = m.c0 * Splat(p[0]) + m.c3;
    r = m.c1 * Splat(p[1]) + r;
    return m.c2 * Splat(p[2]) + r;
}
inline KernelVectors::V4 DirectionOf(const KernelVectors::M4& m, const float* d)
{
    using VectorMath::Splat;
    KernelVectors::V4 r = m.c0 * Splat(d[0]);
    r = m.c1 * Splat(d[1]) + r;
    return m.c2 * Splat(d[2]) + r;
}
#endif

// Both parameters are compile-time constants, so each instance needs just one of the channel
// branches in its loop. Source and destination must not overlap: with normals present, the
// position store spills into float 3 of the output, and in a shared buffer that would replace the
// normal's x before it is read.
template<int kBones, int kChannels>
inline __attribute__((always_inline)) void SkinFixedStrideBody(const float* poses, const void* source, const void* sourceEnd,
                                                              const void* influences, void* destination)
{
    using namespace KernelVectors;
    // Three position floats take 12 bytes, three normal floats bring it to 24, and a four-float
    // tangent to 40.
    const int stride = kChannels == 0 ? 12 : (kChannels == 1 ? 24 : 40);
    // These sizes have to agree with GetSkinInfluenceSize and with the records BlendPoseNEON
    // copies out.
    const int influenceSize = kBones == 1 ? 4 : (kBones == 2 ? 16 : 32);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* const end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    float* out = static_cast<float*>(destination);
    do
    {
        // A prefetch is a hint that doesn't fault, so near the last vertices the address may lie
        // past the end of the source. At stride 40 it looks a little over six vertices ahead.
        PrefetchRead(in + 256);
        const M4 m = BlendPoseNEON<kBones>(poses, influence);
        const float* v = reinterpret_cast<const float*>(in);
        // Whole vectors where the vertex goes on behind the attribute: a store's spill into the next
        // attribute is overwritten by that attribute's store, and the vertex's last store is exact.
        if (kChannels == 0)
            Store3(out, PointOf(m, v));
        else if (kChannels == 1)
        {
            Store4(out, PointOf(m, v));
            Store3(out + 3, DirectionOf(m, v + 3));
        }
        else
        {
            // The source tangent is kept for its fourth float. DirectionOf leaves the product with
            // the matrix's bottom row in lane 3, and WithW puts the original value back before the
            // store.
            const V4 t = Load4(v + 6);
            Store4(out, PointOf(m, v));
            // This fills floats 3 to 6. Float 6 is the tangent's x and gets its real value from
            // the next store, which covers floats 6 to 9 and so ends exactly with the vertex.
            Store4(out + 3, DirectionOf(m, v + 3));
            Store4(out + 6, WithW(DirectionOf(m, v + 6), t));
        }
        in += stride;
        influence += influenceSize;
        // out counts floats while stride counts bytes, so a 40-byte vertex moves it by ten.
        out += stride / 4;
    } while (in < end);
}

template<int kBones, int kChannels>
void SkinFixedStride(const float* poses, const void* source, const void* sourceEnd, const void* influences, void* destination)
{
    SkinFixedStrideBody<kBones, kChannels>(poses, source, sourceEnd, influences, destination);
}

// ---- the vector family: any stride, 16-byte attributes ---------------------------------------

using VectorMath::float4;

// M (x, y, z, 1) in the first three lanes; the fourth lane passes through.
inline float4 PointPassW(const VectorMath::Matrix4& m, float4 p)
{
    float4 r = VectorMath::TransformPoint(m, p);
    // Without this, lane 3 would hold the matrix's bottom-row result, and the 16-byte store would
    // write that behind the position instead of the source's own next four bytes.
    r[3] = p[3];
    return r;
}
inline float4 DirectionPassW(const VectorMath::Matrix4& m, float4 d)
{
    float4 r = VectorMath::TransformDirection(m, d);
    // For a tangent this lane is its own fourth float; for a normal it is whatever follows the
    // normal in the source.
    r[3] = d[3];
    return r;
}

template<int kBones>
inline VectorMath::Matrix4 BlendPoseMathLib(const Matrix4x4f* poses, const uint8_t* record)
{
    // Reads the same record layouts as BlendPoseNEON, but poses is indexed in whole matrices here,
    // so the factor of sixteen is gone.
    if (kBones == 1)
    {
        int32_t index;
        std::memcpy(&index, record, 4);
        return VectorMath::LoadMatrix(poses[index].m_Data);
    }
    if (kBones == 2)
    {
        BoneInfluence2 b;
        std::memcpy(&b, record, sizeof(b));
        const VectorMath::Matrix4 m = VectorMath::Scale(VectorMath::LoadMatrix(poses[b.boneIndex[0]].m_Data), b.weight[0]);
        return VectorMath::AddScaled(m, VectorMath::LoadMatrix(poses[b.boneIndex[1]].m_Data), b.weight[1]);
    }
    BoneInfluence b;
    std::memcpy(&b, record, sizeof(b));
    VectorMath::Matrix4 m = VectorMath::Scale(VectorMath::LoadMatrix(poses[b.boneIndex[0]].m_Data), b.weight[0]);
    // Bones are added in slot order, as CalculateSkinPose does. Float addition depends on order,
    // so changing it in one place alone could make the families' results differ in the last bits.
    for (int k = 1; k < 4; ++k)
        m = VectorMath::AddScaled(m, VectorMath::LoadMatrix(poses[b.boneIndex[k]].m_Data), b.weight[k]);
    return m;
}

template<int kBones, bool kNormals, bool kTangents>
void SkinVerticesGenericMathLib(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride,
                                uint8_t* destination, int destinationStride, const Matrix4x4f* poses, const void* influences)
{
    const int influenceSize = kBones == 1 ? 4 : (kBones == 2 ? 16 : 32);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    // Source, destination and influence advance together, one record per vertex. A count of zero
    // or less never enters the loop.
    for (int i = 0; i < count; ++i, source += sourceStride, destination += destinationStride, influence += influenceSize)
    {
        const VectorMath::Matrix4 m = BlendPoseMathLib<kBones>(poses, influence);
        // Later stores overwrite the float an earlier one spilled into the next attribute.
        VectorMath::Store4(destination, PointPassW(m, VectorMath::Load4(source)));
        // With stride 24 and the normal at 12, this store covers bytes 12 to 27, so its last four
        // fall on the next vertex's position and are overwritten in the next pass. After the final
        // vertex nothing overwrites them, hence the spare bytes the caller must provide.
        if (kNormals)
            VectorMath::Store4(destination + normalOffset, DirectionPassW(m, VectorMath::Load4(source + normalOffset)));
        // The tangent goes last because its sixteen bytes are all its own: it replaces a float
        // spilled by the normal's store and spills none itself.
        if (kNormals && kTangents)
            VectorMath::Store4(destination + tangentOffset, DirectionPassW(m, VectorMath::Load4(source + tangentOffset)));
    }
}

// The kernel of a family for the bone count, normals and tangents (three instances per count).
typedef void (*SkinStridedKernel)(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride,
                                  uint8_t* destination, int destinationStride, const Matrix4x4f* poses, const void* influences);

template<template<int, bool, bool> class Family>
SkinStridedKernel SelectSkinKernel(int bonesPerVertex, bool normals, bool tangents)
{
    // Tangents count only together with normals; tangents alone fall back to set 0, which writes
    // positions only. Two bones with normals but no tangents give row 1, set 1, which is Family<2,
    // true, false>.
    const int set = normals && tangents ? 2 : (normals ? 1 : 0);
    static const SkinStridedKernel kKernels[3][3] = {
        {Family<1, false, false>::Run, Family<1, true, false>::Run, Family<1, true, true>::Run},
        {Family<2, false, false>::Run, Family<2, true, false>::Run, Family<2, true, true>::Run},
        {Family<4, false, false>::Run, Family<4, true, false>::Run, Family<4, true, true>::Run}};
    const int row = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    return row < 0 ? nullptr : kKernels[row][set];
}

// SelectSkinKernel takes a class template as its argument, which a function template can't be, so
// this struct carries the function as a static member. ScalarFamily does the same for SkinGeneric.
template<int kBones, bool kNormals, bool kTangents>
struct MathLibFamily
{
    static void Run(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride, uint8_t* destination,
                    int destinationStride, const Matrix4x4f* poses, const void* influences)
    {
        SkinVerticesGenericMathLib<kBones, kNormals, kTangents>(source, count, normalOffset, tangentOffset, sourceStride, destination,
                                                                destinationStride, poses, influences);
    }
};

// ---- the scalar reference --------------------------------------------------------------------

Vector3f LoadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template<int kBones, bool kNormals, bool kTangents>
void SkinGeneric(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride, uint8_t* destination,
                 int destinationStride, const Matrix4x4f* poses, const void* influences)
{
    // CalculateSkinPose fills only the upper three rows, so starting from identity is what keeps
    // the bottom row at 0, 0, 0, 1 for each blended vertex.
    Matrix4x4f scratch = Matrix4x4f::identity;
    const uint8_t* record = static_cast<const uint8_t*>(influences);
    for (int i = 0; i < count; ++i, source += sourceStride, destination += destinationStride, record += GetSkinInfluenceSize(kBones))
    {
        // The same record is passed under all three types, and only the pointer matching kBones is
        // dereferenced. For one bone the result points into poses and scratch stays unused.
        const Matrix4x4f* pose =
            CalculateSkinPose(scratch, kBones, poses, reinterpret_cast<const int32_t*>(record),
                              reinterpret_cast<const BoneInfluence2*>(record), reinterpret_cast<const BoneInfluence*>(record));
        const Vector3f p = pose->MultiplyPoint3(LoadVector3(source));
        std::memcpy(destination, &p, 12);
        if (kNormals)
        {
            const Vector3f n = pose->MultiplyVector3(LoadVector3(source + normalOffset));
            std::memcpy(destination + normalOffset, &n, 12);
        }
        if (kNormals && kTangents)
        {
            const Vector3f t = pose->MultiplyVector3(LoadVector3(source + tangentOffset));
            std::memcpy(destination + tangentOffset, &t, 12);
            // The tangent's fourth float is copied bit for bit, since the transform yields only
            // three components.
            std::memcpy(destination + tangentOffset + 12, source + tangentOffset + 12, 4);
        }
    }
}

template<int kBones, bool kNormals, bool kTangents>
struct ScalarFamily
{
    static void Run(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride, uint8_t* destination,
                    int destinationStride, const Matrix4x4f* poses, const void* influences)
    {
        SkinGeneric<kBones, kNormals, kTangents>(source, count, normalOffset, tangentOffset, sourceStride, destination,
                                                 destinationStride, poses, influences);
    }
};
} // namespace

// extern "C" gives each instance a plain, unmangled symbol. The names exist off ARM too, where the
// same loop runs on the portable vectors, so NEON in a name doesn't promise NEON code.
#define OSTRA_SKIN_KERNEL(name, bones, channels)                                                    \
    extern "C" void name(const float* poses, const void* source, const void* end, const void* influences, \
                         void* destination)                                                         \
    {                                                                                               \
        SkinFixedStride<bones, channels>(poses, source, end, influences, destination);            \
    }
OSTRA_SKIN_KERNEL(_s_SkinVertices_NoNormals_NEON, 1, 0)
OSTRA_SKIN_KERNEL(_s_SkinVertices_NEON, 1, 1)
OSTRA_SKIN_KERNEL(_s_SkinVertices_Tangents_NEON, 1, 2)
OSTRA_SKIN_KERNEL(_s_SkinVertices2Bones_NoNormals_NEON, 2, 0)
OSTRA_SKIN_KERNEL(_s_SkinVertices2Bones_NEON, 2, 1)
OSTRA_SKIN_KERNEL(_s_SkinVertices2Bones_Tangents_NEON, 2, 2)
OSTRA_SKIN_KERNEL(_s_SkinVertices4Bones_NoNormals_NEON, 4, 0)
OSTRA_SKIN_KERNEL(_s_SkinVertices4Bones_NEON, 4, 1)
OSTRA_SKIN_KERNEL(_s_SkinVertices4Bones_Tangents_NEON, 4, 2)
#undef OSTRA_SKIN_KERNEL

SkinVerticesKernel GetSkinVerticesKernelNEON(int bonesPerVertex, int channelSet)
{
    // Rows follow the bone count and columns the channel set, in the order of the exported names.
    // Four bones with channel set 1 give row 2, column 1, _s_SkinVertices4Bones_NEON.
    static const SkinVerticesKernel kKernels[3][3] = {
        {_s_SkinVertices_NoNormals_NEON, _s_SkinVertices_NEON, _s_SkinVertices_Tangents_NEON},
        {_s_SkinVertices2Bones_NoNormals_NEON, _s_SkinVertices2Bones_NEON, _s_SkinVertices2Bones_Tangents_NEON},
        {_s_SkinVertices4Bones_NoNormals_NEON, _s_SkinVertices4Bones_NEON, _s_SkinVertices4Bones_Tangents_NEON}};
    const int row = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    // Both indices are checked before the table is read; three bones, for instance, map to row -1
    // and return null.
    if (row < 0 || channelSet < 0 || channelSet > 2)
        return nullptr;
    return kKernels[row][channelSet];
}

int GetSkinInfluenceSize(int bonesPerVertex)
{
    // Two bones take two floats and two 32-bit indices, 16 bytes; four bones take twice that.
    return bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : bonesPerVertex == 4 ? 32 : 0;
}

void CalculateSkinPoseMathLib(Matrix4x4f& out, int bonesPerVertex, const Matrix4x4f* poses, const void* influence)
{
    const uint8_t* record = static_cast<const uint8_t*>(influence);
    VectorMath::Matrix4 m;
    if (bonesPerVertex == 1)
        m = BlendPoseMathLib<1>(poses, record);
    else if (bonesPerVertex == 2)
        m = BlendPoseMathLib<2>(poses, record);
    else if (bonesPerVertex == 4)
        m = BlendPoseMathLib<4>(poses, record);
    else
        return;
    // Each column goes to the next four elements, so the translation lands in elements 12 to 15.
    // The bottom row is blended as well, and stays 0, 0, 0, 1 only if the poses have that row and
    // the weights sum to one.
    VectorMath::Store4(out.m_Data, m.c0);
    VectorMath::Store4(out.m_Data + 4, m.c1);
    VectorMath::Store4(out.m_Data + 8, m.c2);
    VectorMath::Store4(out.m_Data + 12, m.c3);
}

const Matrix4x4f* CalculateSkinPose(Matrix4x4f& scratch, int bonesPerVertex, const Matrix4x4f* poses, const int32_t* oneBoneIndices,
                                    const BoneInfluence2* influences2, const BoneInfluence* influences4)
{
    // No copy is made: the result is the caller's own pose, valid only as long as the poses array
    // is.
    if (bonesPerVertex == 1)
        return &poses[*oneBoneIndices];
    int n;
    const float* weights;
    const int32_t* indices;
    if (bonesPerVertex == 2)
    {
        n = 2;
        weights = influences2->weight;
        indices = influences2->boneIndex;
    }
    else if (bonesPerVertex == 4)
    {
        n = 4;
        weights = influences4->weight;
        indices = influences4->boneIndex;
    }
    else
        return nullptr;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
        {
            // Elements are column-major, so column 3, row 1 is element 13. The sum starts from the
            // first bone's product rather than from zero, and at least two bones reach this point.
            float sum = poses[indices[0]].m_Data[c * 4 + r] * weights[0];
            for (int k = 1; k < n; ++k)
                sum += poses[indices[k]].m_Data[c * 4 + r] * weights[k];
            scratch.m_Data[c * 4 + r] = sum;
        }
    return &scratch;
}

void SkinVerticesMathLib(int bonesPerVertex, bool normals, bool tangents, const uint8_t* source, int count, int normalOffset,
                         int tangentOffset, int sourceStride, uint8_t* destination, int destinationStride,
                         const Matrix4x4f* poses, const void* influences)
{
    // An unsupported bone count selects null, and the destination is then left untouched.
    if (SkinStridedKernel kernel = SelectSkinKernel<MathLibFamily>(bonesPerVertex, normals, tangents))
        kernel(source, count, normalOffset, tangentOffset, sourceStride, destination, destinationStride, poses, influences);
}

void SkinVerticesScalar(int bonesPerVertex, bool normals, bool tangents, const uint8_t* source, int count, int normalOffset,
                        int tangentOffset, int sourceStride, uint8_t* destination, int destinationStride,
                        const Matrix4x4f* poses, const void* influences)
{
    // Takes the same arguments as the vector version, but its kernels write only the attributes'
    // own bytes, so gaps between attributes in the destination keep their contents.
    if (SkinStridedKernel kernel = SelectSkinKernel<ScalarFamily>(bonesPerVertex, normals, tangents))
        kernel(source, count, normalOffset, tangentOffset, sourceStride, destination, destinationStride, poses, influences);
}
