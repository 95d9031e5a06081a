// Detail patches drawn for one camera: the square of patches around the camera that the detail
// distance can reach (or every patch when patches are not collected) gets meshes, and those near
// enough and in the view are queued with the properties that wave grass and turn billboards.
#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindZone.h"

namespace DetailRendering
{
enum { kHiddenAndNotSaved = 61 };

struct DetailPropertyNames
{
    ZazovoDor::KeptPropertyName mainTex{"_MainTex"}, cutoff{"_Cutoff"}, maxDistanceSqr{"_maxDistanceSqr"},
        cameraPosition{"_CameraPosition"}, waveAndDistance{"_WaveAndDistance"}, wavingTint{"_WavingTint"},
        cameraRight{"_CameraRight"}, cameraUp{"_CameraUp"};
};

// Built on the first call and then shared, so the names are not looked up again for each patch or
// camera.
const DetailPropertyNames& Names()
{
    static const DetailPropertyNames names;
    return names;
}

Shader* FindShaderNamed(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A float patch coordinate brought into int range before conversion.
int FloorToInt(float v)
{
    return std::isfinite(v) ? (int)std::floor(std::max(-1.0e6f, std::min(v, 1.0e6f))) : 0;
}
} // namespace DetailRendering

// The names are indexed by render mode, so their order must follow DetailRenderMode. A mode out of
// range gives null.
const char* DetailRenderer::GetShaderName(int mode)
{
    static const char* const kNames[kModeCount] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                                   "Hidden/TerrainEngine/Details/Vertexlit",
                                                   "Hidden/TerrainEngine/Details/WavingDoublePass"};
    return mode >= 0 && mode < kModeCount ? kNames[mode] : nullptr;
}

// Creates one material per render mode, which this object owns until Cleanup. If a shader is
// missing, "Diffuse" stands in; if that is missing too, the mode's material stays null and Render
// queues nothing for it.
DetailRenderer::DetailRenderer(PPtr<TerrainData> database, const Vector3f& terrainPosition)
    : m_Database(database), m_TerrainSize(0, 0, 0), m_LightmapST(1, 1, 0, 0), m_DynamicLightmapST(1, 1, 0, 0),
      m_Position(terrainPosition)
{
    bool fellBack = false;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = DetailRendering::FindShaderNamed(GetShaderName(mode));
        if (shader == nullptr)
        {
            shader = DetailRendering::FindShaderNamed("Diffuse");
            fellBack = true;
        }
        if (shader == nullptr)
            continue;
        Material* material = Material::CreateMaterial(*shader, DetailRendering::kHiddenAndNotSaved);
        if (material == nullptr)
            continue;
        material->SetFloat(DetailRendering::Names().cutoff, 0.375f);
        m_Materials[mode] = PPtr<Material>(material);
    }
    // Logged once after the loop, however many modes fell back.
    if (fellBack)
        DebugStringToFile("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                          "shader in Graphics settings.",
                          0, __FILE__, __LINE__, kLogModeError, 0);
}

DetailRenderer::~DetailRenderer()
{
    Cleanup();
}

Material* DetailRenderer::GetMaterial(int mode) const
{
    return mode >= 0 && mode < kModeCount ? (Material*)m_Materials[mode] : nullptr;
}

// The indices are kept in 16 bits, so -1 is stored as 0xFFFF, and Render turns that value back
// into -1.
void DetailRenderer::SetLightmap(int index, int dynamicIndex, const Vector4f& st, const Vector4f& dynamicST)
{
    m_LightmapIndex = (uint16_t)index;
    m_DynamicLightmapIndex = (uint16_t)dynamicIndex;
    m_LightmapST = st;
    m_DynamicLightmapST = dynamicST;
}

// Destroys the mesh if it still exists and clears the reference. The entry itself stays in its
// map, so callers must erase it or reset built; otherwise GrabCachedPatch would take it for a
// finished patch without a mesh.
void DetailRenderer::DestroyEntry(PatchRender& entry)
{
    if (Mesh* mesh = entry.mesh)
        DestroySingleObject(mesh);
    entry.mesh = PPtr<Mesh>();
}

