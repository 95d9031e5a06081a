/*
 * Finds the objects that can cast a visible shadow for each shadowed light. AddShadowedLights
 * makes the entries; the directional and local passes then copy the camera's parameters into an
 * entry, replace the planes with a volume stretched toward the light, and filter the renderer
 * lists into the entry's own output. A caster passes the volume or occlusion test, the node test,
 * and a test for the light's type. CullDirectionalCascades can later narrow each caster to the
 * cascades it may reach, using the same volume construction. The shadow cull data in the results
 * has to be ready before either pass, as both do nothing without it.
 */
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Sphere.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Lighting/Base/SharedLightData.h"

namespace
{
// Shared by all caster culling; it changes how the work is divided, not which casters are meant to
// pass.
int gJobRangeSize = kMinShadowCastersPerJob;

// Indexed like the frustum planes, with 4 as near and 5 as far. Adding two entries gives the
// middle of the edge those faces share: faces 0 and 2 give (-1, -1, 0), and adding or subtracting
// entry 5 gives the two ends of that edge.
const Vector3f kFaceCentres[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                  Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// The side planes in the order their edges go round the frustum.
const int kSideOrder[4] = {0, 2, 1, 3};

// Inputs shared by all edges of one volume. The light vector is a direction for directional lights
// and a world position otherwise; the planes are the adjusted copies, not the caller's.
struct EdgeContext
{
    bool isOrthographic;
    const Plane* planes;
    const Matrix4x4f* clipToWorld;
    Vector3f cameraPos;
    float nearFraction;
    float farFraction;
    bool directional;
    Vector3f lightVector;
};

Vector3f ClipToWorld(const EdgeContext& c, Vector3f clip)
{
    const bool nearSide = clip.z < 0.0f;
    if (c.isOrthographic)
    {
        // Orthographic edges run the whole depth: shorten them in clip space.
        const float fraction = nearSide ? c.nearFraction : c.farFraction;
        // With a fraction of 0.5, the far end z = 1 becomes (1 + 1) * 0.5 - 1 = 0, the middle of
        // the depth range.
        if (!nearSide)
            clip.z = (clip.z + 1.0f) * fraction - 1.0f;
    }
    Vector3f world;
    // The plain transform steps in when the perspective one reports failure, so the point is
    // always set.
    if (!c.clipToWorld->PerspectiveMultiplyPoint3(clip, world))
        world = c.clipToWorld->MultiplyPoint3(clip);
    // The side edges of a perspective frustum meet at the camera, so scaling a corner's offset
    // from the camera slides it along its edge. A fraction of 0.3 puts a far corner that was 100
    // deep at depth 30.
    if (!c.isOrthographic)
        world = c.cameraPos + (world - c.cameraPos) * (nearSide ? c.nearFraction : c.farFraction);
    return world;
}

void AddPlane(ShadowCasterCull& out, const Plane& plane)
{
    // A plane that no longer fits is dropped. That can only enlarge the volume, so the cost is
    // extra casters and not missing shadows.
    if (out.planeCount < kMaxShadowCasterPlanes)
        out.planes[out.planeCount++] = plane;
}

// Builds the plane that holds the edge between faces a and b and also the light: its direction for
// directional lights, its position for others. These planes close the volume between the frustum
// and the light, where the faces turned the other way were left out.
void AddEdgePlane(const EdgeContext& c, int a, int b, int axis, ShadowCasterCull& out)
{
    if (out.planeCount >= kMaxShadowCasterPlanes)
        return;
    const Vector3f mid = kFaceCentres[a] + kFaceCentres[b];
    const Vector3f p0 = ClipToWorld(c, mid - kFaceCentres[axis]);
    const Vector3f p1 = ClipToWorld(c, mid + kFaceCentres[axis]);
    const Vector3f outward = c.planes[a].normal + c.planes[b].normal;
    Vector3f normal;
    if (c.directional)
    {
        const Vector3f edge = p1 - p0;
        const float edgeLength = Magnitude(edge);
        // Written as a negated comparison so that a NaN length is rejected as well.
        if (!(edgeLength > 0.0f))
            return;
        normal = Cross(edge / edgeLength, c.lightVector);
        const float length = Magnitude(normal);
        // With a unit edge and a unit light direction this length is the sine of the angle between
        // them. Below 0.001 they are almost parallel and define no usable plane.
        if (!(length >= 0.001f))
            return;
        normal /= length;
    }
    else
    {
        // The normal of the triangle made by the edge and the light position; it has no length
        // when the light lies on the edge's line.
        normal = Cross(p1 - p0, c.lightVector - p0);
        const float length = Magnitude(normal);
        if (!(length > 1e-12f))
            return;
        normal /= length;
    }
    // The cross product's sign depends on the order of the edge's ends. Matching the sum of the
    // two face normals makes the new plane keep the same side as those faces, which is the side
    // with positive distances.
    if (Dot(normal, outward) < 0.0f)
        normal = -normal;
    AddPlane(out, Plane(normal, -Dot(normal, p0)));
}

// Compacts `list` in place with the given test.
template<class Test>
void FilterList(IndexList& list, Test test)
{
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (test(index))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

bool IsBoxOutsidePlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = box.GetExtent();
    // The box's half-size measured along the normal. With normal (1, 0, 0), a centre 2 behind the
    // plane and a half-width of 3, the sum is 1, so the box still reaches the inside; a box that
    // just touches the plane also stays.
    const float reach = e.x * std::fabs(n.x) + e.y * std::fabs(n.y) + e.z * std::fabs(n.z);
    return plane.GetDistanceToPoint(box.GetCenter()) + reach < 0.0f;
}

enum CasterFilter
{
    kFilterDirectional,
    kFilterSpot,
    kFilterPoint
};

// One light's casters in one list: range jobs of at least the job size, each writing its own part of
// the output, compacted in order afterwards (all inline here).
// With occlusion, `umbra` fills each range through the light's shadow culler (`listIndex` names the
// renderer list) in place of the plane test.
void CullCasterList(const SceneCullingParameters& params, const RendererCullData& list, IndexList& output,
                    const ShadowCasterCullContext& context, CasterFilter filter, IUmbra* umbra = nullptr,
                    const Umbra::ShadowCuller* culler = nullptr, int listIndex = 0)
{
    // Cleared first, so a list with no renderers ends up empty and keeps no earlier result.
    output.size = 0;
    const int count = (int)list.rendererCount;
    if (count == 0 || output.indices == nullptr)
        return;
    const int rangeSize = gJobRangeSize > 0 ? gJobRangeSize : kMinShadowCastersPerJob;
    // Rounds up: 250 casters with a range size of 100 give (250 + 99) / 100 = 3 ranges, the last
    // with 50.
    const unsigned rangeCount = (unsigned)((count + rangeSize - 1) / rangeSize);
    for (int begin = 0; begin < count; begin += rangeSize)
    {
        const int end = begin + rangeSize < count ? begin + rangeSize : count;
        IndexList range;
        // Each range writes directly behind the survivors of the ranges before it. Those kept no
        // more than they covered, so this position is never past `begin`. The output needs room
        // for the whole list, which is not checked here.
        range.indices = output.indices + output.size;
        range.size = 0;
        range.reservedSize = end - begin;
        if (umbra != nullptr)
        {
            // The module writes the range at its own start in the output; move it down to the
            // compacted end of the ranges before it.
            ShadowCullingJobData job = {&params, culler, listIndex, &output};
            BlockRange block = {(unsigned)begin, (unsigned)(end - begin), rangeCount};
            int written = umbra->CullShadowCastersWithUmbraThreaded(job, block, begin / rangeSize);
            // The count is forced into 0 to the range's length, because it sets how much is moved
            // and read next.
            written = written < 0 ? 0 : (written > end - begin ? end - begin : written);
            // The source and target can overlap when few earlier casters were dropped, which
            // memmove allows and memcpy does not.
            if (output.size != begin && written > 0)
                std::memmove(range.indices, output.indices + begin, sizeof(int) * (size_t)written);
            range.size = written;
            // The static query answers scene indices; keep those of this list only.
            FilterList(range, [&](int i) { return i >= 0 && i < count; });
        }
        else
            CullShadowCastersWithoutUmbra(range, params, list.bounds, begin, end);
        // The occlusion and plane tests know nothing of layers, disabled nodes or LOD. The
        // parameters are the light's copy, whose per-layer distance test is switched off.
        FilterList(range, [&](int i) { return IsNodeVisible(list.nodes[i], list.bounds[i], params); });
        switch (filter)
        {
        case kFilterDirectional:
            CullDirectionalShadows(range, list.nodes, list.bounds, context);
            break;
        case kFilterSpot:
            CullSpotShadows(range, list.nodes, list.bounds, context);
            break;
        case kFilterPoint:
            CullPointShadows(range, list.nodes, list.bounds, context);
            break;
        }
        if (params.customCullCallback != nullptr)
            params.customCullCallback(list.nodes, list.bounds, range, params.customCullUserData);
        // Added only after every filter and the callback, so the next range starts right behind
        // the final survivors.
        output.size += range.size;
    }
}

ShadowCasterCullContext MakeContext(const ActiveLight& light, const ShadowCullData& data, bool excludeLightmapped)
{
    ShadowCasterCullContext context;
    context.data = &data;
    context.light = &light;
    const uint32_t lightMask = light.lightData != nullptr ? light.lightData->m_CullingMask : 0u;
    // A caster's layer must be in both masks: 6 and 3 leave 2, so only layer 1 passes. A light
    // without data gets mask 0, which rejects every caster.
    context.layerMask = data.cullingMask & lightMask;
    context.excludeLightmapped = excludeLightmapped;
    // Only the point light pass fills this in; with the zero sphere CullPointShadows would test
    // against a single point at the origin.
    context.lightSphere = Vector4f(0, 0, 0, 0);
    return context;
}

bool ExcludeLightmapped(const ActiveLight& light, const SceneCullingParameters& params)
{
    return light.lightmapMode == 1 && params.excludeLightmappedShadowCasters;
}
} // namespace

void SetShadowCasterJobRangeSizeForTests(int size)
{
    // Zero or a negative size restores the default. The value is global and stays until it is set
    // again.
    gJobRangeSize = size > 0 ? size : kMinShadowCastersPerJob;
}

// Builds the frustum stretched toward the light: the faces the stretch does not cross are kept,
// and a new plane is added along each edge between a kept and a dropped face. The result is a
// volume for casters, so it may hold objects outside the frustum itself. `planes` needs six
// entries, and a null `skipPlanes` skips none.
void CalculateShadowCasterCull(bool isOrthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                               const Vector3f& cameraPos, float nearFraction, float farFraction, int lightType,
                               const Vector3f& lightVector, ShadowCasterCull& out, const bool* skipPlanes)
{
    out.planeCount = 0;
    Plane volume[6];
    bool facing[6];
    bool usable[6];
    const bool directional = lightType == kLightDirectional;
    for (int i = 0; i < 6; ++i)
    {
        volume[i] = planes[i];
        if (directional)
        {
            // Moving a point against the light direction raises its distance to a plane kept here.
            // With light going down (0, -1, 0), the bottom face with normal (0, 1, 0) gives -1 and
            // stays, while the top face gives 1 and goes, so that objects above the view can still
            // cast into it.
            facing[i] = Dot(planes[i].normal, lightVector) < 0.0f;
            usable[i] = true;
        }
        else
        {
            const float t = planes[i].GetDistanceToPoint(lightVector);
            // For a positioned light a face is kept when the light is on its inner side, with a
            // tolerance of 0.01.
            facing[i] = t > -0.01f;
            // A light almost in the face's plane would give edge planes that nearly repeat the
            // face or have no stable direction, so such a face takes part in no edge.
            usable[i] = !(t > -0.01f && t < 0.01f);
            // Pushes the kept face outward until the light lies on it: at a distance of -0.005 the
            // plane's distance term grows by 0.005, and the light is then at 0.
            if (facing[i] && t < 0.0f)
                volume[i].distance -= t;
        }
    }
    for (int i = 0; i < 6; ++i)
        if (facing[i] && (skipPlanes == nullptr || !skipPlanes[i]))
            AddPlane(out, volume[i]);

    EdgeContext context = {isOrthographic, volume, &clipToWorld, cameraPos, nearFraction, farFraction, directional,
                           lightVector};
    // Neighbours in this order share an edge that runs in depth, hence axis 5. The mask wraps the
    // last side back to the first.
    for (int k = 0; k < 4; ++k)
    {
        const int a = kSideOrder[k];
        const int b = kSideOrder[(k + 1) & 3];
        if (skipPlanes != nullptr && (skipPlanes[a] || skipPlanes[b]))
            continue;
        if (facing[a] != facing[b] && usable[a] && usable[b])
            AddEdgePlane(context, a, b, 5, out);
    }
    for (int cap = 4; cap <= 5; ++cap)
    {
        if (skipPlanes != nullptr && skipPlanes[cap])
            continue;
        // An edge between a cap and a side runs along the direction of the next side in the order.
        // For cap 4 and side 0 the middle is (-1, 0, -1), and axis 2 gives the ends (-1, 1, -1)
        // and (-1, -1, -1). Only a skipped cap matters here: its edges with skipped sides are
        // still added.
        for (int k = 0; k < 4; ++k)
        {
            const int s = kSideOrder[k];
            if (facing[cap] != facing[s] && usable[cap] && usable[s])
                AddEdgePlane(context, cap, s, kSideOrder[(k + 1) & 3], out);
        }
    }
}

// Expects `params` to hold a copy of the camera's parameters already, and overwrites the view,
// LOD, mask and plane fields with those of the shadow range. Whatever it does not touch, such as
// the renderer lists and the custom callback, stays the camera's.
void PrepareParametersCullShadowCasters(const ActiveLight& light, const ShadowCullData& data, SceneCullingParameters& params,
                                        ShadowedLight& shadowedLight)
{
    CreateCullingOutput(params.renderers, shadowedLight.cullingOutput);
    const SharedLightData* lightData = light.lightData;
    const bool directional = lightData != nullptr && lightData->m_Type == kLightDirectional;
    const Vector3f lightVector = lightData == nullptr ? Vector3f(0, 0, 1)
                                 : directional        ? lightData->GetWorldDirection()
                                                      : lightData->GetWorldPosition();
    ShadowCasterCull cull;
    CalculateShadowCasterCull(data.isOrthographic, data.shadowFrustumPlanes, data.shadowClipToWorld, data.cameraPosition,
                              1.0f, data.shadowFarRatio, lightData != nullptr ? lightData->m_Type : kLightSpot,
                              lightVector, cull, nullptr);
    params.worldToClipMatrix = data.cullingMatrix;
    params.position = data.cameraPosition;
    params.isOrthographic = data.isOrthographic;
    params.lodParams.cameraPosition = data.cameraPosition;
    params.lodParams.fieldOfView = data.fieldOfView;
    params.lodParams.orthoSize = data.orthoSize;
    params.lodParams.cameraPixelHeight = (int32_t)data.cameraPixelHeight;
    params.cullingMask = data.cullingMask;
    // IsShadowCaster applies the shadow data's own layer distances, so the camera's must not be
    // applied as well by IsNodeVisible.
    params.layerCull = kLayerCullNone;
    SetCullingPlanes(params, cull.planes, cull.planeCount);
    if (directional)
        params.lightDirection = -lightVector;
}

// Appends the indices from begin up to, but not including, end. The caller sets the starting size
// and provides the room.
void CullShadowCastersWithoutUmbra(IndexList& list, const SceneCullingParameters& params, const AABB* bounds, int begin,
                                   int end)
{
    for (int i = begin; i < end; ++i)
        if (IntersectAABBPlaneBoundsOptimized(bounds[i], params.optimizedCullingPlanes, params.cullingPlaneCount))
            list.indices[list.size++] = i;
}

bool IsShadowCaster(const SceneNode& node, const AABB& bounds, const ShadowCasterCullContext& context)
{
    if (node.renderer == nullptr)
        return false;
    const SharedRendererData& renderer = node.renderer->GetRendererData();
    if (renderer.castShadows == kShadowCastingOff)
        return false;
    // With the exclusion on, only renderers whose static lightmap index is 0xFFFF can still cast.
    if (context.excludeLightmapped && renderer.lightmapIndex[kLightmapTypeStatic] != 0xFFFF)
        return false;
    // Besides applying the mask, this keeps the layer within 0 to 31, which the distance lookup
    // below relies on.
    if ((uint32_t)node.layer >= 32u || (context.layerMask & (1u << node.layer)) == 0)
        return false;
    const ShadowCullData& data = *context.data;
    const float distance = data.layerCullDistances[node.layer];
    // Zero means the layer has no shadow distance of its own.
    if (distance == 0.0f)
        return true;
    if (data.layerCullSpherical)
    {
        const Vector3f offset = bounds.GetCenter() - data.cameraPosition;
        // Judged by the box centre alone, so a large object goes as soon as its centre is past the
        // limit.
        return !(Dot(offset, offset) > distance * distance);
    }
    // A far plane moved to the layer's distance, facing the same way as the shadow range's own.
    // Here the whole box has to be beyond it before the caster is dropped, unlike in the spherical
    // case.
    const Plane layerFar(data.shadowFrustumPlanes[5].normal, data.farPlaneBase + distance);
    return !IsBoxOutsidePlane(bounds, layerFar);
}

void CullDirectionalShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullContext& context)
{
    // No shape test is needed for the light: its volume was already applied to the range before
    // this filter.
    FilterList(list, [&](int i) { return IsShadowCaster(nodes[i], bounds[i], context); });
}

void CullPointShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullContext& context)
{
    // The caller has to put the light's sphere in the context beforehand. The cheaper caster test
    // runs first, and a box that only touches the sphere stays.
    const Sphere sphere(Vector3f(context.lightSphere.x, context.lightSphere.y, context.lightSphere.z), context.lightSphere.w);
    FilterList(list, [&](int i) {
        return IsShadowCaster(nodes[i], bounds[i], context) && IntersectAABBSphereInclusive(bounds[i], sphere);
    });
}

void CullSpotShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullContext& context)
{
    const SharedLightData* light = context.light != nullptr ? context.light->lightData : nullptr;
    if (light == nullptr)
    {
        // Without a light there is no cone to test, so nothing is kept.
        list.size = 0;
        return;
    }
    // The light's perspective, looking along its forward axis.
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light->m_CotanHalfSpotAngle, 0.0001f, light->m_Range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    // Read from right to left: world to light space, then z mirrored because the projection looks
    // along negative z, then the light's perspective. The planes taken from the product are in
    // world space.
    const Matrix4x4f lightClip = projection * flip * light->m_WorldToLocal;
    Plane planes[6];
    ExtractProjectionPlanes(lightClip, planes);
    FilterList(list, [&](int i) {
        // The world box gives a cheap first answer before the tighter test, which has to build six
        // planes for each object.
        if (!IsShadowCaster(nodes[i], bounds[i], context) || !IntersectAABBPlaneBounds(bounds[i], planes, 6))
            return false;
        const TransformInfo& info = nodes[i].renderer->GetRendererData().transformInfo;
        Plane local[6];
        // Including the object's own matrix yields planes in its local space, where the box fits
        // closely. A pole 10 long turned by 45 degrees has a world box about 7 by 7, which can
        // touch the cone although the pole does not.
        ExtractProjectionPlanes(lightClip * info.worldMatrix, local);
        return IntersectAABBPlaneBounds(info.localAABB, local, 6);
    });
}

