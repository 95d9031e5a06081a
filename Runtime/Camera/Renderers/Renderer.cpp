/*
 * Keeps a renderer component in step with the renderer scene and holds its materials, property
 * sheet, sorting key and serialized state. Entry into the scene is deferred: SetVisible or
 * AwakeFromLoad links the renderer into a shared update list, and UpdateAllRenderersInternal later
 * walks that list and has each renderer add itself or refresh its scene node. Removal happens at
 * once. While a scene handle is held, bounds, layer and message changes are written to the scene
 * node or queued there as dirty; without one, the next entry reads them afresh. Sorting layer and
 * order are folded into a single key that has to be rebuilt whenever either changes.
 */
#include "Runtime/Camera/Renderers/Renderer.h"

#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/Renderers/RendererAnimationBinding.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Materials/Material.h"

namespace
{
typedef List<ListNode<Renderer> > RendererList;

// Renderers whose scene membership must be brought up to date, and those queued again during a pass.
RendererList& RenderersToUpdate()
{
    // A function-local static is built on first use, so the list exists whatever order the
    // program's globals are constructed in.
    static RendererList list;
    return list;
}

RendererList& RenderersToUpdateLater()
{
    static RendererList list;
    return list;
}

// Fallback for renderers without a usable transform of their own. It belongs to a hidden game
// object made in PostInitializeClass and is null before that and after CleanupClass.
Transform* gIdentityTransform = nullptr;

enum
{
    kAwakeFromLoadDidLoadThreaded = 1,
    kRendererHiddenObjectFlags = 61,
    kCreateFromCodeAwakeMode = 4
};

// The cast holds because InitializeClass registers this handler under the Renderer class ID.
void RendererTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Renderer*>(receiver)->TransformChanged(data.GetInt());
}

void RendererLayerChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->LayerMaskChanged();
}

// Reset and then AwakeFromLoad stand in for the steps a loaded object would go through, so the
// object starts from its defaults and is woken once. Returns null when the object cannot be
// produced.
template<class T>
T* CreateRendererObjectFromCode()
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->AwakeFromLoad(kCreateFromCodeAwakeMode);
    return object;
}
} // namespace

// A scene handle of -1 means "not in the scene"; the membership code tests for exactly that value.
// The sorting key is not built here but in AwakeFromLoad.
Renderer::Renderer(RendererType type, MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), BaseRenderer(type), m_SceneHandle(-1), m_Materials(label), m_SubsetIndices(label),
      m_LODGroup(nullptr), m_RenderersListNode(this), m_Enabled(true), m_Visible(true), m_SortingLayerID(0),
      m_SortingOrder(0), m_SortingLayer(0)
{
    m_RendererData.lightProbeUsage = kLightProbeUsageBlendProbes;
    m_RendererData.reflectionProbeUsage = 1;
    m_RendererData.motionVectors = 1;
}

Renderer::~Renderer()
{
    ClearCustomProperties();
}

void Renderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID_Renderer, kTransformChanged, &RendererTransformChangedHandler, 100000);
    GameObject::RegisterMessageHandler(kClassID_Renderer, kLayerChanged, &RendererLayerChangedHandler, 0);
    InitializeRendererAnimationBindingInterface();
}

// The global is set only after the transform has been attached to its game object, so
// GetTransformPtr never hands out a half-built fallback.
void Renderer::PostInitializeClass()
{
    GameObject* gameObject = CreateRendererObjectFromCode<GameObject>();
    Transform* transform = CreateRendererObjectFromCode<Transform>();
    if (gameObject == nullptr || transform == nullptr)
        return;
    gameObject->AddComponentInternal(transform);
    gameObject->SetHideFlags(kRendererHiddenObjectFlags);
    gIdentityTransform = transform;
}

void Renderer::CleanupClass()
{
    gIdentityTransform = nullptr;
    CleanupRendererAnimationBindingInterface();
}

Transform* Renderer::GetIdentityTransform()
{
    return gIdentityTransform;
}

// ---- scene membership ----------------------------------------------------------------------------

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Visible && IsActive();
}

// Runs SetVisible with the unchanged visibility so that the enabled flag goes through the same
// comparison of wanted and actual scene membership.
void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetVisible(m_Visible);
}

// Compares the wanted membership with the actual one, which is whether a handle is held. A
// renderer that is enabled and then disabled before the update pass has no handle yet, so the
// second call returns early and leaves it queued; UpdateRenderer tests the conditions again for
// that reason.
void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool should = ShouldBeInScene();
    if (should == (m_SceneHandle != -1))
        return;
    if (should)
    {
        // Enters the scene at the next update pass.
        UpdateManagerState(true);
        return;
    }
    RemoveFromScene();
    UpdateManagerState(false);
    InvokeEvent(kEventBecameInvisible);
}

