#pragma once
// Writes the demo game's data folder from a tool's main: the engine started without graphics for
// the application folder, the game assembly's scripts, the settings managers and a tool's own
// input manager, and everything stopped again.
#include <functional>
#include <string>
#include <vector>

#include "Tests/Support/DemoGameWriter.h"

class Object;

// A tool's last say on the settings managers before they are written; false (with error set)
// stops the writing.
typedef std::function<bool(std::vector<Object*>& managers, std::string* error)> DemoSettingsAdjuster;

// True when the folder was written; otherwise error says why.
bool WriteDemoGameFolder(const std::string& application, TestSupport::DemoGlobalManagerWriter writeInputManager,
                         const DemoSettingsAdjuster& adjustSettings, std::string* error);
