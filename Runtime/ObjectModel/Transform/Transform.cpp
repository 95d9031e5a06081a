/*
 * Implements the scene tree. Local values of a whole tree sit in the arrays of one shared
 * TransformHierarchy, where each transform finds its entry by m_Hierarchy and m_Index. A thread
 * through nextIndex links the entries depth first, so a subtree is a run of deepChildCount nodes.
 * Child lists and father links describe the same tree and must be changed together with the
 * thread. Setters write the arrays and then send a change mask down the subtree to game objects
 * that listen. While a transform has no record, its values live in the serialized members.
 */
#include "Runtime/ObjectModel/Transform/Transform.h"

#include <string.h>

#include <algorithm>

#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/Prefetch.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/InlineStack.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/TransformEuler.h"
#include "Runtime/ObjectModel/Transform/TransformSpace.h"
#include "Runtime/Serialize/ObjectTransfers.h"

using namespace TransformInternal;

namespace
{
// Null until the scene side installs its table. Both the table and the function pointer are tested
// before a call, so transforms work without scenes.
const TransformSceneFunctions* gSceneFunctions = nullptr;

void LogTransformError(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, "", 0, kLogModeError, instanceID);
}

GameObject* GameObjectOf(const Transform* t)
{
    return t != nullptr ? t->GetGameObjectPtr() : nullptr;
}

// The answer is cached per node in the hasInterest bits, so a dispatch does not have to ask the
// game object. SupportedMessagesDidChange keeps the cached bit current.
bool WantsTransformChanged(Transform& t)
{
    GameObject* go = t.GetGameObjectPtr();
    return go != nullptr && go->WillHandleMessage(kTransformChanged);
}

// Serialized value fields: the stored types are "Vector3f" and "Quaternionf" with float members.
struct Vector3Field
{
    Vector3f& v;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
    }
};

struct QuaternionField
{
    Quaternionf& q;
    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(q.x, "x");
        transfer.Transfer(q.y, "y");
        transfer.Transfer(q.z, "z");
        transfer.Transfer(q.w, "w");
    }
};

enum
{
    kTransformValueMetaFlags = 0x800,
    kRotationNodeMetaFlags = 0x800 | 0x200000,
    kChildrenMetaFlags = 0x10041,
    kFatherMetaFlags = 0x10001,
    kLoadChangeMask = kLayoutChange | kScaleChanged | kRotationChanged | kPositionChanged,
    kParentingChangeMask = kParentingChanged | kScaleChanged | kRotationChanged | kPositionChanged,
    // Only these low five bits are kept per node. Other bits of a dispatch reach the receivers
    // through its mask argument, which is combined with the stored bits.
    kStoredChangeBits = 0x1F
};

// The receivers of one dispatch: on the stack for small subtrees, else from the temp label.
struct ChangeReceiver
{
    Transform* transform;
    // BroadcastMessageAny stores the instance ID of the transform here instead of a change mask.
    int mask;
};

class ReceiverBuffer
{
public:
    enum { kStackCapacity = 248 };
    // Up to 248 receivers need no allocation; the 249th moves the whole list to the heap.
    explicit ReceiverBuffer(size_t count) : m_Data(m_Stack), m_Heap(nullptr)
    {
        if (count > kStackCapacity)
        {
            // Null when out of memory (already reported); callers then record nobody.
            m_Heap = (ChangeReceiver*)OSTRA_MALLOC(kMemTempAlloc, count * sizeof(ChangeReceiver));
            m_Data = m_Heap;
        }
    }
    ~ReceiverBuffer()
    {
        if (m_Heap != nullptr)
            OSTRA_FREE(kMemTempAlloc, m_Heap);
    }
    ChangeReceiver* data() { return m_Data; }
    bool UsesHeap() const { return m_Heap != nullptr; }

private:
    ChangeReceiver m_Stack[kStackCapacity];
    ChangeReceiver* m_Data;
    ChangeReceiver* m_Heap;
};

// Works in three passes over the subtree: spread the pending bits downwards, collect listeners
// while clearing the bits, then send. Sending comes last because a receiver may move, add or
// remove nodes, which would upset a walk still in progress.
void DispatchTransformChange(TransformHierarchy& h, uint32_t index, int mask)
{
    const uint32_t n = h.deepChildCount[index];
    h.pendingChangeMask[index] |= (uint8_t)(mask & kStoredChangeBits);
    int32_t node = h.nextIndex[index];
    // The thread visits a parent before its children, so the parent's mask is already complete
    // when a child reads it. One pass is enough for any depth.
    for (uint32_t i = 1; i < n; ++i)
    {
        uint8_t own = h.pendingChangeMask[node];
        uint8_t parent = h.pendingChangeMask[h.parentIndex[node]];
        uint8_t value = (uint8_t)(own | 0x11 | parent);
        // A node that had a change of its own pending is not reported as merely carried along by
        // its parent.
        if (own != 0)
            value &= (uint8_t)~kMovedWithParent;
        h.pendingChangeMask[node] = value;
        node = h.nextIndex[node];
    }

    ReceiverBuffer buffer(n);
    ChangeReceiver* receivers = buffer.data();
    size_t count = 0;
    node = (int32_t)index;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Without a receiver list the walk still runs, because the pending bits have to be cleared
        // for nodes that nobody listens to as well.
        if (receivers != nullptr && BitSetUtility::GetBit(h.hasInterest, (uint32_t)node))
            receivers[count++] = ChangeReceiver{h.transform[node], mask | h.pendingChangeMask[node]};
        h.pendingChangeMask[node] = 0;
        node = h.nextIndex[node];
    }
    for (size_t i = 0; i < count; ++i)
    {
        GameObject* go = receivers[i].transform->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        MessageData data;
        data.SetInt(receivers[i].mask);
        go->SendMessageAny(kTransformChanged, data);
    }
}

GameObject* TransformParentGameObject(Ostra::Component& transform)
{
    return GameObjectOf(static_cast<Transform&>(transform).GetParent());
}
size_t TransformChildCount(Ostra::Component& transform)
{
    return static_cast<Transform&>(transform).GetChildrenCount();
}
GameObject* TransformChildGameObject(Ostra::Component& transform, size_t index)
{
    Transform& t = static_cast<Transform&>(transform);
    // An index past the last child gives null instead of reading beyond the list.
    return index < t.GetChildrenCount() ? t.GetChild(index).GetGameObjectPtr() : nullptr;
}
GameObjectTransformFunctions gGameObjectHooks = {nullptr, nullptr, nullptr, nullptr, nullptr};

// Number of FindRelativeTransformWithPath calls now on the stack. The scope object lowers it on
// each way out of the function.
int gPathNesting = 0;
struct PathNestingScope
{
    PathNestingScope() { ++gPathNesting; }
    ~PathNestingScope() { --gPathNesting; }
};
} // namespace

void SetTransformSceneFunctions(const TransformSceneFunctions* functions)
{
    gSceneFunctions = functions;
}

const TransformSceneFunctions* GetTransformSceneFunctions()
{
    return gSceneFunctions;
}

// Starts above 0, which a copy never taken keeps.
ProcessChangeCount Transform::s_PlacementVersion(1);

Transform::Transform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Hierarchy(nullptr), m_Index(-1), m_Children(label), m_Father(), m_SceneRootNode(this),
      m_Scene(nullptr)
{
}

