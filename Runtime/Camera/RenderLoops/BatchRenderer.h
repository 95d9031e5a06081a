#pragma once
// Draws render nodes in runs: a pass is applied once, then the instances that use it are collected
// while they share the node's draw callbacks and the pass can batch, and are drawn by one call of the
// node's batch callback. Built-in values that change per instance (lightmap scale-offset, SH, LOD fade,
// probes) are recorded in a queued property sheet that the device copies just before the next draw.
#include <cstdint>

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/GfxHandles.h"
#include "Runtime/Shaders/Materials/DynamicPropertySheet.h"

class ChannelAssigns;
class GfxDevice;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
namespace ZazovoDor
{
class GrabPasses;
class Pass;
}

// Left open on purpose: the loops pass it through; the counts are for profiling only.
struct RenderLoopStats
{
    uint32_t drawCalls;
    uint32_t batchedInstances;
    uint32_t stateChanges;

    RenderLoopStats() : drawCalls(0), batchedInstances(0), stateChanges(0) {}
};

struct BatchInstanceData
{
    uint32_t nodeIndex;
    int32_t subsetIndex;
};

// What a batch callback receives (the node queue's RenderMultipleData).
struct RenderMultipleData
{
    const BatchInstanceData* instances;
    uint32_t count;
    bool dynamicBatching;
    uint32_t reserved;
};

// The name a built-in parameter has in a property sheet: the kind in the top two bits.
enum
{
    kBuiltinPropertyVectorBit = 0x40000000u,
    kBuiltinPropertyMatrixBit = 0x80000000u,
    kBuiltinPropertyTexEnvBits = 0xC0000000u
};

class ApplyBuiltinInstanceProperty
{
public:
    ApplyBuiltinInstanceProperty();

    void Init(GfxDevice& device);
    // Into the device's values at once (later main-thread reads see it) and queued for the next draw.
    void SetVectorParam(BuiltinShaderVectorParam param, const Vector4f& value);
    void SetMatrixParam(BuiltinShaderMatrixParam param, const Matrix4x4f& value);
    void SetTexEnv(BuiltinShaderTexEnvParam param, TextureDimension dimension, TextureID texture);
    // Hands pending values to the device (copied), then empties the sheet.
    void Flush();
    void PerformFlushProperties();
    // Drops the queued values (and the sheet's properties).
    void Discard();
    bool HasPending() const;

    DynamicPropertySheet& GetSheet() { return m_Sheet; }
    BuiltinShaderParamValues& GetValues() { return *m_Values; }

private:
    BuiltinShaderParamValues* m_Values;
    GfxDevice* m_Device;
    DynamicPropertySheet m_Sheet;
};

// What adding an instance reads of its node. A loop that gathered these while walking the nodes in
// their own order hands them in, so that its sorted walk does not go back to the nodes for them.
struct BatchNodeKey
{
    RenderNodeCallback render;
    RenderNodeMultipleCallback renderMultiple;
    uint32_t batchingFlags;
    uint32_t propertyHash[2];
};

inline BatchNodeKey BatchNodeKeyOf(const RenderNode& node)
{
    BatchNodeKey key = {node.renderCallback, node.renderMultipleCallback, node.batchingFlags,
                        {node.customPropertiesHash[0], node.customPropertiesHash[1]}};
    return key;
}

class BatchRenderer
{
public:
    BatchRenderer(RenderLoopStats& stats, const RenderNodeQueue& queue, bool allowDynamicBatching, bool unused);
    ~BatchRenderer();

    void ApplyShaderPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader,
                         ZazovoDor::Pass* pass, int passIndex, uint32_t batchingFlags, bool multiPass,
                         const ZazovoDor::GrabPasses* grabPasses);
    void Add(const BatchInstanceData& instance) { Add(instance, BatchNodeKeyOf(m_NodeQueue->GetNode(instance.nodeIndex))); }
    // `key` holds what the instance's node holds (BatchNodeKeyOf).
    void Add(const BatchInstanceData& instance, const BatchNodeKey& key);
    void Add(uint32_t nodeIndex, int subsetIndex)
    {
        BatchInstanceData data = {nodeIndex, subsetIndex};
        Add(data);
    }
    // Room for `count` pending instances, so that a run that knows how many it may add (no batch
    // holds more than the run's passes) never grows the list while drawing.
    void ReserveInstances(size_t count) { m_Instances.reserve(count); }
    // Draws the pending instances.
    void Flush();
    void RenderBatch(const BatchInstanceData* instances, unsigned count, const ChannelAssigns& channels);
    void RenderSingleWithPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader,
                              ZazovoDor::Pass* pass, int passIndex, const ZazovoDor::GrabPasses* grabPasses,
                              uint32_t nodeIndex, int subsetIndex, bool useCustomRender);

    bool HasPendingInstances() const { return !m_Instances.empty(); }
    unsigned GetPendingInstanceCount() const { return (unsigned)m_Instances.size(); }
    const uint32_t* GetPropertyHash() const { return m_PropertyHash; }
    ApplyBuiltinInstanceProperty& GetProperties() { return m_Properties; }
    RenderLoopStats& GetStats() { return m_Stats; }
    const RenderNodeQueue& GetNodeQueue() const { return *m_NodeQueue; }
    const ChannelAssigns* GetChannels() const { return m_Channels; }

private:
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    enum
    {
        kFlagPassBatchable = 1 << 0,
        kFlagMultiPass = 1 << 1
    };

    ApplyBuiltinInstanceProperty m_Properties;
    dynamic_array<BatchInstanceData> m_Instances;
    bool m_AllowDynamicBatching;
    RenderLoopStats& m_Stats;
    const RenderNodeQueue* m_NodeQueue;
    RenderNodeCallback m_CurrentRender;
    RenderNodeMultipleCallback m_CurrentBatchRender;
    const ChannelAssigns* m_Channels;
    uint8_t m_Flags;
    uint32_t m_PropertyHash[2];
};

void SetupObjectMatrix(const Matrix4x4f& world, int transformType);
// "ostra_WorldTransformParams".w: -1 for an odd negative scale, else 1.
void SetupOddNegativeScale(GfxDevice& device, bool odd);

// Remembers a wireframe flag and gives it back to the device on scope exit.
class SetAndRestoreWireframeMode
{
public:
    explicit SetAndRestoreWireframeMode(bool wireframe) : m_Wireframe(wireframe) {}
    SetAndRestoreWireframeMode();
    ~SetAndRestoreWireframeMode();

private:
    bool m_Wireframe;
};
