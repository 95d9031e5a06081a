/*
 * Ties an element's enabled state to the set all GUI layers share by queueing an add or a remove,
 * and tests points against the rectangle a subclass computes.
 */
#include "Runtime/Sprites/GUI/GUIElement.h"

// The math types' stored forms before any transfer instantiates the generic ones.
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Sprites/GUI/GUILayer.h"

IMPLEMENT_OBJECT_SERIALIZE(GUIElement)

GUIElement::GUIElement(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

GUIElement::~GUIElement() {}

template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // A rectangle of zero or negative size holds no point, and x 10 with width 20 takes 10 but not
    // 30.
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

void GUIElement::AddToManager()
{
    GUILayer::QueueElementChange(true, this);
}

void GUIElement::RemoveFromManager()
{
    GUILayer::QueueElementChange(false, this);
}

void RegisterClass_GUIElement()
{
    RegisterInitializeClassCallback(GUIElement::GetClassIDStatic(), &GUIElement::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
