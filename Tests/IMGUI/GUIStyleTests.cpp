#include <gtest/gtest.h>

#include <cmath>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIServices.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/IMGUI/IMGUITestSupport.h"

namespace
{
// Styles whose states have a background or only a text colour, over registered texture classes.
class GUIStyleTest : public GUIStateTest
{
protected:
    void SetUp() override
    {
        GUIStateTest::SetUp();
        gfxtest::EnsurePropertyNames();
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_NamedObject();
        RegisterClass_Font();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        m_Texture = static_cast<Texture2D*>(ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Texture);
    }
    void TearDown() override
    {
        GUIStyle::CleanupGUIResources(true);
        DestroySingleObject(m_Texture);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        delete m_Device;
        GUIStateTest::TearDown();
    }
    // The states named by letter get the background: n h a f (off) and N H A F (on).
    GUIStyle StyleWith(const char* states)
    {
        GUIStyle style;
        GUIStyleState* byLetter[128] = {};
        byLetter['n'] = &style.m_Normal;
        byLetter['h'] = &style.m_Hover;
        byLetter['a'] = &style.m_Active;
        byLetter['f'] = &style.m_Focused;
        byLetter['N'] = &style.m_OnNormal;
        byLetter['H'] = &style.m_OnHover;
        byLetter['A'] = &style.m_OnActive;
        byLetter['F'] = &style.m_OnFocused;
        for (const char* c = states; *c != 0; ++c)
            byLetter[(int)*c]->m_Background = PPtr<Texture2D>(m_Texture);
        return style;
    }
    static char Letter(const GUIStyle& style, const GUIStyleState* st)
    {
        const GUIStyleState* all[] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                      &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
        const char letters[] = "nhafNHAF";
        for (int i = 0; i < 8; ++i)
            if (all[i] == st)
                return letters[i];
        return '?';
    }

    RecordingGfxDevice* m_Device = nullptr;
    Texture2D* m_Texture = nullptr;
};

struct StateCase
{
    const char* backgrounds;
    bool hover, active, on, focus, enabled;
    char expected;
};

TEST_F(GUIStyleTest, TheStateToDrawIsTheMostSpecificOneWithABackground)
{
    const StateCase cases[] = {
        {"nh", true, false, false, false, true, 'h'},
        {"n", true, false, false, false, true, 'n'},      // hover without a background: normal
        {"nhf", false, false, false, true, true, 'f'},
        {"nh", false, false, false, true, true, 'h'},     // focus without its own: hover, mouse elsewhere
        {"nha", true, true, false, false, true, 'a'},
        {"nha", false, true, false, false, true, 'n'},    // active needs the hover too
        {"nhaf", true, true, false, true, true, 'a'},
        {"nha", true, true, false, false, false, 'n'},    // disabled GUI: normal
        {"nHN", true, false, true, false, true, 'H'},
        {"nH", true, false, true, false, true, 'H'},      // on hover needs no on normal
        {"nN", true, true, true, true, true, 'N'},
        {"nHN", true, false, true, false, false, 'N'},    // disabled and on: on normal
        {"nH", true, false, true, false, false, 'n'},
        {"", true, true, true, true, true, 'n'},
    };
    for (const StateCase& c : cases)
    {
        GUIStyle style = StyleWith(c.backgrounds);
        // A text colour alone never makes a state drawn.
        style.m_Hover.m_TextColor = ColorRGBAf(1, 0, 0, 1);
        State().m_OnGUIState.m_Enabled = c.enabled ? 1 : 0;
        const GUIStyleState* st = style.GetGUIStyleState(State(), c.hover, c.active, c.on, c.focus);
        EXPECT_EQ(c.expected, Letter(style, st)) << c.backgrounds << " hover " << c.hover << " active " << c.active
                                                 << " on " << c.on << " focus " << c.focus << " enabled " << c.enabled;
    }
}

TEST_F(GUIStyleTest, AFixedSizeReplacesTheRectanglesSizeAndTheClipMatrixMapsOntoTheInnerTexels)
{
    GUIStyle style;
    style.m_FixedWidth = 100;
    EXPECT_EQ(Rectf(5, 6, 100, 40), style.ClampRect(Rectf(5, 6, 300, 40)));
    style.m_FixedHeight = 12;
    EXPECT_EQ(Rectf(5, 6, 100, 12), style.ClampRect(Rectf(5, 6, 300, 40)));
    // Drawing rounds the edges, not the position and size.
    EXPECT_EQ(Rectf(10, 11, 21, 20), GUIStyle().GetDrawRect(Rectf(10.4f, 10.6f, 20.2f, 20.2f)));
    EXPECT_EQ(Rectf(10, 11, 100, 12), style.GetDrawRect(Rectf(10.4f, 10.6f, 20.2f, 20.2f)));

    float m[16];
    GUIStyle::CalcGUIClipTextureMatrix(Rectf(10, 20, 100, 50), m);
    // The rectangle's corners land on texels 1 and 15 of 16: u and v 0.0625 and 0.9375.
    EXPECT_FLOAT_EQ(0.0625f, m[0] * 10 + m[12]);
    EXPECT_FLOAT_EQ(0.9375f, m[0] * 110 + m[12]);
    EXPECT_FLOAT_EQ(0.0625f, m[5] * 20 + m[13]);
    EXPECT_FLOAT_EQ(0.9375f, m[5] * 70 + m[13]);
    EXPECT_FLOAT_EQ(0.0f, m[10]);
    EXPECT_FLOAT_EQ(1.0f, m[14]);
    GUIStyle::CalcGUIClipTextureMatrix(Rectf(0, 0, 0, 10), m);
    EXPECT_TRUE(std::isinf(m[0]));

    GUIStyle::SetGUIClipRect(Rectf(1, 2, 3, 4));
    EXPECT_EQ(Rectf(1, 2, 3, 4), GUIStyle::GetGUIClipRect());
    const Matrix4x4f& stored = m_Device->GetBuiltinParamValues().GetMatrixParam(kShaderMatGUIClip);
    EXPECT_FLOAT_EQ(0.875f / 3, stored.Get(0, 0));
}
} // namespace

