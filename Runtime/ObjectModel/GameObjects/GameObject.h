#pragma once
// The node of the scene: a named holder of components with a layer, a tag and an active flag.
// It keeps its transform first in its component list, delivers messages to its components,
// activates and deactivates itself and its children, and repairs itself after loading.
#include <stddef.h>
#include <stdint.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/CommonString.h"

class AwakeFromLoadQueue;
class MessageHandler;
class MessageForwarders;
struct MessageIdentifier;
struct MessageData;

// Callback signatures of the message dispatch: (receiver, message ID, data).
typedef void (*MessagePtr)(Object* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessagePtr)(Object* receiver, int messageID, MessageData& data);

// Bits of the supported-message set (OR of the components' CalculateSupportedMessages).
enum SupportedMessages
{
    kHasNoSupportedMessages = 0,
    kHasCollisionStay = 0x001,
    kHasCollisionEnterExit = 0x002,
    kTransformChangedSupported = 0x008,
    kHasOnWillRenderObject = 0x010,
    kSupportsNavMeshObstacle = 0x020,
    kHasOnAnimatorMove = 0x040,
    kHasOnAnimatorIK = 0x080,
    kHasCollision2D = 0x100,
    kHasOnTriggerStay = 0x200
};

enum
{
    kMaxLayers = 32
};

// Awake modes the game object uses.
enum
{
    kGameObjectAwakeDefault = 0,
    kGameObjectAwakeDidLoadThreaded = 3,
    kGameObjectAwakeActivateFromNonActive = 8,
    kGameObjectAwakeQueued = -1
};

// Hide flags given to a component that another game object claims.
enum { kHideFlagsForeignComponent = 61 };

class GameObject;

// What the game object needs from the transform hierarchy and from component creation. The
// transform installs these; until then a game object is treated as a root without children,
// transforms are never merged and none can be added.
struct GameObjectTransformFunctions
{
    // The game object of the transform's parent, or null for a root.
    GameObject* (*getParentGameObject)(Ostra::Component& transform);
    size_t (*getChildCount)(Ostra::Component& transform);
    // The game object of child i (may be null).
    GameObject* (*getChildGameObject)(Ostra::Component& transform, size_t index);
    void (*mergeTransformComponents)(Ostra::Component& source, Ostra::Component& target, bool applyLocalValues);
    // Creates and attaches a component of the class without the usual checks; null on failure.
    Ostra::Component* (*addComponentUnchecked)(GameObject& gameObject, int classID);
};
void SetGameObjectTransformFunctions(const GameObjectTransformFunctions* functions);
const GameObjectTransformFunctions* GetGameObjectTransformFunctions();

// Behaviour's enable switch, used when swapping components (installed by the behaviour class).
struct GameObjectBehaviourFunctions
{
    bool (*getEnabled)(Ostra::Component& behaviour);
    void (*setEnabled)(Ostra::Component& behaviour, bool enabled);
};
void SetGameObjectBehaviourFunctions(const GameObjectBehaviourFunctions* functions);
const GameObjectBehaviourFunctions* GetGameObjectBehaviourFunctions();

// The classes that cannot share a game object with a class: a -1 terminated list or null
// (installed by component requirements).
typedef const int* (*FindConflictingClassesFunction)(int classID);
void SetFindConflictingClassesFunction(FindConflictingClassesFunction function);
FindConflictingClassesFunction GetFindConflictingClassesFunction();

// Intrusive doubly linked list node; a node that is not in a list points at itself.
struct GameObjectListNode
{
    GameObjectListNode* previous;
    GameObjectListNode* next;
    GameObject* gameObject;

    explicit GameObjectListNode(GameObject* owner) : previous(this), next(this), gameObject(owner) {}
    bool IsInList() const { return next != this; }
    void RemoveFromList()
    {
        previous->next = next;
        next->previous = previous;
        previous = next = this;
    }
    // Links this node before `head`, that is at the end of the circular list headed by it.
    void InsertBefore(GameObjectListNode& head)
    {
        RemoveFromList();
        previous = head.previous;
        next = &head;
        head.previous->next = this;
        head.previous = this;
    }
};

// The two lists of active game objects: tagged ones and untagged ones.
struct GameObjectManager
{
    GameObjectListNode taggedNodes;
    GameObjectListNode activeNodes;
    GameObjectManager() : taggedNodes(nullptr), activeNodes(nullptr) {}
};
GameObjectManager* GetGameObjectManager();

class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension, kClassID_GameObject, false, false)