// Destroys the materials and meshes. Cache entries remain but are marked unbuilt, so a later
// GrabCachedPatch makes their meshes anew.
void DetailRenderer::Cleanup()
{
    for (PPtr<Material>& reference : m_Materials)
    {
        if (Material* material = reference)
            DestroySingleObject(material);
        reference = PPtr<Material>();
    }
    for (std::map<uint32_t, PatchRender>& cache : m_Cache)
        for (auto& entry : cache)
        {
            DestroyEntry(entry.second);
            entry.second.built = false;
        }
}

void DetailRenderer::ReloadAllDetails()
{
    for (std::map<uint32_t, PatchRender>& cache : m_Cache)
    {
        for (auto& entry : cache)
            DestroyEntry(entry.second);
        cache.clear();
    }
}

// Drops the cached meshes of patches marked dirty; the next Render that reaches them rebuilds
// them. SetLayer clears the marks once it has notified the users, so this has to run before that.
// Without terrain data there are no marks to ask for, and everything is dropped.
void DetailRenderer::ReloadDirtyDetails()
{
    TerrainData* data = m_Database;
    if (data == nullptr)
    {
        ReloadAllDetails();
        return;
    }
    const DetailDatabase& details = data->GetDetailDatabase();
    for (std::map<uint32_t, PatchRender>& cache : m_Cache)
        for (auto it = cache.begin(); it != cache.end();)
        {
            if (details.IsPatchDirty(it->second.x, it->second.y))
            {
                DestroyEntry(it->second);
                // erase returns the following entry, so the loop does not advance a removed
                // iterator.
                it = cache.erase(it);
            }
            else
                ++it;
        }
}

// Returns the patch's entry for the mode, building the mesh on first use. Size and density count
// only at that moment; later calls reuse the mesh. The terrain data must exist, which Render has
// checked.
DetailRenderer::PatchRender& DetailRenderer::GrabCachedPatch(int x, int y, DetailRenderMode mode, float density)
{
    TerrainData* data = m_Database;
    // Row times patch count plus column: patch (3, 2) in a grid of 16 has key 35. Keys mean
    // something else under another patch count, so Render empties the cache when it changes.
    const uint32_t key = (uint32_t)y * (uint32_t)data->GetDetailDatabase().GetPatchCount() + (uint32_t)x;
    PatchRender& entry = m_Cache[mode][key];
    if (!entry.built)
    {
        Mesh* mesh = data->GetDetailDatabase().BuildMesh(x, y, m_TerrainSize, mode, density);
        entry.mesh = PPtr<Mesh>(mesh);
        // A null mesh is remembered as a result too, so a patch with nothing in this mode is not
        // counted again on each call.
        entry.empty = mesh == nullptr;
        entry.x = x;
        entry.y = y;
        entry.built = true;
    }
    // Marks the entry as used by this Render call, which both the queueing and the collecting at
    // the end go by.
    entry.lastUsed = m_RenderCount;
    return entry;
}

