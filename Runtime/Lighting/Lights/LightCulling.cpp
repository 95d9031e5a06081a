#include "Runtime/Lighting/Lights/LightCulling.h"

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Lighting/Lights/Light.h"

namespace
{
inline float LightGreyScale(const ColorRGBAf& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
} // namespace

bool IsLightValidToRender(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    switch (data.m_Type)
    {
    case kLightSpot: return data.GetRange() >= 0.001f && data.m_SpotAngle >= 0.001f;
    case kLightPoint: return data.GetRange() >= 1e-8f;
    default: return true;
    }
}

bool IsLightActiveForCulling(const Light& light, uint32_t cullingMask)
{
    const SharedLightData& data = light.GetLightData();
    if (GetLightmapModeForRender(light) == kLightmapModeBakedOnly)
        return false;
    if ((data.m_CullingMask & cullingMask) == 0)
        return false;
    if (!(data.m_Intensity >= 0.001f))
        return false;
    return IsLightValidToRender(light);
}

int FindBrightestLightIndex(const Light* const* lights, unsigned count)
{
    int best = -1;
    float bestScore = -1.0f;
    for (unsigned i = 0; i < count; ++i)
    {
        const SharedLightData& data = lights[i]->GetLightData();
        if (data.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float score = LightGreyScale(data.m_Color) * data.m_Intensity;
        if (data.m_Shadows.m_Type != 0)
            score *= 16.0f;
        if (score > bestScore)
        {
            bestScore = score;
            best = (int)i;
        }
    }
    return best;
}

Light* FindBrightestDirectionalLight(bool onlyActive)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    dynamic_array<const Light*> lights(kMemTempAlloc);
    for (LightManager::LightList::iterator it = manager->GetAllLights().begin(); it != manager->GetAllLights().end();
         ++it)
    {
        const Light& light = *it;
        if (light.GetLightData().m_Type != kLightDirectional)
            continue;
        if (onlyActive && !IsLightActiveForCulling(light, 0xFFFFFFFFu))
            continue;
        lights.push_back(&light);
    }
    const int index = FindBrightestLightIndex(lights.data(), (unsigned)lights.size());
    return index < 0 ? nullptr : const_cast<Light*>(lights[index]);
}
