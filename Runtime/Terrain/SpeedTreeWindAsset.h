#pragma once
// A tree kind's stored wind, and the manager that runs the winds trees use: one shared (global) wind
// per loaded asset driven by the directional wind zones, and a private (local) copy for a tree that
// stands in a spherical zone, dropped once it has settled back to the shared wind. The manager
// advances only the winds asked for since the last frame, gives each renderer its own clocks and
// fills shader property sheets with the wind table.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Terrain/SpeedTreeWind.h"

class MemoryPool;

class SpeedTreeWindAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(SpeedTreeWindAsset, NamedObject, 228, false, false)

public:
    SpeedTreeWindAsset(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SpeedTreeWindAsset() override;

    // Loading registers the wind as a global wind; clean-up takes it out again.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    SpeedTreeWind& GetWind() { return m_Wind; }
    const SpeedTreeWind& GetWind() const { return m_Wind; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SpeedTreeWind m_Wind;
};

// A tree's private wind, from the manager's pool.
struct SpeedTreeLocalWind
{
    AABB bounds;
    SpeedTreeWind wind;
    bool needsUpdate = false;
};

struct SpeedTreeGlobalWind
{
    SpeedTreeWind* wind;
    bool needsUpdate;
};

class SpeedTreeWindManager
{
public:
    enum { kFullLayoutFloats = 61, kGlobalOnlyLayoutFloats = 13 };

    // Null before start-up and after shut-down.
    static SpeedTreeWindManager* GetInstance();
    static void StaticInitialize(void*);
    static void StaticDestroy(void*);

    SpeedTreeWindManager();
    ~SpeedTreeWindManager();

    void RegisterGlobalWind(SpeedTreeWind& wind);
    void UnregisterGlobalWind(SpeedTreeWind& wind);
    const dynamic_array<SpeedTreeGlobalWind>& GetGlobalWinds() const { return m_GlobalWinds; }
    const std::vector<SpeedTreeLocalWind*>& GetLocalWinds() const { return m_LocalWinds; }

    // The sum of the directional zones' winds, computed once per frame (anew in each Update, and
    // when the time moved).
    Vector3f GetCachedGlobalWindVector();

    // The wind a tree at bounds animates with (null: none), flagging it for the next Update; makes
    // or drops the tree's local wind as spherical zones reach it or it has settled.
    SpeedTreeWind* GetWind(const AABB& bounds, SpeedTreeLocalWind*& localWind, const SpeedTreeWindAsset& asset);
    // GetWind, and the renderer's clocks move once per frame it is drawn (reset without wind).
    SpeedTreeWind* TickWind(SpeedTreeWindTimes& times, SpeedTreeLocalWind*& localWind, const AABB& bounds,
                            const SpeedTreeWindAsset& asset);
    void DeleteLocalWind(SpeedTreeLocalWind* localWind);

    void Update(float time);
    float GetCurrentTime() const { return m_CurrentTime; }

    // The full layout: "_WindEnabled" then the fifteen table vectors; global-only: "_WindEnabled",
    // "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences". All values 0.
    static void PrepareWindProperties(ShaderPropertySheet& sheet, bool globalOnly);
    // Writes in place into a sheet of the matching layout.
    static void FillWindProperties(ShaderPropertySheet& sheet, bool globalOnly, const SpeedTreeWind* wind,
                                   const SpeedTreeWindTimes& times);
    static void FillGlobalWindOnlyPropertiesFrom(ShaderPropertySheet& target, const ShaderPropertySheet& source);

private:
    SpeedTreeWindManager(const SpeedTreeWindManager&) = delete;
    SpeedTreeWindManager& operator=(const SpeedTreeWindManager&) = delete;

    SpeedTreeGlobalWind* FindGlobalWind(const SpeedTreeWind& wind);
    static Vector3f SphericalWindAt(const AABB& bounds);

    dynamic_array<SpeedTreeGlobalWind> m_GlobalWinds;
    std::vector<SpeedTreeLocalWind*> m_LocalWinds; // sorted by address
    Vector3f m_CachedGlobalVector;
    float m_CacheTime;
    bool m_CacheValid;
    float m_CurrentTime;
};

void RegisterClass_SpeedTreeWindAsset();
