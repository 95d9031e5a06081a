/*
 * Carries the script side's GUI calls over to native code, for events, styles, controls, windows,
 * clipping and control IDs. A handler typically turns its script object into the native one
 * through RefOf, or finds the GUI state of the current display through CurrentState, and then
 * reads or writes a field or passes the work on to IMGUI, GUIStyle or the clip state. Script
 * contents are converted into scratch GUIContent objects shared between calls, so a converted
 * content lasts only until the next conversion. One macro list pairs script names with handlers
 * and expands into two parallel tables, which ExportIMGUIBindings registers.
 */
#include "Runtime/IMGUI/IMGUIBindings.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/IMGUI/IMGUIServices.h"
#include "Runtime/IMGUI/NativeControls.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// These views treat a script object as the holder of one native pointer: GetPtr may give null,
// GetReference raises on null, and SetPtr replaces the pointer. They are made on the spot from the
// MonoObject and are not kept.
typedef ScriptingObjectWithIntPtrField<InputEvent> EventArg;
typedef ScriptingObjectWithIntPtrField<GUIStyle> StyleArg;
typedef ScriptingObjectWithIntPtrField<GUIStyleState> StyleStateArg;

// A null script object reads like a null pointer field: both raise "GetRef".
template<class T>
T& RefOf(MonoObject* self)
{
    // The raise must not come back: the next statement reads the pointer field out of self, which
    // would be a read through null.
    if (self == nullptr)
        Scripting::RaiseNullException("GetRef");
    return ScriptingObjectWithIntPtrField<T>(self).GetReference();
}
// The short forms EventOf, StyleOf and StyleStateOf are what the handlers below use whenever a
// missing native object should end the call. The Cleanup handlers use GetPtr instead, because
// there a null pointer is a normal case.
InputEvent& EventOf(MonoObject* self)
{
    return RefOf<InputEvent>(self);
}
GUIStyle& StyleOf(MonoObject* self)
{
    return RefOf<GUIStyle>(self);
}
GUIStyleState& StyleStateOf(MonoObject* self)
{
    return RefOf<GUIStyleState>(self);
}
// Without the module's states (it was never initialised) a GUI call raises instead of crashing.
GUIState& StateOfDisplay(int display)
{
    // The lookup may give null, both when the states do not exist and when the display has none,
    // so the pointer is tested before it becomes a reference. Callers can then use the returned
    // state without a check of their own.
    GUIState* state = GetSpecificGUIStatePtr(display);
    if (state == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *state;
}
// The display index is read anew at each call and nothing is cached, so the same handler works on
// another state once the current display has changed. A handler that needs two things from one
// state should keep the reference, as the GUIClip handlers do.
GUIState& CurrentState()
{
    return StateOfDisplay(GetGUIStateCurrentDisplayIndex());
}
// Goes by the display stored in the event, which need not be the current one. Event queries use
// this, while GUI, GUIStyle and GUIClip calls use CurrentState.
GUIState& StateOfEvent(const InputEvent& event)
{
    return StateOfDisplay((int)event.displayIndex);
}

// Reads a reference field of a script object by its name. The object must not be null, since its
// class is asked for first. Use it for reference fields only: mono_field_get_value writes the
// field's raw value into the pointer-sized variable, so a larger value type would overrun it.
MonoObject* FieldObject(MonoObject* object, const char* name)
{
    MonoClassField* field = scripting_class_get_field_from_name(mono_object_get_class(object), name);
    MonoObject* value = nullptr;
    // A name the class does not have leaves the value at null, so callers see a missing field and
    // an empty one alike.
    if (field != nullptr)
        mono_field_get_value(object, field, &value);
    return value;
}

// ---- Event ----
void Event_CUSTOM_Init(MonoObject* self, int display)
{
    // The event is allocated under kMemDefault and belongs to the script wrapper from SetPtr on.
    // Event_CUSTOM_Cleanup deletes it under the same label, and the two labels have to stay equal.
    InputEvent* event = OSTRA_NEW(InputEvent, kMemDefault)();
    event->Init(display);
    EventArg(self).SetPtr(event);
}
void Event_CUSTOM_InitCopy(MonoObject* self, MonoObject* other)
{
    // The new event is copy-constructed, so the two wrappers end up with separate events and each
    // can be cleaned up by itself. A null source, or one without a native event, raises "GetRef"
    // through EventOf.
    EventArg(self).SetPtr(OSTRA_NEW(InputEvent, kMemDefault)(EventOf(other)));
}
void Event_CUSTOM_InitPtr(MonoObject* self, void* pointer)
{
    // No copy is made here: the wrapper holds the very pointer it was given. Event_CUSTOM_Cleanup
    // deletes whatever the wrapper holds, so ownership has to be clear before a pointer is passed
    // in this way.
    EventArg(self).SetPtr(static_cast<InputEvent*>(pointer));
}
void Event_CUSTOM_Cleanup(MonoObject* self)
{
    // Uses GetPtr rather than EventOf, so a wrapper that holds no event is left alone quietly
    // instead of raising.
    EventArg wrapper(self);
    if (InputEvent* event = wrapper.GetPtr())
    {
        OSTRA_DELETE(event, kMemDefault);
        // Clearing the field makes a second Cleanup do nothing, and turns a later use of the
        // wrapper into a "GetRef" exception instead of a read of freed memory.
        wrapper.SetPtr(nullptr);
    }
}
int Event_Get_Custom_PropRawType(MonoObject* self)
{
    // Gives the stored type as it is. Event_Get_Custom_PropType below asks IMGUI::GetEventType
    // with the GUI state as well, so the two can differ for the same event.
    return (int)EventOf(self).type;
}
int Event_Get_Custom_PropType(MonoObject* self)
{
    const InputEvent& event = EventOf(self);
    // The event is resolved first because its displayIndex picks the GUI state: an event of
    // display 1 is judged by the state of display 1, even while display 0 is current.
    return IMGUI::GetEventType(StateOfEvent(event), event);
}
void Event_Set_Custom_PropType(MonoObject* self, int value)
{
    // Writes the stored type, the one the raw getter returns. Reading the type back through
    // get_type still goes through IMGUI::GetEventType.
    EventOf(self).type = (uint32_t)value;
}
int Event_CUSTOM_GetTypeForControl(MonoObject* self, int id)
{
    const InputEvent& event = EventOf(self);
    // Like get_type, but the control ID goes along, so the answer can depend on which control is
    // asking.
    return IMGUI::GetEventTypeForControl(StateOfEvent(event), event, id);
}
void Event_CUSTOM_INTERNAL_CALL_Internal_SetMousePosition(MonoObject* self, const Vector2f* value)
{
    // The event keeps its position as two floats, index 0 for x and 1 for y, so vectors are taken
    // apart here and put together again in the getter. The mouse delta below is stored in the same
    // way.
    InputEvent& event = EventOf(self);
    event.mousePosition[0] = value->x;
    event.mousePosition[1] = value->y;
}
void Event_CUSTOM_Internal_GetMousePosition(MonoObject* self, Vector2f* out)
{
    const InputEvent& event = EventOf(self);
    *out = Vector2f(event.mousePosition[0], event.mousePosition[1]);
}
void Event_CUSTOM_INTERNAL_CALL_Internal_SetMouseDelta(MonoObject* self, const Vector2f* value)
{
    InputEvent& event = EventOf(self);
    event.delta[0] = value->x;
    event.delta[1] = value->y;
}
void Event_CUSTOM_Internal_GetMouseDelta(MonoObject* self, Vector2f* out)
{
    const InputEvent& event = EventOf(self);
    *out = Vector2f(event.delta[0], event.delta[1]);
}
int Event_Get_Custom_PropButton(MonoObject* self)
{
    return (int)EventOf(self).button;
}
void Event_Set_Custom_PropButton(MonoObject* self, int value)
{
    EventOf(self).button = (uint32_t)value;
}
int Event_Get_Custom_PropModifiers(MonoObject* self)
{
    return (int)EventOf(self).modifiers;
}
void Event_Set_Custom_PropModifiers(MonoObject* self, int value)
{
    // Modifiers travel to and from scripts as a plain int and are stored unsigned, with no check
    // of the bits, so a value set by a script is taken as it comes.
    EventOf(self).modifiers = (uint32_t)value;
}
int Event_Get_Custom_PropClickCount(MonoObject* self)
{
    return EventOf(self).clickCount;
}
void Event_Set_Custom_PropClickCount(MonoObject* self, int value)
{
    EventOf(self).clickCount = value;
}
uint16_t Event_Get_Custom_PropCharacter(MonoObject* self)
{
    // A script char is one 16-bit UTF-16 unit, which is why the value crosses as uint16_t. A
    // character outside the basic plane needs two units and does not fit into this field as one
    // value.
    return EventOf(self).character;
}
void Event_Set_Custom_PropCharacter(MonoObject* self, uint16_t value)
{
    EventOf(self).character = value;
}
int Event_Get_Custom_PropKeyCode(MonoObject* self)
{
    return EventOf(self).keycode;
}
void Event_Set_Custom_PropKeyCode(MonoObject* self, int value)
{
    // The key code is cut to 16 bits on its way in: 97 is stored as 97, while 65633 (65536 + 97)
    // would be stored as 97 too, and -1 as 65535.
    EventOf(self).keycode = (uint16_t)value;
}
int Event_Get_Custom_PropDisplayIndex(MonoObject* self)
{
    return (int)EventOf(self).displayIndex;
}
void Event_Set_Custom_PropDisplayIndex(MonoObject* self, int value)
{
    // This also redirects the event: StateOfEvent uses the index for later type queries, so a
    // display without a GUI state makes those raise "GetRef". The index is not checked here.
    EventOf(self).displayIndex = (uint32_t)value;
}
void Event_CUSTOM_Use(MonoObject* self)
{
    // Using an event overwrites its type and touches nothing else: position, button and key stay
    // readable. The former type is gone from the raw getter as well, so code that needs it has to
    // read it before calling Use.
    EventOf(self).type = InputEvent::kUsed;
}
void Event_CUSTOM_Internal_SetNativeEvent(void* pointer)
{
    // A null pointer is passed over quietly, unlike in the wrapper handlers, which raise on null.
    if (pointer == nullptr)
        return;
    // The argument is a bare native pointer and not a script wrapper, so there is no wrapper
    // check. The state that takes the event is the one of the event's own display, not of the
    // current display.
    InputEvent* event = static_cast<InputEvent*>(pointer);
    StateOfEvent(*event).Internal_SetManagedEvent(event);
}
MonoBoolean Event_CUSTOM_PopEvent(MonoObject* self)
{
    // The event is resolved before the queue is touched, so a wrapper without an event raises
    // while the queue is still unchanged. The popped event goes into the object the wrapper
    // already holds, and no new one is allocated.
    InputEvent& event = EventOf(self);
    return GetGUIEventManager().PopEvent(event) ? 1 : 0;
}
int Event_CUSTOM_GetEventCount()
{
    return GetGUIEventManager().GetEventCount();
}

// ---- GUI ----
void GUI_CUSTOM_INTERNAL_get_color(ColorRGBAf* out)
{
    *out = CurrentState().m_OnGUIState.m_Color;
}
void GUI_CUSTOM_INTERNAL_set_color(const ColorRGBAf* value)
{
    // Colours cross by pointer but are copied into the state, so the script's variable can change
    // afterwards without effect. The three colours are separate fields of m_OnGUIState and setting
    // one leaves the others alone.
    CurrentState().m_OnGUIState.m_Color = *value;
}
void GUI_CUSTOM_INTERNAL_get_backgroundColor(ColorRGBAf* out)
{
    *out = CurrentState().m_OnGUIState.m_BackgroundColor;
}
void GUI_CUSTOM_INTERNAL_set_backgroundColor(const ColorRGBAf* value)
{
    CurrentState().m_OnGUIState.m_BackgroundColor = *value;
}
void GUI_CUSTOM_INTERNAL_get_contentColor(ColorRGBAf* out)
{
    *out = CurrentState().m_OnGUIState.m_ContentColor;
}
void GUI_CUSTOM_INTERNAL_set_contentColor(const ColorRGBAf* value)
{
    CurrentState().m_OnGUIState.m_ContentColor = *value;
}
MonoBoolean GUI_Get_Custom_PropChanged()
{
    // The state keeps a number, while the script boolean is a byte that should be exactly 0 or 1.
    // Comparing with zero maps any other value to 1, and the setter does the same in the other
    // direction: a byte of 2 is stored as 1.
    return CurrentState().m_OnGUIState.m_Changed != 0 ? 1 : 0;
}
void GUI_Set_Custom_PropChanged(MonoBoolean value)
{
    CurrentState().m_OnGUIState.m_Changed = value != 0 ? 1 : 0;
}
MonoBoolean GUI_Get_Custom_PropEnabled()
{
    return CurrentState().m_OnGUIState.m_Enabled != 0 ? 1 : 0;
}
void GUI_Set_Custom_PropEnabled(MonoBoolean value)
{
    CurrentState().m_OnGUIState.m_Enabled = value != 0 ? 1 : 0;
}
int GUI_Get_Custom_PropDepth()
{
    return CurrentState().m_OnGUIState.m_Depth;
}
void GUI_Set_Custom_PropDepth(int value)
{
    // This depth belongs to m_OnGUIState and is set by scripts. It is a different value from
    // m_GUINestingDepth, which GUIUtility_CUSTOM_Internal_GetGUIDepth returns.
    CurrentState().m_OnGUIState.m_Depth = value;
}
// An absent tooltip becomes a null script string and not an empty one, so the script side has to
// be ready for null.
MonoString* TooltipString(const UTF16String* text)
{
    return text != nullptr ? (MonoString*)text->GetScriptingString() : nullptr;
}
MonoString* GUI_CUSTOM_Internal_GetTooltip()
{
    const OnGUIState& on = CurrentState().m_OnGUIState;
    // The mouse tooltip wins over the key tooltip. Only the pointer is tested, so a mouse tooltip
    // that exists but has no characters still hides the key tooltip. With neither set, the result
    // is null.
    if (on.m_MouseTooltip != nullptr)
        return TooltipString(on.m_MouseTooltip.get());
    return TooltipString(on.m_KeyTooltip.get());
}
MonoString* GUI_CUSTOM_Internal_GetMouseTooltip()
{
    return TooltipString(CurrentState().m_OnGUIState.m_MouseTooltip.get());
}
void GUI_CUSTOM_Internal_SetTooltip(MonoString* text)
{
    // Both tooltips get the same text. With the key tooltip alone set, an older mouse tooltip
    // would still be the one Internal_GetTooltip returns.
    UTF16String tooltip((UtilScriptingObjectPtr)text);
    CurrentState().m_OnGUIState.SetMouseTooltip(tooltip);
    CurrentState().m_OnGUIState.SetKeyTooltip(tooltip);
}
void GUI_CUSTOM_INTERNAL_CALL_DoLabel(const Rectf* rect, MonoObject* content, MonoObject* style)
{
    // The style is resolved in a statement of its own because C++ leaves the order of the
    // arguments in the call below open. This way a null style raises before the content overwrites
    // the shared scratch content and before anything is drawn. The button, toggle and measuring
    // handlers keep the same order.
    GUIStyle& nativeStyle = StyleOf(style);
    IMGUI::GUILabel(CurrentState(), *rect, MonoGUIContentToTempNative(content), nativeStyle);
}
MonoBoolean GUI_CUSTOM_INTERNAL_CALL_DoButton(const Rectf* rect, MonoObject* content, MonoObject* style)
{
    GUIStyle& nativeStyle = StyleOf(style);
    // Unlike the toggle, the button gets no control ID from the script. The native bool is turned
    // into the 0 or 1 byte a script boolean needs.
    return IMGUI::GUIButton(CurrentState(), *rect, MonoGUIContentToTempNative(content), nativeStyle) ? 1 : 0;
}
MonoBoolean GUI_CUSTOM_INTERNAL_CALL_DoToggle(const Rectf* rect, int id, MonoBoolean value, MonoObject* content,
                                              MonoObject* style)
{
    // The caller supplies the control ID here, after the content and style in the native call. The
    // handler returns the value GUIToggle gives and keeps nothing itself, so the script has to
    // store it and pass it in again with the next event.
    GUIStyle& nativeStyle = StyleOf(style);
    const bool on =
        IMGUI::GUIToggle(CurrentState(), *rect, value != 0, MonoGUIContentToTempNative(content), nativeStyle, id);
    return on ? 1 : 0;
}
void GUI_CUSTOM_SetNextControlName(MonoString* name)
{
    // Control names are UTF-8 on the native side. FocusControl converts its argument with the same
    // function, so a name given here and the same name asked for there have equal bytes.
    CurrentState().SetNameOfNextKeyboardControl(BindingsInternal::ToUTF8(name));
}
MonoString* GUI_CUSTOM_GetNameOfFocusedControl()
{
    return scripting_string_new(CurrentState().GetNameOfFocusedControl());
}
void GUI_CUSTOM_FocusControl(MonoString* name)
{
    CurrentState().FocusKeyboardControl(BindingsInternal::ToUTF8(name));
}
MonoBoolean GUI_Get_Custom_PropUsePageScrollbars()
{
    // A fixed answer, independent of the GUI state, so it can be read even where CurrentState
    // would raise.
    return 1;
}
// Has no effect, yet it stays in the call table: Mono throws when a script reaches an internal
// call that has no handler. UpdateUndoName and Internal_ExitGUI below are empty in the same way.
void GUI_CUSTOM_InternalRepaintEditorWindow()
{
}

// ---- GUIStyleState ----
void GUIStyleState_CUSTOM_Init(MonoObject* self)
{
    // A state made here is a separate allocation owned by its wrapper, unlike the states inside a
    // GUIStyle, whose addresses GetStyleStatePtr hands out.
    StyleStateArg(self).SetPtr(OSTRA_NEW(GUIStyleState, kMemDefault)());
}
void GUIStyleState_CUSTOM_Cleanup(MonoObject* self)
{
    // Meant for states made by GUIStyleState_CUSTOM_Init. A pointer from GetStyleStatePtr is the
    // address of a member inside a style, not an allocation of its own, and deleting it would
    // corrupt the heap.
    StyleStateArg wrapper(self);
    if (GUIStyleState* state = wrapper.GetPtr())
    {
        OSTRA_DELETE(state, kMemDefault);
        wrapper.SetPtr(nullptr);
    }
}
void GUIStyleState_CUSTOM_SetBackgroundInternal(MonoObject* self, MonoObject* texture)
{
    // The texture is kept by instance ID in a PPtr, not as a pointer to the script object, so the
    // style state does not keep the managed wrapper alive. The getter goes the other way, from the
    // ID to a wrapper.
    StyleStateOf(self).m_Background = PPtr<Texture2D>(Scripting::GetInstanceIDFor(texture));
}
MonoObject* GUIStyleState_CUSTOM_GetBackgroundInternal(MonoObject* self)
{
    return Scripting::GetScriptingWrapperForInstanceID(StyleStateOf(self).m_Background.GetInstanceID());
}
void GUIStyleState_CUSTOM_INTERNAL_get_textColor(MonoObject* self, ColorRGBAf* out)
{
    *out = StyleStateOf(self).m_TextColor;
}
void GUIStyleState_CUSTOM_INTERNAL_set_textColor(MonoObject* self, const ColorRGBAf* value)
{
    StyleStateOf(self).m_TextColor = *value;
}

// ---- GUIStyle ----
void GUIStyle_CUSTOM_Init(MonoObject* self)
{
    StyleArg(self).SetPtr(OSTRA_NEW(GUIStyle, kMemDefault)());
}
void GUIStyle_CUSTOM_InitCopy(MonoObject* self, MonoObject* other)
{
    // Copying gives the new wrapper a style of its own, with its own states, offsets and content
    // settings held by value. Changing the copy later does not change the source.
    StyleArg(self).SetPtr(OSTRA_NEW(GUIStyle, kMemDefault)(StyleOf(other)));
}
void GUIStyle_CUSTOM_Cleanup(MonoObject* self)
{
    // As with events, a wrapper without a style is passed over and the field is cleared after the
    // delete. Pointers handed out earlier by GetStyleStatePtr or GetRectOffsetPtr point into this
    // style and are dead from here on.
    StyleArg wrapper(self);
    if (GUIStyle* style = wrapper.GetPtr())
    {
        OSTRA_DELETE(style, kMemDefault);
        wrapper.SetPtr(nullptr);
    }
}
MonoString* GUIStyle_Get_Custom_PropName(MonoObject* self)
{
    return scripting_string_new(StyleOf(self).m_Name);
}
void GUIStyle_Set_Custom_PropName(MonoObject* self, MonoString* name)
{
    GUIStyle& style = StyleOf(self);
    // The script string is converted to UTF-8 and copied into the style, so the style does not
    // depend on the managed string afterwards.
    style.m_Name = BindingsInternal::ToUTF8(name);
}
// Maps the script side's state number to a member of the style. The order is a contract with the
// callers: 0 to 3 are normal, hover, active and focused, and 4 to 7 the same four for the "on"
// look, so an "on" state is its plain one plus 4. Index 5, for example, gives m_OnHover.
GUIStyleState* StyleStateAt(GUIStyle& style, int index)
{
    GUIStyleState* states[] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                               &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    // The range is tested before the array is read, so -1 and 8 both give null. The 8 must follow
    // the length of the array above.
    return index >= 0 && index < 8 ? states[index] : nullptr;
}
void* GUIStyle_CUSTOM_INTERNAL_CALL_GetStyleStatePtr(MonoObject* self, int index)
{
    // The result points into the style and is not a copy: writes through it change the style
    // directly, and it must not outlive the style. An index out of range comes back as a null
    // pointer.
    return StyleStateAt(StyleOf(self), index);
}
void GUIStyle_CUSTOM_AssignStyleState(MonoObject* self, int index, void* pointer)
{
    GUIStyle& style = StyleOf(self);
    GUIStyleState* target = StyleStateAt(style, index);
    // A bad index or a null source leaves the style as it was, without an exception, although a
    // null style still raises above. The state is copied by value, so later changes to the source
    // do not reach this style.
    if (target != nullptr && pointer != nullptr)
        *target = *static_cast<GUIStyleState*>(pointer);
}
RectOffset* RectOffsetAt(GUIStyle& style, int index)
{
    // The numbers are fixed as 0 border, 1 margin, 2 padding and 3 overflow. Reordering the array
    // would silently swap offsets for the script side, because the four share one type.
    RectOffset* offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}
void* GUIStyle_CUSTOM_INTERNAL_CALL_GetRectOffsetPtr(MonoObject* self, int index)
{
    // Like the state pointers, this is an address inside the style, valid only as long as the
    // style lives.
    return RectOffsetAt(StyleOf(self), index);
}
void GUIStyle_CUSTOM_AssignRectOffset(MonoObject* self, int index, void* pointer)
{
    GUIStyle& style = StyleOf(self);
    RectOffset* target = RectOffsetAt(style, index);
    // Same rule as for the states: an index outside 0 to 3 or a null source changes nothing, and
    // otherwise the whole offset is copied.
    if (target != nullptr && pointer != nullptr)
        *target = *static_cast<RectOffset*>(pointer);
}
float GUIStyle_Get_Custom_PropFixedWidth(MonoObject* self)
{
    return StyleOf(self).m_FixedWidth;
}
void GUIStyle_Set_Custom_PropFixedWidth(MonoObject* self, float value)
{
    StyleOf(self).m_FixedWidth = value;
}
float GUIStyle_Get_Custom_PropFixedHeight(MonoObject* self)
{
    return StyleOf(self).m_FixedHeight;
}
void GUIStyle_Set_Custom_PropFixedHeight(MonoObject* self, float value)
{
    StyleOf(self).m_FixedHeight = value;
}
// The content settings: plain values, the font by reference. Script booleans arrive as bytes of any
// value and are made true or false.
#define OSTRA_STYLE_VALUE(Name, Type, member)                                                                        \
    Type GUIStyle_Get_Custom_Prop##Name(MonoObject* self) { return (Type)StyleOf(self).member; }                     \
    void GUIStyle_Set_Custom_Prop##Name(MonoObject* self, Type value) { StyleOf(self).member = value; }
// Kept apart from the plain values because a flag needs a test in both directions: the setter
// compares with zero, so a byte of 4 becomes true, and the getter gives back exactly 1.
#define OSTRA_STYLE_FLAG(Name, member)                                                                               \
    MonoBoolean GUIStyle_Get_Custom_Prop##Name(MonoObject* self) { return StyleOf(self).member ? 1 : 0; }            \
    void GUIStyle_Set_Custom_Prop##Name(MonoObject* self, MonoBoolean value) { StyleOf(self).member = value != 0; }
// Each line makes a getter and a setter whose names are pasted together from the first argument:
// FontSize gives GUIStyle_Get_Custom_PropFontSize and GUIStyle_Set_Custom_PropFontSize. The call
// table below spells these names out, so renaming an argument here means changing the table as
// well.
OSTRA_STYLE_VALUE(FontSize, int, m_FontSize)
OSTRA_STYLE_VALUE(FontStyle, int, m_FontStyle)
OSTRA_STYLE_VALUE(Alignment, int, m_Alignment)
OSTRA_STYLE_FLAG(WordWrap, m_WordWrap)
OSTRA_STYLE_FLAG(RichText, m_RichText)
OSTRA_STYLE_VALUE(Clipping, int, m_TextClipping)
OSTRA_STYLE_VALUE(ImagePosition, int, m_ImagePosition)
OSTRA_STYLE_FLAG(StretchWidth, m_StretchWidth)
OSTRA_STYLE_FLAG(StretchHeight, m_StretchHeight)
#undef OSTRA_STYLE_FLAG
#undef OSTRA_STYLE_VALUE
void GUIStyle_CUSTOM_INTERNAL_get_contentOffset(MonoObject* self, Vector2f* out)
{
    *out = StyleOf(self).m_ContentOffset;
}
void GUIStyle_CUSTOM_INTERNAL_set_contentOffset(MonoObject* self, const Vector2f* value)
{
    StyleOf(self).m_ContentOffset = *value;
}
void GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset(MonoObject* self, Vector2f* out)
{
    *out = StyleOf(self).m_ClipOffset;
}
void GUIStyle_CUSTOM_INTERNAL_set_Internal_clipOffset(MonoObject* self, const Vector2f* value)
{
    // The clip offset is a field of its own beside the content offset, and neither setter touches
    // the other.
    StyleOf(self).m_ClipOffset = *value;
}
MonoObject* GUIStyle_Get_Custom_PropFont(MonoObject* self)
{
    // The font is found through its instance ID. Two script names in the call table share this
    // getter, GetFontInternal and GetFontInternalDuringLoadingThread, so it must suit both uses.
    return Scripting::GetScriptingWrapperForInstanceID(StyleOf(self).m_Font.GetInstanceID());
}
void GUIStyle_Set_Custom_PropFont(MonoObject* self, MonoObject* font)
{
    // Only the ID of the font is stored, as with the background texture, so the style does not
    // keep the managed font object alive.
    StyleOf(self).m_Font = PPtr<TextRendering::Font>(Scripting::GetInstanceIDFor(font));
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_Draw2(MonoObject* style, const Rectf* rect, MonoObject* content, int id,
                                                  MonoBoolean on)
{
    GUIStyle& nativeStyle = StyleOf(style);
    // This overload of Draw takes a control ID and the "on" flag. Internal_Draw further down uses
    // the overload that is told hover, active, on and keyboard focus one by one.
    nativeStyle.Draw(CurrentState(), *rect, MonoGUIContentToTempNative(content), id, on != 0);
}

// ---- GUIStyle measuring and text editing ----
float GUIStyle_CUSTOM_Internal_GetLineHeight(MonoObject* self)
{
    // Needs nothing but the style, so it also works where no GUI state exists, while the size
    // calculations below raise without one.
    return StyleOf(self).GetLineHeight();
}
void GUIStyle_CUSTOM_Internal_CalcSize(MonoObject* self, MonoObject* content, Vector2f* out)
{
    // A null content is not an error when measuring: the conversion logs a warning and leaves an
    // empty content, which is then measured. A null style does raise.
    const GUIStyle& style = StyleOf(self);
    *out = style.CalcSize(CurrentState(), MonoGUIContentToTempNative(content));
}
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_CalcSizeWithConstraints(MonoObject* self, MonoObject* content,
                                                                    const Vector2f* constraints, Vector2f* out)
{
    const GUIStyle& style = StyleOf(self);
    *out = style.CalcSizeWithConstraints(CurrentState(), MonoGUIContentToTempNative(content), *constraints);
}
float GUIStyle_CUSTOM_Internal_CalcHeight(MonoObject* self, MonoObject* content, float width)
{
    const GUIStyle& style = StyleOf(self);
    return style.CalcHeight(CurrentState(), MonoGUIContentToTempNative(content), width);
}
void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(MonoObject* self, MonoObject* content, float* minWidth, float* maxWidth)
{
    const GUIStyle& style = StyleOf(self);
    // The two output pointers go straight through, so CalcMinMaxWidth itself fills the script's
    // variables, and this handler returns nothing.
    style.CalcMinMaxWidth(CurrentState(), MonoGUIContentToTempNative(content), minWidth, maxWidth);
}
int GUIStyle_CUSTOM_Internal_GetNumCharactersThatFitWithinWidth(MonoObject* self, MonoString* text, float width)
{
    const GUIStyle& style = StyleOf(self);
    UTF16String utf16;
    // The text goes through UTF-8 on its way to the UTF-16 string the style measures. The
    // temporary UTF-8 string lives until the end of this statement, so the conversion has to
    // finish in the same statement that makes it.
    UTF8ToUTF16String(BindingsInternal::ToUTF8(text).c_str(), utf16);
    return style.GetNumCharactersThatFitWithinWidth(utf16, width);
}
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(MonoObject* self, const Rectf* rect,
                                                                   MonoObject* content, int index, Vector2f* out)
{
    const GUIStyle& style = StyleOf(self);
    *out = style.GetCursorPixelPosition(CurrentState(), *rect, MonoGUIContentToTempNative(content), index);
}
int GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(MonoObject* self, const Rectf* rect, MonoObject* content,
                                                                const Vector2f* point)
{
    const GUIStyle& style = StyleOf(self);
    // The counterpart of GetCursorPixelPosition: there an index into the text gives a point, here
    // a point gives an index. Pass the same rectangle, content and style to both if the results
    // are to match.
    return style.GetCursorStringIndex(CurrentState(), *rect, MonoGUIContentToTempNative(content), *point);
}
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(MonoObject* self, const Rectf* rect, MonoObject* content,
                                                       int index, const ColorRGBAf* color)
{
    const GUIStyle& style = StyleOf(self);
    // The cursor is placed by an index into the text, as in GetCursorPixelPosition, and drawn in
    // the colour given by the caller rather than in one of the GUI state's colours.
    style.DrawCursor(CurrentState(), *rect, MonoGUIContentToTempNative(content), index, *color);
}
float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    GUIManager* manager = GetGUIManagerPtr();
    // Without a GUI manager the offset is 0 and no exception is raised. With one, the time is
    // asked for the current display.
    return manager != nullptr ? manager->GetCursorFlashTime(GetGUIStateCurrentDisplayIndex()) : 0.0f;
}

// ---- The remaining calls ----
float Event_Get_Custom_PropPressure(MonoObject* self)
{
    return EventOf(self).pressure;
}
void Event_Set_Custom_PropPressure(MonoObject* self, float value)
{
    EventOf(self).pressure = value;
}
MonoString* Event_Get_Custom_PropCommandName(MonoObject* self)
{
    const InputEvent& event = EventOf(self);
    // An event without a command has a null string, which scripts see as an empty one, so they can
    // compare the name without testing for null.
    return scripting_string_new(event.commandString != nullptr ? event.commandString : "");
}
void Event_Set_Custom_PropCommandName(MonoObject* self, MonoString* name)
{
    InputEvent& event = EventOf(self);
    // A null name counts as an empty one and the conversion is not called for it.
    const std::string text = name != nullptr ? BindingsInternal::ToUTF8(name) : std::string();
    // Through a temporary event: the event owns its copy of the name.
    InputEvent named = InputEvent::CommandStringEvent(text, event.type == InputEvent::kExecuteCommand);
    // The factory returns a fresh event, so everything but the command string has to be brought
    // over from the old one. The type comes along as well, because the factory is told only
    // whether the event is kExecuteCommand: an event of type kUsed, for instance, has to stay
    // kUsed. A field of InputEvent missing from this list would be reset whenever a script sets
    // the name.
    named.type = event.type;
    named.mousePosition[0] = event.mousePosition[0];
    named.mousePosition[1] = event.mousePosition[1];
    named.delta[0] = event.delta[0];
    named.delta[1] = event.delta[1];
    named.button = event.button;
    named.modifiers = event.modifiers;
    named.pressure = event.pressure;
    named.clickCount = event.clickCount;
    named.character = event.character;
    named.keycode = event.keycode;
    named.displayIndex = event.displayIndex;
    // The assignment must leave the script's event with its own copy of the string, because the
    // temporary and what it owns are gone at the end of this function. Working on the reference
    // also keeps the pointer in the wrapper unchanged.
    event = named;
}
void GUI_CUSTOM_InitializeGUIClipTexture()
{
    GUIStyle::InitializeGUIClipTexture();
}
MonoObject* GUI_Get_Custom_PropBlendMaterial()
{
    // The material belongs to the style code and not to the caller. The script gets a wrapper for
    // that same object, so changes made through it are seen wherever the material is used.
    return Scripting::ScriptingWrapperFor(GUIStyle::GetGUIBlendMaterial());
}
MonoObject* GUI_Get_Custom_PropBlitMaterial()
{
    return Scripting::ScriptingWrapperFor(GUIStyle::GetGUIBlitMaterial());
}
MonoObject* GUIStyleState_CUSTOM_GetBackgroundInternalFromDeserialization(MonoObject* self)
{
    // The same lookup as GetBackgroundInternal, offered under a second script name with a handler
    // of its own.
    return Scripting::GetScriptingWrapperForInstanceID(StyleStateOf(self).m_Background.GetInstanceID());
}
void GUIStyle_CUSTOM_SetDefaultFont(MonoObject* font)
{
    // Set on the GUIStyle class and not on one style, so no style wrapper is involved. Like a
    // style's own font, the default font is passed on by instance ID.
    GUIStyle::SetDefaultFont(PPtr<TextRendering::Font>(Scripting::GetInstanceIDFor(font)));
}

// The records the script side passes by reference, field by field.
struct MonoInternal_DrawArguments
{
    // The target is the native style itself and not a script wrapper, so TargetOf checks it
    // instead of StyleOf. Order, types and sizes of the fields must equal those of the script's
    // record, because the memory is read as it lies: a field added on one side alone shifts all
    // that follow it.
    GUIStyle* target;
    Rectf position;
    // The flags are 32-bit integers here, not the one-byte booleans used for call parameters. Any
    // value other than zero counts as true.
    int32_t isHover, isActive, on, hasKeyboardFocus;
};
struct MonoInternal_DrawWithTextSelectionArguments
{
    // Starts with the same two fields as the plain record, but TargetOf is a template and relies
    // on the member's name, not on its position.
    GUIStyle* target;
    Rectf position;
    int32_t firstPos, lastPos;
    ColorRGBAf cursorColor, selectionColor;
    // The extra composition flag comes last in the record but is passed before the text positions
    // in the draw call, so the record's order cannot be read off that call.
    int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};
template<class Arguments>
GUIStyle& TargetOf(const Arguments* arguments)
{
    // The record is tested before its target, and the short circuit keeps a null record from being
    // read. Both cases raise the same "GetRef" as a null wrapper does.
    if (arguments == nullptr || arguments->target == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *arguments->target;
}
void GUIStyle_CUSTOM_Internal_Draw(MonoObject* content, const MonoInternal_DrawArguments* arguments)
{
    // Has to come first: only after TargetOf has returned is the record known not to be null, and
    // the next statement reads the position and flags from it.
    GUIStyle& style = TargetOf(arguments);
    style.Draw(CurrentState(), arguments->position, MonoGUIContentToTempNative(content), arguments->isHover != 0,
               arguments->isActive != 0, arguments->on != 0, arguments->hasKeyboardFocus != 0);
}
void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(MonoObject* content,
                                                    const MonoInternal_DrawWithTextSelectionArguments* arguments)
{
    GUIStyle& style = TargetOf(arguments);
    // The arguments do not follow the record's field order. Flags and positions are bool and int,
    // which convert into each other silently, so a swapped pair would still compile and has to be
    // checked by eye.
    style.DrawWithTextSelection(CurrentState(), arguments->position, MonoGUIContentToTempNative(content),
                                arguments->isHover != 0, arguments->isActive != 0, arguments->on != 0,
                                arguments->hasKeyboardFocus != 0, arguments->drawSelectionAsComposition != 0,
                                arguments->firstPos, arguments->lastPos, arguments->cursorColor,
                                arguments->selectionColor);
}
// A prefix label converts into a scratch content of its own: the control drawn with it keeps its one.
GUIContent gPrefixLabelContent;
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawPrefixLabel(MonoObject* style, const Rectf* rect, MonoObject* content,
                                                            int id, MonoBoolean on)
{
    // The scratch content of prefix labels is filled again at each call, so it too is good for
    // this one draw only. As elsewhere, the style is resolved before the content is converted.
    GUIStyle& nativeStyle = StyleOf(style);
    MonoGUIContentToNative(content, gPrefixLabelContent);
    nativeStyle.Draw(CurrentState(), *rect, gPrefixLabelContent, id, on != 0);
}
MonoString* GUIUtility_Get_Custom_PropSystemCopyBuffer()
{
    return scripting_string_new(GetCopyBuffer());
}
void GUIUtility_Set_Custom_PropSystemCopyBuffer(MonoString* text)
{
    // A null script string sets the buffer to an empty string, and the converter is not called
    // with null.
    SetCopyBuffer(text != nullptr ? BindingsInternal::ToUTF8(text) : std::string());
}
// A skin's script object, when it is one of the managed skin class.
MonoObject* SkinObject(DavaVurudirov* skin)
{
    // The class table can be missing or may lack the skin class. Then no object can be recognised
    // as a skin, and the result is null rather than an object of unknown class.
    const IMGUIScriptingClasses* classes = GetIMGUIScriptingClassesPtr();
    MonoObject* instance = skin != nullptr ? skin->GetInstance() : nullptr;
    if (instance == nullptr || classes == nullptr || classes->guiSkin == nullptr)
        return nullptr;
    MonoClass* klass = mono_object_get_class(instance);
    // The condition takes in both comparisons before the choice is made: the skin class itself or
    // a class derived from it passes. The last argument is false because interfaces play no part
    // in the check. An object of another class gives null.
    return klass == classes->guiSkin || mono_class_is_subclass_of(klass, classes->guiSkin, false) ? instance : nullptr;
}
MonoObject* GUIUtility_CUSTOM_Internal_GetDefaultSkin(int skinMode)
{
    // The script receives null when the skin is absent, has no script instance or is of another
    // class, so a caller cannot tell these cases apart.
    return SkinObject(GUIStyle::GetDefaultSkin(skinMode));
}
MonoObject* GUIUtility_CUSTOM_Internal_GetBuiltinSkin(int index)
{
    return SkinObject(GUIStyle::GetBuiltinSkin(index));
}
MonoBoolean GUIUtility_Get_Custom_PropTextFieldInput()
{
    return IMGUI::GetTextFieldInput() ? 1 : 0;
}
void GUIUtility_Set_Custom_PropTextFieldInput(MonoBoolean value)
{
    // Text field input is one setting held by IMGUI, with no GUI state in the call, so it does not
    // depend on the current display.
    IMGUI::SetTextFieldInput(value != 0);
}

// ---- GUI windows ----
void DoWindowBinding(int id, const Rectf* rect, MonoObject* function, MonoObject* title, MonoObject* style,
                     MonoObject* skin, bool forceRect, bool isModal, Rectf* out)
{
    // Only the check matters here and the reference is dropped: DoWindow takes the style and skin
    // as script objects, so a style without a native part has to be caught at this point, before
    // the title is converted and the window is touched.
    StyleOf(style); // a null style raises "GetRef"
    *out = IMGUI::DoWindow(CurrentState(), id, *rect, function, MonoGUIContentToTempNative(title), style, skin, forceRect,
                           isModal);
}
void GUI_CUSTOM_INTERNAL_CALL_DoWindow(int id, const Rectf* rect, MonoObject* function, MonoObject* title,
                                       MonoObject* style, MonoObject* skin, MonoBoolean forceRect, Rectf* out)
{
    // An ordinary window: whether the given rectangle is forced is the script's choice. The
    // resulting rectangle comes back through the last parameter, separate from the input.
    DoWindowBinding(id, rect, function, title, style, skin, forceRect != 0, false, out);
}
void GUI_CUSTOM_INTERNAL_CALL_DoModalWindow(int id, const Rectf* rect, MonoObject* function, MonoObject* title,
                                            MonoObject* style, MonoObject* skin, Rectf* out)
{
    // A modal window takes no such choice from the script: the rectangle is forced each time. The
    // two literals are the forced rectangle and the modal flag, in that order.
    DoWindowBinding(id, rect, function, title, style, skin, true, true, out);
}
void GUI_CUSTOM_INTERNAL_CALL_DragWindow(const Rectf* rect)
{
    IMGUI::DragWindow(CurrentState(), *rect);
}
void GUI_CUSTOM_FocusWindow(int id)
{
    IMGUI::FocusWindow(CurrentState(), id);
}
void GUI_CUSTOM_UnfocusWindow()
{
    // Taking the focus away is done by focusing the ID -1, which therefore should not be used as
    // the ID of a real window.
    IMGUI::FocusWindow(CurrentState(), -1);
}
void GUI_CUSTOM_BringWindowToFront(int id)
{
    IMGUI::BringWindowToFront(CurrentState(), id);
}
void GUI_CUSTOM_BringWindowToBack(int id)
{
    IMGUI::BringWindowToBack(CurrentState(), id);
}
void GUI_CUSTOM_Internal_BeginWindows()
{
    IMGUI::BeginWindows(CurrentState(), false, true);
}
void GUI_CUSTOM_Internal_EndWindows()
{
    IMGUI::EndWindows(CurrentState(), true);
}
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect(int id, Rectf* out)
{
    *out = IMGUI::GetWindowRect(CurrentState(), id);
}
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int id, const Rectf* rect)
{
    IMGUI::MoveWindowFromLayout(CurrentState(), id, *rect);
}
void GUILayoutUtility_CUSTOM_INTERNAL_CALL_GetWindowsBounds(Rectf* out)
{
    *out = IMGUI::GetWindowsBounds(CurrentState());
}
MonoBoolean GUIUtility_Get_Custom_PropHasModalWindow()
{
    return IMGUI::HasModalWindow(CurrentState()) ? 1 : 0;
}

// ---- GUIUtility ----
float GUIUtility_CUSTOM_Internal_GetPixelsPerPoint()
{
    return CurrentState().m_PixelsPerPoint;
}
int GUIUtility_CUSTOM_GetControlID(int hint, int focus)
{
    // Asking for an ID is not a neutral query: IDs depend on the order of the calls, so an extra
    // or skipped call in one event can shift the IDs of the controls after it. Scripts should ask
    // the same number of times whatever the event type.
    return CurrentState().GetControlID(hint, focus);
}
int GUIUtility_CUSTOM_INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focus, const Rectf* rect)
{
    // The control's rectangle goes along with the request, as in the IDList::GetNext overload that
    // takes one. The hint and focus type mean the same as in the call without it.
    return CurrentState().GetControlID(hint, focus, *rect);
}
int GUIUtility_CUSTOM_GetPermanentControlID()
{
    // Permanent IDs come from a running source in the eternal state and take neither hint nor
    // focus type. They do not depend on call order within a callback, so a script asks once and
    // keeps the ID.
    return GetEternalGUIState()->GetNextUniqueID();
}
int GUIUtility_CUSTOM_Internal_GetHotControl()
{
    // The hot control is kept in the eternal state and so is shared by all displays: a control
    // made hot on display 0 is also what a script on display 1 reads.
    return GetEternalGUIState()->m_HotControl;
}
void GUIUtility_CUSTOM_Internal_SetHotControl(int value)
{
    GetEternalGUIState()->m_HotControl = value;
}
void GUIUtility_CUSTOM_UpdateUndoName()
{
}
int GUIUtility_Get_Custom_PropKeyboardControl()
{
    // Unlike the hot control, keyboard focus is part of each display's own GUI state, so two
    // displays can have different focused controls at the same time.
    return CurrentState().m_MultiFrameGUIState.m_KeyboardControl;
}
void GUIUtility_Set_Custom_PropKeyboardControl(int value)
{
    CurrentState().m_MultiFrameGUIState.m_KeyboardControl = value;
}
void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(MonoBoolean value)
{
    // The flag is kept for the current display. Without a GUI manager the call is dropped quietly,
    // in keeping with the cursor flash query above.
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetDidGUIWindowsEatLastEvent(value != 0, GetGUIStateCurrentDisplayIndex());
}
void GUIUtility_CUSTOM_Internal_ExitGUI()
{
}
int GUIUtility_CUSTOM_Internal_GetGUIDepth()
{
    // Counts nesting as kept by the GUI state itself. It has nothing to do with the depth scripts
    // set through GUI.depth, and there is no setter for it here.
    return CurrentState().m_GUINestingDepth;
}
MonoBoolean GUIUtility_Get_Custom_PropMouseUsed()
{
    return CurrentState().m_MouseUsed ? 1 : 0;
}
void GUIUtility_Set_Custom_PropMouseUsed(MonoBoolean value)
{
    CurrentState().m_MouseUsed = value != 0;
}
// ---- GUIClip ----
void GUIClip_CUSTOM_INTERNAL_CALL_Push(const Rectf* rect, const Vector2f* scroll, const Vector2f* renderOffset,
                                       MonoBoolean resetOffset)
{
    // The state is fetched once so that the clip stack and the current event surely come from the
    // same display. The event pointer is dereferenced without a test: pushing, popping, reapplying
    // and setting the matrix need a current event and so belong inside the handling of one.
    GUIState& state = CurrentState();
    state.m_CanvasGUIState.Push(*state.m_CurrentEvent, *rect, *scroll, *renderOffset, resetOffset != 0);
}
void GUIClip_CUSTOM_Pop()
{
    GUIState& state = CurrentState();
    // Undoes one Push. The two have to balance within a callback, or the controls drawn afterwards
    // use the wrong clip.
    state.m_CanvasGUIState.Pop(*state.m_CurrentEvent);
}
void GUIClip_CUSTOM_Reapply()
{
    GUIState& state = CurrentState();
    state.m_CanvasGUIState.Reapply(*state.m_CurrentEvent);
}
void GUIClip_CUSTOM_INTERNAL_CALL_GetTopRect(Rectf* out)
{
    *out = CurrentState().m_CanvasGUIState.GetTopRect();
}
MonoBoolean GUIClip_Get_Custom_PropEnabled()
{
    // A query of the clip state alone, like the rectangle and matrix getters, so it needs a GUI
    // state but no current event.
    return CurrentState().m_CanvasGUIState.GetEnabled() ? 1 : 0;
}
// The parameter is both input and output: the point is read, converted and written back over
// itself. The other clip and unclip handlers work in the same way, so a script that still needs
// the old value has to copy it first.
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2f* point)
{
    *point = CurrentState().m_CanvasGUIState.Unclip(*point);
}
// Easily mixed up with GetTopRect above: that one asks for the top rectangle, this one for
// GetTopMostPhysicalRect.
void GUIClip_CUSTOM_INTERNAL_get_topmostRect(Rectf* out)
{
    *out = CurrentState().m_CanvasGUIState.GetTopMostPhysicalRect();
}
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Rect(Rectf* rect)
{
    *rect = CurrentState().m_CanvasGUIState.Unclip(*rect);
}
void GUIClip_CUSTOM_INTERNAL_CALL_Clip_Vector2(Vector2f* point)
{
    *point = CurrentState().m_CanvasGUIState.Clip(*point);
}
void GUIClip_CUSTOM_INTERNAL_CALL_Internal_Clip_Rect(Rectf* rect)
{
    *rect = CurrentState().m_CanvasGUIState.Clip(*rect);
}
void GUIClip_CUSTOM_INTERNAL_CALL_GetMatrix(Matrix4x4f* out)
{
    *out = CurrentState().m_CanvasGUIState.GetMatrix();
}
void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix)
{
    GUIState& state = CurrentState();
    // Setting the matrix needs the current event along with the new matrix, while reading it does
    // not. This is why the setter keeps the state in a variable and the getter has no need to.
    state.m_CanvasGUIState.SetMatrix(*state.m_CurrentEvent, *matrix);
}
void GUIClip_CUSTOM_INTERNAL_get_visibleRect(Rectf* out)
{
    *out = CurrentState().m_CanvasGUIState.GetVisibleRect();
}
void GUIClip_CUSTOM_Internal_GetAbsoluteMousePosition(Vector2f* out)
{
    *out = CurrentState().m_CanvasGUIState.GetAbsoluteMousePosition();
}

