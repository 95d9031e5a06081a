// The texture export's middle rows (after Texture2D, before RenderTexture): OstraEngine.Cubemap,
// Texture3D, Texture2DArray and SparseTexture. Result arrays are sized from the texture and the
// level (each side shifted by the level, at least 1), never from the caller; the native calls check
// levels and elements and log, and the handler still returns the array it made.
#include <algorithm>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

using GraphicsBindingSupport::ArrayData;
using GraphicsBindingSupport::ArrayLength;

namespace
{
// Resolves a managed wrapper to its native texture, does one operation on it and hands back the
// result, for four texture kinds. Pixel reads, pixel writes and Apply on the first three kinds
// pass through a readability gate that raises a script exception before native pixel data is
// touched. Reads then size a managed array from the level and let the native call fill it in
// place. Creation runs through one shared template, with a lambda supplying the initialisation
// that differs per kind. Two parallel tables at the end pair script names with handlers by
// position, and the registration function passes both on.
typedef ReadOnlyScriptingObjectOfType<Cubemap> CubemapArg;
typedef ReadOnlyScriptingObjectOfType<Texture3D> Texture3DArg;
typedef ReadOnlyScriptingObjectOfType<Texture2DArray> Texture2DArrayArg;
typedef ReadOnlyScriptingObjectOfType<SparseTexture> SparseTextureArg;

// The %s is filled with the texture's name by both readability gates, so the text must keep
// exactly one string placeholder.
const char kNotReadable[] = "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                            "make the texture readable in the Texture Import Settings.";

// Gate for the cubemap handlers that touch pixels. It is separate from ReadableBuffer because
// Cubemap answers through IsReadable, while the other two kinds answer through GetIsReadable.
Cubemap& ReadableCubemap(MonoObject* self)
{
    Cubemap& cubemap = CubemapArg(self).GetReference();
    if (!cubemap.IsReadable())
        Scripting::RaiseMonoException(kNotReadable, cubemap.GetName());
    return cubemap;
}
// The same gate for Texture3D and Texture2DArray. T must offer GetIsReadable and GetName, and a
// handler should call this before it allocates a result or changes the texture.
template<class T>
T& ReadableBuffer(MonoObject* self)
{
    T& texture = ReadOnlyScriptingObjectOfType<T>(self).GetReference();
    if (!texture.GetIsReadable())
        Scripting::RaiseMonoException(kNotReadable, texture.GetName());
    return texture;
}

// Side length of one mip level: a side of 256 gives 256 >> 3 = 32 at level 3, and at level 10 the
// shift gives 0, which is raised to 1.
int LevelSize(int size, int mipLevel)
{
    // Shifting an int by a negative amount or by its full width is undefined in C++, so such
    // levels skip the shift. The array then still gets a valid size, and the level itself goes on
    // to the native call unchanged.
    if (mipLevel < 0 || mipLevel >= 31)
        return 1;
    return std::max(1, size >> mipLevel);
}

// Allocates a managed array and returns, through elements, a pointer to its first slot, so native
// code writes straight into it without a copy. Element must have the same size as the managed
// class behind klass, because it sets the stride. With a count of 0 there is no first slot to
// address, so elements becomes null.
template<class Element>
MonoArray* NewArray(MonoClass* klass, size_t count, Element** elements)
{
    MonoArray* array = scripting_array_new(klass, sizeof(Element), count);
    *elements = count != 0 ? static_cast<Element*>(scripting_array_element_ptr(array, 0, sizeof(Element))) : nullptr;
    return array;
}

// The creation procedure: a new object initialised, its wrapper connected, awoken as made from
// code; a refused one is destroyed before the kind's message is raised, so none is left behind.
template<class T, class Init>
void CreateTexture(MonoObject* self, Init init, const char* failure, bool awakeBeforeDestroy = false)
{
    T* texture = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Reset runs before init, so init works on an object that already holds its default state.
    texture->Reset();
    if (!init(*texture))
    {
        // When the flag is set, a refused object is awoken before it is destroyed. Only the sparse
        // texture creation asks for this; the other kinds go straight to destruction.
        if (awakeBeforeDestroy)
            texture->AwakeFromLoad(GraphicsBindingSupport::kAwakeCreatedFromCode);
        // Destruction has to come before the raise, since the raise leaves this function. The
        // lines after this block would use the destroyed texture, so they rely on
        // RaiseMonoException not returning.
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("%s", failure);
    }
    // The wrapper is connected only after init succeeded, so self never points at a refused
    // texture. It is connected before the awake call, so the wrapper is already in place while
    // that runs.
    Scripting::ConnectScriptingWrapperToObject(self, texture);
    texture->AwakeFromLoad(GraphicsBindingSupport::kAwakeCreatedFromCode);
}

// ---- OstraEngine.Cubemap

void Cubemap_CUSTOM_INTERNAL_CALL_SetPixel(MonoObject* self, int face, int x, int y, const ColorRGBAf* color)
{
    // The colour arrives by pointer and is read here; face and coordinates go to the native call
    // as given.
    ReadableCubemap(self).SetPixel(face, x, y, *color);
}
void Cubemap_CUSTOM_INTERNAL_CALL_GetPixel(MonoObject* self, int face, int x, int y, ColorRGBAf* result)
{
    *result = ReadableCubemap(self).GetPixel(face, x, y);
}
MonoArray* Cubemap_CUSTOM_GetPixels(MonoObject* self, int face, int mipLevel)
{
    Cubemap& cubemap = ReadableCubemap(self);
    // One side is enough because a cubemap face is square: a width of 128 at level 2 gives 32, so
    // the array holds 32 * 32 = 1024 colours for the one face asked for.
    const int side = LevelSize(cubemap.GetDataWidth(), mipLevel);
    ColorRGBAf* colors;
    // Widening the first factor to size_t makes the whole product size_t, so large sides do not
    // overflow int.
    MonoArray* array = NewArray(GetCoreScriptingClasses().color, (size_t)side * side, &colors);
    cubemap.GetPixels(0, 0, side, side, mipLevel, colors, face);
    return array;
}
void Cubemap_CUSTOM_SetPixels(MonoObject* self, MonoArray* colors, int face, int mipLevel)
{
    Cubemap& cubemap = ReadableCubemap(self);
    const int side = LevelSize(cubemap.GetDataWidth(), mipLevel);
    // The block always covers the whole face at that level, starting at 0, 0. The script array's
    // own length is passed beside it and is not compared with side * side here.
    cubemap.SetPixels(0, 0, side, side, (int)ArrayLength(colors), ArrayData<ColorRGBAf>(colors), mipLevel, face);
}
int Cubemap_Get_Custom_PropMipmapCount(MonoObject* self)
{
    // Reads a property and no pixels, so it skips the readability gate and also answers for a
    // texture that is no longer readable.
    return CubemapArg(self).GetReference().CountDataMipmaps();
}
void Cubemap_CUSTOM_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    // The gate must come before MakeNoLongerReadable; checked afterwards, the call that gives up
    // readability could reject itself.
    Cubemap& cubemap = ReadableCubemap(self);
    if (makeNoLongerReadable)
        cubemap.MakeNoLongerReadable();
    // The choice is between an upload that also refreshes the mip levels and one that leaves them
    // as the script wrote them. A script that filled levels by hand through SetPixels needs the
    // second.
    if (updateMipmaps)
        cubemap.UpdateImageData();
    else
        cubemap.UpdateImageDataDontTouchMipmap();
}
int Cubemap_Get_Custom_PropFormat(MonoObject* self)
{
    return (int)CubemapArg(self).GetReference().GetTextureFormat();
}
void Cubemap_CUSTOM_Internal_Create(MonoObject* self, int size, int format, MonoBoolean mipmap)
{
    CreateTexture<Cubemap>(
        self,
        [&](Cubemap& cubemap) {
            // The single size is passed as both width and height, which is what keeps faces square
            // and lets GetPixels derive its block from the width alone.
            return cubemap.InitTexture(size, size, (TextureFormat)format, mipmap ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags,
                                       6, -1, 0);
        },
        "Failed to create texture because of invalid parameters.");
}
void Cubemap_CUSTOM_SmoothEdges(MonoObject* self, int smoothRegionWidthInPixels)
{
    CubemapArg(self).GetReference().FixupEdges(smoothRegionWidthInPixels);
}

