// The rectangle layout the scripts' TextGenerator and the canvas use: placement by anchor and
// pivot in a y-up space, the best-fit size search, overflow modes and the flat result lists.
#include "FontTestSupport.h"

#include "Runtime/TextRendering/ScriptingTextGenerator.h"

namespace fonttest
{
using TextRendering::ScriptingTextGenerator;
using TextRendering::TextGenerationSettings;

namespace
{
ScriptingTextGenerator* gNestedGenerator = nullptr;
Font* gNestedFont = nullptr;
int gNestedCalls = 0;

TextGenerationSettings Box(float width, float height, int anchor = 0, Vector2f pivot = Vector2f(0.0f, 0.0f))
{
    TextGenerationSettings settings;
    settings.extents = Vector2f(width, height);
    settings.anchor = anchor;
    settings.pivot = pivot;
    return settings;
}
} // namespace

// The baked font: "ab" is 13 wide (6 + 7), its line 10 high (ascent 8, descent -2). The rectangle
// spans -px*W..(1-px)*W and -py*H..(1-py)*H; the text sits at its anchor inside it.
TEST_F(BakedLayoutFontTest, TheTextSitsAtItsAnchorInsideTheRectangleWhateverThePivot)
{
    Font& font = NewBakedFont();
    struct Case
    {
        int anchor;
        Vector2f pivot;
        float firstX, lineTop;
    };
    const Case cases[] = {
        {0, Vector2f(0.5f, 0.5f), -50.0f, 25.0f}, // upper left of a centred rectangle
        {0, Vector2f(0.0f, 0.0f), 0.0f, 50.0f},   // upper left, rectangle from the origin
        {4, Vector2f(0.0f, 0.0f), 43.0f, 30.0f},  // middle centre: 13 wide around 50, 10 high around 25
        {8, Vector2f(0.0f, 0.0f), 87.0f, 10.0f},  // lower right: ends at x 100, bottom at y 0
        {8, Vector2f(1.0f, 1.0f), -13.0f, -40.0f},
        {6, Vector2f(0.5f, 0.5f), -50.0f, -15.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor << " pivot " << c.pivot.x << "," << c.pivot.y);
        ScriptingTextGenerator generator;
        generator.GetStringRenderInfo("ab", &font, Box(100.0f, 50.0f, c.anchor, c.pivot));
        ASSERT_TRUE(generator.IsValid());
        ASSERT_EQ(3u, generator.GetCharacters().size());
        ASSERT_EQ(1u, generator.GetLines().size());
        EXPECT_EQ(c.firstX, generator.GetCharacters()[0].cursorPos.x);
        EXPECT_EQ(c.lineTop, generator.GetCharacters()[0].cursorPos.y);
        EXPECT_EQ(c.firstX + 6.0f, generator.GetCharacters()[1].cursorPos.x);
        EXPECT_EQ(6.0f, generator.GetCharacters()[0].charWidth);
        EXPECT_EQ(7.0f, generator.GetCharacters()[1].charWidth);
        EXPECT_EQ(c.lineTop, generator.GetLines()[0].topY);
        EXPECT_EQ(12, generator.GetLines()[0].height);
        // The glyph quad of 'a', y turned up: top-left corner at the cursor, 10 high.
        const std::vector<UI::UIVertex>& v = generator.GetVertices();
        EXPECT_EQ(Vector3f(c.firstX, c.lineTop, 0.0f), v[0].position);
        EXPECT_EQ(Vector3f(c.firstX + 6.0f, c.lineTop - 10.0f, 0.0f), v[2].position);
        EXPECT_NEAR(100.0f, generator.GetRectExtents().x, 0.001f);
        EXPECT_NEAR(50.0f, generator.GetRectExtents().y, 0.001f);
    }
}

// Four vertices per UTF-16 unit plus four, whatever the UTF-8 byte count (a character past the
// 16-bit range becomes one replacement unit); the untouched fields of a vertex are the default
// vertex's.
TEST_F(BakedLayoutFontTest, ResultsCountUtf16UnitsAndKeepTheDefaultVertexFields)
{
    Font& font = NewBakedFont();
    struct Case
    {
        const char* text;
        int units;
    };
    const Case cases[] = {{"", 0}, {"ab", 2}, {"a\xC3\xA9\xE2\x82\xAC", 3}, {"a\xE2\x82\xAC\xF0\x9D\x84\x9E", 3}};
    ScriptingTextGenerator generator;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        generator.GetStringRenderInfo(c.text, &font, Box(100.0f, 50.0f));
        ASSERT_TRUE(generator.IsValid());
        EXPECT_EQ(4 * (c.units + 1), generator.GetVertexCount());
        EXPECT_EQ((size_t)(4 * (c.units + 1)), generator.GetVertices().size());
        EXPECT_EQ((size_t)(c.units + 1), generator.GetCharacters().size());
        for (const UI::UIVertex& vertex : generator.GetVertices())
        {
            EXPECT_EQ(Vector3f(0.0f, 0.0f, -1.0f), vertex.normal);
            EXPECT_EQ(Vector2f(0.0f, 0.0f), vertex.uv1);
            EXPECT_EQ(1.0f, vertex.tangent.x);
            EXPECT_EQ(-1.0f, vertex.tangent.w);
        }
    }
}