// Handles the active lights from begin up to end, clamped to the array, and returns how many were
// added. Entries are appended in call order, and the directional pass starts at entry 0, so
// directional lights have to be added before local ones.
int AddShadowedLights(CullResults& results, int begin, int end)
{
    ActiveLights& active = results.activeLights;
    int added = 0;
    const int count = (int)active.lights.size();
    for (int i = begin < 0 ? 0 : begin; i < end && i < count; ++i)
    {
        ActiveLight& light = active.lights[i];
        // Reset first, so a light rejected below does not keep an index from an earlier run.
        light.shadowedLightIndex = -1;
        if (!light.isOnScreen || !light.withinShadowRange || light.lightData == nullptr ||
            light.lightData->m_Shadows.m_Type == 0)
            continue;
        // Taken before the append, when the size equals the index of the new entry: with two
        // entries present the light gets 2.
        light.shadowedLightIndex = (int32_t)results.shadowedLights.size();
        ShadowedLight& entry = results.shadowedLights.push_back_construct();
        entry.lightIndex = i;
        ++added;
    }
    return added;
}

// Works on the first `shadowedLightCount` entries, which must be the directional ones.
void CullDirectionalShadowCasters(int shadowedLightCount, const SceneCullingParameters& params, CullResults& results)
{
    if (shadowedLightCount <= 0 || params.renderPath == 0 || results.shadowCullData == nullptr)
        return;
    const ShadowCullData& data = *results.shadowCullData;
    const CullingOutput* camera = params.sceneCullingOutput;
    // The shadow culler builds on the camera's visibility, so it is used only if the camera's own
    // occlusion query was.
    IUmbra* umbra = camera != nullptr && camera->useUmbraOcclusion ? GetIUmbra() : nullptr;
    // Done once before the loop, because all the lights share the same visible dynamic boxes.
    if (umbra != nullptr)
        GenerateCombinedDynamicVisibleList(results);
    const int count = shadowedLightCount < (int)results.shadowedLights.size() ? shadowedLightCount
                                                                              : (int)results.shadowedLights.size();
    for (int s = 0; s < count; ++s)
    {
        ShadowedLight& entry = results.shadowedLights[s];
        const ActiveLight& light = results.activeLights.lights[entry.lightIndex];
        // The copy must come before the preparation, which overwrites parts of it for this light.
        entry.cullParameters = params;
        PrepareParametersCullShadowCasters(light, data, entry.cullParameters, entry);
        const ShadowCasterCullContext context = MakeContext(light, data, ExcludeLightmapped(light, params));
        bool anyRenderers = false;
        for (int l = 0; l < kVisibleListCount; ++l)
            anyRenderers = anyRenderers || entry.cullParameters.renderers[l].rendererCount != 0;
        if (umbra != nullptr && anyRenderers && entry.umbraShadowCuller == nullptr)
        {
            // Only casters whose shadow can fall on what the camera's query saw (the static objects
            // of its visibility and the visible dynamic boxes) stay.
            entry.umbraShadowCuller = umbra->CreateShadowCuller();
            if (entry.umbraShadowCuller != nullptr)
            {
                const dynamic_array<Vector3f>& corners = results.combinedDynamicBounds;
                umbra->BuildMaskShadowCuller(*entry.umbraShadowCuller, camera->umbraVisibility, &entry.cullParameters,
                                             &entry.cullParameters.lightDirection, corners.empty() ? nullptr : corners.data(),
                                             (int)(corners.size() / 2));
            }
        }
        for (int l = 0; l < kVisibleListCount; ++l)
        {
            // If no culler was made, the module is withheld too and the list falls back to the
            // plane test.
            IUmbra* occlusion = entry.umbraShadowCuller != nullptr ? umbra : nullptr;
            CullCasterList(entry.cullParameters, entry.cullParameters.renderers[l], entry.cullingOutput.visible[l], context,
                           kFilterDirectional, occlusion, entry.umbraShadowCuller, l);
        }
    }
}

