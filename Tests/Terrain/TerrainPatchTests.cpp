// The patch triangulations: the strips of the 16 edge masks cover the patch once, wind one way and
// leave out the odd vertices of stitched edges.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"

namespace
{
// Twice the signed area of a triangle in the (x, z) plane of the patch.
int DoubleArea(uint32_t a, uint32_t b, uint32_t c)
{
    const int ax = a / 17, az = a % 17, bx = b / 17, bz = b % 17, cx = c / 17, cz = c % 17;
    return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
}

TEST(TerrainPatchTest, EachMaskCoversThePatchOnceWindingOneWayWithoutOddStitchedVertices)
{
    for (int mask = 0; mask < 32; ++mask)
    {
        unsigned count = 0;
        const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(mask, count);
        ASSERT_NE(nullptr, strip) << mask;
        std::vector<uint16_t> list;
        Destripify(strip, count, list);
        int stitched = 0;
        for (int bit = 0; bit < 4; ++bit)
            stitched += (mask & (1 << bit)) == 0 ? 1 : 0;
        ASSERT_EQ((size_t)(512 - 8 * stitched) * 3, list.size()) << mask;
        // The strip keeps the list's triangles: same total area, each one turning the same way.
        int area = 0, sign = 0;
        std::set<uint16_t> used;
        for (size_t i = 0; i < list.size(); i += 3)
        {
            const int a = DoubleArea(list[i], list[i + 1], list[i + 2]);
            ASSERT_NE(0, a) << mask;
            if (sign == 0)
                sign = a > 0 ? 1 : -1;
            ASSERT_EQ(sign, a > 0 ? 1 : -1) << mask << " triangle " << i / 3;
            area += a;
            used.insert(list[i]);
            used.insert(list[i + 1]);
            used.insert(list[i + 2]);
        }
        EXPECT_EQ(sign * 2 * 256, area) << mask;
        for (int k = 1; k < 16; k += 2)
        {
            const bool edges[4] = {used.count(0 * 17 + k) != 0, used.count(16 * 17 + k) != 0, used.count(k * 17 + 16) != 0,
                                   used.count(k * 17 + 0) != 0};
            for (int bit = 0; bit < 4; ++bit)
                EXPECT_EQ((mask & (1 << bit)) != 0, edges[bit]) << "mask " << mask << " edge " << bit << " vertex " << k;
        }
    }
}
} // namespace
