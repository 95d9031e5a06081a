// The sprite export: OstraEngine.Sprite, OstraEngine.SpriteRenderer and OstraEngine.Sprites.DataUtility
// over the sprite asset and the sprite renderer.
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// These wrappers turn a script object into its native one. The code below uses GetPtr where a
// missing object is an accepted input, and GetReference where the call needs the object.
typedef ReadOnlyScriptingObjectOfType<Sprite> SpriteArg;
typedef ReadOnlyScriptingObjectOfType<SpriteRenderer> SpriteRendererArg;
typedef ReadOnlyScriptingObjectOfType<Texture2D> SpriteTextureArg;

Sprite& SpriteOf(MonoObject* self)
{
    return SpriteArg(self).GetReference();
}
SpriteRenderer& SpriteRendererOf(MonoObject* self)
{
    return SpriteRendererArg(self).GetReference();
}
// Hands out a const view, which suits the plain getters. The UV getter goes through the sprite
// instead, because it may have to change the render data first.
const SpriteRenderData& RenderDataOf(MonoObject* self)
{
    return SpriteOf(self).GetRenderDataForPlayMode();
}

// Packed tightly: bit 0 set, bit 1 clear.
bool IsTightlyPacked(const SpriteRenderData& rd)
{
    // Only the two lowest bits count: settings of 1 or 5 give true, while 0, 2 and 3 give false. A
    // sprite that is not packed at all is therefore not tightly packed either.
    return (rd.settingsRaw & 3u) == 1u;
}
// Callers read the settings straight after this call without a branch of their own, so they rely
// on the raised exception to leave the binding.
void CheckPacked(const SpriteRenderData& rd)
{
    if (!rd.IsPacked())
        Scripting::RaiseMonoException("Sprite is not packed.");
}

