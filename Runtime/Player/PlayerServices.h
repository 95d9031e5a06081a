#pragma once
// The player's start-up root: every service table and hook of the libraries below gets its
// production implementation here, and the engine's first start-up half (classes, message
// identifiers, manager context, the batch-delete and async-read threads, the object loader)
// runs in the order of the player's start-up. Tables whose owners are not in the tree yet stay
// empty; GetPlayerServiceTables lists every table with its owner and state.
#include <cstddef>

#include "Runtime/Foundation/Memory/dynamic_array.h"

// Records where the application is installed and where it may keep data.
void PlayerSetApplicationPaths(const char* appPath, const char* storagePath);

// The persistent manager with the path remaps of the built-in resources, and its threaded object
// loader. Inverse: PlayerCleanupPersistentManager.
void PlayerInitPersistentManager(const char* appPath);
void PlayerCleanupPersistentManager();
void AddPathRemapsForBuiltinResources(const char* appPath);

// Installs every service table and hook with its production implementation; the inverse puts
// every table it installed back to empty.
// The upload manager's services the player installs.
struct AsyncUploadServices;
const AsyncUploadServices* GetPlayerAsyncUploadServices();
void InstallPlayerServices();
void UninstallPlayerServices();

// The engine without graphics: main thread, batch delete, every class, the async read thread,
// message identifiers, the manager context, modules, class initialisation, the standard old field
// names, then InstallPlayerServices. Returns true. CleanupEngineNoGraphics undoes it in reverse.
bool InitializeEngineNoGraphics();
void CleanupEngineNoGraphics();

// The player's part of a scene load: the unload of the previous scene and the clean-up after a load.
void CollectSceneGameObjects(dynamic_array<int>& ids);
void CollectWorldObjects(dynamic_array<int>& ids, bool);
// Destroys the listed game objects (roots first, then whatever of the list still exists).
void DestroyWorldObjects(const dynamic_array<int>& ids);
// Every scene game object, then the scenes without their game objects.
void DestroyWorld(bool);
void UnloadGameScene();
void CleanupAfterLoad();

// What the start-up root knows of one installable table.
enum PlayerServiceState
{
    kPlayerServiceProduction = 0,       // holds the production implementation
    kPlayerServiceEmpty = 1,            // nothing installed
    kPlayerServiceOther = 2,            // something else installed (a test double)
    kPlayerServiceLaterSubsystem = 3    // empty, and its owner is a subsystem not in the tree yet
};

struct PlayerServiceTable
{
    const char* name;  // the setter's name
    const char* owner; // who installs it
    PlayerServiceState state;
};

// Fills up to capacity entries and returns the number of tables.
size_t GetPlayerServiceTables(PlayerServiceTable* out, size_t capacity);
