/*
 * Moves the build's settings through one serialization routine and answers lookups of scenes and
 * type hashes from them. Transfer fills the scene list and the hash maps, AwakeFromLoad then
 * derives a level file name per scene, and the lookups search these containers without changing
 * them. The free functions near the end wrap the lookups for two tables of function pointers, one
 * for asset bundles and one for the scene manager. They fetch the manager on each call and give a
 * neutral answer while there is none, so the tables can be handed out before the settings exist.
 */
#include "Runtime/Player/Settings/BuildSettings.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Loading/SceneManagerLoadingServices.h"

IMPLEMENT_MANAGER_SERIALIZE(BuildSettings)

namespace
{
// Indexed in step with m_Reserved: Transfer passes entry i as the name of byte i.
const char* const kReservedNames[7] = {"m_Reserved0", "m_Reserved1", "m_Reserved2", "m_Reserved3",
                                       "m_Reserved4", "m_Reserved5", "m_Reserved6"};

// Builds the number byte by byte, so the result depends on neither the host's byte order nor the
// alignment of the pointer. Eight readable bytes are required.
uint64_t LittleEndian64(const unsigned char* bytes)
{
    uint64_t value = 0;
    // Going from the last byte to the first leaves bytes[0] in the lowest position: 01 02 followed
    // by six zeros gives 0x0201, which is 513.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Copies by length, so it doesn't rely on a terminator and keeps embedded zero characters.
std::string ToStd(const core::string& text)
{
    return std::string(text.data(), text.size());
}

// The stored path without its extension and without its first folder; empty without any "/".
std::string ComparedPath(const std::string& stored)
{
    const std::string withoutExtension = DeletePathNameExtension(stored);
    // Only the first slash counts: "Assets/Levels/Intro.ext" becomes "Levels/Intro", with the
    // inner folder kept.
    const size_t slash = withoutExtension.find('/');
    return slash == std::string::npos ? std::string() : withoutExtension.substr(slash + 1);
}
} // namespace

// This is not plain byte order. A key starting 00 01 reads as 256 and one starting 01 00 reads as
// 1 (other bytes zero), so the second sorts first, where memcmp would put it last. The lower_bound
// search in GetHashOfScript depends on this order.
bool BuildHashLess::operator()(const AssetBundleHash128& a, const AssetBundleHash128& b) const
{
    const uint64_t a0 = LittleEndian64(a.hash.hashData.bytes), b0 = LittleEndian64(b.hash.hashData.bytes);
    if (a0 != b0)
        return a0 < b0;
    return LittleEndian64(a.hash.hashData.bytes + 8) < LittleEndian64(b.hash.hashData.bytes + 8);
}

// These values hold until Transfer replaces them. The empty initializer of m_Reserved zeroes all
// seven bytes, so settings that were never loaded write defined values.
BuildSettings::BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), hasShadows(true), hasSoftShadows(true), hasLocalLightShadows(true),
      enableDynamicBatching(true), isDebugBuild(true), usesOnMouseEvents(true), hasClusterRendering(false),
      m_Reserved(), m_Version("1.6.0")
{
    // The plug-ins listed here are loaded once the settings are in; the plug-in loader registers
    // for the settings-loaded callbacks itself when it lands.
}

BuildSettings::~BuildSettings()
{
    ThreadedCleanup();
}

// One routine serves every transfer direction, and for a plain binary stream the order of these
// calls is the layout. Inserting or moving a field shifts whatever follows it.
template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Transfer(m_EnabledVRDevices, "enabledVRDevices");
    // Stops at six because the seventh reserved byte has its place after the shadow switches.
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(m_Reserved[i], kReservedNames[i]);
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_Reserved[6], kReservedNames[6]);
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    // Fourteen byte-sized values, seven reserved and seven switches, have gone by since the device
    // list; this brings the position back to a boundary before the version string.
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Transfer(m_RuntimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(m_ScriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

// Derives the level names from the scene count, so it has to run after Transfer: three scenes give
// level0, level1 and level2. SetScenes does not refresh the names.
void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_LevelFileNames.resize(m_Scenes.size());
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        m_LevelFileNames[i] = Format("level%d", (int)i);
}

int BuildSettings::GetSceneIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        const std::string stored = ToStd(m_Scenes[i]);
        const std::string shortName = DeletePathNameExtension(GetLastPathNameComponent(stored));
        // Each scene answers to two spellings. "Assets/Levels/Intro.ext" is found as "intro" or
        // "levels/intro", but not by its path with the first folder. If two folders each hold an
        // Intro, the short name finds the earlier scene and the later one needs its path.
        if (StrICmp(name, shortName) == 0 || StrICmp(name, ComparedPath(stored)) == 0)
            return (int)i;
    }
    return -1;
}

