#pragma once
// Two unlit scene passes over a camera's visible render nodes. The depth pass draws every opaque
// object with its shadow-caster pass into the bound depth target (the camera's depth texture); the
// replacement pass draws every object with the passes of a replacement shader, choosing the
// sub-shader by a shader tag (the camera's depth-normals texture is made this way). Each builds one
// record per material slot with a packed 64-bit sort key, sorts, and draws through the device's
// asynchronous execution in chunks (one chunk here).
#include <cstdint>
#include <string>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

class RenderNodeQueue;
class Shader;
class SharedRendererScene;
struct RenderNode;
namespace ZazovoDor
{
class Pass;
}

enum
{
    // A chunk of these passes draws at least this many records.
    kMinRecordsPerDepthOrReplacementChunk = 256
};

// The key both passes sort by, from the high bits down: sub-shader (5 bits, 59-63), the low byte of
// the static batch index (51-58), the top 10 bits of the float distance (41-50), bits 1-5 of the
// material's instance ID (36-40), bits 12-15 of the geometry key (32-35), bits 0-11 of the geometry
// key (20-31), the material slot (16-19); bits 0-15 stay zero. Draws of one sub-shader, static batch
// and mesh thus sit together and can batch.
uint64_t PackDepthOrReplacementSortKey(int subShaderIndex, uint32_t staticBatchIndex, float distance,
                                       int32_t materialInstanceID, uint32_t geometryKey, int materialIndex);

struct RODataDepthPass
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader; // the replacement shader when given, else the material's
    int32_t materialIndex;
    float lodFade;
};

struct RODataReplacement
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader; // the replacement shader
    int32_t materialIndex;
    float lodFade;
    uint32_t sortingKey;  // the node's sorting layer and order
    uint16_t canvasOrder; // the node's canvas batch order
};

// Ascending key.
struct ROSorterDepthPass
{
    bool operator()(const RODataDepthPass& a, const RODataDepthPass& b) const { return a.sortKey < b.sortKey; }
};

// Sorting key, then sort key, ascending; equal keys draw the higher canvas order first.
struct ROSorterReplacement
{
    bool operator()(const RODataReplacement& a, const RODataReplacement& b) const
    {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.canvasOrder > b.canvasOrder;
    }
};

// One chunk of a pass: a copy of the pass context and the records it draws.
struct DepthOrReplacementPassScratch : public GfxDeviceAsyncCommand::ArgScratch
{
    ShaderPassContext passContext;
    unsigned first;
    unsigned last;

    DepthOrReplacementPassScratch() : first(0), last(0) {}
};

// What the two passes share: the scene (one reference held) and the camera matrix.
class DepthOrReplacementPassBase : public GfxDeviceAsyncCommand::Arg
{
public:
    DepthOrReplacementPassBase();
    ~DepthOrReplacementPassBase() override;

    // Takes a reference on the scene, held until the pass is destroyed.
    void AcquireRendererScene(const SharedRendererScene& scene);
    const SharedRendererScene* GetScene() const { return m_Scene; }
    const Matrix4x4f& GetWorldToCamera() const { return m_WorldToCamera; }
    bool GetDynamicBatching() const { return m_DynamicBatching; }

protected:
    // Chunk count: one unless the pass context splits rendering into jobs.
    static unsigned CalculateChunkCount(unsigned recordCount, const ShaderPassContext& context);
    const SharedRendererScene* m_Scene;
    Matrix4x4f m_WorldToCamera;
    bool m_DynamicBatching;
};

class ReplacementPass : public DepthOrReplacementPassBase
{
public:
    // From every node of the scene's queue, seen from the camera.
    void Prepare(const Camera& camera, const ShaderReplaceData& replaceData);
    // From a list of render objects (once each, at their own sort distance).
    void Prepare(const Camera& camera, const dynamic_array<RenderObjectData>& objects, const ShaderReplaceData& replaceData);
    void PrepareSubset(unsigned nodeIndex, const RenderNode& node, int materialIndex, float distance,
                       const ShaderReplaceData& replaceData);
    void PerformRendering(ShaderPassContext& context);

    const dynamic_array<RODataReplacement>& GetRecords() const { return m_Records; }
    void SortRecords();
    // Draws records [first, last) of the sorted list.
    void RenderChunk(ShaderPassContext& context, unsigned first, unsigned last) const;

private:
    dynamic_array<RODataReplacement> m_Records;
};

class DepthPass : public DepthOrReplacementPassBase
{
public:
    // disableDynamicBatching is the caller's veto on top of the build settings.
    explicit DepthPass(bool disableDynamicBatching);

    void Prepare(const Camera& camera, const ShaderReplaceData& replaceData);
    void Prepare(const Camera& camera, const dynamic_array<RenderObjectData>& objects, const ShaderReplaceData& replaceData);
    void PrepareSubset(unsigned nodeIndex, const RenderNode& node, int materialIndex, float distance,
                       const ShaderReplaceData& replaceData);
    void PerformRendering(ShaderPassContext& context);

    const dynamic_array<RODataDepthPass>& GetRecords() const { return m_Records; }
    void SortRecords();
    void RenderChunk(ShaderPassContext& context, unsigned first, unsigned last) const;
    int GetShadowProjection() const { return m_ShadowProjection; }

private:
    dynamic_array<RODataDepthPass> m_Records;
    int m_ShadowProjection;
};

// The state the depth pass changes passes on: a new one flushes the batch and applies the pass.
struct BasicShaderRenderState
{
    const SharedMaterialData* material;
    Shader* shader;
    ZazovoDor::Pass* pass;
    // Bits 0-15 the sub-shader, bit 16 odd negative scale, bits 17-18 the LOD fade mode + 1.
    uint32_t packed;
    int16_t passIndex;
    int16_t reserved;

    BasicShaderRenderState() : material(nullptr), shader(nullptr), pass(nullptr), packed(0), passIndex(-1), reserved(-1) {}
    bool operator!=(const BasicShaderRenderState& o) const
    {
        return material != o.material || shader != o.shader || pass != o.pass || packed != o.packed || passIndex != o.passIndex;
    }
};
// False when the record's shader has no shadow-caster pass for its sub-shader.
bool FillShaderRenderState(BasicShaderRenderState& state, const RenderNode& node, const RODataDepthPass& record);

// Draws the scene's opaque objects with their shadow-caster passes into the bound target; nothing
// for an empty scene.
void RenderSceneDepthPass(const SharedRendererScene& scene, const ShaderReplaceData& replaceData, bool disableDynamicBatching,
                          ShaderPassContext& context);
void RenderSceneDepthPass(const dynamic_array<RenderObjectData>& objects, const SharedRendererScene& scene,
                          const ShaderReplaceData& replaceData, bool disableDynamicBatching, ShaderPassContext& context);
// Draws the scene with the replacement shader's sub-shader matching each object's tag value (an
// empty tag: sub-shader 0 for every object).
void RenderSceneShaderReplacement(const SharedRendererScene& scene, Shader* replacement, const std::string& tag,
                                  ShaderPassContext& context);
void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, const SharedRendererScene& scene,
                                  Shader* replacement, const std::string& tag, ShaderPassContext& context);
void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, const SharedRendererScene& scene,
                                  const ShaderReplaceData& replaceData, ShaderPassContext& context);