// Lines below a rectangle's height are cut unless the height may overflow or out-of-bounds lines
// are asked for; the cut list ends with the quad of the first character cut.
TEST_F(BakedLayoutFontTest, VerticalOverflowDecidesWhetherLinesBelowTheRectangleStay)
{
    Font& font = NewBakedFont();
    struct Case
    {
        const char* name;
        int verticalOverflow;
        bool outOfBounds;
        int vertices;
        size_t characters, lines;
    };
    const Case cases[] = {
        {"truncated", 0, false, 12, 2u, 1u},
        {"overflowing", 1, false, 24, 6u, 3u},
        {"kept out of bounds", 0, true, 24, 6u, 3u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextGenerationSettings settings = Box(100.0f, 15.0f);
        settings.verticalOverflow = c.verticalOverflow;
        settings.generateOutOfBounds = c.outOfBounds;
        ScriptingTextGenerator generator;
        generator.GetStringRenderInfo("a\nb\na", &font, settings);
        ASSERT_TRUE(generator.IsValid());
        EXPECT_EQ(c.vertices, generator.GetVertexCount());
        EXPECT_EQ(c.characters, generator.GetCharacters().size());
        ASSERT_EQ(c.lines, generator.GetLines().size());
        // Line tops step down by the line spacing from the rectangle's top (y 15).
        for (size_t i = 0; i < c.lines; ++i)
            EXPECT_EQ(15.0f - 12.0f * (float)i, generator.GetLines()[i].topY) << i;
    }
}

// Words wrap at the rectangle's width unless the width may overflow; with update bounds an
// overflowing side takes the text's own size.
TEST_F(BakedLayoutFontTest, HorizontalOverflowAndUpdateBoundsShapeTheRectangle)
{
    Font& font = NewBakedFont();
    struct Case
    {
        int horizontal, vertical;
        bool updateBounds;
        size_t lines;
        float width, height;
    };
    // "ab ab" is 29 wide (13 + 3 + 13): it wraps at 20.
    const Case cases[] = {
        {0, 0, false, 2u, 20.0f, 50.0f}, {1, 0, false, 1u, 20.0f, 50.0f}, {1, 0, true, 1u, 29.0f, 50.0f},
        {0, 1, true, 2u, 20.0f, 22.0f},  {1, 1, true, 1u, 29.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.horizontal << c.vertical << c.updateBounds);
        TextGenerationSettings settings = Box(20.0f, 50.0f);
        settings.horizontalOverflow = c.horizontal;
        settings.verticalOverflow = c.vertical;
        settings.updateBounds = c.updateBounds;
        ScriptingTextGenerator generator;
        generator.GetStringRenderInfo("ab ab", &font, settings);
        ASSERT_TRUE(generator.IsValid());
        EXPECT_EQ(c.lines, generator.GetLines().size());
        EXPECT_NEAR(c.width, generator.GetRectExtents().x, 0.001f);
        EXPECT_NEAR(c.height, generator.GetRectExtents().y, 0.001f);
    }
}

// A dynamic font whose line is about its size high (ascent 0.8, descent -0.2 of it): in a box 23
// high sizes up to 23 fit. Line heights show the size of the last layout (line spacing 1.2 of it).
TEST_F(FontTest, BestFitEndsAtTheLargestSizeThatFits)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 10);
    font.m_Ascent = 8.0f;
    font.m_Descent = -2.0f;
    font.m_LineSpacing = 12.0f;
    struct Case
    {
        const char* name;
        int fontSize, minSize, maxSize;
        bool bestFit;
        int horizontal, vertical;
        int used, lineHeight;
    };
    const Case cases[] = {
        {"search 10..40", 14, 10, 40, true, 1, 0, 23, 27},
        {"search from above the maximum", 60, 10, 40, true, 1, 0, 23, 27},
        {"minimum equals maximum: one size, fitting or not", 14, 30, 30, true, 1, 0, 30, 36},
        {"maximum below the minimum counts as the minimum", 14, 30, 12, true, 1, 0, 30, 36},
        {"best fit off keeps the size", 14, 10, 40, false, 1, 0, 14, 16},
        {"both overflows: no search and no clamping", 50, 10, 40, true, 1, 1, 50, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextGenerationSettings settings = Box(100.0f, 23.0f);
        settings.fontSize = c.fontSize;
        settings.minSize = c.minSize;
        settings.maxSize = c.maxSize;
        settings.bestFit = c.bestFit;
        settings.horizontalOverflow = c.horizontal;
        settings.verticalOverflow = c.vertical;
        settings.generateOutOfBounds = true;
        ScriptingTextGenerator generator;
        generator.GetStringRenderInfo("Fit", &font, settings);
        ASSERT_TRUE(generator.IsValid());
        EXPECT_EQ(c.used, generator.GetFontSizeUsedForBestFit());
        ASSERT_EQ(1u, generator.GetLines().size());
        EXPECT_EQ(c.lineHeight, generator.GetLines()[0].height);
    }
}

