#pragma once
// The TV's input layer: once per frame, before the player loop, it turns the remote's keys, the
// pointer, the touch pad, two-hand gestures, the motion sensors and the gamepads into the
// engine's common input (key states, joystick axes, a virtual mouse cursor and GUI mouse events).
// Every event comes from SDL's queue, the TV-only types too (their records:
// Platform/TvService/TvEventSource.h).
#include <string>
#include <vector>

struct InputEvent;
struct Touch;

// The remote's modes. Changing the touch-pad mode discards all input of the next 10 frames.
class HTVInput
{
public:
    enum TouchPadMode { kTouchPadOff = 0, kTouchPadJoystick = 1, kTouchPadCursor = 2 };
    enum GestureMode { kGestureOff = 0, kGestureTouchTracking = 1, kGestureGestures = 2 };
    enum GamePadMode { kGamePadOff = 0, kGamePadCursor = 1 };
    enum RemoteControllerType { kRemoteStandard = 0, kRemoteTouchPad = 1, kRemoteAirMouse = 2 };

    static int GetTouchPadMode();
    // False when the TV cannot take the mode (the mode then stays as it was).
    static bool SetTouchPadMode(int mode);
    static int GetGestureMode();
    static void SetGestureMode(int mode);
    static bool GetGestureWorking() { return false; }
    static int GetGamePadMode();
    static void SetGamePadMode(int mode);
    static int GetRemoteControllerType();
    static bool GetAirMouseConnected();
};

// The screen size the cursor is kept within. The screen manager installs its answer; until then
// the player's default resolution (1280 x 720) is used.
struct TvInputScreenSize
{
    int (*getWidth)();
    int (*getHeight)();
};
void SetTvInputScreenSize(const TvInputScreenSize* source);
const TvInputScreenSize* GetTvInputScreenSize();

void TvInputInit();
void TvInputProcess();
// While the player is paused no frame reads input: only the platform's focus notices are taken from
// SDL's queue (the rest wait there for the next frame).
void TvInputProcessWhilePaused();
void TvInputShutdown();

// The steps of TvInputProcess, for the layers that feed them.
void ProcessKeySymbol(int symbol, bool down);
void UpdateMouseMotionInput(unsigned x, unsigned y, int xrel, int yrel);
// The 28-byte records of the TV's SDL (types 21 and 22).
void UpdateTwoHandInput(const unsigned char* record);
void UpdateRawInput(const unsigned char* record);
void ProcessMouseInput();
void CaptureEventMousePosition(int display, InputEvent& event);

// Clears the list, then names the touch pad (in joystick mode) and each connected gamepad.
void GetJoystickNames(std::vector<std::string>& names);
// Drops every input state (scene loads, focus loss).
void ResetInput();
// The virtual cursor, screen pixels from the bottom left.
void GetVirtualCursor(float& x, float& y);
void SetVirtualCursor(float x, float y);

// This platform's constant answers.
inline bool GetMousePresent() { return true; }
inline bool IsTouchPressureSupported() { return false; }
inline bool IsStylusTouchSupported() { return false; }
inline bool IsMultiTouchEnabled() { return false; }
inline void SetMultiTouchEnabled(bool) {}
inline int GetTouchCount() { return 0; }
inline int GetActiveTouchCount() { return 0; }
inline bool GetTouch(unsigned, Touch&) { return false; }
inline std::string GetNiceKeyname(int) { return std::string(); }
inline std::string GetJoystickAxisName(int, int) { return std::string(); }
inline void ResetInputAfterPause() {}
inline void InputReadJoysticks() {}
// No movie player on this TV.
inline void PlayMovie(const std::string&) {}
inline bool PlayFullScreenMovie(const std::string&) { return true; }
inline bool isMoviePlaying() { return false; }
