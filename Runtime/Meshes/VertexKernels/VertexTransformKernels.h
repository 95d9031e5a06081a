#pragma once
// The fixed-layout vertex transform kernels: strided vertices with an optional normal and tangent
// and up to five pass-through words, and sprite vertices. NEON on ARM builds, portable vectors
// elsewhere; the contracts are the same. Every kernel processes at least one vertex (callers never
// pass an empty range) and writes exactly its output size per vertex.
#include <cstdint>

extern "C" {
// source: the first position (3 floats; the normal follows it directly for XYZN and XYZNT);
// sourceEnd: source + count * stride; passThrough: k words per vertex; tangents (XYZNT only): 4 floats
// per vertex. All three advance by stride. Output, packed: position', normal', the k words, tangent'.
typedef void (*TransformVerticesStridedKernel)(const void* source, const void* sourceEnd, const void* passThrough,
                                               const float* matrix, void* destination, int stride, const void* tangents);

void _s_TransformVertices_Strided_XYZ_0_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZ_1_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZ_2_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZ_3_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZ_4_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZ_5_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZN_0_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZN_1_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZN_2_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZN_3_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZN_4_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZN_5_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZNT_0_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZNT_1_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZNT_2_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZNT_3_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZNT_4_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);
void _s_TransformVertices_Strided_XYZNT_5_NEON(const void*, const void*, const void*, const float*, void*, int, const void*);

// Sprite vertices of 20 bytes (position, texture coordinate) from source to sourceEnd; every output
// vertex carries the colour word. XYZ: position', colour, uv (24 bytes); XYZN: position', the negated
// third matrix column as normal, colour, uv (36); XYZNT: as XYZN, then the first column with w = -1 (52).
void _s_TransformSpriteVertices_XYZ_NEON(const void* source, const void* sourceEnd, const float* matrix, void* destination,
                                         uint32_t colour);
void _s_TransformSpriteVertices_XYZN_NEON(const void* source, const void* sourceEnd, const float* matrix, void* destination,
                                          uint32_t colour);
void _s_TransformSpriteVertices_XYZNT_NEON(const void* source, const void* sourceEnd, const float* matrix, void* destination,
                                           uint32_t colour);

// A list of sprites (SpriteTransformInput, VertexTransform.h), each as the kernels above with its own
// matrix and colour, written one after another from destination; each sprite's indices are copied to
// indices with the running vertex count from baseVertex added. Sprites without vertices are skipped.
void _s_TransformSpriteList_XYZ_NEON(const void* sprites, uint32_t count, void* destination, uint16_t* indices,
                                     uint32_t baseVertex);
void _s_TransformSpriteList_XYZN_NEON(const void* sprites, uint32_t count, void* destination, uint16_t* indices,
                                      uint32_t baseVertex);
void _s_TransformSpriteList_XYZNT_NEON(const void* sprites, uint32_t count, void* destination, uint16_t* indices,
                                       uint32_t baseVertex);
}

namespace TransformNEON
{
// Indexed by the number of pass-through words, 0 to 5.
extern const TransformVerticesStridedKernel TransformXYZ[6];
extern const TransformVerticesStridedKernel TransformXYZN[6];
extern const TransformVerticesStridedKernel TransformXYZNT[6];
} // namespace TransformNEON
