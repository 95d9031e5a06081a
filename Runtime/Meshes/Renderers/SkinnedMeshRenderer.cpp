/*
 * Draws a mesh deformed by a skeleton, from resolving mesh and bones to writing the render node.
 * Poses come from the listed bone transforms or, when the list is empty and the mesh has bind
 * poses, from an animator found up the hierarchy. Visibility messages decide membership in a
 * shared list and request fresh skinning, which AddAsRenderNode runs before it writes the node.
 * The node carries the current and previous skin buffers for the render callbacks. Mesh and
 * animator pointers are cached and dropped on notification, and a fence protects the bone indices
 * lent to jobs.
 */
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

#include <cstring>

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/MatrixKernels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/BlendShapeAnimationBinding.h"
#include "Runtime/Meshes/Renderers/MeshNodeData.h"
#include "Runtime/Meshes/Renderers/MeshNodeDrawing.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"

IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

namespace
{
// Null until a provider is installed. Readers test both the table and the entry they call, and
// fall back to four bones per vertex and to no GPU skinning.
const SkinnedMeshSettingsFunctions* gSkinnedMeshSettings = nullptr;
const int kAnimatorClassID = 95;
const float kBlendShapeWeightEpsilon = 0.0001f;

// The list is built on first use, so it needs no order of static construction. The renderers link
// themselves in through their m_VisibleNode.
List<ListNode<SkinnedMeshRenderer> >& VisibleSkinnedMeshRenderers()
{
    static List<ListNode<SkinnedMeshRenderer> > list;
    return list;
}

void LogSkinnedRendererError(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// Zero lets the quality settings decide; 1, 2 and 4 are bone counts per vertex. A 3 is refused, so
// SetQuality and AwakeFromLoad turn it into 0.
bool IsStoredQuality(int quality)
{
    return quality == 0 || quality == 1 || quality == 2 || quality == 4;
}

// Room for n matrices: on the stack for 31 or fewer, else temporary heap memory.
class SkinTempMatrices
{
public:
    // The heap pointer also tells which storage is in use: up to 31 matrices it stays null and the
    // destructor frees nothing. At 64 bytes each, 31 matrices take 1984 bytes of stack; a skeleton
    // of 32 goes to the heap.
    explicit SkinTempMatrices(int count)
        : m_Heap(count > kStackMatrices ? static_cast<Matrix4x4f*>(OSTRA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Matrix4x4f) * (size_t)count, 16))
                                        : nullptr)
    {
    }
    ~SkinTempMatrices()
    {
        if (m_Heap != nullptr)
            OSTRA_FREE(kMemTempAlloc, m_Heap);
    }
    // The pointer is valid only while this object lives, so the object has to stay in scope for as
    // long as the matrices are used.
    Matrix4x4f* Get() { return m_Heap != nullptr ? m_Heap : m_Stack; }

private:
    enum { kStackMatrices = 31 };
    alignas(16) Matrix4x4f m_Stack[kStackMatrices];
    Matrix4x4f* m_Heap;
};

// Message handlers are plain functions, so these adapters cast the receiver back to its class. The
// cast relies on InitializeClass registering them under this class's ID.
void SkinnedDidDeleteMesh(Object* receiver, int, MessageData& data)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->DidDeleteMesh(static_cast<const Mesh*>(data.GetPointer()));
}
void SkinnedDidModifyMesh(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->DidModifyMesh();
}
void SkinnedBecameVisible(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameVisible();
}
void SkinnedBecameInvisible(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameInvisible();
}

// Works from the node and its mesh data, not from the renderer, whose state may have moved on
// since extraction. A node without data, or a sub-mesh whose buffers or range cannot be extracted,
// returns before any matrix or property is set.
void SkinnedMeshRenderer_InternalRender(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels,
                                        int subMeshIndex, bool withLastPosition)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.rendererSpecificData);
    if (data == nullptr)
        return;
    MeshBuffers buffers;
    DrawBuffersRange range;
    memset(&range, 0, sizeof(range));
    if (!data->ExtractMeshBuffersAndDrawRange(channels.GetSourceMap(), subMeshIndex, buffers, range, false, withLastPosition))
        return;
    GfxDevice& device = GetGfxDevice();
    // The matrix and the properties are device state that the draw call picks up, so both have to
    // be set before it.
    SetupObjectMatrix(node.rendererData.transformInfo.worldMatrix, node.rendererData.transformInfo.transformType);
    if (const ShaderPropertySheet* properties = node.rendererData.customProperties)
        device.SetShaderPropertiesShared(*properties);
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, buffers.vertexDecl,
                       channels);
}

void SkinnedMeshRenderer_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int subMesh)
{
    SkinnedMeshRenderer_InternalRender(queue, nodeIndex, channels, subMesh, false);
}

