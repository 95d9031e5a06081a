// Texture2D objects uploaded through the OpenGL ES device on llvmpipe (inline, or streamed by the
// upload manager), drawn or copied into a RenderTexture and read back from it with ReadPixels into
// another Texture2D.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/CopyTexture.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Support/SerializedFileWriter.h"
#include "Texture2DTestSupport.h"

namespace
{
const int kWidth = 256, kHeight = 4;

class Texture2DGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    Texture2DGLESTest() : HeadlessGLESTest(kWidth, kHeight) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        Object::StaticInitialize();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_RenderTexture();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        if (m_Target != nullptr)
        {
            RenderTexture::SetBackbufferActive();
            DestroySingleObject(m_Target);
        }
        RenderTextureMap::Cleanup();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }
    bool Start(GfxDeviceLevelGL level)
    {
        if (CreateFramedDevice(level) == nullptr)
            return false;
        SetGfxDevice(m_Device);
        RenderTextureMap::Initialize();
        return true;
    }
    Texture2D& NewTexture(int width, int height, TextureFormat format)
    {
        Texture2D* texture = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(texture);
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, format, Texture2D::kNoneInitFlags));
        return *texture;
    }
    // The kWidth x kHeight ARGB32 render texture the texels go to, created on the device.
    RenderTexture& Target()
    {
        if (m_Target == nullptr)
        {
            m_Target = static_cast<RenderTexture*>(
                Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
            m_Target->SetWidth(kWidth);
            m_Target->SetHeight(kHeight);
            m_Target->SetColorFormat(kRTFormatARGB32);
            m_Target->SetDepthFormat(kDepthFormatNone);
            m_Target->AwakeFromLoad(4);
            EXPECT_TRUE(m_Target->Create());
        }
        return *m_Target;
    }
    // Reads the render texture back into an ARGB32 texture of its size. The back buffer is cleared
    // to another colour first, so pixels read from anywhere else show.
    Texture2D& ReadBack()
    {
        RenderTexture::SetBackbufferActive();
        m_Device->Clear(1, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
        EXPECT_TRUE(RenderTexture::SetActive(&Target()));
        EXPECT_EQ(&Target(), RenderTexture::GetActive());
        Texture2D& back = NewTexture(kWidth, kHeight, kTexFormatARGB32Bit);
        back.ReadPixels(0, 0, 0, kWidth, kHeight, 0, 0, false, false);
        return back;
    }
    // Draws the texture over the render texture and reads that back.
    Texture2D& DrawAndReadBack(Texture2D& texture)
    {
        ApiGLES& api = m_Device->GetApi();
        const uint32_t program = realdraw::BuildQuadProgram(api, true);
        EXPECT_NE(0u, program);
        EXPECT_TRUE(RenderTexture::SetActive(&Target()));
        texture.SetFilterMode(kTexFilterNearest);
        texture.SetWrapMode(kTexWrapClamp);
        const GfxTextureParam param = {0, 0, texture.GetTextureID()};
        m_Device->SetTextures(kShaderFragment, 1, &param);
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        return ReadBack();
    }

    // Takes the texture's name away as a lost context does, runs the device's reload and expects the
    // texture to draw texels afterwards.
    void ExpectDrawsAfterALostContext(Texture2D& texture, const std::vector<ColorRGBA32>& texels)
    {
        const GLESTexture* record = gles::QueryNativeTexture(texture.GetTextureID());
        ASSERT_NE(nullptr, record);
        const GLuint lost = record->name;
        ASSERT_NE(0u, lost);
        m_Device->GetApi().glDeleteTextures(1, &lost);
        m_Device->ReloadResources();
        ExpectDrawsRow(texture, texels);
    }
    // A quad drawn with the texture shows texels (one row, repeated on every line).
    void ExpectDrawsRow(Texture2D& texture, const std::vector<ColorRGBA32>& texels)
    {
        Texture2D& back = DrawAndReadBack(texture);
        std::vector<ColorRGBA32> read(kWidth * kHeight);
        ASSERT_TRUE(back.GetPixels32(0, read.data(), (int)read.size()));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(texels[x], read[(size_t)y * kWidth + x]) << x << "," << y;
        EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
    }

    std::vector<Texture2D*> m_Textures;
    RenderTexture* m_Target = nullptr;
};

// The same with a data folder as the current directory, the read thread and the upload manager.
class StreamedTexture2DGLESTest : public Texture2DGLESTest
{
protected:
    void SetUp() override
    {
        Texture2DGLESTest::SetUp();
        m_Folder.Start(true);
    }
    void TearDown() override
    {
        m_Folder.Stop();
        Texture2DGLESTest::TearDown();
    }

    texturetest::StreamingDataFolder m_Folder;
};

TEST_F(Texture2DGLESTest, AnInlineRampDrawnAndReadBackGivesItsTexels)
{
    ASSERT_TRUE(Start(realgles::PixelTestLevel()));
    Texture2D& ramp = NewTexture(kWidth, 1, kTexFormatRGBA32Bit);
    std::vector<ColorRGBA32> texels;
    for (int i = 0; i < kWidth; ++i)
        texels.push_back(ColorRGBA32((uint8_t)i, (uint8_t)i, (uint8_t)i, (uint8_t)i));
    ramp.SetPixels32(0, texels.data(), kWidth);
    ramp.Apply(false, false);

    ExpectDrawsRow(ramp, texels);
}

// A lost context takes every texture name with it; the device's reload puts each texture up again
// and a quad drawn with it afterwards still shows its texels. A texture made not readable keeps its
// pixels only for that (scripts still cannot read them): no file could give them again.
TEST_F(Texture2DGLESTest, AfterALostContextTheTexturesGoUpAgainAndStillDraw)
{
    ASSERT_TRUE(Start(realgles::PixelTestLevel()));
    for (const bool readable : {true, false})
    {
        Texture2D& ramp = NewTexture(kWidth, 1, kTexFormatRGBA32Bit);
        std::vector<ColorRGBA32> texels;
        for (int i = 0; i < kWidth; ++i)
            texels.push_back(ColorRGBA32((uint8_t)i, (uint8_t)(255 - i), readable ? 80 : 160, 255));
        ramp.SetPixels32(0, texels.data(), kWidth);
        ramp.Apply(false, !readable);
        if (!readable)
        {
            std::vector<ColorRGBA32> none(kWidth);
            EXPECT_FALSE(ramp.GetPixels32(0, none.data(), kWidth));
            EXPECT_FALSE(ramp.CanReuploadDataToGfxDevice());
        }
        SCOPED_TRACE(readable ? "readable" : "not readable");
        ExpectDrawsAfterALostContext(ramp, texels);
    }
}

// A stored texture released by Apply(..., true) keeps nothing aside: after a lost context its file
// gives the pixels again, and it stays as the script left it (no pixels, not readable).
TEST_F(Texture2DGLESTest, AStoredTextureReleasedByApplyIsReadAgainFromItsFileAfterALostContext)
{
    ASSERT_TRUE(Start(realgles::PixelTestLevel()));
    char folder[] = "/tmp/storedtextureXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/sharedassets0.assets";
    std::vector<ColorRGBA32> texels;
    for (int i = 0; i < kWidth; ++i)
        texels.push_back(ColorRGBA32((uint8_t)(255 - i), 40, (uint8_t)i, 255));
    {
        Texture2D& source = NewTexture(kWidth, 1, kTexFormatRGBA32Bit);
        source.SetPixels32(0, texels.data(), kWidth);
        TestSupport::SerializedFileWriter writer;
        writer.AddObject(1, source);
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    InitPathNamePersistentManager();
    ThreadedObjectLoader* loader = new ThreadedObjectLoader(GetPersistentManager());
    Texture2D* stored = dynamic_cast<Texture2D*>(
        ReadObjectFromPersistentManager(GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(nullptr, stored);
    m_Textures.push_back(stored);
    ASSERT_TRUE(stored->IsReadable());
    stored->Apply(false, true);
    EXPECT_EQ(nullptr, stored->GetSharedTextureData());

    ExpectDrawsAfterALostContext(*stored, texels);
    std::vector<ColorRGBA32> none(kWidth);
    EXPECT_FALSE(stored->GetPixels32(0, none.data(), kWidth));
    EXPECT_FALSE(stored->IsReadable());
    EXPECT_EQ(nullptr, stored->GetSharedTextureData()) << "the re-read pixels go once they are up";

    // Before the persistent manager goes.
    m_Textures.erase(std::find(m_Textures.begin(), m_Textures.end(), stored));
    DestroySingleObject(stored);
    delete loader;
    CleanupPersistentManager();
    EXPECT_EQ(0, system((std::string("rm -rf '") + folder + "'").c_str()));
}

TEST_F(Texture2DGLESTest, AScaledCopyOnARestrictedDeviceStillShowsTheImage)
{
    ASSERT_TRUE(Start(realgles::PixelTestLevel()));
    // Two halves of a non-power-of-two texture with mip maps: a device without full support gets a
    // scaled power-of-two copy, which still shows the left half red and the right half blue.
    const int savedNpot = GetGraphicsCaps().npotSupport;
    GetGraphicsCaps().npotSupport = 1;
    Texture2D* texture = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    m_Textures.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(100, 10, kTexFormatRGBA32Bit, Texture2D::kMipmapMask));
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x)
            texels.push_back(x < 50 ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 0, 255, 255));
    texture->SetPixels32(0, texels.data(), 1000);
    texture->Apply(true, false);
    EXPECT_EQ(128, texture->GetGPUWidth());
    Texture2D& back = DrawAndReadBack(*texture);
    GetGraphicsCaps().npotSupport = savedNpot;
    std::vector<ColorRGBA32> read(kWidth * kHeight);
    ASSERT_TRUE(back.GetPixels32(0, read.data(), (int)read.size()));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), read[kWidth + 20]);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), read[kWidth + 230]);
}

