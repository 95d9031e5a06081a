// Shaders stored in a level, played as the TV plays a game: the host loader enters Game_Main on the
// demo's folder whose first level holds only shaders, each loaded, parsed against the built-in
// default shader, and reported as its stored form calls for.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "Tests/Support/PlayedGame.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"

namespace
{
using PlayedLevel = TestSupport::PlayedGame;
using TestSupport::CountOccurrences;

size_t Count(const std::string& text, const std::string& part)
{
    return CountOccurrences(text, part);
}

// Writes the demo's folder with `level` in place of its first level and plays it for two seconds.
PlayedLevel PlayLevel(TestSupport::SerializedFileWriter& level)
{
    PlayedLevel run;
    char folder[] = "/tmp/ostra-shader-level-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return run;
    const std::string root = folder;
    const std::string app = root + "/app";
    const std::string storage = root + "/storage";
    if (!TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, app) ||
        system(("mkdir -p '" + storage + "'").c_str()) != 0 || !level.WriteToFile(app + "/resources/Data/level0"))
    {
        run.output = "could not write the game folder";
        return run;
    }
    TestSupport::RunHost(OSTRA_HOST_LOADER, app, storage, std::string("--quit-after-frames 1 ") + TestSupport::kHangGuard, run);
    EXPECT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
    return run;
}

TestSupport::StoredShader StoredShader(const char* name, const std::string& source)
{
    TestSupport::StoredShader shader;
    shader.name = name;
    shader.script = core::string(source.c_str());
    shader.baked = false;
    return shader;
}
} // namespace

TEST(ShaderAssetPlayedGame, ShadersInALevelLoadAndThoseThatCannotRunEndOnTheDefaultShader)
{
    const std::string programs =
        "Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
        "Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n";
    const std::string greenProgram = TestSupport::MakeGlslProgramPiece(
        "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n",
        {{0, 0}});

    // Runs, and names a fallback nobody has: the lookup's warning shows it was parsed.
    TestSupport::StoredShader good =
        StoredShader("Test/Good", "Shader \"Test/Good\" { SubShader { Pass { " + programs + "} } Fallback \"Missing/Nowhere\" }");
    good.SetPrograms({greenProgram});
    // A text the parser rejects.
    TestSupport::StoredShader broken = StoredShader("Test/Broken", "Shader \"Test/Broken\" { SubShader { Pass { ZWrite Sideways } } }");
    // Its blob claims more bytes than it holds: it is dropped, and the programs are missing.
    TestSupport::StoredShader lying = StoredShader("Test/Lying", "Shader \"Test/Lying\" { SubShader { Pass { " + programs + "} } }");
    lying.SetPrograms({greenProgram});
    lying.decompressedSize += 64;

    TestSupport::SerializedFileWriter level(17, false, true);
    TestSupport::AddStoredShader(level, 1, good);
    TestSupport::AddStoredShader(level, 2, broken);
    TestSupport::AddStoredShader(level, 3, lying);
    const PlayedLevel run = PlayLevel(level);

    EXPECT_EQ(0, run.exitCode) << run.output;
    struct Line
    {
        const char* text;
        size_t count;
    };
    const Line lines[] = {
        {"Shader 'Test/Good': fallback shader 'Missing/Nowhere' not found", 1},
        {"Unsupported: 'Test/Good'", 0},
        {"WARNING: Shader Unsupported: 'Test/Broken' - Setting to default shader.\n", 1},
        {"Failed to find expected binary shader data in 'Test/Lying'.", 2},
        {"Unsupported: 'Hidden/InternalErrorShader'", 0},
        {"could not be loaded from the resource file", 0},
        {"Memory leak report: no allocation left\n", 1},
    };
    for (const Line& line : lines)
        EXPECT_EQ(line.count, Count(run.output, line.text)) << line.text << "\n" << run.output;
}
