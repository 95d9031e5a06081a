#pragma once
// Scalar helpers shared by the animation curves.

// Wraps t into [min, max).
float Repeat(float t, float min, float max);
// Bounces t back and forth between min and max.
float PingPong(float t, float min, float max);
// Public wrap mode <-> the value the curves store.
int ToInternalInfinity(int mode);
int FromInternalInfinity(int internalMode);
