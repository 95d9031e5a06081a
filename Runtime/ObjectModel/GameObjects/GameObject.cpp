/*
 * Keeps a game object's component list, works out its activity from its own flag and its parents,
 * and passes messages to the components through a table built per class. Transforms, behaviours
 * and conflict rules are reached through installed function tables, and steps that need a missing
 * table are skipped. m_IsActiveCached holds the activity answer (-1 unknown, 0 no, 1 yes); a
 * change of activity recomputes it down the children and wakes components from one queue
 * afterwards. Registered message handlers take effect when InitializeMessageHandlers builds the
 * table. CheckConsistency repairs the component list.
 */
#include "Runtime/ObjectModel/GameObjects/GameObject.h"

#include <stdio.h>

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/InlineStack.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/StoredBool.h"

MessageHandler* GameObject::s_MessageHandler = nullptr;
// The registrations as they were made, kept apart from the table built from them.
// InitializeMessageIdentifiers replaces this object, so handlers have to be registered after that
// call to be kept.
MessageForwarders* GameObject::s_RegisteredMessageForwarders = nullptr;

namespace
{
// These tables are borrowed: only the pointer is stored and nothing here deletes it, so an
// installed table must stay alive until another pointer, or null, is set.
const GameObjectTransformFunctions* gTransformFunctions = nullptr;
const GameObjectBehaviourFunctions* gBehaviourFunctions = nullptr;
FindConflictingClassesFunction gFindConflictingClasses = nullptr;
GameObject::DestroyGOCallbackFunction gDestroyedCallback = nullptr;
GameObject::SetGONameFunction gSetGONameCallback = nullptr;
GameObjectManager* gGameObjectManager = nullptr;

void LogGameObjectError(const char* text, int instanceID)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// Entries of this retired class ID are dropped without a message.
enum { kRetiredComponentClassID = 17 };

bool IsTransformClass(int classID)
{
    return classID == kClassID_Transform || classID == kClassID_RectTransform;
}

void MergeTransforms(Ostra::Component& source, Ostra::Component& target, bool applyLocalValues)
{
    if (gTransformFunctions != nullptr && gTransformFunctions->mergeTransformComponents != nullptr)
        gTransformFunctions->mergeTransformComponents(source, target, applyLocalValues);
}
} // namespace

void SetGameObjectTransformFunctions(const GameObjectTransformFunctions* functions) { gTransformFunctions = functions; }
const GameObjectTransformFunctions* GetGameObjectTransformFunctions() { return gTransformFunctions; }
void SetGameObjectBehaviourFunctions(const GameObjectBehaviourFunctions* functions) { gBehaviourFunctions = functions; }
void SetFindConflictingClassesFunction(FindConflictingClassesFunction function) { gFindConflictingClasses = function; }
const GameObjectBehaviourFunctions* GetGameObjectBehaviourFunctions() { return gBehaviourFunctions; }
FindConflictingClassesFunction GetFindConflictingClassesFunction() { return gFindConflictingClasses; }
GameObjectManager* GetGameObjectManager() { return gGameObjectManager; }

// ---------------------------------------------------------------------------------------------

