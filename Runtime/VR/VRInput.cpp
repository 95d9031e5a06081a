/*
 * Keeps the latest pose of each tracked node and combines it with the resting local pose of a
 * camera's transform. Update polls the device, derives the centre eye from the two eyes and drops
 * nodes that are no longer reported. The getters look a node up by name and apply its pose on top
 * of the transform's reference pose, which InsertReferenceTransformIfNecessary has to record
 * beforehand. Resetting writes the recorded poses back to the transforms and empties both tables.
 */
#include "Runtime/VR/VRInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

// Update keeps these three nodes even when the device reports none of them. A device moves an eye
// by reporting exactly its name; a pose it reports for the centre is overwritten by the computed
// one.
const char* const kVRLeftEyeNode = "HMD1_LeftEye";
const char* const kVRRightEyeNode = "HMD1_RightEye";
const char* const kVRCenterEyeNode = "HMD1_CenterEye";

namespace
{
// References are held by instance ID because a transform can be destroyed in the meantime; the
// answer is then null, as it is for an object of another type.
Transform* Resolve(int instanceID)
{
    return dynamic_cast<Transform*>(Object::IDToPointer(instanceID));
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The name's hash, and its length in size.
uint32_t NameHash(const char* name, size_t& size)
{
    // This is 32-bit FNV-1a, where the unsigned product is meant to wrap. Bytes are read as
    // unsigned, so names beyond ASCII hash alike whether or not char is signed.
    uint32_t hash = 2166136261u;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(name);
    for (; *c != 0; ++c)
        hash = (hash ^ *c) * 16777619u;
    size = (size_t)(c - reinterpret_cast<const unsigned char*>(name));
    return hash;
}
} // namespace

// The hash rejects most other names cheaply; length and bytes still decide, because different
// names can share a hash.
bool VRInput::Node::Is(const char* other, uint32_t otherHash, size_t size) const
{
    return hash == otherHash && name.size() == size && std::memcmp(name.data(), other, size) == 0;
}

// The pointer leads into m_Nodes, so it holds only until nodes are added or removed.
const VRInput::TrackedDeviceInfo* VRInput::Find(const char* name) const
{
    size_t size = 0;
    const uint32_t hash = NameHash(name, size);
    for (const Node& node : m_Nodes)
        if (node.Is(name, hash, size))
            return &node.info;
    return nullptr;
}

// Tries the hinted slot first, which saves the search when a device reports its nodes in the same
// order as before. It answers an index rather than a pointer, because push_back may move the
// nodes.
size_t VRInput::FindOrAdd(const char* name, size_t hint)
{
    size_t size = 0;
    const uint32_t hash = NameHash(name, size);
    if (hint < m_Nodes.size() && m_Nodes[hint].Is(name, hash, size))
        return hint;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Nodes[i].Is(name, hash, size))
            return i;
    m_Nodes.push_back(Node{std::string(name, size), hash, TrackedDeviceInfo()});
    return m_Nodes.size() - 1;
}

VRInput::VRInput(const OstraVRDeviceSpecificConfiguration& configuration) : m_Configuration(configuration)
{
    ResetAllReferenceTransforms();
}

