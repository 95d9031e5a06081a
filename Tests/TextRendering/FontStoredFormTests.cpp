// The font's stored form: the current version written and read back, and the older layouts a file
// of an earlier version holds, read through the tolerant reader.
#include "FontTestSupport.h"

#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/ObjectStreams.h"

namespace fonttest
{
namespace
{
// An older font layout, field by field as such a file holds it.
struct StoredOldFont
{
    // Chooses the layout that Transfer produces: versions up to 3 add the grid fields, and
    // versions from 5 on add the descent. Tests must set it before calling ReadOld.
    int version = 4;
    int asciiStartOffset = 0;
    float lineSpacing = 2.0f;
    int convertCase = 0;
    std::vector<CharacterInfo> rects;
    float pixelScale = 0.5f;
    bool gridFont = false;
    int countX = 0, countY = 0;
    // Pairs of a cell number and that cell's advance as a fraction of the cell width. A cell may
    // appear more than once.
    std::vector<std::pair<int, float> > perCharacterKerning;
    // A float here, while Font keeps a whole number; the fraction lets a test tell truncation (12)
    // from rounding (13).
    float fontSize = 12.9f;
    float ascent = 10.0f;
    float descent = 3.0f;

    static const char* GetTypeString() { return "Font"; }
    // Runs twice per read, once to write the bytes and once to build the type tree. Field order,
    // names and version branches must therefore depend only on this object's state, or the tree
    // would describe different bytes from those written.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        core::string name("Old");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(rects, "m_CharacterRects");
        // Kerning is stored as a map keyed by two 16-bit characters, while Font holds a list of
        // pairs, so reading the single A-V entry also covers that conversion.
        std::map<std::pair<uint16_t, uint16_t>, float> kerning;
        kerning[std::make_pair((uint16_t)'A', (uint16_t)'V')] = -1.5f;
        transfer.Transfer(kerning, "m_KerningValues");
        transfer.Transfer(pixelScale, "m_PixelScale");
        if (version <= 3)
        {
            transfer.Transfer(gridFont, "m_GridFont");
            transfer.Transfer(countX, "m_FontCountX");
            transfer.Transfer(countY, "m_FontCountY");
            transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
        }
        transfer.Align();
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(ascent, "m_Ascent");
        if (version >= 5)
            transfer.Transfer(descent, "m_Descent");
    }
};

// Feeds an old layout to a current font: the stored form is written as plain unswapped bytes, then
// read by the tolerant reader, which matches it against the tree generated from the same object.
// The streamed reader would not do, as it is given no description of where the old fields lie.
void ReadOld(StoredOldFont& stored, Font& font)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        stored.Transfer(write);
        write.GetCachedWriter().CompleteWriting();
    }
    TypeTree tree;
    GenerateTypeTreeForValue(stored, "Base", tree, kNoTransferInstructionFlags);
    TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, font);
}
} // namespace

