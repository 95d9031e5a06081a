// The script calls of NavMesh (queries, area costs, crowd-wide settings, triangulation) and
// NavMeshPath (a native path owned through the script object's pointer field).
#include "Runtime/Navigation/Module/NavigationBindings.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Navigation/Module/NavMeshAreas.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/Module/OffMeshLink.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
// The module's one script class, looked up as optional and re-made around script reloads.
struct AIScriptingClasses
{
    // Null when the script library has no such class, so users have to test this as well as the
    // struct pointer.
    MonoClass* navMeshTriangulation;
};
// Null until the first lookup and again after FreeAIScriptingClasses; the next
// GetAIScriptingClasses call then makes a new struct.
AIScriptingClasses* gAIScriptingClasses = nullptr;

void FillAIScriptingClasses()
{
    gAIScriptingClasses->navMeshTriangulation = OptionalType("OstraEngine.dll", "OstraEngine", "NavMeshTriangulation");
}
// Overwrites the class pointer inside the existing struct. With no struct there is nothing to
// refresh, because GetAIScriptingClasses fills a new one itself.
void RefillAIScriptingClasses()
{
    if (gAIScriptingClasses != nullptr)
        FillAIScriptingClasses();
}
void FreeAIScriptingClasses()
{
    delete gAIScriptingClasses;
    // Reset so that the next lookup does not return the deleted struct.
    gAIScriptingClasses = nullptr;
}
// Creates the struct on first use and returns the cached one afterwards. The result is null when
// nothing is cached and Mono is not running, since classes cannot be looked up without the
// runtime.
const AIScriptingClasses* GetAIScriptingClasses()
{
    if (gAIScriptingClasses != nullptr)
        return gAIScriptingClasses;
    if (!IsMonoRunning())
        return nullptr;
    // Lives longer than the struct: after a free, a later call builds a new struct but must not
    // register the two callbacks a second time.
    static bool registered = false;
    gAIScriptingClasses = new AIScriptingClasses();
    FillAIScriptingClasses();
    if (!registered)
    {
        SetupModuleScriptingClasses(&RefillAIScriptingClasses, &FreeAIScriptingClasses);
        registered = true;
    }
    return gAIScriptingClasses;
}

typedef ScriptingObjectWithIntPtrField<NavMeshPath> NavMeshPathArg;

// Turns a script area mask into a Detour filter by copying its bits to the include flags. The cast
// keeps the bit pattern, so -1 becomes 0xFFFFFFFF and includes every flag bit. Area costs stay at
// the filter's defaults; only the path calculation replaces them afterwards.
dtQueryFilter MaskFilter(int areaMask)
{
    dtQueryFilter filter;
    filter.setIncludeFlags((uint32_t)areaMask);
    return filter;
}

// Raises for a null hit and otherwise hands the same pointer back. The queries call it first,
// because the code after it passes the pointer on with or without a manager.
NavMeshHit* CheckedHit(NavMeshHit* hit)
{
    if (hit == nullptr)
        Scripting::RaiseNullException("hit");
    return hit;
}

// The hit is checked before the manager is fetched, so a null hit raises even when there is no
// manager. In that state the hit is invalidated along with the false result, so the script does
// not read leftovers of an earlier query.
bool NavMesh_CUSTOM_INTERNAL_CALL_Raycast(const Vector3f* source, const Vector3f* target, NavMeshHit* hit, int areaMask)
{
    CheckedHit(hit);
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    return manager->Raycast(hit, *source, *target, MaskFilter(areaMask));
}

// Computes into the caller's native path object instead of returning a new one. With no manager it
// returns false before changing that object, which then keeps whatever polygons and status it had.
bool NavMesh_CUSTOM_INTERNAL_CALL_CalculatePathInternal(const Vector3f* source, const Vector3f* target, int areaMask,
                                                        MonoObject* path)
{
    if (path == nullptr)
        Scripting::RaiseNullException("path");
    NavMeshPath& native = NavMeshPathArg(path).GetReference();
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return false;
    dtQueryFilter filter = MaskFilter(areaMask);
    // The filter is built per call, so the current cost of each area is copied in every time. When
    // the areas object is absent, the filter's own default costs stay in force.
    if (const NavMeshAreas* areas = GetNavMeshAreasPtr())
        for (int i = 0; i < NavMeshAreas::kAreaCount; ++i)
            filter.setAreaCost(i, areas->GetArea((unsigned)i).cost);
    // The manager's result is reduced to yes or no: 0 or less becomes false, 1 or more becomes
    // true.
    return manager->CalculatePolygonPath(&native, *source, *target, filter) > 0;
}