GameObject::GameObject(MemLabelIdentifier label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(label), m_ActiveGONode(this)
{
    m_Layer = 0;
    m_Tag = 0;
    m_IsActive = 0;
    // -1 means that the answer is not known yet, so the first IsActive call walks the parents.
    m_IsActiveCached = -1;
    m_IsDestroying = 0;
    m_IsActivating = 0;
    m_SupportedMessages = 0;
    m_Name.create_empty();
}

GameObject::~GameObject()
{
    ThreadedCleanup();
    // A destroyed object must not stay reachable from the manager's lists.
    m_ActiveGONode.RemoveFromList();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.assign(name, GetMemoryLabel());
    // Runs after the name is stored, so the callback can read the new one. AwakeFromLoad makes the
    // same call for names that came from stored data.
    if (gSetGONameCallback != nullptr)
        gSetGONameCallback(this);
}

void GameObject::SetLayer(uint32_t layer)
{
    // A layer is a bit index into 32-bit masks, so 31 is the last valid one. A refused value
    // leaves the old layer in place and sends no message.
    if (layer >= kMaxLayers)
    {
        LogGameObjectError("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                           GetInstanceID());
        return;
    }
    m_Layer = layer;
    SendMessage(kLayerChanged);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // The tag decides which manager list holds the object: going from tag 0 to 5 moves an active
    // object from activeNodes to taggedNodes. The move is made before the message, so handlers
    // already find the object in its new list.
    UpdateActiveGONode();
    SendMessage(kLayerChanged);
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Ostra::Component* component = m_Component[i].component)
            component->SetHideFlags(flags);
}

void GameObject::CopyProperties(GameObject& other) const
{
    other.m_Layer = m_Layer;
    other.m_Tag = m_Tag;
    other.m_IsActive = m_IsActive;
    // The other object may sit under different parents, so the activity answer cannot be copied
    // along with the flag. Nothing is woken or relinked here, and components are not copied.
    other.m_IsActiveCached = -1;
    other.m_Name.assign(m_Name);
}

// Components ----------------------------------------------------------------------------------

int GameObject::GetComponentIndex(const Ostra::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return (int)i;
    return -1;
}

void GameObject::AddComponentInternal(Ostra::Component* component)
{
    if (component == nullptr)
        return;
    ComponentPair entry;
    entry.classID = component->GetClassID();
    entry.component = component;
    m_Component.push_back(entry);
    // The owner, the hide flags and the supported messages are settled before AwakeFromLoad, so
    // the component wakes fully attached. The mode tells it whether it joined an active object.
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    SetSupportedMessagesDirty();
    component->AwakeFromLoad(IsActive() ? kGameObjectAwakeActivateFromNonActive : kGameObjectAwakeDefault);
}

void GameObject::AddComponentInternal(GameObject& gameObject, Ostra::Component& component)
{
    // Links the two sides and nothing more, unlike the member overload: no hide flags, no
    // supported messages, no awake call. Component::CheckConsistency uses it for repair.
    ComponentPair entry;
    entry.classID = component.GetClassID();
    entry.component = &component;
    gameObject.m_Component.push_back(entry);
    component.SetGameObjectInternal(&gameObject);
}

void GameObject::RemoveComponentAtIndex(size_t index)
{
    if (index >= m_Component.size())
        return;
    Ostra::Component* component = m_Component[index].component;
    // The entry goes before the message is sent, so the removed component does not receive it and
    // the handlers see the list without it. The component is not destroyed; it stays the caller's
    // to delete or reuse, and gets no owner.
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
    {
        component->SetGameObjectInternal(nullptr);
        MessageData data;
        data.SetPointer(component, Ostra::Component::GetClassIDStatic());
        SendMessageAny(kDidRemoveComponent, data);
    }
    SetSupportedMessagesDirty();
}

void GameObject::RemoveComponentFromGameObjectInternal(Ostra::Component& component)
{
    if (component.GetGameObject() == nullptr)
        return;
    int index = GetComponentIndex(&component);
    if (index == -1)
        return;
    // The quiet form of removal: no message goes out and the supported messages are not worked out
    // again. A component that is unowned, or not in this list, is left untouched.
    m_Component.erase(m_Component.begin() + index);
    component.SetGameObjectInternal(nullptr);
}

void GameObject::SetComponentAtIndexInternal(PPtr<Ostra::Component> reference, size_t index)
{
    if (index >= m_Component.size())
        return;
    Ostra::Component* component = reference;
    // A reference that does not resolve is stored with class ID 0. The component's own link to its
    // game object is not set here.
    m_Component[index].classID = component != nullptr ? component->GetClassID() : 0;
    m_Component[index].component = component;
}

void GameObject::SwapComponents(size_t a, size_t b)
{
    if (a >= m_Component.size() || b >= m_Component.size())
        return;
    std::swap(m_Component[a], m_Component[b]);
    if (gBehaviourFunctions == nullptr)
        return;
    // Re-enabling moves a behaviour to its new place in the update order.
    Ostra::Component* swapped[2] = {m_Component[a].component, m_Component[b].component};
    for (int i = 0; i < 2; ++i)
    {
        Ostra::Component* component = swapped[i];
        if (component == nullptr || !component->IsDerivedFrom(kClassID_Behaviour))
            continue;
        // A disabled behaviour is left as it is; turning it off and on would enable it against its
        // setting.
        if (!gBehaviourFunctions->getEnabled(*component))
            continue;
        gBehaviourFunctions->setEnabled(*component, false);
        gBehaviourFunctions->setEnabled(*component, true);
    }
}

Ostra::Component* GameObject::QueryComponentImplementation(int classID) const
{
    // Matching goes by the class ID stored in the entry, so that ID must agree with the
    // component's real class; CheckConsistency refreshes it after loading. When several components
    // match, the first in list order is returned.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr && IsDerivedFromImpl::IsDerivedFrom(m_Component[i].classID, classID))
            return m_Component[i].component;
    return nullptr;
}

Ostra::Component* GameObject::QueryComponentExactTypeImplementation(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr && m_Component[i].classID == classID)
            return m_Component[i].component;
    return nullptr;
}

