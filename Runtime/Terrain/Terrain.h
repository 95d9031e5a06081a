#pragma once
// The scene component that shows a terrain asset at its game object's position: its drawing
// settings, one set of renderers per camera, lightmap indices, neighbours and height queries.
#include <stdint.h>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Terrain/TerrainData.h"

class Camera;
class Material;
class SplatMaterials;
class TerrainRenderer;
class DetailRenderer;
class TreeRenderer;
class Mesh;

// The two lightmaps a terrain may use, as the renderers name them.
const LightmapType kStaticLightmap = kLightmapTypeStatic;
const LightmapType kDynamicLightmap = kLightmapTypeDynamic;

struct LightmapIndices
{
    uint16_t staticIndex;
    uint16_t dynamicIndex;
    bool operator==(const LightmapIndices& o) const { return staticIndex == o.staticIndex && dynamicIndex == o.dynamicIndex; }
};

class Terrain : public Behaviour
{
    DECLARE_OBJECT_CLASS(Terrain, Behaviour, kClassID_Terrain, false, false)

public:
    enum MaterialType { kBuiltInStandard = 0, kBuiltInLegacyDiffuse = 1, kBuiltInLegacySpecular = 2, kCustom = 3 };
    enum { kRenderHeightmap = 1, kRenderTrees = 2, kRenderDetails = 4 };
    enum { kRendererKeepFrames = 100, kNoLightmap = 0xFFFF };

    struct Renderer
    {
        Camera* camera;
        TerrainRenderer* terrain;
        int lastUsedFrame;
        DetailRenderer* details = nullptr;
        TreeRenderer* trees = nullptr;
    };

