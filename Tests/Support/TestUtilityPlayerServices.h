#pragma once
// Player services for tests that only need a persistent data path (the download cache's root).
#include <string>

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"

namespace TestSupport
{
class PersistentPathPlayerServices : public IUtilityPlayerServices
{
public:
    std::string persistentDataPath;
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return persistentDataPath; }
    std::string GetTemporaryCachePath() override { return std::string(); }
    double GetTimeSinceStartup() override { return 0.0; }
};
} // namespace TestSupport
