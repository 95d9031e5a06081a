#pragma once
// The ordinary 2D texture (and the base of cube maps): pixels in a copy-on-write SharedTextureData,
// uploaded to a main GPU copy at an allowed size (scaled when the device cannot take the data's
// size) and, when scaled, a second unscaled copy that keeps the data padded. Pixel data may also
// stream from a resource file named by "m_StreamData".
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Persistence/Loading/LoadingServices.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"

class GfxDevice;
struct FileTextureUploadInstruction;

// What UploadTexture2DData hands to the device.
struct UploadTextureDataParams
{
    TextureID texture;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    int width = 0;
    int height = 0;
    int mipCount = 1;
    TextureFormat format = 0;
    uint32_t uploadFlags = 0;
    TextureUsageMode usageMode = 0;
    TextureColorSpace colorSpace = 0;
    int masterTextureLimit = 0;
    GfxDevice* device = nullptr;
};

// Uploads a 2D mip chain, skipping the top levels the master texture limit asks for (never below
// an 8-texel top) and those above the device's maximum size; a chain that never fits uploads a
// single placeholder texel. Always true.
bool UploadTexture2DData(const UploadTextureDataParams& params);

// Upload flags passed to the device.
enum
{
    kUploadTextureDefault = 1,
    kUploadTextureCreate = 2,
    kUploadTextureHint = 4,
    kUploadTextureReadable = 16
};

// Refuses a stored resource path that could name a file outside the data folder or the archives:
// absolute paths, home-relative paths and any ".." segment. Relative and "archive:/" paths pass.
bool IsAcceptableStreamedDataPath(const char* path);

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture, 28, false, false)