// Sizes scale with the scale factor before the search; a size 0 means the dynamic font's own size
// and, for a baked font, the font's own layout with 0 reported.
TEST_F(BakedLayoutFontTest, SizeZeroAndTheScaleFactor)
{
    Font& baked = NewBakedFont();
    ScriptingTextGenerator generator;
    generator.GetStringRenderInfo("ab", &baked, Box(100.0f, 50.0f));
    EXPECT_EQ(0, generator.GetFontSizeUsedForBestFit());
    EXPECT_EQ(12, generator.GetLines()[0].height);
    EXPECT_EQ(7.0f, generator.GetCharacters()[1].charWidth);

    Font& dynamic = NewDynamicFont("DejaVuSans.ttf", 16);
    generator.GetStringRenderInfo("ab", &dynamic, Box(100.0f, 50.0f));
    EXPECT_EQ(16, generator.GetFontSizeUsedForBestFit());

    TextGenerationSettings scaled = Box(100.0f, 50.0f);
    scaled.fontSize = 10;
    scaled.scaleFactor = 2.5f;
    generator.GetStringRenderInfo("ab", &dynamic, scaled);
    EXPECT_EQ(25, generator.GetFontSizeUsedForBestFit());
    EXPECT_NEAR(250.0f, generator.GetRectExtents().x, 0.001f);
    scaled.fontSize = 300;
    generator.GetStringRenderInfo("ab", &dynamic, scaled);
    EXPECT_EQ(500, generator.GetFontSizeUsedForBestFit());
}

// Without a font the call reports no result and leaves the last lists in place.
TEST_F(BakedLayoutFontTest, NoFontLeavesTheLastResults)
{
    Font& font = NewBakedFont();
    ScriptingTextGenerator generator;
    generator.GetStringRenderInfo("ab", &font, Box(100.0f, 50.0f));
    ASSERT_TRUE(generator.IsValid());
    generator.GetStringRenderInfo("abab", nullptr, Box(100.0f, 50.0f));
    EXPECT_FALSE(generator.IsValid());
    EXPECT_EQ(12u, generator.GetVertices().size());
    EXPECT_EQ(3u, generator.GetCharacters().size());
    EXPECT_EQ(1u, generator.GetLines().size());
}

// A texture rebuild during the layout runs the scripts' callback, which may populate the same
// generator again: the call that was running stores its own results when it ends.
TEST_F(FontTest, APopulateFromTheRebuildCallbackDoesNotDisturbTheRunningOne)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    ScriptingTextGenerator generator;
    gNestedGenerator = &generator;
    gNestedFont = &font;
    gNestedCalls = 0;
    Font::SetTextureRebuiltInvoker([](Font&) {
        ++gNestedCalls;
        gNestedGenerator->GetStringRenderInfo("nested", gNestedFont, Box(100.0f, 50.0f));
    });
    std::string text;
    for (char c = 'A'; c <= 'Z'; ++c)
        text += c;
    for (char c = 'a'; c <= 'z'; ++c)
        text += c;
    TextGenerationSettings settings = Box(100.0f, 50.0f);
    settings.fontSize = 90;
    settings.horizontalOverflow = TextRendering::kOverflow;
    settings.verticalOverflow = TextRendering::kOverflow;
    generator.GetStringRenderInfo(text.c_str(), &font, settings);
    Font::SetTextureRebuiltInvoker(nullptr);
    ASSERT_GE(gNestedCalls, 1);
    ASSERT_TRUE(generator.IsValid());
    EXPECT_EQ(90, generator.GetFontSizeUsedForBestFit());
    EXPECT_EQ(4 * (text.size() + 1), generator.GetVertices().size());
    EXPECT_EQ(text.size() + 1, generator.GetCharacters().size());
    EXPECT_FALSE(generator.IsPopulating());
}
} // namespace fonttest