Transform::~Transform()
{
    ThreadedCleanup();
}

// ---------------------------------------------------------------------------------------------
// Hierarchy storage

size_t Transform::CountNodesDeep() const
{
    // Counts through the child lists with a stack of its own, so it works before a record exists
    // and a very deep tree does not use up the call stack.
    size_t count = 0;
    std::vector<const Transform*> stack(1, this);
    while (!stack.empty())
    {
        const Transform* t = stack.back();
        stack.pop_back();
        ++count;
        for (size_t i = t->m_Children.size(); i-- > 0;)
            stack.push_back(t->m_Children[i]);
    }
    return count;
}

// Follows the last child down to a leaf, which is the end of this subtree's run in the thread. For
// A with children B and C, where C has a child D, the answer is D's index. A transform without
// children answers with its own index.
int32_t Transform::FindLastChildIndex() const
{
    const Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return t->m_Index;
}

// Moves the whole tree to a record of the given size. The old record stays in use if the new one
// cannot be made, and it is destroyed only after every transform points to its new node.
void Transform::SetHierarchyCapacity(uint32_t capacity)
{
    TransformHierarchy* old = m_Hierarchy;
    if (capacity == old->capacity)
        return;
    TransformHierarchy* h = CreateTransformHierarchy(capacity);
    if (h == nullptr)
        return;
    CopyTransformSubhierarchy(*old, 0, *h);
    UpdateTransformAccessors(h, 0);
    DestroyTransformHierarchy(old);
}

void Transform::EnsureCapacityIncrease(uint32_t extra)
{
    // Doubling leaves room for further attachments: 10 nodes plus 5 need 15, which exceeds a
    // capacity of 12 and gives a new capacity of 30.
    uint32_t needed = m_Hierarchy->deepChildCount[0] + extra;
    if (needed > m_Hierarchy->capacity)
        SetHierarchyCapacity(2 * needed);
}

// Must run after nodes were copied or relinked, with m_Father already naming the new father. It
// points the transforms of the run at their nodes and derives the parent indices from the father
// links.
void Transform::UpdateTransformAccessors(TransformHierarchy* h, uint32_t index)
{
    NotePlacementChange();
    uint32_t n = h->deepChildCount[index];
    int32_t node = (int32_t)index;
    for (uint32_t i = 0; i < n; ++i)
    {
        Transform* t = h->transform[node];
        t->m_Hierarchy = h;
        t->m_Index = node;
        Transform* father = t->m_Father;
        // The father comes earlier in the thread, so its m_Index is already the new one here. For
        // the first node of the run the father lies outside it and must already have its place in
        // this record.
        h->parentIndex[node] = (node == 0 || father == nullptr) ? -1 : father->m_Index;
        node = h->nextIndex[node];
    }
}

// A loaded father chain that returns to itself would make every walk up the tree endless: the
// link of this transform is refused and it becomes a root.
bool Transform::BreakFatherCycle()
{
    // Two walkers climb at different speeds, one father and two fathers per step. On a proper
    // chain the fast one reaches the end; in a loop it catches up with the slow one.
    const Transform* slow = this;
    const Transform* fast = this;
    while (fast != nullptr && fast->m_Father != nullptr)
    {
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
        if (slow == fast)
        {
            LogTransformError("Transform hierarchy is corrupt: the parent links form a cycle; the parent link was removed",
                              GetInstanceID());
            // The child list is found through m_Father, so the entry must be taken out before the
            // link is cleared.
            RemoveFromChildList();
            m_Father = nullptr;
            return true;
        }
    }
    return false;
}

// Children that are null, listed twice, or name another father would be visited twice or
// not at all by the node walk; such links are refused before the nodes are laid out. Every node
// the walk reaches names its father, and a father chain cannot meet itself below a root, so a
// node could only be reached twice through a child list that names it twice. Returns the number
// of nodes in the tree.
namespace
{
// Looks only at earlier entries, so the first mention of a child is kept and later ones count as
// repeats.
bool ChildListedEarlier(const Transform::TransformComList& children, size_t index)
{
    const Transform* child = children[index];
    for (size_t k = 0; k < index; ++k)
        if ((const Transform*)children[k] == child)
            return true;
    return false;
}

bool HasRepeatedChild(const Transform::TransformComList& children, dynamic_array<const Transform*>& scratch)
{
    if (children.size() < 2)
        return false;
    // Up to 16 children are compared pairwise, without a copy. Longer lists are sorted in scratch
    // memory, where equal pointers end up side by side, which avoids quadratic time on wide nodes.
    if (children.size() <= 16)
    {
        for (size_t i = 1; i < children.size(); ++i)
            if (ChildListedEarlier(children, i))
                return true;
        return false;
    }
    scratch.resize_uninitialized(children.size());
    for (size_t i = 0; i < children.size(); ++i)
        scratch[i] = children[i];
    std::sort(scratch.begin(), scratch.end());
    return std::adjacent_find(scratch.begin(), scratch.end()) != scratch.end();
}
} // namespace

size_t Transform::DropForeignChildren()
{
    size_t count = 0;
    InlineStack<Transform*, 64> stack;
    dynamic_array<const Transform*> scratch(kMemTempAlloc);
    stack.push_back(this);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        ++count;
        // This walk is the first touch of a freshly loaded tree: every child is fetched before
        // the first is read, and so is what the layout walk after this one reads (the child's
        // serialized values and links, its game object).
        for (size_t i = 0; i < t->m_Children.size(); ++i)
            PrefetchLines(t->m_Children[i], 3); // a transform's members span three lines
        const bool repeats = HasRepeatedChild(t->m_Children, scratch);
        for (size_t i = 0; i < t->m_Children.size();)
        {
            Transform* child = t->m_Children[i];
            // Null is tested first because the second test reads the child. The search for an
            // earlier mention is costly and runs only if the list is known to contain a repeat.
            if (child == nullptr || child->m_Father != t || (repeats && ChildListedEarlier(t->m_Children, i)))
            {
                LogTransformError("Transform hierarchy is corrupt: a child link does not match its parent; the link was removed",
                                  t->GetInstanceID());
                // The next entry slides into slot i, so i is not advanced.
                t->m_Children.erase(t->m_Children.begin() + i);
                continue;
            }
            __builtin_prefetch(child->GetGameObjectPtr());
            stack.push_back(child);
            ++i;
        }
    }
    return count;
}