TEST_F(FontTest, CurrentVersionReadsBackFieldForField)
{
    // Runs once in each byte order. The floats are exact binary fractions such as 1.25 and 0.0625,
    // so the checks can ask for equality instead of a tolerance.
    for (bool swap : {false, true})
    {
        Font& font = New<Font>();
        font.m_AsciiStartOffset = 32;
        font.m_Tracking = 1.25f;
        font.m_LineSpacing = 14.0f;
        font.m_CharacterSpacing = 2;
        font.m_CharacterPadding = 3;
        CharacterInfo info;
        info.index = 7;
        info.uv = Rectf(0.25f, 0.5f, 0.125f, -0.0625f);
        info.vert = Rectf(1, 2, 3, -4);
        info.advance = 5.5f;
        info.flipped = true;
        font.m_CharacterRects.push_back(info);
        font.m_KerningValues.push_back({{65, 86}, -2.0f});
        font.m_PixelScale = 0.75f;
        // Three bytes, not a multiple of four, so the fields behind the array come back right only
        // if writer and reader agree on where the next one starts.
        font.m_FontData = {'a', 'b', 'c'};
        font.m_FontSize = 13;
        font.m_Ascent = 11.0f;
        font.m_Descent = 3.5f;
        font.m_DefaultStyle = 2;
        font.m_FontNames = {"One", "Two"};
        font.m_FontRenderingMode = 1;
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(font, swap);

        Font& back = New<Font>();
        TypeTree tree;
        GenerateTypeTree(font, tree);
        TestSupport::ReadObject(swap ? TestSupport::kStreamedSwapped : TestSupport::kStreamed, bytes, tree, back);
        EXPECT_EQ(32, back.m_AsciiStartOffset);
        EXPECT_EQ(1.25f, back.m_Tracking);
        EXPECT_EQ(14.0f, back.m_LineSpacing);
        EXPECT_EQ(2, back.m_CharacterSpacing);
        EXPECT_EQ(3, back.m_CharacterPadding);
        ASSERT_EQ(1u, back.m_CharacterRects.size());
        EXPECT_EQ(7u, back.m_CharacterRects[0].index);
        EXPECT_TRUE(back.m_CharacterRects[0].uv == info.uv);
        EXPECT_TRUE(back.m_CharacterRects[0].vert == info.vert);
        EXPECT_EQ(5.5f, back.m_CharacterRects[0].advance);
        EXPECT_TRUE(back.m_CharacterRects[0].flipped);
        ASSERT_EQ(1u, back.m_KerningValues.size());
        EXPECT_EQ(-2.0f, back.m_KerningValues[0].second);
        EXPECT_EQ(0.75f, back.m_PixelScale);
        EXPECT_EQ(font.m_FontData, back.m_FontData);
        EXPECT_EQ(13, back.m_FontSize);
        EXPECT_EQ(3.5f, back.m_Descent);
        EXPECT_EQ(2u, back.m_DefaultStyle);
        ASSERT_EQ(2u, back.m_FontNames.size());
        EXPECT_STREQ("Two", back.m_FontNames[1].c_str());
        EXPECT_EQ(1, back.m_FontRenderingMode);

        // The tolerant reader over the written layout gives the same font.
        Font& safe = New<Font>();
        TestSupport::ReadObject(swap ? TestSupport::kSafeSwapped : TestSupport::kSafe, bytes, tree, safe);
        EXPECT_EQ(13, safe.m_FontSize);
        EXPECT_EQ(font.m_FontData, safe.m_FontData);
        ASSERT_EQ(1u, safe.m_CharacterRects.size());
        EXPECT_EQ(5.5f, safe.m_CharacterRects[0].advance);
    }
}

TEST_F(FontTest, DynamicFontWritesNoBakedRecords)
{
    Font& font = New<Font>();
    font.m_ConvertCase = TextRendering::kDynamicFont;
    // Three records exist in memory, so an empty list after reading shows that writing dropped
    // them, not that there was nothing to write.
    font.m_CharacterRects.resize(3);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(font, false);
    Font& back = New<Font>();
    // Set before the read so that both kinds of destination are tried: this font is already
    // dynamic when the bytes arrive, while the one below starts with its default setting.
    back.m_ConvertCase = TextRendering::kDynamicFont;
    TypeTree tree;
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, tree, back);
    EXPECT_EQ(TextRendering::kDynamicFont, back.m_ConvertCase);
    EXPECT_TRUE(back.m_CharacterRects.empty());
    // A baked font reading the same bytes finds an empty record list in them.
    Font& baked = New<Font>();
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, tree, baked);
    EXPECT_TRUE(baked.m_CharacterRects.empty());
}

TEST_F(FontTest, FontSizeIsTruncatedAndWrittenBackWhole)
{
    StoredOldFont stored;
    stored.version = 5;
    Font& font = New<Font>();
    ReadOld(stored, font);
    EXPECT_EQ(12, font.m_FontSize);
    // Version 5 stores a descent, so the 3 is taken as it is, not worked out from other fields as
    // for version 4.
    EXPECT_EQ(3.0f, font.m_Descent);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(font, false);
    Font& back = New<Font>();
    TypeTree tree;
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, tree, back);
    EXPECT_EQ(12, back.m_FontSize);

    // Sizes no int holds stop at its ends; NaN reads 0.
    const struct
    {
        float stored;
        // Near 2^31 floats lie 128 apart, so 2147483520 (2^31 - 128) is the largest float an int
        // can hold; INT_MAX itself would round up to 2^31 and overflow. The negative end stops at
        // the same magnitude.
        int read;
    } cases[] = {{7.7e31f, 2147483520}, {-7.7e31f, -2147483520}, {NAN, 0}};
    for (const auto& c : cases)
    {
        StoredOldFont huge;
        huge.version = 5;
        huge.fontSize = c.stored;
        Font& read = New<Font>();
        ReadOld(huge, read);
        EXPECT_EQ(c.read, read.m_FontSize) << c.stored;
    }
}

