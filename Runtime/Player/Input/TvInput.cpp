#include "Runtime/Player/Input/TvInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/TvService/KavikService.h"
#include "Platform/TvService/TvEventSource.h"
#include "Runtime/Player/InputEvents/InputEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/TvGamepad.h"
#include "Runtime/Player/Input/TvSensors.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
enum
{
    kTvEventUser = 24,
    kTvServiceTouchEvent = 3,
    kTvServiceGestureEvent = 6,
    kTvServiceTouchPadEvent = 7,
    kTvServiceAccelerometerEvent = 8,
    kTvServiceGyroscopeEvent = 9
};

enum
{
    kTvSymbolHub = 333,
    kTvSymbolBack = 344,
    kTvSymbolExit = 345,
    kTvSymbolUp = 346,
    kTvSymbolRight = 349,
    kTvSymbolEnter = 354,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyUp = 273,
    kKeyLeft = 276,
    kKeyMouse1 = 324
};

const int kDefaultScreenWidth = 1280;
const int kDefaultScreenHeight = 720;
const int kDrainFramesAfterModeChange = 10;

struct PendingMotion
{
    unsigned x, y;
    int xrel, yrel;
};

struct TvInputState
{
    float cursor[2] = {0, 0};
    float cursorStep[2] = {0, 0};
    int eventDrainFrames = 0;
    double lastInputTime = 0;
    float lastTouchPosition[2] = {0, 0};
    bool touchPadTouched = false;
    bool lastMouseButton0 = false;
    int touchPadMode = 0;
    int gestureMode = 0;
    int gamePadMode = 0;
};

TvInputState gTvInput;
HTVGamepad* gHTVGamepad = nullptr;
const TvInputScreenSize* gTvInputScreen = nullptr;

int TvScreenWidth()
{
    return gTvInputScreen != nullptr && gTvInputScreen->getWidth != nullptr ? gTvInputScreen->getWidth()
                                                                             : kDefaultScreenWidth;
}

int TvScreenHeight()
{
    return gTvInputScreen != nullptr && gTvInputScreen->getHeight != nullptr ? gTvInputScreen->getHeight()
                                                                              : kDefaultScreenHeight;
}

KavikEventManager::IKVEventManager* TvEvents()
{
    return KavikEventManager::IKVEventManager::KV_GetInstance();
}

bool TvEventSupported(int type)
{
    KavikEventManager::IKVEventManager* events = TvEvents();
    return events != nullptr && events->IsEventSupported(type) != 0;
}

void TvEnableEvent(int type)
{
    if (KavikEventManager::IKVEventManager* events = TvEvents())
        events->EnableEvent(type);
}

void TvDisableEvent(int type)
{
    if (KavikEventManager::IKVEventManager* events = TvEvents())
        events->DisableEvent(type);
}

void TvStartTouchTracking()
{
    if (KavikEventManager::IKVEventManager* events = TvEvents())
        events->StartTouchTracking();
}

void ClampCursorToScreen()
{
    gTvInput.cursor[0] = std::min(std::max(gTvInput.cursor[0], 0.0f), (float)TvScreenWidth());
    gTvInput.cursor[1] = std::min(std::max(gTvInput.cursor[1], 0.0f), (float)TvScreenHeight());
}

void SetTvKey(int key, bool down)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(key, down);
}

