// A camera's culling entry: the culling record derived from the camera, the renderer lists it is
// offered, the LOD input of every LOD manager, and then scene culling.
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// An empty tag gives -1, meaning no tag, without looking it up. Both the explicit replacement of
// StandaloneCull and the camera's own replacement in CustomCull get their tag ID through here.
int TagIDOrNone(const std::string& tag)
{
    return tag.empty() ? -1 : shadertag::GetShaderTagID(tag);
}
} // namespace

// Runs one of the three static camera callbacks with the camera's scripting object as its
// argument. The call is dropped without an error when the scripting side, the game object or the
// wrapper object is absent, so callers need no checks of their own.
void InvokeCameraScriptEvent(Camera& camera, CameraScriptEvent event)
{
    if (GetMonoManagerPtr() == nullptr || GetCoreScriptingClassesPtr() == nullptr)
        return;
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    // A value other than pre-cull and pre-render ends up at the post-render callback; a new event
    // type needs its own branch here.
    const ScriptingMethodMono& method = event == kCameraScriptPreCull     ? classes.cameraFireOnPreCull
                                        : event == kCameraScriptPreRender ? classes.cameraFireOnPreRender
                                                                          : classes.cameraFireOnPostRender;
    GameObject* go = camera.GetGameObjectPtr();
    if (go == nullptr)
        return;
    MonoObject* wrapper = Scripting::GetComponentObjectToScriptingObject(&camera, go, Camera::GetClassIDStatic());
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(wrapper);
    // Ties an exception thrown by the callback to this camera's instance ID.
    invocation.objectInstanceIDContextForException = camera.GetInstanceID();
    invocation.Invoke();
}

// The flags leave out kCullEvenIfInactive, so CustomCull gives up when the camera or its game
// object turns out to be inactive after the pre-cull scripts.
void Camera::Cull(CullResults& results, bool stereo)
{
    uint32_t flags = CameraCullingParameters::kCullWithLights;
    if (m_State.m_OcclusionCulling)
        flags |= CameraCullingParameters::kCullWithOcclusion;
    if (stereo)
        flags |= CameraCullingParameters::kCullStereo;
    CameraCullingParameters params(*this, flags);
    CustomCull(params, results);
}

// Differs from Cull in that an inactive camera is culled too, stereo is not requested, and a
// replacement shader can be passed in. With a null replacement the tag is ignored and CustomCull
// falls back to the camera's own replacement shader, if it has one.
void Camera::StandaloneCull(Shader* replacement, const std::string& replacementTag, CullResults& results)
{
    uint32_t flags = CameraCullingParameters::kCullEvenIfInactive | CameraCullingParameters::kCullWithLights;
    if (m_State.m_OcclusionCulling)
        flags |= CameraCullingParameters::kCullWithOcclusion;
    CameraCullingParameters params(*this, flags);
    if (replacement != nullptr)
    {
        params.replacementShader = replacement;
        params.replacementTag = TagIDOrNone(replacementTag);
    }
    CustomCull(params, results);
}

