/*
 * Keeps one GLESTexture record per texture ID and carries pixels from the engine's formats to GL.
 * Records sit in a slot table, and TextureIdMap translates an ID to the slot number plus one. An
 * upload picks a format the device takes, checks the data size, binds the texture, and then
 * decompresses, converts or passes through each level of each face. Sparse textures have a second
 * table keyed by ID that holds the tile layout; CreateSparseTextureGLES fills it and the tile
 * upload depends on it. FreeAllNativeTextures empties both tables.
 */
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

#include <algorithm>
#include <map>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// Slot table of the records; the texture-ID map stores slot + 1.
struct NativeTextureSlotsGLES
{
    // A null entry is a free slot. Slots are not moved or removed one by one, because the ID map
    // holds their numbers.
    dynamic_array<GLESTexture*> slots{kMemGfxDevice};
    // Indexes of the null entries in slots, ready for reuse.
    dynamic_array<uint32_t> free{kMemGfxDevice};
    // Equals the number of slots minus the number of free ones; StoreRecord and FreeNativeTexture
    // keep it so.
    size_t live = 0;
};

NativeTextureSlotsGLES* s_NativeSlots = nullptr;

// Made on first use and freed with the device's textures.
NativeTextureSlotsGLES& NativeSlots()
{
    if (s_NativeSlots == nullptr)
        s_NativeSlots = OSTRA_NEW(NativeTextureSlotsGLES, kMemGfxDevice)();
    return *s_NativeSlots;
}

GLESTexture* SlotRecord(int32_t native)
{
    NativeTextureSlotsGLES& t = NativeSlots();
    // Zero stands for no texture, so native value 1 is slots[0]. Values past the end give null
    // instead of a stray read.
    if (native <= 0 || (size_t)native > t.slots.size())
        return nullptr;
    return t.slots[(size_t)native - 1];
}

// Stores a heap copy of value that the slot table owns until FreeNativeTexture or
// FreeAllNativeTextures deletes it.
GLESTexture* StoreRecord(TextureID id, const GLESTexture& value)
{
    if (!TextureIdMap::IsInitialized())
        TextureIdMap::Initialize();
    NativeTextureSlotsGLES& t = NativeSlots();
    GLESTexture* record = OSTRA_NEW(GLESTexture, kMemGfxDevice)(value);
    // A copied record arrives with its source's ID; it must carry its own, since
    // FreeAllNativeTextures looks the map entry up through it.
    record->id = id;
    uint32_t slot;
    if (!t.free.empty())
    {
        // The slot freed last is taken first, and the table grows only when none is free.
        slot = t.free.back();
        t.free.pop_back();
        t.slots[slot] = record;
    }
    else
    {
        slot = (uint32_t)t.slots.size();
        t.slots.push_back(record);
    }
    ++t.live;
    // An identifier that already had a record keeps one: the old one is freed first by callers.
    TextureIdMap::UpdateTexture(id, (int32_t)(slot + 1));
    return record;
}

bool IsBlockFormatGLES(TextureFormat f)
{
    return (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 41 && f <= 61);
}

// Returns the block edge in pixels, or 0 for a format outside both ranges. The ranges share one
// size table: 48 and 54 both give 4, 53 and 59 both give 12.
int ASTCBlockGLES(TextureFormat f)
{
    static const int kSizes[6] = {4, 5, 6, 8, 10, 12};
    if (f >= 48 && f <= 53)
        return kSizes[f - 48];
    if (f >= 54 && f <= 59)
        return kSizes[f - 54];
    return 0;
}

// An unlisted format gives 0, which makes its image size 0 and lets UploadTexture2DSubData refuse
// it.
int BytesPerPixelGLES(TextureFormat f)
{
    switch (f)
    {
    case 1: return 1;
    case 2: case 7: case 13: case 15: case 21: return 2;
    case 3: case 8: return 3;
    case 4: case 5: case 14: case 16: case 18: return 4;
    case 9: return 2;
    case 6: case 20: return 16;
    case 17: case 19: return 8;
    case 23: return 12;
    default: return 0;
    }
}

// The size of one mip level, with its byte count in the stored format rather than the uploaded
// one.
struct TexturesGLESLevel
{
    int width, height, depth;
    size_t bytes; // one image times depth
};

