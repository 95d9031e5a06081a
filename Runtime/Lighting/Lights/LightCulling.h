#pragma once
// The parts of the cameras' light step that the render settings' sun needs too: which lights can
// take part in rendering, and which of several lights is the brightest.
#include <cstdint>

class Light;

// A spot light needs a range and spot angle of at least 0.001, a point light a range of at least
// 1e-8; directional and area lights are always valid.
bool IsLightValidToRender(const Light& light);
// False for a light that is baked completely, shares no layer with the mask, or has an intensity
// below 0.001; otherwise IsLightValidToRender.
bool IsLightActiveForCulling(const Light& light, uint32_t cullingMask);
// The index of the brightest light: grey-scale colour times intensity, times 16 with shadows;
// render mode 2 is never chosen and the first of equal scores wins. -1 without a candidate.
int FindBrightestLightIndex(const Light* const* lights, unsigned count);
// The brightest directional light of the light manager (with onlyActive, among those active for
// culling under every layer), or null.
Light* FindBrightestDirectionalLight(bool onlyActive);