// ---- GUISettings ----
float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed()
{
    // A constant and not a stored setting, so there is nothing to look up and no state is needed.
    return 2.0f;
}

// The one list of calls, with a script name and its handler in each row. It is expanded twice
// below, which keeps names and handlers at the same index without any matching by hand. A new call
// needs one row here, ending in a backslash unless it is the last. A handler may appear in more
// than one row, as GUIStyle_Get_Custom_PropFont does.
#define OSTRA_IMGUI_CALLS(X)                                                                                           \
    X("Event::Init", Event_CUSTOM_Init)                                                                                \
    X("Event::InitCopy", Event_CUSTOM_InitCopy)                                                                        \
    X("Event::InitPtr", Event_CUSTOM_InitPtr)                                                                          \
    X("Event::Cleanup", Event_CUSTOM_Cleanup)                                                                          \
    X("Event::get_rawType", Event_Get_Custom_PropRawType)                                                              \
    X("Event::get_type", Event_Get_Custom_PropType)                                                                    \
    X("Event::set_type", Event_Set_Custom_PropType)                                                                    \
    X("Event::GetTypeForControl", Event_CUSTOM_GetTypeForControl)                                                      \
    X("Event::INTERNAL_CALL_Internal_SetMousePosition", Event_CUSTOM_INTERNAL_CALL_Internal_SetMousePosition)          \
    X("Event::Internal_GetMousePosition", Event_CUSTOM_Internal_GetMousePosition)                                      \
    X("Event::INTERNAL_CALL_Internal_SetMouseDelta", Event_CUSTOM_INTERNAL_CALL_Internal_SetMouseDelta)                \
    X("Event::Internal_GetMouseDelta", Event_CUSTOM_Internal_GetMouseDelta)                                            \
    X("Event::get_button", Event_Get_Custom_PropButton)                                                                \
    X("Event::set_button", Event_Set_Custom_PropButton)                                                                \
    X("Event::get_modifiers", Event_Get_Custom_PropModifiers)                                                          \
    X("Event::set_modifiers", Event_Set_Custom_PropModifiers)                                                          \
    X("Event::get_clickCount", Event_Get_Custom_PropClickCount)                                                        \
    X("Event::set_clickCount", Event_Set_Custom_PropClickCount)                                                        \
    X("Event::get_character", Event_Get_Custom_PropCharacter)                                                          \
    X("Event::set_character", Event_Set_Custom_PropCharacter)                                                          \
    X("Event::get_keyCode", Event_Get_Custom_PropKeyCode)                                                              \
    X("Event::set_keyCode", Event_Set_Custom_PropKeyCode)                                                              \
    X("Event::get_displayIndex", Event_Get_Custom_PropDisplayIndex)                                                    \
    X("Event::set_displayIndex", Event_Set_Custom_PropDisplayIndex)                                                    \
    X("Event::Use", Event_CUSTOM_Use)                                                                                  \
    X("Event::Internal_SetNativeEvent", Event_CUSTOM_Internal_SetNativeEvent)                                          \
    X("Event::PopEvent", Event_CUSTOM_PopEvent)                                                                        \
    X("Event::GetEventCount", Event_CUSTOM_GetEventCount)                                                              \
    X("GUI::INTERNAL_get_color", GUI_CUSTOM_INTERNAL_get_color)                                                        \
    X("GUI::INTERNAL_set_color", GUI_CUSTOM_INTERNAL_set_color)                                                        \
    X("GUI::INTERNAL_get_backgroundColor", GUI_CUSTOM_INTERNAL_get_backgroundColor)                                    \
    X("GUI::INTERNAL_set_backgroundColor", GUI_CUSTOM_INTERNAL_set_backgroundColor)                                    \
    X("GUI::INTERNAL_get_contentColor", GUI_CUSTOM_INTERNAL_get_contentColor)                                          \
    X("GUI::INTERNAL_set_contentColor", GUI_CUSTOM_INTERNAL_set_contentColor)                                          \
    X("GUI::get_changed", GUI_Get_Custom_PropChanged)                                                                  \
    X("GUI::set_changed", GUI_Set_Custom_PropChanged)                                                                  \
    X("GUI::get_enabled", GUI_Get_Custom_PropEnabled)                                                                  \
    X("GUI::set_enabled", GUI_Set_Custom_PropEnabled)                                                                  \
    X("GUI::get_depth", GUI_Get_Custom_PropDepth)                                                                      \
    X("GUI::set_depth", GUI_Set_Custom_PropDepth)                                                                      \
    X("GUI::Internal_GetTooltip", GUI_CUSTOM_Internal_GetTooltip)                                                      \
    X("GUI::Internal_GetMouseTooltip", GUI_CUSTOM_Internal_GetMouseTooltip)                                            \
    X("GUI::Internal_SetTooltip", GUI_CUSTOM_Internal_SetTooltip)                                                      \
    X("GUI::INTERNAL_CALL_DoLabel", GUI_CUSTOM_INTERNAL_CALL_DoLabel)                                                  \
    X("GUI::INTERNAL_CALL_DoButton", GUI_CUSTOM_INTERNAL_CALL_DoButton)                                                \
    X("GUI::INTERNAL_CALL_DoToggle", GUI_CUSTOM_INTERNAL_CALL_DoToggle)                                                \
    X("GUI::SetNextControlName", GUI_CUSTOM_SetNextControlName)                                                        \
    X("GUI::GetNameOfFocusedControl", GUI_CUSTOM_GetNameOfFocusedControl)                                              \
    X("GUI::FocusControl", GUI_CUSTOM_FocusControl)                                                                    \
    X("GUI::get_usePageScrollbars", GUI_Get_Custom_PropUsePageScrollbars)                                              \
    X("GUI::InternalRepaintEditorWindow", GUI_CUSTOM_InternalRepaintEditorWindow)                                      \
    X("GUISettings::Internal_GetCursorFlashSpeed", GUISettings_CUSTOM_Internal_GetCursorFlashSpeed)                    \
    X("GUIStyleState::Init", GUIStyleState_CUSTOM_Init)                                                                \
    X("GUIStyleState::Cleanup", GUIStyleState_CUSTOM_Cleanup)                                                          \
    X("GUIStyleState::SetBackgroundInternal", GUIStyleState_CUSTOM_SetBackgroundInternal)                              \
    X("GUIStyleState::GetBackgroundInternal", GUIStyleState_CUSTOM_GetBackgroundInternal)                              \
    X("GUIStyleState::INTERNAL_get_textColor", GUIStyleState_CUSTOM_INTERNAL_get_textColor)                            \
    X("GUIStyleState::INTERNAL_set_textColor", GUIStyleState_CUSTOM_INTERNAL_set_textColor)                            \
    X("GUIStyle::Init", GUIStyle_CUSTOM_Init)                                                                          \
    X("GUIStyle::InitCopy", GUIStyle_CUSTOM_InitCopy)                                                                  \
    X("GUIStyle::Cleanup", GUIStyle_CUSTOM_Cleanup)                                                                    \
    X("GUIStyle::get_name", GUIStyle_Get_Custom_PropName)                                                              \
    X("GUIStyle::set_name", GUIStyle_Set_Custom_PropName)                                                              \
    X("GUIStyle::INTERNAL_CALL_GetStyleStatePtr", GUIStyle_CUSTOM_INTERNAL_CALL_GetStyleStatePtr)                      \
    X("GUIStyle::AssignStyleState", GUIStyle_CUSTOM_AssignStyleState)                                                  \
    X("GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", GUIStyle_CUSTOM_INTERNAL_CALL_GetRectOffsetPtr)                      \
    X("GUIStyle::AssignRectOffset", GUIStyle_CUSTOM_AssignRectOffset)                                                  \
    X("GUIStyle::get_fixedWidth", GUIStyle_Get_Custom_PropFixedWidth)                                                  \
    X("GUIStyle::set_fixedWidth", GUIStyle_Set_Custom_PropFixedWidth)                                                  \
    X("GUIStyle::get_fixedHeight", GUIStyle_Get_Custom_PropFixedHeight)                                                \
    X("GUIStyle::set_fixedHeight", GUIStyle_Set_Custom_PropFixedHeight)                                                \
    X("GUIStyle::INTERNAL_CALL_Internal_Draw2", GUIStyle_CUSTOM_INTERNAL_CALL_Internal_Draw2)                          \
    X("Event::get_pressure", Event_Get_Custom_PropPressure)                                                            \
    X("Event::set_pressure", Event_Set_Custom_PropPressure)                                                            \
    X("Event::get_commandName", Event_Get_Custom_PropCommandName)                                                      \
    X("Event::set_commandName", Event_Set_Custom_PropCommandName)                                                      \
    X("GUI::InitializeGUIClipTexture", GUI_CUSTOM_InitializeGUIClipTexture)                                            \
    X("GUI::get_blendMaterial", GUI_Get_Custom_PropBlendMaterial)                                                      \
    X("GUI::get_blitMaterial", GUI_Get_Custom_PropBlitMaterial)                                                        \
    X("GUIStyleState::GetBackgroundInternalFromDeserialization", GUIStyleState_CUSTOM_GetBackgroundInternalFromDeserialization)\
    X("GUIStyle::GetFontInternalDuringLoadingThread", GUIStyle_Get_Custom_PropFont)                                    \
    X("GUIStyle::Internal_Draw", GUIStyle_CUSTOM_Internal_Draw)                                                        \
    X("GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel", GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawPrefixLabel)      \
    X("GUIStyle::Internal_DrawWithTextSelection", GUIStyle_CUSTOM_Internal_DrawWithTextSelection)                      \
    X("GUIStyle::SetDefaultFont", GUIStyle_CUSTOM_SetDefaultFont)                                                      \
    X("GUIUtility::get_systemCopyBuffer", GUIUtility_Get_Custom_PropSystemCopyBuffer)                                  \
    X("GUIUtility::set_systemCopyBuffer", GUIUtility_Set_Custom_PropSystemCopyBuffer)                                  \
    X("GUIUtility::Internal_GetDefaultSkin", GUIUtility_CUSTOM_Internal_GetDefaultSkin)                                \
    X("GUIUtility::Internal_GetBuiltinSkin", GUIUtility_CUSTOM_Internal_GetBuiltinSkin)                                \
    X("GUIUtility::get_textFieldInput", GUIUtility_Get_Custom_PropTextFieldInput)                                      \
    X("GUIUtility::set_textFieldInput", GUIUtility_Set_Custom_PropTextFieldInput)                                      \
    X("GUIStyle::get_stretchWidth", GUIStyle_Get_Custom_PropStretchWidth)                                              \
    X("GUIStyle::set_stretchWidth", GUIStyle_Set_Custom_PropStretchWidth)                                              \
    X("GUIStyle::get_stretchHeight", GUIStyle_Get_Custom_PropStretchHeight)                                            \
    X("GUIStyle::set_stretchHeight", GUIStyle_Set_Custom_PropStretchHeight)                                            \
    X("GUIStyle::Internal_GetLineHeight", GUIStyle_CUSTOM_Internal_GetLineHeight)                                      \
    X("GUIStyle::Internal_CalcSize", GUIStyle_CUSTOM_Internal_CalcSize)                                                \
    X("GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints", GUIStyle_CUSTOM_INTERNAL_CALL_Internal_CalcSizeWithConstraints)\
    X("GUIStyle::Internal_CalcHeight", GUIStyle_CUSTOM_Internal_CalcHeight)                                            \
    X("GUIStyle::Internal_CalcMinMaxWidth", GUIStyle_CUSTOM_Internal_CalcMinMaxWidth)                                  \
    X("GUIStyle::Internal_GetNumCharactersThatFitWithinWidth", GUIStyle_CUSTOM_Internal_GetNumCharactersThatFitWithinWidth)\
    X("GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition", GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition)\
    X("GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex", GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex)\
    X("GUIStyle::INTERNAL_CALL_Internal_DrawCursor", GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor)                \
    X("GUIStyle::Internal_GetCursorFlashOffset", GUIStyle_CUSTOM_Internal_GetCursorFlashOffset)                        \
    X("GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect", GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect)\
    X("GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow", GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow)\
    X("GUILayoutUtility::INTERNAL_CALL_GetWindowsBounds", GUILayoutUtility_CUSTOM_INTERNAL_CALL_GetWindowsBounds)      \
    X("GUI::INTERNAL_CALL_DoWindow", GUI_CUSTOM_INTERNAL_CALL_DoWindow)                                                \
    X("GUI::INTERNAL_CALL_DoModalWindow", GUI_CUSTOM_INTERNAL_CALL_DoModalWindow)                                      \
    X("GUI::INTERNAL_CALL_DragWindow", GUI_CUSTOM_INTERNAL_CALL_DragWindow)                                            \
    X("GUI::FocusWindow", GUI_CUSTOM_FocusWindow)                                                                      \
    X("GUI::UnfocusWindow", GUI_CUSTOM_UnfocusWindow)                                                                  \
    X("GUI::BringWindowToFront", GUI_CUSTOM_BringWindowToFront)                                                        \
    X("GUI::BringWindowToBack", GUI_CUSTOM_BringWindowToBack)                                                          \
    X("GUI::Internal_BeginWindows", GUI_CUSTOM_Internal_BeginWindows)                                                  \
    X("GUI::Internal_EndWindows", GUI_CUSTOM_Internal_EndWindows)                                                      \
    X("GUIStyle::get_fontSize", GUIStyle_Get_Custom_PropFontSize)                                                      \
    X("GUIStyle::set_fontSize", GUIStyle_Set_Custom_PropFontSize)                                                      \
    X("GUIStyle::get_fontStyle", GUIStyle_Get_Custom_PropFontStyle)                                                    \
    X("GUIStyle::set_fontStyle", GUIStyle_Set_Custom_PropFontStyle)                                                    \
    X("GUIStyle::get_alignment", GUIStyle_Get_Custom_PropAlignment)                                                    \
    X("GUIStyle::set_alignment", GUIStyle_Set_Custom_PropAlignment)                                                    \
    X("GUIStyle::get_wordWrap", GUIStyle_Get_Custom_PropWordWrap)                                                      \
    X("GUIStyle::set_wordWrap", GUIStyle_Set_Custom_PropWordWrap)                                                      \
    X("GUIStyle::get_richText", GUIStyle_Get_Custom_PropRichText)                                                      \
    X("GUIStyle::set_richText", GUIStyle_Set_Custom_PropRichText)                                                      \
    X("GUIStyle::get_clipping", GUIStyle_Get_Custom_PropClipping)                                                      \
    X("GUIStyle::set_clipping", GUIStyle_Set_Custom_PropClipping)                                                      \
    X("GUIStyle::get_imagePosition", GUIStyle_Get_Custom_PropImagePosition)                                            \
    X("GUIStyle::set_imagePosition", GUIStyle_Set_Custom_PropImagePosition)                                            \
    X("GUIStyle::INTERNAL_get_contentOffset", GUIStyle_CUSTOM_INTERNAL_get_contentOffset)                              \
    X("GUIStyle::INTERNAL_set_contentOffset", GUIStyle_CUSTOM_INTERNAL_set_contentOffset)                              \
    X("GUIStyle::INTERNAL_get_Internal_clipOffset", GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset)                  \
    X("GUIStyle::INTERNAL_set_Internal_clipOffset", GUIStyle_CUSTOM_INTERNAL_set_Internal_clipOffset)                  \
    X("GUIStyle::GetFontInternal", GUIStyle_Get_Custom_PropFont)                                                              \
    X("GUIStyle::SetFontInternal", GUIStyle_Set_Custom_PropFont)                                                              \
    X("GUIUtility::Internal_GetPixelsPerPoint", GUIUtility_CUSTOM_Internal_GetPixelsPerPoint)                          \
    X("GUIUtility::GetControlID", GUIUtility_CUSTOM_GetControlID)                                                      \
    X("GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2", GUIUtility_CUSTOM_INTERNAL_CALL_Internal_GetNextControlID2) \
    X("GUIUtility::GetPermanentControlID", GUIUtility_CUSTOM_GetPermanentControlID)                                    \
    X("GUIUtility::Internal_GetHotControl", GUIUtility_CUSTOM_Internal_GetHotControl)                                  \
    X("GUIUtility::Internal_SetHotControl", GUIUtility_CUSTOM_Internal_SetHotControl)                                  \
    X("GUIUtility::UpdateUndoName", GUIUtility_CUSTOM_UpdateUndoName)                                                  \
    X("GUIUtility::get_keyboardControl", GUIUtility_Get_Custom_PropKeyboardControl)                                    \
    X("GUIUtility::set_keyboardControl", GUIUtility_Set_Custom_PropKeyboardControl)                                    \
    X("GUIUtility::SetDidGUIWindowsEatLastEvent", GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent)                      \
    X("GUIUtility::Internal_ExitGUI", GUIUtility_CUSTOM_Internal_ExitGUI)                                              \
    X("GUIUtility::Internal_GetGUIDepth", GUIUtility_CUSTOM_Internal_GetGUIDepth)                                      \
    X("GUIUtility::get_mouseUsed", GUIUtility_Get_Custom_PropMouseUsed)                                                \
    X("GUIUtility::set_mouseUsed", GUIUtility_Set_Custom_PropMouseUsed)                                                \
    X("GUIUtility::get_hasModalWindow", GUIUtility_Get_Custom_PropHasModalWindow)                                      \
    X("GUIClip::INTERNAL_CALL_Push", GUIClip_CUSTOM_INTERNAL_CALL_Push)                                                \
    X("GUIClip::Pop", GUIClip_CUSTOM_Pop)                                                                              \
    X("GUIClip::Reapply", GUIClip_CUSTOM_Reapply)                                                                      \
    X("GUIClip::INTERNAL_CALL_GetTopRect", GUIClip_CUSTOM_INTERNAL_CALL_GetTopRect)                                    \
    X("GUIClip::get_enabled", GUIClip_Get_Custom_PropEnabled)                                                          \
    X("GUIClip::INTERNAL_CALL_Unclip_Vector2", GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2)                            \
    X("GUIClip::INTERNAL_get_topmostRect", GUIClip_CUSTOM_INTERNAL_get_topmostRect)                                    \
    X("GUIClip::INTERNAL_CALL_Unclip_Rect", GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Rect)                                  \
    X("GUIClip::INTERNAL_CALL_Clip_Vector2", GUIClip_CUSTOM_INTERNAL_CALL_Clip_Vector2)                                \
    X("GUIClip::INTERNAL_CALL_Internal_Clip_Rect", GUIClip_CUSTOM_INTERNAL_CALL_Internal_Clip_Rect)                    \
    X("GUIClip::INTERNAL_CALL_GetMatrix", GUIClip_CUSTOM_INTERNAL_CALL_GetMatrix)                                      \
    X("GUIClip::INTERNAL_CALL_SetMatrix", GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix)                                      \
    X("GUIClip::INTERNAL_get_visibleRect", GUIClip_CUSTOM_INTERNAL_get_visibleRect)                                    \
    X("GUIClip::Internal_GetAbsoluteMousePosition", GUIClip_CUSTOM_Internal_GetAbsoluteMousePosition)

