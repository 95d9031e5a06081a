// Where dynamic fonts find their FreeType faces: embedded files, the device's font folders (set to
// fixture folders of Debian's DejaVu files and a hand-written bitmap face) and the fallback families.
#include "FontTestSupport.h"

#include "PixelFaceBDF.h"
#include "Support/ObjectStreams.h"

#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace fonttest
{
using TextRendering::FontRef;

namespace
{
uint32_t ReadBE32(const std::vector<char>& b, size_t at)
{
    return ((uint32_t)(uint8_t)b[at] << 24) | ((uint32_t)(uint8_t)b[at + 1] << 16) | ((uint32_t)(uint8_t)b[at + 2] << 8) |
           (uint32_t)(uint8_t)b[at + 3];
}
uint16_t ReadBE16(const std::vector<char>& b, size_t at)
{
    return (uint16_t)(((uint8_t)b[at] << 8) | (uint8_t)b[at + 1]);
}
void WriteBE32(std::vector<char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (char)(v >> (24 - 8 * i));
}
void WriteBE16(std::vector<char>& b, size_t at, uint16_t v)
{
    b[at] = (char)(v >> 8);
    b[at + 1] = (char)v;
}

// A font collection of whole TrueType files: each file's tables keep their place in its copy, so
// only the table offsets move by where the copy starts.
std::vector<char> MakeCollection(const std::vector<std::vector<char> >& fonts)
{
    std::vector<char> out(12 + 4 * fonts.size(), 0);
    memcpy(out.data(), "ttcf", 4);
    WriteBE32(out, 4, 0x00010000u);
    WriteBE32(out, 8, (uint32_t)fonts.size());
    for (size_t f = 0; f < fonts.size(); ++f)
    {
        out.resize((out.size() + 3) & ~(size_t)3, 0);
        const size_t start = out.size();
        WriteBE32(out, 12 + 4 * f, (uint32_t)start);
        out.insert(out.end(), fonts[f].begin(), fonts[f].end());
        const uint16_t tables = ReadBE16(out, start + 4);
        for (uint16_t t = 0; t < tables; ++t)
        {
            const size_t record = start + 12 + 16 * (size_t)t;
            WriteBE32(out, record + 8, ReadBE32(out, record + 8) + (uint32_t)start);
        }
    }
    return out;
}

// The font's family names (ids 1, 16 and 21) renumbered out of the way: FreeType then finds none.
std::vector<char> WithoutFamilyName(std::vector<char> font)
{
    const uint16_t tables = ReadBE16(font, 4);
    for (uint16_t t = 0; t < tables; ++t)
    {
        const size_t record = 12 + 16 * (size_t)t;
        if (memcmp(&font[record], "name", 4) != 0)
            continue;
        const size_t name = ReadBE32(font, record + 8);
        const uint16_t count = ReadBE16(font, name + 2);
        for (uint16_t n = 0; n < count; ++n)
        {
            const size_t id = name + 6 + 12 * (size_t)n + 6;
            const uint16_t nameID = ReadBE16(font, id);
            if (nameID == 1 || nameID == 16 || nameID == 21)
                WriteBE16(font, id, 200);
        }
    }
    return font;
}
} // namespace

// Each face of a collection file is listed under its own family and style with its face index.
TEST_F(FontTest, CollectionFilesGiveEachOfTheirFaces)
{
    std::string folder = NewFolder();
    const std::vector<char> collection =
        MakeCollection({ReadFileBytes(std::string(kDejaVuFolder) + "/DejaVuSans.ttf"),
                        ReadFileBytes(std::string(kDejaVuFolder) + "/DejaVuSans-Bold.ttf"),
                        ReadFileBytes(std::string(kDejaVuFolder) + "/DejaVuSerif.ttf")});
    {
        std::ofstream out(folder + "/Three.TTC", std::ios::binary);
        out.write(collection.data(), (std::streamsize)collection.size());
    }
    std::vector<std::string> folders = {folder};
    TextRendering::SetFontFolders(&folders);
    const auto& cache = TextRendering::GetOSFontCache();
    ASSERT_EQ(3u, cache.size());
    const struct
    {
        const char* family;
        int style, faceIndex;
    } faces[] = {{"DejaVu Sans", 0, 0}, {"DejaVu Sans", TextRendering::kStyleBold, 1}, {"DejaVu Serif", 0, 2}};
    for (const auto& face : faces)
    {
        auto found = cache.find(FontRef{face.family, face.style});
        ASSERT_NE(cache.end(), found) << face.family << " " << face.style;
        EXPECT_EQ(folder + "/Three.TTC", found->second.path);
        EXPECT_EQ(face.faceIndex, found->second.faceIndex) << face.family << " " << face.style;
    }
    // The last face opens from the file and draws.
    Font& font = New<Font>();
    font.m_ConvertCase = TextRendering::kDynamicFont;
    FT_Face serif = font.GetDynamicData().GetFaceForCharacter({"DejaVu Serif"}, {}, 0, 'A');
    ASSERT_NE(nullptr, serif);
    EXPECT_STREQ("DejaVu Serif", serif->family_name);
}

// An embedded face without a family name goes by "Unreadeable font name." and still draws.
TEST_F(FontTest, AnEmbeddedFaceWithoutAFamilyNameIsCalledUnreadable)
{
    Font& font = New<Font>();
    font.m_ConvertCase = TextRendering::kDynamicFont;
    font.m_FontSize = 16;
    font.m_FontData = WithoutFamilyName(ReadFileBytes(std::string(kDejaVuFolder) + "/DejaVuSans.ttf"));
    font.m_FontNames.push_back("Stored");
    font.m_Texture = PPtr<Texture>(&New<Texture2D>());
    font.AwakeFromLoad(0);
    ASSERT_EQ(2u, font.m_FontNames.size());
    EXPECT_STREQ("Unreadeable font name.", font.m_FontNames[0].c_str());
    EXPECT_EQ(1u, font.GetDynamicData().Faces().count(FontRef{"Unreadeable font name.", 0}));
    EXPECT_GT(font.m_Ascent, 10.0f) << "metrics from the nameless face";
    std::vector<uint16_t> text = Utf16("Ab");
    ASSERT_TRUE(font.CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, nullptr));
    EXPECT_GT(font.GetCharacterAdvance('A', 0, 0, 1.0f), 0.0f);
}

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