// Numbers the nodes depth first from the given position on and fills the new record's arrays. It
// keeps its own stack of unfinished nodes, each with the next child to visit, so tree depth does
// not cost call depth. Transforms that already had a record bring their values from there; the
// others start from their serialized members.
void Transform::VisitForRebuild(TransformHierarchy& h, Transform& start, int32_t parentPosition, uint32_t& position)
{
    struct Frame
    {
        Transform* t;
        size_t nextChild;
        uint32_t pos;
    };
    InlineStack<Frame, 32> stack; // as deep as the hierarchy
    NotePlacementChange();
    auto place = [&](Transform& t, int32_t parentPos) {
        TransformHierarchy* oldH = t.m_Hierarchy;
        int32_t oldIndex = t.m_Index;
        uint32_t p = position++;
        // Index and hierarchy are set before the values, because ApplySerializedToRuntimeData
        // writes through them. The old pair was saved above for the copying branch.
        t.m_Index = (int32_t)p;
        t.m_Hierarchy = &h;
        h.parentIndex[p] = parentPos;
        h.transform[p] = &t;
        if (oldH == nullptr)
        {
            t.ApplySerializedToRuntimeData();
            BitSetUtility::SetBit(h.hasInterest, p, WantsTransformChanged(t));
            h.hasChangedFlag[p] = 1;
        }
        else
        {
            h.localTRS[p] = oldH->localTRS[oldIndex];
            h.localTransformType[p] = oldH->localTransformType[oldIndex];
            // The listening state is copied with the node, which spares asking the game object
            // again.
            BitSetUtility::SetBit(h.hasInterest, p, BitSetUtility::GetBit(oldH->hasInterest, (uint32_t)oldIndex));
            h.hasChangedFlag[p] = 0;
        }
        h.pendingChangeMask[p] = 0;
        // The children's game objects were fetched by the link check; their component lists,
        // which the interest test reads, are fetched now, before the first child is placed.
        if (oldH == nullptr)
            for (size_t i = 0; i < t.m_Children.size(); ++i)
                if (GameObject* go = GameObjectOf(t.m_Children[i]))
                    __builtin_prefetch(go->GetComponentContainerInternal().data());
        stack.push_back(Frame{&t, 0, p});
    };
    place(start, parentPosition);
    while (!stack.empty())
    {
        Frame& f = stack.back();
        if (f.nextChild < f.t->m_Children.size())
        {
            Transform* child = f.t->m_Children[f.nextChild++];
            // Placing the child pushes a frame and can move the stack's storage, so f must not be
            // used after this call.
            place(*child, (int32_t)f.pos);
            continue;
        }
        // A node is finished once its last child is, and every number given out since its own
        // belongs to its subtree. If a root's first child has one child, that first child sits at
        // 1 and finishes with the next position at 3, giving a count of 2.
        h.deepChildCount[f.pos] = position - f.pos;
        stack.pop_back();
    }
}

// Lays out the whole tree anew, from its root, whichever transform it is called on. The cycle
// check must come first, since GetRoot would never end on a looping father chain, and bad child
// links are dropped before counting so that the count matches what the visit places.
void Transform::RebuildTransformHierarchy()
{
    BreakFatherCycle();
    Transform& root = GetRoot();
    const size_t count = root.DropForeignChildren();
    TransformHierarchy* old = root.m_Hierarchy;
    TransformHierarchy* h = CreateTransformHierarchy((uint32_t)count);
    if (h == nullptr)
        return;
    // The nodes are threaded from 0 to count - 1 in one run, and VisitForRebuild hands out
    // positions in that same order.
    AllocateTransformThread(*h, 0, (int32_t)count - 1);
    uint32_t position = 0;
    VisitForRebuild(*h, root, -1, position);
    // The old record goes last: the visit still copies values out of it.
    DestroyTransformHierarchy(old);
}

void Transform::EnsureTransformHierarchyExists()
{
    if (m_Hierarchy == nullptr)
        RebuildTransformHierarchy();
}

void Transform::CleanupTransformHierarchy()
{
    // The record is shared by the whole tree, so only the transform at node 0 destroys it. Others
    // just let go of it.
    if (m_Hierarchy != nullptr && m_Index == 0)
        DestroyTransformHierarchy(m_Hierarchy);
    m_Hierarchy = nullptr;
    NotePlacementChange();
}

void Transform::ThreadedCleanup()
{
    CleanupTransformHierarchy();
}

// Connects cloned transforms to each other after their nodes were copied into h. Fathers come from
// the parent indices. Children keep the order of the source's list and are found through
// nodeRemap: a source child at index 7 with nodeRemap[7] equal to 2 becomes h.transform[2]. The
// transform entries of all cloned nodes must be filled in beforehand.
void Transform::InstantiateTransformSubhierarchyInternal(TransformHierarchy& h, Transform** sources, int* nodeRemap,
                                                         unsigned first)
{
    NotePlacementChange();
    for (int32_t node = (int32_t)first; node != -1; node = h.nextIndex[node])
    {
        Transform* t = h.transform[node];
        Transform* o = sources[node];
        t->m_Hierarchy = &h;
        t->m_Index = node;
        int32_t parent = h.parentIndex[node];
        t->m_Father = parent == -1 ? nullptr : h.transform[parent];
        size_t count = o->m_Children.size();
        t->m_Children.resize_uninitialized(count);
        for (size_t i = 0; i < count; ++i)
            t->m_Children[i] = h.transform[nodeRemap[o->m_Children[i]->m_Index]];
    }
}

// Takes the whole tree out of its record, starting at node 0 even when called on a transform
// further down. Each value is saved to the serialized members before its transform loses the
// pointer it is read through.
void Transform::ClearTransformHierarchyAndApplyToSerializedData()
{
    TransformHierarchy* h = m_Hierarchy;
    if (h == nullptr)
        return;
    NotePlacementChange();
    uint32_t n = h->deepChildCount[0];
    int32_t node = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        Transform* t = h->transform[node];
        t->ApplyRuntimeToSerializedData();
        t->m_Hierarchy = nullptr;
        node = h->nextIndex[node];
    }
    DestroyTransformHierarchy(h);
}

void Transform::ApplyRuntimeToSerializedData()
{
    const math::trsX& trs = m_Hierarchy->localTRS[m_Index];
    m_LocalRotation = trs.q;
    m_LocalPosition = trs.t;
    m_LocalScale = trs.s;
}

// The counterpart of ApplyRuntimeToSerializedData. It needs m_Hierarchy and m_Index in place, and
// it sends no message.
void Transform::ApplySerializedToRuntimeData()
{
    InitLocalTRS(GetTransformAccess(), m_LocalPosition, m_LocalRotation, m_LocalScale);
}

// ---------------------------------------------------------------------------------------------
// Values

Vector3f Transform::GetPosition() const { return CalculateGlobalPosition(GetTransformAccess()); }
Quaternionf Transform::GetRotation() const { return CalculateGlobalRotation(GetTransformAccess()); }

// The setters from here on pass along whether the stored value really changed, together with the
// kind of change, so setting an equal value need not disturb listeners.
void Transform::SetPosition(const Vector3f& p) { NotifySetTransformChanged(SetGlobalT(GetTransformAccess(), p), kPositionChanged); }
void Transform::SetLocalPosition(const Vector3f& p) { NotifySetTransformChanged(SetLocalT(GetTransformAccess(), p), kPositionChanged); }
void Transform::SetRotation(const Quaternionf& q) { NotifySetTransformChanged(SetGlobalR(GetTransformAccess(), q), kRotationChanged); }
void Transform::SetLocalRotation(const Quaternionf& q) { NotifySetTransformChanged(SetLocalR(GetTransformAccess(), q), kRotationChanged); }