// Keeps the same contract as the raycast: a null hit raises, and a missing manager invalidates the
// hit and gives false.
bool NavMesh_CUSTOM_INTERNAL_CALL_FindClosestEdge(const Vector3f* source, NavMeshHit* hit, int areaMask)
{
    CheckedHit(hit);
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    return manager->DistanceToEdge(hit, *source, MaskFilter(areaMask));
}

bool NavMesh_CUSTOM_INTERNAL_CALL_SamplePosition(const Vector3f* source, NavMeshHit* hit, float maxDistance, int areaMask)
{
    CheckedHit(hit);
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    // The manager takes the distance last, while the script call has it before the mask. Both are
    // plain numbers, so take care with the order when changing either signature.
    return manager->SamplePosition(hit, *source, MaskFilter(areaMask), maxDistance);
}

// Serves both SetLayerCost and SetAreaCost. Without an areas object the call is dropped silently.
// The index is converted to unsigned, so -1 arrives as 4294967295 and not as a negative value.
void NavMesh_CUSTOM_SetAreaCost(int index, float cost)
{
    if (NavMeshAreas* areas = GetNavMeshAreasPtr())
        areas->SetAreaCost((unsigned)index, cost);
}

// Returns 0 when there is no areas object, which a caller cannot tell from an area whose cost is
// 0.
float NavMesh_CUSTOM_GetAreaCost(int index)
{
    const NavMeshAreas* areas = GetNavMeshAreasPtr();
    return areas != nullptr ? areas->GetAreaCost((unsigned)index) : 0.0f;
}

// Returns -1 without an areas object, before the name is even converted. Otherwise the UTF-8 text
// is copied by pointer and length into the engine's own string type for the lookup.
int NavMesh_CUSTOM_GetAreaFromName(MonoString* name)
{
    const NavMeshAreas* areas = GetNavMeshAreasPtr();
    if (areas == nullptr)
        return -1;
    const std::string text = BindingsInternal::ToUTF8(name);
    return areas->GetAreaFromName(core::string(text.c_str(), text.size()));
}

// Copies the vector's memory into a new script array in one block, which requires the script
// Vector3 to have exactly the size and layout of Vector3f. An empty input gives an array of length
// 0, not null.
MonoArray* NewVector3Array(const std::vector<Vector3f>& values)
{
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().vector3, sizeof(Vector3f), values.size());
    // An empty array has no element 0 whose address could be taken, so the copy is skipped.
    if (!values.empty())
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(Vector3f)), values.data(), values.size() * sizeof(Vector3f));
    return array;
}

// The int counterpart of NewVector3Array: six 4-byte indices, for example, are copied as one block
// of 24 bytes.
MonoArray* NewIntArray(const std::vector<int>& values)
{
    MonoArray* array = scripting_array_new(mono_get_int32_class(), sizeof(int), values.size());
    if (!values.empty())
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(int)), values.data(), values.size() * sizeof(int));
    return array;
}

// Stores an array in a field found by name, and leaves the object as it is when the class has no
// such field. For a reference field Mono expects the object pointer itself, so the array is passed
// and not its address.
void SetArrayField(MonoObject* object, MonoClass* klass, const char* name, MonoArray* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, value);
}

// Returns the triangulation as one script object. Without a manager that object holds three empty
// arrays; null comes back only when the script class cannot be had.
MonoObject* NavMesh_CUSTOM_TriangulateInternal()
{
    NavMeshManager::Triangulation triangulation;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->Triangulate(triangulation);
    const AIScriptingClasses* classes = GetAIScriptingClasses();
    if (classes == nullptr || classes->navMeshTriangulation == nullptr)
        return nullptr;
    MonoObject* result = scripting_object_new(classes->navMeshTriangulation);
    // The three names have to match the script class's fields. A renamed field raises no error
    // here and simply stays unset.
    SetArrayField(result, classes->navMeshTriangulation, "vertices", NewVector3Array(triangulation.vertices));
    SetArrayField(result, classes->navMeshTriangulation, "indices", NewIntArray(triangulation.indices));
    SetArrayField(result, classes->navMeshTriangulation, "areas", NewIntArray(triangulation.areas));
    return result;
}

