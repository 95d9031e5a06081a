#pragma once
// The lighting library's answers to the cameras' calls (Runtime/Camera/LightingServices.h): the
// player's start-up installs them, its clean-up takes them away.
struct CameraLightingServices;

// Every entry of the table filled with this library's implementation.
const CameraLightingServices& GetProductionCameraLightingServices();
void InstallCameraLightingServices();
void UninstallCameraLightingServices();

struct LightProbeContext;
// The frame's light-probe context: the active scene's probes, the realtime weight of its GI settings
// and the render settings' ambient probe.
void LightingInitLightProbeContext(LightProbeContext& context);
