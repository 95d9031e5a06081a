/*
 * Picks the wind simulation that moves a tree and writes its state into the tree's shader
 * properties. Each loaded asset registers its own wind, shared by its trees and driven by the
 * directional zones; a tree reached by spherical zones gets a private wind from a pool until that
 * has settled back to the shared one. TickWind, through GetWind, chooses a wind and flags it as
 * wanted; the next Update steps the flagged winds and only moves the clock of the rest.
 * FillWindProperties turns the chosen wind and the renderer's clocks into a property sheet.
 * StaticInitialize must come first, since it creates the manager, pool and reference hashes.
 */
#include "Runtime/Terrain/SpeedTreeWindAsset.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryPool.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Terrain/WindZone.h"

IMPLEMENT_OBJECT_SERIALIZE(SpeedTreeWindAsset)

namespace
{
enum { kLocalWindPoolChunk = 16 };

SpeedTreeWindManager* gSpeedTreeWindManager = nullptr;
MemoryPool* gLocalWindPool = nullptr;
// Hashes of the calm sheets that PrepareWindProperties builds, index 0 for the full set and 1 for
// the global-only set. FillWindProperties compares against them to skip sheets that are calm
// already.
uint32_t gEmptyWindSheetHash[2] = {0, 0}; // [globalOnly]

// Kept names: the name tables are built anew at every start-up of the runtime.
struct WindPropertyNames
{
    ZazovoDor::KeptPropertyName enabled{"_WindEnabled"};
    // The order must match ETableVector, because one index picks both the name here and the four
    // floats in the wind's table.
    ZazovoDor::KeptPropertyName table[SpeedTreeWind::kTableVectors] = {
        ZazovoDor::KeptPropertyName("_ST_WindVector"),
        ZazovoDor::KeptPropertyName("_ST_WindGlobal"),
        ZazovoDor::KeptPropertyName("_ST_WindBranch"),
        ZazovoDor::KeptPropertyName("_ST_WindBranchTwitch"),
        ZazovoDor::KeptPropertyName("_ST_WindBranchWhip"),
        ZazovoDor::KeptPropertyName("_ST_WindBranchAnchor"),
        ZazovoDor::KeptPropertyName("_ST_WindBranchAdherences"),
        ZazovoDor::KeptPropertyName("_ST_WindTurbulences"),
        ZazovoDor::KeptPropertyName("_ST_WindLeaf1Ripple"),
        ZazovoDor::KeptPropertyName("_ST_WindLeaf1Tumble"),
        ZazovoDor::KeptPropertyName("_ST_WindLeaf1Twitch"),
        ZazovoDor::KeptPropertyName("_ST_WindLeaf2Ripple"),
        ZazovoDor::KeptPropertyName("_ST_WindLeaf2Tumble"),
        ZazovoDor::KeptPropertyName("_ST_WindLeaf2Twitch"),
        ZazovoDor::KeptPropertyName("_ST_WindFrondRipple")};
};

// Built on the first call, which StaticInitialize makes while it computes the calm hashes.
const WindPropertyNames& WindNames()
{
    static const WindPropertyNames names;
    return names;
}

// None of these three vectors holds a renderer clock except kWindGlobal, whose x is clock 0; the
// global-only paths write that x as zero.
const int kGlobalOnlyWindVectors[3] = {SpeedTreeWind::kWindVector, SpeedTreeWind::kWindGlobal,
                                   SpeedTreeWind::kWindBranchAdherences};

// Where a renderer's own clocks go in the full table: vector and component per clock.
const int kWindClockSlots[SpeedTreeWind::kOscillations][2] = {
    {SpeedTreeWind::kWindGlobal, 0},      {SpeedTreeWind::kWindBranch, 0},      {SpeedTreeWind::kWindBranch, 2},
    {SpeedTreeWind::kWindLeaf1Ripple, 0}, {SpeedTreeWind::kWindLeaf1Tumble, 0}, {SpeedTreeWind::kWindLeaf1Twitch, 2},
    {SpeedTreeWind::kWindLeaf2Ripple, 0}, {SpeedTreeWind::kWindLeaf2Tumble, 0}, {SpeedTreeWind::kWindLeaf2Twitch, 2},
    {SpeedTreeWind::kWindFrondRipple, 0}};

// Vector i occupies floats 4i to 4i+3, so index 3 reads floats 12 to 15. The index must stay below
// kTableVectors.
Vector4f WindTableVector(const float* table, int index)
{
    return Vector4f(table + index * 4);
}

bool IsZeroWind(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A strength of (almost) nothing keeps the wind's own direction and only dies down.
void SetWindFromVector(SpeedTreeWind& wind, const Vector3f& v)
{
    // Splits the vector into unit direction and strength: (0.3, 0, 0.4) has length 0.5 and gives
    // direction (0.6, 0, 0.8) with strength 0.5. The negated test avoids a division by zero and
    // also catches a NaN length, which would fail a plain "less than" test.
    const float length = Magnitude(v);
    if (!(length > 1e-6f))
        wind.SetDirectionAndStrength(Vector4f(wind.GetDirectionTarget(), 0.0f));
    else
        wind.SetDirectionAndStrength(Vector4f(v / length, length));
}

// The player loop holds a plain function pointer, so the manager is looked up on each call and may
// be absent.
void UpdateFromPlayerLoop()
{
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->Update(GetWindTime());
}

RegisterRuntimeInitializeAndCleanup gSpeedTreeWindRegistration(&SpeedTreeWindManager::StaticInitialize,
                                                               &SpeedTreeWindManager::StaticDestroy, 1);
} // namespace

SpeedTreeWindAsset::SpeedTreeWindAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

SpeedTreeWindAsset::~SpeedTreeWindAsset()
{
    // An asset destroyed without its clean-up must not stay behind in the manager's list.
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->UnregisterGlobalWind(m_Wind);
}

template<class TransferFunction>
void SpeedTreeWindAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Wind, "m_Wind");
}

