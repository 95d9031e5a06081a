/*
 * Keeps a 2D texture's pixels in a reference-counted CPU block and turns them into one or two
 * device textures. Pixels arrive through Transfer, InitTexture, LoadRawTextureData or a streamed
 * file, and end in UploadTexture or, for streamed data, in an instruction for the upload manager.
 * A size the device cannot take yields a scaled main copy and a padded second copy. After an
 * upload a non-readable texture drops its block, keeping a reference aside only when no file can
 * give the pixels again. Writers unshare the block first, so other holders keep the pixels they
 * acquired.
 */
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// InitTexture and Transfer compare sides with this after a cast to unsigned, so a negative side
// becomes a huge number and fails the same test. At the limit, a format of 16 bytes per texel
// needs 16384 * 16384 * 16 = 2^32 bytes for one level, just past 32 bits.
const int kMaxTextureSide = 16384;
// The highest image count a 2D texture kind stores (a cube map's six faces).
const int kMaxImageCount = 6;
// The most pixel memory a stored texture may ask for: a header must not make the player attempt an
// allocation no device of the platform could use (512 MiB holds an 8192 x 8192 RGBA32 chain).
const uint64_t kMaxStoredPixelBytes = 1ull << 29;
// Transfer option: allocate pixel memory for a non-readable texture read without pixels.
const int kAllocateTextureMemoryOption = 1 << 24;

// Bytes of one level or a whole chain, in 64 bits so that large float textures cannot wrap.
uint64_t ImageBytes64(int width, int height, TextureFormat format)
{
    // Compressed formats store blocks, not single texels, so width times height times texel size
    // would not give their byte count.
    if (IsAnyCompressedTextureFormat(format))
        return CalculateImageSize(width, height, format);
    return (uint64_t)width * (uint64_t)height * (uint64_t)GetBytesFromTextureFormat(format);
}

// Sums the levels down to 1 x 1, each side halving but never falling below 1. An 8 x 2 RGBA32
// image has levels 8 x 2, 4 x 1, 2 x 1 and 1 x 1, so 64 + 16 + 8 + 4 = 92 bytes.
uint64_t ChainBytes64(int width, int height, TextureFormat format)
{
    uint64_t total = 0;
    const int levels = CalculateMipMapCount3D(width, height, 1);
    for (int level = 0; level < levels; ++level)
        total += ImageBytes64(std::max(width >> level, 1), std::max(height >> level, 1), format);
    return total;
}

// Counts the levels of the size the device will get, which can exceed what the stored size gives.
// If the next allowed size for 100 is 128, a 100 x 100 texture counts 8 levels, while 100 itself
// would give 7.
int FullChainOfAllowedSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapCount3D(GetNextAllowedTextureSize(width, true, format),
                                  GetNextAllowedTextureSize(height, true, format), 1);
}