void SkinnedMeshRenderer_RenderWithLastPosition(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels,
                                                int subMesh)
{
    SkinnedMeshRenderer_InternalRender(queue, nodeIndex, channels, subMesh, true);
}

} // namespace

void SetSkinnedMeshSettingsFunctions(const SkinnedMeshSettingsFunctions* functions)
{
    gSkinnedMeshSettings = functions;
}

const SkinnedMeshSettingsFunctions* GetSkinnedMeshSettingsFunctions()
{
    return gSkinnedMeshSettings;
}

// The mesh pointer starts null until UpdateCachedMesh resolves it. m_DirtyAABB starts true, so the
// first ordinary bounds update computes a box to replace the zero one set here.
SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererTypeSkinnedMesh, label, mode), m_SkinningJobID(0), m_CachedMesh(nullptr), m_OptRootBoneIndex(0),
      m_CachedAnimator(nullptr), m_CachedBlendShapeCount(0), m_AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_Quality(0),
      m_UpdateWhenOffscreen(false), m_SkinnedMotionVectors(true), m_DirtyAABB(true), m_SkinVisible(false),
      m_SkinBuffer(nullptr), m_PreviousSkinBuffer(nullptr), m_SourceChannels(0), m_NeedsSkinningOnRender(false),
      m_Cloth(nullptr), m_SkinPoseBuffer(nullptr), m_VisibleNode(this)
{
    m_MeshUsersNode.user = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The skin-matrix job reads the optimised bone list until it ends.
    SyncFence(m_SkinMatricesFence);
}

void SkinnedMeshRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID_SkinnedMeshRenderer, kBecameVisible, &SkinnedBecameVisible, 0);
    GameObject::RegisterMessageHandler(kClassID_SkinnedMeshRenderer, kBecameInvisible, &SkinnedBecameInvisible, 0);
    GameObject::RegisterMessageHandler(kClassID_SkinnedMeshRenderer, kDidDeleteMesh, &SkinnedDidDeleteMesh, kClassID_Mesh);
    GameObject::RegisterMessageHandler(kClassID_SkinnedMeshRenderer, kDidModifyMesh, &SkinnedDidModifyMesh, 0);
    InitializeBlendShapeAnimationBindingInterface();
}

void SkinnedMeshRenderer::CleanupClass()
{
    CleanupBlendShapeAnimationBindingInterface();
}

// The order of the calls and the places of the align steps belong to the stored layout. The first
// align follows two bools, which would otherwise leave the mesh reference at an uneven offset.
template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    transfer.SetVersion(2);
    const TransferMetaFlags kSettingFlags = (TransferMetaFlags)0x800;
    transfer.Transfer(m_Quality, "m_Quality", kSettingFlags);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kSettingFlags);
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors", kSettingFlags);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kInternalField);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kInternalField);
    transfer.Align();
}

// ---------------------------------------------------------------------------------------------
// Mesh and bones

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh;
}

// Stores an instance ID, 0 for null, and has UpdateCachedMesh resolve it, so the reference and the
// cached pointer change together.
void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0);
    UpdateCachedMesh();
}

// SetMesh ends by clearing the animator binding whether or not the mesh differs, so the next use
// binds afresh with the new bones and mesh in place.
void SkinnedMeshRenderer::Setup(Mesh* mesh, const dynamic_array<PPtr<Transform> >& bones)
{
    m_Bones = bones;
    SetMesh(mesh);
}

// A non-empty list makes IsOptimized false, so the animator binding is dropped. An empty list
// leaves the binding alone, since its indices come from the mesh's name hashes and not from this
// list.
void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform> >& bones)
{
    m_Bones = bones;
    if (!bones.empty())
        ClearCachedAnimatorBinding();
}

int SkinnedMeshRenderer::GetBindposeCount() const
{
    return m_CachedMesh != nullptr ? (int)m_CachedMesh->GetBindposes().size() : 0;
}

// With bind poses but no listed bones, the poses have to come from the animator. Without a cached
// mesh the bind pose count is 0, so the answer is false.
bool SkinnedMeshRenderer::IsOptimized() const
{
    return m_Bones.empty() && GetBindposeCount() > 0;
}

int SkinnedMeshRenderer::GetBonesPerVertexCount() const
{
    // A stored value other than the four known ones follows the quality settings.
    if (m_Quality != 0 && IsStoredQuality(m_Quality))
        return m_Quality;
    // The setting is brought to a count the skinning knows, rounding down: 0 gives 1, 3 gives 2
    // and 8 gives 4.
    const int fromSettings = gSkinnedMeshSettings != nullptr && gSkinnedMeshSettings->qualityBlendWeights != nullptr
                                 ? gSkinnedMeshSettings->qualityBlendWeights()
                                 : 4;
    if (fromSettings <= 1)
        return 1;
    return fromSettings >= 4 ? 4 : 2;
}

