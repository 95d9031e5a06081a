#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Meshes/VertexKernels/SkinningKernels.h"

namespace
{
// The largest skinned vertex (position, normal, tangent) and the spill of its last 16-byte store.
const int kSkinScratchVertexBytes = 48;
// The most bones whose poses are copied to a 64-byte boundary before skinning (8 KB of stack).
const int kSkinAlignedPoseCount = 128;

int SkinChannelSet(const SkinMeshInfo& info)
{
    if (!info.skinNormals)
        return 0;
    return info.skinTangents ? 2 : 1;
}

void PrefetchRange(const void* begin, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(begin);
    for (size_t offset = 0; offset < bytes; offset += 32)
        __builtin_prefetch(p + offset);
}

// The fixed-stride kernels take no stride: they walk 12, 24 or 40 bytes a vertex up to the source end.
// Another layout would make them skin a different number of vertices than there are influences and
// destination vertices, so it goes to the vector path, which takes any stride.
bool HasFixedLayout(const SkinMeshInfo& info)
{
    const int set = SkinChannelSet(info);
    const int stride = set == 0 ? 12 : (set == 1 ? 24 : 40);
    return info.inStride == stride && info.outStride == stride && (set < 1 || info.normalOffset == 12) &&
           (set < 2 || info.tangentOffset == 24);
}
} // namespace

bool SkinMeshOptimizedMobile(SkinMeshInfo& info)
{
    if (info.skinTangents && !info.skinNormals)
        return false;
    if (!HasFixedLayout(info))
        return false;
    if (info.vertexCount <= 0)
        return true; // the kernels always process one vertex: nothing to deform
    if (info.cachedPose)
        PrefetchRange(info.cachedPose, (size_t)(info.boneCount * 64 < 4096 ? info.boneCount * 64 : 4096));
    const size_t sourceAhead = (size_t)info.inStride * (size_t)(info.vertexCount - 1);
    PrefetchRange(static_cast<const uint8_t*>(info.inVertices) + info.inStride, sourceAhead < 512 ? sourceAhead : 512);
    const SkinVerticesKernel kernel = GetSkinVerticesKernelNEON(info.bonesPerVertex, SkinChannelSet(info));
    if (kernel == nullptr)
        return true; // another bone count: the destination keeps what it held
    const uint8_t* source = static_cast<const uint8_t*>(info.inVertices);
    // The kernels read each pose as one 64-byte register: poses off a 64-byte boundary (the skin
    // record's own are on one) make every such read straddle two cache lines, so a mesh of more
    // vertices than bones skins from an aligned copy on the stack.
    const float* poses = info.cachedPose->m_Data;
    alignas(64) float aligned[kSkinAlignedPoseCount * 16];
    if ((reinterpret_cast<uintptr_t>(poses) & 63) != 0 && info.boneCount > 0 && info.boneCount <= kSkinAlignedPoseCount &&
        info.vertexCount >= 4 * info.boneCount)
    {
        std::memcpy(aligned, poses, (size_t)info.boneCount * sizeof(Matrix4x4f));
        poses = aligned;
    }
    kernel(poses, source, source + (size_t)info.inStride * (size_t)info.vertexCount, info.boneInfluences, info.outVertices);
    return true;
}

void SkinMeshMathLib(SkinMeshInfo& info)
{
    const int bones = info.bonesPerVertex;
    const int influenceSize = GetSkinInfluenceSize(bones);
    if (influenceSize == 0 || info.vertexCount <= 0)
        return;
    const bool normals = info.skinNormals;
    const bool tangents = normals && info.skinTangents;
    const uint8_t* source = static_cast<const uint8_t*>(info.inVertices);
    uint8_t* destination = static_cast<uint8_t*>(info.outVertices);
    const int last = info.vertexCount - 1;
    if (last > 0)
        SkinVerticesMathLib(bones, normals, tangents, source, last, info.normalOffset, info.tangentOffset, info.inStride,
                            destination, info.outStride, info.cachedPose, info.boneInfluences);
    const uint8_t* lastInfluence = static_cast<const uint8_t*>(info.boneInfluences) + (size_t)last * influenceSize;
    // The bytes the 16-byte accesses of one vertex reach.
    int reach = 16;
    if (normals)
        reach = std::max(reach, info.normalOffset + 16);
    if (tangents)
        reach = std::max(reach, info.tangentOffset + 16);
    if (info.inStride > kSkinScratchVertexBytes || info.outStride > kSkinScratchVertexBytes || reach > kSkinScratchVertexBytes)
    {
        // A vertex wider than the scratch: the scalar kernel's exact 12-byte accesses finish it in place.
        SkinVerticesScalar(bones, normals, tangents, source + (size_t)last * info.inStride, 1, info.normalOffset,
                           info.tangentOffset, info.inStride, destination + (size_t)last * info.outStride, info.outStride,
                           info.cachedPose, lastInfluence);
        return;
    }
    // The last vertex goes through scratch vertices, so its 16-byte loads and stores stay inside buffers.
    alignas(16) uint8_t in[kSkinScratchVertexBytes] = {};
    alignas(16) uint8_t out[kSkinScratchVertexBytes] = {};
    const size_t inBytes = (size_t)info.inStride < sizeof(in) ? (size_t)info.inStride : sizeof(in);
    const size_t outBytes = (size_t)info.outStride < sizeof(out) ? (size_t)info.outStride : sizeof(out);
    std::memcpy(in, source + (size_t)last * info.inStride, inBytes);
    // Attributes the kernel does not write keep what the destination held, as for the other vertices.
    std::memcpy(out, destination + (size_t)last * info.outStride, outBytes);
    SkinVerticesMathLib(bones, normals, tangents, in, 1, info.normalOffset, info.tangentOffset, info.inStride, out,
                        info.outStride, info.cachedPose, lastInfluence);
    std::memcpy(destination + (size_t)last * info.outStride, out, outBytes);
}

void SkinMesh(SkinMeshInfo& info)
{
    if (info.vertexCount <= 0)
        return;
    const bool normals = info.skinNormals;
    SkinVerticesScalar(info.bonesPerVertex, normals, normals && info.skinTangents, static_cast<const uint8_t*>(info.inVertices),
                       info.vertexCount, info.normalOffset, info.tangentOffset, info.inStride,
                       static_cast<uint8_t*>(info.outVertices), info.outStride, info.cachedPose, info.boneInfluences);
}
