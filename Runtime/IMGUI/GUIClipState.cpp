/*
 * Keeps the stack of nested GUI clip regions and the GUI matrix, and translates the mouse into the
 * innermost region. A pass runs BeginOnGUI, then balanced Push and Pop calls, then EndOnGUI. Push,
 * Pop and SetMatrix end in Apply, which rewrites the event's mouse values and, during a repaint,
 * the device's viewport and projection. The absolute mouse positions saved at the start are the
 * source for each of those rewrites, and EndOnGUI puts them back into the event.
 */
#include "Runtime/IMGUI/GUIClipState.h"

#include <algorithm>

#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIServices.h"
#include "Runtime/Player/InputEvents/InputEvent.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The file and line logged are those of this helper, not of the caller, so the message text has to
// tell the errors apart.
void LogClipError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Points go through the matrix as (x, y, 0) with the perspective divide.
Vector2f TransformPoint(const Matrix4x4f& m, const Vector2f& p)
{
    Vector3f out;
    m.PerspectiveMultiplyPoint3(Vector3f(p.x, p.y, 0.0f), out);
    return Vector2f(out.x, out.y);
}

// The root region: its space and the root space coincide.
GUIClip RootClip()
{
    // Position -10000 and scroll 10000 cancel out: a child at x = 50 lands at 50 - 10000 + 10000 =
    // 50. The large rectangle leaves room for content on negative coordinates.
    GUIClip root;
    root.rect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    root.physicalRect = root.rect;
    root.scrollOffset = Vector2f(10000.0f, 10000.0f);
    root.totalScrollOffset = Vector2f(0.0f, 0.0f);
    root.renderOffset = Vector2f(0.0f, 0.0f);
    return root;
}
} // namespace