void VRInput::Update()
{
    if (m_Configuration.trackedNodeEntry != nullptr)
    {
        // A device reporting without end is cut off: no device tracks this many nodes.
        for (int index = 0; index < 1024; ++index)
        {
            OstraVRTrackedNode record;
            // Fields the device leaves unwritten read as zero instead of leftovers from the stack.
            std::memset(&record, 0, sizeof(record));
            if (m_Configuration.trackedNodeEntry(index, &record) == 0)
                break;
            // NameHash reads up to the terminator, so a name that fills the whole field must still
            // end.
            record.name[sizeof(record.name) - 1] = '\0';
            const Vector3f position(record.position[0], record.position[1], record.position[2]);
            const Quaternionf rotation(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]);
            TrackedDeviceInfo& node = m_Nodes[FindOrAdd(record.name, (size_t)index)].info;
            // A pose that is not a number would spread into every camera it moves.
            if (Finite(position) && Finite(rotation))
            {
                node.position = position;
                node.rotation = rotation;
            }
            // Marked even when the pose was refused: the node then keeps its last good pose
            // instead of being dropped below.
            node.updated = true;
        }
    }
    // All three found (or added) before any is held.
    const size_t leftIndex = FindOrAdd(kVRLeftEyeNode, 0);
    const size_t rightIndex = FindOrAdd(kVRRightEyeNode, 1);
    const size_t centreIndex = FindOrAdd(kVRCenterEyeNode, 2);
    TrackedDeviceInfo& left = m_Nodes[leftIndex].info;
    TrackedDeviceInfo& right = m_Nodes[rightIndex].info;
    left.updated = right.updated = true;
    TrackedDeviceInfo& centre = m_Nodes[centreIndex].info;
    centre.position = (left.position + right.position) * 0.5f;
    // A quaternion and its negation are the same rotation, so the right one is flipped to the left
    // one's side before averaging. With (0, 0, 0, 1) and (0, 0, 0, -1) the plain average would be
    // zero; after the flip it is (0, 0, 0, 1).
    Quaternionf r = right.rotation;
    if (Dot(left.rotation, r) < 0.0f)
        r = Quaternionf(-r.x, -r.y, -r.z, -r.w);
    const Quaternionf sum(left.rotation.x + (r.x - left.rotation.x) * 0.5f, left.rotation.y + (r.y - left.rotation.y) * 0.5f,
                          left.rotation.z + (r.z - left.rotation.z) * 0.5f, left.rotation.w + (r.w - left.rotation.w) * 0.5f);
    centre.rotation = NormalizeSafe(sum);
    centre.updated = true;
    // Moves the reported nodes forward in their order and clears their marks for the next Update.
    // If the node at index 3 of five was not reported, the one at 4 moves to 3 and the list is cut
    // to four.
    size_t kept = 0;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Nodes[i].info.updated)
        {
            if (kept != i)
                m_Nodes[kept] = std::move(m_Nodes[i]);
            m_Nodes[kept++].info.updated = false;
        }
    m_Nodes.resize(kept, Node{std::string(), 0u, TrackedDeviceInfo()});
}

