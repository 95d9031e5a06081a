/*
 * Stores global settings as strings through the player services, with booleans layered on top as
 * "yes" and "no".
 */
#include "Runtime/Foundation/Utilities/GlobalPreferences.h"

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"

std::string GetGlobalPreference(const char* key)
{
    return GetUtilityPlayerServices().GetPlayerPrefsString(key, std::string());
}

void SetGlobalPreference(const char* key, const std::string& value)
{
    GetUtilityPlayerServices().SetPlayerPrefsString(key, value);
}

bool GetGlobalBoolPreference(const char* key, bool defaultValue)
{
    // A key that is not stored comes back as the empty string, matches neither word and so ends in
    // defaultValue.
    std::string value = GetGlobalPreference(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetGlobalBoolPreference(const char* key, bool value)
{
    SetGlobalPreference(key, value ? "yes" : "no");
}

bool IsVRHeadsetApplication()
{
    return false;
}
