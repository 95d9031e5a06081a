#pragma once
// A component that can be enabled and disabled. While it is enabled and its game object is active
// it is registered with its behaviour managers (each subclass puts its own list nodes into the
// managers it needs) and takes part in the update phases.
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
// Completes the game-object type that Component's inline accessors use.
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

class Behaviour : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Ostra::Component, kClassID_Behaviour, true, false)

public:
    Behaviour(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Behaviour() override;

    // Appended after Component's slots, in this order.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;

    bool GetEnabled() const { return m_Enabled != 0; }
    // True while registered with the managers: always enabled and the game object active.
    bool IsAddedToManager() const { return m_IsAdded != 0; }
    // Registers or unregisters so that the registration equals (active and enabled).
    void UpdateEnabledState(bool active);

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Component's fields go through its own redirect: its Transfer template lives in its .cpp.
        Ostra::Component::VirtualRedirectTransfer(transfer);
        // 0x101: a one-byte field shown as a check box, that animation treats as a boolean.
        transfer.Transfer(m_Enabled, "m_Enabled", (TransferMetaFlags)0x101);
        transfer.Align();
    }

private:
    uint8_t m_Enabled;
    uint8_t m_IsAdded;
};

void RegisterClass_Behaviour();

// The enable switch a game object uses when it swaps components (so that swapped behaviours
// re-register in their new update order); start-up installs it.
const GameObjectBehaviourFunctions* GetBehaviourEnableFunctions();