// Falls back to the renderer's own transform when no root is set, when the root is not live, or
// when its ID names an object that is no transform. The class check is what makes the cast valid.
Transform& SkinnedMeshRenderer::GetActualRootBoneFromAnyThread()
{
    // The registry only: a root that is not live is not loaded here.
    const int id = m_RootBone.GetInstanceID();
    if (id != 0)
        if (Object* object = Object::IDToPointer(id))
            if (object->GetClassID() == kClassID_Transform || object->IsDerivedFrom(kClassID_Transform))
                return *static_cast<Transform*>(object);
    return GetTransform();
}

Transform& SkinnedMeshRenderer::GetActualRootBone()
{
    return GetActualRootBoneFromAnyThread();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh != m_CachedMesh)
    {
        // The one user node is unlinked from the old mesh before it is linked to the new one, as
        // it can sit in only one mesh's list.
        if (m_CachedMesh != nullptr)
            m_CachedMesh->RemoveObjectUser(m_MeshUsersNode);
        m_CachedMesh = mesh;
        BoundsChanged();
        m_TransformDirty = true;
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshUsersNode);
    }
    // Runs even when the pointer is unchanged, because the count and the binding are derived from
    // the mesh's contents and not from its address.
    m_CachedBlendShapeCount = m_CachedMesh != nullptr ? (int)m_CachedMesh->GetBlendShapeData().channels.size() : 0;
    ClearCachedAnimatorBinding();
}

// A null argument counts as the cached mesh; news of any other mesh is ignored.
void SkinnedMeshRenderer::DidDeleteMesh(const Mesh* deleted)
{
    if (deleted != nullptr && deleted != m_CachedMesh)
        return;
    // The mesh unlinks its users as it goes.
    m_CachedMesh = nullptr;
    m_CachedBlendShapeCount = 0;
}

void SkinnedMeshRenderer::AnimatorModifiedCallback(void* userData, void*, int event)
{
    // The animator's own clean-up runs after its listeners are removed, so its destruction is heard
    // only as the will-destroy event: the pointer must not outlive it either.
    if (event == kEventAnimatorClearBindings || event == kEventWillDestroy)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearCachedAnimatorBinding();
}

// Starts from a cleared binding, so each early return below leaves no animator cached and no
// callback registered. The animator pointer is stored last, once the root index and the bone
// indices are known.
void SkinnedMeshRenderer::CreateCachedAnimatorBinding()
{
    ClearCachedAnimatorBinding();
    if (m_CachedMesh == nullptr)
        return;
    // Name hashes and bind poses are paired by index. m_OptBones gets one entry per hash, while
    // the pose code asks for one matrix per bind pose, so with unequal lengths a task's count
    // would not fit its index array.
    if ((int)m_CachedMesh->GetBoneNameHashes().size() != GetBindposeCount())
    {
        LogSkinnedRendererError("Bones do not match bindpose.", m_CachedMesh->GetInstanceID());
        return;
    }
    Object* animator = nullptr;
    // The search starts at the renderer's own game object and climbs, so the nearest animator
    // wins. A transform without a game object is passed over, and the loop still steps to its
    // parent.
    for (Transform* t = GetTransformPtr(); t != nullptr && animator == nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            if (go->GetComponentClassIDAtIndex(i) == kAnimatorClassID)
            {
                animator = go->GetComponentPtrAtIndex(i);
                break;
            }
    }
    // The skeleton indices come from the animation module; without one (or without an animator)
    // nothing is bound, and no pointer is kept that no event would clear.
    IAnimation* animation = GetIAnimation();
    if (animator == nullptr || animation == nullptr)
        return;
    uint16_t rootIndex = 0;
    Ostra::Component* animatorComponent = static_cast<Ostra::Component*>(animator);
    // On the animator's own object the root index stays 0. Elsewhere the mesh's stored root hash
    // is used, and if that is 0, the CRC of the transform path between the renderer and the
    // animator. A hash the skeleton does not know ends the binding.
    if (animatorComponent->GetGameObjectPtr() != GetGameObjectPtr())
    {
        uint32_t hash = m_CachedMesh->GetRootBoneNameHash();
        if (hash == 0)
        {
            GameObject* animatorObject = animatorComponent->GetGameObjectPtr();
            const Transform* animatorTransform =
                animatorObject != nullptr ? animatorObject->QueryComponent<Transform>() : nullptr;
            const std::string path = CalculateTransformPath(GetTransform(), animatorTransform);
            hash = CRCDone(CRCFeed(CRCBegin(), path.data(), path.size()));
        }
        if (hash == 0 || !animation->PathHashesToIndices(*animator, &hash, 1, &rootIndex))
            return;
    }
    m_OptRootBoneIndex = rootIndex;
    const dynamic_array<uint32_t>& hashes = m_CachedMesh->GetBoneNameHashes();
    m_OptBones.resize_uninitialized(hashes.size());
    // If the bone names cannot be resolved, the list is emptied but the animator is still kept
    // below. GetAnimator then has an answer, while GetOptBones, finding the list empty, binds
    // again on its next call.
    if (!animation->PathHashesToIndices(*animator, hashes.data(), (int)hashes.size(), m_OptBones.data()))
    {
        m_OptBones.clear();
    }
    // Kept only with its callback registered: the animator's clear-bindings event drops the pointer.
    animator->AddEvent(&SkinnedMeshRenderer::AnimatorModifiedCallback, this);
    m_CachedAnimator = animator;
}

