// The procedural-material export: the two static calls of OstraEngine.ProceduralMaterial. The
// player never generates procedural textures, so both report or stop a generator that does not run.
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

namespace
{
void ProceduralMaterial_CUSTOM_StopRebuilds()
{
    ProceduralMaterial::StopProcessing(false);
}
MonoBoolean ProceduralMaterial_Get_Custom_PropIsSupported()
{
    return ProceduralMaterial::IsSubstanceSupported() ? 1 : 0;
}

const char* const s_SubstanceUtilityNames[] = {"OstraEngine.ProceduralMaterial::StopRebuilds",
                                               "OstraEngine.ProceduralMaterial::get_isSupported", nullptr};
const void* const s_SubstanceUtilityFunctions[] = {(const void*)&ProceduralMaterial_CUSTOM_StopRebuilds,
                                                   (const void*)&ProceduralMaterial_Get_Custom_PropIsSupported, nullptr};
static_assert(sizeof(s_SubstanceUtilityNames) == sizeof(s_SubstanceUtilityFunctions), "one handler per name");
} // namespace

void RegisterSubstanceUtilityInternalCalls()
{
    RegisterBindingTable(s_SubstanceUtilityNames, s_SubstanceUtilityFunctions);
}