// Handles entries from first up to end, clamped at both sides. No occlusion culler is passed on,
// so local lights use the plane test.
void CullLocalLightShadowCasters(int first, int end, bool excludeLightmapped, CullResults& results)
{
    if (results.shadowCullData == nullptr)
        return;
    const ShadowCullData& data = *results.shadowCullData;
    const SceneCullingParameters& camera = results.sceneCullParameters;
    const int last = end < (int)results.shadowedLights.size() ? end : (int)results.shadowedLights.size();
    for (int s = first < 0 ? 0 : first; s < last; ++s)
    {
        ShadowedLight& entry = results.shadowedLights[s];
        const ActiveLight& light = results.activeLights.lights[entry.lightIndex];
        entry.cullParameters = camera;
        PrepareParametersCullShadowCasters(light, data, entry.cullParameters, entry);
        const bool exclude = light.lightmapMode == 1 && excludeLightmapped;
        ShadowCasterCullContext context = MakeContext(light, data, exclude);
        const int type = light.lightData != nullptr ? light.lightData->m_Type : -1;
        if (type != kLightSpot && type != kLightPoint)
        {
            // Only spot and point lights have a caster test here; other types get empty lists.
            for (int l = 0; l < kVisibleListCount; ++l)
                entry.cullingOutput.visible[l].size = 0;
            continue;
        }
        if (type == kLightPoint)
        {
            const Vector3f p = light.lightData->GetWorldPosition();
            context.lightSphere = Vector4f(p.x, p.y, p.z, light.lightData->m_Range);
            const dynamic_array<Vector4f>& spheres = results.activeLights.localLightBoundingSpheres;
            // The light's own position and range serve unless its index is valid in the bounding
            // sphere array, whose entry then takes their place.
            if (light.lightIndex >= 0 && (size_t)light.lightIndex < spheres.size())
                context.lightSphere = spheres[light.lightIndex];
        }
        for (int l = 0; l < kVisibleListCount; ++l)
            CullCasterList(entry.cullParameters, entry.cullParameters.renderers[l], entry.cullingOutput.visible[l], context,
                           type == kLightSpot ? kFilterSpot : kFilterPoint);
    }
}