// Links or unlinks the renderer's own list node. IsInList is true for whichever list holds the
// node, so a renderer already waiting in the later list is not moved to the front list by a second
// request.
void Renderer::UpdateManagerState(bool needsUpdate)
{
    if (m_RenderersListNode.IsInList() == needsUpdate)
        return;
    if (needsUpdate)
        RenderersToUpdate().push_front(m_RenderersListNode);
    else
        m_RenderersListNode.RemoveFromList();
}

// Updates each queued renderer once. Renderers queued while the pass runs end up in the later
// list, and only a call with fullPass set merges that list back in.
void Renderer::UpdateAllRenderersInternal(bool fullPass)
{
    RendererList& toUpdate = RenderersToUpdate();
    if (fullPass)
        toUpdate.append(RenderersToUpdateLater());
    // The walked entries leave the list first: one queued again during the pass lands in front of the
    // walk and waits for the next pass, and one destroyed during the pass simply drops out.
    RendererList walk;
    walk.append(toUpdate);
    while (!walk.empty())
    {
        ListNode<Renderer>& node = walk.front();
        // Unlinked before the update: while the node is still linked, UpdateManagerState(true)
        // would return early and a request made during the update would be lost.
        node.RemoveFromList();
        node->UpdateRenderer();
    }
    RenderersToUpdateLater().append(toUpdate);
}

// Decides afresh, because the state may have changed since the renderer was queued. A renderer
// already in the scene keeps its handle and only has its node refreshed.
void Renderer::UpdateRenderer()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    AddToScene();
    UpdateSceneHandle();
}

void Renderer::AddToScene()
{
    if (m_SceneHandle == -1)
        m_SceneHandle = GetRendererScene().AddRenderer(this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    // Read before the removal, while the renderer still counts as part of the scene.
    const bool wasVisible = IsVisibleInScene();
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    // The handle is dropped before the notifications go out, so a handler that calls back into
    // RemoveFromScene returns at once and nothing is removed twice.
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

// Rewrites what the scene caches for this renderer: world bounds, layer, callback flag and LOD
// data. The bounds go straight into the scene's own slot.
void Renderer::UpdateSceneHandle()
{
    if (m_SceneHandle == -1)
        return;
    RendererScene& scene = GetRendererScene();
    GetWorldAABB(scene.GetRendererAABB(m_SceneHandle));
    SceneNode& node = scene.GetRendererNode(m_SceneHandle);
    // The bounds are fresh now; clearing the flag lets the next BoundsChanged list the handle
    // again.
    node.dirtyAABB = false;
    GameObject* gameObject = GetGameObjectPtr();
    node.needsWillRenderCallback = gameObject != nullptr && (gameObject->GetSupportedMessages() & kHasOnWillRenderObject) != 0;
    node.layer = GetLayer();
    UpdateLODGroup();
}

// Without a LOD group both the index and the mask are written as 0, which also wipes the values of
// a group the renderer has left.
void Renderer::UpdateLODGroup()
{
    if (m_SceneHandle == -1)
        return;
    SceneNode& node = GetRendererScene().GetRendererNode(m_SceneHandle);
    node.lodManagerIndex = 0;
    unsigned index = 0, mask = 0;
    if (m_LODGroup != nullptr)
        m_LODGroup->GetLODGroupIndexAndMask(this, &index, &mask);
    node.lodGroupIndex = (uint16_t)index;
    node.lodIndexMask = mask;
}

// The local flag is set even outside the scene, so the box is recomputed when it is next needed.
// Inside the scene the node's dirty flag keeps the handle from being pushed again while it is set:
// ten moves before the flag is cleared leave one entry.
void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    if (m_SceneHandle == -1)
        return;
    RendererScene& scene = GetRendererScene();
    SceneNode& node = scene.GetRendererNode(m_SceneHandle);
    if (!node.dirtyAABB)
    {
        scene.GetDirtyRendererBounds().push_back(m_SceneHandle);
        node.dirtyAABB = true;
    }
}

// World bounds depend on the matrix, so a move dirties them as well.
void Renderer::TransformChanged(int)
{
    m_TransformDirty = true;
    BoundsChanged();
}

// Outside the scene nothing is stored, since UpdateSceneHandle reads the layer on entry.
void Renderer::LayerMaskChanged()
{
    if (m_SceneHandle != -1)
        GetRendererScene().GetRendererNode(m_SceneHandle).layer = GetLayer();
}

void Renderer::SupportedMessagesDidChange(int32_t supportedMessages)
{
    if (m_SceneHandle != -1)
        GetRendererScene().GetRendererNode(m_SceneHandle).needsWillRenderCallback =
            (supportedMessages & kHasOnWillRenderObject) != 0;
}

// The flag changes before the event and the message, so listeners that query visibility see the
// new state.
void Renderer::RendererBecameVisible()
{
    m_RendererData.isVisibleInScene = 1;
    InvokeEvent(kEventBecameVisible);
    SendMessage(kBecameVisible);
}

void Renderer::RendererBecameInvisible()
{
    m_RendererData.isVisibleInScene = 0;
    SendMessage(kBecameInvisible);
    InvokeEvent(kEventBecameInvisible);
}

int Renderer::GetLayer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? (int)gameObject->GetLayer() : 0;
}