void Transform::SetLocalScale(const Vector3f& s)
{
    // Scaling a parent also shifts its descendants in the world and can turn them, so all three
    // kinds of change are announced.
    NotifySetTransformChanged(SetLocalS(GetTransformAccess(), s), kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::GetPositionAndRotation(Vector3f& p, Quaternionf& q) const
{
    p = GetPosition();
    q = GetRotation();
}

void Transform::SetPositionAndRotation(const Vector3f& p, const Quaternionf& q)
{
    bool changed = SetGlobalT(GetTransformAccess(), p);
    // The non-short-circuit operator makes sure the rotation is written even if the position
    // already changed. Both writes share one notification.
    changed |= SetGlobalR(GetTransformAccess(), q);
    NotifySetTransformChanged(changed, kPositionChanged | kRotationChanged);
}

void Transform::SetLocalTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    TransformAccess access = GetTransformAccess();
    bool changed = SetLocalT(access, t);
    changed |= SetLocalR(access, NormalizeLocalRotation(q));
    bool scaled = SetLocalS(access, s);
    // The scale bit is sent only if the scale itself changed, so a pure move or turn does not look
    // like a resize to listeners.
    if (changed || scaled)
        SendTransformChanged(scaled ? (kPositionChanged | kRotationChanged | kScaleChanged) : (kPositionChanged | kRotationChanged));
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, math::RotationOrder order)
{
    NotifySetTransformChanged(SetLocalEuler(GetTransformAccess(), degrees, order), kRotationChanged);
}

Vector3f Transform::GetLocalEulerAngles(math::RotationOrder order) const
{
    return CalculateEulerAnglesFast(GetLocalRotation(), order);
}

void Transform::RotateAround(const Vector3f& axis, float angle)
{
    NotifySetTransformChanged(::RotateAround(GetTransformAccess(), axis, angle), kRotationChanged);
}

// Turns by an angle in radians about an axis given in the parent's space, since the new rotation
// is multiplied in from the left. An angle of pi about z gives the quaternion (0, 0, 1, 0).
void Transform::RotateAroundLocal(const Vector3f& axis, float angle)
{
    float sq = SqrMagnitude(axis);
    // Written as a negated comparison so that an axis containing NaN is rejected along with one
    // too short to normalize.
    if (!(sq > Vector3f::epsilon))
        return;
    Vector3f n = axis / std::sqrt(sq);
    float s = std::sin(angle * 0.5f), c = std::cos(angle * 0.5f);
    SetLocalRotation(Quaternionf(n.x * s, n.y * s, n.z * s, c) * GetLocalRotation());
}

Matrix3x3f Transform::GetWorldScale() const { return CalculateGlobalSM(GetTransformAccess()); }

Vector3f Transform::GetWorldScaleLossy() const
{
    Matrix3x3f m = GetWorldScale();
    // Takes just the diagonal of the world scale matrix. Under a rotated parent with uneven scale
    // the matrix has other entries too, and the skew they describe is lost.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const { return CalculateGlobalMatrix(GetTransformAccess()); }
Matrix4x4f Transform::GetWorldToLocalMatrix() const { return CalculateWorldToLocalMatrix(GetTransformAccess()); }
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const { return CalculateGlobalMatrixNoScale(GetTransformAccess()); }
Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const { return CalculateInverseGlobalMatrixNoScale(GetTransformAccess()); }
Vector3f Transform::TransformPoint(const Vector3f& p) const { return ::TransformPoint(GetTransformAccess(), p); }
Vector3f Transform::TransformVector(const Vector3f& v) const { return ::TransformVector(GetTransformAccess(), v); }
Vector3f Transform::TransformDirection(const Vector3f& d) const { return ::TransformDirection(GetTransformAccess(), d); }

Vector3f Transform::InverseTransformPoint(const Vector3f& p) const
{
    Vector3f r = p;
    InverseTransformPosition(GetTransformAccess(), r);
    return r;
}

Vector3f Transform::InverseTransformVector(const Vector3f& v) const
{
    Vector3f r = v;
    ::InverseTransformVector(GetTransformAccess(), r);
    return r;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& d) const
{
    Vector3f r = d;
    ::InverseTransformDirection(GetTransformAccess(), r, false);
    return r;
}

Vector3f Transform::TransformPointWithLocalOffset(const Vector3f& p, const Vector3f& offset) const
{
    // Gives the position this transform would need for its local point offset to land on p.
    // Standing at x 10 without rotation or scaling, offset 1 lies at 11; for p at 5 the answer is
    // 5 + (10 - 11) = 4.
    return p + (GetPosition() - TransformPoint(offset));
}

void Transform::SetPositionWithLocalOffset(const Vector3f& p, const Vector3f& offset)
{
    SetPosition(TransformPointWithLocalOffset(p, offset));
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& q)
{
    // No message is sent, but the change is noted on the node. A later
    // SendTransformChangedToModifiedTransforms finds the bit and dispatches it.
    if (SetLocalR(GetTransformAccess(), q))
        m_Hierarchy->pendingChangeMask[m_Index] |= kRotationChanged;
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& s)
{
    if (SetLocalS(GetTransformAccess(), s))
        m_Hierarchy->pendingChangeMask[m_Index] |= kScaleChanged;
}

void Transform::SetPositionWithoutNotification(const Vector3f& p) { SetGlobalT(GetTransformAccess(), p); }
void Transform::SetRotationWithoutNotification(const Quaternionf& q) { SetGlobalR(GetTransformAccess(), q); }

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& p, const Quaternionf& q)
{
    SetGlobalT(GetTransformAccess(), p);
    SetGlobalR(GetTransformAccess(), q);
}

// Rounds away small errors in local position and scale, such as those left by matrix arithmetic.
// The values are written without telling listeners.
void Transform::MakeEditorValuesLookNice()
{
    Vector3f t = GetLocalPosition(), s = GetLocalScale();
    for (int i = 0; i < 3; ++i)
    {
        t[i] = SnapNearIntegerValue(t[i]);
        s[i] = SnapNearIntegerValue(s[i]);
    }
    SetLocalT(GetTransformAccess(), t);
    SetLocalS(GetTransformAccess(), s);
}

// ---------------------------------------------------------------------------------------------
// Tree shape

void Transform::RemoveFromChildList()
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    TransformComList& list = father->m_Children;
    // The last child is removed without a search or a shift, so taking children off from back to
    // front stays cheap. In every case m_Father keeps its value, and resetting it is up to the
    // caller.
    if (!list.empty() && list.back() == this)
    {
        list.pop_back();
        return;
    }
    iterator it = father->Find(this);
    if (it != list.end())
        list.erase(it);
}