// Registers the wind by address, so m_Wind must stay in place until it is unregistered. A repeated
// awake adds nothing, as RegisterGlobalWind ignores a wind it already lists.
void SpeedTreeWindAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->RegisterGlobalWind(m_Wind);
}

// The destructor unregisters again; that second call finds no entry and does nothing.
void SpeedTreeWindAsset::MainThreadCleanup()
{
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->UnregisterGlobalWind(m_Wind);
    Super::MainThreadCleanup();
}

void RegisterClass_SpeedTreeWindAsset()
{
    RegisterInitializeClassCallback(SpeedTreeWindAsset::GetClassIDStatic(), &SpeedTreeWindAsset::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

// Null before StaticInitialize and after StaticDestroy, so assets that outlive the manager have to
// test the result.
SpeedTreeWindManager* SpeedTreeWindManager::GetInstance()
{
    return gSpeedTreeWindManager;
}

void SpeedTreeWindManager::StaticInitialize(void*)
{
    if (gSpeedTreeWindManager != nullptr)
        return;
    // A chunk is sized for 16 private winds.
    gLocalWindPool = OSTRA_NEW(MemoryPool, kMemTerrain)(false, "SpeedTreeLocalWind", (int)sizeof(SpeedTreeLocalWind),
                                                        kLocalWindPoolChunk * (int)sizeof(SpeedTreeLocalWind), kMemTerrain, 16);
    gSpeedTreeWindManager = OSTRA_NEW(SpeedTreeWindManager, kMemTerrain)();
    for (int globalOnly = 0; globalOnly < 2; ++globalOnly)
    {
        ShaderPropertySheet sheet(kMemTempAlloc);
        PrepareWindProperties(sheet, globalOnly != 0);
        sheet.ComputeHash();
        // The hash has to come from the same PrepareWindProperties that resets sheets later; with
        // different contents the comparison would never match and calm sheets would be rebuilt on
        // each fill.
        gEmptyWindSheetHash[globalOnly] = sheet.GetHash();
    }
}

void SpeedTreeWindManager::StaticDestroy(void*)
{
    // The manager goes before the pool, because its destructor hands the remaining private winds
    // back to that pool.
    if (gSpeedTreeWindManager != nullptr)
        OSTRA_DELETE(gSpeedTreeWindManager, kMemTerrain);
    gSpeedTreeWindManager = nullptr;
    if (gLocalWindPool != nullptr)
        OSTRA_DELETE(gLocalWindPool, kMemTerrain);
    gLocalWindPool = nullptr;
}

SpeedTreeWindManager::SpeedTreeWindManager()
    : m_GlobalWinds(kMemTerrain), m_CachedGlobalVector(0.0f, 0.0f, 0.0f), m_CacheTime(-1.0f), m_CacheValid(false), m_CurrentTime(0.0f)
{
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateWindUpdate] = &UpdateFromPlayerLoop;
}

SpeedTreeWindManager::~SpeedTreeWindManager()
{
    // Cleared only if it still holds our function, so a callback installed by someone else
    // survives.
    if (gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateWindUpdate] == &UpdateFromPlayerLoop)
        gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateWindUpdate] = nullptr;
    // Renderers still pointing at local winds lose them with the pool; the winds themselves go here.
    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        // These objects were built in place in pool blocks, so the destructor call and the return
        // of the block are separate steps.
        local->~SpeedTreeLocalWind();
        gLocalWindPool->Deallocate(local);
    }
    m_LocalWinds.clear();
}

