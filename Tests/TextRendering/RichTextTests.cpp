// Formatting tags found in texts, and what the glyph cache makes of them.
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "Runtime/TextRendering/RichText.h"

namespace fonttest
{
using TextRendering::FormatChanges;
using TextRendering::TextFormatChange;

namespace
{
// Turns tagged text into format records and checks both the records and what a font caches from
// them. The text is widened to UTF-16 first, so positions and lengths in the records count UTF-16
// units, not bytes. The parser-only tests go through this helper, while the caching test calls the
// parser itself because the font needs the same unit array that the records index.
FormatChanges Parse(const char* text)
{
    FormatChanges changes;
    TextRendering::GetFormatString(Utf16(text), changes);
    return changes;
}
} // namespace

TEST(RichTextTest, TagsAndTheirRecords)
{
    // Each row pairs a text with its expected records in text order. Flag 1 is bold, 2 italic, 8
    // size and 32 quad, and a closing record repeats the opening flags with 0x8000 added. In
    // "<B>bold</b>" the opening tag takes units 0 to 2, the word 3 to 6, so the closing tag starts
    // at 7. A quad has no closing tag, yet it still yields a second record of length 0 at the same
    // position.
    struct Case
    {
        const char* text;
        std::vector<std::pair<int, int> > startAndLength;
        std::vector<int> flags;
    } cases[] = {
        {"<B>bold</b>", {{0, 3}, {7, 4}}, {1, 1 | 0x8000}},
        {"<i>x</I>", {{0, 3}, {4, 4}}, {2, 2 | 0x8000}},
        {"<b=1>text</b>", {{0, 3}, {9, 4}}, {1, 1 | 0x8000}},
        {"<b></b>", {{0, 3}, {3, 4}}, {1, 1 | 0x8000}},
        {"<b><i>x</i></b>", {{0, 3}, {3, 3}, {7, 4}, {11, 4}}, {1, 2, 2 | 0x8000, 1 | 0x8000}},
        {"<size=20>a</size>", {{0, 9}, {10, 7}}, {8, 8 | 0x8000}},
        {"<quad>", {{0, 6}, {0, 0}}, {32, 32 | 0x8000}},
        // Unclosed, stray, badly nested, or a quad parameter on its own: no formatting at all.
        {"<b>open", {}, {}},
        {"text</b>", {}, {}},
        {"<b><i>x</b></i>", {}, {}},
        {"<x>a</x>", {}, {}},
        {"<quad></quad>", {}, {}},
        {"a<", {}, {}},
        {"<bold>x</bold>", {}, {}},
    };
    for (const Case& c : cases)
    {
        FormatChanges changes = Parse(c.text);
        // The loop below indexes the expected lists by the number of records found, so a differing
        // count has to end the test here.
        ASSERT_EQ(c.startAndLength.size(), changes.size()) << c.text;
        for (size_t i = 0; i < changes.size(); ++i)
        {
            EXPECT_EQ(c.startAndLength[i].first, changes[i].startPosition) << c.text << " record " << i;
            EXPECT_EQ(c.startAndLength[i].second, changes[i].skipCharacters) << c.text << " record " << i;
            EXPECT_EQ(c.flags[i], changes[i].flags) << c.text << " record " << i;
        }
    }
}

TEST(RichTextTest, TagValues)
{
    // Eight hex digits include alpha (80 gives 128), six leave it at 255, and a value that can't
    // be read gives white. Size values skip a leading blank and stop at the first non-digit, so "
    // 12px" is 12 and "big" is 0.
    struct Case
    {
        const char* text;
        ColorRGBA32 color;
        int size;
    } cases[] = {
        {"<color='#ff000080'>x</color>", ColorRGBA32(255, 0, 0, 128), 0},
        {"<color=#00ff00>x</color>", ColorRGBA32(0, 255, 0, 255), 0},
        {"<color=light blue>x</color>", ColorRGBA32(255, 255, 255, 255), 0},
        {"<color=\"\">x</color>", ColorRGBA32(255, 255, 255, 255), 0},
        {"<size= 12px>x</size>", ColorRGBA32(255, 255, 255, 255), 12},
        {"<size=big>x</size>", ColorRGBA32(255, 255, 255, 255), 0},
    };
    for (const Case& c : cases)
    {
        FormatChanges changes = Parse(c.text);
        ASSERT_EQ(2u, changes.size()) << c.text;
        EXPECT_TRUE(c.color == changes[0].color) << c.text;
        EXPECT_EQ(c.size, changes[0].size) << c.text;
    }
}

TEST(RichTextTest, QuadParameters)
{
    FormatChanges changes = Parse("a<quad size=20 x=0.5 y=0 width=0.5 height=1 material=3>b");
    ASSERT_EQ(2u, changes.size());
    const TextFormatChange& quad = changes[0];
    EXPECT_EQ(1, quad.startPosition);
    // The size and material parameters add their own flags, 8 and 16, to the quad's 32; the
    // rectangle parameters add none.
    EXPECT_EQ(32 | 8 | 16, quad.flags);
    EXPECT_EQ(20, quad.size);
    EXPECT_EQ(3, quad.material);
    EXPECT_FLOAT_EQ(0.5f, quad.x);
    EXPECT_FLOAT_EQ(0.0f, quad.y);
    EXPECT_FLOAT_EQ(0.5f, quad.width);
    EXPECT_FLOAT_EQ(1.0f, quad.height);
    // The closing record keeps the quad's own start, 1, rather than the position after the tag.
    EXPECT_EQ(1, changes[1].startPosition);
    EXPECT_EQ(0, changes[1].skipCharacters);
    EXPECT_EQ(quad.flags | 0x8000, changes[1].flags);
    // Without parameters the rectangle is the whole texture.
    FormatChanges plain = Parse("<quad>");
    ASSERT_EQ(2u, plain.size());
    EXPECT_FLOAT_EQ(1.0f, plain[0].width);
    EXPECT_FLOAT_EQ(1.0f, plain[0].height);
}

// The glyph cache makes bold glyphs for the characters inside a bold tag, and none for the tags.
TEST_F(FontTest, CachingFollowsTheTags)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    std::vector<uint16_t> text = Utf16("a<b>c</b><size=30>d</size>");
    FormatChanges changes;
    TextRendering::GetFormatString(text, changes);
    ASSERT_EQ(4u, changes.size());
    ASSERT_TRUE(font.CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, &changes));
    // Size 0 stands for the font's own size here, matching the 0 passed when caching; the
    // character under the size tag is found under 30 instead.
    EXPECT_TRUE(font.HasCharacterInTexture('a', 0, 0, 1.0f));
    EXPECT_TRUE(font.HasCharacterInTexture('c', 0, TextRendering::kStyleBold, 1.0f));
    EXPECT_FALSE(font.HasCharacterInTexture('c', 0, 0, 1.0f));
    EXPECT_TRUE(font.HasCharacterInTexture('d', 30, 0, 1.0f));
    EXPECT_FALSE(font.HasCharacterInTexture('<', 0, 0, 1.0f));
    // The count covers what the lookup of '<' can't: no tag character was cached in another size
    // or style either. The three are plain 'a', bold 'c' and 'd' at 30.
    EXPECT_EQ(3u, font.m_CharacterRects.size());
}
} // namespace fonttest
