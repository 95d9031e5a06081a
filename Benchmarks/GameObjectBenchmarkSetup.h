#pragma once
// Registers game objects, components and transforms with their messages, once per benchmark process.
// `registerExtra` registers a benchmark's own classes before the class tables are initialised.
// The memory manager is switched to its normal allocators first, as the player's start-up does;
// otherwise every allocation would go to the bootstrap fallback heap.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

inline void InitializeGameObjectBenchmarkClasses(void (*registerExtra)() = nullptr)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!GetMemoryManager()->IsActive())
        MemoryManager::StaticInitialize();
    Object::StaticInitialize();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    if (registerExtra != nullptr)
        registerExtra();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
}
