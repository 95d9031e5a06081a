// Our stand-in for the TV's game-player host service: the singletons, the version handshake and
// injectors that post remote-control keys and the TV-only events into SDL's event queue the way
// the TV's SDL does.
#include "Platform/TvService/TvServiceControl.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
const unsigned kDefaultVersion = 1001;
const unsigned kDefaultSupportedEvents = (1u << 3) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9);

struct ServiceState
{
    std::mutex lock;
    bool configured = false;
    unsigned version = kDefaultVersion;
    bool eventManagerAvailable = true;
    unsigned selectedVersion = 0;
    unsigned supportedEvents = kDefaultSupportedEvents;
    unsigned enabledEvents = 0;
    int touchTrackingStarts = 0;
    int serverType = 0;
    char timeOnTV[64] = "1970-01-01 00:00:00";
    char uid[64] = "stand-in-uid";
    char duid[64] = "stand-in-duid";
};

ServiceState& State()
{
    static ServiceState state;
    return state;
}

std::atomic<int> gFreedPayloads(0);


// Reads the environment once, the first time the service is asked (or after a reset).
void ConfigureLocked(ServiceState& state)
{
    if (state.configured)
        return;
    state.configured = true;
    if (const char* version = std::getenv("OSTRA_TV_PLATFORM_VERSION"))
        state.version = (unsigned)std::strtoul(version, nullptr, 10);
    if (const char* none = std::getenv("OSTRA_TV_NO_EVENT_MANAGER"))
        state.eventManagerAvailable = std::strcmp(none, "1") != 0;
}

void CopyText(char* out, int capacity, const char* text)
{
    if (out == nullptr || capacity <= 0)
        return;
    std::strncpy(out, text, (size_t)capacity - 1);
    out[capacity - 1] = '\0';
}

class EventManager : public KavikEventManager::IKVEventManager
{
};

class OpenAPI : public KavikOpenAPI::IKVOpenAPI
{
};

EventManager gEventManager;
OpenAPI gOpenAPI;

bool ValidEventType(int type)
{
    return type >= 0 && type < 32;
}
} // namespace

namespace KavikEventManager
{
IKVEventManager* IKVEventManager::KV_GetInstance()
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ConfigureLocked(state);
    return state.eventManagerAvailable ? &gEventManager : nullptr;
}

void IKVEventManager::Reserved0() {}
void IKVEventManager::Reserved1() {}

int IKVEventManager::IsEventSupported(int eventType)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return ValidEventType(eventType) && (state.supportedEvents & (1u << eventType)) != 0 ? 1 : 0;
}

void IKVEventManager::EnableEvent(int eventType)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (ValidEventType(eventType) && (state.supportedEvents & (1u << eventType)) != 0)
        state.enabledEvents |= 1u << eventType;
}

void IKVEventManager::DisableEvent(int eventType)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (ValidEventType(eventType))
        state.enabledEvents &= ~(1u << eventType);
}

void IKVEventManager::Reserved5() {}
void IKVEventManager::Reserved6() {}
void IKVEventManager::Reserved7() {}
void IKVEventManager::Reserved8() {}
void IKVEventManager::Reserved9() {}

void IKVEventManager::StartTouchTracking()
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ++state.touchTrackingStarts;
}
} // namespace KavikEventManager

namespace KavikOpenAPI
{
IKVOpenAPI* IKVOpenAPI::GetInstance()
{
    return &gOpenAPI;
}

void IKVOpenAPI::Reserved0() {}
void IKVOpenAPI::Reserved1() {}
void IKVOpenAPI::Reserved2() {}
void IKVOpenAPI::Reserved3() {}
void IKVOpenAPI::Reserved4() {}

void IKVOpenAPI::GetTimeOnTV(char* out, int capacity)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    CopyText(out, capacity, state.timeOnTV);
}

void IKVOpenAPI::GetUid(char* out, int capacity)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    CopyText(out, capacity, state.uid);
}

void IKVOpenAPI::GetDUid(char* out, int capacity)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    CopyText(out, capacity, state.duid);
}

int IKVOpenAPI::GetServerType()
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.serverType;
}
} // namespace KavikOpenAPI

extern "C" {
unsigned Get_Kavik_Platform_Version()
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ConfigureLocked(state);
    return state.version;
}

void Set_USE_KV_Pfm_VER(unsigned version)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.selectedVersion = version;
}

void KV_FreeUserEvent(void* payload)
{
    // Sensor payloads come from TvService_NewSensorPayload; a null one is accepted as the TV does.
    gFreedPayloads.fetch_add(1);
    std::free(payload);
}

void TvService_SetPlatformVersion(unsigned version)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ConfigureLocked(state);
    state.version = version;
}

unsigned TvService_GetSelectedVersion()
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.selectedVersion;
}

void TvService_SetEventManagerAvailable(int available)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ConfigureLocked(state);
    state.eventManagerAvailable = available != 0;
}

void TvService_SetSupportedEvents(unsigned mask)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.supportedEvents = mask;
}

unsigned TvService_GetEnabledEvents()
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.enabledEvents;
}

int TvService_GetTouchTrackingStarts()
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.touchTrackingStarts;
}

void TvService_SetIdentity(const char* timeOnTV, const char* uid, const char* duid, int serverType)
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (timeOnTV != nullptr)
        CopyText(state.timeOnTV, sizeof(state.timeOnTV), timeOnTV);
    if (uid != nullptr)
        CopyText(state.uid, sizeof(state.uid), uid);
    if (duid != nullptr)
        CopyText(state.duid, sizeof(state.duid), duid);
    state.serverType = serverType;
}

int TvService_InjectKey(int keySymbol)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return 0;
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    // The TV's keys lie beyond the desktop key table; the queue carries them as they are.
    event.key.keysym.sym = static_cast<SDLKey>(keySymbol);
    if (SDL_PushEvent(&event) != 0)
        return 0;
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return SDL_PushEvent(&event) == 0 ? 1 : 0;
}

int TvService_InjectKeyEvent(int keySymbol, int down)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return 0;
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = static_cast<SDLKey>(keySymbol);
    return SDL_PushEvent(&event) == 0 ? 1 : 0;
}

int TvService_InjectEvent(const TvRawEvent* event)
{
    return event != nullptr ? TvEventTransport::PostRecord(*event) : 0;
}

void* TvService_NewSensorPayload(float x, float y, float z)
{
    float* payload = static_cast<float*>(std::malloc(3 * sizeof(float)));
    if (payload != nullptr)
    {
        payload[0] = x;
        payload[1] = y;
        payload[2] = z;
    }
    return payload;
}

int TvService_GetFreedPayloadCount()
{
    return gFreedPayloads.load();
}

void TvService_Reset()
{
    ServiceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.configured = false;
    state.version = kDefaultVersion;
    state.eventManagerAvailable = true;
    state.selectedVersion = 0;
    state.supportedEvents = kDefaultSupportedEvents;
    state.enabledEvents = 0;
    state.touchTrackingStarts = 0;
    state.serverType = 0;
    CopyText(state.timeOnTV, sizeof(state.timeOnTV), "1970-01-01 00:00:00");
    CopyText(state.uid, sizeof(state.uid), "stand-in-uid");
    CopyText(state.duid, sizeof(state.duid), "stand-in-duid");
    gFreedPayloads.store(0);
}
}