int16_t ReadS16(const unsigned char* record, size_t offset)
{
    int16_t value;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

uint16_t ReadU16(const unsigned char* record, size_t offset)
{
    uint16_t value;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

int32_t ReadS32(const unsigned char* record, size_t offset)
{
    int32_t value;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

void DrainPendingEvents()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        SDL_Event event;
        TvRawEvent raw;
        while (SDL_PollEvent(&event))
            if (event.type == kTvEventSensor && TvEventTransport::ReadRecord(event, raw))
            {
                // Dropped sensor events still hand their payloads back.
                KV_FreeUserEvent(raw.payloads[0]);
                KV_FreeUserEvent(raw.payloads[1]);
            }
    }
}

// The window's input focus or its being shown, lost or regained.
// Only changes count: a window's first showing reports a focus it already had.
bool gPlatformFocused = true;

void ProcessFocusEvent(const SDL_Event& event)
{
    if (!(event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) || (event.active.gain != 0) == gPlatformFocused)
        return;
    gPlatformFocused = event.active.gain != 0;
    PlayerPlatformFocusChanged(gPlatformFocused);
}

void QueueMouseEvent(int type, int button)
{
    InputEvent event;
    CaptureEventMousePosition(0, event);
    event.type = (uint32_t)type;
    event.button = (uint32_t)button;
    GetGUIEventManager().QueueEvent(event);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Modes

int HTVInput::GetTouchPadMode()
{
    return gTvInput.touchPadMode;
}

bool HTVInput::SetTouchPadMode(int mode)
{
    if (mode == gTvInput.touchPadMode)
        return true;
    HTVSensors::Disable();
    TvDisableEvent(kTvServiceTouchEvent);
    TvDisableEvent(kTvServiceTouchPadEvent);
    bool taken = false;
    if (mode == kTouchPadJoystick)
    {
        if (TvEventSupported(kTvServiceTouchPadEvent))
        {
            TvEnableEvent(kTvServiceTouchPadEvent);
            gTvInput.touchPadMode = mode;
            taken = true;
        }
    }
    else if (mode == kTouchPadCursor)
    {
        if (TvEventSupported(kTvServiceTouchEvent))
        {
            TvEnableEvent(kTvServiceTouchEvent);
            TvStartTouchTracking();
            gTvInput.touchPadMode = mode;
            taken = true;
        }
        if (GetRemoteControllerType() == kRemoteTouchPad && TvEventSupported(kTvServiceTouchPadEvent))
        {
            TvEnableEvent(kTvServiceTouchPadEvent);
            gTvInput.touchPadMode = mode;
            taken = true;
        }
    }
    else if (mode == kTouchPadOff)
    {
        gTvInput.touchPadMode = mode;
        taken = true;
    }
    gTvInput.eventDrainFrames = kDrainFramesAfterModeChange;
    if (GetInputManagerPtr() != nullptr)
    {
        SetTvKey(kMouseButton0, false);
        SetTvKey(kKeyReturn, false);
    }
    return taken;
}

int HTVInput::GetGestureMode()
{
    return gTvInput.gestureMode;
}

void HTVInput::SetGestureMode(int mode)
{
    if (mode == gTvInput.gestureMode)
        return;
    HTVSensors::Disable();
    if (mode == kGestureTouchTracking)
    {
        if (TvEventSupported(kTvServiceTouchEvent))
        {
            TvEnableEvent(kTvServiceTouchEvent);
            TvStartTouchTracking();
            gTvInput.gestureMode = mode;
        }
    }
    else if (mode == kGestureGestures)
    {
        if (TvEventSupported(kTvServiceGestureEvent))
        {
            TvEnableEvent(kTvServiceGestureEvent);
            gTvInput.gestureMode = mode;
        }
    }
    else if (mode == kGestureOff)
    {
        if (!(GetAirMouseConnected() && gTvInput.touchPadMode == kTouchPadCursor))
            TvDisableEvent(kTvServiceTouchEvent);
        TvDisableEvent(kTvServiceGestureEvent);
        gTvInput.gestureMode = mode;
    }
}

int HTVInput::GetGamePadMode()
{
    return gTvInput.gamePadMode;
}

void HTVInput::SetGamePadMode(int mode)
{
    gTvInput.gamePadMode = mode;
}

int HTVInput::GetRemoteControllerType()
{
    if (TvEventSupported(kTvServiceAccelerometerEvent) && TvEventSupported(kTvServiceGyroscopeEvent))
        return kRemoteAirMouse;
    return TvEventSupported(kTvServiceTouchPadEvent) ? kRemoteTouchPad : kRemoteStandard;
}

bool HTVInput::GetAirMouseConnected()
{
    return GetRemoteControllerType() == kRemoteAirMouse;
}

// ---------------------------------------------------------------------------------------------
// Event handling

void SetTvInputScreenSize(const TvInputScreenSize* source)
{
    gTvInputScreen = source;
}

const TvInputScreenSize* GetTvInputScreenSize()
{
    return gTvInputScreen;
}

void ProcessKeySymbol(int symbol, bool down)
{
    switch (symbol)
    {
    case kTvSymbolHub:
        if (down)
        {
            MarkHubKeyPushed();
            RequestPlayerQuit();
        }
        break;
    case kTvSymbolBack:
        SetTvKey(kKeyEscape, down);
        break;
    case kTvSymbolExit:
        if (down)
            RequestPlayerQuit();
        break;
    case 122:
    case kTvSymbolEnter:
        SetTvKey(gTvInput.touchPadMode == HTVInput::kTouchPadCursor ? (int)kMouseButton0 : (int)kKeyReturn, down);
        break;
    default:
        if (symbol >= kTvSymbolUp && symbol <= kTvSymbolRight)
        {
            SetTvKey(kKeyUp + (symbol - kTvSymbolUp), down);
            // No arrow stays held once any arrow is released.
            if (!down)
                for (int key = kKeyUp; key <= kKeyLeft; ++key)
                    SetTvKey(key, false);
        }
        break;
    }
}

void UpdateMouseMotionInput(unsigned x, unsigned y, int xrel, int yrel)
{
    const unsigned width = (unsigned)TvScreenWidth(), height = (unsigned)TvScreenHeight();
    gTvInput.cursor[0] = (float)std::min(x, width);
    gTvInput.cursor[1] = (float)(height - std::min(y, height));
    gTvInput.cursorStep[0] = (float)xrel;
    gTvInput.cursorStep[1] = (float)-yrel;
}

void UpdateTwoHandInput(const unsigned char* record)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    for (int hand = 0; hand < 2; ++hand)
    {
        const size_t at = hand == 0 ? 2 : 14;
        const uint16_t state = ReadU16(record, at);
        const int16_t x = ReadS16(record, at + 2), y = ReadS16(record, at + 4);
        const bool valid = record[at + 10] != 0;
        if (valid)
        {
            input->SetJoystickPosition(2, 2 + 2 * hand, 2.0f * x / 1920.0f - 1.0f);
            input->SetJoystickPosition(2, 3 + 2 * hand, 2.0f * y / 1080.0f - 1.0f);
        }
        input->SetKeyState(kJoystickButton0 + 20 * 2 + hand, state == 2 || state == 4);
    }
}

void UpdateRawInput(const unsigned char* record)
{
    const int kind = ReadS32(record, 4);
    const int16_t x = ReadS16(record, 8), y = ReadS16(record, 10);
    if (gTvInput.touchPadMode == HTVInput::kTouchPadJoystick)
    {
        if (InputManager* input = GetInputManagerPtr())
        {
            input->SetJoystickPosition(1, 0, 2.0f * x / 1024.0f - 1.0f);
            input->SetJoystickPosition(1, 1, 2.0f * y / 1024.0f - 1.0f);
        }
    }
    else if (!HTVInput::GetAirMouseConnected())
    {
        const float nx = x / 1024.0f, ny = 1.0f - y / 1024.0f;
        if (kind == 3)
        {
            const float elapsed = (float)(GetTimeSinceStartup() - gTvInput.lastInputTime);
            const float scale = (float)TvScreenWidth() * elapsed * 30.0f;
            gTvInput.cursorStep[0] = (nx - gTvInput.lastTouchPosition[0]) * scale;
            gTvInput.cursorStep[1] = (ny - gTvInput.lastTouchPosition[1]) * scale;
            gTvInput.cursor[0] += gTvInput.cursorStep[0];
            gTvInput.cursor[1] += gTvInput.cursorStep[1];
            ClampCursorToScreen();
        }
        gTvInput.lastTouchPosition[0] = nx;
        gTvInput.lastTouchPosition[1] = ny;
    }
    gTvInput.touchPadTouched = kind != 2;
}

void CaptureEventMousePosition(int display, InputEvent& event)
{
    event.Init(display);
    const InputManager* input = GetInputManagerPtr();
    const float mouseX = input != nullptr ? input->GetMousePosition(0) : 0;
    const float mouseY = input != nullptr ? input->GetMousePosition(1) : 0;
    event.mousePosition[0] = mouseX;
    event.mousePosition[1] = (float)TvScreenHeight() - mouseY;
    event.delta[0] = input != nullptr ? input->GetMouseDelta(0) : 0;
    event.delta[1] = input != nullptr ? input->GetMouseDelta(1) : 0;
    event.pressure = 1.0f;
    event.clickCount = 1; // no touches on this platform to count taps from
}

void ProcessMouseInput()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    input->SetMousePosition(gTvInput.cursor[0], gTvInput.cursor[1]);
    input->SetMouseDelta(0, gTvInput.cursorStep[0]);
    input->SetMouseDelta(1, gTvInput.cursorStep[1]);
    input->SetMouseDelta(2, 0);
    input->SetMouseDelta(3, 0);
    const float lengthSquared = gTvInput.cursorStep[0] * gTvInput.cursorStep[0] +
                                gTvInput.cursorStep[1] * gTvInput.cursorStep[1];
    if (lengthSquared > 1e-6f)
    {
        const bool dragging = input->GetKey(kMouseButton0) || input->GetKey(kKeyMouse1);
        QueueMouseEvent(dragging ? InputEvent::kMouseDrag : InputEvent::kMouseMove, input->GetKey(kKeyMouse1) ? 1 : 0);
    }
    const bool button0 = input->GetKey(kMouseButton0);
    if (button0 != gTvInput.lastMouseButton0)
    {
        QueueMouseEvent(button0 ? InputEvent::kMouseDown : InputEvent::kMouseUp, 0);
        gTvInput.lastMouseButton0 = button0;
    }
}