Ostra::Component* GameObject::QueryComponentTransform() const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr && IsTransformClass(m_Component[i].classID))
            return m_Component[i].component;
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr && IsDerivedFromImpl::IsDerivedFrom(m_Component[i].classID, classID))
            ++count;
    return count;
}

Ostra::Component* GameObject::FindConflictingComponentPtr(int classID) const
{
    const int* conflicts = gFindConflictingClasses != nullptr ? gFindConflictingClasses(classID) : nullptr;
    // A missing hook and a list that starts with -1 both mean that nothing conflicts.
    if (conflicts == nullptr || *conflicts == -1)
        return nullptr;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == nullptr)
            continue;
        // The existing component may be of a class derived from the listed one: a conflict with
        // Collider is also met by a BoxCollider. The first such component in list order is
        // returned.
        for (const int* c = conflicts; *c != -1; ++c)
            if (IsDerivedFromImpl::IsDerivedFrom(m_Component[i].classID, *c))
                return m_Component[i].component;
    }
    return nullptr;
}

// Activity ------------------------------------------------------------------------------------

GameObject* GameObject::GetParentGameObject() const
{
    if (gTransformFunctions == nullptr || gTransformFunctions->getParentGameObject == nullptr)
        return nullptr;
    Ostra::Component* transform = QueryComponentTransform();
    return transform != nullptr ? gTransformFunctions->getParentGameObject(*transform) : nullptr;
}

// Parent chains are walked with a loop and a cycle check (the tortoise jumps to the walker at every
// power of two steps): game objects of a loaded scene wake before their transforms break a parent
// cycle that a damaged file stored, so a cycle must end the walk instead of the stack.
template<class Visit>
void GameObject::WalkParentChain(const GameObject* start, Visit visit)
{
    const GameObject* tortoise = start;
    // With parents A, B, C and back to A, the tortoise is set to A after one step and to C after
    // two more. The walk then visits A and B a second time and stops when it meets C again. A
    // visitor therefore has to put up with seeing a game object more than once.
    size_t steps = 0, power = 1;
    for (const GameObject* go = start; go != nullptr; go = go->GetParentGameObject())
    {
        // Right after the tortoise has jumped, steps is 0 and the comparison waits for the
        // following steps.
        if (steps > 0 && go == tortoise)
            return; // a cycle: every member has been visited
        if (!visit(go))
            return;
        if (++steps == power)
        {
            tortoise = go;
            power *= 2;
            steps = 0;
        }
    }
}

bool GameObject::IsActive() const
{
    if (m_IsActiveCached != -1)
        return m_IsActiveCached != 0;
    // Every member of the walked chain gets the answer of the first one that decides it.
    InlineStack<const GameObject*, 16> chain;
    bool active = true;
    WalkParentChain(this, [&](const GameObject* go) {
        // A cached answer higher up already covers everything above it, so the walk can stop
        // there. It was not added to the chain because it needs no new value.
        if (go->m_IsActiveCached != -1)
        {
            active = go->m_IsActiveCached != 0;
            return false;
        }
        chain.push_back(go);
        // A persistent object counts as inactive whatever its flag says, and so does everything
        // below it.
        if (go->m_IsActive == 0 || go->IsPersistent())
        {
            active = false;
            return false;
        }
        return true;
    });
    // The members lie below the one that decided, or are that one, so they share its answer. For a
    // child under a parent under an inactive root, the walk collects three objects and stores 0 in
    // each. Cached answers depend on the parents in this way, so a changed flag or parent must be
    // followed by ActivateAwakeRecursively.
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i]->m_IsActiveCached = active ? 1 : 0;
    return active;
}