namespace
{
int ScreenWidth()
{
    return 800;
}
int ScreenHeight()
{
    return 600;
}
const IMGUIServices kScreen = {nullptr, &ScreenWidth, &ScreenHeight, nullptr, nullptr};

// A repaint of the 800 x 600 screen inside one region (the state keeps the event, which the caller
// holds); the caller ends it with EndRepaint.
void BeginRepaintInRegion(GUIState& state, InputEvent& repaint, const Rectf& region)
{
    SetIMGUIServices(&kScreen);
    repaint.type = InputEvent::kRepaint;
    state.SetEvent(repaint);
    state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
    state.m_CanvasGUIState.Push(*state.m_CurrentEvent, region, Vector2f(0, 0), Vector2f(0, 0), false);
}
void EndRepaint(GUIState& state)
{
    state.m_CanvasGUIState.EndThroughException();
    SetIMGUIServices(nullptr);
}

// A repaint inside a region draws the region's own pixels at its place on the screen.
TEST_F(GUIStyleTest, ARepaintPointsTheViewportAtTheScreenAndTheProjectionAtTheRegion)
{
    GUIState& state = State();
    InputEvent repaint;
    BeginRepaintInRegion(state, repaint, Rectf(100, 50, 200, 100));
    EXPECT_EQ(RectT<int>(0, 0, 800, 600), m_Device->GetViewport());
    const Matrix4x4f projection = m_Device->GetDeviceProjectionMatrix();
    struct Corner
    {
        float x, y;       // in the region
        float px, py;     // on the screen, y from the top
    };
    for (const Corner& c : {Corner{0, 0, 100, 50}, Corner{200, 100, 300, 150}, Corner{20, 10, 120, 60}})
    {
        const Vector3f ndc = projection.MultiplyPoint3(Vector3f(c.x, c.y, 0));
        EXPECT_NEAR(c.px, (ndc.x + 1) * 0.5f * 800, 0.01f) << c.x << ", " << c.y;
        EXPECT_NEAR(c.py, (1 - ndc.y) * 0.5f * 600, 0.01f) << c.x << ", " << c.y;
    }
    EXPECT_EQ(Rectf(0, 0, 200, 100), GUIStyle::GetGUIClipRect());
    EndRepaint(state);
}
} // namespace

#include "Runtime/Foundation/Startup/TextRenderingInterface.h"
#include "Runtime/IMGUI/GUIContent.h"

