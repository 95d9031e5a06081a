#pragma once
// Script fields holding GUI styles (alone or in arrays): stored with the style's own Transfer in
// every transfer kind, each read followed by the style class's "InternalOnAfterDeserialize".

// Hands the commands to the script-field serializer (with the module), or takes them back.
void InstallGUIStyleFieldCommands();
void UninstallGUIStyleFieldCommands();