// Works in three passes: build or fetch the meshes and test their visibility, queue the visible
// ones per mode, then drop the entries this call did not use. The early returns come before the
// last pass, so they leave the cache as it is.
void DetailRenderer::Render(Camera* camera, float detailDistance, int layer, float density, bool collectPatches)
{
    m_Submitted = 0;
    // Density ends up in 0..1, and a non-finite value counts as 0.
    density = std::isfinite(density) ? std::max(0.0f, std::min(density, 1.0f)) : 0.0f;
    ++m_RenderCount;
    TerrainData* data = m_Database;
    if (camera == nullptr || data == nullptr || !std::isfinite(detailDistance) || detailDistance <= 0.0f)
        return;
    m_TerrainSize = data->GetHeightmap().GetSize();
    DetailDatabase& details = data->GetDetailDatabase();
    const float windTime = GetWindTime();
    // Time is added up step by step, so a change of strength alters the pace from now on without a
    // jump in the wave. A step of 0.5 at strength 0.4 adds 0.5 * 0.4 * 0.05 = 0.01. The first call
    // just records the time.
    if (m_HasWindTime && windTime > m_LastWindTime && std::isfinite(details.GetWavingGrassStrength()))
        m_WavingTime += (windTime - m_LastWindTime) * details.GetWavingGrassStrength() * 0.05f;
    m_LastWindTime = windTime;
    m_HasWindTime = true;
    const int p = details.GetPatchCount();
    // Written as !(size > 0) so that NaN is refused as well; the sizes are divisors below.
    if (p <= 0 || (size_t)p * p != details.GetPatches().size() || !(m_TerrainSize.x > 0.0f) || !(m_TerrainSize.z > 0.0f))
        return;
    // A new detail resolution empties every patch without telling the renderers.
    if (p != m_CachedPatchCount || details.GetPatchSamples() != m_CachedPatchSamples)
    {
        ReloadAllDetails();
        m_CachedPatchCount = p;
        m_CachedPatchSamples = details.GetPatchSamples();
    }
    // An atlas a script destroyed is packed again.
    if (details.IsTextureAtlasLost())
        details.SetDetailPrototypesDirty();
    // Must come before the patches are fetched, since BuildMesh reads the prototypes' geometry.
    details.UpdateDetailPrototypesIfDirty();
    if (Texture2D* atlas = details.GetTextureAtlas())
        for (const PPtr<Material>& reference : m_Materials)
            if (Material* material = reference)
                if (material->HasProperty(DetailRendering::Names().mainTex))
                    material->SetTexture(DetailRendering::Names().mainTex, atlas);

    // The camera relative to the terrain's origin. Mesh positions are relative to it as well, so
    // distances can be measured without moving the bounds.
    const Vector3f rel = camera->GetPosition() - m_Position;
    // The half rounds to the nearest patch border, and the extra 1 in the radius makes up for it.
    // With 16 patches over 1600 units, a camera at 260 and distance 150: cx = floor(3.1) = 3, rx =
    // 2 + 1 = 3, so patches 0 to 6 are considered.
    const int cx = DetailRendering::FloorToInt(rel.x * p / m_TerrainSize.x + 0.5f), cz = DetailRendering::FloorToInt(rel.z * p / m_TerrainSize.z + 0.5f);
    const int rx = DetailRendering::FloorToInt(std::ceil(std::min(p * detailDistance / m_TerrainSize.x, 1.0e6f))) + 1;
    const int rz = DetailRendering::FloorToInt(std::ceil(std::min(p * detailDistance / m_TerrainSize.z, 1.0e6f))) + 1;
    const int x0 = DetailRendering::ClampInt(cx - rx, 0, p - 1), x1 = DetailRendering::ClampInt(cx + rx, 0, p - 1);
    const int z0 = DetailRendering::ClampInt(cz - rz, 0, p - 1), z1 = DetailRendering::ClampInt(cz + rz, 0, p - 1);

    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    bool takesPart[kModeCount] = {true, true, true};
    Material* billboard = m_Materials[kDetailBillboard];
    Shader* billboardShader = billboard != nullptr ? billboard->GetShader() : nullptr;
    // Billboards depend on their shader to open the quads, so without support for it their meshes
    // are not even built.
    takesPart[kDetailBillboard] = billboardShader != nullptr && billboardShader->IsSupported();

    const float distanceSqr = detailDistance * detailDistance;
    // Without collecting, meshes are built for the whole grid, but patches outside the square stay
    // invisible.
    const int visitX0 = collectPatches ? x0 : 0, visitX1 = collectPatches ? x1 : p - 1;
    const int visitZ0 = collectPatches ? z0 : 0, visitZ1 = collectPatches ? z1 : p - 1;
    for (int y = visitZ0; y <= visitZ1; ++y)
        for (int x = visitX0; x <= visitX1; ++x)
        {
            if (details.IsPatchEmpty(x, y))
                continue;
            for (int mode = 0; mode < kModeCount; ++mode)
            {
                if (!takesPart[mode])
                    continue;
                PatchRender& entry = GrabCachedPatch(x, y, (DetailRenderMode)mode, density);
                // Reset first, because each continue below must leave the patch hidden, whatever
                // an earlier call found.
                entry.visible = false;
                Mesh* mesh = entry.mesh;
                if (x < x0 || x > x1 || y < z0 || y > z1 || mesh == nullptr)
                    continue;
                const AABB& bounds = mesh->GetBounds();
                // Squares are compared, which saves a root. For billboards the bounds already
                // include the opened quads, see the end of GenerateMesh.
                if (CalculateSqrDistance(rel, bounds) > distanceSqr)
                    continue;
                // The planes are in world space, so here the bounds are moved by the terrain's
                // position. The terrain is taken as unrotated and unscaled, like the matrix below.
                entry.visible = IntersectAABBFrustumFull(AABB(bounds.GetCenter() + m_Position, bounds.GetExtent()), planes);
            }
        }

    // The camera's right and its up projected onto the image plane, for the billboards.
    Vector3f up(0, 1, 0), right(1, 0, 0);
    if (GameObject* go = camera->GetGameObjectPtr())
        if (Transform* transform = static_cast<Transform*>(go->QueryComponentTransform()))
        {
            // World up is taken into camera space, where dropping z removes the part along the
            // view direction. A level camera gives (0, 1, 0), and the cross product with (0, 0,
            // -1) then gives right = (1, 0, 0). Looking straight down leaves a zero vector, hence
            // NormalizeSafe.
            Vector3f local = transform->InverseTransformDirection(Vector3f(0, 1, 0));
            local.z = 0.0f;
            up = NormalizeSafe(transform->TransformDirection(local));
            right = NormalizeSafe(Cross(transform->TransformDirection(Vector3f(0, 0, -1)), up));
        }
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    const float wavingTime = m_WavingTime;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Material* material = m_Materials[mode];
        if (material == nullptr)
            continue;
        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.SetFloat(DetailRendering::Names().maxDistanceSqr, distanceSqr);
        sheet.SetVector(DetailRendering::Names().cameraPosition, Vector4f(rel.x, rel.y, rel.z, 1.0f / distanceSqr));
        // x is the accumulated wave time, y the speed and z the amount, which is 0 for lit meshes;
        // w repeats the squared distance.
        sheet.SetVector(DetailRendering::Names().waveAndDistance,
                        Vector4f(wavingTime, details.GetWavingGrassSpeed() * 0.4f,
                                 mode == kDetailMeshLit ? 0.0f : details.GetWavingGrassAmount() * 6.0f, distanceSqr));
        const ColorRGBAf& tint = details.GetWavingGrassTint();
        sheet.SetVector(DetailRendering::Names().wavingTint, Vector4f(tint.r, tint.g, tint.b, tint.a), ShaderPropertySheet::kSetFlagGammaValue);
        sheet.SetVector(DetailRendering::Names().cameraRight, Vector4f(right.x, right.y, right.z, 0.0f));
        sheet.SetVector(DetailRendering::Names().cameraUp, Vector4f(up.x, up.y, up.z, 0.0f));
        for (auto& item : m_Cache[mode])
        {
            PatchRender& entry = item.second;
            Mesh* mesh = entry.mesh;
            // An entry not fetched in this call may still carry visible from an earlier one, so
            // its lastUsed is checked too.
            if (entry.lastUsed != m_RenderCount || !entry.visible || mesh == nullptr)
                continue;
            MeshIntermediateRenderer* r = AddMeshIntermediateRenderer(matrix, mesh, PPtr<Material>(material), layer,
                                                                      kShadowCastingOff, true, 0, camera);
            if (r == nullptr)
                continue;
            // Each queued renderer takes its properties from the one sheet filled for this mode.
            r->CopyCustomPropertiesFrom(sheet);
            r->SetLightmapIndexIntNoDirty(m_LightmapIndex == 0xFFFF ? -1 : m_LightmapIndex, kLightmapTypeStatic);
            r->SetLightmapSTNoDirty(m_LightmapST, kLightmapTypeStatic);
            r->SetLightmapIndexIntNoDirty(m_DynamicLightmapIndex == 0xFFFF ? -1 : m_DynamicLightmapIndex, kLightmapTypeDynamic);
            r->SetLightmapSTNoDirty(m_DynamicLightmapST, kLightmapTypeDynamic);
            ++m_Submitted;
        }
    }
    if (collectPatches)
        for (std::map<uint32_t, PatchRender>& cache : m_Cache)
            for (auto it = cache.begin(); it != cache.end();)
            {
                // Entries fetched in this call, including those just queued, have lastUsed equal
                // to m_RenderCount and are kept, so no mesh queued above is destroyed here.
                if (it->second.lastUsed < m_RenderCount)
                {
                    DestroyEntry(it->second);
                    it = cache.erase(it);
                }
                else
                    ++it;
            }
}
