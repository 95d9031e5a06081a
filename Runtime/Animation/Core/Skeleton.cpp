/*
 * Composes and inverts transforms in two forms, rotation-translation-scale and 3x3 matrix with
 * translation, and uses them to turn per-node local transforms into global ones and back. The
 * whole-skeleton passes treat node 0 as the root and depend on parents having lower indices than
 * their children; the branch passes instead follow parent links from one node up to a stop node.
 * Rotation-only passes work on the quaternions and leave translation and scale alone. Id lookups
 * connect the nodes of two different skeletons, either on the spot or through index arrays built
 * beforehand. Records come from the caller's allocator and must go back to the same one.
 */
#include "Runtime/Animation/Core/Skeleton.h"

#include <math.h>
#include <string.h>

#include <new>

#include "Runtime/Animation/Core/FastMath.h"

namespace math
{
namespace
{
// 1/x per component, 1 where |x| < 1e-9: a flattened axis passes through instead of blowing up.
Vector3f SafeReciprocal(const Vector3f& s)
{
    return Vector3f(fabsf(s.x) < 1e-9f ? 1.0f : 1.0f / s.x, fabsf(s.y) < 1e-9f ? 1.0f : 1.0f / s.y,
                    fabsf(s.z) < 1e-9f ? 1.0f : 1.0f / s.z);
}

// The array holds columns, so the result is the sum of the columns weighted by v's components;
// reading m as rows would apply the transpose.
Vector3f MulMatrix(const _float3 (&m)[3], const Vector3f& v)
{
    return Vector3f(m[0].x * v.x + m[1].x * v.y + m[2].x * v.z, m[0].y * v.x + m[1].y * v.y + m[2].y * v.z,
                    m[0].z * v.x + m[1].z * v.y + m[2].z * v.z);
}
} // namespace

// The child's translation is scaled, then rotated, then offset by the parent. With no rotation,
// a.t.x = 1, a.s.x = 2 and b.t.x = 3 give 1 + 2 * 3 = 7. Scales multiply per component, so the
// shear of an uneven parent scale over a rotated child is not represented; the affineX form keeps
// it.
trsX mul(const trsX& a, const trsX& b)
{
    trsX result;
    result.t = a.t + RotateVectorByQuat(a.q, Scale(a.s, b.t));
    result.q = a.q * b.q;
    result.s = Scale(a.s, b.s);
    return result;
}

// Undoes mul in reverse order: subtract the translation, rotate back, divide by the scale. With no
// rotation, a.t.x = 1, a.s.x = 2 and b.t.x = 7 give (7 - 1) / 2 = 3. The conjugate is the inverse
// rotation for a unit quaternion only, so a.q must be normalized.
trsX invMul(const trsX& a, const trsX& b)
{
    const Vector3f r = SafeReciprocal(a.s);
    const Quaternionf inverse = Conjugate(a.q);
    trsX result;
    result.t = Scale(RotateVectorByQuat(inverse, b.t - a.t), r);
    result.q = inverse * b.q;
    result.s = Scale(b.s, r);
    return result;
}

Vector3f mul(const trsX& x, const Vector3f& point) { return x.t + RotateVectorByQuat(x.q, Scale(x.s, point)); }

// The same order as the transform version: the offset is removed before rotating back, and the
// scale is divided out last, in x's own axes.
Vector3f invMul(const trsX& x, const Vector3f& point)
{
    return Scale(RotateVectorByQuat(Conjugate(x.q), point - x.t), SafeReciprocal(x.s));
}

// Each column of b is the image of one axis, so sending it through a's matrix gives that column of
// the product. The translation is a point and gets a.t added as well.
affineX mul(const affineX& a, const affineX& b)
{
    affineX result;
    for (int c = 0; c < 3; ++c)
        result.rs[c] = MulMatrix(a.rs, b.rs[c]);
    result.t = MulMatrix(a.rs, b.t) + a.t;
    return result;
}

affineX invMul(const affineX& a, const affineX& b)
{
    // The inverse as the adjugate over the determinant: its rows are the cross products of the
    // columns.
    const Vector3f c0 = a.rs[0], c1 = a.rs[1], c2 = a.rs[2];
    // r0 to r2 are the inverse's rows before the division, and c0 . r0 is the determinant. For a
    // pure scale of 2, 4 and 5, r0 is (20, 0, 0) and the determinant 40, so the first entry of the
    // inverse becomes 20 / 40 = 0.5.
    const Vector3f r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
    const float det = Dot(c0, r0);
    _float3 inverse[3] = {_float3(1.0f, 0.0f, 0.0f), _float3(0.0f, 1.0f, 0.0f), _float3(0.0f, 0.0f, 1.0f)};
    // A singular matrix skips the block and keeps the identity set above, which leaves b's matrix
    // unchanged and its translation as b.t - a.t. The negated test lets a NaN determinant in, so
    // NaN inputs show up in the result instead of passing as the identity.
    if (!(fabsf(det) < 1e-30f))
    {
        const float scale = 1.0f / det;
        // The rows are transposed here: column 0 takes the x of each row, because MulMatrix
        // expects columns.
        inverse[0] = Vector3f(r0.x, r1.x, r2.x) * scale;
        inverse[1] = Vector3f(r0.y, r1.y, r2.y) * scale;
        inverse[2] = Vector3f(r0.z, r1.z, r2.z) * scale;
    }
    affineX result;
    for (int c = 0; c < 3; ++c)
        result.rs[c] = MulMatrix(inverse, b.rs[c]);
    result.t = MulMatrix(inverse, b.t - a.t);
    return result;
}

// Each unit axis is scaled before it is rotated, matching the order in which mul applies a trsX to
// a point, so both forms move points alike.
affineX convert(const trsX& x)
{
    affineX result;
    result.rs[0] = RotateVectorByQuat(x.q, Vector3f(x.s.x, 0.0f, 0.0f));
    result.rs[1] = RotateVectorByQuat(x.q, Vector3f(0.0f, x.s.y, 0.0f));
    result.rs[2] = RotateVectorByQuat(x.q, Vector3f(0.0f, 0.0f, x.s.z));
    result.t = x.t;
    return result;
}
} // namespace math

