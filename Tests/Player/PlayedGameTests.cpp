// Games with scripts of their own, played as the TV plays them: the host loader enters Game_Main
// on the demo's data folder whose game assembly is replaced by one compiled from Tests/Player/Games
// (its DemoMover takes the level's script slot), and the process ends with Game_Main's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Tests/Support/EmulatedRun.h"
#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/ScreenshotPixels.h"

namespace
{
using TestSupport::PlayedGame;

// Writes the demo's folder, puts the named game's assembly in place of the demo's, and plays it
// until the game quits by itself (the host's quit only ends a hang).
PlayedGame PlayGame(const char* game, const std::string& options = "")
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/" + game + "/Assembly-CSharp.dll",
                              options + TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);
    return run;
}

// The same, with the demo's multithreaded rendering on ("1") or off ("0").
PlayedGame PlayGameRendering(const char* game, const char* threaded, const std::string& options = "")
{
    setenv("OSTRA_DEMO_MT_RENDERING", threaded, 1);
    const PlayedGame run = PlayGame(game, options);
    unsetenv("OSTRA_DEMO_MT_RENDERING");
    return run;
}

size_t Count(const std::string& text, const std::string& part)
{
    return TestSupport::CountOccurrences(text, part);
}

// The built-in font's file read by bare FreeType: the width of a text at a pixel size, each
// unhinted advance rounded to whole pixels as pixel-correct layouts place them.
int TextWidth(const char* text, int pixelSize)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int width = -1;
    if (FT_Init_FreeType(&library) == 0 &&
        FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) == 0 &&
        FT_Set_Char_Size(face, 0, pixelSize * 64, 72, 72) == 0)
    {
        width = 0;
        for (const char* c = text; *c != 0; ++c)
            if (FT_Load_Char(face, (FT_ULong)(unsigned char)*c, FT_LOAD_NO_HINTING) == 0)
                width += (int)std::floor(0.5 + face->glyph->advance.x / 64.0);
    }
    if (face != nullptr)
        FT_Done_Face(face);
    if (library != nullptr)
        FT_Done_FreeType(library);
    return width;
}

// The built-in font's stored metrics (size 16: ascent 15.2, descent -3.4, line spacing 18.6) at a
// pixel size, snapped to whole pixels.
int Snapped(float metricAt16, int pixelSize)
{
    return (int)std::floor(metricAt16 * (float)pixelSize / 16.0f + 0.5f);
}
} // namespace

// Coroutines (finished, waiting, stopped), invocations, messages with the wrong parameter count,
// refused components, a throwing Awake and Destroy: every record the scripting runtime keeps for
// them, and every script asset made for a class added at run time, is gone after the shut-down.
TEST(PlayedGame, AScriptWorkoutEndsWithNothingOfTheEngineLeft)
{
    // The game quits by itself after 35 frames; the host's quit is only a backstop. Its level holds
    // two particle systems with gravity, which a player without physics gives the default gravity.
    setenv("OSTRA_DEMO_PARTICLE_GRAVITY", "1", 1);
    const PlayedGame run = PlayGame("ScriptWorkoutGame");
    unsetenv("OSTRA_DEMO_PARTICLE_GRAVITY");
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Workout: started\n", 1},
        {"Workout: coroutine to stop running\n", 1},
        {"Workout: StopCoroutine threw", 0},
        // Once on its own and once inside the nested coroutine.
        {"Workout: a coroutine finished\n", 2},
        {"Workout: invoked later\n", 1},
        {"Workout: 30 frames, doomed object gone\n", 1},
        // SendMessage and BroadcastMessage each.
        {"Calling function TakesTwo with 1 parameter but the function requires 2.", 2},
        {"Calling function TakesOne with no parameters but the function requires 1.", 1},
        {"Can't add component 'Transform' to Demo Root because such a component is already added", 1},
        {"AddComponent asking for \"NotAComponent\" which is not a Ostra engine type.", 1},
        {"InvalidOperationException: Workout: thrown in Awake", 1},
        {"Workout: quitting\n", 1},
        // The player has its physics module: particle gravity comes from it, never the stand-in's warning.
        {"The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for gravity. "
         "Disable stripping in Player Settings to fix this.",
         0},
        // The particle rows of a system made at run time.
        {"Particles: simulated to 1.50 of 5.00, paused True\n", 1},
        {"Particles: Emit(5) on a stopped system gave 5, playing True\n", 1},
        {"Particles: stopped and cleared, alive False\n", 1},
        {"Particles: two constants read 2.00 and 4.00, scalar 4.00\n", 1},
        {"Particles: two zero constants store scalar 0.001\n", 1},
        {"Particles: curve mode Curve x3.00 at 0.5 0.50\n", 1},
        {"Particles: two colours TwoColors 1.00 1.00\n", 1},
        {"Particles: bursts stored 4, read 2, second 0.50 2-3\n", 1},
        {"Particles: plane 9 went to slot 5 True, slot 0 empty True, maxima 6 6\n", 1},
        {"Particles: tiles 1x16383, maxParticles 0, death slot 1 True, range 0.999 1.000\n", 1},
        {"Particles: a made module's setter threw Do not create your own module instances, get them from a ParticleSystem instance\n", 1},
        {"Particles: a made module's curve getter threw Do not create your own module instances, get them from a ParticleSystem instance\n", 1},
        {"Particles: a made module reads 0.00 False 0\n", 1},
        {"Particles: wrote 5 into a maximum of 3, read 3: 0.00,0.00,1.00 life 1.00/2.00, second life 2.00, size3D 0.50,0.50,0.50, colour 20\n", 1},
        {"Particles: size -1 wrote 3\n", 1},
        {"Particles: emitted with parameters 2 at 4.00,5.00,6.00 colour 3\n", 1},
        {"Particles: renderer mode Stretch, pivot 0.00,1.00,0.00, meshes 0\n", 1},
        {"Particles: a destroyed system's emission module threw Do not create your own module instances, get them from a ParticleSystem instance\n", 1},
        {"Particles: done\n", 1},
        // The legacy emitter and animator.
        {"Legacy: rate 50 stepped twice gave 0 then 1\n", 1},
        {"Legacy: 1000 a second living 100 capped at 16250\n", 1},
        {"You are assigning more than 16250 particles", 1},
        {"Legacy: wrote 20000, holds 16249, second at 2\n", 1},
        {"Legacy: negative energy stored as 0\n", 1},
        {"Legacy: four colours threw Array needs to contain exactly 5 Colors for colorAnimation.\n", 1},
        {"Legacy: colour keys 5, first alpha 0.04\n", 1},
        {"Legacy: 4 x 2 tiles give 8, frame 0 (x:0.00, y:0.50, width:0.25, height:0.50), frame 5 (x:0.25, y:0.00, "
         "width:0.25, height:0.50)\n", 1},
        {"Legacy: x tile 0 stored 1, frames 2\n", 1},
        {"Legacy: a script's frame (x:0.50, y:0.50, width:0.50, height:0.50)\n", 1},
        {"Legacy: null frames threw\n", 1},
        {"Legacy: mode 7, cycles 0, max size -1\n", 1},
        {"Legacy: autodestructed True\n", 1},
        {"host: calling Quit", 0},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Recursive Serialization")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("bytes left in")) << run.output;
}

