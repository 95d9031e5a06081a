#pragma once
// Device facts the engine asks the platform for, as the TV answers them: most from Linux files
// under "/proc" and "/sys", a few from the game-player host service, some constants; the system
// language; and the two writable folders.
#include <cstddef>
#include <istream>
#include <string>
#include <utility>
#include <vector>

enum SystemLanguage
{
    kSystemLanguageEnglish = 10,
    kSystemLanguageChineseSimplified = 40,
    kSystemLanguageChineseTraditional = 41,
    kSystemLanguageUnknown = 42
};

class HTVSystemInfo
{
public:
    static void SetPersistentDataPath(const std::string& path) { s_AppStoragePath = path; }
    // Frees the path's memory at the end of a run, before the engine's allocators go.
    static void ReleasePersistentDataPath() { std::string().swap(s_AppStoragePath); }
    // Values above 42 are refused with an error line; the language stays.
    static void SetSystemLanguage(int language);
    static std::string s_AppStoragePath;
};

namespace systeminfo
{
typedef std::vector<std::pair<std::string, std::string> > KeyValueLines;
// "key: value" lines, both sides trimmed of blanks and tabs; lines without ':' or value skipped.
KeyValueLines ParseKeyValueLines(std::istream& input);
// The first value of the key, empty when absent.
std::string FindKeyValue(const KeyValueLines& lines, const std::string& key);

int GetRuntimePlatform();
std::string GetRuntimePlatformString(int platform);
inline std::string GetRuntimePlatformString() { return GetRuntimePlatformString(GetRuntimePlatform()); }
bool IsPlatformStandalone(int platform);
bool IsPlatformWebPlayer(int platform);
std::string GetOperatingSystem();
inline int GetOperatingSystemFamily() { return 0; }
std::string GetProcessorType();
int GetProcessorCount();
inline int GetPhysicalProcessorCount() { return GetProcessorCount(); }
int GetProcessorFrequencyMHz();
int GetPhysicalMemoryMB();
int GetUsedVirtualMemoryMB();
int GetExecutableSizeMB();
inline std::string GetDeviceName() { return "HTV"; }
inline std::string GetDeviceSystemName() { return "HTV"; }
inline std::string GetDeviceModel() { return "STANDARD_16"; }
inline std::string GetDeviceSystemVersion() { return std::string(); }
std::string GetDeviceUniqueIdentifier();
int GetSystemLanguage();
std::string GetSystemLanguageCulture(int language);
std::string GetSystemLanguageString(int language);
int ISOToSystemLanguage(const std::string& code);
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();
inline bool SupportsAccelerometer() { return true; }
inline bool IsHandheldPlatform() { return false; }
inline bool SupportsLocationService() { return false; }
inline bool SupportsVibration() { return false; }
// At least one output device through the audio module.
bool SupportsAudio();

// The readers behind the "/proc" queries, on any stream.
int CountProcessorsInCpuInfo(std::istream& cpuinfo);
int VirtualMemoryMBFromStatus(std::istream& status);
} // namespace systeminfo

// Platform hooks this TV answers with nothing (nothing here calls the hashes).
inline void OpenURL(const std::string&) {}
inline bool ComputeMD5Hash(const unsigned char*, size_t, unsigned char*) { return true; }
inline bool ComputeSHA1Hash(const unsigned char*, size_t, unsigned char*) { return true; }
