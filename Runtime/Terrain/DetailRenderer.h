#pragma once
// A terrain's detail objects as one camera sees them: one mesh per detail patch and render mode,
// built on first sight and cached, handed to the camera as one-frame renderers while the patch is
// within the detail distance and in the view.
#include <stdint.h>

#include <map>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Terrain/TerrainDatabases.h"

class Camera;
class Material;
class Mesh;
class TerrainData;

class DetailRenderer
{
public:
    enum { kModeCount = 3 };
    struct PatchRender
    {
        PPtr<Mesh> mesh; // owned; a script may destroy it
        bool visible = false;
        bool empty = false;
        bool built = false;
        int lastUsed = 0;
        int x = 0, y = 0;
    };

    DetailRenderer(PPtr<TerrainData> database, const Vector3f& terrainPosition);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    // The shader each render mode is drawn with.
    static const char* GetShaderName(int mode);

    void Render(Camera* camera, float detailDistance, int layer, float density, bool collectPatches);
    // Every cached mesh dropped (density or heights changed).
    void ReloadAllDetails();
    // The meshes of patches whose counts changed dropped.
    void ReloadDirtyDetails();
    // Materials and meshes destroyed.
    void Cleanup();

    void SetLightmap(int index, int dynamicIndex, const Vector4f& st, const Vector4f& dynamicST);
    const std::map<uint32_t, PatchRender>& GetCache(int mode) const { return m_Cache[mode]; }
    Material* GetMaterial(int mode) const;
    // Draws submitted by the last Render, in order.
    int GetSubmittedCount() const { return m_Submitted; }

private:
    PatchRender& GrabCachedPatch(int x, int y, DetailRenderMode mode, float density);
    void DestroyEntry(PatchRender& entry);

    PPtr<Material> m_Materials[kModeCount];
    PPtr<TerrainData> m_Database;
    Vector3f m_TerrainSize;
    uint16_t m_LightmapIndex = 0xFFFF, m_DynamicLightmapIndex = 0xFFFF;
    Vector4f m_LightmapST, m_DynamicLightmapST;
    std::map<uint32_t, PatchRender> m_Cache[kModeCount];
    Vector3f m_Position;
    int m_RenderCount = 0;
    int m_Submitted = 0;
    // The grid the cache was built for: keys and meshes of another grid name other patches.
    int m_CachedPatchCount = -1, m_CachedPatchSamples = -1;
    // The waving clock moves by the wind's clock since the last pass times the grass strength then,
    // so a changed strength changes the speed, not the phase; a clock that stands (not playing)
    // or starts again leaves it where it is.
    float m_WavingTime = 0.0f;
    float m_LastWindTime = 0.0f;
    bool m_HasWindTime = false;
};
