// The height grid: sizing, writes and reads, the patch pyramid's errors and ranges, sampling and
// normals, and the repairs a load gets.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <string.h>

#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Terrain/TerrainTestSupport.h"

using namespace TerrainTestSupport;

// The out-of-class definition of the base fixture's static member. A program may hold just one, so
// a second in another test source would fail to link.
int TerrainTest::s_Frame = 0;

namespace
{
class HeightmapTest : public TerrainTest
{
protected:
    // Returns a reference into the terrain data, not a copy, so later writes through it change
    // that terrain. With the default size, 33 samples span 32 units, which puts samples one unit
    // apart and lets the tests use sample indices as world positions.
    Heightmap& NewMap(int resolution, const Vector3f& size = Vector3f(32, 10, 32))
    {
        return NewTerrainData(resolution, size).GetHeightmap();
    }
};

TEST_F(HeightmapTest, ResolutionsRoundUpToSixteenTimesAPowerOfTwoPlusOne)
{
    Heightmap& map = NewMap(33);
    // Valid sides are 16 * 2^k + 1, with 33 the smallest. 100 needs 16 * 8 + 1 = 129, and 600 is
    // past 513 and so goes up to 1025, while a side that already fits stays as it is.
    const struct { int asked, adjusted; } cases[] = {{0, 33}, {33, 33}, {100, 129}, {512, 513}, {513, 513}, {600, 1025}};
    for (const auto& c : cases)
        EXPECT_EQ(c.adjusted, map.GetAdjustedSize(c.asked)) << c.asked;
}

TEST_F(HeightmapTest, A513GridHasFiveLevelsAndFlatZeroErrors)
{
    Heightmap& map = NewMap(513);
    // The level count is the k in 16 * 2^k + 1: 512 / 16 = 32 = 2^5. Levels run from 0 to 5
    // inclusive, so the pyramid has six layers.
    EXPECT_EQ(5, map.GetLevels());
    EXPECT_EQ(513, map.GetWidth());
    EXPECT_EQ(263169u, map.GetRawHeights().size());
    // 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1 = 1365, one error per patch. The ranges hold a
    // minimum and a maximum for each, hence 2730.
    EXPECT_EQ(1365, map.GetTotalPatchCount());
    ASSERT_EQ(1365u, map.GetPrecomputedErrors().size());
    EXPECT_EQ(2730u, map.GetMinMaxPatchHeights().size());
    for (float e : map.GetPrecomputedErrors())
        ASSERT_EQ(0.0f, e);
    // Levels are stored finest first, so the single patch of level 5 comes last. Within a level
    // the index is pz * n + px, with n = 32 at level 0.
    EXPECT_EQ(1364, map.GetPatchIndex(0, 0, 5));
    EXPECT_EQ(3 * 32 + 7, map.GetPatchIndex(7, 3, 0));
    int px = -1, pz = -1, n = -1;
    // The inverse mapping: the 1024 patches of level 0 come first, so the remainder 5 * 16 + 9 is
    // row 5, column 9 of level 1, which is 16 patches wide.
    map.GetPatchRegion(1024 + 5 * 16 + 9, px, pz, n);
    EXPECT_EQ(9, px);
    EXPECT_EQ(5, pz);
    EXPECT_EQ(16, n);
}

TEST_F(HeightmapTest, WrittenHeightsAreRoundedAndClampedToTheSampleRange)
{
    Heightmap& map = NewMap(33);
    // Full height is stored as 32766, so one half is exactly 16383. Both cases that expect 0 come
    // after a nonzero one at the same sample, so a write that was skipped would show as the old
    // value.
    const struct { float normalised; int stored; } cases[] = {
        {1.0f, 32766}, {0.5f, 16383}, {-0.1f, 0}, {1.5f, 32766}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
    {
        map.SetHeights(3, 4, 1, 1, &c.normalised, false);
        EXPECT_EQ(c.stored, map.GetRawHeight(3, 4)) << c.normalised;
        float back = -1;
        map.GetHeights(3, 4, 1, 1, &back);
        EXPECT_FLOAT_EQ((float)c.stored / 32766.0f, back);
    }
}

// The caller's block and the stored grid use opposite orders. A block is indexed row * width +
// column, with columns along x and rows along z, while the raw grid is indexed x * 33 + z. So
// block[1] lands at (11, 20) and block[3], which starts the second row, at (10, 21).
TEST_F(HeightmapTest, ABlockWritesXMajorAndReadsBackInRowsOfWidth)
{
    Heightmap& map = NewMap(33);
    const float block[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}; // width 3, height 2
    map.SetHeights(10, 20, 3, 2, block, false);
    EXPECT_EQ((int16_t)std::floor(0.2f * 32766 + 0.5f), map.GetRawHeights()[11 * 33 + 20]);
    EXPECT_EQ((int16_t)std::floor(0.4f * 32766 + 0.5f), map.GetRawHeights()[10 * 33 + 21]);
    float back[6];
    map.GetHeights(10, 20, 3, 2, back);
    // Rounding moves a height by at most half a stored step, so one whole step is enough
    // tolerance.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(block[i], back[i], 1.0f / 32766) << i;
    // Raw extraction keeps the grid's own order, unlike GetHeights: each x gives a run of 2 z
    // values, so (11, 21) is at 1 * 2 + 1.
    dynamic_array<int16_t> raw;
    map.ExtractRawHeightData(raw, 10, 20, 3, 2);
    ASSERT_EQ(6u, raw.size());
    EXPECT_EQ(map.GetRawHeight(11, 21), raw[1 * 2 + 1]);
}

TEST_F(HeightmapTest, BlocksPastTheGridWriteOnlyTheirPartInsideIt)
{
    Heightmap& map = NewMap(33);
    // In the first case z = 33 at x = 31 has flat index 31 * 33 + 33 = 1056, which is also 32 * 33
    // + 0, the sample (32, 0). An unclipped write would therefore land there without leaving the
    // array.
    struct Case
    {
        int x0, z0, width, height;
        int insideX, insideZ; // a sample of the block inside the grid
        int untouchedX, untouchedZ; // where a flat index past the edge would have landed
    } cases[] = {
        {31, 30, 2, 5, 32, 32, 32, 0},   // columns past the row's end: the next row's first samples
        {32, 31, 3, 4, 32, 31, 32, 32},  // rows past the grid: its last sample
        {-1, -2, 3, 4, 1, 1, 0, 0},      // before the grid
    };
    for (const Case& c : cases)
    {
        // The cases share one map, so it is flattened before each; otherwise a sample left by an
        // earlier case could be taken for a stray write.
        std::vector<float> zeros(33 * 33, 0.0f);
        map.SetHeights(0, 0, 33, 33, zeros.data(), false);
        // Every sample of the block differs, so one landing elsewhere shows.
        std::vector<float> block(size_t(c.width) * c.height);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 0.01f * float(i + 1);
        map.SetHeights(c.x0, c.z0, c.width, c.height, block.data(), false);
        // Clipping must not shift the source: a sample keeps its index in the full block. In the
        // third case (1, 1) is at (1 + 2) * 3 + (1 + 1) = 11, which holds 0.12.
        const size_t inside = size_t(c.insideZ - c.z0) * c.width + size_t(c.insideX - c.x0);
        EXPECT_EQ((int16_t)std::floor(block[inside] * 32766 + 0.5f), map.GetRawHeight(c.insideX, c.insideZ)) << c.x0;
        // Zero can be expected just where the block does not cover the sample, as in the first
        // case. In the third, the block covers (0, 0) with its sample 2 * 3 + 1 = 7, so 0.08 is
        // expected there.
        if (c.untouchedX < c.x0 || c.untouchedZ < c.z0 || c.untouchedX >= c.x0 + c.width || c.untouchedZ >= c.z0 + c.height)
        {
            EXPECT_EQ(0, map.GetRawHeight(c.untouchedX, c.untouchedZ)) << c.x0;
        }
        else
        {
            // The last sample is the block's own (32, 32), written once, with its own value.
            const size_t own = size_t(c.untouchedZ - c.z0) * c.width + size_t(c.untouchedX - c.x0);
            EXPECT_EQ((int16_t)std::floor(block[own] * 32766 + 0.5f), map.GetRawHeight(c.untouchedX, c.untouchedZ)) << c.x0;
        }
    }
}

TEST_F(HeightmapTest, RaisingAnOddSampleGivesItsCoarsePatchesThatErrorAndLevelZeroNone)
{
    Heightmap& map = NewMap(65, Vector3f(64, 100, 64)); // scale.y 100
    const float raised = 0.25f;
    map.SetHeights(5, 7, 1, 1, &raised, false);
    // Read back instead of using 25: 0.25 is stored as 8192 of 32766, a little over a quarter.
    const float world = map.GetHeight(5, 7);
    // Level 0 uses every sample and so has no error. Levels 1 and 2 step by 2 and 4 and skip (5,
    // 7); the vertices around it are all 0, so the error is its whole height. Patch (1, 1) of
    // level 1 starts at sample 32 and is not affected.
    EXPECT_EQ(0.0f, map.GetMaximumHeightError(0, 0, 0));
    EXPECT_FLOAT_EQ(world, map.GetMaximumHeightError(0, 0, 1));
    EXPECT_EQ(0.0f, map.GetMaximumHeightError(1, 1, 1));
    EXPECT_FLOAT_EQ(world, map.GetMaximumHeightError(0, 0, 2));
    // The range of every patch over the sample grows to hold it.
    const int index = map.GetPatchIndex(0, 0, 0);
    // Ranges are interleaved, minimum at 2 * index and maximum at 2 * index + 1, and are
    // normalised heights, while the errors are in world units.
    EXPECT_FLOAT_EQ(map.GetRawHeight(5, 7) / 32766.0f, map.GetMinMaxPatchHeights()[2 * index + 1]);
}

TEST_F(HeightmapTest, DelayedWritesLeaveTouchedPatchesInfiniteUntilRecomputedInLevelRowColumnOrder)
{
    Heightmap& map = NewMap(65, Vector3f(64, 100, 64));
    const float raised = 0.5f;
    // The last argument delays the error computation: touched patches get an infinite error as a
    // marker, which RecomputeInvalidPatches later looks for and replaces.
    map.SetHeights(40, 3, 1, 1, &raised, true);
    // Level, then row, then column is also ascending patch index, so the two lists can be compared
    // element by element.
    dynamic_array<int> expected;
    for (int level = 0; level <= map.GetLevels(); ++level)
    {
        const int n = 1 << (map.GetLevels() - level);
        for (int pz = 0; pz < n; ++pz)
            for (int px = 0; px < n; ++px)
            {
                const float e = map.GetMaximumHeightError(px, pz, level);
                if (std::isinf(e))
                    expected.push_back(map.GetPatchIndex(px, pz, level));
            }
    }
    // Sample 40 lies in level-0 column 2 (with the one-step margin also column 3's start is 48 > 41).
    ASSERT_FALSE(expected.empty());
    // 40 / 16 gives column 2 and 3 / 16 gives row 0. Patch (0, 0) ends at sample 16 and must keep
    // its finite error.
    EXPECT_EQ(map.GetPatchIndex(2, 0, 0), expected[0]);
    EXPECT_FALSE(std::isinf(map.GetMaximumHeightError(0, 0, 0)));
    // The ranges are already valid.
    EXPECT_FLOAT_EQ(map.GetRawHeight(40, 3) / 32766.0f, map.GetMinMaxPatchHeights()[2 * map.GetPatchIndex(2, 0, 0) + 1]);
    dynamic_array<int> recomputed;
    map.RecomputeInvalidPatches(recomputed);
    ASSERT_EQ(expected.size(), recomputed.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], recomputed[i]);
    for (float e : map.GetPrecomputedErrors())
        ASSERT_FALSE(std::isinf(e));
    // Level 1 patches span 32 samples, so x = 40 falls in column 1. Its z of 3 is odd and skipped
    // by the step of 2, which makes the error the full height.
    EXPECT_FLOAT_EQ(map.GetHeight(40, 3), map.GetMaximumHeightError(1, 0, 1));
    // The list still holds the previous result here, so an empty one shows that the call replaces
    // its contents rather than appending to them.
    map.RecomputeInvalidPatches(recomputed);
    EXPECT_TRUE(recomputed.empty());
}

TEST_F(HeightmapTest, DoublingTheHeightDoublesErrorsAndKeepsRanges)
{
    Heightmap& map = NewMap(65, Vector3f(64, 100, 64));
    const float raised[2] = {0.3f, 0.7f};
    map.SetHeights(9, 13, 1, 2, raised, false);
    // Copies taken before the resize. Errors are world heights and follow scale.y; ranges are
    // normalised and must stay exactly equal.
    dynamic_array<float> errors(map.GetPrecomputedErrors());
    dynamic_array<float> ranges(map.GetMinMaxPatchHeights());
    map.SetSize(Vector3f(64, 200, 64));
    for (size_t i = 0; i < errors.size(); ++i)
        ASSERT_FLOAT_EQ(2 * errors[i], map.GetPrecomputedErrors()[i]) << i;
    for (size_t i = 0; i < ranges.size(); ++i)
        ASSERT_EQ(ranges[i], map.GetMinMaxPatchHeights()[i]) << i;
}

TEST_F(HeightmapTest, SamplingBoundsAndNormals)
{
    Heightmap& map = NewMap(33, Vector3f(32, 10, 32));
    // A flat patch still gets a small vertical extent, so its box is never without thickness.
    // Patch (1, 0) covers x 16 to 32 and z 0 to 16, which puts the centre at (24, 0, 8).
    EXPECT_FLOAT_EQ(0.0001f, map.CalculateBounds(1, 0, 0).GetExtent().y);
    EXPECT_EQ(Vector3f(24, 0, 8), map.CalculateBounds(1, 0, 0).GetCenter());
    const Vector3f flat = map.CalculateNormalSobel(5, 5);
    EXPECT_FLOAT_EQ(1.0f, flat.y);
    EXPECT_FLOAT_EQ(0.0f, flat.x);
    const float last = 0.8f;
    map.SetHeights(32, 32, 1, 1, &last, false);
    // Coordinates of 1 address the last sample itself, the case where interpolation has no next
    // sample to blend with.
    EXPECT_FLOAT_EQ(map.GetHeight(32, 32), map.GetInterpolatedHeight(1, 1));
    // A ramp along x: the split triangle gives the exact slope, the normal leans against it.
    dynamic_array<float> ramp(33 * 33, kMemTempAlloc);
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i)
            ramp[j * 33 + i] = i / 64.0f;
    map.SetHeights(0, 0, 33, 33, ramp.data(), false);
    // 4.5 / 32 of the width is halfway between samples 4 and 5, giving 10 * 4.5 / 64, about 0.703.
    // The z coordinate has no effect, as the ramp is constant along z.
    EXPECT_NEAR(10 * 4.5f / 64.0f, map.GetInterpolatedHeight(4.5f / 32, 0.3f), 1e-3f);
    const Vector3f n = map.GetInterpolatedNormal(0.5f, 0.5f);
    EXPECT_LT(n.x, 0.0f);
    EXPECT_NEAR(0.0f, n.z, 1e-5f);
    // Steepness is in degrees: a rise of 10 / 64 per unit is about 8.9.
    EXPECT_NEAR(std::atan(10 / 64.0f) * 180 / 3.14159265f, map.GetSteepness(0.5f, 0.5f), 0.05f);
}

