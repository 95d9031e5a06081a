#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Foundation/Startup/Modules/TextRenderingModuleRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/TextRendering/Font.h"

namespace
{
bool gTextDeviceCallbacksRegistered = false;

void RegisterTextRenderingModuleClasses()
{
    RegisterClass_Font();
}
} // namespace

void InitializeTextRenderingModule()
{
    // The hooks stay for the life of the process; a second start-up does not add them twice.
    if (gTextDeviceCallbacksRegistered)
        return;
    gTextDeviceCallbacksRegistered = true;
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register(&TextRendering::Font::LoadAllFonts);
}

void CleanupTextRenderingModule() {}

void InstallTextRenderingModule()
{
    static const TextRenderingModuleCallbacks callbacks = {&RegisterTextRenderingModuleClasses, nullptr,
                                                           &InitializeTextRenderingModule, &CleanupTextRenderingModule};
    SetTextRenderingModuleCallbacks(&callbacks);
}
