#pragma once
// Everything culling produces for one camera in one frame: the culling parameters, the visible index
// lists, the renderers that need callbacks, the lights, LOD data, tree renderers and, on first
// demand, the shared renderer scene that rendering reads. The render manager keeps one per camera on
// its stack; all dynamic storage inside comes from the temporary job allocator.
#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Lighting/Base/ActiveLight.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class BaseRenderer;
class Shader;
struct ShadowCullData;
namespace Umbra
{
class ShadowCuller;
}

// The lights that affect one camera.
struct ActiveLights
{
    // Directional lights first (the main light at 0), then on-screen spot, on-screen point,
    // off-screen spot and off-screen point lights. Each record holds one reference on its light data.
    dynamic_array<ActiveLight> lights;
    bool hasMainLight;
    int32_t numDirLights;
    int32_t numOnscreenSpotLights;
    int32_t numOnscreenPointLights;
    int32_t numOffscreenSpotLights;
    int32_t numOffscreenPointLights;
    bool hasShadowedDirectionalLight;
    dynamic_array<Vector4f> localLightBoundingSpheres; // per candidate local light: centre and radius

    ActiveLights();
    // Releases the records' references.
    ~ActiveLights();
    // Releases the records' references and empties the list; the counts become 0.
    void Clear();
    int GetLightCount() const
    {
        return numDirLights + numOnscreenSpotLights + numOnscreenPointLights + numOffscreenSpotLights +
               numOffscreenPointLights;
    }

private:
    // Copies go through CopyActiveLights, which takes the references the copy releases.
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;
};

// Assigns all fields and arrays, then takes one more reference on each copied light's shared data.
void CopyActiveLights(const ActiveLights& source, ActiveLights& destination);

// One shadow-casting active light.
struct ShadowedLight
{
    int32_t lightIndex;
    CullingOutput cullingOutput; // the light's visible shadow casters per renderer list
    JobFence cullFence;
    SceneCullingParameters cullParameters;
    Umbra::ShadowCuller* umbraShadowCuller;

    ShadowedLight() : lightIndex(-1), umbraShadowCuller(nullptr) {}
};

// What rendering reads of one camera's culling; reference counted (the render loop may hold it
// after the culling results are gone).
class SharedRendererScene : public ThreadSharedObject
{
public:
    SharedRendererScene();
    ~SharedRendererScene() override;

    RenderNodeQueue queue;              // the camera's visible renderers
    RenderNodeQueue commandBufferQueue; // filled by the render loop for command buffers
    ActiveLights activeLights;
    PerObjectLightCullingOutput perObjectLights;
    ReflectionProbesContext reflectionProbesContext;
    LightProbeProxyVolumeContext lightProbeProxyVolumeContext;

    void Release() const { ThreadSharedObject::Release(kMemTempJobAlloc); }
};

struct CullResults
{
    JobFence occlusionFence; // the occlusion query and culling-group jobs end here
    JobFence cullingFence;   // the frustum pass ends here
    CullingOutput sceneCullingOutput;
    JobFence sceneNodesFence;
    dynamic_array<BaseRenderer*> willRenderRenderers;
    dynamic_array<BaseRenderer*> typeVisibleRenderers[kRendererTypeCount];
    // The scene handle of each entry above (-1 outside the scene's own nodes): a script run before
    // an entry's turn may have destroyed its renderer, whose node is then marked disabled.
    dynamic_array<int32_t> willRenderHandles;
    dynamic_array<int32_t> typeVisibleHandles[kRendererTypeCount];
    ActiveLights activeLights;
    dynamic_array<ShadowedLight, 16> shadowedLights;
    SceneCullingParameters sceneCullParameters;
    dynamic_array<LODDataArray> lodDataArrays;
    // The results' own copies of the LOD masks and fades that lodDataArrays point at: a script run
    // during the cull or render may add a LOD group, which reallocates the managers' arrays.
    dynamic_array<uint8_t> lodMaskCopies;
    dynamic_array<float> lodFadeCopies;
    dynamic_array<SceneNode> treeSceneNodes;
    dynamic_array<AABB> treeBoundingBoxes;
    ShadowCullData* shadowCullData;
    JobFence combinedListFence;
    dynamic_array<int32_t> combinedDynamicVisibleList;
    dynamic_array<Vector3f> combinedDynamicBounds;
    Shader* replacementShader;
    int32_t replacementTag;
    bool isValid;
    // Whether the shared scene's nodes carry the renderers' previous world matrices (motion vectors);
    // read when the scene is made.
    bool previousMatrices;
    SharedRendererScene* sharedRendererScene;

    CullResults();
    ~CullResults();

    // Clears the light counts; with a tome, visible list 0 gets room for every occlusion object and
    // receives the occlusion query's result.
    void Init(const Umbra::Tome* tome);
    // Lists 1 to 4 get the capacity of their renderer lists (list 0 too without occlusion).
    void InitDynamic(const RendererCullData* lists);

    SharedRendererScene* GetOrCreateSharedRendererScene();
    void DestroySharedRendererScene();

private:
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;
};

void SyncFenceCullResults(CullResults& results);
