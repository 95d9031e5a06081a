#pragma once
// The demo game's data folder, "resources/Data" under an application folder: the global managers
// and their assets, the first level (a small hierarchy of game objects with transforms), its
// shared assets and the "Managed" folder. Every object is written by the engine's own streamed
// transfer; the classes must be registered (the engine's first start-up half has run). Each
// subsystem adds what it needs to show.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GameObject;
class Object;

namespace TestSupport
{
class SerializedFileWriter;

// Adds one manager (at the local identifier of its slot + 1) to "globalgamemanagers". The demo
// tool registers one for each manager whose class lives above this library.
typedef bool (*DemoGlobalManagerWriter)(SerializedFileWriter& writer);
void AddDemoGlobalManagerWriter(DemoGlobalManagerWriter write);
// While the managers are written, a reference to the object with this instance ID names the local
// identifier that a manager writer gives its own stored object (a stand-in names it).
void AddDemoGlobalManagerReference(int instanceID, int64_t pathID);
std::map<int, int64_t>& DemoGlobalManagerReferences();

// Adds components (and the assets they use) to level0's game objects (in GetDemoGameObjects'
// order) before the level is written. Objects put into `extra` are written after the hierarchy at
// the next path IDs; afterwards the level destroys the hierarchy with its components and every
// other extra object.
typedef bool (*DemoLevelWriter)(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra);
void AddDemoLevelWriter(DemoLevelWriter write);
// Takes a writer out again: one that a single write needs goes after it, or the next write in the
// process runs it a second time (and adds its components twice).
void RemoveDemoLevelWriter(DemoLevelWriter write);

// A shader level0 stores in its test-only form (its GLSL programs kept), called by a level writer
// while it runs: references to `standIn`, an engine shader the materials name, are written as the
// stored shader's path ID, after the extra objects; the writer destroys the stand-in afterwards.
struct StoredShader;
void AddDemoLevelShader(Object* standIn, const StoredShader& shader);

// Adds assets to "sharedassets0.assets" (after its preload list, at the next path IDs) before the
// level is written, so that level0 can name them; the writer destroys them after the level.
typedef bool (*DemoSharedAssetWriter)(std::vector<Object*>& assets);
void AddDemoSharedAssetWriter(DemoSharedAssetWriter write);

// The process-wide writer lists (global managers, their references, level and shared-asset
// writers) as they stand. A case that adds writers puts the lists back as it found them, or the
// next case in the process writes its game with them as well (Tests/Support/DemoGameWriterScope.h
// does so around every case).
struct DemoGameWriterLists
{
    std::vector<DemoGlobalManagerWriter> globalManagers;
    std::map<int, int64_t> references;
    std::vector<DemoLevelWriter> levels;
    std::vector<DemoSharedAssetWriter> sharedAssets;
};
DemoGameWriterLists SaveDemoGameWriters();
void RestoreDemoGameWriters(const DemoGameWriterLists& lists);

struct DemoGameObject
{
    std::string name;
    int parent; // index into the list, -1 for a root
    float position[3];
};

// The hierarchy level0 holds.
const std::vector<DemoGameObject>& GetDemoGameObjects();

// Writes the folder (creating it); false with a message in *error on failure. The global managers
// file holds the tag manager and every manager given here, each at the local identifier of its
// manager-context slot + 1 (the slot named after its class); the caller keeps the objects.
bool WriteDemoGame(const std::string& applicationFolder, std::string* error,
                   const std::vector<Object*>& globalManagers = std::vector<Object*>());
std::string DemoGameDataFolder(const std::string& applicationFolder);
} // namespace TestSupport
