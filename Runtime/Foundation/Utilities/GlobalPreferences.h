#pragma once
// Engine-wide string settings kept in the player preferences.
#include <string>

std::string GetGlobalPreference(const char* key);
void SetGlobalPreference(const char* key, const std::string& value);
// "yes" is true and "no" false; anything else gives the default. Writes "yes" or "no".
bool GetGlobalBoolPreference(const char* key, bool defaultValue);
void SetGlobalBoolPreference(const char* key, bool value);

// The player never runs as an application of the maker's VR headset.
bool IsVRHeadsetApplication();
