/*
 * Runs floating GUI windows in two steps: DoWindow only records a window, and BeginWindows and
 * EndWindows call its function later. BeginWindows sends an input event to at most one window,
 * chosen by modality, mouse position, hot control or focus. EndWindows handles repaint, drawn back
 * to front, and layout, where windows not reopened are deleted. They share the GUIWindowState held
 * by the GUIState, which the first open creates. In a layout event BeginWindows must come before
 * the DoWindow calls, because it clears the m_Used marks they set.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>
#include <cfloat>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace IMGUI
{
namespace
{
void ErrorString(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

// One drag at a time, whichever display it is on.
Vector2f gDragGrabOffset(0.0f, 0.0f);
// The size at the grab; each drag step applies it again, so a drag changes only the position.
Vector2f gDragStartSize(0.0f, 0.0f);

// Holds the caller's matrix, colours and enabled flag while window functions run, since
// GUIWindow::OnGUI replaces them with the window's own.
struct GUIStatePropertiesCache
{
    Matrix4x4f matrix;
    ColorRGBAf color, contentColor, backgroundColor;
    int32_t enabled;
};

void CacheGUIStateProperties(const GUIState& state, GUIStatePropertiesCache& cache)
{
    cache.matrix = state.m_CanvasGUIState.GetMatrix();
    cache.color = state.m_OnGUIState.m_Color;
    cache.contentColor = state.m_OnGUIState.m_ContentColor;
    cache.backgroundColor = state.m_OnGUIState.m_BackgroundColor;
    cache.enabled = state.m_OnGUIState.m_Enabled;
}

void RestoreGUIStateProperties(GUIState& state, InputEvent& event, const GUIStatePropertiesCache& cache)
{
    state.m_CanvasGUIState.SetMatrix(event, cache.matrix);
    state.m_OnGUIState.m_Color = cache.color;
    state.m_OnGUIState.m_ContentColor = cache.contentColor;
    state.m_OnGUIState.m_BackgroundColor = cache.backgroundColor;
    state.m_OnGUIState.m_Enabled = cache.enabled;
}

// Null until a window has been opened. Unlike EnsureWindows it creates nothing, so callers take
// null to mean that there are no windows.
GUIWindowState* WindowsOf(const GUIState& state)
{
    return state.m_MultiFrameGUIState.m_Windows.get();
}

// 0 stands for a null object, which the handle checks elsewhere read as "none".
uint32_t StrongHandle(MonoObject* object)
{
    return object != nullptr ? scripting_gchandle_new(object) : 0;
}

// Zeroing the handle makes a repeated release harmless: handles are released after events, on
// reopening and once more in the destructor.
void FreeHandle(uint32_t& handle)
{
    if (handle != 0)
        scripting_gchandle_free(handle);
    handle = 0;
}

bool MouseIn(const InputEvent& event, const Rectf& rect)
{
    return rect.Contains(event.mousePosition[0], event.mousePosition[1]);
}

// The native style wins; otherwise the script's style is reached through its handle. The result is
// null when there is neither, and OnGUI then skips drawing the style.
const GUIStyle* StyleOfWindow(const GUIWindow& window)
{
    if (window.m_NativeStyle != nullptr)
        return window.m_NativeStyle;
    MonoObject* style = window.m_Style != 0 ? scripting_gchandle_get_target(window.m_Style) : nullptr;
    return style != nullptr ? ScriptingObjectWithIntPtrField<GUIStyle>(style).GetPtr() : nullptr;
}

// Needs a non-zero m_Function, which OnGUI checks first. It does nothing when the scripting
// classes are missing or the runtime is not running.
void RunManagedWindowFunction(GUIWindow& window)
{
    const IMGUIScriptingClasses* classes = GetIMGUIScriptingClassesPtr();
    if (classes == nullptr || classes->callWindowDelegate.IsNull() || !IsMonoRunning())
        return;
    ScriptingInvocation call(classes->callWindowDelegate);
    call.arguments.AddObject(scripting_gchandle_get_target(window.m_Function));
    call.arguments.AddInt(window.m_ID);
    call.arguments.AddObject(window.m_Skin != 0 ? scripting_gchandle_get_target(window.m_Skin) : nullptr);
    call.arguments.AddInt(window.m_ForceRect ? 1 : 0);
    call.arguments.AddFloat(window.m_Position.width);
    call.arguments.AddFloat(window.m_Position.height);
    call.arguments.AddObject(window.m_Style != 0 ? scripting_gchandle_get_target(window.m_Style) : nullptr);
    // The exception comes back here instead of being logged by the call: only one that
    // ScriptsEndGUIFromException turns down is logged below.
    call.logException = false;
    MonoException* exception = nullptr;
    call.Invoke(&exception);
    if (exception == nullptr)
        return;
    if (!ScriptsEndGUIFromException(*classes, exception))
        Scripting::LogException(exception, 0, nullptr);
}

void CopyTitle(const GUIContent& from, GUIContent& to)
{
    to.m_Text.CopyString(from.m_Text);
    to.m_Tooltip.CopyString(from.m_Tooltip);
    to.m_Image = from.m_Image;
}

GUIWindowState& EnsureWindows(GUIState& state)
{
    if (state.m_MultiFrameGUIState.m_Windows == nullptr)
        state.m_MultiFrameGUIState.m_Windows.reset(new GUIWindowState());
    return *state.m_MultiFrameGUIState.m_Windows;
}

// Steps shared by both forms of DoWindow: null means the caller returns early with `early`.
GUIWindow* OpenWindow(GUIState& state, int id, const Rectf& rect, bool isModal, Rectf& early)
{
    GUIWindowState& windows = EnsureWindows(state);
    if (windows.m_CurrentWindow != nullptr)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a "
                    "OnGUI code path.");
        // Both refusals answer through early: an empty rectangle here, the caller's own rectangle
        // for a second modal window.
        early = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        return nullptr;
    }
    GUIWindow* window = windows.GetWindow(id);
    if (window == nullptr)
    {
        if (isModal && windows.m_ModalWindow != nullptr)
        {
            ErrorString("You cannot show two modal windows at once");
            early = rect;
            return nullptr;
        }
        // A new window starts at depth -1, so the next sort puts it in front of windows already
        // numbered from 0.
        window = new GUIWindow();
        window->m_ID = id;
        // The modal window is kept outside the list. Each window sits in exactly one of the two
        // places, and ~GUIWindowState deletes from both.
        if (isModal)
            windows.m_ModalWindow = window;
        else
        {
            windows.m_WindowList.push_back(window);
            windows.m_LayersChanged = true;
        }
    }
    else if (isModal && windows.m_ModalWindow != window)
    {
        // An open window that turns modal has to leave the list, or it would be deleted twice. The
        // find cannot miss: GetWindow returned this window and it is not the modal one, so it came
        // from the list.
        if (windows.m_ModalWindow == nullptr)
        {
            windows.m_ModalWindow = window;
            windows.m_WindowList.erase(std::find(windows.m_WindowList.begin(), windows.m_WindowList.end(), window));
            windows.m_LayersChanged = true;
        }
        else
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
    }
    // A drag or layout move beats the script's rectangle for one open. If a window was dragged
    // from x 10 to x 30 and the script still passes 10, this open keeps and returns 30; the next
    // open takes whatever the script passes then.
    if (window->m_Moved)
        window->m_Moved = false;
    else
        window->m_Position = rect;
    window->m_Used = true;
    // The window function runs later, so the enabled flag, colours and matrix in force now are
    // saved for OnGUI to apply.
    window->m_Enabled = state.m_OnGUIState.m_Enabled != 0;
    window->m_Color = state.m_OnGUIState.m_Color;
    window->m_BackgroundColor = state.m_OnGUIState.m_BackgroundColor;
    window->m_ContentColor = state.m_OnGUIState.m_ContentColor;
    window->m_Matrix = state.m_CanvasGUIState.GetMatrix();
    return window;
}
} // namespace

GUIWindow::GUIWindow() : m_ObjectGUIState(new IDList()), m_Position(0.0f, 0.0f, 0.0f, 0.0f), m_Matrix(Matrix4x4f::identity)
{
}

// If the window is destroyed while its function runs, ReleaseByOwner puts off deleting the ID list
// until the callback lets go of it.
GUIWindow::~GUIWindow()
{
    ReleaseScriptingObjects();
    IDList::ReleaseByOwner(m_ObjectGUIState);
}

// A script window has no function after this until DoWindow opens it again; a native function is
// not affected.
void GUIWindow::ReleaseScriptingObjects()
{
    FreeHandle(m_Function);
    FreeHandle(m_Skin);
    FreeHandle(m_Style);
}

// Runs the window for the current event: applies the state saved at opening, draws the style on
// repaint, then calls the function inside a clip region at m_Position. The colours, enabled flag
// and matrix stay changed on return; BeginWindows and EndWindows put back their own copies.
void GUIWindow::OnGUI(GUIState& state)
{
    InputEvent& event = *state.m_CurrentEvent;
    state.m_OnGUIState.m_Color = m_Color;
    state.m_OnGUIState.m_BackgroundColor = m_BackgroundColor;
    state.m_OnGUIState.m_ContentColor = m_ContentColor;
    state.m_OnGUIState.m_Enabled = m_Enabled ? 1 : 0;
    state.m_CanvasGUIState.SetMatrix(event, m_Matrix);

    GUIWindowState& windows = EnsureWindows(state);
    // Until this is cleared below, DoWindow refuses to open windows, and BeginWindows and
    // EndWindows return at once.
    windows.m_CurrentWindow = this;
    const bool mouseIn = MouseIn(event, m_Position);
    if (event.type == InputEvent::kRepaint && mouseIn)
        state.m_MouseUsed = true;
    const int32_t showKeyboardFocus = state.m_OnGUIState.m_ShowKeyboardFocus;
    const bool focused = windows.m_FocusedWindow == m_ID;
    if (event.type == InputEvent::kRepaint)
        if (const GUIStyle* style = StyleOfWindow(*this))
            style->Draw(state, m_Position, m_Title, mouseIn, false, focused, false);

    state.m_CanvasGUIState.Push(event, m_Position, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    // The window's controls take their IDs from its own list, so a change in the calls made
    // outside the window does not shift them. The outer list is put back after the function.
    IDList* kept = state.GetObjectGUIState();
    // The window's list is ours: held for the callback like a script's.
    IDList* list = m_ObjectGUIState;
    list->RetainForCallback();
    state.SetObjectGUIState(list, true);
    // Only the focused window shows keyboard focus; the outer value returns at the end.
    state.m_OnGUIState.m_ShowKeyboardFocus = focused ? 1 : 0;
    const int id = m_ID;
    if (m_NativeFunction)
    {
        // A copy: the function may reopen windows (refused) or change this one's record.
        const NativeWindowFunction function = m_NativeFunction;
        function(state, id);
    }
    else if (m_Function != 0)
        RunManagedWindowFunction(*this);

    // From here on no member is read, so the code still holds if the function caused this window
    // to be destroyed. The list is reached through the local pointer, and the window state is
    // looked up again because it may be gone too.
    GUIState& after = state;
    // The outer list goes back before the release, which may delete the window's list.
    after.SetObjectGUIState(kept);
    IDList::ReleaseFromCallback(list);
    // The clip stack may hold what the function left unbalanced: the window's own region goes.
    if (after.m_CanvasGUIState.GetCount() > 0)
        after.m_CanvasGUIState.Pop(*after.m_CurrentEvent);
    if (GUIWindowState* still = WindowsOf(after))
        still->m_CurrentWindow = nullptr;
    after.m_OnGUIState.m_ShowKeyboardFocus = showKeyboardFocus;
}

GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* window : m_WindowList)
        delete window;
    delete m_ModalWindow;
}

// Looks in the list first, then at the modal window; null when the ID is unknown. A focused ID of
// -1 therefore finds nothing unless a window really uses -1.
GUIWindow* GUIWindowState::GetWindow(int id) const
{
    for (GUIWindow* window : m_WindowList)
        if (window->m_ID == id)
            return window;
    return m_ModalWindow != nullptr && m_ModalWindow->m_ID == id ? m_ModalWindow : nullptr;
}

// The first hit in list order wins, which is the front window once the list is sorted. The canvas
// keeps the matrix of the last window tried, so the caller must set its own again afterwards.
GUIWindow* GUIWindowState::FindWindowUnderMouse(GUIState& state) const
{
    // A copy, so that trying each window's matrix does not touch the current event.
    InputEvent copy = *state.m_CurrentEvent;
    if (m_ModalWindow != nullptr && MouseIn(copy, m_ModalWindow->m_Position))
        return m_ModalWindow;
    for (GUIWindow* window : m_WindowList)
    {
        state.m_CanvasGUIState.SetMatrix(copy, window->m_Matrix);
        if (MouseIn(copy, window->m_Position))
            return window;
    }
    return nullptr;
}

// Orders by depth and renumbers from 0, front first; equal depths keep their order. Depths 0, 1
// and -1 become 1, 2 and 0, with the third window now first.
void GUIWindowState::SortWindows()
{
    std::stable_sort(m_WindowList.begin(), m_WindowList.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->m_Depth < b->m_Depth; });
    for (size_t i = 0; i < m_WindowList.size(); ++i)
        m_WindowList[i]->m_Depth = (int32_t)i;
    m_LayersChanged = false;
}

// Drops the script objects but keeps the windows, so their positions, depths and ID lists last
// until the script opens them again.
void GUIWindowState::ReleaseScriptingObjects()
{
    for (GUIWindow* window : m_WindowList)
        window->ReleaseScriptingObjects();
    if (m_ModalWindow != nullptr)
        m_ModalWindow->ReleaseScriptingObjects();
}

Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, const GUIContent& title,
               MonoObject* style, MonoObject* skin, bool forceRect, bool isModal)
{
    Rectf early;
    GUIWindow* window = OpenWindow(state, id, rect, isModal, early);
    if (window == nullptr)
        return early;
    CopyTitle(title, window->m_Title);
    // The old handles must be freed before new ones are stored; overwriting them would keep the
    // script objects alive for good.
    window->ReleaseScriptingObjects();
    window->m_Style = StrongHandle(style);
    window->m_Function = StrongHandle(function);
    window->m_Skin = StrongHandle(skin);
    // The same ID may have been opened natively before, and OnGUI and StyleOfWindow both prefer
    // the native members when they are set.
    window->m_NativeFunction = nullptr;
    window->m_NativeStyle = nullptr;
    window->m_ForceRect = forceRect;
    return window->m_Position;
}

Rectf DoWindow(GUIState& state, int id, const Rectf& rect, const NativeWindowFunction& function, const GUIContent& title,
               const GUIStyle* style, bool isModal)
{
    Rectf early;
    GUIWindow* window = OpenWindow(state, id, rect, isModal, early);
    if (window == nullptr)
        return early;
    CopyTitle(title, window->m_Title);
    // Frees what an earlier script open of the same ID may have left.
    window->ReleaseScriptingObjects();
    window->m_NativeFunction = function;
    window->m_NativeStyle = style;
    window->m_ForceRect = false;
    return window->m_Position;
}

// Picks the window that an input event belongs to and runs it. Layout only clears the m_Used marks
// and repaint only sets the hover flag, because EndWindows runs the windows for those two. Unless
// skipModal is set, a modal window is the target of every input event, wherever the mouse is.
void BeginWindows(GUIState& state, bool setupClip, bool skipModal)
{
    GUIWindowState* windows = WindowsOf(state);
    // Inside a window function the windows are already running.
    if (windows == nullptr || windows->m_CurrentWindow != nullptr)
        return;
    InputEvent& event = *state.m_CurrentEvent;
    GUIStatePropertiesCache cache;
    CacheGUIStateProperties(state, cache);
    // Paired with EndOnGUI on both ways out below, the early return for repaint included.
    if (setupClip)
        state.m_CanvasGUIState.BeginOnGUI(event);
    // Must come before the hit tests, which rely on front-first order.
    if (windows->m_LayersChanged)
        windows->SortWindows();

    GUIWindow* modal = skipModal ? nullptr : windows->m_ModalWindow;
    const bool hot = state.m_EternalGUIState->m_HotControl != 0;
    GUIWindow* target = nullptr;
    switch (event.type)
    {
    case InputEvent::kMouseDown:
        // Focus is dropped first, so a press that hits no window leaves none focused.
        windows->m_FocusedWindow = -1;
        target = modal != nullptr ? modal : windows->FindWindowUnderMouse(state);
        if (target != nullptr)
        {
            // A click brings its window to the front.
            target->m_Depth = -1;
            windows->m_FocusedWindow = target->m_ID;
            // Listed windows were numbered from 0 by the last sort, so -1 moves the target to the
            // first place and the sort makes it 0 again. A modal target is not in the list, whose
            // order then stays as it was.
            windows->SortWindows();
        }
        break;
    case InputEvent::kMouseUp:
    case InputEvent::kMouseMove:
    case InputEvent::kMouseDrag:
        // While a control is hot, these events go to the focused window even if the pointer has
        // left it. A quick drag thus keeps reaching the window that the press focused.
        if (modal != nullptr)
            target = modal;
        else if (hot)
            target = windows->GetWindow(windows->m_FocusedWindow);
        else
            target = windows->FindWindowUnderMouse(state);
        break;
    case InputEvent::kScrollWheel:
    case InputEvent::kDragUpdated:
    case InputEvent::kDragPerform:
    case InputEvent::kContextClick:
        target = modal != nullptr ? modal : windows->FindWindowUnderMouse(state);
        break;
    case InputEvent::kRepaint:
        // No window paints here; controls under a window show no hover.
        if (modal != nullptr)
            state.m_EternalGUIState->m_HoverAllowed = false;
        else
            state.m_EternalGUIState->m_HoverAllowed = windows->FindWindowUnderMouse(state) == nullptr;
        // The window search changed only the matrix, so the full restore is not needed before this
        // return.
        state.m_CanvasGUIState.SetMatrix(event, cache.matrix);
        if (setupClip)
            state.m_CanvasGUIState.EndOnGUI(event);
        return;
    case InputEvent::kLayout:
        // DoWindow marks the windows opened during this layout event again; EndWindows closes
        // those still unmarked.
        for (GUIWindow* window : windows->m_WindowList)
            window->m_Used = false;
        if (modal != nullptr)
            modal->m_Used = false;
        break;
    default:
        // Everything else, key events among them, goes to the focused window.
        target = modal != nullptr ? modal : windows->GetWindow(windows->m_FocusedWindow);
        break;
    }
    // Restore the matrix the search left before the window runs in its own.
    state.m_CanvasGUIState.SetMatrix(event, cache.matrix);
    // Read before the call, because the window function may change the event to kUsed and the
    // modal check needs the type it had.
    const uint32_t type = event.type;
    if (target != nullptr && target->HasFunction())
        target->OnGUI(state);
    // Keeps what lies behind the modal window from reacting. Up, move and drag keep their type
    // while a control is hot, so that a control outside the window that holds the mouse can still
    // see its drag through.
    if (modal != nullptr && (type == InputEvent::kScrollWheel || type == InputEvent::kMouseDown ||
                             ((type == InputEvent::kMouseUp || type == InputEvent::kMouseMove ||
                               type == InputEvent::kMouseDrag) &&
                              state.m_EternalGUIState->m_HotControl == 0)))
        state.m_CurrentEvent->type = InputEvent::kIgnore;
    RestoreGUIStateProperties(state, *state.m_CurrentEvent, cache);
    if (setupClip)
        state.m_CanvasGUIState.EndOnGUI(*state.m_CurrentEvent);
}

// Runs the windows for repaint and layout; for other events it only restores state and releases
// handles. On repaint the modal window is not drawn here but in RepaintModalWindow.
void EndWindows(GUIState& state, bool skipModal)
{
    GUIWindowState* windows = WindowsOf(state);
    // A window's own function never ends the windows it runs among.
    if (windows == nullptr || windows->m_CurrentWindow != nullptr)
        return;
    GUIStatePropertiesCache cache;
    CacheGUIStateProperties(state, cache);
    GUIWindow* modal = skipModal ? nullptr : windows->m_ModalWindow;
    const uint32_t type = state.m_CurrentEvent->type;
    if (type == InputEvent::kRepaint)
    {
        GUIWindow* under = windows->m_ModalWindow != nullptr ? windows->m_ModalWindow : windows->FindWindowUnderMouse(state);
        state.m_CanvasGUIState.SetMatrix(*state.m_CurrentEvent, cache.matrix);
        // By value: a window function may not reopen windows, but the list is walked safely anyway.
        const std::vector<GUIWindow*> order = windows->m_WindowList;
        // The list is front first, so it is walked in reverse: the back window is drawn first and
        // the front one ends up on top.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
        {
            // Hover is allowed only in the window under the mouse, and in none of these while a
            // modal window exists, even with skipModal set.
            state.m_EternalGUIState->m_HoverAllowed = *it == under && windows->m_ModalWindow == nullptr;
            (*it)->OnGUI(state);
        }
        state.m_EternalGUIState->m_HoverAllowed = modal == nullptr;
    }
    else if (type == InputEvent::kLayout)
    {
        bool focusKept = false;
        // Going backwards, an erase does not shift the entries still to be visited. The test
        // before the decrement keeps the unsigned index from wrapping: two windows give 1 then 0,
        // and an empty list never enters the body.
        for (size_t i = windows->m_WindowList.size(); i-- > 0;)
        {
            GUIWindow* window = windows->m_WindowList[i];
            if (!window->m_Used)
            {
                windows->m_WindowList.erase(windows->m_WindowList.begin() + (std::ptrdiff_t)i);
                delete window;
                windows->m_LayersChanged = true;
            }
            else if (window->m_ID == windows->m_FocusedWindow)
                focusKept = true;
        }
        // With skipModal set, modal is null, so the modal window is neither closed nor run here.
        if (modal != nullptr && !modal->m_Used)
        {
            delete modal;
            windows->m_ModalWindow = modal = nullptr;
        }
        if (modal != nullptr && modal->m_ID == windows->m_FocusedWindow)
            focusKept = true;
        // The focused window may just have been deleted; dropping its ID keeps a later window with
        // the same ID from starting out focused.
        if (!focusKept)
            windows->m_FocusedWindow = -1;
        if (windows->m_LayersChanged)
            windows->SortWindows();
        if (modal != nullptr)
            modal->OnGUI(state);
        const std::vector<GUIWindow*> order = windows->m_WindowList;
        for (GUIWindow* window : order)
            window->OnGUI(state);
    }
    RestoreGUIStateProperties(state, *state.m_CurrentEvent, cache);
    // Layout keeps the handles, because BeginWindows of the next event may run a window before the
    // script has opened it again. With a modal window in play they are left for
    // RepaintModalWindow, which still needs them.
    if (state.m_CurrentEvent->type != InputEvent::kLayout && modal == nullptr)
        windows->ReleaseScriptingObjects();
}

// Belongs after EndWindows: it draws the modal window over the others and frees the handles that
// EndWindows left in place for it.
void RepaintModalWindow(GUIState& state)
{
    GUIWindowState* windows = WindowsOf(state);
    if (windows == nullptr)
        return;
    if (state.m_CurrentEvent->type == InputEvent::kRepaint)
    {
        state.m_EternalGUIState->m_HoverAllowed = true;
        if (windows->m_ModalWindow != nullptr)
            windows->m_ModalWindow->OnGUI(state);
    }
    if (state.m_CurrentEvent->type != InputEvent::kLayout)
        windows->ReleaseScriptingObjects();
}

// Turns rect, given in the window's own space, into a grip that moves the window. It takes a
// control ID and follows the hot control from press to release, so the window function has to keep
// calling it throughout the drag.
void DragWindow(GUIState& state, const Rectf& rect)
{
    GUIWindowState* windows = WindowsOf(state);
    GUIWindow* window = windows != nullptr ? windows->m_CurrentWindow : nullptr;
    if (window == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    const int id = state.GetControlID(0, kPassive);
    InputEvent& event = *state.m_CurrentEvent;
    EternalGUIState& eternal = *state.m_EternalGUIState;
    // Absolute, because the window moves under the pointer: a position relative to the window
    // would shift with each step.
    const Vector2f mouse = state.m_CanvasGUIState.GetAbsoluteMousePosition();
    switch (GetEventTypeForControl(state, event, id))
    {
    case InputEvent::kMouseDown:
        if (MouseIn(event, rect))
        {
            eternal.m_HotControl = id;
            event.type = InputEvent::kUsed;
            // The offset runs from the window's transformed corner to the mouse. With an identity
            // matrix, a corner at (100, 50) and the mouse at (110, 55) it is (10, 5); dragging to
            // (130, 75) then puts the corner at (120, 70).
            const Vector3f at = window->m_Matrix.MultiplyPoint3(Vector3f(window->m_Position.x, window->m_Position.y, 0.0f));
            gDragGrabOffset = Vector2f(mouse.x - at.x, mouse.y - at.y);
            gDragStartSize = Vector2f(window->m_Position.width, window->m_Position.height);
        }
        break;
    case InputEvent::kMouseDrag:
        if (eternal.m_HotControl == id)
        {
            Matrix4x4f inverse;
            // The new corner is known in absolute space and has to return to the window's space. A
            // matrix without an inverse, such as one with zero scale, is treated as identity.
            if (!InvertMatrix4x4_Full(window->m_Matrix.GetPtr(), inverse.GetPtr()))
                inverse = Matrix4x4f::identity;
            const Vector3f to = inverse.MultiplyPoint3(Vector3f(mouse.x - gDragGrabOffset.x, mouse.y - gDragGrabOffset.y, 0.0f));
            window->m_Position = Rectf(to.x, to.y, gDragStartSize.x, gDragStartSize.y);
            // Without this mark the next DoWindow would replace the dragged position with the
            // script's rectangle.
            window->m_Moved = true;
            event.type = InputEvent::kUsed;
        }
        break;
    case InputEvent::kMouseUp:
        if (eternal.m_HotControl == id)
        {
            eternal.m_HotControl = 0;
            event.type = InputEvent::kUsed;
        }
        break;
    default:
        break;
    }
}

// Ignored while a different window is modal. The ID is not checked here; one that matches no
// window is reset to -1 when EndWindows handles a layout event.
void FocusWindow(GUIState& state, int id)
{
    GUIWindowState* windows = WindowsOf(state);
    if (windows != nullptr && (windows->m_ModalWindow == nullptr || windows->m_ModalWindow->m_ID == id))
        windows->m_FocusedWindow = id;
}

namespace
{
// Puts the window in front of (smaller depth) or behind every other; the modal window keeps its place.
void MoveWindowPastOthers(GUIState& state, int id, bool toFront)
{
    GUIWindowState* windows = WindowsOf(state);
    GUIWindow* window = windows != nullptr ? windows->GetWindow(id) : nullptr;
    if (window == nullptr || window == windows->m_ModalWindow)
        return;
    // With depths 0, 1 and 2, moving to the front gives -1 and moving to the back gives 3. The
    // order itself changes at the next sort, which numbers from 0 again.
    int bound = 0;
    for (const GUIWindow* other : windows->m_WindowList)
        bound = toFront ? std::min(bound, other->m_Depth) : std::max(bound, other->m_Depth);
    window->m_Depth = toFront ? bound - 1 : bound + 1;
    windows->m_LayersChanged = true;
}
} // namespace

void BringWindowToFront(GUIState& state, int id)
{
    MoveWindowPastOthers(state, id, true);
}

void BringWindowToBack(GUIState& state, int id)
{
    MoveWindowPastOthers(state, id, false);
}

GUIWindow* GetFocusedWindow(GUIState& state)
{
    GUIWindowState* windows = WindowsOf(state);
    return windows != nullptr ? windows->GetWindow(windows->m_FocusedWindow) : nullptr;
}

// Non-null only while a window function is running.
GUIWindow* GetCurrentWindow(GUIState& state)
{
    GUIWindowState* windows = WindowsOf(state);
    return windows != nullptr ? windows->m_CurrentWindow : nullptr;
}

Rectf GetWindowRect(GUIState& state, int id)
{
    GUIWindowState* windows = WindowsOf(state);
    GUIWindow* window = windows != nullptr ? windows->GetWindow(id) : nullptr;
    return window != nullptr ? window->m_Position : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

// The mark makes the next DoWindow keep this rectangle and return it to the script. An unchanged
// rectangle is not marked, since that open would then ignore a new one from the script.
void MoveWindowFromLayout(GUIState& state, int id, const Rectf& rect)
{
    GUIWindowState* windows = WindowsOf(state);
    GUIWindow* window = windows != nullptr ? windows->GetWindow(id) : nullptr;
    if (window != nullptr && !(window->m_Position == rect))
    {
        window->m_Position = rect;
        window->m_Moved = true;
    }
}

Rectf GetWindowsBounds(GUIState& state)
{
    GUIWindowState* windows = WindowsOf(state);
    if (windows == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // The right and bottom edges start at 0: x + width = FLT_MAX - FLT_MAX.
    float left = FLT_MAX, top = FLT_MAX, right = 0.0f, bottom = 0.0f;
    // Windows at x 10 with width 100 and x 50 with width 200 give left 10, right 250 and so width
    // 240. The window matrices are not applied.
    auto add = [&](const GUIWindow* window) {
        const Rectf& r = window->m_Position;
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    };
    for (const GUIWindow* window : windows->m_WindowList)
        add(window);
    if (windows->m_ModalWindow != nullptr)
        add(windows->m_ModalWindow);
    return Rectf(left, top, right - left, bottom - top);
}

bool HasModalWindow(const GUIState& state)
{
    const GUIWindowState* windows = WindowsOf(state);
    return windows != nullptr && windows->m_ModalWindow != nullptr;
}
} // namespace IMGUI