bool GameObject::IsActiveIgnoreImplicitPrefab() const
{
    bool active = true;
    // Reads the flags alone and neither uses nor fills the cache, so a persistent object with its
    // own and its parents' flags set counts as active here, though IsActive says no.
    WalkParentChain(this, [&](const GameObject* go) {
        active = go->m_IsActive != 0;
        return active;
    });
    return active;
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    if (m_IsDestroying)
    {
        LogGameObjectError("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    // The flag is set even when a parent is inactive. IsActive then still says no, the pass below
    // finds no change, and the components wait until the parent becomes active.
    m_IsActive = 1;
    ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    // Already inactive, perhaps only through a parent: clearing the flag changes no answer here or
    // below, so no component has to be told. It does keep the object inactive when the parent is
    // activated later.
    if (!IsActive())
    {
        m_IsActive = 0;
        return;
    }
    m_IsActive = 0;
    ActivateAwakeRecursively(operation);
}

void GameObject::SetSelfActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

void GameObject::TransformParentHasChanged()
{
    // Without a cached answer there is no old state to compare with, and the next IsActive call
    // walks the new parents anyway.
    if (m_IsActiveCached != -1)
        ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::MarkActiveRecursively(bool active)
{
    // Writes the flags only. The cached answers are stale until ActivateAwakeRecursively has run
    // from the top, as SetActiveRecursivelyDeprecated does once the whole tree is marked.
    m_IsActive = active ? 1 : 0;
    Ostra::Component* transform = QueryComponentTransform();
    if (transform == nullptr || gTransformFunctions == nullptr || gTransformFunctions->getChildCount == nullptr)
        return;
    for (size_t i = 0; i < gTransformFunctions->getChildCount(*transform); ++i)
        if (GameObject* child = gTransformFunctions->getChildGameObject(*transform, i))
            child->MarkActiveRecursively(active);
}

void GameObject::SetActiveRecursivelyDeprecated(bool active)
{
    MarkActiveRecursively(active);
    ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::UpdateActiveGONode()
{
    // Unlinking first makes the call repeatable: the object ends up in no list or in exactly one,
    // chosen by its tag. It also covers an object that has become inactive or a manager that does
    // not exist.
    m_ActiveGONode.RemoveFromList();
    if (gGameObjectManager == nullptr || !IsActive())
        return;
    m_ActiveGONode.InsertBefore(m_Tag != 0 ? gGameObjectManager->taggedNodes : gGameObjectManager->activeNodes);
}

void GameObject::ActivateAwakeRecursively(DeactivateOperation operation)
{
    // Waking is put off until the whole tree has its new answers, so an AwakeFromLoad call that
    // asks a child or parent gets the final state. Deactivate calls are not queued; they are made
    // during the walk.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(operation, queue);
    queue.AwakeFromLoad(kGameObjectAwakeActivateFromNonActive, false);
}

void GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue)
{
    // A component called during the walk may try to switch this object again. That inner pass is
    // refused, since it would work on answers that the outer one is still changing.
    if (m_IsActivating)
    {
        LogGameObjectError("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActivating = 1;

    bool changed;
    bool active;
    // With no earlier answer, the state counts as changed, so the components are either queued for
    // waking or deactivated.
    if (m_IsActiveCached == -1)
    {
        active = IsActive();
        changed = true;
    }
    else
    {
        bool wasActive = m_IsActiveCached != 0;
        // The old answer has to be dropped first, or IsActive would just return it. With a cached
        // 1 and the flag now 0, wasActive is true and active is false, so the components are
        // deactivated.
        m_IsActiveCached = -1;
        active = IsActive();
        changed = wasActive != active;
    }

    Ostra::Component* transform = QueryComponentTransform();
    if (transform != nullptr && gTransformFunctions != nullptr && gTransformFunctions->getChildCount != nullptr)
    {
        // This object's answer is fresh by now, and the children need that because their own
        // IsActive walk stops at the nearest cached parent. They are visited even when nothing
        // changed here, and each compares with its own old answer. Their components are handled
        // before this object's.
        for (size_t i = 0; i < gTransformFunctions->getChildCount(*transform); ++i)
            if (GameObject* child = gTransformFunctions->getChildGameObject(*transform, i))
                child->ActivateAwakeRecursivelyInternal(operation, queue);
    }

    if (changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Ostra::Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                // The owner is set before the component is queued, so its awake call can rely on
                // it. In-memory copies do not carry that field, as Component::Transfer leaves it
                // out.
                component->SetGameObjectInternal(this);
                queue.Add(*component, nullptr, false, kGameObjectAwakeQueued);
            }
            else
                component->Deactivate(operation);
        }
        // The object joins its manager list before the queue wakes anything, so code run on waking
        // can already find it there. An inactive object is in neither list.
        if (active)
            UpdateActiveGONode();
        else
            m_ActiveGONode.RemoveFromList();
    }
    m_IsActivating = 0;
}

// Messages ------------------------------------------------------------------------------------

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler* handler = s_MessageHandler;
    const int messageID = message.messageID;
    if (handler == nullptr || messageID < 0)
        return;
    // Size and storage are read again every step: a handler may add or remove components. A
    // handler may also destroy this game object at once; then nothing of it may be read again.
    const int instanceID = GetInstanceID();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        Ostra::Component* component = m_Component[i].component;
        if (component == nullptr || !handler->HasMessageCallback(classID, messageID))
            continue;
        handler->HandleMessage(component, classID, messageID, data);
        // The pointer is only compared, never read through, so the test works after this object is
        // gone. An object with ID 0 cannot be looked up and skips it.
        if (instanceID != 0 && Object::IDToPointer(instanceID) != this)
            return;
    }
}

void GameObject::SendMessage(const MessageIdentifier& message)
{
    MessageData empty;
    SendMessageAny(message, empty);
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    if (s_MessageHandler == nullptr || message.messageID < 0)
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Most classes handle no given message: the class table answers that without a call.
        const int classID = m_Component[i].classID;
        if (!s_MessageHandler->HasMessageCallback(classID, message.messageID))
            continue;
        Ostra::Component* component = m_Component[i].component;
        // Having a callback for the message is a matter of the class; this second question goes to
        // the component itself, which may still decline. One that accepts settles the answer.
        if (component != nullptr && s_MessageHandler->WillHandleMessage(component, classID, message.messageID))
            return true;
    }
    return false;
}

