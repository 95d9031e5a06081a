#pragma once
// Builds float curves from short key lists: {time, value, in-slope, out-slope}.
#include <initializer_list>

#include "Runtime/Foundation/Math/AnimationCurve.h"

namespace curvetest
{
struct K
{
    float t, v, in, out;
};

inline AnimationCurveTpl<float> MakeCurve(std::initializer_list<K> keys)
{
    AnimationCurveTpl<float> c;
    for (const K& k : keys)
    {
        KeyframeTpl<float> key(k.t, k.v);
        key.inSlope = k.in;
        key.outSlope = k.out;
        c.GetKeys().push_back(key);
    }
    c.InvalidateCache();
    return c;
}
}
