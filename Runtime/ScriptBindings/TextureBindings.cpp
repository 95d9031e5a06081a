// The texture export: OstraEngine.Texture and OstraEngine.Texture2D, the cube map, volume, array and
// sparse rows (TextureKindBindings.cpp), then OstraEngine.RenderTexture.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/WWWTextureFunctions.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureAtlasPacking.h"

using GraphicsBindingSupport::ArrayData;
using GraphicsBindingSupport::ArrayLength;

namespace
{
// These three wrappers turn a managed argument into its native object. The bindings use
// GetReference where they need an object to go on, and GetPtr where a null result has its own
// path, as in PackTextures, ReleaseTemporary and GetRenderTextureBuffer.
typedef ReadOnlyScriptingObjectOfType<Texture> TextureObjectArg;
typedef ReadOnlyScriptingObjectOfType<Texture2D> Texture2DArg;
typedef ReadOnlyScriptingObjectOfType<RenderTexture> RenderTextureArg;

// Cleared (for good) when a download fails its permission check: the screen may hold its pixels.
bool s_ScreenReadAllowed = true;

// Gate R: the pixel memory is open to scripts only on readable textures.
void CheckTextureReadable(const Texture2D& texture)
{
    // The bindings that call this go straight on to touch pixel memory, so they depend on the
    // raise leaving the call and not coming back here.
    if (!texture.IsReadable())
        Scripting::RaiseMonoException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                      "You can make the texture readable in the Texture Import Settings.",
                                      texture.GetName());
}
// Gate A: pixel contents go back to a script only while reading them is allowed.
void CheckTextureReadAllowed(const Texture2D& texture)
{
    // This raises a security exception where gate R raises a plain one, so a script can tell a
    // permission refusal from an import setting.
    if (!texture.IsReadAllowed())
        Scripting::RaiseSecurityException("No read access to the texture data: %s", texture.GetName());
}
// Entry for bindings that write pixels or change the storage: SetPixel, SetPixels, the SetPixels32
// pair, raw loads, Apply, Internal_ResizeWH and ReadPixels. They pass gate R alone, since nothing
// of the old contents goes back to the script.
Texture2D& ReadableTexture(MonoObject* self)
{
    Texture2D& texture = Texture2DArg(self).GetReference();
    CheckTextureReadable(texture);
    return texture;
}
// Entry for bindings that hand pixel values or encoded images to a script. Gate R runs first, so a
// texture that fails both gates reports the readability error and not the security one.
Texture2D& ReadableAndAllowedTexture(MonoObject* self)
{
    Texture2D& texture = ReadableTexture(self);
    CheckTextureReadAllowed(texture);
    return texture;
}
// The level must be one of the data's levels; the message names the level count.
bool CheckTextureMipLevel(const Texture2D& texture, int mipLevel, const char* message)
{
    // The bound is the count of levels held in the data. With 5 levels the values 0 to 4 pass,
    // while 5 and -1 are logged against the texture's instance ID and refused. The message is used
    // as a format string and must hold exactly one %d, which receives the count.
    const int count = texture.CountDataMipmaps();
    if (mipLevel >= 0 && mipLevel < count)
        return true;
    DebugStringToFile(Format(message, count), 0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
    return false;
}
// Builds a managed byte array of the given size, with elements of one byte. A null data pointer is
// used by GetRawTextureData, which needs the array first and fills it afterwards.
MonoArray* NewByteArray(const void* data, size_t size)
{
    return GraphicsBindingSupport::NewPlainArray(GraphicsBindingSupport::ByteClass(), 1, size, data);
}

// ---- OstraEngine.Texture

int Texture_Get_Custom_PropMasterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}
void Texture_Set_Custom_PropMasterTextureLimit(int limit)
{
    Texture::SetMasterTextureLimit(limit, true);
}
int Texture_Get_Custom_PropAnisotropicFiltering()
{
    return (int)Texture::GetAnisoLimit();
}
void Texture_Set_Custom_PropAnisotropicFiltering(int mode)
{
    // The script's number is cast straight to the native enum with no range check here, as is done
    // for the format and dimension values further down. The managed and native enums must
    // therefore keep the same numbering.
    Texture::SetAnisoLimit((Texture::AnisotropicFiltering)mode);
}
void Texture_CUSTOM_SetGlobalAnisotropicFilteringLimits(int forcedMin, int globalMax)
{
    Texture::SetGlobalAnisoLimits(forcedMin, globalMax);
}
// Width and height come from the texture's data size, the same pair that the texel size below uses
// when the unscaled image is uploaded.
int Texture_CUSTOM_Internal_GetWidth(MonoObject* texture)
{
    return TextureObjectArg(texture).GetReference().GetDataWidth();
}
int Texture_CUSTOM_Internal_GetHeight(MonoObject* texture)
{
    return TextureObjectArg(texture).GetReference().GetDataHeight();
}
int Texture_CUSTOM_Internal_GetDimension(MonoObject* texture)
{
    return (int)TextureObjectArg(texture).GetReference().GetDimension();
}
int Texture_Get_Custom_PropFilterMode(MonoObject* self)
{
    return TextureObjectArg(self).GetReference().GetFilterMode();
}
void Texture_Set_Custom_PropFilterMode(MonoObject* self, int mode)
{
    TextureObjectArg(self).GetReference().SetFilterMode(mode);
}
int Texture_Get_Custom_PropAnisoLevel(MonoObject* self)
{
    return TextureObjectArg(self).GetReference().GetAnisoLevel();
}
void Texture_Set_Custom_PropAnisoLevel(MonoObject* self, int level)
{
    TextureObjectArg(self).GetReference().SetAnisoLevel(level);
}
int Texture_Get_Custom_PropWrapMode(MonoObject* self)
{
    return TextureObjectArg(self).GetReference().GetWrapMode();
}
void Texture_Set_Custom_PropWrapMode(MonoObject* self, int mode)
{
    TextureObjectArg(self).GetReference().SetWrapMode(mode);
}
float Texture_Get_Custom_PropMipMapBias(MonoObject* self)
{
    return TextureObjectArg(self).GetReference().GetMipMapBias();
}
void Texture_Set_Custom_PropMipMapBias(MonoObject* self, float bias)
{
    TextureObjectArg(self).GetReference().SetMipMapBias(bias);
}
void Texture_CUSTOM_INTERNAL_get_texelSize(MonoObject* self, Vector2f* result)
{
    Texture& texture = TextureObjectArg(self).GetReference();
    // When the full-size image is on the device, the texel size follows from the data size:
    // 256x128 gives 1/256 = 0.00390625 and 1/128 = 0.0078125. Otherwise the stored texel size is
    // used, because the data size then does not describe the uploaded image.
    if (texture.IsUnscaledTextureUploaded())
        *result = Vector2f(1.0f / (float)texture.GetDataWidth(), 1.0f / (float)texture.GetDataHeight());
    else
        *result = Vector2f(texture.GetTexelSizeX(), texture.GetTexelSizeY());
}
// The pointer goes out through a result parameter, whereas GetNativeTextureID returns the same
// value narrowed to an int.
void Texture_CUSTOM_INTERNAL_CALL_GetNativeTexturePtr(MonoObject* self, intptr_t* result)
{
    *result = TextureObjectArg(self).GetReference().GetNativeTexturePtr();
}
int Texture_CUSTOM_GetNativeTextureID(MonoObject* self)
{
    return (int)TextureObjectArg(self).GetReference().GetNativeTexturePtr();
}

