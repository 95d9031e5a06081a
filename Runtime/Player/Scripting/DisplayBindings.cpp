// The display export: OstraEngine.Display for the one screen, answered by the screen manager and the
// graphics device. The display handle scripts pass is ignored; without a screen manager or a
// device the sizes read 0 and the buffers stay empty.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshScripting.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"

namespace
{
void ScreenSize(int* width, int* height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    *width = screen != nullptr ? screen->GetWidth() : 0;
    *height = screen != nullptr ? screen->GetHeight() : 0;
}

void Display_CUSTOM_GetSystemExtImpl(void*, int* width, int* height)
{
    ScreenSize(width, height);
}
void Display_CUSTOM_GetRenderingExtImpl(void*, int* width, int* height)
{
    ScreenSize(width, height);
}
// Only the surface words: the instance-ID words keep what the script's structs held.
void Display_CUSTOM_GetRenderingBuffersImpl(void*, ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    color->m_BufferPtr = device.GetBackBufferColorSurface().object;
    depth->m_BufferPtr = device.GetBackBufferDepthSurface().object;
}
void Display_CUSTOM_SetRenderingResolutionImpl(void*, int width, int height)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, screen->IsFullScreen(), 0);
}
void Display_CUSTOM_ActivateDisplayImpl(void*, int, int, int) {}
void Display_CUSTOM_SetParamsImpl(void*, int, int, int, int) {}
int Display_CUSTOM_RelativeMouseAtImpl(int, int, int*, int*)
{
    return 0;
}

const char* const s_DisplayNames[] = {"OstraEngine.Display::GetSystemExtImpl",
                                      "OstraEngine.Display::GetRenderingExtImpl",
                                      "OstraEngine.Display::GetRenderingBuffersImpl",
                                      "OstraEngine.Display::SetRenderingResolutionImpl",
                                      "OstraEngine.Display::ActivateDisplayImpl",
                                      "OstraEngine.Display::SetParamsImpl",
                                      "OstraEngine.Display::RelativeMouseAtImpl",
                                      nullptr};
const void* const s_DisplayFunctions[] = {(const void*)&Display_CUSTOM_GetSystemExtImpl,
                                          (const void*)&Display_CUSTOM_GetRenderingExtImpl,
                                          (const void*)&Display_CUSTOM_GetRenderingBuffersImpl,
                                          (const void*)&Display_CUSTOM_SetRenderingResolutionImpl,
                                          (const void*)&Display_CUSTOM_ActivateDisplayImpl,
                                          (const void*)&Display_CUSTOM_SetParamsImpl,
                                          (const void*)&Display_CUSTOM_RelativeMouseAtImpl,
                                          nullptr};
static_assert(sizeof(s_DisplayNames) == sizeof(s_DisplayFunctions), "one handler per name");
} // namespace

void ExportPlayerDisplayBindings()
{
    RegisterBindingTable(s_DisplayNames, s_DisplayFunctions);
}
