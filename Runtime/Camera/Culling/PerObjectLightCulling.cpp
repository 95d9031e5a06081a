#include "Runtime/Camera/Culling/PerObjectLightCulling.h"

#include "Runtime/Camera/Culling/CullResults.h"

PerObjectLightCullingOutput::PerObjectLightCullingOutput() : culledLights(kMemTempJobAlloc), lightOffsets(kMemTempJobAlloc)
{
}

PerObjectLightCullingOutput::~PerObjectLightCullingOutput()
{
}

void CullAllPerObjectLights(int, const RenderNodeQueue& queue, const ActiveLights& lights, PerObjectLightCullingOutput&)
{
    if (queue.GetNodeCount() == 0 || lights.GetLightCount() == 0)
        return;
}
