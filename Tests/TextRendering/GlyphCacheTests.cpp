// The glyph cache of dynamic fonts, judged by the records' rectangles in the texture.
#include "FontTestSupport.h"

#include <math.h>

namespace fonttest
{
namespace
{
// A record's top-left corner in texture pixels.
void PixelCorner(const Font& font, const CharacterInfo& info, int& x, int& y, int& w, int& h)
{
    x = (int)lroundf(info.uv.x * (float)font.m_TexWidth);
    w = (int)lroundf(info.uv.width * (float)font.m_TexWidth);
    h = (int)lroundf(-info.uv.height * (float)font.m_TexHeight);
    y = (int)lroundf(info.uv.y * (float)font.m_TexHeight) - h;
}
} // namespace

TEST_F(FontTest, PagesFillInRowOrder)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    EXPECT_EQ(128u, font.m_PageSize);
    // Large glyphs, so that one page holds only a few of them.
    std::vector<uint16_t> text = Utf16("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    std::vector<std::pair<int, int> > pageCorners;
    for (size_t i = 0; i < text.size() && pageCorners.size() < 4; ++i)
    {
        unsigned before = font.m_PageIndex;
        ASSERT_TRUE(font.CacheFontForText(&text[i], 1, 64, 1.0f, 0, nullptr));
        if (i == 0 || font.m_PageIndex != before)
        {
            const CharacterInfo& last = font.m_CharacterRects.back();
            int x, y, w, h;
            PixelCorner(font, last, x, y, w, h);
            pageCorners.push_back({x, y});
        }
    }
    ASSERT_EQ(4u, pageCorners.size());
    EXPECT_EQ(std::make_pair(0, 0), pageCorners[0]);
    EXPECT_EQ(std::make_pair(128, 0), pageCorners[1]);
    EXPECT_EQ(std::make_pair(0, 128), pageCorners[2]);
    EXPECT_EQ(std::make_pair(128, 128), pageCorners[3]);
}

TEST_F(FontTest, GlyphsWiderThanTallAreStoredTurned)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    // An em dash is far wider than tall.
    std::vector<uint16_t> text = {0x2014};
    ASSERT_TRUE(font.CacheFontForText(text.data(), 1, 0, 1.0f, 0, nullptr));
    ASSERT_EQ(1u, font.m_CharacterRects.size());
    const CharacterInfo& dash = font.m_CharacterRects[0];
    EXPECT_TRUE(dash.flipped);
    int x, y, w, h;
    PixelCorner(font, dash, x, y, w, h);
    EXPECT_LT(w, h) << "stored taller than wide";
    // The quad keeps the glyph's own proportions.
    EXPECT_GT(dash.vert.width, -dash.vert.height);
    ASSERT_FALSE(m_Device->uploads.empty());
    const SubUpload& upload = m_Device->uploads.back();
    EXPECT_LT(upload.width, upload.height);
    EXPECT_EQ(upload.width + 2 * font.m_CharacterPadding, w);
}

TEST_F(FontTest, SpacesAndControlCharacters)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    size_t uploadsBefore = m_Device->uploads.size();
    std::vector<uint16_t> text = {' ', 9, 'A'};
    ASSERT_TRUE(font.CacheFontForText(text.data(), 3, 0, 1.0f, 0, nullptr));
    EXPECT_EQ(2u, font.m_CharacterRects.size()) << "the tab below 32 is never rasterised";
    EXPECT_GT(font.GetCharacterAdvance(' ', 0, 0, 1.0f), 0.0f);
    EXPECT_EQ(0.0f, font.GetCharacterAdvance(9, 0, 0, 1.0f));
    EXPECT_EQ(uploadsBefore + 1, m_Device->uploads.size()) << "only 'A' has pixels to upload";
    EXPECT_EQ(font.GetCharacterAdvance(' ', 0, 0, 1.0f), font.GetTabWidth());
}