// ---- OstraEngine.Texture3D

int Texture3D_Get_Custom_PropDepth(MonoObject* self)
{
    return Texture3DArg(self).GetReference().GetTextureLayerCount();
}
// Number of texels in one level of a volume. Depth shrinks with the level like the other sides: 64
// x 32 x 16 at level 2 gives 16 * 8 * 4 = 512.
size_t VolumeLevelCount(const Texture3D& texture, int mipLevel)
{
    return (size_t)LevelSize(texture.GetDataWidth(), mipLevel) * (size_t)LevelSize(texture.GetDataHeight(), mipLevel) *
           (size_t)LevelSize(texture.GetDepth(), mipLevel);
}
MonoArray* Texture3D_CUSTOM_GetPixels(MonoObject* self, int mipLevel)
{
    // The gate runs before the allocation, so an unreadable texture raises without creating an
    // array.
    Texture3D& texture = ReadableBuffer<Texture3D>(self);
    ColorRGBAf* colors;
    MonoArray* array = NewArray(GetCoreScriptingClasses().color, VolumeLevelCount(texture, mipLevel), &colors);
    texture.GetPixels(colors, mipLevel);
    return array;
}
MonoArray* Texture3D_CUSTOM_GetPixels32(MonoObject* self, int mipLevel)
{
    Texture3D& texture = ReadableBuffer<Texture3D>(self);
    ColorRGBA32* colors;
    // The managed class and the pointer type have to change together: color32 goes with
    // ColorRGBA32, and color with ColorRGBAf in the handler above.
    MonoArray* array = NewArray(GetCoreScriptingClasses().color32, VolumeLevelCount(texture, mipLevel), &colors);
    texture.GetPixels32(colors, mipLevel);
    return array;
}
void Texture3D_CUSTOM_SetPixels(MonoObject* self, MonoArray* colors, int mipLevel)
{
    ReadableBuffer<Texture3D>(self).SetPixels((int)ArrayLength(colors), ArrayData<ColorRGBAf>(colors), mipLevel);
}
void Texture3D_CUSTOM_SetPixels32(MonoObject* self, MonoArray* colors, int mipLevel)
{
    ReadableBuffer<Texture3D>(self).SetPixels32((int)ArrayLength(colors), ArrayData<ColorRGBA32>(colors), mipLevel);
}
// Shared Apply for Texture3D and Texture2DArray. The reference is taken through the gate first;
// the texture is then marked unreadable and its data released before the upload call, so
// UpdateImageData already sees both flags.
template<class T>
void ApplyBuffer(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    T& texture = ReadableBuffer<T>(self);
    if (makeNoLongerReadable)
    {
        texture.SetIsReadable(false);
        texture.SetDataReleased(true);
    }
    texture.UpdateImageData(updateMipmaps != 0);
}
void Texture3D_CUSTOM_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    ApplyBuffer<Texture3D>(self, updateMipmaps, makeNoLongerReadable);
}
int Texture3D_Get_Custom_PropFormat(MonoObject* self)
{
    return (int)Texture3DArg(self).GetReference().GetTextureFormat();
}
void Texture3D_CUSTOM_Internal_Create(MonoObject* self, int width, int height, int depth, int format, MonoBoolean mipmap)
{
    CreateTexture<Texture3D>(
        self, [&](Texture3D& texture) { return texture.InitTexture(width, height, depth, (TextureFormat)format, mipmap != 0); },
        "Failed to create texture because of invalid parameters.");
}

