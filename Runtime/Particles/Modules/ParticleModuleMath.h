#pragma once
// Small helpers the particle modules share.
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"

// The channel product of two particle colours, rounded down: (a * (b + 1)) >> 8.
ColorRGBA32 MultiplyParticleColor(const ColorRGBA32& a, const ColorRGBA32& b);
// For a range (x, y): value * scale + offset maps x to 0 and y to 1.
void CalculateInverseLerpOffsetScale(const Vector2f& range, float& offset, float& scale);
// offset + value * scale clamped to [0, 1]; NaN gives 0.
float InverseLerpFast01(float offset, float scale, float value);
// value - floor(value / length) * length.
float RepeatFloat(float value, float length);
