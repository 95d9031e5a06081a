#pragma once
// The component that places a game object in the scene tree. The object graph (father and
// ordered children) is what is serialized and what scripts see; the values live in the tree's
// TransformHierarchy record, reached through (hierarchy, index).
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/ProcessChangeCount.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

class OstraScene;
class Transform;
struct MessageIdentifier;
struct MessageData;

// Change mask bits carried by "OnTransformChanged"; only the low five are stored per node.
enum TransformChangeMask
{
    kPositionChanged = 0x01,
    kRotationChanged = 0x02,
    kScaleChanged = 0x08,
    kMovedWithParent = 0x10,
    kAnimatePhysics = 0x20,
    kParentingChanged = 0x40,
    kLayoutChange = 0x80,
    kSiblingOrderChanged = 0x100
};

// Membership of a root transform in its scene's list of roots.
struct TransformListNode
{
    TransformListNode* previous;
    TransformListNode* next;
    Transform* owner;

    explicit TransformListNode(Transform* o) : previous(this), next(this), owner(o) {}
    bool IsInList() const { return next != this; }
};

// What the transform needs from the scene list; installed by the scene manager. Without it
// roots are not tracked by any scene.
struct TransformSceneFunctions
{
    void (*removeRootFromScene)(Transform& transform, bool unused);
    void (*addRootToScene)(OstraScene& scene, Transform& transform);
    OstraScene* (*getActiveScene)();
    // The innermost scene being integrated, or null.
    OstraScene* (*getIntegratingScene)();
};
void SetTransformSceneFunctions(const TransformSceneFunctions* functions);
const TransformSceneFunctions* GetTransformSceneFunctions();

class Transform : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(Transform, Ostra::Component, kClassID_Transform, false, false)