TEST_F(HeightmapTest, EdgeNormalsContinueIntoTheRightNeighbour)
{
    // Two ramps along x, the right one continuing the left one's slope.
    TerrainData& left = NewTerrainData(33, Vector3f(32, 64, 32));
    TerrainData& right = NewTerrainData(33, Vector3f(32, 64, 32));
    dynamic_array<float> a(33 * 33, kMemTempAlloc), b(33 * 33, kMemTempAlloc);
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i)
        {
            // The terrains share their border column: sample 32 on the left and sample 0 on the
            // right are both 0.25. Column 33 seen from the left is therefore sample 1 of the right
            // one, not sample 0.
            a[j * 33 + i] = i / 128.0f;
            b[j * 33 + i] = (32 + i) / 128.0f;
        }
    left.GetHeightmap().SetHeights(0, 0, 33, 33, a.data(), false);
    right.GetHeightmap().SetHeights(0, 0, 33, 33, b.data(), false);
    TerrainRenderer leftRenderer(1, PPtr<TerrainData>(&left), Vector3f(0, 0, 0));
    TerrainRenderer rightRenderer(2, PPtr<TerrainData>(&right), Vector3f(32, 0, 0));
    // The third argument is the right neighbour. The link is set on the left renderer alone, which
    // is the one the lookups below go through.
    leftRenderer.SetNeighbors(nullptr, nullptr, &rightRenderer, nullptr);
    const Heightmap& map = left.GetHeightmap();
    const Vector3f interior = map.CalculateNormalSobelRespectingNeighbors(16, 16, &leftRenderer);
    const Vector3f edge = map.CalculateNormalSobelRespectingNeighbors(32, 16, &leftRenderer);
    // Equal but for the rounding of the stored samples.
    EXPECT_NEAR(interior.x, edge.x, 2e-3f);
    EXPECT_NEAR(interior.y, edge.y, 2e-3f);
    // Alone, the edge is flattened by the clamp.
    EXPECT_GT(map.CalculateNormalSobelRespectingNeighbors(32, 16, nullptr).x, interior.x + 0.05f);
    EXPECT_FLOAT_EQ(right.GetHeightmap().GetHeight(1, 16), map.GetHeightRespectingNeighbors(33, 16, &leftRenderer));
}

