// Internal calls of the rectangle offset: the script object owns a native RectOffset through its
// first field.
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/RectOffset.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/InternalCalls.h"

namespace
{
// Init and Cleanup use this wrapper directly, since they set or clear the pointer. The other calls
// need an existing record and go through OffsetOf.
typedef ScriptingObjectWithIntPtrField<RectOffset> RectOffsetArg;

// A null script reference reads like a null pointer field: both raise "GetRef".
RectOffset& OffsetOf(MonoObject* self)
{
    // The test comes before the wrapper is built on self. The code relies on the raise not
    // returning, as self is used straight after it.
    if (self == nullptr)
        Scripting::RaiseNullException("GetRef");
    return RectOffsetArg(self).GetReference();
}

void RectOffset_CUSTOM_Init(MonoObject* self)
{
    // The record is allocated under kMemDefault, and Cleanup deletes it under the same label;
    // change the two together. Until SetPtr has stored the pointer, the other calls have no record
    // to work on.
    RectOffsetArg(self).SetPtr(OSTRA_NEW(RectOffset, kMemDefault)());
}
void RectOffset_CUSTOM_Cleanup(MonoObject* self)
{
    RectOffsetArg wrapper(self);
    // When the pointer is already null, nothing is deleted or written.
    if (RectOffset* offset = wrapper.GetPtr())
    {
        OSTRA_DELETE(offset, kMemDefault);
        // A second Cleanup (or a late call) then finds no record instead of a freed one.
        wrapper.SetPtr(nullptr);
    }
}
int RectOffset_Get_Custom_PropLeft(MonoObject* self)
{
    return OffsetOf(self).left;
}
void RectOffset_Set_Custom_PropLeft(MonoObject* self, int value)
{
    // OffsetOf returns a reference, so the assignment changes the native record itself and nothing
    // has to be copied back to the script object.
    OffsetOf(self).left = value;
}
int RectOffset_Get_Custom_PropRight(MonoObject* self)
{
    return OffsetOf(self).right;
}
void RectOffset_Set_Custom_PropRight(MonoObject* self, int value)
{
    OffsetOf(self).right = value;
}
int RectOffset_Get_Custom_PropTop(MonoObject* self)
{
    return OffsetOf(self).top;
}
void RectOffset_Set_Custom_PropTop(MonoObject* self, int value)
{
    OffsetOf(self).top = value;
}
int RectOffset_Get_Custom_PropBottom(MonoObject* self)
{
    return OffsetOf(self).bottom;
}
void RectOffset_Set_Custom_PropBottom(MonoObject* self, int value)
{
    OffsetOf(self).bottom = value;
}
// The horizontal and vertical values are asked of the record on each read, and the table registers
// no setter for them. Scripts change them through the single sides.
int RectOffset_Get_Custom_PropHorizontal(MonoObject* self)
{
    return OffsetOf(self).GetHorizontal();
}
int RectOffset_Get_Custom_PropVertical(MonoObject* self)
{
    return OffsetOf(self).GetVertical();
}
// Rectangles cross the boundary by pointer in both directions: rect is only read, and the result
// is written to out instead of being returned.
void RectOffset_CUSTOM_INTERNAL_CALL_Add(MonoObject* self, const Rectf* rect, Rectf* out)
{
    *out = OffsetOf(self).Add(*rect);
}
void RectOffset_CUSTOM_INTERNAL_CALL_Remove(MonoObject* self, const Rectf* rect, Rectf* out)
{
    *out = OffsetOf(self).Remove(*rect);
}

// The position in this list decides which function a name reaches: Cleanup is at index 1 here and
// at index 1 below. Getters and setters alternate for the four sides, so a shift by one would bind
// a getter's name to a setter.
const char* const s_RectOffsetBindingNames[] = {
    "OstraEngine.RectOffset::Init",
    "OstraEngine.RectOffset::Cleanup",
    "OstraEngine.RectOffset::get_left",
    "OstraEngine.RectOffset::set_left",
    "OstraEngine.RectOffset::get_right",
    "OstraEngine.RectOffset::set_right",
    "OstraEngine.RectOffset::get_top",
    "OstraEngine.RectOffset::set_top",
    "OstraEngine.RectOffset::get_bottom",
    "OstraEngine.RectOffset::set_bottom",
    "OstraEngine.RectOffset::get_horizontal",
    "OstraEngine.RectOffset::get_vertical",
    "OstraEngine.RectOffset::INTERNAL_CALL_Add",
    "OstraEngine.RectOffset::INTERNAL_CALL_Remove",
    nullptr,
};
// Keep the closing nullptr last when adding entries, in step with the name list.
const void* const s_RectOffsetBindingFunctions[] = {
    (const void*)&RectOffset_CUSTOM_Init,
    (const void*)&RectOffset_CUSTOM_Cleanup,
    (const void*)&RectOffset_Get_Custom_PropLeft,
    (const void*)&RectOffset_Set_Custom_PropLeft,
    (const void*)&RectOffset_Get_Custom_PropRight,
    (const void*)&RectOffset_Set_Custom_PropRight,
    (const void*)&RectOffset_Get_Custom_PropTop,
    (const void*)&RectOffset_Set_Custom_PropTop,
    (const void*)&RectOffset_Get_Custom_PropBottom,
    (const void*)&RectOffset_Set_Custom_PropBottom,
    (const void*)&RectOffset_Get_Custom_PropHorizontal,
    (const void*)&RectOffset_Get_Custom_PropVertical,
    (const void*)&RectOffset_CUSTOM_INTERNAL_CALL_Add,
    (const void*)&RectOffset_CUSTOM_INTERNAL_CALL_Remove,
    nullptr,
};
} // namespace

// The tables are local to this file, so registration has to start from this function.
void ExportRectOffsetBindings()
{
    RegisterBindingTable(s_RectOffsetBindingNames, s_RectOffsetBindingFunctions);
}