// ---- OstraEngine.Texture2D

int Texture2D_Get_Custom_PropMipmapCount(MonoObject* self)
{
    // This is the same count that CheckTextureMipLevel tests against, so a script looping from 0
    // to mipmapCount - 1 stays inside the range the 32-bit pixel calls accept.
    return Texture2DArg(self).GetReference().CountDataMipmaps();
}
// Backs the managed constructor. It makes the native object, sets up its storage, then ties it to
// the managed object in self, which until that point has no native texture from this call. The
// order matters because a failure must be settled before the two are joined.
void Texture2D_CUSTOM_Internal_Create(MonoObject* self, int width, int height, int format, MonoBoolean mipmap,
                                      MonoBoolean linear, intptr_t nativeTexture)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // A freshly produced object is reset to its defaults before InitTexture puts the requested
    // values on top; resetting later would risk undoing them.
    texture->Reset();
    const Texture2D::EInitFlags flags = mipmap ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags;
    if (!texture->InitTexture(width, height, (TextureFormat)format, flags, 1, -1, (int)nativeTexture))
    {
        // The native object is destroyed before the raise, because nothing else refers to it yet
        // and the raise does not come back to do it. Since the wrapper is connected further down,
        // a failed creation never leaves self pointing at a destroyed texture.
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("Failed to create texture because of invalid parameters.");
    }
    // The colour space is stored and the wrapper connected before AwakeFromLoad, so whatever the
    // awake step does, it finds the object with its final settings and its managed side in place.
    texture->SetStoredColorSpace(linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
    Scripting::ConnectScriptingWrapperToObject(self, texture);
    texture->AwakeFromLoad(GraphicsBindingSupport::kAwakeCreatedFromCode);
}
void Texture2D_CUSTOM_UpdateExternalTexture(MonoObject* self, intptr_t nativeTexture)
{
    Texture2D& texture = Texture2DArg(self).GetReference();
    // Points the texture's existing ID at another native texture. The Texture2D object and its ID
    // stay the same, so holders of that ID need no change. The size and format recorded in the
    // object are not touched here.
    GetGfxDevice().RegisterNativeTexture(texture.GetTextureID(), (int)nativeTexture, kTexDim2D);
}
int Texture2D_Get_Custom_PropFormat(MonoObject* self)
{
    return (int)Texture2DArg(self).GetReference().GetTextureFormat();
}
MonoObject* Texture2D_Get_Custom_PropWhiteTexture()
{
    // The built-in texture is shared: the script gets the managed wrapper of the engine's own
    // object and not a copy, so changes made through it would be seen by other users of that
    // texture.
    return Scripting::ScriptingWrapperFor(builtintex::GetWhiteTexture());
}
MonoObject* Texture2D_Get_Custom_PropBlackTexture()
{
    return Scripting::ScriptingWrapperFor(builtintex::GetBlackTexture());
}
void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(MonoObject* self, int x, int y, const ColorRGBAf* color)
{
    // Single-pixel calls, reads and writes alike, work on level 0; a script reaches the smaller
    // levels through the block and whole-level calls that take a mipLevel.
    ReadableTexture(self).SetPixel(0, x, y, *color);
}
void Texture2D_CUSTOM_INTERNAL_CALL_GetPixel(MonoObject* self, int x, int y, ColorRGBAf* result)
{
    *result = ReadableAndAllowedTexture(self).GetPixel(0, x, y);
}
void Texture2D_CUSTOM_INTERNAL_CALL_GetPixelBilinear(MonoObject* self, float u, float v, ColorRGBAf* result)
{
    *result = ReadableAndAllowedTexture(self).GetPixelBilinear(0, u, v);
}
// Writes a block of float colours. The array length goes along with the pointer, so the native
// side can compare it with the block; the checks on block and level are left to
// Texture2D::SetPixels, unlike the 32-bit variants below, which make them here.
void Texture2D_CUSTOM_SetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors,
                                int mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    texture.SetPixels(x, y, blockWidth, blockHeight, (int)ArrayLength(colors), ArrayData<ColorRGBAf>(colors), mipLevel, 0);
}
// Shared by both SetPixels32 bindings and passed to CheckTextureMipLevel as a format, so its
// single %d has to stay.
const char kSetPixels32MipMessage[] = "SetPixels32 failed: invalid miplevel, must be between 0 and %d";
void Texture2D_CUSTOM_SetAllPixels32(MonoObject* self, MonoArray* colors, int mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    if (!CheckTextureMipLevel(texture, mipLevel, kSetPixels32MipMessage))
        return;
    // Replaces a whole level. The element count is passed with the data, as no block size exists
    // here from which the length could be judged.
    texture.SetPixels32(mipLevel, ArrayData<ColorRGBA32>(colors), (int)ArrayLength(colors));
}
// Writes a block of 32-bit colours. The native call at the end gets no array length, so the checks
// before it are what keeps it from reading past the managed array. They run in order: readability,
// level, block against array, then position.
void Texture2D_CUSTOM_SetBlockOfPixels32(MonoObject* self, int x, int y, int blockWidth, int blockHeight,
                                         MonoArray* colors, int mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    if (!CheckTextureMipLevel(texture, mipLevel, kSetPixels32MipMessage))
        return;
    const int length = (int)ArrayLength(colors);
    // The product is taken in 64 bits because 65536 x 65536 is 4294967296, which would wrap to 0
    // in 32 bits and pass as an empty block. An 8x4 block needs 32 elements, so an array of 31 is
    // refused and one of 32 or more is accepted.
    const int64_t area = (int64_t)blockWidth * (int64_t)blockHeight;
    // Negative sides are tested on their own, since two of them multiply to a positive area: -2 x
    // -3 gives 6 and would fit an array of 6. The subtraction from INT_MAX further down also needs
    // sides that are not negative.
    if (blockWidth < 0 || blockHeight < 0 || area > INT_MAX || area > (int64_t)length)
    {
        DebugStringToFile(Format("SetPixels32 failed: array of size %d cannot contain %dx%d area", length, blockWidth,
                                 blockHeight),
                          0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
        return;
    }
    // A block whose far edge is past any int lies outside the level, where nothing is written.
    if (x > INT_MAX - blockWidth || y > INT_MAX - blockHeight)
        return;
    // Here x + blockWidth and y + blockHeight are known to fit in an int. Negative x or y can
    // still arrive, and the native call has to deal with the part of the block that lies outside
    // the level.
    texture.SetPixels32(x, y, blockWidth, blockHeight, mipLevel, ArrayData<ColorRGBA32>(colors));
}
// Decodes an encoded image from a managed byte array into the existing texture and returns whether
// that worked. The bytes come from the script itself, so no pixel contents are handed back and
// gate A is not consulted.
MonoBoolean Texture2D_CUSTOM_LoadImage(MonoObject* self, MonoArray* data, MonoBoolean markNonReadable)
{
    Texture2D& texture = Texture2DArg(self).GetReference();
    // The format is read before the load, because it decides how the new image is stored. A
    // texture that is DXT1, DXT3 or DXT5 now gets the image compressed to DXT with dithering; for
    // any other format it stays uncompressed.
    const TextureFormat format = texture.GetTextureFormat();
    const LoadImageCompression compression = format == kTexFormatDXT1RGB || format == kTexFormatDXT3RGBA ||
                                                     format == kTexFormatDXT5RGBA
                                                 ? kLoadImageDXTCompressDithered
                                                 : kLoadImageUncompressed;
    return LoadMemoryBufferIntoTexture(texture, ArrayData<unsigned char>(data), (unsigned)ArrayLength(data), compression,
                                       markNonReadable != 0)
               ? 1
               : 0;
}
// Downloads as textures: the download class reaches these through its texture functions.
MonoObject* WWWCreateTexture(WWW& request, bool markNonReadable)
{
    // Stays null if creation fails in either branch; the test after the branches then gives the
    // script a null instead of a wrapper.
    Texture2D* texture = nullptr;
    if (request.HasDownloadedOrMayBlock())
    {
        const uint8_t* data = request.GetData();
        const size_t size = request.GetSize();
        WWW::AutoLock lock(request);
        texture = StartCreateTextureFromBuffer(data, (unsigned)size, markNonReadable);
    }
    else
        texture = StartCreateTextureFromBuffer(nullptr, 0, markNonReadable);
    if (texture == nullptr)
        return nullptr;
    UpdateTextureImageDataOnMainThread(texture);
    return Scripting::ScriptingWrapperFor(texture);
}
// Puts a downloaded image into a texture the script already owns. The storage choice follows the
// same DXT rule as LoadImage, so the two need to be changed together. The texture is not made
// unreadable, as the last argument is fixed to false.
void WWWLoadImageIntoTexture(WWW& request, MonoObject* textureObject)
{
    Texture2D& texture = Texture2DArg(textureObject).GetReference();
    const TextureFormat format = texture.GetTextureFormat();
    const LoadImageCompression compression = format == kTexFormatDXT1RGB || format == kTexFormatDXT3RGBA ||
                                                     format == kTexFormatDXT5RGBA
                                                 ? kLoadImageDXTCompressDithered
                                                 : kLoadImageUncompressed;
    const uint8_t* data = request.GetData();
    const size_t size = request.GetSize();
    WWW::AutoLock lock(request);
    LoadMemoryBufferIntoTexture(texture, data, (unsigned)size, compression, false);
}
// The entries fill the structure by position. The two functions have different signatures, so
// swapping them would not compile. The table is static and may be kept by address after
// registration.
const WWWTextureFunctions kWWWTextureFunctions = {&WWWCreateTexture, &WWWLoadImageIntoTexture};

// Common end of both raw-data bindings, which have already passed gate R. Missing data is logged
// and leaves the texture as it was, while too little data raises an exception, so the script sees
// the two cases differently.
void LoadRawTextureDataFromScript(Texture2D& texture, const void* data, size_t size)
{
    if (size == 0 || data == nullptr)
    {
        DebugStringToFile("No texture data provided to LoadRawTextureData", 0, __FILE__, __LINE__, kLogModeError,
                          texture.GetInstanceID());
        return;
    }
    if (texture.LoadRawTextureData(data, size))
        return;
    // Looks for the cause only after the load has failed. The exception is raised when the texture
    // has data storage and the input is shorter than the image: 1000 bytes for an image of 1024
    // raise it. Without storage, a short input is not blamed.
    if (texture.GetSharedTextureData() != nullptr && size < texture.GetImageSize())
        Scripting::RaiseMonoException("LoadRawTextureData: not enough data provided (will result in overread).");
}
void Texture2D_CUSTOM_LoadRawTextureData_ImplArray(MonoObject* self, MonoArray* data)
{
    Texture2D& texture = ReadableTexture(self);
    LoadRawTextureDataFromScript(texture, ArrayData<uint8_t>(data), ArrayLength(data));
}
void Texture2D_CUSTOM_LoadRawTextureData_ImplPointer(MonoObject* self, const void* data, int size)
{
    Texture2D& texture = ReadableTexture(self);
    // A negative size is turned into 0 and ends in the logged no-data message. Cast directly to
    // size_t, -1 would become the largest possible size and pass as plenty of data.
    LoadRawTextureDataFromScript(texture, data, size > 0 ? (size_t)size : 0);
}
MonoArray* Texture2D_CUSTOM_GetRawTextureData(MonoObject* self)
{
    Texture2D& texture = Texture2DArg(self).GetReference();
    // The raw bytes are pixel contents: the read permission holds for them too.
    CheckTextureReadAllowed(texture);
    // The storage may be absent, so its pointer and the data inside it are both tested before the
    // copy. Gate R is not used at the top; its condition serves below to choose whether to log a
    // message.
    const SharedTextureData* data = texture.GetSharedTextureData();
    const size_t size = texture.GetImageSize();
    // The array is made at full image size before the storage is looked at, so a script gets an
    // array of the expected length even when there was nothing to copy.
    MonoArray* array = NewByteArray(nullptr, size);
    if (data != nullptr && data->GetData() != nullptr)
    {
        // An image of size 0 gives an empty array, which has no element 0 whose address could be
        // taken.
        if (size != 0)
            memcpy(scripting_array_element_ptr(array, 0, 1), data->GetData(), size);
    }
    else if (!texture.IsReadable())
        DebugStringToFile("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player", 0,
                          __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
    return array;
}
MonoArray* Texture2D_CUSTOM_GetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, int mipLevel)
{
    Texture2D& texture = ReadableAndAllowedTexture(self);
    // The multiplication is done unsigned because signed overflow is undefined in C++, while
    // unsigned arithmetic wraps. Dividing back then exposes a wrap: 65536 x 65536 wraps to 0, and
    // 0 / 65536 is 0 and not 65536, so the call returns null. A width of 0 skips the division.
    const int area = (int)((unsigned)blockWidth * (unsigned)blockHeight);
    if (blockWidth != 0 && area / blockWidth != blockHeight)
        return nullptr;
    // Catches a single negative side, which the division test lets through: 4 x -3 gives -12, and
    // -12 / 4 is -3 again.
    if (area < 0)
        return nullptr;
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().color, sizeof(ColorRGBAf), (size_t)area);
    // Pixels are written straight into the managed array with no buffer between. A zero area, such
    // as 0 x 5, skips this and returns an empty array, so a script can tell it from the null of a
    // refused block.
    if (area != 0)
        texture.GetPixels(x, y, blockWidth, blockHeight, mipLevel,
                          static_cast<ColorRGBAf*>(scripting_array_element_ptr(array, 0, sizeof(ColorRGBAf))), 0);
    return array;
}
MonoArray* Texture2D_CUSTOM_GetPixels32(MonoObject* self, int mipLevel)
{
    Texture2D& texture = ReadableAndAllowedTexture(self);
    if (!CheckTextureMipLevel(texture, mipLevel, "GetPixels32 failed: invalid miplevel, must be between 0 and %d"))
        return nullptr;
    // Levels shrink by half per step but not below the smallest size the format can store, so the
    // array has to match that stored size. For 256x64 at level 7 the shifts give 2 and 0; a
    // minimum of 1 makes it 2x1 with 2 elements, a minimum of 4 makes it 4x4 with 16.
    const int minimum = GetMinimumTextureMipSizeForFormat(texture.GetTextureFormat());
    const int width = std::max(texture.GetDataWidth() >> mipLevel, minimum);
    const int height = std::max(texture.GetDataHeight() >> mipLevel, minimum);
    // The product is taken in size_t so that large levels are counted in the wider type on 64-bit
    // builds; the native call receives the count as an int.
    const size_t count = (size_t)width * (size_t)height;
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().color32, sizeof(ColorRGBA32), count);
    if (count != 0)
        texture.GetPixels32(mipLevel, static_cast<ColorRGBA32*>(scripting_array_element_ptr(array, 0, sizeof(ColorRGBA32))),
                            (int)count);
    return array;
}
void Texture2D_CUSTOM_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    // The readability test comes before Apply, which may itself be asked to end that readability
    // through its second argument.
    ReadableTexture(self).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}
