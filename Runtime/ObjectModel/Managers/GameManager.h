#pragma once
// Settings and manager objects. A GlobalGameManager exists once per game and is loaded at start-up
// from "globalgamemanagers"; a LevelGameManager lives as long as its scene. Each sits in one slot
// of the manager context (slots 0-22 global, 23-26 level).
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object, kClassID_GameManager, true, false)

public:
    GameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    ~GameManager() override { ThreadedCleanup(); }

    // Appended after Object's slots, in this order.
    virtual bool ShouldWriteForBuild() const { return true; }
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}

    // Clears every manager-context slot that still points to this manager, so a destroyed manager
    // is never reachable through the context.
    void MainThreadCleanup() override;
    void ThreadedCleanup() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, kClassID_GlobalGameManager, true, false)

public:
    GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~GlobalGameManager() override { ThreadedCleanup(); }

    // A manager is always named after its class.
    const char* GetName() const override;
    void ThreadedCleanup() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, kClassID_LevelGameManager, true, false)

public:
    LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~LevelGameManager() override { ThreadedCleanup(); }

    const char* GetName() const override;
    void ThreadedCleanup() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

// Class registration entry points (added to the initialize-class callback table, no hooks).
void RegisterClass_GameManager();
void RegisterClass_GlobalGameManager();
void RegisterClass_LevelGameManager();

// The object in a manager-context slot, or null.
Object* GetGameManagerIfExists(int slot);

// Loads the six managers the engine needs before graphics (player settings, input, build,
// graphics, quality, runtime-initialize-on-load) from the managers file. Empty on success,
// otherwise the error text; slots after a failing one are left untouched.
std::string PlayerLoadSettingsAndInput(const std::string& managersPath);

// Loads every registered global manager whose bit is set in slotMask, then the preload data of the
// managers' assets. Empty on success, otherwise the error text.
std::string PlayerLoadGlobalManagers(const char* managersPath, const char* assetsPath, unsigned slotMask);

// Fills every empty registered global slot with a default manager.
void CreateMissingGlobalGameManagers();
// Puts a loaded global manager into the slot of its exact class.
void AssignGlobalGameManager(Object* object);
// Logs which global managers are missing or loaded more than once.
void ValidateGlobalGameManagers();
// Appends the instance IDs of the level managers in the context.
void CollectLevelGameManagers(dynamic_array<int>& instanceIDs, bool onlyThoseWrittenForBuild);
