#pragma once
// A material whose textures are the outputs of a procedural graph packaged in a SubstanceArchive.
// Generation is not available on this platform: the material loads as an ordinary material plus
// its output textures (which show their baked images) and its inputs (read, never changed); every
// operation that would start, steer or cache generation does nothing. The full stored form is kept
// so assets built for platforms with generation load here unchanged.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Procedural/ProceduralTypes.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"

class ProceduralMaterial;
class ProceduralTexture;

enum
{
    kProceduralFlagLoadingBehaviorKept = 0x1,
    kProceduralFlagClone = 0x8,
    kProceduralFlagClearedOnClone = 0x20,
    kProceduralFlagSetOnClone = 0x80,
    kProceduralFlagBroken = 0x800,
    kProceduralFlagReadable = 0x1000,
    kProceduralFlagTransient = 0x20000,
    kProceduralFlagFrozen = 0x40000,
    kProceduralFlagAllOutputsDirty = 0x80000
};

typedef int ProceduralCacheSize;
typedef int ProceduralProcessorUsage;
typedef int SubstanceOutputFormat;

// The memory budget of a cache size: 128, 256, 512 MiB, 3 unlimited (0); others 1 byte.
size_t GetProceduralMemoryBudget(ProceduralCacheSize size);

// The record through which a generation engine would hold one loaded package.
struct SubstanceData
{
    void* linkedData;
    void* engineHandle;
    std::atomic<int32_t> refCount;
    std::atomic<int32_t> loadingMaterials;
    bool borrowed;
    int32_t budgetLevel;
    int32_t cacheSize;

    void Init();
    void AddRef() { refCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release();
    void SetProceduralMemoryBudget(ProceduralCacheSize size);
    void OnMaterialBeginLoading() { loadingMaterials.fetch_add(1, std::memory_order_seq_cst); }
    void OnMaterialFinishedLoading() { loadingMaterials.fetch_sub(1, std::memory_order_seq_cst); }
    bool AreMaterialsLoading() const { return loadingMaterials.load(std::memory_order_seq_cst) > 0; }
    // A new record with one reference.
    static SubstanceData* Create();
};

// One raw output image a generation engine would keep; starts with one reference.
class SubstanceRawTextureShared : public ThreadSharedObject
{
public:
    explicit SubstanceRawTextureShared(void* pixels = nullptr) : m_Pixels(pixels) {}
    ~SubstanceRawTextureShared() override;
    void Release() const { ThreadSharedObject::Release(kMemSubstance); }
    void* GetPixels() const { return m_Pixels; }

private:
    void* m_Pixels;
};

// The part of a material's state that copies from one material to another.
class ProceduralMaterialData
{
public:
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other) { CopyFromData(other); }
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other)
    {
        CopyFromData(other);
        return *this;
    }
    ~ProceduralMaterialData();

    void Clean();
    void SetArchiveData(SubstanceArchiveData* data);
    SubstanceArchiveData* GetArchiveData() const { return archiveData; }
    SubstanceData* GetGenerationData() const { return generationData; }
    // Takes one reference of the caller's record.
    void SetGenerationData(SubstanceData* data);
    SubstanceArchive* GetSubstancePackage() const;
    std::string GetSubstancePackageName() const;
    SubstanceRawTextureShared* GetTextureRawData(uint32_t uid) const;
    void SetTextureRawData(uint32_t uid, SubstanceRawTextureShared* holder);
    bool RemoveTextureRawData(uint32_t uid);
    void SetAllOutputsDirty(bool dirty);
    void ReleaseTextureInputs();
    void CopyFromData(const ProceduralMaterialData& source);
    void CopyFromMaterial(ProceduralMaterial* material);
    void SyncMaterial(ProceduralMaterial* material);

    int32_t owner = 0;
    OstraStr prototypeName;
    uint32_t flags = 0;
    std::vector<SubstanceInput> inputs;
    std::vector<TextureInput> textureInputs;
    std::vector<ProceduralTextureData> textureData;
    Hash128 hash;
    int32_t loadingBehavior = 1;

private:
    SubstanceData* generationData = nullptr;
    SubstanceArchiveData* archiveData = nullptr;
    std::map<uint32_t, SubstanceRawTextureShared*> rawTextureData;
};

class ProceduralMaterial : public Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Material, 185, false, false)