// ---- life cycle ----------------------------------------------------------------------------------

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Skipped for threaded loads; the UpdateManagerState call below still queues an active
    // renderer.
    if ((mode & kAwakeFromLoadDidLoadThreaded) == 0)
        SetVisible(m_Visible);
    if ((mode & (1 | 4 | 8)) != 0)
    {
        TagManager* tags = GetTagManager();
        // Only the layer's unique ID is serialized, so its sort value is looked up here. Without a
        // tag manager it becomes 0.
        m_SortingLayer = tags != nullptr ? (int16_t)tags->GetSortingLayerValueFromUniqueID(m_SortingLayerID) : 0;
    }
    // Queues every active renderer, even a disabled one or one already in the scene; the pass then
    // adds, refreshes or removes it.
    UpdateManagerState(IsActive());
    SetupSortingOverride();
}

void Renderer::Deactivate(DeactivateOperation)
{
    RemoveFromScene();
    UpdateManagerState(false);
}

// Leaves exactly one material slot. A first material that is already there survives, because the
// resize only cuts the tail or adds null entries.
void Renderer::SmartReset()
{
    Super::SmartReset();
    SetMaterialCount(1);
}

// Loaded data can hold subset indices and materials in different numbers, which GetSubsetIndex
// could not cope with.
void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    HealSubsetIndices();
}

// Everything that points at this renderer from outside is undone before the base class cleans up:
// the update list, the LOD group's cache and the scene node.
void Renderer::MainThreadCleanup()
{
    m_RenderersListNode.RemoveFromList();
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveFromCachedRenderers(this);
    // A renderer destroyed while in the scene must not leave its node pointing at it.
    RemoveFromScene();
    Super::MainThreadCleanup();
}

// ---- transform and bounds ------------------------------------------------------------------------

Transform& Renderer::GetTransform()
{
    return *GetTransformPtr();
}

// Non-empty subset indices mark a statically batched renderer, whose transform is the batch root
// and not its own game object's. Either way a missing transform falls back to the identity one, so
// the result is null only while that does not exist.
Transform* Renderer::GetTransformPtr()
{
    Transform* transform = nullptr;
    if (!m_SubsetIndices.empty())
    {
        transform = m_StaticBatchRoot;
        if (transform == nullptr)
            transform = gIdentityTransform;
    }
    else if (GameObject* gameObject = GetGameObjectPtr())
        transform = static_cast<Transform*>(gameObject->QueryComponentTransform());
    if (transform == nullptr)
        transform = gIdentityTransform;
    return transform;
}

Matrix4x4f Renderer::GetLocalToWorldMatrix()
{
    return GetTransform().GetLocalToWorldMatrix();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix()
{
    return GetTransform().GetWorldToLocalMatrix();
}

// The world box comes last because it is derived from both the matrix and the local box, either of
// which may have just been refreshed.
void Renderer::UpdateTransformInfo()
{
    TransformInfo& info = m_RendererData.transformInfo;
    if (m_TransformDirty)
    {
        if (Transform* transform = GetTransformPtr())
        {
            info.transformType = transform->GetTransformType();
            info.worldMatrix = transform->GetLocalToWorldMatrix();
        }
        else
        {
            info.transformType = kNoScaleTransform;
            info.worldMatrix.SetIdentity();
        }
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABB(info.localAABB, info.worldMatrix, info.worldAABB);
}

// An explicit anchor wins over the bounds. Bounds with an infinite or NaN centre or extent give
// the origin, so no such value reaches the probe look-up.
Vector3f Renderer::GetLightProbeInterpolationPosition()
{
    if (Transform* anchor = m_ProbeAnchor)
        return anchor->GetPosition();
    AABB bounds;
    GetWorldAABB(bounds);
    if (IsFinite(bounds.GetCenter()) && IsFinite(bounds.GetExtent()))
        return bounds.GetCenter();
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// Returns false and leaves *out untouched when the object has no renderer.
bool CalculateLocalAABB(GameObject& gameObject, AABB* out)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    renderer->GetLocalAABB(*out);
    return true;
}

// ---- materials and sub-meshes --------------------------------------------------------------------

int Renderer::GetSubsetIndex(int index) const
{
    // An empty list means material i draws sub-mesh i. Otherwise index must be below the list's
    // size; it is not checked here.
    return m_SubsetIndices.empty() ? index : (int)m_SubsetIndices[(size_t)index];
}

// A negative or unchanged count is ignored. New slots hold null materials, and the subset indices
// are brought to the same length.
void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || (size_t)count == m_Materials.size())
        return;
    m_Materials.resize_initialized((size_t)count, PPtr<Material>());
    HealSubsetIndices();
    BoundsChanged();
}

