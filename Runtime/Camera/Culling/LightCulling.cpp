#include "Runtime/Camera/Culling/LightCulling.h"

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/LightingServices.h"

void CullLights(const SceneCullingParameters&, CullResults& results)
{
    ActiveLights& lights = results.activeLights;
    lights.hasMainLight = false;
    lights.hasShadowedDirectionalLight = false;
}
