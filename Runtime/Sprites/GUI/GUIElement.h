#pragma once
// Anything a camera's GUI layer draws in screen space. Enabled elements queue themselves for the
// layers' shared element set, which the next layer render applies.
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour, kClassID_GUIElement, true, false)

public:
    GUIElement(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUIElement() override;

    // cameraRect is the camera's pixel rectangle; drawing and the screen rectangle are relative to it.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // The rectangle holds its left and bottom edges, not its right and top ones.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

void RegisterClass_GUIElement();
