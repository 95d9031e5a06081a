/*
 * Turns the registered lights into one camera's list of active lights. FindActiveLights filters
 * them into directional lights and local ones (spot and point), the latter with bounding spheres
 * and shadow flags in parallel arrays. CullLocalLights schedules jobs that sort local lights by
 * index into a visible and an off-screen list and compute screen rectangles. AddDirectionalLights
 * and then AddActiveLocalLights write the final records, the latter only once the culling fence
 * has completed. The index of a local light is its identity throughout, so the arrays must not be
 * reordered or resized between these steps.
 */
#include "Runtime/Lighting/Lights/LightCulling.h"

#include <cmath>

#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/Frustum.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Shaders/Base/TextureDecodeValues.h"
#include "Runtime/Textures/Texture.h"

namespace
{
inline float LightGreyScale(const ColorRGBAf& c)
{
    // The weights sum to 1, so white at full strength gives 1.
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
} // namespace

float GreyScaleValue(const ColorRGBAf& color)
{
    return LightGreyScale(color);
}

bool IsLightValidToRender(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    switch (data.m_Type)
    {
    // A spot needs both a usable range and a usable angle, while a point light passes with a far
    // smaller range. NaN fails these comparisons and makes the light invalid.
    case kLightSpot: return data.GetRange() >= 0.001f && data.m_SpotAngle >= 0.001f;
    case kLightPoint: return data.GetRange() >= 1e-8f;
    default: return true;
    }
}

bool IsLightActiveForCulling(const Light& light, uint32_t cullingMask)
{
    const SharedLightData& data = light.GetLightData();
    // Area lights also stop here, because they report the baked-only mode whatever their baking
    // state.
    if (GetLightmapModeForRender(light) == kLightmapModeBakedOnly)
        return false;
    if ((data.m_CullingMask & cullingMask) == 0)
        return false;
    // Written as a negated comparison so that a NaN intensity is rejected along with the ones that
    // are too dim.
    if (!(data.m_Intensity >= 0.001f))
        return false;
    return IsLightValidToRender(light);
}

// Returns an index into the given array, or -1 when it is empty or holds only lights marked not
// important. On equal scores the earlier light wins, so the result depends on the order of the
// list.
int FindBrightestLightIndex(const Light* const* lights, unsigned count)
{
    int best = -1;
    // Starts below zero so that a black light, with a score of 0, can still be chosen when nothing
    // brighter exists.
    float bestScore = -1.0f;
    for (unsigned i = 0; i < count; ++i)
    {
        const SharedLightData& data = lights[i]->GetLightData();
        if (data.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float score = LightGreyScale(data.m_Color) * data.m_Intensity;
        // Shadow casters are strongly preferred: a white light of intensity 0.5 with shadows
        // scores 0.5 * 16 = 8 and beats an unshadowed white light of intensity 5.
        if (data.m_Shadows.m_Type != 0)
            score *= 16.0f;
        if (score > bestScore)
        {
            bestScore = score;
            best = (int)i;
        }
    }
    return best;
}

// Unless onlyActive is set, lights that are baked, too dim or masked out compete as well. Lights
// marked not important are never returned in either case.
Light* FindBrightestDirectionalLight(bool onlyActive)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    dynamic_array<const Light*> lights(kMemTempAlloc);
    for (LightManager::LightList::iterator it = manager->GetAllLights().begin(); it != manager->GetAllLights().end();
         ++it)
    {
        const Light& light = *it;
        if (light.GetLightData().m_Type != kLightDirectional)
            continue;
        // With every mask bit set, the layer test fails only for a light whose own culling mask is
        // empty.
        if (onlyActive && !IsLightActiveForCulling(light, 0xFFFFFFFFu))
            continue;
        lights.push_back(&light);
    }
    const int index = FindBrightestLightIndex(lights.data(), (unsigned)lights.size());
    // The array holds const pointers only to suit the scoring function; the lights come from the
    // manager's mutable list, so removing const is valid here.
    return index < 0 ? nullptr : const_cast<Light*>(lights[index]);
}

// ---- One camera's active lights ------------------------------------------------------------------

namespace
{
const Rectf kZeroRect(0, 0, 0, 0);

// The fields every record takes from its light.
void FillActiveLightFromLight(const Light& light, ActiveLight& out)
{
    const SharedLightData& data = light.GetLightData();
    // The record takes its own reference, so a later change to the light goes to a fresh copy and
    // this frame keeps the values it was culled with. That reference has to be released when the
    // record is discarded.
    out.lightData = light.AcquireLightData();
    out.shadowedLightIndex = -1;
    out.lightmapMode = GetLightmapModeForRender(light);
    out.cullingMask = data.m_CullingMask;
    out.hasCookie = data.m_HasCookie;
    InitTextureRef(out.cookie, data.m_HasCookie ? light.GetCookie() : nullptr, true);
    out.renderMode = data.m_RenderMode;
    out.type = data.m_Type;
    out.luminance = LightGreyScale(data.m_Color) * data.m_Intensity;
}

LocalLightCullingParameters MakeLocalLightCullingParameters(const ShadowCullData& shadowCullData)
{
    LocalLightCullingParameters parameters;
    parameters.viewDir = shadowCullData.viewDirection;
    // With this offset, Dot(viewDir, p) + viewDepthOffset is the depth of p in front of the
    // camera. For a camera at z = 10 looking along +z the offset is -10, so a point at z = 25 has
    // depth 15.
    parameters.viewDepthOffset = -Dot(shadowCullData.viewDirection, shadowCullData.cameraPosition);
    parameters.farPlane = shadowCullData.farClip;
    // Shadows that would end at or before the near plane can touch nothing visible, so they count
    // as disabled.
    parameters.shadowsEnabled = shadowCullData.shadowDistance > shadowCullData.nearClip;
    parameters.cullingMask = (int32_t)shadowCullData.cullingMask;
    return parameters;
}

inline bool IsLocalLightType(int type)
{
    return type == kLightSpot || type == kLightPoint;
}
} // namespace

void InitTextureRef(TextureRef& ref, const Texture* texture, bool useGPUSize)
{
    // For a null texture only the ID is reset; the other fields keep what they held, so readers
    // must check the ID first.
    if (texture == nullptr)
    {
        ref.textureID = TextureID();
        return;
    }
    ref.textureID = useGPUSize ? texture->GetTextureID() : texture->GetUnscaledTextureID();
    ref.dimension = texture->GetDimension();
    const float width = (float)(useGPUSize ? texture->GetGPUWidth() : texture->GetDataWidth());
    const float height = (float)(useGPUSize ? texture->GetGPUHeight() : texture->GetDataHeight());
    // The first two components are the texture's texel size, the last two its width and height in
    // texels, from the GPU or the data size as the caller chose.
    ref.texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), width, height);
    // The texture's stored colour space matters only when rendering in linear space; otherwise 0
    // is passed.
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? (int)texture->GetStoredColorSpace() : 0;
    ref.decodeValues = GetTextureDecodeValues((int)texture->GetUsageMode(), colorSpace);
}