// Matches by address, not by content. The result points into the list, so use it before a wind is
// registered or unregistered.
SpeedTreeGlobalWind* SpeedTreeWindManager::FindGlobalWind(const SpeedTreeWind& wind)
{
    for (SpeedTreeGlobalWind& entry : m_GlobalWinds)
        if (entry.wind == &wind)
            return &entry;
    return nullptr;
}

void SpeedTreeWindManager::RegisterGlobalWind(SpeedTreeWind& wind)
{
    if (FindGlobalWind(wind) != nullptr)
        return;
    // Hands the newcomer the manager's present time before it joins the list, where Update will
    // step it from then on.
    wind.Advance(false, m_CurrentTime);
    m_GlobalWinds.push_back(SpeedTreeGlobalWind{&wind, false});
}

void SpeedTreeWindManager::UnregisterGlobalWind(SpeedTreeWind& wind)
{
    for (size_t i = 0; i < m_GlobalWinds.size(); ++i)
        if (m_GlobalWinds[i].wind == &wind)
        {
            // Registration refuses duplicates, so there is at most one entry to remove, and the
            // loop must end once the erase has shifted the rest.
            m_GlobalWinds.erase(m_GlobalWinds.begin() + i);
            return;
        }
}

// Sums direction times strength over the directional zones, once per clock value. Opposite zones
// cancel: (1, 0, 0) at 0.5 and (-1, 0, 0) at 0.5 give zero, which counts as no wind.
Vector3f SpeedTreeWindManager::GetCachedGlobalWindVector()
{
    if (!m_CacheValid || m_CacheTime != m_CurrentTime)
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        // The sum is shared by all trees, so no single tree's bounds can go in; an empty box at
        // the origin is passed.
        const AABB anywhere(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        for (const WindZone* zone : WindManager::GetInstance().GetList())
        {
            Vector4f v;
            if (zone->GetMode() == WindZone::kDirectional && zone->ComputeWindVector(anywhere, v))
                sum = sum + Vector3f(v.x, v.y, v.z) * v.w;
        }
        m_CachedGlobalVector = sum;
        m_CacheTime = m_CurrentTime;
        m_CacheValid = true;
    }
    return m_CachedGlobalVector;
}

// Not cached, since the result depends on the bounds: each call walks the whole zone list.
Vector3f SpeedTreeWindManager::SphericalWindAt(const AABB& bounds)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    for (const WindZone* zone : WindManager::GetInstance().GetList())
    {
        Vector4f v;
        if (zone->GetMode() == WindZone::kSpherical && zone->ComputeWindVector(bounds, v))
            sum = sum + Vector3f(v.x, v.y, v.z) * v.w;
    }
    return sum;
}

