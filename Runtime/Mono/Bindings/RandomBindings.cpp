// Internal calls of OstraEngine.Random: every call draws from the one scripting generator.
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/InternalCalls.h"

namespace
{
// The four state words x, y, z, w as scripts exchange them.
struct ScriptRandState
{
    // get_state fills these by position while set_state reads them by name, so s0 has to stay
    // paired with x and s3 with w. Reordering the fields would make a saved state come back with
    // its words swapped.
    uint32_t s0, s1, s2, s3;
};

int Random_Get_Custom_PropSeed()
{
    return (int)GetScriptingRand().GetSeed();
}
// Two script names lead here, set_seed and InitState, so a change to this body alters both.
void Random_Set_Custom_PropSeed(int seed)
{
    // The conversion wraps modulo 2^32, so negative seeds are accepted too: -1 is passed on as
    // 4294967295.
    GetScriptingRand().SetSeed((uint32_t)seed);
}
void Random_CUSTOM_INTERNAL_get_state(ScriptRandState* state)
{
    // Copying the state words draws no number, so taking a snapshot does not move the sequence on.
    const Rand& r = GetScriptingRand();
    *state = ScriptRandState{r.x, r.y, r.z, r.w};
}
void Random_CUSTOM_INTERNAL_set_state(const ScriptRandState* state)
{
    // This has to be a reference, because the four writes must land in the shared generator and
    // not in a local copy. The words are put in directly, without going through SetSeed.
    Rand& r = GetScriptingRand();
    r.x = state->s0;
    r.y = state->s1;
    r.z = state->s2;
    r.w = state->s3;
}
float Random_CUSTOM_Range(float min, float max)
{
    // The float arguments select the float overload of RangedRandom; the integer binding below
    // makes the same call with ints.
    return RangedRandom(GetScriptingRand(), min, max);
}
int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    return RangedRandom(GetScriptingRand(), min, max);
}
float Random_Get_Custom_PropValue()
{
    return GetScriptingRand().GetFloat();
}
void Random_CUSTOM_INTERNAL_get_insideUnitSphere(Vector3f* value)
{
    *value = RandomPointInsideUnitSphere(GetScriptingRand());
}
void Random_CUSTOM_GetRandomUnitCircle(Vector2f* value)
{
    *value = RandomPointInsideUnitCircle(GetScriptingRand());
}
void Random_CUSTOM_INTERNAL_get_onUnitSphere(Vector3f* value)
{
    *value = RandomUnitVector(GetScriptingRand());
}
void Random_CUSTOM_INTERNAL_get_rotation(Quaternionf* value)
{
    *value = RandomQuaternion(GetScriptingRand());
}
void Random_CUSTOM_INTERNAL_get_rotationUniform(Quaternionf* value)
{
    *value = RandomQuaternionUniformDistribution(GetScriptingRand());
}

// Names and functions are paired by index, and both lists close with nullptr. Insert or remove an
// entry at the same place in both.
const char* const s_RandomBindingNames[] = {
    "OstraEngine.Random::get_seed",
    "OstraEngine.Random::set_seed",
    "OstraEngine.Random::InitState",
    "OstraEngine.Random::INTERNAL_get_state",
    "OstraEngine.Random::INTERNAL_set_state",
    "OstraEngine.Random::Range",
    "OstraEngine.Random::RandomRangeInt",
    "OstraEngine.Random::get_value",
    "OstraEngine.Random::INTERNAL_get_insideUnitSphere",
    "OstraEngine.Random::GetRandomUnitCircle",
    "OstraEngine.Random::INTERNAL_get_onUnitSphere",
    "OstraEngine.Random::INTERNAL_get_rotation",
    "OstraEngine.Random::INTERNAL_get_rotationUniform",
    nullptr,
};
// The casts to const void* drop the signatures, so the compiler cannot notice a function set
// against the wrong name.
const void* const s_RandomBindingFunctions[] = {
    (const void*)&Random_Get_Custom_PropSeed,
    (const void*)&Random_Set_Custom_PropSeed,
    (const void*)&Random_Set_Custom_PropSeed,
    (const void*)&Random_CUSTOM_INTERNAL_get_state,
    (const void*)&Random_CUSTOM_INTERNAL_set_state,
    (const void*)&Random_CUSTOM_Range,
    (const void*)&Random_CUSTOM_RandomRangeInt,
    (const void*)&Random_Get_Custom_PropValue,
    (const void*)&Random_CUSTOM_INTERNAL_get_insideUnitSphere,
    (const void*)&Random_CUSTOM_GetRandomUnitCircle,
    (const void*)&Random_CUSTOM_INTERNAL_get_onUnitSphere,
    (const void*)&Random_CUSTOM_INTERNAL_get_rotation,
    (const void*)&Random_CUSTOM_INTERNAL_get_rotationUniform,
    nullptr,
};
} // namespace

void ExportOstraEngineRandomBindings()
{
    RegisterBindingTable(s_RandomBindingNames, s_RandomBindingFunctions);
}