// Appends to the four arrays without clearing them, so the caller passes them empty. Without a
// light manager they are left untouched.
void FindActiveLights(dynamic_array<const Light*>& directionalLights, dynamic_array<const Light*>& localLights,
                      dynamic_array<Vector4f>& spheres, dynamic_array<int>& shadowFlags, const ShadowCullData& shadowCullData)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;
    for (LightManager::LightList::iterator it = manager->GetAllLights().begin(); it != manager->GetAllLights().end(); ++it)
    {
        const Light& light = *it;
        if (!IsLightActiveForCulling(light, shadowCullData.cullingMask))
            continue;
        const SharedLightData& data = light.GetLightData();
        switch (data.m_Type)
        {
        case kLightDirectional: directionalLights.push_back(&light); break;
        case kLightSpot:
        case kLightPoint:
        {
            float radius = data.GetRange();
            // A spot's range is measured along its axis, so the rim of its cone lies further from
            // the apex. Dividing by the cosine of the half angle gives that distance: with range
            // 10 and an inverse cosine of 2 the sphere has radius 20.
            if (data.m_Type == kLightSpot)
                radius *= data.m_InvCosHalfSpotAngle;
            const Vector3f position = data.GetWorldPosition();
            // The three pushes must stay together: the culling jobs use one index for the light,
            // its sphere and its shadow flag.
            localLights.push_back(&light);
            spheres.push_back(Vector4f(position.x, position.y, position.z, radius));
            shadowFlags.push_back(data.m_Shadows.m_Type != 0 ? 1 : 0);
            break;
        }
        default:
            DebugStringToFile("Unsupported light type", 0, __FILE__, __LINE__, kLogModeError, light.GetInstanceID());
            break;
        }
    }
}

