#include "Runtime/Animation/AnimatorSkinning.h"

#include "Runtime/Animation/AnimatorSkeleton.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/VertexKernels/VectorMath.h"

using VectorMath::float4;
using VectorMath::Load4;
using VectorMath::Store4;

namespace
{
// Lane `i` of v in every lane: a register shuffle (a lane multiply on the vector unit).
template<int i>
inline float4 Lane(float4 v)
{
    return __builtin_shufflevector(v, v, i, i, i, i);
}

// One result column: a's first three columns weighted by the column's first three elements.
inline float4 AffineColumn(float4 a0, float4 a1, float4 a2, float4 column)
{
    return a0 * Lane<0>(column) + a1 * Lane<1>(column) + a2 * Lane<2>(column);
}
} // namespace

void MultiplyAffineMatrices(float* out, const float* a, const float* b)
{
    const float4 a0 = Load4(a), a1 = Load4(a + 4), a2 = Load4(a + 8), a3 = Load4(a + 12);
    const float4 b0 = Load4(b), b1 = Load4(b + 4), b2 = Load4(b + 8), b3 = Load4(b + 12);
    // Everything is loaded before the first store, so out may be a or b.
    const float4 r0 = AffineColumn(a0, a1, a2, b0);
    const float4 r1 = AffineColumn(a0, a1, a2, b1);
    const float4 r2 = AffineColumn(a0, a1, a2, b2);
    const float4 r3 = AffineColumn(a0, a1, a2, b3) + a3;
    Store4(out, r0);
    Store4(out + 4, r1);
    Store4(out + 8, r2);
    Store4(out + 12, r3);
}

namespace
{
// The pose's fourth row is not kept: every output gets (0, 0, 0, 1) there.
inline void ForceAffineRow(Matrix4x4f& m)
{
    m.m_Data[3] = 0.0f;
    m.m_Data[7] = 0.0f;
    m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
}

// The skeleton node's global matrix, or null for an index the pose does not hold (the not-found
// index 65535 among them).
inline const float* NodeMatrix(const AnimatorSkeleton::GlobalPose& pose, uint16_t node)
{
    static_assert(sizeof(math::affineX) == 16 * sizeof(float), "a global node is one 4x4 matrix");
    return node < pose.m_Count ? reinterpret_cast<const float*>(&pose.m_X[node]) : nullptr;
}

// The inverse of the root bone's rotation and position; its scale is left in the skin matrices.
Matrix4x4f InverseRoot(const AnimatorSkeleton::GlobalPose& pose, uint16_t root, const math::_float4& rotation)
{
    Matrix4x4f inverse;
    const float* rootMatrix = NodeMatrix(pose, root);
    if (rootMatrix == nullptr)
        return Matrix4x4f::identity;
    const Quaternionf conjugate = Conjugate(rotation);
    QuaternionToMatrix(conjugate, inverse);
    const Vector3f moved = RotateVectorByQuat(conjugate, -Vector3f(rootMatrix[12], rootMatrix[13], rootMatrix[14]));
    inverse.m_Data[12] = moved.x;
    inverse.m_Data[13] = moved.y;
    inverse.m_Data[14] = moved.z;
    ForceAffineRow(inverse);
    return inverse;
}

void WriteSkinMatrices(const CalculateSkinMatricesTask& task, const AnimatorSkeleton::GlobalPose& pose, const math::_float4& rootRotation)
{
    Matrix4x4f* out = task.outMatrices;
    const int count = task.count;
    if (task.posesOnly)
    {
        for (int i = 0; i < count; ++i)
        {
            if (const float* node = NodeMatrix(pose, task.skeletonIndices[i]))
                CopyMatrix4x4REF(node, out[i].m_Data);
            else
                out[i] = Matrix4x4f::identity;
            ForceAffineRow(out[i]);
        }
        return;
    }
    const Matrix4x4f toRoot = InverseRoot(pose, task.rootIndex, rootRotation);
    if (task.sharedMeshData != nullptr)
    {
        const dynamic_array<Matrix4x4f>& bindPoses = task.sharedMeshData->m_Skinning.m_BindPose;
        const int bound = (int)bindPoses.size() < count ? (int)bindPoses.size() : count;
        for (int i = 0; i < count; ++i)
        {
            const float* node = NodeMatrix(pose, task.skeletonIndices[i]);
            if (node == nullptr || i >= bound)
            {
                out[i] = Matrix4x4f::identity;
                continue;
            }
            MultiplyAffineMatrices(out[i].m_Data, toRoot.m_Data, node);
            MultiplyAffineMatrices(out[i].m_Data, out[i].m_Data, bindPoses[(size_t)i].m_Data);
            ForceAffineRow(out[i]);
        }
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        if (const float* node = NodeMatrix(pose, task.skeletonIndices[i]))
        {
            MultiplyAffineMatrices(out[i].m_Data, toRoot.m_Data, node);
            ForceAffineRow(out[i]);
        }
        else
            out[i] = Matrix4x4f::identity;
    }
}
} // namespace

void DoCalculateAnimatorSkinMatrices(void* data)
{
    CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(data);
    AnimatorSkeleton* animator = GetAnimatorSkeleton(task->animator);
    AnimatorSkeleton::GlobalPose* poseToFree = nullptr;
    math::_float4 rootRotation(0.0f, 0.0f, 0.0f, 1.0f);
    const AnimatorSkeleton::GlobalPose* pose =
        animator != nullptr ? animator->GetGlobalSpaceSkeletonPose(&poseToFree, task->rootIndex, rootRotation) : nullptr;
    if (pose != nullptr)
        WriteSkinMatrices(*task, *pose, rootRotation);
    else
    {
        DebugStringToFile("no animated pose. thread failure.", 0, __FILE__, __LINE__, kLogModeError);
        for (int i = 0; i < task->count; ++i)
            task->outMatrices[i] = Matrix4x4f::identity;
    }
    if (animator != nullptr)
        animator->FreeGlobalSpaceSkeletonPose(poseToFree);
    // The render thread may hold the mesh data too: the last holder frees it.
    if (task->sharedMeshData != nullptr)
        task->sharedMeshData->Release(kMemVertexData);
    OSTRA_DELETE(task, kMemTempJobAlloc);
}
