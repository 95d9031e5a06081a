/*
 * Connects the software cursor to textures, input, screen and graphics through one constant table
 * of functions. A draw is meant to be bracketed: save the matrices and switch to pixel
 * coordinates, draw, then restore. The saved matrices sit in a small static stack shared by all
 * callers, so saves and restores must pair up. Absent textures and managers are answered with
 * zero, null or "not shown".
 */
#include "Runtime/Player/PlayerCursorDevice.h"

#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
Object* CursorTextureAsObject(Texture2D* texture)
{
    return texture;
}

Texture2D* CursorObjectAsTexture(Object* object)
{
    // The class check comes first because the static cast itself verifies nothing; null or another
    // class gives null.
    return object != nullptr && object->IsDerivedFrom(kClassID_Texture2D) ? static_cast<Texture2D*>(object) : nullptr;
}

int CursorTextureID(Texture2D* texture)
{
    return texture != nullptr ? (int)texture->GetTextureID().m_ID : 0;
}

int CursorGPUWidth(Texture2D* texture)
{
    return texture != nullptr ? texture->GetGPUWidth() : 0;
}

int CursorGPUHeight(Texture2D* texture)
{
    return texture != nullptr ? texture->GetGPUHeight() : 0;
}

bool CursorShown()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // The cursor counts as hidden until both the screen manager and a graphics device exist.
    return screen != nullptr && screen->GetShowCursor() && IsGfxDevice();
}

Vector2f CursorMousePosition()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? Vector2f(input->GetMousePosition(0), input->GetMousePosition(1)) : Vector2f(0.0f, 0.0f);
}

// The matrices the cursor's draw replaces, restored after it (no allocation: a fixed depth).
struct SavedMatrices
{
    Matrix4x4f world, view, projection;
};
const int kMaxSavedMatrices = 4;
SavedMatrices gSavedMatrices[kMaxSavedMatrices];
int gSavedMatricesDepth = 0;

void CursorSaveMatricesAndSetPixelMatrix()
{
    GfxDevice& device = GetGfxDevice();
    if (gSavedMatricesDepth < kMaxSavedMatrices)
    {
        SavedMatrices& saved = gSavedMatrices[gSavedMatricesDepth];
        saved.world = device.GetWorldMatrix();
        saved.view = device.GetViewMatrix();
        saved.projection = device.GetProjectionMatrix();
    }
    // Counted even when the stack is full, so that restores still pair up: a fifth nested save
    // stores nothing and makes the depth 5, its restore brings it to 4 and returns, and the next
    // one reads slot 3.
    ++gSavedMatricesDepth;
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr)
        SetupPixelCorrectCoordinates(device, screen->GetWidth(), screen->GetHeight());
}

void CursorRestoreMatrices()
{
    // A restore without a save is ignored, which keeps the depth from going negative.
    if (gSavedMatricesDepth == 0)
        return;
    --gSavedMatricesDepth;
    if (gSavedMatricesDepth >= kMaxSavedMatrices)
        return;
    GfxDevice& device = GetGfxDevice();
    const SavedMatrices& saved = gSavedMatrices[gSavedMatricesDepth];
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
    device.SetProjectionMatrix(saved.projection);
}

void CursorDrawGUITexture(const Rectf& screenRect, Texture2D* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, color, material);
}

// Filled by position, so the order must match the fields of CursorDeviceFunctions.
const Cursors::CursorDeviceFunctions kPlayerCursorDevice = {
    &CursorTextureAsObject, &CursorObjectAsTexture, &CursorTextureID, &CursorGPUWidth,
    &CursorGPUHeight,       &CursorShown,           &CursorMousePosition, &CursorSaveMatricesAndSetPixelMatrix,
    &CursorRestoreMatrices, &CursorDrawGUITexture};
} // namespace

const Cursors::CursorDeviceFunctions* GetPlayerCursorDeviceFunctions()
{
    return &kPlayerCursorDevice;
}
