/*
 * Exercises the fixed table of managers: its initial state, the lookup of class IDs by name,
 * setting single slots and the handling of bad slot numbers. Pointers and class IDs are separate
 * columns, filled by SetManagerPtrInContext and ManagerContextInitializeClasses. The table is
 * shared by the process, so each test that fills something in empties it again; otherwise the
 * check of the starting state could fail depending on test order.
 */
#include <gtest/gtest.h>

#include <string>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"

namespace
{
TEST(ManagerContextTest, EverySlotStartsEmptyWithoutAClass)
{
    const ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(slot)) << slot;
        EXPECT_EQ(nullptr, GetManagerFromContext(slot)) << slot;
        EXPECT_FALSE(IsManagerContextAvailable(slot)) << slot;
        // -1 means that no class is known for the slot, which is independent of whether a manager
        // is installed.
        EXPECT_EQ(-1, context.m_ManagerClassIDs[slot]) << slot;
    }
    EXPECT_EQ(27, (int)ManagerContext::kManagerCount);
    // Slots 0 to 22 are the global managers, which leaves 23 to 26 for the rest.
    EXPECT_EQ(23, (int)ManagerContext::kGlobalManagerCount);
}

TEST(ManagerContextTest, ClassIDsComeFromTheRegistry)
{
    // Before any class is registered every lookup fails.
    ManagerContextInitializeClasses();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(-1, GetManagerContext().m_ManagerClassIDs[slot]) << slot;

    RegisterWholeClassTableForTests();
    ManagerContextInitializeClasses();
    const ManagerContext& context = GetManagerContext();
    // Three known IDs pin the mapping down; the loop further below would accept any ID that leads
    // back to the right name.
    EXPECT_EQ(5, context.m_ManagerClassIDs[ManagerContext::kTimeManager]);
    EXPECT_EQ(104, context.m_ManagerClassIDs[ManagerContext::kRenderSettings]);
    EXPECT_EQ(129, context.m_ManagerClassIDs[ManagerContext::kPlayerSettings]);

    // The names of these slots have no registered class, so their lookup fails even with the full
    // class table.
    const int unregistered[] = {17, 18, 20, 21, 22};
    for (int slot : unregistered)
        EXPECT_EQ(-1, context.m_ManagerClassIDs[slot]) << ManagerContext::GetSlotClassName(slot);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        bool expectMissing = slot == 17 || slot == 18 || (slot >= 20 && slot <= 22);
        if (expectMissing)
            continue;
        const char* name = ManagerContext::GetSlotClassName(slot);
        // Stops the test before a null name could reach the std::string constructor, where it
        // would be undefined behaviour.
        ASSERT_NE(nullptr, name);
        EXPECT_NE(-1, context.m_ManagerClassIDs[slot]) << name;
        // Goes from name to ID and back to the name, so a slot that picked up the ID of another
        // class is noticed.
        EXPECT_EQ(std::string(name), Object::ClassIDToString(context.m_ManagerClassIDs[slot]));
    }
    EXPECT_STREQ("DelayedCallManager", ManagerContext::GetSlotClassName(ManagerContext::kDelayedCallManager));
    EXPECT_STREQ("NavMeshSettings", ManagerContext::GetSlotClassName(26));
    Object::CleanupAllClasses();
    Object::StaticDestroy();
    // With the classes gone the lookups fail again: the table is left as the process started it.
    ManagerContextInitializeClasses();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(-1, GetManagerContext().m_ManagerClassIDs[slot]) << slot;
}

TEST(ManagerContextTest, InstallingAndClearingASlotTouchesOnlyThatSlot)
{
    // The table never dereferences what it holds.
    Object* fake = reinterpret_cast<Object*>(static_cast<uintptr_t>(0x1000));
    // Set by its constant and read back as 8, which also fixes the value of kDelayedCallManager.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, fake);
    EXPECT_EQ(fake, GetManagerPtrFromContext(8));
    EXPECT_EQ(fake, GetManagerFromContext(8));
    EXPECT_TRUE(IsManagerContextAvailable(8));
    EXPECT_EQ(fake, GetManagerContext().m_Managers[8]);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        if (slot != 8)
        {
            EXPECT_FALSE(IsManagerContextAvailable(slot)) << slot;
        }
    }

    SetManagerPtrInContext(8, nullptr);
    EXPECT_FALSE(IsManagerContextAvailable(8));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(8));
}

TEST(ManagerContextTest, SlotsOutsideTheTableReadEmptyAndCannotBeSet)
{
    Object* fake = reinterpret_cast<Object*>(static_cast<uintptr_t>(0x1000));
    // 27 is the first index past the end. The last value is the smallest int, written as a
    // subtraction because 2147483648 does not fit into an int literal.
    const int outside[] = {-1, 27, 1000, -2147483647 - 1};
    for (int slot : outside)
    {
        SetManagerPtrInContext(slot, fake);
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(slot)) << slot;
        EXPECT_EQ(nullptr, GetManagerFromContext(slot)) << slot;
        EXPECT_FALSE(IsManagerContextAvailable(slot)) << slot;
        // The name lookup has its own range to respect and answers null as well.
        EXPECT_EQ(nullptr, ManagerContext::GetSlotClassName(slot)) << slot;
    }
    // Looks for a stray write: a bad index that was clamped or wrapped would have put the pointer
    // into a real slot.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_FALSE(IsManagerContextAvailable(slot)) << slot;
}
}
