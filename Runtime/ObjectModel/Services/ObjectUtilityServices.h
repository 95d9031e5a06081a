#pragma once
// The object model's answers to the utility layer below it: instance IDs, live objects, creating
// and destroying game objects. Asynchronous operations resolve the script object waiting on them
// through these, and the authorisation dialog is created with them. Start-up installs them.
class IUtilityObjectServices;
struct GarbageCollectorThreadState;

IUtilityObjectServices& GetObjectModelUtilityObjectServices();

// Marks every asset an AssetReference holds as a root of the unused-asset collection. Start-up
// registers it in GlobalCallbacks' collectAssetRoots array and removes it at shut-down.
void AssetReferenceGarbageCollectCallback(GarbageCollectorThreadState& state);
void RegisterAssetReferenceRoots();
void UnregisterAssetReferenceRoots();
