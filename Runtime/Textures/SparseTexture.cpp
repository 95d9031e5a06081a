/*
 * Creates a tiled texture on the device and passes single tiles to it. InitTexture validates the
 * request, replaces any earlier device texture and records the tile size the device reports; the
 * upload methods rely on that size for their index and byte checks. m_IsCreated links the parts:
 * uploads are refused while it is false, and DeleteGfxTexture acts only while it is true. Since no
 * pixels are kept here, a deleted texture needs InitTexture again and then its tiles from the
 * game.
 */
#include "Runtime/Textures/SparseTexture.h"

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/TextureKindsCommon.h"

using namespace texkinds;

// Tile sides start at 1, not 0, because TileUploadErrorCheck divides by them.
SparseTexture::SparseTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Width(0), m_Height(0), m_TileWidth(1), m_TileHeight(1), m_Format(kTexFormatARGB32Bit),
      m_IsCreated(false)
{
}

SparseTexture::~SparseTexture()
{
    // Cleanup may run more than once on the same object; after the first pass m_IsCreated is false
    // and DeleteGfxTexture returns at once.
    ThreadedCleanup();
}

void SparseTexture::ThreadedCleanup()
{
    DeleteGfxTexture();
}

void SparseTexture::MainThreadCleanup()
{
    // Must come before the base cleanup, which frees m_TexID and resets it; the device texture
    // could no longer be named afterwards.
    DeleteGfxTexture();
    Super::MainThreadCleanup();
}

