// The graphics rows in games played through Game_Main (Tests/ScriptBindings/Games): the demo's
// folder with a game assembly of ours, on the real OpenGL ES device (llvmpipe), the demo's shaders,
// materials and quality settings. Each game logs "Rows: <label>: <result>" lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"

namespace PlayedGameRowTests
{
// Plays a whole game per test and judges it from outside, by its exit code, its output, its
// screenshot and the files it stored. PlayRows picks the game assembly by folder name and passes
// the host's options on; ExpectLines then counts expected texts in the captured output. The
// drawing test also samples screenshot pixels, and the quality test searches the stored
// preferences. Both read from the run's storage folder, so RemovePlayedGame has to stay the last
// step of a test.
TestSupport::PlayedGame PlayRows(const char* game, const std::string& options)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    return TestSupport::PlayGame(tools, std::string(OSTRA_SCRIPT_BINDINGS_GAMES_DIR) + "/" + game + "/Assembly-CSharp.dll",
                                 options);
}

// One expected text and how often it must occur. A text ending in a newline pins the end of the
// row, so "level after 99: 5" can't be satisfied by a longer value such as 50; one without it
// matches just a beginning, as "Rows: drawn at " does.
struct Line
{
    const char* text;
    // An exact number, not a minimum: a row logged twice fails a count of 1.
    size_t count;
};
void ExpectLines(const TestSupport::PlayedGame& run, const Line* lines, size_t count)
{
    // EXPECT keeps the loop going after a mismatch, so one run reports every wrong row, each with
    // the full output.
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(lines[i].count, TestSupport::CountOccurrences(run.output, lines[i].text)) << lines[i].text << "\n"
                                                                                               << run.output;
}

// The preference lines of every preferences file the run left in its storage folder.
std::string StoredPreferences(const std::string& storage)
{
    // Files are not filtered by name or type, and the iterator promises no order. Search the
    // result for a complete element, and don't rely on what comes before or after it.
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(storage))
        if (entry.is_regular_file())
        {
            std::ifstream in(entry.path());
            // istreambuf_iterator keeps whitespace, which the formatted istream_iterator would
            // skip; without the spaces a search for a pref element and its attributes would find
            // nothing.
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return text;
}
} // namespace PlayedGameRowTests

using namespace PlayedGameRowTests;

