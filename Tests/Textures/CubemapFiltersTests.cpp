/*
 * Runs the cube map filters on small float cubes whose right answers can be worked out by hand,
 * and compares the results within tight tolerances. Cubes are arrays of six surfaces, filled from
 * a function of face and direction; results are checked against a function of direction or by
 * probing single texels. Two orders of call matter here: filter extents are cleared before they
 * are determined, and the lookup tables are built before a texel is processed, because the context
 * carries the normalizer cube that step reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Textures/CubemapFilters.h"

namespace CubemapFiltersTestsSupport
{
// Six faces of `size`, four channels, each texel given by its face and direction.
void FillCube(CImageSurface* cube, int size, const std::function<void(int face, const float dir[3], float* texel)>& fill)
{
    // The function returns void because ASSERT_TRUE needs that. A failed assert leaves this
    // helper, not the test that called it.
    for (int face = 0; face < 6; ++face)
    {
        ASSERT_TRUE(Init(cube[face], size, size, 4));
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
            {
                float dir[3];
                // MaxDeviation uses the same mapping with the same fix-up type, so both sides of a
                // comparison see identical directions for a texel.
                TexelCoordToVect(face, (float)u, (float)v, size, dir, kCubeFixupNone);
                fill(face, dir, GetSurfaceTexelPtr(cube[face], u, v));
            }
    }
}

// Gives the channels different values, so that a swapped channel shows up as a deviation.
void Constant(const float dir[3], float* texel)
{
    (void)dir;
    texel[0] = 0.3f;
    texel[1] = 0.6f;
    texel[2] = 0.9f;
    texel[3] = 1.0f;
}

// Returns the largest absolute difference over the compared channels. The expected function has to
// write at least that many entries, since want starts uninitialised. The size comes from face 0,
// so the six faces must be equally large.
float MaxDeviation(CImageSurface* cube, const std::function<void(const float dir[3], float expected[4])>& expected,
                   int channels = 4)
{
    float worst = 0.0f;
    const int size = cube[0].width;
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
            {
                float dir[3], want[4];
                TexelCoordToVect(face, (float)u, (float)v, size, dir, kCubeFixupNone);
                expected(dir, want);
                const float* got = GetSurfaceTexelPtr(cube[face], u, v);
                for (int c = 0; c < channels; ++c)
                    worst = std::max(worst, std::fabs(got[c] - want[c]));
            }
    return worst;
}
} // namespace CubemapFiltersTestsSupport

using namespace CubemapFiltersTestsSupport;

TEST(CubemapFilters, SHFilterKeepsAConstantCubeConstantAndConvolvesALinearOne)
{
    CImageSurface source[6], destination[6];
    FillCube(source, 16, [](int, const float* dir, float* t) { Constant(dir, t); });
    for (int face = 0; face < 6; ++face)
        ASSERT_TRUE(Init(destination[face], 8, 8, 4));
    // One context serves the three filter calls below, although the last has a destination of
    // another size and channel count.
    PrecomputeContext context;
    SHFilterCubeMap(source, destination, true, kCubeFixupNone, context);
    EXPECT_LT(MaxDeviation(destination, [](const float* dir, float* want) { Constant(dir, want); }), 2e-3f);

    // Radiance z gives irradiance 2/3 z (the cosine lobe's first band); red only, the rest zero.
    FillCube(source, 16, [](int, const float* dir, float* t) {
        t[0] = dir[2];
        t[1] = t[2] = t[3] = 0.0f;
    });
    SHFilterCubeMap(source, destination, true, kCubeFixupNone, context);
    // Compares red, green and blue; alpha stays out of the result, whatever the expected function
    // puts there.
    EXPECT_LT(MaxDeviation(destination,
                           [](const float* dir, float* want) {
                               want[0] = 2.0f / 3.0f * dir[2];
                               want[1] = want[2] = 0.0f;
                               want[3] = 0.0f;
                           },
                           3),
              5e-3f);
    // A three-channel destination is written as far as it goes.
    CImageSurface rgb[6];
    for (int face = 0; face < 6; ++face)
        ASSERT_TRUE(Init(rgb[face], 4, 4, 3));
    SHFilterCubeMap(source, rgb, false, kCubeFixupNone, context);
    // The source still holds z in red, so straight up the answer is 2/3. A 4x4 face has no texel
    // centre on its axis, so the probed texel points slightly aside, hence the wide tolerance.
    float up[3] = {0, 0, 1};
    EXPECT_NEAR(2.0f / 3.0f, GetCubeMapTexelPtr(up, rgb)[0], 0.1f);
}

TEST(CubemapFilters, EvalSHBasisMatchesItsClosedForms)
{
    // Unit length, as 0.2304 + 0.36 + 0.4096 = 1. The components differ in size, so mixed-up axes
    // would not pass.
    const float dir[3] = {0.48f, -0.6f, 0.64f};
    double basis[25];
    EvalSHBasis(dir, basis);
    const double x = dir[0], y = dir[1], z = dir[2], pi = M_PI;
    EXPECT_NEAR(0.282095, basis[0], 1e-6);
    // Functions are stored band by band, at l * (l + 1) + m with m running from -l to l: index 10
    // is l = 3, m = -2, and index 24 is l = 4, m = 4. This one carries a negative sign.
    EXPECT_NEAR(-std::sqrt(3 / pi) / 2 * y, basis[1], 1e-12);
    EXPECT_NEAR(std::sqrt(5 / pi) / 4 * (3 * z * z - 1), basis[6], 1e-12);
    EXPECT_NEAR(std::sqrt(105 / pi) / 2 * x * y * z, basis[10], 1e-12);
    EXPECT_NEAR(3 / (16 * std::sqrt(pi)) * (35 * z * z * z * z - 30 * z * z + 3), basis[20], 1e-12);
    EXPECT_NEAR(std::sqrt(315 / pi) / 16 * (x * x * x * x - 6 * x * x * y * y + y * y * y * y), basis[24], 1e-12);
    // Band sums of squares are (2l + 1) / 4 pi on the unit sphere.
    const int bandStart[6] = {0, 1, 4, 9, 16, 25};
    for (int band = 0; band < 5; ++band)
    {
        double sum = 0;
        for (int k = bandStart[band]; k < bandStart[band + 1]; ++k)
            sum += basis[k] * basis[k];
        EXPECT_NEAR((2 * band + 1) / (4 * pi), sum, 1e-6) << band;
    }
}

TEST(CubemapFilters, AngleWeightTablesFollowTheirLobes)
{
    // The table is indexed by cosine times 4095, so the last entry is angle zero. The -1 fill
    // would expose an entry that was never written.
    std::vector<float> table(4096, -1.0f);
    BuildAngleWeightLUT(table.data(), 4096, kCubemapFilterCone, 30.0f, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, table[4095]);
    EXPECT_EQ(0.0f, table[(int)(std::cos(0.6) * 4095)]); // 34 degrees: outside the cone
    // The cone falls off linearly with the angle: 1 - 15 / 30 = 0.5.
    EXPECT_NEAR(0.5f, table[(int)std::lround(std::cos(15.0 * M_PI / 180) * 4095)], 0.01f);
    BuildAngleWeightLUT(table.data(), 4096, kCubemapFilterAngularGaussian, 30.0f, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, table[4095]);
    // The Gaussian's sigma is a third of the 30 degrees passed in, and one sigma from the axis
    // weighs exp(-0.5), about 0.607.
    const float sigma = 10.0f * (float)M_PI / 180.0f;
    EXPECT_NEAR(std::exp(-0.5f), table[(int)std::lround(std::cos(sigma) * 4095)], 0.01f);
    BuildAngleWeightLUT(table.data(), 4096, kCubemapFilterCosinePowerTabulated, 30.0f, 3.0f);
    // The weight is the cosine raised to the last argument. Entry 2047 is about 60 degrees, well
    // past the 30 passed in, and still weighs about 0.125: this table is not cut off at the angle.
    EXPECT_NEAR(std::pow(2047.0f / 4095.0f, 3.0f), table[2047], 1e-6f);
    // A disc filter writes no table, so the buffer must come back as it was.
    std::vector<float> untouched(8, 7.0f);
    BuildAngleWeightLUT(untouched.data(), 8, kCubemapFilterDisc, 30.0f, 0.0f);
    EXPECT_EQ(std::vector<float>(8, 7.0f), untouched);
}

TEST(CubemapFilters, FilterExtentsCrossEdgesAndReachTheOppositeFace)
{
    CBBoxInt32 boxes[6];
    // Starting from cleared boxes lets Empty() tell which faces the filter reached.
    ClearFilterExtents(boxes);
    const float centre[3] = {1, 0, 0};
    DetermineFilterExtents(centre, 8, 1, boxes);
    // The direction falls on texel 3 of 8, and one texel either way gives 2 to 4.
    EXPECT_EQ(2, boxes[0].minCoord[0]);
    EXPECT_EQ(4, boxes[0].maxCoord[0]);
    EXPECT_EQ(2, boxes[0].minCoord[1]);
    for (int f = 1; f < 6; ++f)
        EXPECT_TRUE(boxes[f].Empty()) << f;

    // Near +X's left edge (u = 0, towards +Z): the strip continues on +Z's right edge.
    ClearFilterExtents(boxes);
    const float nearLeft[3] = {1, 0, 0.98f};
    DetermineFilterExtents(nearLeft, 8, 2, boxes);
    EXPECT_EQ(0, boxes[0].minCoord[0]);
    ASSERT_FALSE(boxes[4].Empty());
    EXPECT_EQ(7, boxes[4].maxCoord[0]);
    EXPECT_EQ(5, boxes[4].minCoord[0]); // 7 - the two texels bled over
    EXPECT_TRUE(boxes[1].Empty());

    // Wider than a face: the whole opposite face.
    ClearFilterExtents(boxes);
    // Nine texels either way on a face of four run past the far edges of the neighbours, so the
    // opposite face is taken whole, 0 to 3.
    DetermineFilterExtents(centre, 4, 9, boxes);
    ASSERT_FALSE(boxes[1].Empty());
    EXPECT_EQ(0, boxes[1].minCoord[0]);
    EXPECT_EQ(3, boxes[1].maxCoord[1]);
    for (int f = 0; f < 6; ++f)
        EXPECT_FALSE(boxes[f].Empty()) << f;
}

TEST(CubemapFilters, AConeThatWeighsNothingCopiesTheTexelUnderTheDirection)
{
    CImageSurface source[6];
    FillCube(source, 4, [](int face, const float*, float* t) {
        t[0] = (float)face;
        t[1] = 1;
        t[2] = 2;
        t[3] = 3;
    });
    PrecomputeContext context;
    // Built for the source's face size of 4; the normalizer passed to ProcessFilterExtents below
    // comes from this context.
    PrecomputeFilterLookupTables(context, kCubemapFilterCone, 4, 10.0f, kCubeFixupNone, 0.0f);
    CBBoxInt32 boxes[6];
    ClearFilterExtents(boxes);
    const float dir[3] = {0.1f, -1.0f, 0.2f};
    DetermineFilterExtents(dir, 4, 1, boxes);
    float texel[4] = {-1, -1, -1, -1};
    // The 2 lies above any cosine, so no texel in the boxes gains weight and the result falls back
    // to a plain copy of the texel under dir.
    ProcessFilterExtents(dir, 2.0f, boxes, context.normalizer, source, texel, kCubemapFilterCone, true, 0.0f, 0, context);
    EXPECT_EQ(3.0f, texel[0]); // face -Y
    EXPECT_EQ(3.0f, texel[3]);
}

TEST(CubemapFilters, MipChainCopiesLevelZeroAndFiltersEachLevelFromTheOneBefore)
{
    const int sizes[4] = {8, 4, 2, 1};
    // Faces are laid out level by level, so face f of level l sits at 6 * l + f, 24 surfaces in
    // total.
    std::vector<CImageSurface> source(24), destination(24);
    for (int level = 0; level < 4; ++level)
    {
        FillCube(&source[6 * level], sizes[level], [](int face, const float* dir, float* t) {
            Constant(dir, t);
            if (face == 0)
                t[0] = 5.0f; // +X is hot in red
        });
        for (int face = 0; face < 6; ++face)
            ASSERT_TRUE(Init(destination[6 * level + face], sizes[level], sizes[level], 4));
    }
    for (int filterType : {kCubemapFilterDisc, kCubemapFilterCone, kCubemapFilterCosine, kCubemapFilterAngularGaussian,
                           kCubemapFilterCosinePower, kCubemapFilterCosinePowerTabulated})
    {
        CubemapgenOptions options;
        options.filterType = filterType;
        // The filter widens with the level: the cosine power drops through 16, 8, 4, 2, while the
        // other types get 30, 70, 110, 150.
        for (int level = 0; level < 4; ++level)
            options.levelFilterValues[level] = filterType == kCubemapFilterCosinePower ? 16.0f / (float)(1 << level)
                                                                                       : 30.0f + 40.0f * (float)level;
        options.fixupType = kCubeFixupPullHermite;
        // Starting the fix-up at level 1 keeps it off level 0, which the exact comparison below
        // relies on.
        options.fixupStartLevel = 1;
        std::vector<float> progress;
        // The lambda captures nothing; the vector reaches it through the user pointer and has to
        // outlive the filter call.
        options.progressCallback = [](float p, void* user) { static_cast<std::vector<float>*>(user)->push_back(p); };
        options.progressUserData = &progress;
        FilterCubeMapMipChain(source.data(), destination.data(), 4, options, 1.0f);

        // Level 0 is the source's; green, blue and alpha are constant and stay so at every level.
        for (int face = 0; face < 6; ++face)
            for (int i = 0; i < 8 * 8 * 4; ++i)
                ASSERT_EQ(source[face].data[i], destination[face].data[i]) << filterType;
        for (int level = 1; level < 4; ++level)
        {
            // Channel 0 is skipped because +X differs there. The others are constant, so the first
            // texel of the source face stands for the whole face.
            float worst = 0.0f;
            for (int face = 0; face < 6; ++face)
                for (int i = 0; i < sizes[level] * sizes[level]; ++i)
                    for (int c = 1; c < 4; ++c)
                        worst = std::max(worst, std::fabs(destination[6 * level + face].data[4 * i + c] -
                                                          source[face].data[c]));
            EXPECT_LT(worst, 1e-4f) << "type " << filterType << " level " << level;
        }
        // Red: the hot face's centre stays hottest and the heat spreads onto its neighbours at level 1.
        float toX[3] = {1, 0, 0}, toY[3] = {0.6f, 0.8f, 0.0f}, away[3] = {-1, 0, 0};
        CImageSurface* level1 = &destination[6];
        EXPECT_GT(GetCubeMapTexelPtr(toX, level1)[0], 2.0f) << filterType;
        // The heat must not reach the far side, so -X keeps the 0.3 it was filled with. toY lies
        // on +Y, about 8 degrees past the edge shared with +X, where some heat must arrive.
        EXPECT_NEAR(0.3f, GetCubeMapTexelPtr(away, level1)[0], 1e-4f) << filterType;
        EXPECT_GT(GetCubeMapTexelPtr(toY, level1)[0], 0.3f) << filterType;
        ASSERT_FALSE(progress.empty());
        EXPECT_FLOAT_EQ(1.0f, progress.back());
        // Progress may repeat a value but must not go back.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
}
