#pragma once
// The lights' side of the cameras' light step: which lights can take part in rendering, the
// brightest of several lights (the render settings' sun uses it too), and each camera's active
// lights with their screen rectangles, fades and shadow eligibility.
#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Lighting/Base/ActiveLight.h"

class Light;
struct ColorRGBAf;

// A spot light needs a range and spot angle of at least 0.001, a point light a range of at least
// 1e-8; directional and area lights are always valid.
bool IsLightValidToRender(const Light& light);
// False for a light that is baked completely, shares no layer with the mask, or has an intensity
// below 0.001; otherwise IsLightValidToRender.
bool IsLightActiveForCulling(const Light& light, uint32_t cullingMask);
// The index of the brightest light: grey-scale colour times intensity, times 16 with shadows;
// render mode 2 is never chosen and the first of equal scores wins. -1 without a candidate.
int FindBrightestLightIndex(const Light* const* lights, unsigned count);
// The brightest directional light of the light manager (with onlyActive, among those active for
// culling under every layer), or null.
Light* FindBrightestDirectionalLight(bool onlyActive);

// ---- One camera's active lights ------------------------------------------------------------------
// The culling step of the cameras calls these in order: FindActiveLights, AddDirectionalLights,
// CullLocalLights (a job per block of lights), then, once it is done, AddActiveLocalLights.

class Texture;
struct ActiveLights;
struct IndexList;
struct Matrix4x4f;
struct SceneCullingParameters;
struct ShadowCullData;
struct TextureRef;

enum
{
    kMinLightsPerCullingJob = 16,
    kMaxLocalLightCullingBlocks = 16
};

// What AddActiveLocalLights reads of the camera.
struct LocalLightCullingParameters
{
    Vector3f viewDir;
    float viewDepthOffset; // a point's view depth is Dot(viewDir, point) + viewDepthOffset
    float farPlane;
    bool shadowsEnabled; // the shadow distance exceeds the near-plane distance
    int32_t cullingMask;
};

// The record the culling job works on. The occlusion module finds its fields by position: keep
// their order.
struct LocalLightCullingJobData
{
    const SceneCullingParameters* cullingParameters;
    const Vector4f* spheres;
    int32_t lightCount;
    const int* shadowFlags;
    const Light* const* lights;
    const ShadowCullData* shadowCullData;
    IndexList* visibleList;
    IndexList* offScreenList;
    float* offScreenFades;
    LightScreenInfo* screenInfos;
    BlockRange blockRanges[kMaxLocalLightCullingBlocks]; // after the job a block's size is its visible count
    int32_t blockOffScreenCounts[kMaxLocalLightCullingBlocks];
    int32_t blockCount;
};

// 0.3 r + 0.59 g + 0.11 b.
float GreyScaleValue(const ColorRGBAf& color);
// Texture ID 0 and nothing else for no texture; otherwise the stored ID with GPU sizes, or the
// unscaled ID with the data sizes, and the decode values of its usage (and, in linear colour space,
// its colour space).
void InitTextureRef(TextureRef& ref, const Texture* texture, bool useGPUSize);

void FindActiveLights(dynamic_array<const Light*>& directionalLights, dynamic_array<const Light*>& localLights,
                      dynamic_array<Vector4f>& spheres, dynamic_array<int>& shadowFlags, const ShadowCullData& shadowCullData);
void AddDirectionalLights(const Light* const* lights, unsigned count, ActiveLights& activeLights);
void InitDirectionalActiveLight(const Light& light, ActiveLight& out);

// Nothing without local lights; else one job per block of at least 16 lights (never more than 16
// blocks: the blocks grow instead), combined into contiguous lists when they are done.
void CullLocalLights(JobFence& fence, const JobFence& dependency, const SceneCullingParameters& params,
                     const dynamic_array<Vector4f>& spheres, const dynamic_array<int>& shadowFlags, IndexList& visible,
                     IndexList& offScreen, dynamic_array<float>& offScreenFades,
                     dynamic_array<LightScreenInfo>& screenInfos, const Light* const* lights,
                     const ShadowCullData& shadowCullData);
void CullLocalLightsJob(void* jobData, unsigned block);
void CullLocalLightsCombineJob(void* jobData);
// The light's screen rectangle per eye from its clipped, projected hull.
void CalculateLightScreenBounds(const ShadowCullData& shadowCullData, const Light& light, const Matrix4x4f& lightMatrix,
                                int eyeCount, LightScreenInfo* infos);

void AddActiveLocalLights(const ShadowCullData& shadowCullData, const Light* const* lights, const Vector4f* spheres,
                          const IndexList& visible, float* offScreenFades, IndexList& offScreen,
                          ActiveLights& activeLights, LightScreenInfo* screenInfos);
void AddActiveLocalLights(const LocalLightCullingParameters& parameters, const ShadowCullData& shadowCullData,
                          const Vector4f* spheres, const Light* const* lights, const IndexList& visible,
                          float* offScreenFades, IndexList& offScreen, ActiveLights& activeLights,
                          LightScreenInfo* screenInfos);
void InitLocalActiveLight(const LocalLightCullingParameters& parameters, const ShadowCullData& shadowCullData,
                          const Light& light, const Matrix4x4f& lightMatrix, float fade, const Vector4f& sphere,
                          const Rectf* rects, bool isStereo, bool isOnScreen, int index, ActiveLight& out);