// Full resize with a new format and mip setting. The script receives the native result as a
// boolean, so a refused size or format is reported and not raised.
MonoBoolean Texture2D_CUSTOM_Resize(MonoObject* self, int width, int height, int format, MonoBoolean hasMipMap)
{
    Texture2D& texture = Texture2DArg(self).GetReference();
    return texture.ResizeWithFormat(width, height, (TextureFormat)format,
                                    hasMipMap ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags)
               ? 1
               : 0;
}
MonoBoolean Texture2D_CUSTOM_Internal_ResizeWH(MonoObject* self, int width, int height)
{
    Texture2D& texture = ReadableTexture(self);
    // A resize by width and height keeps the present format and the mipmap choice. The mask drops
    // the other init flags, so a texture created with mipmaps is resized with them and one without
    // stays without.
    const Texture2D::EInitFlags flags = (Texture2D::EInitFlags)(texture.GetInitFlags() & Texture2D::kMipmapMask);
    return texture.ResizeWithFormat(width, height, texture.GetTextureFormat(), flags) ? 1 : 0;
}
void Texture2D_CUSTOM_INTERNAL_CALL_Compress(MonoObject* self, MonoBoolean highQuality)
{
    Texture2DArg(self).GetReference().Compress(highQuality != 0);
}
// Sources the atlas may not copy are left out (null): unreadable ones with an error, and those whose
// pixels may not be read back at all, which would leak into an atlas scripts can read.
MonoArray* Texture2D_CUSTOM_PackTextures(MonoObject* self, MonoArray* textures, int padding, int maximumAtlasSize,
                                         MonoBoolean makeNoLongerReadable)
{
    Texture2D& atlas = Texture2DArg(self).GetReference();
    const size_t count = ArrayLength(textures);
    // The list keeps one slot per input, null to begin with. Slot i, input i and rectangle i
    // belong together, so a source that is left out must keep its place; removing it would shift
    // the later rectangles onto the wrong textures.
    std::vector<Texture2D*> sources(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        // GetPtr is used because an element of the script's array may have no texture behind it.
        // Such an entry stays null without a message, and the packing of the others goes on.
        Texture2D* source = Texture2DArg(Scripting::GetScriptingArrayObjectElementNoRefImpl(textures, i)).GetPtr();
        if (source != nullptr && !source->IsReadable())
        {
            DebugStringToFile("Texture atlas needs textures to have Readable flag set!", 0, __FILE__, __LINE__,
                              kLogModeError, source->GetInstanceID());
            source = nullptr;
        }
        if (source != nullptr && !source->IsReadAllowed())
            source = nullptr;
        sources[i] = source;
    }
    MonoArray* rects = scripting_array_new(GetCoreScriptingClasses().rect, sizeof(Rectf), count);
    // An empty input has no element 0, so the pointer stays null. The packing still runs with a
    // count of 0 and decides the outcome.
    Rectf* places = count != 0 ? static_cast<Rectf*>(scripting_array_element_ptr(rects, 0, sizeof(Rectf))) : nullptr;
    // The packer writes the rectangles directly into the managed array. If it fails, that array is
    // dropped and the script gets null, so partly filled rectangles never reach it.
    if (!PackTextureAtlasSimple(&atlas, maximumAtlasSize, (int)count, sources.data(), places, padding, true,
                                makeNoLongerReadable != 0))
        return nullptr;
    return rects;
}
void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(MonoObject* self, const Rectf* source, int destX, int destY,
                                              MonoBoolean recalculateMipMaps)
{
    Texture2D& texture = ReadableTexture(self);
    // Screen pixels could come from a download that failed its permission check, so the refusal
    // covers reading the screen as a whole and not a single texture. ForbidScreenReadsFromScripts
    // clears the flag.
    if (!s_ScreenReadAllowed)
        Scripting::RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded "
                                          "texture without proper crossdomain.xml authorization");
    // The casts cut each rectangle value towards zero by itself: x 10.9 becomes 10 and width 5.5
    // becomes 5. The device's projection inversion is passed on because it affects which way up
    // the source rows lie.
    texture.ReadPixels(0, (int)source->x, (int)source->y, (int)source->width, (int)source->height, destX, destY,
                       GetGfxDevice().GetInvertProjectionMatrix(), recalculateMipMaps != 0);
}
MonoArray* Texture2D_CUSTOM_EncodeToPNG(MonoObject* self)
{
    Texture2D& texture = ReadableAndAllowedTexture(self);
    // Encoding goes to temporary native memory first, since the size is known only when it is
    // done. The bytes are then copied to a managed array of exactly that size. A failed encode
    // gives null, not an empty array.
    dynamic_array<unsigned char> buffer(kMemTempAlloc);
    if (!texture.EncodeToPNG(buffer))
        return nullptr;
    return NewByteArray(buffer.data(), buffer.size());
}
MonoArray* Texture2D_CUSTOM_EncodeToJPG(MonoObject* self, int quality)
{
    Texture2D& texture = ReadableAndAllowedTexture(self);
    // Quality is brought into 0 to 100 without an error: 150 is encoded as 100 and -5 as 0.
    const int clamped = quality < 0 ? 0 : (quality > 100 ? 100 : quality);
    dynamic_array<unsigned char> buffer(kMemTempAlloc);
    if (!texture.EncodeToJPG(buffer, clamped))
        return nullptr;
    return NewByteArray(buffer.data(), buffer.size());
}