TEST_F(FontTest, OlderVersionsUpgrade)
{
    {
        // Version 4 had no descent of its own.
        StoredOldFont stored;
        stored.version = 4;
        Font& font = New<Font>();
        ReadOld(stored, font);
        // The 3 in the stored object is not written at version 4. The expected 8 is worked out
        // during the upgrade, as the ascent of 10 less the line spacing of 2.
        EXPECT_EQ(10.0f - 2.0f, font.m_Descent);
        EXPECT_EQ(2.0f, font.m_LineSpacing);
        ASSERT_EQ(1u, font.m_KerningValues.size());
        EXPECT_EQ(-1.5f, font.m_KerningValues[0].second);
    }
    {
        // Version 1 stored its line spacing one unit short.
        StoredOldFont stored;
        stored.version = 1;
        Font& font = New<Font>();
        ReadOld(stored, font);
        // The stored 2 gains the missing unit and becomes 3. This version also writes the grid
        // fields, but with the grid flag off they add no records.
        EXPECT_EQ(3.0f, font.m_LineSpacing);
    }
}

TEST_F(FontTest, GridFontBecomesRecordsScaledByItsTexture)
{
    StoredOldFont stored;
    stored.version = 3;
    stored.gridFont = true;
    stored.countX = 16;
    stored.countY = 16;
    stored.lineSpacing = 1.0f;
    stored.perCharacterKerning = {{17, 0.5f}, {17, 0.75f}};
    Font& font = New<Font>();
    ReadOld(stored, font);
    ASSERT_EQ(256u, font.m_CharacterRects.size());
    // The texture's size is unknown while reading, so the stored 0.5 gives way to the negated grid
    // count. AwakeFromLoad later turns it into a real scale: 16 cells over 256 pixels is 1/16.
    EXPECT_EQ(-16.0f, font.m_PixelScale);

    Texture2D& texture = New<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(256, 256, kTexFormatAlpha8, Texture2D::kNoneInitFlags));
    // The texture has to be set before the wake, which takes the cell size from it: 256 / 16 = 16
    // pixels, by which the line spacing of 1 is multiplied.
    font.m_Texture = PPtr<Texture>(&texture);
    font.AwakeFromLoad(0);
    EXPECT_FLOAT_EQ(1.0f / 16.0f, font.m_PixelScale);
    EXPECT_FLOAT_EQ(16.0f, font.m_LineSpacing);
    // Cell 17 of a 16-wide grid is column 1, row 1. Rows count down from the top of the texture,
    // where v is 1, so its left edge is at 1/16 and its top edge at 15/16.
    const CharacterInfo& cell = font.m_CharacterRects[17];
    EXPECT_TRUE(cell.vert == Rectf(0, 0, 16, -16));
    EXPECT_FLOAT_EQ(1.0f / 16.0f, cell.uv.x);
    EXPECT_FLOAT_EQ(1.0f - 1.0f / 16.0f, cell.uv.y + cell.uv.height);
    // The last kerning entry of a cell wins, scaled like the quad.
    EXPECT_FLOAT_EQ(0.75f * 16.0f, cell.advance);
    // Cell 3 has no kerning entry and keeps the full cell width as its advance.
    EXPECT_FLOAT_EQ(16.0f, font.m_CharacterRects[3].advance);
}

TEST_F(FontTest, GridCountsThatDescribeNoGridAddNoRecords)
{
    struct Case
    {
        // Besides zero and negative sides, the product matters: 300 by 300 has modest sides but
        // makes 90000 cells, more than the 65536 values of a 16-bit character.
        int x, y;
    } cases[] = {{0, 16}, {16, 0}, {-1, 5}, {70000, 1}, {300, 300}};
    for (const Case& c : cases)
    {
        std::vector<CharacterInfo> records;
        TextRendering::AddGridFontRecords(records, c.x, c.y, 0, {});
        EXPECT_TRUE(records.empty()) << c.x << " x " << c.y;
    }
}

TEST_F(FontTest, GlyphNumbersFollowCaseConversion)
{
    struct Case
    {
        int convertCase;
        int offset;
        // With case conversion on, only the low byte of the code counts: 0x161 becomes 0x61 'a',
        // then 'A' (65), and less the offset 32 gives 33. With conversion off the whole code is
        // kept, so the same character gives 0x161 - 32.
        unsigned code;
        int record;
    } cases[] = {{1, 32, 97, 33}, {1, 32, 0x161, 33}, {1, 32, 'A', 33}, {2, 0, 'A', 'a'}, {2, 0, 0x141, 'a'},
                 {0, 32, 0x161, 0x161 - 32}, {TextRendering::kDynamicFont, 0, 'a', 'a'},
                 // A stored offset at the int's end wraps rather than overflowing.
                 {0, INT32_MIN, 5, INT32_MIN + 5}, {0, -1, 0xFFFFFFFFu, 0}};
    for (const Case& c : cases)
    {
        Font& font = New<Font>();
        font.m_ConvertCase = c.convertCase;
        font.m_AsciiStartOffset = c.offset;
        EXPECT_EQ(c.record, font.GetGlyphNo(c.code)) << "case " << c.convertCase << " code " << c.code;
    }
}

