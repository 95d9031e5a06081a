// Where dynamic fonts find their FreeType faces: embedded files, the device's font folders (set to
// fixture folders of Debian's DejaVu files) and the fallback families.
#include "FontTestSupport.h"

#include "Support/ObjectStreams.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace fonttest
{
using TextRendering::FontRef;

TEST_F(FontTest, FontFoldersListTheirOwnFontFilesOnly)
{
    std::string folder = NewFolder();
    CopyFile(std::string(kDejaVuFolder) + "/DejaVuSans.ttf", folder + "/X.TTF");
    CopyFile(std::string(kDejaVuFolder) + "/DejaVuSans.ttf", folder + "/notes.txt");
    mkdir((folder + "/sub").c_str(), 0700);
    CopyFile(std::string(kDejaVuFolder) + "/DejaVuSans-Bold.ttf", folder + "/sub/Inner.ttf");
    std::vector<std::string> folders = {folder, folder + "/missing"};
    TextRendering::SetFontFolders(&folders);
    std::vector<std::string> paths;
    TextRendering::GetFontPaths(paths);
    ASSERT_EQ(1u, paths.size());
    EXPECT_EQ(folder + "/X.TTF", paths[0]);

    std::vector<core::string> names;
    Font::GetOSFontNames(names);
    ASSERT_EQ(1u, names.size());
    EXPECT_STREQ("DejaVu Sans", names[0].c_str());
}

TEST_F(FontTest, CanonicalStyleNameWinsAmongFacesOfOneKey)
{
    // Both files claim "DejaVu Sans" bold; only one calls its style "Bold".
    const std::string bold = std::string(kDejaVuFolder) + "/DejaVuSans-Bold.ttf";
    const std::string condensed = std::string(kDejaVuFolder) + "/DejaVuSansCondensed-Bold.ttf";
    struct Case
    {
        std::string first, second;
        const char* winner;
    } cases[] = {{condensed, bold, "b.ttf"}, {bold, condensed, "a.ttf"}};
    for (const Case& c : cases)
    {
        std::string folder = NewFolder();
        CopyFile(c.first, folder + "/a.ttf");
        CopyFile(c.second, folder + "/b.ttf");
        std::vector<std::string> folders = {folder};
        TextRendering::SetFontFolders(&folders);
        const auto& cache = TextRendering::GetOSFontCache();
        auto found = cache.find(FontRef{"DejaVu Sans", TextRendering::kStyleBold});
        ASSERT_NE(cache.end(), found);
        EXPECT_EQ(folder + "/" + c.winner, found->second.path);
    }
}

TEST_F(FontTest, BoldOnlyEmbeddedFaceAnswersForRegularToo)
{
    Font& font = NewDynamicFont("DejaVuSans-Bold.ttf", 16);
    auto& faces = font.GetDynamicData().Faces();
    EXPECT_EQ(1u, faces.count(FontRef{"DejaVu Sans", 1}));
    EXPECT_EQ(1u, faces.count(FontRef{"DejaVu Sans", 0}));
    // The face's family goes before the stored names.
    ASSERT_EQ(2u, font.m_FontNames.size());
    EXPECT_STREQ("DejaVu Sans", font.m_FontNames[0].c_str());
    // Metrics came from the face at the font's size.
    EXPECT_GT(font.m_Ascent, 10.0f);
    EXPECT_GT(font.m_LineSpacing, font.m_Ascent);
    EXPECT_NE(nullptr, font.GetDynamicData().GetFaceForCharacter(font.m_FontNames, font.m_FallbackFonts, 0, 'A'));
}

TEST_F(FontTest, BadEmbeddedBytesStillFindSystemFonts)
{
    std::string folder = NewFolder();
    CopyFile(std::string(kDejaVuFolder) + "/DejaVuSans.ttf", folder + "/Sans.ttf");
    std::vector<std::string> folders = {folder};
    TextRendering::SetFontFolders(&folders);
    LogCapture log;
    Font& font = New<Font>();
    font.m_ConvertCase = TextRendering::kDynamicFont;
    font.m_FontSize = 12;
    font.m_FontData = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    font.m_Texture = PPtr<Texture>(&New<Texture2D>());
    font.AwakeFromLoad(0);
    EXPECT_EQ(1u, log.Count("Failed to load font from memory"));
    EXPECT_EQ(1u, log.Count("Font does not contain font names!"));
    ASSERT_EQ(1u, font.m_FontNames.size());
    EXPECT_STREQ("Arial", font.m_FontNames[0].c_str());
    // "Arial" is not installed; the fallback list is tried, and with no platform family there
    // nothing matches "DejaVu Sans" either: the glyph is then made without pixels.
    EXPECT_EQ(nullptr, font.GetDynamicData().GetFaceForCharacter(font.m_FontNames, font.m_FallbackFonts, 0, 'A'));
    TextRendering::SetPlatformFallbackFamilies({"DejaVu Sans"});
    EXPECT_NE(nullptr, font.GetDynamicData().GetFaceForCharacter(font.m_FontNames, font.m_FallbackFonts, 0, 'A'));
    TextRendering::SetPlatformFallbackFamilies({});
}

TEST_F(FontTest, StyledNamesFallToTheirFamily)
{
    std::string folder = NewFolder();
    CopyFile(std::string(kDejaVuFolder) + "/DejaVuSans.ttf", folder + "/Sans.ttf");
    std::vector<std::string> folders = {folder};
    TextRendering::SetFontFolders(&folders);
    Font& font = New<Font>();
    font.m_ConvertCase = TextRendering::kDynamicFont;
    TextRendering::DynamicFontData& data = font.GetDynamicData();
    // "DejaVu Sans Bold" is no face's name: the family alone with style 1, then its regular face.
    FT_Face face = data.GetFaceForCharacter({"DejaVu Sans Bold"}, {}, 0, 'A');
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(0, TextRendering::GetFaceStyleBits(face));
    EXPECT_EQ(1u, data.Faces().count(FontRef{"DejaVu Sans", 0}));
    // A family without the character gives none.
    EXPECT_EQ(nullptr, data.GetFaceForCharacter({"DejaVu Sans"}, {}, 0, 0x10FFFD));
}

TEST_F(FontTest, FontNamesChangeOnlyOnDynamicFonts)
{
    LogCapture log;
    Font& baked = New<Font>();
    baked.SetFontNames({"Other"});
    EXPECT_EQ(1u, log.Count("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(baked.m_FontNames.empty());

    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    std::vector<uint16_t> text = Utf16("AB");
    ASSERT_TRUE(font.CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, nullptr));
    ASSERT_FALSE(font.m_CharacterCache.empty());
    font.SetFontNames(font.m_FontNames);
    EXPECT_FALSE(font.m_CharacterCache.empty()) << "the same names keep the glyphs";
    font.SetFontNames({"DejaVu Sans", "Another"});
    EXPECT_TRUE(font.m_CharacterCache.empty()) << "new names reset the texture";
}
} // namespace fonttest

namespace fonttest
{
// Reading a font again replaces its embedded bytes: the faces opened over the old bytes are closed
// first, and the next wake opens the new ones.
TEST_F(FontTest, RereadingAFontReopensItsEmbeddedFace)
{
    Font& font = NewDynamicFont("DejaVuSans-Bold.ttf", 16);
    ASSERT_TRUE(font.GetDynamicData().HasFaces());
    Font& other = New<Font>();
    other.m_ConvertCase = TextRendering::kDynamicFont;
    other.m_FontSize = 16;
    other.m_FontNames = {"Other"};
    other.m_FontData = ReadFileBytes(std::string(kDejaVuFolder) + "/DejaVuSansMono.ttf");
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(other, false);
    TypeTree tree;
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, tree, font);
    EXPECT_FALSE(font.GetDynamicData().HasFaces());
    // The stored font named no texture; this one keeps its own.
    font.m_Texture = PPtr<Texture>(&New<Texture2D>());
    font.AwakeFromLoad(0);
    EXPECT_EQ(1u, font.GetDynamicData().Faces().count(TextRendering::FontRef{"DejaVu Sans Mono", 0}));
    std::vector<uint16_t> text = Utf16("Mono");
    EXPECT_TRUE(font.CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, nullptr));
}
} // namespace fonttest

namespace fonttest
{
// A font destroyed after the font class shut FreeType down does not close its faces again.
TEST_F(FontTest, AFontOutlivingFreeTypeIsDestroyedSafely)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_TRUE(font.GetDynamicData().HasFaces());
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &font));
    TextRendering::CleanupFontFaces();
    DestroySingleObject(&font);
    TextRendering::InitializeFontFaces();
    Font& again = NewDynamicFont("DejaVuSans.ttf", 16);
    std::vector<uint16_t> text = Utf16("ok");
    EXPECT_TRUE(again.CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, nullptr));
}
} // namespace fonttest
