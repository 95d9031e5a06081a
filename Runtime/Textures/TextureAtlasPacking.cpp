/*
 * Building an atlas takes three stages: PackTextureAtlas measures the sources and picks a
 * compression, PackTextureAtlasLayout places them, and the sources are then copied into the
 * initialised atlas in layout order. The copy moves either whole DXT blocks or plain pixels with
 * rescaling, and one choice holds for the whole set. PackTextureAtlasSimple sits on top and
 * reduces repeated and null entries to a list of distinct textures before packing.
 * UploadTextureAtlas comes last, because it rebuilds the mips of an uncompressed atlas from the
 * level 0 that the copy wrote.
 */
#include "Runtime/Textures/TextureAtlasPacking.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/TextureAtlas.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
enum AtlasCompression
{
    // The fallback. A compressed atlas needs every source in DXT1 or DXT5, mips on all sources or
    // on none, and a layout that was not resized.
    kAtlasUncompressed,
    kAtlasDXT1,
    kAtlasDXT5
};

void LogAtlasError(const std::string& message, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// The levels of a texture's own pixels that can be read: none without a CPU copy.
int ReadableAtlasSourceLevels(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetSharedTextureData();
    if (data == nullptr || !data->HoldsItsImages())
        return 0;
    // The smaller count bounds the loops of both copy functions, so a texture that reports 10
    // levels but holds 7 is read for 7 only.
    return std::min(texture.GetMipmapCount(), data->GetDataMipCount());
}

void ClearAtlasPixels(Texture2D& atlas)
{
    // Space that no source covers, such as padding, keeps these zeros, so the clear has to come
    // before the copies.
    if (uint8_t* pixels = atlas.GetWritableImageData(0))
        memset(pixels, 0, atlas.GetImageSize());
}

// Copies blocks level by level while the place stays on the block grid.
void CopyCompressedIntoAtlas(Texture2D& atlas, const Texture2D& texture, const AtlasLayout& layout, int index)
{
    // An unreadable source gives 0 here. It is reported and skipped, its place stays zero, and the
    // rest of the atlas is still built.
    const int levels = std::min(ReadableAtlasSourceLevels(texture), atlas.GetMipmapCount());
    if (levels == 0)
    {
        LogAtlasError(Format("Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled "
                             "in the texture importer advanced settings\n",
                             texture.GetName()),
                      texture.GetInstanceID());
        return;
    }
    const TextureFormat sourceFormat = texture.GetTextureFormat();
    const TextureFormat atlasFormat = atlas.GetTextureFormat();
    // A DXT1 source may go into a DXT5 atlas block by block. Any other format mismatch returns
    // without copying.
    const bool widen = sourceFormat == kTexFormatDXT1RGB && atlasFormat == kTexFormatDXT5RGBA;
    if (sourceFormat != atlasFormat && !widen)
        return;
    // Bytes of one 4x4 block: 8 in DXT1, 16 in DXT5.
    const size_t blockBytes = atlasFormat == kTexFormatDXT1RGB ? 8 : 16;
    const uint8_t* source = texture.GetSharedTextureData()->GetImageData(0);
    uint8_t* destination = atlas.GetWritableImageData(0);
    if (source == nullptr || destination == nullptr)
        return;
    int atlasWidth = layout.width, atlasHeight = layout.height;
    int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    int x = layout.x[index], y = layout.y[index];
    int nodeWidth = layout.leaves[index].width, nodeHeight = layout.leaves[index].height;
    for (int level = 0; level < levels; ++level)
    {
        // Blocks can only land on multiples of 4. A place at x = 20 takes level 0, but at level 1
        // x is 10 and the copy stops. A node 16 wide gives 16, 8, 4, then 2, so it takes at most
        // three levels.
        if (x % 4 != 0 || y % 4 != 0 || nodeWidth <= 3 || nodeHeight <= 3)
            break;
        // The offset counts whole blocks. In a DXT1 atlas 64 wide, x = 8 and y = 4 give 1 * 16 + 2
        // = 18 blocks, or 144 bytes.
        uint8_t* place = destination + ((size_t)(y / 4) * (size_t)(atlasWidth / 4) + (size_t)(x / 4)) * blockBytes;
        if (widen)
            BlitCopyCompressedDXT1ToDXT5(source, width, height, place, atlasWidth, atlasHeight);
        else
            BlitCopyCompressedImage(atlasFormat, source, width, height, place, atlasWidth, atlasHeight, false);
        // Both pointers step over a full level while the sides still describe the level just
        // copied, so this must come before the halving below.
        source += CalculateImageSize(width, height, sourceFormat);
        destination += CalculateImageSize(atlasWidth, atlasHeight, atlasFormat);
        // Sides stop at 4 because a level smaller than a block still occupies a whole one.
        atlasWidth = std::max(atlasWidth / 2, 4);
        atlasHeight = std::max(atlasHeight / 2, 4);
        width = std::max(width / 2, 4);
        height = std::max(height / 2, 4);
        x /= 2;
        y /= 2;
        nodeWidth /= 2;
        nodeHeight /= 2;
    }
}

// Blits a texture's levels into its region, rescaling where the region differs from the source;
// a texture without readable plain pixels is extracted into `scratch` at its packed size first.
void CopyPlainIntoAtlas(Texture2D& atlas, const Texture2D& texture, const AtlasLayout& layout, int index, int padding,
                        Image& scratch)
{
    int packedWidth = layout.sizes[index].width, packedHeight = layout.sizes[index].height;
    // The leaf includes the padding, and the region never exceeds the packed size. A leaf of 70
    // with padding 2 and a packed width of 64 gives 64, while a leaf of 64 gives 62 and the source
    // is scaled down to it.
    int regionWidth = std::clamp(layout.leaves[index].width - padding, 1, std::max(packedWidth, 1));
    int regionHeight = std::clamp(layout.leaves[index].height - padding, 1, std::max(packedHeight, 1));
    int x = layout.x[index], y = layout.y[index];
    const bool plain = !IsAnyCompressedTextureFormat(texture.GetTextureFormat());
    // Compressed sources count as having no levels of their own, which sends each of their levels
    // through the scratch image.
    const int ownLevels = plain ? ReadableAtlasSourceLevels(texture) : 0;
    const int levels = std::min(std::max(texture.GetMipmapCount(), 1), atlas.GetMipmapCount());
    for (int level = 0; level < levels; ++level)
    {
        ImageReference atlasLevel;
        // Region sides may halve down to 0 (8, 4, 2, 1, 0), and from then on the texture writes
        // nothing into the smaller levels.
        if (regionWidth > 0 && regionHeight > 0 && atlas.GetWriteImageReference(&atlasLevel, 0, level))
        {
            // The clipped reference points into the atlas's own pixels, so the blit below writes
            // straight to the atlas.
            ImageReference region = atlasLevel.ClipImage(x, y, regionWidth, regionHeight);
            ImageReference source;
            bool haveSource = level < ownLevels && texture.GetImageReferenceInternal(&source, 0, level);
            if (!haveSource)
            {
                // The scratch image is reshaped to this level's packed size for each extraction,
                // so it can be shared by all the textures of one pack.
                scratch.SetImage(packedWidth, packedHeight, kTexFormatRGBA32Bit, false);
                haveSource = texture.ExtractImageImpl(&scratch, ImageReference::kBlitBilinearScale, true, 0);
                source = scratch;
            }
            if (haveSource && region.GetWidth() > 0 && region.GetHeight() > 0)
            {
                // Equal sizes are copied texel for texel. Filtering is used only when the region
                // was shrunk or the source has another size.
                const bool sameSize = region.GetWidth() == source.GetWidth() && region.GetHeight() == source.GetHeight();
                region.BlitImage(source, sameSize ? ImageReference::kBlitCopy : ImageReference::kBlitBilinearScale);
            }
        }
        x /= 2;
        y /= 2;
        regionWidth /= 2;
        regionHeight /= 2;
        // Unlike the region, the packed sides stay at 1 or more, since they give the size of the
        // scratch image.
        packedWidth = std::max(packedWidth / 2, 1);
        packedHeight = std::max(packedHeight / 2, 1);
    }
}
} // namespace

bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D** textures, Rectf* outRects,
                      int padding, Texture2D::EInitFlags flags)
{
    if (atlas == nullptr || textures == nullptr || outRects == nullptr || textureCount <= 0)
        return false;
    std::vector<Texture2D*> sources(textures, textures + textureCount);
    if (std::find(sources.begin(), sources.end(), nullptr) != sources.end())
        return false;

    const int maxSize = std::max(maxAtlasSize, 8);
    AtlasCompression compression = kAtlasDXT1;
    bool all4444 = true, someMips = false, someWithoutMips = false;
    std::vector<AtlasSize> sizes(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const Texture2D& texture = *sources[i];
        sizes[i] = {texture.GetDataWidth(), texture.GetDataHeight()};
        const TextureFormat format = texture.GetTextureFormat();
        // The choice only moves from DXT1 to DXT5 to uncompressed. Sources in DXT5, ARGB32, DXT1
        // order end uncompressed, and the last one does not bring compression back.
        if (format == kTexFormatDXT5RGBA && compression == kAtlasDXT1)
            compression = kAtlasDXT5;
        else if (format != kTexFormatDXT1RGB && format != kTexFormatDXT5RGBA)
            compression = kAtlasUncompressed;
        all4444 = all4444 && (format == kTexFormatARGB16Bit || format == kTexFormatRGBA16Bit);
        (texture.HasMipMap() ? someMips : someWithoutMips) = true;
    }
    // A source without mips would leave gaps in the lower levels of a compressed atlas, and
    // UploadTextureAtlas rebuilds the chain of uncompressed atlases only.
    if (someMips && someWithoutMips)
        compression = kAtlasUncompressed;

    AtlasLayout layout;
    if (!PackTextureAtlasLayout(maxSize, sizes, padding, compression != kAtlasUncompressed, layout))
        return false;
    // Halved to the maximum or shrunk to fit: the blocks no longer match.
    if (layout.resized)
        compression = kAtlasUncompressed;

    TextureFormat format = kTexFormatARGB32Bit;
    if (compression == kAtlasDXT1)
        format = kTexFormatDXT1RGB;
    else if (compression == kAtlasDXT5)
        format = kTexFormatDXT5RGBA;
    else if (all4444)
    {
        // The 16-bit format is kept only if all sources are 16-bit and the device supports one of
        // the two layouts; otherwise ARGB32 stands.
        const GraphicsCaps& caps = GetGraphicsCaps();
        if (caps.supportsTextureFormat[kTexFormatARGB16Bit])
            format = kTexFormatARGB16Bit;
        else if (caps.supportsTextureFormat[kTexFormatRGBA16Bit])
            format = kTexFormatRGBA16Bit;
    }
    const Texture2D::EInitFlags atlasFlags =
        (Texture2D::EInitFlags)(flags | (someMips ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags));
    if (!atlas->InitTexture(layout.width, layout.height, format, atlasFlags, 1, -1, 0))
    {
        LogAtlasError("Unable to init atlas texture", atlas->GetInstanceID());
        return false;
    }

    ClearAtlasPixels(*atlas);
    if (compression != kAtlasUncompressed)
    {
        // The order holds indices into the caller's texture list, and the layout's sizes,
        // positions and leaves use the same index.
        for (int index : layout.order)
            CopyCompressedIntoAtlas(*atlas, *sources[index], layout, index);
    }
    else
    {
        Image scratch;
        for (int index : layout.order)
            CopyPlainIntoAtlas(*atlas, *sources[index], layout, index, padding, scratch);
    }
    // Written last, so that every earlier failure leaves the caller's rectangles as they were.
    std::copy(layout.rects.begin(), layout.rects.end(), outRects);
    return true;
}