namespace
{
// Image and text placement inside the content rectangle, for each image position.
TEST(GUIStyleContentRects, ImageAndTextShareTheRectangleAsTheImagePositionSays)
{
    struct Case
    {
        const char* what;
        int imagePosition, alignment;
        Vector2f image, text, offset;
        Rectf expectedImage, expectedText;
        float w, h;
    };
    const Rectf r(10, 20, 200, 40);
    const Case cases[] = {
        // One pixel between the image and the text; both centred on the taller.
        {"left", kImageLeft, 0, Vector2f(16, 16), Vector2f(50, 12), Vector2f(0, 0), Rectf(10, 20, 16, 16),
         Rectf(27, 22, 50, 12), 66, 16},
        // Too tall: shrunk to the height, kept in proportion.
        {"left, shrunk", kImageLeft, 0, Vector2f(80, 80), Vector2f(50, 12), Vector2f(0, 0), Rectf(10, 20, 40, 40),
         Rectf(51, 34, 50, 12), 90, 40},
        {"above, centred", kImageAbove, 0, Vector2f(16, 16), Vector2f(50, 12), Vector2f(0, 0), Rectf(27, 20, 16, 16),
         Rectf(10, 36, 50, 12), 50, 28},
        {"image only, middle centre", kImageOnly, 4, Vector2f(20, 10), Vector2f(50, 12), Vector2f(0, 0),
         Rectf(100, 35, 20, 10), Rectf(0, 0, 0, 0), 20, 10},
        {"text only, lower right, offset", kTextOnly, 8, Vector2f(0, 0), Vector2f(50, 12), Vector2f(3, -2),
         Rectf(0, 0, 0, 0), Rectf(163, 46, 50, 12), 50, 12},
        {"text only, no text", kTextOnly, 0, Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0), Rectf(0, 0, 0, 0),
         Rectf(0, 0, 0, 0), 0, 0},
    };
    for (const Case& c : cases)
    {
        Vector2f image = c.image;
        Rectf imageRect, textRect;
        float w = -1, h = -1;
        GUIStyle::CalcContentRects(r, image, c.text, imageRect, textRect, w, h, c.imagePosition, c.alignment, c.offset);
        EXPECT_EQ(c.expectedImage, imageRect) << c.what;
        EXPECT_EQ(c.expectedText, textRect) << c.what;
        EXPECT_FLOAT_EQ(c.w, w) << c.what;
        EXPECT_FLOAT_EQ(c.h, h) << c.what;
    }
}

// Records what the GUI asks the text module to lay out.
class RecordingTextRendering : public TextRendering::ITextRendering
{
public:
    TextRendering::TextMeshGenerator* TMGenGet(const UTF16String& text, TextRendering::Font*, int anchor, int alignment,
                                               float wrapWidth, float tabSize, float, bool richText, bool pixelCorrect,
                                               ColorRGBA32 color, float, int fontSize, int) override
    {
        ++calls;
        this->length = text.length;
        this->anchor = anchor;
        this->alignment = alignment;
        this->wrapWidth = wrapWidth;
        this->tabSize = tabSize;
        this->richText = richText;
        this->pixelCorrect = pixelCorrect;
        this->color = color;
        this->fontSize = fontSize;
        return generator;
    }
    Vector2f TMGenGetCursorPosition(TextRendering::TextMeshGenerator&, const RectT<float>&, int) override
    {
        return Vector2f(0, 0);
    }
    int TMGenGetCursorIndexAtPosition(TextRendering::TextMeshGenerator&, const RectT<float>&, const Vector2f&) override
    {
        return 0;
    }
    void TMGenFlush() override {}
    int FontGetNumCharactersThatFitWithinWidth(TextRendering::Font&, const std::vector<uint16_t>&, float, int,
                                               unsigned) override
    {
        return 0;
    }

    TextRendering::TextMeshGenerator* generator = nullptr; // what every layout gives
    int calls = 0;
    int length = 0, anchor = -1, alignment = -1, fontSize = -1;
    float wrapWidth = -1, tabSize = -1;
    bool richText = false, pixelCorrect = false;
    ColorRGBA32 color;
};

class GUIStyleTextTest : public GUIStyleTest
{
protected:
    void SetUp() override
    {
        GUIStyleTest::SetUp();
        TextRendering::SetITextRendering(&m_Text);
        UTF8ToUTF16String("Press", m_Content.m_Text);
    }
    void TearDown() override
    {
        TextRendering::SetITextRendering(nullptr);
        GUIStyleTest::TearDown();
    }
    RecordingTextRendering m_Text;
    GUIContent m_Content;
};