void InitDirectionalActiveLight(const Light& light, ActiveLight& out)
{
    FillActiveLightFromLight(light, out);
    out.withinShadowRange = true;
    out.isOnScreen = true;
    out.isOffScreen = false;
    // Infinite extents, since a directional light has no position or reach; its screen rectangles
    // likewise cover the whole view for both eyes.
    out.boundingBox = AABB(Vector3f(0, 0, 0), Vector3f::infinityVec);
    out.screenRect[0] = Rectf(0, 0, 1, 1);
    out.screenRect[1] = Rectf(0, 0, 1, 1);
    out.fade = 1.0f;
}

// Puts the main light first, so when hasMainLight is set it is record 0; the rest follow in their
// input order. If all lights are marked not important there is no main light, but they are still
// added.
void AddDirectionalLights(const Light* const* lights, unsigned count, ActiveLights& activeLights)
{
    activeLights.hasShadowedDirectionalLight = false;
    const int main = FindBrightestLightIndex(lights, count);
    activeLights.hasMainLight = main >= 0;
    if (main >= 0)
    {
        activeLights.lights.push_back(ActiveLight());
        InitDirectionalActiveLight(*lights[main], activeLights.lights.back());
        if (lights[main]->GetLightData().m_Shadows.m_Type != 0)
            activeLights.hasShadowedDirectionalLight = true;
    }
    for (unsigned i = 0; i < count; ++i)
    {
        if ((int)i == main)
            continue;
        activeLights.lights.push_back(ActiveLight());
        InitDirectionalActiveLight(*lights[i], activeLights.lights.back());
        if (lights[i]->GetLightData().m_Shadows.m_Type != 0)
            activeLights.hasShadowedDirectionalLight = true;
    }
    // Counts the whole list, so this must run on an empty list and before any local light is
    // added.
    activeLights.numDirLights = (int32_t)activeLights.lights.size();
}

