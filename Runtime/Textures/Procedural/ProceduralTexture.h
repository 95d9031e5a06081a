#pragma once
// One output of a procedural material. Without generation on this platform it shows the image
// baked into its asset (uploaded once, then dropped from the CPU and read again from the file when
// the device needs it back) or, with no baked image, a one-pixel opaque blue placeholder. Its own
// output description is copied by the material that binds it. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Textures/Procedural/ProceduralTypes.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;
class SharedTextureData;
struct ColorRGBA32;
struct SubstanceTexture_;

class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, 186, false, false)

public:
    struct TextureParameters
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t mipLevels = 0;
        int32_t textureFormat = 62; // not a valid format
        TextureParameters() = default;
        TextureParameters(int w, int h, int mips, int format) : width(w), height(h), mipLevels(mips), textureFormat(format) {}

        static const char* GetTypeString() { return "TextureParameters"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(width, "width");
            transfer.Transfer(height, "height");
            transfer.Transfer(mipLevels, "mipLevels");
            transfer.Transfer(textureFormat, "textureFormat");
        }
    };

    ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    // Object slots.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return false; }
    void ThreadedCleanup() override {}

    // The texture interface.
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int GetMipmapCount() const override { return m_TextureParameters.mipLevels; }
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool useMipMap,
                          int imageIndex) const override;

    bool IsBaked() const { return m_BakedParameters.width != 0 && !m_BakedData.empty(); }
    void RemoveTexture();
    void SetOwner(ProceduralMaterial* owner);
    ProceduralMaterial* GetOwner() const { return m_Owner; }
    void SetAlphaSource(int type, uint32_t uid, bool isGrayscale, bool isInverted);
    void ResetAlphaSource();
    bool IsGrayscale() const;
    void Invalidate() { m_Valid = false; }
    bool IsValid() const { return m_Valid; }
    // Valid flag set and a nonzero width on the device.
    bool IsValidAndSized() const { return m_Valid && m_TextureParameters.width != 0; }
    void OnSyncMaterial(const ProceduralTextureData& source);
    // Where a generation engine would hand over an image; nothing arrives on this platform.
    void UploadSubstanceTexture(SubstanceTexture_&) {}

    // Reads the whole baked image into `out`, which holds `outCount` pixels; the rectangle is not
    // used. False (nothing written) when the output is not raw, not readable, has no RGBA32 or
    // ARGB32 bytes, or the destination cannot hold the image.
    bool GetPixels32(int x, int y, int width, int height, ColorRGBA32* out, size_t outCount) const;
    // A CPU copy of this output made from a readable clone of its material; null when the
    // material does not resolve or holds no matching output.
    SharedTextureData* AcquireSharedTextureData();

    PPtr<ProceduralMaterial> GetSubstanceMaterialPPtr() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterial(PPtr<ProceduralMaterial> material) { m_SubstanceMaterial = material; }
    ProceduralTextureData& GetProceduralData() { return m_Data; }
    const ProceduralTextureData& GetProceduralData() const { return m_Data; }
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    void SetBakedImage(const TextureParameters& parameters, const uint8_t* bytes, size_t size);
    const dynamic_array<uint8_t>& GetBakedData() const { return m_BakedData; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void UploadWaitingTexture();
    void UploadBakedTexture();
    void FixupFormat();
    // Whether the baked bytes hold the whole chain the baked parameters describe.
    bool BakedImageIsComplete() const;
    void EnsureTextureID();

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Owner;
    TextureParameters m_TextureParameters;
    dynamic_array<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    ProceduralTextureData m_Data;
    bool m_Valid;
};

void RegisterClass_ProceduralTexture();