// The inputs are checked before the sprite object is produced, so a rejected call leaves no
// half-built sprite behind.
MonoObject* Sprite_CUSTOM_INTERNAL_CALL_Create(MonoObject* textureObject, const Rectf* rect, const Vector2f* pivot,
                                               float pixelsToUnits, uint32_t extrude, int meshType, const Vector4f* border)
{
    Texture2D* texture = SpriteTextureArg(textureObject).GetPtr();
    // A missing texture gives script a null sprite, not an exception, unlike the bad rectangle and
    // the bad scale below.
    if (texture == nullptr)
        return nullptr;
    // The far edges are compared with the texture's data size, and touching the edge is allowed.
    // On a 128 pixel wide texture, x 100 with width 28 ends at 128 and passes; width 29 ends at
    // 129 and raises.
    if (rect->x + rect->width > (float)texture->GetDataWidth() || rect->y + rect->height > (float)texture->GetDataHeight())
        Scripting::RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect->x, rect->y,
                                          rect->width, rect->height, texture->GetDataWidth(), texture->GetDataHeight());
    // Sizes are divided by it: 0 would put every vertex and the bounds at infinity.
    if (!Sprite::IsUsablePixelsToUnits(pixelsToUnits))
        Scripting::RaiseArgumentException("Could not create sprite with %f pixels per unit.", pixelsToUnits);
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(kClassID_Sprite, 0, kMemBaseObject, kCreateObjectDefault));
    // The order matters: the new object is reset and awakened before Initialize fills it, and it
    // is awakened again afterwards, so that the second pass sees the texture, rectangle and
    // border.
    sprite->Reset();
    sprite->AwakeFromLoad(GraphicsBindingSupport::kAwakeCreatedFromCode);
    // Masking with 1 keeps the mesh type within two values whatever integer script passes: 0 and 2
    // become 0, 1 and 3 become 1.
    sprite->Initialize(texture, *rect, *pivot, pixelsToUnits, extrude, (SpriteMeshType)(meshType & 1), *border, -1.0f);
    sprite->AwakeFromLoad(GraphicsBindingSupport::kAwakeCreatedFromCode);
    return Scripting::ScriptingWrapperFor(sprite);
}
// Struct results like this one are written through a pointer supplied by the caller, while
// numbers, flags, objects and arrays come back as return values.
void Sprite_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = SpriteOf(self).GetBounds(Vector2f(0, 0), false, false);
}
void Sprite_CUSTOM_INTERNAL_get_rect(MonoObject* self, Rectf* value)
{
    *value = SpriteOf(self).GetRect();
}
float Sprite_Get_Custom_PropPixelsPerUnit(MonoObject* self)
{
    return SpriteOf(self).GetPixelsToUnits();
}
MonoObject* Sprite_Get_Custom_PropTexture(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor((Texture2D*)RenderDataOf(self).texture);
}
MonoObject* Sprite_Get_Custom_PropAssociatedAlphaSplitTexture(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor((Texture2D*)RenderDataOf(self).alphaTexture);
}
void Sprite_CUSTOM_INTERNAL_get_textureRect(MonoObject* self, Rectf* value)
{
    const SpriteRenderData& rd = RenderDataOf(self);
    // Only tight packing is refused. An unpacked sprite passes this test and gets its rectangle,
    // so CheckPacked would be the wrong guard here.
    if (IsTightlyPacked(rd))
        Scripting::RaiseMonoException("Sprite is not rectangle-packed. TextureRect is invalid.");
    *value = rd.textureRect;
}
MonoBoolean Sprite_Get_Custom_PropPacked(MonoObject* self)
{
    return RenderDataOf(self).IsPacked() ? 1 : 0;
}
int Sprite_Get_Custom_PropPackingMode(MonoObject* self)
{
    const SpriteRenderData& rd = RenderDataOf(self);
    // The check comes first because the packing mode is offered only for packed sprites; for
    // others script gets an exception, not a default of 0.
    CheckPacked(rd);
    // The masked bit is reduced to 0 or 1, so script never sees the bit's own weight.
    return (rd.settingsRaw & SpriteRenderData::kSettingsPackingModeBit) != 0 ? 1 : 0;
}
int Sprite_Get_Custom_PropPackingRotation(MonoObject* self)
{
    const SpriteRenderData& rd = RenderDataOf(self);
    // Same rule as for the packing mode: without packing there is no rotation to report, and the
    // call raises.
    CheckPacked(rd);
    return (int)rd.GetPackingRotation();
}
void Sprite_CUSTOM_Internal_GetTextureRectOffset(MonoObject* self, Vector2f* value)
{
    const SpriteRenderData& rd = RenderDataOf(self);
    // The offset follows the same rule as the texture rectangle, so both are available for the
    // same sprites.
    if (IsTightlyPacked(rd))
        Scripting::RaiseMonoException("Sprite is not rectangle-packed. TextureRectOffset is invalid.");
    *value = rd.textureRectOffset;
}
void Sprite_CUSTOM_Internal_GetPivot(MonoObject* self, Vector2f* value)
{
    // The stored offset is measured from the middle of the rectangle, and adding half the size
    // moves the origin to its corner. For a 64 by 32 rectangle, offset (0, 0) gives pivot (32, 16)
    // and offset (-32, -16) gives (0, 0).
    const Sprite& sprite = SpriteOf(self);
    *value = Vector2f(sprite.GetOffset().x + sprite.GetRect().width * 0.5f, sprite.GetOffset().y + sprite.GetRect().height * 0.5f);
}
void Sprite_CUSTOM_INTERNAL_get_border(MonoObject* self, Vector4f* value)
{
    *value = SpriteOf(self).GetBorder();
}
MonoArray* Sprite_Get_Custom_PropVertices(MonoObject* self)
{
    const SharedSpriteRenderData* mesh = RenderDataOf(self).GetSharedData();
    // Without shared data the count is 0, so the loop below never touches the null mesh and script
    // gets an array of length 0.
    const size_t count = mesh != nullptr ? mesh->vertices.size() : 0;
    dynamic_array<Vector2f> points(kMemTempAlloc);
    // The new elements hold garbage until the loop writes them, so the loop has to cover the full
    // count.
    points.resize_uninitialized(count);
    // Positions sit inside larger vertex records, so they are gathered into a packed array first.
    // Only the first two components are taken, as script wants flat points.
    for (size_t i = 0; i < count; ++i)
        points[i] = Vector2f(mesh->vertices[i].position[0], mesh->vertices[i].position[1]);
    return GraphicsBindingSupport::NewPlainArray(GetCoreScriptingClasses().vector2, sizeof(Vector2f), count, points.data());
}
MonoArray* Sprite_Get_Custom_PropTriangles(MonoObject* self)
{
    const SharedSpriteRenderData* mesh = RenderDataOf(self).GetSharedData();
    const size_t count = mesh != nullptr ? mesh->indices.size() : 0;
    // The indices already lie next to each other as 16-bit values, so they are handed over without
    // a temporary copy. The test on count also covers a null mesh, whose count is 0.
    return GraphicsBindingSupport::NewPlainArray(GetMonoManager().GetCommonClasses().uInt16, sizeof(uint16_t), count,
                                                 count != 0 ? mesh->indices.data() : nullptr);
}
MonoArray* Sprite_Get_Custom_PropUv(MonoObject* self)
{
    Sprite& sprite = SpriteOf(self);
    SpriteRenderData& rd = sprite.GetRenderDataForPlayMode();
    // This has to run before the vertices are read, since their UVs may not have been worked out
    // yet. Pivot and rectangle come from the same sprite as the render data.
    rd.CalculateUVsIfNeeded(false, sprite.GetPivot(), sprite.GetRect());
    const SharedSpriteRenderData* mesh = rd.GetSharedData();
    const size_t count = mesh != nullptr ? mesh->vertices.size() : 0;
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    uvs.resize_uninitialized(count);
    // As with the positions, the UV pairs are picked out of the vertex records, one for each
    // vertex, so both arrays have the same length and order.
    for (size_t i = 0; i < count; ++i)
        uvs[i] = Vector2f(mesh->vertices[i].uv[0], mesh->vertices[i].uv[1]);
    return GraphicsBindingSupport::NewPlainArray(GetCoreScriptingClasses().vector2, sizeof(Vector2f), count, uvs.data());
}
void Sprite_CUSTOM_OverrideGeometry(MonoObject* self, MonoArray* vertices, MonoArray* triangles)
{
    Sprite& sprite = SpriteOf(self);
    // A refusal is logged against the sprite's instance ID and the call returns normally. Script
    // gets no exception, and the geometry stays as it was.
    if (!sprite.CanAccessFromScript())
    {
        DebugStringToFile(Format("Not allowed to override geometry on sprite '%s'", sprite.GetName()), 0, __FILE__, __LINE__,
                          kLogModeError, sprite.GetInstanceID());
        return;
    }
    // The array memory is read directly as Vector2f and uint16_t, so the script element types must
    // have exactly these layouts. Both lengths are counts of elements, not bytes.
    sprite.OverrideGeometry(GraphicsBindingSupport::ArrayData<Vector2f>(vertices),
                            (unsigned)GraphicsBindingSupport::ArrayLength(vertices),
                            GraphicsBindingSupport::ArrayData<uint16_t>(triangles),
                            (unsigned)GraphicsBindingSupport::ArrayLength(triangles));
}