// Brings the node arrays in line with a new father. The child lists and m_Father must already
// describe the new tree, and after is the node in the target record behind which the subtree is
// threaded. There are four cases: a root joins another tree, a subtree becomes a tree of its own,
// a subtree moves within its record, or it moves to another record.
void Transform::MoveNodesOnReparent(Transform* oldParent, Transform* newParent, int32_t after)
{
    TransformHierarchy* own = m_Hierarchy;
    const uint32_t index = (uint32_t)m_Index;
    const int32_t n = (int32_t)own->deepChildCount[index];
    const int32_t last = FindLastChildIndex();
    if (oldParent == nullptr)
    {
        TransformHierarchy* target = newParent->m_Hierarchy;
        int32_t first, lastCopied;
        // The copies get new indices in the target, running from first to lastCopied. They stay
        // unreachable until the thread is joined and the counts above them grow.
        AddTransformSubhierarchy(*own, 0, *target, first, lastCopied);
        InsertTransformThreadAfter(*target, after, first, lastCopied);
        UpdateDeepChildCountUpwards(*target, newParent->m_Index, n);
        UpdateTransformAccessors(target, (uint32_t)first);
        // The moving tree used this record alone, so nothing is left in it once its transforms
        // point to the copies.
        DestroyTransformHierarchy(own);
    }
    else if (newParent == nullptr)
    {
        TransformHierarchy* h = CreateTransformHierarchy((uint32_t)n);
        if (h == nullptr)
            return;
        // The nodes are copied while still threaded in the old record. Only then may they be
        // detached and their slots released.
        CopyTransformSubhierarchy(*own, index, *h);
        DetachTransformThread(*own, (int32_t)index, last);
        FreeTransformThread(*own, (int32_t)index, last);
        UpdateDeepChildCountUpwards(*own, oldParent->m_Index, -n);
        UpdateTransformAccessors(h, 0);
    }
    else if (newParent->m_Hierarchy == own)
    {
        // Within one record nothing is copied and indices stay the same; just the thread and the
        // counts change. The run is cut out before it is inserted again, and the counts drop along
        // the old ancestors and grow along the new ones, so common ancestors end where they began.
        DetachTransformThread(*own, (int32_t)index, last);
        UpdateDeepChildCountUpwards(*own, oldParent->m_Index, -n);
        InsertTransformThreadAfter(*own, after, (int32_t)index, last);
        UpdateDeepChildCountUpwards(*own, newParent->m_Index, n);
        UpdateTransformAccessors(own, index);
    }
    else
    {
        TransformHierarchy* target = newParent->m_Hierarchy;
        int32_t first, lastCopied;
        AddTransformSubhierarchy(*own, index, *target, first, lastCopied);
        DetachTransformThread(*own, (int32_t)index, last);
        UpdateDeepChildCountUpwards(*own, oldParent->m_Index, -n);
        // Slots may be released only after the run was cut out of the thread, or the remaining
        // nodes would still lead into free ones.
        FreeTransformThread(*own, (int32_t)index, last);
        InsertTransformThreadAfter(*target, after, first, lastCopied);
        UpdateDeepChildCountUpwards(*target, newParent->m_Index, n);
        UpdateTransformAccessors(target, (uint32_t)first);
    }
}

// Validates the move, warns the subtree, changes links and nodes, restores world placement if
// asked, updates the scene's root list and only then announces the result. It returns true if the
// parent is already the requested one, and false if the move is refused or a receiver interfered.
// A null parent makes this transform a root.
bool Transform::SetParent(Transform* newParent, SetParentOption option)
{
    Transform* oldParent = m_Father;
    if (newParent == oldParent)
        return true;
    GameObject* go = GetGameObjectPtr();
    GameObject* newGO = GameObjectOf(newParent);
    if ((go != nullptr && go->IsDestroying()) || (newGO != nullptr && newGO->IsDestroying()))
        return false;
    GameObject* oldGO = GameObjectOf(oldParent);
    if ((oldGO != nullptr && oldGO->IsActivating()) || (newGO != nullptr && newGO->IsActivating()))
    {
        LogTransformError("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
        return false;
    }
    // Attaching a transform to itself or to one of its descendants would close a loop. A null
    // parent passes this test.
    if (IsChildOrSameTransform(newParent, this))
        return false;

    // Transforms not yet awoken get their records first: the node moves below need them.
    EnsureTransformHierarchyExists();
    if (newParent != nullptr)
        newParent->EnsureTransformHierarchyExists();
    if (m_Hierarchy == nullptr || (newParent != nullptr && newParent->m_Hierarchy == nullptr))
        return false;

    // Scripts hear the messages below and may destroy any of the three at once.
    const int selfID = GetInstanceID();
    const int oldParentID = oldParent != nullptr ? oldParent->GetInstanceID() : 0;
    const int newParentID = newParent != nullptr ? newParent->GetInstanceID() : 0;
    // A pointer counts as alive if its ID still resolves to the same address. An ID of 0 cannot be
    // looked up and is taken as alive.
    auto alive = [](int id, Transform* t) { return t != nullptr && (id == 0 || Object::IDToPointer(id) == t); };

    MessageData empty;
    BroadcastMessageAny(kBeforeTransformParentChanged, empty);
    // A receiver of the message above may have destroyed one side or already moved this transform
    // elsewhere. Everything checked so far would then be out of date, so the move is given up.
    if (!alive(selfID, this) || (newParent != nullptr && !alive(newParentID, newParent)) || m_Father != oldParent)
        return false;

    const bool keepWorld = (option & kWorldPositionStays) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    if (keepWorld)
    {
        // World values must be read while the old ancestors are still in place, since they are
        // calculated from the whole chain.
        worldPosition = GetPosition();
        worldRotation = GetRotation();
        worldScale = GetWorldScale();
    }
    UI::RectTransform* rect = GetClassID() == kClassID_RectTransform ? static_cast<UI::RectTransform*>(this) : nullptr;
    Vector3f rectPosition;
    Rectf rectArea;
    if (rect != nullptr)
        rect->GetWorldSpace(rectPosition, rectArea);

    RemoveFromChildList();
    int32_t after = -1;
    if (newParent != nullptr)
    {
        // Nodes arriving from another record need free slots; a move inside one record reuses its
        // own. Growing may replace the target record and renumber its nodes, so it must happen
        // before the insertion point is looked up.
        if (oldParent == nullptr || newParent->m_Hierarchy != m_Hierarchy)
            newParent->EnsureCapacityIncrease(m_Hierarchy->deepChildCount[m_Index]);
        // Must be found before this transform joins the child list. Afterwards the search would
        // follow the new last child and end inside the very subtree being moved.
        after = newParent->FindLastChildIndex();
        newParent->m_Children.push_back(ImmediatePtr<Transform>(this));
    }
    // The node move reads this link to work out parent indices, so it is set first.
    m_Father = newParent;
    MoveNodesOnReparent(oldParent, newParent, after);

    // The move carried the local values over unchanged, so under a different parent the world
    // placement has to be written back.
    if (keepWorld)
        SetGlobalMatrixLossy(GetTransformAccess(), worldPosition, worldRotation, worldScale);
    if (keepWorld && rect != nullptr)
        rect->SetWorldSpace(rectPosition, rectArea, true);

    // The scene's root list is right before scripts hear of the move (and may destroy this).
    if (gSceneFunctions != nullptr)
    {
        if (oldParent == nullptr)
        {
            if (gSceneFunctions->removeRootFromScene != nullptr)
                gSceneFunctions->removeRootFromScene(*this, true);
        }
        else if (newParent == nullptr)
        {
            // A transform that becomes a root stays in the scene of its old parent, and the active
            // scene is used only if there is none. Moving from one parent to another does not
            // touch the root list.
            OstraScene* scene = oldParent->GetScene();
            if (scene == nullptr && gSceneFunctions->getActiveScene != nullptr)
                scene = gSceneFunctions->getActiveScene();
            if (scene != nullptr && IsSceneRoot() && gSceneFunctions->addRootToScene != nullptr)
                gSceneFunctions->addRootToScene(*scene, *this);
        }
    }

    SendTransformParentingMessages(kParentingChangeMask);
    // The messages just sent can destroy any of the three transforms, so each is looked up again
    // by its ID before use.
    if (alive(selfID, this))
        Deprecated_SetTransformHasChanged(GetTransformAccess(), true);
    if (alive(oldParentID, oldParent))
        oldParent->SendMessage(kTransformChildrenChanged);
    if (alive(newParentID, newParent))
        newParent->SendMessage(kTransformChildrenChanged);
    return true;
}

// Takes this transform off its father's list and, with kRemoveChildLinkAndNodes, also cuts its
// subtree's nodes out of the shared record. Neither m_Father nor m_Hierarchy is reset here, and
// only the second form tells the father.
void Transform::RemoveFromParent(RemoveParentFlags flags)
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    RemoveFromChildList();
    if (flags != kRemoveChildLinkAndNodes || m_Hierarchy == nullptr)
        return;
    TransformHierarchy& h = *m_Hierarchy;
    int32_t last = FindLastChildIndex();
    int32_t n = (int32_t)h.deepChildCount[m_Index];
    DetachTransformThread(h, m_Index, last);
    FreeTransformThread(h, m_Index, last);
    UpdateDeepChildCountUpwards(h, father->m_Index, -n);
    father->SendMessage(kTransformChildrenChanged);
}