public:
    enum SetParentOption
    {
        kWorldPositionStays = 1,
        kLocalValuesStay = 2
    };
    enum RemoveParentFlags
    {
        kRemoveChildLinkOnly = 0,
        kRemoveChildLinkAndNodes = 1
    };
    typedef dynamic_array<ImmediatePtr<Transform> > TransformComList;
    typedef TransformComList::iterator iterator;

    Transform(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Transform() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    int32_t CalculateSupportedMessages() override;
    void SupportedMessagesDidChange(int32_t mask) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    template<class TransferFunction>
    void CompleteTransformTransfer(TransferFunction& transfer);

    // Hierarchy storage.
    TransformAccess GetTransformAccess() { return TransformAccess{m_Hierarchy, (uint32_t)m_Index}; }
    TransformAccessReadOnly GetTransformAccess() const { return TransformAccessReadOnly(m_Hierarchy, (uint32_t)m_Index); }
    TransformHierarchy* GetHierarchyInternal() const { return m_Hierarchy; }
    int32_t GetIndexInternal() const { return m_Index; }
    // Where the two fields above are, for asking the cache ahead of a write (they need not share a
    // line with the object's start).
    const void* GetHierarchyFieldsAddress() const { return &m_Hierarchy; }
    // Moves whenever any transform's hierarchy or index is assigned: a copy of GetTransformAccess()
    // taken under one value still holds while the value has not moved and the transform lives.
    // Relaxed atomics: a transform destroyed on another thread moves it too, and a torn 64-bit read
    // (two words on the TV) could match a stale copy.
    static uint64_t GetPlacementVersion() { return s_PlacementVersion.Get(); }
    uint32_t GetHierarchyCapacity() const { return m_Hierarchy->capacity; }
    uint32_t GetHierarchyCount() const { return m_Hierarchy->deepChildCount[0]; }
    TransformType GetTransformType() const { return CalculateHierarchyTransformType(GetTransformAccess()); }
    size_t CountNodesDeep() const;
    int32_t FindLastChildIndex() const;
    void SetHierarchyCapacity(uint32_t capacity);
    void EnsureCapacityIncrease(uint32_t extra);
    static void UpdateTransformAccessors(TransformHierarchy* hierarchy, uint32_t index);
    void RebuildTransformHierarchy();
    void EnsureTransformHierarchyExists();
    void CleanupTransformHierarchy();
    void ThreadedCleanup();
    static void InstantiateTransformSubhierarchyInternal(TransformHierarchy& h, Transform** sources, int* nodeRemap,
                                                         unsigned first);
    void ClearTransformHierarchyAndApplyToSerializedData();
    void ApplyRuntimeToSerializedData();
    void ApplySerializedToRuntimeData();

    // Values.
    Vector3f GetPosition() const;
    void SetPosition(const Vector3f& p);
    Vector3f GetLocalPosition() const { return m_Hierarchy->localTRS[m_Index].t; }
    void SetLocalPosition(const Vector3f& p);
    Quaternionf GetRotation() const;
    void SetRotation(const Quaternionf& q);
    Quaternionf GetLocalRotation() const { return m_Hierarchy->localTRS[m_Index].q; }
    void SetLocalRotation(const Quaternionf& q);
    Vector3f GetLocalScale() const { return m_Hierarchy->localTRS[m_Index].s; }
    void SetLocalScale(const Vector3f& s);
    void GetPositionAndRotation(Vector3f& p, Quaternionf& q) const;
    void SetPositionAndRotation(const Vector3f& p, const Quaternionf& q);
    void SetLocalTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    void SetLocalEulerAngles(const Vector3f& degrees, math::RotationOrder order = math::kOrderZXY);
    Vector3f GetLocalEulerAngles(math::RotationOrder order = math::kOrderZXY) const;
    void RotateAround(const Vector3f& axis, float angle);
    void RotateAroundLocal(const Vector3f& axis, float angle);
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    void GetLocalToWorldMatrix(Matrix4x4f& out) const { out = GetLocalToWorldMatrix(); }
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& p) const;
    Vector3f TransformVector(const Vector3f& v) const;
    Vector3f TransformDirection(const Vector3f& d) const;
    Vector3f InverseTransformPoint(const Vector3f& p) const;
    Vector3f InverseTransformVector(const Vector3f& v) const;
    Vector3f InverseTransformDirection(const Vector3f& d) const;
    Vector3f TransformPointWithLocalOffset(const Vector3f& p, const Vector3f& offset) const;
    void SetPositionWithLocalOffset(const Vector3f& p, const Vector3f& offset);
    // Stores the value and marks the node for SendTransformChangedToModifiedTransforms when it
    // changed; inline, as the Animator writes every bound position this way each frame.
    void SetLocalPositionWithoutNotification(const Vector3f& t)
    {
        if (TransformInternal::StoreLocalPosition(*m_Hierarchy, (uint32_t)m_Index, t))
            m_Hierarchy->pendingChangeMask[m_Index] |= kPositionChanged;
    }
    void SetLocalRotationWithoutNotification(const Quaternionf& q);
    void SetLocalScaleWithoutNotification(const Vector3f& s);
    void SetPositionWithoutNotification(const Vector3f& p);
    void SetRotationWithoutNotification(const Quaternionf& q);
    void SetPositionAndRotationWithoutNotification(const Vector3f& p, const Quaternionf& q);
    bool GetHasChangedDeprecated() const { return m_Hierarchy->hasChangedFlag[m_Index] != 0; }
    void SetHasChangedDeprecated(bool value) { m_Hierarchy->hasChangedFlag[m_Index] = value ? 1 : 0; }
    void MakeEditorValuesLookNice();

    // Tree shape.
    bool SetParent(Transform* newParent, SetParentOption option = kWorldPositionStays);
    void RemoveFromParent(RemoveParentFlags flags);
    void SetSiblingIndexInternal(int index, bool notify);
    void MoveAfterSiblingInternal(const Transform* sibling, bool notify);
    void UpdateAllChildrenOrders() {}
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t i) const { return *m_Children[i]; }
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }
    Transform& GetRoot();
    int GetSiblingIndex() const;
    Transform* FindPreviousSibling() const;
    iterator Find(const Transform* child);
    bool IsSceneRoot() const { return m_Father == nullptr && !IsPersistent(); }
    OstraScene* GetScene();
    void SetSceneInternal(OstraScene* scene) { m_Scene = scene; }
    TransformListNode& GetSceneRootNode() { return m_SceneRootNode; }

    // Change notification.
    void SendTransformChanged(int mask);
    void SendTransformParentingMessages(int mask);
    void SendTransformChangedToModifiedTransforms();
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);

    // Direct access for loading and cloning.
    TransformComList& GetChildrenInternal() { return m_Children; }
    ImmediatePtr<Transform>& GetParentPtrInternal() { return m_Father; }
    void SetSerializedLocalValues(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
    {
        m_LocalPosition = t;
        m_LocalRotation = q;
        m_LocalScale = s;
    }
    const Vector3f& GetSerializedLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedLocalScale() const { return m_LocalScale; }

protected:
    void RemoveFromChildList();
    void NotifySetTransformChanged(bool changed, int mask)
    {
        if (changed)
            SendTransformChanged(mask);
    }

private:
    void MoveNodesOnReparent(Transform* oldParent, Transform* newParent, int32_t after);
    void VisitForRebuild(TransformHierarchy& h, Transform& t, int32_t parentPosition, uint32_t& position);
    bool BreakFatherCycle();
    size_t DropForeignChildren();

    static void NotePlacementChange() { s_PlacementVersion.Note(); }
    static ProcessChangeCount s_PlacementVersion;
    TransformHierarchy* m_Hierarchy;
    int32_t m_Index;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformComList m_Children;
    ImmediatePtr<Transform> m_Father;
    TransformListNode m_SceneRootNode;
    OstraScene* m_Scene;
};

int GetTransformDepth(const Transform& transform);
bool IsChildOrSameTransform(const Transform* a, const Transform* b);
inline bool IsChildOrSameTransform(const Transform& a, const Transform& b) { return IsChildOrSameTransform(&a, &b); }
Transform* FindTransformWithName(Transform* root, const char* name);
std::string CalculateTransformPath(const Transform& transform, const Transform* root);
void AppendTransformPath(std::string& path, const char* name);
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool onlyActive);
Transform* FindActiveTransformWithPath(const char* path);

// Copies the world pose (and a rect transform's world rectangle) of source's transform onto
// destination's, sending no message. Either argument may be a game object or a component.
void CopyWorldSpaceTransformDataWithoutNotifications(Object* source, Object* destination);

void RegisterClass_Transform();