TEST_F(FontTest, SizesPixelsPerUnitAndStylesAreSeparateGlyphs)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    std::vector<uint16_t> text = {'W'};
    ASSERT_TRUE(font.CacheFontForText(text.data(), 1, 600, 1.0f, 0, nullptr));
    EXPECT_TRUE(font.HasCharacterInTexture('W', 500, 0, 1.0f)) << "sizes past 500 are cached as 500";
    ASSERT_TRUE(font.CacheFontForText(text.data(), 1, 0, 1.0f, 0, nullptr));
    ASSERT_TRUE(font.CacheFontForText(text.data(), 1, 0, 2.0f, 0, nullptr));
    ASSERT_TRUE(font.CacheFontForText(text.data(), 1, 0, 1.0f, TextRendering::kStyleBold, nullptr));
    Rectf one, two, bold, uv;
    bool flipped;
    ASSERT_TRUE(font.GetCharacterRenderInfo('W', 0, 0, 1.0f, one, uv, flipped));
    ASSERT_TRUE(font.GetCharacterRenderInfo('W', 0, 0, 2.0f, two, uv, flipped));
    ASSERT_TRUE(font.GetCharacterRenderInfo('W', 0, TextRendering::kStyleBold, 1.0f, bold, uv, flipped));
    // Twice the pixels, measured in half units: about the same quad.
    EXPECT_NEAR(one.width, two.width, 1.5f);
    // The regular face stretched by 1.25 for bold.
    EXPECT_GT(bold.width, one.width + 1.0f);
    EXPECT_EQ(4u, font.m_CharacterRects.size());
}

TEST_F(FontTest, FullTextureGrowsAndRebuildsOnce)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    static int rebuilt;
    static int applied;
    rebuilt = applied = 0;
    Font::SetTextureRebuiltInvoker([](Font&) { ++rebuilt; });
    TextRendering::SetApplyToMeshesFunction([] { ++applied; });
    std::vector<uint16_t> text;
    for (uint16_t c = 'A'; c <= 'Z'; ++c)
        text.push_back(c);
    for (uint16_t c = 'a'; c <= 'z'; ++c)
        text.push_back(c);
    const bool cached = font.CacheFontForText(text.data(), (int)text.size(), 90, 1.0f, 0, nullptr);
    Font::SetTextureRebuiltInvoker(nullptr);
    TextRendering::SetApplyToMeshesFunction(nullptr);
    ASSERT_TRUE(cached);
    EXPECT_GT(font.m_TexWidth * font.m_TexHeight, 256u * 256u);
    EXPECT_EQ(1, rebuilt);
    EXPECT_EQ(1, applied);
    for (uint16_t c : text)
        EXPECT_TRUE(font.HasCharacterInTexture(c, 90, 0, 1.0f)) << (char)c;
}

TEST_F(FontTest, TextureBeyondTheDeviceLimitFails)
{
    GetGraphicsCaps().maxTextureSize = 2048;
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    std::vector<uint16_t> text;
    for (uint16_t c = 0x21; c < 0x17F; ++c)
        text.push_back(c);
    LogCapture log;
    EXPECT_FALSE(font.CacheFontForText(text.data(), (int)text.size(), 300, 1.0f, 0, nullptr));
    EXPECT_EQ(1u, log.Count("Failed to update dynamic font (") );
    EXPECT_EQ(1u, log.Count("(max size 2048). Try using less text or a smaller font size."));
    EXPECT_LE(font.m_TexWidth, 2048u);
    EXPECT_LE(font.m_TexHeight, 2048u);
}

TEST_F(FontTest, CharactersThatFitWithinAWidth)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    std::vector<uint16_t> text = Utf16("iiii");
    const int all = font.GetNumCharactersThatFitWithinWidth(text, 1000.0f, 0, 0);
    EXPECT_EQ(4, all);
    const float advance = font.GetCharacterAdvance('i', 0, 0, 1.0f);
    ASSERT_GT(advance, 0.0f);
    EXPECT_EQ(2, font.GetNumCharactersThatFitWithinWidth(text, advance * 2.5f, 0, 0));
    EXPECT_EQ(0, font.GetNumCharactersThatFitWithinWidth(text, 0.0f, 0, 0));
    // A size that was never cached has no advances.
    EXPECT_EQ(-1, font.GetNumCharactersThatFitWithinWidth(text, 1000.0f, 40, 0));
}
} // namespace fonttest