void Transform::SetSiblingIndexInternal(int index, bool notify)
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    TransformComList& list = father->m_Children;
    size_t count = list.size();
    if ((size_t)(unsigned)index < count && list[(unsigned)index] == this)
        return;
    // The index is compared as unsigned, so a negative one becomes huge and means the last place.
    // With four children, both -1 and 9 give position 3.
    size_t position = (unsigned)index < (unsigned)(count - 1) ? (unsigned)index : count - 1;
    iterator it = father->Find(this);
    if (it == list.end())
        return;
    list.erase(it);
    list.insert(list.begin() + position, ImmediatePtr<Transform>(this));

    if (m_Hierarchy != nullptr)
    {
        TransformHierarchy& h = *m_Hierarchy;
        int32_t last = FindLastChildIndex();
        DetachTransformThread(h, m_Index, last);
        // The thread must follow the new list order: the run goes right behind the father if it is
        // first, otherwise behind the last node of the previous sibling's subtree, not behind the
        // sibling itself.
        int32_t after = position == 0 ? father->m_Index : list[position - 1]->FindLastChildIndex();
        InsertTransformThreadAfter(h, after, m_Index, last);
    }
    if (notify)
        SendTransformParentingMessages(kSiblingOrderChanged);
}

void Transform::MoveAfterSiblingInternal(const Transform* sibling, bool notify)
{
    if (sibling == nullptr)
    {
        SetSiblingIndexInternal(0, notify);
        return;
    }
    // Transforms with another father are ignored, and so is being asked to move behind itself.
    if (sibling->m_Father != m_Father || IsChildOrSameTransform(sibling, this))
        return;
    int siblingIndex = sibling->GetSiblingIndex();
    // The index is meant for the list after this transform was taken out, which shifts later
    // siblings down by one. In A B C D, moving A behind C uses 2 and gives B C A D; moving D
    // behind A uses 0 + 1 and gives A D B C.
    int target = siblingIndex + (siblingIndex < GetSiblingIndex() ? 1 : 0);
    SetSiblingIndexInternal(target, notify);
}

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

// Searches the father's list on each call, so the cost grows with the number of siblings. A root
// answers 0, the same as a first child.
int Transform::GetSiblingIndex() const
{
    Transform* father = m_Father;
    if (father == nullptr)
        return 0;
    for (size_t i = 0; i < father->m_Children.size(); ++i)
        if (father->m_Children[i] == this)
            return (int)i;
    return 0;
}

Transform* Transform::FindPreviousSibling() const
{
    Transform* father = m_Father;
    if (father == nullptr)
        return nullptr;
    // Starts at 1 because the first child has nothing before it; for it, as for a root, the result
    // is null.
    for (size_t i = 1; i < father->m_Children.size(); ++i)
        if (father->m_Children[i] == this)
            return father->m_Children[i - 1];
    return nullptr;
}

Transform::iterator Transform::Find(const Transform* child)
{
    for (iterator it = m_Children.begin(); it != m_Children.end(); ++it)
        if (*it == child)
            return it;
    return m_Children.end();
}

OstraScene* Transform::GetScene()
{
    // A transform in a scene's root list carries the scene itself. Any other asks its root, so the
    // scene need not be stored along the tree.
    if (m_SceneRootNode.IsInList())
        return m_Scene;
    return GetRoot().m_Scene;
}

void Transform::MainThreadCleanup()
{
    // A root must leave the scene's list before it goes away, or the list would keep a link to a
    // dead object.
    if (m_Father == nullptr && m_SceneRootNode.IsInList() && gSceneFunctions != nullptr &&
        gSceneFunctions->removeRootFromScene != nullptr)
        gSceneFunctions->removeRootFromScene(*this, false);
}

int GetTransformDepth(const Transform& transform)
{
    int depth = 0;
    for (const Transform* t = transform.GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

// Climbs from a towards the root looking for b. Equal pointers count as a match, and a null a
// gives false unless the loop found b before.
bool IsChildOrSameTransform(const Transform* a, const Transform* b)
{
    for (const Transform* t = a; t != nullptr; t = t->GetParent())
        if (t == b)
            return true;
    return false;
}

Transform* FindTransformWithName(Transform* root, const char* name)
{
    if (root == nullptr)
        return nullptr;
    std::vector<Transform*> stack(1, root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (strcmp(t->GetName(), name) == 0)
            return t;
        // Children are pushed in reverse so the first one is popped first. The result is the first
        // match in tree order, and the starting transform itself is tested too.
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(&t->GetChild(i));
    }
    return nullptr;
}

void AppendTransformPath(std::string& path, const char* name)
{
    if (path.empty())
        path = name;
    else
    {
        path += "/";
        path += name;
    }
}

// Collects the chain upwards and joins it in reverse. The root is not part of the path: for C
// below B below A, with A as root, the result is "B/C". With a null root the path begins at the
// topmost transform, and a transform that is its own root gives an empty path.
std::string CalculateTransformPath(const Transform& transform, const Transform* root)
{
    std::vector<const Transform*> chain;
    for (const Transform* t = &transform; t != nullptr && t != root; t = t->GetParent())
        chain.push_back(t);
    std::string path;
    for (size_t i = chain.size(); i-- > 0;)
        AppendTransformPath(path, chain[i]->GetName());
    return path;
}

// Resolves one path element per call and recurses for the rest. An empty path means the transform
// itself, so "Arm/" finds the same child as "Arm". onlyActive restricts the children looked at by
// this call; deeper levels are searched without it.
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool onlyActive)
{
    PathNestingScope scope;
    // Long chains of elements recurse once per element, so the search gives up with null beyond
    // 2000 nested calls instead of running out of stack.
    if (gPathNesting > 2000)
        return nullptr;
    if (*path == '\0')
        return &transform;
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);
    if (path[0] == '.' && path[1] == '.' && (path[2] == '/' || path[2] == '\0'))
    {
        Transform* parent = transform.GetParent();
        if (path[2] == '\0' || parent == nullptr)
            return parent;
        // Skips the three characters of "../", so "../Arm" goes on with "Arm" at the parent.
        return FindRelativeTransformWithPath(*parent, path + 3, false);
    }
    const char* slash = strchr(path, '/');
    size_t length = slash != nullptr ? (size_t)(slash - path) : strlen(path);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        if (onlyActive && !child.IsActive())
            continue;
        const char* name = child.GetName();
        // Lengths are compared first, because strncmp alone would let the element "Arm" match a
        // child called "Armor".
        if (strlen(name) != length || strncmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return &child;
        // Siblings may share a name. If the rest of the path is not found below this one, the loop
        // goes on to the next match.
        if (Transform* found = FindRelativeTransformWithPath(child, slash + 1, false))
            return found;
    }
    return nullptr;
}

