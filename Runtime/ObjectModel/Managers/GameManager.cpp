/*
 * Fills the manager context's slots and keeps them consistent. Loading turns a slot into a local
 * file identifier, asks the installed persistence object for an instance ID, resolves that to an
 * object and stores it in the slot. Other code here creates defaults for slots still empty,
 * assigns a manager that was loaded elsewhere, reports missing or duplicate managers and lists the
 * level ones. Default creation has to follow loading, because loading overwrites a slot without
 * looking at what it holds. Before any of the loading can succeed, a persistence object must have
 * been installed.
 */
#include "Runtime/ObjectModel/Managers/GameManager.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Managers/GameManagerPersistence.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

// The abstract base uses the ordinary redirects; the two classes below it use the manager variant,
// which adds the named root node.
IMPLEMENT_OBJECT_SERIALIZE(GameManager)
IMPLEMENT_MANAGER_SERIALIZE(GlobalGameManager)
IMPLEMENT_MANAGER_SERIALIZE(LevelGameManager)

namespace
{
// Held as a plain pointer and never deleted here, so the installer keeps ownership and must keep
// the object alive while it is set.
IGameManagerPersistence* gGameManagerPersistence = nullptr;


// Settings managers needed before graphics, in the order they are loaded.
const int kSettingsAndInputSlots[] = {
    ManagerContext::kPlayerSettings, ManagerContext::kInputManager,    ManagerContext::kBuildSettings,
    ManagerContext::kGraphicsSettings, ManagerContext::kQualitySettings,
    ManagerContext::kRuntimeInitializeOnLoadManager,
};

// Gives -1 for a slot whose class is not registered; the loops over global slots skip such slots.
int SlotClassID(int slot)
{
    return GetManagerContext().m_ManagerClassIDs[slot];
}

// A slot whose class is not registered still has its table name, so messages never print null.
const char* SlotClassName(int slot)
{
    const char* name = Object::ClassIDToString(SlotClassID(slot));
    return name != nullptr && name[0] != '\0' ? name : ManagerContext::GetSlotClassName(slot);
}

// The manager of slot s is stored in a global managers file under local identifier s + 1.
Object* LoadObjectFromFile(const std::string& path, int64_t localIdentifierInFile)
{
    // A null result stands for both no persistence and an unknown identifier, so callers have a
    // single failure to test.
    if (gGameManagerPersistence == nullptr)
        return nullptr;
    int instanceID = gGameManagerPersistence->GetInstanceIDFromPathAndFileID(path, localIdentifierInFile);
    if (instanceID == 0)
        return nullptr;
    return ResolveInstanceIDToObject(instanceID);
}

// Slot 0 reads identifier 1 and slot 22 reads identifier 23. Reordering the slots would therefore
// make existing files load the wrong objects.
Object* LoadManagerOfSlot(const std::string& path, int slot)
{
    return LoadObjectFromFile(path, (int64_t)slot + 1);
}
} // namespace

IGameManagerPersistence* GetIGameManagerPersistence()
{
    return gGameManagerPersistence;
}

void SetIGameManagerPersistence(IGameManagerPersistence* persistence)
{
    gGameManagerPersistence = persistence;
}

void GameManager::MainThreadCleanup()
{
    // The loop covers global and level slots and does not stop at the first match, since nothing
    // prevents one pointer from sitting in several slots.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (GetManagerPtrFromContext(slot) == this)
            SetManagerPtrInContext(slot, nullptr);
}

const char* GlobalGameManager::GetName() const
{
    const char* name = Object::ClassIDToString(GetClassID());
    // Falls back to an empty string, so callers may use the result without a null test.
    return name != nullptr ? name : "";
}

const char* LevelGameManager::GetName() const
{
    const char* name = Object::ClassIDToString(GetClassID());
    return name != nullptr ? name : "";
}

