/*
 * Holds what culling produced for one camera and turns it, on first request, into the scene that
 * rendering reads. Init and InitDynamic size the visible lists before culling fills them;
 * GetOrCreateSharedRendererScene then extracts render nodes, copies the active lights and culls
 * lights per object from those copies. The shared scene is reference counted and takes its own
 * light references, so it can outlive the results. Teardown waits for the jobs behind
 * SyncFenceCullResults before it frees their storage.
 */
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/Occlusion/OcclusionCulling.h"

#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Lighting/Base/SharedLightData.h"

ActiveLights::ActiveLights()
    : lights(kMemTempJobAlloc), hasMainLight(false), numDirLights(0), numOnscreenSpotLights(0), numOnscreenPointLights(0), numOffscreenSpotLights(0),
      numOffscreenPointLights(0), hasShadowedDirectionalLight(false), localLightBoundingSpheres(kMemTempJobAlloc)
{
}

ActiveLights::~ActiveLights()
{
    Clear();
}

void ActiveLights::Clear()
{
    // References go back before the list is emptied, because afterwards the light data pointers
    // are gone.
    for (size_t i = 0; i < lights.size(); ++i)
        if (lights[i].lightData != nullptr)
            lights[i].lightData->Release();
    lights.clear();
    hasMainLight = false;
    hasShadowedDirectionalLight = false;
    numDirLights = numOnscreenSpotLights = numOnscreenPointLights = 0;
    numOffscreenSpotLights = numOffscreenPointLights = 0;
}

void CopyActiveLights(const ActiveLights& source, ActiveLights& destination)
{
    // On a self-copy, Clear would release and empty the very list that is about to be copied.
    if (&source == &destination)
        return;
    // Gives back the references of the old records before the assignment overwrites them.
    destination.Clear();
    destination.lights = source.lights;
    // The assignment copies pointers without counting them. One AddRef per record balances the
    // Release in Clear: a count of 1 becomes 2 here and returns to 1 when either set is cleared.
    for (size_t i = 0; i < destination.lights.size(); ++i)
        if (destination.lights[i].lightData != nullptr)
            destination.lights[i].lightData->AddRef();
    destination.hasMainLight = source.hasMainLight;
    destination.numDirLights = source.numDirLights;
    destination.numOnscreenSpotLights = source.numOnscreenSpotLights;
    destination.numOnscreenPointLights = source.numOnscreenPointLights;
    destination.numOffscreenSpotLights = source.numOffscreenSpotLights;
    destination.numOffscreenPointLights = source.numOffscreenPointLights;
    destination.hasShadowedDirectionalLight = source.hasShadowedDirectionalLight;
    destination.localLightBoundingSpheres = source.localLightBoundingSpheres;
}

SharedRendererScene::SharedRendererScene() : queue(kMemTempJobAlloc), commandBufferQueue(kMemTempJobAlloc)
{
}

SharedRendererScene::~SharedRendererScene()
{
    // The members handed to per-object light culling are destroyed as soon as this body ends, so
    // its fence must be passed first.
    SyncFence(perObjectLights.fence);
}

CullResults::CullResults()
    : willRenderRenderers(kMemTempJobAlloc), shadowedLights(kMemTempJobAlloc), lodDataArrays(kMemTempJobAlloc),
      lodMaskCopies(kMemTempJobAlloc), lodFadeCopies(kMemTempJobAlloc),
      treeSceneNodes(kMemTempJobAlloc), treeBoundingBoxes(kMemTempJobAlloc), shadowCullData(nullptr),
      combinedDynamicVisibleList(kMemTempJobAlloc), combinedDynamicBounds(kMemTempJobAlloc), replacementShader(nullptr),
      replacementTag(-1), isValid(false), previousMatrices(true), sharedRendererScene(nullptr)
{
    for (int i = 0; i < kRendererTypeCount; ++i)
    {
        typeVisibleRenderers[i].set_memory_label(kMemTempJobAlloc);
        typeVisibleHandles[i].set_memory_label(kMemTempJobAlloc);
    }
    willRenderHandles.set_memory_label(kMemTempJobAlloc);
    // The parameters point into this same object, so a copied parameter block stays valid only as
    // long as these results live.
    sceneCullParameters.sceneCullingOutput = &sceneCullingOutput;
}