// Builds a closed hull around the light's volume, clips it at the near plane and projects it once
// per eye. The hull is a cube for a point light and a pyramid for anything else, so callers pass
// only spot and point lights. infos must have room for eyeCount entries.
void CalculateLightScreenBounds(const ShadowCullData& shadowCullData, const Light& light, const Matrix4x4f& lightMatrix,
                                int eyeCount, LightScreenInfo* infos)
{
    const SharedLightData& data = light.GetLightData();
    Vector3f hull[24];
    uint8_t faceCounts[6];
    int faceCount = 0;
    if (data.m_Type == kLightPoint)
    {
        const Vector3f c = data.GetWorldPosition();
        const float r = data.m_Range;
        Vector3f corners[8];
        // Bits 0, 1 and 2 of the corner number choose the positive side in x, y and z: corner 5 is
        // (+r, -r, +r). The face table below depends on this numbering.
        for (int i = 0; i < 8; ++i)
            corners[i] = c + Vector3f((i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? r : -r);
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                hull[f * 4 + k] = corners[kFaces[f][k]];
            faceCounts[f] = 4;
        }
        faceCount = 6;
    }
    else
    {
        Vector3f b[5];
        CalculateSpotLightBounds(data.GetRange(), data.m_CotanHalfSpotAngle, lightMatrix, b);
        // Points 1 to 4 form the base and point 0 is the apex shared by the four side triangles.
        // This uses 4 + 4 * 3 = 16 of the 24 hull entries; the cube needs all 24.
        hull[0] = b[1];
        hull[1] = b[2];
        hull[2] = b[3];
        hull[3] = b[4];
        faceCounts[0] = 4;
        for (int t = 0; t < 4; ++t)
        {
            hull[4 + t * 3 + 0] = b[0];
            hull[4 + t * 3 + 1] = b[1 + t];
            // The modulo closes the pyramid: the last triangle joins base point 4 back to base
            // point 1.
            hull[4 + t * 3 + 2] = b[1 + (t + 1) % 4];
            faceCounts[1 + t] = 3;
        }
        faceCount = 5;
    }

    // Against the near plane, pushed a little away from the camera so that a volume touching it
    // is cut cleanly.
    const Vector3f& n = shadowCullData.viewDirection;
    const Vector3f p = shadowCullData.cameraPosition + n * shadowCullData.nearClip;
    const float np = Dot(n, p);
    // The push grows with the distance from the origin and with the light's range, so it does not
    // vanish in rounding at large coordinates. With np = 1000 and a range of 10 it is 1010 *
    // 0.0001 = 0.101 units.
    const Plane clip(n, -np - (std::fabs(np) + data.GetRange()) * 0.0001f);
    for (int eye = 0; eye < eyeCount; ++eye)
    {
        const Matrix4x4f& matrix = eyeCount > 1 ? shadowCullData.eyeWorldToClip[eye] : shadowCullData.worldToClip;
        MinMaxAABB box;
        CalcHullBounds(hull, faceCounts, faceCount, clip, matrix, box);
        LightScreenInfo& info = infos[eye];
        // A box without positive width and height covers nothing on screen, so the light gets a
        // zero rectangle and is not visible to this eye.
        if (box.m_Max.x > box.m_Min.x && box.m_Max.y > box.m_Min.y)
        {
            // Maps clip coordinates from -1..1 to 0..1. A box from -0.5 to 0.5 starts at (-0.5 +
            // 1) * 0.5 = 0.25 and is 1 * 0.5 = 0.5 wide.
            info.screenRect = Rectf((box.m_Min.x + 1.0f) * 0.5f, (box.m_Min.y + 1.0f) * 0.5f,
                                    (box.m_Max.x - box.m_Min.x) * 0.5f, (box.m_Max.y - box.m_Min.y) * 0.5f);
            info.isVisible = true;
        }
        else
        {
            info.screenRect = kZeroRect;
            info.isVisible = false;
        }
    }
}

// Handles one block of lights, possibly alongside other blocks. Its results go to the same slice
// of the output lists that its input indices cover; it can never produce more entries than it
// reads, so blocks do not write over each other.
void CullLocalLightsJob(void* jobData, unsigned block)
{
    LocalLightCullingJobData& data = *static_cast<LocalLightCullingJobData*>(jobData);
    BlockRange& range = data.blockRanges[block];
    const SceneCullingParameters& params = *data.cullingParameters;
    const int eyeCount = data.shadowCullData->stereo ? 2 : 1;
    int visibleCount = 0;
    int offScreenCount = 0;
    int32_t* visible = data.visibleList->indices + range.startIndex;
    int32_t* offScreen = data.offScreenList->indices + range.startIndex;
    float* fades = data.offScreenFades + range.startIndex;
    for (unsigned j = range.startIndex; j < range.startIndex + range.rangeSize; ++j)
    {
        // Screen information is stored per light and then per eye: in stereo, light 3 uses entries
        // 6 and 7. AddActiveLocalLights indexes it the same way.
        LightScreenInfo* infos = data.screenInfos + (size_t)j * (size_t)eyeCount;
        for (int eye = 0; eye < eyeCount; ++eye)
            infos[eye].isVisible = false;
        const Vector4f& sphere = data.spheres[j];
        const float d = PointDistanceToFrustum(sphere, params.cullingPlanes, params.cullingPlaneCount);
        const float r = sphere.w;
        // The sphere reaches into the frustum when its centre is nearer to it than the radius. The
        // finer per-eye rectangle is worked out only for these lights.
        if (d < r)
        {
            visible[visibleCount++] = (int32_t)j;
            const Light& light = *data.lights[j];
            if (IsLocalLightType(light.GetLightData().m_Type))
                CalculateLightScreenBounds(*data.shadowCullData, light, light.GetLightData().m_LocalToWorld, eyeCount,
                                           infos);
        }
        else if (d < 2.0f * r)
        {
            offScreen[offScreenCount] = (int32_t)j;
            // The fade falls from 1 where the sphere just touches the frustum towards 0 at twice
            // the radius. With r = 10 and d = 15 it is 1 - 5 / 10 = 0.5.
            fades[offScreenCount] = 1.0f - (d - r) / r;
            ++offScreenCount;
        }
    }
    // From here on rangeSize means the number of visible lights, no longer the number of inputs.
    // It must be set after the loop, which still uses the old value as its limit, and before the
    // occlusion query, which works on this range.
    range.rangeSize = (unsigned)visibleCount;
    data.blockOffScreenCounts[block] = offScreenCount;
    // The occlusion module drops the block's lights the camera's occlusion query hides.
    if (IUmbra* umbra = GetIUmbra())
    {
        LocalLightCullJobData view = {data.cullingParameters, data.spheres, data.lightCount, data.shadowFlags,
                                      reinterpret_cast<const void* const*>(data.lights), data.shadowCullData,
                                      data.visibleList};
        umbra->OcclusionCullLocalLights(view, range);
    }
}