// Searches all listed game objects for the first path element and resolves the remainder below the
// match. With a leading slash only transforms without a parent are accepted as a starting point.
Transform* FindActiveTransformWithPath(const char* path)
{
    bool absolute = false;
    if (*path == '/')
    {
        ++path;
        absolute = true;
    }
    if (*path == '\0')
        return nullptr;
    GameObjectManager* manager = GetGameObjectManager();
    if (manager == nullptr)
        return nullptr;
    // The tagged list is searched before the other active objects, so on equal names a tagged
    // object wins.
    GameObjectListNode* lists[2] = {&manager->taggedNodes, &manager->activeNodes};
    for (GameObjectListNode* head : lists)
    {
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            GameObject* go = node->gameObject;
            if (go == nullptr)
                continue;
            const char* name = go->GetName();
            size_t length = strlen(name);
            // The object's whole name must match up to a separator or the end of the path: for
            // "Rig/Arm", the object "Rig" fits and leaves "Arm", while "Ri" does not fit. A name
            // that itself contains a slash can match as well.
            if (strncmp(path, name, length) != 0 || (path[length] != '/' && path[length] != '\0'))
                continue;
            const char* rest = path + length;
            if (*rest == '/')
                ++rest;
            Transform* t = static_cast<Transform*>(go->QueryComponentTransform());
            if (t == nullptr || (absolute && t->GetParent() != nullptr))
                continue;
            if (*rest == '\0' && t->IsActive())
                return t;
            if (Transform* found = FindRelativeTransformWithPath(*t, rest, true))
                return found;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Change notification

int32_t Transform::CalculateSupportedMessages()
{
    return WantsTransformChanged(*this) ? kTransformChangedSupported : 0;
}

void Transform::SupportedMessagesDidChange(int32_t mask)
{
    // Keeps the cached bit right when the set of listening components changes, or dispatches would
    // skip a new listener. Without a record there is nothing to update, and the bit is read afresh
    // when the node is first placed.
    if (m_Hierarchy != nullptr)
        BitSetUtility::SetBit(m_Hierarchy->hasInterest, (uint32_t)m_Index, (mask & kTransformChangedSupported) != 0);
}

// Needs an existing record; it reads m_Hierarchy without testing it.
void Transform::SendTransformChanged(int mask)
{
    DispatchTransformChange(*m_Hierarchy, (uint32_t)m_Index, mask);
}

// Sends the value change first, then the messages about the tree's shape. On a new parent the
// whole subtree is told, while a mere change of order is reported to the father alone. After a
// reparenting, SetParent informs the two parents itself.
void Transform::SendTransformParentingMessages(int mask)
{
    DispatchTransformChange(*m_Hierarchy, (uint32_t)m_Index, mask);
    if (mask & kParentingChanged)
    {
        if (GameObject* go = GetGameObjectPtr())
            go->TransformParentHasChanged();
        MessageData empty;
        BroadcastMessageAny(kTransformParentChanged, empty);
    }
    else if ((mask & kSiblingOrderChanged) && m_Father != nullptr)
        m_Father->SendMessage(kTransformChildrenChanged);
}

namespace
{
// True when some node of the record other than its root may listen (a free slot's stale bit
// counts too, which only costs the walk).
bool HasInterestBelowRoot(const TransformHierarchy& h)
{
    // Rounds up to whole 32-bit words: a capacity of 40 takes two.
    const uint32_t words = (h.capacity + 31u) / 32u;
    // Bit 0 belongs to the root's own node and is masked out.
    uint32_t any = h.hasInterest[0] & ~1u;
    for (uint32_t w = 1; w < words; ++w)
        any |= h.hasInterest[w];
    return any != 0;
}
} // namespace

void Transform::SendTransformChangedToModifiedTransforms()
{
    TransformHierarchy& h = *m_Hierarchy;
    // From a tree's root with nothing pending on the root itself and nobody listening below it
    // (an Animator's rig with no renderer on its bones), every dispatch would tell nobody: what
    // is left is clearing the pending bits (a free slot's are set again when it is taken).
    if (m_Index == 0 && h.pendingChangeMask[0] == 0 && !HasInterestBelowRoot(h))
    {
        memset(h.pendingChangeMask, 0, h.capacity);
        return;
    }
    uint32_t n = h.deepChildCount[m_Index];
    int32_t node = m_Index;
    uint32_t i = 0;
    while (i < n && node != -1)
    {
        // Nodes with nothing pending, and changed leaves no component of which listens (their
        // pending bits are all a dispatch would clear), are passed over in one run. The arrays
        // are read again after each dispatch, whose receivers may change the tree.
        uint8_t* const pendingMasks = h.pendingChangeMask;
        const int32_t* const nextIndex = h.nextIndex;
        const uint32_t* const childCounts = h.deepChildCount;
        const uint32_t* const interest = h.hasInterest;
        uint8_t pending = 0;
        uint32_t covered = 0;
        for (; i < n && node != -1; node = nextIndex[node], ++i)
        {
            pending = pendingMasks[node];
            if (pending == 0)
                continue;
            // A dispatch from this node deals with its whole subtree, so that many nodes are
            // passed over afterwards.
            covered = childCounts[node];
            if (covered != 1 || BitSetUtility::GetBit(interest, (uint32_t)node))
                break;
            pendingMasks[node] = 0;
        }
        if (i >= n || node == -1)
            break;
        // The node behind the subtree is found before the dispatch, because receivers may relink
        // the thread. With a pending node that has 5 nodes in its subtree, next is five links
        // further on and i grows by 5.
        int32_t next = node;
        for (uint32_t k = 0; k < covered && next != -1; ++k)
            next = nextIndex[next];
        DispatchTransformChange(h, (uint32_t)node, pending);
        node = next;
        i += covered;
    }
}

// Delivers a message to the game objects of this transform and all its descendants, in tree order.
// Without a record the descendants are not reached and just this object gets it.
void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_Hierarchy == nullptr)
    {
        SendMessageAny(message, data);
        return;
    }
    // Receivers may change the tree, or destroy any part of it at once: collect the subtree with
    // each transform's instance ID first, then deliver only to the transforms still alive.
    TransformHierarchy& h = *m_Hierarchy;
    uint32_t n = h.deepChildCount[m_Index];
    ReceiverBuffer buffer(n);
    ChangeReceiver* targets = buffer.data();
    uint32_t count = 0;
    for (int32_t node = m_Index; targets != nullptr && count < n && node != -1; node = h.nextIndex[node])
    {
        targets[count].transform = h.transform[node];
        targets[count++].mask = h.transform[node]->GetInstanceID();
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const int id = targets[i].mask;
        // The stored pointer is used only if its ID still leads to it, since an earlier receiver
        // may have destroyed the transform. An ID of 0 cannot be checked and is delivered to.
        if (id != 0 && Object::IDToPointer(id) != targets[i].transform)
            continue;
        if (GameObject* go = targets[i].transform->GetGameObjectPtr())
            go->SendMessageAny(message, data);
    }
}

