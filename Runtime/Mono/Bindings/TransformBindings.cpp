// Internal calls of OstraEngine.Transform, OstraEngine.RectTransform and
// OstraEngine.DrivenRectTransformTracker.
#include <cstring>
#include <string>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

using BindingsInternal::ToUTF8;

namespace
{
// Two ways of unwrapping are used below: GetReference where the object is required, and GetPtr
// where null has a meaning, such as "no parent".
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArg;
typedef ReadOnlyScriptingObjectOfType<UI::RectTransform> RectTransformArg;

// Nearly all Transform calls resolve their script object here, so what happens with an unusable
// self is decided in one place, by GetReference.
Transform& Self(MonoObject* self)
{
    return TransformArg(self).GetReference();
}

// 16 floats, column by column, on both sides.
void CopyMatrix4x4(const Matrix4x4f& source, Matrix4x4f* destination)
{
    // Both sides have the same type, so a raw copy of 16 floats, 64 bytes, keeps the element
    // order. The destination must have room for the full matrix and must not overlap the source.
    memcpy(destination, &source, sizeof(Matrix4x4f));
}

void Transform_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetPosition();
}
void Transform_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    Self(self).SetPosition(*value);
}
void Transform_CUSTOM_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalPosition();
}
void Transform_CUSTOM_INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value)
{
    Self(self).SetLocalPosition(*value);
}
// The rotation order travels as a plain int and is cast, not translated, so the numbering used by
// scripts has to agree with math::RotationOrder.
void Transform_CUSTOM_INTERNAL_CALL_GetLocalEulerAngles(MonoObject* self, int order, Vector3f* value)
{
    *value = Self(self).GetLocalEulerAngles((math::RotationOrder)order);
}
// The order comes last here but directly after self in the getter. The signatures have to match
// the script declarations, so do not align them for looks.
void Transform_CUSTOM_INTERNAL_CALL_SetLocalEulerAngles(MonoObject* self, const Vector3f* euler, int order)
{
    Self(self).SetLocalEulerAngles(*euler, (math::RotationOrder)order);
}
void Transform_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetRotation();
}
void Transform_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    Self(self).SetRotation(*value);
}
void Transform_CUSTOM_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetLocalRotation();
}
void Transform_CUSTOM_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value)
{
    Self(self).SetLocalRotation(*value);
}
void Transform_CUSTOM_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalScale();
}
void Transform_CUSTOM_INTERNAL_set_localScale(MonoObject* self, const Vector3f* value)
{
    Self(self).SetLocalScale(*value);
}
// The parent is fetched as a pointer and handed on as it is, with no separate branch for a
// transform without one.
MonoObject* Transform_Get_Custom_PropParentInternal(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(Self(self).GetParent());
}
// Assigning the parent property acts like SetParent with worldPositionStays set to true.
void Transform_Set_Custom_PropParentInternal(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    // GetPtr is used instead of GetReference because null is a legal parent: DetachChildren also
    // passes nullptr to move a child out of its parent.
    transform.SetParent(TransformArg(parent).GetPtr(), Transform::kWorldPositionStays);
}
// The flag decides which values survive the change. Take an unrotated, unscaled parent at (5,0,0)
// and a child at local (1,0,0), so at world (6,0,0). Moved to no parent, the child stays at world
// (6,0,0) if the flag is set; otherwise it keeps (1,0,0) and so moves in the world.
void Transform_CUSTOM_SetParent(MonoObject* self, MonoObject* parent, MonoBoolean worldPositionStays)
{
    Transform& transform = Self(self);
    // Any nonzero MonoBoolean counts as true, not just 1.
    transform.SetParent(TransformArg(parent).GetPtr(),
                        worldPositionStays != 0 ? Transform::kWorldPositionStays : Transform::kLocalValuesStay);
}
void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    CopyMatrix4x4(Self(self).GetWorldToLocalMatrix(), value);
}
void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    CopyMatrix4x4(Self(self).GetLocalToWorldMatrix(), value);
}
// Registered under two script names, RotateAroundInternal and RotateAround, so both behave alike.
void Transform_CUSTOM_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float angle)
{
    Self(self).RotateAround(*axis, angle);
}
// Turns the transform towards a world position in up to two attempts. The first honours worldUp;
// if it fails, the second only aims the z axis at the target. If the target is too close to give a
// direction, the rotation is left as it was.
void Transform_CUSTOM_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform& transform = Self(self);
    const Vector3f from = transform.GetPosition();
    // Points from the transform to the target and is not normalised: from (1,0,0) to (1,0,5) it is
    // (0,0,5). The fallback below needs its length.
    const Vector3f direction(worldPosition->x - from.x, worldPosition->y - from.y, worldPosition->z - from.z);
    // Starts as the identity in x, y, z, w order. It is applied only after one of the two attempts
    // has filled it in.
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // A false result means that direction and worldUp gave no usable rotation. A direction
    // parallel to worldUp, for instance, leaves the turn about the viewing axis undetermined, and
    // the fallback can still handle such a case.
    if (LookRotationToQuaternion(direction, *worldUp, &rotation))
    {
        transform.SetRotation(rotation);
        // Without this return the fallback would replace the rotation just set with one that
        // ignores worldUp.
        return;
    }
    const float length = Magnitude(direction);
    // Guards the division below. A target at the transform's own position has length 0 and ends
    // here without a change.
    if (length > Vector3f::epsilon)
    {
        Matrix3x3f m;
        // Builds the rotation that carries the z axis onto the unit direction; for (0,5,0) the
        // division by 5 gives (0,1,0). As worldUp takes no part, the roll about that direction is
        // whatever SetFromToRotation yields.
        m.SetFromToRotation(Vector3f::zAxis, direction / length);
        // SetRotation takes a quaternion, so the matrix serves only as a step on the way.
        MatrixToQuaternion(m, rotation);
        transform.SetRotation(rotation);
    }
}
// Directions, vectors and points each have their own native conversion, with an inverse beside it.
// The signatures are identical, so the compiler would not catch one being called or listed in
// place of another.
void Transform_CUSTOM_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).TransformDirection(*in);
}
void Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).InverseTransformDirection(*in);
}
void Transform_CUSTOM_INTERNAL_CALL_TransformVector(MonoObject* self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).TransformVector(*in);
}
void Transform_CUSTOM_INTERNAL_CALL_InverseTransformVector(MonoObject* self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).InverseTransformVector(*in);
}
void Transform_CUSTOM_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).TransformPoint(*in);
}
void Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).InverseTransformPoint(*in);
}
MonoObject* Transform_Get_Custom_PropRoot(MonoObject* self)
{
    // GetRoot yields a reference where GetParent yields a pointer, so there is no null case and
    // the address is taken for the wrapper.
    return Scripting::ScriptingWrapperFor(&Self(self).GetRoot());
}
// Serves both get_childCount and GetChildCount in the table.
int Transform_Get_Custom_PropChildCount(MonoObject* self)
{
    return (int)Self(self).GetChildrenCount();
}
void Transform_CUSTOM_DetachChildren(MonoObject* self)
{
    Transform& transform = Self(self);
    // The list shrinks as children leave, so the loop takes index 0 each time instead of counting
    // upwards, which would pass over children. With three children the count goes 3, 2, 1, 0.
    while (transform.GetChildrenCount() > 0)
    {
        // Must be read before SetParent, as the check below compares the count on both sides of
        // that call.
        const size_t before = transform.GetChildrenCount();
        // The children keep their world placement when they lose their parent.
        transform.GetChild(0).SetParent(nullptr, Transform::kWorldPositionStays);
        // A refused change would loop for ever.
        if (transform.GetChildrenCount() >= before)
            break;
    }
}
void Transform_CUSTOM_SetAsFirstSibling(MonoObject* self)
{
    Self(self).SetSiblingIndexInternal(0, true);
}
void Transform_CUSTOM_SetAsLastSibling(MonoObject* self)
{
    // The largest 32-bit int lies beyond any real sibling position and so asks for the last place.
    // Bringing it down to an actual index is left to SetSiblingIndexInternal.
    Self(self).SetSiblingIndexInternal(2147483647, true);
}
void Transform_CUSTOM_SetSiblingIndex(MonoObject* self, int index)
{
    // The index is passed on as given; unlike GetChild, this call does no range check of its own.
    Self(self).SetSiblingIndexInternal(index, true);
}
int Transform_CUSTOM_GetSiblingIndex(MonoObject* self)
{
    return Self(self).GetSiblingIndex();
}
MonoObject* Transform_CUSTOM_Find(MonoObject* self, MonoString* name)
{
    Transform& transform = Self(self);
    // The converted name is a temporary that lives until the end of this full expression, so the
    // character pointer is valid during the search. Keeping that pointer in a variable for a later
    // statement would leave it dangling.
    return Scripting::ScriptingWrapperFor(FindRelativeTransformWithPath(transform, ToUTF8(name).c_str(), false));
}
void Transform_CUSTOM_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetWorldScaleLossy();
}
// A transform counts as a child of itself, so IsChildOf called with its own transform gives 1. The
// parent is unwrapped with GetReference because, unlike in SetParent, it is required here.
MonoBoolean Transform_CUSTOM_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    return IsChildOrSameTransform(transform, TransformArg(parent).GetReference()) ? 1 : 0;
}
MonoBoolean Transform_Get_Custom_PropHasChanged(MonoObject* self)
{
    return Self(self).GetHasChangedDeprecated() ? 1 : 0;
}
void Transform_Set_Custom_PropHasChanged(MonoObject* self, MonoBoolean value)
{
    // Comparing with 0 turns the script's boolean into a C++ bool, so any nonzero value sets the
    // flag.
    Self(self).SetHasChangedDeprecated(value != 0);
}
void Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis, float angle)
{
    Self(self).RotateAroundLocal(*axis, angle);
}
MonoObject* Transform_CUSTOM_GetChild(MonoObject* self, int index)
{
    Transform& transform = Self(self);
    // With three children, 0 to 2 pass while 3 and -1 raise. The sign is tested first, so only a
    // non-negative index is converted to size_t for the comparison. GetChild below relies on this
    // check, and on the raise not returning.
    if (index < 0 || (size_t)index >= transform.GetChildrenCount())
        Scripting::RaiseMonoException("Transform child out of bounds");
    return Scripting::ScriptingWrapperFor(&transform.GetChild((size_t)index));
}
int Transform_Get_Custom_PropHierarchyCapacity(MonoObject* self)
{
    return (int)Self(self).GetHierarchyCapacity();
}
// A request below the current transform count is raised to that count with a warning, not refused,
// so the capacity asked for may not be the one passed on.
void Transform_Set_Custom_PropHierarchyCapacity(MonoObject* self, int capacity)
{
    Transform& transform = Self(self);
    // The count is made signed so that the comparison is signed too. Compared as unsigned, a
    // request of -1 would read as 4294967295 and slip past the test.
    const int count = (int)transform.GetHierarchyCount();
    if (capacity < count)
    {
        // Has to be logged before capacity is overwritten, or the message would show the count
        // twice. Asking for 4 with 10 transforms reports 4 and 10, then passes on 10. The instance
        // ID ties the warning to this transform.
        DebugStringToFile(Format("Changing desired transform hierarchy capacity (%i) to the current transform count (%i)",
                                 capacity, count),
                          0, __FILE__, __LINE__, kLogModeWarning, transform.GetInstanceID());
        capacity = count;
    }
    // The capacity is now at least the count, so a negative request no longer reaches this
    // unsigned cast.
    transform.SetHierarchyCapacity((uint32_t)capacity);
}
int Transform_Get_Custom_PropHierarchyCount(MonoObject* self)
{
    return (int)Self(self).GetHierarchyCount();
}

