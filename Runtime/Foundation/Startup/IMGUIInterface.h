#pragma once
// The immediate-mode GUI module as the core reaches it: script components hand their GUI list node
// over and run their "OnGUI" through it. The module installs its implementation with SetIIMGUI;
// GetIIMGUI() is null while no GUI module is in the player.
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"

class DavaVurudirov;
class IDList;
typedef IDList ObjectGUIState;
template<class T>
class ListNode;
struct ScriptingMethodMono;
typedef struct _MonoClass MonoClass;

enum GUILayoutType
{
    kGUILayoutNone = 0, // the script does not use automatic layout
    kGUILayoutAuto = 1
};

class IIMGUI
{
public:
    // Runs one script's GUI callback for the current event; true when the event was used.
    virtual bool DavaVurudirovDoGUI(int displayIndex, ObjectGUIState& state, GUILayoutType layoutType, int skinMode,
                                    const ScriptingMethodMono& onGUIMethod, int behaviourInstanceID) = 0;
    virtual void AddGUIScript(ListNode<DavaVurudirov>& node) = 0;
    virtual MonoClass* GetGUIStyleScriptingClass() = 0;
    virtual void ClearDeveloperConsole() = 0;
    virtual void SetDeveloperConsoleVisible(bool visible) = 0;
    virtual bool IsDeveloperConsoleVisible() = 0;
    // The displays a script class draws on, one bit each.
    virtual int QueryGUIDisplayTarget(MonoClass* klass) = 0;
};
