#include <gtest/gtest.h>

#include <cmath>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIServices.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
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
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        m_Texture = static_cast<Texture2D*>(ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(m_Texture);
    }
    void TearDown() override
    {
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

// A repaint inside a region draws the region's own pixels at its place on the screen.
TEST_F(GUIStyleTest, ARepaintPointsTheViewportAtTheScreenAndTheProjectionAtTheRegion)
{
    SetIMGUIServices(&kScreen);
    GUIState& state = State();
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    state.SetEvent(repaint);
    state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
    state.m_CanvasGUIState.Push(*state.m_CurrentEvent, Rectf(100, 50, 200, 100), Vector2f(0, 0), Vector2f(0, 0), false);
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
    state.m_CanvasGUIState.EndThroughException();
    SetIMGUIServices(nullptr);
}
} // namespace