// Returns vertices and indices through out pointers and leaves the areas out. Either pointer may
// be null to skip that array; without a manager the arrays handed out have length 0.
void NavMesh_CUSTOM_Triangulate(MonoArray** vertices, MonoArray** indices)
{
    NavMeshManager::Triangulation triangulation;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->Triangulate(triangulation);
    if (vertices != nullptr)
        *vertices = NewVector3Array(triangulation.vertices);
    if (indices != nullptr)
        *indices = NewIntArray(triangulation.indices);
}

// These two calls do nothing, but the table below still names them, so a script that uses them
// finds a handler.
void NavMesh_CUSTOM_AddOffMeshLinks() {}
void NavMesh_CUSTOM_RestoreNavMesh() {}

// Without a manager the value is not kept anywhere: setting 5 and then reading gives the getter's
// fallback of 2.
void NavMesh_CUSTOM_SetAvoidancePredictionTime(float t)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetAvoidancePredictionTime(t);
}

float NavMesh_CUSTOM_GetAvoidancePredictionTime()
{
    const NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetAvoidancePredictionTime() : 2.0f;
}

void NavMesh_CUSTOM_SetPathfindingIterationsPerFrame(int n)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetPathfindingIterationsPerFrame(n);
}

// Falls back to 100 without a manager, whatever was passed to the setter before.
int NavMesh_CUSTOM_GetPathfindingIterationsPerFrame()
{
    const NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetPathfindingIterationsPerFrame() : 100;
}

// --- NavMeshPath ---

void NavMeshPath_CUSTOM_ctor(MonoObject* self)
{
    // The script object owns this native path from here on. It has to be freed with the same
    // memory label, as DestroyNavMeshPath does.
    NavMeshPath* path = OSTRA_NEW(NavMeshPath, kMemAI)();
    NavMeshPathArg(self).SetPtr(path);
}

void NavMeshPath_CUSTOM_DestroyNavMeshPath(MonoObject* self)
{
    NavMeshPathArg field(self);
    NavMeshPath* path = field.GetPtr();
    // The field is cleared before the path is deleted, so the script object never holds a dangling
    // pointer and a second destroy call finds null and does nothing.
    field.SetPtr(nullptr);
    if (path != nullptr)
        OSTRA_DELETE(path, kMemAI);
}

// Fills the caller's array and returns the manager's corner count. The array length is passed as
// the capacity, so a longer path has to fit into what the caller supplied.
int NavMeshPath_CUSTOM_GetCornersNonAlloc(MonoObject* self, MonoArray* results)
{
    const NavMeshPath& path = NavMeshPathArg(self).GetReference();
    if (results == nullptr)
        Scripting::RaiseNullException("results");
    const int length = (int)scripting_array_length(results);
    NavMeshManager* manager = GetNavMeshManager();
    // A zero length has to leave here, because the next step takes the address of element 0.
    if (manager == nullptr || length == 0)
        return 0;
    Vector3f* corners = static_cast<Vector3f*>(scripting_array_element_ptr(results, 0, sizeof(Vector3f)));
    return manager->CalculatePathCorners(corners, length, path);
}

// Allocates an array of exactly the corners found, unlike GetCornersNonAlloc. Without a manager
// the count stays 0 and the script gets an empty array.
MonoArray* NavMeshPath_CUSTOM_CalculateCornersInternal(MonoObject* self)
{
    const NavMeshPath& path = NavMeshPathArg(self).GetReference();
    // The buffer is sized from the polygon count before the corners are known: 5 polygons give
    // room for 7 corners, and an empty path still gives room for 2. The resize below cuts it to
    // the real count.
    std::vector<Vector3f> corners((size_t)path.GetPolygonCount() + 2);
    int count = 0;
    if (NavMeshManager* manager = GetNavMeshManager())
        count = manager->CalculatePathCorners(corners.data(), (int)corners.size(), path);
    corners.resize((size_t)count);
    return NewVector3Array(corners);
}