MessageHandler& GameObject::GetMessageHandler()
{
    // Before start-up made one, an empty handler answers that nobody handles anything.
    static MessageHandler s_Empty;
    return s_MessageHandler != nullptr ? *s_MessageHandler : s_Empty;
}

void GameObject::InitializeMessageIdentifiers()
{
    // A repeated call starts over: the old table and the registrations go together, so classes
    // have to register their handlers again before the next build.
    delete s_MessageHandler;
    s_MessageHandler = new MessageHandler();
    delete s_RegisteredMessageForwarders;
    s_RegisteredMessageForwarders = new MessageForwarders();
    s_MessageHandler->InitializeMessageIdentifiers();
}

namespace
{
bool IsValidHandlerClassID(int classID)
{
    return classID >= 0 && classID < Object::ms_MaxClassID;
}

MessageForwarders& RegisteredForwarders(MessageForwarders*& forwarders)
{
    if (forwarders == nullptr)
        forwarders = new MessageForwarders();
    return *forwarders;
}
} // namespace

void GameObject::RegisterMessageHandler(int classID, const MessageIdentifier& message, MessagePtr callback,
                                        int parameterClassID)
{
    if (!IsValidHandlerClassID(classID) || message.messageID < 0)
        return;
    MessageForwarders& forwarders = RegisteredForwarders(s_RegisteredMessageForwarders);
    dynamic_array<int> derived;
    Object::FindAllDerivedClasses(Ostra::Component::GetClassIDStatic(), derived, false);
    // Forwarders are indexed by class ID, so the table needs one slot more than the highest ID.
    // With classID 20 and a highest component class of 114 it grows to 115 slots. It is never made
    // smaller.
    size_t needed = (size_t)classID + 1;
    for (size_t i = 0; i < derived.size(); ++i)
        needed = std::max(needed, (size_t)derived[i] + 1);
    if (forwarders.size() < needed)
        forwarders.resize(needed);
    forwarders.GetForwarder((size_t)classID).RegisterMessageCallback(message.messageID, callback, parameterClassID);
}

void GameObject::RegisterAllMessagesHandler(int classID, MessagePtr catchAll, CanHandleMessagePtr canHandle)
{
    if (!IsValidHandlerClassID(classID))
        return;
    MessageForwarders& forwarders = RegisteredForwarders(s_RegisteredMessageForwarders);
    if (forwarders.size() < (size_t)classID + 1)
        forwarders.resize((size_t)classID + 1);
    forwarders.GetForwarder((size_t)classID).RegisterAllMessagesCallback(catchAll, canHandle);
}

