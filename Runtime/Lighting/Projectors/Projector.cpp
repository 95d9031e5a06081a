/*
 * Projects a material onto other renderers by drawing them again with the projector's passes. A
 * projector registers with the render manager under a queue number; PrepareRenderNode then checks
 * it against the current camera, builds its matrices, collects the nodes its frustum touches and
 * fills one node with a self-contained record. Projector_Render replays each receiver's own draw
 * callback from that record, and Projector_Cleanup gives back the material reference the record
 * holds. Receivers are stored as node indices, so the queue must keep those nodes in place from
 * preparation to rendering.
 */
#include "Runtime/Lighting/Projectors/Projector.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/Pass.h"

IMPLEMENT_OBJECT_SERIALIZE(Projector)

namespace
{
const TransferMetaFlags kProjectorAnimatableFlag = (TransferMetaFlags)0x800;

// Away from zero: (-1e-8, 0) gives -1e-8, [0, 1e-8) gives +1e-8 (-0 counts as 0).
float AwayFromZero(float v)
{
    // The field of view, aspect ratio and orthographic size end up in denominators of the
    // projection matrix, where a zero would give infinite terms. The sign is kept, so a negative
    // value still mirrors the image.
    if (v > -1e-8f && v < 0.0f)
        return -1e-8f;
    if (v >= 0.0f && v < 1e-8f)
        return 1e-8f;
    return v;
}

Transform* TransformOf(const Projector& projector)
{
    GameObject* go = projector.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
}

// Scale is left out so that the clip distances are measured in world units however the object is
// scaled. Without a transform the projector sits at the world origin.
Matrix4x4f WorldToLocalNoScale(const Projector& projector)
{
    Transform* transform = TransformOf(projector);
    return transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
}

Matrix4x4f Scaling(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity with its first row (0, 0, 1, 0): the first output is the input's z.
Matrix4x4f DepthToFirstRow()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

// Missing material data or a missing shader counts as not ignoring, so such a receiver is still
// drawn.
bool ShaderIgnoresProjectors(const SharedMaterialData* data)
{
    if (data == nullptr || data->shader == nullptr)
        return false;
    const ZazovoDor::IntShader* shader = data->shader->GetShader();
    return shader != nullptr && shader->GetIgnoreProjector();
}
} // namespace

Projector::Projector(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_NearClipPlane(0.1f)
    , m_FarClipPlane(100.0f)
    , m_FieldOfView(60.0f)
    , m_AspectRatio(1.0f)
    , m_Orthographic(false)
    , m_OrthographicSize(10.0f)
{
    // No bit set means that no layer is skipped.
    m_IgnoreLayers.m_Bits = 0;
}

Projector::~Projector()
{
    ThreadedCleanup();
}

// Lets stored data that uses the first spelling of a name load into the field transferred under
// the second.
void Projector::InitializeClass()
{
    RegisterAllowNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterAllowNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

void Projector::Reset()
{
    Behaviour::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

void Projector::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_Orthographic)
    {
        // Far may stay below near; only a span thinner than 0.01 is widened, on its own side.
        const float d = m_FarClipPlane - m_NearClipPlane;
        // With near 5 and far 4.995 the span is -0.005, so far becomes 4.99; with far 5.005 it
        // becomes 5.01.
        if (d > -0.01f && d < 0.0f)
            m_FarClipPlane = m_NearClipPlane - 0.01f;
        else if (d >= 0.0f && d < 0.01f)
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    else
    {
        // The negated comparisons also catch NaN, which fails every ordered comparison. Near is
        // corrected first because the limit for far is built on it: 0 and 0 become 0.01 and 0.02.
        if (!(m_NearClipPlane >= 0.01f))
            m_NearClipPlane = 0.01f;
        if (!(m_FarClipPlane >= m_NearClipPlane + 0.01f))
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

// A missing material and a queue of exactly 2000 both give 2501; other queues pass through, so
// 2450 stays 2450.
int Projector::RenderQueueFor(Material* material)
{
    if (material == nullptr)
        return 2501;
    const int queue = material->GetActualRenderQueue();
    return queue == 2000 ? 2501 : queue;
}

void Projector::AddToManager()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // Removing first lets a repeated call replace the registration instead of adding a second one.
    // The queue is read from the material at this moment, so a later queue change takes effect
    // only when the projector is added again.
    manager->RemoveCameraProjector(this);
    manager->AddCameraProjector(this, RenderQueueFor(m_Material));
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCameraProjector(this);
}

Matrix4x4f Projector::CalculateProjectionMatrix() const
{
    Matrix4x4f m;
    if (m_Orthographic)
    {
        // The orthographic size is half the height: size 10 with aspect 2 spans -20 to 20 across
        // and -10 to 10 upwards.
        const float w = m_OrthographicSize * m_AspectRatio;
        m.SetOrtho(-w, w, -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    }
    else
        m.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return m;
}

Matrix4x4f Projector::GetProjectorToPerspectiveMatrix() const
{
    // Read from right to left: world to projector space, z flipped, then projected. The flip is
    // needed because the projector faces its local +z while the projection looks along -z.
    return CalculateProjectionMatrix() * Scaling(1.0f, 1.0f, -1.0f) * WorldToLocalNoScale(*this);
}

void Projector::SetupProjectorSettings(Material* material, ProjectorRenderSettings& settings) const
{
    const Matrix4x4f p = CalculateProjectionMatrix();
    const Matrix4x4f z = Scaling(1.0f, 1.0f, -1.0f);
    const Matrix4x4f w = WorldToLocalNoScale(*this);
    const float n = m_NearClipPlane, f = m_FarClipPlane;
    // Maps the frustum's -1 to 1 range onto 0 to 1 for texture lookup. The halving can come before
    // the projection because its x and y scales are independent; the offset comes after it, so it
    // is multiplied by the clip w and survives the perspective divide: x = -w gives 0 and x = w
    // gives 1.
    settings.projectorMatrix = Translation(0.5f, 0.5f, 0.0f) * p * z * Scaling(0.5f, 0.5f, 1.0f) * w;
    // The first output is depth divided by far, measured from the projector itself; the clip
    // matrix below measures from the near plane instead. With near 20 and far 100, a point at
    // depth 60 gives 0.6 here and 0.5 there.
    settings.distanceMatrix = DepthToFirstRow() * Scaling(1.0f / f, 1.0f / f, 1.0f / f) * w;
    // Relies on the gap CheckConsistency keeps between the planes; equal planes would divide by
    // zero.
    const float span = 1.0f / (f - n);
    settings.clipMatrix = DepthToFirstRow() * Scaling(span, span, span) * Translation(-n, -n, -n) * w;
    settings.material = material;
    settings.subShaderIndex = 0;
    // Stays 0 without a usable shader, which makes the pass loop in Projector_Render draw nothing.
    settings.passCount = 0;
    if (material != nullptr)
    {
        Shader* shader = material->GetShader();
        const ZazovoDor::IntShader* intShader = shader != nullptr ? shader->GetShader() : nullptr;
        if (intShader != nullptr && intShader->GetSubShaderCount() > 0)
            settings.passCount = intShader->GetSubShader(0).GetValidPassCount();
    }
    // Leaves out the 0 to 1 remapping, since the planes are extracted from the plain -1 to 1 clip
    // range.
    settings.frustumMatrix = p * z * w;
}

// Each false return comes before the node is written and before a material reference is taken, so
// a rejected projector leaves its slot untouched and needs no cleanup.
bool Projector::PrepareRenderNode(int queue, unsigned nodeIndex, Projector* projector, RenderNodeQueue& nodes,
                                  PerThreadPageAllocator& allocator)
{
    if (projector == nullptr)
        return false;
    Material* material = projector->m_Material;
    if (material == nullptr)
        return false;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    GameObject* go = projector->GetGameObjectPtr();
    // This tests the projector's own layer against the camera; the layers of the receivers are
    // tested below against the ignore mask.
    if (camera == nullptr || go == nullptr || (camera->GetCullingMask() & go->GetLayerMask()) == 0 ||
        go->GetLayer() >= 32)
        return false;
    if (camera->GetReplacementShader() != nullptr)
        return false;

    ProjectorRenderSettings settings;
    projector->SetupProjectorSettings(material, settings);
    Plane planes[6];
    ExtractProjectionPlanes(settings.frustumMatrix, planes);

    const unsigned rendererCount = nodes.GetNodeCount();
    dynamic_array<int32_t> receivers(kMemTempAlloc);
    const uint32_t ignore = projector->m_IgnoreLayers.m_Bits;
    for (unsigned i = 0; i < rendererCount; ++i)
    {
        const RenderNode& node = nodes.GetNode(i);
        // A layer outside 0 to 31 gets no bit, which avoids an invalid shift and means the ignore
        // mask cannot exclude that node.
        const uint32_t layerBit = node.layer >= 0 && node.layer < 32 ? 1u << node.layer : 0u;
        if ((layerBit & ignore) != 0)
            continue;
        if (IntersectAABBFrustumFull(node.rendererData.transformInfo.worldAABB, planes))
            receivers.push_back((int32_t)i);
    }
    if (receivers.empty())
        return false;

    RenderNode& node = nodes.GetNode(nodeIndex);
    // Fields not assigned below must read as zero or null rather than as leftovers in the slot.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    // For a projector node this field carries the render queue, not a layer number.
    node.layer = queue;
    node.nodeKind = kRenderNodeProjector;
    node.renderCallback = &Projector::Projector_Render;
    node.cleanupCallback = &Projector::Projector_Cleanup;
    ProjectorRenderRecord* record =
        static_cast<ProjectorRenderRecord*>(allocator.AllocateAligned(sizeof(ProjectorRenderRecord), 16));
    // The record is raw allocator memory whose destructor does not run, so this reference is
    // released only by the cleanup callback set above.
    record->sharedMaterialData = material->AcquireSharedMaterialData();
    record->settings = settings;
    record->receiverCount = (int32_t)receivers.size();
    // The local list dies on return, so the record needs its own copy in the allocator's memory.
    record->receivers = static_cast<int32_t*>(allocator.AllocateAndCopy(receivers.data(), receivers.size() * sizeof(int32_t)));
    node.rendererSpecificData = record;
    return true;
}

void Projector::Projector_Render(const RenderNodeQueue& nodes, unsigned nodeIndex, const ChannelAssigns&, int)
{
    const ProjectorRenderRecord* record = static_cast<const ProjectorRenderRecord*>(nodes.GetNode(nodeIndex).rendererSpecificData);
    if (record == nullptr || record->sharedMaterialData == nullptr)
        return;
    const SharedMaterialData& data = *record->sharedMaterialData;
    Shader* shader = data.shader;
    const ZazovoDor::IntShader* intShader = shader != nullptr ? shader->GetShader() : nullptr;
    if (intShader == nullptr || record->settings.subShaderIndex >= intShader->GetSubShaderCount())
        return;
    const ZazovoDor::SubShader& subShader = intShader->GetSubShader(record->settings.subShaderIndex);
    // The count was taken during preparation; the smaller value keeps the pass index within what
    // the subshader has now.
    const int passCount = std::min(record->settings.passCount, subShader.GetValidPassCount());

    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = *g_SharedPassContext;
    // Drawing the receivers changes the device's matrices, so both are put back after the loop for
    // whatever draws next.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    // A one-pass projector applies its pass for the first receiver only; the next ones send just their
    // three matrices, while nothing has applied another pass or overridden the program's values since.
    static const BuiltinShaderMatrixParam kReceiverMatrices[] = {kShaderMatProjector, kShaderMatProjectorDistance,
                                                                 kShaderMatProjectorClip};
    const ChannelAssigns* applied = nullptr;
    uint32_t appliedStamp = 0;
    for (int r = 0; r < record->receiverCount; ++r)
    {
        const unsigned receiverIndex = (unsigned)record->receivers[r];
        const RenderNode& receiver = nodes.GetNode(receiverIndex);
        const Matrix4x4f& world = receiver.rendererData.transformInfo.worldMatrix;
        // The settings' matrices expect world positions, so each is combined with the receiver's
        // world matrix to accept object-space vertices. They must be set before the pass is
        // applied or the matrices are sent, as both happen per receiver below.
        params.SetMatrixParam(kShaderMatProjector, record->settings.projectorMatrix * world);
        params.SetMatrixParam(kShaderMatProjectorDistance, record->settings.distanceMatrix * world);
        params.SetMatrixParam(kShaderMatProjectorClip, record->settings.clipMatrix * world);
        SetupObjectMatrix(world, receiver.rendererData.transformInfo.transformType);
        if (receiver.renderCallback == nullptr)
            continue;
        for (int j = 0; j < passCount; ++j)
        {
            ZazovoDor::Pass* pass = subShader.GetPass(j);
            if (pass == nullptr)
                continue;
            ApplyKeywords keywords(context, data.shaderKeywordSet);
            const ChannelAssigns* channels = nullptr;
            // UpdateBuiltinMatrices does work, so it is tried last, once the cheaper tests pass;
            // if it fails, the pass is applied in full. When nothing disturbs the values, three
            // receivers with one pass cost one ApplyPass and two matrix updates, while two passes
            // cost six ApplyPass calls.
            if (passCount == 1 && applied != nullptr && device.GetShaderValuesStamp() == appliedStamp &&
                device.UpdateBuiltinMatrices(kReceiverMatrices, 3))
                channels = applied;
            else
            {
                channels = pass->ApplyPass(data.stateKeyHash, &data.properties, context, shader, record->settings.subShaderIndex,
                                           nullptr, nullptr);
                // A null result is kept as null too, so the next receiver tries a full apply
                // again.
                applied = passCount == 1 ? channels : nullptr;
                // Read after ApplyPass, so that changes made by the apply itself do not count as
                // someone else's.
                appliedStamp = device.GetShaderValuesStamp();
            }
            if (channels == nullptr)
                continue;
            for (int k = 0; k < receiver.materialCount; ++k)
            {
                // Only receiver materials whose shader opts out are skipped, so one renderer can
                // take the projection on some submeshes and not on others.
                if (receiver.materials != nullptr && ShaderIgnoresProjectors(receiver.materials[k].sharedMaterialData))
                    continue;
                // Without an index table, material k draws submesh k.
                const int subMesh = receiver.subsetIndices != nullptr ? receiver.subsetIndices[k] : k;
                receiver.renderCallback(nodes, receiverIndex, *channels, subMesh);
            }
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void Projector::Projector_Cleanup(RenderNodeQueue& nodes, unsigned nodeIndex)
{
    RenderNode& node = nodes.GetNode(nodeIndex);
    ProjectorRenderRecord* record = static_cast<ProjectorRenderRecord*>(node.rendererSpecificData);
    if (record != nullptr && record->sharedMaterialData != nullptr)
    {
        record->sharedMaterialData->Release(kMemMaterial);
        // Clearing the pointer keeps a second cleanup from releasing the reference twice. The
        // record's memory stays with its allocator.
        record->sharedMaterialData = nullptr;
    }
}

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", kProjectorAnimatableFlag);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", kProjectorAnimatableFlag);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", kProjectorAnimatableFlag);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // The bool takes a single byte, so the stream is padded here before the next float. Names,
    // order and padding together form the stored layout.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", kProjectorAnimatableFlag);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

void RegisterClass_Projector()
{
    RegisterInitializeClassCallback(Projector::GetClassIDStatic(), &Projector::RegisterClass, &Projector::InitializeClass,
                                    nullptr, &Projector::CleanupClass);
}
