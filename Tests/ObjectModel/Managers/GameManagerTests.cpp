/*
 * Drives the loading, assigning, validating, creating and collecting of game managers against a
 * fake persistence layer. A test stores class IDs under a file name and an identifier, calls the
 * function and then compares the slots, the identifiers that were asked for and the returned text.
 * An empty text means success. The manager of a slot is stored under the slot number plus one, so
 * identifier 8 is slot 7. Several tests loop over cases and rebuild the fixture between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectModel/Managers/ManagerTestSupport.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Serialize/SerializeTestSupport.h"

namespace
{
const char kManagers[] = "globalgamemanagers";
// Holds the preload data under identifier 1, apart from the managers themselves.
const char kAssets[] = "globalgamemanagers.assets";

// Builds the full expected message, for instance "Failed to load InputManager (internal index
// #1)." and the hint after it. The \r\n pairs are part of the comparison.
std::string LoadFailureText(const char* className, int slot)
{
    return std::string("Failed to load ") + className + " (internal index #" + std::to_string(slot) +
           ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support "
           "versions.";
}

class GameManagerTest : public ManagerTest
{
protected:
    // The six settings managers, each stored under its slot + 1.
    void StoreSettingsManagers()
    {
        // The last argument is the class ID and must fit the slot: identifier 1 is slot 0, whose
        // class is 129.
        m_Persistence.AddObject(kManagers, 1, 129);
        m_Persistence.AddObject(kManagers, 2, 13);
        m_Persistence.AddObject(kManagers, 11, 141);
        m_Persistence.AddObject(kManagers, 7, 30);
        m_Persistence.AddObject(kManagers, 12, 47);
        m_Persistence.AddObject(kManagers, 20, 300);
    }
};

TEST_F(GameManagerTest, SettingsAndInputLoadInTheirOrderIntoTheirSlots)
{
    StoreSettingsManagers();
    EXPECT_EQ("", PlayerLoadSettingsAndInput(kManagers));
    // The order is fixed and does not follow the slot numbers: identifier 11, slot 10, is read
    // before identifier 7, slot 6.
    EXPECT_EQ((std::vector<int64_t>{1, 2, 11, 7, 12, 20}), m_Persistence.AskedIn(kManagers));
    const int slots[] = {0, 1, 10, 6, 11, 19};
    for (int slot : slots)
    {
        ASSERT_NE(nullptr, GetGameManagerIfExists(slot)) << slot;
        // Compares with the class ID column of the context table, so an object placed in the wrong
        // slot is caught.
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[slot], GetGameManagerIfExists(slot)->GetClassID());
        EXPECT_STREQ(ManagerContext::GetSlotClassName(slot), GetGameManagerIfExists(slot)->GetName());
    }
    // Not among the six, so its slot stays empty after this call.
    EXPECT_EQ(nullptr, GetGameManagerIfExists(ManagerContext::kTagManager));
}

TEST_F(GameManagerTest, AMissingOrMistypedSettingsManagerStopsTheLoad)
{
    struct Case
    {
        int badSlot;
        int storedClassID; // 0: nothing stored at that identifier
        const char* className;
        // The identifiers asked for up to and including the failing one. For slot 10 that is 1, 2,
        // 11, and the remaining three must not be requested.
        std::vector<int64_t> visited;
    };
    const Case cases[] = {
        {1, 0, "InputManager", {1, 2}},
        {10, 5, "BuildSettings", {1, 2, 11}},      // a TimeManager where the build settings belong
        {19, 0, "RuntimeInitializeOnLoadManager", {1, 2, 11, 7, 12, 20}},
    };
    for (const Case& c : cases)
    {
        // Ends the state that the previous case, or the fixture itself, set up, so each case
        // starts with empty slots and an empty request log. The framework still runs its own final
        // TearDown.
        TearDown();
        SetUp();
        StoreSettingsManagers();
        // Entries are keyed by file name and identifier; erasing first lets the wrong class, if
        // the case has one, take the place.
        m_Persistence.m_Files.erase({kManagers, c.badSlot + 1});
        if (c.storedClassID != 0)
            m_Persistence.AddObject(kManagers, c.badSlot + 1, c.storedClassID);
        // Slots after the failing one must keep what they hold.
        FakeTimeManager* sentinel = Create<FakeTimeManager>();
        // The slot under test is left empty, because the checks below look at what the load itself
        // put there.
        for (int slot : {10, 6, 11, 19})
            if (slot != c.badSlot)
                SetManagerPtrInContext(slot, sentinel);

        EXPECT_EQ(LoadFailureText(c.className, c.badSlot), PlayerLoadSettingsAndInput(kManagers)) << c.className;
        EXPECT_EQ(c.visited, m_Persistence.AskedIn(kManagers)) << c.className;
        // Slot 0 is loaded first in every case, so it stays filled although the load as a whole
        // failed.
        ASSERT_NE(nullptr, GetGameManagerIfExists(0));
        EXPECT_EQ(129, GetGameManagerIfExists(0)->GetClassID());
        // With nothing stored the slot ends up null. An object of the wrong class is reported too,
        // but it remains in the slot.
        if (c.storedClassID == 0)
            EXPECT_EQ(nullptr, GetGameManagerIfExists(c.badSlot)) << c.className;
        else
            EXPECT_EQ(c.storedClassID, GetGameManagerIfExists(c.badSlot)->GetClassID()) << c.className;
        // Only here do all four sentinel slots lie behind the failure. In the case of slot 19 the
        // other three have been loaded properly by then.
        if (c.badSlot == 1)
        {
            for (int slot : {10, 6, 11, 19})
                EXPECT_EQ(sentinel, GetGameManagerIfExists(slot)) << slot;
        }
    }
}

TEST_F(GameManagerTest, GlobalManagersFollowTheMaskAndRequireThePreloadData)
{
    StoreSettingsManagers();
    m_Persistence.AddObject(kManagers, 8, 5);
    m_Persistence.AddObject(kAssets, 1, 150);
    // Fetches the fake object through its instance ID so that its preload list can be filled
    // before the load.
    FakePreloadData* preload =
        static_cast<FakePreloadData*>(ResolveInstanceIDToObject(m_Persistence.GetInstanceIDFromPathAndFileID(kAssets, 1)));
    ASSERT_NE(nullptr, preload);
    preload->m_Preload = {42, 44, 46};
    // The lookup above is not part of what is tested, so the request log starts again from
    // nothing.
    m_Persistence.m_Asked.clear();

    EXPECT_EQ("", PlayerLoadGlobalManagers(kManagers, kAssets, ~0u));
    // Every global slot with a registered class, in slot order; 17, 18, 20, 21, 22 are skipped.
    std::vector<int64_t> expected;
    // Gives identifiers 1 to 17 and 20. The condition slot < 20 drops 20, 21 and 22 in one go.
    for (int slot = 0; slot < 23; ++slot)
        if (slot != 17 && slot != 18 && slot < 20)
            expected.push_back(slot + 1);
    EXPECT_EQ(expected, m_Persistence.AskedIn(kManagers));
    ASSERT_NE(nullptr, GetGameManagerIfExists(ManagerContext::kTimeManager));
    EXPECT_EQ(5, GetGameManagerIfExists(ManagerContext::kTimeManager)->GetClassID());
    EXPECT_EQ(nullptr, GetGameManagerIfExists(ManagerContext::kTagManager)); // absent from the file: no error
    // The three preload IDs arrive together in one request and in their stored order.
    ASSERT_EQ(1u, m_Persistence.m_ThreadedLoads.size());
    EXPECT_EQ((std::vector<int>{42, 44, 46}), m_Persistence.m_ThreadedLoads[0]);
    EXPECT_EQ(std::vector<std::string>{kAssets}, m_Persistence.m_CompletelyLoaded);

    // A mask selects slots by bit; a mask of 0 loads no manager.
    m_Persistence.m_Asked.clear();
    // Bits 7 and 17 are set, but slot 17 has no registered class, so identifier 8 is the only one
    // requested.
    EXPECT_EQ("", PlayerLoadGlobalManagers(kManagers, kAssets, (1u << 7) | (1u << 17)));
    EXPECT_EQ(std::vector<int64_t>{8}, m_Persistence.AskedIn(kManagers));
    m_Persistence.m_Asked.clear();
    EXPECT_EQ("", PlayerLoadGlobalManagers(kManagers, kAssets, 0));
    EXPECT_TRUE(m_Persistence.AskedIn(kManagers).empty());
}

// The mask is 0 throughout the loop, so no manager can influence the result and the texts come
// from the asset file alone.
TEST_F(GameManagerTest, PreloadDataAndAssetFailuresAreReported)
{
    const std::string missing = "PreloadData is missing. It should always be there.";
    struct Case
    {
        int preloadClassID; // 0: none stored
        int loadFileResult;
        std::string expected;
    };
    const Case cases[] = {
        {0, 0, missing},
        {5, 0, missing}, // identifier 1 holds something else
        {150, 3, "PlayerInitEngineGraphics: Loading game manager assets failed"},
        {150, 0, ""},
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        if (c.preloadClassID != 0)
            m_Persistence.AddObject(kAssets, 1, c.preloadClassID);
        m_Persistence.m_LoadFileResult = c.loadFileResult;
        EXPECT_EQ(c.expected, PlayerLoadGlobalManagers(kManagers, kAssets, 0)) << c.preloadClassID;
        // Missing preload data ends the call before the file load, hence 0 loads. With the data
        // present the load is attempted once, even if it then fails.
        EXPECT_EQ(c.expected == missing ? 0u : 1u, m_Persistence.m_CompletelyLoaded.size());
    }

    // With no persistent manager installed nothing can be found.
    SetIGameManagerPersistence(nullptr);
    // The first call reports the preload data although all managers were selected, since managers
    // that cannot be found are no error there. The settings load stops at its first slot.
    EXPECT_EQ(missing, PlayerLoadGlobalManagers(kManagers, kAssets, ~0u));
    EXPECT_EQ(LoadFailureText("PlayerSettings", 0), PlayerLoadSettingsAndInput(kManagers));
}

// One manager is put into two slots to show that its destruction clears both and leaves the slot
// of another manager alone.
TEST_F(GameManagerTest, ADestroyedManagerLeavesEverySlotItSatIn)
{
    FakeTimeManager* manager = Create<FakeTimeManager>();
    FakeTimeManager* other = Create<FakeTimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, manager);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, manager);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, other);
    // Removes the first object created, which is manager, from the fixture's list, so the list
    // keeps no pointer to an object destroyed here.
    m_Created.erase(m_Created.begin());
    DestroySingleObject(manager);
    EXPECT_EQ(nullptr, GetGameManagerIfExists(ManagerContext::kTimeManager));
    EXPECT_EQ(nullptr, GetGameManagerIfExists(ManagerContext::kRenderSettings));
    EXPECT_EQ(other, GetGameManagerIfExists(ManagerContext::kDelayedCallManager));
}

TEST_F(GameManagerTest, AssigningAManagerUsesTheSlotOfItsExactClass)
{
    LogCapture log;
    FakeTimeManager* first = Create<FakeTimeManager>();
    FakeTimeManager* second = Create<FakeTimeManager>();
    AssignGlobalGameManager(first);
    // Assigning the manager that already holds the slot is accepted without a message.
    AssignGlobalGameManager(first);
    EXPECT_EQ(first, GetGameManagerIfExists(ManagerContext::kTimeManager));
    EXPECT_EQ(0u, log.Count("already exists"));

    AssignGlobalGameManager(second);
    // The newcomer replaces the old manager, and the message only reports that the slot was taken.
    EXPECT_EQ(second, GetGameManagerIfExists(ManagerContext::kTimeManager));
    EXPECT_EQ(1u, log.Count("GlobalGameManager of type 'TimeManager' already exists."));

    // Level managers, other objects and null are ignored.
    AssignGlobalGameManager(Create<FakeRenderSettings>());
    AssignGlobalGameManager(Create<TestAsset>());
    AssignGlobalGameManager(nullptr);
    EXPECT_EQ(nullptr, GetGameManagerIfExists(ManagerContext::kRenderSettings));
    // Still the single message from the second manager, so the three ignored calls were silent.
    EXPECT_EQ(1u, log.Messages().size());
}

// The managers are created but not put into any slot, so the check must count loaded objects and
// not look at the table.
TEST_F(GameManagerTest, ValidationNamesMissingAndDuplicatedManagersInOneError)
{
    LogCapture log;
    Create<FakeTimeManager>();
    Create<FakeTimeManager>();
    Create<FakePlayerSettings>();
    ValidateGlobalGameManagers();
    ASSERT_EQ(1u, log.Messages().size());
    const std::string& text = log.Messages()[0];
    EXPECT_NE(std::string::npos, text.find("Multiple managers are loaded of type: TimeManager\n"));
    EXPECT_NE(std::string::npos, text.find("No managers are loaded of type: InputManager\n"));
    // Exactly one instance exists, so this class appears in neither list.
    EXPECT_EQ(std::string::npos, text.find("PlayerSettings"));
    EXPECT_EQ(std::string::npos, text.find("OstraAdsSettings")); // unregistered slots are not checked
    // InputManager is slot 1 and TimeManager slot 7, so the missing one is named before the
    // duplicated one.
    EXPECT_LT(text.find("InputManager"), text.find("TimeManager")); // slot order
}

TEST_F(GameManagerTest, MissingManagersAreCreatedOnlyWhereAFactoryExists)
{
    FakeTimeManager* existing = Create<FakeTimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, existing);
    // The filled time manager slot must keep its object; only empty slots are candidates.
    CreateMissingGlobalGameManagers();
    EXPECT_EQ(existing, GetGameManagerIfExists(ManagerContext::kTimeManager));
    const int created[] = {0, 1, 6, 10, 11, 19};
    for (int slot : created)
    {
        Object* manager = GetGameManagerIfExists(slot);
        ASSERT_NE(nullptr, manager) << slot;
        // These objects were made by the call and not by Create, so they are added to the
        // fixture's list by hand.
        m_Created.push_back(manager);
        // A negative ID marks an object made at run time, in contrast to one that was read from a
        // file.
        EXPECT_LT(manager->GetInstanceID(), 0);
        EXPECT_STREQ(ManagerContext::GetSlotClassName(slot), manager->GetName());
        // A cast across to the recording base of the fakes, which needs dynamic_cast because
        // Object knows nothing of it.
        FakeManagerRecord* record = dynamic_cast<FakeManagerRecord*>(manager);
        ASSERT_NE(nullptr, record);
        EXPECT_TRUE(record->m_WasReset);
        EXPECT_EQ(0, record->m_AwakeMode);
    }
    // Stand-in classes without a factory stay empty.
    EXPECT_EQ(nullptr, GetGameManagerIfExists(ManagerContext::kTagManager));
    EXPECT_EQ(nullptr, GetGameManagerIfExists(ManagerContext::kSceneSettings));
}

TEST_F(GameManagerTest, LevelManagersAreCollectedInSlotOrder)
{
    FakeRenderSettings* render = Create<FakeRenderSettings>();
    FakeLightmapSettings* lightmap = Create<FakeLightmapSettings>();
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, lightmap);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, render);
    // A global manager in the table as a control: its ID must not turn up among the collected
    // ones.
    SetManagerPtrInContext(ManagerContext::kTimeManager, Create<FakeTimeManager>());

    dynamic_array<int> ids(kMemTempAlloc);
    // The 7 stands for earlier content; it must stay in front because the function appends and
    // does not clear.
    ids.push_back(7);
    CollectLevelGameManagers(ids, true);
    // The lightmap settings were created and installed in a different order than expected here, so
    // the result can only follow the slots.
    EXPECT_EQ((std::vector<int>{7, render->GetInstanceID(), lightmap->GetInstanceID()}),
              std::vector<int>(ids.begin(), ids.end()));

    // The refusal counts just when the second argument is true. With false the same lightmap
    // settings are collected again, which gives 2 IDs.
    FakeLightmapSettings::s_WriteForBuild = false;
    ids.clear();
    CollectLevelGameManagers(ids, true);
    EXPECT_EQ(std::vector<int>{render->GetInstanceID()}, std::vector<int>(ids.begin(), ids.end()));
    ids.clear();
    CollectLevelGameManagers(ids, false);
    EXPECT_EQ(2u, ids.size());
    // The flag is static and outlives the test, so it is set back for later ones.
    FakeLightmapSettings::s_WriteForBuild = true;
}

TEST_F(GameManagerTest, TheTypeTreeOfAManagerIsRootedAtBaseNamedAfterItsClass)
{
    TypeTree tree;
    GenerateTypeTree(*Create<FakeTimeManager>(), tree);
    EXPECT_STREQ("Base", tree.Root().Name().c_str());
    EXPECT_STREQ("TimeManager", tree.Root().Type().c_str());
    // The fake transfers no fields, so the root has no children, and for the same reason the
    // written data below is empty.
    EXPECT_TRUE(tree.Root().Children().IsNull());

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*Create<FakeRenderSettings>(), bytes);
    EXPECT_TRUE(bytes.empty());
}
} // namespace