namespace fonttest
{
// A face that does not scale is passed over while the folders are read, whatever its file is
// called; a font embedding one still loads and draws at its own strike.
TEST_F(FontTest, BitmapFacesAreNotSystemFonts)
{
    FT_Library library = TextRendering::GetFontFreeTypeLibrary();
    ASSERT_NE(nullptr, library);
    const std::vector<char> bdf = PixelFaceBytes();
    FT_Face probe = nullptr;
    ASSERT_EQ(0, FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bdf.data()), (FT_Long)bdf.size(), 0, &probe))
        << "the fixture is a face FreeType reads";
    EXPECT_STREQ("Pixel Face", probe->family_name);
    EXPECT_EQ(0, probe->face_flags & FT_FACE_FLAG_SCALABLE);
    FT_Done_Face(probe);

    std::string folder = NewFolder();
    {
        std::ofstream out(folder + "/Pixel.ttf", std::ios::binary);
        out.write(bdf.data(), (std::streamsize)bdf.size());
    }
    CopyFile(std::string(kDejaVuFolder) + "/DejaVuSans.ttf", folder + "/Sans.ttf");
    std::vector<std::string> folders = {folder};
    TextRendering::SetFontFolders(&folders);
    std::vector<std::string> paths;
    TextRendering::GetFontPaths(paths);
    EXPECT_EQ(2u, paths.size()) << "both files are candidates";
    const auto& cache = TextRendering::GetOSFontCache();
    EXPECT_EQ(0u, cache.count(FontRef{"Pixel Face", 0}));
    EXPECT_EQ(1u, cache.count(FontRef{"DejaVu Sans", 0}));
    std::vector<core::string> names;
    Font::GetOSFontNames(names);
    ASSERT_EQ(1u, names.size());
    EXPECT_STREQ("DejaVu Sans", names[0].c_str());
    Font& lookup = New<Font>();
    lookup.m_ConvertCase = TextRendering::kDynamicFont;
    EXPECT_EQ(nullptr, lookup.GetDynamicData().GetFaceForCharacter({"Pixel Face"}, {}, 0, 'A'));

    // Embedded: at its own strike the glyphs draw 8 pixels apart; at a size it has no strike for
    // they are made without pixels or advance.
    for (int size : {8, 16})
    {
        Font& font = New<Font>();
        font.m_ConvertCase = TextRendering::kDynamicFont;
        font.m_FontSize = size;
        font.m_FontData = bdf;
        font.m_FontNames.push_back("Stored");
        font.m_Texture = PPtr<Texture>(&New<Texture2D>());
        font.AwakeFromLoad(0);
        EXPECT_EQ(1u, font.GetDynamicData().Faces().count(FontRef{"Pixel Face", 0})) << size;
        std::vector<uint16_t> text = Utf16("AB");
        font.CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, nullptr);
        for (uint16_t c : text)
        {
            Rectf vert, uv;
            bool flipped = false;
            font.GetCharacterRenderInfo(c, 0, 0, 1.0f, vert, uv, flipped);
            EXPECT_TRUE(std::isfinite(vert.width) && std::isfinite(uv.width)) << size;
            EXPECT_EQ(size == 8 ? 8.0f : 0.0f, font.GetCharacterAdvance(c, 0, 0, 1.0f)) << size << " " << (char)c;
            if (size == 8)
            {
                EXPECT_LE(vert.height, -8.0f) << (char)c;
            }
        }
    }
}

// A font's faces are closed in its main-thread clean-up: the destructor may run on the
// batch-delete thread, where FreeType's library must not be touched.
TEST_F(FontTest, AFontClosesItsFacesBeforeItsDestructor)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_TRUE(font.GetDynamicData().HasFaces());
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &font));
    delete_object_internal_step1(&font);
    EXPECT_FALSE(font.GetDynamicData().HasFaces());
    delete_object_internal_step2(&font);
}
} // namespace fonttest
