#pragma once
// The software cursor: a texture drawn at the mouse position at the end of every rendered frame.
// No hardware cursor is ever created here. The manager remembers the default cursor from the
// player settings, the cursor a script set last, and a cache of cursors by texture.
// Main thread only; the singleton is not locked.
#include <map>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Object;
class Texture2D;
class Material;

enum CursorMode
{
    kCursorModeAuto = 0,
    kCursorModeForceSoftware = 1
};

namespace Cursors
{
// What cursors need from graphics, input and the screen. Installed by those subsystems; while an
// entry is missing, textures cannot be resolved or nothing is drawn.
struct CursorDeviceFunctions
{
    Object* (*textureAsObject)(Texture2D* texture);
    Texture2D* (*objectAsTexture)(Object* object); // null when the object is no 2D texture
    int (*getTextureID)(Texture2D* texture);        // the texture's device handle
    int (*getGPUWidth)(Texture2D* texture);
    int (*getGPUHeight)(Texture2D* texture);
    bool (*getShowCursor)();
    Vector2f (*getMousePosition)();
    // Saves the model, view and projection matrices and switches to pixel-correct coordinates.
    void (*saveMatricesAndSetPixelMatrix)();
    void (*restoreMatrices)();
    void (*drawGUITexture)(const Rectf& screenRect, Texture2D* texture, ColorRGBA32 color, Material* material);
};
void SetCursorDeviceFunctions(const CursorDeviceFunctions* functions);
// Null while none is installed.
const CursorDeviceFunctions* GetCursorDeviceFunctions();

template<class Handle>
struct OstraCursor
{
    Handle hardwareCursor;  // always 0: no hardware cursor on this platform
    PPtr<Object> texture;   // the cursor's 2D texture, by instance ID
    Vector2f hotspot;       // in pixels

    OstraCursor() : hardwareCursor(0), texture(), hotspot(0.0f, 0.0f) {}
    OstraCursor(Handle handle, PPtr<Object> tex, Vector2f spot) : hardwareCursor(handle), texture(tex), hotspot(spot) {}
};

template<class Cursor>
class CursorManager
{
public:
    typedef std::map<int, Cursor> CursorCache; // by texture ID, ascending

    static CursorManager& Instance();
    static void Destroy();

    Cursor m_DefaultCursor;
    Cursor m_CurrentCursor;
    CursorCache m_CursorCache;

private:
    static CursorManager* s_Instance;
};

void InitializeCursors(Texture2D* texture, Vector2f hotspot);
void SetCursor(Texture2D* texture, Vector2f hotspot, CursorMode mode);
Texture2D* GetSoftwareCursor();
Vector2f GetCursorHotspot();
void RenderSoftwareCursor();
void CleanupCursors();
} // namespace Cursors
