// The demo's baked navigation played as the TV plays the demo: level0's NavMeshSettings hands
// sharedassets0's "Demo NavMesh" to the navigation manager as the scene loads, and the DemoNavMesh
// script's first frame samples the floor and walks from it into the strip beside it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "Tests/Support/PlayedGame.h"

TEST(PlayedNavigation, TheDemoScriptSamplesAndWalksTheScenesBakedMesh)
{
    char folder[] = "/tmp/ostra-demo-navigation-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string app = std::string(folder) + "/app";
    const std::string storage = std::string(folder) + "/storage";
    ASSERT_TRUE(TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, app));
    ASSERT_EQ(0, system(("cp '" + std::string(OSTRA_ENGINE_DLL) + "' '" + app + "/resources/Data/Managed/' && mkdir -p '" +
                         storage + "'")
                            .c_str()));
    TestSupport::PlayedGame run;
    TestSupport::RunHost(OSTRA_HOST_LOADER, app, storage, std::string("--quit-after-frames 10 ") + TestSupport::kHangGuard,
                         run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "DemoNavMesh: SamplePosition True at (-7.00, 0.00, 2.00), distance 0.50\n",
        "DemoNavMesh: path status 0, corners (-7.50, 0.00, 2.80) (-6.00, 0.00, 1.20) (-5.30, 0.00, 0.80)\n",
        "Memory leak report: no allocation left\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Could not produce class with ID 196.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Could not produce class with ID 126.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Could not produce class with ID 238.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("NavMesh failed")) << run.output;
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}
