/*
 * Keeps a component's registration with its managers in step with its enabled flag and its game
 * object's active state. Enabling, waking and deactivating all go through UpdateEnabledState,
 * which acts only on a change.
 */
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

Behaviour::Behaviour(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_Enabled(1), m_IsAdded(0)
{
}

Behaviour::~Behaviour()
{
}

void Behaviour::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool wanted = active && GetEnabled();
    if (wanted == IsAddedToManager())
        return;
    // Set before the call, so a nested update to the same state returns early.
    m_IsAdded = wanted ? 1 : 0;
    if (wanted)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::Deactivate(DeactivateOperation)
{
    // Passes false instead of asking IsActive(), so it unregisters whatever the game object
    // reports.
    UpdateEnabledState(false);
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have changed m_Enabled directly, without SetEnabled, so the registration is
    // brought up to date here.
    UpdateEnabledState(IsActive());
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void RegisterClass_Behaviour()
{
    RegisterInitializeClassCallback(Behaviour::GetClassIDStatic(), &Behaviour::RegisterClass,
                                    &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass);
}

namespace
{
// The cast is unchecked: callers must pass a Behaviour.
bool BehaviourGetEnabled(Ostra::Component& component)
{
    return static_cast<Behaviour&>(component).GetEnabled();
}

void BehaviourSetEnabled(Ostra::Component& component, bool enabled)
{
    static_cast<Behaviour&>(component).SetEnabled(enabled);
}

const GameObjectBehaviourFunctions kBehaviourEnableFunctions = {&BehaviourGetEnabled, &BehaviourSetEnabled};
} // namespace

const GameObjectBehaviourFunctions* GetBehaviourEnableFunctions()
{
    return &kBehaviourEnableFunctions;
}
