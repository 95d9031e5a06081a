/*
 * Checks the life cycle of RuntimeStatic, a descriptor that creates its object on demand. The
 * object can be made directly through EnsureInitialized or by the start-up table, which receives
 * the static create and destroy functions with the descriptor as user data. Counters in Service
 * reveal any second construction or destruction.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"

namespace
{
int gConstructed = 0;
int gDestroyed = 0;

struct Service
{
    Service() : value(17) { ++gConstructed; }
    ~Service() { ++gDestroyed; }
    int value;
};

struct alignas(64) WideService
{
    char bytes[64];
};

// Constructing the descriptor creates no Service; GetInstancePtr stays null until something asks
// for the object.
RuntimeStatic<Service> gLazy(kMemManager);
} // namespace

TEST(RuntimeInitializeStatic, CreatedOnFirstUseOnceAndDestroyed)
{
    // Other tests create Service objects too, so the counts must start from zero here.
    gConstructed = gDestroyed = 0;
    EXPECT_EQ(nullptr, gLazy.GetInstancePtr());
    Service* first = gLazy.EnsureInitialized();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(17, first->value);
    EXPECT_EQ(first, gLazy.EnsureInitialized());
    RuntimeStatic<Service>::StaticInitialize(&gLazy); // an existing instance is kept
    EXPECT_EQ(first, gLazy.GetInstancePtr());
    EXPECT_EQ(1, gConstructed);

    RuntimeStatic<Service>::StaticDestroy(&gLazy);
    EXPECT_EQ(nullptr, gLazy.GetInstancePtr());
    EXPECT_EQ(1, gDestroyed);
    RuntimeStatic<Service>::StaticDestroy(&gLazy); // nothing left to free
    EXPECT_EQ(nullptr, gLazy.GetInstancePtr());
    EXPECT_EQ(1, gDestroyed);
}

TEST(RuntimeInitializeStatic, TableCreatesAndDestroysRegisteredStatic)
{
    // Kept in static storage: the entry stays in the process-wide table after the test.
    static RuntimeStatic<Service> registered(kMemManager, 16, "Area");
    RegisterRuntimeInitializeAndCleanup::Register(RuntimeStatic<Service>::StaticInitialize,
                                                  RuntimeStatic<Service>::StaticDestroy, 0, &registered);
    // Registration alone creates nothing; the object appears when the table runs its
    // initialisations.
    EXPECT_EQ(nullptr, registered.GetInstancePtr());
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ASSERT_NE(nullptr, registered.GetInstancePtr());
    EXPECT_EQ(17, registered->value);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    EXPECT_EQ(nullptr, registered.GetInstancePtr());
}

TEST(RuntimeInitializeStatic, NamesAreTerminatedAndAlignmentHonoured)
{
    static RuntimeStatic<WideService> wide(kMemManager, 64, "an area name that is far longer than the field",
                                           "object");
    // The longer name is cut to its first 31 characters, ending after "longer", and still
    // terminated.
    EXPECT_EQ(31u, strlen(wide.GetAreaName()));
    EXPECT_EQ(0, strncmp("an area name that is far longer", wide.GetAreaName(), 31));
    EXPECT_STREQ("object", wide.GetObjectName());
    EXPECT_EQ(64, wide.GetAlignment());
    EXPECT_EQ(kMemManager, wide.GetLabel());
    WideService* instance = wide.EnsureInitialized();
    ASSERT_NE(nullptr, instance);
    // The address must be a multiple of 64, as alignas on WideService demands; a 16-byte aligned
    // address such as 0x1010 would fail.
    EXPECT_EQ(0u, (uintptr_t)instance % 64);
    wide.Destroy();

    static RuntimeStatic<Service> unnamed(kMemManager);
    EXPECT_STREQ("", unnamed.GetAreaName());
    EXPECT_STREQ("", unnamed.GetObjectName());
}