// Adjacent string literals are joined by the compiler, so the row "Event::Use" becomes
// "OstraEngine.Event::Use". The names in the list must therefore be literals, written without the
// namespace.
#define OSTRA_IMGUI_NAME(name, function) "OstraEngine." name,
// The cast drops the handler's type, so nothing checks its parameters against the script
// declaration. A wrong parameter type or order compiles and goes wrong only when a script makes
// the call, so change both sides together.
#define OSTRA_IMGUI_FUNCTION(name, function) (const void*)&function,
// Each row ends in a comma, which lets the closing null follow directly. The null marks the end of
// the table, since no count is passed on at registration.
const char* const s_IMGUIBindingNames[] = {OSTRA_IMGUI_CALLS(OSTRA_IMGUI_NAME) nullptr};
const void* const s_IMGUIBindingFunctions[] = {OSTRA_IMGUI_CALLS(OSTRA_IMGUI_FUNCTION) nullptr};
#undef OSTRA_IMGUI_NAME
#undef OSTRA_IMGUI_FUNCTION
// Both arrays hold plain pointers of equal size, so equal byte sizes mean equal numbers of
// entries, the closing nulls included. It guards against one table being built from something
// other than the shared list.
static_assert(sizeof(s_IMGUIBindingNames) == sizeof(s_IMGUIBindingFunctions), "one handler per name");

