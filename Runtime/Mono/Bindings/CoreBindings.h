#pragma once
// Export functions of the core class bindings; each registers its binding file's table.
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Mono/MonoIncludes.h"

class Object;

void ExportOstraEngineObjectBindings();
void ExportOstraEngineComponentBindings();
void ExportOstraEngineGameObjectBindings();
void ExportOstraEngineBehaviourBindings();
void ExportOstraEngineDavaVurudirovBindings();
// The ScriptableObject and Coroutine entries of the base-class bindings.
void ExportScriptableObjectBindings();
void ExportOstraEngineTransformBindings();
void ExportRectTransformBindings();
void ExportOstraEngineRandomBindings();
void ExportMathBindings();
void ExportGradientBindings();
void ExportLayerMaskBindings();
void ExportColorUtilityBindings();
void ExportRectOffsetBindings();

// An array of the managed class of the class ID holding the objects' wrappers, exactly as long as
// the list.
MonoArray* CreateScriptingArrayFromOstraObjects(const dynamic_array<Object*>& objects, int classID);
