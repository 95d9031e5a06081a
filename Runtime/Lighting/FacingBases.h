#pragma once
// The camera-facing bases of four views at once, for the halo and flare geometry jobs: each lane is
// exactly what FacingBasis gives for its view (same operations in the same order, the slow path for
// the lanes it would take), with the four views' square roots and divisions under way together.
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
// The fast path's components of four views side by side; `fast` marks the lanes it holds for.
struct Lanes
{
    VectorMath::float4 rightX, rightZ, upX, upY, upZ, forwardX, forwardY, forwardZ;
    VectorMath::int4 fast;
};

inline Lanes Compute(VectorMath::float4 x, VectorMath::float4 y, VectorMath::float4 z)
{
    using VectorMath::float4;
    using VectorMath::Splat;
    Lanes l;
    const float4 horizontal2 = x * x + z * z;
    const float4 length2 = horizontal2 + y * y;
    l.fast = (length2 > Splat(1e-8f)) & (horizontal2 > Splat(1e-6f) * length2) & (length2 < Splat(1e30f));
    const float4 inverseLength = Splat(1.0f) / VectorMath::Sqrt(length2);
    const float4 inverseHorizontal = Splat(1.0f) / VectorMath::Sqrt(horizontal2);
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
    const FacingBasesDetail::Lanes l = FacingBasesDetail::Compute(x, y, z);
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

namespace FacingBasesDetail
{
// The lanes the fast path does not hold for, apart: the slow basis's calls would otherwise make the
// compiler keep the fast path's vectors in memory.
inline __attribute__((noinline)) void SlowLanes(const VectorMath::float4* views, VectorMath::int4 fast,
                                                VectorMath::float4* rights, VectorMath::float4* ups)
{
    for (int k = 0; k < 4; ++k)
        if (!fast[k])
        {
            Vector3f r, u, f;
            FacingBasisSlow(Vector3f(views[k][0], views[k][1], views[k][2]), &r, &u, &f);
            rights[k] = VectorMath::float4{r.x, r.y, r.z, 0.0f};
            ups[k] = VectorMath::float4{u.x, u.y, u.z, 0.0f};
        }
}
} // namespace FacingBasesDetail

// The same for four views held as vectors (x, y, z in lanes 0-2), giving each view's right and up
// vectors with 0 in their fourth lanes.
inline void ComputeFacingBases4(const VectorMath::float4* views, VectorMath::float4* rights, VectorMath::float4* ups)
{
    using VectorMath::float4;
    float4 x = views[0], y = views[1], z = views[2], w = views[3];
    VectorMath::Transpose(x, y, z, w);
    const FacingBasesDetail::Lanes l = FacingBasesDetail::Compute(x, y, z);
    rights[0] = l.rightX, rights[1] = VectorMath::Splat(0.0f), rights[2] = l.rightZ, rights[3] = VectorMath::Splat(0.0f);
    VectorMath::Transpose(rights[0], rights[1], rights[2], rights[3]);
    ups[0] = l.upX, ups[1] = l.upY, ups[2] = l.upZ, ups[3] = VectorMath::Splat(0.0f);
    VectorMath::Transpose(ups[0], ups[1], ups[2], ups[3]);
    if (!VectorMath::AllLanes(l.fast))
        FacingBasesDetail::SlowLanes(views, l.fast, rights, ups);
}