// Swaps the words of the formats whose texels are wider than a byte per channel word.
void ConvertTextureEndianessRead(TextureFormat format, uint8_t* data, size_t size)
{
    if (format == kTexFormatARGBFloat)
    {
        // Reverses each four-byte group, so 1 2 3 4 becomes 4 3 2 1. The bound i + 4 <= size
        // leaves an incomplete group at the end untouched instead of reading past the data.
        for (size_t i = 0; i + 4 <= size; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
    else if (format == kTexFormatARGB16Bit || format == kTexFormatRGB16Bit || format == kTexFormatRGBA16Bit)
    {
        for (size_t i = 0; i + 2 <= size; i += 2)
            std::swap(data[i], data[i + 1]);
    }
}

// A single four-byte texel, uploaded as a 1 x 1 texture when not even the smallest stored level
// fits the device's size limit.
const uint8_t kOversizePlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
} // namespace

const char kUnsupportedSetPixelOpFormatMessage[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char kUnsupportedGetPixelOpFormatMessage[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
    "supported compressed formats.";

// Judges the text alone and never touches the file system. Both streaming routes ask it before
// they build an absolute path: the upload manager's route on failure falls back to the main
// thread, and the main thread route logs the refusal.
bool IsAcceptableStreamedDataPath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    std::string text(path);
    // Backslashes become slashes first, so that a path such as "a\..\b" is split into segments
    // like "a/../b" and refused below.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    static const char kArchivePrefix[] = "archive:/";
    size_t start = 0;
    // The archive prefix is matched before the colon test, which would otherwise refuse it.
    // "archive:/x/y" goes on to the segment check, while "C:/x" and "/x" end here.
    if (text.compare(0, sizeof(kArchivePrefix) - 1, kArchivePrefix) == 0)
        start = sizeof(kArchivePrefix) - 1;
    else if (text[0] == '/' || text[0] == '~' || text.find(':') != std::string::npos)
        return false; // absolute, home-relative, or another mount or drive
    // No segment may climb out of the folder.
    while (start <= text.size())
    {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        // Compares a whole segment, so "a/../b" is refused but "a/..b" is accepted.
        if (text.compare(start, end - start, "..") == 0)
            return false;
        // After the last segment end equals the text size, so start moves one past it and the loop
        // stops. A path ending in a slash gives one last empty segment, which passes.
        start = end + 1;
    }
    return true;
}

// Sends one block to the device, leaving out top levels for the master limit and then for the
// device's maximum size. It returns true on each path, also without a device and for the
// placeholder, so the result does not say whether the pixels arrived.
bool UploadTexture2DData(const UploadTextureDataParams& params)
{
    if (params.device == nullptr && !IsGfxDevice())
        return true;
    GfxDevice& device = params.device != nullptr ? *params.device : GetGfxDevice();
    // Index of the smallest level. Neither way of skipping goes past it, so at least one level is
    // left to upload.
    const int last = params.mipCount - 1;
    // The master limit never leaves a top level smaller than 8 in either direction.
    int skip = 0;
    // Tries the largest allowed skip first and takes the first that keeps both sides at 8 or more.
    // For 64 x 16 with limit 3, n = 3 gives 8 x 2 and n = 2 gives 16 x 4, both too small; n = 1
    // gives 32 x 8, so one level is skipped.
    for (int n = std::min(last, params.masterTextureLimit); n >= 1; --n)
    {
        if ((params.width >> n) >= 8 && (params.height >> n) >= 8)
        {
            skip = n;
            break;
        }
    }
    const uint8_t* data = params.data;
    size_t skippedBytes = 0;
    int width = params.width;
    int height = params.height;
    // Levels lie one after another in the data, so pointer, byte count and size must advance
    // together. Changing one alone would make the device read a level at the wrong offset or size.
    auto skipLevel = [&]() {
        const size_t size = CalculateImageSize(width, height, params.format);
        data += size;
        skippedBytes += size;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    };
    for (int i = 0; i < skip; ++i)
        skipLevel();
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // Goes on from the master limit's result and ignores the minimum of 8, because a level the
    // device cannot hold is of no use. A top level of 8192 with a device maximum of 4096 loses one
    // more level.
    while (skip < last && (width > maxSize || height > maxSize))
    {
        skipLevel();
        ++skip;
    }
    if (width > maxSize || height > maxSize)
    {
        device.UploadTexture2D(params.texture, kTexDim2D, kOversizePlaceholder, 4, 1, 1, kTexFormatARGB32Bit, 1,
                               params.uploadFlags, params.colorSpace);
        return true;
    }
    // The sizes are unsigned, so a plain subtraction would wrap to a huge count if more bytes were
    // skipped than the block reports.
    const size_t size = params.dataSize > skippedBytes ? params.dataSize - skippedBytes : 0;
    device.UploadTexture2D(params.texture, kTexDim2D, data, (int)size, width, height, params.format,
                           params.mipCount - skip, params.uploadFlags, params.colorSpace);
    return true;
}

Texture2D::Texture2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_TextureDimension(kTexDimUnknown), m_DataWidth(0), m_DataHeight(0), m_DataFormat(-1),
      m_GPUWidth(0), m_GPUHeight(0), m_InitFlags(kNoneInitFlags), m_IsPowerOfTwo(true), m_TextureUploaded(false),
      m_UnscaledTextureUploaded(false), m_IsReadable(true), m_ReadAllowed(true), m_DataReleased(false)
{
    if (IsGfxDevice())
        m_UnscaledTexID = GetRealGfxDevice().CreateTextureID();
    // AwakeFromLoad asks about this fence to tell whether the upload manager took the texture. It
    // stays zero until CreateFileTextureUploadInstruction stores the manager's fence.
    m_AsyncFence.frame = 0;
    m_AsyncFence.fence = 0;
}

// A virtual call inside a destructor runs this class's own version, so an override of
// ThreadedCleanup in a derived class is not reached from here.
Texture2D::~Texture2D() { ThreadedCleanup(); }

void Texture2D::LogError(const char* message) const
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

MemLabelIdentifier Texture2D::GetTextureDataMemoryLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

// ---- data model

TextureFormat Texture2D::GetTextureFormat() const
{
    // The block's format wins while there is a block. Afterwards m_DataFormat still answers, so
    // settings can be applied to a non-readable texture whose CPU copy is gone; -1 means no format
    // was set and reads as ARGB32.
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    return m_DataFormat == -1 ? kTexFormatARGB32Bit : m_DataFormat;
}

// A second texture exists only when the main one does not have the data's size. Otherwise the main
// texture is itself the unscaled one and its ID is returned.
TextureID Texture2D::GetUnscaledTextureID() const { return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID; }

bool Texture2D::IsNPOTAllowed() const
{
    // Support level 0 refuses each size that is not a power of two, and 1 accepts it only without
    // mips and, on some devices, only uncompressed. Other values accept it. The answer thus
    // depends on the current mip count and format.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotSupport == 0)
        return false;
    if (caps.npotSupport == 1)
    {
        if (caps.npotRestrictedExcludesCompressed && IsAnyCompressedTextureFormat(GetTextureFormat()))
            return false;
        return !HasMipMap();
    }
    return true;
}

// The flag says that a chain was asked for and the count that one exists. Either is enough, so a
// texture read from storage with several levels counts although its flags may not say so.
bool Texture2D::IsMipChainEnabled() const { return (m_InitFlags & kMipmapMask) != 0 || HasMipMap(); }

// Works from the data size, not the GPU size: 8 x 4 with mips gives 4 levels (8 x 4, 4 x 2, 2 x 1,
// 1 x 1), even if the device copy is larger and has more.
int Texture2D::CountDataMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount3D(m_DataWidth, m_DataHeight, 1) : 1;
}

void Texture2D::UpdatePOTStatus() { m_IsPowerOfTwo = IsPowerOfTwoInt(m_DataWidth) && IsPowerOfTwoInt(m_DataHeight); }

int Texture2D::GetImageCount() const { return m_TexData != nullptr ? m_TexData->GetImageCount() : 0; }

size_t Texture2D::GetImageSize() const { return m_TexData != nullptr ? m_TexData->GetImageSize() : 0; }

// The caller gets its own reference and must release it; null means there is no block. Later
// writes through this class clone a shared block first, so the holder's pixels do not change under
// it.
SharedTextureData* Texture2D::AcquireSharedTextureData() const
{
    if (m_TexData != nullptr)
        m_TexData->AddRef();
    return m_TexData;
}

// Copy on write: a block with one reference is written in place, a shared one is cloned and this
// texture's reference to the old block given up. Pointers taken earlier into the old block no
// longer show this texture's pixels.
void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureData* copy = m_TexData->Clone();
    m_TexData->Release();
    m_TexData = copy;
}

// Does not unshare, so the reference is for reading. Writing through it would also change the
// pixels of other holders of the block; GetWriteImageReference is the one for writing.
bool Texture2D::GetImageReferenceInternal(ImageReference* out, int imageIndex, int mipLevel) const
{
    return m_TexData != nullptr && m_TexData->GetImageReference(out, imageIndex, mipLevel);
}

bool Texture2D::GetWriteImageReference(ImageReference* out, int imageIndex, int mipLevel)
{
    if (m_TexData == nullptr)
        return false;
    UnshareTextureData();
    return m_TexData->GetImageReference(out, imageIndex, mipLevel);
}

uint8_t* Texture2D::GetWritableImageData(int imageIndex)
{
    // All checks come before the unsharing, so a refused call does not clone the block. Writes
    // through the returned pointer reach the device only with the next upload.
    if (m_TexData == nullptr || imageIndex < 0 || imageIndex >= m_TexData->GetImageCount() || !m_TexData->HoldsItsImages())
        return nullptr;
    UnshareTextureData();
    return m_TexData->GetImageData(imageIndex);
}

bool Texture2D::CanReuploadDataToGfxDevice() const
{
    if (m_DataReleased)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return QueryPersistentManagerForDataAvailability();
}

// Gives up this texture's reference only; the pixels live on while another holder has one. Size,
// format and mip count members stay, since the device copy is still described by them.
void Texture2D::ReleaseTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

