/*
 * Brings the object system up in one call: static initialisation, registration of the listed
 * classes, then the class-wide passes, with message setup placed between them. A caller must run
 * it before creating objects of these classes.
 */
#pragma once
// The classes of game objects with sprite, line, trail and billboard renderers, textures and sprites, registered as the player
// does; shared by the sprite suites and the sprite fuzzer.
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Sprites/Lines/LineRenderer.h"
#include "Runtime/Sprites/Lines/TrailRenderer.h"
#include "Runtime/Textures/Texture2D.h"

namespace SpriteTestSupport
{
inline void RegisterSpriteClasses()
{
    Object::StaticInitialize();
    // General classes precede the more specific ones, such as Component before Transform and
    // Texture before Texture2D; a class added here belongs after the one it derives from.
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Renderer();
    RegisterClass_LODGroup();
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_SpriteRenderer();
    RegisterClass_Sprite();
    RegisterClass_TrailRenderer();
    RegisterClass_LineRenderer();
    RegisterClass_BillboardAsset();
    RegisterClass_BillboardRenderer();
    // Comes after the whole list, so the pass finds each class registered above.
    Object::InitializeAllClasses();
    // Skipped when messages are already registered, so they are not set up twice.
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
}
} // namespace SpriteTestSupport
