#pragma once
// The forward loop: draws one list of render objects (the opaque or the transparent list of a camera
// render) with the forward and vertex-lit passes. Per object it chooses the sub-shader and the passes,
// attaches the object's lights, then sorts every pass and draws them in order through the batch
// renderer, setting lights, shadows, lightmaps, probes and LOD fading per object. Projector-like
// callback nodes run when the drawing reaches their queue.
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/PerInstanceSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Lighting/Base/ForwardLightsBlock.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"
#include "Runtime/Shaders/Base/TextureDecodeValues.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"
#include "Runtime/Shaders/Passes/GrabPasses.h"
#include "Runtime/Shaders/ShaderTags.h"

struct ActiveLight;
struct CullResults;
struct ShadowCachingData;
class RenderTexture;
class AABB;
class ShaderPassContext;
struct ShadowMapJobHeader;
namespace ZazovoDor
{
class Pass;
}

struct RenderPassData
{
    ZazovoDor::Pass* pass;
    int32_t objectIndex;
    uint32_t passInfo; // bits 0-7 pass index, 8-23 light mode, 24 first pass, 25 multi-pass, 26 grab pass
};

enum
{
    kPassInfoIndexMask = 0xFF,
    kPassInfoLightModeShift = 8,
    kPassInfoFirstPass = 1u << 24,
    kPassInfoMultiPass = 1u << 25,
    kPassInfoGrabPass = 1u << 26
};

// One shadowed light of a forward run.
struct ForwardShadowMap
{
    const ActiveLight* light;
    TextureRef texture;
    RenderTexture* stereoScreenShadow;
    Matrix4x4f worldToShadow;
    MinMaxAABB receiverBounds; // starts empty
    const ShadowCachingData* cached;
    ShadowMapJobHeader* job; // one reference, released after rendering
    bool releaseStereoScreenShadow;

    ForwardShadowMap();
};

// Per object, taken in the set-up walk over the objects' nodes (in node order): the byte offset of its
// lights block and what the pass loop reads of its node, so that the sorted pass loop, which visits
// the nodes out of memory order, reads a compact record instead of several lines of each node.
struct ForwardObjectRecord
{
    enum Bits
    {
        kReceivesShadows = 1 << 0,   // the loop has shadows, the node receives them and is within range
        kOddNegativeScale = 1 << 1,  // the node's transform type has kOddNegativeScaleTransform
        kPerInstanceLightmapST = 1 << 2, // HasPerInstanceLightmapST(node)
        kReflectionProbesOff = 1 << 3    // the node's reflection-probe usage is off
    };

    const SharedMaterialData* material; // the object's material slot's; null when the slot has none
    BatchNodeKey batchKey;
    uint32_t lightBlockOffset;
    uint32_t lightmapKey; // lightmap index 0 low 16 bits, index 1 high 16 bits
    float lodFade;
    int16_t lightProbeProxyVolumeHandle;
    uint8_t bits;
};

// The pass test: whether a pass of light mode `lightMode` is drawn.
bool ForwardLoopShouldDrawPass(int lightMode, bool hasLightmap, bool rgbmLightmaps, bool vertexLit, bool hasAddLights);

class ForwardShaderRenderLoop : public ThreadSharedObject
{
public:
    ForwardShaderRenderLoop();
    ~ForwardShaderRenderLoop() override;
    void Release() const;

    enum Flags
    {
        kFlagHasShadows = 1 << 0,
        kFlagDynamicBatching = 1 << 1,
        kFlagSoftShadows = 1 << 3,
        kFlagGrabPassAdded = 1 << 4
    };

    RenderLoopContext* context; // one reference held
    TextureRef spotCookie;
    TextureRef attenuation;
    const ActiveLight* mainLight;
    RenderObjectDataContainer objects;
    dynamic_array<ForwardObjectRecord> objectRecords;
    ForwardLightsBuffer lightBlocks;
    dynamic_array<RenderPassData> passes;
    ForwardShadowMap mainShadow;
    dynamic_array<ForwardShadowMap> additionalShadows;
    float shadowFadeCenter;
    float shadowFadeType;
    int32_t shadowProjection;
    ZazovoDor::GrabPasses grabPasses;
    LightProbeContext probeContext;
    uint8_t flags;
    bool sortFlag;     // the opaque order uses the coarse front-to-back key
    bool renderOpaque; // this run draws the opaque list
    RenderLoopLightmaps m_Lightmaps; // the active lightmaps, copied at the start of the run

    const ForwardLightsBlock* GetLightsBlock(int objectIndex) const
    {
        return reinterpret_cast<const ForwardLightsBlock*>(lightBlocks.data() + objectRecords[objectIndex].lightBlockOffset);
    }

