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

inline void ComputeFacingBases4(const Vector3f (&views)[4], FacingBases4& out)
{
    using VectorMath::float4;
    using VectorMath::int4;
    using VectorMath::Splat;
    using VectorMath::Store4;
    const float4 x = {views[0].x, views[1].x, views[2].x, views[3].x};
    const float4 y = {views[0].y, views[1].y, views[2].y, views[3].y};
    const float4 z = {views[0].z, views[1].z, views[2].z, views[3].z};
    const float4 horizontal2 = x * x + z * z;
    const float4 length2 = horizontal2 + y * y;
    const int4 fast = (length2 > Splat(1e-8f)) & (horizontal2 > Splat(1e-6f) * length2) & (length2 < Splat(1e30f));
    const float4 inverseLength = Splat(1.0f) / VectorMath::Sqrt(length2);
    const float4 inverseHorizontal = Splat(1.0f) / VectorMath::Sqrt(horizontal2);
    const float4 zx = x * inverseLength, zy = y * inverseLength, zz = z * inverseLength;
    const float4 xx = z * inverseHorizontal, xz = -x * inverseHorizontal;
    Store4(out.right[0], xx);
    Store4(out.right[1], Splat(0.0f));
    Store4(out.right[2], xz);
    Store4(out.up[0], zy * xz);
    Store4(out.up[1], zz * xx - zx * xz);
    Store4(out.up[2], -zy * xx);
    Store4(out.forward[0], zx);
    Store4(out.forward[1], zy);
    Store4(out.forward[2], zz);
    for (int k = 0; k < 4; ++k)
        if (!fast[k])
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
