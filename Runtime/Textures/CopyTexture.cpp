#include "Runtime/Textures/CopyTexture.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureKindsCommon.h"

using namespace texkinds;

namespace
{
void CopyError(const std::string& message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
}

void CopyWarning(const std::string& message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning);
}

// The readable bytes of one element of a texture, or null when it keeps none. `size` is the
// element's bytes: one image of a 2D texture or cube face, one array layer, the whole volume.
struct ElementData
{
    uint8_t* data = nullptr;
    uint64_t size = 0;
    TextureFormat format = -1;
    int width = 0, height = 0, depth = 1;
    int slice = 0; // the element of a volume: region copies address one slice of a level
    bool isVolume = false;
};

ElementData GetTextureImageDataForCopy(Texture& texture, int element)
{
    ElementData out;
    if (Texture2D* texture2D = ObjectCastIfOfClass<Texture2D>(&texture))
    {
        const SharedTextureData* shared = texture2D->GetSharedTextureData();
        if (shared == nullptr || shared->GetDataSize() == 0 || element < 0 || element >= shared->GetImageCount())
            return out;
        out.data = texture2D->GetWritableImageData(element);
        out.size = texture2D->GetImageSize();
        out.format = texture2D->GetTextureFormat();
        out.width = shared->GetWidth();
        out.height = shared->GetHeight();
    }
    else if (Texture2DArray* array = ObjectCastIfOfClass<Texture2DArray>(&texture))
    {
        if (array->GetImageDataPointer() == nullptr || element < 0 || element >= array->GetDepth())
            return out;
        out.data = array->GetImageDataPointer() + (size_t)element * array->GetElementSize();
        out.size = array->GetElementSize();
        out.format = array->GetTextureFormat();
        out.width = array->GetDataWidth();
        out.height = array->GetDataHeight();
    }
    else if (Texture3D* volume = ObjectCastIfOfClass<Texture3D>(&texture))
    {
        out.data = volume->GetImageDataPointer();
        out.size = volume->GetImageDataSize();
        out.format = volume->GetTextureFormat();
        out.width = volume->GetDataWidth();
        out.height = volume->GetDataHeight();
        out.depth = volume->GetDepth();
        out.slice = element;
        out.isVolume = true;
    }
    if (out.data == nullptr)
        out = ElementData();
    return out;
}

// The kind whose readable data a whole copy moves: 1 2D (and cube maps), 2 arrays, 3 volumes.
int CopyKind(Texture& texture)
{
    if (ObjectCastIfOfClass<Texture2D>(&texture))
        return 1;
    if (ObjectCastIfOfClass<Texture2DArray>(&texture))
        return 2;
    if (ObjectCastIfOfClass<Texture3D>(&texture))
        return 3;
    return 0;
}

// Byte range of one level of an element; false when the element's bytes do not hold it.
bool LevelRange(const ElementData& e, int mip, uint64_t& offset, uint64_t& size)
{
    if (e.isVolume)
    {
        offset = ChainOffset3D(e.width, e.height, e.depth, e.format, mip);
        size = ChainOffset3D(e.width, e.height, e.depth, e.format, mip + 1) - offset;
    }
    else
    {
        offset = ChainOffset2D(e.width, e.height, e.format, mip);
        size = LevelSize2D(MipSide(e.width, mip), MipSide(e.height, mip), e.format);
    }
    return offset + size <= e.size;
}

// Moves a volume's level offset to the element's slice; false when the level has no such slice.
bool SliceOffset(const ElementData& e, int mip, uint64_t& offset)
{
    if (!e.isVolume)
        return true;
    if (e.slice >= MipSide(e.depth, mip))
        return false;
    offset += (uint64_t)e.slice * LevelSize2D(MipSide(e.width, mip), MipSide(e.height, mip), e.format);
    return true;
}

int GPUMipSide(int side, int mip)
{
    const int shift = mip > 31 ? 31 : mip;
    const int s = side >> shift;
    return s > 1 ? s : 1;
}

