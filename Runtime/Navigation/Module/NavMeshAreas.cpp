/*
 * Keeps the project-wide table of navigation areas, a name and a travel cost for each index, and
 * saves and loads it. Scalar access goes by index with a bounds check, and names are resolved by a
 * linear search. A changed cost is stored first and then passed to the navigation manager for its
 * agents, so table and agents agree. Loading goes through a temporary copy and ends by renaming an
 * old default.
 */
#include "Runtime/Navigation/Module/NavMeshAreas.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"

IMPLEMENT_MANAGER_SERIALIZE(NavMeshAreas)

namespace
{
const TransferMetaFlags kAreasFieldFlags = (TransferMetaFlags)0x800;

template<class TransferFunction>
bool DidReadLastField(TransferFunction&)
{
    return true;
}
// Overload resolution prefers this plain function to the template above for a SafeBinaryRead. The
// answer concerns the latest field only, so it must be asked before another one is transferred.
bool DidReadLastField(SafeBinaryRead& transfer)
{
    return transfer.DidReadLastProperty();
}

void LogIndexOutOfBounds()
{
    DebugStringToFile("Index out of bounds", 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

NavMeshAreas::NavMeshAreas(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

NavMeshAreas::~NavMeshAreas() {}

void NavMeshAreas::Reset()
{
    Super::Reset();
    for (NavMeshAreaData& area : m_Areas)
        area.cost = 1.0f;
    m_Areas[0].name = "Walkable";
    m_Areas[1].name = "Not Walkable";
    m_Areas[2].name = "Jump";
    // Has to follow the loop, which would otherwise put the cost back to 1.
    m_Areas[2].cost = 2.0f;
}

float NavMeshAreas::GetAreaCost(unsigned index) const
{
    if (index >= kAreaCount)
    {
        LogIndexOutOfBounds();
        return 0.0f;
    }
    return m_Areas[index].cost;
}

void NavMeshAreas::SetAreaCost(unsigned index, float cost)
{
    if (index >= kAreaCount)
    {
        LogIndexOutOfBounds();
        return;
    }
    m_Areas[index].cost = cost;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UpdateAllNavMeshAgentCosts((int)index, cost);
}

// Returns the first match, or -1 if there is none. An area really named "Default" is found by the
// loop, so the warning and index 0 apply only when no area has that name.
int NavMeshAreas::GetAreaFromName(const core::string& name) const
{
    // Unnamed areas have no name to match: "" finds nothing.
    for (int i = 0; i < kAreaCount && !name.empty(); ++i)
        if (m_Areas[i].name == name)
            return i;
    if (name == "Default")
    {
        DebugStringToFile("The area name 'Default' is obsolete, please use 'Walkable' instead.", 0, __FILE__, __LINE__,
                          kLogModeWarning);
        return 0;
    }
    return -1;
}

std::vector<core::string> NavMeshAreas::GetAreaNames() const
{
    std::vector<core::string> names;
    // Skipping unnamed areas closes the gaps, so a position in the result is not an area index: if
    // only areas 0 and 5 are named, area 5 comes out at position 1.
    for (const NavMeshAreaData& area : m_Areas)
        if (!area.name.empty())
            names.push_back(area.name);
    return names;
}

void NavMeshAreas::UpgradeDefaultName()
{
    if (m_Areas[0].name == "Default")
        m_Areas[0].name = "Walkable";
}

template<class TransferFunction>
void NavMeshAreas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Starting from the current values means a read that finds no areas leaves the table as it
    // was.
    std::vector<NavMeshAreaData> areas(m_Areas, m_Areas + kAreaCount);
    transfer.Transfer(areas, "areas", kAreasFieldFlags);
    if (transfer.IsReading() && DidReadLastField(transfer))
    {
        // Only the first 32 stored entries count; missing ones keep their values.
        const size_t count = areas.size() < (size_t)kAreaCount ? areas.size() : (size_t)kAreaCount;
        for (size_t i = 0; i < count; ++i)
            m_Areas[i] = areas[i];
    }
    UpgradeDefaultName();
}

NavMeshAreas* GetNavMeshAreasPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kNavMeshAreas);
    // The type is checked before the static_cast, which checks nothing itself; a missing or
    // different manager gives null, so callers must test the result.
    return manager != nullptr && manager->IsDerivedFrom(NavMeshAreas::GetClassIDStatic()) ? static_cast<NavMeshAreas*>(manager)
                                                                                          : nullptr;
}

void RegisterClass_NavMeshAreas()
{
    RegisterInitializeClassCallback(NavMeshAreas::GetClassIDStatic(), &NavMeshAreas::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