// Returns the tree's private wind if it has one, else the shared wind, else null for calm. The
// caller's localWind pointer is updated in place when a private wind is created or deleted, so the
// caller must keep that variable between calls.
SpeedTreeWind* SpeedTreeWindManager::GetWind(const AABB& bounds, SpeedTreeLocalWind*& localWind,
                                             const SpeedTreeWindAsset& asset)
{
    const Vector3f g = GetCachedGlobalWindVector();
    SpeedTreeWind* global = nullptr;
    // With target strength 0, no transition running and no directional wind, the shared wind
    // counts as calm and is not offered. When the zones vanish, a target of 0.5 still passes here,
    // which keeps the wind flagged so that Update can lead it down to 0.
    if (SpeedTreeGlobalWind* entry = FindGlobalWind(asset.GetWind()))
        if (entry->wind->GetStrengthTarget() != 0.0f || entry->wind->InTransition() || !IsZeroWind(g))
        {
            // Flagged even if the tree ends up with its private wind, so the shared one stays
            // current for the moment the tree falls back to it.
            entry->needsUpdate = true;
            global = entry->wind;
        }

    // The zones' sum at the tree only decides whether a tree without a private wind gets one; a
    // private wind takes it in the frame's step.
    const Vector3f l = localWind == nullptr ? SphericalWindAt(bounds) : Vector3f(0.0f, 0.0f, 0.0f);
    // If the pool yields no block, the tree simply goes on with the shared wind or none.
    if (localWind == nullptr && !IsZeroWind(l) && gLocalWindPool != nullptr)
    {
        void* block = gLocalWindPool->Allocate();
        if (block != nullptr)
        {
            std::memset(block, 0, sizeof(SpeedTreeLocalWind));
            // Copying the whole shared wind carries over its present strength, direction and clock
            // steps, so the tree's motion continues from there. Without a shared wind only the
            // asset's settings are taken.
            SpeedTreeLocalWind* local = new (block) SpeedTreeLocalWind();
            if (global != nullptr)
                local->wind = *global;
            else
            {
                local->wind.CopySettingsFrom(&asset.GetWind());
                local->wind.Advance(true, m_CurrentTime);
            }
            SetWindFromVector(local->wind, g + l);
            // The list stays sorted by address; DeleteLocalWind's binary search relies on it.
            m_LocalWinds.insert(std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), local), local);
            localWind = local;
        }
    }

    if (localWind != nullptr)
    {
        // Update samples the spherical zones at these bounds, so they are refreshed on each call
        // to follow a moving tree.
        localWind->bounds = bounds;
        const SpeedTreeWind& wind = localWind->wind;
        // A private wind goes only when it is at rest and its target equals the directional sum.
        // With g = (0.5, 0, 0), a target of 0.5 along x differs by nothing and is deleted; a
        // target of 0.75 means a spherical zone still adds 0.25, so it is kept.
        if (wind.InTransition())
            localWind->needsUpdate = true;
        else if (SqrMagnitude(g - wind.GetDirectionTarget() * wind.GetStrengthTarget()) <=
                 Vector3f::epsilon * Vector3f::epsilon)
        {
            // Settled back to the shared wind: the tree follows that one again.
            DeleteLocalWind(localWind);
            localWind = nullptr;
        }
        else
            localWind->needsUpdate = true;
    }
    if (localWind != nullptr)
        return &localWind->wind;
    return global;
}

// Adds the wind's clock steps to the renderer's clocks at most once per clock value. A renderer
// ticked twice in a frame would otherwise sway at double speed: a step of 0.02 would count as
// 0.04. Without wind the clocks return to zero.
SpeedTreeWind* SpeedTreeWindManager::TickWind(SpeedTreeWindTimes& times, SpeedTreeLocalWind*& localWind,
                                              const AABB& bounds, const SpeedTreeWindAsset& asset)
{
    SpeedTreeWind* wind = GetWind(bounds, localWind, asset);
    if (wind == nullptr)
        times = SpeedTreeWindTimes();
    else if (times.lastTickTime != m_CurrentTime)
    {
        times.lastTickTime = m_CurrentTime;
        wind->ComputeOscillationTimes(times.times);
    }
    return wind;
}

void SpeedTreeWindManager::DeleteLocalWind(SpeedTreeLocalWind* localWind)
{
    if (localWind == nullptr)
        return;
    // Only the address is compared and nothing is read through the pointer until it has been found
    // in the list.
    auto it = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), localWind);
    if (it == m_LocalWinds.end() || *it != localWind)
        return; // not one of ours (or gone already): never hand it to the pool twice
    m_LocalWinds.erase(it);
    localWind->~SpeedTreeLocalWind();
    gLocalWindPool->Deallocate(localWind);
}

