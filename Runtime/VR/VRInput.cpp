#include "Runtime/VR/VRInput.h"

#include <cmath>
#include <cstring>

#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

const char* const kVRLeftEyeNode = "HMD1_LeftEye";
const char* const kVRRightEyeNode = "HMD1_RightEye";
const char* const kVRCenterEyeNode = "HMD1_CenterEye";

namespace
{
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
} // namespace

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
            std::memset(&record, 0, sizeof(record));
            if (m_Configuration.trackedNodeEntry(index, &record) == 0)
                break;
            record.name[sizeof(record.name) - 1] = '\0';
            const Vector3f position(record.position[0], record.position[1], record.position[2]);
            const Quaternionf rotation(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]);
            auto found = m_Nodes.find(static_cast<const char*>(record.name));
            if (found == m_Nodes.end())
                found = m_Nodes.emplace(std::string(record.name), TrackedDeviceInfo()).first;
            TrackedDeviceInfo& node = found->second;
            // A pose that is not a number would spread into every camera it moves.
            if (Finite(position) && Finite(rotation))
            {
                node.position = position;
                node.rotation = rotation;
            }
            node.updated = true;
        }
    }
    TrackedDeviceInfo& left = m_Nodes[kVRLeftEyeNode];
    TrackedDeviceInfo& right = m_Nodes[kVRRightEyeNode];
    left.updated = right.updated = true;
    TrackedDeviceInfo& centre = m_Nodes[kVRCenterEyeNode];
    centre.position = (left.position + right.position) * 0.5f;
    Quaternionf r = right.rotation;
    if (Dot(left.rotation, r) < 0.0f)
        r = Quaternionf(-r.x, -r.y, -r.z, -r.w);
    const Quaternionf sum(left.rotation.x + (r.x - left.rotation.x) * 0.5f, left.rotation.y + (r.y - left.rotation.y) * 0.5f,
                          left.rotation.z + (r.z - left.rotation.z) * 0.5f, left.rotation.w + (r.w - left.rotation.w) * 0.5f);
    centre.rotation = NormalizeSafe(sum);
    centre.updated = true;
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();)
    {
        if (!it->second.updated)
            it = m_Nodes.erase(it);
        else
        {
            it->second.updated = false;
            ++it;
        }
    }
}

Vector3f VRInput::GetLocalPosition(const std::string& node, const Transform* transform) const
{
    auto it = m_Nodes.find(node);
    if (it == m_Nodes.end())
        return Vector3f(0.0f, 0.0f, 0.0f);
    const ReferenceTransform reference = GetReferenceTransform(transform);
    return reference.localPosition + RotateVectorByQuat(reference.localRotation, it->second.position);
}

Quaternionf VRInput::GetLocalRotation(const std::string& node, const Transform* transform) const
{
    auto it = m_Nodes.find(node);
    if (it == m_Nodes.end())
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return GetReferenceTransform(transform).localRotation * it->second.rotation;
}

Matrix4x4f VRInput::GetWorldToCameraMatrix(const std::string& node, const Transform* transform) const
{
    Matrix4x4f m;
    m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    auto it = m_Nodes.find(node);
    if (it != m_Nodes.end())
    {
        Matrix4x4f rotation;
        QuaternionToMatrix(Inverse(it->second.rotation), rotation);
        m *= rotation;
        Matrix4x4f translation;
        translation.SetTranslate(-it->second.position);
        m *= translation;
    }
    if (transform != nullptr)
    {
        m *= GetReferenceTransform(transform).inverse;
        if (const Transform* parent = transform->GetParent())
        {
            const Vector3f scale = parent->GetWorldScaleLossy();
            m.Get(0, 3) *= scale.x;
            m.Get(1, 3) *= scale.y;
            m.Get(2, 3) *= scale.z;
            m *= parent->GetWorldToLocalMatrixNoScale();
        }
    }
    return m;
}

float VRInput::GetEyeSeparation() const
{
    auto left = m_Nodes.find(kVRLeftEyeNode);
    auto right = m_Nodes.find(kVRRightEyeNode);
    if (left == m_Nodes.end() || right == m_Nodes.end())
        return 0.0f;
    const Vector3f l = RotateVectorByQuat(Inverse(left->second.rotation), left->second.position);
    const Vector3f r = RotateVectorByQuat(Inverse(right->second.rotation), right->second.position);
    return std::fabs(r.x - l.x);
}

VRInput::ReferenceTransform VRInput::GetReferenceTransform(const Transform* transform) const
{
    if (transform == nullptr)
        return ReferenceTransform();
    auto it = m_References.find(transform->GetInstanceID());
    return it != m_References.end() ? it->second : ReferenceTransform();
}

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

void VRInput::ClearAllReferenceTransforms()
{
    m_References.clear();
    m_Nodes.clear();
    m_Nodes[kVRLeftEyeNode] = TrackedDeviceInfo();
    m_Nodes[kVRRightEyeNode] = TrackedDeviceInfo();
    m_Nodes[kVRCenterEyeNode] = TrackedDeviceInfo();
}

void VRInput::GetTrackedNodeNames(std::vector<std::string>& names) const
{
    for (const auto& entry : m_Nodes)
        names.push_back(entry.first);
}
