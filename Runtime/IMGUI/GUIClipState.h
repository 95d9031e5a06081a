#pragma once
// The stack of nested GUI regions (windows, scroll views, groups) of one display: each clips what
// is drawn inside it and has its own, possibly scrolled, origin. Converts between the root space
// (screen pixels as the events carry them) and the innermost region's space, rewrites the current
// event's mouse values into that space and, for repaints, points the device at the region.
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

struct InputEvent;

struct GUIClip
{
    Rectf physicalRect;       // visible part in root space, after all outer regions
    Rectf rect;               // as pushed, in the parent's space
    Vector2f scrollOffset;    // corrected for the part cut off at the left and top
    Vector2f totalScrollOffset;
    Vector2f renderOffset;
};

class GUIClipState
{
public:
    GUIClipState();

    void BeginOnGUI(InputEvent& event);
    void EndOnGUI(InputEvent& event);
    // After a script exception: the next pass starts clean.
    void EndThroughException() { m_Stack.clear(); }

    void Push(InputEvent& event, const Rectf& rect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event);
    void Reapply(InputEvent& event);

    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }

    Vector2f Clip(const Vector2f& point) const;
    Vector2f Unclip(const Vector2f& point) const;
    Rectf Clip(const Rectf& rect) const;
    Rectf Unclip(const Rectf& rect) const;

    Rectf GetTopRect() const;
    Rectf GetTopMostPhysicalRect() const;
    Vector2f GetOffset() const;
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool GetEnabled() const { return m_Enabled; }
    int GetCount() const { return (int)m_Stack.size(); }
    const GUIClip& GetClip(int index) const { return m_Stack[(size_t)index]; }

    void SetAbsoluteMousePosition(const Vector2f& point) { m_AbsoluteMousePosition = point; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }

    // The projection maps x left..right and y bottom..top (bottom > top: y grows downward) through m.
    static void LoadPixelMatrix(float left, float right, float bottom, float top, const Matrix4x4f& m);
    void CalculateMouseValues(InputEvent& event);

private:
    void Apply(InputEvent& event, const GUIClip& top);

    std::vector<GUIClip> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_PreviousAbsoluteMousePosition;
    Rectf m_VisibleRect;
    bool m_Enabled;
};
