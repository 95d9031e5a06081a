/*
 * Registers the canvas UI's three classes and its script calls through one callback table handed
 * to the module manager.
 */
#include "Runtime/UI/UIModule.h"

#include "Runtime/Foundation/Startup/Modules/UIModuleRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIBindings.h"

namespace
{
void RegisterUIModuleClasses()
{
    RegisterClass_CanvasRenderer();
    RegisterClass_CanvasGroup();
    RegisterClass_Canvas();
}
} // namespace

void InstallUIModule()
{
    // Static, so the pointer handed over stays valid.
    static const UIModuleCallbacks callbacks = {&RegisterUIModuleClasses, &ExportUIBindings, nullptr, nullptr};
    SetUIModuleCallbacks(&callbacks);
}