void Renderer::SetMaterialArray(const dynamic_array<PPtr<Material> >& materials, const dynamic_array<uint32_t>& subsetIndices)
{
    // A caller may pass the renderer's own arrays back, which must not be assigned to themselves.
    if (&materials != &m_Materials)
        m_Materials = materials;
    if (&subsetIndices != &m_SubsetIndices)
        m_SubsetIndices = subsetIndices;
}

void Renderer::SetSubsetIndex(int index, int subMesh)
{
    if (m_SubsetIndices.empty())
    {
        // The implicit mapping is written out first, so that changing one entry leaves the others
        // as they were: with three materials, setting index 1 to 7 gives 0, 7, 2.
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = (uint32_t)i;
    }
    if (index >= 0 && (size_t)index < m_SubsetIndices.size())
        m_SubsetIndices[(size_t)index] = (uint32_t)subMesh;
    BoundsChanged();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear();
    BoundsChanged();
}

// Matches the list's length to the material count. Surviving entries stay and added ones map to
// their own position: indices 4, 5 with four materials become 4, 5, 2, 3. An empty list stays
// empty, as it already covers any count.
void Renderer::HealSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t oldSize = m_SubsetIndices.size();
    m_SubsetIndices.resize_uninitialized(m_Materials.size());
    for (size_t i = oldSize; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = (uint32_t)i;
    BoundsChanged();
}

// An index past the end counts as a null material. If an instance comes back for it, the array
// grows to fit: with two materials and index 4 it becomes five long, slots 2 and 3 being null.
Material* Renderer::GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode)
{
    if (index < 0)
        return nullptr;
    Material* material = (size_t)index < m_Materials.size() ? (Material*)m_Materials[(size_t)index] : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(material, *this, allowInEditMode);
    if (instance != material)
    {
        if ((size_t)index >= m_Materials.size())
            SetMaterialCount(index + 1);
        m_Materials[(size_t)index] = PPtr<Material>(instance);
    }
    return instance;
}

// ---- per-renderer properties ---------------------------------------------------------------------

ShaderPropertySheet* Renderer::GetCustomPropertiesRememberToUpdateHash()
{
    ShaderPropertySheet*& sheet = m_RendererData.customProperties;
    const MemLabelIdentifier label = GetMemoryLabel();
    if (sheet != nullptr && sheet->GetRefCount() != 1)
    {
        ShaderPropertySheet* copy = OSTRA_NEW(ShaderPropertySheet, label)(label, *sheet);
        sheet->Release(kMemShader);
        sheet = copy;
    }
    else if (sheet == nullptr)
        sheet = OSTRA_NEW(ShaderPropertySheet, label)(label);
    return sheet;
}

void Renderer::CopyCustomPropertiesFrom(const ShaderPropertySheet& source)
{
    // Equal hashes are taken to mean equal contents, which spares both the copy and a possible new
    // sheet.
    if (m_RendererData.customProperties != nullptr && m_RendererData.customProperties->GetHash() == source.GetHash())
        return;
    GetCustomPropertiesRememberToUpdateHash()->CopyFrom(source);
}

// Gives back only the renderer's own reference; a render node that still holds one keeps the sheet
// alive. The pointer is nulled, so repeated calls do no harm.
void Renderer::ClearCustomProperties()
{
    if (m_RendererData.customProperties != nullptr)
        m_RendererData.customProperties->Release(kMemShader);
    m_RendererData.customProperties = nullptr;
}

// ---- sorting -------------------------------------------------------------------------------------