// Runs after all blocks and closes the gaps between their slices, keeping the order of lights
// within and across blocks.
void CullLocalLightsCombineJob(void* jobData)
{
    LocalLightCullingJobData* data = static_cast<LocalLightCullingJobData*>(jobData);
    int visibleTotal = 0;
    int offScreenTotal = 0;
    for (int b = 0; b < data->blockCount; ++b)
    {
        const unsigned start = data->blockRanges[b].startIndex;
        // Copying in place works because blocks are taken in rising order and the write position
        // never passes the read position. With blocks starting at 0 and 4 that kept 2 and 3
        // lights, entries 4, 5 and 6 move to 2, 3 and 4.
        for (unsigned k = 0; k < data->blockRanges[b].rangeSize; ++k)
            data->visibleList->indices[visibleTotal++] = data->visibleList->indices[start + k];
        for (int k = 0; k < data->blockOffScreenCounts[b]; ++k)
        {
            data->offScreenList->indices[offScreenTotal] = data->offScreenList->indices[start + k];
            data->offScreenFades[offScreenTotal] = data->offScreenFades[start + k];
            ++offScreenTotal;
        }
    }
    data->visibleList->size = visibleTotal;
    data->offScreenList->size = offScreenTotal;
    // The job record ends its life here, so the scheduling code must not use it once the jobs are
    // started.
    OSTRA_DELETE(data, kMemTempJobAlloc);
}

// Only schedules the work. The parameters, arrays and lists are passed on by address, so they must
// stay alive and unmoved until the fence completes, and both lists can be read only after that.
void CullLocalLights(JobFence& fence, const JobFence& dependency, const SceneCullingParameters& params,
                     const dynamic_array<Vector4f>& spheres, const dynamic_array<int>& shadowFlags, IndexList& visible,
                     IndexList& offScreen, dynamic_array<float>& offScreenFades,
                     dynamic_array<LightScreenInfo>& screenInfos, const Light* const* lights,
                     const ShadowCullData& shadowCullData)
{
    // The fence and both list sizes are reset before the early returns, so a call with nothing to
    // cull leaves two empty lists.
    ClearFenceWithoutSync(fence);
    visible.size = 0;
    offScreen.size = 0;
    // Never past any list the caller gave.
    const size_t eyeCount = shadowCullData.stereo ? 2 : 1;
    size_t count = spheres.size();
    count = count < shadowFlags.size() ? count : shadowFlags.size();
    count = count < (size_t)visible.reservedSize ? count : (size_t)visible.reservedSize;
    count = count < (size_t)offScreen.reservedSize ? count : (size_t)offScreen.reservedSize;
    count = count < offScreenFades.size() ? count : offScreenFades.size();
    // Stereo needs two entries per light: 7 entries allow 3 lights.
    count = count < screenInfos.size() / eyeCount ? count : screenInfos.size() / eyeCount;
    if (count == 0)
        return;
    LocalLightCullingJobData* data = OSTRA_NEW(LocalLightCullingJobData, kMemTempJobAlloc)();
    if (data == nullptr)
        return;
    data->cullingParameters = &params;
    data->spheres = spheres.data();
    data->lightCount = (int32_t)count;
    data->shadowFlags = shadowFlags.data();
    data->lights = lights;
    data->shadowCullData = &shadowCullData;
    data->visibleList = &visible;
    data->offScreenList = &offScreen;
    data->offScreenFades = offScreenFades.data();
    data->screenInfos = screenInfos.data();
    // The record has room for 16 blocks; with more lights each block takes more of them.
    data->blockCount = (int32_t)ConfigureCullingBlockRanges(data->blockRanges, (unsigned)count, kMinLightsPerCullingJob);
    ScheduleJobForEachDependsInternal(fence, &CullLocalLightsJob, data, (unsigned)data->blockCount, dependency,
                                      &CullLocalLightsCombineJob);
}

