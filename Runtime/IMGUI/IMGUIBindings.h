#pragma once
// The script calls of the immediate-mode GUI classes ("Event", "GUI", "GUIStyleState", "GUIStyle",
// "GUIUtility", "GUIClip"), registered by the module's internal-call callback.
#include "Runtime/Mono/MonoIncludes.h"

struct GUIContent;

void ExportIMGUIBindings();

// Borrows the managed content's text and tooltip and takes its image's instance ID; a null content
// warns "GUIContent is null. Use GUIContent.none." and reads as empty.
void MonoGUIContentToNative(MonoObject* managed, GUIContent& content);
GUIContent& MonoGUIContentToTempNative(MonoObject* managed);
