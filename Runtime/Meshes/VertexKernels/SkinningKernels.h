#pragma once
// The kernels that deform skinned vertices by blended bone poses, in three families with the same
// arithmetic: the fixed-stride NEON kernels (portable vectors off ARM), the vector kernels of any stride,
// and the scalar reference. None of them normalises normals or tangents.
#include <cstdint>
#include "Runtime/Foundation/Math/Matrix4x4.h"

struct BoneInfluence;
struct BoneInfluence2;

extern "C" {
// poses: column-major skin matrices; source to sourceEnd (exclusive, at least one vertex) at the fixed
// stride of the variant (12 positions, 24 with normals, 40 with normals and tangents), the same for
// the destination; one influence record per vertex (a 32-bit bone index, BoneInfluence2 or
// BoneInfluence). The destination is written exactly, never past its last vertex.
typedef void (*SkinVerticesKernel)(const float* poses, const void* source, const void* sourceEnd, const void* influences,
                                   void* destination);

void _s_SkinVertices_NoNormals_NEON(const float*, const void*, const void*, const void*, void*);
void _s_SkinVertices_NEON(const float*, const void*, const void*, const void*, void*);
void _s_SkinVertices_Tangents_NEON(const float*, const void*, const void*, const void*, void*);
void _s_SkinVertices2Bones_NoNormals_NEON(const float*, const void*, const void*, const void*, void*);
void _s_SkinVertices2Bones_NEON(const float*, const void*, const void*, const void*, void*);
void _s_SkinVertices2Bones_Tangents_NEON(const float*, const void*, const void*, const void*, void*);
void _s_SkinVertices4Bones_NoNormals_NEON(const float*, const void*, const void*, const void*, void*);
void _s_SkinVertices4Bones_NEON(const float*, const void*, const void*, const void*, void*);
void _s_SkinVertices4Bones_Tangents_NEON(const float*, const void*, const void*, const void*, void*);
}

// The NEON kernel for 1, 2 or 4 bones and a channel set (0 positions, 1 with normals, 2 with normals
// and tangents); null for another bone count.
SkinVerticesKernel GetSkinVerticesKernelNEON(int bonesPerVertex, int channelSet);

// The blended pose of one vertex in all sixteen elements; another bone count leaves out unchanged.
void CalculateSkinPoseMathLib(Matrix4x4f& out, int bonesPerVertex, const Matrix4x4f* poses, const void* influence);
// Scalar: one bone returns its pose itself; two and four write the weighted sum's upper three rows into
// scratch (its bottom row is left as it was) and return it; another count returns null.
const Matrix4x4f* CalculateSkinPose(Matrix4x4f& scratch, int bonesPerVertex, const Matrix4x4f* poses,
                                    const int32_t* oneBoneIndices, const BoneInfluence2* influences2,
                                    const BoneInfluence* influences4);

// Vector kernels: count vertices (no minimum) of any stride. Each attribute is read and written as a
// 16-byte vector whose fourth float passes through, so the caller keeps 4 bytes after the last
// attribute of the last vertex inside both buffers. Without normals only positions are written.
// bonesPerVertex 1, 2 or 4; another count does nothing.
void SkinVerticesMathLib(int bonesPerVertex, bool normals, bool tangents, const uint8_t* source, int count, int normalOffset,
                         int tangentOffset, int sourceStride, uint8_t* destination, int destinationStride,
                         const Matrix4x4f* poses, const void* influences);

// Scalar reference: 12-byte attributes (16 for the tangent), any stride; without normals only positions.
void SkinVerticesScalar(int bonesPerVertex, bool normals, bool tangents, const uint8_t* source, int count, int normalOffset,
                        int tangentOffset, int sourceStride, uint8_t* destination, int destinationStride,
                        const Matrix4x4f* poses, const void* influences);

// Bytes of one influence record for 1, 2 or 4 bones; 0 for another count.
int GetSkinInfluenceSize(int bonesPerVertex);
