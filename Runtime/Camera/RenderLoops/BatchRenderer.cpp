/*
 * Turns a stream of render node instances into draw calls for the currently applied pass.
 * ApplyShaderPass stores the pass's channels and batching flags, Add either draws an instance at
 * once or lets it wait, and Flush sends the waiting ones to RenderBatch, which picks the batch
 * callback or single draws. Per-instance built-in values travel beside this through a property
 * sheet that Add hands to the device first. Neither ApplyShaderPass nor the destructor draws
 * waiting instances, so call Flush before changing pass and at the end of a run.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Passes/Pass.h"

// ---- per-instance built-in values ---------------------------------------------------------------

ApplyBuiltinInstanceProperty::ApplyBuiltinInstanceProperty()
    : m_Values(nullptr), m_Device(nullptr), m_Sheet(kMemTempJobAlloc)
{
}

// Must run before the setters, which use m_Values without a null check. The device is held by
// pointer and has to outlive this object.
void ApplyBuiltinInstanceProperty::Init(GfxDevice& device)
{
    m_Device = &device;
    m_Values = &device.GetBuiltinParamValues();
}

void ApplyBuiltinInstanceProperty::SetVectorParam(BuiltinShaderVectorParam param, const Vector4f& value)
{
    m_Values->SetVectorParam(param, value);
    ZazovoDor::FastPropertyName name;
    // The kind bit keeps equal parameter numbers of different kinds apart: vector 5 becomes
    // 0x40000005, matrix 5 becomes 0x80000005. The parameter number must stay below 0x40000000 or
    // it would run into the kind bits.
    name.index = (int32_t)(kBuiltinPropertyVectorBit | (uint32_t)param);
    m_Sheet.QueueProperty(ShaderPropertySheet::kShaderPropVector, name, &value);
}

void ApplyBuiltinInstanceProperty::SetMatrixParam(BuiltinShaderMatrixParam param, const Matrix4x4f& value)
{
    m_Values->SetMatrixParam(param, value);
    ZazovoDor::FastPropertyName name;
    name.index = (int32_t)(kBuiltinPropertyMatrixBit | (uint32_t)param);
    m_Sheet.QueueProperty(ShaderPropertySheet::kShaderPropMatrix, name, &value);
}

void ApplyBuiltinInstanceProperty::SetTexEnv(BuiltinShaderTexEnvParam param, TextureDimension dimension, TextureID texture)
{
    ZazovoDor::TexEnv& env = m_Values->GetWritableTexEnvParam(param);
    env.m_TextureID = texture;
    env.m_TexDim = dimension;
    ZazovoDor::FastPropertyName name;
    name.index = (int32_t)(kBuiltinPropertyTexEnvBits | (uint32_t)param);
    m_Sheet.SetTextureWithNoAuxiliaryProperties(name, texture, dimension);
}

bool ApplyBuiltinInstanceProperty::HasPending() const
{
    // Vectors and matrices are queued while textures are set through a different sheet call, so
    // both the properties and the queue are tested.
    return m_Sheet.GetPropertyCount() != 0 || !m_Sheet.GetQueue().empty();
}

void ApplyBuiltinInstanceProperty::Flush()
{
    if (HasPending())
        PerformFlushProperties();
}

void ApplyBuiltinInstanceProperty::PerformFlushProperties()
{
    // Queued values have to be in the sheet before the device copies it.
    m_Sheet.FlushQueue();
    if (m_Device != nullptr)
        m_Device->SetShaderPropertiesCopied(m_Sheet);
    // Safe to empty here because the device took a copy. Without a device the values are simply
    // dropped.
    m_Sheet.Clear(true);
}

// The setters have already written to the device's built-in values, and that is not undone here;
// just the pending sheet is emptied.
void ApplyBuiltinInstanceProperty::Discard()
{
    m_Sheet.DiscardQueue();
    if (m_Sheet.GetPropertyCount() != 0 || m_Sheet.GetValueBufferSize() != 0)
        m_Sheet.Clear(true);
}

// ---- batch renderer -----------------------------------------------------------------------------

BatchRenderer::BatchRenderer(RenderLoopStats& stats, const RenderNodeQueue& queue, bool allowDynamicBatching, bool unused)
    : m_Instances(kMemTempJobAlloc), m_AllowDynamicBatching(allowDynamicBatching), m_Stats(stats), m_NodeQueue(&queue),
      m_CurrentRender(nullptr), m_CurrentBatchRender(nullptr), m_Channels(nullptr), m_Flags(0)
{
    (void)unused;
    m_Properties.Init(GetGfxDevice());
    m_Instances.reserve(128);
    m_PropertyHash[0] = m_PropertyHash[1] = 0;
}

BatchRenderer::~BatchRenderer()
{
}

void BatchRenderer::ApplyShaderPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader,
                                    ZazovoDor::Pass* pass, int passIndex, uint32_t batchingFlags, bool multiPass,
                                    const ZazovoDor::GrabPasses* grabPasses)
{
    (void)batchingFlags;
    m_Channels = ApplyMaterialPassAndKeywordsWithCache(material, context, shader, pass, passIndex,
                                                       pass->GetPassType() == ZazovoDor::Pass::kPassNormal, grabPasses,
                                                       nullptr);
    m_Flags = 0;
    // A pass can batch if its channels read a vertex position source; otherwise Add draws each of
    // its instances alone.
    if (m_Channels != nullptr && (m_Channels->GetSourceMap() & (1u << kShaderChannelVertex)) != 0)
        m_Flags |= kFlagPassBatchable;
    if (multiPass)
        m_Flags |= kFlagMultiPass;
    // Counted even when the pass did not apply and m_Channels is null.
    ++m_Stats.stateChanges;
}

void BatchRenderer::Add(const BatchInstanceData& instance, const BatchNodeKey& key)
{
    if (m_Channels == nullptr)
    {
        // The pass did not apply: nothing draws until the next pass, and its values are dropped.
        m_Properties.Discard();
        return;
    }
    // This comes before waiting instances are drawn below, so a caller whose new values differ
    // from theirs has to call Flush before setting them.
    m_Properties.Flush();
    // RenderBatch uses the first instance's batch callback for the whole run, so a run may not mix
    // callbacks. For nodes A, A, B the two A instances are drawn when B arrives, and B starts the
    // next run.
    if (key.render != m_CurrentRender || key.renderMultiple != m_CurrentBatchRender)
    {
        Flush();
        m_CurrentRender = key.render;
        m_CurrentBatchRender = key.renderMultiple;
    }
    if ((m_Flags & kFlagPassBatchable) == 0 || (key.batchingFlags & kBatchingFlagMultiNode) == 0)
    {
        // Earlier instances go first, which keeps the draw order equal to the order of the Add
        // calls.
        Flush();
        RenderBatch(&instance, 1, *m_Channels);
        m_PropertyHash[0] = key.propertyHash[0];
        m_PropertyHash[1] = key.propertyHash[1];
        return;
    }
    // The hash kept is that of the run's first instance; later ones are not compared here.
    if (m_Instances.empty())
    {
        m_PropertyHash[0] = key.propertyHash[0];
        m_PropertyHash[1] = key.propertyHash[1];
    }
    m_Instances.push_back(instance);
}

void BatchRenderer::Flush()
{
    if (m_Instances.empty())
        return;
    // With no applied pass the waiting instances are dropped undrawn.
    if (m_Channels != nullptr)
        RenderBatch(m_Instances.data(), (unsigned)m_Instances.size(), *m_Channels);
    m_Instances.resize_uninitialized(0);
}

void BatchRenderer::RenderBatch(const BatchInstanceData* instances, unsigned count, const ChannelAssigns& channels)
{
    if (count == 0)
        return;
    const RenderNode& first = m_NodeQueue->GetNode(instances[0].nodeIndex);
    // With three instances, no batch callback and valid single callbacks, drawCalls grows by 3 and
    // batchedInstances by 0. With a batch callback they grow by 1 and 3.
    if (count == 1 || first.renderMultipleCallback == nullptr)
    {
        // A node type without a batch draw draws its instances one after another.
        for (unsigned i = 0; i < count; ++i)
        {
            const RenderNode& node = m_NodeQueue->GetNode(instances[i].nodeIndex);
            if (node.renderCallback == nullptr)
                continue;
            SetupObjectMatrix(node.rendererData.transformInfo.worldMatrix, node.rendererData.transformInfo.transformType);
            node.renderCallback(*m_NodeQueue, instances[i].nodeIndex, channels, instances[i].subsetIndex);
            ++m_Stats.drawCalls;
        }
        return;
    }
    RenderMultipleData data;
    data.instances = instances;
    data.count = count;
    // A multi-pass run turns dynamic batching off even if the renderer was created with it
    // allowed.
    data.dynamicBatching = m_AllowDynamicBatching && (m_Flags & kFlagMultiPass) == 0;
    data.reserved = 0;
    first.renderMultipleCallback(*m_NodeQueue, data, channels);
    ++m_Stats.drawCalls;
    m_Stats.batchedInstances += count;
}

void BatchRenderer::RenderSingleWithPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader,
                                         ZazovoDor::Pass* pass, int passIndex, const ZazovoDor::GrabPasses* grabPasses,
                                         uint32_t nodeIndex, int subsetIndex, bool useCustomRender)
{
    // The channels stay local and m_Channels keeps the previous pass, so waiting instances should
    // be flushed before this call and a pass applied again before the next Add.
    const ChannelAssigns* channels =
        ApplyMaterialPassAndKeywordsWithCache(material, context, shader, pass, passIndex, true, grabPasses, nullptr);
    m_Properties.Flush();
    if (channels == nullptr)
        return;
    const RenderNode& node = m_NodeQueue->GetNode(nodeIndex);
    if (useCustomRender && node.renderWithLastPositionCallback != nullptr)
    {
        SetupObjectMatrix(node.rendererData.transformInfo.worldMatrix, node.rendererData.transformInfo.transformType);
        node.renderWithLastPositionCallback(*m_NodeQueue, nodeIndex, *channels, subsetIndex);
        ++m_Stats.drawCalls;
        return;
    }
    // A count of 1 takes the single-draw path, so the flags of the earlier pass have no effect
    // here.
    BatchInstanceData instance = {nodeIndex, subsetIndex};
    RenderBatch(&instance, 1, *channels);
}

// ---- helpers ------------------------------------------------------------------------------------

void SetupObjectMatrix(const Matrix4x4f& world, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(world, (TransformType)transformType);
}

void SetupOddNegativeScale(GfxDevice& device, bool odd)
{
    // Changes w alone and leaves x, y and z as they were. It writes straight to the device's
    // values, without the property sheet.
    Vector4f& params = device.GetBuiltinParamValues().GetWritableVectorParam(kShaderVecWorldTransformParams);
    params.w = odd ? -1.0f : 1.0f;
}

// Captures the device's current flag, so create this before changing the wireframe mode.
SetAndRestoreWireframeMode::SetAndRestoreWireframeMode() : m_Wireframe(GetGfxDevice().GetWireframe())
{
}

SetAndRestoreWireframeMode::~SetAndRestoreWireframeMode()
{
    GetGfxDevice().SetWireframe(m_Wireframe);
}