TexturesGLESLevel LevelOf(TextureFormat format, int width, int height, int depth, int level)
{
    // Shifting a 32-bit integer by 32 or more is undefined, hence the cap. Sides do not fall below
    // 1: a 16x4 image at level 3 is 2x1.
    const int shift = level < 31 ? level : 31;
    TexturesGLESLevel l;
    l.width = (width >> shift) > 1 ? (width >> shift) : 1;
    l.height = (height >> shift) > 1 ? (height >> shift) : 1;
    l.depth = (depth >> shift) > 1 ? (depth >> shift) : 1;
    l.bytes = gles::TextureImageSizeGLES(format, l.width, l.height) * (size_t)l.depth;
    return l;
}

// One level of a compressed image decoded into tight RGBA32 rows (slice after slice), or null when
// the decoder has no such format.
const void* DecompressLevelGLES(TextureFormat format, const uint8_t* level, const TexturesGLESLevel& l, dynamic_array<uint32_t>& scratch,
                                dynamic_array<uint8_t>& out)
{
    // Both sides are rounded up to a multiple of four pixels, so a 5x5 level is decoded into an
    // 8x8 scratch image.
    const int stride = (l.width + 3) & ~3, rows = (l.height + 3) & ~3;
    const size_t sliceBytes = gles::TextureImageSizeGLES(format, l.width, l.height);
    const size_t tight = (size_t)l.width * l.height * 4;
    out.resize_uninitialized(tight * (size_t)l.depth);
    scratch.resize_uninitialized((size_t)stride * rows);
    for (int d = 0; d < l.depth; ++d)
    {
        if (!DecompressStoredTextureLevel(format, l.width, l.height, level + (size_t)d * sliceBytes, sliceBytes, stride, rows,
                                          scratch.data()))
            return nullptr;
        // Cuts the padding off each row: at width 5 and stride 8, 20 of 32 bytes are copied. The
        // scratch offset counts pixels and the output offset counts bytes.
        for (int y = 0; y < l.height; ++y)
            memcpy(out.data() + (size_t)d * tight + (size_t)y * l.width * 4, scratch.data() + (size_t)y * stride, (size_t)l.width * 4);
    }
    // The pointer belongs to out, so it holds only until the next level is decoded into the same
    // array.
    return out.data();
}

std::map<uint32_t, SparseTextureInfoGLES>& SparseTextures()
{
    static std::map<uint32_t, SparseTextureInfoGLES> s_Sparse;
    return s_Sparse;
}

void TexturesErrorGLES(const std::string& message) { DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError); }

void BindForUploadGLES(DeviceStateGLES& state, uint32_t name, TextureDimension dim)
{
    gles::SetTexture(state, name, dim, 0, 4);
}
}

