/*
 * Checks how a stack of clip regions converts mouse positions and rectangles between root space
 * and the space of the innermost region. The tests pass an event through BeginOnGUI, Push, Pop and
 * EndOnGUI; these calls rewrite the event's mouse position in place, so the assertions read the
 * event as well as the stack. BeginOnGUI leaves the root as the only entry, and pushes and pops
 * have to balance before EndOnGUI. The last test breaks that order on purpose and counts the
 * logged messages.
 */
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/Player/InputEvents/InputEvent.h"
#include "Tests/Support/LogCapture.h"

namespace
{
InputEvent MouseEvent(int type, float x, float y, float dx = 0.0f, float dy = 0.0f)
{
    InputEvent e;
    e.type = (uint32_t)type;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    e.delta[0] = dx;
    e.delta[1] = dy;
    return e;
}

void ExpectRect(const Rectf& expected, const Rectf& actual, const char* what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.width, actual.width) << what;
    EXPECT_FLOAT_EQ(expected.height, actual.height) << what;
}

TEST(GUIClipStateTest, TheRootIsTheIdentityAndARegionMovesTheMouseIntoItsSpace)
{
    GUIClipState clip;
    InputEvent e = MouseEvent(InputEvent::kMouseMove, 15, 20, 3, 4);
    clip.BeginOnGUI(e);
    ExpectRect(Rectf(-10000, -10000, 40000, 40000), clip.GetVisibleRect(), "root visible rect");
    EXPECT_FLOAT_EQ(15, clip.Clip(Vector2f(15, 20)).x);
    EXPECT_FLOAT_EQ(20, clip.Unclip(Vector2f(15, 20)).y);
    EXPECT_FLOAT_EQ(15, e.mousePosition[0]);

    clip.Push(e, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    ExpectRect(Rectf(10, 10, 100, 50), clip.GetTopMostPhysicalRect(), "pushed physical rect");
    // The region's origin is subtracted from the mouse: 15 - 10 = 5 and 20 - 10 = 10. The delta is
    // a difference between positions, so the shift leaves it at 3.
    EXPECT_FLOAT_EQ(5, e.mousePosition[0]);
    EXPECT_FLOAT_EQ(10, e.mousePosition[1]);
    EXPECT_FLOAT_EQ(3, e.delta[0]);
    EXPECT_TRUE(clip.GetEnabled());
    ExpectRect(Rectf(0, 0, 100, 50), clip.GetVisibleRect(), "region visible rect");
    ExpectRect(Rectf(15, 20, 4, 4), clip.Unclip(Rectf(5, 10, 4, 4)), "unclipped rect");

    clip.Pop(e);
    EXPECT_FLOAT_EQ(15, e.mousePosition[0]);
    clip.EndOnGUI(e);
    EXPECT_EQ(0, clip.GetCount());
    EXPECT_FLOAT_EQ(15, e.mousePosition[0]);
    EXPECT_FLOAT_EQ(4, e.delta[1]);
}

TEST(GUIClipStateTest, ARegionCutAtTheLeftScrollsAndAnOutsideOneIsEmpty)
{
    GUIClipState clip;
    InputEvent e = MouseEvent(InputEvent::kMouseDown, 12, 12);
    clip.BeginOnGUI(e);
    clip.Push(e, Rectf(10, 10, 200, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    // This region is relative to the one around it, so its left edge falls at root x 10 - 20 =
    // -10. The outer region starts at 10, which cuts 20 off and leaves a width of 80. The cut is
    // kept as a scroll offset of -20, so content keeps its coordinates.
    clip.Push(e, Rectf(-20, 0, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    ExpectRect(Rectf(10, 10, 80, 50), clip.GetTopMostPhysicalRect(), "cut region");
    // Index 0 is the root and 1 the outer region.
    EXPECT_FLOAT_EQ(-20, clip.GetClip(2).scrollOffset.x);
    // Content at region x 20 lands at root x 10.
    EXPECT_FLOAT_EQ(10, clip.Unclip(Vector2f(20, 0)).x);
    // Measured from the uncut left edge: 12 - (-10) = 22.
    EXPECT_FLOAT_EQ(22, e.mousePosition[0]);
    ExpectRect(Rectf(20, 0, 80, 50), clip.GetVisibleRect(), "cut visible rect");
    EXPECT_FLOAT_EQ(0, clip.GetOffset().x);

    // It would start at root x 490, beyond the enclosing region's right edge at 90, so nothing of
    // it remains.
    clip.Push(e, Rectf(500, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FLOAT_EQ(0, clip.GetTopMostPhysicalRect().width);
    EXPECT_FALSE(clip.GetEnabled());
    EXPECT_FLOAT_EQ(480, clip.GetOffset().x);
}

TEST(GUIClipStateTest, ScrollWheelEventsKeepTheirDeltaThroughPushAndPop)
{
    GUIClipState clip;
    InputEvent e = MouseEvent(InputEvent::kScrollWheel, 50, 50, 0, 3);
    clip.BeginOnGUI(e);
    clip.Push(e, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FLOAT_EQ(3, e.delta[1]);
    clip.Pop(e);
    EXPECT_FLOAT_EQ(3, e.delta[1]);
    InputEvent drag = MouseEvent(InputEvent::kMouseDrag, 50, 50, 5, 0);
    clip.BeginOnGUI(drag);
    clip.Push(drag, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FLOAT_EQ(5, drag.delta[0]);
}

TEST(GUIClipStateTest, UnbalancedPassesAndASingularMatrixAreReported)
{
    LogCapture log;
    GUIClipState clip;
    InputEvent e = MouseEvent(InputEvent::kRepaint, 0, 0);
    clip.BeginOnGUI(e);
    clip.Pop(e);
    EXPECT_EQ(1u, log.Count("Invalid GUIClip stack popping"));
    // The refused pop leaves the root in place.
    EXPECT_EQ(1, clip.GetCount());

    Matrix4x4f flat(Matrix4x4f::identity);
    // A zero scale on one axis makes the determinant 0, so the matrix has no inverse to map the
    // mouse with.
    flat.Get(2, 2) = 0.0f;
    Matrix4x4f scale(Matrix4x4f::identity);
    scale.Get(0, 0) = 2.0f;
    clip.SetMatrix(e, scale);
    clip.SetMatrix(e, flat);
    EXPECT_EQ(1u, log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did "
                            "you scale by 0 on Z-axis?"));
    EXPECT_FLOAT_EQ(2, clip.GetMatrix().Get(0, 0));
    // The earlier scale by 2 is still in force: 10 / 2 = 5.
    EXPECT_FLOAT_EQ(5, clip.Clip(Vector2f(10, 0)).x);

    clip.Push(e, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    clip.EndOnGUI(e);
    EXPECT_EQ(1u, log.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"));

    // A used event may leave a pass early without a report.
    InputEvent used = MouseEvent(InputEvent::kUsed, 0, 0);
    clip.BeginOnGUI(used);
    clip.Push(used, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    clip.EndOnGUI(used);
    clip.EndThroughException();
    // The stack is already empty here, so this is reported as one pop too many.
    clip.EndOnGUI(e);
    // Still 1 from the unbalanced pass above: neither the used event nor EndThroughException added
    // a report.
    EXPECT_EQ(1u, log.Count("GUI Error: You are pushing more GUIClips"));
    EXPECT_EQ(1u, log.Count("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"));
    clip.Push(e, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(1u, log.Count("GUIClip pushing empty stack not allowed."));
    EXPECT_EQ(0, clip.GetCount());
}
} // namespace
