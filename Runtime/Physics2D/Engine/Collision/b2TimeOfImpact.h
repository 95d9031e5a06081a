#pragma once
// The first time within [0, tMax] at which two moving convex shape children come within the target
// distance of each other (conservative advancement over separating axes, with a bisection-secant root).
#include "Runtime/Physics2D/Engine/Collision/b2Distance.h"

struct b2TOIInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Sweep sweepA;
    b2Sweep sweepB;
    float tMax;
};

struct b2TOIOutput
{
    enum State
    {
        e_unknown = 0,
        e_failed = 1,
        e_overlapped = 2,
        e_touching = 3,
        e_separated = 4
    };

    State state;
    float t;
};

void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input);