namespace gles
{
GLESTexture* QueryNativeTexture(TextureID id)
{
    if (!id.IsValid())
        return nullptr;
    return SlotRecord(TextureIdMap::QueryNativeTexture(id));
}

// A new record has the default contents; TextureIdMapGLES_QueryOrCreate takes a name of 0 to mean
// that no GL texture exists yet.
GLESTexture* TextureIdMapGLES_QueryOrAlloc(TextureID id)
{
    if (!id.IsValid())
        return nullptr;
    if (GLESTexture* existing = QueryNativeTexture(id))
        return existing;
    return StoreRecord(id, GLESTexture());
}

GLESTexture* TextureIdMapGLES_QueryOrCreate(ApiGLES& api, TextureDimension dim, TextureID id)
{
    GLESTexture* record = TextureIdMapGLES_QueryOrAlloc(id);
    if (record && record->name == 0)
    {
        // Name and dimension are set together and only once: a record that already has a GL
        // texture keeps its dimension, whatever dim says.
        record->name = GenTexture(api);
        record->dim = dim;
    }
    return record;
}

// The record passed in must not be the one stored under id, because that one is deleted before the
// copy is made.
GLESTexture* RegisterNativeTextureCopy(TextureID id, const GLESTexture& record)
{
    if (!id.IsValid())
        return nullptr;
    FreeNativeTexture(id);
    return StoreRecord(id, record);
}

// Deletes the record and its map entry, not the GL texture it names. An ID without a record is
// ignored.
void FreeNativeTexture(TextureID id)
{
    const int32_t native = id.IsValid() ? TextureIdMap::QueryNativeTexture(id) : 0;
    GLESTexture* record = SlotRecord(native);
    if (!record)
        return;
    NativeTextureSlotsGLES& t = NativeSlots();
    // The slot is emptied before it goes on the free list, so a lookup with the old number finds
    // null.
    t.slots[(size_t)native - 1] = nullptr;
    t.free.push_back((uint32_t)native - 1);
    --t.live;
    TextureIdMap::RemoveTexture(id);
    OSTRA_DELETE(record, kMemGfxDevice);
}

void FreeAllNativeTextures()
{
    NativeTextureSlotsGLES& t = NativeSlots();
    for (size_t i = 0; i < t.slots.size(); ++i)
        if (GLESTexture* record = t.slots[i])
        {
            // The map entry is removed only while it still points to this slot; an ID that has
            // moved to another slot keeps its entry until that slot's turn.
            if (TextureIdMap::QueryNativeTexture(record->id) == (int32_t)(i + 1))
                TextureIdMap::RemoveTexture(record->id);
            OSTRA_DELETE(record, kMemGfxDevice);
        }
    // The table itself goes too, and NativeSlots makes an empty one at the next use.
    OSTRA_DELETE(s_NativeSlots, kMemGfxDevice);
    s_NativeSlots = nullptr;
    SparseTextures().clear();
}

size_t GetNativeTextureCount() { return NativeSlots().live; }

// Bytes of one image without depth, as stored and as handed to GL. The size checks and the steps
// through the source data both rely on it.
size_t TextureImageSizeGLES(TextureFormat f, int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    const size_t w = (size_t)width, h = (size_t)height;
    // Partly covered blocks count in full: 5x5 pixels take 2x2 blocks, which is 32 bytes for
    // format 10.
    const size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (f)
    {
    case 10: case 35: return blocks * 8;
    case 11: case 12: case 36: return blocks * 16;
    // These formats have a smallest stored size: a 4x4 level is counted as 8x8 at four bits per
    // pixel, giving 32 bytes. Adding 7 rounds up to a whole byte.
    case 32: case 33: return ((w > 8 ? w : 8) * (h > 8 ? h : 8) * 4 + 7) / 8;
    case 30: case 31: return ((w > 16 ? w : 16) * (h > 8 ? h : 8) * 2 + 7) / 8;
    case 34: case 41: case 42: case 45: case 46: case 60: return ((w > 4 ? w : 4) * (h > 4 ? h : 4) * 4 + 7) / 8;
    case 47: case 43: case 44: case 61: return (w > 4 ? w : 4) * (h > 4 ? h : 4);
    default: break;
    }
    // Each block takes 16 bytes whatever its edge. Format 50 has an edge of 6, so 10x10 pixels
    // need 2x2 blocks, or 64 bytes.
    if (const int n = ASTCBlockGLES(f))
        return ((w + n - 1) / n) * ((h + n - 1) / n) * 16;
    return w * h * (size_t)BytesPerPixelGLES(f);
}

// The smallest side an image of this format is stored with. The upload functions use it to size
// their conversion buffers.
int TextureMinimumMipSizeGLES(TextureFormat f)
{
    if (f == 30 || f == 31)
        return 16;
    if (f == 32 || f == 33)
        return 8;
    if (const int n = ASTCBlockGLES(f))
        return n;
    return IsBlockFormatGLES(f) ? 4 : 1;
}

// Chooses the format GL will receive. A result equal to the argument means the pixels can go up
// unchanged.
TextureFormat GetUploadFormatGLES(TextureFormat format, const GraphicsCaps& caps)
{
    // The unsigned casts turn a negative format into a large number, so one comparison guards both
    // ends of the capability array.
    const bool supported = (unsigned)format < (unsigned)kCapsTextureFormatCount && caps.supportsTextureFormat[format];
    if (IsBlockFormatGLES(format) && !supported)
        return 4; // needs decompression
    // UploadTexture sets a swizzle only for kind 2. A core-level device without it gets format 1
    // as four-byte pixels instead.
    if (format == 1 && caps.gles.textureSwizzleKind != 2 && IsGfxLevelCore(caps.gles.deviceLevel))
        return 4;
    switch (format)
    {
    case 5: return 4;
    case 8: return 3;
    case 2: return 13;
    case 6:
        // Tried in order: the format itself, then 20, which has the same 16 bytes per pixel, and
        // last 4 with only four bytes per pixel.
        if (caps.supportsTextureFormat[6])
            return 6;
        return caps.supportsTextureFormat[20] ? 20 : 4;
    case 14: return supported ? 14 : 4;
    default: return format;
    }
}

bool CanConvertPixelsGLES(TextureFormat f)
{
    // The plain formats with a pixel form: 8-bit, packed 16-bit, half and float colours.
    return (f >= 1 && f <= 8) || (f >= 13 && f <= 20) || f == 23;
}

// The count is in pixels, not bytes, because the two formats may differ in pixel size.
void ConvertPixelsGLES(const uint8_t* src, TextureFormat srcFormat, uint8_t* dst, TextureFormat dstFormat, size_t count)
{
    ConvertPixels(src, srcFormat, dst, dstFormat, count);
}

// Returns the bytes handed to GL, measured in the upload format, or 0 when refused. The record
// must already have its GL name and dimension. With null data the levels are defined without
// contents.
size_t UploadTexture(ApiGLES& api, const TranslateGLES& translate, DeviceStateGLES& state, GLESTexture& texture, TextureFormat format,
                     const void* data, size_t dataSize, size_t faceStride, int width, int height, int depth, int mipCount,
                     TextureColorSpace colorSpace)
{
    if (width < 1 || height < 1 || depth < 1 || mipCount < 1)
    {
        TexturesErrorGLES(Format("Texture upload refused: invalid size %dx%dx%d with %d mip levels", width, height, depth, mipCount));
        return 0;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const TextureFormat uploadFormat = GetUploadFormatGLES(format, caps);
    const bool decompress = NeedToDecompressTextureFormat(format);
    // Decompression and conversion exclude each other: decoded levels are already in the four-byte
    // form, and only the remaining format changes need a pixel conversion.
    const bool convert = !decompress && uploadFormat != format;
    if (decompress && !CanDecompressTextureFormat(format))
    {
        TexturesErrorGLES(Format("Texture upload refused: format %d can neither be sampled nor decompressed on this device", format));
        return 0;
    }
    if (convert && (!CanConvertPixelsGLES(format) || !CanConvertPixelsGLES(uploadFormat)))
    {
        TexturesErrorGLES(Format("Texture upload refused: format %d cannot be converted to %d on this device", format, uploadFormat));
        return 0;
    }
    const TextureDimension dim = texture.dim;
    // A cube has six faces and an array has one per layer, each with a full mip chain in the data.
    // A 3D texture is one face whose levels carry all their slices.
    const int faces = dim == kTexDimCUBE ? 6 : (dim == kTexDim2DArray ? depth : 1);
    const int faceDepth = dim == kTexDim3D ? depth : 1;

    // The faces and mips the data must hold, checked before anything reaches GL.
    size_t faceBytes = 0;
    // For format 4 at 4x4 with three levels this adds 64, 16 and 4 to get 84 bytes.
    for (int j = 0; j < mipCount; ++j)
        faceBytes += LevelOf(format, width, height, faceDepth, j).bytes;
    if (data)
    {
        // The last face needs just its own bytes, not a whole stride: six faces of 84 bytes at a
        // stride of 100 need 5 * 100 + 84 = 584. The sum is 64-bit so that large strides do not
        // wrap.
        const uint64_t needed = (uint64_t)(faces - 1) * (uint64_t)faceStride + (uint64_t)faceBytes;
        if (faces > 1 && faceStride < faceBytes)
        {
            TexturesErrorGLES(Format("Texture upload refused: face stride of %d bytes is smaller than the %d bytes of one face",
                               (int)faceStride, (int)faceBytes));
            return 0;
        }
        if (needed > (uint64_t)dataSize)
        {
            TexturesErrorGLES(Format("Texture upload refused: %d bytes of data are fewer than the %d bytes of a %dx%dx%d texture with %d "
                               "mip levels",
                               (int)dataSize, (int)needed, width, height, depth, mipCount));
            return 0;
        }
    }

    // The refusals for size, format and data are behind this point, so a refused upload leaves
    // both the record and GL's binding unchanged.
    BindForUploadGLES(state, texture.name, dim);
    const gl::TexFormat glFormat = translate.GetFormat(uploadFormat, colorSpace);
    if (caps.gles.textureSwizzleKind == 2 && (format == 1 || format == 8 || format == 9 || format == 14))
        TextureSwizzle(api, translate, dim, (gl::TextureSwizzleFunc)translate.GetFormatDesc(glFormat).swizzle);
    texture.format = glFormat;
    texture.width = width;
    texture.height = height;
    // The record counts a cube's faces as its depth.
    texture.depth = dim == kTexDimCUBE ? 6 : depth;
    int levels = mipCount;
    // Storage formats have their levels allocated before any pixels arrive, and the count returned
    // here drives the record and the loop below.
    if (translate.GetFormatDesc(glFormat).flags & gl::kFormatStorage)
        levels = CreateTexture(api, translate, texture.name, dim, glFormat, mipCount, width, height, depth);
    texture.mipCount = levels;

    dynamic_array<uint8_t> converted(kMemTempAlloc);
    // Decoders write whole blocks: a block-padded scratch image, then tight rows for GL.
    dynamic_array<uint32_t> decoded(kMemTempAlloc);
    if (decompress)
        PrintWarningAboutDecompressingTexture(format);
    if (convert && data)
    {
        // Sized once for level 0, the largest, and reused for the smaller levels.
        const int minimum = TextureMinimumMipSizeGLES(format);
        converted.resize_uninitialized(TextureImageSizeGLES(uploadFormat, width > minimum ? width : minimum,
                                                            height > minimum ? height : minimum) *
                                       (size_t)faceDepth);
    }
    size_t total = 0;
    for (int f = 0; f < faces; ++f)
    {
        // Each face starts at its own multiple of the stride, so padding between faces is skipped.
        const uint8_t* level = data ? static_cast<const uint8_t*>(data) + (size_t)f * faceStride : nullptr;
        for (int j = 0; j < levels; ++j)
        {
            const TexturesGLESLevel l = LevelOf(format, width, height, faceDepth, j);
            // Differs from l.bytes whenever the format changes: GL is told the size of what it
            // receives, while the source pointer moves by what was stored.
            const size_t uploadBytes = TextureImageSizeGLES(uploadFormat, l.width, l.height) * (size_t)l.depth;
            const void* source = level;
            if (decompress && level)
            {
                source = DecompressLevelGLES(format, level, l, decoded, converted);
                // A level the decoder refuses ends the upload, and the total covers the levels
                // already sent.
                if (!source)
                    return total;
            }
            else if (convert && level)
            {
                ConvertPixelsGLES(level, format, converted.data(), uploadFormat, (size_t)l.width * l.height * l.depth);
                source = converted.data();
            }
            TextureImage(api, translate, texture.name, dim, f, glFormat, j, l.width, l.height, l.depth, (int)uploadBytes, source);
            total += uploadBytes;
            // Moves through the caller's data by the stored size. Null data stays null for all
            // levels.
            if (level)
                level += l.bytes;
        }
    }
    return total;
}

// Replaces a rectangle of one level of an existing 2D texture. It converts pixels but does not
// decompress, so a block format the device lacks is refused by the conversion test.
bool UploadTexture2DSubData(ApiGLES& api, const TranslateGLES& translate, DeviceStateGLES& state, uint32_t glName,
                            TextureFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y, int width,
                            int height, TextureColorSpace colorSpace)
{
    const size_t needed = TextureImageSizeGLES(format, width, height);
    // A size of 0 covers both an empty rectangle and a format without a known pixel size.
    if (!data || needed == 0 || needed > dataSize || x < 0 || y < 0 || mipLevel < 0)
    {
        TexturesErrorGLES(Format("Texture sub-rectangle upload refused: %d bytes of data for a %dx%d rectangle of %d bytes at (%d, %d)",
                           (int)dataSize, width, height, (int)needed, x, y));
        return false;
    }
    const TextureFormat uploadFormat = GetUploadFormatGLES(format, GetGraphicsCaps());
    if (uploadFormat != format && (!CanConvertPixelsGLES(format) || !CanConvertPixelsGLES(uploadFormat)))
    {
        TexturesErrorGLES(Format("Texture upload refused: format %d cannot be converted to %d on this device", format, uploadFormat));
        return false;
    }
    BindForUploadGLES(state, glName, kTexDim2D);
    const gl::TexFormat glFormat = translate.GetFormat(uploadFormat, colorSpace);
    // With equal formats the caller's data goes to GL directly, without a temporary copy.
    if (uploadFormat == format)
    {
        TextureSubImage(api, translate, glName, kTexDim2D, glFormat, mipLevel, x, y, 0, width, height, 1, (int)needed, data);
        return true;
    }
    const int minimum = TextureMinimumMipSizeGLES(format);
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    converted.resize_uninitialized(TextureImageSizeGLES(uploadFormat, width > minimum ? width : minimum, height > minimum ? height : minimum));
    ConvertPixelsGLES(static_cast<const uint8_t*>(data), format, converted.data(), uploadFormat, (size_t)width * height);
    TextureSubImage(api, translate, glName, kTexDim2D, glFormat, mipLevel, x, y, 0, width, height, 1, (int)converted.size(),
                    converted.data());
    return true;
}

GfxDevice::SparseTextureInfo CreateSparseTextureGLES(ApiGLES& api, const TranslateGLES& translate, DeviceStateGLES& state,
                                                     TextureID id, int width, int height, gl::TexFormat format, int mipCount)
{
    // A tile size of 1x1 is what the caller gets when there is no valid ID or GL could not create
    // the texture.
    GfxDevice::SparseTextureInfo result{1, 1};
    // The old layout goes first, so a failed creation cannot leave the tiles of an earlier texture
    // under this ID.
    DeleteSparseTextureGLES(id);
    GLESTexture* record = TextureIdMapGLES_QueryOrCreate(api, kTexDim2D, id);
    if (!record)
        return result;
    record->width = width;
    record->height = height;
    record->format = format;
    record->depth = 1;
    record->mipCount = mipCount;
    BindForUploadGLES(state, record->name, kTexDim2D);
    int tileWidth = 0, tileHeight = 0, sparseLevels = 0;
    if (!CreateSparseTexture(api, translate, record->name, kTexDim2D, format, mipCount, width, height, tileWidth, tileHeight, sparseLevels))
        return result;
    // Entered only after GL has succeeded, so FindSparseTextureGLES returning null means there is
    // no usable tile layout.
    SparseTextures()[id.m_ID] = SparseTextureInfoGLES{width, height, tileWidth, tileHeight, sparseLevels, (int32_t)format};
    result.tileWidth = tileWidth;
    result.tileHeight = tileHeight;
    return result;
}

// Tile coordinates count whole tiles, not pixels. Null data releases the tile's pages instead of
// filling them. IDs without a layout or a record, and negative coordinates, are ignored.
void UploadSparseTextureTileGLES(ApiGLES& api, const TranslateGLES& translate, DeviceStateGLES& state, TextureID id, int tileX,
                                 int tileY, int mipLevel, const uint8_t* data, size_t dataSize)
{
    auto it = SparseTextures().find(id.m_ID);
    GLESTexture* record = QueryNativeTexture(id);
    if (it == SparseTextures().end() || !record || tileX < 0 || tileY < 0 || mipLevel < 0)
        return;
    const SparseTextureInfoGLES& info = it->second;
    const int shift = mipLevel < 31 ? mipLevel : 31;
    const int levelWidth = (info.width >> shift) > 1 ? (info.width >> shift) : 1;
    const int levelHeight = (info.height >> shift) > 1 ? (info.height >> shift) : 1;
    // With tiles 128 wide, tile 2 starts at pixel 256. On a level 300 wide, the clipping below
    // leaves it 44 pixels.
    const int x = tileX * info.tileWidth, y = tileY * info.tileHeight;
    if (x >= levelWidth || y >= levelHeight)
        return;
    // Tiles at the edge are clipped to the level.
    const int width = info.tileWidth < levelWidth - x ? info.tileWidth : levelWidth - x;
    const int height = info.tileHeight < levelHeight - y ? info.tileHeight : levelHeight - y;
    const gl::FormatDesc& desc = translate.GetFormatDesc((gl::TexFormat)info.format);
    const size_t needed = (size_t)width * height * desc.blockSize;
    if (data && (desc.flags & gl::kFormatCompressed) == 0 && needed > dataSize)
    {
        TexturesErrorGLES(Format("Sparse texture tile upload refused: %d bytes of data for a %dx%d tile of %d bytes", (int)dataSize, width,
                           height, (int)needed));
        return;
    }
    BindForUploadGLES(state, record->name, kTexDim2D);
    // Pages must be committed before pixels can be written to them, so this precedes the upload.
    // The full tile size is passed even at the edge, where only the pixel rectangle is clipped.
    // Levels from sparseLevels on are not committed tile by tile.
    if (mipLevel < info.sparseLevels)
        CommitSparseTexturePages(api, translate, record->name, kTexDim2D, mipLevel, x, y, 0, info.tileWidth, info.tileHeight, 1,
                                 data != nullptr);
    if (data)
        TextureSubImage(api, translate, record->name, kTexDim2D, (gl::TexFormat)info.format, mipLevel, x, y, 0, width, height, 1,
                        (int)dataSize, data);
}

// Forgets the tile layout only; the record and the GL texture stay.
void DeleteSparseTextureGLES(TextureID id) { SparseTextures().erase(id.m_ID); }

// The pointer refers into the map and remains valid until this ID's layout is erased or the tables
// are cleared; adding other textures does not move it.
const SparseTextureInfoGLES* FindSparseTextureGLES(TextureID id)
{
    auto it = SparseTextures().find(id.m_ID);
    return it == SparseTextures().end() ? nullptr : &it->second;
}
}
