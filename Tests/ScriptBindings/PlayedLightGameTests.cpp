// The light and scene-lighting rows in a game played through Game_Main
// (Tests/ScriptBindings/Games/LightGame.cs): the rows registered by the player's own start-up, on the
// light, render settings, lightmap settings and sky camera read from the demo's level file and on the
// player's quality settings.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/PlayedGame.h"

TEST(PlayedLightRows, TheDemoLevelsLightAndLightingSettingsAnswerTheLightAndSceneLightingRows)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_SCRIPT_BINDINGS_GAMES_DIR) + "/LightGame/Assembly-CSharp.dll",
                              TestSupport::kHangGuard);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "Rows: directional lights: 1\n",
        "Rows: demo light: Demo Light Directional\n",
        "Rows: intensity: 1.50\n",
        "Shadow strength 1.500000 was clamped to 0..1 range.",
        "Rows: shadowStrength: 1\n",
        "Rows: Light.pixelLightCount: 5\n",
        "Rows: QualitySettings.pixelLightCount: 2\n",
        "Rows: attached: 1 Demo shadow tint ",
        "Rows: event 4: ArgumentException Invalid light event 4: a light has events 0 to 3\n",
        "Rows: ambientMode: Flat\n",
        "Rows: ambientSkyColor: 0.2 0.2 0.2 1\n",
        "Rows: ambientLight -> ambientSkyColor: 0.5 0.25 0.125 1\n",
        "Rows: ambientEquatorColor: 0 1 0 1 sky 0.5 0.25 0.125 1\n",
        "Rows: fog: True Linear 0.25 2 40 0.75 0.5 0.25 1\n",
        "Rows: ambientProbe: 0.5 -2\n",
        "Rows: strengths: 0.75 0.5 4 0.5 3 1.5\n",
        "Rows: reflection: Custom 64 null\n",
        "Rows: camera skybox: Demo Sky\n",
        "Rows: RenderSettings.skybox: Demo Sky\n",
        "Rows: skybox cleared: True True\n",
        // Without probes the lookup gives the scene's final ambient probe.
        "Rows: probes: null, interpolated red 0.214\n",
        "Rows: lightmapsMode: CombinedDirectional\n",
        "Rows: lightmapsMode = 3: ArgumentException Invalid value for lightmaps mode\n",
        "Rows: lightmapsMode = -1: ArgumentException Invalid value for lightmaps mode\n",
        "Rows: lightmapsMode 2, legacy: SeparateDirectional 0\n",
        "Rows: lightmaps: 2 [Map A, null] [Map B, Map A]\n",
        "Rows: lightmaps with a null: NullReferenceException Element 2 is null, kept 2 [Map A, null] [Map B, Map A]\n",
        "Rows: after destroying B: 2 [Map A, null] [null, Map A]\n",
        "Rows: lightmaps = null: 0\n",
        "Rows: frustum: 6 ahead True behind False no planes True\n",
        "Rows: three planes: ArgumentException planes must hold six planes\n",
        "Rows: occlusion area: 1 3 5\n",
        "Rows: portal: True -> False\n",
        "Rows: probe group positions: 0\n",
        "Rows: sorting layers: 1 [Default 0 True True], unknown id False '<unknown layer>', Default value 0\n",
        // Gizmos draw nothing: the colour and matrix set are not kept.
        "Rows: gizmos: 1 1 1 1 identity True\n",
        "Rows: graphics settings: UseCustom Demo/SixSidedSky, type 7 reaches type 0 Disabled\n",
        // The level's procedural material: the instance is its clone, which renames both shared outputs.
        "Rows: procedural: False True -> ProceduralMaterial 'Demo Procedural (Instance)' 'Demo Checker (Clone)' "
        "ProceduralTexture same True, placeholder Material 'Demo Waiting (Clone)'\n",
        "Rows: display: 1280x720 rendering 1280x720 screen 1280x720, mouse 0 0 0, full screen kept True, buffers True\n",
        "Rows: wind zone: Directional 20 1 1 0.5 0.01 -> Spherical 4 2 0.5 0.25 0.125, mode 5 reads 5\n",
        // Result arrays are sized from the texture and the level, never below one texel a side.
        "Rows: cubemap: 7 RGBA32 mip 20 gives 1, level 1 gives 1024, pixel 1 0 0 1\n",
        "Invalid mip level",
        "Rows: cubemap after Apply: OstraException Texture '' is not readable, the texture memory can not be accessed from "
        "scripts. You can make the texture readable in the Texture Import Settings.\n",
        "Texture3D has non-power of two size (3x3x3)",
        "Rows: texture3D side 3: OstraException Failed to create texture because of invalid parameters., volumes 0\n",
        "SetPixels32 called with invalid number of pixels in the array",
        "Rows: texture3D: 2 RGBA32 level 1 gives 8 8\n",
        "Invalid Texture2DArray array element (has 4 elements, got index 5)",
        "Rows: texture2DArray: 4 RGBA32 element 5 gives 16\n",
        // Mesa's ES device has no sparse textures.
        "Sparse textures are not supported",
        "Rows: sparse: OstraException Failed to create sparse texture because of invalid parameters.\n",
        // The demo's "Demo/Squares" kernel on llvmpipe's ES 3.1 device.
        "Kernel 'Nope' not found",
        "Rows: compute kernels: 0 4 1 1 has Nope False, find Nope OstraException FindKernel failed, index 1 OstraException "
        "Invalid kernel index passed. 0 0 0\n",
        // Ten floats into four elements of 8 bytes move 32 bytes; a released buffer is gone from its script object.
        "Rows: compute buffer: 4x8: 1 2 3 4 5 6 7 8 -1 -1\n",
        "Rows: compute released: NullReferenceException GetRef, set buffer NullReferenceException GetRef\n",
        "Kernel index (5) out of range",
        "Rows: compute dispatch: 0 1 4 9 16 25 36 49\n",
        // Setters store values as given: the density's and the grid's clamps apply where the resolution is computed.
        "Rows: probe proxy volume: AutomaticLocal Automatic CellCorner Automatic 0.25 2 2 2 -> Custom size 4 origin -1 "
        "density 5 grid 0 64 ViaScripting, supported False\n",
        "Rows: destroyed volume: NullReferenceException \n",
        // Importance keeps its low 16 bits; a render asked for at once is the frame's; a blend needs a target.
        "Rows: reflection probe: 4464 5 5 SolidColor 0.5 0.25 0 1 3 7 Realtime ViaScripting, bounds 1 3, render at frame True "
        "again True finished False, blend into nothing False, resolutions 16 2048\n",
        "Attempting to update a disabled Reflection Probe. Action will be ignored.",
        "Rows: disabled probe render: True\n",
        // No realtime GI: everything reads zero and null arguments raise nothing; the environment is baked again.
        "Rows: dynamic GI: 0 0 False ok, debug False Charting, environment recomputed True False\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    TestSupport::RemovePlayedGame(run);
}
