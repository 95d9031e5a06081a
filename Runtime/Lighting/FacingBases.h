#pragma once
// The camera-facing bases of four views at once (or eight, in the flare jobs' AVX2 lanes), for the
// halo and flare geometry jobs: each lane is exactly what FacingBasis gives for its view (same
// operations in the same order, the slow path for the lanes it would take), with the views' square
// roots and divisions under way together.
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Meshes/VertexKernels/VectorMath.h"

struct FacingBases4
{
    // [component][lane]
    float right[3][4], up[3][4], forward[3][4];

    void Get(int lane, Vector3f* r, Vector3f* u, Vector3f* f) const
    {
        *r = Vector3f(right[0][lane], right[1][lane], right[2][lane]);
        *u = Vector3f(up[0][lane], up[1][lane], up[2][lane]);
        *f = Vector3f(forward[0][lane], forward[1][lane], forward[2][lane]);
    }
};

namespace FacingBasesDetail
{
// The fast path's components of four (or, with V and I of eight lanes, eight) views side by side;
// `fast` marks the lanes it holds for.
template<class V, class I>
struct LanesOf
{
    V rightX, rightZ, upX, upY, upZ, forwardX, forwardY, forwardZ;
    I fast;
};
typedef LanesOf<VectorMath::float4, VectorMath::int4> Lanes;

// Four square roots in place, correctly rounded as the scalar one.
struct SqrtInFours
{
    static void Sqrt(VectorMath::float4& v) { v = VectorMath::Sqrt(v); }
};

// Root::Sqrt(v) takes the square roots of v's lanes in place (vectors of eight lanes bring their own).
template<class V, class I, class Root = SqrtInFours>
inline __attribute__((always_inline)) LanesOf<V, I> Compute(const V& x, const V& y, const V& z)
{
    LanesOf<V, I> l;
    const V horizontal2 = x * x + z * z;
    const V length2 = horizontal2 + y * y;
    l.fast = (length2 > 1e-8f) & (horizontal2 > 1e-6f * length2) & (length2 < 1e30f);
    V rootLength = length2, rootHorizontal = horizontal2;
    Root::Sqrt(rootLength);
    Root::Sqrt(rootHorizontal);
    const V inverseLength = 1.0f / rootLength;
    const V inverseHorizontal = 1.0f / rootHorizontal;
    l.forwardX = x * inverseLength, l.forwardY = y * inverseLength, l.forwardZ = z * inverseLength;
    l.rightX = z * inverseHorizontal, l.rightZ = -x * inverseHorizontal;
    l.upX = l.forwardY * l.rightZ;
    l.upY = l.forwardZ * l.rightX - l.forwardX * l.rightZ;
    l.upZ = -l.forwardY * l.rightX;
    return l;
}
} // namespace FacingBasesDetail

inline void ComputeFacingBases4(const Vector3f (&views)[4], FacingBases4& out)
{
    using VectorMath::float4;
    using VectorMath::Splat;
    using VectorMath::Store4;
    const float4 x = {views[0].x, views[1].x, views[2].x, views[3].x};
    const float4 y = {views[0].y, views[1].y, views[2].y, views[3].y};
    const float4 z = {views[0].z, views[1].z, views[2].z, views[3].z};
    const FacingBasesDetail::Lanes l = FacingBasesDetail::Compute<float4, VectorMath::int4>(x, y, z);
    Store4(out.right[0], l.rightX);
    Store4(out.right[1], Splat(0.0f));
    Store4(out.right[2], l.rightZ);
    Store4(out.up[0], l.upX);
    Store4(out.up[1], l.upY);
    Store4(out.up[2], l.upZ);
    Store4(out.forward[0], l.forwardX);
    Store4(out.forward[1], l.forwardY);
    Store4(out.forward[2], l.forwardZ);
    for (int k = 0; k < 4; ++k)
        if (!l.fast[k])
        {
            Vector3f r, u, f;
            FacingBasisSlow(views[k], &r, &u, &f);
            for (int c = 0; c < 3; ++c)
            {
                out.right[c][k] = r[c];
                out.up[c][k] = u[c];
                out.forward[c][k] = f[c];
            }
        }
}
