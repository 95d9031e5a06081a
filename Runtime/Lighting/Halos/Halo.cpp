/*
 * Mirrors a halo component's position, colour, size and layer into the HaloManager under a handle.
 * AddToManager obtains the handle, RemoveFromManager gives it up, and while it is nonzero,
 * transform changes and loads can push the current values again. Handle 0 means not registered.
 */
#include "Runtime/Lighting/Halos/Halo.h"

#include "Runtime/Lighting/Halos/HaloManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(Halo)
IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)

namespace
{
const TransferMetaFlags kHaloAnimatableFlag = (TransferMetaFlags)0x800;

// The cast holds because InitializeClass registers this handler under Halo's own class ID.
void HaloTransformChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Halo*>(receiver)->TransformChanged();
}
} // namespace

Halo::Halo(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Color(128, 128, 128, 255), m_Size(5.0f), m_Handle(0)
{
}

Halo::~Halo()
{
    ThreadedCleanup();
}

void Halo::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &HaloTransformChangedHandler, kMessageParameterInt);
}

// Restores the same defaults the constructor sets, so the two must stay in step. Nothing is pushed
// to the manager here.
void Halo::Reset()
{
    Behaviour::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::UpdateHalo()
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
    HaloManager* manager = GetHaloManagerPtr();
    if (go == nullptr || transform == nullptr || manager == nullptr)
        return;
    // The layer becomes a one-bit mask: layer 5 gives 32. Layers from 32 up give 0, as shifting a
    // 32-bit value that far is undefined.
    manager->UpdateHalo(m_Handle, transform->GetPosition(), m_Color, m_Size, go->GetLayer() < 32 ? 1u << go->GetLayer() : 0u,
                                this);
}

void Halo::AddToManager()
{
    // Outside the render settings' class life there is no manager: no handle.
    HaloManager* manager = GetHaloManagerPtr();
    m_Handle = manager != nullptr ? manager->AddHalo() : 0;
    if (m_Handle != 0)
        UpdateHalo();
}

// The handle is zeroed even without a manager, so later transform messages do nothing.
void Halo::RemoveFromManager()
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(m_Handle, this);
    m_Handle = 0;
}

void Halo::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    // An unregistered halo needs no update here, since AddToManager pushes the values once it has
    // a handle.
    if ((mode & 1) == 0 && m_Handle != 0)
        UpdateHalo();
}

void Halo::TransformChanged()
{
    if (m_Handle != 0)
        UpdateHalo();
}

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", kHaloAnimatableFlag);
    transfer.Transfer(m_Size, "m_Size", kHaloAnimatableFlag);
}

void RegisterClass_Halo()
{
    RegisterInitializeClassCallback(Halo::GetClassIDStatic(), &Halo::RegisterClass, &Halo::InitializeClass, nullptr,
                                    &Halo::CleanupClass);
}

void RegisterClass_HaloLayer()
{
    RegisterInitializeClassCallback(HaloLayer::GetClassIDStatic(), &HaloLayer::RegisterClass, nullptr, nullptr, nullptr);
}
