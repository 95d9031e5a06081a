#pragma once
// Control API of our stand-in for the TV's game-player host service: what the real TV decides
// (its platform version, its event support, its identity) and what a viewer does (pressing keys)
// is set here by the host loader and by tests.
//
// The environment configures a process before the service is first asked:
//   OSTRA_TV_PLATFORM_VERSION  the reported platform version (default 1001)
//   OSTRA_TV_NO_EVENT_MANAGER  when set to 1, the event-manager singleton is null
#include "Platform/TvService/KavikService.h"
#include "Platform/TvService/TvEventSource.h"

extern "C" {
KAVIK_SERVICE_EXPORT void TvService_SetPlatformVersion(unsigned version);
// The version the runtime selected with Set_USE_KV_Pfm_VER, 0 before it did.
KAVIK_SERVICE_EXPORT unsigned TvService_GetSelectedVersion();
KAVIK_SERVICE_EXPORT void TvService_SetEventManagerAvailable(int available);
// Bit n set: event type n is supported (types 0 to 31). Default: 3, 6, 7, 8 and 9.
KAVIK_SERVICE_EXPORT void TvService_SetSupportedEvents(unsigned mask);
// Bit n set: event type n is enabled now.
KAVIK_SERVICE_EXPORT unsigned TvService_GetEnabledEvents();
KAVIK_SERVICE_EXPORT int TvService_GetTouchTrackingStarts();
// Identity strings (copied; null keeps the current one) and the server type.
KAVIK_SERVICE_EXPORT void TvService_SetIdentity(const char* timeOnTV, const char* uid, const char* duid, int serverType);
// Posts a key press (down, then up) to the runtime's event queue, as the TV's remote would.
// Returns 0 when the event queue is not running (before SDL start-up or after its shut-down).
KAVIK_SERVICE_EXPORT int TvService_InjectKey(int keySymbol);
// Posts one key event (down or up) to the runtime's event queue; 0 when the queue is not running.
KAVIK_SERVICE_EXPORT int TvService_InjectKeyEvent(int keySymbol, int down);
// Posts a TV-only event (two-hand input 21, touch pad 22, sensors 23: the type in bytes[0]) to the
// runtime's event queue; 0 when the queue is not running or full, or for another type.
KAVIK_SERVICE_EXPORT int TvService_InjectEvent(const TvRawEvent* event);
// Allocates a sensor payload of three floats that the runtime releases through KV_FreeUserEvent.
KAVIK_SERVICE_EXPORT void* TvService_NewSensorPayload(float x, float y, float z);
// Payloads released through KV_FreeUserEvent so far.
KAVIK_SERVICE_EXPORT int TvService_GetFreedPayloadCount();
// Back to the defaults (and the environment).
KAVIK_SERVICE_EXPORT void TvService_Reset();
}

enum { kTvHubKey = 333 };