TEST_F(FontTest, FirstBakedRecordOfAKeyWins)
{
    Font& font = New<Font>();
    font.m_FontSize = 10;
    CharacterInfo first;
    first.index = 65;
    first.advance = 3.0f;
    // Both records share index 65 and differ only in advance, so the advance returned tells which
    // one was kept.
    CharacterInfo second = first;
    second.advance = 9.0f;
    font.m_CharacterRects = {first, second};
    font.AwakeFromLoad(0);
    EXPECT_EQ(3.0f, font.GetCharacterAdvance('A', 0, 0, 1.0f));
    // A baked font answers only at its own size and without style.
    LogCapture log;
    EXPECT_FALSE(font.HasCharacterInTexture('A', 20, 0, 1.0f));
    EXPECT_EQ(1u, log.Count("Font size and style overrides are only supported for dynamic fonts."));
    // A size the baked font cannot serve gives -1, which differs from 0, the count when no
    // character fits.
    EXPECT_EQ(-1, font.GetNumCharactersThatFitWithinWidth(Utf16("AA"), 100.0f, 20, 0));
}
} // namespace fonttest

namespace fonttest
{
// Cut anywhere, a stored dynamic font with an embedded file reads, wakes and caches text without
// crashing: FreeType refuses the partial file or opens what it can.
TEST_F(FontTest, TruncatedStoredFontsLoadWithoutCrashing)
{
    Font& source = New<Font>();
    source.m_ConvertCase = TextRendering::kDynamicFont;
    source.m_FontSize = 12;
    source.m_FontNames = {"Cut"};
    source.m_FontData = ReadFileBytes(std::string(kDejaVuFolder) + "/DejaVuSansMono.ttf");
    dynamic_array<uint8_t> full = TestSupport::WriteObject(source, false);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    // The added 1 keeps the step above zero and limits the coarse pass to at most 23 cuts, however
    // large the font file is.
    const size_t step = full.size() / 23 + 1;
    std::vector<size_t> lengths;
    // The first 200 bytes are cut every 3 bytes. As 3 is no multiple of four, cuts also land
    // inside four-byte values, not just between fields. Length 0 covers empty input.
    for (size_t length = 0; length < 200; length += 3)
        lengths.push_back(length);
    for (size_t length = 200; length < full.size(); length += step)
        lengths.push_back(length);
    for (size_t length : lengths)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(full.begin(), full.begin() + length);
        for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kSafe})
        {
            // Taken before the font and its texture exist, so the check at the end of the pass
            // measures what this one cut left behind.
            const size_t heldBefore = GetMemoryManager()->GetTotalAllocatedMemory();
            Font& back = New<Font>();
            LogCapture log;
            TestSupport::ReadObject(kind, bytes, tree, back);
            // The streamed reader reports running off the end once per read, not once per missing
            // field. The tolerant reader is not held to that message.
            if (kind == TestSupport::kStreamed)
            {
                EXPECT_EQ(1u, log.Count("Position out of bounds")) << length;
            }
            Texture2D& texture = New<Texture2D>();
            back.m_Texture = PPtr<Texture>(&texture);
            back.AwakeFromLoad(0);
            std::vector<uint16_t> text = Utf16("Cut text");
            // The result is ignored on purpose: a cut may leave the font without a usable face or
            // size, and then failing to cache is a valid outcome.
            back.CacheFontForText(text.data(), (int)text.size(), 0, 1.0f, 0, nullptr);
            EXPECT_LE(back.m_FontSize, 500) << length;
            // A cut font of size 0 grows its texture to the largest (16 MiB): all of it goes with the
            // font, or the cuts together outgrow a 32-bit process.
            DestroyNow(back);
            DestroyNow(texture);
            // The 1 MiB of slack is far below the 16 MiB a fully grown texture takes, so even one
            // left alive fails the check.
            EXPECT_LT(GetMemoryManager()->GetTotalAllocatedMemory(), heldBefore + 1024 * 1024) << length;
        }
    }
}
} // namespace fonttest