namespace trelim
{
namespace skeleton
{
namespace
{
template<class T>
void Convert(const T& source, T& destination)
{
    destination = source;
}

// Overload resolution prefers this non-template function for trsX to affineX; copies between equal
// types go to the template above. That lets one SkeletonPoseCopy body serve both.
void Convert(const math::trsX& source, math::affineX& destination) { destination = math::convert(source); }

// Returns -1 for the root, so callers must test the result before using it as an index. The node
// itself is not range-checked.
inline int Parent(const Skeleton& skeleton, int node) { return skeleton.m_Node[node].m_ParentId; }
} // namespace

// Negative counts are treated as 0. The caller fills in parents, ids and axes afterwards.
Skeleton* CreateSkeleton(int nodeCount, int axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = memory::Construct<Skeleton>(allocator, 4);
    const uint32_t nodes = nodeCount > 0 ? (uint32_t)nodeCount : 0;
    const uint32_t axes = axesCount > 0 ? (uint32_t)axesCount : 0;
    skeleton->m_Count = nodes;
    skeleton->m_Node = memory::ConstructArray<Node>(allocator, nodes, Node(), 4);
    skeleton->m_ID = memory::ConstructArray<uint32_t>(allocator, nodes, 0u, 4);
    skeleton->m_AxesCount = axes;
    skeleton->m_AxesArray = memory::ConstructArray<math::Axes>(allocator, axes, math::Axes(), 8);
    return skeleton;
}

// The arrays go first because their offsets are read from the record, which must still be alive
// then. Null is accepted.
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    if (!skeleton->m_Node.IsNull())
        allocator.Deallocate(skeleton->m_Node.Get());
    if (!skeleton->m_ID.IsNull())
        allocator.Deallocate(skeleton->m_ID.Get());
    if (!skeleton->m_AxesArray.IsNull())
        allocator.Deallocate(skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton);
}

// The elements are copied, so the caller keeps ownership of its array and may release it after the
// call.
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& allocator)
{
    SkeletonMask* mask = memory::Construct<SkeletonMask>(allocator, 4);
    mask->m_Count = count;
    SkeletonMaskElement* data = memory::ConstructArray<SkeletonMaskElement>(allocator, count, SkeletonMaskElement(), 4);
    for (uint32_t i = 0; i < count && data != nullptr; ++i)
        data[i] = elements[i];
    mask->m_Data = data;
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    if (!mask->m_Data.IsNull())
        allocator.Deallocate(mask->m_Data.Get());
    allocator.Deallocate(mask);
}