TEST_F(HeightmapTest, PatchVerticesCarryPositionsTexcoordsAndNormals)
{
    Heightmap& map = NewMap(65, Vector3f(64, 10, 64));
    const float h = 0.5f;
    map.SetHeights(34, 18, 1, 1, &h, false);
    Vector3f positions[289], normals[289];
    float uvs[289 * 2];
    // Strides are in bytes, and a patch has 17 * 17 = 289 vertices at any level, stored with x as
    // the outer index.
    map.FillPatchVertices(positions, sizeof(Vector3f), normals, sizeof(Vector3f), uvs, 2 * sizeof(float), 1, 0, 1, nullptr);
    // Level 1, patch (1, 0): step 2, starting at sample 32; vertex (1, 9) is sample (34, 18).
    EXPECT_EQ(Vector3f(34, map.GetHeight(34, 18), 18), positions[1 * 17 + 9]);
    EXPECT_FLOAT_EQ(34.0f / 64, uvs[2 * (1 * 17 + 9)]);
    EXPECT_FLOAT_EQ(18.0f / 64, uvs[2 * (1 * 17 + 9) + 1]);
    // Vertex 0 is sample (32, 0), too far from the raised sample for its normal to be tilted.
    EXPECT_FLOAT_EQ(1.0f, normals[0].y);
}