// ---------------------------------------------------------------------------------------------
// Class, serialization and lifecycle

void Transform::Reset()
{
    // Only the serialized members are set to defaults. An existing node keeps its values until
    // AwakeFromLoad with mode 0 copies them over.
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    // The component's Transfer template lives in its .cpp: reach it through its redirect.
    Super::VirtualRedirectTransfer(transfer);
    // While a record exists it holds the current values, and the serialized members may be stale.
    // They are refreshed before being written out.
    if (transfer.IsWriting() && m_Hierarchy != nullptr)
        ApplyRuntimeToSerializedData();
    QuaternionField rotation{m_LocalRotation};
    Vector3Field position{m_LocalPosition};
    Vector3Field scale{m_LocalScale};
    transfer.Transfer(rotation, "m_LocalRotation", (TransferMetaFlags)kRotationNodeMetaFlags);
    transfer.Transfer(position, "m_LocalPosition", (TransferMetaFlags)kTransformValueMetaFlags);
    transfer.Transfer(scale, "m_LocalScale", (TransferMetaFlags)kTransformValueMetaFlags);
    // An in-memory copy takes over values but not the links, so the copy does not claim the
    // children or the father of its source.
    if ((transfer.GetFlags() & kInMemoryCopy) == 0)
        CompleteTransformTransfer(transfer);
}

template<class TransferFunction>
void Transform::CompleteTransformTransfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Children, "m_Children", (TransferMetaFlags)kChildrenMetaFlags);
    transfer.Transfer(m_Father, "m_Father", (TransferMetaFlags)kFatherMetaFlags);
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)

static void MakeValidFloat(float* f)
{
    uint32_t bits;
    memcpy(&bits, f, sizeof(bits));
    // An exponent with all bits set means infinity or NaN in IEEE single precision. Both become 0,
    // and any other value is left alone.
    if ((bits & 0x7F800000u) == 0x7F800000u)
        *f = 0.0f;
}

// Repairs serialized data before it is used: invalid numbers, a rotation that is not of unit
// length, and father and child links that disagree. Numbers are cleaned first, because a single
// NaN would spread to all four rotation components through the length.
void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    for (int i = 0; i < 4; ++i)
        MakeValidFloat(&m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        MakeValidFloat(&m_LocalPosition[i]);
        MakeValidFloat(&m_LocalScale[i]);
    }
    float l = Magnitude(m_LocalRotation);
    // A rotation of almost no length has no direction to keep, and dividing by the length would
    // blow it up, so it becomes the identity.
    if (l < Vector3f::epsilon)
        m_LocalRotation = Quaternionf::identity();
    else
        m_LocalRotation /= l;

    Transform* father = m_Father;
    // The father link is trusted over the father's list: a transform missing there is appended at
    // the end.
    if (father != nullptr && father->Find(this) == father->m_Children.end())
        father->m_Children.push_back(ImmediatePtr<Transform>(this));

    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            LogTransformError("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // Here too the child's own father link decides. A child that names someone else is dropped
        // from this list and stays with the father it names.
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + i);
            LogTransformError("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        bool removed = false;
        // Runs backwards, so an erase does not shift entries still to be checked. The entry at i
        // stays, which keeps the child's first place in the order.
        for (size_t k = m_Children.size(); k-- > i + 1;)
            if (m_Children[k] == child)
            {
                m_Children.erase(m_Children.begin() + k);
                removed = true;
            }
        if (removed)
            LogTransformError("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                              child->GetInstanceID());
        ++i;
    }
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    EnsureTransformHierarchyExists();
    if (m_Hierarchy == nullptr)
        return;
    // Only mode 0 copies the serialized values into the record and announces them. Other modes
    // leave the runtime values of an existing record alone; a record made just above has already
    // taken them in.
    if (mode == 0)
    {
        ApplySerializedToRuntimeData();
        Deprecated_SetTransformHasChanged(GetTransformAccess(), true);
        SendTransformChanged(kLoadChangeMask);
    }
    if (!m_SceneRootNode.IsInList() && gSceneFunctions != nullptr)
    {
        // A scene that is just being integrated takes precedence over the active one, so roots
        // loaded with it do not end up in the wrong scene.
        OstraScene* scene = gSceneFunctions->getIntegratingScene != nullptr ? gSceneFunctions->getIntegratingScene() : nullptr;
        if (scene == nullptr && gSceneFunctions->getActiveScene != nullptr)
            scene = gSceneFunctions->getActiveScene();
        if (scene != nullptr && IsSceneRoot() && gSceneFunctions->addRootToScene != nullptr)
            gSceneFunctions->addRootToScene(*scene, *this);
    }
}

// Resolves a transform, a component or a game object to its transform.
static Transform* TransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Transforms are tested before components in general, since they are components as well and
    // need no detour through their game object.
    if (object->IsDerivedFrom(Transform::kClassID))
        return static_cast<Transform*>(object);
    GameObject* go = nullptr;
    if (object->IsDerivedFrom(GameObject::kClassID))
        go = static_cast<GameObject*>(object);
    else if (object->IsDerivedFrom(Ostra::Component::kClassID))
        go = static_cast<Ostra::Component*>(object)->GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
}

// Gives the destination the source's world placement without sending messages. Either argument may
// be a transform, another component or a game object, and nothing happens unless both have a
// transform with a record.
void CopyWorldSpaceTransformDataWithoutNotifications(Object* source, Object* destination)
{
    Transform* src = TransformOf(source);
    Transform* dst = TransformOf(destination);
    if (src == nullptr || dst == nullptr || src->GetHierarchyInternal() == nullptr || dst->GetHierarchyInternal() == nullptr)
        return;
    // All source values are read before the destination is written. The destination may be an
    // ancestor of the source, and moving it would change what is read afterwards.
    Vector3f position = src->GetPosition();
    Quaternionf rotation = src->GetRotation();
    Matrix3x3f scale = src->GetWorldScale();
    UI::RectTransform* srcRect = src->GetClassID() == kClassID_RectTransform ? static_cast<UI::RectTransform*>(src) : nullptr;
    UI::RectTransform* dstRect = dst->GetClassID() == kClassID_RectTransform ? static_cast<UI::RectTransform*>(dst) : nullptr;
    Vector3f rectPosition;
    Rectf rect;
    if (srcRect != nullptr)
        srcRect->GetWorldSpace(rectPosition, rect);
    SetGlobalMatrixLossy(dst->GetTransformAccess(), position, rotation, scale);
    // The rectangle is carried over only between two rect transforms; otherwise the placement
    // above is all that is copied.
    if (srcRect != nullptr && dstRect != nullptr)
        dstRect->SetWorldSpace(rectPosition, rect, false);
}

void RegisterClass_Transform()
{
    // Keep whatever other hooks are installed; add the tree queries.
    if (const GameObjectTransformFunctions* installed = GetGameObjectTransformFunctions())
        if (installed != &gGameObjectHooks)
            gGameObjectHooks = *installed;
    gGameObjectHooks.getParentGameObject = &TransformParentGameObject;
    gGameObjectHooks.getChildCount = &TransformChildCount;
    gGameObjectHooks.getChildGameObject = &TransformChildGameObject;
    // The table has static storage, so the installed pointer stays valid after this function
    // returns.
    SetGameObjectTransformFunctions(&gGameObjectHooks);
    RegisterInitializeClassCallback(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
}