void SpeedTreeWindManager::Update(float time)
{
    // Zones enabled since the last frame count from this frame on, even when the clock stands.
    m_CacheValid = false;
    const Vector3f g = GetCachedGlobalWindVector();
    for (SpeedTreeGlobalWind& entry : m_GlobalWinds)
    {
        // The flag was set by GetWind since the last Update and is used up here, so a wind that no
        // tree asks for again is not simulated next time.
        if (entry.needsUpdate)
        {
            SetWindFromVector(*entry.wind, g);
            entry.wind->Advance(true, time);
            entry.needsUpdate = false;
        }
        else
            entry.wind->AdvanceWithoutUpdate(time);
    }
    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        if (local->needsUpdate)
        {
            // The same sum that GetWind uses as the first target of a new private wind. Once the
            // spherical part is gone, this target becomes g, which lets GetWind retire the wind.
            SetWindFromVector(local->wind, g + SphericalWindAt(local->bounds));
            local->wind.Advance(true, time);
            local->needsUpdate = false;
        }
        else
            local->wind.AdvanceWithoutUpdate(time);
    }
    // Set last, so the sum cached above still carries the previous time. If the clock has moved,
    // the first GetWind afterwards adds up the zones anew.
    m_CurrentTime = time;
}

// Resets a sheet to calm: the switch at 0 plus 3 or 15 zero vectors. The hash is left to the
// caller.
void SpeedTreeWindManager::PrepareWindProperties(ShaderPropertySheet& sheet, bool globalOnly)
{
    const WindPropertyNames& names = WindNames();
    sheet.Clear(true);
    sheet.SetFloat(names.enabled, 0.0f);
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (globalOnly)
        for (int index : kGlobalOnlyWindVectors)
            sheet.SetVector(names.table[index], zero);
    else
        for (int i = 0; i < SpeedTreeWind::kTableVectors; ++i)
            sheet.SetVector(names.table[i], zero);
}

void SpeedTreeWindManager::FillWindProperties(ShaderPropertySheet& sheet, bool globalOnly, const SpeedTreeWind* wind,
                                              const SpeedTreeWindTimes& times)
{
    const WindPropertyNames& names = WindNames();
    if (wind == nullptr)
    {
        // Relies on the sheet's hash being current; a match means the calm values are already in
        // place.
        if (sheet.GetHash() == gEmptyWindSheetHash[globalOnly ? 1 : 0])
            return;
        PrepareWindProperties(sheet, globalOnly);
        sheet.ComputeHash();
        return;
    }
    const float* table = wind->GetShaderTable();
    sheet.SetFloat(names.enabled, 1.0f);
    if (globalOnly)
    {
        for (int index : kGlobalOnlyWindVectors)
        {
            Vector4f v = WindTableVector(table, index);
            if (index == SpeedTreeWind::kWindGlobal)
                v.x = 0.0f;
            sheet.SetVector(names.table[index], v);
        }
    }
    else
    {
        Vector4f vectors[SpeedTreeWind::kTableVectors];
        for (int i = 0; i < SpeedTreeWind::kTableVectors; ++i)
            vectors[i] = WindTableVector(table, i);
        // Overwrites the shared wind's clocks with the renderer's own. Clock 2, for example, goes
        // to the z component of kWindBranch.
        for (int k = 0; k < SpeedTreeWind::kOscillations; ++k)
            vectors[kWindClockSlots[k][0]][kWindClockSlots[k][1]] = times.times[k];
        for (int i = 0; i < SpeedTreeWind::kTableVectors; ++i)
            sheet.SetVector(names.table[i], vectors[i]);
    }
    // Needed after each change: with an outdated calm hash, a later call without wind would return
    // early and leave the wind switched on.
    sheet.ComputeHash();
}

// Target and source must be different sheets, because the target is cleared before the source is
// read. A property the source lacks keeps its zero.
void SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(ShaderPropertySheet& target, const ShaderPropertySheet& source)
{
    const WindPropertyNames& names = WindNames();
    PrepareWindProperties(target, true);
    const int enabledIndex = source.FindPropertyIndex(names.enabled, ShaderPropertySheet::kShaderPropFloat);
    if (enabledIndex >= 0)
        target.SetFloat(names.enabled, source.GetFloat(source.GetPropertyOffset(enabledIndex)));
    for (int index : kGlobalOnlyWindVectors)
    {
        const int i = source.FindVectorPropertyIndex(names.table[index]);
        if (i < 0)
            continue;
        Vector4f v = source.GetVector(source.GetPropertyOffset(i));
        if (index == SpeedTreeWind::kWindGlobal)
            v.x = 0.0f;
        target.SetVector(names.table[index], v);
    }
}