// Particle systems worked by their scripts for 300 frames on the threaded device: every frame's
// reads and writes wait for the render thread's sorted geometry, a far simulation returns, systems
// destroying themselves in their collision and trigger handlers are refused at once and go at the
// end of the frame, a moved paused system's bounds go with it, and two restarts with one seed give
// the same particles in the system and its sub-system.
TEST(PlayedGame, ParticleSystemsWorkedByTheirScriptsOnTheThreadedDevice)
{
    const PlayedGame run = PlayGameRendering("ParticlesGame", "1");
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Particles game: burst 40000-60000, local space Local 0\n", 1},
        {"Particles game: simulated 600000 s ahead, 0 particles, paused True\n", 1},
        {"Particles game: simulated 1e9 s on, 0 particles\n", 1},
        {"Particles game: a paused system moved 50, its bounds 50.00, its particles 10\n", 1},
        {"Particles game: both restarts alike True\n", 1},
        {"Particles game: 300 frames, destroyed by their collision handlers True, by their trigger handlers True, "
         "refused at once True, bystander paused True\n", 1},
        {"Destroying components immediately is not permitted during physics trigger/contact", 0},
        {"NaN", 0},
        {"The script record", 0},
        {"host: calling Quit", 0},
    };
    for (const Line& line : lines)
    {
        if (line.count == 0 && std::string(line.text).find("Destroying") != std::string::npos)
            EXPECT_GE(Count(run.output, line.text), 1u) << run.output;
        else
            EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    }
    // Both restarts report the same particles of parent and child.
    const size_t first = run.output.find("Particles game: restart 1 ");
    const size_t second = run.output.find("Particles game: restart 2 ");
    ASSERT_NE(std::string::npos, first) << run.output;
    ASSERT_NE(std::string::npos, second) << run.output;
    const std::string a = run.output.substr(first + 26, run.output.find('\n', first) - first - 26);
    const std::string b = run.output.substr(second + 26, run.output.find('\n', second) - second - 26);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string::npos, a.find("child 0 ")) << "the sub-system had particles: " << a;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// The material and GL rows a script draws with: passes out of range are refused with the
// material's pass count, unknown primitive modes throw the engine's exception (the process goes
// on), and the broken shader's material still sets up its default form.
TEST(PlayedGame, TheGraphicsRowsRefuseBadPassesAndModes)
{
    // The game quits by itself after its 30 frames; the host's quit is only a backstop.
    const PlayedGame run = PlayGame("GraphicsRowsGame");
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Trying to access pass -1, but material 'Demo/Tint' subshader (0) has only 1 valid passes.", 1},
        {"Trying to access pass 1, but material 'Demo/Tint' subshader (0) has only 1 valid passes.", 1},
        {"Rows: SetPass(-1) False\n", 1},
        {"Rows: SetPass(1) False\n", 1},
        {"Rows: SetPass(0) True\n", 1},
        {"Rows: GL.Begin(4) began\n", 1},
        {"Rows: GL.Begin(5) began\n", 1},
        {"Rows: GL.Begin(7) began\n", 1},
        {"Rows: GL.Begin(1) began\n", 1},
        {"threw Invalid mode for GL.Begin\n", 5},
        {"Rows: GL.Begin(0) threw Invalid mode for GL.Begin\n", 1},
        {"Rows: GL.Begin(8) threw Invalid mode for GL.Begin\n", 1},
        {"Rows: broken SetPass(0) True\n", 1},
        {"Rows: 30 frames drawn\n", 1},
        {"host: calling Quit", 0},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// A script's OnRenderImage on the inset camera's game object joins that camera's filter chain: the
// camera renders into the chain's texture and the script's effect (a yellow clear of its
// destination, the screen) makes the inset's image; one marked ImageEffectOpaque runs earlier. A
// camera added by code after its script takes that script's effect.
TEST(PlayedGame, AnImageEffectScriptMakesTheInsetCamerasImage)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/ImageEffectGame/Assembly-CSharp.dll",
                              std::string("--screenshot-after-frames 40 --quit-after-frames 50 ") + TestSupport::kHangGuard);
    TestSupport::ScreenshotPixels shot;
    const bool haveShot = shot.Read(run.storage + "/screenshot.png");
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1u, Count(run.output, "Effect: added to Demo Side Camera\n")) << run.output;
    EXPECT_EQ(1u, Count(run.output, "Effect: OnRenderImage from a texture True to the screen True\n")) << run.output;
    EXPECT_EQ(1u, Count(run.output, "Effect: 30 images\n")) << run.output;
    EXPECT_EQ(1u, Count(run.output, "Effect: the camera added by code runs the effect added before it\n")) << run.output;
    // The effect marked as opaque runs in the loop, before the final one of the same frame.
    const size_t opaque = run.output.find("Effect: opaque OnRenderImage from a texture True\n");
    EXPECT_NE(std::string::npos, opaque) << run.output;
    EXPECT_LT(opaque, run.output.find("Effect: OnRenderImage from a texture")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
    ASSERT_TRUE(haveShot) << run.output;
    // The inset, at the top right, is the effect's yellow, not the sky the camera itself drew.
    for (const double x : {0.85, 0.9, 0.98})
        for (const double y : {0.02, 0.1, 0.18})
            EXPECT_EQ(0xFFFF00u, shot.AtFraction(x, y)) << "at (" << x << ", " << y << ")";
}

