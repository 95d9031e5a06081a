#pragma once
// A component joining two transforms' positions with one off-mesh connection of the navigation
// mesh. It keeps the connection in step: rebuilt on request, when its area changes and, with
// auto-update on, when an end has moved farther than the connection's radius.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

class OffMeshLink : public Behaviour
{
    DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour, 191, false, false)

public:
    OffMeshLink(MemLabelIdentifier label, ObjectCreationMode mode);
    ~OffMeshLink() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    uint32_t GetArea() const { return m_AreaIndex; }
    void SetArea(uint32_t area);
    float GetCostOverride() const { return m_CostOverride; }
    void SetCostOverride(float cost);
    bool GetActivated() const { return m_Activated; }
    void SetActivated(bool activated);
    bool GetBiDirectional() const { return m_BiDirectional; }
    void SetBiDirectional(bool biDirectional) { m_BiDirectional = biDirectional; }
    bool GetAutoUpdatePositions() const { return m_AutoUpdatePositions; }
    void SetAutoUpdatePositions(bool autoUpdate) { m_AutoUpdatePositions = autoUpdate; }
    Transform* GetStartTransform() const { return m_Start; }
    Transform* GetEndTransform() const { return m_End; }
    void SetStartTransform(Transform* start);
    void SetEndTransform(Transform* end);
    bool GetOccupied() const;

    // The manager's calls: rebuild now, rebuild when needed, drop the connection (staying registered).
    void UpdatePositions();
    void UpdateMovedPositions();
    void OnNavMeshCleanup();

    uint64_t GetConnection() const { return m_Connection; }
    int& RegistryIndex() { return m_RegistryIndex; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void DropConnection();
    void AddConnection();
    bool HasEndpointsMoved() const;

    uint32_t m_AreaIndex;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    float m_CostOverride;
    bool m_BiDirectional;
    bool m_Activated;
    bool m_AutoUpdatePositions;

    uint64_t m_Connection;
    Vector3f m_RecordedStart;
    Vector3f m_RecordedEnd;
    float m_Tolerance;
    int m_RegistryIndex;
    bool m_NeedsUpdate;
};

void RegisterClass_OffMeshLink();
