#pragma once
// For each shadow-casting light of a camera's frame: whether it gets a shadow map, its size and format,
// its casters with their shadow-caster passes, and every matrix rendering needs (per cascade, cube face
// or spot view), in one reference-counted record that the shadow renderer consumes. The cheap
// decisions run on the caller's thread; the caster collection and matrices run as one job (inline on
// this platform).
#include <cstdint>

#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowMapTypes.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class SharedLightData;
struct ActiveLight;
struct CullResults;
struct CullingOutput;

enum
{
    kShadowMapFormatNone = 23, // no usable format found
    kMaxShadowCascades = 4
};

// The camera's shadow-culling record less its culling-parameters pointer.
typedef ShadowCullData ShadowJobData;

struct ShadowMapJobHeader : public ThreadSharedObject
{
    ShadowMapJobHeader(const ShadowJobData& jobData, const SharedLightData* light, const MinMaxAABB* receiverBounds);
    ~ShadowMapJobHeader() override;
    void Release() const { ThreadSharedObject::Release(kMemTempJobAlloc); }

    const SharedLightData* light; // one reference held
    const MinMaxAABB* receiverBounds;
    int32_t shadowProjection;
    int32_t width, height;
    bool isCubeMap;
    int32_t resolutionShift; // 3 - the light's final shadow resolution
    int32_t customResolution;
    float nearPlaneOffset;
    int32_t format;
    Matrix4x4f cameraProjection; // stable fit: the camera's implicit projection
    Matrix4x4f cameraToWorld;    // stable fit
    MinMaxAABB casterBounds;
    ShadowJobData jobData;
    dynamic_array<ShadowCasterData> casters;
    dynamic_array<ShadowCasterPartData> casterParts;
    int32_t lightType;
    float lightRange;
    int32_t shadowType;
    float bias, normalBias;
    Vector3f lightPosition, lightDirection;
    RenderNodeQueue nodes;
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    JobFence prepareFence;
    ShadowCascadeInfo cascades[kMaxShadowCascades];
    Vector4f splitSpheres[kMaxShadowCascades]; // centre and squared radius
    float splitDistances[kMaxShadowCascades + 1];
    float splitFractions[kMaxShadowCascades + 1];
    int32_t cascadesAcross, cascadesDown;
    int32_t tileWidth, tileHeight;
    int32_t cascadesDone;
    int32_t cascadeCount;
    Matrix4x4f faceView[6], faceProjection[6];
    Vector3f faceDirection[6];
    Matrix4x4f spotView, spotProjection;
    bool cascadedShadowsOnTier;
    bool hasShadows, hasSoftShadows;
    int32_t qualityShadows;
    float qualityShadowDistance;

private:
    ShadowMapJobHeader(const ShadowMapJobHeader&) = delete;
    ShadowMapJobHeader& operator=(const ShadowMapJobHeader&) = delete;
};

// The smallest power of two not below v (0 for 0).
uint32_t NextPowerOfTwo(uint32_t v);

// What the size choice reads.
struct ShadowMapSizeInput
{
    int lightType;
    int resolutionShift;
    int customResolution;
    float cameraRectWidth, cameraRectHeight;
    float lightRectWidth, lightRectHeight; // viewport fractions (the larger eye's with stereo)
    float graphicsMemoryMB;
    int maxRenderTextureSize;
    int maxCubeMapSize;
};
int CalculateShadowMapSize(const ShadowMapSizeInput& input);
// Halves width and height until the map fits 0.3 of the free graphics memory; false when that takes
// either to 4 pixels or less.
bool FitShadowMapIntoBudget(int& width, int& height, int format, bool isCubeMap, float graphicsMemoryMB,
                            int64_t bytesInUse);

struct ShadowQualityValues;
// The cascade count (directional lights on perspective cameras: the quality level's when the tier has
// cascades, else 1), the split distances and fractions (entries past the count grow by 1.01 each), the
// split spheres reset and the unused matrices zeroed.
void CalculateShadowSplits(ShadowMapJobHeader& header, const ShadowCullData& data, const ShadowQualityValues& quality,
                           int lightType);
// The cascade grid, every cascade's light camera and matrices, the casters' cascade masks and the
// atlas matrices (a disabled cascade takes the first enabled one's).
void CalculateDirectionalShadowMatrices(ShadowMapJobHeader& header);

// Null when the light gets no shadow map this frame; else a prepared record whose reference the
// caller owns (hand it to RenderShadowMaps, then Release).
ShadowMapJobHeader* PrepareShadowMaps(const CullResults& results, const ActiveLight& light, const MinMaxAABB& receiverBounds);
// Tells the renderer types that asked which of their renderers cast shadows for this light.
void SendCullingCallbacks(const CullingOutput& output, const ShadowCullData& cullData, const SharedLightData& light);
// The job body: casters and matrices.
void PrepareShadowMapsJob(void* header);