// ---- OstraEngine.RenderTexture

// Depth bits as scripts see them and the depth formats they stand for.
int DepthBitsOfFormat(DepthBufferFormat format)
{
    // Formats other than the 16 and 24-bit ones count as 0, so a script sees 0 for a texture with
    // no depth buffer.
    return format == kDepthFormat16 ? 16 : (format == kDepthFormat24 ? 24 : 0);
}
// Any request for depth is rounded to a format that exists: 0 and negative values give none, 1 to
// 16 give 16 bits, and 17 or more give 24. A request for 32 is therefore 24 when turned back by
// DepthBitsOfFormat.
DepthBufferFormat DepthFormatOfBits(int bits)
{
    if (bits < 1)
        return kDepthFormatNone;
    return bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}
// Shared lookup for the bindings that need an actual render texture. Those that accept a missing
// one, such as ReleaseTemporary, set_active and SupportsStencil, use GetPtr instead.
RenderTexture& RenderTextureOf(MonoObject* self)
{
    return RenderTextureArg(self).GetReference();
}

// Produces the native object with default settings and ties it to the managed one. Size, format
// and depth have setters of their own below, and Create is a separate call, so no surfaces are
// asked for here.
void RenderTexture_CUSTOM_Internal_CreateRenderTexture(MonoObject* self)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    Scripting::ConnectScriptingWrapperToObject(self, texture);
    texture->AwakeFromLoad(GraphicsBindingSupport::kAwakeCreatedFromCode);
}
MonoObject* RenderTexture_CUSTOM_GetTemporary(int width, int height, int depthBuffer, int format, int readWrite,
                                              int antiAliasing)
{
    // The manager owns the pool of temporary targets and may be absent. GetTemporary then returns
    // null and ReleaseTemporary does nothing.
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Flags 2: not created at once, contents discarded when a free one is reused.
    const unsigned kTemporaryFromScript = 2;
    return Scripting::ScriptingWrapperFor(manager->GetTempBuffer(width, height, DepthFormatOfBits(depthBuffer),
                                                                 (RenderTextureFormat)format, kTemporaryFromScript,
                                                                 (RenderTextureReadWrite)readWrite, 0, antiAliasing));
}
// Hands the texture back to the pool and does not destroy it, so a later GetTemporary may give out
// the same object. The script must stop using it from here on.
void RenderTexture_CUSTOM_ReleaseTemporary(MonoObject* temporary)
{
    RenderTexture* texture = RenderTextureArg(temporary).GetPtr();
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (texture != nullptr && manager != nullptr)
        manager->ReleaseTempBuffer(texture);
}
int RenderTexture_CUSTOM_Internal_GetWidth(MonoObject* texture)
{
    return RenderTextureOf(texture).GetWidth();
}
void RenderTexture_CUSTOM_Internal_SetWidth(MonoObject* texture, int width)
{
    RenderTextureOf(texture).SetWidth(width);
}
int RenderTexture_CUSTOM_Internal_GetHeight(MonoObject* texture)
{
    return RenderTextureOf(texture).GetHeight();
}
void RenderTexture_CUSTOM_Internal_SetHeight(MonoObject* texture, int height)
{
    RenderTextureOf(texture).SetHeight(height);
}
void RenderTexture_CUSTOM_Internal_SetSRGBReadWrite(MonoObject* texture, MonoBoolean sRGB)
{
    RenderTextureOf(texture).SetSRGBReadWrite(sRGB != 0);
}
int RenderTexture_Get_Custom_PropDepth(MonoObject* self)
{
    return DepthBitsOfFormat(RenderTextureOf(self).GetDepthFormat());
}
void RenderTexture_Set_Custom_PropDepth(MonoObject* self, int bits)
{
    RenderTextureOf(self).SetDepthFormat(DepthFormatOfBits(bits));
}
MonoBoolean RenderTexture_Get_Custom_PropIsPowerOfTwo(MonoObject* self)
{
    const RenderTexture& texture = RenderTextureOf(self);
    const int width = texture.GetWidth(), height = texture.GetHeight();
    // A power of two has a single set bit, and subtracting 1 clears it while setting the lower
    // ones, so the AND is 0. For 256 that is 256 & 255 = 0; for 768 it is 768 & 767 = 512. Both
    // sides must pass, so 256x768 reports false.
    return (width & (width - 1)) == 0 && (height & (height - 1)) == 0 ? 1 : 0;
}
// The property follows from width and height, so the value given is ignored. Only the lookup of
// self is carried out, and the result is dropped.
void RenderTexture_Set_Custom_PropIsPowerOfTwo(MonoObject* self, MonoBoolean)
{
    RenderTextureOf(self);
}
MonoBoolean RenderTexture_Get_Custom_PropSRGB(MonoObject* self)
{
    return RenderTextureOf(self).GetSRGBReadWrite() ? 1 : 0;
}
int RenderTexture_Get_Custom_PropFormat(MonoObject* self)
{
    return (int)RenderTextureOf(self).GetColorFormat();
}
void RenderTexture_Set_Custom_PropFormat(MonoObject* self, int format)
{
    RenderTextureOf(self).SetColorFormat((RenderTextureFormat)format);
}
MonoBoolean RenderTexture_Get_Custom_PropUseMipMap(MonoObject* self)
{
    return RenderTextureOf(self).GetMipMap() ? 1 : 0;
}
void RenderTexture_Set_Custom_PropUseMipMap(MonoObject* self, MonoBoolean mipMap)
{
    RenderTextureOf(self).SetMipMap(mipMap != 0);
}
MonoBoolean RenderTexture_Get_Custom_PropGenerateMips(MonoObject* self)
{
    return RenderTextureOf(self).GetGenerateMips() ? 1 : 0;
}
void RenderTexture_Set_Custom_PropGenerateMips(MonoObject* self, MonoBoolean generate)
{
    RenderTextureOf(self).SetGenerateMips(generate != 0);
}
int RenderTexture_CUSTOM_Internal_GetDimension(MonoObject* texture)
{
    return (int)RenderTextureOf(texture).GetDimension();
}
void RenderTexture_CUSTOM_Internal_SetDimension(MonoObject* texture, int dimension)
{
    RenderTextureOf(texture).SetDimension((TextureDimension)dimension);
}
MonoBoolean RenderTexture_Get_Custom_PropIsCubemap(MonoObject* self)
{
    // The cube and volume flags are not stored separately; both are views of the one dimension
    // value, so they can never both be true.
    return RenderTextureOf(self).GetDimension() == kTexDimCUBE ? 1 : 0;
}
void RenderTexture_Set_Custom_PropIsCubemap(MonoObject* self, MonoBoolean cube)
{
    // Clearing the flag sets the dimension to 2D whatever it was before, so isCubemap = false on a
    // volume texture also ends its being a volume. The isVolume setter works the same way on a
    // cube map.
    RenderTextureOf(self).SetDimension(cube ? kTexDimCUBE : kTexDim2D);
}
MonoBoolean RenderTexture_Get_Custom_PropIsVolume(MonoObject* self)
{
    return RenderTextureOf(self).GetDimension() == kTexDim3D ? 1 : 0;
}
void RenderTexture_Set_Custom_PropIsVolume(MonoObject* self, MonoBoolean volume)
{
    RenderTextureOf(self).SetDimension(volume ? kTexDim3D : kTexDim2D);
}
int RenderTexture_Get_Custom_PropVolumeDepth(MonoObject* self)
{
    return RenderTextureOf(self).GetVolumeDepth();
}
void RenderTexture_Set_Custom_PropVolumeDepth(MonoObject* self, int depth)
{
    RenderTextureOf(self).SetVolumeDepth(depth);
}
int RenderTexture_Get_Custom_PropAntiAliasing(MonoObject* self)
{
    return RenderTextureOf(self).GetAntiAliasing();
}
void RenderTexture_Set_Custom_PropAntiAliasing(MonoObject* self, int samples)
{
    RenderTextureOf(self).SetAntiAliasing(samples);
}
MonoBoolean RenderTexture_Get_Custom_PropEnableRandomWrite(MonoObject* self)
{
    return RenderTextureOf(self).GetEnableRandomWrite() ? 1 : 0;
}
void RenderTexture_Set_Custom_PropEnableRandomWrite(MonoObject* self, MonoBoolean enable)
{
    RenderTextureOf(self).SetEnableRandomWrite(enable != 0);
}
MonoBoolean RenderTexture_CUSTOM_INTERNAL_CALL_Create(MonoObject* self)
{
    // The result tells the script whether the surfaces could be made, which IsCreated reports
    // later without trying again.
    return RenderTextureOf(self).Create() ? 1 : 0;
}
void RenderTexture_CUSTOM_INTERNAL_CALL_Release(MonoObject* self)
{
    RenderTextureOf(self).Release();
}
MonoBoolean RenderTexture_CUSTOM_INTERNAL_CALL_IsCreated(MonoObject* self)
{
    return RenderTextureOf(self).IsCreated() ? 1 : 0;
}
void RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents(MonoObject* self)
{
    RenderTexture& texture = RenderTextureOf(self);
    // A texture that has not been created has no contents to discard, so both discard bindings do
    // nothing in that case and do not create it.
    if (texture.IsCreated())
        texture.DiscardContents();
}
// Variant that lets the script drop colour and depth separately, for example discarding depth
// after a pass while keeping the colour for sampling.
void RenderTexture_CUSTOM_DiscardContents(MonoObject* self, MonoBoolean color, MonoBoolean depth)
{
    RenderTexture& texture = RenderTextureOf(self);
    if (texture.IsCreated())
        texture.DiscardContents(color != 0, depth != 0);
}
void RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected(MonoObject* self)
{
    RenderTextureOf(self).MarkRestoreExpected();
}
// Common part of the colour and depth getters: fills a small structure with the texture's instance
// ID and a surface pointer, then writes it to the script's result. A null texture writes the
// structure as it was constructed, so the result is written in either case.
void GetRenderTextureBuffer(MonoObject* self, void* result, bool color)
{
    ScriptingRenderBuffer buffer;
    if (RenderTexture* texture = RenderTextureArg(self).GetPtr())
    {
        buffer.m_RenderTextureInstanceID = texture->GetInstanceID();
        // The surface handles are read only after Create, so that a texture the script has set up
        // but not yet created gets its surfaces first. Asking for a buffer can thus trigger
        // creation.
        texture->Create();
        buffer.m_BufferPtr = color ? texture->GetColorSurfaceHandle().object : texture->GetDepthSurfaceHandle().object;
    }
    GraphicsBindingSupport::WriteScriptRenderBuffer(result, buffer);
}
void RenderTexture_CUSTOM_GetColorBuffer(MonoObject* self, void* result)
{
    GetRenderTextureBuffer(self, result, true);
}
void RenderTexture_CUSTOM_GetDepthBuffer(MonoObject* self, void* result)
{
    GetRenderTextureBuffer(self, result, false);
}
void RenderTexture_CUSTOM_INTERNAL_CALL_GetNativeDepthBufferPtr(MonoObject* self, intptr_t* result)
{
    *result = RenderTextureOf(self).GetNativeDepthBufferPtr();
}
void RenderTexture_CUSTOM_SetGlobalShaderProperty(MonoObject* self, MonoString* name)
{
    RenderTexture& texture = RenderTextureOf(self);
    ICallString text(name);
    ShaderPropertySheet::FastPropertyName property;
    // The name is turned into a property index first. A name that IsKnownPropertyName turns down
    // is skipped without an error, and no global property is set for it.
    property.index = ScriptingStringToProperty(text);
    if (GraphicsBindingSupport::IsKnownPropertyName(property.index))
        texture.SetGlobalProperty(property, *g_SharedPassContext);
}
MonoObject* RenderTexture_Get_Custom_PropActive()
{
    // Asks for slot 0, the same slot that the setter below fills, so scripts see and change just
    // the first active target.
    return Scripting::ScriptingWrapperFor(RenderTexture::GetActive(0));
}
void RenderTexture_Set_Custom_PropActive(MonoObject* texture)
{
    // Whatever GetPtr yields is handed on, null included, so it is SetActive that gives a missing
    // texture its meaning. Slot 0 is set with no cube face chosen.
    RenderTexture::SetActive(RenderTextureArg(texture).GetPtr(), 0, kCubeFaceUnknown, 0, 0);
}
MonoBoolean RenderTexture_Get_Custom_PropEnabled()
{
    return GetGraphicsCaps().hasRenderTextures ? 1 : 0;
}
// The answer comes from the graphics capabilities and cannot be changed, so the setter has an
// empty body. It must still exist, because its name has a row in the table below.
void RenderTexture_Set_Custom_PropEnabled(MonoBoolean) {}
void RenderTexture_CUSTOM_Internal_GetTexelOffset(MonoObject* self, Vector2f* result)
{
    RenderTexture& texture = RenderTextureOf(self);
    // Some devices place texel centres half a texel away from pixel centres, and a script adds
    // this offset to line them up. With a texel size of 1/256 the offset is 0.001953125; on other
    // devices it is zero, so the script can add it without asking.
    if (GetGraphicsCaps().needsHalfTexelOffset)
        *result = Vector2f(texture.GetTexelSizeX() * 0.5f, texture.GetTexelSizeY() * 0.5f);
    else
        *result = Vector2f(0.0f, 0.0f);
}
MonoBoolean RenderTexture_CUSTOM_SupportsStencil(MonoObject* texture)
{
    return RenderTextureSupportsStencil(RenderTextureArg(texture).GetPtr()) ? 1 : 0;
}

