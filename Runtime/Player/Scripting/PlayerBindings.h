#pragma once
// The player's script bindings: the binding files that call into the player's managers and the
// TV layer. The scripting library calls them from its core export functions, in their fixed
// place, once InstallPlayerBindingExports has installed them (before the runtime starts).

void InstallPlayerBindingExports();

// ScriptingStringToProperty: the graphics bindings' own (Runtime/ScriptBindings/ScriptBindings.h).
#include "Runtime/ScriptBindings/ScriptBindings.h"

void ExportPlayerSystemInfoBindings();
void ExportPlayerTimeBindings();
void ExportPlayerInputBindings();
void ExportPlayerApplicationBindings();
void ExportPlayerPrefsBindingsImpl();
void ExportPlayerHalvordTVBindings();
// OstraEngine.Display over the screen manager and the device.
void ExportPlayerDisplayBindings();
// The QualitySettings and Screen rows of the graphics export.
void InstallQualityAndScreenBindings();
