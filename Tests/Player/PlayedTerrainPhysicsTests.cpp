// The terrain collider played through Game_Main (Tests/Player/Games/TerrainColliderGame.cs): a
// script makes an asset and a collider of it, balls come to rest on both halves of its heights, a
// ray down reports the collider and the texture coordinate of its place on the terrain, triggers are
// refused with a warning, and clearing the asset takes the shape away. A terrain of the same asset has
// its trees and details edited by script: kinds written and read back, trees added, replaced, set
// whole and removed, and each refusal (null elements, a changed kind, a bad kind) caught or logged.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"

TEST(PlayedTerrainPhysics, BallsRestOnAScriptedTerrainColliderAndRaysFindItsTexcoord)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("a hundred frames at 10 to 17 s a frame (about 1 s natively)");
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/TerrainColliderGame/Assembly-CSharp.dll", TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);

    EXPECT_EQ(0, run.exitCode) << run.output;
    const struct
    {
        const char* text;
        size_t count;
    } lines[] = {
        {"TerrainCollider: asset set True\n", 1},
        {"TerrainColliders can no longer act as triggers since Ostra 5.0", 1},
        {"TerrainCollider: trigger False\n", 1},
        {"TerrainCollider: after 100 steps front ball y 0.50, back ball y 1.50\n", 1},
        {"TerrainCollider: ray hit True 'Played Terrain' a TerrainCollider at y 0.00, texcoord (0.75, 0.25)\n", 1},
        {"TerrainCollider: asset cleared True, ray now False\n", 1},
        {"TerrainCollider: destroyed collider: NullReferenceException\n", 1},
        {"TerrainCollider: quitting\n", 1},
        // Trees and details edited by script on a terrain of the same asset.
        {"TerrainTrees: wind on the tree component False, data True\n", 1},
        {"TerrainTrees: kinds 2: 'Played Tree Kind' bend 0.50, bend 2.00\n", 1},
        {"TerrainTrees: null kind: Element 1 is null, kinds still 2\n", 1},
        {"Cannot add tree instance: invalid prototype index 7", 1},
        {"TerrainTrees: added 0@0.00 1@0.50\n", 1},
        {"TerrainTrees: replacing: Cannot change the tree prototype.\n", 1},
        {"TerrainTrees: tree 0 height scale 3.00\n", 1},
        {"TerrainTrees: index -1: IndexOutOfRangeException, trees still 2\n", 1},
        {"Tree removed: invalid prototype 5", 1},
        {"TerrainTrees: set 0@0.00 1@0.50 0@0.00, x of the third 1.00\n", 1},
        {"TerrainTrees: null trees refused, still 3\n", 1},
        {"TerrainTrees: removed of kind 0 near the front 1, of kind 1 far away 0, of any kind at the back 1, left 0@0.00\n", 1},
        {"TerrainTrees: details 2: min width 0.25, green 1.00, red 0.00, VertexLit, then Grass max height 2.00\n", 1},
        {"TerrainTrees: null detail: Element 1 is null, details still 2\n", 1},
        {"TerrainTrees: details after null 0, kinds 2\n", 1},
        {"TerrainTrees: layers 5 in 2 alpha maps 'SplatAlpha 1', tile 2.00 x 3.00, metallic 0.25, second tile 15.00, weights 1.00 0.00 0.00\n", 1},
        {"TerrainTrees: null layer: Element 1 is null, layers still 5\n", 1},
        {"TerrainTrees: one layer in 1 alpha map\n", 1},
        {"TerrainTrees: no layers: 0 in 0 alpha maps\n", 1},
        // Detail layers edited by script.
        {"TerrainDetails: new: 0 cells of 8 a patch\n", 1},
        {"TerrainDetails: resolution 32 (32 x 32), 8 a patch\n", 1},
        {"TerrainDetails: block 255 0 7 / 1 0 2, layers [ 1 ] there, [ ] far away\n", 1},
        {"TerrainDetails: past the grid: Trying to access out-of-bounds terrain detail information.\n", 1},
        {"TerrainDetails: before the grid: Trying to access out-of-bounds terrain detail information.\n", 1},
        {"Detail index out of bounds in DetailDatabase.SetLayers", 1},
        {"TerrainDetails: emptied, layers [ ]\n", 1},
        {"resolutionPerPatch is clamped to the range of [8, 1000].", 1},
        {"TerrainDetails: resolution 16, 8 a patch\n", 1},
        {"TerrainDetails: waving 0.25, tint green 0.25, density 1.00 then 0.00\n", 1},
        {"Exception:", 0},
    };
    for (const auto& line : lines)
        EXPECT_EQ(line.count, TestSupport::CountOccurrences(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// The demo's terrain with its billboard distance at 1 m (Tests/Player/Games/FarTreeGame.cs): the tree
// the demo draws whole is drawn as a billboard of the imposter texture, in the tree's own colour where
// the whole tree stands; the terrain's settings read back as the script wrote them.
TEST(PlayedTerrainPhysics, AFarTreeIsDrawnAsABillboardOfTheImposterTexture)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/FarTreeGame/Assembly-CSharp.dll",
                              std::string("--screenshot-after-frames 20 --quit-after-frames 25 ") + TestSupport::kHangGuard);
    TestSupport::ScreenshotPixels shot;
    const bool haveShot = shot.Read(run.storage + "/screenshot.png");
    TestSupport::RemovePlayedGame(run);

    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "FarTree: defaults billboard 50.00, cross-fade 5.00, full LOD count 50, trees and foliage True, render flags all\n",
        "FarTree: now billboard 1.00, cross-fade 0.00, full LOD count 7, collect False, specular 1.00 0.50, shininess 0.25, "
        "probes Simple, lightmap offset w 5.00\n",
        "FarTree: probes 0, made True, limits alpha map 16..2048\n",
        "FarTree: each detail shader in use True\n",
        "Memory leak report: no allocation left\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    // Once, for the terrain the script makes (the standard kind, whose shaders the demo lacks): the
    // billboards find the demo's shader, and the demo terrain's details the demo's three.
    EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, "Unable to find shaders used for the terrain engine")) << run.output;
    ASSERT_TRUE(haveShot) << run.output;
    // Where the whole tree stands in the demo: the billboard in the tree's flat colour.
    const uint8_t* tree = shot.At(986, 421);
    EXPECT_NEAR(0x1E, (int)tree[0], 6);
    EXPECT_NEAR(0x64, (int)tree[1], 6);
    EXPECT_NEAR(0x28, (int)tree[2], 6);
}