void GameObject::InitializeMessageHandlers()
{
    if (s_MessageHandler == nullptr)
        return;
    // The registrations stay as they were made, and each build completes a copy of them: a build
    // after more handlers were registered (a later step registering its own) then holds every
    // class's handlers, and a handler registered on a base since reaches the classes below it.
    MessageForwarders forwarders = RegisteredForwarders(s_RegisteredMessageForwarders);
    // Class IDs have gaps, so the last registered ID found sets the size. With none registered, -1
    // + 1 gives 0 and the loop below does not run.
    int highest = -1;
    for (int classID = 0; classID < Object::ms_MaxClassID; ++classID)
        if (Object::IsClassIDRegistered(classID))
            highest = classID;
    if (forwarders.size() < (size_t)(highest + 1))
        forwarders.resize((size_t)(highest + 1));
    for (int classID = 1; classID <= highest; ++classID)
    {
        if (!Object::IsClassIDRegistered(classID))
            continue;
        MessageForwarder& forwarder = forwarders.GetForwarder((size_t)classID);
        // The nearest base first: what a nearer base provides is not overwritten by a farther one.
        for (int base = Object::GetSuperClassID(classID);; base = Object::GetSuperClassID(base))
        {
            if (base >= 0 && (size_t)base < forwarders.size())
                forwarder.AddBaseMessages(forwarders.GetForwarder((size_t)base));
            // The whole chain is walked, not just the direct base, because a base with a higher ID
            // than its subclass has not been completed yet when the subclass is handled. Class 0
            // is still merged when it is reached; after it, or at a negative ID, the walk ends.
            if (base <= 0)
                break;
        }
    }
    s_MessageHandler->Initialize(forwarders);
}

// Supported messages --------------------------------------------------------------------------

int32_t GameObject::GetSupportedMessagesRecalculate()
{
    int32_t supported = 0;
    // The masks are joined with OR, so one supporting component is enough for a bit: masks 1 and 4
    // give 5.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Ostra::Component* component = m_Component[i].component)
            supported |= component->CalculateSupportedMessages();
    m_SupportedMessages = supported;
    return supported;
}

void GameObject::SetSupportedMessagesDirty()
{
    int32_t old = m_SupportedMessages;
    // Cleared before the test below, so an object being destroyed ends up supporting nothing and
    // its components are not told.
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    int32_t current = GetSupportedMessagesRecalculate();
    // Components hear only about a changed mask. Adding one whose bits are already covered by the
    // others tells nobody.
    if (current == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Ostra::Component* component = m_Component[i].component)
            component->SupportedMessagesDidChange(current);
}

// Destruction and loading ---------------------------------------------------------------------

void GameObject::WillDestroyGameObject()
{
    // Set before the components are told, so whatever they do in response can no longer activate
    // this object or have its supported messages worked out again.
    m_IsDestroying = 1;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Ostra::Component* component = m_Component[i].component)
            component->WillDestroyComponent();
}

void GameObject::RegisterDestroyedCallback(DestroyGOCallbackFunction callback) { gDestroyedCallback = callback; }

void GameObject::InvokeDestroyedCallback(GameObject* gameObject)
{
    if (gDestroyedCallback != nullptr)
        gDestroyedCallback(gameObject);
}

void GameObject::RegisterSetGONameCallback(SetGONameFunction callback) { gSetGONameCallback = callback; }

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The stored answer is not trusted after a threaded load: UpdateActiveGONode below asks
    // IsActive, which then walks the parents as they are now.
    if (mode == kGameObjectAwakeDidLoadThreaded)
        m_IsActiveCached = -1;
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
    if (gSetGONameCallback != nullptr)
        gSetGONameCallback(this);
}

void GameObject::MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const
{
    MarkInstanceIDAsRootFunction mark = GetMarkInstanceIDAsRootFunction();
    if (mark == nullptr)
        return;
    // Marks by instance ID. Together with Component's method of the same name, reaching one
    // component can lead to the owner and from there to the others.
    for (size_t i = 0; i < m_Component.size(); ++i)
        mark(m_Component[i].component.GetInstanceID(), state);
}

