// The script calls of "OstraEngine.TerrainCollider": its terrain asset, by script object.
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
MonoObject* TerrainCollider_GetTerrainData(MonoObject* self)
{
    // Goes from the script object to its native collider, and then from the asset back to a script
    // object.
    return Scripting::ScriptingWrapperFor(ReadOnlyScriptingObjectOfType<TerrainCollider>(self).GetReference().GetTerrainData());
}
// A null or destroyed asset object clears the asset.
void TerrainCollider_SetTerrainData(MonoObject* self, MonoObject* data)
{
    TerrainCollider& collider = ReadOnlyScriptingObjectOfType<TerrainCollider>(self).GetReference();
    // The asset travels as an instance ID, and ID 0 makes the empty reference.
    collider.SetTerrainData(PPtr<TerrainData>(data != nullptr ? Scripting::GetInstanceIDFor(data) : 0));
}

const char* const s_TerrainColliderNames[] = {"OstraEngine.TerrainCollider::get_terrainData",
                                              "OstraEngine.TerrainCollider::set_terrainData", nullptr};
// Matched to the names by position, so a new call needs its entry at the same place in both
// tables. The casts drop the signatures: nothing here checks the arguments against the script
// side.
const void* const s_TerrainColliderFunctions[] = {(const void*)&TerrainCollider_GetTerrainData, (const void*)&TerrainCollider_SetTerrainData,
                                                  nullptr};
// Both tables hold pointers, so equal byte sizes mean equal lengths; a swapped order still
// compiles.
static_assert(sizeof(s_TerrainColliderNames) == sizeof(s_TerrainColliderFunctions), "one handler per name");
} // namespace

void ExportTerrainPhysicsBindings()
{
    RegisterBindingTable(s_TerrainColliderNames, s_TerrainColliderFunctions);
}