    Terrain(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Terrain() override;

    void MainThreadCleanup() override;
    void Reset() override;
    void SmartReset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Renderer sets, per camera.
    Renderer* GetRenderer(const Camera* camera, bool create);
    // The set's detail renderer, made when the asset has detail patches (null otherwise).
    DetailRenderer* GetDetailRenderer(Renderer& set);
    // The set's tree renderer, made when the asset has trees (null otherwise).
    TreeRenderer* GetTreeRenderer(Renderer& set);
    void GarbageCollectRenderers();
    void FlushDirty();
    void Flush();
    const dynamic_array<Renderer>& GetRenderers() const { return m_Renderers; }
    bool NeedRenderTerrainGeometry() const;

    void OnTerrainChanged(TerrainData::ChangedFlags flags);
    void OnTreeUpdated(int treeIndex);
    // The asset's last tree was just added: each set's tree renderer takes it in (the first tree of an
    // empty asset has them made anew).
    void OnTreeAdded();
    int GetDirtyFlags() const { return m_DirtyFlags; }

    Vector3f GetPosition() const;
    float SampleHeight(const Vector3f& worldPosition) const;
    AABB GetWorldAABB() const;
    void ApplyDelayedHeightmapModification();
    void SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    Terrain* GetNeighbor(int which) const; // 0 left, 1 top, 2 right, 3 bottom

    PPtr<TerrainData> GetTerrainDataRef() const { return m_TerrainData; }
    TerrainData* GetTerrainData() const { return m_TerrainData; }
    void SetTerrainData(const PPtr<TerrainData>& data);

    // Lightmaps.
    void SetLightmapIndex(int index, LightmapType type);
    int GetLightmapIndex(LightmapType type) const
    {
        return type == kStaticLightmap ? m_LightmapIndices.staticIndex : m_LightmapIndices.dynamicIndex;
    }
    void SetLightmapIndices(LightmapIndices indices);
    const LightmapIndices& GetLightmapIndices() const { return m_LightmapIndices; }
    void SetLightmapST(const Vector4f& st, LightmapType type);
    const Vector4f& GetLightmapST(LightmapType type) const
    {
        return type == kStaticLightmap ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    }
    void SetDynamicUVST(const Vector4f& dynamicUVST, const Vector4f& chunkDynamicUVST);
    Vector4f GetLightmapSTConsideringDynamicUVRect(LightmapType type) const;

    // Settings.
    float GetHeightmapPixelError() const { return m_HeightmapPixelError; }
    void SetHeightmapPixelError(float v) { m_HeightmapPixelError = v; }
    int GetHeightmapMaximumLOD() const { return m_HeightmapMaximumLOD; }
    void SetHeightmapMaximumLOD(int v) { m_HeightmapMaximumLOD = v; }
    float GetSplatMapDistance() const { return m_SplatMapDistance; }
    void SetSplatMapDistance(float v) { m_SplatMapDistance = v; }
    float GetTreeDistance() const { return m_TreeDistance; }
    void SetTreeDistance(float v) { m_TreeDistance = v; }
    float GetTreeBillboardDistance() const { return m_TreeBillboardDistance; }
    void SetTreeBillboardDistance(float v) { m_TreeBillboardDistance = v; }
    float GetTreeCrossFadeLength() const { return m_TreeCrossFadeLength; }
    void SetTreeCrossFadeLength(float v) { m_TreeCrossFadeLength = v; }
    int GetTreeMaximumFullLODCount() const { return m_TreeMaximumFullLODCount; }
    void SetTreeMaximumFullLODCount(int v) { m_TreeMaximumFullLODCount = v; }
    float GetDetailObjectDistance() const { return m_DetailObjectDistance; }
    void SetDetailObjectDistance(float v) { m_DetailObjectDistance = v; }
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    void SetDetailObjectDensity(float v);
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool v) { m_CastShadows = v; }
    bool GetDrawHeightmap() const { return m_DrawHeightmap; }
    void SetDrawHeightmap(bool v) { m_DrawHeightmap = v; }
    bool GetDrawTreesAndFoliage() const { return m_DrawTreesAndFoliage; }
    void SetDrawTreesAndFoliage(bool v) { m_DrawTreesAndFoliage = v; }
    bool GetCollectDetailPatches() const { return m_CollectDetailPatches; }
    void SetCollectDetailPatches(bool v) { m_CollectDetailPatches = v; }
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    void SetReflectionProbeUsage(int v) { m_ReflectionProbeUsage = v; }
    MaterialType GetMaterialType() const { return (MaterialType)m_MaterialType; }
    void SetMaterialType(MaterialType type);
    PPtr<Material> GetMaterialTemplate() const { return m_MaterialTemplate; }
    void SetMaterialTemplate(const PPtr<Material>& m);
    // The materials the terrain is drawn with while it is registered (null otherwise).
    SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials; }
    const ColorRGBA32& GetLegacySpecular() const { return m_LegacySpecular; }
    void SetLegacySpecular(const ColorRGBA32& c) { m_LegacySpecular = c; }
    float GetLegacyShininess() const { return m_LegacyShininess; }
    void SetLegacyShininess(float v) { m_LegacyShininess = v; }
    bool GetBakeLightProbesForTrees() const { return m_BakeLightProbesForTrees; }
    void SetBakeLightProbesForTrees(bool v) { m_BakeLightProbesForTrees = v; }
    int GetEditorRenderFlags() const { return m_EditorRenderFlags; }
    void SetEditorRenderFlags(int v) { m_EditorRenderFlags = v; }
    const Vector3f& GetCachedPosition() const { return m_CachedPosition; }
    void SetCachedPosition(const Vector3f& p) { m_CachedPosition = p; }
    bool IsRegistered() const { return m_Registered; }
    // A unit quad in X and Z that baked lighting scales to the terrain; made on first use, hidden and
    // not saved, destroyed with the terrain's clean-up and by a reset.
    Mesh* GetEnlightenProxyMesh();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void SetDefaultValues();
    void DestroyRendererSet(Renderer& set);
    static void DestroyTreeRenderer(Renderer& set);
    void DestroySplatMaterials();
    void UpdateTerrainRendererLightmapST(LightmapType type);
    void GiveDetailRendererLightmaps(DetailRenderer& details) const;
    void DestroyEnlightenProxyMesh();

    Vector3f m_CachedPosition;
    PPtr<TerrainData> m_TerrainData;
    float m_HeightmapPixelError;
    int32_t m_HeightmapMaximumLOD;
    float m_SplatMapDistance;
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int32_t m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    float m_DetailObjectDensity;
    bool m_CastShadows;
    bool m_DrawHeightmap;
    bool m_DrawTreesAndFoliage;
    bool m_CollectDetailPatches;
    int32_t m_ReflectionProbeUsage;
    int32_t m_MaterialType;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    PPtr<Material> m_MaterialTemplate;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    LightmapIndices m_LightmapIndices;
    Vector4f m_DynamicUVST;
    Vector4f m_ChunkDynamicUVST;
    bool m_BakeLightProbesForTrees;
    int m_Neighbors[4];
    int32_t m_EditorRenderFlags;
    int m_DirtyFlags;
    bool m_Registered;
    dynamic_array<Renderer> m_Renderers;
    SplatMaterials* m_SplatMaterials;
    PPtr<Mesh> m_EnlightenProxyMesh; // by reference: a script may destroy it
};

// The rendered-frame count the renderer sets are stamped with; the player installs it (without it
// every stamp is 0).
typedef int (*TerrainFrameCountSource)();
void SetTerrainFrameCountSource(TerrainFrameCountSource source);
TerrainFrameCountSource GetTerrainFrameCountSource();
int GetTerrainRenderedFrameCount();

void RegisterClass_Terrain();
