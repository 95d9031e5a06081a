#pragma once
// The object world that the canvas suites, the canvas read fuzzer and the canvas benchmarks build
// on: the classes of a canvas scene registered and initialised in the player's order, and makers of
// reset objects, active game objects with a (rect) transform, and components added as a game adds
// them (messages recalculated, then awoken as active).
#include <initializer_list>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UITest
{
// Starts the object system with the canvas scene's classes and `extra` ones.
inline void StartCanvasSceneClasses(std::initializer_list<void (*)()> extra = {})
{
    Object::StaticInitialize();
    for (void (*registerClass)() :
         {&RegisterClass_GameObject, &RegisterClass_Component, &RegisterClass_Behaviour, &RegisterClass_Transform,
          &RegisterClass_RectTransform, &RegisterClass_TextAsset, &RegisterClass_Shader, &RegisterClass_Material,
          &RegisterClass_CGProgram, &RegisterClass_Mesh, &RegisterClass_Texture, &RegisterClass_Texture2D,
          &RegisterClass_GameManager, &RegisterClass_GlobalGameManager, &RegisterClass_TagManager, &RegisterClass_Camera,
          &RegisterClass_CanvasRenderer, &RegisterClass_CanvasGroup, &RegisterClass_Canvas})
        registerClass();
    for (void (*registerClass)() : extra)
        registerClass();
    Object::InitializeAllClasses();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
}

template<class T>
T& NewObject()
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return *object;
}

// An active game object with a transform (a rect transform when asked) under `parent` (none: a root).
inline Transform& NewSceneNode(Transform* parent, bool rect)
{
    GameObject& go = NewObject<GameObject>();
    Transform& transform = rect ? NewObject<UI::RectTransform>() : NewObject<Transform>();
    GameObject::AddComponentInternal(go, transform);
    transform.AwakeFromLoad(1);
    if (parent != nullptr)
        transform.SetParent(parent, Transform::kWorldPositionStays);
    go.Activate();
    return transform;
}

template<class T>
T& AddToNode(Transform& node)
{
    T& component = NewObject<T>();
    node.GetGameObjectPtr()->AddComponentInternal(&component);
    return component;
}

inline Transform& NodeOf(const Ostra::Component& component)
{
    return *static_cast<Transform*>(component.GetGameObjectPtr()->GetTransformPtr());
}
} // namespace UITest
