/*
 * Links script components to the cameras and the render manager through hook tables. A script's
 * image filter goes to the camera on its own game object, and when that filter runs, the callback
 * hands source and destination back to the script. Since a script may be enabled before its object
 * has a camera, a third hook catches up when code adds one. Install and uninstall handle all three
 * hooks together.
 */
#include "Runtime/Player/PlayerImageEffects.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The filter callback of every script component: its "OnRenderImage".
void ScriptRenderImageFilter(Ostra::Component* component, RenderTexture* source, RenderTexture* destination)
{
    // The cast holds because the filters built here with this callback always carry a
    // DavaVurudirov.
    static_cast<DavaVurudirov*>(component)->RenderImageFilter(source, destination);
}

Camera* CameraOf(DavaVurudirov& component)
{
    GameObject* go = component.GetGameObjectPtr();
    // No game object or no camera gives null, and the callers then do nothing.
    Ostra::Component* camera = go != nullptr ? go->QueryComponentExactTypeImplementation(kClassID_Camera) : nullptr;
    return static_cast<Camera*>(camera);
}

void AddScriptImageFilter(DavaVurudirov& component, bool toLDR, bool afterOpaque)
{
    if (Camera* camera = CameraOf(component))
        camera->AddImageFilter(ImageFilter(&component, &ScriptRenderImageFilter, toLDR, afterOpaque));
}

void RemoveScriptImageFilter(DavaVurudirov& component)
{
    if (Camera* camera = CameraOf(component))
        camera->RemoveImageFilter(ImageFilter(&component, &ScriptRenderImageFilter, false, false));
}

const ScriptImageEffectHooks kPlayerImageEffectHooks = {&AddScriptImageFilter, &RemoveScriptImageFilter};

void AddScriptRenderObject(RenderObjectScriptNode& node)
{
    // Without a render manager the node is not registered, and nothing here tries again later.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddOnRenderObjectCallback(node);
}

const ScriptRenderObjectHooks kPlayerRenderObjectHooks = {&AddScriptRenderObject};

// The scripts enabled before their game object had a camera found none to join.
void JoinScriptsToCameraAddedByCode(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    if (go == nullptr)
        return;
    // The count is read again on each pass, and the class ID is checked before the cast.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        if (go->GetComponentClassIDAtIndex(i) != kClassID_DavaVurudirov)
            continue;
        DavaVurudirov* script = static_cast<DavaVurudirov*>(go->GetComponentPtrAtIndex(i));
        // Disabled scripts are passed over, so a new camera gets callbacks just from those enabled
        // at this moment.
        if (script != nullptr && script->GetEnabled())
            script->AddImageEffectCallbacksToManagers();
    }
}
} // namespace

const ScriptRenderObjectHooks* GetPlayerRenderObjectHooks()
{
    return &kPlayerRenderObjectHooks;
}

CameraAddedByCodeHook GetPlayerCameraAddedByCodeHook()
{
    return &JoinScriptsToCameraAddedByCode;
}

const ScriptImageEffectHooks* GetPlayerImageEffectHooks()
{
    return &kPlayerImageEffectHooks;
}

void InstallPlayerImageEffectHooks()
{
    SetScriptImageEffectHooks(&kPlayerImageEffectHooks);
    SetScriptRenderObjectHooks(&kPlayerRenderObjectHooks);
    SetCameraAddedByCodeHook(&JoinScriptsToCameraAddedByCode);
}

void UninstallPlayerImageEffectHooks()
{
    // Each hook is cleared only if it is still the one installed here; a replacement set by other
    // code stays in place. Calling this twice, or without an install, therefore changes nothing.
    if (GetScriptImageEffectHooks() == &kPlayerImageEffectHooks)
        SetScriptImageEffectHooks(nullptr);
    if (GetScriptRenderObjectHooks() == &kPlayerRenderObjectHooks)
        SetScriptRenderObjectHooks(nullptr);
    if (GetCameraAddedByCodeHook() == &JoinScriptsToCameraAddedByCode)
        SetCameraAddedByCodeHook(nullptr);
}
