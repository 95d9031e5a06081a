#pragma once
// The settings managers of the demo game's "globalgamemanagers", made with values other than
// their defaults so that the demo run shows them taking effect.
#include <vector>

class Object;

// Creates the managers (the caller destroys them with DestroyDemoSettingsManagers).
std::vector<Object*> MakeDemoSettingsManagers();
void DestroyDemoSettingsManagers(std::vector<Object*>& managers);