public:
    enum EInitFlags
    {
        kNoneInitFlags = 0,
        kMipmapMask = 1 << 0,
        kUploadHintMask = 1 << 1,
        kDontFillMemoryMask = 1 << 2,
        kKeepGPUCopyMask = 1 << 3,
        kNativeTextureMask = 1 << 4
    };

    Texture2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture2D() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    // Object slots.
    void MainThreadCleanup() override;
    void ThreadedCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    int GetRuntimeMemorySize() const override { return (int)sizeof(Texture2D); }

    // Texture slots.
    void ApplySettings() override;
    TextureID GetUnscaledTextureID() const override;
    int GetGPUWidth() const override { return m_GPUWidth; }
    int GetGPUHeight() const override { return m_GPUHeight; }
    bool IsUnscaledTextureUploaded() const override { return m_UnscaledTextureUploaded; }
    bool IsNPOTAllowed() const override;
    bool CanReuploadDataToGfxDevice() const override;
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    TextureDimension GetDimension() const override { return m_TextureDimension; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool useMipMap,
                          int imageIndex) const override;

    // Texture2D slots.
    virtual void UploadTexture(bool force);
    virtual void UpdateFileTextureUploadInstruction(FileTextureUploadInstruction* instruction);
    virtual AsyncFence GetAsyncFence() const { return m_AsyncFence; }
    virtual TextureFormat GetDataFormat() const { return m_DataFormat; }
    virtual bool InitTexture(int width, int height, TextureFormat format, EInitFlags flags = kMipmapMask,
                             int imageCount = 1, int mipCount = -1, int nativeTexture = 0);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // Data model.
    TextureFormat GetTextureFormat() const;
    bool IsMipChainEnabled() const;
    int CountDataMipmaps() const;
    void UpdatePOTStatus();
    bool IsPowerOfTwo() const { return m_IsPowerOfTwo; }
    bool IsTextureUploaded() const { return m_TextureUploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // Whether the pixels may be read back at all (a download that fails its permission check
    // clears it).
    bool IsReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsDataReleased() const { return m_DataReleased; }
    void SetDataReleased(bool released) { m_DataReleased = released; }
    // The next upload drops the CPU copy for good (no reload, no unload but a forced one).
    void MakeNoLongerReadable()
    {
        m_IsReadable = false;
        m_DataReleased = true;
    }
    EInitFlags GetInitFlags() const { return m_InitFlags; }
    int GetImageCount() const;
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    StreamingInfo& GetStreamData() { return m_StreamData; }
    MemLabelIdentifier GetTextureDataMemoryLabel() const;

    // Shared data (copy on write).
    const SharedTextureData* GetSharedTextureData() const { return m_TexData; }
    SharedTextureData* AcquireSharedTextureData() const;
    void UnshareTextureData();
    bool GetImageReferenceInternal(ImageReference* out, int imageIndex, int mipLevel) const;
    bool GetWriteImageReference(ImageReference* out, int imageIndex, int mipLevel);
    uint8_t* GetWritableImageData(int imageIndex);
    size_t GetImageSize() const;

    // Creation and upload.
    bool ResizeWithFormat(int width, int height, TextureFormat format, EInitFlags flags);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void CreateScaledAndPaddedData(SharedTextureData** main, SharedTextureData** unscaled);
    SharedTextureData* AllocateScaledOrPaddedData(TextureFormat format) const;
    bool ExtractMipLevel(SharedTextureData* destination, int imageIndex, int mipLevel, bool pad, bool scale) const;
    bool CreateFileTextureUploadInstruction();
    // Whether the device needs a scaled or padded copy of the data (size or block multiple).
    bool NeedsScaledOrPaddedUpload() const;
    void DeleteGfxTexture();
    void DestroyTexture();
    void Compress(bool highQuality);
    bool LoadRawTextureData(const void* data, size_t size);

    // Pixel access (level 0 of an image unless a mip level is given).
    bool CheckHasPixelData() const;
    ColorRGBAf GetPixel(int imageIndex, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int imageIndex, float u, float v) const;
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out, int imageIndex = 0) const;
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBA32* out, int imageIndex = 0) const;
    bool GetPixels32(int mipLevel, ColorRGBA32* out, int outCount) const;
    void SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int width, int height, int pixelCount, const ColorRGBAf* colors, int mipLevel,
                   int imageIndex = 0);
    void SetPixels32(int mipLevel, const ColorRGBA32* colors, int count);
    void SetPixels32(int x, int y, int width, int height, int mipLevel, const ColorRGBA32* colors);
    // Copies a rectangle of the active render target into level 0 (the caller applies).
    void ReadPixels(int imageIndex, int x, int y, int width, int height, int destX, int destY, bool flipped,
                    bool computeMipMap);
    bool IsSupportedReadPixelsFormat(TextureFormat format) const;
    bool EncodeToPNG(dynamic_array<unsigned char>& out);
    bool EncodeToJPG(dynamic_array<unsigned char>& out, int quality);
    bool ExtractImageInternal(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMap,
                              int imageIndex) const;
    bool ExtractCompressedImageInternal(unsigned char* destination, int width, int height, int imageIndex) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    void InitTextureInternal(int width, int height, TextureFormat format, size_t imageSize, EInitFlags flags,
                             int imageCount, int mipCount);
    void ReleaseTextureData();
    // Not readable: the pixels go once they are up. A texture whose file cannot give them again keeps
    // them aside, out of the scripts' reach, for the upload after a lost device context.
    void SetReuploadData(SharedTextureData* data);
    void LogError(const char* message) const;
    // Reads the pixels "m_StreamData" names and uploads them; the texture keeps no CPU copy.
    bool UploadStreamedData();

    TextureDimension m_TextureDimension;
    int m_DataWidth;
    int m_DataHeight;
    TextureFormat m_DataFormat;
    int m_GPUWidth;
    int m_GPUHeight;
    EInitFlags m_InitFlags;
    bool m_IsPowerOfTwo;
    bool m_TextureUploaded;
    bool m_UnscaledTextureUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_DataReleased;
    SharedTextureData* m_ReuploadData = nullptr;
    TextureID m_UnscaledTexID;
    StreamingInfo m_StreamData;
    AsyncFence m_AsyncFence;
};

namespace TextureOp
{
// Blits a level of an image of the block (the level nearest the destination size when useMipMap
// is set) into the destination; compressed data is decompressed first.
bool ExtractImage(const SharedTextureData* data, ImageReference* destination, ImageReference::BlitMode mode,
                  bool useMipMap, int imageIndex);
bool ExtractCompressedImage(const SharedTextureData* data, unsigned char* destination, int width, int height,
                            int imageIndex);
// Writes one level of a scaled (bilinear) or padded (copied, border replicated; compressed data
// block-wise) copy of the source's image; the source level is the one nearest the level's size.
bool ExtractMipLevel(const SharedTextureData* source, SharedTextureData* destination, int imageIndex, int mipLevel,
                     bool pad, bool scale);
} // namespace TextureOp

// Format rule messages of the pixel operations.
extern const char kUnsupportedSetPixelOpFormatMessage[];
extern const char kUnsupportedGetPixelOpFormatMessage[];

void RegisterClass_Texture2D();
