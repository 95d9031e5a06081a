/*
 * Deforms the vertices of one skinned mesh on the CPU and manages the memory block its record
 * lives in. The job entry takes over the mapped destination, runs the deformation and, on request,
 * frees the record. Deformation first waits for the poses, then copies a mesh without bones or
 * blend shapes, or writes blend shapes into a temporary copy and feeds that copy or the source to
 * the bone kernels. A separate helper measures the area of a transformed triangle list.
 */
#include "Runtime/Meshes/Skinning/Skinning.h"

#include <cstring>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/MeshTypes.h"

namespace
{
const size_t kSkinRecordBytes = (sizeof(SkinMeshInfo) + 63) & ~(size_t)63;
// Spare bytes behind the blend-shaped copy: the kernels read whole vectors past a 12-byte position.
const size_t kSkinBlockSpareBytes = 16;
} // namespace

SkinMeshInfo* SkinMeshInfo::Allocate(int boneCount, int blendshapeCount, bool reserveMatrixWithoutBones)
{
    const int matrices = boneCount > 0 ? boneCount : (reserveMatrixWithoutBones ? 1 : 0);
    const int weights = blendshapeCount > 0 ? blendshapeCount : 0;
    // The weights follow the matrices directly: 2 bones and 3 weights take the record plus 128
    // plus 12 bytes.
    const size_t bytes = kSkinRecordBytes + 64 * (size_t)matrices + 4 * (size_t)weights;
    uint8_t* block = static_cast<uint8_t*>(OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 64));
    std::memset(block, 0, bytes);
    SkinMeshInfo* info = new (block) SkinMeshInfo();
    info->releaseAfterJob = true;
    if (matrices > 0)
        info->cachedPose = reinterpret_cast<Matrix4x4f*>(block + kSkinRecordBytes);
    if (weights > 0)
        info->blendshapeWeights = reinterpret_cast<float*>(block + kSkinRecordBytes + 64 * (size_t)matrices);
    return info;
}

void SkinMeshInfo::Deallocate(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // The job behind the fence may still be writing matrices into this block, so the wait comes
    // before anything is released.
    SyncFence(info->fence);
    if (info->sharedMeshData)
        info->sharedMeshData->Release(kMemVertexData);
    info->sharedMeshData = nullptr;
    info->~SkinMeshInfo();
    OSTRA_FREE(kMemTempJobAlloc, info);
}

void DeformSkinnedMeshJob(GeometryJobData* data)
{
    // The cast holds only because header is the first member of SkinMeshInfo.
    SkinMeshInfo* info = reinterpret_cast<SkinMeshInfo*>(data);
    if (info->header.vertexData != nullptr)
        info->outVertices = info->header.vertexData;
    DeformSkinnedMesh(*info);
    if (info->releaseAfterJob)
        SkinMeshInfo::Deallocate(info);
}

void DeformSkinnedMesh(SkinMeshInfo& info)
{
    SyncFence(info.fence);
    if (info.outVertices == nullptr || info.vertexCount <= 0)
        return;
    const size_t bytes = (size_t)info.inStride * (size_t)info.vertexCount;
    if (info.blendshapeCount == 0 && info.boneCount == 0)
    {
        // Whole vertices are copied first, so normals and other attributes survive when only the
        // positions are rewritten below.
        std::memcpy(info.outVertices, info.inVertices, bytes);
        // Cloth without bones: only the root's world scale.
        if (info.cachedPose)
            TransformPoints3x3(*info.cachedPose, static_cast<const Vector3f*>(info.inVertices), (size_t)info.inStride,
                               static_cast<Vector3f*>(info.outVertices), (size_t)info.outStride, (size_t)info.vertexCount);
        return;
    }
    uint8_t* blended = nullptr;
    if (info.blendshapeCount != 0)
    {
        blended = static_cast<uint8_t*>(OSTRA_MALLOC_ALIGNED(kMemTempAlloc, bytes + kSkinBlockSpareBytes, 16));
        std::memset(blended + bytes, 0, kSkinBlockSpareBytes);
        ApplyBlendShapes(info, blended);
        if (info.boneCount == 0)
        {
            std::memcpy(info.outVertices, blended, bytes);
            OSTRA_FREE(kMemTempAlloc, blended);
            return;
        }
        // The kernels take their source from the record, so pointing it at the copy puts the bones
        // on top of the blend shapes.
        info.inVertices = blended;
    }
    if (!SkinMeshOptimizedMobile(info))
        SkinMeshMathLib(info);
    if (blended)
        OSTRA_FREE(kMemTempAlloc, blended);
}

float CalculateSurfaceArea(const Matrix4x4f& matrix, const std::vector<uint32_t>& indices, std::vector<Vector3f>& vertices)
{
    for (Vector3f& v : vertices)
        v = matrix.MultiplyPoint3(v);
    float area = 0.0f;
    const size_t triangles = indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t)
    {
        // One index out of range drops the whole triangle and leaves the sum as it was.
        if (indices[3 * t] >= vertices.size() || indices[3 * t + 1] >= vertices.size() || indices[3 * t + 2] >= vertices.size())
            continue;
        const Vector3f& p0 = vertices[indices[3 * t]];
        const Vector3f& p1 = vertices[indices[3 * t + 1]];
        const Vector3f& p2 = vertices[indices[3 * t + 2]];
        // The cross product's length is the parallelogram's area: legs of 3 and 4 at a right angle
        // give 12, halved to 6.
        area += 0.5f * Magnitude(Cross(p1 - p0, p2 - p0));
    }
    return area;
}
