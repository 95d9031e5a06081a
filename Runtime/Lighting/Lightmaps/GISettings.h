#pragma once
// The global-illumination settings record the lightmap settings carry (stored as "GISettings",
// version 2).
#include <cstdint>

struct GISettings
{
    float m_BounceScale;
    float m_IndirectOutputScale; // the weight of realtime probe coefficients in probe lookups
    float m_AlbedoBoost;
    float m_TemporalCoherenceThreshold;
    uint32_t m_EnvironmentLightingMode;
    bool m_EnableBakedLightmaps;
    bool m_EnableRealtimeLightmaps;

    GISettings() { Reset(); }
    void Reset();
    // Realtime lightmaps on, and the environment lit in real time (mode 0) or nothing baked.
    bool IsRealtimeEnvironmentLighting() const
    {
        return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
    }

    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
        }
        else
        {
            // An environment lit from bakes while nothing is baked is stored as lit in real time.
            uint32_t mode = m_EnvironmentLightingMode;
            if (transfer.IsWriting() && mode == 1 && !m_EnableBakedLightmaps)
                mode = 0;
            transfer.Transfer(mode, "m_EnvironmentLightingMode");
            if (transfer.IsReading())
                m_EnvironmentLightingMode = mode;
        }
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        transfer.Align();
    }
};

// The settings of the active scene's lightmap settings, or the defaults without one.
const GISettings& GetGISettings();
