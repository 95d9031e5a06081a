// The demo folder the played games copy instead of running the demo data tool for each: it must be
// the folder the tool writes for the same settings, and another setting must not get it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "Tests/Support/PlayedGame.h"

TEST(DemoFolderCopy, EachSettingGetsTheFolderTheToolWritesForIt)
{
    char folder[] = "/tmp/ostra-demo-copy-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string root = folder;
    struct Case
    {
        const char* shadows; // OSTRA_DEMO_SHADOWS, or nullptr for unset
        const char* name;
    };
    const Case cases[] = {{nullptr, "default"}, {"0", "shadows-off"}, {nullptr, "default-again"}};
    for (const Case& c : cases)
    {
        if (c.shadows != nullptr)
            setenv("OSTRA_DEMO_SHADOWS", c.shadows, 1);
        const std::string copied = root + "/" + c.name + "-copied";
        const std::string direct = root + "/" + c.name + "-direct";
        const bool written = TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, copied);
        const int tool = system(("'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + direct + "' > /dev/null").c_str());
        unsetenv("OSTRA_DEMO_SHADOWS");
        ASSERT_TRUE(written) << c.name;
        ASSERT_EQ(0, tool) << c.name;
        EXPECT_EQ(0, system(("diff -r '" + direct + "' '" + copied + "' > /dev/null").c_str())) << c.name;
    }
    // The two settings write different folders: a mix-up of the copies would show above.
    EXPECT_NE(0, system(("diff -r '" + root + "/default-direct' '" + root + "/shadows-off-direct' > /dev/null").c_str()));
    EXPECT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
}
