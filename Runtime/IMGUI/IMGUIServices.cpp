/*
 * Forwards the GUI's questions to the player through one borrowed table pointer that the whole
 * process shares. Both the table and the single entry are tested on each call, so a missing table
 * or a null entry gives 0, 0.0 or false, and a text-field write is dropped.
 */
#include "Runtime/IMGUI/IMGUIServices.h"

namespace
{
const IMGUIServices* gIMGUIServices = nullptr;
}

void SetIMGUIServices(const IMGUIServices* services)
{
    gIMGUIServices = services;
}

const IMGUIServices* GetIMGUIServices()
{
    return gIMGUIServices;
}

namespace IMGUI
{
int GetCursorLockMode()
{
    // The table test comes first: the && stops there, so no entry is read through a null pointer.
    return gIMGUIServices != nullptr && gIMGUIServices->getCursorLockMode != nullptr ? gIMGUIServices->getCursorLockMode() : 0;
}

int GetScreenWidth()
{
    return gIMGUIServices != nullptr && gIMGUIServices->getScreenWidth != nullptr ? gIMGUIServices->getScreenWidth() : 0;
}

int GetScreenHeight()
{
    return gIMGUIServices != nullptr && gIMGUIServices->getScreenHeight != nullptr ? gIMGUIServices->getScreenHeight() : 0;
}

double GetRealtimeSinceStartup()
{
    return gIMGUIServices != nullptr && gIMGUIServices->getRealtimeSinceStartup != nullptr
               ? gIMGUIServices->getRealtimeSinceStartup()
               : 0.0;
}

void SetTextFieldInput(bool value)
{
    if (gIMGUIServices != nullptr && gIMGUIServices->setTextFieldInput != nullptr)
        gIMGUIServices->setTextFieldInput(value);
}

bool GetTextFieldInput()
{
    return gIMGUIServices != nullptr && gIMGUIServices->getTextFieldInput != nullptr && gIMGUIServices->getTextFieldInput();
}
} // namespace IMGUI