TEST(PlayedGraphicsRows, ImmediateAndDrawNowRowsDrawOnTheDeviceAndRefuseBadInput)
{
    // The screenshot is asked for at frame 30 and the quit at frame 40, which leaves ten frames
    // between them. Keep the quit the later of the two, or there is no picture to read.
    const TestSupport::PlayedGame run = PlayRows("DrawingGame", std::string("--screenshot-after-frames 30 --quit-after-frames 40 ") + TestSupport::kHangGuard);
    EXPECT_EQ(0, run.exitCode) << run.output;
    // Texts starting with "Rows:" are the game's own results; the others are messages logged while
    // its calls ran. Several refused calls therefore read "ok" in their row, since they log and do
    // not throw: DrawMeshNow before any SetPass is one.
    const Line lines[] = {
        // Before any SetPass, and once after the pass's shader was unloaded.
        {"DrawMesh requires material.SetPass before!", 2},
        {"Rows: DrawMeshNow before any SetPass: ok\n", 1},
        {"Rows: GL.Begin(2): OstraException 'Invalid mode for GL.Begin'\n", 1},
        {"Matrix stack full depth reached", 3},
        {"Matrix stack empty", 3},
        {"Rows: GPU projection unchanged True\n", 1},
        {"Rows: invertCulling True\n", 1},
        {"Rows: MultiTexCoord on unit 9: ok\n", 1},
        {"Rows: empty buffer pointer True\n", 1},
        {"Rows: SetRenderTarget with no colour buffer: ArgumentException 'Graphics.SetRenderTarget called with empty (or "
         "null) color RenderBuffer array.'\n",
         1},
        {"Rows: SetRenderTarget with an empty depth buffer: ArgumentException 'Graphics.SetRenderTarget called with bad "
         "depth RenderBuffer.'\n",
         1},
        {"Rows: screen colour, texture depth: ArgumentException 'Graphics.SetRenderTarget called with color RenderBuffer "
         "from screen and depth RenderBuffer from RenderTexture'\n",
         1},
        {"Rows: texture colour, screen depth: ArgumentException 'Graphics.SetRenderTarget called with depth RenderBuffer "
         "from screen and color RenderBuffer from RenderTexture'\n",
         1},
        {"Rows: mixed colour buffers: ArgumentException 'Graphics.SetRenderTarget called with the color RenderBuffer array "
         "having both from-RT and from-Screen RenderBuffers.'\n",
         1},
        {"Rows: active after SetRenderTarget(rt) True\n", 1},
        {"Rows: active after SetRenderTarget(null) True\n", 1},
        {"Rows: empty buffer actions 0 0\n", 1},
        {"Rows: colour load action 2, after SetRenderTarget 0\n", 1},
        {"Rows: random-write target 99: ok\n", 1},
        {"Rows: random-write null buffer: NullReferenceException 'GetRef'\n", 1},
        {"Graphics.DrawProceduralIndirect with null buffer", 1},
        {"Rows: blit of the green texture 0 255 0\n", 1},
        {"Rows: blit through the yellow material 255 204 0\n", 1},
        {"Rows: Blit without a material: ArgumentException 'material is null'\n", 1},
        {"Rows: BlitMultiTap without a material: ArgumentException 'material is null'\n", 1},
        {"Rows: BlitMultiTap without offsets: ArgumentException 'offsets is null'\n", 1},
        {"Rows: BlitMultiTap with no offset: ok\n", 1},
        {"Rows: SetupVertexLights of null lights: ok\n", 1},
        {"Rows: SetupVertexLights(null): ok\n", 1},
        {"Rows: ClearWithSkybox without a camera: ok\n", 1},
        {"Rows: LoadPixelMatrix before any camera keeps the view True\n", 1},
        {"Rows: SetPass(0) True\n", 1},
        {"Rows: DrawMeshNow of null: NullReferenceException ''\n", 1},
        {"Rows: SetPass of a destroyed material: NullReferenceException ''\n", 1},
        {"Rows: while the pass lives SetPass True, GL quad 255 51 0, mesh 255 51 0\n", 1},
        {"Rows: after its shader was unloaded SetPass True, GL quad 0 0 255, mesh 0 0 255\n", 1},
        {"Rows: DrawMeshNow in OnPostRender gives back the script's view True\n", 1},
        {"Rows: drawn at ", 1},
        {"host: calling Quit", 1},
    };
    // The sizeof division gives the number of rows only while lines is a real array in this scope;
    // inside ExpectLines it is already a pointer, hence the separate count.
    ExpectLines(run, lines, sizeof(lines) / sizeof(lines[0]));
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;

    TestSupport::ScreenshotPixels shot;
    // ASSERT, because without a decoded picture the pixel checks below have nothing to read.
    ASSERT_TRUE(shot.Read(run.storage + "/screenshot.png")) << run.output;
    struct Sample
    {
        // Fractions of the picture's width and height, with y growing downwards: 0.85 lies near
        // the bottom.
        double x, y;
        // Packed as 0xRRGGBB. The tint colour 1 0.2 0 becomes 255 51 0, since 0.2 * 255 = 51 =
        // 0x33, and so 0xFF3300.
        uint32_t rgb;
    };
    const Sample samples[] = {
        // The GL quad: the tint material's stored colour (right of the level's lit sphere, which
        // covers its middle).
        {0.42, 0.5, 0xFF3300}, {0.1, 0.35, 0xFF3300},
        // The world-space mesh drawn now with the yellow copy while the full-screen camera renders.
        {0.75, 0.5, 0xFFCC00}, {0.9, 0.65, 0xFFCC00},
        {0.5, 0.85, 0x00FF00},                         // the script texture, near the bottom
        // Between the two quads, above the level camera's cube and quad at the centre and below the
        // root's cube (this game's DemoMover leaves it at the origin).
        {0.02, 0.1, 0x0000FF}, {0.98, 0.9, 0x0000FF}, {0.5, 0.765, 0x0000FF}, {0.5, 0.15, 0x0000FF},
    };
    // Colours are compared without tolerance, so a sample point must lie well inside its shape,
    // away from blended or neighbouring pixels.
    for (const Sample& sample : samples)
        EXPECT_EQ(sample.rgb, shot.AtFraction(sample.x, sample.y)) << std::hex << "at (" << sample.x << ", " << sample.y << ")";
    TestSupport::RemovePlayedGame(run);
}

