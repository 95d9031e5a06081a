#pragma once
// The asset of a scene's baked light probes: positions and their tetrahedral mesh, one set of L2
// spherical-harmonics coefficients and one baked-occlusion record per probe, and the probe sets.
// Every load and every coefficient change is announced on the light-probes-changed callbacks.
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Lighting/Probes/LightProbeData.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class LightProbes : public NamedObject
{
    DECLARE_OBJECT_CLASS(LightProbes, NamedObject, kClassID_LightProbes, false, false)

public:
    typedef ::LightProbeData LightProbeData;

    // One probe set under its hash; sets that share a hash all stay.
    struct PendingProbeSet
    {
        Hash128 hash;
        ProbeSetIndex set;
    };
    typedef dynamic_array<PendingProbeSet> PendingProbeSetMap;

    LightProbes(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LightProbes() override;
    void ThreadedCleanup() {}

    const LightProbeData& GetData() const { return m_Data; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    const dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }
    // The optional second coefficient source added at lookup; null by default. Not owned.
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }
    const PendingProbeSetMap& GetPendingProbeSets() const { return m_PendingProbeSets; }

    // Copies the data, then n zero coefficient sets and n default occlusion records for its n probes.
    void SetLightProbeData(const LightProbeData& data);
    void SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, int count);
    void ZeroBakedCoefficients();
    // Not announced.
    void SetBakedLightOcclusion(const LightProbeOcclusion* records, int count);
    void ZeroBakedLightOcclusion();
    // Taken only when its length (0 for null) is the probe count; waits for queued render jobs first.
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);

    void SetPendingData(const dynamic_array<ProbeSetIndex, 8>& probeSets);
    void ApplyFromSceneLoad() { SetPendingData(m_Data.m_ProbeSets); }
    // The offset of the set under `hash`, or -1.
    static int GetPendingCoefficientsOffset(const PendingProbeSetMap& map, const Hash128& hash);
    // (offset, size) of the non-tetrahedralized set under `hash`, or (-1, 0).
    void GetNonTetrahedralizedProbeSetIndexOffsetAndSize(const Hash128& hash, int& offset, int& size) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void AnnounceChange();

    LightProbeData m_Data;
    PendingProbeSetMap m_PendingProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion;
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients;
};

void RegisterClass_LightProbes();
