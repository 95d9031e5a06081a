/*
 * Ties a component to the game object that owns it: its name, activity and messages go through
 * m_GameObject, and without an owner it answers for itself or does nothing. The game object sets
 * and clears that link as components come and go. CheckConsistency here repairs a link that the
 * owner's list lacks, while GameObject::CheckConsistency repairs it from the owner's side.
 */
#include "Runtime/ObjectModel/GameObjects/Component.h"

#include <stdio.h>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
MarkInstanceIDAsRootFunction gMarkInstanceIDAsRoot = nullptr;
}

void SetMarkInstanceIDAsRootFunction(MarkInstanceIDAsRootFunction function) { gMarkInstanceIDAsRoot = function; }
MarkInstanceIDAsRootFunction GetMarkInstanceIDAsRootFunction() { return gMarkInstanceIDAsRoot; }

namespace Ostra
{
Component::Component(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

Component::~Component()
{
    ThreadedCleanup();
}

Component* Component::PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
{
    return OSTRA_NEW(Component, label)(label, mode);
}

const char* Component::GetName() const
{
    if (m_GameObject != nullptr)
        return m_GameObject->GetName();
    // A component stores no name of its own, so without an owner it goes by its class name.
    return GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

int Component::GetGameObjectInstanceID() const
{
    return m_GameObject.GetInstanceID();
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

void Component::SendMessage(const MessageIdentifier& message)
{
    // SendMessageAny takes the data by non-const reference, so a message without data still needs
    // a local to pass.
    MessageData empty;
    SendMessageAny(message, empty);
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject;
    // Having no owner is valid and ends the check, as does an entry found in the owner's list. The
    // static AddComponentInternal used below only links the two: it wakes nothing, sends nothing
    // and leaves the supported messages as they are.
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) != -1)
        return;
    char text[256];
    snprintf(text, sizeof(text), "CheckConsistency: GameObject does not reference component %s. Fixing.",
             GetClassName());
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError, gameObject->GetInstanceID());
    GameObject::AddComponentInternal(*gameObject, *this);
}

void Component::MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const
{
    // Marks just the owner. GameObject's method of the same name marks the components, so the two
    // together can keep a whole game object from one component.
    if (gMarkInstanceIDAsRoot != nullptr)
        gMarkInstanceIDAsRoot(GetGameObjectInstanceID(), state);
}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // In-memory copies (cloning) leave the owner to the caller.
    if ((transfer.GetFlags() & kInMemoryCopy) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject", GameObjectComponentLinkFlags(transfer));
}
} // namespace Ostra

IMPLEMENT_OBJECT_SERIALIZE(Ostra::Component)

// Subclasses call Super::Transfer from their own .cpp files.
template void Ostra::Component::Transfer(StreamedBinaryWrite<false>&);
template void Ostra::Component::Transfer(StreamedBinaryWrite<true>&);
template void Ostra::Component::Transfer(StreamedBinaryRead<false>&);
template void Ostra::Component::Transfer(StreamedBinaryRead<true>&);
template void Ostra::Component::Transfer(RemapPPtrTransfer&);
template void Ostra::Component::Transfer(ProxyTransfer&);
template void Ostra::Component::Transfer(SafeBinaryRead&);

void RegisterClass_Component()
{
    RegisterInitializeClassCallback(Ostra::Component::GetClassIDStatic(), &Ostra::Component::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