void SparseTexture::LogObjectError(const char* message) const
{
    // The instance ID ties the message to this object.
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

// Every check comes before the first change, so a refused call leaves an existing texture and its
// tiles as they were. linear selects the stored color space, which reaches the device only through
// GetActiveTextureColorSpace.
bool SparseTexture::InitTexture(int width, int height, TextureFormat format, int mipCount, bool linear)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!IsValidTextureFormat(format))
    {
        DebugStringToFile("Invalid texture format for SparseTexture", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (caps.sparseTextureSupport == 0)
    {
        DebugStringToFile("Sparse textures are not supported", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
    {
        DebugStringToFile("SparseTexture has out of range width / height", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // The range test must come first, as format indexes the caps table.
    if (format >= kCapsTextureFormatCount || !caps.supportsTextureFormat[format])
    {
        DebugStringToFile("SparseTexture format is not supported on this platform", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // A 1024x512 texture has a full chain of 11 levels: -1 gives 11, 20 is cut to 11 and 0 is
    // raised to 1.
    const int fullChain = CalculateMipMapCount3D(width, height, 1);
    if (mipCount == -1)
        mipCount = fullChain > 1 ? fullChain : 1;
    else
        mipCount = mipCount < 1 ? 1 : (mipCount > fullChain ? fullChain : mipCount);

    // The old storage goes first, while m_IsCreated still describes it. The color space must be
    // set before the creation call below, which reads it through GetActiveTextureColorSpace.
    DeleteGfxTexture();
    m_Width = width;
    m_Height = height;
    m_MipCount = mipCount;
    m_ColorSpace = linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB;
    m_IsCreated = true;
    m_Format = format;
    const GfxDevice::SparseTextureInfo info =
        GetGfxDevice().CreateSparseTexture(m_TexID, width, height, format, mipCount, GetActiveTextureColorSpace());
    // A second InitTexture finds its entry already there, and the insert changes nothing; the
    // entry goes away in the base's MainThreadCleanup.
    TextureIDMapInsert(std::make_pair(m_TexID, (Texture*)this));
    ApplySettings();
    // A tile of no texels would make every tile index invalid and divide by zero below.
    m_TileWidth = info.tileWidth > 0 ? info.tileWidth : 1;
    m_TileHeight = info.tileHeight > 0 ? info.tileHeight : 1;
    return true;
}

void SparseTexture::GetUploadTileSize(int mipLevel, int& width, int& height) const
{
    const int levelWidth = MipSide(m_Width, mipLevel);
    const int levelHeight = MipSide(m_Height, mipLevel);
    // A level smaller than a tile is uploaded at its own size: with 128-texel tiles, a level 64
    // texels wide takes 64. Callers size their data by this result, not by GetTileWidth and
    // GetTileHeight.
    width = m_TileWidth < levelWidth ? m_TileWidth : levelWidth;
    height = m_TileHeight < levelHeight ? m_TileHeight : levelHeight;
}

bool SparseTexture::TileUploadErrorCheck(int tileX, int tileY, int mipLevel) const
{
    // Returns without a message, unlike the checks below.
    if (GetGraphicsCaps().sparseTextureSupport == 0)
        return false;
    if (!m_IsCreated)
    {
        LogObjectError("Uploading sparse texture tile before the texture is initialized!");
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        LogObjectError("Invalid mip level for sparse texture tile upload");
        return false;
    }
    // Rounds up so that a partly covered edge tile counts: 300 texels in tiles of 128 give (300 +
    // 127) / 128 = 3, with valid indices 0 to 2.
    const int tilesX = (m_Width + m_TileWidth - 1) / m_TileWidth;
    const int tilesY = (m_Height + m_TileHeight - 1) / m_TileHeight;
    if (tileX < 0 || tileX >= tilesX)
    {
        LogObjectError("Invalid tile X index for sparse texture tile upload");
        return false;
    }
    if (tileY < 0 || tileY >= tilesY)
    {
        LogObjectError("Invalid tile Y index for sparse texture tile upload");
        return false;
    }
    return true;
}

void SparseTexture::UploadTile(int tileX, int tileY, int mipLevel, const uint8_t* data, unsigned size)
{
    if (!TileUploadErrorCheck(tileX, tileY, mipLevel))
        return;
    int tileWidth, tileHeight;
    GetUploadTileSize(mipLevel, tileWidth, tileHeight);
    const size_t byteSize = CalculateImageSize(tileWidth, tileHeight, m_Format);
    // Going on would let the device read past the caller's bytes.
    if (data && size < byteSize)
    {
        LogObjectError("Not enough data passed for sparse texture tile upload");
        return;
    }
    // The last argument is the bytes per row: a 128x128 tile at 4 bytes per texel has 65536 / 128
    // = 512. Null data reaches this call too, since the size check above skips it.
    GetGfxDevice().UploadSparseTextureTile(m_TexID, tileX, tileY, mipLevel, data, (int)size, (int)(byteSize / tileHeight));
}

void SparseTexture::UploadTileColor32(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, unsigned count)
{
    // Checked here as well as in UploadTile, because the tile size and the conversion below
    // already depend on a valid level and a created texture.
    if (!TileUploadErrorCheck(tileX, tileY, mipLevel))
        return;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        LogObjectError("Can't upload color data into a compressed sparse texture");
        return;
    }
    if (!colors)
    {
        UploadTile(tileX, tileY, mipLevel, nullptr, 0);
        return;
    }
    int tileWidth, tileHeight;
    GetUploadTileSize(mipLevel, tileWidth, tileHeight);
    // count is in pixels, not bytes; the 64-bit product cannot overflow.
    if ((uint64_t)count < (uint64_t)tileWidth * (uint64_t)tileHeight)
    {
        LogObjectError("Not enough data passed for sparse texture tile upload");
        return;
    }
    // The colors already have the texture's layout, so they go up without a temporary copy.
    if (m_Format == kTexFormatRGBA32Bit)
    {
        UploadTile(tileX, tileY, mipLevel, (const uint8_t*)colors, count * 4);
        return;
    }
    const int rowBytes = GetRowBytesFromWidthAndFormat(tileWidth, m_Format);
    const size_t bytes = (size_t)rowBytes * tileHeight;
    uint8_t* converted = (uint8_t*)OSTRA_MALLOC(kMemTempAlloc, bytes);
    ImageReference source(tileWidth, tileHeight, tileWidth * 4, kTexFormatRGBA32Bit, const_cast<ColorRGBA32*>(colors));
    ImageReference destination(tileWidth, tileHeight, rowBytes, m_Format, converted);
    destination.BlitImage(source);
    UploadTile(tileX, tileY, mipLevel, converted, (unsigned)bytes);
    // The buffer is gone once this method returns, so the device call must have finished with the
    // bytes by then.
    OSTRA_FREE(kMemTempAlloc, converted);
}

void SparseTexture::DeleteGfxTexture()
{
    if (!m_IsCreated)
        return;
    if (IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    // Cleared even without a device, so later tile uploads are refused. The sizes and m_TexID
    // stay, and InitTexture can create storage under the same identifier.
    m_IsCreated = false;
}

// Tile sizes and m_IsCreated are not transferred: they describe device storage, so a texture read
// from a file refuses tiles until InitTexture has run.
template<class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    // Through the base's redirect: its transfer template is instantiated in its own file.
    Super::VirtualRedirectTransfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)

void RegisterClass_SparseTexture()
{
    RegisterInitializeClassCallback(SparseTexture::GetClassIDStatic(), &SparseTexture::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
