#pragma once
// The base of everything attached to a game object. A component knows its game object, takes
// its name from it and forwards messages through it; the game object tells its components about
// supported messages, destruction and deactivation through the four virtuals below.
#include <stddef.h>
#include <stdint.h>

#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class GameObject;
struct MessageIdentifier;
struct MessageData;
struct GarbageCollectorThreadState;

// Passed through to the components unchanged; 0 is a plain deactivation, other codes belong to
// their callers.
typedef int DeactivateOperation;
enum { kNormalDeactivate = 0 };

// Installed by the unused-asset collector; null until it exists (then marking records nothing).
typedef void (*MarkInstanceIDAsRootFunction)(int instanceID, GarbageCollectorThreadState& state);
void SetMarkInstanceIDAsRootFunction(MarkInstanceIDAsRootFunction function);
MarkInstanceIDAsRootFunction GetMarkInstanceIDAsRootFunction();

namespace Ostra
{
class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension, kClassID_Component, false, false)

public:
    Component(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Component() override;

    // Appended after Object's slots, in this order.
    virtual int32_t CalculateSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int32_t supportedMessages) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation operation) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override {}
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    GameObject* GetGameObject() const { return m_GameObject; }
    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    int GetGameObjectInstanceID() const;
    // Set by the game object when the component is added or activated, cleared when removed.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    bool IsActive() const;

    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message);

    void MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const;
    void ThreadedCleanup() {}

    static Component* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ImmediatePtr<GameObject> m_GameObject;
};
} // namespace Ostra

void RegisterClass_Component();
