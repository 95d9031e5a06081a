/*
 * Brings up the parts of the engine that terrain assets need, with a RecordingGfxDevice as the
 * current graphics device. The start-up initializers run first, then the device is set, the
 * classes are registered, and the class and message set-up follows in a fixed order. A static flag
 * turns repeated calls into no-ops, so a benchmark can ask for this before it creates its first
 * asset.
 */
#pragma once
// The classes the terrain benchmarks' assets need, registered once for the process on a recording
// device; the frame benchmark makes its GL device beside it and switches to it while it runs.
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace TerrainBenchmarkClasses
{
inline void InitializeOnce()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call made during the set-up would also return at once.
    done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Stays current after the function returns, until another device is set.
    SetGfxDevice(new RecordingGfxDevice());
    Object::StaticInitialize();
    // Base classes are registered ahead of the classes built on them: Component before Behaviour,
    // GameManager before GlobalGameManager, Texture before Texture2D.
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_GraphicsSettings();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_RenderTexture();
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_TerrainData();
    Object::InitializeAllClasses();
    // Skipped when the start-up initializers have already filled the list.
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
}
} // namespace TerrainBenchmarkClasses
