#pragma once
// What the immediate-mode GUI reads from the player, which sits above it: the cursor lock, the
// screen size, real time and the input manager's text-field flag. The player's start-up installs
// the table; without one the GUI sees an unlocked cursor, a 0 x 0 screen and time 0.

struct IMGUIServices
{
    int (*getCursorLockMode)();        // 1 while the cursor is locked
    int (*getScreenWidth)();
    int (*getScreenHeight)();
    double (*getRealtimeSinceStartup)(); // seconds
    void (*setTextFieldInput)(bool);   // a text field drawn in this frame wants text input
    bool (*getTextFieldInput)();
};

// Not copied: the table must outlive its use (null removes it).
void SetIMGUIServices(const IMGUIServices* services);
const IMGUIServices* GetIMGUIServices();

namespace IMGUI
{
int GetCursorLockMode();
int GetScreenWidth();
int GetScreenHeight();
double GetRealtimeSinceStartup();
void SetTextFieldInput(bool value);
bool GetTextFieldInput();
} // namespace IMGUI