// A reference at (0, 1, 0) without rotation and a node at (0.5, 2, 0) give (0.5, 3, 0). An unknown
// node gives zero, without the reference position.
Vector3f VRInput::GetLocalPosition(const std::string& node, const Transform* transform) const
{
    const TrackedDeviceInfo* info = Find(node.c_str());
    if (info == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const ReferenceTransform reference = GetReferenceTransform(transform);
    return reference.localPosition + RotateVectorByQuat(reference.localRotation, info->position);
}

// The order matters: the node's rotation acts first, inside the space that the reference rotation
// then turns.
Quaternionf VRInput::GetLocalRotation(const std::string& node, const Transform* transform) const
{
    const TrackedDeviceInfo* info = Find(node.c_str());
    if (info == nullptr)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return GetReferenceTransform(transform).localRotation * info->rotation;
}

// Built from the camera outwards: node, reference pose, then parent. An unknown node leaves just
// the z flip in the first step, and a null transform ends the chain in tracking space.
Matrix4x4f VRInput::GetWorldToCameraMatrix(const std::string& node, const Transform* transform) const
{
    Matrix4x4f m;
    m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    if (const TrackedDeviceInfo* info = Find(node.c_str()))
    {
        // The flip of z, the node's inverse rotation, then its position taken off, written out
        // rather than multiplied as three matrices.
        Matrix4x4f rotation;
        QuaternionToMatrix(Inverse(info->rotation), rotation);
        const Vector3f& p = info->position;
        for (int row = 0; row < 3; ++row)
        {
            const float sign = row == 2 ? -1.0f : 1.0f;
            const float r0 = rotation.Get(row, 0), r1 = rotation.Get(row, 1), r2 = rotation.Get(row, 2);
            m.Get(row, 0) = sign * r0;
            m.Get(row, 1) = sign * r1;
            m.Get(row, 2) = sign * r2;
            // With no rotation and the node at z = 2, row 2 becomes -z + 2: a point at z = 5 lands
            // at -3, in front of a camera that looks along negative z.
            m.Get(row, 3) = -sign * (r0 * p.x + r1 * p.y + r2 * p.z);
        }
    }
    if (transform != nullptr)
    {
        m *= GetReferenceTransform(transform).inverse;
        if (const Transform* parent = transform->GetParent())
        {
            // The parent's matrix below carries no scale, so it goes into the translation alone:
            // under a uniform scale of 2 head movement doubles, while the rotation part stays free
            // of scale.
            const Vector3f scale = parent->GetWorldScaleLossy();
            m.Get(0, 3) *= scale.x;
            m.Get(1, 3) *= scale.y;
            m.Get(2, 3) *= scale.z;
            m *= parent->GetWorldToLocalMatrixNoScale();
        }
    }
    return m;
}

// Measured along the eyes' own x axis, so turning the head does not change it: unrotated eyes at x
// = -0.03 and 0.03 give 0.06.
float VRInput::GetEyeSeparation() const
{
    const TrackedDeviceInfo* left = Find(kVRLeftEyeNode);
    const TrackedDeviceInfo* right = Find(kVRRightEyeNode);
    if (left == nullptr || right == nullptr)
        return 0.0f;
    const Vector3f l = RotateVectorByQuat(Inverse(left->rotation), left->position);
    const Vector3f r = RotateVectorByQuat(Inverse(right->rotation), right->position);
    return std::fabs(r.x - l.x);
}

// Returns a copy, so later changes to the table do not affect it. A transform that was not
// recorded gets a default reference.
VRInput::ReferenceTransform VRInput::GetReferenceTransform(const Transform* transform) const
{
    if (transform == nullptr)
        return ReferenceTransform();
    auto it = m_References.find(transform->GetInstanceID());
    return it != m_References.end() ? it->second : ReferenceTransform();
}

// The first recording wins. Taking the pose again after a tracked pose was written into the
// transform would count the tracking twice.
void VRInput::InsertReferenceTransformIfNecessary(Transform* transform)
{
    if (transform == nullptr || m_References.count(transform->GetInstanceID()) != 0)
        return;
    ReferenceTransform reference;
    reference.localPosition = transform->GetLocalPosition();
    reference.localRotation = transform->GetLocalRotation();
    reference.inverse.SetTRInverse(reference.localPosition, reference.localRotation);
    m_References[transform->GetInstanceID()] = reference;
}

// Transforms destroyed since they were recorded are skipped, and the rest get back the local pose
// they had at that time.
void VRInput::ResetAllReferenceTransforms()
{
    for (const auto& entry : m_References)
        if (Transform* transform = Resolve(entry.first))
        {
            transform->SetLocalPosition(entry.second.localPosition);
            transform->SetLocalRotation(entry.second.localRotation);
        }
    ClearAllReferenceTransforms();
}

// The node poses go too, until the next Update. The eyes are added again in the order of the hints
// that Update passes.
void VRInput::ClearAllReferenceTransforms()
{
    m_References.clear();
    m_Nodes.clear();
    FindOrAdd(kVRLeftEyeNode, 0);
    FindOrAdd(kVRRightEyeNode, 1);
    FindOrAdd(kVRCenterEyeNode, 2);
}

// In the order of their names.
void VRInput::GetTrackedNodeNames(std::vector<std::string>& names) const
{
    // Names already in the vector stay where they are; sorting covers just the part appended here.
    const size_t first = names.size();
    for (const Node& node : m_Nodes)
        names.push_back(node.name);
    std::sort(names.begin() + (std::ptrdiff_t)first, names.end());
}