template<>
math::trsX Identity<math::trsX>()
{
    return math::trsX();
}

template<>
math::affineX Identity<math::affineX>()
{
    return math::affineX();
}

// Rounds up to a multiple of 16: 20 becomes 32, while 16 stays 16. Creation and destruction both
// use it and must agree, since it decides where a pose's trailing transforms begin.
static size_t PoseRecordBytes(size_t poseSize) { return (poseSize + 15) & ~(size_t)15; }

// The record and its transforms in one allocation, so that the offset to them reaches whatever
// allocator an animator uses.
template<class T>
SkeletonPoseT<T>* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    const size_t header = PoseRecordBytes(sizeof(SkeletonPoseT<T>));
    // The block is 16-byte aligned and the header a multiple of 16, so the transforms behind it
    // start on a 16-byte boundary too.
    void* memory = allocator.Allocate(header + (size_t)skeleton.m_Count * sizeof(T), 16);
    if (memory == nullptr)
        return nullptr;
    SkeletonPoseT<T>* pose = new (memory) SkeletonPoseT<T>();
    T* transforms = (T*)((uint8_t*)memory + header);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        new (transforms + i) T(Identity<T>());
    // With no nodes the pointer stays null instead of pointing at the end of the block.
    if (skeleton.m_Count != 0)
        pose->m_X = transforms;
    pose->m_Count = skeleton.m_Count;
    return pose;
}