int BuildSettings::GetSceneIndexChecked(const std::string& name) const
{
    const int index = GetSceneIndex(name);
    if (index == -1)
        DebugStringToFile(Format("Level %s couldn't be found because it has not been added to the build settings.\n"
                                 "To add a level to the build settings use the menu File->Build Settings...",
                                 name.c_str()),
                          0, __FILE__, __LINE__, kLogModeError);
    // A miss is only logged; the caller still receives -1 and has to handle it.
    return index;
}

std::string BuildSettings::GetScenePathName(int index) const
{
    // The overload that takes a name passes on -1 for an unknown scene, and this test turns that
    // into an empty string.
    if (index < 0 || (size_t)index >= m_Scenes.size())
        return std::string();
    // Before AwakeFromLoad the names are not built yet; they follow from the index alone.
    if ((size_t)index < m_LevelFileNames.size())
        return m_LevelFileNames[index];
    return Format("level%d", index);
}

std::string BuildSettings::GetSceneName(int index) const
{
    if (index < 0 || (size_t)index >= m_Scenes.size())
        return std::string();
    return DeletePathNameExtension(GetLastPathNameComponent(ToStd(m_Scenes[index])));
}

std::string BuildSettings::GetScenePath(int index) const
{
    if (index < 0 || (size_t)index >= m_Scenes.size())
        return std::string();
    // Gives the path as stored, folders and extension included, whereas GetScenePathName gives the
    // built file's "level<index>".
    return ToStd(m_Scenes[index]);
}

Hash128 BuildSettings::GetHashOfClass(int classID) const
{
    ClassHashMap::const_iterator it = m_RuntimeClassHashes.lower_bound(classID);
    // lower_bound finds the first key not below classID, so the equality test is essential: with
    // keys 3 and 8, a search for 5 stops at 8 and would return the wrong hash. An absent class
    // yields a default Hash128.
    return it != m_RuntimeClassHashes.end() && it->first == classID ? it->second.hash : Hash128();
}

Hash128 BuildSettings::GetHashOfScript(const Hash128& scriptID) const
{
    AssetBundleHash128 key;
    key.hash = scriptID;
    ScriptHashMap::const_iterator it = m_ScriptHashes.lower_bound(key);
    return it != m_ScriptHashes.end() && it->first.hash == scriptID ? it->second.hash : Hash128();
}

void RegisterClass_BuildSettings()
{
    RegisterInitializeClassCallback(BuildSettings::GetClassIDStatic(), &BuildSettings::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

BuildSettings* GetBuildSettingsPtr()
{
    // The context hands back a plain Object, so the type is checked before the static_cast; an
    // empty slot or an object of another class gives null.
    Object* manager = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
    return manager != nullptr && manager->IsDerivedFrom(BuildSettings::GetClassIDStatic())
               ? static_cast<BuildSettings*>(manager)
               : nullptr;
}

BuildSettings& GetBuildSettings()
{
    // Precondition: the manager is loaded. Code that may run earlier should take
    // GetBuildSettingsPtr and test it.
    return *GetBuildSettingsPtr();
}

namespace
{
// This and the functions below are free functions because the service tables hold plain function
// pointers, which can't carry a BuildSettings object.
Hash128 HashOfClass(int classID)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetHashOfClass(classID) : Hash128();
}

Hash128 HashOfScript(const Hash128& scriptID)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetHashOfScript(scriptID) : Hash128();
}

int BuildSceneCount()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetSceneCount() : 0;
}

int BuildSceneIndex(const OstraStr& name)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetSceneIndex(std::string(name.data(), name.size())) : -1;
}

OstraStr BuildScenePath(int index)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? OstraStr(settings->GetScenePath(index).c_str()) : OstraStr();
}

OstraStr BuildLevelFileName(int index)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // The level file name comes from GetScenePathName, not GetScenePath; swapping the two would
    // hand the scene manager the source path of the scene.
    return settings != nullptr ? OstraStr(settings->GetScenePathName(index).c_str()) : OstraStr();
}

const AssetBundleBuildHashServices kHashServices = {&HashOfClass, &HashOfScript};

SceneManagerServices MakePlayerSceneManagerServices()
{
    // Works on a copy, so the production table keeps its own entries and only the four
    // build-related ones differ here.
    SceneManagerServices services = *GetProductionSceneManagerServices();
    services.getBuildSceneCount = &BuildSceneCount;
    services.getBuildSceneIndex = &BuildSceneIndex;
    services.getBuildScenePath = &BuildScenePath;
    services.getBuildLevelFileName = &BuildLevelFileName;
    return services;
}
} // namespace

const AssetBundleBuildHashServices* GetBuildSettingsHashServices()
{
    return &kHashServices;
}

const SceneManagerServices* GetPlayerSceneManagerServices()
{
    // Built once, on the first call, and then shared. Entries changed in the production table
    // after that do not show up here.
    static const SceneManagerServices services = MakePlayerSceneManagerServices();
    return &services;
}
