/*
 * Keeps a doorway's requested open state and forwards it to the renderer scene once the portal has
 * a gate index. Loading, changing the state and deactivating each push the effective state, which
 * is open whenever the game object is missing or inactive. Before binding, nothing is sent; the
 * module reads the state when it binds the portal.
 */
#include "Runtime/Camera/Occlusion/OcclusionPortal.h"

#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Serialize/ObjectTransfers.h"

OcclusionPortal::OcclusionPortal(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f), m_PortalIndex(-1), m_Open(true)
{
}

OcclusionPortal::~OcclusionPortal()
{
}

bool OcclusionPortal::CalculatePortalEnabled() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        return m_Open;
    return true;
}

void OcclusionPortal::SetIsOpen(bool open)
{
    // Stored even while unbound or inactive, so the request takes effect at a later binding or
    // awake.
    m_Open = open;
    if (m_PortalIndex != -1)
        GetRendererScene().SetOcclusionPortalEnabled((unsigned)m_PortalIndex, CalculatePortalEnabled());
}

void OcclusionPortal::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have changed m_Open, so a gate that is already bound must be told again.
    if (m_PortalIndex != -1)
        GetRendererScene().SetOcclusionPortalEnabled((unsigned)m_PortalIndex, CalculatePortalEnabled());
}

void OcclusionPortal::Deactivate(DeactivateOperation)
{
    // A portal on an inactive game object never blocks.
    if (m_PortalIndex != -1)
        GetRendererScene().SetOcclusionPortalEnabled((unsigned)m_PortalIndex, true);
}

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    // The portal index is not stored: it belongs to the loaded tome and is assigned anew when
    // portals are set up.
    transfer.Transfer(m_Open, "m_Open");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)

void RegisterClass_OcclusionPortal()
{
    RegisterInitializeClassCallback(OcclusionPortal::GetClassIDStatic(), &OcclusionPortal::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
