#pragma once
// A doorway of the baked occlusion data: one gate of the tome, opened and closed at run time. The
// occlusion module binds it to its gate when it sets up the scene's portal state; until then only
// the requested state is kept.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class OcclusionPortal : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(OcclusionPortal, Ostra::Component, kClassID_OcclusionPortal, false, false)

public:
    OcclusionPortal(MemLabelIdentifier label, ObjectCreationMode mode);
    ~OcclusionPortal() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;

    // The requested state on an active game object; open otherwise.
    bool CalculatePortalEnabled() const;
    bool GetIsOpen() const { return m_Open; }
    void SetIsOpen(bool open);

    // The gate this portal stands for; -1 while unbound.
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_Center;
    Vector3f m_Size;
    int32_t m_PortalIndex;
    bool m_Open;
};

void RegisterClass_OcclusionPortal();
