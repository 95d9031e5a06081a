/*
 * Keeps a box as a local centre and full size together with a view-volume flag, and derives the
 * world-space box from them only when asked. The setters just store their value and notify
 * nothing.
 */
#pragma once
// A volume used when the occlusion data was baked; at run time it answers its world-space centre
// and extents.
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class OcclusionArea : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea, Ostra::Component, kClassID_OcclusionArea, false, false)

public:
    OcclusionArea(MemLabelIdentifier label, ObjectCreationMode mode);
    ~OcclusionArea() override;

    void Reset() override;

    Vector3f GetGlobalCenter() const;
    Vector3f GetGlobalExtents() const;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    bool GetIsViewVolume() const { return m_IsViewVolume; }
    void SetIsViewVolume(bool value) { m_IsViewVolume = value; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Full edge lengths before the object's scale; GetGlobalExtents halves them.
    Vector3f m_Size;
    // In the game object's local space, so it is not a world position until GetGlobalCenter
    // transforms it.
    Vector3f m_Center;
    bool m_IsViewVolume;
};

void RegisterClass_OcclusionArea();