public:
    ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    static void InitializeClass() {}
    static void PostInitializeClass() {}
    static void CleanupClass() {}

    // Object slots.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override {}
    void ThreadedCleanup() {}

    void AwakeDependencies(bool unused);
    // A new material sharing this one's outputs (each output's name gains " (Clone)").
    ProceduralMaterial* Clone();
    ProceduralMaterial* CloneMaterialForExport(bool keepAlphaSources);
    void RebuildClone() { m_Data.flags &= ~(uint32_t)kProceduralFlagClone; }
    void SetData(const ProceduralMaterialData& source);
    void* GetSubstanceHandle() const;
    ProceduralTexture* GetGeneratedTexture(const char* name) const;
    void FixAlphaSourcesUIDs();

    // Inputs, by name and then label.
    SubstanceInput* FindSubstanceInput(const char* name);
    const SubstanceInput* FindSubstanceInput(const char* name) const;
    bool HasSubstanceProperty(const char* name) const { return FindSubstanceInput(name) != nullptr; }
    std::vector<std::string> GetSubstanceProperties() const;
    float GetSubstanceFloat(const char* name) const;
    bool GetSubstanceBoolean(const char* name) const;
    Vector4f GetSubstanceVector(const char* name) const;
    ColorRGBAf GetSubstanceColor(const char* name) const;
    int GetSubstanceEnum(const char* name) const;
    Texture2D* GetSubstanceTexture(const char* name) const;
    bool HasNonVoidImageInput() const;
    bool IsSubstancePropertyCached(const char* name) const;
    void CacheSubstanceProperty(const char* name, bool cached);
    // Input changes are not allowed on this platform: each setter asks and returns.
    void SetSubstanceVector(const char* name, const Vector4f& value);
    void SetSubstanceFloat(const char* name, float value);
    void SetSubstanceBoolean(const char* name, bool value);
    void SetSubstanceColor(const char* name, const ColorRGBAf& value);
    void SetSubstanceEnum(const char* name, int value);
    void SetSubstanceTexture(const char* name, Texture2D* texture);
    void SetSize(int width, int height);
    void UpdateAnimation(float time);
    bool IsProceduralInputVisible(const char* name) const;
    std::string GetPreset() const;
    bool SetPreset(const std::string& text);

    // The operations a generation engine would do; none runs on this platform.
    static bool IsSubstanceSupported() { return false; }
    static int GetSubstanceTextureFormat(SubstanceOutputFormat, bool) { return 4; }
    bool CheckIfInputModificationIsAllowedAndWarnIfNot() const { return false; }
    static ProceduralProcessorUsage GetProceduralProcessorUsage() { return 0; }
    static void SetProceduralProcessorUsage(ProceduralProcessorUsage) {}
    static void StopProcessing(bool) {}
    void RebuildTextures() {}
    void RebuildTexturesImmediately() {}
    static void ReloadAll(bool, bool) {}
    void FreezeAndReleaseSourceData() {}
    static void ClearCache() {}
    // Raises a script InvalidOperationException naming `operation` when the material is frozen.
    void ThrowOrWarnIfMaterialIsFrozen(const char* operation) const;

    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    uint32_t GetFlags() const { return m_Data.flags; }
    bool IsReadable() const { return (m_Data.flags & kProceduralFlagReadable) != 0; }
    bool IsFrozen() const { return (m_Data.flags & kProceduralFlagFrozen) != 0; }
    const std::vector<PPtr<ProceduralTexture> >& GetTextures() const { return m_Textures; }
    std::vector<PPtr<ProceduralTexture> >& GetTextures() { return m_Textures; }
    PPtr<SubstanceArchive> GetSubstancePackagePPtr() const { return m_SubstancePackage; }
    void SetSubstancePackage(SubstanceArchive* archive);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int rate) { m_AnimationUpdateRate = rate; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }
    // The grayscale entry of an output (a missing key is inserted as false).
    bool IsOutputGrayscale(uint32_t uid);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void FillEmptyPrototypeName();

    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width;
    int32_t m_Height;
    bool m_GenerateMipmaps;
    std::vector<PPtr<ProceduralTexture> > m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate;
    float m_LastAnimationTime;
    std::map<uint32_t, bool> m_GrayscaleByOutput;
};

// Whether the input `name` finds is visible by its expression; problems are logged and read as visible.
bool IsProceduralInputVisible(const ProceduralMaterial* material, const OstraStr& name);

// Preset text reading.
std::string ProceduralPreset_getLine(size_t& position, const std::string& text);
int ProceduralPreset_parseValues(std::vector<std::string>& values, const std::string& key, const std::string& line);

// Materials whose graph data could not be had: each marked broken, last to first.
void SetMaterialsBroken(const std::vector<ProceduralMaterialData*>& materials);
bool AddSubstanceGraphData(SubstanceData* data, const void* bytes, size_t size,
                           const std::vector<ProceduralMaterialData*>& materials);

void RegisterClass_SubstanceArchive();
void RegisterClass_ProceduralMaterial();
void RegisterClass_ProceduralTexture();
// Material::GetInstantiatedMaterial clones procedural materials through this library.
void InstallProceduralMaterialCloneHook();
