/*
 * Tests textures whose pixels live in a separate resource file and are named by path, offset and
 * size. The fixture lays out real files in a temporary data folder, and LoadStreamed reads a
 * stored texture that points at them and wakes it. The checks look at the recorded uploads and the
 * log to see whether pixels arrived, the path was refused or the read failed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Texture2DTestSupport.h"

using namespace texturetest;

namespace
{
// A data folder as the current directory, holding a resource file of 16 padding bytes followed by
// the 8x8 RGBA32 pixels of a streamed texture.
class Texture2DStreamTest : public TextureTest
{
protected:
    // The base fixture starts first and the folder second, since the files are written into it;
    // TearDown goes the other way. The padding byte 0xEE differs from the first pixel byte, 0xFF,
    // so a read that ignored the offset would be noticed.
    void SetUp() override
    {
        TextureTest::SetUp();
        m_Folder.Start(false);
        m_Root = m_Folder.Root();
        for (int i = 0; i < 256; ++i)
            m_Pixels.push_back((uint8_t)(255 - i));
        std::vector<uint8_t> file(16, 0xEE);
        file.insert(file.end(), m_Pixels.begin(), m_Pixels.end());
        m_Folder.WriteFile("tex.resS", file);
        mkdir((m_Root + "/sub").c_str(), 0755);
        m_Folder.WriteFile("sub/tex.resS", file);
    }
    void TearDown() override
    {
        m_Folder.Stop();
        TextureTest::TearDown();
    }
    // A non-readable 8x8 texture stored without pixels, naming path at offset 16.
    Texture2D& LoadStreamed(const std::string& path, uint32_t offset = 16, uint32_t size = 256)
    {
        StoredTexture2D stored;
        stored.width = stored.height = 8;
        stored.completeImageSize = 256;
        stored.readable = false;
        // With no bytes in the object itself, pixels can come from the resource file alone.
        stored.pixels.clear();
        stored.stream.path = path.c_str();
        stored.stream.offset = offset;
        stored.stream.size = size;
        Texture2D& texture = NewTexture();
        ReadStored(kStreamed, stored, texture);
        // The threaded half of waking has to run before the main half, as in a normal load.
        texture.AwakeFromLoadThreaded();
        texture.AwakeFromLoad(0);
        return texture;
    }

    StreamingDataFolder m_Folder;
    std::string m_Root;
    std::vector<uint8_t> m_Pixels;
};

TEST(StreamedDataPath, OnlyPathsInsideTheDataFolderOrAnArchivePass)
{
    // A path fails when one of its components is exactly "..", with either slash as separator, so
    // "sub/..x/tex.resS" passes. Rooted paths, "~" and prefixes such as "C:" or "mem:" fail too,
    // while "archive:/" is accepted if no ".." follows.
    const struct
    {
        const char* path;
        bool accepted;
    } kCases[] = {
        {"tex.resS", true},
        {"sub/tex.resS", true},
        {"sub/..x/tex.resS", true},
        {"archive:/CAB-1/CAB-1.resS", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"~/secret", false},
        {"../outside.resS", false},
        {"sub/../../outside.resS", false},
        {"sub\\..\\..\\outside.resS", false},
        {"..", false},
        {"archive:/../etc/passwd", false},
        {"archive:/CAB-1/../../x", false},
        {"C:/Windows/win.ini", false},
        {"mem:/other", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.accepted, IsAcceptableStreamedDataPath(c.path)) << c.path;
}

TEST_F(Texture2DStreamTest, RelativeAndArchivePathsStreamTheirPixels)
{
    AssetBundleFileSystem archives(kAssetBundleRootPath);
    // Maps the virtual path to the real file on disk, so all three paths lead to the same pixels.
    archives.AddPath("archive:/CAB-1/CAB-1.resS", (m_Root + "/tex.resS").c_str());
    for (const char* path : {"tex.resS", "sub/tex.resS", "archive:/CAB-1/CAB-1.resS"})
    {
        m_Device->uploads.clear();
        LogCapture log;
        Texture2D& texture = LoadStreamed(path);
        EXPECT_EQ(0u, log.Size()) << path;
        ASSERT_EQ(1u, m_Device->uploads.size()) << path;
        EXPECT_EQ(8, m_Device->uploads[0].width);
        EXPECT_EQ(m_Pixels, m_Device->uploads[0].bytes) << path;
        // A streamed texture keeps no CPU copy.
        EXPECT_EQ(nullptr, texture.GetSharedTextureData());
        // The texture stays registered under its ID although its CPU pixels are gone.
        EXPECT_EQ(&texture, Texture::FindTextureByID(texture.GetTextureID()));
    }
}

TEST_F(Texture2DStreamTest, PathsOutsideTheDataFolderAreRefused)
{
    // The files exist: only the path rule stops them.
    const std::string absolute = m_Root + "/tex.resS";
    // substr(5) cuts "/tmp/" from the root, so the second path leaves the folder and comes
    // straight back in. The third never leaves it, yet is refused for its ".." component.
    for (const std::string& path : {absolute, std::string("../") + m_Root.substr(5) + "/tex.resS",
                                    std::string("sub/../tex.resS")})
    {
        m_Device->uploads.clear();
        LogCapture log;
        Texture2D& texture = LoadStreamed(path);
        EXPECT_EQ(1u, log.Count("refuses to stream its pixels")) << path;
        EXPECT_TRUE(m_Device->uploads.empty()) << path;
        EXPECT_EQ(nullptr, texture.GetSharedTextureData());
    }
}

TEST_F(Texture2DStreamTest, MissingOrShortDataFailsWithoutPixels)
{
    // The file has 16 + 256 = 272 bytes and the 8x8 RGBA32 image needs 256. From offset 100 only
    // 172 bytes remain, and a stored size of 255 is one byte too few.
    const struct
    {
        const char* what;
        const char* path;
        uint32_t offset;
        uint32_t size;
    } kCases[] = {
        {"offset past the end", "tex.resS", 4096, 256},
        {"file shorter than the chain", "tex.resS", 100, 256},
        {"no such file", "none.resS", 16, 256},
        {"stored size below the chain", "tex.resS", 16, 255},
    };
    for (const auto& c : kCases)
    {
        m_Device->uploads.clear();
        LogCapture log;
        Texture2D& texture = LoadStreamed(c.path, c.offset, c.size);
        EXPECT_EQ(1u, log.Count(std::string("async texture load: failed to load T from ") + c.path)) << c.what;
        EXPECT_TRUE(m_Device->uploads.empty()) << c.what;
        EXPECT_EQ(nullptr, texture.GetSharedTextureData()) << c.what;
    }
}
} // namespace