TEST(PlayedGraphicsRows, ShaderAndMaterialRowsWorkOnTheDemosShadersAndMaterials)
{
    const TestSupport::PlayedGame run = PlayRows("MaterialGame", TestSupport::kHangGuard);
    EXPECT_EQ(0, run.exitCode) << run.output;
    // The copy turns yellow (1 0.8 0) while the original stays 1 0.2 0, which shows that they
    // share no colour. Both lerp rows clamp to an end colour. The null array's message holds a
    // line break of its own, so that text spans two output lines.
    const Line lines[] = {
        {"Rows: Find Demo/Tint: Demo/Tint\n", 1},
        {"Rows: Find No/Such: null\n", 1},
        {"Rows: Demo/Tint supported: True\n", 1},
        {"Rows: Demo/Broken supported: False\n", 1},
        {"Rows: unseen keyword: False\n", 1},
        {"Rows: enabled keyword: True\n", 1},
        {"Rows: disabled keyword: False\n", 1},
        {"Rows: same property ID twice: True\n", 1},
        {"Rows: globalMaximumLOD: 300\n", 1},
        {"Rows: tint colour: 1 0.2 0 1\n", 1},
        {"Rows: tint passes: 1\n", 1},
        {"Rows: tint shader: Demo/Tint\n", 1},
        {"Rows: tint tag: none\n", 1},
        {"Trying to access pass -1, but material 'Demo/Tint' subshader (0) has only 1 valid passes.", 1},
        {"Rows: SetPass(-1): False\n", 1},
        {"Rows: HasProperty _Color: True\n", 1},
        {"Rows: HasProperty _Nope: False\n", 1},
        {"Rows: copy: Demo/Tint 1 0.8 0 1 / 1 0.2 0 1\n", 1},
        {"Rows: copy _Amount: 2.5\n", 1},
        {"Rows: unknown names: 0 0\n", 1},
        {"Rows: empty float array: ArgumentException 'Zero-sized array is not allowed.'\n", 1},
        {"Rows: null float array: ArgumentNullException 'Value cannot be null.\nParameter name: values' of values\n", 1},
        {"Rows: lerp past the end: 1 0.8 0 1\n", 1},
        {"Rows: lerp before the start: 1 0.2 0 1\n", 1},
        {"Rows: keywords: A_ON B_ON True\n", 1},
        {"Rows: renderQueue: 2500\n", 1},
        {"Trying to copy properties from null material.", 1},
        {"Rows: texture placement: 2 2 0.5 0.25\n", 1},
        {"Rows: override tag: Cutout none\n", 1},
        {"Rows: GI flags: EmissiveIsBlack\n", 1},
        {"Rows: material keyword: True False\n", 1},
        {"Rows: shader queue: 2000\n", 1},
        {"Rows: from shader: Demo/Tint\n", 1},
        {"Rows: from a null shader: NullReferenceException ''\n", 1},
        {"Trying to create a material from string - this is no longer supported.", 1},
        {"Rows: SetFloat of a destroyed material: NullReferenceException ''\n", 1},
        {"Rows: Add: True\n", 1},
        {"Rows: Add again: False\n", 1},
        {"Rows: Contains: True\n", 1},
        {"Rows: counts: 1 1\n", 1},
        {"Rows: Remove: True\n", 1},
        {"Rows: after Clear: 0\n", 1},
        {"Rows: done\n", 1},
    };
    ExpectLines(run, lines, sizeof(lines) / sizeof(lines[0]));
    // Only a null result is ruled out here; what else the row says is left open.
    EXPECT_EQ(std::string::npos, run.output.find("Rows: from text: null")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
    TestSupport::RemovePlayedGame(run);
}

// The demo has six quality levels; the level scripts leave is kept in the preferences file.
TEST(PlayedGraphicsRows, QualityAndScreenRowsClampAndTheLevelIsKeptInThePreferences)
{
    const TestSupport::PlayedGame run = PlayRows("QualityGame", TestSupport::kHangGuard);
    EXPECT_EQ(0, run.exitCode) << run.output;
    // With six levels the valid range is 0 to 5, so -3 gives 0 and 99 gives 5. Cascades fall to
    // the nearest allowed count of 1, 2 or 4 that is not above the request: 3 gives 2, 7 gives 4,
    // and 0 is raised to 1.
    const Line lines[] = {
        {"Rows: level after -3: 0\n", 1},
        {"Rows: level after DecreaseLevel at 0: 0\n", 1},
        {"Rows: level after IncreaseLevel: 1\n", 1},
        {"Rows: shadowCascades 3: 2\n", 1},
        {"Rows: shadowCascades 0: 1\n", 1},
        {"Rows: shadowCascades 7: 4\n", 1},
        {"Rows: shadowCascades 4: 4\n", 1},
        {"Rows: maxQueuedFrames 25: 10\n", 1},
        {"Rows: maxQueuedFrames -5: -1\n", 1},
        {"Rows: async upload: 1 512\n", 1},
        {"Rows: shadowDistance -4: 0\n", 1},
        {"Rows: shadowCascade4Split: 1 0 0.5\n", 1},
        {"Rows: pixelLightCount: 7\n", 1},
        {"Rows: softVegetation: True\n", 1},
        {"Rows: resolutions: 0\n", 1}, // the TV screen lists no modes
        {"Rows: autorotate: False True\n", 1},
        {"Rows: level after 99: 5\n", 1},
    };
    ExpectLines(run, lines, sizeof(lines) / sizeof(lines[0]));
    const size_t levels = run.output.find("Rows: levels: ");
    // Has to stop the test: npos + 14 would wrap round to 13 and the substr below would cut out
    // unrelated text.
    ASSERT_NE(std::string::npos, levels) << run.output;
    // 14 is the length of "Rows: levels: ". With the row found at 100 and its newline at 130, this
    // takes 16 characters from 114.
    const std::string names = run.output.substr(levels + 14, run.output.find('\n', levels) - levels - 14);
    // Five commas separate six names, matching the highest level of 5; a comma inside a level name
    // would break this count.
    EXPECT_EQ(5u, TestSupport::CountOccurrences(names, ",")) << names;
    // The 5 is what the request for level 99 was clamped to, so the stored value is the level in
    // effect and not the number the script passed.
    EXPECT_NE(std::string::npos,
              StoredPreferences(run.storage).find("<pref name=\"OstraGraphicsQuality\" type=\"int\">5</pref>"))
        << StoredPreferences(run.storage);
    TestSupport::RemovePlayedGame(run);
}
