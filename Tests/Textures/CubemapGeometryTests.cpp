#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Textures/CubemapGeometry.h"

namespace
{
struct Cube
{
    CImageSurface faces[6];
    explicit Cube(int size, int channels = 4)
    {
        for (auto& face : faces)
            Init(face, size, size, channels);
    }
};

// A value that differs per face, texel and channel, so that any moved or mixed texel shows.
float Pattern(int face, int u, int v, int c)
{
    return (float)(face * 1000 + u * 37 + v * 11 + c) * 0.001f;
}

void FillPattern(Cube& cube)
{
    const int size = cube.faces[0].width;
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
                for (int c = 0; c < 4; ++c)
                    GetSurfaceTexelPtr(cube.faces[f], u, v)[c] = Pattern(f, u, v, c);
}
} // namespace

TEST(CubemapGeometry, DirectionsMapToTheTexelsTheyCameFrom)
{
    struct Case { float dir[3]; int size; int face, u, v; };
    const Case cases[] = {
        {{1, 0, 0}, 8, 0, 3, 3},
        {{1, 1, 0}, 8, 0, 3, 0}, // ties go to x
        {{0, 1, 1}, 8, 2, 3, 7}, // then to y
        {{0, 0, -1}, 4, 5, 1, 1},
        {{-1, 0.99f, 0}, 16, 1, 7, 0},
        {{0, 0, 0}, 8, 0, 0, 0}, // no direction: no crash, first texel
    };
    for (const Case& c : cases)
    {
        int face = -1, u = -1, v = -1;
        VectToTexelCoord(c.dir, c.size, face, u, v);
        EXPECT_EQ(c.face, face) << c.dir[0] << "," << c.dir[1] << "," << c.dir[2];
        EXPECT_EQ(c.u, u) << c.dir[0] << "," << c.dir[1] << "," << c.dir[2];
        EXPECT_EQ(c.v, v) << c.dir[0] << "," << c.dir[1] << "," << c.dir[2];
    }

    // Every texel centre of an 8x8 cube maps back onto itself.
    const int size = 8;
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
            {
                float dir[3];
                TexelCoordToVect(f, (float)u, (float)v, size, dir, kCubeFixupNone);
                EXPECT_NEAR(1.0f, std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 1e-5f);
                int face, bu, bv;
                VectToTexelCoord(dir, size, face, bu, bv);
                EXPECT_EQ(f, face);
                // (size - 1) / 2 scaling puts the centres of the outer half-texels at the edge.
                EXPECT_LE(std::abs(bu - u), 1);
                EXPECT_LE(std::abs(bv - v), 1);
            }

    float dir[3];
    TexelCoordToVect(4, 0, 0, 1, dir, kCubeFixupNone);
    EXPECT_FLOAT_EQ(0.0f, dir[0]);
    EXPECT_FLOAT_EQ(0.0f, dir[1]);
    EXPECT_FLOAT_EQ(1.0f, dir[2]);
    // Stretch puts the outer texel centres on the cube's edge: texel (0, 0) of +Z points at a corner.
    TexelCoordToVect(4, 0, 0, 4, dir, kCubeFixupStretch);
    EXPECT_NEAR(-1.0f / std::sqrt(3.0f), dir[0], 1e-6f);
    EXPECT_NEAR(1.0f / std::sqrt(3.0f), dir[1], 1e-6f);
    EXPECT_NEAR(1.0f / std::sqrt(3.0f), dir[2], 1e-6f);
}

TEST(CubemapGeometry, SolidAnglesCoverTheSphere)
{
    for (int size : {1, 2, 8, 32})
    {
        double sum = 0.0;
        for (int f = 0; f < 6; ++f)
            for (int v = 0; v < size; ++v)
                for (int u = 0; u < size; ++u)
                    sum += TexelCoordSolidAngle(f, (float)u, (float)v, size);
        EXPECT_NEAR(4.0 * M_PI, sum, 1e-4) << size;
    }
    // The face centre sees more of the sphere than a corner texel.
    EXPECT_GT(TexelCoordSolidAngle(0, 3, 3, 8), TexelCoordSolidAngle(0, 0, 0, 8));

    Cube normalizer(1);
    ASSERT_TRUE(BuildNormalizerSolidAngleCubemap(4, normalizer.faces, kCubeFixupNone));
    EXPECT_EQ(4, normalizer.faces[5].width);
    float* texel = GetSurfaceTexelPtr(normalizer.faces[2], 1, 2);
    float dir[3];
    TexelCoordToVect(2, 1, 2, 4, dir, kCubeFixupNone);
    EXPECT_FLOAT_EQ(dir[0], texel[0]);
    EXPECT_FLOAT_EQ(dir[2], texel[2]);
    EXPECT_FLOAT_EQ(TexelCoordSolidAngle(2, 1, 2, 4), texel[3]);
    const float probe[3] = {0.1f, 1.0f, 0.2f};
    EXPECT_EQ(GetSurfaceTexelPtr(normalizer.faces[2], 1, 1), GetCubeMapTexelPtr(probe, normalizer.faces));
}