bool PackTextureAtlasSimple(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D** textures, Rectf* outRects,
                            int padding, bool upload, bool makeNoLongerReadable)
{
    if (atlas == nullptr || (textureCount > 0 && (textures == nullptr || outRects == nullptr)))
        return false;
    const int deviceMax = GetGraphicsCaps().maxTextureSize;
    std::vector<Texture2D*> distinct;
    // A slot of -1 marks a null entry. Textures A, B, null, A give the distinct list A, B and the
    // slots 0, 1, -1, 0.
    std::vector<int> slots(std::max(textureCount, 0), -1);
    for (int i = 0; i < textureCount; ++i)
    {
        if (textures[i] == nullptr)
        {
            outRects[i] = Rectf(0, 0, 0, 0);
            continue;
        }
        const std::vector<Texture2D*>::iterator found = std::find(distinct.begin(), distinct.end(), textures[i]);
        // For a new texture the search returns the end, whose distance is the index the texture is
        // about to get. This must be read before push_back, which may invalidate the iterator.
        slots[i] = (int)(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(textures[i]);
    }
    if (!distinct.empty())
    {
        std::vector<Rectf> rects(distinct.size());
        if (!PackTextureAtlas(atlas, std::min(deviceMax, maxAtlasSize), (int)distinct.size(), distinct.data(), rects.data(),
                              padding, Texture2D::kNoneInitFlags))
            return false;
        for (int i = 0; i < textureCount; ++i)
            if (slots[i] >= 0)
                outRects[i] = rects[slots[i]];
    }
    // Reached even when every slot was null. Nothing was packed then, but the atlas is still
    // uploaded on request.
    if (upload)
        UploadTextureAtlas(atlas, makeNoLongerReadable);
    return true;
}

void UploadTextureAtlas(Texture2D* atlas, bool makeNoLongerReadable)
{
    if (atlas == nullptr)
        return;
    // A compressed atlas keeps the levels that were copied block by block.
    if (!IsAnyCompressedTextureFormat(atlas->GetTextureFormat()))
        atlas->RebuildMipMap();
    if (makeNoLongerReadable)
    {
        atlas->SetIsReadable(false);
        atlas->SetDataReleased(false);
    }
    atlas->AwakeFromLoad(0);
}
