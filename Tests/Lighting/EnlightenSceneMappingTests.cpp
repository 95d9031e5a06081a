/*
 * Builds small renderer, system, atlas and terrain chunk tables by hand and checks how
 * EnlightenSceneMapping queries, merges, cuts, stores and loads them. MakeScene fills the tables,
 * MakeMapping hands them to a mapping through SetTables, and ExpectSameTables compares two
 * mappings afterwards. The records refer to each other by index, so many checks follow those
 * indices as Append shifts them up and Erase shifts them back. A mapping gets its scene handle
 * before Append, so that its own systems form the first scene range. The last test covers the
 * scene range helpers alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Lighting/GI/EnlightenSceneMapping.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/LogCapture.h"

namespace EnlightenSceneMappingTestsSupport
{
// Different tags give different hashes, and none equals the zero hash of a failed query: tag 0
// still leaves 0x5A in byte 12, and tag 0x5A leaves itself in byte 3.
Hash128 Tagged(uint8_t tag)
{
    Hash128 hash;
    hash.hashData.bytes[3] = tag;
    hash.hashData.bytes[12] = (uint8_t)(tag ^ 0x5A);
    return hash;
}

// A scene's share: `systems` systems of `renderersPerSystem` renderers each, on `atlases` atlases
// (systems spread over them in order), renderer instance IDs from `firstID`, hashes tagged from
// `tag`, and optionally one terrain chunked over the first two systems.
struct SceneTables
{
    // Grouped by system, in system order, so that each system's renderers form one unbroken run.
    dynamic_array<EnlightenRendererInformation> renderers;
    dynamic_array<EnlightenSystemInformation> systems;
    dynamic_array<Hash128> probesets;
    dynamic_array<EnlightenSystemAtlasInformation> atlases;
    dynamic_array<EnlightenTerrainChunksInformation> chunks;
};

// Fixed offsets keep the kinds of hash apart: system s gets tag + s for its input and tag + 100 +
// s for its radiosity hash, renderer i gets tag + 50 + i, the probe set tag + 77, atlas a tag +
// 200 + a. The tests spell their expected hashes as these sums, so an offset changed here must
// change there too. A 28th renderer would share the probe set's tag.
SceneTables MakeScene(const std::vector<int>& renderersPerSystem, int atlasCount, int firstID, uint8_t tag, bool terrain)
{
    SceneTables t;
    const int systemCount = (int)renderersPerSystem.size();
    for (int s = 0; s < systemCount; ++s)
    {
        EnlightenSystemInformation system = {};
        // Taken before this system's renderers are pushed, so it is the index of the first of
        // them: {2, 1, 1, 1} gives 0, 2, 3, 4.
        system.rendererIndex = (uint32_t)t.renderers.size();
        system.rendererSize = (uint32_t)renderersPerSystem[s];
        // Integer division keeps neighbouring systems together: 7 systems on 2 atlases get 0, 0,
        // 0, 0, 1, 1, 1.
        system.atlasIndex = s * atlasCount / systemCount;
        system.atlasOffsetX = s;
        system.inputSystemHash = Tagged((uint8_t)(tag + s));
        system.radiositySystemHash = Tagged((uint8_t)(tag + 100 + s));
        t.systems.push_back(system);
        for (int r = 0; r < renderersPerSystem[s]; ++r)
        {
            EnlightenRendererInformation info = {};
            // The table size is the index of the record about to be pushed, so IDs run on across
            // systems without gaps.
            info.renderer = PPtr<Object>(firstID + (int)t.renderers.size());
            info.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, (float)r);
            info.systemId = s;
            info.instanceHash = Tagged((uint8_t)(tag + 50 + t.renderers.size()));
            t.renderers.push_back(info);
        }
    }
    for (int a = 0; a < atlasCount; ++a)
    {
        EnlightenSystemAtlasInformation atlas = {};
        atlas.atlasSize = 64 << a;
        atlas.atlasHash = Tagged((uint8_t)(tag + 200 + a));
        // Counting down makes the lowest matching system the last one written: with 4 systems on 2
        // atlases, atlas 1 first gets 3, then 2.
        for (int s = systemCount - 1; s >= 0; --s)
            if (t.systems[s].atlasIndex == a)
                atlas.firstSystemId = s;
        t.atlases.push_back(atlas);
    }
    t.probesets.push_back(Tagged((uint8_t)(tag + 77)));
    if (terrain)
        t.chunks.push_back(EnlightenTerrainChunksInformation{0, 2, 1});
    return t;
}

// Sets no scene handle. A test that needs a range for these systems calls SetSceneHandle itself;
// an appended mapping is given its handle by the Append call.
EnlightenSceneMapping MakeMapping(const SceneTables& t)
{
    EnlightenSceneMapping mapping;
    mapping.SetTables(t.renderers, t.systems, t.probesets, t.atlases, t.chunks);
    return mapping;
}

// A size mismatch ends this helper before a loop can index past the shorter table, but the calling
// test carries on. Probe sets and scene ranges are not compared, so a test that depends on them
// has to check them itself.
void ExpectSameTables(const EnlightenSceneMapping& a, const EnlightenSceneMapping& b)
{
    ASSERT_EQ(a.GetRenderers().size(), b.GetRenderers().size());
    for (size_t i = 0; i < a.GetRenderers().size(); ++i)
    {
        EXPECT_EQ(a.GetRenderers()[i].renderer, b.GetRenderers()[i].renderer);
        EXPECT_EQ(a.GetRenderers()[i].systemId, b.GetRenderers()[i].systemId);
        EXPECT_EQ(a.GetRenderers()[i].instanceHash, b.GetRenderers()[i].instanceHash);
    }
    ASSERT_EQ(a.GetSystems().size(), b.GetSystems().size());
    // Comparing raw bytes covers the hashes, indices and atlas offsets at once, and any field
    // added to the record later.
    for (size_t i = 0; i < a.GetSystems().size(); ++i)
        EXPECT_EQ(0, memcmp(&a.GetSystems()[i], &b.GetSystems()[i], sizeof(EnlightenSystemInformation)));
    ASSERT_EQ(a.GetSystemAtlases().size(), b.GetSystemAtlases().size());
    for (size_t i = 0; i < a.GetSystemAtlases().size(); ++i)
        EXPECT_EQ(0, memcmp(&a.GetSystemAtlases()[i], &b.GetSystemAtlases()[i], sizeof(EnlightenSystemAtlasInformation)));
    ASSERT_EQ(a.GetTerrainChunks().size(), b.GetTerrainChunks().size());
    for (size_t i = 0; i < a.GetTerrainChunks().size(); ++i)
        EXPECT_EQ(a.GetTerrainChunks()[i].firstSystemId, b.GetTerrainChunks()[i].firstSystemId);
    // The remap table is derived from the renderers, so equal entries show that it was rebuilt in
    // the same order.
    ASSERT_EQ(a.GetRemapTable().size(), b.GetRemapTable().size());
    for (size_t i = 0; i < a.GetRemapTable().size(); ++i)
        EXPECT_EQ(a.GetRemapTable()[i].rendererIndex, b.GetRemapTable()[i].rendererIndex);
}
} // namespace EnlightenSceneMappingTestsSupport

using namespace EnlightenSceneMappingTestsSupport;

// Every index in an appended record moves up by the number of records already in the table it
// points into: system IDs by 4, renderer indices by 5, atlas indices by 2. The other scene's
// renderer indices 0 and 2 thus become 5 and 7.
TEST(EnlightenSceneMapping, AppendRenumbersTheOtherScenesRecordsAndEraseRestoresTheTables)
{
    // 4 systems, 5 renderers, 2 atlases; the other scene 2 systems, 3 renderers, 1 atlas.
    EnlightenSceneMapping mapping = MakeMapping(MakeScene({2, 1, 1, 1}, 2, 1000, 0, true));
    mapping.SetSceneHandle(7);
    // Copied after the handle is set and before Append, as the state that Erase has to bring back.
    const EnlightenSceneMapping before = mapping;
    EnlightenSceneMapping other = MakeMapping(MakeScene({2, 1}, 1, 2000, 30, true));

    mapping.Append(9, other);
    ASSERT_EQ(2u, mapping.GetSceneRanges().size());
    EXPECT_EQ(9, mapping.GetSceneRanges()[1].sceneHandle);
    // Ranges count systems, not renderers: the new scene starts after the 4 existing systems and
    // holds 2.
    EXPECT_EQ(4, mapping.GetSceneRanges()[1].first);
    EXPECT_EQ(2, mapping.GetSceneRanges()[1].count);
    EXPECT_EQ(1, mapping.FindSceneIndex(9));
    ASSERT_EQ(8u, mapping.GetRenderers().size());
    EXPECT_EQ(4, mapping.GetRenderers()[5].systemId);
    EXPECT_EQ(4, mapping.GetRenderers()[6].systemId);
    EXPECT_EQ(5, mapping.GetRenderers()[7].systemId);
    ASSERT_EQ(6u, mapping.GetSystems().size());
    EXPECT_EQ(5u, mapping.GetSystems()[4].rendererIndex);
    EXPECT_EQ(7u, mapping.GetSystems()[5].rendererIndex);
    EXPECT_EQ(2, mapping.GetSystems()[4].atlasIndex);
    EXPECT_EQ(2, mapping.GetSystems()[5].atlasIndex);
    ASSERT_EQ(3u, mapping.GetSystemAtlases().size());
    EXPECT_EQ(4, mapping.GetSystemAtlases()[2].firstSystemId);
    ASSERT_EQ(2u, mapping.GetTerrainChunks().size());
    EXPECT_EQ(4, mapping.GetTerrainChunks()[1].firstSystemId);
    EXPECT_EQ(1u, mapping.GetProbesets().size()); // the other scene's probe sets stay out
    // The appended renderers are found through the rebuilt remap table.
    EXPECT_EQ(Tagged(30 + 50 + 2), mapping.GetInstanceHash(2002));
    // Renderer 2002 was in the other scene's system 1, which is now system 5. Tag 31 comes back
    // only if the renderer's system ID was shifted to match.
    EXPECT_EQ(Tagged(31), mapping.GetInputSystemHash(2002));

    const RemapLightmapIndex remap = mapping.Erase(1);
    // The erased scene was the last one, so no later atlas index has to move and the remap changes
    // nothing.
    EXPECT_EQ(-1, remap.first);
    EXPECT_EQ(0, remap.offset);
    EXPECT_EQ(1u, mapping.GetSceneRanges().size());
    ExpectSameTables(before, mapping);
    EXPECT_EQ(Hash128(), mapping.GetInstanceHash(2002));
}

TEST(EnlightenSceneMapping, ErasingTheFirstSceneShiftsTheSecondDown)
{
    EnlightenSceneMapping mapping = MakeMapping(MakeScene({2, 1, 1, 1}, 2, 1000, 0, true));
    mapping.SetSceneHandle(7);
    const SceneTables second = MakeScene({2, 1}, 1, 2000, 30, true);
    mapping.Append(9, MakeMapping(second));

    // Atlases 0 and 1 go with the first scene. The mapping renumbers its own records, and the
    // returned remap describes the same shift for lightmap indices: 2 becomes 0.
    const RemapLightmapIndex remap = mapping.Erase(0);
    EXPECT_EQ(2, remap.first); // the first scene's highest atlas + 1
    EXPECT_EQ(-2, remap.offset);
    ASSERT_EQ(1u, mapping.GetSceneRanges().size());
    EXPECT_EQ(9, mapping.GetSceneRanges()[0].sceneHandle);
    EXPECT_EQ(0, mapping.GetSceneRanges()[0].first);
    // The second scene's records are what it had alone.
    ExpectSameTables(MakeMapping(second), mapping);
    EXPECT_EQ(Tagged(30), mapping.GetSystems()[0].inputSystemHash);
    EXPECT_EQ(nullptr, mapping.GetRendererInformation(1000));
    ASSERT_NE(nullptr, mapping.GetRendererInformation(2001));
    EXPECT_EQ(0, mapping.GetRendererInformation(2001)->systemId);

    // A dynamic lightmap index past the cut moves down by the erased atlases; sentinels stay.
    struct Case { uint16_t in, out; };
    // Indices below first pass unchanged, so 0 and 1 stay although their atlases are gone. From 2
    // upwards the offset -2 is added, and 65533 is the highest value still treated as an ordinary
    // index.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{5, 3}, Case{65533, 65531}, Case{65534, 65534},
                          Case{65535, 65535}})
        EXPECT_EQ(c.out, remap.Apply(c.in)) << c.in;
    EXPECT_EQ(7u, RemapLightmapIndex().Apply(7));
    EXPECT_EQ(0u, RemapLightmapIndex().Apply(0));
    EXPECT_EQ(2u, RemapLightmapIndex(0, 2).Apply(0));
    // The sentinel has to be recognised before the offset is added; otherwise 65535 + 3 would wrap
    // to 2.
    EXPECT_EQ(65535u, RemapLightmapIndex(0, 3).Apply(65535));
    EXPECT_EQ(0u, RemapLightmapIndex(0, 3).Apply(65533)); // truncated to 16 bits
}

TEST(EnlightenSceneMapping, QueriesAnswerFromTheTables)
{
    // Gives 7 systems and 8 renderers with IDs 500 to 507. Systems 0 to 5 own one renderer each,
    // so renderer and system indices agree there; system 6 owns renderers 6 and 7. Input hashes
    // are tags 10 to 16, renderer hashes 60 to 67.
    SceneTables tables = MakeScene({1, 1, 1, 1, 1, 1, 2}, 2, 500, 10, false);
    // A terrain over systems 0..5 as a 2 x 3 grid, its first system's first renderer the terrain.
    tables.chunks.push_back(EnlightenTerrainChunksInformation{0, 2, 3});
    // Instance ID 505 twice: the first record wins.
    tables.renderers.data()[7].renderer = PPtr<Object>(505);
    EnlightenSceneMapping mapping = MakeMapping(tables);

    EXPECT_EQ(&mapping.GetRenderers()[6], mapping.GetRenderersBegin(6));
    EXPECT_EQ(2, mapping.GetRenderersSize(6));
    EXPECT_EQ(Tagged(10 + 50 + 5), mapping.GetInstanceHash(505));
    EXPECT_EQ(5, mapping.GetRendererInformation(505)->systemId);
    EXPECT_EQ(Hash128(), mapping.GetRadiosityHashForRenderer(nullptr)); // instance ID 0 has no record

    // Starting from -5 shows that the call really writes system 0.
    int systemId = -5, nx = 0, ny = 0;
    ASSERT_TRUE(mapping.GetTerrainMainChunkSystemId(systemId, 500, &nx, &ny));
    EXPECT_EQ(0, systemId);
    EXPECT_EQ(2, nx);
    EXPECT_EQ(3, ny);
    EXPECT_TRUE(mapping.GetTerrainMainChunkSystemId(systemId, 500, nullptr, nullptr));
    // Renderer 501 belongs to system 1, which lies inside the grid but is not its first system, so
    // it does not count as the terrain.
    EXPECT_FALSE(mapping.GetTerrainMainChunkSystemId(systemId, 501, nullptr, nullptr));
    EXPECT_EQ(Tagged(10 + 50), mapping.GetTerrainInstanceHash(500));
    EXPECT_EQ(Tagged(10 + 50 + 2), mapping.GetTerrainInstanceHash(502)); // not chunked

    Vector4f st;
    // Tag 13 is system 3 of a grid 2 wide: column 3 % 2 = 1, row 3 / 2 = 1. The scale is (1/2,
    // 1/3) and the offset is column and row times that scale.
    ASSERT_TRUE(mapping.GetTerrainChunkUVST(st, 500, Tagged(10 + 3)));
    EXPECT_FLOAT_EQ(0.5f, st.x);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, st.y);
    EXPECT_FLOAT_EQ(0.5f, st.z);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, st.w);
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 500, Tagged(10 + 6))); // system 6 is past the grid
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 501, Tagged(10 + 3)));
    // Only the grid's first system answers: tag 11 is system 1, part of the same grid, and is
    // refused below.
    ASSERT_TRUE(mapping.GetTerrainNumChunks(nx, ny, Tagged(10)));
    EXPECT_EQ(2, nx);
    EXPECT_FALSE(mapping.GetTerrainNumChunks(nx, ny, Tagged(10 + 1)));

    EXPECT_EQ(4, mapping.GetSystemIdFromInputSystemHash(Tagged(14)));
    EXPECT_EQ(&mapping.GetSystems()[4], mapping.GetEnlightenSystemForInputSystemHash(Tagged(14)));
    EXPECT_TRUE(mapping.RadiositySystemExists(Tagged(116)));
    EXPECT_FALSE(mapping.RadiositySystemExists(Tagged(117)));
    // Tag 16 is system 6, which lies on atlas 6 * 2 / 7 = 1.
    EXPECT_EQ(&mapping.GetSystemAtlases()[1], mapping.GetSystemAtlasForInputSystemHash(Tagged(16)));
    dynamic_array<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(7u, hashes.size());
    EXPECT_EQ(Tagged(112), hashes[2]);
    // The array still holds the 7 radiosity hashes, so the size of 1 shows that the output is
    // replaced, not appended to.
    mapping.GetProbesetHashes(hashes);
    ASSERT_EQ(1u, hashes.size());
    EXPECT_EQ(Tagged(87), hashes[0]);

    // A statically batched renderer's rectangle relative to its own scale-offset.
    EnlightenRendererInformation info = {};
    info.dynamicLightmapSTInSystem = Vector4f(0.2f, 0.2f, 0.1f, 0.1f);
    // The result, applied after the renderer's own scale-offset, must give the stored rectangle.
    // Scale is 0.2 / 0.5 = 0.4; offset is 0.1 - 0.25 * 0.4 = 0 in x and 0.1 - 0 * 0.4 = 0.1 in y.
    const Vector4f batched = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(true, Vector4f(0.5f, 0.5f, 0.25f, 0), info);
    EXPECT_FLOAT_EQ(0.4f, batched.x);
    EXPECT_FLOAT_EQ(0.4f, batched.y);
    EXPECT_NEAR(0.0f, batched.z, 1e-7f);
    EXPECT_FLOAT_EQ(0.1f, batched.w);
    EXPECT_EQ(info.dynamicLightmapSTInSystem,
              EnlightenSceneMapping::GetDynamicLightmapSTInSystem(false, Vector4f(0.5f, 0.5f, 0.25f, 0), info));

    // An empty mapping: null, 0, -1, false or the zero hash.
    EnlightenSceneMapping empty;
    EXPECT_EQ(nullptr, empty.GetRenderersBegin(0));
    EXPECT_EQ(0, empty.GetRenderersSize(0));
    EXPECT_EQ(nullptr, empty.GetRendererInformation(500));
    EXPECT_EQ(Hash128(), empty.GetInstanceHash(500));
    EXPECT_EQ(Hash128(), empty.GetInputSystemHash(500));
    EXPECT_EQ(Hash128(), empty.GetTerrainInstanceHash(500));
    EXPECT_EQ(-1, empty.GetSystemIdFromInputSystemHash(Tagged(10)));
    EXPECT_EQ(nullptr, empty.GetSystemAtlas(nullptr));
    EXPECT_FALSE(empty.GetTerrainNumChunks(nx, ny, Tagged(10)));
    EXPECT_EQ(-1, empty.FindSceneIndex(0));
    // With no systems there is nothing for a range to cover, so no range is added and Erase(0)
    // finds no scene to cut.
    empty.SetSceneHandle(3);
    EXPECT_TRUE(empty.GetSceneRanges().empty());
    EXPECT_EQ(-1, empty.Erase(0).first);
}

TEST(EnlightenSceneMapping, IndicesOutsideTheirTablesAnswerAsMissingRecords)
{
    SceneTables tables = MakeScene({2, 1, 1}, 2, 100, 0, false);
    // Each edit breaks one kind of link: a system's atlas, a system's renderer block, a renderer's
    // system (negative and too large), and a chunk's first system.
    tables.systems.data()[1].atlasIndex = 99;
    tables.systems.data()[2].rendererIndex = 1000000;
    tables.renderers.data()[0].systemId = -4;
    tables.renderers.data()[1].systemId = 50;
    tables.chunks.push_back(EnlightenTerrainChunksInformation{70, 2, 2});
    // The first system exists, but 2147483647 x 2 chunks do not fit in a signed 32-bit int, so a
    // grid size computed that way would overflow.
    tables.chunks.push_back(EnlightenTerrainChunksInformation{0, 2147483647, 2});
    EnlightenSceneMapping mapping = MakeMapping(tables);
    EXPECT_EQ(nullptr, mapping.GetSystemAtlas(&mapping.GetSystems()[1]));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlasForInputSystemHash(Tagged(1)));
    // The start and the count must fail together, or a caller could walk a count of 1 from a null
    // pointer.
    EXPECT_EQ(nullptr, mapping.GetRenderersBegin(2));
    EXPECT_EQ(0, mapping.GetRenderersSize(2));
    EXPECT_EQ(nullptr, mapping.GetRenderersBegin(-1));
    EXPECT_EQ(Hash128(), mapping.GetInputSystemHash(100));
    EXPECT_EQ(Hash128(), mapping.GetInputSystemHash(101));
    int systemId = 0;
    // The chunk that starts at system 70 is passed over and the next one matches. The match comes
    // from system 0's renderer block, since renderer 100's own system ID is -4.
    EXPECT_TRUE(mapping.GetTerrainMainChunkSystemId(systemId, 100, nullptr, nullptr));
    Vector4f st;
    // Tag 77 belongs to the probe set and is no system's input hash, so there is no system to
    // place in the grid.
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 100, Tagged(77)));

    // Cutting a scene whose blocks leave the tables cuts no more than the tables hold; what the
    // damaged blocks named is gone, the other scene's systems stay, and the queries stay inside.
    mapping.SetSceneHandle(1);
    mapping.Append(2, MakeMapping(MakeScene({1}, 1, 200, 40, false)));
    mapping.Erase(0);
    ASSERT_EQ(1u, mapping.GetSystems().size());
    EXPECT_EQ(Tagged(40), mapping.GetSystems()[0].inputSystemHash);
    EXPECT_EQ(nullptr, mapping.GetRendererInformation(100));
    // The results are ignored on purpose: the calls only have to stay within the tables, whatever
    // the damaged blocks left behind.
    mapping.GetRenderersBegin(0);
    mapping.GetSystemAtlas(&mapping.GetSystems()[0]);
    // The appended scene moved to index 0 after the first cut, so the same index now removes it
    // and empties the mapping.
    mapping.Erase(0);
    EXPECT_TRUE(mapping.GetSystems().empty());
    EXPECT_TRUE(mapping.GetSceneRanges().empty());
}

TEST(EnlightenSceneMapping, StoredFormRoundTripsAndDamagedFormsLoadSafely)
{
    SceneTables tables = MakeScene({2, 1}, 1, 300, 5, true);
    tables.renderers.data()[2].renderer = PPtr<Object>(300); // a duplicate the remap table resolves
    EnlightenSceneMapping mapping = MakeMapping(tables);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(mapping, swap);
        // Renderer record: reference (4 + 8), rectangle 16, system 4, hash 16 = 48 bytes; system
        // 4 x 5 + 32 = 52; hash 16; atlas 24; chunk 12; five counts.
        EXPECT_EQ(5u * 4 + 3 * 48 + 2 * 52 + 16 + 24 + 12, bytes.size());
        TypeTree tree;
        SafeReadTest::StoredTree(mapping, tree);
        // The first pass streams the bytes straight in; the second reads them through the stored
        // type tree. Both must give the same mapping for either byte order.
        for (int tolerant = 0; tolerant < 2; ++tolerant)
        {
            EnlightenSceneMapping loaded;
            if (tolerant)
                SafeReadTest::ReadSafe(tree, bytes, swap, loaded);
            else
            {
                MemoryCacheReader source(bytes);
                // Byte swapping is a template argument of the reader, so the runtime flag has to
                // choose between two separate types.
                if (swap)
                {
                    StreamedBinaryRead<true> read;
                    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
                    read.Transfer(loaded, "Base");
                    read.GetCachedReader().End();
                }
                else
                {
                    StreamedBinaryRead<false> read;
                    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
                    read.Transfer(loaded, "Base");
                    read.GetCachedReader().End();
                }
            }
            // The size above leaves no room for a remap table, so this comparison also shows that
            // loading rebuilds it. ID 300 then resolves to record 0, not to its duplicate in
            // record 2.
            ExpectSameTables(mapping, loaded);
            EXPECT_EQ(Tagged(5 + 50), loaded.GetInstanceHash(300));
            EXPECT_EQ(1u, loaded.GetProbesets().size());
        }
    }

    // Every truncation and byte changes: the load ends with consistent queries, merges and cuts.
    const dynamic_array<uint8_t> intact = SafeReadTest::Write(mapping, false);
    SetLogEntryHandler(&ConsoleLineRecorder::Record);
    uint32_t seed = 99;
    // The fixed seed makes every run damage the same bytes, and unsigned arithmetic wraps by
    // definition. The shifts below skip the lowest bits, which repeat quickly in a generator of
    // this kind.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // The first variants cut the data to every length from 0 to one byte short of whole; the last
    // 300 keep the full length and overwrite three bytes each.
    for (size_t variant = 0; variant < intact.size() + 300; ++variant)
    {
        dynamic_array<uint8_t> bytes = intact;
        if (variant < intact.size())
            bytes.resize_uninitialized(variant);
        else
            for (int k = 0; k < 3; ++k)
                bytes[(next() >> 8) % bytes.size()] = (uint8_t)(next() >> 13);
        EnlightenSceneMapping loaded;
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        read.Transfer(loaded, "Base");
        read.GetCachedReader().End();
        for (int id = 299; id < 304; ++id)
        {
            loaded.GetInputSystemHash(id);
            loaded.GetTerrainInstanceHash(id);
            Vector4f st;
            loaded.GetTerrainChunkUVST(st, id, Tagged(5));
        }
        // Runs from below the first system to past the two stored ones. The bounds check belongs
        // to the test, which indexes the systems array itself to get a pointer.
        for (int s = -1; s < 4; ++s)
        {
            loaded.GetRenderersSize(s);
            if (s >= 0 && (size_t)s < loaded.GetSystems().size())
                loaded.GetSystemAtlas(&loaded.GetSystems()[s]);
        }
        loaded.SetSceneHandle(1);
        // Source and target are the same mapping here, so Append must cope with its input being
        // the tables it extends. The two cuts then remove both copies, or find no range if nothing
        // was loaded.
        loaded.Append(2, loaded);
        loaded.Erase(0);
        loaded.Erase(0);
    }
    // Removes the recorder so that later tests do not go on logging into it.
    SetLogEntryHandler(nullptr);
}

TEST(SceneRange, RangesOfLoadedScenes)
{
    SceneRanges ranges;
    // A main scene with no systems gets no range at all, not an empty one.
    InitializeMainSceneRange(4, 0, ranges);
    EXPECT_TRUE(ranges.empty());
    AppendSceneRange(8, 0, 3, ranges);
    // The capacity checks pin the growth: 1, then 2, then doubled to 4 for the third range.
    EXPECT_EQ(1u, ranges.capacity());
    AppendSceneRange(9, 3, 2, ranges);
    EXPECT_EQ(2u, ranges.capacity());
    AppendSceneRange(10, 5, 1, ranges);
    EXPECT_EQ(4u, ranges.capacity());
    EXPECT_EQ(1, FindSceneIndex(ranges, 9));
    EXPECT_EQ(-1, FindSceneIndex(ranges, 4));
    // These ranges were added without a GUID, so all three match the default one and the first is
    // returned.
    EXPECT_EQ(&ranges[0], FindSceneRange(ranges, OstraGUID()));
    EXPECT_EQ(nullptr, FindSceneRange(ranges, OstraGUID(1, 0, 0, 0)));
    // Initializing replaces the three ranges already there with a single one that starts at 0.
    InitializeMainSceneRange(4, 6, ranges);
    ASSERT_EQ(1u, ranges.size());
    EXPECT_EQ(4, ranges[0].sceneHandle);
    EXPECT_EQ(0, ranges[0].first);
    EXPECT_EQ(6, ranges[0].count);
}