void GenerateCombinedDynamicVisibleList(CullResults& results)
{
    results.combinedDynamicVisibleList.clear();
    results.combinedDynamicBounds.clear();
    const SceneCullingParameters& params = results.sceneCullParameters;
    int offset = 0;
    // List 0 is left out. The others are numbered as if joined: if list 1 has 100 renderers, index
    // 3 of list 2 becomes 103.
    for (int l = 1; l <= 4; ++l)
    {
        const IndexList& visible = results.sceneCullingOutput.visible[l];
        const RendererCullData& list = params.renderers[l];
        for (int i = 0; i < visible.size; ++i)
        {
            const int index = visible.indices[i];
            results.combinedDynamicVisibleList.push_back(offset + index);
            // A missing bound adds no corners, so the corners come in whole pairs but need not
            // line up with the index list.
            if (list.bounds != nullptr && (uint32_t)index < list.rendererCount)
            {
                results.combinedDynamicBounds.push_back(list.bounds[index].GetMin());
                results.combinedDynamicBounds.push_back(list.bounds[index].GetMax());
            }
        }
        // Advances by the list's full renderer count, not by what was visible, so a combined index
        // does not depend on the culling result.
        offset += (int)list.rendererCount;
    }
}

void CullDirectionalCascades(ShadowCasterData* casters, int casterCount, const ShadowCascadeInfo* cascades,
                             int cascadeCount, const Matrix4x4f& lightMatrix, const Vector3f& lightDirection,
                             const ShadowCullData& data, int shadowProjection)
{
    // A single cascade without the sphere projection has nothing to tell apart, so the casters'
    // masks are left untouched.
    if (cascadeCount <= 0 || (cascadeCount == 1 && shadowProjection == 0))
        return;
    if (cascadeCount > 4)
        cascadeCount = 4;
    const Vector3f axisX = lightMatrix.GetAxisX();
    const Vector3f axisY = lightMatrix.GetAxisY();
    Vector3f projected[4];
    ShadowCasterCull volumes[4];
    for (int c = 0; c < cascadeCount; ++c)
    {
        const ShadowCascadeInfo& cascade = cascades[c];
        if (!cascade.enabled)
            continue;
        // The cascade's sphere seen along the light: its centre on the two light axes, and its
        // radius in the third component.
        if (shadowProjection == 1)
            projected[c] = Vector3f(Dot(cascade.outerSphereCenter, axisX), Dot(cascade.outerSphereCenter, axisY),
                                    cascade.outerSphereRadius);
        if (cascadeCount > 1)
        {
            Plane planes[6];
            for (int i = 0; i < 6; ++i)
                planes[i] = data.shadowFrustumPlanes[i];
            // Moves the two caps to the cascade's split. With a near clip of 0.3 and a split at 10
            // the near plane goes 9.7 forward; with a shadow distance of 100 and a split at 30 the
            // far plane comes 70 back.
            planes[4].distance -= cascade.splitNear - data.nearClip;
            planes[5].distance += cascade.splitFar - data.shadowDistance;
            // The sides are the same for all cascades, and the outer caps of the first and last do
            // not separate cascades. What remains are the caps between neighbours and their edge
            // planes.
            const bool skip[6] = {true, true, true, true, c == 0, c == cascadeCount - 1};
            // The fractions are relative to the projection's depths, because the corners come from
            // its clip space: a split at 30 with a projection far of 1000 gives 0.03. A zero depth
            // gives 1, which leaves the corner in place.
            const float nearFraction = data.projectionNear != 0.0f ? cascade.splitNear / data.projectionNear : 1.0f;
            const float farFraction = data.projectionFar != 0.0f ? cascade.splitFar / data.projectionFar : 1.0f;
            CalculateShadowCasterCull(data.isOrthographic, planes, data.shadowClipToWorld, data.cameraPosition, nearFraction,
                                      farFraction, kLightDirectional, lightDirection, volumes[c], skip);
        }
    }
    const uint32_t all = (1u << cascadeCount) - 1u;
    for (int i = 0; i < casterCount; ++i)
    {
        ShadowCasterData& caster = casters[i];
        // Starts with one bit per cascade, 7 for three, and bits are only cleared on proof. A
        // caster without bounds therefore goes into all of them, and a disabled cascade keeps its
        // bit.
        caster.visibleCascades = all;
        if (!caster.hasBounds)
            continue;
        const AABB& box = caster.bounds;
        for (int c = 0; c < cascadeCount; ++c)
        {
            if (!cascades[c].enabled)
                continue;
            bool drop = false;
            if (shadowProjection == 1)
            {
                const float x = Dot(box.GetCenter(), axisX) - projected[c].x;
                const float y = Dot(box.GetCenter(), axisY) - projected[c].y;
                // Compares circles seen along the light and ignores depth, so casters between the
                // light and the cascade stay. A box with extents (3, 4, 0) has radius 5; with a
                // cascade radius of 20 it is dropped beyond a distance of 25.
                const float reach = Magnitude(box.GetExtent()) + projected[c].z;
                drop = std::sqrt(x * x + y * y) > reach;
            }
            // The volumes are built only when there are several cascades; with one, this entry
            // would be an unset volume.
            if (!drop && cascadeCount > 1)
                drop = !IntersectAABBPlaneBounds(box, volumes[c].planes, volumes[c].planeCount);
            if (drop)
                caster.visibleCascades &= ~(1u << c);
        }
    }
}