// The stack stays empty until BeginOnGUI. Until then Push and Pop log an error and the queries
// answer with zeros.
GUIClipState::GUIClipState()
    : m_Matrix(Matrix4x4f::identity), m_InverseMatrix(Matrix4x4f::identity), m_AbsoluteMousePosition(0.0f, 0.0f),
      m_PreviousAbsoluteMousePosition(0.0f, 0.0f), m_VisibleRect(0.0f, 0.0f, 0.0f, 0.0f), m_Enabled(false)
{
}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    // Saved before Apply, which overwrites the event's position with region coordinates.
    m_AbsoluteMousePosition = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    m_PreviousAbsoluteMousePosition =
        Vector2f(event.mousePosition[0] - event.delta[0], event.mousePosition[1] - event.delta[1]);
    // Apply maps the mouse through the inverse matrix, so both matrices are reset before it runs.
    m_Matrix = Matrix4x4f::identity;
    m_InverseMatrix = Matrix4x4f::identity;
    // Drops regions that an unbalanced earlier pass left behind.
    m_Stack.clear();
    m_Stack.push_back(RootClip());
    Apply(event, m_Stack.back());
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // Scripts may leave a pass early after using an event: ignored and used events never report.
    if (m_Stack.size() != 1 && event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed)
    {
        if (m_Stack.empty())
        {
            LogClipError("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        LogClipError("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // With no root region there was no matching BeginOnGUI, so the event keeps its current values.
    if (m_Stack.empty())
        return;
    m_Stack.pop_back();
    event.mousePosition[0] = m_AbsoluteMousePosition.x;
    event.mousePosition[1] = m_AbsoluteMousePosition.y;
    // The previous position was stored as position minus delta, so this gives back the incoming
    // delta, for scroll events too.
    event.delta[0] = m_AbsoluteMousePosition.x - m_PreviousAbsoluteMousePosition.x;
    event.delta[1] = m_AbsoluteMousePosition.y - m_PreviousAbsoluteMousePosition.y;
}

// Places r, given in the parent's coordinates, in physical space and cuts it to the parent's
// visible part. A region that lies wholly outside is still pushed, with zero size, so the matching
// Pop stays balanced.
void GUIClipState::Push(InputEvent& event, const Rectf& r, Vector2f scroll, const Vector2f& renderOffset,
                        bool resetOffset)
{
    if (m_Stack.empty())
    {
        LogClipError("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClip parent = m_Stack.back();
    const Rectf& pr = parent.physicalRect;
    float left = r.x + pr.x + parent.scrollOffset.x;
    float top = r.y + pr.y + parent.scrollOffset.y;
    float right = left + r.width;
    float bottom = top + r.height;
    // Cutting the left edge must not move the content, so the cut goes into the scroll. With the
    // parent at 100 and r from 70 to 150, left becomes 100, the width 50 and the scroll -30; local
    // x = 30 then sits at 100 - 30 + 30 = 100. The top edge works alike.
    if (left < pr.x)
    {
        scroll.x += left - pr.x;
        left = pr.x;
    }
    if (top < pr.y)
    {
        scroll.y += top - pr.y;
        top = pr.y;
    }
    right = std::min(right, pr.GetXMax());
    bottom = std::min(bottom, pr.y + pr.height);
    // Without this a region outside its parent would get a negative size.
    if (right <= left)
        right = left;
    if (bottom <= top)
        bottom = top;

    GUIClip clip;
    clip.physicalRect = Rectf(left, top, right - left, bottom - top);
    clip.rect = r;
    if (!resetOffset)
    {
        clip.renderOffset = Vector2f(parent.renderOffset.x + renderOffset.x, parent.renderOffset.y + renderOffset.y);
    }
    else
    {
        // The content renders as if the matrix's scale and translation were undone.
        const float sx = 1.0f / (m_Matrix.Get(0, 0) + 0.000001f);
        const float sy = 1.0f / (m_Matrix.Get(1, 1) + 0.000001f);
        Rectf& p = clip.physicalRect;
        // Shrinks or grows the region around its centre. At matrix scale 2, sx is about 0.5, so x
        // = 100 with width 200 becomes x = 150 with width 100, and the centre stays at 200. The
        // position is moved first because it needs the old width.
        p.x += p.width * (1.0f - sx) * 0.5f;
        p.y += p.height * (1.0f - sy) * 0.5f;
        p.width *= sx;
        p.height *= sy;
        // Replaces the scroll passed in, including what the edge cuts added to it, with the
        // matrix's translation in unscaled units.
        scroll = Vector2f(m_Matrix.Get(0, 3) * sx, m_Matrix.Get(1, 3) * sy);
        clip.renderOffset = Vector2f(p.x + scroll.x + renderOffset.x, p.y + scroll.y + renderOffset.y);
    }
    clip.scrollOffset = scroll;
    // Sums the scroll of each level from the root on; Clip for rectangles subtracts this sum.
    clip.totalScrollOffset = Vector2f(parent.totalScrollOffset.x + scroll.x, parent.totalScrollOffset.y + scroll.y);
    m_Stack.push_back(clip);
    Apply(event, m_Stack.back());
}

void GUIClipState::Pop(InputEvent& event)
{
    // The root region can't be popped here; only EndOnGUI removes it.
    if (m_Stack.size() <= 1)
    {
        LogClipError("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    // Brings the mouse values and, in a repaint, the device state back to the enclosing region.
    Apply(event, m_Stack.back());
}

void GUIClipState::Reapply(InputEvent& event)
{
    if (!m_Stack.empty())
        Apply(event, m_Stack.back());
}

// The inverse is computed into a local first, so a singular matrix leaves the old pair in place
// and the two members always match. Regions already on the stack keep their rectangles, even those
// that a resetOffset push computed from the previous matrix.
void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    if (!InvertMatrix4x4_Full(matrix.GetPtr(), inverse.GetPtr()))
    {
        LogClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                     "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Reapply(event);
}

// Undoes the matrix first, then the region's offset. With scale 2, a region at 100 and scroll -30,
// the point 300 becomes 150 and then 150 + 30 - 100 = 80.
Vector2f GUIClipState::Clip(const Vector2f& point) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& t = m_Stack.back();
    const Vector2f p = TransformPoint(m_InverseMatrix, point);
    return Vector2f(p.x - t.scrollOffset.x - t.physicalRect.x, p.y - t.scrollOffset.y - t.physicalRect.y);
}

Vector2f GUIClipState::Unclip(const Vector2f& point) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& t = m_Stack.back();
    const Vector2f p = TransformPoint(m_Matrix, point);
    return Vector2f(p.x + t.scrollOffset.x + t.physicalRect.x, p.y + t.scrollOffset.y + t.physicalRect.y);
}

// Unlike the overload for points, this ignores the matrix and leaves the size as it is.
Rectf GUIClipState::Clip(const Rectf& rect) const
{
    if (m_Stack.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const GUIClip& t = m_Stack.back();
    return Rectf(rect.x - t.totalScrollOffset.x - t.physicalRect.x, rect.y - t.totalScrollOffset.y - t.physicalRect.y,
                 rect.width, rect.height);
}

Rectf GUIClipState::Unclip(const Rectf& rect) const
{
    if (m_Stack.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const GUIClip& t = m_Stack.back();
    return Rectf(rect.x + t.scrollOffset.x + t.physicalRect.x, rect.y + t.scrollOffset.y + t.physicalRect.y,
                 rect.width, rect.height);
}

Rectf GUIClipState::GetTopRect() const
{
    return m_Stack.empty() ? Rectf(0.0f, 0.0f, 0.0f, 0.0f) : m_Stack.back().rect;
}

Rectf GUIClipState::GetTopMostPhysicalRect() const
{
    return m_Stack.empty() ? Rectf(0.0f, 0.0f, 0.0f, 0.0f) : m_Stack.back().physicalRect;
}

// Distance from the outermost pushed region, which is entry 1 above the root. With fewer than two
// pushed regions there is nothing to measure and the result is zero.
Vector2f GUIClipState::GetOffset() const
{
    if (m_Stack.size() < 3)
        return Vector2f(0.0f, 0.0f);
    const Rectf& inner = m_Stack.back().physicalRect;
    const Rectf& first = m_Stack[1].physicalRect;
    return Vector2f(inner.x - first.x, inner.y - first.y);
}

void GUIClipState::CalculateMouseValues(InputEvent& event)
{
    if (m_Stack.empty())
        return;
    // Starts from the saved absolute position, not from the event's, which may already be in
    // another region's coordinates. Repeated calls therefore don't add up.
    const Vector2f position = Clip(m_AbsoluteMousePosition);
    event.mousePosition[0] = position.x;
    event.mousePosition[1] = position.y;
    // physicalRect lies in the space before the matrix, so the hit test undoes the matrix but
    // leaves out the region's offset and scroll.
    const Vector2f unscaled = TransformPoint(m_InverseMatrix, m_AbsoluteMousePosition);
    m_Enabled = m_Stack.back().physicalRect.Contains(unscaled);
    // A scroll event's delta is the scroll amount, not a movement.
    if (event.type != InputEvent::kScrollWheel)
    {
        // Both ends go through Clip, so the delta is in region units: at matrix scale 2, a move of
        // 10 becomes 5.
        const Vector2f previous = Clip(m_PreviousAbsoluteMousePosition);
        event.delta[0] = position.x - previous.x;
        event.delta[1] = position.y - previous.y;
    }
}

// The whole transform goes into the projection and the view stays identity. Apply passes a bottom
// larger than top, which makes the rectangle's height negative so that y grows downwards.
void GUIClipState::LoadPixelMatrix(float left, float right, float bottom, float top, const Matrix4x4f& m)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection;
    CalcPixelMatrix(Rectf(left, bottom, right - left, top - bottom), projection);
    projection *= m;
    ApplyTexelOffsetsToPixelMatrix(false, projection, device.IsRenderingToBackBuffer());
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void GUIClipState::Apply(InputEvent& event, const GUIClip& top)
{
    CalculateMouseValues(event);
    // The visible part in the region's own coordinates: with scroll -30 and width 50 it runs from
    // 30 to 80.
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height);
    // Mouse values are needed for each event, but device state only when something is drawn.
    if (event.type != InputEvent::kRepaint || !IsGfxDevice())
        return;

    const float w = std::max(top.physicalRect.width, 0.0f);
    const float h = std::max(top.physicalRect.height, 0.0f);
    float screenWidth = (float)IMGUI::GetScreenWidth();
    float screenHeight = (float)IMGUI::GetScreenHeight();
    // An active render texture replaces the screen as the target, so its size has to set the
    // scale.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        screenWidth = (float)active->GetWidth();
        screenHeight = (float)active->GetHeight();
    }
    // Both sizes are divisors below.
    if (screenWidth <= 0.0f || screenHeight <= 0.0f)
        return;
    const Vector3f s(w / screenWidth, h / screenHeight, 1.0f);
    const Vector2f t = TransformPoint(
        m_Matrix, Vector2f(top.physicalRect.x - top.renderOffset.x, top.physicalRect.y - top.renderOffset.y));
    Matrix4x4f m;
    m.SetScale(s);
    m.SetPosition(Vector3f(t.x * s.x, t.y * s.y, 0.0f));

    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectT<int>(0, 0, (int)screenWidth, (int)screenHeight));
    Vector2f q = TransformPoint(m_Matrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    q.x *= s.x;
    q.y *= s.y;
    const float ppp = GetGUIState().m_PixelsPerPoint;
    m *= m_Matrix;
    // The scale in m offsets stretching the region over the full viewport. With an identity
    // matrix, no render offset, a 200-pixel target, x = 100, width 50 and scroll -30, s.x is 0.25
    // and the range runs from 7.5 to 57.5. Local x = 30 maps to 7.5 + 25 = 32.5, halfway, so to
    // pixel 100. At two pixels per point the range halves and the same x lands at 200.
    LoadPixelMatrix(q.x, q.x + top.physicalRect.width / ppp, q.y + top.physicalRect.height / ppp, q.y, m);
    GUIStyle::SetGUIClipRect(m_VisibleRect);
}