// ---- serialization

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    // The same calls serve reading and writing, so their order is the stored order. The locals
    // start as an empty header, which is what a texture without a block writes.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    UnshareTextureData();

    int32_t width = 0, height = 0, imageSize = 0, format = 0, mipCount = 1, imageCount = 0;
    if (m_TexData != nullptr)
    {
        width = m_TexData->GetWidth();
        height = m_TexData->GetHeight();
        imageSize = (int32_t)m_TexData->GetImageSize();
        format = m_TexData->GetFormat();
        mipCount = m_TexData->GetMipCount();
        imageCount = m_TexData->GetImageCount();
    }
    transfer.Transfer(width, "m_Width");
    transfer.Transfer(height, "m_Height");
    transfer.Transfer(imageSize, "m_CompleteImageSize");
    transfer.Transfer(format, "m_TextureFormat");
    // Version 1 stored only whether there were mips, so the count is worked out here. The format
    // has not been validated yet, hence the check before it is used for the size calculation.
    if (transfer.IsOldVersion(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        mipCount = mipMap && IsValidTextureFormat(format) ? FullChainOfAllowedSize(width, height, format) : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed");
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount");
    transfer.Transfer(m_TextureDimension, "m_TextureDimension");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    // The stored name differs from the member's name. Changing the string would change the stored
    // layout, not just a label.
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    // Writing never takes more than the block holds, so a block without pixels writes zero bytes.
    // With an image size of 92, one image and 96 bytes in the block, 92 are written. When reading,
    // the stored count replaces this value.
    unsigned byteCount = 0;
    if (transfer.IsWriting() && m_TexData != nullptr)
        byteCount = (unsigned)std::min(m_TexData->GetDataSize(), (size_t)imageSize * (size_t)std::max(imageCount, 0));
    transfer.TransferTypeless(&byteCount, "image data");

    // Nothing below runs for a transfer that does not read, so writing leaves the sizes and the
    // device copy as they are.
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessData(byteCount, m_TexData != nullptr ? m_TexData->GetData() : nullptr);
        transfer.TransferResourceImage(kResourceImageGPU, "m_StreamData", m_StreamData, nullptr, 0);
        return;
    }

    // A header that cannot describe its own pixels leaves the texture without data; the bytes are
    // skipped so that the rest of the object still reads.
    const char* problem = nullptr;
    // The order of the checks matters: byte counts are computed only once the format is valid and
    // the sides are in range. For 4 x 4 RGBA32 the image size must lie between 64 bytes (one
    // level) and 84 (64 + 16 + 4). A zero side skips both of these bounds.
    uint64_t chainBytes = 0;
    if (!IsValidTextureFormat(format))
        problem = format == 0 && byteCount == 0 ? "" : "its texture format is invalid";
    else if ((unsigned)width > (unsigned)kMaxTextureSide || (unsigned)height > (unsigned)kMaxTextureSide)
        problem = "its width / height is out of range";
    else if ((unsigned)imageCount > (unsigned)kMaxImageCount)
        problem = "its image count is out of range";
    else if (imageSize < 0 || (width > 0 && height > 0 && (uint64_t)imageSize < ImageBytes64(width, height, format)))
        problem = "its image size is smaller than one level";
    else if (width > 0 && height > 0 && (uint64_t)imageSize > (chainBytes = ChainBytes64(width, height, format)))
        problem = "its image size is larger than its whole mip chain";
    else if ((uint64_t)byteCount > (uint64_t)imageSize * (uint64_t)imageCount)
        problem = "its image data is larger than its images";
    else if ((uint64_t)imageSize * (uint64_t)imageCount > kMaxStoredPixelBytes)
        problem = "its images are larger than a texture may be";

    // The previous block and device copies go before the members take the new values. Assigning
    // m_TexData further down without this would lose the old block's reference.
    DestroyTexture();
    (void)chainBytes;
    if (problem != nullptr)
    {
        if (problem[0] != '\0')
            LogError(Format("Texture '%s' has no pixel data: %s.", GetName(), problem).c_str());
        m_DataWidth = m_DataHeight = 0;
        m_DataFormat = -1;
        m_GPUWidth = m_GPUHeight = 0;
        m_MipCount = 1;
        // The null target makes the transfer move past the bytes without storing them. The stream
        // information is read as well, to keep the position right, and then cleared so that
        // AwakeFromLoad does not try to stream into a texture without a block.
        transfer.TransferTypelessData(byteCount, nullptr);
        transfer.TransferResourceImage(kResourceImageGPU, "m_StreamData", m_StreamData, nullptr, 0);
        m_StreamData = StreamingInfo();
        return;
    }

    m_DataWidth = width;
    m_DataHeight = height;
    m_DataFormat = format;
    // The GPU size must be known before the mip count is clamped, because the clamp uses the chain
    // of this size and not of the stored one.
    m_GPUWidth = GetNextAllowedTextureSize(width, mipCount > 1, format);
    m_GPUHeight = GetNextAllowedTextureSize(height, mipCount > 1, format);
    // A stored count beyond the GPU size's chain is meaningless; it is kept within it.
    mipCount = std::clamp(mipCount, 1, std::max(CalculateMipMapCount3D(m_GPUWidth, m_GPUHeight, 1), 1));
    m_MipCount = mipCount;

    // A non-readable texture without inline bytes gets a block that knows its sizes but holds no
    // pixels. UploadStreamedData or the upload manager takes the sizes from it, so memory for the
    // pixels is not spent here.
    const bool allocate = byteCount != 0 || m_IsReadable || (transfer.GetFlags() & kAllocateTextureMemoryOption) != 0;
    m_TexData = OSTRA_NEW(SharedTextureData, kMemTexture)(GetTextureDataMemoryLabel(), width, height, format,
                                                          (size_t)imageSize, imageCount, mipCount, true, allocate);
    // A side of zero gives a texel size of 1 instead of a division by zero; 256 gives 1/256 =
    // 0.00390625.
    m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / (float)m_GPUWidth : 1.0f;
    m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / (float)m_GPUHeight : 1.0f;
    UpdatePOTStatus();

    transfer.TransferTypelessData(byteCount, allocate ? m_TexData->GetData() : nullptr);
    // The swap works in place, so it has to follow the transfer of the bytes. Only data from a
    // file of the other byte order needs it.
    if (transfer.IsByteSwapping() && allocate)
        ConvertTextureEndianessRead(format, m_TexData->GetData(), byteCount);
    transfer.TransferResourceImage(kResourceImageGPU, "m_StreamData", m_StreamData, nullptr, 0);
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

// ---- creation

bool Texture2D::InitTexture(int width, int height, TextureFormat format, EInitFlags flags, int imageCount, int mipCount,
                            int nativeTexture)
{
    // Every check that can fail comes before the first change, so after a false result the texture
    // still has its previous pixels and device copy.
    if ((unsigned)width > (unsigned)kMaxTextureSide || (unsigned)height > (unsigned)kMaxTextureSide)
    {
        LogError("Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogError("TextureFormat is invalid!");
        return false;
    }
    if (imageCount < 1)
        return false;
    const bool mips = (flags & kMipmapMask) != 0;
    // A mip count of -1 asks for the full chain of the allowed size if the mip flag is set, and
    // for one level if not. Other values are judged later by InitTextureInternal.
    if (mipCount == -1)
        mipCount = mips ? FullChainOfAllowedSize(width, height, format) : 1;
    // The flag decides the memory, not the count: with mips the block has room for the whole chain
    // even if fewer levels were asked for.
    const uint64_t imageSize = mips ? ChainBytes64(width, height, format) : ImageBytes64(width, height, format);
    const uint64_t total = imageSize * (uint64_t)imageCount;
    // Refuses, without a message, what does not fit 32 bits even with one texel added. 16384 x
    // 16384 RGBA32 without mips is 2^30 bytes and passes; at 16 bytes per texel it is 2^32 and
    // fails.
    if (total > 0xFFFFFFFFull || total + (uint64_t)GetBytesFromTextureFormat(format) > 0xFFFFFFFFull ||
        total > (uint64_t)SIZE_MAX / 2)
        return false;
    // The texture takes over an existing native texture under its own ID. The added flag makes
    // InitTextureInternal allocate no CPU block and DeleteGfxTexture unregister the native
    // texture.
    if (nativeTexture != 0 && IsGfxDevice())
    {
        GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
        flags = (EInitFlags)(flags | kNativeTextureMask);
    }
    InitTextureInternal(width, height, format, (size_t)imageSize, flags, imageCount, mipCount);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, size_t imageSize, EInitFlags flags,
                                    int imageCount, int mipCount)
{
    // With this flag only the CPU block is replaced and the device texture stays in use until the
    // next upload. Without it the device copies and the block kept aside go too.
    if (flags & kKeepGPUCopyMask)
        ReleaseTextureData();
    else
        DestroyTexture();
    m_TextureDimension = kTexDim2D;
    m_InitFlags = flags;
    m_DataWidth = width;
    m_DataHeight = height;
    m_DataFormat = format;
    const bool mips = (flags & kMipmapMask) != 0;
    m_GPUWidth = GetNextAllowedTextureSize(width, mips, format);
    m_GPUHeight = GetNextAllowedTextureSize(height, mips, format);
    const int maxCount = CalculateMipMapCount3D(m_GPUWidth, m_GPUHeight, 1);
    // A count outside the GPU size's chain falls back to one level instead of being clamped. For
    // 256 x 256 the chain has 9 levels, so 9 is kept and 10 becomes 1.
    m_MipCount = mipCount > 0 && mipCount <= maxCount ? mipCount : 1;
    if (!(flags & kNativeTextureMask))
        m_TexData = OSTRA_NEW(SharedTextureData, kMemTexture)(GetTextureDataMemoryLabel(), width, height, format, imageSize,
                                                              imageCount, m_MipCount, !(flags & kDontFillMemoryMask), true);
    m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / (float)m_GPUWidth : 1.0f;
    m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / (float)m_GPUHeight : 1.0f;
    UpdatePOTStatus();
}

bool Texture2D::ResizeWithFormat(int width, int height, TextureFormat format, EInitFlags flags)
{
    // Resizing creates a new block and does not carry the old pixels over. The device copy goes as
    // well unless the flags keep it, and nothing is uploaded until the caller applies the texture.
    if (!m_IsReadable)
    {
        LogError("Texture is not readable.");
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        LogError("Can't resize to a compressed texture format");
        return false;
    }
    return InitTexture(width, height, format, flags, 1, -1, 0);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // This has to precede the upload: UploadTexture tests the readable flag at its end to decide
    // whether the CPU block is dropped.
    if (makeNoLongerReadable)
        MakeNoLongerReadable();
    // Levels of a compressed texture cannot be rebuilt from its top level here, so its data is
    // uploaded as it stands even when new mips are asked for.
    if (updateMipmaps && !IsAnyCompressedTextureFormat(GetTextureFormat()))
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap() { UploadTexture(false); }

void Texture2D::RebuildMipMap()
{
    // Level 0 is the source and the levels below it are overwritten. A texture without a chain or
    // without pixels is left alone silently, as is a block whose bytes hold only part of the
    // chain, since writing the full chain would run past its end.
    if (!IsMipChainEnabled() || m_TexData == nullptr || !m_TexData->HoldsItsImages())
        return;
    if (IsAnyCompressedTextureFormat(m_TexData->GetFormat()))
    {
        LogError("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    UnshareTextureData();
    // The chain the bytes hold; a restricted device's longer GPU chain is filled on upload.
    if (m_TexData->GetDataMipCount() < CalculateMipMapCount3D(m_TexData->GetWidth(), m_TexData->GetHeight(), 1))
        return;
    // The images lie in one block, each with its own chain, so the levels are built for each image
    // separately.
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
        CreateMipMap(m_TexData->GetImageData(image), m_TexData->GetWidth(), m_TexData->GetHeight(), 1,
                     m_TexData->GetFormat());
}

// ---- upload

SharedTextureData* Texture2D::AllocateScaledOrPaddedData(TextureFormat format) const
{
    // Both copies get the same rule for their size, taken from the data size and not from
    // m_GPUWidth. The caller owns the returned block's single reference; null means the byte count
    // was too large to allocate.
    const bool mips = HasMipMap();
    const int width = GetNextAllowedTextureSize(m_DataWidth, mips, format);
    const int height = GetNextAllowedTextureSize(m_DataHeight, mips, format);
    const uint64_t size = mips ? ChainBytes64(width, height, format) : ImageBytes64(width, height, format);
    const int imageCount = m_TexData != nullptr ? m_TexData->GetImageCount() : 1;
    if (size * (uint64_t)imageCount > (uint64_t)SIZE_MAX / 2)
        return nullptr;
    const int mipCount = mips ? CalculateMipMapCount3D(width, height, 1) : 1;
    return OSTRA_NEW(SharedTextureData, kMemTexture)(kMemTexture, width, height, format, (size_t)size, imageCount, mipCount,
                                                     true, true);
}

bool Texture2D::ExtractMipLevel(SharedTextureData* destination, int imageIndex, int mipLevel, bool pad, bool scale) const
{
    return TextureOp::ExtractMipLevel(m_TexData, destination, imageIndex, mipLevel, pad, scale);
}

// Fills one level of the destination from the source. A compressed destination being padded gets
// whole blocks copied; in the other cases ExtractImage works on texels, filtering when scaling and
// copying when not. False means that nothing was written to the level.
bool TextureOp::ExtractMipLevel(const SharedTextureData* source, SharedTextureData* destination, int imageIndex,
                                int mipLevel, bool pad, bool scale)
{
    if (source == nullptr || destination == nullptr || source->GetWidth() == 0 || source->GetHeight() == 0 ||
        !source->HoldsItsImages() || imageIndex < 0 || imageIndex >= source->GetImageCount() ||
        imageIndex >= destination->GetImageCount())
        return false;
    const int width = std::max(destination->GetWidth() >> mipLevel, 1);
    const int height = std::max(destination->GetHeight() >> mipLevel, 1);
    if (pad && IsAnyCompressedTextureFormat(destination->GetFormat()))
    {
        if (mipLevel >= destination->GetDataMipCount())
            return false;
        // The chosen source level is limited to the last one the bytes hold. If level 3 would fit
        // best but only levels 0 to 2 are stored, level 2 is used, so the read stays inside the
        // block.
        const int sourceLevel = std::min(SourceMipLevelForBlit(source->GetWidth(), source->GetHeight(), width, height),
                                         source->GetDataMipCount() - 1);
        const int sw = std::max(source->GetWidth() >> sourceLevel, 1);
        const int sh = std::max(source->GetHeight() >> sourceLevel, 1);
        const uint8_t* from = source->GetImageData(imageIndex) +
                              CalculateMipMapOffset(source->GetWidth(), source->GetHeight(), source->GetFormat(), sourceLevel);
        uint8_t* target = destination->GetImageData(imageIndex) +
                          CalculateMipMapOffset(destination->GetWidth(), destination->GetHeight(), destination->GetFormat(), mipLevel);
        BlitCopyCompressedImage(source->GetFormat(), from, sw, sh, target, width, height, true);
        return true;
    }
    ImageReference target;
    if (!destination->GetImageReference(&target, imageIndex, mipLevel))
        return false;
    return ExtractImage(source, &target, scale ? ImageReference::kBlitBilinearScale : ImageReference::kBlitCopy, true,
                        imageIndex);
}

// Gives back the block for the main texture and the one for the second texture. On success the
// caller owns one reference to each and must release both, even when they are the same block; on
// failure both are null.
void Texture2D::CreateScaledAndPaddedData(SharedTextureData** main, SharedTextureData** unscaled)
{
    if (m_TextureDimension == kTexDimNone)
        m_TextureDimension = kTexDim2D;
    const TextureFormat format = m_TexData->GetFormat();
    const int multiple = std::max(GetTextureSizeAllowedMultiple(format), 1);
    const int width = m_TexData->GetWidth();
    const int height = m_TexData->GetHeight();
    // The data already has a size the device takes, so both results are the texture's own block.
    // Two results mean two references, on top of the one the texture keeps.
    if (width % multiple == 0 && height % multiple == 0 && ((IsPowerOfTwoInt(width) && IsPowerOfTwoInt(height)) || IsNPOTAllowed()))
    {
        m_TexData->AddRef();
        m_TexData->AddRef();
        *main = *unscaled = m_TexData;
        m_TexelSizeX = 1.0f / (float)width;
        m_TexelSizeY = 1.0f / (float)height;
        return;
    }
    // An always padded texture gets no scaled copy. For the others, scaling needs single texels,
    // so a compressed source gets an RGBA32 scaled copy, while the padded copy keeps the source
    // format.
    const bool alwaysPadded = m_UsageMode == kTexUsageAlwaysPadded;
    *main = nullptr;
    if (!alwaysPadded)
        *main = AllocateScaledOrPaddedData(IsAnyCompressedTextureFormat(format) ? kTexFormatRGBA32Bit : format);
    *unscaled = AllocateScaledOrPaddedData(format);
    // Either allocation can fail alone, so the one that succeeded is released here and the caller
    // has only null pointers to check.
    if ((!alwaysPadded && *main == nullptr) || *unscaled == nullptr)
    {
        if (*main != nullptr)
            (*main)->Release();
        if (*unscaled != nullptr)
            (*unscaled)->Release();
        *main = *unscaled = nullptr;
        return;
    }
    // Every level of the copies is written (a stored chain can be a level short of the copies'
    // chain): what the data lacks comes from its last level.
    const int levels = std::max(alwaysPadded ? 0 : (*main)->GetMipCount(), (*unscaled)->GetMipCount());
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
    {
        for (int level = 0; level < levels; ++level)
        {
            if (!alwaysPadded && level < (*main)->GetMipCount())
                ExtractMipLevel(*main, image, level, false, true);
            if (level < (*unscaled)->GetMipCount())
                ExtractMipLevel(*unscaled, image, level, true, false);
        }
    }
    // The padded copy becomes the main texture. The original block, with an extra reference, fills
    // the second place, so the caller can release both results without a special case.
    if (alwaysPadded)
    {
        *main = *unscaled;
        m_TexData->AddRef();
        *unscaled = m_TexData;
    }
}

// Brings the CPU block to the device, with force creating the device textures anew. It prepares
// the copies, uploads the main one and, if sizes differ, the unscaled one, and finally drops the
// CPU block of a non-readable texture. A failure leaves the block in place.
void Texture2D::UploadTexture(bool force)
{
    if (m_TexData == nullptr)
    {
        LogError("No texture data available to upload");
        return;
    }
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
        return;
    if (!m_TexData->HoldsItsImages())
    {
        // Sizes without pixels (a damaged or streamed block): nothing the device could read.
        LogError("No texture data available to upload");
        return;
    }
    // Without a device nothing is uploaded; the block stays for a later upload.
    if (!IsGfxDevice())
        return;
    // A texture made while there was no device has no IDs yet; they are created on its first real
    // upload and reused afterwards.
    if (!m_TexID.IsValid())
        m_TexID = GetRealGfxDevice().CreateTextureID();
    if (!m_UnscaledTexID.IsValid())
        m_UnscaledTexID = GetRealGfxDevice().CreateTextureID();
    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    CreateScaledAndPaddedData(&main, &unscaled);
    if (main == nullptr || unscaled == nullptr)
    {
        LogError(Format("Texture '%s' is too large to be scaled to a size the device accepts", GetName()).c_str());
        return;
    }
    // The shown image is now the padded copy, so GPU size and texel size must follow it. This
    // comes before the mip count, which is worked out from the GPU size.
    if (m_UsageMode == kTexUsageAlwaysPadded)
    {
        m_GPUWidth = main->GetWidth();
        m_GPUHeight = main->GetHeight();
        m_TexelSizeX = 1.0f / (float)m_GPUWidth;
        m_TexelSizeY = 1.0f / (float)m_GPUHeight;
    }
    // Never more levels than the block's bytes hold.
    const int mipCount = std::max(std::min(HasMipMap() ? CalculateMipMapCount3D(m_GPUWidth, m_GPUHeight, 1) : 1,
                                           main->GetDataMipCount()), 1);
    const uint32_t hint = (m_InitFlags & kUploadHintMask) ? kUploadTextureHint : 0;
    GfxDevice& device = GetGfxDevice();
    const TextureColorSpace colorSpace = GetActiveTextureColorSpace();

    UploadTextureDataParams params;
    params.texture = m_TexID;
    params.data = main->GetData();
    params.dataSize = main->GetImageSize();
    params.width = main->GetWidth();
    params.height = main->GetHeight();
    params.mipCount = mipCount;
    params.format = main->GetFormat();
    // The first upload, or a forced one, creates the device texture; later ones update it in
    // place. DeleteGfxTexture clears m_TextureUploaded so that the next upload creates again.
    params.uploadFlags = kUploadTextureDefault | (force || !m_TextureUploaded ? kUploadTextureCreate : 0) | hint |
                         (m_IsReadable ? kUploadTextureReadable : 0);
    params.usageMode = m_UsageMode;
    params.colorSpace = colorSpace;
    params.masterTextureLimit = GetMasterTextureLimit();
    params.device = &device;
    UploadTexture2DData(params);
    TextureIDMapInsert(std::make_pair(m_TexID, (Texture*)this));
    // Sampler settings follow the copy that was uploaded, not the source: a 100 x 60 image scaled
    // to 128 x 64 is applied as a power-of-two texture.
    m_TextureSettings.Apply(device, m_TexID, GetDimension(), main->GetMipCount() > 1, colorSpace, GetShadowSamplingMode(),
                            !IsPowerOfTwoInt(main->GetWidth()) || !IsPowerOfTwoInt(main->GetHeight()));
    m_TextureUploaded = true;
    // Gives this function's reference to the device, so main must not be used below. If main is
    // the texture's own block, m_TexData still holds its own reference to it.
    device.ReleaseSharedTextureData(main);

    // The main texture already has the data's size, or padding is the wanted result, so no second
    // texture is needed. A 100 x 60 image whose GPU size is 128 x 64 takes the other branch.
    if ((m_TexData->GetWidth() == m_GPUWidth && m_TexData->GetHeight() == m_GPUHeight) ||
        m_UsageMode == kTexUsageAlwaysPadded)
    {
        unscaled->Release();
    }
    else
    {
        // The old flag must be read before it is set in the next line; the other way round, the
        // second texture would not be created on its first upload.
        const bool create = force || !m_UnscaledTextureUploaded;
        m_UnscaledTextureUploaded = true;
        params.texture = m_UnscaledTexID;
        params.data = unscaled->GetData();
        params.dataSize = unscaled->GetImageSize();
        params.width = unscaled->GetWidth();
        params.height = unscaled->GetHeight();
        params.mipCount = std::max(std::min(mipCount, unscaled->GetDataMipCount()), 1);
        params.format = unscaled->GetFormat();
        params.uploadFlags = kUploadTextureDefault | (create ? kUploadTextureCreate : 0) | hint;
        UploadTexture2DData(params);
        TextureIDMapInsert(std::make_pair(m_UnscaledTexID, (Texture*)this));
        m_TextureSettings.Apply(device, m_UnscaledTexID, GetDimension(), unscaled->GetMipCount() > 1, colorSpace,
                                GetShadowSamplingMode(), !IsPowerOfTwoInt(unscaled->GetWidth()) || !IsPowerOfTwoInt(unscaled->GetHeight()));
        device.ReleaseSharedTextureData(unscaled);
    }
    device.SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
    {
        // Must run before the release, which clears m_TexData. A file that can give the pixels
        // again makes the spare reference unnecessary; otherwise m_ReuploadData keeps the block
        // alive for UploadToGfxDevice.
        SetReuploadData(QueryPersistentManagerForDataAvailability() ? nullptr : m_TexData);
        ReleaseTextureData();
    }
}

void Texture2D::SetReuploadData(SharedTextureData* data)
{
    // The new reference is taken before the old one is released, so passing the block that is
    // already kept cannot free it in between.
    if (data != nullptr)
        data->AddRef();
    if (m_ReuploadData != nullptr)
        m_ReuploadData->Release();
    m_ReuploadData = data;
}

void Texture2D::ApplySettings()
{
    // Clearing comes first and changes the stored settings, so both device textures below receive
    // the reduced set.
    m_TextureSettings.ClearUnsupportedSettingsForColorFormat(GetTextureFormat());
    const TextureColorSpace colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(), !m_IsPowerOfTwo);
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(),
                                !m_IsPowerOfTwo);
}

// ---- streamed data

void Texture2D::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // The result can be ignored: on false the fence stays unset and AwakeFromLoad reads the file
    // itself on the main thread.
    CreateFileTextureUploadInstruction();
}

// Describes the streamed pixels to the upload manager so that they need not be read on the main
// thread. All conditions are tested before the instruction is created, so once it exists it is
// filled in and submitted.
bool Texture2D::CreateFileTextureUploadInstruction()
{
    if (m_StreamData.path.empty())
        return false;
    // Anything the manager cannot take is streamed on the main thread when the texture awakes,
    // which also reports bad paths and short data.
    AsyncUploadManager* manager = GetAsyncUploadManagerPtr();
    if (manager == nullptr || m_TexData == nullptr || m_TexID.m_ID == 0 || !FileSystemIsMounted() ||
        !IsAcceptableStreamedDataPath(m_StreamData.path.c_str()))
        return false;
    const int width = m_TexData->GetWidth();
    const int height = m_TexData->GetHeight();
    const uint64_t size = (uint64_t)m_TexData->GetImageSize() * (uint64_t)m_TexData->GetImageCount();
    // The stored size must cover all images, or the read would run past the texture's part of the
    // file. The 32-bit limit matters because the instruction holds the size of a face in 32 bits.
    if (width == 0 || height == 0 || size == 0 || size > 0xffffffffu || m_StreamData.size < size)
        return false;
    // A cube map needs six square faces. Of the other kinds only 2D textures are taken, and one
    // that must be scaled or padded also needs a valid ID for its second texture.
    if (GetDimension() == kTexDimCUBE ? (m_TexData->GetImageCount() != 6 || width != height)
                                      : (GetDimension() != kTexDim2D ||
                                         (NeedsScaledOrPaddedUpload() && !m_UnscaledTexID.IsValid())))
        return false;

    FileTextureUploadInstruction* instruction = manager->CreateInstruction();
    instruction->scaledCopy.format = instruction->paddedCopy.format = m_TexData->GetFormat();
    instruction->format = m_TexData->GetFormat();
    instruction->path = GetFileSystem().ToAbsolute(m_StreamData.path.c_str());
    instruction->name = GetName();
    instruction->readOffset = m_StreamData.offset;
    instruction->width = width;
    instruction->height = height;
    instruction->SetField(FileTextureUploadInstruction::kMipCountShift, 8,
                          (uint32_t)std::max(std::min(m_MipCount, m_TexData->GetDataMipCount()), 1));
    // Reads m_TextureUploaded before it is set to true further down; the other order would leave
    // out the create flag on a first upload. The hint is passed on for class ID 28 only.
    instruction->uploadFlags = (m_TextureUploaded ? kUploadTextureDefault : kUploadTextureDefault | kUploadTextureCreate) |
                               ((m_InitFlags & kUploadHintMask) && GetClassID() == 28 ? kUploadTextureHint : 0);
    instruction->SetField(FileTextureUploadInstruction::kUsageModeShift, 4, (uint32_t)m_UsageMode);
    instruction->SetField(FileTextureUploadInstruction::kColorSpaceShift, 2, (uint32_t)GetActiveTextureColorSpace());
    instruction->SetField(FileTextureUploadInstruction::kDimensionShift, 4, (uint32_t)GetDimension());
    instruction->SetBit(FileTextureUploadInstruction::kMipMappedBit, HasMipMap());
    instruction->textureObject = this;
    // Has to follow the mip count field above, because it replaces that count when the texture is
    // scaled or padded.
    UpdateFileTextureUploadInstruction(instruction);
    instruction->SetField(FileTextureUploadInstruction::kFilterModeShift, 3, (uint32_t)m_TextureSettings.m_FilterMode);
    instruction->SetField(FileTextureUploadInstruction::kAnisoShift, 6, (uint32_t)m_TextureSettings.m_Aniso);
    instruction->mipBias = m_TextureSettings.m_MipBias;
    instruction->texture = m_TexID;
    m_TextureUploaded = true;
    m_AsyncFence = manager->UploadStreamingTexture(instruction);
    return true;
}

// The block must exist. This is the same test as in CreateScaledAndPaddedData, and the two must
// agree, or a texture would be treated differently when streamed. With an allowed multiple of 4, a
// width of 30 leaves 2 over and needs the copies.
bool Texture2D::NeedsScaledOrPaddedUpload() const
{
    const TextureFormat format = m_TexData->GetFormat();
    const int multiple = std::max(GetTextureSizeAllowedMultiple(format), 1);
    const int width = m_TexData->GetWidth();
    const int height = m_TexData->GetHeight();
    return !(width % multiple == 0 && height % multiple == 0 &&
             ((IsPowerOfTwoInt(width) && IsPowerOfTwoInt(height)) || IsNPOTAllowed()));
}

void Texture2D::UpdateFileTextureUploadInstruction(FileTextureUploadInstruction* instruction)
{
    instruction->faceSize = (uint32_t)m_TexData->GetImageSize();
    instruction->faceCount = m_TexData->GetImageCount();
    instruction->width = m_TexData->GetWidth();
    instruction->height = m_TexData->GetHeight();
    instruction->SetField(FileTextureUploadInstruction::kWrapModeShift, 2, (uint32_t)m_TextureSettings.m_WrapMode);
    // The file's bytes can go to the device unchanged, so the GPU size is simply the data size and
    // the two extra copies are not described.
    if (!NeedsScaledOrPaddedUpload())
    {
        m_GPUWidth = m_DataWidth;
        m_GPUHeight = m_DataHeight;
        m_TexelSizeX = 1.0f / (float)m_TexData->GetWidth();
        m_TexelSizeY = 1.0f / (float)m_TexData->GetHeight();
        return;
    }
    // The upload manager's job writes both copies at the next allowed size.
    const TextureFormat format = m_TexData->GetFormat();
    const bool mips = HasMipMap();
    TextureData& scaled = instruction->scaledCopy;
    TextureData& padded = instruction->paddedCopy;
    // Same choice of formats as for an upload from memory: scaling works on texels, so a
    // compressed texture gets an RGBA32 scaled copy beside a padded one in its own format.
    scaled.format = IsAnyCompressedTextureFormat(format) ? kTexFormatRGBA32Bit : format;
    padded.format = format;
    scaled.SetSize(scaled.format, mips, m_TexData->GetWidth(), m_TexData->GetHeight());
    padded.SetSize(padded.format, mips, m_TexData->GetWidth(), m_TexData->GetHeight());
    scaled.imageCount = padded.imageCount = m_TexData->GetImageCount();
    const bool paddedOnly = m_UsageMode == kTexUsageAlwaysPadded;
    if (paddedOnly)
    {
        // What is uploaded is the padded copy, so the GPU size is its size.
        m_GPUWidth = padded.width;
        m_GPUHeight = padded.height;
        m_TexelSizeX = 1.0f / (float)m_GPUWidth;
        m_TexelSizeY = 1.0f / (float)m_GPUHeight;
    }
    // Counted from the GPU size, which for an always padded texture was set just above. Both
    // copies and the instruction must carry the same count.
    const int mipCount = mips ? CalculateMipMapCount3D(m_GPUWidth, m_GPUHeight, 1) : 1;
    scaled.mipCount = padded.mipCount = mipCount;
    instruction->SetField(FileTextureUploadInstruction::kMipCountShift, 8, (uint32_t)mipCount);
    // Decides as UploadTexture does whether a second texture exists. The flag is set before the
    // upload has happened, and AwakeFromLoad relies on it to enter the second ID in the map.
    if ((m_DataWidth != m_GPUWidth || m_DataHeight != m_GPUHeight) && !paddedOnly)
    {
        m_UnscaledTextureUploaded = true;
        instruction->secondTexture = m_UnscaledTexID;
        instruction->SetBit(FileTextureUploadInstruction::kSecondTextureBit, true);
    }
    instruction->SetBit(FileTextureUploadInstruction::kScaledPaddedBit, true);
}

// Reads all images on the calling thread and uploads them, for streamed textures the upload
// manager did not take. True means the bytes were read; UploadTexture reports its own errors.
bool Texture2D::UploadStreamedData()
{
    const char* path = m_StreamData.path.c_str();
    if (!IsAcceptableStreamedDataPath(path))
    {
        LogError(Format("Texture '%s' refuses to stream its pixels from '%s': only paths inside the data folder or a "
                        "loaded archive are read",
                        GetName(), path)
                     .c_str());
        ReleaseTextureData();
        return false;
    }
    if (m_TexData == nullptr || m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
        return false;
    const size_t size = m_TexData->GetImageSize() * (size_t)m_TexData->GetImageCount();
    // The existing block may know only its sizes, so the bytes go into a new one of the same
    // shape. Filling it is skipped because the read must overwrite every byte or the block is
    // dropped.
    SharedTextureData* block = OSTRA_NEW(SharedTextureData, kMemTexture)(
        m_TexData->GetLabel(), m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
        m_TexData->GetImageSize(), m_TexData->GetImageCount(), m_TexData->GetMipCount(), false, true);
    bool ok = m_StreamData.size >= size && FileSystemIsMounted();
    if (ok)
    {
        const std::string absolute = GetFileSystem().ToAbsolute(path);
        FileAccessor file;
        uint64_t read = 0;
        // A short read counts as a failure, since the rest of the unfilled block would otherwise
        // be uploaded as pixels.
        ok = file.Open(absolute.c_str(), kFilePermissionRead) && file.Read(m_StreamData.offset, size, block->GetData(), &read) &&
             read == size;
        file.Close();
    }
    if (!ok)
    {
        LogError(Format("async texture load: failed to load %s from %s", GetName(), path).c_str());
        block->Release();
        ReleaseTextureData();
        return false;
    }
    // The old reference is given up before the pointer is replaced. UploadTexture then works on
    // the new block as on any other.
    ReleaseTextureData();
    m_TexData = block;
    UploadTexture(false);
    // A streamed texture keeps no CPU copy.
    ReleaseTextureData();
    return true;
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode & 0x20)
        return;
    // Three ways to the device: inline pixels are uploaded at once, a texture the upload manager
    // took is only completed, and other streamed textures are read here.
    if (m_StreamData.path.empty())
    {
        if (m_TexData != nullptr)
            UploadTexture(false);
        return;
    }
    if (LoadingServices::HasFence(m_AsyncFence))
    {
        // The ID map is for the main thread only, so textures queued during the threaded load are
        // entered here and not when their instruction was made.
        TextureIDMapInsert(std::make_pair(m_TexID, (Texture*)this));
        if (m_UnscaledTextureUploaded)
            TextureIDMapInsert(std::make_pair(m_UnscaledTexID, (Texture*)this));
        AsyncUploadManager* manager = GetAsyncUploadManagerPtr();
        // If the queued upload is not finished, the device is told to synchronize with its fence
        // before the load goes on.
        if (manager != nullptr && !manager->HasCompleted(m_AsyncFence))
            GetGfxDevice().SyncAsyncResourceUpload(m_TexID, m_AsyncFence, manager->GetDefaultBufferSizeMB());
        // A streamed texture keeps no CPU copy.
        ReleaseTextureData();
        return;
    }
    UploadStreamedData();
}

// ---- device copies and clean-up

void Texture2D::UploadToGfxDevice()
{
    // Pixels that no file can give again, kept aside by the last upload (released ones too, which
    // are not unloaded first): the upload drops them and keeps them aside again.
    if (m_TexData == nullptr && !m_IsReadable && m_ReuploadData != nullptr)
    {
        DeleteGfxTexture();
        // The block now has a reference from m_ReuploadData and one from m_TexData. The upload
        // drops the second and keeps the block aside again, so this can be repeated after each
        // device loss.
        m_TexData = m_ReuploadData;
        m_TexData->AddRef();
        UploadTexture(true);
        return;
    }
    if (m_DataReleased)
    {
        // Released by Apply(..., true), which keeps nothing aside for a stored texture: after a lost
        // context its file gives the pixels again. The re-read brings the file's readable flag back,
        // so the texture is put back as the script left it and drops the pixels once they are up.
        if (m_TexData == nullptr && QueryPersistentManagerForDataAvailability())
        {
            DeleteGfxTexture();
            ReloadFromStorageIfNeeded(nullptr, false);
            MakeNoLongerReadable();
            SetReuploadData(nullptr);
            ReleaseTextureData();
        }
        return;
    }
    // A non-readable texture without a block is read again from its file. False means that this
    // was not done, so the upload uses the CPU block, with force because the device textures must
    // be created anew.
    if (!ReloadFromStorageIfNeeded(m_TexData, m_IsReadable))
        UploadTexture(true);
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // A released texture may have nothing left to upload from, so its device copy survives an
    // ordinary unload and goes only when everything is forced out.
    if (m_DataReleased && !forceUnloadAll)
        return;
    DeleteGfxTexture();
}

void Texture2D::DeleteGfxTexture()
{
    // With no device there is nothing to delete, but the flags must still fall, so that a later
    // upload creates the textures instead of updating missing ones.
    if (!IsGfxDevice())
    {
        m_TextureUploaded = m_UnscaledTextureUploaded = false;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if ((m_InitFlags & kNativeTextureMask) && m_TexID.IsValid())
        device.UnregisterNativeTexture(m_TexID);
    if (m_TextureUploaded)
    {
        device.DeleteTexture(m_TexID);
        m_TextureUploaded = false;
    }
    if (m_UnscaledTextureUploaded)
    {
        // The ID must be asked for while the flag is still set; once it is cleared,
        // GetUnscaledTextureID returns the main texture's ID.
        device.DeleteTexture(GetUnscaledTextureID());
        m_UnscaledTextureUploaded = false;
    }
}

// Drops the block kept aside, the CPU block and the device textures. IDs, sizes and settings stay,
// so the same object can be filled and uploaded again.
void Texture2D::DestroyTexture()
{
    SetReuploadData(nullptr);
    ReleaseTextureData();
    DeleteGfxTexture();
}

void Texture2D::ThreadedCleanup() { DestroyTexture(); }

void Texture2D::MainThreadCleanup()
{
    // The device textures go while their IDs are still valid. The map entry and the ID itself
    // follow, and the member is cleared last because both steps need its value.
    DeleteGfxTexture();
    TextureIDMapRemove(m_UnscaledTexID);
    if (m_UnscaledTexID.IsValid() && IsGfxDevice())
        GetRealGfxDevice().FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = TextureID();
    Super::MainThreadCleanup();
}

void Texture2D::Compress(bool)
{
    if (m_IsReadable)
        return;
    LogError(Format("Texture '%s' is not readable, Compress will not work. You can make the texture readable in the "
                    "Texture Import Settings.",
                    GetName())
                 .c_str());
}

// Copies exactly one image's bytes, including its mips if it has them. Too little data is refused
// and any surplus ignored: a 4 x 4 RGBA32 texture without mips takes 64 bytes, even if 80 are
// given. The device sees the change only after an upload.
bool Texture2D::LoadRawTextureData(const void* data, size_t size)
{
    // Without a block there is nothing to load into.
    if (m_TexData == nullptr || size < m_TexData->GetImageSize() || data == nullptr)
        return false;
    UnshareTextureData();
    // A block can know its sizes without holding pixels, as after reading a streamed texture;
    // copying into it would write past its memory.
    if (m_TexData->GetDataSize() < m_TexData->GetImageSize())
        return false;
    memcpy(m_TexData->GetData(), data, m_TexData->GetImageSize());
    return true;
}

void RegisterClass_Texture2D()
{
    RegisterInitializeClassCallback(Texture2D::GetClassIDStatic(), &Texture2D::RegisterClass,
                                    &Texture2D::InitializeClass, nullptr, &Texture2D::CleanupClass);
}