// The fence is waited for before the list is cleared, because a task holds a raw pointer into
// m_OptBones. Returning early without an animator is enough, as the list stays filled only while
// an animator is cached.
void SkinnedMeshRenderer::ClearCachedAnimatorBinding()
{
    if (m_CachedAnimator == nullptr)
        return;
    m_CachedAnimator->RemoveEvent(&SkinnedMeshRenderer::AnimatorModifiedCallback, this);
    SyncFence(m_SkinMatricesFence);
    m_OptBones.clear();
    m_CachedAnimator = nullptr;
}

// Binds on demand. An empty result means that no bone indices could be had, and the next call
// tries again. The contents last only until the binding is cleared.
const dynamic_array<uint16_t>& SkinnedMeshRenderer::GetOptBones()
{
    if (m_OptBones.empty())
        CreateCachedAnimatorBinding();
    return m_OptBones;
}

Object* SkinnedMeshRenderer::GetAnimator()
{
    if (m_CachedAnimator == nullptr)
        CreateCachedAnimatorBinding();
    return m_CachedAnimator;
}

CalculateSkinMatricesTask* SkinnedMeshRenderer::CreateSkinMatricesTask(Matrix4x4f* out, int count, bool withBindPoses, bool posesOnly)
{
    // This call comes first because it may create the binding that sets the animator and root
    // index read below. The task borrows the index array and the output matrices, so both have to
    // outlive it.
    const dynamic_array<uint16_t>& bones = GetOptBones();
    if (bones.empty() || gCalculateAnimatorSkinMatricesFunc == nullptr || m_CachedAnimator == nullptr)
        return nullptr;
    CalculateSkinMatricesTask* task = OSTRA_NEW(CalculateSkinMatricesTask, kMemTempJobAlloc);
    task->animator = m_CachedAnimator;
    task->skeletonIndices = bones.data();
    task->rootIndex = m_OptRootBoneIndex;
    task->count = count;
    task->sharedMeshData = withBindPoses && m_CachedMesh != nullptr ? m_CachedMesh->AcquireSharedMeshData() : nullptr;
    task->posesOnly = posesOnly;
    task->outMatrices = out;
    return task;
}

// ---------------------------------------------------------------------------------------------
// Poses and bounds

bool SkinnedMeshRenderer::CalculateAnimatedPoses(Matrix4x4f* out, int count)
{
    if (IsOptimized())
    {
        // The animator's hook writes the skeleton's poses at once.
        CalculateSkinMatricesTask* task = CreateSkinMatricesTask(out, count, false, true);
        if (task == nullptr)
            return false;
        gCalculateAnimatorSkinMatricesFunc(task);
        return true;
    }
    // Bones are matched to the mesh by index, so a list shorter than count is refused, while extra
    // bones are ignored.
    if ((int)m_Bones.size() < count)
        return false;
    // One live bone is enough for success. With three bones of which only the second exists,
    // entries 0 and 2 become identity and the result is true; with none alive, or a count of 0, it
    // is false.
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[(size_t)i];
        if (bone != nullptr)
        {
            out[i] = bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            out[i].SetIdentity();
    }
    return any;
}

// Moves the poses into another space in place. With a world-to-local matrix as root, as
// CalculateRootLocalSpaceBounds passes, the results are relative to that root.
bool SkinnedMeshRenderer::CalculateAnimatedPosesWithRoot(const Matrix4x4f& root, Matrix4x4f* out, int count)
{
    if (!CalculateAnimatedPoses(out, count))
        return false;
    for (int i = 0; i < count; ++i)
        MultiplyMatrices4x4(root.m_Data, out[i].m_Data, out[i].m_Data);
    return true;
}

// Each result is root * pose * bind pose, so a vertex goes from mesh space to bone space, then to
// the world, then to root's space. The poses are written first, so a false for too few bind poses
// leaves bare poses in out.
bool SkinnedMeshRenderer::CalculateSkinningMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count)
{
    if (!CalculateAnimatedPoses(out, count))
        return false;
    const dynamic_array<Matrix4x4f>& bindposes = m_CachedMesh->GetBindposes();
    if ((int)bindposes.size() < count)
        return false;
    for (int i = 0; i < count; ++i)
    {
        MultiplyMatrices4x4(root.m_Data, out[i].m_Data, out[i].m_Data);
        MultiplyMatrices4x4(out[i].m_Data, bindposes[(size_t)i].m_Data, out[i].m_Data);
    }
    return true;
}