// ---------------------------------------------------------------------------------------------
// The frame's input

void TvInputInit()
{
    if (gHTVGamepad == nullptr)
        gHTVGamepad = new HTVGamepad();
    if (HTVInput::GetAirMouseConnected())
        HTVSensors::Init();
}

void TvInputShutdown()
{
    HTVInput::SetTouchPadMode(HTVInput::kTouchPadOff);
    HTVInput::SetGestureMode(HTVInput::kGestureOff);
    HTVInput::SetGamePadMode(HTVInput::kGamePadOff);
    HTVSensors::Disable();
    delete gHTVGamepad;
    gHTVGamepad = nullptr;
    gTvInput = TvInputState();
}

void TvInputProcessWhilePaused()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ACTIVEEVENTMASK) == 1)
        ProcessFocusEvent(event);
}

void TvInputProcess()
{
    if (gTvInput.eventDrainFrames > 0)
    {
        DrainPendingEvents();
        --gTvInput.eventDrainFrames;
    }
    gTvInput.cursorStep[0] = gTvInput.cursorStep[1] = 0;

    bool haveMotion = false, haveTwoHand = false, haveTouchPad = false;
    PendingMotion motion = {0, 0, 0, 0};
    TvRawEvent twoHand, touchPad;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
            switch (event.type)
            {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ProcessKeySymbol((int)event.key.keysym.sym, event.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION:
                motion.x = event.motion.x;
                motion.y = event.motion.y;
                motion.xrel = event.motion.xrel;
                motion.yrel = event.motion.yrel;
                haveMotion = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                SetTvKey(kMouseButton0, event.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_ACTIVEEVENT:
                ProcessFocusEvent(event);
                break;
            case SDL_USEREVENT:
                if (event.user.code == 0)
                {
                    // A recentring motion: the cursor jumps to the middle of the screen.
                    const int halfWidth = TvScreenWidth() / 2, halfHeight = TvScreenHeight() / 2;
                    motion.x = (unsigned)halfWidth;
                    motion.y = (unsigned)halfHeight;
                    motion.xrel = (int)(unsigned)gTvInput.cursor[0] - halfWidth;
                    motion.yrel = (int)(unsigned)gTvInput.cursor[1] - halfHeight;
                    haveMotion = true;
                }
                break;
            case kTvEventTwoHand:
                haveTwoHand = TvEventTransport::ReadRecord(event, twoHand) || haveTwoHand;
                break;
            case kTvEventTouchPad:
                haveTouchPad = TvEventTransport::ReadRecord(event, touchPad) || haveTouchPad;
                break;
            case kTvEventSensor:
            {
                TvRawEvent raw;
                if (TvEventTransport::ReadRecord(event, raw))
                    HTVSensors::ProcessSensors(raw.bytes[1], raw.payloads[0], raw.payloads[1]);
                break;
            }
            default:
                break;
            }
        }
    }
    if (haveTwoHand)
        UpdateTwoHandInput(twoHand.bytes);
    if (haveTouchPad)
        UpdateRawInput(touchPad.bytes);
    if (haveMotion)
        UpdateMouseMotionInput(motion.x, motion.y, motion.xrel, motion.yrel);

    InputManager* input = GetInputManagerPtr();
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // The released touch pad returns smoothly to the centre.
    if (input != nullptr && gTvInput.touchPadMode == HTVInput::kTouchPadJoystick && !gTvInput.touchPadTouched)
        for (InputAxis& axis : input->GetAxes())
            if (axis.GetJoystickNumber() == 1 && (axis.GetAxis() == 0 || axis.GetAxis() == 1) &&
                std::fabs(axis.GetGravity()) > 0.001f)
            {
                axis.DoGravity(dt);
                input->SetJoystickPosition(1, axis.GetAxis(), axis.GetValue());
            }

    const int base = gTvInput.touchPadMode == HTVInput::kTouchPadJoystick ? 2 : 1;
    if (gHTVGamepad != nullptr)
        gHTVGamepad->Update(base);

    const double now = GetTimeSinceStartup();
    if (input != nullptr && gTvInput.gamePadMode == HTVInput::kGamePadCursor)
    {
        const float horizontal = input->GetAxis("Horizontal");
        const float vertical = input->GetAxis("Vertical");
        const float kEpsilon = 0.00001f;
        if (std::fabs(gTvInput.cursorStep[0]) < kEpsilon && std::fabs(gTvInput.cursorStep[1]) < kEpsilon)
        {
            const float scale = (float)TvScreenWidth() * (float)(now - gTvInput.lastInputTime);
            gTvInput.cursor[0] += horizontal * scale;
            gTvInput.cursor[1] += vertical * scale;
            ClampCursorToScreen();
        }
        const int button0 = kJoystickButton0 + 20 * base;
        if (input->GetKeyDown(button0))
            input->SetKeyState(kMouseButton0, true);
        if (input->GetKeyUp(button0))
            input->SetKeyState(kMouseButton0, false);
    }
    ProcessMouseInput();
    HTVSensors::Update();
    gTvInput.lastInputTime = now;
}

void GetJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    if (gTvInput.touchPadMode == HTVInput::kTouchPadJoystick)
        names.push_back("HalvordTV Touchpad");
    if (gHTVGamepad != nullptr)
        gHTVGamepad->GetJoystickNames(names);
}

void ResetInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void GetVirtualCursor(float& x, float& y)
{
    x = gTvInput.cursor[0];
    y = gTvInput.cursor[1];
}

void SetVirtualCursor(float x, float y)
{
    gTvInput.cursor[0] = x;
    gTvInput.cursor[1] = y;
    ClampCursorToScreen();
}
