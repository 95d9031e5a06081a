/*
 * Transforms vertex streams by a matrix and packs the results tightly into an output buffer.
 * TransformVerticesStridedREF handles each combination of attributes and flags one vertex at a
 * time, in the order position, normal, colour, UV, extra words, tangent, and
 * GetTransformedVertexSize gives the bytes that layout takes. TransformVerticesStridedARM passes
 * the layouts its kernel tables cover to those kernels and the others to the reference routine.
 * The two sprite functions only choose a kernel by the attributes wanted.
 */
#include "Runtime/Meshes/VertexKernels/VertexTransform.h"

#include <cstring>

#include "Runtime/Meshes/VertexKernels/VertexTransformKernels.h"

namespace
{
struct Float3
{
    float x, y, z;
};

Float3 LoadFloat3(const uint8_t* p)
{
    Float3 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Taking the cursor by reference moves the caller's output on by what was written, so the order of
// calls is itself the vertex layout.
void StoreFloats(uint8_t*& out, const float* values, int count)
{
    std::memcpy(out, values, sizeof(float) * (size_t)count);
    out += sizeof(float) * (size_t)count;
}

// Upper 3x3 (column-major, nine floats) of m, or its inverse transpose (zero when singular).
void NormalMatrixOf(const Matrix4x4f& m, bool inverseTranspose, float out[9])
{
    const float* a = m.m_Data;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c * 3 + r] = a[c * 4 + r];
    if (!inverseTranspose)
        return;
    // For a scale of 2, 4 and 1 along the axes, the cross products have lengths 4, 2 and 8 and the
    // determinant is 8, which gives a diagonal of 0.5, 0.25 and 1.
    const float a0[3] = {out[0], out[1], out[2]}, a1[3] = {out[3], out[4], out[5]}, a2[3] = {out[6], out[7], out[8]};
    // The inverse transpose's columns are the cross products of the other two columns over the determinant.
    const float c0[3] = {a1[1] * a2[2] - a1[2] * a2[1], a1[2] * a2[0] - a1[0] * a2[2], a1[0] * a2[1] - a1[1] * a2[0]};
    const float c1[3] = {a2[1] * a0[2] - a2[2] * a0[1], a2[2] * a0[0] - a2[0] * a0[2], a2[0] * a0[1] - a2[1] * a0[0]};
    const float c2[3] = {a0[1] * a1[2] - a0[2] * a1[1], a0[2] * a1[0] - a0[0] * a1[2], a0[0] * a1[1] - a0[1] * a1[0]};
    const float det = a0[0] * c0[0] + a0[1] * c0[1] + a0[2] * c0[2];
    // A zero determinant gives a factor of 0 rather than a division by zero, so normals come out
    // as zero vectors instead of infinities.
    const float inv = det != 0.0f ? 1.0f / det : 0.0f;
    for (int r = 0; r < 3; ++r)
    {
        out[r] = c0[r] * inv;
        out[3 + r] = c1[r] * inv;
        out[6 + r] = c2[r] * inv;
    }
}

// Writes three floats only, so a caller with a four-float array has to set the last one itself.
// The result isn't normalised.
void Multiply3x3(const float m[9], const Float3& v, float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v.x + m[3 + r] * v.y + m[6 + r] * v.z;
}
} // namespace

void TransformVerticesStridedREF(uint8_t* output, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* input,
                                 int normalOffset, int tangentOffset, uint32_t inputStride, const uint8_t* extra,
                                 uint32_t extraStride, uint32_t extraSize, uint32_t flags)
{
    float normalMatrix[9], tangentMatrix[9];
    NormalMatrixOf(matrix, (flags & kTransformVerticesInverseTranspose) != 0, normalMatrix);
    // Tangents use the plain upper 3x3 even when the flag asks for the inverse transpose on
    // normals.
    NormalMatrixOf(matrix, false, tangentMatrix);
    const uint32_t extraWords = extra ? extraSize / 4 : 0;
    const uint32_t white = 0xFFFFFFFFu;
    const float zeros[2] = {0.0f, 0.0f};
    // A null extra stays null instead of being advanced.
    for (uint32_t v = 0; v < vertexCount; ++v, input += inputStride, extra += extra ? extraStride : 0)
    {
        const Float3 in = LoadFloat3(input);
        const Vector3f p = matrix.MultiplyPoint3(Vector3f(in.x, in.y, in.z));
        const float position[3] = {p.x, p.y, p.z};
        StoreFloats(output, position, 3);
        // A negative offset means the attribute is absent. A normal in the input wins over the
        // default flag, and the default (0, 0, 1) still goes through the normal matrix.
        if (normalOffset >= 0 || (flags & kTransformVerticesDefaultNormal))
        {
            const Float3 n = normalOffset >= 0 ? LoadFloat3(input + normalOffset) : Float3{0.0f, 0.0f, 1.0f};
            float normal[3];
            Multiply3x3(normalMatrix, n, normal);
            StoreFloats(output, normal, 3);
        }
        if (flags & kTransformVerticesDefaultColor)
        {
            std::memcpy(output, &white, 4);
            output += 4;
        }
        if (flags & kTransformVerticesDefaultUV0)
            StoreFloats(output, zeros, 2);
        if (extraWords)
        {
            std::memcpy(output, extra, 4 * (size_t)extraWords);
            output += 4 * (size_t)extraWords;
        }
        if (tangentOffset >= 0)
        {
            float t[4];
            std::memcpy(t, input + tangentOffset, sizeof(t));
            float tangent[4];
            Multiply3x3(tangentMatrix, Float3{t[0], t[1], t[2]}, tangent);
            tangent[3] = t[3];
            StoreFloats(output, tangent, 4);
        }
        else if (flags & kTransformVerticesDefaultTangent)
        {
            // The matrix's first column is the x axis (1, 0, 0) after the transform, so no
            // multiplication is needed.
            const float tangent[4] = {matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], 1.0f};
            StoreFloats(output, tangent, 4);
        }
    }
}

