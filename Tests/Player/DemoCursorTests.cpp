// The demo's default cursor played as the TV plays the demo: after the splash the host centres the
// pointer, and the screenshot holds the cursor's arrow (18, 235, 124) just right of and below the
// middle of the 1280 x 720 screen, over whatever the scene drew there.
#include <gtest/gtest.h>

#include <png.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tests/Support/PlayedGame.h"

namespace
{
struct DecodedPng
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba; // rows top first
};

bool ReadPng(const std::string& path, DecodedPng& out)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = (int)image.width;
    out.height = (int)image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}
} // namespace

TEST(DemoCursor, TheDefaultCursorIsDrawnAtTheCentredPointer)
{
    char folder[] = "/tmp/ostra-demo-cursor-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string app = std::string(folder) + "/app";
    const std::string storage = std::string(folder) + "/storage";
    ASSERT_TRUE(TestSupport::WriteDemoFolder(OSTRA_DEMO_DATA_TOOL, OSTRA_ENGINE_DLL, app));
    ASSERT_EQ(0, system(("cp '" + std::string(OSTRA_ENGINE_DLL) + "' '" + app + "/resources/Data/Managed/' && mkdir -p '" +
                         storage + "'")
                            .c_str()));
    const std::string command = "env " + TestSupport::PlayedGameEnvironment(OSTRA_HOST_LOADER) + "'" + std::string(OSTRA_HOST_LOADER) +
                                "' --headless --centre-mouse-after-frames 30 --screenshot-after-frames 40 --quit-after-frames 50 " +
                                TestSupport::kHangGuard + " '" + app +
                                "' '" + storage + "' > /dev/null 2>&1";
    ASSERT_EQ(0, system(command.c_str()));
    DecodedPng shot;
    ASSERT_TRUE(ReadPng(storage + "/screenshot.png", shot));
    ASSERT_EQ(1280, shot.width);
    ASSERT_EQ(720, shot.height);
    auto isArrow = [&](int x, int y) {
        const unsigned char* p = &shot.rgba[((size_t)y * shot.width + x) * 4];
        return std::abs(p[0] - 18) <= 3 && std::abs(p[1] - 235) <= 3 && std::abs(p[2] - 124) <= 3;
    };
    // The arrow's tip is the hot spot (0, 0): it fills a triangle right of and below the pointer.
    int inside = 0;
    for (int y = 362; y < 380; ++y)
        for (int x = 641; x < 641 + (y - 362) && x < 655; ++x)
            inside += isArrow(x, y) ? 1 : 0;
    EXPECT_GT(inside, 100) << "the arrow below and right of (640, 360)";
    EXPECT_FALSE(isArrow(630, 350)) << "nothing of it above and left of the pointer";
    EXPECT_FALSE(isArrow(670, 362)) << "nor right of the arrow's slope";
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}

// The demo tool stores the cursor as a texture whose pixels live only in a resource file of the data
// folder: the managers' file holds the file's name and none of the arrow's texels, the resource
// file holds all of them.
TEST(DemoCursor, TheCursorIsStoredWithoutInlinePixels)
{
    char folder[] = "/tmp/ostra-demo-cursor-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string app = std::string(folder) + "/app";
    ASSERT_EQ(0, system(("'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + app + "' > /dev/null").c_str()));
    auto readFile = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string data = app + "/resources/Data";
    const std::vector<unsigned char> managers = readFile(data + "/globalgamemanagers");
    const std::vector<unsigned char> resource = readFile(data + "/globalgamemanagers.resS");
    ASSERT_FALSE(managers.empty());
    // One row of the arrow's widest part: twenty filled texels.
    std::vector<unsigned char> row;
    for (int i = 0; i < 20; ++i)
        row.insert(row.end(), {18, 235, 124, 255});
    auto holds = [&](const std::vector<unsigned char>& bytes, const std::vector<unsigned char>& what) {
        return std::search(bytes.begin(), bytes.end(), what.begin(), what.end()) != bytes.end();
    };
    EXPECT_FALSE(holds(managers, row)) << "no texel of the arrow inline";
    const std::string name = "globalgamemanagers.resS";
    EXPECT_TRUE(holds(managers, std::vector<unsigned char>(name.begin(), name.end()))) << "the resource file is named";
    ASSERT_EQ(64u + 32 * 32 * 4, resource.size());
    int filled = 0;
    for (size_t i = 64; i + 4 <= resource.size(); i += 4)
        filled += resource[i] == 18 && resource[i + 1] == 235 && resource[i + 2] == 124 && resource[i + 3] == 255;
    EXPECT_EQ(370, filled) << "the arrow's texels after the 64 bytes before them";
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}