// Row i here is served by row i of s_TextureBindingFunctions, so a new binding has to be inserted
// at the same position in both. The closing null marks the end of the table.
const char* const s_TextureBindingNames[] = {
    "OstraEngine.Texture::get_masterTextureLimit",
    "OstraEngine.Texture::set_masterTextureLimit",
    "OstraEngine.Texture::get_anisotropicFiltering",
    "OstraEngine.Texture::set_anisotropicFiltering",
    "OstraEngine.Texture::SetGlobalAnisotropicFilteringLimits",
    "OstraEngine.Texture::Internal_GetWidth",
    "OstraEngine.Texture::Internal_GetHeight",
    "OstraEngine.Texture::Internal_GetDimension",
    "OstraEngine.Texture::get_filterMode",
    "OstraEngine.Texture::set_filterMode",
    "OstraEngine.Texture::get_anisoLevel",
    "OstraEngine.Texture::set_anisoLevel",
    "OstraEngine.Texture::get_wrapMode",
    "OstraEngine.Texture::set_wrapMode",
    "OstraEngine.Texture::get_mipMapBias",
    "OstraEngine.Texture::set_mipMapBias",
    "OstraEngine.Texture::INTERNAL_get_texelSize",
    "OstraEngine.Texture::INTERNAL_CALL_GetNativeTexturePtr",
    "OstraEngine.Texture::GetNativeTextureID",
    "OstraEngine.Texture2D::get_mipmapCount",
    "OstraEngine.Texture2D::Internal_Create",
    "OstraEngine.Texture2D::UpdateExternalTexture",
    "OstraEngine.Texture2D::get_format",
    "OstraEngine.Texture2D::get_whiteTexture",
    "OstraEngine.Texture2D::get_blackTexture",
    "OstraEngine.Texture2D::INTERNAL_CALL_SetPixel",
    "OstraEngine.Texture2D::INTERNAL_CALL_GetPixel",
    "OstraEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear",
    "OstraEngine.Texture2D::SetPixels",
    "OstraEngine.Texture2D::SetAllPixels32",
    "OstraEngine.Texture2D::SetBlockOfPixels32",
    "OstraEngine.Texture2D::LoadImage",
    "OstraEngine.Texture2D::LoadRawTextureData_ImplArray",
    "OstraEngine.Texture2D::LoadRawTextureData_ImplPointer",
    "OstraEngine.Texture2D::GetRawTextureData",
    "OstraEngine.Texture2D::GetPixels",
    "OstraEngine.Texture2D::GetPixels32",
    "OstraEngine.Texture2D::Apply",
    "OstraEngine.Texture2D::Resize",
    "OstraEngine.Texture2D::Internal_ResizeWH",
    "OstraEngine.Texture2D::INTERNAL_CALL_Compress",
    "OstraEngine.Texture2D::PackTextures",
    "OstraEngine.Texture2D::INTERNAL_CALL_ReadPixels",
    "OstraEngine.Texture2D::EncodeToPNG",
    "OstraEngine.Texture2D::EncodeToJPG",
    nullptr,
};
// The casts to const void* erase the signatures, so the compiler cannot notice a function that
// does not fit its managed declaration. Parameters and return type must be matched by hand.
const void* const s_TextureBindingFunctions[] = {
    (const void*)&Texture_Get_Custom_PropMasterTextureLimit,
    (const void*)&Texture_Set_Custom_PropMasterTextureLimit,
    (const void*)&Texture_Get_Custom_PropAnisotropicFiltering,
    (const void*)&Texture_Set_Custom_PropAnisotropicFiltering,
    (const void*)&Texture_CUSTOM_SetGlobalAnisotropicFilteringLimits,
    (const void*)&Texture_CUSTOM_Internal_GetWidth,
    (const void*)&Texture_CUSTOM_Internal_GetHeight,
    (const void*)&Texture_CUSTOM_Internal_GetDimension,
    (const void*)&Texture_Get_Custom_PropFilterMode,
    (const void*)&Texture_Set_Custom_PropFilterMode,
    (const void*)&Texture_Get_Custom_PropAnisoLevel,
    (const void*)&Texture_Set_Custom_PropAnisoLevel,
    (const void*)&Texture_Get_Custom_PropWrapMode,
    (const void*)&Texture_Set_Custom_PropWrapMode,
    (const void*)&Texture_Get_Custom_PropMipMapBias,
    (const void*)&Texture_Set_Custom_PropMipMapBias,
    (const void*)&Texture_CUSTOM_INTERNAL_get_texelSize,
    (const void*)&Texture_CUSTOM_INTERNAL_CALL_GetNativeTexturePtr,
    (const void*)&Texture_CUSTOM_GetNativeTextureID,
    (const void*)&Texture2D_Get_Custom_PropMipmapCount,
    (const void*)&Texture2D_CUSTOM_Internal_Create,
    (const void*)&Texture2D_CUSTOM_UpdateExternalTexture,
    (const void*)&Texture2D_Get_Custom_PropFormat,
    (const void*)&Texture2D_Get_Custom_PropWhiteTexture,
    (const void*)&Texture2D_Get_Custom_PropBlackTexture,
    (const void*)&Texture2D_CUSTOM_INTERNAL_CALL_SetPixel,
    (const void*)&Texture2D_CUSTOM_INTERNAL_CALL_GetPixel,
    (const void*)&Texture2D_CUSTOM_INTERNAL_CALL_GetPixelBilinear,
    (const void*)&Texture2D_CUSTOM_SetPixels,
    (const void*)&Texture2D_CUSTOM_SetAllPixels32,
    (const void*)&Texture2D_CUSTOM_SetBlockOfPixels32,
    (const void*)&Texture2D_CUSTOM_LoadImage,
    (const void*)&Texture2D_CUSTOM_LoadRawTextureData_ImplArray,
    (const void*)&Texture2D_CUSTOM_LoadRawTextureData_ImplPointer,
    (const void*)&Texture2D_CUSTOM_GetRawTextureData,
    (const void*)&Texture2D_CUSTOM_GetPixels,
    (const void*)&Texture2D_CUSTOM_GetPixels32,
    (const void*)&Texture2D_CUSTOM_Apply,
    (const void*)&Texture2D_CUSTOM_Resize,
    (const void*)&Texture2D_CUSTOM_Internal_ResizeWH,
    (const void*)&Texture2D_CUSTOM_INTERNAL_CALL_Compress,
    (const void*)&Texture2D_CUSTOM_PackTextures,
    (const void*)&Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels,
    (const void*)&Texture2D_CUSTOM_EncodeToPNG,
    (const void*)&Texture2D_CUSTOM_EncodeToJPG,
    nullptr,
};
// Compares the sizes of two pointer arrays, which amounts to comparing row counts. A row missing
// from one table stops the build, but two rows in a different order do not.
static_assert(sizeof(s_TextureBindingNames) == sizeof(s_TextureBindingFunctions), "one handler per name");