uint32_t GetTransformedVertexSize(int normalOffset, int tangentOffset, uint32_t extraSize, uint32_t flags)
{
    // Extra bytes are rounded down to whole words, so 10 count as 8. With a normal and no tangent
    // or flags that makes 12 + 8 + 12 = 32. The extra pointer isn't known here, so extraSize must
    // be 0 when there is no extra data.
    uint32_t size = 12 + (extraSize / 4) * 4;
    if (normalOffset >= 0 || (flags & kTransformVerticesDefaultNormal))
        size += 12;
    if (flags & kTransformVerticesDefaultColor)
        size += 4;
    if (flags & kTransformVerticesDefaultUV0)
        size += 8;
    if (tangentOffset >= 0 || (flags & kTransformVerticesDefaultTangent))
        size += 16;
    return size;
}

void TransformVerticesStridedARM(uint8_t* output, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* input,
                                 int normalOffset, int tangentOffset, uint32_t inputStride, const uint8_t* extra,
                                 uint32_t extraStride, uint32_t extraSize, uint32_t flags)
{
    if (vertexCount == 0)
        return;
    const uint32_t words = extra ? extraSize / 4 : 0;
    const bool hasNormal = normalOffset >= 0;
    const bool hasTangent = tangentOffset >= 0;
    // The kernels read the normal right after the position and the extra words at the vertex stride.
    const bool reference = (extra && extraStride != inputStride) || flags != 0 || (hasTangent && !hasNormal) || words > 5 ||
                           (hasNormal && normalOffset != 12);
    // Any flag at all leads here, so the kernels below never have to supply defaults or an inverse
    // transpose.
    if (reference)
    {
        TransformVerticesStridedREF(output, matrix, vertexCount, input, normalOffset, tangentOffset, inputStride, extra,
                                    extraStride, extraSize, flags);
        return;
    }
    // The cast widens the product before it is formed: where size_t has 64 bits, 70,000,000
    // vertices of 64 bytes would otherwise wrap at 32 bits.
    const uint8_t* end = input + (size_t)vertexCount * inputStride;
    const TransformVerticesStridedKernel* table =
        !hasNormal ? TransformNEON::TransformXYZ : (hasTangent ? TransformNEON::TransformXYZNT : TransformNEON::TransformXYZN);
    // words is at most 5 by now, as larger values took the reference path. A normal, a tangent and
    // 8 extra bytes select TransformXYZNT[2].
    table[words](input, end, extra, matrix.m_Data, output, (int)inputStride, hasTangent ? input + tangentOffset : nullptr);
}

void TransformSpriteVerticesNEON(uint8_t* output, const Matrix4x4f& matrix, uint32_t byteCount, const SpriteVertex* vertices,
                                 uint32_t colour, bool withNormal, bool withTangent)
{
    // Less than one whole vertex writes nothing.
    if (byteCount < sizeof(SpriteVertex))
        return;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(vertices);
    const uint8_t* end = begin + byteCount;
    // A tangent asked for without a normal gets the position-only kernel, so the output then holds
    // neither.
    if (withNormal && withTangent)
        _s_TransformSpriteVertices_XYZNT_NEON(begin, end, matrix.m_Data, output, colour);
    else if (withNormal)
        _s_TransformSpriteVertices_XYZN_NEON(begin, end, matrix.m_Data, output, colour);
    else
        _s_TransformSpriteVertices_XYZ_NEON(begin, end, matrix.m_Data, output, colour);
}

void TransformSpriteListNEON(uint8_t* output, uint16_t* indices, const SpriteTransformInput* sprites, uint32_t count,
                             uint32_t baseVertex, bool withNormal, bool withTangent)
{
    // The choice follows the same rule as for single sprites' vertices, so the caller's output
    // stride has to match the kernel chosen, not the tangent flag alone.
    if (withNormal && withTangent)
        _s_TransformSpriteList_XYZNT_NEON(sprites, count, output, indices, baseVertex);
    else if (withNormal)
        _s_TransformSpriteList_XYZN_NEON(sprites, count, output, indices, baseVertex);
    else
        _s_TransformSpriteList_XYZ_NEON(sprites, count, output, indices, baseVertex);
}
