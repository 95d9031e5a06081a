#pragma once
// The per-scene manager of a scene's baked lighting: the lightmap texture pairs, the lightmaps mode,
// the baked light probes, the GI settings and the realtime-GI scene mapping. The active scene's
// instance (manager slot 25) carries the data of every additively loaded scene: their lightmaps are
// appended (their renderers' indices shifted to match) and cut out again when they unload. The
// texture IDs rendering needs sit in a reference-counted snapshot that render passes hold while they
// draw; every change copies the snapshot first while a pass holds it.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Lighting/GI/EnlightenSceneMapping.h"
#include "Runtime/Lighting/GI/SceneRange.h"
#include "Runtime/Lighting/Lightmaps/GISettings.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Base/GfxHandles.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class AwakeFromLoadQueue;
class LightProbes;
class OstraScene;
class Renderer;
class Texture2D;

enum
{
    // 65534 and 65535 are the renderers' "not baked" and "none".
    kMaxLightmaps = 65533
};

// Lightmaps modes; the names are what the mode-mismatch warning prints.
enum LightmapsMode
{
    kNonDirectionalLightmapsMode = 0,
    kCombinedDirectionalLightmapsMode = 1,
    kSeparateDirectionalLightmapsMode = 2
};
const char* GetLightmapsModeName(int mode);

namespace Lightmaps
{
// 2 is the older workflow; every transfer turns it into 1.
enum GIWorkflowMode
{
    kGIWorkflowOnDemand = 0,
    kGIWorkflowIterative = 1,
    kGIWorkflowLegacy = 2
};
} // namespace Lightmaps

// One lightmap entry: the colour lightmap and the entry's second texture.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// The identifiers of one realtime lightmap. No realtime-GI solver exists here, so they are only
// carried along: the lightmap, its directional companion and its environment texture.
struct RealtimeLightmapIDData
{
    TextureID lightmap;
    TextureID directional;
    TextureID environment;
};

struct LightmapTexturePair
{
    TextureID lightmap;
    TextureID indirect;
};

// What render passes hold while they draw: the modes and the lightmaps' texture identifiers.
class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    SharedLightmapSettingsData();
    // A copy with one reference: modes, pairs and realtime records.
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other);
    ~SharedLightmapSettingsData() override;

    void AddRef() const { ThreadSharedObject::AddRef(); }
    void Release() const { ThreadSharedObject::Release(kMemRenderer); }

    int GetLightmapCount() const { return (int)m_Lightmaps.size(); }
    const LightmapTexturePair* GetLightmaps() const { return m_Lightmaps.data(); }
    int GetRealtimeLightmapCount() const { return (int)m_RealtimeLightmaps.size(); }
    const RealtimeLightmapIDData* GetRealtimeLightmaps() const { return m_RealtimeLightmaps.data(); }

    int32_t m_GIWorkflowMode;
    int32_t m_LightmapsMode;
    dynamic_array<LightmapTexturePair> m_Lightmaps;
    dynamic_array<RealtimeLightmapIDData> m_RealtimeLightmaps;
};

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, kClassID_LightmapSettings, false, false)

public:
    LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ThreadedCleanup();

    // The lightmap array.
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    int GetLightmapCount() const { return (int)m_Lightmaps.size(); }
    // Copies the array, clears the scene ranges, rebuilds.
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    void ClearLightmaps();
    // Appends another scene's lightmaps as its range; more than 65533 in all is refused with an error.
    void AppendLightmaps(int sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Cuts a scene's range out: the shift the remaining indices take, (-1, 0) for none or the last.
    RemapLightmapIndex RemoveLightmaps(int sceneHandle);
    // The snapshot's pairs from the array; a reference that is not a Texture2D gives the black texture.
    void Rebuild();
    Vector4f GetLightmapDecodeValues() const;
    static Vector4f GetRealtimeLightmapDecodeValues();
    static void ReleaseLightmaps(LightmapData& data);
    static void RetainLightmaps(LightmapData& data);
    static TextureID GetTextureIDOrBlackFallback(Texture2D* texture);
    const SceneRanges& GetSceneRanges() const { return m_SceneRanges; }

    // Light probes.
    void SetLightProbes(LightProbes* probes);
    PPtr<LightProbes> GetLightProbesPPtr() const { return m_LightProbes; }
    LightProbes* GetLightProbes() const;
    bool AreLightProbesBaked() const;
    bool HasLightProbeTetrahedra() const;

    // The snapshot with one more reference for the caller, who releases it.
    SharedLightmapSettingsData* AcquireSharedData();
    const SharedLightmapSettingsData& GetSharedData() const { return *m_SharedData; }
    void UnshareData();
    int GetGIWorkflowMode() const { return m_SharedData->m_GIWorkflowMode; }
    void SetGIWorkflowMode(int mode);
    int GetLightmapsMode() const { return m_SharedData->m_LightmapsMode; }
    void SetLightmapsMode(int mode);
    void SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, int count);

    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettings() { return m_GISettings; }
    int GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }

    // Scenes.
    void SetSceneHandle(int sceneHandle);
    void SetStaticLightmapSceneHandle(int sceneHandle);
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    void SetEnlightenSceneMapping(const EnlightenSceneMapping& mapping);
    // An additive load: the loaded scene's lightmaps, mapping and probes join this instance.
    void MergeLightmapData(int sceneHandle, AwakeFromLoadQueue& queue);
    // The active scene changed: its settings take over the merged data of the previous ones.
    static void DidChangeActiveScene(OstraScene* previous, OstraScene* next);
    // Every loaded renderer (and terrain) that is not stored as an asset, in the object table's order.
    static void ExtractAllRenderersInScene(dynamic_array<Renderer*>& renderers);
    static void ExtractAllTerrainsInScene(dynamic_array<Object*>& terrains);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ConvertOldWorkflow();

    SharedLightmapSettingsData* m_SharedData;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    SceneRanges m_SceneRanges;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_RuntimeCPUUsage;
};

// The active scene's lightmap settings (manager slot 25), or null.
LightmapSettings* GetLightmapSettingsPtr();
LightmapSettings& GetLightmapSettings();
// The light probes the current lightmap settings hold; null without the manager or probes.
LightProbes* GetLightProbes();

// The scene-load, scene-unload and active-scene callbacks of the lightmap settings.
void LightmapSettingsSceneLoaded(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);
void LightmapSettingsSceneUnloaded(int sceneHandle);

void RegisterClass_LightmapSettings();
