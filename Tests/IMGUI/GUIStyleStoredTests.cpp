// The stored form of a GUI style (as script fields and skins hold it): its layout, the four readers,
// tolerant reading of other layouts, and damaged data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Serialize/SafeBinaryReadTestSupport.h"

namespace
{
GUIStyle FilledStyle()
{
    GUIStyle style;
    style.m_Name = "button";
    GUIStyleState* states[] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                               &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    for (int i = 0; i < 8; ++i)
    {
        states[i]->m_Background = PPtr<Texture2D>(100 + 2 * i);
        states[i]->m_TextColor = ColorRGBAf(0.1f * i, 0.5f, 1.0f - 0.1f * i, 0.25f);
    }
    RectOffset* offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    for (int i = 0; i < 4; ++i)
    {
        offsets[i]->left = 10 * i + 1;
        offsets[i]->right = 10 * i + 2;
        offsets[i]->top = 10 * i + 3;
        offsets[i]->bottom = 10 * i + 4;
    }
    style.m_Font = PPtr<TextRendering::Font>(77);
    style.m_FontSize = 17;
    style.m_FontStyle = 2;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_TextClipping = 1;
    style.m_ImagePosition = kImageAbove;
    style.m_ContentOffset = Vector2f(1.5f, -2.5f);
    style.m_FixedWidth = 120.0f;
    style.m_FixedHeight = 24.0f;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    return style;
}

// Every stored member, as text, to compare two styles whole.
std::string Describe(const GUIStyle& s)
{
    std::string out = "'" + s.m_Name + "'";
    const GUIStyleState* states[] = {&s.m_Normal, &s.m_Hover, &s.m_Active, &s.m_Focused,
                                     &s.m_OnNormal, &s.m_OnHover, &s.m_OnActive, &s.m_OnFocused};
    for (const GUIStyleState* st : states)
        out += " " + std::to_string(st->m_Background.GetInstanceID()) + ":" + std::to_string(st->m_TextColor.r) + "," +
               std::to_string(st->m_TextColor.g) + "," + std::to_string(st->m_TextColor.b) + "," +
               std::to_string(st->m_TextColor.a);
    const RectOffset* offsets[] = {&s.m_Border, &s.m_Margin, &s.m_Padding, &s.m_Overflow};
    for (const RectOffset* o : offsets)
        out += " [" + std::to_string(o->left) + " " + std::to_string(o->right) + " " + std::to_string(o->top) + " " +
               std::to_string(o->bottom) + "]";
    out += " font " + std::to_string(s.m_Font.GetInstanceID()) + " " + std::to_string(s.m_FontSize) + " " +
           std::to_string(s.m_FontStyle) + " align " + std::to_string(s.m_Alignment) + " wrap " +
           std::to_string(s.m_WordWrap) + " rich " + std::to_string(s.m_RichText) + " clip " +
           std::to_string(s.m_TextClipping) + " image " + std::to_string(s.m_ImagePosition) + " offset " +
           std::to_string(s.m_ContentOffset.x) + "," + std::to_string(s.m_ContentOffset.y) + " fixed " +
           std::to_string(s.m_FixedWidth) + "x" + std::to_string(s.m_FixedHeight) + " stretch " +
           std::to_string(s.m_StretchWidth) + std::to_string(s.m_StretchHeight);
    return out;
}

int32_t Int32At(const dynamic_array<uint8_t>& bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(GUIStyleStoredForm, TheLayoutHoldsEveryMemberAndEachReaderGivesTheStyleBack)
{
    GUIStyle written = FilledStyle();
    written.m_ClipOffset = Vector2f(9.0f, 9.0f);
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(written, false);
    // Name length and bytes padded to 12, eight 28-byte states to 236, four offsets to 300, the font
    // reference to 312, three ints to 324, two bytes padded to 328, two ints to 336, the content
    // offset to 344, the fixed sizes to 352, two bytes padded to 356.
    ASSERT_EQ(356u, bytes.size());
    EXPECT_EQ(6, Int32At(bytes, 0));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "button", 6));
    // Outside a serialized file a reference is its instance ID and a path ID of 0.
    EXPECT_EQ(100, Int32At(bytes, 12));
    EXPECT_EQ(0, Int32At(bytes, 16));
    EXPECT_EQ(102, Int32At(bytes, 12 + 28));
    EXPECT_EQ(1, Int32At(bytes, 236));  // the border's left
    EXPECT_EQ(77, Int32At(bytes, 300)); // the font
    EXPECT_EQ(17, Int32At(bytes, 312)); // the font size comes before the style and alignment
    EXPECT_EQ(1, bytes[324]);           // word wrap
    EXPECT_EQ(0, bytes[325]);           // rich text
    EXPECT_EQ(1, Int32At(bytes, 328));  // text clipping
    EXPECT_EQ(0, bytes[352]);           // stretch width
    EXPECT_EQ(1, bytes[353]);           // stretch height

