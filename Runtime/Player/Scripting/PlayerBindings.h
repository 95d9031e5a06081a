#pragma once
// The player's script bindings: the binding files that call into the player's managers and the
// TV layer. The scripting library calls them from its core export functions, in their fixed
// place, once InstallPlayerBindingExports has installed them (before the runtime starts).

void InstallPlayerBindingExports();

class ICallString;
// A shader property name from a script string, as the graphics bindings take every property-name
// argument: -1 for a null string, otherwise the interned name's index.
int ScriptingStringToProperty(ICallString& name);

void ExportPlayerSystemInfoBindings();
void ExportPlayerTimeBindings();
void ExportPlayerInputBindings();
void ExportPlayerApplicationBindings();
void ExportPlayerPrefsBindingsImpl();
void ExportPlayerHalvordTVBindings();