// ---- OstraEngine.RectTransform

UI::RectTransform& RectSelf(MonoObject* self)
{
    // The RectTransform counterpart of Self, unwrapping to the derived type so that the layout
    // members can be reached.
    return RectTransformArg(self).GetReference();
}

// Takes no self, unlike the calls around it, and answers yes in every case without looking at any
// state.
MonoBoolean DrivenRectTransformTracker_CUSTOM_CanRecordModifications()
{
    return 1;
}
// The rectangle can only be read: no setter is registered for it. Scripts change the layout
// through the anchors, position, size delta and pivot below.
void RectTransform_CUSTOM_INTERNAL_get_rect(MonoObject* self, Rectf* value)
{
    *value = RectSelf(self).GetRect();
}
void RectTransform_CUSTOM_INTERNAL_get_anchorMin(MonoObject* self, Vector2f* value)
{
    *value = RectSelf(self).GetAnchorMin();
}
// The setters leave an approximately unchanged value alone, so the layout is not recomputed.
void RectTransform_CUSTOM_INTERNAL_set_anchorMin(MonoObject* self, const Vector2f* value)
{
    // The comparison with the old value happens inside SetAnchorMin; this call forwards the value
    // every time.
    RectSelf(self).SetAnchorMin(*value);
}
void RectTransform_CUSTOM_INTERNAL_get_anchorMax(MonoObject* self, Vector2f* value)
{
    *value = RectSelf(self).GetAnchorMax();
}
void RectTransform_CUSTOM_INTERNAL_set_anchorMax(MonoObject* self, const Vector2f* value)
{
    RectSelf(self).SetAnchorMax(*value);
}
void RectTransform_CUSTOM_INTERNAL_get_anchoredPosition(MonoObject* self, Vector2f* value)
{
    *value = RectSelf(self).GetAnchoredPosition();
}
void RectTransform_CUSTOM_INTERNAL_set_anchoredPosition(MonoObject* self, const Vector2f* value)
{
    RectSelf(self).SetAnchoredPosition(*value);
}
void RectTransform_CUSTOM_INTERNAL_get_sizeDelta(MonoObject* self, Vector2f* value)
{
    *value = RectSelf(self).GetSizeDelta();
}
void RectTransform_CUSTOM_INTERNAL_set_sizeDelta(MonoObject* self, const Vector2f* value)
{
    RectSelf(self).SetSizeDelta(*value);
}
void RectTransform_CUSTOM_INTERNAL_get_pivot(MonoObject* self, Vector2f* value)
{
    *value = RectSelf(self).GetPivot();
}
void RectTransform_CUSTOM_INTERNAL_set_pivot(MonoObject* self, const Vector2f* value)
{
    RectSelf(self).SetPivot(*value);
}
MonoObject* RectTransform_Get_Custom_PropDrivenByObject(MonoObject* self)
{
    // The getter returns a pointer to const, while the wrapper call needs a non-const one. The
    // cast only bridges that difference; nothing is modified here.
    return Scripting::ScriptingWrapperFor(const_cast<Object*>(RectSelf(self).GetDrivenByObject()));
}
void RectTransform_Set_Custom_PropDrivenByObject(MonoObject* self, MonoObject* object)
{
    // The driver is unwrapped as a plain Object, so it need not be a transform. GetPtr is used
    // because the setter takes a pointer.
    RectSelf(self).SetDrivenByObject(ReadOnlyScriptingObjectOfType<Object>(object).GetPtr());
}
int RectTransform_Get_Custom_PropDrivenProperties(MonoObject* self)
{
    return (int)RectSelf(self).GetDrivenProperties();
}
// Separate from the driving object: setting one does not touch the other here, so a script that
// changes the driver has to update the properties with a second call.
void RectTransform_Set_Custom_PropDrivenProperties(MonoObject* self, int value)
{
    // The int is cast to the enum without translation, so scripts must use the same values as the
    // native DrivenProperties.
    RectSelf(self).SetDrivenProperties((UI::RectTransform::DrivenProperties)value);
}

