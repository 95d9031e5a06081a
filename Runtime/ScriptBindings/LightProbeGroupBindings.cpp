// The light-probe group export: OstraEngine.LightProbeGroup. A group keeps no positions in the
// player, so its positions read as an empty array and writes are ignored; neither row needs the
// group itself.
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

namespace
{
MonoArray* LightProbeGroup_Get_Custom_PropProbePositions(MonoObject*)
{
    return GraphicsBindingSupport::NewPlainArray(GraphicsBindingSupport::EngineClass("Vector3"), sizeof(Vector3f), 0,
                                                 nullptr);
}
void LightProbeGroup_Set_Custom_PropProbePositions(MonoObject*, MonoArray*)
{
}

const char* const s_LightProbeGroupNames[] = {"OstraEngine.LightProbeGroup::get_probePositions",
                                              "OstraEngine.LightProbeGroup::set_probePositions", nullptr};
const void* const s_LightProbeGroupFunctions[] = {(const void*)&LightProbeGroup_Get_Custom_PropProbePositions,
                                                  (const void*)&LightProbeGroup_Set_Custom_PropProbePositions, nullptr};
static_assert(sizeof(s_LightProbeGroupNames) == sizeof(s_LightProbeGroupFunctions), "one handler per name");
} // namespace

void RegisterLightProbeGroupInternalCalls()
{
    RegisterBindingTable(s_LightProbeGroupNames, s_LightProbeGroupFunctions);
}