// Repair --------------------------------------------------------------------------------------

bool GameObject::EnsureUniqueTransform(bool keepLater, bool allowForPersistent)
{
    Ostra::Component* kept = nullptr;
    int keptClassID = 0;
    bool merged = false;
    bool multiple = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        const int classID = m_Component[i].classID;
        Ostra::Component* newcomer = m_Component[i].component;
        if (newcomer == nullptr || !IsTransformClass(classID))
        {
            ++i;
            continue;
        }
        // The first transform found is the one to keep until another turns up. Given a Transform
        // followed by a RectTransform, the last branch below moves the values into the
        // RectTransform and keeps that. In the opposite order the RectTransform stays, unless
        // keepLater is set.
        if (kept == nullptr)
        {
            kept = newcomer;
            keptClassID = classID;
            ++i;
            continue;
        }
        multiple = true;
        // Reached at the second transform, before anything has been merged or moved, so a
        // persistent object is left exactly as it was.
        if (!allowForPersistent && IsPersistent())
            return false;

        // Every branch removes one entry at or before i, so the same index is looked at again.
        if (merged || keptClassID == classID)
        {
            // The order matters: values are taken while both still exist, then the entry is
            // removed, and the component is destroyed last because the removal still uses it and
            // hands it to the message handlers.
            MergeTransforms(*newcomer, *kept, false);
            RemoveComponentAtIndex(i);
            DestroySingleObject(newcomer);
        }
        else if (keptClassID == kClassID_RectTransform && !keepLater)
        {
            MergeTransforms(*newcomer, *kept, true);
            RemoveComponentAtIndex(i);
            DestroySingleObject(newcomer);
        }
        else
        {
            MergeTransforms(*kept, *newcomer, true);
            int keptIndex = GetComponentIndex(kept);
            if (keptIndex >= 0)
                RemoveComponentAtIndex((size_t)keptIndex);
            DestroySingleObject(kept);
            kept = newcomer;
            keptClassID = classID;
        }
        merged = true;
    }

    if (kept == nullptr)
    {
        LogGameObjectError("Transform component could not be found on game object. Adding one!", GetInstanceID());
        // Without the hook no transform can be made, kept stays null and the move to the front is
        // skipped. The function still returns true then, as its result only tells whether there
        // were several.
        if (gTransformFunctions != nullptr && gTransformFunctions->addComponentUnchecked != nullptr)
            kept = gTransformFunctions->addComponentUnchecked(*this, kClassID_Transform);
    }

    int index = kept != nullptr ? GetComponentIndex(kept) : -1;
    if (index > 0)
    {
        // Moves the transform to the front and keeps the order of the rest: a list of mesh,
        // transform, renderer becomes transform, mesh, renderer. The entry is copied first because
        // the erase overwrites its slot.
        ComponentPair entry = m_Component[(size_t)index];
        m_Component.erase(m_Component.begin() + index);
        m_Component.insert(m_Component.begin(), entry);
    }
    return !multiple;
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    char text[1024];
    const int instanceID = GetInstanceID();

    // Duplicates: the first entry of an object stays.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int id = m_Component[i].component.GetInstanceID();
        // Empty references share ID 0 without being duplicates of one another, so they are left to
        // the passes below.
        if (id == 0)
            continue;
        for (size_t j = i + 1; j < m_Component.size();)
        {
            if (m_Component[j].component.GetInstanceID() != id)
            {
                ++j;
                continue;
            }
            snprintf(text, sizeof(text),
                     "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                     GetClassName(), GetName(), Object::ClassIDToString(m_Component[j].classID));
            LogGameObjectError(text, instanceID);
            // The next entry slides into place j, so j is not advanced. Comparing IDs rather than
            // pointers lets this pass run before the check for components that could not be
            // loaded.
            m_Component.erase(m_Component.begin() + j);
        }
    }

    // Components that could not be loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        const int id = m_Component[i].component.GetInstanceID();
        if (IsObjectAvailable(id))
        {
            ++i;
            continue;
        }
        const int classID = m_Component[i].classID;
        if (classID == kRetiredComponentClassID)
            DestroyWithoutLoadingButDontDestroyFromFile(id);
        else
        {
            snprintf(text, sizeof(text), "Component %s could not be loaded when loading game object. Cleaning up!",
                     Object::ClassIDToString(classID));
            LogGameObjectError(text, instanceID);
        }
        m_Component.erase(m_Component.begin() + i);
    }

    // The stored class ID may differ from the loaded component's real class. Queries and message
    // dispatch go by the stored one, so it is brought up to date here.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Ostra::Component* component = m_Component[i].component)
            m_Component[i].classID = component->GetClassID();

    // Owner check.
    for (size_t i = 0; i < m_Component.size();)
    {
        // Three cases follow: a component that names this object stays, one without an owner is
        // adopted, and one that belongs to another game object loses its entry here. That last
        // component is not destroyed, only given other hide flags.
        Ostra::Component* component = m_Component[i].component;
        if (component != nullptr && component->GetGameObject() == this)
        {
            ++i;
            continue;
        }
        if (component != nullptr && component->GetGameObject() == nullptr)
        {
            component->SetGameObjectInternal(this);
            snprintf(text, sizeof(text), "Component (%s) has a broken GameObject reference. Fixing!",
                     component->GetClassName());
            LogGameObjectError(text, instanceID);
            ++i;
            continue;
        }
        snprintf(text, sizeof(text), "Failed to load component (%s)! Removing it!",
                 component != nullptr ? component->GetClassName() : Object::ClassIDToString(m_Component[i].classID));
        LogGameObjectError(text, instanceID);
        m_Component.erase(m_Component.begin() + i);
        if (component != nullptr)
            component->SetHideFlags(kHideFlagsForeignComponent);
    }

    // False means that several transforms were found, not that they remain. A persistent object
    // was left untouched and any other one has been merged, hence the two messages.
    if (!EnsureUniqueTransform(false, false))
    {
        if (IsPersistent())
            LogGameObjectError("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                               instanceID);
        else
            LogGameObjectError("GameObject has multiple Transform components! Merged into single one.", instanceID);
    }
}

