/*
 * Setters store an element's drawing state on the component and raise dirty bits, and raising a
 * bit also queues the renderer with its parent canvas through the manager. SyncDirtyElements later
 * waits on the canvas's fence and passes the bits to CopyChanges, first for the main instruction
 * and then for the pop one when it is attached. Hierarchy changes copy nothing themselves: they
 * mark a store with kCanvasHierarchyDirty, and when the canvas rebuilds its list AttachToCanvas
 * flags the element for a full copy. Transform, canvas group and canvas hierarchy messages enter
 * through the handlers registered in InitializeClass.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ImmediateDestructionScope.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

namespace UI
{
IMPLEMENT_OBJECT_SERIALIZE(CanvasRenderer)

namespace
{
void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(data.GetInt());
}

void OnCanvasGroupChangedMessage(Object* receiver, int, MessageData&)
{
    // The alpha is not worked out here; CopyChanges walks the groups when the bit is handled, so
    // several group changes before one sync cost a single walk.
    static_cast<CanvasRenderer*>(receiver)->DirtySyncTypeFlag(kSyncInheritedAlpha);
}

void OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasHierarchyChanged();
}

// A sub-mesh draws only with a material of the same index, so the shorter list decides, capped at
// the instruction's slots: 3 materials and 2 sub-meshes give 2, while 10 and 12 give the cap of 8.
uint32_t UsableMaterialCount(size_t listLength, size_t subMeshCount)
{
    return (uint32_t)std::min(std::min(listLength, subMeshCount), (size_t)kMaxUISubMeshes);
}
} // namespace

CanvasRenderer::CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode),
      m_Color(1, 1, 1, 1),
      m_MeshData(nullptr),
      m_SubMeshes(kMemGeometry),
      m_Materials(kMemGeometry),
      m_PopMaterials(kMemGeometry),
      m_MainTexelSize(0, 0, 0, 0),
      m_IsAlpha8Texture(0),
      m_DirtyFlags(0),
      m_Cull(0),
      m_ClipEnabled(0),
      m_ClipRect(0, 0, 0, 0),
      m_HasPopInstruction(0),
      m_VertexContribution(0),
      m_IndexContribution(0),
      m_TransformChangeFromCanvas(0)
{
}

CanvasRenderer::~CanvasRenderer()
{
    // The pending sets are the main thread's: a renderer destroyed through batch delete left them
    // in MainThreadCleanup; only one whose clean-up never ran (instance ID still set) is looked for.
    if (GetInstanceID() != 0)
        if (CanvasManager* manager = GetCanvasManager())
            manager->ForgetRenderer(this);
    ReleaseMeshData();
}

template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
}

// Gives back the one reference taken in SetMesh. The pointer is nulled because clean-up reaches
// this through Clear and the destructor calls it again; the second call must not release twice.
void CanvasRenderer::ReleaseMeshData()
{
    if (m_MeshData != nullptr)
        m_MeshData->Release(kMemVertexData);
    m_MeshData = nullptr;
}

// The main instruction's store wins; the pop handle is asked only when the main one is detached.
// Callers take null to mean that there is no store to mark.
CanvasData* CanvasRenderer::AttachedStore() const
{
    if (m_MainHandle.IsAttached())
        return m_MainHandle.data;
    return m_PopHandle.data;
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    // Flagged even when equal: scripts rely on a set colour redrawing.
    m_Color = color;
    DirtySyncTypeFlag(kSyncColor);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // The old reference goes, and sub-meshes and bounds are reset, before the null test, so a null
    // mesh leaves the element empty rather than with stale geometry.
    ReleaseMeshData();
    m_SubMeshes.clear();
    m_LocalBounds = MinMaxAABB();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        m_LocalBounds = MinMaxAABB(mesh->GetBounds());
        const size_t count = mesh->GetSubMeshCount();
        if (count > kMaxUISubMeshes)
            DebugStringToFile(Format("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                                     mesh->GetName(), (int)kMaxUISubMeshes),
                              0, __FILE__, __LINE__, kLogModeWarning, mesh->GetInstanceID());
        // Sub-meshes past the limit are kept in this list too; UpdatePotentialMeshCounts and
        // CopyChanges each cap their loops, and any new reader of the list has to do the same.
        for (size_t i = 0; i < count; ++i)
            m_SubMeshes.push_back(mesh->GetSubMesh(i));
    }
    DirtySyncTypeFlag(kSyncMeshChange);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Materials.clear();
    m_MainTexture = TextureID();
    m_AlphaTexture = TextureID();
    // kSyncClear includes kSyncWhileInactive, which lets SyncDirtyElements copy the emptied state
    // even when the game object has already been switched off.
    DirtySyncTypeFlag(kSyncClear);
}

// A negative count is taken as zero and an unchanged count queues nothing. Slots added by growing
// hold null references until a material is set in them.
void CanvasRenderer::SetCountOf(dynamic_array<PPtr<Material> >& list, int count)
{
    if (count < 0)
        count = 0;
    if ((size_t)count == list.size())
        return;
    list.resize_initialized((size_t)count, PPtr<Material>());
    DirtySyncTypeFlag(kSyncMaterials);
}

void CanvasRenderer::SetMaterialCount(int count)
{
    SetCountOf(m_Materials, count);
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    SetCountOf(m_PopMaterials, count);
}

// The list never grows here, so the count must be set first; an index outside it is logged and
// dropped. Materials are compared by instance ID, with null as 0, so setting the same one again
// doesn't dirty the batches.
void CanvasRenderer::SetMaterialIn(dynamic_array<PPtr<Material> >& list, Material* material, int index)
{
    if (index < 0 || (size_t)index >= list.size())
    {
        DebugStringToFile("Failed setting material. Index is out of bounds.", 0, __FILE__, __LINE__, kLogModeError,
                          GetInstanceID());
        return;
    }
    const int id = material != nullptr ? material->GetInstanceID() : 0;
    if (list[index].GetInstanceID() == id)
        return;
    list[index] = PPtr<Material>(material);
    DirtySyncTypeFlag(kSyncMaterials);
}

void CanvasRenderer::SetMaterial(Material* material, int index)
{
    SetMaterialIn(m_Materials, material, index);
}

void CanvasRenderer::SetPopMaterial(Material* material, int index)
{
    SetMaterialIn(m_PopMaterials, material, index);
}

Material* CanvasRenderer::GetMaterial(int index) const
{
    if (index < 0 || (size_t)index >= m_Materials.size())
        return nullptr;
    return m_Materials[index];
}

Material* CanvasRenderer::GetPopMaterial(int index) const
{
    if (index < 0 || (size_t)index >= m_PopMaterials.size())
        return nullptr;
    return m_PopMaterials[index];
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    TextureID id;
    Vector4f texelSize(0, 0, 0, 0);
    uint8_t alpha8 = 0;
    if (texture != nullptr)
    {
        id = texture->GetTextureID();
        texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetDataWidth(),
                             (float)texture->GetDataHeight());
        // The class ID is tested before the downcast, since only a Texture2D is asked for its
        // format here; other texture classes leave the Alpha8 flag at 0.
        if (texture->GetClassID() == kClassID_Texture2D &&
            static_cast<Texture2D*>(texture)->GetTextureFormat() == kTexFormatAlpha8)
            alpha8 = 1;
    }
    const bool changed = id != m_MainTexture || alpha8 != m_IsAlpha8Texture;
    m_MainTexture = id;
    m_MainTexelSize = texelSize;
    m_IsAlpha8Texture = alpha8;
    if (changed)
        DirtySyncTypeFlag(kSyncMaterials);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const TextureID id = texture != nullptr ? texture->GetTextureID() : TextureID();
    if (id == m_AlphaTexture)
        return;
    m_AlphaTexture = id;
    DirtySyncTypeFlag(kSyncMaterials);
}

void CanvasRenderer::SetShouldCull(bool cull)
{
    if (cull == GetShouldCull())
        return;
    m_Cull = cull ? 1 : 0;
    DirtySyncTypeFlag(kSyncCull);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The rectangle counts as unchanged only while clipping is on. Switching on again with the
    // rectangle left over from before must still raise the bit, because the instruction's copy has
    // its switch off.
    if (m_ClipEnabled && m_ClipRect == rect)
        return;
    m_ClipEnabled = 1;
    m_ClipRect = rect;
    DirtySyncTypeFlag(kSyncClipping);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_ClipEnabled)
        return;
    m_ClipEnabled = 0;
    DirtySyncTypeFlag(kSyncClipping);
}

void CanvasRenderer::SetHasPopInstruction(bool hasPop)
{
    if (hasPop == GetHasPopInstruction())
        return;
    m_HasPopInstruction = hasPop ? 1 : 0;
    // A pop instruction comes into being only through AttachToCanvas during a list rebuild, so the
    // store is asked for a new list and no sync bit is raised. With no store, just the wish is
    // kept for the next attach.
    if (CanvasData* store = AttachedStore())
        store->dirtyFlags |= kCanvasHierarchyDirty;
}

void CanvasRenderer::SetParentCanvas(Canvas* canvas)
{
    Canvas* old = m_ParentCanvas.Get();
    if (old == canvas)
        return;
    // The old canvas must not copy a renderer that no longer belongs to it.
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(old, this);
    // This doesn't enter the new canvas's pending set. Dirty bits already raised stay in
    // m_DirtyFlags, and the next flagging call queues the renderer there.
    m_ParentCanvas.Set(canvas);
}

// Bits add up until SyncDirtyElements clears them. With no parent canvas the manager ignores the
// request, yet the bits remain and go along with a later copy.
void CanvasRenderer::DirtySyncTypeFlagPreservingBatch(uint16_t bits)
{
    m_DirtyFlags |= bits;
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddDirtyRenderer(GetParentCanvas(), this);
}

void CanvasRenderer::AttachToCanvas(JobFence& fence, Canvas* canvas, CanvasData& data,
                                    CanvasInstructionKind which)
{
    if (canvas == nullptr)
        return;
    // The parent must be set before the flagging below, which queues the renderer with whatever
    // canvas is the parent at that moment.
    SetParentCanvas(canvas);
    AddCanvasRendererToCanvas(fence, which == kPopInstruction ? m_PopHandle : m_MainHandle, data);
    // Starting from zero makes the next UpdatePotentialMeshCounts add this element's whole share
    // to the store instead of a difference from an earlier one.
    m_VertexContribution = 0;
    m_IndexContribution = 0;
    // kSyncAttach is 0x3FF, and DirtySyncTypeFlag adds 0x800, giving 0xBFF: every copying bit is
    // on, but not kSyncWhileInactive, so an inactive element still waits.
    DirtySyncTypeFlag(kSyncAttach);
}

void CanvasRenderer::UpdatePotentialMeshCounts()
{
    CanvasData* store = AttachedStore();
    if (GetParentCanvas() == nullptr || store == nullptr)
        return;
    int32_t vertices = 0;
    int32_t indices = 0;
    if (!m_Cull)
    {
        const size_t count = std::min(m_SubMeshes.size(), (size_t)kMaxUISubMeshes);
        for (size_t i = 0; i < count; ++i)
        {
            vertices += (int32_t)m_SubMeshes[i].vertexCount;
            indices += (int32_t)m_SubMeshes[i].indexCount;
        }
        // The pop instruction draws the same mesh a second time, so the share doubles.
        if (m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    // Only the difference from the last share is added, which makes repeated calls harmless.
    // Sub-meshes of 4 and 8 vertices give 12; turning on the pop instruction makes 24 and adds 12;
    // culling then makes the share 0 and takes 24 away.
    store->potentialVertexCount += vertices - m_VertexContribution;
    store->potentialIndexCount += indices - m_IndexContribution;
    m_VertexContribution = vertices;
    m_IndexContribution = indices;
}

// Runs once per attached instruction with the same flags; the two calls differ in handle and
// material list. The steps are ordered, since the bounds step reads what the transform and local
// bounds steps have written.
void CanvasRenderer::CopyChanges(const CanvasHandle& handle, const dynamic_array<PPtr<Material> >& materials,
                                 uint16_t flags)
{
    // Moves within an unchanged batch layout only touch what the geometry job reads.
    const bool readOnly = (flags & kSyncBatchesChange) == 0;
    // Bits that may come without kSyncBatchesChange, those of kSyncTransformChange, go through
    // this accessor. The other steps take the instruction writably, which rebuilds the batches, so
    // a new step used for plain moves belongs here.
    auto readOnlyAccess = [&]() -> UIInstruction& {
        return const_cast<UIInstruction&>(GetUIInstruction(handle, readOnly));
    };
    if (flags & kSyncWritable)
        GetUIInstructionWritable(handle);
    if (flags & kSyncTransform)
    {
        Transform* transform = ComponentTransform(this);
        Matrix4x4f localToWorld;
        localToWorld.SetIdentity();
        if (transform != nullptr)
            localToWorld = transform->GetLocalToWorldMatrix();
        // The store holds the root's world-to-local matrix, so the product takes the element's
        // local space into canvas space. An element without a transform is treated as having an
        // identity one.
        MultiplyMatrices3x4(handle.data->rootWorldToLocal, localToWorld, readOnlyAccess().canvasTransform);
    }
    if (flags & kSyncCull)
    {
        UpdatePotentialMeshCounts();
        GetUIInstructionWritable(handle).cull = m_Cull;
    }
    if (flags & kSyncMesh)
    {
        UpdatePotentialMeshCounts();
        UIInstruction& instruction = GetUIInstructionWritable(handle);
        instruction.SetMeshData(m_MeshData);
        const size_t count = std::min(m_SubMeshes.size(), (size_t)kMaxUISubMeshes);
        // Every slot is written, not just the used ones; otherwise a mesh with fewer sub-meshes
        // than the last would leave old entries in the instruction.
        for (size_t i = 0; i < kMaxUISubMeshes; ++i)
            instruction.subMeshes[i] = i < count ? m_SubMeshes[i] : SubMesh();
        // The count depends on both lists, so it is worked out here and again in the materials
        // step, as either list can change without the other.
        instruction.materialCount = UsableMaterialCount(materials.size(), m_SubMeshes.size());
    }
    if (flags & kSyncLocalBounds)
        GetUIInstructionWritable(handle).localBounds = m_LocalBounds;
    if (flags & kSyncBounds)
    {
        UIInstruction& instruction = readOnlyAccess();
        // Taken as copies so that SetBounds isn't given references into the instruction it is
        // writing.
        const MinMaxAABB local = instruction.localBounds;
        const Matrix4x4f toCanvas = instruction.canvasTransform;
        instruction.SetBounds(local, toCanvas);
    }
    if (flags & kSyncClipping)
    {
        UIInstruction& instruction = readOnlyAccess();
        instruction.clipEnabled = m_ClipEnabled;
        instruction.clipRect = m_ClipRect;
    }
    if (flags & kSyncColor)
        GetUIInstructionWritable(handle).color = m_Color;
    if (flags & kSyncInheritedAlpha)
        GetUIInstructionWritable(handle).inheritedAlpha =
            CalculateNestedAlpha(ComponentTransform(this), ComponentTransform(GetParentCanvas()), 1.0f);
    if (flags & kSyncMaterials)
    {
        UIInstruction& instruction = GetUIInstructionWritable(handle);
        const size_t count = std::min(materials.size(), (size_t)kMaxUISubMeshes);
        for (size_t i = 0; i < kMaxUISubMeshes; ++i)
            instruction.materials[i] = i < count ? materials[i].GetInstanceID() : 0;
        instruction.mainTexture = m_MainTexture;
        instruction.alphaTexture = m_AlphaTexture;
        instruction.mainTexelSize = m_MainTexelSize;
        instruction.isAlpha8Texture = m_IsAlpha8Texture;
        instruction.materialCount = UsableMaterialCount(materials.size(), m_SubMeshes.size());
    }
}

void CanvasRenderer::SyncDirtyElements(JobFence& fence)
{
    if (!m_MainHandle.IsAttached() || m_DirtyFlags == 0)
        return;
    // The bits are left standing on this way out, so the changes are not lost; they are copied by
    // a later sync once the object is active.
    if ((m_DirtyFlags & kSyncWhileInactive) == 0 && !IsActive())
        return;
    // Jobs may still be reading the instructions, so they must finish before anything is
    // overwritten.
    SyncFence(fence);
    const uint16_t flags = m_DirtyFlags;
    CopyChanges(m_MainHandle, m_Materials, flags);
    if (m_PopHandle.IsAttached())
        CopyChanges(m_PopHandle, m_PopMaterials, flags);
    // Cleared only after both copies, as the main and the pop instruction need the same set of
    // bits.
    m_DirtyFlags = 0;
}

namespace
{
bool IsPixelPerfectScreenCanvas(const Canvas* canvas)
{
    return canvas != nullptr && canvas->GetPixelPerfect() && canvas->GetRenderMode() != kRenderModeWorldSpace;
}

// Canvases with no instructions of their own draw nothing of this element: the enclosing ones
// must rebuild their lists too.
void MarkEmptyAncestorsDirty(Canvas* canvas)
{
    // The walk climbs while canvases are empty and marks each one's parent. With an empty canvas
    // inside an empty one inside a filled one, both outer canvases are marked and the walk stops
    // at the filled one.
    for (Canvas* c = canvas; c != nullptr && c->GetCanvasData().instructions.empty(); c = c->GetParentCanvas())
        if (Canvas* parent = c->GetParentCanvas())
            parent->SetDirty(kCanvasHierarchyDirty);
}
} // namespace

void CanvasRenderer::FindParentCanvasAndMarkDirty()
{
    Canvas* canvas = FindAncestorCanvas(GetGameObjectPtr());
    SetParentCanvas(canvas);
    if (canvas == nullptr)
        return;
    canvas->SetDirty(kCanvasHierarchyDirty);
    // The element may still sit in the list of the canvas it came from; that store needs a rebuild
    // as well, or it would go on drawing the element.
    if (m_MainHandle.IsAttached() && m_MainHandle.data != &canvas->GetCanvasData())
        m_MainHandle.data->dirtyFlags |= kCanvasHierarchyDirty;
    MarkEmptyAncestorsDirty(canvas);
}

void CanvasRenderer::OnTransformChanged(int mask)
{
    if (m_TransformChangeFromCanvas)
    {
        // The mark is good for one message and is used up even when the tests below send the
        // change down the ordinary path.
        m_TransformChangeFromCanvas = 0;
        // The canvas moved as a whole: the batches stay, only the transforms are copied again.
        if ((mask & kMovedWithParent) && !IsPixelPerfectScreenCanvas(GetParentCanvas()))
        {
            DirtySyncTypeFlagPreservingBatch(kSyncTransformChange);
            return;
        }
    }
    // Stays true while the transform still has to be copied by itself. A branch that asks for a
    // list rebuild turns it off, because attaching flags the transform along with the rest.
    bool flag = true;
    if (mask & kParentingChanged)
    {
        if (FindAncestorCanvas(GetGameObjectPtr()) != nullptr)
        {
            FindParentCanvasAndMarkDirty();
            flag = false;
        }
        else
        {
            SetParentCanvas(nullptr);
            // The list of the store this element sat in must be rebuilt; a detached element
            // copies again once a canvas takes it.
            if (CanvasData* store = AttachedStore())
                store->dirtyFlags |= kCanvasHierarchyDirty;
            flag = !m_MainHandle.IsAttached();
        }
    }
    if ((mask & kSiblingOrderChanged) && m_MainHandle.IsAttached())
    {
        m_MainHandle.data->dirtyFlags |= kCanvasHierarchyDirty;
        flag = false;
    }
    // Pixel snapping depends on where the element lies, so on a pixel-perfect screen canvas a mere
    // move can alter the snapped geometry, and the object's components are told as if its
    // dimensions had changed.
    if ((mask & (kPositionChanged | kRotationChanged | kScaleChanged)) && IsPixelPerfectScreenCanvas(GetParentCanvas()))
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            // Sent from inside a transform change that goes on over the hierarchy.
            const ImmediateDestructionRefusedScope refused;
            MessageData data;
            gameObject->SendMessageAny(kOnRectTransformDimensionsChange, data);
        }
    if (flag)
        DirtySyncTypeFlag(kSyncTransformChange);
}

void CanvasRenderer::OnCanvasHierarchyChanged()
{
    if (Canvas* canvas = GetParentCanvas())
    {
        // The canvas and its empty ancestors are marked before the parent is dropped, since
        // afterwards there is no way from here to reach them.
        canvas->SetDirty(kCanvasHierarchyDirty);
        MarkEmptyAncestorsDirty(canvas);
    }
    SetParentCanvas(nullptr);
}

void CanvasRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive() && !m_MainHandle.IsAttached() && (mode & 1) == 0)
        FindParentCanvasAndMarkDirty();
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (CanvasData* store = AttachedStore())
        store->dirtyFlags |= kCanvasHierarchyDirty;
}

void CanvasRenderer::WillDestroyComponent()
{
    SetParentCanvas(nullptr);
}

void CanvasRenderer::MainThreadCleanup()
{
    if (m_MainHandle.IsAttached() || m_PopHandle.IsAttached())
    {
        JobFence none;
        Canvas* canvas = GetParentCanvas();
        // The canvas's own fence is waited on so that no job reads the store while instructions
        // are taken out. If the canvas is already gone, an empty local fence stands in.
        JobFence& fence = canvas != nullptr ? canvas->GetBatchFence() : none;
        SyncFence(fence);
        if (m_MainHandle.IsAttached())
            RemoveCanvasRendererFromCanvas(fence, m_MainHandle, *m_MainHandle.data);
        if (m_PopHandle.IsAttached())
            RemoveCanvasRendererFromCanvas(fence, m_PopHandle, *m_PopHandle.data);
    }
    // Out of its canvas's pending set first, so that Clear queues it nowhere: a set must not
    // keep it past its end, and the canvas may be going in the same pass.
    SetParentCanvas(nullptr);
    Clear();
    if (CanvasManager* manager = GetCanvasManager())
        manager->ForgetRenderer(this);
    Super::MainThreadCleanup();
}

void CanvasRenderer::InitializeClass()
{
    // The parameter kind has to match what the handler reads: the transform handler calls GetInt
    // for its change mask, while the other two ignore their data.
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    GameObject::RegisterMessageHandler(kClassID, kCanvasGroupChanged, &OnCanvasGroupChangedMessage,
                                       kMessageParameterNone);
    GameObject::RegisterMessageHandler(kClassID, kCanvasHierarchyChanged, &OnCanvasHierarchyChangedMessage,
                                       kMessageParameterNone);
}
} // namespace UI

void RegisterClass_CanvasRenderer()
{
    using UI::CanvasRenderer;
    RegisterInitializeClassCallback(CanvasRenderer::GetClassIDStatic(), &CanvasRenderer::RegisterClass,
                                    &CanvasRenderer::InitializeClass, nullptr, nullptr);
}