// Fills one record for a spot or point light. sphere must be the one FindActiveLights built, since
// the depth and shadow tests use its radius, which for a spot is larger than the range stored in
// positionRange.
void InitLocalActiveLight(const LocalLightCullingParameters& parameters, const ShadowCullData& shadowCullData,
                          const Light& light, const Matrix4x4f& lightMatrix, float fade, const Vector4f& sphere,
                          const Rectf* rects, bool isStereo, bool isOnScreen, int index, ActiveLight& out)
{
    const SharedLightData& data = light.GetLightData();
    FillActiveLightFromLight(light, out);
    out.isOnScreen = isOnScreen;
    out.isOffScreen = !isOnScreen;
    out.isStereo = isStereo;
    out.screenRect[0] = rects[0];
    out.screenRect[1] = rects[1];
    out.fade = fade;
    out.lightIndex = index;
    const Vector3f position = data.GetWorldPosition();
    out.positionRange = Vector4f(position.x, position.y, position.z, data.GetRange());

    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    const float radius = sphere.w;
    // View depth of the sphere's centre; h below becomes the nearest depth the light can reach,
    // which is what the shadow distance is compared with.
    const float c = Dot(parameters.viewDir, centre) + parameters.viewDepthOffset;
    const float nearPlane = shadowCullData.nearClip;
    float h;
    if (data.m_Type == kLightSpot)
    {
        Vector3f points[5];
        CalculateSpotLightBounds(data.GetRange(), data.m_CotanHalfSpotAngle, lightMatrix, points);
        float minDepth = Dot(parameters.viewDir, points[0]) + parameters.viewDepthOffset;
        float maxDepth = minDepth;
        MinMaxAABB box;
        for (int i = 0; i < 5; ++i)
        {
            // The five hull points give tighter depths than the sphere, which also extends behind
            // the apex of the cone.
            const float depth = Dot(parameters.viewDir, points[i]) + parameters.viewDepthOffset;
            minDepth = depth < minDepth ? depth : minDepth;
            maxDepth = depth > maxDepth ? depth : maxDepth;
            box.Encapsulate(points[i]);
        }
        // The small factors here and on the far plane make a light that almost touches a plane
        // count as crossing it.
        out.intersectsNear = minDepth <= nearPlane * 1.001f;
        out.intersectsFar = maxDepth >= parameters.farPlane * 0.999f;
        // Both values are lower bounds on the light's nearest depth, so the larger one is the
        // better estimate.
        h = c - radius > minDepth ? c - radius : minDepth;
        // A spot entirely beyond the far plane loses its on-screen flag and rectangles, but its
        // record stays in the list.
        if (h > parameters.farPlane)
        {
            out.isOnScreen = false;
            out.screenRect[0] = kZeroRect;
            out.screenRect[1] = kZeroRect;
        }
        out.boundingBox = AABB(box);
    }
    else
    {
        out.boundingBox = AABB(centre, Vector3f(radius, radius, radius));
        h = c - radius;
        out.intersectsNear = c - 1.27f * radius <= nearPlane * 1.001f;
        out.intersectsFar = c + 1.27f * radius >= parameters.farPlane * 0.999f;
    }
    out.withinShadowRange = h < shadowCullData.shadowDistance && parameters.shadowsEnabled;
    if (out.withinShadowRange && shadowCullData.useSphereCulling)
    {
        const Vector3f offset = centre - shadowCullData.shadowCullCenter;
        const float reach = radius + shadowCullData.shadowCullRadius;
        // Compares squared lengths to avoid a square root: with radii 3 and 7, centres more than
        // 10 apart (squared distance above 100) cannot touch. The bounding-box test then runs only
        // for lights that pass this cheaper one.
        if (Dot(offset, offset) > reach * reach || !IsObjectWithinShadowRange(shadowCullData, out.boundingBox))
            out.withinShadowRange = false;
    }
    // A light baked for indirect light only takes part in real time only where it can cast shadows.
    if (out.lightmapMode == kLightmapModeBakedIndirect && !out.withinShadowRange)
    {
        out.isOnScreen = false;
        out.screenRect[0] = kZeroRect;
        out.screenRect[1] = kZeroRect;
    }
}