// Errors and normals are read from the raw samples in place inside the grid: on a rough grid every
// patch of every level must give what the clamping per-sample reads give.
TEST_F(HeightmapTest, PatchErrorsAndVertexNormalsMatchPerSampleReadsOnARoughGrid)
{
    // The negative scale turns the heights upside down, and errors must still come out as positive
    // distances.
    for (float heightScale : {37.0f, -5.0f})
    {
        // Samples are 2 units apart along x and 1.5 along z, so normals that mixed up the two axes
        // would not match.
        Heightmap& map = NewMap(65, Vector3f(128, heightScale, 96));
        std::vector<float> heights(65 * 65);
        // A fixed seed gives the same grid on each run. The top 24 bits divided by 2^24 give
        // heights from 0 to just under 1, which a float holds exactly.
        uint32_t seed = 7u;
        for (float& h : heights)
        {
            seed = seed * 1664525u + 1013904223u;
            h = (float)(seed >> 8) / (float)(1u << 24);
        }
        map.SetHeights(0, 0, 65, 65, heights.data(), false);
        for (int level = 0; level <= map.GetLevels(); ++level)
        {
            const int step = 1 << level, n = 1 << (map.GetLevels() - level);
            for (int pz = 0; pz < n; ++pz)
                for (int px = 0; px < n; ++px)
                {
                    float patch[289];
                    map.GetPatchData(px, pz, level, patch);
                    float expected = 0.0f;
                    // Level 0 skips the loop and expects 0. Coarser levels visit both borders of
                    // the patch, 16 * step inclusive, since border samples count towards the
                    // error.
                    for (int i = 0; level > 0 && i <= 16 * step; ++i)
                        for (int j = 0; j <= 16 * step; ++j)
                        {
                            // Fractions are taken over 17 steps, not 16: coarse vertex k is at k /
                            // 17 and the far border at 16 / 17, below 1.
                            const float coarse = map.InterpolatePatchHeight(patch, (float)i / (17.0f * step), (float)j / (17.0f * step));
                            expected = std::max(expected, std::fabs(map.GetHeight(16 * px * step + i, 16 * pz * step + j) - coarse));
                        }
                    // The tolerance uses the absolute scale, because a negative tolerance would
                    // fail every comparison.
                    ASSERT_NEAR(expected, map.GetMaximumHeightError(px, pz, level), 1e-4f * std::fabs(heightScale))
                        << heightScale << " " << level << " " << px << "," << pz;
                    Vector3f positions[289], normals[289];
                    float uvs[289 * 2];
                    map.FillPatchVertices(positions, sizeof(Vector3f), normals, sizeof(Vector3f), uvs, 2 * sizeof(float), px,
                                          pz, level, nullptr);
                    for (int i = 0; i < 17; ++i)
                        for (int j = 0; j < 17; ++j)
                        {
                            // A patch vertex becomes a grid sample by scaling after adding the
                            // patch origin: at step 2, px = 1 and i = 3 give (16 + 3) * 2 = 38.
                            const int x = (16 * px + i) * step, z = (16 * pz + j) * step;
                            const Vector3f want = map.CalculateNormalSobelRespectingNeighbors(x, z, nullptr);
                            const Vector3f& got = normals[i * 17 + j];
                            ASSERT_NEAR(want.x, got.x, 1e-5f) << level << " " << x << "," << z;
                            ASSERT_NEAR(want.y, got.y, 1e-5f) << level << " " << x << "," << z;
                            ASSERT_NEAR(want.z, got.z, 1e-5f) << level << " " << x << "," << z;
                            ASSERT_FLOAT_EQ(map.GetHeight(x, z), positions[i * 17 + j].y);
                        }
                }
        }
    }
}