MonoObject* SpriteRenderer_CUSTOM_GetSprite_INTERNAL(MonoObject* self)
{
    // Script gets the wrapper of the sprite the renderer refers to, the counterpart of the setter
    // below.
    return Scripting::ScriptingWrapperFor((Sprite*)SpriteRendererOf(self).GetSprite());
}
void SpriteRenderer_CUSTOM_SetSprite_INTERNAL(MonoObject* self, MonoObject* sprite)
{
    SpriteRenderer& renderer = SpriteRendererOf(self);
    // Null is a valid argument here and means that the renderer shall have no sprite, hence GetPtr
    // and not SpriteOf.
    Sprite* target = SpriteArg(sprite).GetPtr();
    // The renderer is given a reference by instance ID, not a raw pointer. ID 0 stands for no
    // sprite.
    renderer.SetSprite(PPtr<Sprite>(target != nullptr ? target->GetInstanceID() : 0));
}
void SpriteRenderer_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = SpriteRendererOf(self).GetColor();
}
void SpriteRenderer_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    SpriteRendererOf(self).SetColor(*value);
}
MonoBoolean SpriteRenderer_Get_Custom_PropFlipX(MonoObject* self)
{
    return SpriteRendererOf(self).GetFlipX() ? 1 : 0;
}
void SpriteRenderer_Set_Custom_PropFlipX(MonoObject* self, MonoBoolean value)
{
    // Any nonzero byte from script counts as true; the getter turns the flag back into exactly 1
    // or 0.
    SpriteRendererOf(self).SetFlipX(value != 0);
}
MonoBoolean SpriteRenderer_Get_Custom_PropFlipY(MonoObject* self)
{
    return SpriteRendererOf(self).GetFlipY() ? 1 : 0;
}
void SpriteRenderer_Set_Custom_PropFlipY(MonoObject* self, MonoBoolean value)
{
    SpriteRendererOf(self).SetFlipY(value != 0);
}
void SpriteRenderer_CUSTOM_INTERNAL_CALL_GetSpriteBounds(MonoObject* self, AABB* value)
{
    *value = SpriteRendererOf(self).GetSpriteBounds();
}