// Scripts with OnRenderObject are called after each camera's scene, once per render of every
// camera (the inset's script renders too, but not one with a replacement shader), in the order
// they were enabled; a receiver that leaves during the walk, or makes a later one leave, is left
// out from then on. What they draw is in the frame.
TEST(PlayedGame, OnRenderObjectReceiversDrawIntoEveryCamerasRenderInTheirOrder)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/RenderObjectGame/Assembly-CSharp.dll",
                              std::string("--screenshot-after-frames 40 --quit-after-frames 50 ") + TestSupport::kHangGuard);
    TestSupport::ScreenshotPixels shot;
    const bool haveShot = shot.Read(run.storage + "/screenshot.png");
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"RenderObject: receivers added\n", 1},
        // Quitter leaves in its first call; Killer then takes out Victim, which waited in the same walk.
        {"RenderObject: walk 1: Painter Quitter Killer Last\n", 1},
        {"RenderObject: walk 2: Painter Killer Last\n", 1},
        // Killer's fifth call brings Victim back during a walk: it joins the receivers already called
        // in that walk, right after Killer, and keeps that place.
        {"RenderObject: walk 6: Painter Killer Victim Last\n", 1},
        {"RenderObject: Render() called the receivers 1 time(s)\n", 1},
        {"RenderObject: called in a replacement render", 0},
        {"RenderObject: Demo Camera once per render True\n", 1},
        {"RenderObject: Demo Side Camera once per render True\n", 1},
        {"RenderObject: Quitter called 1 time(s)\n", 1},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
    ASSERT_TRUE(haveShot) << run.output;
    // Painter's squares: the bottom left quarter of each camera's rectangle, red in the full-screen
    // camera, green in the inset at the top right; the rest of each is not theirs.
    struct Sample
    {
        double x, y;
        uint32_t colour;
        bool painted;
    };
    const Sample samples[] = {
        {0.05, 0.95, 0xFF0000u, true}, {0.45, 0.55, 0xFF0000u, true},  {0.55, 0.95, 0xFF0000u, false},
        {0.05, 0.45, 0xFF0000u, false}, {0.82, 0.18, 0x00FF00u, true}, {0.88, 0.12, 0x00FF00u, true},
        {0.95, 0.05, 0x00FF00u, false}, {0.85, 0.05, 0x00FF00u, false}, {0.95, 0.15, 0x00FF00u, false},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(s.painted, shot.AtFraction(s.x, s.y) == s.colour)
            << "at (" << s.x << ", " << s.y << "): " << std::hex << shot.AtFraction(s.x, s.y);
}

struct LineCount
{
    const char* text;
    size_t count;
};

// A game the host quits after 300 frames, in one rendering mode, and what every such game shows: exit
// code 0, the device the mode asks for (the direct one has no client at all), the lines counted and
// nothing of the heap left over. The mode's name leads each failure.
PlayedGame PlayThreeHundredFrames(const char* game, const char* threaded, const std::vector<LineCount>& lines)
{
    PlayedGame run = PlayGameRendering(game, threaded, "--quit-after-frames 300 ");
    const std::string mode = std::string("threaded=") + threaded;
    EXPECT_EQ(0, run.exitCode) << mode << "\n" << run.output;
    EXPECT_EQ(threaded[0] == '1' ? 1u : 0u, Count(run.output, "GfxDevice: creating device client; threaded=1\n"))
        << mode << "\n" << run.output;
    for (const LineCount& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << mode << ": " << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << mode << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("bytes left in")) << mode << "\n" << run.output;
    return run;
}

// Scripts that change the scene inside every camera's culling and rendering, every frame, on the
// single-threaded device and on the render thread: one-frame draws from OnWillRenderObject and
// OnPreRender, clones spawned from OnBecameVisible, a visible renderer destroyed and a light with a
// shadow-event buffer changed in OnPreRender, a skinned mesh's blend shapes rebuilt, a camera moving
// its own depth, and RenderBuffers of a released render texture; LOD groups switched on and off from
// OnWillRenderObject, a LOD prefab's instance replaced from OnBecameVisible, and a group made in
// OnPreRender whose level choice (by distance, forced, released) shows from the next frames on; after the scene, renderers and
// lights destroyed, disabled and deactivated from OnPostRender and OnRenderObject, and a camera a
// frame that destroys itself or its object from its own OnPreRender, OnPostRender, OnRenderObject
// or OnRenderImage (it goes at the end of the frame). 300 frames, nothing left over. One case per
// rendering mode, so that the two games may play side by side.
static void PlaySceneChangesGame(const char* threaded)
{
    const PlayedGame run = PlayThreeHundredFrames("SceneChangesGame", threaded, {
        {"Changes: started\n", 1},
        {"Changes: drawn True, spawned True, destroyed True, toggled True, refused True True\n", 1},
        {"Changes: after the scene True True, doomed cameras True True True True True True\n", 1},
        // Each phase's level drawn and the other never: chosen by distance, forced, released, moved.
        {"Changes: LOD near True True, forced far True True, near again True True, far True True, toggled True, "
         "prefab swapped True True\n",
         1},
        {"Changes: the spare camera still names the released buffers", 0},
        {"Exception", 0},
        {"Graphics.SetRenderTarget called with bad color RenderBuffer.", 0}, // caught by the script
        {"host: calling Quit", 1},
    });
    const std::string mode = std::string("threaded=") + threaded;
    // Refused in every frame's update.
    EXPECT_LE(290u, Count(run.output, "Camera.SetTargetBuffers called with a RenderBuffer whose RenderTexture was released"))
        << mode;
    // Four of every six frames' cameras are destroyed at once from inside their own render.
    EXPECT_LE(150u, Count(run.output, "Camera 'Doomed Camera' is culling or rendering and cannot be destroyed now"))
        << mode;
}

TEST(PlayedGame, ScriptsChangingTheSceneWhileCamerasCullAndRenderPlayThreeHundredFramesOnTheDirectDevice)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("300 frames at 10 to 17 s a frame (about 1 s natively)");
    PlaySceneChangesGame("0");
}

TEST(PlayedGame, ScriptsChangingTheSceneWhileCamerasCullAndRenderPlayThreeHundredFramesOnTheRenderThread)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("300 frames at 10 to 17 s a frame (about 1 s natively)");
    PlaySceneChangesGame("1");
}

// Engine calls throw every frame from Update, culling, a camera's OnPreRender and an image effect
// that destroyed itself, with collections in between: each exception is logged as usual and the
// game plays on to its own quit, in both rendering modes.
TEST(PlayedGame, ExceptionsThrownByEngineCallsInEveryCallbackAreLoggedAndTheGameGoesOn)
{
    for (const char* threaded : {"0", "1"})
    {
        const PlayedGame run = PlayGameRendering("ThrowingCallbacksGame", threaded);
        const std::string mode = std::string("threaded=") + threaded;
        EXPECT_EQ(0, run.exitCode) << mode << "\n" << run.output;
        const struct
        {
            const char* text;
            size_t count;
        } lines[] = {
            {"Throwing: started\n", 1},
            {"Throwing: 40 frames, 39 effects, ", 1},
            {"Throwing: the destroyed component's game object was", 0},
            {"Throwing: the effect's game object after its destruction was", 0},
            {"host: calling Quit", 0},
        };
        for (const auto& line : lines)
            EXPECT_EQ(line.count, Count(run.output, line.text)) << mode << ": " << line.text << "\n" << run.output;
        // Every frame's Update, effect, culled object and pre-render threw once or more.
        EXPECT_LE(39u * 4, Count(run.output, "NullReferenceException")) << mode << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << mode << "\n" << run.output;
    }
}