TEST(CubemapGeometry, BentAndWarpedDirectionsLeanOutwards)
{
    // Both move edge texels further from the face centre than the plain mapping, and stay unit length.
    float plain[3], bent[3], warped[3];
    TexelCoordToVect(0, 0, 0, 8, plain, kCubeFixupNone);
    TexelCoordToVect(0, 0, 0, 8, bent, kCubeFixupBent);
    TexelCoordToVect(0, 0, 0, 8, warped, kCubeFixupWarp);
    for (const float* d : {bent, warped})
    {
        EXPECT_NEAR(1.0f, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-5f);
        EXPECT_LT(d[0], plain[0]); // the face axis is +X
    }
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, opposite[3] = {-1, 0, 0};
    float out[3];
    slerp(out, a, b, 0.5f);
    EXPECT_NEAR(std::sqrt(0.5f), out[0], 1e-6f);
    EXPECT_NEAR(std::sqrt(0.5f), out[1], 1e-6f);
    slerp(out, a, a, 0.5f);
    EXPECT_FLOAT_EQ(1.0f, out[0]);
    slerp(out, a, opposite, 0.5f);
    EXPECT_FLOAT_EQ(0.0f, out[0]);
}

TEST(CubemapGeometry, FixupMakesSharedEdgesAndCornersAgree)
{
    Cube cube(8);
    FillPattern(cube);
    FixupCubeEdges(cube.faces, kCubeFixupPullHermite, 3);

    // Every texel of a face edge equals the texel of the neighbouring face that the same cube edge
    // passes through: find it through the directions of the stretched (edge-centred) mapping.
    const int size = 8;
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
            {
                if (u != 0 && u != size - 1 && v != 0 && v != size - 1)
                    continue;
                float dir[3];
                TexelCoordToVect(f, (float)u, (float)v, size, dir, kCubeFixupStretch);
                const float* here = GetSurfaceTexelPtr(cube.faces[f], u, v);
                for (int g = 0; g < 6; ++g)
                {
                    if (g == f)
                        continue;
                    for (int gv = 0; gv < size; ++gv)
                        for (int gu = 0; gu < size; ++gu)
                        {
                            float other[3];
                            TexelCoordToVect(g, (float)gu, (float)gv, size, other, kCubeFixupStretch);
                            if (std::fabs(other[0] - dir[0]) + std::fabs(other[1] - dir[1]) + std::fabs(other[2] - dir[2]) > 1e-5f)
                                continue;
                            const float* there = GetSurfaceTexelPtr(cube.faces[g], gu, gv);
                            for (int c = 0; c < 4; ++c)
                                ASSERT_FLOAT_EQ(here[c], there[c]) << "face " << f << " (" << u << "," << v << ") vs face " << g;
                        }
                }
            }
    // Interior texels away from the seams keep their values; those next to a seam move towards it.
    EXPECT_FLOAT_EQ(Pattern(0, 3, 3, 0), GetSurfaceTexelPtr(cube.faces[0], 3, 3)[0]);
    EXPECT_NE(Pattern(0, 1, 3, 0), GetSurfaceTexelPtr(cube.faces[0], 1, 3)[0]);
}

TEST(CubemapGeometry, FixupTypesThatOnlyPlaceTexelsChangeOnlySingleTexelCubes)
{
    struct Case { int type; int width; int size; bool changes; };
    const Case cases[] = {
        {kCubeFixupWarp, 1, 16, false}, {kCubeFixupBent, 2, 16, false}, {kCubeFixupStretch, 2, 4, false},
        {kCubeFixupNone, 2, 8, false},  {kCubeFixupPullLinear, 0, 8, false}, {kCubeFixupWarp, 1, 1, true},
        {kCubeFixupAverageLinear, 1, 1, true}, {kCubeFixupAverageLinear, 2, 8, true},
    };
    for (const Case& c : cases)
    {
        Cube cube(c.size);
        FillPattern(cube);
        FixupCubeEdges(cube.faces, c.type, c.width);
        bool changed = false;
        for (int f = 0; f < 6; ++f)
            for (int v = 0; v < c.size; ++v)
                for (int u = 0; u < c.size; ++u)
                    changed |= GetSurfaceTexelPtr(cube.faces[f], u, v)[1] != Pattern(f, u, v, 1);
        EXPECT_EQ(c.changes, changed) << "type " << c.type << " size " << c.size;
        if (c.size == 1)
        {
            float mean = 0.0f;
            for (int f = 0; f < 6; ++f)
                mean += Pattern(f, 0, 0, 2);
            for (int f = 0; f < 6; ++f)
                EXPECT_FLOAT_EQ(mean / 6.0f, cube.faces[f].data[2]);
        }
    }
}