// The text is laid out inside the padding: without word wrap on one line, with it at the width the
// padding and an image on the left leave.
TEST_F(GUIStyleTextTest, TextIsLaidOutInsideThePaddingAndWrapsAtTheWidthLeftBesideTheImage)
{
    GUIStyle style;
    style.m_Padding.left = 10;
    style.m_Padding.right = 6;
    style.m_Alignment = 4;
    style.m_FontSize = 20;
    style.GetGenerator(State(), Rectf(0, 0, 120, 30), m_Content);
    EXPECT_EQ(1, m_Text.calls);
    EXPECT_EQ(5, m_Text.length);
    EXPECT_EQ(4, m_Text.anchor);
    EXPECT_EQ(3, m_Text.alignment); // each line from the anchor's column
    EXPECT_FLOAT_EQ(0.0f, m_Text.wrapWidth);
    EXPECT_FLOAT_EQ(16.0f, m_Text.tabSize);
    EXPECT_TRUE(m_Text.pixelCorrect);
    EXPECT_EQ(20, m_Text.fontSize);

    style.m_WordWrap = true;
    style.GetGenerator(State(), Rectf(0, 0, 120, 30), m_Content);
    EXPECT_FLOAT_EQ(104.0f, m_Text.wrapWidth);

    // A 32 x 32 image on the left fits the 30 high rectangle at 30 pixels: 74 are left.
    m_Texture->InitTexture(32, 32, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags, 1, -1, 0);
    m_Content.m_Image = PPtr<Texture>(m_Texture);
    style.GetGenerator(State(), Rectf(0, 0, 120, 30), m_Content);
    EXPECT_FLOAT_EQ(74.0f, m_Text.wrapWidth);
    style.m_ImagePosition = kImageAbove;
    style.GetGenerator(State(), Rectf(0, 0, 120, 30), m_Content);
    EXPECT_FLOAT_EQ(104.0f, m_Text.wrapWidth);
    // An image alone wraps no text.
    style.m_ImagePosition = kImageOnly;
    m_Text.calls = 0;
    EXPECT_EQ(nullptr, style.GetGenerator(State(), Rectf(0, 0, 120, 30), m_Content));
    EXPECT_EQ(0, m_Text.calls);
}

// Drawing lays the text out in the drawn state's text colour times the GUI and content colours, at
// half alpha in a disabled GUI; an image-only style or an empty text asks for no text.
TEST_F(GUIStyleTextTest, DrawingAsksForTheTextInTheStatesColour)
{
    GUIStyle style = StyleWith("nh");
    style.m_Normal.m_TextColor = ColorRGBAf(1, 1, 1, 1);
    style.m_Hover.m_TextColor = ColorRGBAf(1, 0, 0, 1);
    State().m_OnGUIState.m_ContentColor = ColorRGBAf(1, 1, 0.5f, 1);
    style.Draw(State(), Rectf(0, 0, 50, 20), m_Content, true, false, false, false);
    EXPECT_EQ(1, m_Text.calls);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), m_Text.color);
    style.Draw(State(), Rectf(0, 0, 50, 20), m_Content, false, false, false, false);
    EXPECT_EQ(ColorRGBA32(255, 255, 128, 255), m_Text.color);
    State().m_OnGUIState.m_Enabled = 0;
    style.Draw(State(), Rectf(0, 0, 50, 20), m_Content, false, false, false, false);
    EXPECT_EQ(ColorRGBA32(255, 255, 128, 128), m_Text.color);

    m_Text.calls = 0;
    style.m_ImagePosition = kImageOnly;
    style.Draw(State(), Rectf(0, 0, 50, 20), m_Content, false, false, false, false);
    style.m_ImagePosition = kImageLeft;
    GUIContent empty;
    style.Draw(State(), Rectf(0, 0, 50, 20), empty, false, false, false, false);
    EXPECT_EQ(0, m_Text.calls);
}

