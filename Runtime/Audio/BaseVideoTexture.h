#pragma once
// The base of textures whose pixels a video decoder writes: a CPU image of 32-bit pixels (one spare
// row before it) uploaded to the device, a play state, YUV converters for subclasses, and the list
// of live video textures the audio module drives together. The system has no decoder of its own.
#include <stdint.h>

#include <vector>

#include "Runtime/Textures/Texture.h"

struct YuvFrame
{
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    int width;
    int height;
    int yStride;
    int uvStride;
    int offsetX;
    int offsetY;
    int uvStep;
};

class BaseVideoTexture : public Texture
{
    DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture, 237, true, false)

public:
    BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void ThreadedCleanup() override;
    int GetRuntimeMemorySize() const override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool useMipMap, int imageIndex) const override;

    // Sizes the image (pixels 255: opaque black in the buffer format) and makes the device texture;
    // sizes whose pixels or bytes overflow 32 bits are logged and allocate nothing.
    virtual void InitVideoMemory(int width, int height);
    virtual void ReleaseVideoMemory();
    virtual uint32_t* GetImageBuffer() const { return m_ImageBuffer; }
    virtual void UploadTextureData();
    // The subclass decodes its next frame.
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual TextureFormat GetBufferTextureFormat() const { return kTexFormatARGB32Bit; }

    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }

    // Over every live video texture, in order.
    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void StopVideoTextures();
    static void SuspendVideoTextures();
    static void ResumeVideoTextures();
    static const std::vector<BaseVideoTexture*>& GetVideoTextures();

    // Nothing of its own is stored.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::VirtualRedirectTransfer(transfer);
    }

protected:
    void UploadGfxTextureBuffer(uint32_t* pixels);
    void CreateGfxTextureAndUploadData();
    // Planar 4:2:0 into the image, rows bottom-up; alpha bytes are left as they are.
    void YuvToRgb(const YuvFrame* frame);
    // Packed 4:2:2 (Y0 U Y1 V) rows `rowStride` 16-bit units apart into opaque pixels, rows bottom-up.
    void YUYVToRGBA(const uint16_t* pixels);
    void YUYVToRGBA(const uint16_t* pixels, int rowStride);

    uint32_t* m_ImageBuffer;
    int32_t m_VideoWidth;
    int32_t m_VideoHeight;
    bool m_IsPlaying;
    bool m_DidUpdateThisFrame;
    bool m_UseImageBuffer;
};

// The colour formula of the converters for one luma sample and its chroma: red, green, blue.
void VideoYuvToRgb(uint8_t y, uint8_t u, uint8_t v, uint8_t rgb[3]);
// Packed 4:2:2 rows into opaque pixels of the buffer format, rows bottom-up (the converter of the base).
void ConvertYUYVToRGBA(const uint16_t* pixels, int rowStride, uint32_t* image, int width, int height);

void RegisterClass_BaseVideoTexture();
