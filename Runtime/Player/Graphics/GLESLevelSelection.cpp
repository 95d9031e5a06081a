/*
 * Turns the build's graphics API list into the level requested for the OpenGL ES device: the list
 * narrows the choice, a version is picked from it, and that version decides the level.
 */
#include "Runtime/Player/Graphics/GLESLevelSelection.h"

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/egl/ConfigEGL.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Player/Settings/BuildSettings.h"

int SelectGLESDeviceLevelFromBuildSettings()
{
    // Without build settings the list is empty, just as with settings that name no API.
    const BuildSettings* build = GetBuildSettingsPtr();
    const std::vector<int32_t> apis = build ? build->GetGraphicsAPIs() : std::vector<int32_t>();
    std::string list;
    for (int32_t api : apis)
        list += (list.empty() ? "" : ", ") + std::to_string(api);
    // Has to come before SelectGLApiForWindowLayer, which chooses among these entries.
    SetSelectableGraphicsAPIs(apis.data(), (int)apis.size());
    // An empty list allows only ES 2.0; EGL need not be asked.
    const int version = apis.empty() ? (int)kGLApiES20 : SelectGLApiForWindowLayer();
    const GfxDeviceLevelGL level = GLESDeviceLevelForApi(version);
    SetRequestedGLESDeviceLevel(level);
    printf_console("GLES: build graphics APIs [%s]; OpenGL ES version %d selected; device level%s\n", list.c_str(), version,
                   GetGfxDeviceLevelString(level));
    return level;
}
