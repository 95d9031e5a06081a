#pragma once
// The light step of culling: the lights that can affect the camera become its active lights
// (directional lights first, then the local lights the camera sees, on screen before off screen).
// The lights themselves sit above the cameras and are reached through the lighting services table;
// without it, or without the camera's shadow-culling record, there are no lights.
struct CullResults;
struct SceneCullingParameters;

void CullLights(const SceneCullingParameters& params, CullResults& results);
