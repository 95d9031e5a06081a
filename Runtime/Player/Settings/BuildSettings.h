#pragma once
// How the game was built: the scenes in build order (a scene's position is its build index), the
// native plug-ins to load at start-up, the VR devices to try, build-wide rendering switches, the
// type hashes of the classes and scripts in the build and the allowed graphics APIs. Read-only at
// run time; a global manager in slot 10, loaded from "globalgamemanagers".
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManifest.h"

struct SceneManagerServices;
struct AssetBundleBuildHashServices;

// Stored order of the script-hash map: the first eight bytes as a little-endian 64-bit number,
// then the last eight the same way.
struct BuildHashLess
{
    bool operator()(const AssetBundleHash128& a, const AssetBundleHash128& b) const;
};

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141, false, false)

public:
    typedef std::map<int32_t, AssetBundleHash128> ClassHashMap;
    typedef std::map<AssetBundleHash128, AssetBundleHash128, BuildHashLess> ScriptHashMap;

    BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BuildSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Build index of a scene given by name or by path (without its first folder), ignoring case;
    // -1 when none matches. The first match in build order wins.
    int GetSceneIndex(const std::string& name) const;
    // As GetSceneIndex, and logs that the level is not in the build when it is absent.
    int GetSceneIndexChecked(const std::string& name) const;
    // "level<index>" of a listed scene; empty for an index out of range.
    std::string GetScenePathName(int index) const;
    std::string GetScenePathName(const std::string& name) const { return GetScenePathName(GetSceneIndex(name)); }
    // The last path component of the listed scene without its extension; empty out of range.
    std::string GetSceneName(int index) const;
    int GetSceneCount() const { return (int)m_Scenes.size(); }
    std::string GetScenePath(int index) const;

    Hash128 GetHashOfClass(int classID) const;
    Hash128 GetHashOfScript(const Hash128& scriptID) const;

    const std::vector<core::string>& GetScenes() const { return m_Scenes; }
    // For tools that write a build's settings; the player only reads them.
    void SetScenes(const std::vector<core::string>& scenes) { m_Scenes = scenes; }
    const std::vector<core::string>& GetPreloadedPlugins() const { return m_PreloadedPlugins; }
    void SetPreloadedPlugins(const std::vector<core::string>& plugins) { m_PreloadedPlugins = plugins; }
    const std::vector<core::string>& GetEnabledVRDevices() const { return m_EnabledVRDevices; }
    void SetEnabledVRDevices(const std::vector<core::string>& devices) { m_EnabledVRDevices = devices; }
    const std::vector<int32_t>& GetGraphicsAPIs() const { return m_GraphicsAPIs; }
    void SetGraphicsAPIs(const std::vector<int32_t>& apis) { m_GraphicsAPIs = apis; }
    const core::string& GetVersion() const { return m_Version; }

    bool hasShadows;
    bool hasSoftShadows;
    bool hasLocalLightShadows;
    bool enableDynamicBatching;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    bool hasClusterRendering;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    std::vector<core::string> m_Scenes;
    std::vector<core::string> m_PreloadedPlugins;
    std::vector<core::string> m_EnabledVRDevices;
    uint8_t m_Reserved[7]; // six before the shadow switches, one after them; not used here
    core::string m_Version;
    core::string m_AuthToken;
    ClassHashMap m_RuntimeClassHashes;
    ScriptHashMap m_ScriptHashes;
    std::vector<int32_t> m_GraphicsAPIs;
    std::vector<std::string> m_LevelFileNames; // not stored: "level<i>" per scene
};

void RegisterClass_BuildSettings();
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

// The build-settings answers the asset-bundle compatibility test asks for; all-zero hashes
// while no build settings are loaded.
const AssetBundleBuildHashServices* GetBuildSettingsHashServices();
// The production scene-manager services with their build-settings entries filled in.
const SceneManagerServices* GetPlayerSceneManagerServices();