// Kept in step with s_RenderTextureBindingFunctions in the same way as the tables above: same
// order, same length, null at the end. DiscardContents appears twice on purpose, once as the
// INTERNAL_CALL form without arguments and once with the two flags.
const char* const s_RenderTextureBindingNames[] = {
    "OstraEngine.RenderTexture::Internal_CreateRenderTexture",
    "OstraEngine.RenderTexture::GetTemporary",
    "OstraEngine.RenderTexture::ReleaseTemporary",
    "OstraEngine.RenderTexture::Internal_GetWidth",
    "OstraEngine.RenderTexture::Internal_SetWidth",
    "OstraEngine.RenderTexture::Internal_GetHeight",
    "OstraEngine.RenderTexture::Internal_SetHeight",
    "OstraEngine.RenderTexture::Internal_SetSRGBReadWrite",
    "OstraEngine.RenderTexture::get_depth",
    "OstraEngine.RenderTexture::set_depth",
    "OstraEngine.RenderTexture::get_isPowerOfTwo",
    "OstraEngine.RenderTexture::set_isPowerOfTwo",
    "OstraEngine.RenderTexture::get_sRGB",
    "OstraEngine.RenderTexture::get_format",
    "OstraEngine.RenderTexture::set_format",
    "OstraEngine.RenderTexture::get_useMipMap",
    "OstraEngine.RenderTexture::set_useMipMap",
    "OstraEngine.RenderTexture::get_generateMips",
    "OstraEngine.RenderTexture::set_generateMips",
    "OstraEngine.RenderTexture::Internal_GetDimension",
    "OstraEngine.RenderTexture::Internal_SetDimension",
    "OstraEngine.RenderTexture::get_isCubemap",
    "OstraEngine.RenderTexture::set_isCubemap",
    "OstraEngine.RenderTexture::get_isVolume",
    "OstraEngine.RenderTexture::set_isVolume",
    "OstraEngine.RenderTexture::get_volumeDepth",
    "OstraEngine.RenderTexture::set_volumeDepth",
    "OstraEngine.RenderTexture::get_antiAliasing",
    "OstraEngine.RenderTexture::set_antiAliasing",
    "OstraEngine.RenderTexture::get_enableRandomWrite",
    "OstraEngine.RenderTexture::set_enableRandomWrite",
    "OstraEngine.RenderTexture::INTERNAL_CALL_Create",
    "OstraEngine.RenderTexture::INTERNAL_CALL_Release",
    "OstraEngine.RenderTexture::INTERNAL_CALL_IsCreated",
    "OstraEngine.RenderTexture::INTERNAL_CALL_DiscardContents",
    "OstraEngine.RenderTexture::DiscardContents",
    "OstraEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected",
    "OstraEngine.RenderTexture::GetColorBuffer",
    "OstraEngine.RenderTexture::GetDepthBuffer",
    "OstraEngine.RenderTexture::INTERNAL_CALL_GetNativeDepthBufferPtr",
    "OstraEngine.RenderTexture::SetGlobalShaderProperty",
    "OstraEngine.RenderTexture::get_active",
    "OstraEngine.RenderTexture::set_active",
    "OstraEngine.RenderTexture::get_enabled",
    "OstraEngine.RenderTexture::set_enabled",
    "OstraEngine.RenderTexture::Internal_GetTexelOffset",
    "OstraEngine.RenderTexture::SupportsStencil",
    nullptr,
};
const void* const s_RenderTextureBindingFunctions[] = {
    (const void*)&RenderTexture_CUSTOM_Internal_CreateRenderTexture,
    (const void*)&RenderTexture_CUSTOM_GetTemporary,
    (const void*)&RenderTexture_CUSTOM_ReleaseTemporary,
    (const void*)&RenderTexture_CUSTOM_Internal_GetWidth,
    (const void*)&RenderTexture_CUSTOM_Internal_SetWidth,
    (const void*)&RenderTexture_CUSTOM_Internal_GetHeight,
    (const void*)&RenderTexture_CUSTOM_Internal_SetHeight,
    (const void*)&RenderTexture_CUSTOM_Internal_SetSRGBReadWrite,
    (const void*)&RenderTexture_Get_Custom_PropDepth,
    (const void*)&RenderTexture_Set_Custom_PropDepth,
    (const void*)&RenderTexture_Get_Custom_PropIsPowerOfTwo,
    (const void*)&RenderTexture_Set_Custom_PropIsPowerOfTwo,
    (const void*)&RenderTexture_Get_Custom_PropSRGB,
    (const void*)&RenderTexture_Get_Custom_PropFormat,
    (const void*)&RenderTexture_Set_Custom_PropFormat,
    (const void*)&RenderTexture_Get_Custom_PropUseMipMap,
    (const void*)&RenderTexture_Set_Custom_PropUseMipMap,
    (const void*)&RenderTexture_Get_Custom_PropGenerateMips,
    (const void*)&RenderTexture_Set_Custom_PropGenerateMips,
    (const void*)&RenderTexture_CUSTOM_Internal_GetDimension,
    (const void*)&RenderTexture_CUSTOM_Internal_SetDimension,
    (const void*)&RenderTexture_Get_Custom_PropIsCubemap,
    (const void*)&RenderTexture_Set_Custom_PropIsCubemap,
    (const void*)&RenderTexture_Get_Custom_PropIsVolume,
    (const void*)&RenderTexture_Set_Custom_PropIsVolume,
    (const void*)&RenderTexture_Get_Custom_PropVolumeDepth,
    (const void*)&RenderTexture_Set_Custom_PropVolumeDepth,
    (const void*)&RenderTexture_Get_Custom_PropAntiAliasing,
    (const void*)&RenderTexture_Set_Custom_PropAntiAliasing,
    (const void*)&RenderTexture_Get_Custom_PropEnableRandomWrite,
    (const void*)&RenderTexture_Set_Custom_PropEnableRandomWrite,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_Create,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_Release,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_IsCreated,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents,
    (const void*)&RenderTexture_CUSTOM_DiscardContents,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected,
    (const void*)&RenderTexture_CUSTOM_GetColorBuffer,
    (const void*)&RenderTexture_CUSTOM_GetDepthBuffer,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_GetNativeDepthBufferPtr,
    (const void*)&RenderTexture_CUSTOM_SetGlobalShaderProperty,
    (const void*)&RenderTexture_Get_Custom_PropActive,
    (const void*)&RenderTexture_Set_Custom_PropActive,
    (const void*)&RenderTexture_Get_Custom_PropEnabled,
    (const void*)&RenderTexture_Set_Custom_PropEnabled,
    (const void*)&RenderTexture_CUSTOM_Internal_GetTexelOffset,
    (const void*)&RenderTexture_CUSTOM_SupportsStencil,
    nullptr,
};
static_assert(sizeof(s_RenderTextureBindingNames) == sizeof(s_RenderTextureBindingFunctions), "one handler per name");
} // namespace

// A one-way switch: it sets the flag to false, and no function here sets it back, so ReadPixels
// stays refused for the rest of the process. Calling it again changes nothing.
void ForbidScreenReadsFromScripts()
{
    s_ScreenReadAllowed = false;
}

void RegisterTextureInternalCalls()
{
    // Hands over the address of a static table, which stays valid for the life of the program.
    // Until this has run, the download class has not been given these texture functions.
    SetWWWTextureFunctions(&kWWWTextureFunctions);
    RegisterBindingTable(s_TextureBindingNames, s_TextureBindingFunctions);
    RegisterTextureKindInternalCalls();
    RegisterBindingTable(s_RenderTextureBindingNames, s_RenderTextureBindingFunctions);
}
