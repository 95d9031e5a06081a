/*
 * Turns a box held in its game object's local space into a world-space centre and half-size on
 * demand. Both answers look up the transform afresh, so a move or resize shows in the next call.
 * Without a game object or transform the local values are used as they stand, with a scale of one.
 */
#include "Runtime/Camera/Occlusion/OcclusionArea.h"

#include <cmath>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
void InitializeOcclusionAreaClass()
{
}

void CleanupOcclusionAreaClass()
{
}

// Null while the component has no game object; both callers must handle that case.
const Transform* TransformOf(const Ostra::Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<const Transform*>(gameObject->GetTransformPtr()) : nullptr;
}
} // namespace

// Reset gives the defaults of a new area; the constructor already holds them, so that an area is
// never read unset.
OcclusionArea::OcclusionArea(MemLabelIdentifier label, ObjectCreationMode mode)
    : Ostra::Component(label, mode), m_Size(1.0f, 1.0f, 1.0f), m_Center(0.0f, 0.0f, 0.0f), m_IsViewVolume(true)
{
}

OcclusionArea::~OcclusionArea()
{
}

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
}

Vector3f OcclusionArea::GetGlobalCenter() const
{
    const Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

Vector3f OcclusionArea::GetGlobalExtents() const
{
    const Transform* transform = TransformOf(*this);
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    // The stored size is a full edge length, hence the half. A mirrored object has a negative
    // scale, and fabs keeps the extents positive: scale -2 with size 3 gives 3. Only scale enters
    // here, not rotation.
    return Vector3f(std::fabs(scale.x * m_Size.x * 0.5f), std::fabs(scale.y * m_Size.y * 0.5f),
                    std::fabs(scale.z * m_Size.z * 0.5f));
}

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    // The base fields come first, and the calls below fix the order of the fields in a stream.
    Super::VirtualRedirectTransfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    // Pads the stream after the bool so that whatever is stored next starts aligned.
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)

void RegisterClass_OcclusionArea()
{
    RegisterInitializeClassCallback(OcclusionArea::GetClassIDStatic(), &OcclusionArea::RegisterClass,
                                    &InitializeOcclusionAreaClass, nullptr, &CleanupOcclusionAreaClass);
}