// Shared body of Cull and StandaloneCull. The order is fixed by the data: scripts first, since
// they can move or disable things; then the culling record; then terrains, occlusion and culling
// groups, which read that record; then the renderer lists, once bounds are up to date; then shadow
// data and the scene cull itself. An early return leaves results.isValid unset by this call, and
// Render refuses results that are not valid.
void Camera::CustomCull(const CameraCullingParameters& params, CullResults& results)
{
    if (m_IsCulling)
    {
        DebugStringToFile("Recursive culling with the same camera is not possible.", 0, __FILE__, __LINE__, kLogModeError,
                          GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;

    // Culling from the pre-cull scripts on: they may try to destroy this camera, which then waits.
    m_IsCulling = true;
    // The message goes to this camera's game object components first and the static script
    // callback follows, both with m_IsCulling set, so a script that culls this camera again gets
    // the error above.
    SendMessage(kPreCull);
    InvokeCameraScriptEvent(*this, kCameraScriptPreCull);

    // A script may have disabled the camera or its game object just now.
    GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActive() && GetEnabled();
    // Both the game object and the component must be active, unless the caller asked for
    // kCullEvenIfInactive as StandaloneCull does. The guard has to be cleared on this exit, or
    // each later cull of this camera would be reported as recursive.
    if (!active && (params.cullFlags & CameraCullingParameters::kCullEvenIfInactive) == 0)
    {
        m_IsCulling = false;
        return;
    }
    // The rendering path is worked out after the scripts ran, so a path they changed takes effect
    // in this cull. Render later draws with the path stored in the record instead of working it
    // out again.
    PrepareCullingParameters(params, CalculateRenderingPath(), results);
    SceneCullingParameters& record = results.sceneCullParameters;

    // A camera that renders immediate objects draws just its own intermediate renderers, so
    // terrains, occlusion and culling groups have nothing to contribute.
    if (!GetRenderImmediateObjects())
    {
        // The terrains hand this camera their patches before the scene is culled.
        if (ITerrainManager* terrains = GetITerrainManager())
            if (record.cullingMask != 0)
                terrains->CullAllTerrains(this, record);
        // The flag was set by PrepareCullingParameters from the presence of a tome. The Umbra
        // query comes before the culling groups because they receive its output together with its
        // fence.
        if (results.sceneCullingOutput.useUmbraOcclusion)
            CullStaticSceneWithUmbra(results.occlusionFence, record, results.sceneCullingOutput);
        if (CullingGroupManager* groups = GetCullingGroupManagerPtr())
            groups->CullAndSendEvents(record, GetInstanceID(), results.sceneCullingOutput, results.occlusionFence);
    }

    // Pending renderer changes and dirty bounds are settled before the lists are built: the lists
    // hold raw pointers and counts taken from the scene's arrays, so a later change to those
    // arrays would leave them stale.
    Renderer::UpdateAllRenderersInternal(false);
    if (RendererScene* scene = GetRendererScenePtr())
        scene->RecalculateDirtyBounds();

    PrepareCullingParametersRendererArrays(params, results);

    // A replacement passed by the caller wins over the one set on the camera. Without either, the
    // results carry a null shader and tag -1, which later steps read as normal rendering.
    results.replacementShader = nullptr;
    results.replacementTag = -1;
    if (params.replacementShader != nullptr)
    {
        results.replacementShader = params.replacementShader;
        results.replacementTag = params.replacementTag;
    }
    else if (Shader* own = GetReplacementShader())
    {
        results.replacementShader = own;
        results.replacementTag = TagIDOrNone(m_State.m_ReplacementTag);
    }

    // The light step needs the camera's shadow-culling record.
    if (record.cullLights && results.shadowCullData == nullptr)
    {
        // Raw memory aligned to 16 bytes from the temporary job allocator, constructed in place
        // below and then handed to the results. If the allocation fails the pointer stays null and
        // culling carries on. The replacement shader must be settled by now, since the shadow data
        // is set up with it.
        void* memory = malloc_internal(sizeof(ShadowCullData), 16, kMemTempJobAlloc, kAllocDefault, __FILE__, __LINE__);
        if (memory != nullptr)
        {
            ShadowCullData* data = new (memory) ShadowCullData();
            SetupShadowCullData(*this, ShaderReplaceData(results.replacementShader, results.replacementTag), &record, *data);
            results.shadowCullData = data;
        }
    }

    if (!GetRenderImmediateObjects())
        CullScene(record, this, results);
    else
        CullIntermediateRenderersOnly(record, results);
    // The became-visible and will-render scripts may have drawn meshes.
    RefreshIntermediateRendererLists(results);

    // Set last, once each part of the results is filled in. The recursion guard is held up to here
    // as well, so scripts called during the scene cull cannot start a second cull of this camera.
    results.isValid = true;
    m_IsCulling = false;
}

// Fills in the part of the record that depends on the camera and the flags, but not the renderer
// lists. The tome is picked first because Init takes it; without the occlusion flag or without a
// scene it stays null.
void Camera::PrepareCullingParameters(const CameraCullingParameters& params, int renderingPath, CullResults& results)
{
    RendererScene* scene = GetRendererScenePtr();
    const Umbra::Tome* tome = nullptr;
    if ((params.cullFlags & CameraCullingParameters::kCullWithOcclusion) != 0 && scene != nullptr)
        tome = scene->GetUmbraTome();
    results.Init(tome);

    SceneCullingParameters& record = results.sceneCullParameters;
    CalculateCullingParameters(record);
    record.sceneCullingOutput = &results.sceneCullingOutput;
    record.umbraDebugRenderer = params.umbraDebugRenderer;
    record.umbraQueryFlags = params.umbraQueryFlags;
    record.umbraTome = tome;
    record.umbraGateState = scene != nullptr ? scene->GetUmbraGateState() : nullptr;
    record.cameraType = m_State.m_CameraType;
    record.renderPath = renderingPath;
    // Occlusion is in use exactly when a tome was found, so asking for it in a scene without one
    // falls back to plain frustum culling.
    results.sceneCullingOutput.useUmbraOcclusion = tome != nullptr;
    record.stereo = (params.cullFlags & CameraCullingParameters::kCullStereo) != 0;
    record.cullLights = (params.cullFlags & CameraCullingParameters::kCullWithLights) != 0;
    record.excludeLightmappedShadowCasters = true;
}

// Runs both preparation halves back to back. CustomCull calls them separately because terrain
// culling and the bounds update have to happen between the two.
void Camera::PrepareSceneCullingParameters(const CameraCullingParameters& params, int renderingPath, CullResults& results)
{
    PrepareCullingParameters(params, renderingPath, results);
    PrepareCullingParametersRendererArrays(params, results);
}

// Describes each renderer list as boxes, nodes and a count. The entries point into the scene's,
// the camera's or the results' own arrays and copy nothing, so those arrays must not be resized
// while the lists are in use.
void Camera::PrepareCullingParametersRendererArrays(const CameraCullingParameters&, CullResults& results)
{
    SceneCullingParameters& record = results.sceneCullParameters;
    RendererCullData* lists = record.renderers;
    // Resets each list first, so the ones not filled below stay empty. With immediate objects that
    // is all of them except the camera's intermediate renderers.
    for (int i = 0; i < kVisibleListCount; ++i)
        lists[i] = RendererCullData();
    if (!GetRenderImmediateObjects())
    {
        if (RendererScene* scene = GetRendererScenePtr())
        {
            lists[kStaticRenderers] = RendererCullData(scene->GetStaticBoundingBoxes(), scene->GetStaticSceneNodes(),
                                                       (uint32_t)scene->GetStaticObjectCount());
            lists[kDynamicRenderers] = RendererCullData(scene->GetDynamicBoundingBoxes(), scene->GetDynamicSceneNodes(),
                                                        (uint32_t)scene->GetDynamicObjectCount());
            const IntermediateRenderers& own = scene->GetIntermediateRenderers();
            lists[kSceneIntermediateRenderers] = RendererCullData(own.GetBoundingBoxes().data(), own.GetSceneNodes().data(),
                                                                  (uint32_t)own.GetCount());
        }
        // Trees come from the terrain module: the tree renderers' nodes of the terrains this camera drew.
        results.treeSceneNodes.clear();
        results.treeBoundingBoxes.clear();
        // Without a terrain manager the two arrays stay empty and the tree list gets a count of 0.
        if (ITerrainManager* terrains = GetITerrainManager())
            terrains->CollectTreeRenderers(this, results.treeSceneNodes, results.treeBoundingBoxes);
        // The count comes from the nodes alone, so the boxes must run parallel to them, one box
        // per node.
        lists[kTreeRenderers] = RendererCullData(results.treeBoundingBoxes.data(), results.treeSceneNodes.data(),
                                                 (uint32_t)results.treeSceneNodes.size());
    }
    const IntermediateRenderers& mine = m_IntermediateRenderers;
    lists[kCameraIntermediateRenderers] = RendererCullData(mine.GetBoundingBoxes().data(), mine.GetSceneNodes().data(),
                                                           (uint32_t)mine.GetCount());
    // Comes after the lists are complete, because InitDynamic is given them.
    results.InitDynamic(lists);
    PrepareLODCullingData(results, this);
}

// Points the two intermediate lists at their sources again after scripts ran, since drawing or
// clearing meshes can move or shrink those arrays. CustomCull calls it after the scene cull and
// Render after the pre-render scripts.
void Camera::RefreshIntermediateRendererLists(CullResults& results)
{
    SceneCullingParameters& record = results.sceneCullParameters;
    RendererScene* scene = GetRendererScenePtr();
    const IntermediateRenderers* sources[2] = {
        !GetRenderImmediateObjects() && scene != nullptr ? &scene->GetIntermediateRenderers() : nullptr,
        &m_IntermediateRenderers};
    const int lists[2] = {kSceneIntermediateRenderers, kCameraIntermediateRenderers};
    for (int i = 0; i < 2; ++i)
    {
        RendererCullData& data = record.renderers[lists[i]];
        // A list that was empty when culled has no visible indices to repair, and a null source
        // has nothing to point at.
        if (sources[i] == nullptr || data.rendererCount == 0)
            continue;
        const IntermediateRenderers& source = *sources[i];
        data.nodes = source.GetSceneNodes().data();
        data.bounds = source.GetBoundingBoxes().data();
        const uint32_t count = (uint32_t)source.GetCount();
        // The pointers are refreshed even when the source grew, but the count stays as culled:
        // meshes added since then were not tested and are in no visible list.
        if (count >= data.rendererCount)
            continue;
        data.rendererCount = count;
        // The source shrank, so indices past its end are dropped in place and the others keep
        // their order. With 3 nodes left, a visible list of 0, 2, 4 becomes 0, 2 and its size goes
        // from 3 to 2.
        IndexList& visible = results.sceneCullingOutput.visible[lists[i]];
        int kept = 0;
        for (int v = 0; v < visible.size; ++v)
            if ((uint32_t)visible.indices[v] < count)
                visible.indices[kept++] = visible.indices[v];
        visible.size = kept;
    }
}

// Collects the LOD masks and fades of each manager for this camera. Entry i of lodDataArrays
// belongs to manager i; a null manager or one without data keeps its slot with a count of 0, so
// the indices stay aligned.
void Camera::PrepareLODCullingData(CullResults& results, const Camera* camera)
{
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    LODGroupManager::CollectAllLODGroupManagers(camera, managers, camera->GetRenderImmediateObjects());
    // Clears the entries of an earlier cull. The loop below sets a count just for managers that
    // have data, so a stale count would otherwise survive next to pointers into replaced copies.
    for (size_t i = 0; i < results.lodDataArrays.size(); ++i)
        results.lodDataArrays[i] = LODDataArray();
    if (results.lodDataArrays.capacity() < managers.size())
        results.lodDataArrays.reserve(managers.size());
    results.lodDataArrays.resize_initialized(managers.size(), LODDataArray());
    const float deltaTime = GetCameraFrameDeltaTime();
    SceneCullingParameters& record = results.sceneCullParameters;
    // Culling, extraction and shadows read the masks after scripts ran, and a script that adds a LOD
    // group reallocates the managers' arrays: the results read copies of their own, taken before the
    // managers drop records they no longer need.
    results.lodMaskCopies.clear();
    results.lodFadeCopies.clear();
    dynamic_array<size_t> offsets(kMemTempAlloc);
    offsets.resize_initialized(managers.size(), 0);
    for (size_t i = 0; i < managers.size(); ++i)
    {
        if (managers[i] == nullptr)
            continue;
        const LODDataArray computed = managers[i]->CalculateLODDataArray(record, camera, deltaTime);
        LODDataArray& entry = results.lodDataArrays[i];
        if (computed.masks != nullptr && computed.fades != nullptr && computed.count != 0)
        {
            // Each manager's data is appended to two shared arrays and its start is remembered.
            // Counts of 3, 0 and 2 give starts 0, 0 and 3 with 5 elements in all; the middle entry
            // is skipped later because its count is 0.
            const size_t at = results.lodMaskCopies.size();
            offsets[i] = at;
            results.lodMaskCopies.resize_uninitialized(at + computed.count);
            results.lodFadeCopies.resize_uninitialized(at + computed.count);
            std::memcpy(results.lodMaskCopies.data() + at, computed.masks, computed.count * sizeof(uint8_t));
            std::memcpy(results.lodFadeCopies.data() + at, computed.fades, computed.count * sizeof(float));
            entry.count = computed.count;
        }
        managers[i]->GarbageCollectCameraLODData();
    }
    // Pointers are set in a second pass because each resize above may move the copies, which would
    // break pointers taken during the first.
    for (size_t i = 0; i < results.lodDataArrays.size(); ++i)
    {
        LODDataArray& entry = results.lodDataArrays[i];
        if (entry.count == 0)
            continue;
        entry.masks = results.lodMaskCopies.data() + offsets[i];
        entry.fades = results.lodFadeCopies.data() + offsets[i];
    }
    record.lodDataArray = results.lodDataArrays.empty() ? nullptr : results.lodDataArrays.data();
    record.lodDataArrayCount = (uint32_t)results.lodDataArrays.size();
}

// Derives the planes, the LOD input and the per-layer far distances from the camera's state. The
// record's Umbra, path and flag fields are left to PrepareCullingParameters.
void Camera::CalculateCullingParameters(CullingParameters& out) const
{
    out.worldToClipMatrix = GetCullingMatrix();
    out.position = GetPosition();
    Plane planes[6];
    float baseFar = 0.0f;
    CalculateFrustumPlanes(planes, out.worldToClipMatrix, m_State.m_FarClipPlane, baseFar, false);

    LODParameters lod;
    lod.cameraPosition = out.position;
    lod.fieldOfView = GetFov();
    lod.orthoSize = m_State.m_OrthographicSize;
    const float height = GetCameraRect(false).height;
    // Truncation; a NaN or huge height gives 0 rather than an undefined conversion.
    lod.cameraPixelHeight = (height >= 0.0f && height < 2147483520.0f) ? (int32_t)height : 0;
    CalculateCustomCullingParameters(out, m_State.m_Orthographic, lod, m_State.m_CullingMask, planes, 6);

    // Spherical layer culling gets the distances as they were set. Planar culling needs them as
    // plane distances along the view direction, with 0 replaced by the far clip plane.
    if (m_State.m_LayerCullSpherical)
    {
        for (int i = 0; i < kCullingLayerCount; ++i)
            out.layerFarCullDistances[i] = m_State.m_LayerCullDistances[i];
        out.layerCull = kLayerCullSpherical;
    }
    else
    {
        CalculateFarCullDistances(out.layerFarCullDistances, baseFar);
        out.layerCull = kLayerCullPlanar;
    }
}

// Writes six planes, with near at index 4 and far at index 5, and returns in baseFarDistance the
// far plane's distance as it would be for a far clip of 0. Adding a layer's cull distance to that
// value gives the layer's own far plane.
void Camera::CalculateFrustumPlanes(Plane* planes, const Matrix4x4f& cullingMatrix, float farDistance, float& baseFarDistance,
                                    bool rebuildNearFar) const
{
    ExtractProjectionPlanes(cullingMatrix, planes);
    // With an explicitly set view matrix the transform may not match the culling matrix, so the
    // extracted near and far planes are kept and the base is worked back from the far plane:
    // distance 110 with far 100 gives 10.
    if (!rebuildNearFar && !m_State.m_ImplicitWorldToCameraMatrix)
    {
        baseFarDistance = planes[5].distance - farDistance;
        return;
    }
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    Vector3f back = cameraToWorld.GetAxisZ();
    const float length = Magnitude(back);
    // A degenerate matrix with a zero Z axis gives a zero normal instead of a division by zero.
    back = length > Vector3f::epsilon ? back / length : Vector3f(0, 0, 0);
    // For a camera at z = 10 looking along +Z, back is (0, 0, -1). A near clip of 0.3 gives normal
    // (0, 0, 1) with distance -10.3, so points with z above 10.3 are inside. The base is then 10,
    // and a far clip of 100 gives 110, which keeps points up to z = 110.
    planes[4].normal = -back;
    planes[4].distance = -Dot(-back, position) - m_State.m_NearClipPlane;
    const float d = -Dot(back, position);
    planes[5].normal = back;
    baseFarDistance = d;
    planes[5].distance = d + farDistance;
}

// With a base of 10 and a far clip of 100, a layer distance of 25 gives 35 and a layer distance of
// 0 gives 110.
void Camera::CalculateFarCullDistances(float* distances, float baseFarDistance) const
{
    for (int i = 0; i < kCullingLayerCount; ++i)
    {
        const float layer = m_State.m_LayerCullDistances[i];
        distances[i] = baseFarDistance + (layer != 0.0f ? layer : m_State.m_FarClipPlane);
    }
}

// The array must hold kCullingLayerCount floats; it is read without a null or length check. The
// values are copied, so the caller keeps its array.
void Camera::SetLayerCullDistances(const float* distances)
{
    for (int i = 0; i < kCullingLayerCount; ++i)
        m_State.m_LayerCullDistances[i] = distances[i];
}
