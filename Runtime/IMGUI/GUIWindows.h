#pragma once
// Floating windows a script opens from its GUI callback: each is named by an ID, keeps its own
// rectangle (a drag moves it for good), depth, control-ID list and title, and runs its window
// function later in the same event, in its own clip region. A window not opened again during a
// layout pass closes. One window at a time may be modal: it then takes all mouse input.
#include <cstdint>
#include <functional>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/IMGUI/GUIContent.h"

class GUIState;
class GUIStyle;
class IDList;
struct MonoObject;

namespace IMGUI
{
// A window function given natively; scripts give a delegate instead.
typedef std::function<void(GUIState& state, int windowID)> NativeWindowFunction;

struct GUIWindow
{
    GUIWindow();
    ~GUIWindow();
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    bool HasFunction() const { return m_Function != 0 || m_NativeFunction != nullptr; }
    void ReleaseScriptingObjects();
    void OnGUI(GUIState& state);

    int32_t m_ID = 0;
    IDList* m_ObjectGUIState;
    Rectf m_Position;
    int32_t m_Depth = -1;
    GUIContent m_Title;
    bool m_Used = false;
    bool m_Moved = false;
    bool m_ForceRect = false;
    // Strong handles on the script's delegate, skin and style; 0 when none.
    uint32_t m_Function = 0;
    uint32_t m_Skin = 0;
    uint32_t m_Style = 0;
    // A native style when the window was opened natively (its owner keeps it alive meanwhile).
    const GUIStyle* m_NativeStyle = nullptr;
    NativeWindowFunction m_NativeFunction;
    ColorRGBAf m_Color, m_BackgroundColor, m_ContentColor;
    bool m_Enabled = true;
    Matrix4x4f m_Matrix;
};

struct GUIWindowState
{
    ~GUIWindowState();

    GUIWindow* GetWindow(int id) const;
    GUIWindow* FindWindowUnderMouse(GUIState& state) const;
    void SortWindows();
    void ReleaseScriptingObjects();

    std::vector<GUIWindow*> m_WindowList; // front first once sorted
    int32_t m_FocusedWindow = -1;
    bool m_LayersChanged = false;
    GUIWindow* m_CurrentWindow = nullptr;
    GUIWindow* m_ModalWindow = nullptr;
};

// The window's rectangle after this open: the script's, unless a drag or the layout moved it.
// function, style and skin are script objects (null natively).
Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, const GUIContent& title,
               MonoObject* style, MonoObject* skin, bool forceRect, bool isModal = false);
// The same with a native function and style (the caller keeps the style alive).
Rectf DoWindow(GUIState& state, int id, const Rectf& rect, const NativeWindowFunction& function,
               const GUIContent& title, const GUIStyle* style, bool isModal = false);
void BeginWindows(GUIState& state, bool setupClip, bool skipModal);
void EndWindows(GUIState& state, bool skipModal);
void RepaintModalWindow(GUIState& state);
void DragWindow(GUIState& state, const Rectf& rect);
void FocusWindow(GUIState& state, int id);
void BringWindowToFront(GUIState& state, int id);
void BringWindowToBack(GUIState& state, int id);
GUIWindow* GetFocusedWindow(GUIState& state);
GUIWindow* GetCurrentWindow(GUIState& state);
Rectf GetWindowRect(GUIState& state, int id);
void MoveWindowFromLayout(GUIState& state, int id, const Rectf& rect);
Rectf GetWindowsBounds(GUIState& state);
bool HasModalWindow(const GUIState& state);
} // namespace IMGUI
