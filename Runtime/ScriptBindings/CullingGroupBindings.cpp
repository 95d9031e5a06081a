// The culling-group export: OstraEngine.CullingGroup over the native group its pointer field owns.
// The native group keeps a strong handle on the script object, so events can reach it until
// Dispose; the group's sphere array is the script's own array, pinned by the group.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

namespace
{
// Init creates the native group, stores it in the script object's pointer field and gives the
// group its way back to that object. From then on the handlers fetch the group from the field and
// pass settings, the sphere array and queries on to it. Dispose ends this on the main thread. The
// finaliser path does the same for a group that was never disposed, but leaves the deletion to the
// manager when there is one.
typedef ScriptingObjectWithIntPtrField<CullingGroup> CullingGroupArg;
typedef ReadOnlyScriptingObjectOfType<Camera> CullingGroupCameraArg;
typedef ReadOnlyScriptingObjectOfType<Transform> CullingGroupTransformArg;

// Used by every handler that needs a living group. Dispose and the finaliser read the field with
// GetPtr instead, because an empty field is normal for them.
CullingGroup& GroupOf(MonoObject* self)
{
    return CullingGroupArg(self).GetReference();
}

void DisposeGroup(MonoObject* self)
{
    CullingGroupArg field(self);
    CullingGroup* group = field.GetPtr();
    // The field is emptied before the delete, so nothing that runs during the group's destruction
    // can find a half-destroyed group through the script object. It also makes a second Dispose do
    // nothing.
    field.SetPtr(nullptr);
    if (group != nullptr)
        OSTRA_DELETE(group, kMemCulling);
}

void CullingGroup_CUSTOM_Dispose(MonoObject* self)
{
    DisposeGroup(self);
}
bool CullingGroup_Get_Custom_PropEnabled(MonoObject* self)
{
    return GroupOf(self).IsEnabled();
}
void CullingGroup_Set_Custom_PropEnabled(MonoObject* self, bool value)
{
    GroupOf(self).SetEnabled(value);
}
MonoObject* CullingGroup_Get_Custom_PropTargetCamera(MonoObject* self)
{
    // The group holds the camera's instance ID, and the PPtr turns it back into a pointer on each
    // read. A camera destroyed since then comes out as null, not as a dangling pointer.
    PPtr<Camera> camera(GroupOf(self).GetTargetCamera());
    return Scripting::ScriptingWrapperFor((Camera*)camera);
}
void CullingGroup_Set_Custom_PropTargetCamera(MonoObject* self, MonoObject* value)
{
    CullingGroup& group = GroupOf(self);
    Camera* camera = CullingGroupCameraArg(value).GetPtr();
    // Storing the ID leaves the group free of any tie to the camera's lifetime. A null camera is
    // stored as 0, meaning no target.
    group.SetTargetCamera(camera != nullptr ? camera->GetInstanceID() : 0);
}
void CullingGroup_CUSTOM_SetBoundingSpheres(MonoObject* self, MonoArray* array)
{
    // The managed array object itself is passed, not its elements, because the group pins it and
    // reads the script's later changes in place.
    GroupOf(self).SetBoundingSpheres(array);
}
void CullingGroup_CUSTOM_SetBoundingSphereCount(MonoObject* self, int count)
{
    // A negative count is far above any array length and is refused with the group's warning.
    GroupOf(self).SetBoundingSphereCount((uint32_t)count);
}
void CullingGroup_CUSTOM_EraseSwapBack(MonoObject* self, int index)
{
    GroupOf(self).EraseSwapBack((uint32_t)index);
}
int CullingGroup_CUSTOM_QueryIndices(MonoObject* self, bool visible, int distanceIndex, int options, MonoArray* result,
                                     int firstIndex)
{
    // This has to come before the cast to unsigned below, where -1 would turn into 4294967295.
    if (firstIndex < 0)
        Scripting::RaiseOutOfRangeException("firstIndex must not be negative.");
    CullingGroup& group = GroupOf(self);
    uint32_t* elements = nullptr;
    uint32_t length = 0;
    // A null result array leaves a null pointer and length 0. The length goes to the query with
    // the pointer, so that it knows how much room there is.
    if (result != nullptr)
    {
        length = (uint32_t)scripting_array_length(result);
        // The script's array holds signed 32-bit integers. They are written as unsigned, which has
        // the same width, so the indices land in place without a copy.
        elements = length != 0 ? static_cast<uint32_t*>(scripting_array_element_ptr(result, 0, sizeof(uint32_t))) : nullptr;
    }
    return group.QueryIndices(visible, distanceIndex, options, elements, (uint32_t)firstIndex, length);
}
// Checked here as well as natively: a script reading past the count learns of its fault.
const CullingGroup& CheckedSphere(MonoObject* self, int index)
{
    const CullingGroup& group = GroupOf(self);
    // The sign is tested first, so the unsigned comparison sees only real indices. With 5 spheres,
    // 4 passes and 5 raises, even if the array behind them is longer.
    if (index < 0 || (uint32_t)index >= group.GetBoundingSphereCount())
        Scripting::RaiseOutOfRangeException("Sphere index is out of range.");
    return group;
}
bool CullingGroup_CUSTOM_IsVisible(MonoObject* self, int index)
{
    return CheckedSphere(self, index).IsVisible((uint32_t)index);
}
int CullingGroup_CUSTOM_GetDistance(MonoObject* self, int index)
{
    return CheckedSphere(self, index).GetDistance((uint32_t)index);
}
void CullingGroup_CUSTOM_SetBoundingDistances(MonoObject* self, MonoArray* distances)
{
    CullingGroup& group = GroupOf(self);
    // A null array and an empty one both end as a null pointer with count 0, so either can be used
    // to take the distances away.
    const int count = distances != nullptr ? (int)scripting_array_length(distances) : 0;
    const float* elements =
        count != 0 ? static_cast<const float*>(scripting_array_element_ptr(distances, 0, sizeof(float))) : nullptr;
    group.SetBoundingDistances(elements, count);
}
void CullingGroup_CUSTOM_INTERNAL_CALL_SetDistanceReferencePoint(MonoObject* self, const Vector3f* point)
{
    GroupOf(self).SetDistanceReferencePoint(*point);
}
void CullingGroup_CUSTOM_SetDistanceReferencePoint(MonoObject* self, MonoObject* transform)
{
    // The other way to set the reference: a transform in place of a fixed point. Null is passed on
    // as it is.
    GroupOf(self).SetDistanceReferenceTransform(CullingGroupTransformArg(transform).GetPtr());
}
void CullingGroup_CUSTOM_Init(MonoObject* self)
{
    CullingGroup* group = OSTRA_NEW(CullingGroup, kMemCulling)();
    // The field is filled before the group learns of its script object, so from the moment the
    // group can reach the object, the object also leads back to the group.
    CullingGroupArg(self).SetPtr(group);
    group->SetScriptingObject(self);

}
void CullingGroup_CUSTOM_FinalizerFailure(MonoObject* self)
{
    // Logged before anything else, so the message appears even when the field turns out to be
    // empty.
    DebugStringToFile("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This "
                      "will likely result in a crash.",
                      0, __FILE__, __LINE__, kLogModeError);
    // This runs on the finaliser thread: the group leaves the manager's list on the main thread.
    CullingGroupArg field(self);
    CullingGroup* group = field.GetPtr();
    // Cleared on this thread at once, although the deletion may happen later, so the script object
    // never leads to a group that is waiting to be deleted.
    field.SetPtr(nullptr);
    if (group == nullptr)
        return;
    // Without a manager there is no list to leave and nobody to hand the group to, so it is
    // deleted right here.
    if (CullingGroupManager* manager = GetCullingGroupManagerPtr())
        manager->DeleteOnMainThread(group);
    else
        OSTRA_DELETE(group, kMemCulling);
}

// Each entry belongs to the function at the same position in the next table. A new row goes into
// both, before the closing null.
const char* const s_CullingGroupBindingNames[] = {
    "OstraEngine.CullingGroup::Dispose",
    "OstraEngine.CullingGroup::get_enabled",
    "OstraEngine.CullingGroup::set_enabled",
    "OstraEngine.CullingGroup::get_targetCamera",
    "OstraEngine.CullingGroup::set_targetCamera",
    "OstraEngine.CullingGroup::SetBoundingSpheres",
    "OstraEngine.CullingGroup::SetBoundingSphereCount",
    "OstraEngine.CullingGroup::EraseSwapBack",
    "OstraEngine.CullingGroup::QueryIndices",
    "OstraEngine.CullingGroup::IsVisible",
    "OstraEngine.CullingGroup::GetDistance",
    "OstraEngine.CullingGroup::SetBoundingDistances",
    "OstraEngine.CullingGroup::INTERNAL_CALL_SetDistanceReferencePoint",
    "OstraEngine.CullingGroup::SetDistanceReferencePoint",
    "OstraEngine.CullingGroup::Init",
    "OstraEngine.CullingGroup::FinalizerFailure",
    nullptr,
};
// The addresses are stored without their types. The bool parameters and results here have to stay
// one byte wide on both sides, which no check enforces.
const void* const s_CullingGroupBindingFunctions[] = {
    (const void*)&CullingGroup_CUSTOM_Dispose,
    (const void*)&CullingGroup_Get_Custom_PropEnabled,
    (const void*)&CullingGroup_Set_Custom_PropEnabled,
    (const void*)&CullingGroup_Get_Custom_PropTargetCamera,
    (const void*)&CullingGroup_Set_Custom_PropTargetCamera,
    (const void*)&CullingGroup_CUSTOM_SetBoundingSpheres,
    (const void*)&CullingGroup_CUSTOM_SetBoundingSphereCount,
    (const void*)&CullingGroup_CUSTOM_EraseSwapBack,
    (const void*)&CullingGroup_CUSTOM_QueryIndices,
    (const void*)&CullingGroup_CUSTOM_IsVisible,
    (const void*)&CullingGroup_CUSTOM_GetDistance,
    (const void*)&CullingGroup_CUSTOM_SetBoundingDistances,
    (const void*)&CullingGroup_CUSTOM_INTERNAL_CALL_SetDistanceReferencePoint,
    (const void*)&CullingGroup_CUSTOM_SetDistanceReferencePoint,
    (const void*)&CullingGroup_CUSTOM_Init,
    (const void*)&CullingGroup_CUSTOM_FinalizerFailure,
    nullptr,
};
// Equal sizes prove equal row counts but not the same order, which still has to be compared by
// eye.
static_assert(sizeof(s_CullingGroupBindingNames) == sizeof(s_CullingGroupBindingFunctions), "one handler per name");
} // namespace

void RegisterCullingGroupInternalCalls()
{
    RegisterBindingTable(s_CullingGroupBindingNames, s_CullingGroupBindingFunctions);
}