// ---- OstraEngine.Texture2DArray

int Texture2DArray_Get_Custom_PropDepth(MonoObject* self)
{
    return Texture2DArrayArg(self).GetReference().GetTextureLayerCount();
}
int Texture2DArray_Get_Custom_PropFormat(MonoObject* self)
{
    return (int)Texture2DArrayArg(self).GetReference().GetTextureFormat();
}
void Texture2DArray_CUSTOM_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    ApplyBuffer<Texture2DArray>(self, updateMipmaps, makeNoLongerReadable);
}
void Texture2DArray_CUSTOM_Internal_Create(MonoObject* self, int width, int height, int depth, int format, MonoBoolean mipmap,
                                           MonoBoolean linear)
{
    CreateTexture<Texture2DArray>(
        self,
        [&](Texture2DArray& texture) {
            // A failed init returns at once, so the colour space is set only on a texture that was
            // accepted, and before CreateTexture connects and awakens it.
            if (!texture.InitTexture(width, height, depth, (TextureFormat)format, mipmap != 0))
                return false;
            texture.SetStoredColorSpace(linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
            return true;
        },
        "Failed to create 2D array texture because of invalid parameters.");
}
void Texture2DArray_CUSTOM_SetPixels(MonoObject* self, MonoArray* colors, int element, int mipLevel)
{
    ReadableBuffer<Texture2DArray>(self).SetPixels((int)ArrayLength(colors), ArrayData<ColorRGBAf>(colors), element, mipLevel);
}
void Texture2DArray_CUSTOM_SetPixels32(MonoObject* self, MonoArray* colors, int element, int mipLevel)
{
    ReadableBuffer<Texture2DArray>(self).SetPixels32((int)ArrayLength(colors), ArrayData<ColorRGBA32>(colors), element, mipLevel);
}
// Texels in one level of a single layer. The layer count is no factor, unlike depth in a volume:
// 64 x 32 at level 2 gives 16 * 8 = 128 however many layers there are.
size_t ArrayLevelCount(const Texture2DArray& texture, int mipLevel)
{
    return (size_t)LevelSize(texture.GetDataWidth(), mipLevel) * (size_t)LevelSize(texture.GetDataHeight(), mipLevel);
}
MonoArray* Texture2DArray_CUSTOM_GetPixels(MonoObject* self, int element, int mipLevel)
{
    Texture2DArray& texture = ReadableBuffer<Texture2DArray>(self);
    const size_t count = ArrayLevelCount(texture, mipLevel);
    ColorRGBAf* colors;
    MonoArray* array = NewArray(GetCoreScriptingClasses().color, count, &colors);
    // The same count that sized the array is passed along, so the native call knows how much room
    // the buffer has.
    texture.GetPixels((int)count, colors, element, mipLevel);
    return array;
}
MonoArray* Texture2DArray_CUSTOM_GetPixels32(MonoObject* self, int element, int mipLevel)
{
    Texture2DArray& texture = ReadableBuffer<Texture2DArray>(self);
    const size_t count = ArrayLevelCount(texture, mipLevel);
    ColorRGBA32* colors;
    MonoArray* array = NewArray(GetCoreScriptingClasses().color32, count, &colors);
    texture.GetPixels32((int)count, colors, element, mipLevel);
    return array;
}

// ---- OstraEngine.SparseTexture

int SparseTexture_Get_Custom_PropTileWidth(MonoObject* self)
{
    return SparseTextureArg(self).GetReference().GetTileWidth();
}
int SparseTexture_Get_Custom_PropTileHeight(MonoObject* self)
{
    return SparseTextureArg(self).GetReference().GetTileHeight();
}
MonoBoolean SparseTexture_Get_Custom_PropIsCreated(MonoObject* self)
{
    return SparseTextureArg(self).GetReference().IsCreated() ? 1 : 0;
}
void SparseTexture_CUSTOM_Internal_Create(MonoObject* self, int width, int height, int format, int mipCount, MonoBoolean linear)
{
    CreateTexture<SparseTexture>(
        self,
        [&](SparseTexture& texture) { return texture.InitTexture(width, height, (TextureFormat)format, mipCount, linear != 0); },
        "Failed to create sparse texture because of invalid parameters.", true);
}
void SparseTexture_CUSTOM_UpdateTile(MonoObject* self, int tileX, int tileY, int mipLevel, MonoArray* data)
{
    // A null array is turned into a null pointer with length 0, so neither array helper is called
    // on it. The length counts colours here, not bytes.
    SparseTextureArg(self).GetReference().UploadTileColor32(tileX, tileY, mipLevel, data != nullptr ? ArrayData<ColorRGBA32>(data) : nullptr,
                                                            data != nullptr ? (unsigned)ArrayLength(data) : 0);
}
void SparseTexture_CUSTOM_UpdateTileRaw(MonoObject* self, int tileX, int tileY, int mipLevel, MonoArray* data)
{
    // As for the colour version, but elements are uint8_t, so the length is in bytes.
    SparseTextureArg(self).GetReference().UploadTile(tileX, tileY, mipLevel, data != nullptr ? ArrayData<uint8_t>(data) : nullptr,
                                                     data != nullptr ? (unsigned)ArrayLength(data) : 0);
}
void SparseTexture_CUSTOM_UnloadTile(MonoObject* self, int tileX, int tileY, int mipLevel)
{
    // Unloading is an upload with no data, the same native call that UpdateTileRaw makes for a
    // null array.
    SparseTextureArg(self).GetReference().UploadTile(tileX, tileY, mipLevel, nullptr, 0);
}

// Row n here belongs to row n of the function table below, so insert, remove or move entries in
// both at the same place. The closing nullptr marks the end and must stay last.
const char* const s_TextureKindNames[] = {
    "OstraEngine.Cubemap::INTERNAL_CALL_SetPixel",
    "OstraEngine.Cubemap::INTERNAL_CALL_GetPixel",
    "OstraEngine.Cubemap::GetPixels",
    "OstraEngine.Cubemap::SetPixels",
    "OstraEngine.Cubemap::get_mipmapCount",
    "OstraEngine.Cubemap::Apply",
    "OstraEngine.Cubemap::get_format",
    "OstraEngine.Cubemap::Internal_Create",
    "OstraEngine.Cubemap::SmoothEdges",
    "OstraEngine.Texture3D::get_depth",
    "OstraEngine.Texture3D::GetPixels",
    "OstraEngine.Texture3D::GetPixels32",
    "OstraEngine.Texture3D::SetPixels",
    "OstraEngine.Texture3D::SetPixels32",
    "OstraEngine.Texture3D::Apply",
    "OstraEngine.Texture3D::get_format",
    "OstraEngine.Texture3D::Internal_Create",
    "OstraEngine.Texture2DArray::get_depth",
    "OstraEngine.Texture2DArray::get_format",
    "OstraEngine.Texture2DArray::Apply",
    "OstraEngine.Texture2DArray::Internal_Create",
    "OstraEngine.Texture2DArray::SetPixels",
    "OstraEngine.Texture2DArray::SetPixels32",
    "OstraEngine.Texture2DArray::GetPixels",
    "OstraEngine.Texture2DArray::GetPixels32",
    "OstraEngine.SparseTexture::get_tileWidth",
    "OstraEngine.SparseTexture::get_tileHeight",
    "OstraEngine.SparseTexture::get_isCreated",
    "OstraEngine.SparseTexture::Internal_Create",
    "OstraEngine.SparseTexture::UpdateTile",
    "OstraEngine.SparseTexture::UpdateTileRaw",
    "OstraEngine.SparseTexture::UnloadTile",
    nullptr,
};
// The casts to const void* drop the signatures, so the compiler cannot tell whether a handler's
// parameters fit its script declaration or whether two rows are swapped.
const void* const s_TextureKindFunctions[] = {
    (const void*)&Cubemap_CUSTOM_INTERNAL_CALL_SetPixel,
    (const void*)&Cubemap_CUSTOM_INTERNAL_CALL_GetPixel,
    (const void*)&Cubemap_CUSTOM_GetPixels,
    (const void*)&Cubemap_CUSTOM_SetPixels,
    (const void*)&Cubemap_Get_Custom_PropMipmapCount,
    (const void*)&Cubemap_CUSTOM_Apply,
    (const void*)&Cubemap_Get_Custom_PropFormat,
    (const void*)&Cubemap_CUSTOM_Internal_Create,
    (const void*)&Cubemap_CUSTOM_SmoothEdges,
    (const void*)&Texture3D_Get_Custom_PropDepth,
    (const void*)&Texture3D_CUSTOM_GetPixels,
    (const void*)&Texture3D_CUSTOM_GetPixels32,
    (const void*)&Texture3D_CUSTOM_SetPixels,
    (const void*)&Texture3D_CUSTOM_SetPixels32,
    (const void*)&Texture3D_CUSTOM_Apply,
    (const void*)&Texture3D_Get_Custom_PropFormat,
    (const void*)&Texture3D_CUSTOM_Internal_Create,
    (const void*)&Texture2DArray_Get_Custom_PropDepth,
    (const void*)&Texture2DArray_Get_Custom_PropFormat,
    (const void*)&Texture2DArray_CUSTOM_Apply,
    (const void*)&Texture2DArray_CUSTOM_Internal_Create,
    (const void*)&Texture2DArray_CUSTOM_SetPixels,
    (const void*)&Texture2DArray_CUSTOM_SetPixels32,
    (const void*)&Texture2DArray_CUSTOM_GetPixels,
    (const void*)&Texture2DArray_CUSTOM_GetPixels32,
    (const void*)&SparseTexture_Get_Custom_PropTileWidth,
    (const void*)&SparseTexture_Get_Custom_PropTileHeight,
    (const void*)&SparseTexture_Get_Custom_PropIsCreated,
    (const void*)&SparseTexture_CUSTOM_Internal_Create,
    (const void*)&SparseTexture_CUSTOM_UpdateTile,
    (const void*)&SparseTexture_CUSTOM_UpdateTileRaw,
    (const void*)&SparseTexture_CUSTOM_UnloadTile,
    nullptr,
};
// Both tables hold pointers, so equal byte sizes mean equal row counts. This catches a row added
// to only one table, but not a wrong order.
static_assert(sizeof(s_TextureKindNames) == sizeof(s_TextureKindFunctions), "one handler per name");
// The + 1 is the nullptr row, and 46 to 77 inclusive makes 32 registrations. Adding or removing a
// handler means changing this number too.
static_assert(sizeof(s_TextureKindNames) / sizeof(s_TextureKindNames[0]) == 32 + 1, "registrations 46 to 77");
} // namespace

void RegisterTextureKindInternalCalls()
{
    RegisterBindingTable(s_TextureKindNames, s_TextureKindFunctions);
}