// Moves each bone's cached box by that bone's matrix and joins the results. The box ends in the
// space the matrices lead to: world poses give world bounds, and root-relative poses give
// root-local ones. On failure out is not written.
bool SkinnedMeshRenderer::CalculateBoneBasedBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out)
{
    if (m_CachedMesh == nullptr || !m_CachedMesh->VerifyBoneIndices(count))
        return false;
    const dynamic_array<MinMaxAABB>& bones = m_CachedMesh->GetCachedBonesBounds();
    if ((int)bones.size() < count)
        return false;
    MinMaxAABB result;
    for (int i = 0; i < count; ++i)
    {
        // A bone without a valid box adds nothing to the union.
        if (!bones[(size_t)i].IsValid())
            continue;
        AABB box(bones[(size_t)i].GetCenter(), bones[(size_t)i].GetExtent());
        AABB moved;
        TransformAABB(box, matrices[i], moved);
        result.Encapsulate(moved);
    }
    out = result;
    return true;
}

bool SkinnedMeshRenderer::CalculateRootLocalSpaceBounds(MinMaxAABB& out)
{
    const int n = GetBindposeCount();
    SkinTempMatrices matrices(n);
    Transform& root = GetActualRootBone();
    // The operands rely on their order: the bounds read the matrices that the first call fills,
    // and are skipped when it fails. With no bind poses the first call fails, so out stays
    // unwritten.
    return CalculateAnimatedPosesWithRoot(root.GetWorldToLocalMatrix(), matrices.Get(), n) &&
           CalculateBoneBasedBounds(matrices.Get(), n, out);
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_RendererData.transformInfo;
    Transform& root = GetActualRootBoneFromAnyThread();
    const int hierarchyType = (int)root.GetTransformType();
    const Matrix4x4f rootNoScale = root.GetLocalToWorldMatrixNoScale();
    const bool hasSkin = m_CachedMesh != nullptr && !m_CachedMesh->GetBoneWeights().empty();
    bool boneDriven = false;
    bool fullMatrix = false;
    // A skinned renderer takes the root's matrix without scale, since the bone poses already carry
    // scale; having no mesh is treated alike. An unskinned mesh does the same if it has cloth or
    // an unscaled root. Otherwise it takes the full matrix, and the root's transform type
    // unchanged.
    if (m_CachedMesh == nullptr || hasSkin)
    {
        info.worldMatrix = rootNoScale;
        info.transformType = hierarchyType & kOddNegativeScaleTransform;
        boneDriven = true;
    }
    else if (m_Cloth != nullptr || hierarchyType == kNoScaleTransform)
    {
        info.worldMatrix = rootNoScale;
        info.transformType = hierarchyType & kOddNegativeScaleTransform;
    }
    else
    {
        info.worldMatrix = root.GetLocalToWorldMatrix();
        info.transformType = hierarchyType;
        fullMatrix = true;
    }
    // Applies to all three cases above, unskinned meshes included: unless one bone per vertex is
    // in force, the node is flagged as non-uniformly scaled.
    if (GetBonesPerVertexCount() != 1)
        info.transformType |= kNonUniformScaleTransform;

    // A simulated cloth is culled where its particles are, not where its mesh was.
    if (m_Cloth != nullptr && !boneDriven)
    {
        IPhysics* physics = GetIPhysics();
        Vector3f centre, extent;
        if (physics != nullptr && physics->GetClothWorldBounds(m_Cloth, &centre, &extent))
        {
            info.worldAABB = AABB(centre, extent);
            // The world matrix chosen above has no scale here, so undoing just position and
            // rotation puts the box in its space. The return leaves m_AABB untouched; if physics
            // has no bounds, the stored box below is used.
            InverseTransformAABB(info.worldAABB, root.GetPosition(), root.GetRotation(), info.localAABB);
            return;
        }
    }

    // With offscreen updating, the bounds follow the current pose at each update and bypass
    // m_AABB. World poses give the world box directly, and the local one is derived from it. If
    // the poses or bounds fail, the stored box is used.
    if (boneDriven && m_UpdateWhenOffscreen)
    {
        const int n = GetBindposeCount();
        SkinTempMatrices poses(n);
        MinMaxAABB bounds;
        if (CalculateAnimatedPoses(poses.Get(), n) && CalculateBoneBasedBounds(poses.Get(), n, bounds))
        {
            info.worldAABB = AABB(bounds.GetCenter(), bounds.GetExtent());
            InverseTransformAABB(info.worldAABB, root.GetPosition(), root.GetRotation(), info.localAABB);
            return;
        }
    }
    // The stored box is computed once: SetLocalAABB clears the flag, and later updates reuse the
    // box. When the bone bounds fail, a zero box is stored but the flag stays set, so the next
    // update tries again.
    if (m_DirtyAABB)
    {
        // A missing mesh also sets boneDriven, so this branch is reached only with a mesh to ask.
        if (!boneDriven)
            SetLocalAABB(m_CachedMesh->GetBounds());
        else
        {
            MinMaxAABB bounds;
            if (CalculateRootLocalSpaceBounds(bounds) && bounds.IsValid())
                SetLocalAABB(AABB(bounds.GetCenter(), bounds.GetExtent()));
            else
                m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        }
    }
    info.localAABB = m_AABB;
    // Without scale in the hierarchy, position and rotation describe the whole transform, and
    // m_AABB already fits the unscaled world matrix.
    if (hierarchyType == kNoScaleTransform)
        TransformAABB(m_AABB, root.GetPosition(), root.GetRotation(), info.worldAABB);
    else
    {
        TransformAABB(m_AABB, root.GetLocalToWorldMatrix(), info.worldAABB);
        // For a root scaled by 2, a half-extent of 1 in m_AABB becomes 2 in localAABB. The
        // unscaled world matrix then maps that box to the same world bounds. With the full matrix
        // the scale is in the matrix itself, so m_AABB is used as it is.
        if (!fullMatrix)
        {
            // Local bounds in the unscaled world matrix's space: the root's scale applied to m_AABB.
            Matrix4x4f scaleOnly;
            MultiplyMatrices4x4(root.GetWorldToLocalMatrixNoScale().m_Data, root.GetLocalToWorldMatrix().m_Data, scaleOnly.m_Data);
            TransformAABB(m_AABB, scaleOnly, info.localAABB);
        }
    }
}