// What the native path stores is polygons, and corners are computed from them on request, so
// clearing the polygons is what clears the corners. The native object itself stays allocated for
// reuse.
void NavMeshPath_CUSTOM_ClearCornersInternal(MonoObject* self)
{
    NavMeshPathArg(self).GetReference().ClearPolygons();
}

int NavMeshPath_Get_Custom_PropStatus(MonoObject* self)
{
    return NavMeshPathArg(self).GetReference().GetStatus();
}

// --- OffMeshLink ---

typedef ReadOnlyScriptingObjectOfType<OffMeshLink> OffMeshLinkArg;
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArg;

// Turns an instance ID back into a link's script object. The ID may belong to no object or to one
// of another class, so both are checked and give null; OffMeshLink::AddConnection hands the
// manager this kind of ID.
MonoObject* OffMeshLinkData_CUSTOM_GetOffMeshLinkInternal(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || !object->IsDerivedFrom(OffMeshLink::GetClassIDStatic()))
        return nullptr;
    return Scripting::ScriptingWrapperFor(object);
}

bool OffMeshLink_Get_Custom_PropActivated(MonoObject* self)
{
    return OffMeshLinkArg(self).GetReference().GetActivated();
}
void OffMeshLink_Set_Custom_PropActivated(MonoObject* self, bool value)
{
    // A live connection is switched at once; without one the value is stored and applied when the
    // next connection is built.
    OffMeshLinkArg(self).GetReference().SetActivated(value);
}
bool OffMeshLink_Get_Custom_PropOccupied(MonoObject* self)
{
    return OffMeshLinkArg(self).GetReference().GetOccupied();
}
float OffMeshLink_Get_Custom_PropCostOverride(MonoObject* self)
{
    return OffMeshLinkArg(self).GetReference().GetCostOverride();
}
void OffMeshLink_Set_Custom_PropCostOverride(MonoObject* self, float value)
{
    OffMeshLinkArg(self).GetReference().SetCostOverride(value);
}
bool OffMeshLink_Get_Custom_PropBiDirectional(MonoObject* self)
{
    return OffMeshLinkArg(self).GetReference().GetBiDirectional();
}
void OffMeshLink_Set_Custom_PropBiDirectional(MonoObject* self, bool value)
{
    // Only the flag is stored. An existing connection keeps its direction until the next rebuild,
    // for example through UpdatePositions.
    OffMeshLinkArg(self).GetReference().SetBiDirectional(value);
}
void OffMeshLink_CUSTOM_UpdatePositions(MonoObject* self)
{
    OffMeshLinkArg(self).GetReference().UpdatePositions();
}
int OffMeshLink_Get_Custom_PropArea(MonoObject* self)
{
    return (int)OffMeshLinkArg(self).GetReference().GetArea();
}
void OffMeshLink_Set_Custom_PropArea(MonoObject* self, int value)
{
    // A changed area rebuilds the connection immediately if the link is active and enabled, while
    // setting the same area again does nothing.
    OffMeshLinkArg(self).GetReference().SetArea((uint32_t)value);
}
bool OffMeshLink_Get_Custom_PropAutoUpdatePositions(MonoObject* self)
{
    return OffMeshLinkArg(self).GetReference().GetAutoUpdatePositions();
}
void OffMeshLink_Set_Custom_PropAutoUpdatePositions(MonoObject* self, bool value)
{
    // Takes effect the next time the link's UpdateMovedPositions runs; nothing is rebuilt here.
    OffMeshLinkArg(self).GetReference().SetAutoUpdatePositions(value);
}
MonoObject* OffMeshLink_Get_Custom_PropStartTransform(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(OffMeshLinkArg(self).GetReference().GetStartTransform());
}
void OffMeshLink_Set_Custom_PropStartTransform(MonoObject* self, MonoObject* value)
{
    OffMeshLink& link = OffMeshLinkArg(self).GetReference();
    // The link accepts a null transform: it is stored, and the next rebuild then makes no
    // connection.
    link.SetStartTransform(TransformArg(value).GetPtr());
}
MonoObject* OffMeshLink_Get_Custom_PropEndTransform(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(OffMeshLinkArg(self).GetReference().GetEndTransform());
}
void OffMeshLink_Set_Custom_PropEndTransform(MonoObject* self, MonoObject* value)
{
    OffMeshLink& link = OffMeshLinkArg(self).GetReference();
    link.SetEndTransform(TransformArg(value).GetPtr());
}