// A script's sprite rows in the demo's level: creation and its size and pixels-per-unit checks, the packing rows and
// geometry overrides on sprites made from code, and the stored sprite renderer read and changed.
TEST(PlayedGame, ScriptsCreateAndQuerySpritesAndDriveTheStoredSpriteRenderer)
{
    const PlayedGame run = PlayGame("SpritesGame");
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Sprites: refused: Could not create sprite (0.000000, 0.000000, 65.000000, 32.000000) from a 64x32 texture.\n", 1},
        {"Sprites: one pixel past the texture was accepted", 0},
        {"Sprites: refused: Could not create sprite with 0.000000 pixels per unit.\n", 1},
        {"Sprites: no pixels per unit was accepted", 0},
        {"Sprites: created 0,0,64,32 at 100 with 4 vertices, 6 indices, packed False\n", 1},
        {"Sprites: textureRect 0,0,64,32, texture True\n", 1},
        {"Sprites: first uv 0,1\n", 1},
        {"Sprites: packingMode threw Sprite is not packed.\n", 1},
        {"Not allowed to override geometry on sprite 'Whole'", 1},
        {"Sprites: whole sprite keeps 4 vertices\n", 1},
        {"Sprites: tight sprite has 3 vertices\n", 1},
        {"Invalid vertex array. Some vertices are outside of the Sprite rectangle: (16.000000, 16.000000).", 1},
        {"Sprites: stored renderer flipX True, sprite Demo Sprite 0,0,64,32\n", 1},
        {"Sprites: renderer colour g 0.5, flipY True\n", 1},
        {"Sprites: renderer now draws Whole\n", 1},
        {"Sprites: inner uv 1\n", 1},
        {"Sprites: quitting\n", 1},
        {"host: calling Quit", 0},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// The legacy screen GUI's rows in the demo's level: rectangle offsets, a GUI texture's properties and
// its border copies, hit tests and screen rectangles without a camera (the whole screen), and the
// main camera's GUI layer finding the frontmost element and skipping the ignored layer.
TEST(PlayedGame, ScriptsDriveGUIElements)
{
    const PlayedGame run = PlayGame("GUIGame");
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"GUI: offset 3 7, grown 9,17,33,47, back 10,20,30,40\n", 1},
        {"GUI: texture set True, colour RGBA(0.250, 0.500, 0.750, 1.000), inset 0,0,0,0\n", 1},
        {"GUI: border new each call True, untouched 0\n", 1},
        {"GUI: border set 5\n", 1},
        {"GUI: null border GetRef\n", 1},
        {"GUI: screen rect spans the screen True, hits corners True True, misses the far edge False\n", 1},
        {"GUI: text rect around its position True, hit True\n", 1},
        {"GUI: layer hits Script GUIText then Script GUITexture\n", 1},
        {"GUI: ignored layer skipped, hits True\n", 1},
        {"GUI: quitting\n", 1},
        {"host: calling Quit", 0},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// The audio settings, the listener's pause and the sources of the demo's level, driven by a script:
// a handler that resets the configuration from every notice is cut off once with the recursion
// error, NaN and infinite pitches are refused, unknown and empty custom curves are refused, a clip
// unloads and loads again, curves and the buffer length read back, the old gain model is refused, one
// virtual voice leaves the second source (and a one-shot) without a channel, the DSP time holds
// under the pause, a one-shot plays until Stop, a null clip plays nothing, and a one-shot on a
// looping source ends by itself; a clip made from code holds what SetData wrote across the
// configuration resets, refuses bad offsets and empty data, and plays as that last one-shot through
// a low-pass, an echo, a reverb (holding its preset) and a chorus filter the script added. Script
// filters on the mixer thread: one halving halves each block, a disabled one and one that throws
// leave their blocks as they came, and one beside the listener hears the speaker; a reverb zone's
// script calls keep its ranges and take a preset's values. Clips fed by a script's reader: one read
// whole at its creation in pieces, a stereo stream read on the mixer thread in pieces the engine's
// array holds, told to go back at each loop and heard as the reader wrote it. A stored clip marked to
// stream plays twice at once from its file (its samples cannot be read), heard and moving on both.
// Last, the beacon spatializes through the tests' effect plug-in: its parameter calls answer false
// without the spatializer, the plug-in's processing reads the beacon's blend, spread, pan and zone
// mix and its place in the listener's space, and its distance attenuation is asked at the beacon's
// distance.
TEST(PlayedGame, AudioScriptsMeetTheirRefusalsAndTheListenersPause)
{
    // The game's spatializer comes from the tests' effect plug-in, found on the library path.
    const char* previous = getenv("LD_LIBRARY_PATH");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("LD_LIBRARY_PATH", (std::string(OSTRA_AUDIO_EFFECT_PLUGIN_DIR) + (saved.empty() ? "" : ":" + saved)).c_str(), 1);
    const PlayedGame run = PlayGame("AudioGame");
    if (previous != nullptr)
        setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("InvalidOperationException: filter refused the block")) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Audio: rate 48000\n", 1},
        {"Audio: buffer 1024, real voices 32\n", 1},
        {"It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted "
         "after two recursions.",
         1},
        {"Audio: notices 2\n", 1},
        {"Attempt to set pitch to NaN value from script ignored!", 1},
        {"Attempt to set pitch to infinite value from script ignored!", 1},
        {"Audio: pitch 1\n", 1},
        {"Audio: doppler level 5\n", 1},
        {"Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve.", 1},
        {"AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element.", 1},
        {"Audio: clip ready True, load type DecompressOnLoad, preload True, background False\n", 1},
        {"Audio: unloaded Unloaded, loaded again Loaded\n", 1},
        {"Audio: spread curve keys 1, unknown curve null True\n", 1},
        {"Unknown AudioSourceCurveType passed to AudioSource.GetCustomCurve.", 1},
        {"minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.", 2},
        {"Audio: min volume 0, buffer length 1024, speaker mode Stereo, driver's Stereo\n", 1},
        {"Audio: spread 360, reverb zone mix 1.1, bypasses True True\n", 1},
        {"Ran out of virtual channels. Sound will not be played.", 2},
        {"Audio: speaker playing True, beacon playing False\n", 1},
        {"Audio: held under pause True\n", 1},
        {"Audio: one-shot playing True\n", 1},
        {"Audio: one-shot stopped, playing False\n", 1},
        {"Audio: one-shot ended\n", 1},
        {"Audio: zone preset 5, room HF -6000, distances 0 to 2, HF reference 1000\n", 1},
        {"Audio: script filters halved True, other blocks 0, block length 2048 over 2 channels, thrower ran True, disabled ran 0, listener's heard True\n", 1},
        {"Audio: made set True, samples 4800, channels 1\n", 1},
        {"Audio: made read True\n", 1},
        {"Audio: made kept True\n", 1},
        {"Audio: listener output heard True, speaker spectrum True\n", 1},
        {"Audio: refused AudioListener.GetOutputDataHelper failed; invalid channel\n", 1},
        {"Audio: read clip in 3 calls, back True\n", 1},
        {"Audio: stream read on the mixer True, longest read 4096, set to 0 at each loop True, heard steady True\n", 1},
        {"Audio: stream clip Streaming, before play Unloaded, data read False, playing True True\n", 1},
        {"Cannot get data from streamed samples.", 1},
        {"Audio: streams heard True, both moved True\n", 1},
        {"Audio: low-pass 500 Hz, echo 0 ms, wet 1\n", 1},
        {"Audio: reverb filter room -1000, decay 0.17, chorus feedback 0, delay 0.05\n", 1},
        {"Audio: cutoff curve keys 2, last at 1\n", 1},
        {"AudioLowPassFilter.customCutoffCurve must be passed an AnimationCurve with at least 1 element.", 1},
        {"Audio: refused AudioClip.SetData failed; invalid offsetSamples\n", 1},
        {"Audio: refused AudioClip.SetData failed; invalid data\n", 1},
        {"Audio: refused Length of created clip must be larger than 0\n", 1},
        {"Audio: spatializer float before False False\n", 1},
        {"Audio: spatializer float set True, read True 0.5, refused False\n", 1},
        {"Audio: spatializer heard blend 1, spread 90, pan 0.5, zone mix 0.5, source at 1.50 0.00 2.00 from the listener, "
         "attenuation asked at 2.50\n",
         1},
        {"Audio: spatializer gone, float False\n", 1},
        {"Audio source failed to initialize audio spatializer", 0},
        {"NullReferenceException", 0},
        {"Audio: quitting\n", 1},
        {"host: calling Quit", 0},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// The player's pause around the audio of the demo's level: the host takes the window's focus away and
// gives it back, and the game, not running in the background, pauses with it: the DSP time and the
// looping speaker hold under the pause. A source without a channel keeps the time it is given and
// starts there; a paused source played again goes on from its place; the DSP time goes on across a
// restart of the audio system after the pause.
TEST(PlayedGame, AudioHoldsUnderThePlayersPauseAndTimeGoesOnAcrossARestart)
{
    const PlayedGame run = PlayGame("AudioTimeGame", "--focus-loss-after-frames 10 0.6 ");
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Audio: unplayed beacon at 4800 samples, 0.100 s\n", 1},
        {"Audio: a negative time leaves it at 4800\n", 1},
        {"Audio: beacon played from its time True\n", 1},
        {"host: focus lost\n", 1},
        {"host: focus regained\n", 1},
        {"Audio: player paused\n", 1},
        {"Audio: player resumed, DSP time held True, speaker held True\n", 1},
        {"Audio: paused speaker played on at its place True, playing True\n", 1},
        {"Audio: restarted, DSP time goes on True\n", 1},
        {"Audio: backwards beacon playing True, pitch -1.0\n", 1},
        {"Audio: quitting\n", 1},
        {"Instantiation of FMOD effect type", 0},
        {"Error executing", 0},
        {"host: calling Quit", 0},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// The text rows in the demo's level: the stored text mesh and its built-in font read and changed, a
// text mesh added by the script, a glyph of the built-in font and its glyph table, a dynamic font of
// names no folder holds (its characters come from the fallback families: the built-in font is
// "Arial"), a font made from a glyph table, and texts a TextGenerator lays out in rectangles.
TEST(PlayedGame, ScriptsDriveTextMeshesAndFonts)
{
    const PlayedGame run = PlayGame("TextGame");
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Text: stored 'Hello' size 40 anchor MiddleCenter alignment Center character size 0.15\n", 1},
        {"Text: built-in font Arial, dynamic True, material True\n", 1},
        {"Text: H at 40 found True, advance positive True, size 40\n", 1},
        {"Text: unrequested size found False\n", 1},
        {"Text: colour 1,0.502,0,1\n", 1},
        {"Text: made 'Made <b>bold</b>' LowerRight Right 0.5 2 8 1.5 20 Italic rich False, font True\n", 1},
        {"Text: named font dynamic True, names No Such Family, has A True\n", 1},
        {"Text: renamed One|Two\n", 1},
        {"Text: glyph table holds H at 40 True\n", 1},
        {"Text: rebuilt heard True\n", 1},
        {"GUIText: defaults '' UpperLeft Left 1 4 0 rich True, built-in font True, colour RGBA(1.000, 1.000, 1.000, 1.000)\n", 1},
        {"GUIText: set 'Score' MiddleCenter Right 1.5 2 24 Bold rich False, offset 3,-4, colour 1,0.502,0,1\n", 1},
        {"GUIText: material True, not the font's True, kept True\n", 1},
        {"GUIText: cleared, built-in font again True\n", 1},
        {"Text: quitting\n", 1},
        {"host: calling Quit", 0},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;

    // The script's TextGenerator lays "Hello World" out at 20 pixels in a 100 x 50 rectangle around
    // its centre: the words do not fit on one line, so "World" starts the second. The first line's top
    // is the rectangle's top (y 25), its left edge the rectangle's (x -50); the second line is one
    // line spacing lower; cursor positions step by the font's advances.
    const int hello = TextWidth("Hello", 20);
    const int world = TextWidth("World", 20);
    const int both = TextWidth("Hello World", 20);
    ASSERT_GT(both, 100);
    ASSERT_LE(hello, 100);
    const int ascent = Snapped(15.2f, 20), descent = Snapped(-3.4f, 20), spacing = Snapped(18.6f, 20);
    const int secondTop = 25 - (ascent - descent + spacing - (ascent - descent));
    // Best fit 10..40 of one line in a box 30 high: the largest size whose line is no higher.
    int bestFit = 10;
    for (int size = 10; size <= 40; ++size)
        if (Snapped(15.2f, size) - Snapped(-3.4f, size) <= 30)
            bestFit = size;
    const std::string generatorLines[] = {
        "Generator: populated True, vertices 48 (48), characters 12, lines 2\n",
        "Generator: first at -50,25, line tops 25 and " + std::to_string(secondTop) + ", second line from 6, height " +
            std::to_string((int)(18.6f * 20.0f / 16.0f)) + "\n",
        "Generator: Hello to " + std::to_string(-50 + hello) + ", World from -50 to " + std::to_string(-50 + world) +
            ", rect 100 x 50\n",
        "Generator: arrays 48 12 2, H quad top True, normal z -1, colour RGBA(255, 255, 255, 255)\n",
        "Generator: preferred width " + std::to_string(both) + ", height " +
            std::to_string(ascent + spacing - descent) + "\n",
        "Generator: best fit " + std::to_string(bestFit) + "\n",
        // Eight UTF-16 units: the character past 16 bits is one replacement unit.
        "Generator: multi-byte vertices 36\n",
        "Generator: no font False, vertices 0, characters 0, list keeps 36, arrays 0\n",
        "Generator: null list ArgumentException: The results list cannot be null\n",
        "Generator: table font entries 1, a found True advance 9\n",
        "Generator: table font steps 9, 27\n",
        "Generator: disposed NullReferenceException: GetRef\n",
        "Generator: disposed while populating True, populated True, then GetRef\n",
    };
    for (const std::string& line : generatorLines)
        EXPECT_EQ(1u, Count(run.output, line)) << line << "\n" << run.output;
}

// The demo level's "Demo Swing" plays its stored legacy clip by itself: every frame the pose the
// Animation wrote is the clip's at the state's time (x from -5.2 to -3.9, Euler z 0 to 45 over
// 0.4 s, held after the end), and so is the colour it wrote into the mesh renderer's own properties
// through the renderer's binding ((0, 220, 220) to (255, 220, 0)), and the script field the clip names
// through the script asset beside it (0 to 1), both while the script holds the clip at times of its
// choosing and while it runs on its own; running through once, the clip's two events reach the
// object's script once each with their string and float. A clip the script makes gives its events
// every other kind of parameter: none, int, enum, a fitting object, a texture where a material is
// given (the engine's error), none where there is no object, the event itself, a coroutine. A name
// without a state is refused with the engine's error. A culling type the script sets reads back with
// 3 kept as 1, and walking the states while removing their clip runs past the end: the engine's error.
// A clip the script fills with curves (a transform's, a script field's; a script class with no runtime
// script and a type that is no component refused) plays on a renamed state limited to one transform.
// The script also builds a human and a generic avatar from a hierarchy it makes, loads the demo's stored
// human and generic avatars, and its pose handlers read back the muscles they wrote. The level's
// flagpole animator raises its flag once the script sets the controller's bool, and answers the
// script's queries, wrong arguments included; an animator of the script's own plays a script node.
TEST(PlayedGame, ALegacyAnimationPosesItsObjectAsTheStoredClipSays)
{
    const PlayedGame run = PlayGame("AnimationGame");
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Swing: playing True, clips 1, length 0.40, wrap ClampForever, legacy True\n", 1},
        {"The animation state Run could not be played because it couldn't be found!\nPlease attach an animation clip with "
         "the name 'Run' or call this function only for existing animations.",
         1},
        {"Swing: motion legacy True, looping False, human False, animator False, retargetable False, duration 1.00, speed 0.00 "
         "and 0.00, apparent 0.00\n",
         1},
        {"Queue: Idle - Queued Clone of length 1.00, speed 0.50, normalized 0.50; clip 0.00 to 1.00, human False, bounds at y "
         "2.00 size 4.00; component bounds size 0.00\n",
         1},
        {"Queue: culling type 1, only if visible True\n", 1},
        {"Queue: culling type 0, only if visible False\n", 1},
        {"Queue: after 1 state Animation State out of bounds!\n", 1},
        {"Can't remove individual animation rotation curve localRotation.w you must remove the entire animation curve with "
         "m_LocalRotation.",
         1},
        {"Curves: no type refused\n", 1},
        {"The script class couldn't be found", 1},
        {"Can't assign curve because the type does not inherit from Component.", 1},
        {"RemoveMixingTransform couldn't find transform 'Hand' in a list of mixing transforms.", 1},
        {"Curves: state Reaching found True, length 1.00, arm x 1.00, hand x 0.00, script field 1.00\n", 1},
        {"Curves: cleared, arm x -1.00, length 1.00\n", 1},
        {"Tint: own copy True, alpha 0.75, shared kept True, active True\n", 1},
        {"Tint: at the end active False, playing False\n", 1},
        {"Swing: Play(Run) True\n", 1},
        {"Swing: missing state null True\n", 1},
        {"DemoSwing: event OnSwing('halfway')\n", 1},
        {"DemoSwing: event OnSwingAngle(45.00)\n", 1},
        {"SwingEvents: clip holds 9, first OnPlain at 0.01, material named True\n", 1},
        {"SwingEvents: a null event refused: Element 1 is null, still 9\n", 1},
        {"SwingEvents: playing True\n", 1},
        {"SwingEvents: OnPlain()\n", 2},
        {"SwingEvents: OnCount(7)\n", 1},
        {"SwingEvents: OnWrap(ClampForever)\n", 1},
        {"SwingEvents: OnMaterial(True)\n", 1},
        {"Failed to call AnimationEvent OnTexture of class SwingEvents.\nThe function must have either 0 or 1 parameters and "
         "the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
         1},
        {"SwingEvents: OnTexture(null True)\n", 1},
        {"SwingEvents: OnTexture(null False)", 0},
        {"SwingEvents: OnRecord(OnRecord at 0.30, 'record', 2.50, 3, legacy True, animator False, sender True)\n", 1},
        {"SwingEvents: coroutine started\n", 1},
        {"SwingEvents: coroutine resumed\n", 1},
        {"Swing: still playing True\n", 1},
        {"Swing: stopped, playing False\n", 1},
        {"Swing: quitting\n", 1},
        {"Avatar: human valid True, human True, muscles 92, bones 54, required 15\n", 1},
        {"Avatar: pose round trip within 5e-3 True, left knee -0.30\n", 1},
        {"Avatar: disposed handler leaves the pose True\n", 1},
        {"Avatar: stored human valid True, human True; stored generic valid True, human False\n", 1},
        {"Avatar: stored pose round trip within 5e-3 True\n", 1},
        {"Avatar: generic valid True, human False\n", 1},
        {"Avatar: no game object go is null\n", 1},
        {"AvatarBuilder 'Rig': Required human bone 'Hips' not found", 1},
        {"Avatar: without bones valid False\n", 1},
        {"Could not produce class with ID 111", 0},
        {"host: calling Quit", 0},
        // The flagpole's animator: its controller's parameter read back; a missing one reads as the
        // type's default; arguments scripts get wrong give the neutral results.
        {"Animator: controller DemoFlagController, layers 1, parameters 1 (Raised Bool)\n", 1},
        {"Animator: missing float 0.00, by hash 0.00, bool False, integer 0, curve False\n", 1},
        {"Animator: layer -1 weight 0.00, layer 1 weight 0.00, layer 1 name '', index of Missing -1\n", 1},
        {"Invalid Layer Index '-1'", 2},
        {"Animator: goal 4 weight 0.00, hint 4 (0.0, 0.0, 0.0), layer 0 weight after NaN NaN, state of layer 5 0, clips of layer -1 0\n",
         1},
        {"Animator: a null type NullReferenceException\n", 1},
        {"Animator: behaviours 1, recorder start -1.00\n", 1},
        {"Animator: recorder start after a set -1.00, controlled False\n", 1},
        // The controller raises the flag once the script set the bool: the state's event, its
        // behaviour with the controller node as the fourth argument, the flag at the clip's height.
        {"DemoFlag: event OnFlagRaised\n", 1},
        {"DemoFlagState: entered Raised True on layer 0 of Demo Flagpole, node AnimatorControllerPlayable with 1 layer, Raised True\n",
         1},
        {"DemoFlag: state Raised, flag at y 3.50\n", 1},
        // The animator's passes evaluate animation nodes only: its script node is prepared every frame
        // and never processed.
        // A clip the script edits: set, sampled, refused and cleared.
        {"Clip: sampled x 2.00, a null type NullReferenceException, cleared x 9.00\n", 1},
        {"FrameLogger: PrepareFrame\n", 1},
        {"FrameLogger: ProcessFrame", 0},
        {"Animator: the script node prepared every frame, processed 0 times\n", 1},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    // Parameter IDs are the CRC-32 of the name's bytes (reflected, polynomial 0xEDB88320); a null name is 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* c = "Raised"; *c != 0; ++c)
    {
        crc ^= (unsigned char)*c;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    EXPECT_EQ(1u, Count(run.output, "Animator: hash Raised " + std::to_string((int32_t)~crc) + ", hash null 0\n")) << run.output;
    // The event fires as the state begins, before the frame that sees the flag up.
    EXPECT_LT(run.output.find("DemoFlag: event OnFlagRaised"), run.output.find("DemoFlag: state Raised")) << run.output;

    int frames = 0, inside = 0, past = 0;
    for (size_t at = run.output.find("Swing: frame "); at != std::string::npos; at = run.output.find("Swing: frame ", at + 1))
    {
        int frame = 0;
        float time = 0, x = 0, y = 0, qz = 0, qw = 0, r = 0, g = 0, b = 0, a = 0, progress = 0;
        ASSERT_EQ(11, std::sscanf(run.output.c_str() + at,
                                  "Swing: frame %d time %f x %f y %f qz %f qw %f colour %f %f %f %f progress %f", &frame, &time, &x,
                                  &y, &qz, &qw, &r, &g, &b, &a, &progress))
            << run.output.substr(at, 160);
        ++frames;
        const float k = std::min(std::max(time / 0.4f, 0.0f), 1.0f);
        EXPECT_NEAR(-5.2f + 1.3f * k, x, 1e-4f) << "frame " << frame << " time " << time;
        EXPECT_NEAR(3.6f, y, 1e-4f) << "frame " << frame;
        // The turn about z by 45 k degrees, as the rotation written.
        const float half = 45.0f * k * 3.14159265f / 360.0f;
        EXPECT_NEAR(std::sin(half), qz, 1e-5f) << "frame " << frame << " time " << time;
        EXPECT_NEAR(std::cos(half), qw, 1e-5f) << "frame " << frame << " time " << time;
        const float teal = 220.0f / 255.0f;
        EXPECT_NEAR(k, r, 1e-5f) << "frame " << frame << " time " << time;
        EXPECT_NEAR(teal, g, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(teal * (1.0f - k), b, 1e-5f) << "frame " << frame << " time " << time;
        EXPECT_NEAR(1.0f, a, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(k, progress, 1e-5f) << "frame " << frame << " time " << time;
        // The held frames are at the times the script set.
        if (frame <= 10)
        {
            EXPECT_NEAR(0.05f * float(frame), time, 1e-6f) << "frame " << frame;
        }
        // Neither event fires while the clip is held.
        if (frame == 10)
        {
            EXPECT_EQ(std::string::npos, run.output.substr(0, at).find("DemoSwing: event")) << run.output;
        }
        inside += time > 0.0f && time < 0.4f;
        past += time >= 0.4f;
    }
    EXPECT_GE(frames, 12) << run.output;
    EXPECT_GE(inside, 7) << run.output;
    EXPECT_GE(past, 3) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}

// Scripts called from inside the animation passes pull the animated objects from under them, every
// frame, on the direct device and on the render thread: a controller's state behaviour and its clip's
// event rebind the Animator, deactivate it, destroy it (at once refused with the engine's message,
// later done) and the flag it animates, and take its controller or avatar away; a script's graph loses
// the clip inside it; a legacy clip's script tries to destroy the renderer the clip colours from
// inside the sampling, which the script runs as well. The behaviours are given their Animator from the
// first message on. 300 frames, nothing left over. One case per rendering mode.
static void PlayAnimatorScriptsGame(const char* threaded)
{
    const PlayedGame run = PlayThreeHundredFrames("AnimatorScriptsGame", threaded, {
        {"Chaos: started with 5 poles, the flag clip DemoFlagRaised\n", 1},
        {"Chaos: the first state message has an Animator True, of ", 1},
        {"Chaos: after 290 frames, poles 5, state messages True, events True, animators given back True, flags lost 1\n", 1},
        {"Chaos: graphs 29, inner clips destroyed 29, the graph's Animator plays True\n", 1},
        {"Chaos: swing applied True, swing events True, renderers lost 0\n", 1},
        {"Exception", 0},
        {"host: calling Quit", 1},
    });
    const std::string mode = std::string("threaded=") + threaded;
    // Refused inside the state behaviour, the clip event and the legacy sampling, every few frames.
    EXPECT_LE(10u, Count(run.output, "Destroying components immediately is not permitted")) << mode << "\n" << run.output;
    EXPECT_LE(5u, Count(run.output, "Destroying GameObjects immediately is not permitted")) << mode << "\n" << run.output;
}

TEST(PlayedGame, ScriptsInsideTheAnimationPassesPlayThreeHundredFramesOnTheDirectDevice)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("300 frames at 10 to 17 s a frame (about 1 s natively)");
    PlayAnimatorScriptsGame("0");
}

TEST(PlayedGame, ScriptsInsideTheAnimationPassesPlayThreeHundredFramesOnTheRenderThread)
{
    OSTRA_SKIP_WHEN_EMULATION_OUTLASTS_THE_LIMIT("300 frames at 10 to 17 s a frame (about 1 s natively)");
    PlayAnimatorScriptsGame("1");
}

// A script's "OnGUI" draws a button with its own grey style at the centre of the screen; with the
// remote's touch pad in cursor mode, the OK key held over it is mouse button 0: the TV queues a
// mouse down and a mouse up at the pointer, the GUI dispatches both, and the button reports one
// click, the hot control released. A script's exception from "OnGUI" is logged once; leaving the
// callback with ExitGUI is not; both scripts keep being called. A null content warns, a null style
// raises "GetRef". A window's function runs for the layout and the repaint. A click of the host's
// pointer focuses a text field, which the script's keys then edit.
TEST(PlayedGame, TheRemotesOKKeyInCursorModeClicksAnImmediateModeButton)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const PlayedGame run =
        TestSupport::PlayGame(tools, std::string(OSTRA_PLAYER_GAMES_DIR) + "/IMGUIGame/Assembly-CSharp.dll",
                              std::string("--centre-mouse-after-frames 20 --screenshot-after-frames 30 "
                                          "--hold-key-after-frames 40 354 5 --click-after-frames 55 290 512 ") +
                                  TestSupport::kHangGuard);
    TestSupport::ScreenshotPixels shot;
    const bool haveShot = shot.Read(run.storage + "/screenshot.png");
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: OnGUI saw Layout and Repaint\n")) << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: 'Press' clicked, hot control 0, event Used\n")) << run.output;
    // The second mouse down is the click on the text field, seen by the button's script first.
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: 1 click(s), 2 mouse down(s)\n")) << run.output;
    EXPECT_EQ(0u, Count(run.output, "OnGUI function detected")) << run.output;
    EXPECT_EQ(1u, Count(run.output, "InvalidOperationException: IMGUIGame: thrown from OnGUI")) << run.output;
    EXPECT_EQ(0u, Count(run.output, "ExitGUIException")) << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: OnGUI runs on after its exceptions\n")) << run.output;
    EXPECT_EQ(1u, Count(run.output, "GUIContent is null. Use GUIContent.none.")) << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: null style refused: GetRef\n")) << run.output;
    // Measuring with the built-in font: an empty content is one line plus the padding, word wrap lets a
    // text shrink to 32 pixels, and wrapped at 60 pixels the text takes several lines.
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: measured: line True, empty content one line True, text wider than the "
                                    "padding True, wrapped minimum True, maximum True, wrapped at 60 taller True\n"))
        << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: command Copy, pressure 0.5, copy buffer copied text\n")) << run.output;
    // The built-in skin comes from the built-in resources, and every callback starts with it.
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: skin 'GameSkin', button on 'button', found by name True, window style "
                                    "'window'\n"))
        << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: skin set back per callback True, set True, null gives the built-in one True\n"))
        << run.output;
    // Automatic layout: margins kept clear round each control, a fixed space between neighbours, a
    // flexible space taking a row's spare room, a stretching control spanning the screen; a repaint
    // asking for more controls than its layout recorded, and a call outside a GUI callback, are refused.
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: laid out A (x:2.00, y:2.00, width:100.00, height:20.00), B (x:116.00, "
                                    "y:2.00, width:60.00, height:20.00), R (x:248.00, y:26.00, width:50.00, height:20.00), "
                                    "row (x:0.00, y:24.00, width:300.00, height:24.00), below at (2, 50) across the screen "
                                    "True, height 20\n"))
        << run.output;
    EXPECT_EQ(1u, Count(run.output, "ArgumentException: Getting control 3's position in a group with only 3 controls when "
                                    "doing Repaint"))
        << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: InvalidOperationException: GUILayout can only be used inside OnGUI with useGUILayout "
                                    "on\n")) << run.output;
    // GUI style script fields are stored whole by JSON and copies, each read style told so.
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: stored styles: JSON True, views renewed True, copy True\n")) << run.output;
    // A script's window runs its function through the engine's managed side.
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: window 3 saw Layout and Repaint at (x:20.00, y:20.00, width:120.00, height:60.00)\n"))
        << run.output;
    // Automatic layout inside windows: a window of a fixed rectangle places its controls inside the
    // style's padding; a laid-out window takes the size of its controls.
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: window 3 laid out its label at (x:8.00, y:5.00, width:104.00, height:20.00)\n"))
        << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: layout window at (x:300.00, y:100.00, width:96.00, height:54.00), label (x:8.00, "
                                    "y:5.00, width:80.00, height:20.00), button (x:8.00, y:29.00, width:60.00, height:20.00)\n"))
        << run.output;
    // Text editing: the pointer's click puts the cursor at the end of the text; then typing, moves
    // by word and line, selection, copy, cut and paste through the engine's copy buffer within the
    // length limit of 14 (the first paste fits two of its five characters, a letter typed at the
    // limit is dropped), a Return a single-line field leaves unused; a text area focused by name
    // moves between its lines, replaces a selection and takes a Return.
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: text field focused by the pointer, cursor 11 of 11, selection False\n")) << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: text field 'whello world' cursor 12 select 12, copy buffer 'hello world!', "
                                    "6 changes, return unused True\n"))
        << run.output;
    EXPECT_EQ(1u, Count(run.output, "IMGUIGame: text area 'ab|Z|' cursor 5, focused 'area'\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
    ASSERT_TRUE(haveShot) << run.output;
    // The button's rectangle is its style's grey, up to its edges (the centre holds the pointer);
    // just outside it, the level shows.
    const int cx = shot.width / 2, cy = shot.height / 2;
    const int inside[][2] = {{-80, -24}, {-80, 0}, {-80, 23}, {-40, -24}, {-40, 23}, {79, -24}, {79, 23}};
    for (const auto& d : inside)
    {
        const uint8_t* p = shot.At(cx + d[0], cy + d[1]);
        EXPECT_TRUE(p[0] == 128 && p[1] == 128 && p[2] == 128)
            << "at (" << d[0] << ", " << d[1] << "): " << (int)p[0] << " " << (int)p[1] << " " << (int)p[2];
    }
    const int outside[][2] = {{-82, 0}, {81, -24}, {-40, -26}, {-40, 25}};
    for (const auto& d : outside)
    {
        const uint8_t* p = shot.At(cx + d[0], cy + d[1]);
        EXPECT_FALSE(p[0] == 128 && p[1] == 128 && p[2] == 128) << "at (" << d[0] << ", " << d[1] << ")";
    }
}

// The demo's crate under scripts of their own: the collision record from each side (the other side's
// body and collider, the contacts seen from the receiver), the ground kept when a handler asks to
// destroy it at once, the gate gone after destroying itself in its exit message, the crate at rest.
TEST(PlayedGame, PhysicsScriptsReceiveTheirCollisionsAndCannotDestroyAtOnceInsideThem)
{
    const PlayedGame run = PlayGame("PhysicsGame");
    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Physics: gate entered by 'Demo Crate', a BoxCollider\n", 1},
        {"Physics: gate left by 'Demo Crate'\n", 1},
        {"Physics: crate hit 'Demo Ground', body none, collider BoxCollider of 'Demo Ground', contacts ", 1},
        {", this collider True\n", 1},
        {"Physics: ground hit by 'Demo Crate', body Demo Crate, normal y -1.00\n", 1},
        {"Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. "
         "You must use Destroy instead.",
         1},
        {"Physics: ground still there True\n", 1},
        {"Physics: after 60 steps ground True, gate False, crate y 0.30\n", 1},
        {"Physics: quitting\n", 1},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}
