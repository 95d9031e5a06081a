// The entry points the host application calls. Game_Main owns the process for the life of the
// game; the others may be called from the host's own threads.
#include <cstring>
#include "Runtime/GfxDevice/egl/ConfigEGL.h"

#include "Runtime/Player/Export.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerMain.h"

OSTRA_EXPORT int Game_Main(const char* appPath, const char* appStoragePath)
{
    return PlayerMain(appPath, appStoragePath);
}

// Native audio effect plug-ins ask whether group gains above 0 dB pass: they do.
OSTRA_EXPORT int OstraAudioSupportsPositiveGains()
{
    return 1;
}

OSTRA_EXPORT void Quit()
{
    PlayerQuit();
}

OSTRA_EXPORT void GetScreenshotFilePath(char* buffer, int length)
{
    PlayerGetScreenshotFilePath(buffer, length);
}

OSTRA_EXPORT void OstraSendMessage(const char* objectName, const char* methodName, const char* message)
{
    PlayerSendMessage(objectName, methodName, message);
}

OSTRA_EXPORT void* Gamepad_Create()
{
    return PlayerGamepadCreate();
}

OSTRA_EXPORT int Gamepad_Destroy()
{
    return PlayerGamepadDestroy();
}

OSTRA_EXPORT void* Gamepad_GetManager()
{
    return PlayerGamepadGetManager();
}

// The OpenGL ES version EGL can offer among those the build allows; the host asks before any
// window exists.
OSTRA_EXPORT int OstraGetSelectedGLESVersion()
{
    return OstraGetSelectedGLESVersionImpl();
}
