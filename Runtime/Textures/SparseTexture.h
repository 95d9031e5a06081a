#pragma once
// A 2D texture whose storage the device allocates in tiles: the game uploads or drops single tiles
// of single mip levels. No pixels are kept on the CPU; every tile operation is checked before it
// reaches the device.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Textures/Texture.h"

class SparseTexture : public Texture
{
    DECLARE_OBJECT_CLASS(SparseTexture, Texture, 171, false, false)

public:
    enum { kMaxSide = 16384 };

    SparseTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SparseTexture() override;

    void ThreadedCleanup() override;
    void MainThreadCleanup() override;

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override { DeleteGfxTexture(); }
    // Tiles are not restored after an unload: the game uploads them again.
    void UploadToGfxDevice() override {}
    bool ExtractImageImpl(ImageReference*, ImageReference::BlitMode, bool, int) const override { return false; }

    bool InitTexture(int width, int height, TextureFormat format, int mipCount, bool linear);
    void GetUploadTileSize(int mipLevel, int& width, int& height) const;
    bool TileUploadErrorCheck(int tileX, int tileY, int mipLevel) const;
    // Null data (size 0) drops the tile.
    void UploadTile(int tileX, int tileY, int mipLevel, const uint8_t* data, unsigned size);
    void UploadTileColor32(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, unsigned count);
    void DeleteGfxTexture();

    TextureFormat GetTextureFormat() const { return m_Format; }
    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    bool IsCreated() const { return m_IsCreated; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void LogObjectError(const char* message) const;

    int m_Width;
    int m_Height;
    int m_TileWidth;
    int m_TileHeight;
    TextureFormat m_Format;
    bool m_IsCreated;
};

void RegisterClass_SparseTexture();