    TypeTree tree;
    SafeReadTest::StoredTree(written, tree);
    const std::string expected = Describe(FilledStyle());
    for (const bool swap : {false, true})
    {
        dynamic_array<uint8_t> stored = SafeReadTest::Write(written, swap);
        GUIStyle streamed, tolerant;
        if (swap)
            SafeReadTest::ReadStreamed<true>(stored, streamed);
        else
            SafeReadTest::ReadStreamed<false>(stored, streamed);
        SafeReadTest::ReadSafe(tree, stored, swap, tolerant);
        EXPECT_EQ(expected, Describe(streamed)) << "swapped " << swap;
        EXPECT_EQ(expected, Describe(tolerant)) << "swapped " << swap;
        // The clip offset is a script's setting, never stored.
        EXPECT_EQ(0.0f, streamed.m_ClipOffset.x);
    }
}

// An older layout of the style: fewer members, and the state's record under another type name.
struct OldState
{
    int32_t backgroundID = 0;
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    static const char* GetTypeString() { return "OldStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        PPtr<Texture2D> background(backgroundID);
        transfer.Transfer(background, "m_Background");
        transfer.Transfer(color, "m_TextColor");
    }
};
// Offsets under another type name too.
struct OldOffset
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    static const char* GetTypeString() { return "OldRectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};
struct OldStyle
{
    core::string name;
    OldState normal;
    OldOffset padding;
    int32_t fontSize = 0;
    float fixedWidth = 0.0f; // stored under the type name of another width
    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(normal, "m_Normal");
        transfer.Transfer(padding, "m_Padding");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fixedWidth, "m_Unused");
    }
};

TEST(GUIStyleStoredForm, TolerantReadingTakesWhatTheStoredLayoutHoldsAndLeavesTheRest)
{
    OldStyle old;
    old.name = core::string("old label");
    old.normal.backgroundID = 42;
    old.normal.color = ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f);
    old.padding.left = 3;
    old.padding.bottom = 5;
    old.fontSize = 11;
    old.fixedWidth = 50.0f;
    TypeTree tree;
    SafeReadTest::StoredTree(old, tree);
    for (const bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(old, swap);
        GUIStyle style;
        SafeReadTest::ReadSafe(tree, bytes, swap, style);
        EXPECT_EQ("old label", style.m_Name);
        // The state and the offsets are read member by member although their stored type names differ.
        EXPECT_EQ(42, style.m_Normal.m_Background.GetInstanceID());
        EXPECT_FLOAT_EQ(0.8f, style.m_Normal.m_TextColor.g);
        EXPECT_EQ(3, style.m_Padding.left);
        EXPECT_EQ(5, style.m_Padding.bottom);
        EXPECT_EQ(11, style.m_FontSize);
        // What the layout lacks keeps the default style's value.
        const GUIStyle defaults;
        EXPECT_EQ(0.0f, style.m_FixedWidth);
        EXPECT_EQ(0, style.m_Font.GetInstanceID());
        EXPECT_EQ(defaults.m_RichText, style.m_RichText);
        EXPECT_EQ(defaults.m_StretchWidth, style.m_StretchWidth);
        EXPECT_EQ(0, style.m_Hover.m_Background.GetInstanceID());
    }
}

// Cut or damaged data: every reader stops at the end of what it was given, and the style it
// leaves is whole (its name holds no more than the data had).
TEST(GUIStyleStoredForm, CutAndDamagedDataIsReadWithoutGoingPastItsEnd)
{
    GUIStyle written = FilledStyle();
    TypeTree tree;
    SafeReadTest::StoredTree(written, tree);
    const dynamic_array<uint8_t> whole = SafeReadTest::Write(written, false);
    struct Damage
    {
        const char* what;
        size_t at;
        int32_t value; // written at `at` as an int32; size cut to `cut` when not 0
        size_t cut;
    };
    const Damage damages[] = {
        {"a name longer than the data", 0, 0x7fffffff, 0},
        {"a negative name length", 0, -1, 0},
        {"a name of exactly the rest", 0, 352, 0},
        {"cut inside the name", 0, 6, 7},
        {"cut inside the states", 0, 6, 100},
        {"cut inside the font reference", 0, 6, 305},
        {"cut before the last flags", 0, 6, 352},
        {"nothing at all", 0, 6, 1},
    };
    for (const Damage& damage : damages)
    {
        for (const bool tolerant : {false, true})
        {
            dynamic_array<uint8_t> bytes = whole;
            std::memcpy(bytes.data() + damage.at, &damage.value, 4);
            if (damage.cut != 0)
                bytes.resize_uninitialized(damage.cut - 1);
            GUIStyle style;
            if (tolerant)
                SafeReadTest::ReadSafe(tree, bytes, false, style);
            else
                SafeReadTest::ReadStreamed<false>(bytes, style);
            EXPECT_LE(style.m_Name.size(), bytes.size()) << damage.what << (tolerant ? " (tolerant)" : "");
            // The result is a style like any other: it copies and measures its content area.
            GUIStyle copy = style;
            const Rectf inner = copy.m_Padding.Remove(copy.ClampRect(Rectf(0.0f, 0.0f, 100.0f, 40.0f)));
            EXPECT_FALSE(std::isnan(inner.width)) << damage.what;
        }
    }
}
} // namespace