// Appends four groups in a fixed order: on-screen spots, on-screen points, off-screen spots,
// off-screen points. With the directional count, the four counters mark where each group begins,
// so the order and the counts must change together.
void AddActiveLocalLights(const LocalLightCullingParameters& parameters, const ShadowCullData& shadowCullData,
                          const Vector4f* spheres, const Light* const* lights, const IndexList& visible,
                          float* offScreenFades, IndexList& offScreen, ActiveLights& activeLights,
                          LightScreenInfo* screenInfos)
{
    const bool stereo = shadowCullData.stereo;
    const int eyeCount = stereo ? 2 : 1;
    const int kinds[2] = {kLightSpot, kLightPoint};
    int onScreenCounts[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
    {
        for (int i = 0; i < visible.size; ++i)
        {
            const int j = visible.indices[i];
            const Light& light = *lights[j];
            if (light.GetLightData().m_Type != kinds[k])
                continue;
            const LightScreenInfo* infos = screenInfos + (size_t)j * (size_t)eyeCount;
            Rectf rects[2] = {infos[0].screenRect, stereo ? infos[1].screenRect : kZeroRect};
            // In stereo, being visible to one eye is enough.
            const bool isVisible = infos[0].isVisible || (stereo && infos[1].isVisible);
            if (isVisible)
            {
                activeLights.lights.push_back(ActiveLight());
                InitLocalActiveLight(parameters, shadowCullData, light, light.GetLightData().m_LocalToWorld, 1.0f,
                                     spheres[j], rects, stereo, true, j, activeLights.lights.back());
                ++onScreenCounts[k];
            }
            else if (offScreen.size < offScreen.reservedSize)
            {
                offScreen.indices[offScreen.size] = j;
                offScreenFades[offScreen.size] = 1.0f;
                ++offScreen.size;
            }
        }
    }
    activeLights.numOnscreenSpotLights = onScreenCounts[0];
    activeLights.numOnscreenPointLights = onScreenCounts[1];

    int offScreenCounts[2] = {0, 0};
    const Rectf zero[2] = {kZeroRect, kZeroRect};
    // This pass must come after the one above, which may still add to the off-screen list.
    for (int k = 0; k < 2; ++k)
    {
        for (int i = 0; i < offScreen.size; ++i)
        {
            const int j = offScreen.indices[i];
            const Light& light = *lights[j];
            if (light.GetLightData().m_Type != kinds[k])
                continue;
            activeLights.lights.push_back(ActiveLight());
            InitLocalActiveLight(parameters, shadowCullData, light, light.GetLightData().m_LocalToWorld,
                                 offScreenFades[i], spheres[j], zero, false, false, j, activeLights.lights.back());
            // The counters follow the list a light came from, not the flags InitLocalActiveLight
            // may clear afterwards, so they match the layout of the records.
            ++offScreenCounts[k];
        }
    }
    activeLights.numOffscreenSpotLights = offScreenCounts[0];
    activeLights.numOffscreenPointLights = offScreenCounts[1];
}

// Derives the view-depth parameters from the camera data, for callers that have not prepared them.
void AddActiveLocalLights(const ShadowCullData& shadowCullData, const Light* const* lights, const Vector4f* spheres,
                          const IndexList& visible, float* offScreenFades, IndexList& offScreen,
                          ActiveLights& activeLights, LightScreenInfo* screenInfos)
{
    const LocalLightCullingParameters parameters = MakeLocalLightCullingParameters(shadowCullData);
    AddActiveLocalLights(parameters, shadowCullData, spheres, lights, visible, offScreenFades, offScreen, activeLights,
                         screenInfos);
}