// Entry i here is served by entry i of the function table, so both must be changed together and in
// the same order. The navMeshLayer names share their handlers with the area names.
const char* const s_OffMeshLinkNames[] = {
    "OstraEngine.OffMeshLinkData::GetOffMeshLinkInternal",
    "OstraEngine.OffMeshLink::get_activated",
    "OstraEngine.OffMeshLink::set_activated",
    "OstraEngine.OffMeshLink::get_occupied",
    "OstraEngine.OffMeshLink::get_costOverride",
    "OstraEngine.OffMeshLink::set_costOverride",
    "OstraEngine.OffMeshLink::get_biDirectional",
    "OstraEngine.OffMeshLink::set_biDirectional",
    "OstraEngine.OffMeshLink::UpdatePositions",
    "OstraEngine.OffMeshLink::get_navMeshLayer",
    "OstraEngine.OffMeshLink::set_navMeshLayer",
    "OstraEngine.OffMeshLink::get_area",
    "OstraEngine.OffMeshLink::set_area",
    "OstraEngine.OffMeshLink::get_autoUpdatePositions",
    "OstraEngine.OffMeshLink::set_autoUpdatePositions",
    "OstraEngine.OffMeshLink::get_startTransform",
    "OstraEngine.OffMeshLink::set_startTransform",
    "OstraEngine.OffMeshLink::get_endTransform",
    "OstraEngine.OffMeshLink::set_endTransform",
    nullptr,
};
// The casts drop each handler's signature, so the compiler cannot notice one that does not fit the
// script declaration.
const void* const s_OffMeshLinkFunctions[] = {
    (const void*)&OffMeshLinkData_CUSTOM_GetOffMeshLinkInternal,
    (const void*)&OffMeshLink_Get_Custom_PropActivated,
    (const void*)&OffMeshLink_Set_Custom_PropActivated,
    (const void*)&OffMeshLink_Get_Custom_PropOccupied,
    (const void*)&OffMeshLink_Get_Custom_PropCostOverride,
    (const void*)&OffMeshLink_Set_Custom_PropCostOverride,
    (const void*)&OffMeshLink_Get_Custom_PropBiDirectional,
    (const void*)&OffMeshLink_Set_Custom_PropBiDirectional,
    (const void*)&OffMeshLink_CUSTOM_UpdatePositions,
    (const void*)&OffMeshLink_Get_Custom_PropArea,
    (const void*)&OffMeshLink_Set_Custom_PropArea,
    (const void*)&OffMeshLink_Get_Custom_PropArea,
    (const void*)&OffMeshLink_Set_Custom_PropArea,
    (const void*)&OffMeshLink_Get_Custom_PropAutoUpdatePositions,
    (const void*)&OffMeshLink_Set_Custom_PropAutoUpdatePositions,
    (const void*)&OffMeshLink_Get_Custom_PropStartTransform,
    (const void*)&OffMeshLink_Set_Custom_PropStartTransform,
    (const void*)&OffMeshLink_Get_Custom_PropEndTransform,
    (const void*)&OffMeshLink_Set_Custom_PropEndTransform,
    nullptr,
};
// Both arrays hold pointers, so equal sizes mean equal counts, including the closing null. It
// catches a forgotten entry but not two swapped ones.
static_assert(sizeof(s_OffMeshLinkNames) == sizeof(s_OffMeshLinkFunctions), "one handler per name");

