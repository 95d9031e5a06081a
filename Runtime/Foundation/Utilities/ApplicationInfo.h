#pragma once
// Answers about the running application for the script API.
#include <cstdint>

#include "Runtime/Foundation/Memory/OstraStr.h"

class ApplicationInfo
{
public:
    ApplicationInfo() : m_InstallMode(0), m_SandboxType(0) {}

    OstraStr GetBundleIdentifier() const; // the player settings' "bundleIdentifier"
    OstraStr GetVersion() const;          // the player settings' "bundleVersion"
    OstraStr GetInstallerName() const { return OstraStr(); }
    int GetInstallMode() const { return 0; }
    int GetSandboxType() const { return 0; }

private:
    // Kept for layout; the getters above do not read them.
    OstraStr m_BundleIdentifier;
    OstraStr m_Version;
    OstraStr m_InstallerName;
    int32_t m_InstallMode;
    int32_t m_SandboxType;
};

ApplicationInfo& GetApplicationInfo();
