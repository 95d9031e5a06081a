/*
 * Shares one process-wide table pointer through a setter and a getter.
 */
#include "Runtime/Camera/LightingServices.h"

namespace
{
const CameraLightingServices* gCameraLightingServices = nullptr;
}

const CameraLightingServices* GetCameraLightingServices()
{
    return gCameraLightingServices;
}

void SetCameraLightingServices(const CameraLightingServices* services)
{
    // Stores only the address, so the table must outlive its installation.
    gCameraLightingServices = services;
}
