#pragma once
// The fuzz targets' object world: once their classes are registered, the class data, the message
// table, each class's initialisation and the game objects' message handlers, in the order the player's
// start-up brings them up.
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"

namespace FuzzSupport
{
inline void InitializeRegisteredClasses()
{
    Object::InitializeAllClasses();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
}
} // namespace FuzzSupport