// Pairs by position with s_NavMeshFunctions. The three Layer names lead to the same handlers as
// the Area names, so both spellings read and write the same values.
const char* const s_NavMeshNames[] = {
    "OstraEngine.NavMesh::INTERNAL_CALL_Raycast",
    "OstraEngine.NavMesh::INTERNAL_CALL_CalculatePathInternal",
    "OstraEngine.NavMesh::INTERNAL_CALL_FindClosestEdge",
    "OstraEngine.NavMesh::INTERNAL_CALL_SamplePosition",
    "OstraEngine.NavMesh::SetLayerCost",
    "OstraEngine.NavMesh::GetLayerCost",
    "OstraEngine.NavMesh::GetNavMeshLayerFromName",
    "OstraEngine.NavMesh::SetAreaCost",
    "OstraEngine.NavMesh::GetAreaCost",
    "OstraEngine.NavMesh::GetAreaFromName",
    "OstraEngine.NavMesh::TriangulateInternal",
    "OstraEngine.NavMesh::Triangulate",
    "OstraEngine.NavMesh::AddOffMeshLinks",
    "OstraEngine.NavMesh::RestoreNavMesh",
    "OstraEngine.NavMesh::SetAvoidancePredictionTime",
    "OstraEngine.NavMesh::GetAvoidancePredictionTime",
    "OstraEngine.NavMesh::SetPathfindingIterationsPerFrame",
    "OstraEngine.NavMesh::GetPathfindingIterationsPerFrame",
    nullptr,
};
const void* const s_NavMeshFunctions[] = {
    (const void*)&NavMesh_CUSTOM_INTERNAL_CALL_Raycast,
    (const void*)&NavMesh_CUSTOM_INTERNAL_CALL_CalculatePathInternal,
    (const void*)&NavMesh_CUSTOM_INTERNAL_CALL_FindClosestEdge,
    (const void*)&NavMesh_CUSTOM_INTERNAL_CALL_SamplePosition,
    (const void*)&NavMesh_CUSTOM_SetAreaCost,
    (const void*)&NavMesh_CUSTOM_GetAreaCost,
    (const void*)&NavMesh_CUSTOM_GetAreaFromName,
    (const void*)&NavMesh_CUSTOM_SetAreaCost,
    (const void*)&NavMesh_CUSTOM_GetAreaCost,
    (const void*)&NavMesh_CUSTOM_GetAreaFromName,
    (const void*)&NavMesh_CUSTOM_TriangulateInternal,
    (const void*)&NavMesh_CUSTOM_Triangulate,
    (const void*)&NavMesh_CUSTOM_AddOffMeshLinks,
    (const void*)&NavMesh_CUSTOM_RestoreNavMesh,
    (const void*)&NavMesh_CUSTOM_SetAvoidancePredictionTime,
    (const void*)&NavMesh_CUSTOM_GetAvoidancePredictionTime,
    (const void*)&NavMesh_CUSTOM_SetPathfindingIterationsPerFrame,
    (const void*)&NavMesh_CUSTOM_GetPathfindingIterationsPerFrame,
    nullptr,
};
static_assert(sizeof(s_NavMeshNames) == sizeof(s_NavMeshFunctions), "one handler per name");

const char* const s_NavMeshPathNames[] = {
    "OstraEngine.NavMeshPath::.ctor",
    "OstraEngine.NavMeshPath::DestroyNavMeshPath",
    "OstraEngine.NavMeshPath::GetCornersNonAlloc",
    "OstraEngine.NavMeshPath::CalculateCornersInternal",
    "OstraEngine.NavMeshPath::ClearCornersInternal",
    "OstraEngine.NavMeshPath::get_status",
    nullptr,
};
// The constructor and destroy entries belong together: the first allocates the native path and the
// second is what frees it.
const void* const s_NavMeshPathFunctions[] = {
    (const void*)&NavMeshPath_CUSTOM_ctor,
    (const void*)&NavMeshPath_CUSTOM_DestroyNavMeshPath,
    (const void*)&NavMeshPath_CUSTOM_GetCornersNonAlloc,
    (const void*)&NavMeshPath_CUSTOM_CalculateCornersInternal,
    (const void*)&NavMeshPath_CUSTOM_ClearCornersInternal,
    (const void*)&NavMeshPath_Get_Custom_PropStatus,
    nullptr,
};
static_assert(sizeof(s_NavMeshPathNames) == sizeof(s_NavMeshPathFunctions), "one handler per name");
} // namespace

void ExportNavMeshBindings()
{
    RegisterBindingTable(s_NavMeshNames, s_NavMeshFunctions);
}

void ExportNavMeshPathBindings()
{
    RegisterBindingTable(s_NavMeshPathNames, s_NavMeshPathFunctions);
}

void ExportOffMeshLinkBindings()
{
    RegisterBindingTable(s_OffMeshLinkNames, s_OffMeshLinkFunctions);
}