CullResults::~CullResults()
{
    // Comes first because the jobs may still be using the lists and shadow outputs freed below.
    SyncFenceCullResults(*this);
    DestroySharedRendererScene();
    IUmbra* umbra = GetIUmbra();
    for (size_t i = 0; i < shadowedLights.size(); ++i)
    {
        DestroyCullingOutput(shadowedLights[i].cullingOutput);
        if (umbra != nullptr && shadowedLights[i].umbraShadowCuller != nullptr)
            umbra->DeleteShadowCuller(shadowedLights[i].umbraShadowCuller);
        shadowedLights[i].umbraShadowCuller = nullptr;
    }
    ReleaseUmbraCullingOutput(sceneCullingOutput);
    DestroyCullingOutput(sceneCullingOutput);
    if (shadowCullData != nullptr)
        free_alloc_internal(shadowCullData, kMemTempJobAlloc);
    shadowCullData = nullptr;
}

void CullResults::Init(const Umbra::Tome* tome)
{
    activeLights.Clear();
    InitUmbraCullingOutput(sceneCullingOutput, tome);
}

void CullResults::InitDynamic(const RendererCullData* lists)
{
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        // With occlusion, Init has already prepared the static list for the query's result; making
        // a new one here would discard it.
        if (i == kStaticRenderers && sceneCullingOutput.umbraVisibility != nullptr)
            continue;
        // Frees the list of an earlier call, then allows for the worst case in which every
        // renderer of the type is visible.
        DestroyIndexList(sceneCullingOutput.visible[i]);
        InitIndexList(sceneCullingOutput.visible[i], (int)lists[i].rendererCount);
    }
}

// Built once: later calls return the same scene, so changes made to the results after the first
// call, previousMatrices included, do not reach it.
SharedRendererScene* CullResults::GetOrCreateSharedRendererScene()
{
    if (sharedRendererScene != nullptr)
        return sharedRendererScene;
    SharedRendererScene* scene = OSTRA_NEW_ALIGNED(SharedRendererScene, kMemTempJobAlloc, 16)();
    if (scene == nullptr)
        return nullptr;
    sharedRendererScene = scene;
    ExtractRenderNodeQueue(*this, kExtractProjectors | kExtractProbeData | (previousMatrices ? (uint32_t)kExtractPreviousMatrices : 0u),
                           scene->queue);
    CopyActiveLights(activeLights, scene->activeLights);
    // Needs the queue and the lights already filled, and works on the scene's own copies so that
    // its output matches what the scene keeps.
    CullAllPerObjectLights(sceneCullParameters.renderPath, scene->queue, scene->activeLights, scene->perObjectLights);
    const CameraLightingServices* services = GetCameraLightingServices();
    // The lighting services are optional; without them the two contexts stay as constructed.
    if (services != nullptr && services->copyReflectionProbesContext != nullptr)
        services->copyReflectionProbesContext(scene->reflectionProbesContext);
    if (services != nullptr && services->copyLightProbeProxyVolumeContext != nullptr)
        services->copyLightProbeProxyVolumeContext(scene->lightProbeProxyVolumeContext);
    return scene;
}

// Drops only the reference held by the results; a render loop with its own reference keeps the
// scene alive.
void CullResults::DestroySharedRendererScene()
{
    if (sharedRendererScene != nullptr)
        sharedRendererScene->Release();
    sharedRendererScene = nullptr;
}

void SyncFenceCullResults(CullResults& results)
{
    SyncFence(results.occlusionFence);
    SyncFence(results.combinedListFence);
    for (size_t i = 0; i < results.shadowedLights.size(); ++i)
        SyncFence(results.shadowedLights[i].cullFence);
}
