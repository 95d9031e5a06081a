/*
 * Adapts the global input manager to plain function pointers, so the holder of the hook table can
 * drive input without knowing the class. Each hook looks the manager up again at every call and
 * copes with its absence: queries answer false and commands skip it. FillPlayerInputManagerHooks
 * installs the pointers and must run before those table entries are called.
 */
#include "Runtime/Player/Input/InputManagerHooks.h"

#include "Runtime/Player/InputEvents/InputEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"

namespace
{
bool InputHookManagerExists()
{
    return GetInputManagerPtr() != nullptr;
}

bool InputHookGetQuitRequested()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetShouldQuit();
}

void InputHookSetQuitRequested(bool quit)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(quit);
}

void InputHookProcessInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}

// The GUI's events never outlive their frame: the queue empties after the per-frame input.
void InputHookEndFrame()
{
    // Only the manager's own call depends on the test; the GUI queue is emptied even when there is
    // no manager.
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
    GetGUIEventManager().ClearEvents();
}

bool InputHookGetTextFieldInput()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput();
}

void InputHookResetInputAxes()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

bool InputHookGetMousePosition(float& x, float& y)
{
    const InputManager* input = GetInputManagerPtr();
    // On false, x and y keep whatever the caller put in them.
    if (input == nullptr)
        return false;
    x = input->GetMousePosition(0);
    y = input->GetMousePosition(1);
    return true;
}
} // namespace

void FillPlayerInputManagerHooks(PlayerManagerHooks& hooks)
{
    hooks.inputManagerExists = &InputHookManagerExists;
    hooks.getQuitRequested = &InputHookGetQuitRequested;
    hooks.setQuitRequested = &InputHookSetQuitRequested;
    hooks.processInput = &InputHookProcessInput;
    hooks.inputEndFrame = &InputHookEndFrame;
    hooks.getTextFieldInput = &InputHookGetTextFieldInput;
    hooks.resetInputAxes = &InputHookResetInputAxes;
    hooks.getMousePosition = &InputHookGetMousePosition;
}
