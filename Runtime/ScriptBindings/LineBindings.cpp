// The graphics export's trail and line rows: OstraEngine.TrailRenderer and OstraEngine.LineRenderer
// over the trail and line renderer components.
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Sprites/Lines/LineRenderer.h"
#include "Runtime/Sprites/Lines/TrailRenderer.h"

namespace
{
// Lets scripts read and change trail and line renderers. TrailOf and LineOf turn the managed
// object into the native component, and the handlers then act on it, keeping nothing here between
// calls. Trail settings are written straight into fields or the parameter block, while line rows
// mostly go through the component's methods; the line width row writes the block itself and so has
// to report the bounds change. Both classes share one pair of parallel tables, which
// RegisterLineInternalCalls registers in a single call.
TrailRenderer& TrailOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<TrailRenderer>(self).GetReference();
}
LineRenderer& LineOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<LineRenderer>(self).GetReference();
}

float TrailRenderer_Get_Custom_PropTime(MonoObject* self)
{
    return TrailOf(self).m_Time;
}
void TrailRenderer_Set_Custom_PropTime(MonoObject* self, float value)
{
    TrailOf(self).m_Time = value;
}
float TrailRenderer_Get_Custom_PropStartWidth(MonoObject* self)
{
    return TrailOf(self).GetParameters().startWidth;
}
// The write takes effect only because GetParameters gives a reference to the trail's own block; a
// copy would be lost.
void TrailRenderer_Set_Custom_PropStartWidth(MonoObject* self, float value)
{
    TrailOf(self).GetParameters().startWidth = value;
}
float TrailRenderer_Get_Custom_PropEndWidth(MonoObject* self)
{
    return TrailOf(self).GetParameters().endWidth;
}
void TrailRenderer_Set_Custom_PropEndWidth(MonoObject* self, float value)
{
    TrailOf(self).GetParameters().endWidth = value;
}
MonoBoolean TrailRenderer_Get_Custom_PropAutodestruct(MonoObject* self)
{
    return TrailOf(self).m_Autodestruct ? 1 : 0;
}
void TrailRenderer_Set_Custom_PropAutodestruct(MonoObject* self, MonoBoolean value)
{
    // Any nonzero value counts as true and the getter gives back exactly 1, so a 2 written here
    // reads as 1.
    TrailOf(self).m_Autodestruct = value != 0;
}
void TrailRenderer_CUSTOM_Clear(MonoObject* self)
{
    TrailOf(self).Clear();
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    LineRenderer& line = LineOf(self);
    line.GetParameters().startWidth = start;
    line.GetParameters().endWidth = end;
    // Width adds to the space the line covers, so the bounds are reported as changed once both
    // ends are in place. The plain field writes above can't do that themselves.
    line.BoundsChanged();
}
// The float colours are converted to ColorRGBA32 before they are stored. Colour doesn't alter the
// line's extent, so no BoundsChanged is needed.
void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBAf* start, const ColorRGBAf* end)
{
    LineRenderer& line = LineOf(self);
    line.GetParameters().startColor = ColorRGBA32(*start);
    line.GetParameters().endColor = ColorRGBA32(*end);
}
void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(MonoObject* self, int count)
{
    LineOf(self).SetVertexCount(count);
}
void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(MonoObject* self, int index, const Vector3f* position)
{
    LineOf(self).SetPosition(index, *position);
}
void LineRenderer_CUSTOM_SetPositions(MonoObject* self, MonoArray* positions)
{
    LineRenderer& line = LineOf(self);
    // The lines after this rely on the raise not returning: it leaves by a managed exception, so
    // the length of a null array is never asked for.
    if (positions == nullptr)
        Scripting::RaiseArgumentException("positions is null");
    const size_t count = scripting_array_length(positions);
    // An empty array has no element 0 to point at, so it goes on as a null pointer with count 0.
    // Otherwise the pointer leads into the array's own memory, read as consecutive Vector3f, so
    // the managed element must have the same layout.
    const Vector3f* data =
        count > 0 ? static_cast<const Vector3f*>(scripting_array_element_ptr(positions, 0, sizeof(Vector3f))) : nullptr;
    line.SetPositions(data, (int)count);
}
MonoBoolean LineRenderer_Get_Custom_PropUseWorldSpace(MonoObject* self)
{
    return LineOf(self).GetUseWorldSpace() ? 1 : 0;
}
void LineRenderer_Set_Custom_PropUseWorldSpace(MonoObject* self, MonoBoolean value)
{
    LineOf(self).SetUseWorldSpace(value != 0);
}

// The nine trail rows come first, then the seven line rows. Index 9, SetWidth, is therefore served
// by entry 9 of s_LineBindingFunctions.
const char* const s_LineBindingNames[] = {
    "OstraEngine.TrailRenderer::get_time",
    "OstraEngine.TrailRenderer::set_time",
    "OstraEngine.TrailRenderer::get_startWidth",
    "OstraEngine.TrailRenderer::set_startWidth",
    "OstraEngine.TrailRenderer::get_endWidth",
    "OstraEngine.TrailRenderer::set_endWidth",
    "OstraEngine.TrailRenderer::get_autodestruct",
    "OstraEngine.TrailRenderer::set_autodestruct",
    "OstraEngine.TrailRenderer::Clear",
    "OstraEngine.LineRenderer::INTERNAL_CALL_SetWidth",
    "OstraEngine.LineRenderer::INTERNAL_CALL_SetColors",
    "OstraEngine.LineRenderer::INTERNAL_CALL_SetVertexCount",
    "OstraEngine.LineRenderer::INTERNAL_CALL_SetPosition",
    "OstraEngine.LineRenderer::SetPositions",
    "OstraEngine.LineRenderer::get_useWorldSpace",
    "OstraEngine.LineRenderer::set_useWorldSpace",
    nullptr};

// A handler inserted without its name at the same place shifts every later row onto the wrong
// handler, and the casts to const void* keep the compiler from noticing.
const void* const s_LineBindingFunctions[] = {
    (const void*)&TrailRenderer_Get_Custom_PropTime,
    (const void*)&TrailRenderer_Set_Custom_PropTime,
    (const void*)&TrailRenderer_Get_Custom_PropStartWidth,
    (const void*)&TrailRenderer_Set_Custom_PropStartWidth,
    (const void*)&TrailRenderer_Get_Custom_PropEndWidth,
    (const void*)&TrailRenderer_Set_Custom_PropEndWidth,
    (const void*)&TrailRenderer_Get_Custom_PropAutodestruct,
    (const void*)&TrailRenderer_Set_Custom_PropAutodestruct,
    (const void*)&TrailRenderer_CUSTOM_Clear,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetColors,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition,
    (const void*)&LineRenderer_CUSTOM_SetPositions,
    (const void*)&LineRenderer_Get_Custom_PropUseWorldSpace,
    (const void*)&LineRenderer_Set_Custom_PropUseWorldSpace,
    nullptr};
} // namespace

void RegisterLineInternalCalls()
{
    RegisterBindingTable(s_LineBindingNames, s_LineBindingFunctions);
}
