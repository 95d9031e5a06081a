#pragma once
// The abstract base of every texture object: its sampler settings, device texture ID, usage mode,
// stored colour space, texel size and mip count, and the virtual interface materials and render
// loops use for any kind. It also keeps the process-wide rules: the master texture limit (top mip
// levels skipped on upload), the anisotropic filtering mode and the map from device texture IDs
// back to textures. Main thread only.
#include <map>
#include <utility>

#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Textures/TextureSettings.h"

class SharedTextureData;

// How shaders decode the data; 6 marks a texture that is padded, never scaled, to an allowed size.
typedef int TextureUsageMode;
enum
{
    kTexUsageNone = 0,
    kTexUsageAlwaysPadded = 6
};

// A face of a cube map; render targets take kCubeFaceUnknown for "not a cube face".
enum CubemapFace
{
    kCubeFaceUnknown = -1,
    kCubeFacePositiveX = 0,
    kCubeFaceNegativeX,
    kCubeFacePositiveY,
    kCubeFaceNegativeY,
    kCubeFacePositiveZ,
    kCubeFaceNegativeZ,
    kCubeFaceCount
};

class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject, 27, true, false)

public:
    // 0 disabled, 1 per texture, 2 forced (at least the forced minimum).
    enum AnisotropicFiltering
    {
        kAnisoDisable = 0,
        kAnisoEnable = 1,
        kAnisoForceEnable = 2
    };

    Texture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture() override;

    static void InitializeClass();
    static void CleanupClass();

    // Object slots.
    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    virtual void ThreadedCleanup() {}

    // The texture interface.
    virtual void ApplySettings();
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual bool IsUnscaledTextureUploaded() const { return false; }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipmapCount() const { return m_MipCount; }
    virtual ShadowSamplingMode GetShadowSamplingMode() const { return 2; }
    virtual bool IsNPOTAllowed() const { return false; }
    virtual bool CanReuploadDataToGfxDevice() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetTextureLayerCount() const { return 1; }
    virtual TextureDimension GetDimension() const = 0;
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;
    virtual bool ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool useMipMap,
                                  int imageIndex) const = 0;

    TextureID GetTextureID() const { return m_TexID; }
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }

    // Setters: a changed value is stored as given and applied to the device; an equal one does nothing.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetMipMapBiasNoDirty(float bias);
    void SetUsageMode(TextureUsageMode mode);
    void SetStoredColorSpace(TextureColorSpace colorSpace);
    void SetUsageModeNoDirtyNoApply(TextureUsageMode mode) { m_UsageMode = mode; }
    void SetStoredColorSpaceNoDirtyNoApply(TextureColorSpace colorSpace) { m_ColorSpace = colorSpace; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    TextureUsageMode GetUsageMode() const { return m_UsageMode; }
    TextureColorSpace GetStoredColorSpace() const { return m_ColorSpace; }
    // The stored colour space when rendering in linear space, else linear (no sRGB decode).
    TextureColorSpace GetActiveTextureColorSpace() const;

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    intptr_t GetNativeTexturePtr();

    // Reference counting for holders outside the object model; the last release destroys the texture.
    void Retain() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Whether the persistent manager can read this object's data again from its file.
    bool QueryPersistentManagerForDataAvailability() const;
    // Re-reads a non-readable texture whose CPU copy was dropped, keeping run-time sampler changes;
    // false (and nothing done) when data is present or the texture is readable.
    bool ReloadFromStorageIfNeeded(void* data, bool isReadable);

    // The device texture ID map.
    static Texture* FindTextureByID(TextureID id);
    static void TextureIDMapInsert(const std::pair<TextureID, Texture*>& entry);
    static void TextureIDMapRemove(TextureID id);

    // Process-wide limits, set by the quality levels and scripts.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reloadTextures);
    static AnisotropicFiltering GetAnisoLimit();
    static void SetAnisoLimit(AnisotropicFiltering mode);
    static void SetGlobalAnisoLimits(int forcedMin, int globalMax);
    static void ReloadAll(bool unload, bool upload, bool forceUnloadAll);
    // Told after the master limit changes and after every reload: what depends on texture sizes
    // (sprite UVs) recomputes. Null for none.
    typedef void (*ReloadListener)();
    static void SetReloadListener(ReloadListener listener);

    // Only the name: every kind writes its sampler settings itself.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

protected:
    TextureSettings m_TextureSettings;
    TextureID m_TexID;
    SharedTextureData* m_TexData;
    TextureUsageMode m_UsageMode;
    TextureColorSpace m_ColorSpace;
    int m_RefCount;
    float m_TexelSizeX;
    float m_TexelSizeY;
    int m_MipCount;

private:
    static void SetAnisoLimitInternal(AnisotropicFiltering mode, bool forced);
};

void RegisterClass_Texture();
