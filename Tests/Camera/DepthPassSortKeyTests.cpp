// The packed key of the depth and replacement passes, field by field, and the two record orders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderLoops/DepthAndReplacementPass.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"

namespace DepthPassSortKeyTests
{
// The copy through memcpy gives the float's exact bit pattern. Reading it through a cast pointer
// would break the aliasing rules.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

struct KeyCase
{
    const char* what;
    int subShader;
    uint32_t staticBatch;
    float distance;
    int32_t materialID;
    uint32_t geometryKey;
    int slot;
    uint64_t expected;
};

TEST(DepthPassSortKey, EachFieldLandsInItsBits)
{
    // Each row sets a single field, so a shift or mask that is off by one shows up as a wrong bit
    // next to zeros. Inputs wider than their field show the cut: 33 is 100001 in binary and keeps
    // 00001, material ID 0x3F loses bit 0 and becomes 0x1F, and geometry key 0xABCDE drops its top
    // digit A.
    const KeyCase cases[] = {
        {"all zero", 0, 0, 0.0f, 0, 0, 0, 0},
        {"sub-shader 5 bits at 59", 31, 0, 0.0f, 0, 0, 0, 0xF800000000000000ull},
        {"sub-shader keeps its low 5 bits", 33, 0, 0.0f, 0, 0, 0, 1ull << 59},
        {"low byte of the static batch at 51", 0, 0x1AB, 0.0f, 0, 0, 0, 0xABull << 51},
        // 2.0f is 0x40000000: its top 10 bits are 0x100.
        {"top 10 bits of the distance at 41", 0, 0, 2.0f, 0, 0, 0, 0x100ull << 41},
        {"a negative distance sets the sign bit at 50", 0, 0, -0.0f, 0, 0, 0, 0x200ull << 41},
        {"bits 1-5 of the material ID at 36", 0, 0, 0.0f, 0x3F, 0, 0, 0x1Full << 36},
        {"a negative material ID keeps bits 1-5", 0, 0, 0.0f, -2, 0, 0, 0x1Full << 36},
        {"geometry bits 12-15 at 32, 0-11 at 20", 0, 0, 0.0f, 0, 0xABCDE, 0, (0xBull << 32) | (0xCDEull << 20)},
        {"material slot 4 bits at 16", 0, 0, 0.0f, 0, 0, 0x1F, 0xFull << 16},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(c.expected, PackDepthOrReplacementSortKey(c.subShader, c.staticBatch, c.distance, c.materialID, c.geometryKey, c.slot))
            << c.what;

    // Everything at once, and bits 0-15 always zero.
    const float distance = -12.5f;
    const uint64_t all = PackDepthOrReplacementSortKey(3, 7, distance, 10, 0x12345, 2);
    // -12.5f is 0xC1480000, whose top 10 bits are 0x305. Material ID 10 shifts down to 5, and
    // geometry key 0x12345 splits into 2 and 0x345, with the leading 1 dropped.
    const uint64_t expected = (3ull << 59) | (7ull << 51) | ((uint64_t)(Bits(distance) >> 22) << 41) | (5ull << 36) |
                              (0x2ull << 32) | (0x345ull << 20) | (2ull << 16);
    EXPECT_EQ(expected, all);
    EXPECT_EQ(0u, all & 0xFFFFu);
}

TEST(DepthPassSortKey, RecordOrders)
{
    // Depth records: by key alone.
    std::vector<RODataDepthPass> depth(40);
    for (size_t i = 0; i < depth.size(); ++i)
    {
        depth[i] = RODataDepthPass();
        // 7919 leaves 39 when divided by 40, so the keys run 0, 39, 38 and so on down to 1. They
        // are all different and start out almost in reverse order.
        depth[i].sortKey = (uint64_t)((i * 7919u) % 40u) << 20;
        depth[i].nodeIndex = (uint32_t)i;
    }
    RenderLoopQuickSort(depth.data(), depth.data() + depth.size(), ROSorterDepthPass());
    for (size_t i = 1; i < depth.size(); ++i)
        EXPECT_LE(depth[i - 1].sortKey, depth[i].sortKey);

    // Replacement records: sorting key first (unsigned), then the key, then the higher canvas order.
    struct Row
    {
        uint32_t sortingKey;
        uint64_t sortKey;
        uint16_t canvasOrder;
    };
    // Row 2 has the smallest sorting key and row 3 the largest, which holds only for an unsigned
    // compare. The other three tie on it: row 4 wins with key 1, then rows 1 and 0 tie on key 5
    // and canvas order 9 goes before 1.
    const Row rows[] = {{0x80008000u, 5, 1}, {0x80008000u, 5, 9}, {0x00010000u, 99, 0}, {0xFFFF0000u, 0, 0}, {0x80008000u, 1, 0}};
    std::vector<RODataReplacement> records;
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        RODataReplacement r = RODataReplacement();
        r.sortingKey = rows[i].sortingKey;
        r.sortKey = rows[i].sortKey;
        r.canvasOrder = rows[i].canvasOrder;
        r.nodeIndex = (uint32_t)i;
        records.push_back(r);
    }
    RenderLoopQuickSort(records.data(), records.data() + records.size(), ROSorterReplacement());
    const uint32_t expectedNodes[] = {2, 4, 1, 0, 3};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(expectedNodes[i], records[i].nodeIndex) << "position " << i;
}
} // namespace DepthPassSortKeyTests

namespace DepthPassSortKeyTests
{
// Records from render nodes that carry no usable material: nothing is recorded and nothing fails.
TEST(DepthPassRecords, SlotsWithoutAMaterialOrOutOfRangeGiveNoRecord)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    queue.AddSpaceForExtraNodes(1);
    queue.SetNodeCount(1);
    RenderNode& node = queue.GetNode(0);
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    RenderNodeMaterial slots[2] = {{nullptr, -1}, {nullptr, 2000}};
    int32_t subsets[2] = {0, 1};
    node.materials = slots;
    node.subsetIndices = subsets;
    node.materialCount = 2;

    DepthPass depth(false);
    ReplacementPass replacement;
    // Slots 0 and 1 lie inside the count of 2 but hold null materials. Slots 2, -1 and 1000 lie
    // outside it, with 2 the first index past the end.
    for (int slot : {0, 1, 2, -1, 1000})
    {
        depth.PrepareSubset(0, node, slot, 1.0f, ShaderReplaceData());
        replacement.PrepareSubset(0, node, slot, 1.0f, ShaderReplaceData());
    }
    EXPECT_TRUE(depth.GetRecords().empty());
    EXPECT_TRUE(replacement.GetRecords().empty());
    // The queue outlives the two local arrays, because locals are destroyed in reverse order. A
    // zero count keeps the node from claiming entries in them after that.
    node.materialCount = 0;
}
} // namespace DepthPassSortKeyTests