void Renderer::SetSortingLayerID(int id)
{
    if (id == m_SortingLayerID)
        return;
    TagManager* tags = GetTagManager();
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(id))
    {
        DebugStringToFile("Invalid layer id. Please use the unique id of the layer (which is not the same as its index "
                          "in the list).",
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_SortingLayerID = id;
    m_SortingLayer = (int16_t)tags->GetSortingLayerValueFromUniqueID(id);
    SetupSortingOverride();
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    SetupSortingOverride();
}

void Renderer::SetSortingLayerName(const OstraStr& name)
{
    TagManager* tags = GetTagManager();
    // Without a tag manager the ID is -1, which SetSortingLayerID rejects unless it is already the
    // current one.
    SetSortingLayerID(tags != nullptr ? (int)tags->GetSortingLayerUniqueIDFromName(name) : -1);
}

OstraStr Renderer::GetSortingLayerName() const
{
    TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerNameFromUniqueID(m_SortingLayerID) : OstraStr();
}

// Adding 32768 shifts signed 16-bit values into 0 to 65535 with their order kept, so one unsigned
// comparison sorts by layer first and then by order. Layer -1 with order 5 gives 0x7FFF8005, which
// sorts below 0x80008000 for layer 0 with order 0.
void Renderer::SetupSortingOverride()
{
    const uint32_t layer = (uint16_t)(m_SortingLayer + 32768);
    const uint32_t order = (uint16_t)(m_SortingOrder + 32768);
    m_RendererData.sortingKey = (layer << 16) | order;
}

void Renderer::SetLightmapST(const Vector4f& scaleOffset, LightmapType type)
{
    if (!(m_RendererData.lightmapST[type] == scaleOffset))
        m_RendererData.lightmapST[type] = scaleOffset;
}

// ---- serialization -------------------------------------------------------------------------------

namespace
{
// A packed flag field travels as one byte; reading keeps only the field's bits.
template<class TransferFunction>
uint32_t TransferFlagByte(TransferFunction& transfer, uint32_t value, uint32_t mask, const char* name, int metaFlags)
{
    // The value goes through a local byte because a packed field cannot be bound to a reference;
    // the caller assigns the result back. Reading a byte of 7 with mask 3 yields 3, while writing
    // returns the value unchanged.
    uint8_t byte = (uint8_t)value;
    transfer.Transfer(byte, name, (TransferMetaFlags)metaFlags);
    return transfer.IsReading() ? (uint32_t)byte & mask : value;
}
} // namespace

// The order of these calls is the layout of a binary stream, so fields must not be reordered, and
// the Align calls must stay where they are. The sorting layer value and sorting key are derived
// and not transferred; AwakeFromLoad rebuilds them.
template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    SharedRendererData& data = m_RendererData;
    transfer.Transfer(m_Enabled, "m_Enabled", kInternalField);
    data.castShadows = TransferFlagByte(transfer, data.castShadows, 3u, "m_CastShadows", 0);
    data.receiveShadows = TransferFlagByte(transfer, data.receiveShadows, 1u, "m_ReceiveShadows", 256);
    data.motionVectors = TransferFlagByte(transfer, data.motionVectors, 1u, "m_MotionVectors", 256);
    data.lightProbeUsage = TransferFlagByte(transfer, data.lightProbeUsage, 3u, "m_LightProbeUsage", 0);
    data.reflectionProbeUsage = TransferFlagByte(transfer, data.reflectionProbeUsage, 3u, "m_ReflectionProbeUsage", 0);
    // The single-byte fields above can leave the stream off its alignment, so it is padded before
    // the lightmap indices.
    transfer.Align();
    const TransferMetaFlags lightmapFlags = (TransferMetaFlags)0x800001;
    transfer.Transfer(data.lightmapIndex[kLightmapTypeStatic], "m_LightmapIndex", lightmapFlags);
    transfer.Transfer(data.lightmapIndex[kLightmapTypeDynamic], "m_LightmapIndexDynamic", lightmapFlags);
    transfer.Transfer(data.lightmapST[kLightmapTypeStatic], "m_LightmapTilingOffset", lightmapFlags);
    transfer.Transfer(data.lightmapST[kLightmapTypeDynamic], "m_LightmapTilingOffsetDynamic", lightmapFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kInternalField);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kInternalField);
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kInternalField);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kInternalField);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Renderer)

void RegisterClass_Renderer()
{
    // PostInitializeClass is registered as a separate stage from InitializeClass because it
    // creates a GameObject and a Transform, whose classes must be registered by then.
    RegisterInitializeClassCallback(Renderer::GetClassIDStatic(), &Renderer::RegisterClass, &Renderer::InitializeClass,
                                    &Renderer::PostInitializeClass, &Renderer::CleanupClass);
}