// The update comes first when something is dirty, since it may compute m_AABB itself. With
// offscreen updating the box of the last update is returned in place of the stored one.
void SkinnedMeshRenderer::GetSkinnedMeshLocalAABB(AABB& out)
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        ClearTransformInfoDirty();
    }
    out = m_UpdateWhenOffscreen ? m_RendererData.transformInfo.localAABB : m_AABB;
}

// Clearing the flag makes the box stick: UpdateTransformInfo then uses it and does not compute
// one.
void SkinnedMeshRenderer::SetLocalAABB(const AABB& aabb)
{
    m_AABB = aabb;
    m_DirtyAABB = false;
}

// ---------------------------------------------------------------------------------------------
// Settings and blend shapes

void SkinnedMeshRenderer::SetQuality(int quality)
{
    m_Quality = IsStoredQuality(quality) ? quality : 0;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool value)
{
    m_UpdateWhenOffscreen = value;
    UpdateManagerState(IsActive());
    // The switch changes which source UpdateTransformInfo takes the bounds from, so the current
    // ones are marked as out of date.
    BoundsChanged();
}

void SkinnedMeshRenderer::SetSkinnedMeshMotionVectors(bool value)
{
    if (value == m_SkinnedMotionVectors)
        return;
    // With motion vectors off, UpdatePreviousFrameData stops exchanging the buffers, so the
    // previous one would only grow older. Releasing gives up this renderer's reference; a node
    // that holds its own keeps the buffer alive.
    if (!value && m_PreviousSkinBuffer != nullptr)
    {
        m_PreviousSkinBuffer->Release();
        m_PreviousSkinBuffer = nullptr;
    }
    m_SkinnedMotionVectors = value;
}

// The stored weights and the mesh's blend shapes can differ in number, so the smaller count is the
// limit. With 10 shapes and 4 stored weights, index 6 reads as 0.
float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    const int n = m_CachedBlendShapeCount < (int)m_BlendShapeWeights.size() ? m_CachedBlendShapeCount : (int)m_BlendShapeWeights.size();
    return index >= 0 && index < n ? m_BlendShapeWeights[(size_t)index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value)
{
    if (index < 0 || index >= m_CachedBlendShapeCount)
    {
        LogSkinnedRendererError(Format("Array index (%d) is out of bounds (size=%d)", index, m_CachedBlendShapeCount).c_str(), GetInstanceID());
        return;
    }
    // The array grows to the mesh's full shape count at once, and the new tail is zeroed because
    // the resize leaves it uninitialised. With 4 stored weights and 10 shapes, setting index 6
    // fills entries 4 to 9 with 0 and then writes entry 6.
    if ((size_t)index >= m_BlendShapeWeights.size())
    {
        const size_t old = m_BlendShapeWeights.size();
        m_BlendShapeWeights.resize_uninitialized((size_t)m_CachedBlendShapeCount);
        for (size_t i = old; i < m_BlendShapeWeights.size(); ++i)
            m_BlendShapeWeights[i] = 0.0f;
    }
    m_BlendShapeWeights[(size_t)index] = value;
}