public:
    struct ComponentPair
    {
        int32_t classID;
        ImmediatePtr<Ostra::Component> component;

        static const char* GetTypeString() { return "pair"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    typedef dynamic_array<ComponentPair> Container;

    GameObject(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GameObject() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;

    // Layer, tag, flags.
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << (m_Layer & 31u); }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    void CopyProperties(GameObject& other) const;
    bool GetIsStaticDeprecated() const { return false; }
    void SetIsStaticDeprecated(bool) {}
    bool IsStaticBatchable() const { return false; }

    // Components.
    size_t GetComponentCount() const { return m_Component.size(); }
    Ostra::Component* GetComponentPtrAtIndex(size_t index) const { return m_Component[index].component; }
    Ostra::Component& GetComponentAtIndex(size_t index) const { return *m_Component[index].component; }
    int GetComponentClassIDAtIndex(size_t index) const { return m_Component[index].classID; }
    int GetComponentIndex(const Ostra::Component* component) const;
    const Container& GetComponentContainerInternal() const { return m_Component; }
    Container& GetComponentContainerInternal() { return m_Component; }

    void AddComponentInternal(Ostra::Component* component);
    static void AddComponentInternal(GameObject& gameObject, Ostra::Component& component);
    void RemoveComponentAtIndex(size_t index);
    void RemoveComponentFromGameObjectInternal(Ostra::Component& component);
    void SetComponentAtIndexInternal(PPtr<Ostra::Component> component, size_t index);
    void SwapComponents(size_t a, size_t b);

    Ostra::Component* QueryComponentImplementation(int classID) const;
    Ostra::Component* QueryComponentExactTypeImplementation(int classID) const;
    Ostra::Component* QueryComponentTransform() const;
    Ostra::Component* GetTransformPtr() const { return QueryComponentTransform(); }
    int CountDerivedComponents(int classID) const;
    Ostra::Component* FindConflictingComponentPtr(int classID) const;
    template<class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentImplementation(T::GetClassIDStatic()));
    }

    // Activity.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive != 0; }
    bool IsActiveIgnoreImplicitPrefab() const;
    bool IsDestroying() const { return m_IsDestroying != 0; }
    bool IsActivating() const { return m_IsActivating != 0; }
    void Activate();
    void Deactivate(DeactivateOperation operation = kNormalDeactivate);
    void SetSelfActive(bool active);
    void TransformParentHasChanged();
    void MarkActiveRecursively(bool active);
    void SetActiveRecursivelyDeprecated(bool active);
    void UpdateActiveGONode();
    GameObjectListNode& GetActiveGONode() { return m_ActiveGONode; }

    // Messages.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message);
    bool WillHandleMessage(const MessageIdentifier& message);
    static MessageHandler& GetMessageHandler();
    static MessageHandler* GetMessageHandlerPtr() { return s_MessageHandler; }
    static void InitializeMessageIdentifiers();
    static void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessagePtr callback,
                                       int parameterClassID);
    static void RegisterAllMessagesHandler(int classID, MessagePtr catchAll, CanHandleMessagePtr canHandle);
    static void InitializeMessageHandlers();

    // Supported messages.
    int32_t GetSupportedMessages() const { return m_SupportedMessages; }
    int32_t GetSupportedMessagesRecalculate();
    void SetSupportedMessagesDirty();
    void InvalidateSupportedMessages() { m_SupportedMessages = 0; }

    // Destruction and loading.
    void WillDestroyGameObject();
    typedef void (*DestroyGOCallbackFunction)(GameObject* gameObject);
    typedef void (*SetGONameFunction)(GameObject* gameObject);
    static void RegisterDestroyedCallback(DestroyGOCallbackFunction callback);
    static void InvokeDestroyedCallback(GameObject* gameObject);
    static void RegisterSetGONameCallback(SetGONameFunction callback);
    void MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const;
    void ThreadedCleanup() {}

    // Keeps one transform, first in the list; false when more than one was present.
    bool EnsureUniqueTransform(bool keepLater, bool allowForPersistent);

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ActivateAwakeRecursively(DeactivateOperation operation);
    void ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue);
    GameObject* GetParentGameObject() const;
    template<class Visit>
    static void WalkParentChain(const GameObject* start, Visit visit);

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;
    mutable int8_t m_IsActiveCached;
    uint8_t m_IsDestroying;
    uint8_t m_IsActivating;
    int32_t m_SupportedMessages;
    ConstantString m_Name;
    GameObjectListNode m_ActiveGONode;

    static MessageHandler* s_MessageHandler;
    static MessageForwarders* s_RegisteredMessageForwarders;
};

void RegisterClass_GameObject();
