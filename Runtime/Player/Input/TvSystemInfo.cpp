#include "Runtime/Player/Input/TvSystemInfo.h"

#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

#include "Platform/TvService/KavikService.h"
#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

std::string HTVSystemInfo::s_AppStoragePath;

namespace
{
int gSystemLanguage = kSystemLanguageEnglish;

const char* const kLanguageCodes[40] = {"af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl",
                                        "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
                                        "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro",
                                        "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi"};
const char* const kLanguageNames[40] = {
    "Afrikaans", "Arabic",     "Basque",   "Belarusian", "Bulgarian", "Catalan",   "Chinese",   "Czech",
    "Danish",    "Dutch",      "English",  "Estonian",   "Faroese",   "Finnish",   "French",    "German",
    "Greek",     "Hebrew",     "Hungarian", "Icelandic", "Indonesian", "Italian",  "Japanese",  "Korean",
    "Latvian",   "Lithuanian", "Norwegian", "Polish",    "Portuguese", "Romanian", "Russian",   "SerboCroatian",
    "Slovak",    "Slovenian",  "Spanish",  "Swedish",    "Thai",      "Turkish",   "Ukrainian", "Vietnamese"};

std::string TrimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

systeminfo::KeyValueLines ReadKeyValueFile(const char* path)
{
    std::ifstream file(path);
    if (!file)
        return systeminfo::KeyValueLines();
    return systeminfo::ParseKeyValueLines(file);
}
} // namespace

void HTVSystemInfo::SetSystemLanguage(int language)
{
    if (language > kSystemLanguageUnknown || language < 0)
    {
        printf_console("ERROR: Selected language was not found.\n");
        return;
    }
    gSystemLanguage = language;
}

namespace systeminfo
{
KeyValueLines ParseKeyValueLines(std::istream& input)
{
    KeyValueLines lines;
    std::string line;
    while (std::getline(input, line))
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string value = TrimBlanks(line.substr(colon + 1));
        if (value.empty())
            continue;
        lines.push_back(std::make_pair(TrimBlanks(line.substr(0, colon)), value));
    }
    return lines;
}

std::string FindKeyValue(const KeyValueLines& lines, const std::string& key)
{
    for (const auto& entry : lines)
        if (entry.first == key)
            return entry.second;
    return std::string();
}

int GetRuntimePlatform()
{
    return 28;
}

// The other targets get names of this runtime's own, grouped as the two predicates below group them.
std::string GetRuntimePlatformString(int platform)
{
    if (platform == GetRuntimePlatform())
        return "HalvordTVPlayer";
    if (platform < 0 || platform > GetRuntimePlatform())
        return "Unknown";
    const std::string number = std::to_string(platform);
    if (IsPlatformStandalone(platform))
        return "StandalonePlayer" + number;
    if (IsPlatformWebPlayer(platform))
        return "WebPlayer" + number;
    return "Platform" + number;
}

bool SupportsAudio()
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && audio->GetNumDevices() > 0;
}

bool IsPlatformStandalone(int platform)
{
    return platform == 1 || platform == 2 || platform == 13;
}

bool IsPlatformWebPlayer(int platform)
{
    return platform == 3 || platform == 4 || platform == 5;
}

std::string GetOperatingSystem()
{
    utsname names;
    if (uname(&names) != 0)
        return std::string();
    return names.version;
}

std::string GetProcessorType()
{
    return FindKeyValue(ReadKeyValueFile("/proc/cpuinfo"), "model name");
}

int CountProcessorsInCpuInfo(std::istream& cpuinfo)
{
    int count = 0;
    for (const auto& entry : ParseKeyValueLines(cpuinfo))
        count += entry.first == "processor" ? 1 : 0;
    return count;
}

int GetProcessorCount()
{
    std::ifstream file("/proc/cpuinfo");
    return file ? CountProcessorsInCpuInfo(file) : 0;
}

int GetProcessorFrequencyMHz()
{
    std::ifstream file("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    std::string line;
    if (!file || !std::getline(file, line))
        return 0;
    return (int)(std::strtol(line.c_str(), nullptr, 10) / 1000);
}

int GetPhysicalMemoryMB()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 1024;
    return (int)(((unsigned long long)info.totalram * info.mem_unit) >> 20);
}

int VirtualMemoryMBFromStatus(std::istream& status)
{
    std::string value = FindKeyValue(ParseKeyValueLines(status), "VmSize");
    // The value ends in " kB".
    if (value.size() < 3)
        return 0;
    value.resize(value.size() - 3);
    return (int)(std::strtol(value.c_str(), nullptr, 10) / 1024);
}

int GetUsedVirtualMemoryMB()
{
    std::ifstream file("/proc/self/status");
    return file ? VirtualMemoryMBFromStatus(file) : 0;
}

int GetExecutableSizeMB()
{
    struct stat info;
    if (stat("/proc/self/exe", &info) != 0)
        return 0;
    return (int)(info.st_size / 1048576);
}

std::string GetDeviceUniqueIdentifier()
{
    char duid[256] = {};
    if (KavikOpenAPI::IKVOpenAPI* api = KavikOpenAPI::IKVOpenAPI::GetInstance())
        api->GetDUid(duid, (int)sizeof(duid));
    duid[sizeof(duid) - 1] = '\0';
    return duid;
}

int GetSystemLanguage()
{
    return gSystemLanguage;
}

std::string GetSystemLanguageCulture(int language)
{
    return language >= 0 && language < 40 ? kLanguageCodes[language] : "";
}

std::string GetSystemLanguageString(int language)
{
    return language >= 0 && language < 40 ? kLanguageNames[language] : "";
}

int ISOToSystemLanguage(const std::string& code)
{
    if (code.find("zh") != std::string::npos)
    {
        if (code.find("hans") != std::string::npos)
            return kSystemLanguageChineseSimplified;
        if (code.find("hant") != std::string::npos)
            return kSystemLanguageChineseTraditional;
        return 6;
    }
    const std::string prefix = code.substr(0, 2);
    for (int language = 0; language < 40; ++language)
    {
        // Serbo-Croatian answers to "sr"; "hr" matches nothing.
        const char* match = language == 31 ? "sr" : kLanguageCodes[language];
        if (prefix == match)
            return language;
    }
    return kSystemLanguageUnknown;
}

std::string GetPersistentDataPath()
{
    IUtilityPlayerServices* player = GetInstalledUtilityPlayerServices();
    const std::string product = player != nullptr ? player->GetPlayerSettingsString("productName") : std::string();
    return AppendPathName(AppendPathName(HTVSystemInfo::s_AppStoragePath, "_persist"), product);
}

std::string GetTemporaryCachePath()
{
    return AppendPathName(GetPersistentDataPath(), "temp");
}
} // namespace systeminfo