// The clip texture: 16 x 16 alpha, transparent on its one-pixel border, opaque inside, point
// sampled and clamped, made once.
TEST_F(GUIStyleTest, TheClipTextureIsOpaqueInsideATransparentBorder)
{
    GUIStyle::InitializeGUIClipTexture();
    Texture2D* clip = GUIStyle::GetClipTexture();
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("OstraGUIClip", clip->GetName());
    EXPECT_EQ(16, clip->GetDataWidth());
    EXPECT_EQ(16, clip->GetDataHeight());
    EXPECT_EQ(kTexFormatAlpha8, clip->GetTextureFormat());
    EXPECT_EQ(0, clip->GetFilterMode());
    EXPECT_EQ(61, clip->GetHideFlags());
    const uint8_t* texels = clip->GetWritableImageData(0);
    ASSERT_NE(nullptr, texels);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool border = x == 0 || y == 0 || x == 15 || y == 15;
            EXPECT_EQ(border ? 0 : 255, texels[y * 16 + x]) << x << ", " << y;
        }
    GUIStyle::InitializeGUIClipTexture();
    EXPECT_EQ(clip, GUIStyle::GetClipTexture());
}
} // namespace

namespace
{
// Measuring contents with an image: the padding is added, a fixed size wins, constraints shrink the
// image in proportion.
TEST_F(GUIStyleTest, AnImageMeasuresWithThePaddingAndShrinksToTheConstraints)
{
    m_Texture->InitTexture(40, 20, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags, 1, -1, 0);
    GUIContent content;
    content.m_Image = PPtr<Texture>(m_Texture);
    struct Case
    {
        const char* what;
        int imagePosition;
        Vector2f constraints;
        Vector2f expected;
    };
    const Case cases[] = {
        {"image only", kImageOnly, Vector2f(0, 0), Vector2f(46, 28)},
        {"image left", kImageLeft, Vector2f(0, 0), Vector2f(46, 28)},
        {"left, too tall", kImageLeft, Vector2f(0, 10), Vector2f(26, 18)},
        {"left, too wide", kImageLeft, Vector2f(20, 0), Vector2f(26, 18)},
        {"above, too tall", kImageAbove, Vector2f(0, 10), Vector2f(26, 18)},
        {"text only", kTextOnly, Vector2f(0, 0), Vector2f(6, 8)},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        style.m_Padding.left = 2;
        style.m_Padding.right = 4;
        style.m_Padding.top = 3;
        style.m_Padding.bottom = 5;
        style.m_ImagePosition = c.imagePosition;
        const Vector2f size = style.CalcSizeWithConstraints(State(), content, c.constraints);
        EXPECT_FLOAT_EQ(c.expected.x, size.x) << c.what;
        EXPECT_FLOAT_EQ(c.expected.y, size.y) << c.what;
    }
    GUIStyle fixed;
    fixed.m_FixedWidth = 70;
    fixed.m_FixedHeight = 9;
    EXPECT_EQ(Vector2f(70, 9), fixed.CalcSize(State(), content));
    EXPECT_FLOAT_EQ(9.0f, fixed.CalcHeight(State(), content, 100));
    float minWidth = -1, maxWidth = -1;
    fixed.CalcMinMaxWidth(State(), content, &minWidth, &maxWidth);
    EXPECT_FLOAT_EQ(70.0f, minWidth);
    EXPECT_FLOAT_EQ(70.0f, maxWidth);

    GUIStyle above;
    above.m_ImagePosition = kImageAbove;
    above.m_Padding.top = 1;
    above.m_Padding.bottom = 2;
    EXPECT_FLOAT_EQ(23.0f, above.CalcHeight(State(), content, 100));
    // Without a text module the widths are left as they were.
    minWidth = maxWidth = -1;
    above.CalcMinMaxWidth(State(), content, &minWidth, &maxWidth);
    EXPECT_FLOAT_EQ(-1.0f, minWidth);
}

// With a text module: the minimum and maximum widths add the image and the padding; word wrap lets
// the text shrink to 32 pixels at most (the module here lays out nothing, so the text is 0 wide).
TEST_F(GUIStyleTextTest, MinAndMaxWidthsAddTheImageBesideAndThePadding)
{
    m_Texture->InitTexture(40, 20, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags, 1, -1, 0);
    m_Content.m_Image = PPtr<Texture>(m_Texture);
    GUIStyle style;
    style.m_Padding.left = 3;
    style.m_Padding.right = 3;
    style.m_WordWrap = true;
    float minWidth = 0, maxWidth = 0;
    style.CalcMinMaxWidth(State(), m_Content, &minWidth, &maxWidth);
    EXPECT_FLOAT_EQ(46.0f, minWidth);
    EXPECT_FLOAT_EQ(46.0f, maxWidth);
    EXPECT_FLOAT_EQ(0.0f, m_Text.wrapWidth); // laid out unwrapped
    style.m_ImagePosition = kImageOnly;
    style.CalcMinMaxWidth(State(), m_Content, &minWidth, &maxWidth);
    EXPECT_FLOAT_EQ(46.0f, minWidth);
    // No laid-out text: cursor queries answer the origin and index 0.
    EXPECT_EQ(Vector2f(0, 0), style.GetCursorPixelPosition(State(), Rectf(0, 0, 100, 20), m_Content, 2));
    EXPECT_EQ(0, style.GetCursorStringIndex(State(), Rectf(0, 0, 100, 20), m_Content, Vector2f(50, 5)));
}
} // namespace

