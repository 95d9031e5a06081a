// Text layout over a baked font whose metrics are set by hand, so that every position is exact.
#include "FontTestSupport.h"

#include <functional>

#include "Runtime/TextRendering/NativeTextGenerator.h"

namespace fonttest
{
using TextRendering::NativeTextGenerator;

// Lays out short texts with a native text generator and compares cursors, quads, lines and bounds
// with hand-computed numbers. Options go into the fixture's run helper, which builds the string,
// the vertex array and the generator, and returns them together here. The generator writes into
// the vertex array through a raw pointer, so the two must stay together: moving the struct keeps
// the vector's buffer in place, and the generator is destroyed before the vector. Positions are
// y-down, with the first line's top at 0.
struct LayoutRun
{
    std::vector<UI::UIVertex> vertices;
    std::unique_ptr<NativeTextGenerator> generator;
    bool fits = false;

    const Vector2f& Cursor(int i) const { return generator->GetCursorPositions()[i]; }
    const UI::UIVertex& Vertex(int character, int corner) const { return vertices[4 * character + corner]; }
};

// The defaults give one unwrapped, left-aligned line: a wrap width of 0 turns wrapping off, and
// alignment 0, 1 and 2 mean left, centre and right. The tab size counts space advances, so with
// the baked font's space of 3 a tab stop comes every 2 * 3 = 6 pixels.
struct LayoutOptions
{
    float wrapWidth = 0.0f;
    float verticalLimit = 1000.0f;
    int alignment = 0;
    int tabSize = 2;
    bool richText = true;
    bool outOfBounds = false;
    bool alignByGeometry = false;
};

// Builds on the baked font, where 'a' is 6 wide, 'b' 7 and a space 3, and a line is 10 high with a
// spacing of 12. The expected numbers in the tests follow from these.
class TextLayoutTest : public BakedLayoutFontTest
{
protected:
    LayoutRun Run(Font& font, const std::vector<uint16_t>& text, const LayoutOptions& options = LayoutOptions())
    {
        LayoutRun layout;
        // Four vertices per UTF-16 unit plus four for the closing break; a smaller array would
        // make the generator give up or cut the text.
        layout.vertices.resize(4 * (text.size() + 1));
        UTF16String string;
        // The allocation is sized in bytes, two per unit and two more, while the string is told
        // its length in units. The string takes the block over, so it must not be freed here.
        uint16_t* units = (uint16_t*)AllocateUTF16Memory(text.size() * 2 + 2);
        std::copy(text.begin(), text.end(), units);
        string.TakeOverPreAllocatedUTF16Bytes(units, (int32_t)text.size());
        layout.generator.reset(new NativeTextGenerator(
            string, font, ColorRGBA32(10, 20, 30, 255), 0, 1.0f, Vector2f(options.wrapWidth, options.verticalLimit),
            options.richText, 0, 1.0f, options.alignment, options.tabSize, true, 1.0f, 1.0f, options.outOfBounds,
            options.alignByGeometry, layout.vertices.data(), (int)layout.vertices.size()));
        // The result is false when a word had to be broken, when a line passes the vertical limit
        // (even if it is kept), or when the vertex array is too small.
        layout.fits = TextRendering::InternalStringGenerator(*layout.generator, true);
        return layout;
    }
};

namespace
{
// Characters whose quads reach the index list, in order.
std::vector<int> DrawnCharacters(const NativeTextGenerator& generator)
{
    // Each quad has six indices, and the third is the quad's first vertex, so dividing it by 4
    // gives the character: vertex 12 belongs to character 3. This reads material 0's list, so
    // characters drawn with another material don't appear.
    std::vector<int> drawn;
    const TextRendering::TextIndexList& indices = generator.GetIndices(0);
    for (size_t i = 0; i + 5 < indices.size(); i += 6)
        drawn.push_back(indices[i + 2] / 4);
    return drawn;
}
} // namespace

TEST_F(TextLayoutTest, LayoutTable)
{
    Font& font = NewBakedFont();
    // The line count also selects a shared check: with 0 lines the text was cut, so the vertex
    // count isn't derived from its length and the row's own check states it.
    struct Case
    {
        const char* name;
        std::vector<uint16_t> text;
        LayoutOptions options;
        bool fits;
        size_t lines;
        std::function<void(const LayoutRun&)> check;
    };
    LayoutOptions wrap10;
    wrap10.wrapWidth = 10.0f;
    LayoutOptions wrap15;
    wrap15.wrapWidth = 15.0f;
    LayoutOptions centred;
    centred.alignment = 1;
    LayoutOptions right;
    right.alignment = 2;
    LayoutOptions tooLow;
    tooLow.verticalLimit = 1.0f;
    LayoutOptions tooLowKept = tooLow;
    tooLowKept.outOfBounds = true;
    LayoutOptions centredByQuads = centred;
    centredByQuads.alignByGeometry = true;
    LayoutOptions noTabs;
    noTabs.tabSize = 0;
    const Case cases[] = {
        {"empty text", {}, LayoutOptions(), true, 1u,
         [](const LayoutRun& l) {
             // Even an empty text has the closing break's four vertices and one line of full
             // spacing, but nothing to draw.
             EXPECT_EQ(4, l.generator->GetVertexCount());
             EXPECT_TRUE(l.generator->GetIndices(0).empty());
             EXPECT_EQ(0, l.generator->GetLines()[0].startCharIdx);
             EXPECT_EQ(12, l.generator->GetLines()[0].height);
         }},
        {"one line: baseline at the ascent, quads from the cursor", Utf16("ab"), LayoutOptions(), true, 1u,
         [](const LayoutRun& l) {
             EXPECT_EQ(12, l.generator->GetVertexCount());
             EXPECT_EQ(Vector2f(0, 0), l.Cursor(0));
             // The cursor is the pen at the line's top, so the second one is the advance of 'a',
             // 6.
             EXPECT_EQ(Vector2f(6, 0), l.Cursor(1));
             EXPECT_FLOAT_EQ(6.0f, l.Vertex(1, 0).position.x);
             EXPECT_FLOAT_EQ(0.0f, l.Vertex(1, 0).position.y); // top: ascent above the baseline at 8
             EXPECT_FLOAT_EQ(10.0f, l.Vertex(1, 2).position.y);
             EXPECT_EQ(ColorRGBA32(10, 20, 30, 255), l.Vertex(0, 0).color);
             EXPECT_EQ(std::vector<int>({0, 1}), DrawnCharacters(*l.generator));
             RectT<float> bounds = l.generator->GetBounds();
             EXPECT_FLOAT_EQ(0.0f, bounds.x);
             // The width is the sum of the advances, 6 + 7, and the height is ascent plus descent,
             // 8 + 2, not the line spacing of 12.
             EXPECT_FLOAT_EQ(13.0f, bounds.width);
             EXPECT_FLOAT_EQ(0.0f, bounds.y);
             EXPECT_FLOAT_EQ(10.0f, bounds.height);
         }},
        {"a space b wraps after the space", Utf16("a b"), wrap10, true, 2u,
         [](const LayoutRun& l) {
             // 'a' and the space reach 9, and 'b' would end at 16, past the limit of 10. The break
             // goes after the space, so the second line starts at character 2.
             EXPECT_EQ(0, l.generator->GetLines()[0].startCharIdx);
             EXPECT_EQ(2, l.generator->GetLines()[1].startCharIdx);
             EXPECT_EQ(Vector2f(0, 12), l.Cursor(2));
             EXPECT_FLOAT_EQ(12.0f, l.generator->GetLines()[1].topY);
             // The space stays on the first line and counts in the widest line.
             EXPECT_EQ(Vector2f(6, 0), l.Cursor(1));
             EXPECT_FLOAT_EQ(9.0f, l.generator->GetBounds().width);
         }},
        {"a long word breaks where it overflows", Utf16("aaaa"), wrap15, false, 2u,
         [](const LayoutRun& l) {
             // Two letters reach 12 and a third would reach 18, past 15. With no space to break
             // at, the word itself is split, which is why this row expects not to fit although all
             // the text is laid out.
             EXPECT_EQ(2, l.generator->GetLines()[1].startCharIdx);
             EXPECT_EQ(Vector2f(0, 12), l.Cursor(2));
             EXPECT_EQ(Vector2f(6, 12), l.Cursor(3));
         }},
        {"a line break starts a line", Utf16("a\nb"), LayoutOptions(), true, 2u,
         [](const LayoutRun& l) {
             EXPECT_EQ(Vector2f(0, 12), l.Cursor(2));
             // The second line's top is at 12 and the line is 10 high, giving 22; the spacing
             // after the last line isn't counted.
             EXPECT_FLOAT_EQ(22.0f, l.generator->GetBounds().height);
         }},
        {"a tab at x 0 moves one tab width", Utf16("\ta"), LayoutOptions(), true, 1u,
         [](const LayoutRun& l) {
             // The tab's advance is the distance to the next stop, here from 0 to 6. In the next
             // row the pen already stands on the stop at 6, and the tab must go on to 12 rather
             // than add nothing.
             EXPECT_FLOAT_EQ(6.0f, l.generator->GetAdvances()[0]);
             EXPECT_EQ(Vector2f(6, 0), l.Cursor(1));
         }},
        {"a tab at exactly one tab width moves to two", Utf16("a\tb"), LayoutOptions(), true, 1u,
         [](const LayoutRun& l) { EXPECT_EQ(Vector2f(12, 0), l.Cursor(2)); }},
        {"a tab size of 0 leaves the pen", Utf16("a\tb"), noTabs, true, 1u,
         [](const LayoutRun& l) { EXPECT_EQ(Vector2f(6, 0), l.Cursor(2)); }},
        {"centred lines and bounds", Utf16("ab"), centred, true, 1u,
         [](const LayoutRun& l) {
             // 13 wide, snapped to the pixel grid: the offset rounds 6.5 up.
             EXPECT_EQ(Vector2f(-7, 0), l.Cursor(0));
             // The bounds start at the snapped position, so they run from -7 to 6 and the width
             // stays 13.
             EXPECT_FLOAT_EQ(-7.0f, l.generator->GetBounds().x);
             EXPECT_FLOAT_EQ(13.0f, l.generator->GetBounds().width);
         }},
        {"centring by cursors", Utf16("x"), centred, true, 1u,
         [](const LayoutRun& l) { EXPECT_EQ(Vector2f(-3, 0), l.Cursor(0)); }},
        {"centring by glyph quads", Utf16("x"), centredByQuads, true, 1u,
         [](const LayoutRun& l) {
             // The text is the same as in the row before, so the one-pixel difference comes from
             // measuring the glyph's quad instead of its advance.
             EXPECT_EQ(Vector2f(-4, 0), l.Cursor(0));
             // Aligning by quads changes the horizontal placement here but leaves the vertical
             // bounds at the full line height.
             EXPECT_FLOAT_EQ(0.0f, l.generator->GetBounds().y);
             EXPECT_FLOAT_EQ(10.0f, l.generator->GetBounds().height);
         }},
        {"right-aligned lines end at x 0", Utf16("ab"), right, true, 1u,
         [](const LayoutRun& l) {
             // The offset is the whole line width, 6 + 7, so the last glyph's advance ends at 0.
             EXPECT_EQ(Vector2f(-13, 0), l.Cursor(0));
             EXPECT_FLOAT_EQ(-13.0f, l.generator->GetBounds().x);
         }},
        {"A space V still kerns the pair", Utf16("A V"), LayoutOptions(), true, 1u,
         [](const LayoutRun& l) { EXPECT_FLOAT_EQ(9.0f, l.Vertex(2, 0).position.x); }},
        {"AV kerns directly", Utf16("AVa"), LayoutOptions(), true, 1u,
         [](const LayoutRun& l) {
             // The pair moves the glyph, not the cursor recorded before it.
             EXPECT_EQ(Vector2f(8, 0), l.Cursor(1));
             // 'A' advances 8 and the pair pulls 'V' back by 2, to 6. The pull carries on: with an
             // advance of 8 for 'V' the next cursor is 14, not 16. In the row above, the space
             // adds 3 and the same pull gives 8 + 3 - 2 = 9.
             EXPECT_FLOAT_EQ(6.0f, l.Vertex(1, 0).position.x);
             EXPECT_EQ(Vector2f(14, 0), l.Cursor(2));
         }},
        {"a first line below the limit keeps four vertices", Utf16("ab"), tooLow, false, 0u,
         [](const LayoutRun& l) {
             EXPECT_EQ(4, l.generator->GetVertexCount());
             EXPECT_TRUE(l.generator->GetCursorPositions().empty());
         }},
        {"lines below the limit kept on request", Utf16("a\nb"), tooLowKept, false, 2u,
         [](const LayoutRun& l) { EXPECT_EQ(Vector2f(0, 12), l.Cursor(2)); }},
        {"tags are empty characters", Utf16("<i>ab</i>"), LayoutOptions(), true, 1u,
         [](const LayoutRun& l) {
             // Tag characters keep their places in the arrays, so the letters are still characters
             // 3 and 4, and nine units plus the closing break make 40 vertices. They add no
             // indices and no advance, so the first letter starts at 0.
             EXPECT_EQ(std::vector<int>({3, 4}), DrawnCharacters(*l.generator));
             EXPECT_EQ(40, l.generator->GetVertexCount());
             EXPECT_FLOAT_EQ(0.0f, l.generator->GetAdvances()[0]);
             EXPECT_FLOAT_EQ(l.Vertex(0, 0).position.x, l.Vertex(0, 1).position.x);
             EXPECT_EQ(Vector2f(0, 0), l.Cursor(3));
         }},
        {"a colour tag colours its glyphs", Utf16("<color=#ff000080>a</color>b"), LayoutOptions(), true, 1u,
         [](const LayoutRun& l) {
             // The opening tag is 17 units long, so 'a' is character 17. The closing tag takes 18
             // to 25, and 'b' at 26 is back to the colour given to the generator.
             for (int corner = 0; corner < 4; ++corner)
                 EXPECT_EQ(ColorRGBA32(255, 0, 0, 128), l.Vertex(17, corner).color);
             EXPECT_EQ(ColorRGBA32(10, 20, 30, 255), l.Vertex(26, 0).color);
         }},
        {"badly nested tags show as text", Utf16("<b><i></b></i>"), LayoutOptions(), true, 1u,
         [](const LayoutRun& l) { EXPECT_EQ(14u, DrawnCharacters(*l.generator).size()); }},
        {"an unknown tag shows as text", Utf16("<x>a</x>"), LayoutOptions(), true, 1u,
         [](const LayoutRun& l) { EXPECT_EQ(8u, DrawnCharacters(*l.generator).size()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The font is shared by all rows, while each row gets its own generator and vertex array.
        LayoutRun layout = Run(font, c.text, c.options);
        EXPECT_EQ(c.fits, layout.fits);
        EXPECT_EQ(c.lines, layout.generator->GetLines().size());
        if (c.lines > 0)
        {
            EXPECT_EQ(4 * ((int)c.text.size() + 1), layout.generator->GetVertexCount());
        }
        c.check(layout);
    }
}

TEST_F(TextLayoutTest, ASpaceAdvanceOfZeroMakesTabsFourPixelsPerStep)
{
    Font& font = NewBakedFont(false);
    LayoutRun layout = Run(font, Utf16("\ta"));
    // The fallback step of 4 is still multiplied by the tab size, 2 * 4 = 8.
    EXPECT_EQ(Vector2f(8, 0), layout.Cursor(1));
}

TEST_F(TextLayoutTest, OverlongTextIsCutWithAnError)
{
    Font& font = NewBakedFont();
    LogCapture log;
    // The vertex array is sized for all 20000 characters, so the cut comes from the generator's
    // own limit and not from lack of room. The capture has to exist before the run to see the
    // message.
    LayoutRun layout = Run(font, std::vector<uint16_t>(20000, 'a'));
    EXPECT_EQ(1u, log.Count("String too long for TextMeshGenerator. Cutting off characters."));
    EXPECT_EQ(NativeTextGenerator::kMaxCharacters, layout.generator->GetCharacterCount());
    EXPECT_EQ(4 * (NativeTextGenerator::kMaxCharacters + 1), layout.generator->GetVertexCount());
}

TEST_F(TextLayoutTest, MaterialsPastTheEighthFallBackToTheFirst)
{
    Font& font = NewBakedFont();
    LogCapture log;
    LayoutRun layout = Run(font, Utf16("<material=9>a</material><material=2>b</material>"));
    EXPECT_EQ(1u, log.Count("Only 8 materials are allowed per TextMesh."));
    // Material 9 is drawn with material 0 and doesn't raise the count; material 2 does, to the
    // three slots 0, 1 and 2.
    EXPECT_EQ(3, layout.generator->GetMaterialCount());
    // Tag characters count too: the first tag takes 12 units, so 'a' is character 12. Its closing
    // tag ends at 23 and the second opening tag at 35, which puts 'b' at 36.
    EXPECT_EQ(std::vector<int>({12}), DrawnCharacters(*layout.generator));
    ASSERT_EQ(6u, layout.generator->GetIndices(2).size());
    EXPECT_EQ(4 * 36, layout.generator->GetIndices(2)[2]);
}

// Material 0's list writes into a lent buffer and carries on in its own memory once that is full.
TEST_F(TextLayoutTest, ALentIndexBufferFillsAndTheListGrowsPastIt)
{
    Font& font = NewBakedFont();
    const std::vector<uint16_t> text = Utf16("abab");
    const std::vector<int> expected = DrawnCharacters(*Run(font, text).generator);
    ASSERT_EQ(std::vector<int>({0, 1, 2, 3}), expected);
    // Four quads need 24 indices. The sizes cover no buffer, room for one quad, an end in the
    // middle of a quad, an exact fit and more room than needed.
    for (size_t lent : {0u, 6u, 9u, 24u, 48u})
    {
        std::vector<UI::UIVertex> vertices(4 * (text.size() + 1));
        UTF16String string("abab");
        NativeTextGenerator generator(string, font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f, Vector2f(0, 100), false, 0,
                                      1.0f, 0, 4, false, 1.0f, 1.0f, false, false, vertices.data(), (int)vertices.size());
        ASSERT_TRUE(generator.Setup());
        // One extra element past the lent length holds a marker, so a write beyond the end shows
        // up in the check below.
        std::vector<uint16_t> buffer(lent + 1, 0xBEEF);
        // The buffer is lent after setup and before processing, so the two steps are called here
        // one by one instead of through the function that runs both.
        generator.LendIndexBuffer(lent != 0 ? buffer.data() : nullptr, lent);
        generator.ProcessString();
        EXPECT_EQ(expected, DrawnCharacters(generator)) << lent;
        EXPECT_EQ(0xBEEF, buffer[lent]) << "nothing written past the lent buffer, " << lent;
        if (lent >= 6)
        {
            // The marker value is far above the 20 vertex numbers in use, so a match means that
            // the list really wrote into the buffer.
            EXPECT_EQ(generator.GetIndices(0)[0], buffer[0]) << lent;
        }
    }
}

TEST_F(TextLayoutTest, ArraysTooSmallForTheClosingBreakLayOutNothing)
{
    Font& font = NewBakedFont();
    std::vector<uint16_t> text = Utf16("ab");
    UTF16String string("ab");
    UI::UIVertex vertices[3];
    NativeTextGenerator generator(string, font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f, Vector2f(0, 100), false, 0,
                                  1.0f, 0, 4, false, 1.0f, 1.0f, false, false, vertices, 3);
    // Three vertices can't hold the closing break's four, so the count stays 0, unlike a text cut
    // by the vertical limit, which still reports four.
    EXPECT_FALSE(TextRendering::InternalStringGenerator(generator, true));
    EXPECT_EQ(0, generator.GetVertexCount());
}

TEST_F(TextLayoutTest, DynamicFontMetricsScaleWithTheSize)
{
    Font& font = NewDynamicFont("DejaVuSans.ttf", 16);
    LayoutRun small = Run(font, Utf16("Hello"));
    ASSERT_TRUE(small.fits);
    float width16 = small.generator->GetBounds().width;
    EXPECT_GT(width16, 0.0f);
    // Line heights are whole numbers, so the font's spacing is truncated the same way before
    // comparing.
    EXPECT_EQ((int)font.GetLineSpacing(16), small.generator->GetLines()[0].height);
    // A size tag doubles the pixel size of what it covers.
    LayoutRun big = Run(font, Utf16("<size=32>Hello</size>"));
    // Advances can round differently at each size, so the doubled width is compared within two
    // pixels.
    EXPECT_NEAR(2.0f * width16, big.generator->GetBounds().width, 2.0f);
    // The line takes its height from the tag's size, although the font's own size is 16.
    EXPECT_EQ((int)font.GetLineSpacing(32), big.generator->GetLines()[0].height);
    // A size past int's range is the largest size the font cache keeps, not a wrapped negative one.
    LayoutRun huge = Run(font, Utf16("<size=2147483647>H</size>"));
    LayoutRun largest = Run(font, Utf16("<size=1073741824>H</size>"));
    // Equal heights alone would also pass if both sizes collapsed to the same small value; this
    // rules that out.
    EXPECT_GT(huge.generator->GetBounds().height, big.generator->GetBounds().height);
    EXPECT_EQ(largest.generator->GetBounds().height, huge.generator->GetBounds().height);
}
} // namespace fonttest
