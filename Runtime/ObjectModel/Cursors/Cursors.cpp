/*
 * Keeps track of which cursor texture is current and draws it at the mouse position.
 * InitializeCursors sets the default, SetCursor switches to a texture or back to that default, and
 * RenderSoftwareCursor draws the current one. They share a singleton created on first use, and
 * reach graphics and input only through the installed function table.
 */
#include "Runtime/ObjectModel/Cursors/Cursors.h"

#include <math.h>

#include "Runtime/ObjectModel/Objects/Object.h"

namespace Cursors
{
namespace
{
// With every entry null this table stands in for a missing device, so gDevice itself is never null
// and only its entries need testing.
const CursorDeviceFunctions gNoDevice = {};
const CursorDeviceFunctions* gDevice = &gNoDevice;

typedef OstraCursor<int> Cursor;
typedef CursorManager<Cursor> Manager;

// Hot spots closer than this count as the same (absolute, per coordinate).
const float kHotspotTolerance = 0.000001f;

PPtr<Object> TextureReference(Texture2D* texture)
{
    Object* object = texture != nullptr && gDevice->textureAsObject != nullptr ? gDevice->textureAsObject(texture) : nullptr;
    return PPtr<Object>(object);
}

// From 16 pixels up, neighbouring floats lie further apart than the tolerance, so there the values
// must be identical.
bool SameHotspot(const Vector2f& a, const Vector2f& b)
{
    return fabsf(a.x - b.x) <= kHotspotTolerance && fabsf(a.y - b.y) <= kHotspotTolerance;
}
} // namespace

template<class C>
CursorManager<C>* CursorManager<C>::s_Instance = nullptr;

template<class C>
CursorManager<C>& CursorManager<C>::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new CursorManager<C>();
    return *s_Instance;
}

template<class C>
void CursorManager<C>::Destroy()
{
    delete s_Instance;
    s_Instance = nullptr;
}

// The member templates are defined only in this file, so this instantiation, placed after them, is
// what other files link against.
template class CursorManager<OstraCursor<int> >;

// The table is kept by pointer, not copied, so it must outlive its use here. Null brings back the
// empty table.
void SetCursorDeviceFunctions(const CursorDeviceFunctions* functions)
{
    gDevice = functions != nullptr ? functions : &gNoDevice;
}

const CursorDeviceFunctions* GetCursorDeviceFunctions()
{
    return gDevice != &gNoDevice ? gDevice : nullptr;
}

void InitializeCursors(Texture2D* texture, Vector2f hotspot)
{
    if (texture == nullptr)
        return;
    Manager& manager = Manager::Instance();
    manager.m_DefaultCursor = Cursor(0, TextureReference(texture), hotspot);
    manager.m_CurrentCursor = manager.m_DefaultCursor;
}

void SetCursor(Texture2D* texture, Vector2f hotspot, CursorMode)
{
    Manager& manager = Manager::Instance();
    if (texture == nullptr)
    {
        manager.m_CurrentCursor = manager.m_DefaultCursor;
        return;
    }
    const int textureID = gDevice->getTextureID != nullptr ? gDevice->getTextureID(texture) : 0;
    Manager::CursorCache::iterator found = manager.m_CursorCache.find(textureID);
    if (found != manager.m_CursorCache.end())
    {
        // The cache holds one cursor per texture ID. Setting texture 7 with hot spot (0, 0) and
        // then (8, 8) replaces the first entry.
        if (SameHotspot(found->second.hotspot, hotspot))
        {
            manager.m_CurrentCursor = found->second;
            return;
        }
        manager.m_CursorCache.erase(found);
    }
    const Cursor cursor(0, TextureReference(texture), hotspot);
    manager.m_CursorCache[textureID] = cursor;
    manager.m_CurrentCursor = cursor;
}

Texture2D* GetSoftwareCursor()
{
    // Through the persistent reference, so a texture that is not in memory is loaded on demand.
    Object* object = Manager::Instance().m_CurrentCursor.texture;
    if (object == nullptr || gDevice->objectAsTexture == nullptr)
        return nullptr;
    return gDevice->objectAsTexture(object);
}

Vector2f GetCursorHotspot()
{
    return Manager::Instance().m_CurrentCursor.hotspot;
}

void RenderSoftwareCursor()
{
    Texture2D* texture = GetSoftwareCursor();
    if (texture == nullptr)
        return;
    if (gDevice->getShowCursor == nullptr || !gDevice->getShowCursor() || gDevice->drawGUITexture == nullptr)
        return;
    // Comes after the early returns, so that matrices are not saved without reaching the restore
    // below.
    if (gDevice->saveMatricesAndSetPixelMatrix != nullptr)
        gDevice->saveMatricesAndSetPixelMatrix();
    // With the mouse at (100, 200), hot spot (4, 6) and a 32 x 32 texture, the rectangle starts at
    // (96, 206) with height -32, so it covers y from 206 down to 174. The casts drop fractions to
    // keep whole pixels.
    const Vector2f mouse = gDevice->getMousePosition != nullptr ? gDevice->getMousePosition() : Vector2f(0.0f, 0.0f);
    const Vector2f hotspot = GetCursorHotspot();
    const int width = gDevice->getGPUWidth != nullptr ? gDevice->getGPUWidth(texture) : 0;
    const int height = gDevice->getGPUHeight != nullptr ? gDevice->getGPUHeight(texture) : 0;
    // The negative height flips the image to match the pixel-coordinate origin.
    const Rectf rect((float)(int)(mouse.x - hotspot.x), (float)(int)(mouse.y + hotspot.y), (float)width,
                     (float)-height);
    const uint8_t half = NormalizedToByte(0.5f);
    gDevice->drawGUITexture(rect, texture, ColorRGBA32(half, half, half, half), nullptr);
    if (gDevice->restoreMatrices != nullptr)
        gDevice->restoreMatrices();
}

void CleanupCursors()
{
    // A later call builds a fresh manager with no default until InitializeCursors runs again.
    Manager::Destroy();
}
} // namespace Cursors
