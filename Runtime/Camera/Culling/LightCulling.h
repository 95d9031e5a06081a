#pragma once
// The light step of culling: the lights that can affect the camera become its active lights, and
// the shadow-casting ones get their shadowed-light entries. The lights themselves sit above the
// cameras and are reached through the lighting services table; without it there are no lights.
struct CullResults;
struct SceneCullingParameters;

void CullLights(const SceneCullingParameters& params, CullResults& results);
