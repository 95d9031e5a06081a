#pragma once
// The 155 curves of a humanoid clip: motion and body root transforms, four IK goals, 52 body
// muscles, 20 finger muscles per hand and 7 translation degrees of freedom, addressed by their
// muscle curve index. Names are looked up by their CRC-32.
#include <stdint.h>

#include "Runtime/Animation/Core/HumanPose.h"

namespace trelim
{
namespace animation
{
enum
{
    kMuscleCurveCount = 155,
    kMotionCurveStart = 0,
    kRootCurveStart = 7,
    kGoalCurveStart = 14,
    kBodyMuscleCurveStart = 42,
    kLeftHandCurveStart = 94,
    kRightHandCurveStart = 114,
    kTDoFCurveStart = 134,
    kMuscleCurveNameCapacity = 128
};

// Builds the names and the id table; a second call rebuilds the same contents.
void InitializeMuscleClipTables();
// The name of a curve (0-154); null outside the table.
const char* GetMuscleCurveName(int index);
// The curve whose name has this CRC-32, or -1.
int FindMuscleIndex(uint32_t id);
// The component within its transform of a transform curve (0-41), -1 for any other index.
int GetMuscleCurveTQIndex(int index);
float GetXformCurveValue(const math::trsX& x, int component);
float GetVectorCurveValue(const math::_float3& v, int component);
// 0 for an index beyond the table.
float GetMuscleCurveValue(const human::HumanPose& pose, const math::trsX& motionX, int index);
bool GetMuscleCurveInMask(const bitset<66u>& mask, int index);
} // namespace animation
} // namespace trelim
