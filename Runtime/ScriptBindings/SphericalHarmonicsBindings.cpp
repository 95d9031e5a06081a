// The spherical-harmonics export: OstraEngine.Rendering.SphericalHarmonicsL2, a script struct of
// the native record's layout, changed in place behind its reference.
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

namespace
{
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_ClearInternal(SphericalHarmonicsL2* sh)
{
    sh->SetZero();
}
// The handler table stores plain addresses, so the compiler cannot compare this parameter list
// with the script declaration. The order, colour first and the changed struct last, has to be kept
// in step by hand.
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddAmbientLightInternal(const ColorRGBAf* color, SphericalHarmonicsL2* sh)
{
    sh->AddAmbientLight(*color);
}
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddDirectionalLightInternal(const Vector3f* direction,
                                                                           const ColorRGBAf* color,
                                                                           SphericalHarmonicsL2* sh)
{
    // Direction and colour are handed on exactly as script gave them; nothing is normalised or
    // clamped at this level.
    sh->AddDirectionalLight(*direction, *color);
}

// The position in this list picks the handler in the next one: entry 0 clears, entry 1 adds
// ambient light, entry 2 adds directional light.
const char* const s_SphericalHarmonicsNames[] = {
    "OstraEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal",
    "OstraEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal",
    "OstraEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal", nullptr};
const void* const s_SphericalHarmonicsFunctions[] = {
    (const void*)&SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_ClearInternal,
    (const void*)&SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddAmbientLightInternal,
    (const void*)&SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddDirectionalLightInternal, nullptr};
// Each table has three entries and a nullptr, so a name added without its handler stops the build;
// a wrong order does not.
static_assert(sizeof(s_SphericalHarmonicsNames) == sizeof(s_SphericalHarmonicsFunctions), "one handler per name");
} // namespace

void RegisterSphericalHarmonicsInternalCalls()
{
    RegisterBindingTable(s_SphericalHarmonicsNames, s_SphericalHarmonicsFunctions);
}