// The sprite is an ordinary argument in this group, not the object the call is made on, but it is
// resolved through SpriteOf in the same way.
void DataUtility_CUSTOM_INTERNAL_CALL_GetInnerUV(MonoObject* sprite, Vector4f* value)
{
    *value = SpriteOf(sprite).GetInnerUVs(false);
}
void DataUtility_CUSTOM_INTERNAL_CALL_GetOuterUV(MonoObject* sprite, Vector4f* value)
{
    *value = SpriteOf(sprite).GetOuterUVs(false);
}
void DataUtility_CUSTOM_INTERNAL_CALL_GetPadding(MonoObject* sprite, Vector4f* value)
{
    *value = SpriteOf(sprite).GetPadding(false);
}
void DataUtility_CUSTOM_Internal_GetMinSize(MonoObject* sprite, Vector2f* value)
{
    // The border keeps opposite sides in x and z and in y and w, so each pair adds up to the least
    // width and height. A border of (4, 6, 8, 10) gives (12, 16), and a sprite without a border
    // gives (0, 0).
    const Vector4f& border = SpriteOf(sprite).GetBorder();
    *value = Vector2f(border.x + border.z, border.y + border.w);
}

// The names run in three groups: the sprite, its renderer, then the data utility. The handler
// table repeats this order entry by entry.
const char* const s_SpriteBindingNames[] = {
    "OstraEngine.Sprite::INTERNAL_CALL_Create",
    "OstraEngine.Sprite::INTERNAL_get_bounds",
    "OstraEngine.Sprite::INTERNAL_get_rect",
    "OstraEngine.Sprite::get_pixelsPerUnit",
    "OstraEngine.Sprite::get_texture",
    "OstraEngine.Sprite::get_associatedAlphaSplitTexture",
    "OstraEngine.Sprite::INTERNAL_get_textureRect",
    "OstraEngine.Sprite::get_packed",
    "OstraEngine.Sprite::get_packingMode",
    "OstraEngine.Sprite::get_packingRotation",
    "OstraEngine.Sprite::Internal_GetTextureRectOffset",
    "OstraEngine.Sprite::Internal_GetPivot",
    "OstraEngine.Sprite::INTERNAL_get_border",
    "OstraEngine.Sprite::get_vertices",
    "OstraEngine.Sprite::get_triangles",
    "OstraEngine.Sprite::get_uv",
    "OstraEngine.Sprite::OverrideGeometry",
    "OstraEngine.SpriteRenderer::GetSprite_INTERNAL",
    "OstraEngine.SpriteRenderer::SetSprite_INTERNAL",
    "OstraEngine.SpriteRenderer::INTERNAL_get_color",
    "OstraEngine.SpriteRenderer::INTERNAL_set_color",
    "OstraEngine.SpriteRenderer::get_flipX",
    "OstraEngine.SpriteRenderer::set_flipX",
    "OstraEngine.SpriteRenderer::get_flipY",
    "OstraEngine.SpriteRenderer::set_flipY",
    "OstraEngine.SpriteRenderer::INTERNAL_CALL_GetSpriteBounds",
    "OstraEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV",
    "OstraEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV",
    "OstraEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding",
    "OstraEngine.Sprites.DataUtility::Internal_GetMinSize",
    nullptr,
};
// The cast to const void* drops each signature, so a handler whose parameters differ from the
// script declaration still compiles and only goes wrong when called.
const void* const s_SpriteBindingFunctions[] = {
    (const void*)&Sprite_CUSTOM_INTERNAL_CALL_Create,
    (const void*)&Sprite_CUSTOM_INTERNAL_get_bounds,
    (const void*)&Sprite_CUSTOM_INTERNAL_get_rect,
    (const void*)&Sprite_Get_Custom_PropPixelsPerUnit,
    (const void*)&Sprite_Get_Custom_PropTexture,
    (const void*)&Sprite_Get_Custom_PropAssociatedAlphaSplitTexture,
    (const void*)&Sprite_CUSTOM_INTERNAL_get_textureRect,
    (const void*)&Sprite_Get_Custom_PropPacked,
    (const void*)&Sprite_Get_Custom_PropPackingMode,
    (const void*)&Sprite_Get_Custom_PropPackingRotation,
    (const void*)&Sprite_CUSTOM_Internal_GetTextureRectOffset,
    (const void*)&Sprite_CUSTOM_Internal_GetPivot,
    (const void*)&Sprite_CUSTOM_INTERNAL_get_border,
    (const void*)&Sprite_Get_Custom_PropVertices,
    (const void*)&Sprite_Get_Custom_PropTriangles,
    (const void*)&Sprite_Get_Custom_PropUv,
    (const void*)&Sprite_CUSTOM_OverrideGeometry,
    (const void*)&SpriteRenderer_CUSTOM_GetSprite_INTERNAL,
    (const void*)&SpriteRenderer_CUSTOM_SetSprite_INTERNAL,
    (const void*)&SpriteRenderer_CUSTOM_INTERNAL_get_color,
    (const void*)&SpriteRenderer_CUSTOM_INTERNAL_set_color,
    (const void*)&SpriteRenderer_Get_Custom_PropFlipX,
    (const void*)&SpriteRenderer_Set_Custom_PropFlipX,
    (const void*)&SpriteRenderer_Get_Custom_PropFlipY,
    (const void*)&SpriteRenderer_Set_Custom_PropFlipY,
    (const void*)&SpriteRenderer_CUSTOM_INTERNAL_CALL_GetSpriteBounds,
    (const void*)&DataUtility_CUSTOM_INTERNAL_CALL_GetInnerUV,
    (const void*)&DataUtility_CUSTOM_INTERNAL_CALL_GetOuterUV,
    (const void*)&DataUtility_CUSTOM_INTERNAL_CALL_GetPadding,
    (const void*)&DataUtility_CUSTOM_Internal_GetMinSize,
    nullptr,
};
// Each table has 30 entries and the nullptr. The assertion catches an entry missing from one
// table, but not two handlers in the wrong order.
static_assert(sizeof(s_SpriteBindingNames) == sizeof(s_SpriteBindingFunctions), "one handler per name");
} // namespace

void RegisterSpriteInternalCalls()
{
    // No count is written here; the closing nullptr in each table marks its end and has to stay
    // last.
    RegisterBindingTable(s_SpriteBindingNames, s_SpriteBindingFunctions);
}