TEST_F(StreamedTexture2DGLESTest, AStreamedRampUploadedByTheManagerGivesItsTexels)
{
    ASSERT_TRUE(Start(realgles::PixelTestLevel()));
    // The resource file: 12 bytes of something else, then a kWidth x 1 RGBA32 ramp.
    std::vector<uint8_t> file(12, 0x5A);
    std::vector<ColorRGBA32> texels;
    for (int i = 0; i < kWidth; ++i)
    {
        const uint8_t v = (uint8_t)i;
        texels.push_back(ColorRGBA32(v, (uint8_t)(255 - v), v, 255));
        file.insert(file.end(), {v, (uint8_t)(255 - v), v, 255});
    }
    m_Folder.WriteFile("ramp.resS", file);

    texturetest::StoredTexture2D stored;
    stored.width = kWidth;
    stored.height = 1;
    stored.completeImageSize = kWidth * 4;
    stored.readable = false;
    stored.pixels.clear();
    stored.stream.path = "ramp.resS";
    stored.stream.offset = 12;
    stored.stream.size = kWidth * 4;
    Texture2D* ramp = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(ramp);
    m_Textures.push_back(ramp);
    texturetest::ReadStored(texturetest::kStreamed, stored, *ramp);
    ramp->AwakeFromLoadThreaded();
    ASSERT_TRUE(LoadingServices::HasFence(ramp->GetAsyncFence())) << "queued with the manager";
    ramp->AwakeFromLoad(0);
    EXPECT_TRUE(GetAsyncUploadManager().HasCompleted(ramp->GetAsyncFence()));

    ExpectDrawsRow(*ramp, texels);
}
// A whole copy from a Texture2D into a render texture of its size: the GPU copy (a device with the
// copy-image entry point, ES 3 on Mesa) reads back as the ramp.
TEST_F(Texture2DGLESTest, AnInlineRampCopiedIntoARenderTextureGivesItsTexels)
{
    ASSERT_TRUE(Start(kGfxLevelES3));
    ASSERT_NE(0, GetGraphicsCaps().copyTextureSupport) << "Mesa's ES 3 context copies images";
    Texture2D& ramp = NewTexture(kWidth, kHeight, kTexFormatRGBA32Bit);
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            texels.push_back(ColorRGBA32((uint8_t)x, (uint8_t)(255 - x), (uint8_t)(y * 60), 255));
    ramp.SetPixels32(0, texels.data(), (int)texels.size());
    ramp.Apply(false, false);
    RenderTexture& target = Target();
    {
        // Cleared first, so a copy that does nothing shows.
        ASSERT_TRUE(RenderTexture::SetActive(&target));
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    }
    ASSERT_TRUE(CopyTexture(&ramp, &target));

    Texture2D& back = ReadBack();
    std::vector<ColorRGBA32> read(kWidth * kHeight);
    ASSERT_TRUE(back.GetPixels32(0, read.data(), (int)read.size()));
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(texels[i], read[i]) << i % kWidth << "," << i / kWidth;
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}
} // namespace
