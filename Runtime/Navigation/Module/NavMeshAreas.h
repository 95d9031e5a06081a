#pragma once
// The project's 32 navigation areas: a name and a traversal cost each (manager slot 15). Path
// searches multiply distances by these costs.
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

struct NavMeshAreaData
{
    core::string name;
    float cost = 1.0f;

    static const char* GetTypeString() { return "NavMeshAreaData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(cost, "cost");
    }
};

class NavMeshAreas : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshAreas, GlobalGameManager, 126, false, false)

public:
    enum { kAreaCount = 32 };

    NavMeshAreas(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NavMeshAreas() override;

    void Reset() override;

    // An index of 32 or more logs "Index out of bounds": 0 / nothing changed.
    float GetAreaCost(unsigned index) const;
    void SetAreaCost(unsigned index, float cost);
    // Exact, case-sensitive match; "Default" falls back to area 0 with a warning; else -1.
    int GetAreaFromName(const core::string& name) const;
    std::vector<core::string> GetAreaNames() const;
    const NavMeshAreaData& GetArea(unsigned index) const { return m_Areas[index & (kAreaCount - 1)]; }
    // Names and costs as a project sets them up; indices of 32 or more are ignored.
    void SetArea(unsigned index, const core::string& name, float cost)
    {
        if (index < kAreaCount)
            m_Areas[index] = NavMeshAreaData{name, cost};
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void UpgradeDefaultName();

    NavMeshAreaData m_Areas[kAreaCount];
};

NavMeshAreas* GetNavMeshAreasPtr();

void RegisterClass_NavMeshAreas();