bool CheckCopyTextureNotNull(Texture* source, Texture* destination)
{
    if (source == nullptr)
    {
        CopyError("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        CopyError("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

bool ValidateCopyTextureArguments(Texture& source, int sourceElement, int sourceMip, Texture& destination,
                                  int destinationElement, int destinationMip)
{
    const int sourceMips = source.GetMipmapCount(), destinationMips = destination.GetMipmapCount();
    if (sourceMip < 0 || sourceMip >= sourceMips)
    {
        CopyError(Format("Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", sourceMip, sourceMips));
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destinationMips)
    {
        CopyError(Format("Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)", destinationMip,
                         destinationMips));
        return false;
    }
    const int sourceLayers = source.GetTextureLayerCount(), destinationLayers = destination.GetTextureLayerCount();
    if (sourceElement < 0 || sourceElement >= sourceLayers)
    {
        CopyError(Format("Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
                         sourceElement, sourceLayers));
        return false;
    }
    if (destinationElement < 0 || destinationElement >= destinationLayers)
    {
        CopyError(Format("Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)",
                         destinationElement, destinationLayers));
        return false;
    }
    if (source.GetTextureID() == destination.GetTextureID() && sourceElement == destinationElement &&
        sourceMip == destinationMip)
    {
        CopyError(Format("Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, "
                         "dstElement %i, dstMip %i).",
                         sourceElement, sourceMip, destinationElement, destinationMip));
        return false;
    }
    return true;
}
} // namespace

bool CopyTexture(Texture* source, Texture* destination)
{
    if (!CheckCopyTextureNotNull(source, destination))
        return false;
    if (source->GetDimension() != destination->GetDimension())
    {
        CopyError(Format("Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)", source->GetDimension(),
                         destination->GetDimension()));
        return false;
    }
    if (source->GetGPUWidth() != destination->GetGPUWidth() || source->GetGPUHeight() != destination->GetGPUHeight() ||
        source->GetTextureLayerCount() != destination->GetTextureLayerCount())
    {
        CopyError(Format("Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                         source->GetGPUWidth(), source->GetGPUHeight(), source->GetTextureLayerCount(),
                         destination->GetGPUWidth(), destination->GetGPUHeight(), destination->GetTextureLayerCount()));
        return false;
    }
    if (source->GetMipmapCount() != destination->GetMipmapCount())
    {
        CopyError(Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", source->GetMipmapCount(),
                         destination->GetMipmapCount()));
        return false;
    }
    if (source->GetTextureID() == destination->GetTextureID())
    {
        CopyError("Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.");
        return false;
    }

    const int kind = CopyKind(*source);
    if (kind != 0 && kind == CopyKind(*destination))
    {
        // A 2D texture's images (one, or a cube map's six faces) are copied together, an array's
        // layers and a volume's slices as the one buffer they are.
        ElementData from = GetTextureImageDataForCopy(*source, 0);
        ElementData to = GetTextureImageDataForCopy(*destination, 0);
        if (from.data && to.data)
        {
            int images = 1;
            if (kind == 1)
                images = ((Texture2D*)source)->GetImageCount();
            else if (kind == 2)
                images = ((Texture2DArray*)source)->GetDepth();
            const int destinationImages = kind == 1 ? ((Texture2D*)destination)->GetImageCount()
                                                    : (kind == 2 ? ((Texture2DArray*)destination)->GetDepth() : 1);
            const uint64_t sourceSize = from.size * (uint64_t)images;
            const uint64_t destinationSize = to.size * (uint64_t)destinationImages;
            if (sourceSize != destinationSize)
            {
                CopyError(Format("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? "
                                 "(srcsize=%i dstsize=%i)",
                                 (int)sourceSize, (int)destinationSize));
                return false;
            }
            memmove(to.data, from.data, (size_t)sourceSize);
        }
    }
    GetGfxDevice().CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

bool CopyTexture(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
                 int destinationMip)
{
    if (!CheckCopyTextureNotNull(source, destination) ||
        !ValidateCopyTextureArguments(*source, sourceElement, sourceMip, *destination, destinationElement, destinationMip))
        return false;
    const int sw = GPUMipSide(source->GetGPUWidth(), sourceMip), sh = GPUMipSide(source->GetGPUHeight(), sourceMip);
    const int dw = GPUMipSide(destination->GetGPUWidth(), destinationMip),
              dh = GPUMipSide(destination->GetGPUHeight(), destinationMip);
    if (sw != dw || sh != dh)
    {
        CopyError(Format("Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sw, sh, dw, dh));
        return false;
    }

    ElementData from = GetTextureImageDataForCopy(*source, sourceElement);
    ElementData to = GetTextureImageDataForCopy(*destination, destinationElement);
    uint64_t fromOffset = 0, fromSize = 0, toOffset = 0, toSize = 0;
    // Levels the readable bytes do not hold (a chain cut short by the device's size rules) are
    // left to the device copy.
    if (from.data && to.data && LevelRange(from, sourceMip, fromOffset, fromSize) &&
        LevelRange(to, destinationMip, toOffset, toSize))
    {
        if (fromSize != toSize)
        {
            CopyError(Format("Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? "
                             "(srcsize=%i dstsize=%i)",
                             (int)fromSize, (int)toSize));
            return false;
        }
        memmove(to.data + toOffset, from.data + fromOffset, (size_t)fromSize);
    }
    GetGfxDevice().CopyTexture(source->GetTextureID(), sourceElement, sourceMip, source->GetMipmapCount(),
                               destination->GetTextureID(), destinationElement, destinationMip, destination->GetMipmapCount());
    return true;
}

bool CopyTexture(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                 Texture* destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    if (!CheckCopyTextureNotNull(source, destination) ||
        !ValidateCopyTextureArguments(*source, sourceElement, sourceMip, *destination, destinationElement, destinationMip))
        return false;
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || destinationX < 0 || destinationY < 0)
    {
        CopyError(Format("Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, "
                         "srcHeight %i, dstX %i, dstY %i)",
                         sourceX, sourceY, width, height, destinationX, destinationY));
        return false;
    }
    const int64_t sw = GPUMipSide(source->GetGPUWidth(), sourceMip), sh = GPUMipSide(source->GetGPUHeight(), sourceMip);
    if ((int64_t)sourceX + width > sw || (int64_t)sourceY + height > sh)
    {
        CopyError(Format("Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth %i, "
                         "srcHeight %i, srcMip %i)",
                         sourceX, sourceY, width, height, sourceMip));
        return false;
    }
    const int64_t dw = GPUMipSide(destination->GetGPUWidth(), destinationMip),
                  dh = GPUMipSide(destination->GetGPUHeight(), destinationMip);
    if ((int64_t)destinationX + width > dw || (int64_t)destinationY + height > dh)
    {
        CopyError(Format("Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, "
                         "srcWidth %i, srcHeight %i, dstMip %i)",
                         destinationX, destinationY, width, height, destinationMip));
        return false;
    }

    ElementData from = GetTextureImageDataForCopy(*source, sourceElement);
    ElementData to = GetTextureImageDataForCopy(*destination, destinationElement);
    if (from.data && to.data)
    {
        if (IsAnyCompressedTextureFormat(from.format))
            CopyWarning(Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats "
                               "(source texture format %i)",
                               from.format));
        else if (IsAnyCompressedTextureFormat(to.format))
            CopyWarning(Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats "
                               "(destination texture format %i)",
                               to.format));
        else
        {
            uint64_t fromOffset = 0, fromSize = 0, toOffset = 0, toSize = 0;
            if (LevelRange(from, sourceMip, fromOffset, fromSize) && LevelRange(to, destinationMip, toOffset, toSize) &&
                SliceOffset(from, sourceMip, fromOffset) && SliceOffset(to, destinationMip, toOffset))
            {
                const int fw = MipSide(from.width, sourceMip), fh = MipSide(from.height, sourceMip);
                const int tw = MipSide(to.width, destinationMip), th = MipSide(to.height, destinationMip);
                ImageReference fromImage(fw, fh, GetRowBytesFromWidthAndFormat(fw, from.format), from.format, from.data + fromOffset);
                ImageReference toImage(tw, th, GetRowBytesFromWidthAndFormat(tw, to.format), to.format, to.data + toOffset);
                ImageReference fromClip = fromImage.ClipImage(sourceX, sourceY, width, height);
                ImageReference toClip = toImage.ClipImage(destinationX, destinationY, width, height);
                if (fromClip.GetWidth() > 0 && fromClip.GetHeight() > 0 && toClip.GetWidth() > 0 && toClip.GetHeight() > 0)
                    toClip.BlitImage(fromClip, ImageReference::kBlitCopy);
            }
        }
    }
    GetGfxDevice().CopyTexture(source->GetTextureID(), sourceElement, sourceMip, source->GetMipmapCount(), sourceX, sourceY, width,
                               height, destination->GetTextureID(), destinationElement, destinationMip,
                               destination->GetMipmapCount(), destinationX, destinationY);
    return true;
}
