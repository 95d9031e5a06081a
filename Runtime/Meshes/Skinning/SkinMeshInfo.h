#pragma once
// The record of one CPU skinning: what the skinned mesh renderer prepares and the job deforms. One
// block from temporary job memory holds the record, its skin matrices and its blend-shape weights.
#include <cstdint>
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/GfxDevice/GeometryJobs.h"

class GfxBuffer;
class SharedMeshData;
struct BlendShapeData;

struct alignas(64) SkinMeshInfo
{
    // Filled by the device's geometry-job scheduling before the job runs.
    GeometryJobData header = {nullptr, nullptr, 0, 0};

    int bonesPerVertex = 0;             // 1, 2 or 4
    const void* boneInfluences = nullptr; // int32 index, BoneInfluence2 or BoneInfluence per vertex
    int boneCount = 0;
    const void* inVertices = nullptr;   // stream 0 of the mesh, or a blend-shaped copy
    void* outVertices = nullptr;
    int inStride = 0;
    int outStride = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    bool skinNormals = false;
    bool skinTangents = false;
    int vertexCount = 0;
    Matrix4x4f* cachedPose = nullptr; // boneCount skin matrices
    const float* blendshapeWeights = nullptr; // in the record's own block when made by Allocate
    int blendshapeCount = 0;
    const BlendShapeData* blendshapes = nullptr;
    JobFence fence; // the job that writes cachedPose, when set
    bool releaseAfterJob = false;
    bool skinOnGPU = false;
    GfxBuffer* gpuSkinSource = nullptr;
    SharedMeshData* sharedMeshData = nullptr; // keeps the source vertices alive while a job runs

    // The record (zeroed, releaseAfterJob set), then 64 bytes per matrix (one even without bones when
    // reserveMatrixWithoutBones), then the weights, in one 64-byte aligned block.
    static SkinMeshInfo* Allocate(int boneCount, int blendshapeCount, bool reserveMatrixWithoutBones);
    // Waits for the fence, gives back the shared mesh data and frees the block; null does nothing.
    static void Deallocate(SkinMeshInfo* info);
    // The weights of a record made by Allocate, for filling them in.
    float* GetAllocatedBlendshapeWeights() { return const_cast<float*>(blendshapeWeights); }
};

// The hand-written kernels' path: false when it cannot take the record (tangents without normals, or
// strides and offsets other than the packed 12, 24 or 40-byte vertex the kernels walk).
bool SkinMeshOptimizedMobile(SkinMeshInfo& info);
// The portable vector path; takes every record of 1, 2 or 4 bones.
void SkinMeshMathLib(SkinMeshInfo& info);
// The scalar reference path (not used by the pipeline).
void SkinMesh(SkinMeshInfo& info);