// A pose whose transforms were allocated apart from it (as a reader makes them) releases both.
template<class T>
void DestroySkeletonPose(SkeletonPoseT<T>* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    // Transforms at this address are part of the pose's own block, and freeing them separately
    // would hand the allocator a pointer it never gave out.
    const void* trailing = (const uint8_t*)pose + PoseRecordBytes(sizeof(SkeletonPoseT<T>));
    if (!pose->m_X.IsNull() && (const void*)pose->m_X.Get() != trailing)
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

// Nodes, ids and axes keep their positions, so the parent and axes indices inside the copied nodes
// stay valid without remapping.
void SkeletonCopy(const Skeleton& source, Skeleton& destination)
{
    destination.m_Count = source.m_Count;
    for (uint32_t i = 0; i < source.m_Count; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (uint32_t i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

// A linear scan, so building an index array costs up to source count times destination count
// comparisons; keep the array when the same pair of skeletons is mapped repeatedly.
int SkeletonFindNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return (int)i;
    return -1;
}

// Starts with the node itself; a negative node gives -1 at once.
int SkeletonFindNodeUp(const Skeleton& skeleton, int node, uint32_t id)
{
    for (int i = node; i >= 0; i = Parent(skeleton, i))
        if (skeleton.m_ID[i] == id)
            return i;
    return -1;
}

// `indices` needs room for one entry per source node. Source ids {7, 9} against destination ids
// {9, 5, 7} give {2, 0}.
void SkeletonBuildIndexArray(int32_t* indices, const Skeleton& source, const Skeleton& destination)
{
    for (uint32_t i = 0; i < source.m_Count; ++i)
        indices[i] = SkeletonFindNode(destination, source.m_ID[i]);
}

// `reverse` needs one entry per destination node. Continuing with indices {2, 0} and three
// destination nodes, the result is {1, -1, 0}.
void SkeletonBuildReverseIndexArray(int32_t* reverse, const int32_t* indices, const Skeleton& source, const Skeleton& destination)
{
    for (uint32_t i = 0; i < destination.m_Count; ++i)
        reverse[i] = -1;
    // A loaded map is not trusted here: entries outside the destination map nothing.
    for (uint32_t i = 0; i < source.m_Count; ++i)
        if (indices[i] >= 0 && (uint32_t)indices[i] < destination.m_Count)
            reverse[indices[i]] = (int32_t)i;
}

// Both end nodes are flagged, so a stop equal to the node flags just that one. A stop that is no
// ancestor lets the climb run to the root. The node must be a valid index.
void SkeletonPoseSetDirty(const Skeleton& skeleton, uint32_t* flags, int node, int stop, uint32_t mask)
{
    // Collected bottom-up, flagged top-down: ancestors before descendants.
    int chain[64];
    int depth = 0;
    for (int i = node;;)
    {
        // Here i is the first ancestor that did not fit. For a chain of 70 nodes up to the stop,
        // the call flags the upper 6, and the loop below then flags the 64 already collected.
        if (depth == 64)
        {
            // A deeper chain than any rig: the rest is flagged from here down.
            SkeletonPoseSetDirty(skeleton, flags, i, stop, mask);
            break;
        }
        chain[depth++] = i;
        const int parent = Parent(skeleton, i);
        if (i == stop || parent == -1)
            break;
        i = parent;
    }
    while (depth > 0)
        flags[chain[--depth]] |= mask;
}

template<class S, class D>
void SkeletonPoseCopy(const SkeletonPoseT<S>& source, SkeletonPoseT<D>& destination)
{
    const uint32_t count = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    for (uint32_t i = 0; i < count; ++i)
        Convert(source.m_X[i], destination.m_X[i]);
}

// An array from SkeletonBuildIndexArray fits only when it contains no -1, since the indices are
// used unchecked. Where nodes may be missing, the overload that looks up ids skips them.
template<class S, class D>
void SkeletonPoseCopy(const SkeletonPoseT<S>& source, SkeletonPoseT<D>& destination, uint32_t count, const int32_t* indices)
{
    for (uint32_t i = 0; i < count; ++i)
        Convert(source.m_X[i], destination.m_X[indices[i]]);
}

// Searches the destination for each source node on every call; destination nodes without a
// counterpart keep their old transforms.
template<class S, class D>
void SkeletonPoseCopy(const Skeleton& sourceSkeleton, const SkeletonPoseT<S>& source, const Skeleton& destinationSkeleton,
                      SkeletonPoseT<D>& destination)
{
    for (uint32_t i = 0; i < sourceSkeleton.m_Count; ++i)
    {
        const int j = SkeletonFindNode(destinationSkeleton, sourceSkeleton.m_ID[i]);
        if (j != -1)
            Convert(source.m_X[i], destination.m_X[j]);
    }
}

template<class T>
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPoseT<T>& local, SkeletonPoseT<T>& global)
{
    global.m_X[0] = local.m_X[0];
    // Ascending order means the parent is already global when its child is reached, while the
    // child's own entry is still local. This is what allows the pass to run in place.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        global.m_X[i] = math::mul(global.m_X[Parent(skeleton, (int)i)], local.m_X[i]);
}

namespace
{
// The nodes from `node` up to `stop` (or the root), bottom-up; the walks run over them top-down.
// Parents have lower indices than their children, so a chain is no longer than the node count.
template<class F>
void ForBranchTopDown(const Skeleton& skeleton, int node, int stop, F&& visit)
{
    int chain[64];
    int depth = 0;
    int i = node;
    for (;;)
    {
        chain[depth++] = i;
        const int parent = Parent(skeleton, i);
        if (parent == -1 || i == stop)
            break;
        // Tested after the root and stop tests, so the parent is a node still to be visited, and a
        // chain of exactly 64 does not recurse.
        if (depth == 64)
        {
            // Deeper than any rig: the upper part first, then this part.
            ForBranchTopDown(skeleton, parent, stop, visit);
            break;
        }
        i = parent;
    }
    while (depth > 0)
        visit(chain[--depth]);
}
} // namespace

// In a chain 0-1-2-3 with node 3 and stop 2, node 2 is computed from the existing global of node
// 1, then node 3 from node 2. A stale global above the stop node therefore carries into the whole
// branch.
template<class T>
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPoseT<T>& local, SkeletonPoseT<T>& global, int node, int stop)
{
    ForBranchTopDown(skeleton, node, stop, [&](int i) {
        const int parent = Parent(skeleton, i);
        global.m_X[i] = parent == -1 ? local.m_X[i] : math::mul(global.m_X[parent], local.m_X[i]);
    });
}

template<class T>
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPoseT<T>& global, SkeletonPoseT<T>& local)
{
    // In place this would fail: node 1 would already be local when its child reads it as a global
    // parent.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        local.m_X[i] = math::invMul(global.m_X[Parent(skeleton, (int)i)], global.m_X[i]);
    local.m_X[0] = global.m_X[0];
}