TEST_F(HeightmapTest, OversizedResolutionsFailAndKeepTheGrid)
{
    Heightmap& map = NewMap(65);
    const float h = 0.5f;
    map.SetHeights(1, 1, 1, 1, &h, false);
    LogCapture log;
    // An oversized request is refused before the grid is touched, so both the side and the stored
    // sample survive.
    EXPECT_FALSE(map.SetResolution(34816 * 2));
    EXPECT_EQ(1u, LogCapture::Count("larger than the largest supported"));
    EXPECT_EQ(65, map.GetWidth());
    EXPECT_EQ(16383, map.GetRawHeight(1, 1));
    // The size query does not fail but stops at the largest side, 16 * 2048 + 1.
    EXPECT_EQ(32769, map.GetAdjustedSize(1 << 30));
}

TEST_F(HeightmapTest, ConsistencyRepairsStoredLevelsSizesAndScales)
{
    // A stored grid of 65 samples with one raised sample; each case damages the stored tail
    // (width, height, thickness, levels, scale xyz) and reads it back.
    TerrainData& source = NewTerrainData(65, Vector3f(64, 10, 64));
    const float h = 0.25f;
    source.GetHeightmap().SetHeights(3, 3, 1, 1, &h, false);
    const dynamic_array<uint8_t> stored = TestSupport::WriteObject(source, false);
    // Seven 4-byte fields end the stream: width is at offset 0 of the tail, levels at 12 and scale
    // x at 16. A field stored after them would shift these offsets.
    const size_t tail = stored.size() - 28;
    struct Case
    {
        size_t offset;
        // Raw bits, so that one member can carry counts, negative numbers and the float pattern
        // for NaN.
        uint32_t value;
        int side;
        bool raisedKept;
        const char* logged;
    };
    const uint32_t nan = 0x7FC00000u;
    // A side of 65 is stored with 2 levels. Levels decide the side: 1 level means 33, whose 1089
    // samples do not match the 4225 stored, so the heights are dropped.
    const Case cases[] = {
        {12, 40u, 33, false, "levels"},          // levels out of range: the smallest grid, flat
        {12, (uint32_t)-3, 33, false, "levels"},
        {12, 1u, 33, false, nullptr},            // fewer levels than samples: flat grid of that size
        {0, 7u, 65, true, nullptr},              // width repaired from the levels, samples kept
        {16, nan, 65, true, nullptr},            // NaN scale: the unit scale
    };
    for (const Case& c : cases)
    {
        // Each case damages its own copy, so exactly one field is wrong at a time.
        dynamic_array<uint8_t> bytes(stored);
        memcpy(bytes.data() + tail + c.offset, &c.value, 4);
        TerrainData& data = Produce<TerrainData>(kClassID_TerrainData);
        TestSupport::ReadObjectStreamed<false>(bytes, data);
        // Opened after the read, so the counts below are about the repair in CheckConsistency.
        LogCapture log;
        data.CheckConsistency();
        const Heightmap& map = data.GetHeightmap();
        EXPECT_EQ(c.side, map.GetWidth()) << c.offset;
        EXPECT_EQ(c.side, map.GetHeight()) << c.offset;
        EXPECT_EQ((size_t)c.side * c.side, map.GetRawHeights().size()) << c.offset;
        EXPECT_EQ((size_t)map.GetTotalPatchCount(), map.GetPrecomputedErrors().size()) << c.offset;
        // 0.25 * 32766 = 8191.5, which rounds up to 8192.
        EXPECT_EQ(c.raisedKept ? 8192 : 0, map.GetRawHeight(3, 3)) << c.offset;
        EXPECT_TRUE(std::isfinite(map.GetScale().x)) << c.offset;
        // Cases without an expected message must be repaired silently, so the whole log has to be
        // empty.
        if (c.logged != nullptr)
            EXPECT_EQ(1u, LogCapture::Count(c.logged)) << c.offset;
        else
            EXPECT_EQ(0u, LogCapture::Size()) << c.offset;
    }
}
} // namespace
