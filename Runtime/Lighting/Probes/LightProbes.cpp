/*
 * Keeps per-probe lighting in arrays parallel to the probe data and reports lighting changes
 * through one global callback. Baked values are sized and zeroed for new data, copied from a
 * caller or filled by Transfer, while realtime values stay in the caller's array behind a borrowed
 * pointer. Separately, SetPendingData builds a table sorted by hash, and
 * GetPendingCoefficientsOffset relies on that order for its binary search.
 */
#include "Runtime/Lighting/Probes/LightProbes.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Serialize/ObjectTransfers.h"

LightProbes::LightProbes(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_PendingProbeSets(kMemRenderer),
      m_BakedCoefficients(kMemRenderer),
      m_BakedLightOcclusion(kMemRenderer),
      m_RealtimeCoefficients(nullptr)
{
}

LightProbes::~LightProbes()
{
    ThreadedCleanup();
}

void LightProbes::AnnounceChange()
{
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

void LightProbes::SetLightProbeData(const LightProbeData& data)
{
    m_Data = data;
    const size_t count = (size_t)m_Data.GetNumProbes();
    // resize_uninitialized leaves new elements unset, so the two Zero calls must follow. The first
    // of them also sends the change announcement.
    m_BakedCoefficients.resize_uninitialized(count);
    m_BakedLightOcclusion.resize_uninitialized(count);
    ZeroBakedCoefficients();
    ZeroBakedLightOcclusion();
}

void LightProbes::SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, int count)
{
    // A count of zero or less empties the array.
    const size_t n = count > 0 ? (size_t)count : 0;
    m_BakedCoefficients.assign(coefficients, coefficients + n);
    AnnounceChange();
}

void LightProbes::ZeroBakedCoefficients()
{
    for (SphericalHarmonicsL2& sh : m_BakedCoefficients)
        sh.SetZero();
    AnnounceChange();
}

void LightProbes::SetBakedLightOcclusion(const LightProbeOcclusion* records, int count)
{
    const size_t n = count > 0 ? (size_t)count : 0;
    m_BakedLightOcclusion.assign(records, records + n);
}

void LightProbes::ZeroBakedLightOcclusion()
{
    for (LightProbeOcclusion& record : m_BakedLightOcclusion)
        record = LightProbeOcclusion();
}

void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    const size_t length = coefficients ? coefficients->size() : 0;
    if (length != (size_t)m_Data.GetNumProbes())
        return;
    // Render jobs may be reading the current source through a probe context.
    GfxDeviceWaitForAllRenderJobsToComplete();
    // Only the pointer is kept, so the caller's array must stay alive while it is set here.
    m_RealtimeCoefficients = coefficients;
    AnnounceChange();
}

void LightProbes::SetPendingData(const dynamic_array<ProbeSetIndex, 8>& probeSets)
{
    m_PendingProbeSets.clear();
    m_PendingProbeSets.reserve(probeSets.size());
    for (const ProbeSetIndex& set : probeSets)
        m_PendingProbeSets.push_back(PendingProbeSet{set.m_Hash, set});
    // The lookup searches with this same comparison. std::sort is not stable, so among sets with
    // equal hashes it is unspecified which comes first and is found.
    std::sort(m_PendingProbeSets.begin(), m_PendingProbeSets.end(),
              [](const PendingProbeSet& a, const PendingProbeSet& b) { return ProbeHash128Less()(a.hash, b.hash); });
}

int LightProbes::GetPendingCoefficientsOffset(const PendingProbeSetMap& map, const Hash128& hash)
{
    const PendingProbeSet* found =
        std::lower_bound(map.begin(), map.end(), hash,
                         [](const PendingProbeSet& entry, const Hash128& key) { return ProbeHash128Less()(entry.hash, key); });
    // lower_bound stops at the first hash not below the key, which may be a larger one: with 2, 5
    // and 9 stored, looking for 6 lands on 9, and only this equality test turns that into -1.
    if (found != map.end() && found->hash == hash)
        return found->set.m_Offset;
    return -1;
}

void LightProbes::GetNonTetrahedralizedProbeSetIndexOffsetAndSize(const Hash128& hash, int& offset, int& size) const
{
    // Set first, so that each early return below already reports no set.
    offset = -1;
    size = 0;
    const LightProbeData::NonTetrahedralizedMap& map = m_Data.m_NonTetrahedralizedProbeSetIndexMap;
    LightProbeData::NonTetrahedralizedMap::const_iterator found = map.lower_bound(hash);
    if (found == map.end() || !(found->first == hash))
        return;
    // The stored index comes from the file: a set the asset does not have is no set.
    const int index = found->second;
    if (index < 0 || (size_t)index >= m_Data.m_ProbeSets.size())
        return;
    offset = m_Data.m_ProbeSets[index].m_Offset;
    size = m_Data.m_ProbeSets[index].m_Size;
}

// The pending table and the realtime pointer are not stored; ApplyFromSceneLoad rebuilds the table
// from the probe sets in m_Data.
template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
    AnnounceChange();
}

IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

void RegisterClass_LightProbes()
{
    RegisterInitializeClassCallback(LightProbes::GetClassIDStatic(), &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
}