namespace fonttest
{
// A dynamic font stored without a size has one-pixel pages: its glyphs fit on none, and caching
// fails through the texture limit instead of walking millions of pages.
TEST_F(FontTest, GlyphsLargerThanAnyPageFailThroughGrowth)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 0);
    EXPECT_EQ(1u, font.m_PageSize);
    std::vector<uint16_t> text = Utf16("A ");
    LogCapture log;
    EXPECT_FALSE(font.CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, nullptr));
    EXPECT_EQ(1u, log.Count("(max size 4096)"));

    // Stored spacing and padding past a page (whose sums no int holds) or a negative padding fit
    // nowhere either.
    const struct
    {
        int spacing, padding;
    } cases[] = {{2080374782, 1027423549}, {INT32_MIN, 1 << 30}, {0, -3}, {0, INT32_MAX}};
    for (const auto& c : cases)
    {
        Font& stored = NewDynamicFont("DejaVuSans.ttf", 16);
        stored.m_CharacterSpacing = c.spacing;
        stored.m_CharacterPadding = c.padding;
        LogCapture again;
        EXPECT_FALSE(stored.CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, nullptr)) << c.padding;
        EXPECT_EQ(1u, again.Count("(max size 4096)")) << c.padding;
    }

    // Stored sizes and pixel scales no glyph can have: nothing drawn, nothing out of range.
    for (int size : {-2147483520, 2147483520})
    {
        Font& odd = NewDynamicFont("DejaVuSans.ttf", 16);
        odd.m_FontSize = size;
        LogCapture quiet;
        odd.ResetCachedTexture();
        for (float scale : {1.0f, 1e30f, -1.0f, NAN})
            odd.CacheFontForText(text.data(), (int)text.size(), 0, scale, 0, nullptr);
        EXPECT_LE(odd.m_TexWidth, 4096u);
    }
}
} // namespace fonttest

namespace fonttest
{
// A title far larger than the font's size asks for more room than the device allows in one step.
// The font's sizes and pages stay those of the texture it has: the largest texture allowed is tried
// when the texture is below it, and otherwise the call fails with the error and keeps everything.
// Every later glyph is then uploaded inside the texture at the coordinates its record gives.
TEST_F(FontTest, GrowthPastTheDeviceLimitKeepsTheFontOnItsTexture)
{
    const struct
    {
        int limit;
        const char* title;
        bool titleCached;
        unsigned width, height;
    } cases[] = {
        {512, "Go", true, 512, 512},
        {512, "THE GRAND VOYAGE OF MAJESTIC WIZARDS BEGINS", false, 512, 512},
        {256, "Go", false, 256, 256},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.title << " within " << c.limit);
        GetGraphicsCaps().maxTextureSize = c.limit;
        Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
        Texture2D* texture = dynamic_cast<Texture2D*>(static_cast<Texture*>(font.m_Texture));
        ASSERT_NE(nullptr, texture);
        std::vector<uint16_t> small = Utf16("Menu");
        ASSERT_TRUE(font.CacheFontForText(small.data(), (int)small.size(), 0, 1.0f, 0, nullptr));
        const unsigned pageBefore = font.m_PageSize;

        std::vector<uint16_t> title = Utf16(c.title);
        LogCapture log;
        EXPECT_EQ(c.titleCached, font.CacheFontForText(title.data(), (int)title.size(), 200, 1.0f, 0, nullptr));
        EXPECT_EQ(c.titleCached ? 0u : 1u, log.Count("Try using less text or a smaller font size."));
        EXPECT_EQ(c.width, font.m_TexWidth);
        EXPECT_EQ(c.height, font.m_TexHeight);
        EXPECT_EQ((int)font.m_TexWidth, texture->GetDataWidth());
        EXPECT_EQ((int)font.m_TexHeight, texture->GetDataHeight());
        if (c.limit == 256)
        {
            EXPECT_EQ(pageBefore, font.m_PageSize) << "the pages of the texture it has";
            EXPECT_TRUE(font.HasCharacterInTexture('M', 0, 0, 1.0f)) << "the records stay";
        }

        std::vector<uint16_t> ascii;
        for (uint16_t code = 0x21; code < 0x7F; ++code)
            ascii.push_back(code);
        const size_t uploadsBefore = m_Device->uploads.size();
        font.CacheFontForText(ascii.data(), (int)ascii.size(), 0, 1.0f, 0, nullptr);
        EXPECT_EQ((int)font.m_TexWidth, texture->GetDataWidth());
        EXPECT_EQ((int)font.m_TexHeight, texture->GetDataHeight());
        size_t outside = 0;
        for (size_t i = uploadsBefore; i < m_Device->uploads.size(); ++i)
        {
            const SubUpload& u = m_Device->uploads[i];
            const bool inside = u.x >= 0 && u.y >= 0 && u.x + u.width <= texture->GetDataWidth() &&
                                u.y + u.height <= texture->GetDataHeight();
            outside += inside ? 0 : 1;
        }
        EXPECT_EQ(0u, outside) << "of " << m_Device->uploads.size() - uploadsBefore << " uploads";
        for (const CharacterInfo& info : font.m_CharacterRects)
        {
            EXPECT_GE(info.uv.x, 0.0f);
            EXPECT_LE(info.uv.x + info.uv.width, 1.0f);
            EXPECT_LE(info.uv.y, 1.0f);
            EXPECT_GE(info.uv.y + info.uv.height, 0.0f);
        }
    }
}
} // namespace fonttest