    // The shadow steps; until shadow maps exist no light has a job and these leave every object unshadowed.
    void PrepareShadowMaps(const ActiveLight* light, const CullResults& cullResults);
    void RenderForwardShadowMaps(bool clearFirst, int renderFlag);
    void RenderLightShadowMaps(ForwardShadowMap& record, bool soft, bool clearFirst);
    RenderTexture* CollectShadows(const ShadowCachingData& data, const ForwardShadowMap& record, bool soft, bool clearFirst);
    // A lit pass of a receiver: the light's shadow when the record has a map, else the shadow keywords off.
    void ApplyShadow(ShaderPassContext& passContext, const ForwardShadowMap* record, bool& keywordsSet);
    // The light's record (main or additional) when it has a map, else null.
    ForwardShadowMap* FindShadowMap(const ActiveLight* light);
    // Extends the light's additional record with a receiver's bounds, making the record when the light
    // can reach within the shadow distance.
    void AddAdditionalShadowReceiver(const ActiveLight& light, const AABB& bounds);
    void PerformRendering(bool disableDynamicBatching, bool clearFirst, bool opaque, int renderFlag);
    void StartRenderJobs(bool opaque);
    void CleanupAfterRendering();
    void CleanupShadowJobHeaders();
};

// What the pass orders read of an object's node, gathered once per run so that the sort touches no node.
struct RenderObjectSortKeys
{
    uint32_t sortingKey;      // sorting layer and order
    uint32_t lightmapKey;     // static index low 16 bits, dynamic index high 16 bits
    uint32_t staticBatchIndex;
    int32_t shaderID;         // instance ID of the object's shader, 0 for none
    uint16_t canvasOrder;
};
void BuildRenderObjectSortKeys(const RenderObjectData* objects, size_t count, const RenderNodeQueue& queue,
                               dynamic_array<RenderObjectSortKeys>& out);

// Orders of the passes, by the objects and their sort keys (same index).
template<bool Opaque>
struct RenderObjectSorter
{
    const RenderObjectData* objects;
    const RenderObjectSortKeys* keys;
    bool sortFlag;

    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};
template<>
bool RenderObjectSorter<true>::operator()(const RenderPassData& a, const RenderPassData& b) const;
template<>
bool RenderObjectSorter<false>::operator()(const RenderPassData& a, const RenderPassData& b) const;

// The opaque order packed into one key per pass, compared as unsigned words first to last: it gives
// RenderObjectSorter<true>'s order (distances that compare equal, such as -0 and 0, tie alike) while
// the sort reads neither the objects nor their keys. The transparent order compares material slots
// only between different materials, which no single key can express: it keeps its comparator.
struct OpaquePassSortKey
{
    uint64_t words[5];
    uint32_t pass; // index in the unsorted pass list
};
OpaquePassSortKey MakeOpaquePassSortKey(const RenderPassData& pass, uint32_t passPosition, const RenderObjectData& object,
                                        const RenderObjectSortKeys& keys, bool sortFlag);
// Sorts the passes in the opaque order through their packed keys (only the words that vary in the list).
void SortOpaquePasses(dynamic_array<RenderPassData>& passes, const RenderObjectData* objects, const RenderObjectSortKeys* keys,
                      bool sortFlag);
// The transparent order packed the same way, for lists where the material slot never decides (one
// material or one slot throughout) and no distance is NaN; false, the passes untouched, otherwise.
OpaquePassSortKey MakeTransparentPassSortKey(const RenderPassData& pass, uint32_t passPosition, const RenderObjectData& object,
                                             const RenderObjectSortKeys& keys);
bool SortTransparentPassesByPackedKeys(dynamic_array<RenderPassData>& passes, const RenderObjectData* objects,
                                       const RenderObjectSortKeys* keys);

// The forward loop of one list in steps, for a caller that makes the list's objects one at a time
// while their nodes are in the cache (the render-object build): each object added is set up (lights,
// passes, sort keys, the pass loop's record) at once, in the order added. Inactive, and adding
// nothing, without a node queue or shared scene. Render sorts and draws; a builder destroyed without
// it draws nothing.
class ForwardLoopBuilder
{
public:
    ForwardLoopBuilder(RenderLoopContext& context, const CullResults& cullResults, bool opaque, size_t objectCountHint);
    ~ForwardLoopBuilder();
    bool IsActive() const { return m_Loop != nullptr; }
    // Only while active.
    void AddObject(const RenderObjectData& object);
    void Render(bool disableDynamicBatching, bool clearFirst, Camera::RenderFlag renderFlag);

private:
    ForwardLoopBuilder(const ForwardLoopBuilder&) = delete;
    ForwardLoopBuilder& operator=(const ForwardLoopBuilder&) = delete;
    struct State;
    State* m_State;
    ForwardShaderRenderLoop* m_Loop;
};

// Requests the lines of a node that the set-up of its objects reads.
void PrefetchNodeForSetup(const RenderNode& node);

// The builder's steps over a whole list.
void DoForwardShaderRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, const CullResults& cullResults,
                               bool opaque, bool disableDynamicBatching, bool clearFirst, Camera::RenderFlag renderFlag);