#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Resources without the skin: the skin queries answer null, and the load is tried (and reported)
// once rather than at every GUI callback; only index 0 is ever loaded.
TEST_F(GUIStyleTest, ASkinTheResourcesLackIsAskedForOnceAndOtherIndicesAreNeverFilled)
{
    EXPECT_EQ(nullptr, GUIStyle::GetBuiltinSkin(0)); // before the resources' table: nothing asked
    BuiltinResourceManager::InitializeAllResources();
    {
        LogCapture log;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(nullptr, GUIStyle::GetDefaultSkin(0));
            EXPECT_EQ(nullptr, GUIStyle::GetBuiltinSkin(0));
        }
        for (const int index : {-1, 1, 2, 3})
            EXPECT_EQ(nullptr, GUIStyle::GetBuiltinSkin(index)) << index;
        EXPECT_EQ(1u, log.Count("could not be loaded from the resource file!"));
    }
    // The GUI's clean-up forgets the attempt: a new start asks again.
    GUIStyle::CleanupGUIResources(false);
    {
        LogCapture log;
        EXPECT_EQ(nullptr, GUIStyle::GetBuiltinSkin(0));
        EXPECT_EQ(1u, log.Count("could not be loaded from the resource file!"));
    }
    BuiltinResourceManager::StaticDestroy();
}

// Resources without the built-in font: a style without a font of its own has none, and the GUI says
// so once a start.
TEST_F(GUIStyleTest, WithoutTheBuiltinFontAStyleHasNoFontAndTheGUISaysSoOnce)
{
    BuiltinResourceManager::InitializeAllResources();
    for (int start = 0; start < 2; ++start)
    {
        LogCapture log;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(nullptr, GUIStyle().GetCurrentFont());
            EXPECT_EQ(nullptr, GUIStyle::GetDefaultFont());
        }
        EXPECT_EQ(1u, log.Count("Couldn't load default font or font material!")) << "start " << start;
        GUIStyle::CleanupGUIResources(false);
    }
    BuiltinResourceManager::StaticDestroy();
}
} // namespace

namespace
{
// Text wider than its padded rectangle is drawn clipped to it; afterwards the clip is the visible
// rectangle again, for whatever draws next.
TEST_F(GUIStyleTextTest, ClippedContentSetsTheClipBackToTheVisibleRectangle)
{
    GUIState& state = State();
    InputEvent repaint;
    BeginRepaintInRegion(state, repaint, Rectf(0, 0, 200, 100));
    const Rectf visible = GUIStyle::GetGUIClipRect();
    ASSERT_EQ(Rectf(0, 0, 200, 100), visible);

    TextRendering::Font* font =
        static_cast<TextRendering::Font*>(ProduceObjectOfType<TextRendering::Font>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(font);
    m_Text.generator = TextRendering::TextMeshGenerator::Get(m_Content.m_Text, font, 0, 0, 0.0f, 16.0f, 1.0f, false, true,
                                                             ColorRGBA32(255, 255, 255, 255), 1.0f, 0, 0);
    ASSERT_NE(nullptr, m_Text.generator);
    m_Text.generator->SetBounds(RectT<float>(0, 0, 150, 12));
    for (int clipping : {1, 0})
    {
        GUIStyle style;
        style.m_TextClipping = clipping;
        style.m_Padding.left = 4;
        style.Draw(state, Rectf(10, 10, 60, 20), m_Content, false, false, false, false);
        EXPECT_EQ(visible, GUIStyle::GetGUIClipRect()) << "clipping " << clipping;
    }
    TextRendering::TextMeshGenerator::Flush();
    DestroySingleObject(font);
    EndRepaint(state);
}
} // namespace