// Class lifetime ------------------------------------------------------------------------------

void GameObject::InitializeClass()
{
    if (gGameObjectManager == nullptr)
        gGameObjectManager = new GameObjectManager();
}

void GameObject::CleanupClass()
{
    // Game objects that outlive the manager must not point into it.
    if (gGameObjectManager != nullptr)
    {
        GameObjectListNode* heads[2] = {&gGameObjectManager->taggedNodes, &gGameObjectManager->activeNodes};
        for (int i = 0; i < 2; ++i)
            while (heads[i]->IsInList())
                heads[i]->next->RemoveFromList();
    }
    delete gGameObjectManager;
    gGameObjectManager = nullptr;
    delete s_MessageHandler;
    // With the pointer null, SendMessageAny returns at once and GetMessageHandler hands out its
    // empty handler.
    s_MessageHandler = nullptr;
    delete s_RegisteredMessageForwarders;
    s_RegisteredMessageForwarders = nullptr;
}

// Serialization -------------------------------------------------------------------------------

template<class TransferFunction>
void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    // The strings are the names under which the pair is stored, so they stay as they are even
    // though the members are called differently.
    transfer.Transfer(classID, "first");
    transfer.Transfer(component, "second");
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // A copy in memory does not take over the component list, because its entries would refer to
    // the components of the source object.
    if ((transfer.GetFlags() & kInMemoryCopy) == 0)
        transfer.Transfer(m_Component, "m_Component", GameObjectComponentLinkFlags(transfer));
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    // One path serves both directions: a write stores the present flag, while a read overwrites
    // this local and then brings it back to 0 or 1, so a stored 2 becomes 1.
    StoredBool active = {m_IsActive};
    transfer.Transfer(active, "m_IsActive");
    if (transfer.IsReading())
    {
        m_IsActive = active.value != 0 ? 1 : 0;
        // Older data of assets was saved inactive although the asset counted as active.
        if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
            m_IsActive = 1;
        // Layers index 32-bit masks everywhere: an out-of-range stored layer is not kept.
        if (m_Layer >= kMaxLayers)
        {
            LogGameObjectError("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                               GetInstanceID());
            m_Layer = 0;
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(GameObject)

void RegisterClass_GameObject()
{
    // InitializeClass creates the manager and CleanupClass destroys it along with the message
    // tables, so neither exists outside the lifetime of the class.
    RegisterInitializeClassCallback(GameObject::GetClassIDStatic(), &GameObject::RegisterClass,
                                    &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass);
}