// Entry n here is bound to entry n of the function list. Two functions appear there twice on
// purpose: the one behind RotateAroundInternal and RotateAround, and the one behind get_childCount
// and GetChildCount. Dropping a repeat from one list would shift all the later names onto wrong
// functions.
const char* const s_TransformBindingNames[] = {
    "OstraEngine.Transform::INTERNAL_get_position",
    "OstraEngine.Transform::INTERNAL_set_position",
    "OstraEngine.Transform::INTERNAL_get_localPosition",
    "OstraEngine.Transform::INTERNAL_set_localPosition",
    "OstraEngine.Transform::INTERNAL_CALL_GetLocalEulerAngles",
    "OstraEngine.Transform::INTERNAL_CALL_SetLocalEulerAngles",
    "OstraEngine.Transform::INTERNAL_get_rotation",
    "OstraEngine.Transform::INTERNAL_set_rotation",
    "OstraEngine.Transform::INTERNAL_get_localRotation",
    "OstraEngine.Transform::INTERNAL_set_localRotation",
    "OstraEngine.Transform::INTERNAL_get_localScale",
    "OstraEngine.Transform::INTERNAL_set_localScale",
    "OstraEngine.Transform::get_parentInternal",
    "OstraEngine.Transform::set_parentInternal",
    "OstraEngine.Transform::SetParent",
    "OstraEngine.Transform::INTERNAL_get_worldToLocalMatrix",
    "OstraEngine.Transform::INTERNAL_get_localToWorldMatrix",
    "OstraEngine.Transform::INTERNAL_CALL_RotateAroundInternal",
    "OstraEngine.Transform::INTERNAL_CALL_LookAt",
    "OstraEngine.Transform::INTERNAL_CALL_TransformDirection",
    "OstraEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
    "OstraEngine.Transform::INTERNAL_CALL_TransformVector",
    "OstraEngine.Transform::INTERNAL_CALL_InverseTransformVector",
    "OstraEngine.Transform::INTERNAL_CALL_TransformPoint",
    "OstraEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
    "OstraEngine.Transform::get_root",
    "OstraEngine.Transform::get_childCount",
    "OstraEngine.Transform::DetachChildren",
    "OstraEngine.Transform::SetAsFirstSibling",
    "OstraEngine.Transform::SetAsLastSibling",
    "OstraEngine.Transform::SetSiblingIndex",
    "OstraEngine.Transform::GetSiblingIndex",
    "OstraEngine.Transform::Find",
    "OstraEngine.Transform::INTERNAL_get_lossyScale",
    "OstraEngine.Transform::IsChildOf",
    "OstraEngine.Transform::get_hasChanged",
    "OstraEngine.Transform::set_hasChanged",
    "OstraEngine.Transform::INTERNAL_CALL_RotateAround",
    "OstraEngine.Transform::INTERNAL_CALL_RotateAroundLocal",
    "OstraEngine.Transform::GetChild",
    "OstraEngine.Transform::GetChildCount",
    "OstraEngine.Transform::get_hierarchyCapacity",
    "OstraEngine.Transform::set_hierarchyCapacity",
    "OstraEngine.Transform::get_hierarchyCount",
    nullptr,
};
const void* const s_TransformBindingFunctions[] = {
    (const void*)&Transform_CUSTOM_INTERNAL_get_position,
    (const void*)&Transform_CUSTOM_INTERNAL_set_position,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localPosition,
    (const void*)&Transform_CUSTOM_INTERNAL_set_localPosition,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_GetLocalEulerAngles,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_SetLocalEulerAngles,
    (const void*)&Transform_CUSTOM_INTERNAL_get_rotation,
    (const void*)&Transform_CUSTOM_INTERNAL_set_rotation,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localRotation,
    (const void*)&Transform_CUSTOM_INTERNAL_set_localRotation,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localScale,
    (const void*)&Transform_CUSTOM_INTERNAL_set_localScale,
    (const void*)&Transform_Get_Custom_PropParentInternal,
    (const void*)&Transform_Set_Custom_PropParentInternal,
    (const void*)&Transform_CUSTOM_SetParent,
    (const void*)&Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localToWorldMatrix,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_RotateAround,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_LookAt,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_TransformDirection,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_TransformVector,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_InverseTransformVector,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_TransformPoint,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint,
    (const void*)&Transform_Get_Custom_PropRoot,
    (const void*)&Transform_Get_Custom_PropChildCount,
    (const void*)&Transform_CUSTOM_DetachChildren,
    (const void*)&Transform_CUSTOM_SetAsFirstSibling,
    (const void*)&Transform_CUSTOM_SetAsLastSibling,
    (const void*)&Transform_CUSTOM_SetSiblingIndex,
    (const void*)&Transform_CUSTOM_GetSiblingIndex,
    (const void*)&Transform_CUSTOM_Find,
    (const void*)&Transform_CUSTOM_INTERNAL_get_lossyScale,
    (const void*)&Transform_CUSTOM_IsChildOf,
    (const void*)&Transform_Get_Custom_PropHasChanged,
    (const void*)&Transform_Set_Custom_PropHasChanged,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_RotateAround,
    (const void*)&Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal,
    (const void*)&Transform_CUSTOM_GetChild,
    (const void*)&Transform_Get_Custom_PropChildCount,
    (const void*)&Transform_Get_Custom_PropHierarchyCapacity,
    (const void*)&Transform_Set_Custom_PropHierarchyCapacity,
    (const void*)&Transform_Get_Custom_PropHierarchyCount,
    nullptr,
};

