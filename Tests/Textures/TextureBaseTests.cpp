/*
 * Checks the sampler settings, identifiers and lifetime that textures share, mostly by reading the
 * SetTextureParams lines logged by the recording device. A test typically builds a texture, clears
 * the log, changes a setting and then counts or parses the lines that follow. The anisotropy mode
 * and limits are global, so a test depends on their starting values and on what an earlier test
 * left in them. The last two tests create their textures directly because they destroy them
 * themselves.
 */
#include <gtest/gtest.h>

#include "Texture2DTestSupport.h"

using namespace texturetest;

namespace
{
class TextureBaseTest : public TextureTest
{
protected:
    // The anisotropy of the texture's last SetTextureParams.
    int LastAniso()
    {
        const std::vector<std::string> calls = Calls("SetTextureParams");
        // No call was logged. The value -1 differs from every expected anisotropy, so the
        // comparison fails instead of reading an empty list.
        if (calls.empty())
            return -1;
        const size_t at = calls.back().find("aniso=");
        // Skips the 6 characters of "aniso="; atoi then stops at the first character that is not a
        // digit.
        return atoi(calls.back().c_str() + at + 6);
    }
};

TEST_F(TextureBaseTest, AnisotropyPassedToTheDeviceFollowsFilterLevelAndMode)
{
    // With mode Enable, levels 0 and 8 give 1 and 8, and 40 is capped at 16. ForceEnable lifts
    // level 1 to 9 and caps 20 at 16. Nearest filtering gives 1 even when forced, as does Disable.
    const struct
    {
        int filter;
        int aniso;
        Texture::AnisotropicFiltering mode;
        int expected;
    } kCases[] = {
        {kTexFilterNearest, 8, Texture::kAnisoEnable, 1},
        {kTexFilterBilinear, 0, Texture::kAnisoEnable, 1},
        {kTexFilterBilinear, 8, Texture::kAnisoEnable, 8},
        {kTexFilterTrilinear, 40, Texture::kAnisoEnable, 16},
        {kTexFilterBilinear, 1, Texture::kAnisoForceEnable, 9},
        {kTexFilterBilinear, 20, Texture::kAnisoForceEnable, 16},
        {kTexFilterNearest, 20, Texture::kAnisoForceEnable, 1},
        {kTexFilterTrilinear, 8, Texture::kAnisoDisable, 1},
    };
    Texture2D& texture = NewFilled(8, 8, kTexFormatRGBA32Bit, false);
    for (const auto& c : kCases)
    {
        Texture::SetAnisoLimit(c.mode);
        // Written straight into the settings, past the setters, so the device hears of it only
        // through ApplySettings.
        texture.GetSettings().m_FilterMode = c.filter;
        texture.GetSettings().m_Aniso = c.aniso;
        // Cleared after the mode change, since SetAnisoLimit may itself reapply the settings of
        // loaded textures.
        m_Device->ClearLog();
        texture.ApplySettings();
        EXPECT_EQ(c.expected, LastAniso()) << "filter " << c.filter << " aniso " << c.aniso << " mode " << c.mode;
    }
}

TEST_F(TextureBaseTest, ModeAndLimitChangesReapplyEveryLoadedTextureOnce)
{
    NewFilled(8, 8, kTexFormatRGBA32Bit, false);
    NewFilled(4, 4, kTexFormatRGBA32Bit, false);
    // Drops the calls made while the two textures were created, so each count of 2 below means one
    // call per texture.
    m_Device->ClearLog();
    Texture::SetAnisoLimit(Texture::kAnisoEnable); // unchanged
    Texture::SetGlobalAnisoLimits(-1, -1);         // the defaults already
    EXPECT_TRUE(Calls("SetTextureParams").empty());
    Texture::SetAnisoLimit(Texture::kAnisoForceEnable);
    EXPECT_EQ(2u, Calls("SetTextureParams").size());
    m_Device->ClearLog();
    Texture::SetGlobalAnisoLimits(4, 8);
    EXPECT_EQ(2u, Calls("SetTextureParams").size());
    int minAniso = 0, maxAniso = 0;
    TextureSettings::GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(4, minAniso);
    EXPECT_EQ(8, maxAniso);
}

TEST_F(TextureBaseTest, SettersApplyOnlyChangedValues)
{
    Texture2D& texture = NewFilled(8, 8, kTexFormatRGBA32Bit, false);
    m_Device->ClearLog();
    // Only this first call changes a value. The others repeat it or pass what a new texture
    // already has: repeat wrapping, level 1 and bias 0.
    texture.SetFilterMode(kTexFilterTrilinear);
    texture.SetFilterMode(kTexFilterTrilinear);
    texture.SetWrapMode(kTexWrapRepeat);
    texture.SetAnisoLevel(1);
    texture.SetMipMapBias(0.0f);
    EXPECT_EQ(1u, Calls("SetTextureParams").size());
    // Stored as given; only the consistency check clamps.
    texture.SetWrapMode(7);
    EXPECT_EQ(7, texture.GetWrapMode());
    texture.CheckConsistency();
    EXPECT_EQ(1, texture.GetWrapMode());
}

TEST_F(TextureBaseTest, NonPowerOfTwoSizesClampOnlyWithoutFullSupport)
{
    // Side 100 is not a power of two and 64 is. Wrap 1 is expected for side 100 at support levels
    // 0 and 1, while level 2 or side 64 keeps the texture's own wrap of 0.
    const struct
    {
        int npot;
        int side;
        int wrap;
    } kCases[] = {{1, 100, 1}, {0, 100, 1}, {2, 100, 0}, {1, 64, 0}};
    for (const auto& c : kCases)
    {
        GetGraphicsCaps().npotSupport = c.npot;
        Texture2D& texture = NewFilled(c.side, c.side, kTexFormatRGBA32Bit, false);
        m_Device->ClearLog();
        texture.ApplySettings();
        const std::vector<std::string> calls = Calls("SetTextureParams");
        ASSERT_FALSE(calls.empty());
        EXPECT_NE(std::string::npos, calls[0].find("wrap=" + std::to_string(c.wrap))) << calls[0];
    }
}

TEST_F(TextureBaseTest, AnisoLimitsOutsideTheRangeAreReportedAndKept)
{
    LogCapture log;
    TextureSettings::SetAnisoLimits(0, 17);
    EXPECT_EQ(1u, log.Count("gUserMinAniso < 1"));
    EXPECT_EQ(1u, log.Count("gUserMaxAniso > 16"));
    int minAniso = 0, maxAniso = 0;
    TextureSettings::GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(0, minAniso);
    EXPECT_EQ(17, maxAniso);
    // The limits are static and outlive the test, so the valid range is put back for the tests
    // that follow.
    TextureSettings::SetAnisoLimits(1, 16);
}

TEST_F(TextureBaseTest, ReleaseOfTheLastRetainDestroysTheTexture)
{
    Texture2D* texture = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
    // IDToPointer finds objects by instance ID, so the ID is needed for the checks, and it is
    // copied because the texture is gone after the second Release.
    Object::AllocateAndAssignInstanceID(texture);
    const int id = texture->GetInstanceID();
    texture->Retain();
    texture->Retain();
    texture->Release();
    EXPECT_EQ(texture, Object::IDToPointer(id));
    texture->Release();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

TEST_F(TextureBaseTest, CleanupFreesBothIdentifiersAndTheirMapEntries)
{
    // Support level 1 with a 100x100 mipmapped texture is the combination for which the texture
    // gets a separate unscaled identifier.
    GetGraphicsCaps().npotSupport = 1;
    Texture2D* texture = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    ASSERT_TRUE(texture->InitTexture(100, 100, kTexFormatRGBA32Bit, Texture2D::kMipmapMask));
    texture->Apply(false, false);
    // Both identifiers are saved first, because the texture cannot be asked once it is destroyed.
    const TextureID main = texture->GetTextureID();
    const TextureID unscaled = texture->GetUnscaledTextureID();
    ASSERT_NE(main, unscaled);
    ASSERT_EQ(texture, Texture::FindTextureByID(unscaled));
    DestroySingleObject(texture);
    EXPECT_EQ(nullptr, Texture::FindTextureByID(main));
    EXPECT_EQ(nullptr, Texture::FindTextureByID(unscaled));
    EXPECT_EQ(2u, Calls("DeleteTexture").size());
}
} // namespace
