#pragma once
// The managed classes and methods the immediate-mode GUI calls, from "OstraEngine.dll"; filled on
// first use and refilled after a domain reload.
#include "Runtime/Mono/ScriptingAPI.h"

struct IMGUIScriptingClasses
{
    ScriptingMethodMono makeMasterEventCurrent; // Event.Internal_MakeMasterEventCurrent(display)
    ScriptingMethodMono callWindowDelegate;     // GUI.CallWindowDelegate
    MonoClass* guiSkin;
    MonoClass* guiStyle;
    ScriptingMethodMono getGUITargetAttrValue;  // GUITargetAttribute.GetGUITargetAttrValue(type, name)
    ScriptingMethodMono endGUIFromException;    // GUIUtility.EndGUIFromException(exception)
    ScriptingMethodMono beginGUI;               // GUIUtility.BeginGUI(skinMode, instanceID, layoutType)
    ScriptingMethodMono endGUI;                 // GUIUtility.EndGUI(layoutType)
    MonoClass* sliderState;
};

// Null while the scripting runtime is not running.
const IMGUIScriptingClasses* GetIMGUIScriptingClassesPtr();

// Asks the managed GUI whether an exception thrown from GUI code is its own exit (`ExitGUIException`,
// also inside a TargetInvocationException): such an exception ends the GUI code and is not logged.
bool ScriptsEndGUIFromException(const IMGUIScriptingClasses& classes, MonoException* exception);