// The single scratch content behind MonoGUIContentToTempNative. Two contents needed at the same
// time cannot both live here, which is why prefix labels have their own.
GUIContent gTempContent;
} // namespace

void MonoGUIContentToNative(MonoObject* managed, GUIContent& content)
{
    // Emptied before the null test, so that a null content comes out blank instead of showing the
    // text, tooltip or image of the previous call.
    content.m_Text = UTF16String();
    content.m_Tooltip = UTF16String();
    content.m_Image = PPtr<Texture>();
    if (managed == nullptr)
    {
        // A null content is a warning and not an exception: the caller goes on and draws or
        // measures an empty content.
        DebugStringToFile("GUIContent is null. Use GUIContent.none.", 0, __FILE__, __LINE__, kLogModeWarning, 0);
        return;
    }
    // The strings are borrowed from the script objects and not copied, so the content should be
    // used within the current call and not kept. The quoted names must equal the fields of the
    // script class: after a rename FieldObject finds nothing and returns null, and the text would
    // be lost without an error.
    content.m_Text.BorrowString((UtilScriptingObjectPtr)FieldObject(managed, "m_Text"));
    content.m_Tooltip.BorrowString((UtilScriptingObjectPtr)FieldObject(managed, "m_Tooltip"));
    // The image is stored as an instance ID, like the textures and fonts of the styles, so it does
    // not depend on the managed object in the way the borrowed strings do.
    content.m_Image = PPtr<Texture>(Scripting::GetInstanceIDFor(FieldObject(managed, "m_Image")));
}

// Returns a reference to the shared scratch content, so a second call changes what the first
// result shows. Use it directly as an argument, as the handlers do, and at most once in a
// statement.
GUIContent& MonoGUIContentToTempNative(MonoObject* managed)
{
    MonoGUIContentToNative(managed, gTempContent);
    return gTempContent;
}

void ExportIMGUIBindings()
{
    // Must run before a script makes the first of these calls, since until then the names have no
    // handlers. Both tables have static storage, so their addresses stay valid after registration.
    RegisterBindingTable(s_IMGUIBindingNames, s_IMGUIBindingFunctions);
}