// Going bottom-up, each node reads its parent's global before the parent's own entry is written,
// so the two poses may be the same one here.
template<class T>
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPoseT<T>& global, SkeletonPoseT<T>& local, int node, int stop)
{
    for (int i = node;;)
    {
        const int parent = Parent(skeleton, i);
        local.m_X[i] = parent == -1 ? global.m_X[i] : math::invMul(global.m_X[parent], global.m_X[i]);
        if (i == stop || parent == -1)
            break;
        i = parent;
    }
}

// Each product is renormalized, so rounding errors do not build up in quaternion length along a
// deep chain. The root's rotation is copied as it is and should already be unit length.
void SkeletonPoseComputeGlobalQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    global.m_X[0].q = local.m_X[0].q;
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        global.m_X[i].q = math::normalize(global.m_X[Parent(skeleton, (int)i)].q * local.m_X[i].q);
}

void SkeletonPoseComputeGlobalQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int node, int stop)
{
    ForBranchTopDown(skeleton, node, stop, [&](int i) {
        const int parent = Parent(skeleton, i);
        global.m_X[i].q = parent == -1 ? local.m_X[i].q : math::normalize(global.m_X[parent].q * local.m_X[i].q);
    });
}

void SkeletonPoseComputeLocalQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    // Runs from the last node down to 1, for three nodes 2 then 1. Children are converted before
    // their parents, so parents still hold global rotations even when both poses are the same; the
    // root comes last.
    for (uint32_t i = skeleton.m_Count; i-- > 1;)
        local.m_X[i].q = math::normalize(Conjugate(global.m_X[Parent(skeleton, (int)i)].q) * global.m_X[i].q);
    local.m_X[0].q = global.m_X[0].q;
}

void SkeletonPoseComputeLocalQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int node, int stop)
{
    for (int i = node;;)
    {
        const int parent = Parent(skeleton, i);
        if (parent == -1)
        {
            // The root has no parent to divide out, so its global rotation is its local one. The
            // climb ends here if the stop node was never met.
            local.m_X[i].q = global.m_X[i].q;
            break;
        }
        local.m_X[i].q = math::normalize(Conjugate(global.m_X[parent].q) * global.m_X[i].q);
        if (i == stop)
            break;
        i = parent;
    }
}

// The template bodies live in this source file, so other sources can link only to the forms
// instantiated here. The copies take trsX as their source in every case; another transform type or
// copy direction needs its own entry.
#define OSTRA_SKELETON_POSE_FORMS(T)                                                                                          \
    template SkeletonPoseT<T>* CreateSkeletonPose<T>(const Skeleton&, memory::Allocator&);                                 \
    template void DestroySkeletonPose<T>(SkeletonPoseT<T>*, memory::Allocator&);                                           \
    template void SkeletonPoseCopy<math::trsX, T>(const SkeletonPoseT<math::trsX>&, SkeletonPoseT<T>&);                    \
    template void SkeletonPoseCopy<math::trsX, T>(const SkeletonPoseT<math::trsX>&, SkeletonPoseT<T>&, uint32_t, const int32_t*); \
    template void SkeletonPoseCopy<math::trsX, T>(const Skeleton&, const SkeletonPoseT<math::trsX>&, const Skeleton&,      \
                                                  SkeletonPoseT<T>&);                                                       \
    template void SkeletonPoseComputeGlobal<T>(const Skeleton&, const SkeletonPoseT<T>&, SkeletonPoseT<T>&);              \
    template void SkeletonPoseComputeGlobal<T>(const Skeleton&, const SkeletonPoseT<T>&, SkeletonPoseT<T>&, int, int);    \
    template void SkeletonPoseComputeLocal<T>(const Skeleton&, const SkeletonPoseT<T>&, SkeletonPoseT<T>&);               \
    template void SkeletonPoseComputeLocal<T>(const Skeleton&, const SkeletonPoseT<T>&, SkeletonPoseT<T>&, int, int);

OSTRA_SKELETON_POSE_FORMS(math::trsX)
OSTRA_SKELETON_POSE_FORMS(math::affineX)
#undef OSTRA_SKELETON_POSE_FORMS
} // namespace skeleton
} // namespace trelim
