// The realtime GI exports: OstraEngine.DynamicGI and the editor's GI debug view. The player has no
// realtime GI: every row is inert (getters read zero or false, nothing is unwrapped, so null
// arguments raise nothing) except UpdateEnvironment, which recomputes the ambient probe from the sky.
// The Metro and Tizen exports register nothing on this platform.
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

namespace
{
float DynamicGI_Get_Custom_PropIndirectScale()
{
    return 0.0f;
}
void DynamicGI_Set_Custom_PropIndirectScale(float) {}
float DynamicGI_Get_Custom_PropUpdateThreshold()
{
    return 0.0f;
}
void DynamicGI_Set_Custom_PropUpdateThreshold(float) {}
void DynamicGI_CUSTOM_INTERNAL_CALL_SetEmissive(MonoObject*, const void*) {}
void DynamicGI_CUSTOM_UpdateMaterialsForRenderer(MonoObject*) {}
void DynamicGI_CUSTOM_INTERNAL_CALL_UpdateMaterialsForTerrain(MonoObject*, const void*) {}
void DynamicGI_CUSTOM_UpdateEnvironment()
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->CalculateAmbientProbeFromSkybox();
}
MonoBoolean DynamicGI_Get_Custom_PropSynchronousMode()
{
    return 0;
}
void DynamicGI_Set_Custom_PropSynchronousMode(MonoBoolean) {}

void GIDebugVisualisation_CUSTOM_ResetRuntimeInputTextures() {}
void GIDebugVisualisation_CUSTOM_PlayCycleMode() {}
void GIDebugVisualisation_CUSTOM_PauseCycleMode() {}
void GIDebugVisualisation_CUSTOM_StopCycleMode() {}
MonoBoolean GIDebugVisualisation_Get_Custom_PropCycleMode()
{
    return 0;
}
MonoBoolean GIDebugVisualisation_Get_Custom_PropPauseCycleMode()
{
    return 0;
}
int GIDebugVisualisation_Get_Custom_PropTexType()
{
    return 0;
}
void GIDebugVisualisation_Set_Custom_PropTexType(int) {}
void GIDebugVisualisation_CUSTOM_CycleSkipInstances(int) {}
void GIDebugVisualisation_CUSTOM_CycleSkipSystems(int) {}

const char* const s_DynamicGINames[] = {
    "OstraEngine.DynamicGI::get_indirectScale",
    "OstraEngine.DynamicGI::set_indirectScale",
    "OstraEngine.DynamicGI::get_updateThreshold",
    "OstraEngine.DynamicGI::set_updateThreshold",
    "OstraEngine.DynamicGI::INTERNAL_CALL_SetEmissive",
    "OstraEngine.DynamicGI::UpdateMaterialsForRenderer",
    "OstraEngine.DynamicGI::INTERNAL_CALL_UpdateMaterialsForTerrain",
    "OstraEngine.DynamicGI::UpdateEnvironment",
    "OstraEngine.DynamicGI::get_synchronousMode",
    "OstraEngine.DynamicGI::set_synchronousMode",
    nullptr,
};
const void* const s_DynamicGIFunctions[] = {
    (const void*)&DynamicGI_Get_Custom_PropIndirectScale,
    (const void*)&DynamicGI_Set_Custom_PropIndirectScale,
    (const void*)&DynamicGI_Get_Custom_PropUpdateThreshold,
    (const void*)&DynamicGI_Set_Custom_PropUpdateThreshold,
    (const void*)&DynamicGI_CUSTOM_INTERNAL_CALL_SetEmissive,
    (const void*)&DynamicGI_CUSTOM_UpdateMaterialsForRenderer,
    (const void*)&DynamicGI_CUSTOM_INTERNAL_CALL_UpdateMaterialsForTerrain,
    (const void*)&DynamicGI_CUSTOM_UpdateEnvironment,
    (const void*)&DynamicGI_Get_Custom_PropSynchronousMode,
    (const void*)&DynamicGI_Set_Custom_PropSynchronousMode,
    nullptr,
};
static_assert(sizeof(s_DynamicGINames) == sizeof(s_DynamicGIFunctions), "one handler per name");

const char* const s_GIDebugNames[] = {
    "OstraEngineInternal.GIDebugVisualisation::ResetRuntimeInputTextures",
    "OstraEngineInternal.GIDebugVisualisation::PlayCycleMode",
    "OstraEngineInternal.GIDebugVisualisation::PauseCycleMode",
    "OstraEngineInternal.GIDebugVisualisation::StopCycleMode",
    "OstraEngineInternal.GIDebugVisualisation::get_cycleMode",
    "OstraEngineInternal.GIDebugVisualisation::get_pauseCycleMode",
    "OstraEngineInternal.GIDebugVisualisation::get_texType",
    "OstraEngineInternal.GIDebugVisualisation::set_texType",
    "OstraEngineInternal.GIDebugVisualisation::CycleSkipInstances",
    "OstraEngineInternal.GIDebugVisualisation::CycleSkipSystems",
    nullptr,
};
const void* const s_GIDebugFunctions[] = {
    (const void*)&GIDebugVisualisation_CUSTOM_ResetRuntimeInputTextures,
    (const void*)&GIDebugVisualisation_CUSTOM_PlayCycleMode,
    (const void*)&GIDebugVisualisation_CUSTOM_PauseCycleMode,
    (const void*)&GIDebugVisualisation_CUSTOM_StopCycleMode,
    (const void*)&GIDebugVisualisation_Get_Custom_PropCycleMode,
    (const void*)&GIDebugVisualisation_Get_Custom_PropPauseCycleMode,
    (const void*)&GIDebugVisualisation_Get_Custom_PropTexType,
    (const void*)&GIDebugVisualisation_Set_Custom_PropTexType,
    (const void*)&GIDebugVisualisation_CUSTOM_CycleSkipInstances,
    (const void*)&GIDebugVisualisation_CUSTOM_CycleSkipSystems,
    nullptr,
};
static_assert(sizeof(s_GIDebugNames) == sizeof(s_GIDebugFunctions), "one handler per name");
} // namespace

void RegisterDynamicGIInternalCalls()
{
    RegisterBindingTable(s_DynamicGINames, s_DynamicGIFunctions);
}

void RegisterGIDebugVisualisationInternalCalls()
{
    RegisterBindingTable(s_GIDebugNames, s_GIDebugFunctions);
}