// The first entry belongs to DrivenRectTransformTracker, not RectTransform; it shares this table
// and is registered along with it.
const char* const s_RectTransformBindingNames[] = {
    "OstraEngine.DrivenRectTransformTracker::CanRecordModifications",
    "OstraEngine.RectTransform::INTERNAL_get_rect",
    "OstraEngine.RectTransform::INTERNAL_get_anchorMin",
    "OstraEngine.RectTransform::INTERNAL_set_anchorMin",
    "OstraEngine.RectTransform::INTERNAL_get_anchorMax",
    "OstraEngine.RectTransform::INTERNAL_set_anchorMax",
    "OstraEngine.RectTransform::INTERNAL_get_anchoredPosition",
    "OstraEngine.RectTransform::INTERNAL_set_anchoredPosition",
    "OstraEngine.RectTransform::INTERNAL_get_sizeDelta",
    "OstraEngine.RectTransform::INTERNAL_set_sizeDelta",
    "OstraEngine.RectTransform::INTERNAL_get_pivot",
    "OstraEngine.RectTransform::INTERNAL_set_pivot",
    "OstraEngine.RectTransform::get_drivenByObject",
    "OstraEngine.RectTransform::set_drivenByObject",
    "OstraEngine.RectTransform::get_drivenProperties",
    "OstraEngine.RectTransform::set_drivenProperties",
    nullptr,
};
// Has to follow the order of the names above. The getters and setters of the Vector2f properties
// differ only in const, which the casts hide.
const void* const s_RectTransformBindingFunctions[] = {
    (const void*)&DrivenRectTransformTracker_CUSTOM_CanRecordModifications,
    (const void*)&RectTransform_CUSTOM_INTERNAL_get_rect,
    (const void*)&RectTransform_CUSTOM_INTERNAL_get_anchorMin,
    (const void*)&RectTransform_CUSTOM_INTERNAL_set_anchorMin,
    (const void*)&RectTransform_CUSTOM_INTERNAL_get_anchorMax,
    (const void*)&RectTransform_CUSTOM_INTERNAL_set_anchorMax,
    (const void*)&RectTransform_CUSTOM_INTERNAL_get_anchoredPosition,
    (const void*)&RectTransform_CUSTOM_INTERNAL_set_anchoredPosition,
    (const void*)&RectTransform_CUSTOM_INTERNAL_get_sizeDelta,
    (const void*)&RectTransform_CUSTOM_INTERNAL_set_sizeDelta,
    (const void*)&RectTransform_CUSTOM_INTERNAL_get_pivot,
    (const void*)&RectTransform_CUSTOM_INTERNAL_set_pivot,
    (const void*)&RectTransform_Get_Custom_PropDrivenByObject,
    (const void*)&RectTransform_Set_Custom_PropDrivenByObject,
    (const void*)&RectTransform_Get_Custom_PropDrivenProperties,
    (const void*)&RectTransform_Set_Custom_PropDrivenProperties,
    nullptr,
};
} // namespace

// Registers the Transform table only; the RectTransform calls need the export below as well.
void ExportOstraEngineTransformBindings()
{
    RegisterBindingTable(s_TransformBindingNames, s_TransformBindingFunctions);
}
void ExportRectTransformBindings()
{
    RegisterBindingTable(s_RectTransformBindingNames, s_RectTransformBindingFunctions);
}
