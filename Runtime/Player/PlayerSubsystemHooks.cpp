/*
 * Holds three tables of function pointers owned by the subsystems and the single graphics device
 * made through them. Only the pointers are kept, so an installed table must outlive its use. The
 * device is created and destroyed through the graphics table, which therefore stays installed
 * until PlayerDestroyGfxDevice has run.
 */
#include "Runtime/Player/PlayerSubsystemHooks.h"

namespace
{
const PlayerScriptingHooks* gScriptingHooks = nullptr;
const PlayerGraphicsHooks* gGraphicsHooks = nullptr;
const PlayerManagerHooks* gManagerHooks = nullptr;
// Value-initialised, so its entries are null: callers test the entry they need and can skip
// testing the table.
const PlayerManagerHooks kNoManagers = {};
PlayerGfxDevice* gDevice = nullptr;
} // namespace

void SetPlayerScriptingHooks(const PlayerScriptingHooks* hooks)
{
    gScriptingHooks = hooks;
}

const PlayerScriptingHooks* GetPlayerScriptingHooks()
{
    return gScriptingHooks;
}

void SetPlayerGraphicsHooks(const PlayerGraphicsHooks* hooks)
{
    gGraphicsHooks = hooks;
}

const PlayerGraphicsHooks* GetPlayerGraphicsHooks()
{
    return gGraphicsHooks;
}

void SetPlayerManagerHooks(const PlayerManagerHooks* hooks)
{
    gManagerHooks = hooks;
}

const PlayerManagerHooks& GetPlayerManagerHooks()
{
    return gManagerHooks != nullptr ? *gManagerHooks : kNoManagers;
}

bool IsPlayerManagerHooksInstalled()
{
    return gManagerHooks != nullptr;
}

PlayerGfxDevice* GetPlayerGfxDevicePtr()
{
    return gDevice;
}

PlayerGfxDevice* PlayerInitializeGfxDevice(int flags)
{
    if (gGraphicsHooks == nullptr || gGraphicsHooks->initializeGfxDevice == nullptr)
        return nullptr;
    // A null result is stored too, so a failed start reads as no device.
    gDevice = gGraphicsHooks->initializeGfxDevice(flags);
    return gDevice;
}

void PlayerDestroyGfxDevice()
{
    if (gDevice != nullptr && gGraphicsHooks != nullptr && gGraphicsHooks->destroyGfxDevice != nullptr)
        gGraphicsHooks->destroyGfxDevice();
    gDevice = nullptr;
}