void CalculateLightShadowFade(const Camera& camera, float strength, float range, float fadeEnd, Vector4f& out)
{
    out.x = 1.0f - strength;
    if (fadeEnd > 0.0f && range > 0.0f)
    {
        out.y = camera.GetFar() / range;
        out.z = 1.0f / (0.2f * range);
        // The line d * z + w runs from 0 to 1 over the last fifth of the range before the fade
        // end. With range and fade end both 100, z is 0.05 and w is -4, giving 0 at depth 80 and 1
        // at depth 100.
        out.w = -(fadeEnd - 0.2f * range) * out.z;
    }
    else
    {
        // Without a valid range the divisions above are avoided, and d * z + w is 1 at every
        // finite depth.
        out.y = std::numeric_limits<float>::infinity();
        out.z = 0.0f;
        out.w = 1.0f;
    }
}

void CalculateLightShadowCenterAndType(const Camera& camera, Vector4f& centerAndType, float& distance, float& radius)
{
    distance = CalculateCameraShadowDistance(camera);
    radius = distance;
    Vector3f centre(0, 0, 0);
    bool used = false;
    if (GetShadowQualityValues().shadowProjection != 0)
    {
        const float offset = CalculateShadowSphereOffset(camera.GetOrthographic(), camera.GetFov());
        // The camera looks along the negative z axis of its matrix. A zero-length axis gives no
        // direction, and the centre then stays at the camera.
        Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
        const float length = Magnitude(forward);
        forward = length > 0.0f ? forward / length : Vector3f(0, 0, 0);
        centre = camera.GetPosition() + forward * (offset * distance);
        // The sphere still ends at the shadow distance straight ahead: with distance 100 and
        // offset 0.4 the centre is 40 in front and the radius 60.
        radius = distance * (1.0f - offset);
        used = true;
    }
    // The last component says whether a sphere was set; when it is 0 the centre is the origin and
    // the radius is the plain shadow distance.
    centerAndType = Vector4f(centre.x, centre.y, centre.z, used ? 1.0f : 0.0f);
}