void RegisterClass_GameManager()
{
    RegisterInitializeClassCallback(GameManager::GetClassIDStatic(), &GameManager::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

void RegisterClass_GlobalGameManager()
{
    RegisterInitializeClassCallback(GlobalGameManager::GetClassIDStatic(), &GlobalGameManager::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

void RegisterClass_LevelGameManager()
{
    RegisterInitializeClassCallback(LevelGameManager::GetClassIDStatic(), &LevelGameManager::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

Object* GetGameManagerIfExists(int slot)
{
    return GetManagerPtrFromContext(slot);
}

std::string PlayerLoadSettingsAndInput(const std::string& managersPath)
{
    for (int slot : kSettingsAndInputSlots)
    {
        Object* manager = LoadManagerOfSlot(managersPath, slot);
        // The slot is written before the check, so after an error it holds whatever was loaded,
        // possibly null, while the slots handled earlier keep their managers.
        SetManagerPtrInContext(slot, manager);
        if (manager == nullptr || !manager->IsDerivedFrom(SlotClassID(slot)))
            return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built "
                          "with mismatching\r\neditor and platform support versions.",
                          SlotClassName(slot), slot);
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(const char* managersPath, const char* assetsPath, unsigned slotMask)
{
    const std::string managers(managersPath != nullptr ? managersPath : "");
    const std::string assets(assetsPath != nullptr ? assetsPath : "");
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        // Bit s selects slot s: a mask of 0x5 loads slots 0 and 2 from identifiers 1 and 3. A slot
        // that is not selected keeps its present manager.
        if ((slotMask & (1u << slot)) == 0 || SlotClassID(slot) == -1)
            continue;
        // A manager that is not found stores null here and is no error;
        // CreateMissingGlobalGameManagers can fill the slot afterwards.
        SetManagerPtrInContext(slot, LoadManagerOfSlot(managers, slot));
    }

    // The preload data is expected under local identifier 1 of the assets file, not of the
    // managers file.
    Object* preloadData = LoadObjectFromFile(assets, 1);
    if (preloadData == nullptr || !preloadData->IsDerivedFrom(kClassID_PreloadData))
        return "PreloadData is missing. It should always be there.";

    dynamic_array<int> instanceIDs(kMemTempAlloc);
    // The pointer needs no test here: without persistence LoadObjectFromFile gives null and the
    // function has already returned.
    gGameManagerPersistence->GetPreloadDataInstanceIDs(*preloadData, instanceIDs);
    gGameManagerPersistence->LoadObjectsThreaded(instanceIDs.data(), (int)instanceIDs.size());
    // Runs after the listed objects are loaded and takes in the whole assets file, including
    // objects the preload list does not name.
    if (gGameManagerPersistence->LoadFileCompletely(assets) != 0)
        return "PlayerInitEngineGraphics: Loading game manager assets failed";
    return std::string();
}

void CreateMissingGlobalGameManagers()
{
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = SlotClassID(slot);
        // An occupied slot is left alone, so calling this again replaces nothing.
        if (IsManagerContextAvailable(slot) || classID == -1)
            continue;
        Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        // A registered class without a factory (abstract, or a stand-in) cannot be created.
        if (manager == nullptr)
            continue;
        // No stored data is read for this object, so Reset supplies its values before
        // AwakeFromLoad runs; the slot is set last, when the manager is ready for use.
        manager->Reset();
        manager->AwakeFromLoad(0);
        manager->SetName(Object::ClassIDToString(classID));
        SetManagerPtrInContext(slot, manager);
    }
}

void AssignGlobalGameManager(Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom(GlobalGameManager::GetClassIDStatic()))
        return;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        // Compares for equality, so an instance of a derived class does not land in its base
        // class's slot. If no slot matches, nothing is changed or logged.
        if (SlotClassID(slot) != object->GetClassID())
            continue;
        Object* current = GetManagerPtrFromContext(slot);
        if (current != nullptr && current != object)
            DebugStringToFile(Format("GlobalGameManager of type '%s' already exists.", object->GetClassName()), 0, "",
                              __LINE__, kLogModeError, object->GetInstanceID());
        // The newcomer wins even after the error above; the previous manager is only dropped from
        // the slot, not destroyed. Assigning the same object again is silent.
        SetManagerPtrInContext(slot, object);
        return;
    }
}

void ValidateGlobalGameManagers()
{
    dynamic_array<Object*> managers(kMemTempAlloc);
    // Counts the loaded objects rather than the context's slots, so a duplicate that never reached
    // a slot is found as well.
    Object::FindObjectsOfType(GameManager::GetClassIDStatic(), managers);
    std::string report;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = SlotClassID(slot);
        if (classID == -1)
            continue;
        int count = 0;
        for (Object* manager : managers)
            if (manager->IsDerivedFrom(classID))
                ++count;
        if (count == 0)
            report += Format("No managers are loaded of type: %s\n", SlotClassName(slot));
        else if (count > 1)
            report += Format("Multiple managers are loaded of type: %s\n", SlotClassName(slot));
    }
    // All findings go out as one error message, and nothing is logged when each registered slot
    // has exactly one manager.
    if (!report.empty())
        DebugStringToFile(report, 0, "", __LINE__, kLogModeError);
}

void CollectLevelGameManagers(dynamic_array<int>& instanceIDs, bool onlyThoseWrittenForBuild)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        Object* object = GetManagerPtrFromContext(slot);
        // Every slot is visited and the class decides, which also makes the cast below valid. The
        // output array is not cleared first.
        if (object == nullptr || !object->IsDerivedFrom(LevelGameManager::GetClassIDStatic()))
            continue;
        LevelGameManager* manager = static_cast<LevelGameManager*>(object);
        if (!onlyThoseWrittenForBuild || manager->ShouldWriteForBuild())
            instanceIDs.push_back(manager->GetInstanceID());
    }
}