// Gives the length of the prefix that matters, not the number of weights set. Scanning from the
// end, weights of 0, 50, 0 give 2, since the zero before the 50 has to keep its place.
int SkinnedMeshRenderer::GetValidBlendShapeWeightCount() const
{
    const int n = m_CachedBlendShapeCount < (int)m_BlendShapeWeights.size() ? m_CachedBlendShapeCount : (int)m_BlendShapeWeights.size();
    for (int i = n; i-- > 0;)
        if (m_BlendShapeWeights[(size_t)i] > kBlendShapeWeightEpsilon)
            return i + 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Device resources

bool SkinnedMeshRenderer::DoesQualifyForGPUSkinning() const
{
    const bool setting = gSkinnedMeshSettings != nullptr && gSkinnedMeshSettings->gpuSkinningEnabled != nullptr &&
                         gSkinnedMeshSettings->gpuSkinningEnabled();
    // The pose buffer exists only after ReloadToGfxDevice has run with a device present, so this
    // is false before then, whatever the setting says.
    return m_Cloth == nullptr && m_SkinPoseBuffer != nullptr && setting && GetGraphicsCaps().hasTransformFeedback;
}

void SkinnedMeshRenderer::ReloadToGfxDevice()
{
    // Calling this again is harmless: an existing pose buffer is kept, which AwakeFromLoad relies
    // on when it runs more than once.
    if (m_SkinPoseBuffer == nullptr && IsGfxDevice())
        m_SkinPoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
}

void SkinnedMeshRenderer::ReleaseSkinBuffers()
{
    if (m_SkinBuffer != nullptr)
        m_SkinBuffer->Release();
    if (m_PreviousSkinBuffer != nullptr)
        m_PreviousSkinBuffer->Release();
    m_SkinBuffer = m_PreviousSkinBuffer = nullptr;
}

// The skinning job is closed before the buffers go. All pointers end up null, so a second call
// does nothing and ReloadToGfxDevice can create the pose buffer anew.
void SkinnedMeshRenderer::UnloadFromGfxDevice()
{
    EndCurrentSkinningInstance();
    ReleaseSkinBuffers();
    if (m_SkinPoseBuffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteGPUSkinPoseBuffer(m_SkinPoseBuffer);
    m_SkinPoseBuffer = nullptr;
}

// A job ID of 0 means that none is open. Resetting it here makes sure that the fence for one job
// is put only once.
void SkinnedMeshRenderer::EndCurrentSkinningInstance()
{
    if (m_SkinningJobID == 0)
        return;
    if (IsGfxDevice())
        GetGfxDevice().PutGeometryJobFence(m_SkinningJobID);
    m_SkinningJobID = 0;
}

// ---------------------------------------------------------------------------------------------
// Life cycle and visibility

void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // A stored bone count the kernels do not know follows the quality settings.
    if (!IsStoredQuality(m_Quality))
        m_Quality = 0;
    ReloadToGfxDevice();
    Renderer::AwakeFromLoad(mode);
    UpdateCachedMesh();
    // The last positions may belong to the mesh used before this load, so they are not kept as the
    // previous frame.
    if (m_PreviousSkinBuffer != nullptr)
        m_PreviousSkinBuffer->Release();
    m_PreviousSkinBuffer = nullptr;
    UpdateVisibleSkinnedMeshQueue(IsActive());
    TransformChanged(75);
}

// m_SkinVisible is left as it is, so UpdateVisibleSkinnedMeshQueue can list the renderer again
// later without a new visibility message.
void SkinnedMeshRenderer::Deactivate(DeactivateOperation operation)
{
    Renderer::Deactivate(operation);
    m_VisibleNode.RemoveFromList();
    ClearCachedAnimatorBinding();
}

// Takes back each link through which another object could still reach this one: the mesh's user
// list, the visible list and the animator's callback. The job is closed before the device buffers
// are given up, and the base cleans up last.
void SkinnedMeshRenderer::MainThreadCleanup()
{
    if (m_CachedMesh != nullptr)
        m_CachedMesh->RemoveObjectUser(m_MeshUsersNode);
    m_CachedMesh = nullptr;
    m_VisibleNode.RemoveFromList();
    ClearCachedAnimatorBinding();
    EndCurrentSkinningInstance();
    if (m_SkinPoseBuffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteGPUSkinPoseBuffer(m_SkinPoseBuffer);
    m_SkinPoseBuffer = nullptr;
    ReleaseSkinBuffers();
    Renderer::MainThreadCleanup();
}

void SkinnedMeshRenderer::UpdateVisibleSkinnedMeshQueue(bool active)
{
    // All three conditions must hold for membership. Comparing with the actual state first keeps a
    // listed node from being pushed twice, so callers may run this as often as they like.
    const bool member = m_SkinVisible && active && m_Enabled;
    if (member == m_VisibleNode.IsInList())
        return;
    if (member)
        VisibleSkinnedMeshRenderers().push_back(m_VisibleNode);
    else
        m_VisibleNode.RemoveFromList();
}

// The request for skinning is kept in a flag, which makes AddAsRenderNode skin again even if a
// buffer from an earlier visible period exists. The transform is marked dirty when the bounds
// depend on the pose or on a separate root bone.
void SkinnedMeshRenderer::BecameVisible()
{
    m_SkinVisible = true;
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        m_TransformDirty = true;
    UpdateVisibleSkinnedMeshQueue(IsActive());
    m_NeedsSkinningOnRender = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_SkinVisible = false;
    UpdateVisibleSkinnedMeshQueue(IsActive());
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    // With a separate root bone or offscreen updating, the bounds can change while the renderer's
    // own transform stands still, so a transform change is raised at each update.
    if (m_Enabled && IsActive() && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        UpdateManagerState(true);
        TransformChanged(11);
    }
    UpdateVisibleSkinnedMeshQueue(IsActive());
    Renderer::UpdateRenderer();
}

void SkinnedMeshRenderer::UpdatePreviousFrameData()
{
    BaseRenderer::UpdatePreviousFrameData();
    // Exchanging the pointers makes the last skin buffer the previous one without copying
    // vertices, and the reference counts stay as they are. The exchange also runs with a null on
    // either side; AddAsRenderNode skins when the current buffer is null.
    if (m_SkinnedMotionVectors)
    {
        SharedGfxBuffer* swap = m_SkinBuffer;
        m_SkinBuffer = m_PreviousSkinBuffer;
        m_PreviousSkinBuffer = swap;
    }
}

// ---------------------------------------------------------------------------------------------
// Render node

int SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // The check for lost buffers comes before the dirty flags are read, so a loss it records there
    // is repaired by CreateMesh in the same call.
    m_CachedMesh->CheckIfBuffersLost();
    if ((m_CachedMesh->GetStateFlags() & (Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty)) != 0)
        m_CachedMesh->CreateMesh();
    // Besides the explicit request, a missing or lost buffer also forces skinning. It runs before
    // the node is written, so a failure can simply return -1 with nothing to undo.
    if (m_NeedsSkinningOnRender || m_SkinBuffer == nullptr || m_SkinBuffer->GetBuffer() == nullptr ||
        m_SkinBuffer->GetBuffer()->IsLost())
    {
        if (!SkinMeshImmediate())
            return -1;
    }
    EndCurrentSkinningInstance();
    const int index = BaseRenderer::FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode((unsigned)index);
    MeshRenderingData* data = AllocateMeshRenderingData(*source.allocator);
    // From here on the node holds the references that flattening took, so a failed allocation has
    // to give them back before returning.
    if (data == nullptr)
    {
        BaseRenderer::ReleaseFlattenedReferences(node);
        return -1;
    }
    // The skin buffers are handed over after any skinning and after the open job is closed, so the
    // node gets the ones current for this frame. The previous buffer may be null.
    data->Init(*m_CachedMesh, nullptr, GetInstanceID(), m_SkinBuffer, m_PreviousSkinBuffer);
    node.meshID = m_CachedMesh->GetInternalMeshID();
    node.rendererSpecificData = data;
    node.renderCallback = &SkinnedMeshRenderer_Render;
    node.renderWithLastPositionCallback = &SkinnedMeshRenderer_RenderWithLastPosition;
    // The motion-vector pass draws the node with its last positions only when this is set.
    node.rendererData.skinnedMotionVectors = m_SkinnedMotionVectors ? 1u : 0u;
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
    // Skinned nodes are never batched: the draw-multiple callback and batching flags stay cleared.
    return index;
}

// ---------------------------------------------------------------------------------------------

void RecreateSkinnedMeshResources()
{
    // Each renderer is unloaded before the first is reloaded, so no new pose buffer is created
    // while old ones remain. The list is gathered afresh for the second pass.
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID_SkinnedMeshRenderer, renderers);
    for (Object* object : renderers)
        static_cast<SkinnedMeshRenderer*>(object)->UnloadFromGfxDevice();
    renderers.clear();
    Object::FindObjectsOfType(kClassID_SkinnedMeshRenderer, renderers);
    for (Object* object : renderers)
        static_cast<SkinnedMeshRenderer*>(object)->ReloadToGfxDevice();
}

void RegisterClass_SkinnedMeshRenderer()
{
    RegisterInitializeClassCallback(SkinnedMeshRenderer::GetClassIDStatic(), &SkinnedMeshRenderer::RegisterClass,
                                    &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass);
}

List<ListNode<SkinnedMeshRenderer> >& GetVisibleSkinnedMeshRenderers()
{
    return VisibleSkinnedMeshRenderers();
}
