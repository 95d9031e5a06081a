/*
 * Keeps at most one off-mesh connection for a pair of transforms, with handle 0 meaning none. Cost
 * and activation changes go straight to a live connection, while an area change goes through
 * UpdatePositions, which drops the connection and adds a new one. AddConnection records the end
 * positions, and UpdateMovedPositions compares later ones with them. Registration with the manager
 * is a separate state in m_RegistryIndex, where -1 means not registered.
 */
#include "Runtime/Navigation/Module/OffMeshLink.h"

#include <limits>

#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)

OffMeshLink::OffMeshLink(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_AreaIndex(0), m_CostOverride(-1.0f), m_BiDirectional(true), m_Activated(true),
      m_AutoUpdatePositions(false), m_Connection(0), m_Tolerance(0.5f), m_RegistryIndex(-1), m_NeedsUpdate(false)
{
    // No finite position lies within tolerance of infinity, so a link that has recorded nothing
    // yet counts as moved.
    const float inf = std::numeric_limits<float>::infinity();
    m_RecordedStart = Vector3f(inf, inf, inf);
    m_RecordedEnd = Vector3f(inf, inf, inf);
}

OffMeshLink::~OffMeshLink()
{
    // A link destroyed while registered leaves neither its connection nor its registry entry behind.
    DropConnection();
    if (m_RegistryIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterOffMeshLink(m_RegistryIndex);
}

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // True for version 2 alone, which used the other field name; versions 1 and 3 both read
    // m_AreaIndex.
    if (transfer.IsVersionSmallerOrEqual(2) && !transfer.IsVersionSmallerOrEqual(1))
        transfer.Transfer(m_AreaIndex, "m_NavMeshLayer");
    else
        transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
    transfer.Align();
}

// Does nothing if already registered. The connection is not built here: the flag leaves that to
// the next UpdateMovedPositions.
void OffMeshLink::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr || m_RegistryIndex != -1)
        return;
    manager->RegisterOffMeshLink(*this, m_RegistryIndex);
    m_NeedsUpdate = true;
}

void OffMeshLink::RemoveFromManager()
{
    DropConnection();
    if (m_RegistryIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterOffMeshLink(m_RegistryIndex);
}

void OffMeshLink::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdatePositions();
}

void OffMeshLink::SetArea(uint32_t area)
{
    if (area == m_AreaIndex)
        return;
    m_AreaIndex = area;
    UpdatePositions();
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (cost == m_CostOverride)
        return;
    m_CostOverride = cost;
    // Without a connection the stored value is enough, since AddConnection applies it to the next
    // one.
    if (m_Connection != 0)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->SetOffMeshConnectionCostOverride(m_Connection, cost);
}

void OffMeshLink::SetActivated(bool activated)
{
    if (activated == m_Activated)
        return;
    m_Activated = activated;
    if (m_Connection != 0)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->SetOffMeshConnectionActive(m_Connection, activated);
}

void OffMeshLink::SetStartTransform(Transform* start)
{
    if (PPtr<Transform>(start) == m_Start)
        return;
    m_Start = start;
    m_NeedsUpdate = m_AutoUpdatePositions;
}

void OffMeshLink::SetEndTransform(Transform* end)
{
    if (PPtr<Transform>(end) == m_End)
        return;
    m_End = end;
    m_NeedsUpdate = m_AutoUpdatePositions;
}

bool OffMeshLink::GetOccupied() const
{
    const NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr && manager->IsOffMeshConnectionOccupied(m_Connection);
}

void OffMeshLink::DropConnection()
{
    if (m_Connection == 0)
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RemoveOffMeshConnection(m_Connection);
    // Cleared even without a manager, so later setters do not use a stale handle.
    m_Connection = 0;
}

void OffMeshLink::AddConnection()
{
    Transform* start = m_Start;
    Transform* end = m_End;
    NavMeshManager* manager = GetNavMeshManager();
    // Area 1 never gets a connection, just like a link lacking an end.
    if (start == nullptr || end == nullptr || m_AreaIndex == 1 || manager == nullptr)
        return;
    const Vector3f from = start->GetPosition();
    const Vector3f to = end->GetPosition();
    m_Connection = manager->AddOffMeshConnection(from, to, GetInstanceID(), m_BiDirectional, (uint8_t)m_AreaIndex);
    if (m_Connection == 0)
    {
        // A refused connection still records its ends, so auto-update retries only after an end
        // moves and not on every check.
        m_RecordedStart = from;
        m_RecordedEnd = to;
        return;
    }
    // The add call takes neither cost nor activation, so both are applied to each new connection.
    manager->SetOffMeshConnectionCostOverride(m_Connection, m_CostOverride);
    manager->SetOffMeshConnectionActive(m_Connection, m_Activated);
    // Replaces the recorded ends and tolerance with the manager's values, the baseline for
    // HasEndpointsMoved.
    manager->GetOffMeshConnection(m_Connection, &m_RecordedStart, &m_RecordedEnd, &m_Tolerance);
}

void OffMeshLink::UpdatePositions()
{
    GameObject* go = GetGameObjectPtr();
    // Returning here leaves m_NeedsUpdate set, so a pending rebuild waits until the link is active
    // and enabled.
    if (go == nullptr || !go->IsActive() || !GetEnabled())
        return;
    DropConnection();
    AddConnection();
    m_NeedsUpdate = false;
}

bool OffMeshLink::HasEndpointsMoved() const
{
    Transform* start = m_Start;
    Transform* end = m_End;
    if (start == nullptr || end == nullptr)
        return false;
    // Squared to avoid a root: tolerance 0.5 gives 0.25, so a move of 0.4 (0.16) is ignored and
    // one of 0.6 (0.36) counts.
    const float limit = m_Tolerance * m_Tolerance;
    return SqrMagnitude(start->GetPosition() - m_RecordedStart) > limit ||
           SqrMagnitude(end->GetPosition() - m_RecordedEnd) > limit;
}

void OffMeshLink::UpdateMovedPositions()
{
    if (m_NeedsUpdate || (m_AutoUpdatePositions && HasEndpointsMoved()))
        UpdatePositions();
}

void OffMeshLink::OnNavMeshCleanup()
{
    DropConnection();
}

void RegisterClass_OffMeshLink()
{
    RegisterInitializeClassCallback(OffMeshLink::GetClassIDStatic(), &OffMeshLink::RegisterClass, nullptr, nullptr, nullptr);
}
