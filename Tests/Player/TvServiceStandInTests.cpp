// Our stand-in for the TV's game-player host service keeps the service's virtual-table order (the
// runtime calls entries by position), answers event support per type, and is steered through its
// control API.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/TvService/TvServiceControl.h"

namespace
{
// Entry n of an object's virtual table, as code compiled against the real service calls it.
template<class F>
F VirtualEntry(void* object, int n)
{
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<F>(table[n]);
}
} // namespace

TEST(TvServiceStandIn, EventManagerEntriesSitWhereTheRuntimeCallsThem)
{
    TvService_Reset();
    KavikEventManager::IKVEventManager* manager = KavikEventManager::IKVEventManager::KV_GetInstance();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, KavikEventManager::IKVEventManager::KV_GetInstance()) << "one live singleton";
    typedef int (*IsSupported)(void*, int);
    typedef void (*EventSwitch)(void*, int);
    typedef void (*NoArguments)(void*);
    IsSupported isSupported = VirtualEntry<IsSupported>(manager, 2); // third entry
    EventSwitch enable = VirtualEntry<EventSwitch>(manager, 3);
    EventSwitch disable = VirtualEntry<EventSwitch>(manager, 4);
    NoArguments startTouchTracking = VirtualEntry<NoArguments>(manager, 10); // eleventh

    for (int type : {3, 6, 7, 8, 9})
        EXPECT_EQ(1, isSupported(manager, type)) << type;
    for (int type : {0, 1, 2, 4, 5, 10, -1, 40})
        EXPECT_EQ(0, isSupported(manager, type)) << type;
    TvService_SetSupportedEvents(1u << 7);
    EXPECT_EQ(0, isSupported(manager, 8)) << "no air mouse";
    EXPECT_EQ(1, isSupported(manager, 7));

    disable(manager, 7); // disabling what is not enabled is harmless
    enable(manager, 7);
    enable(manager, 8);  // unsupported: stays off
    EXPECT_EQ(1u << 7, TvService_GetEnabledEvents());
    disable(manager, 7);
    EXPECT_EQ(0u, TvService_GetEnabledEvents());
    startTouchTracking(manager);
    EXPECT_EQ(1, TvService_GetTouchTrackingStarts());
    TvService_Reset();
}

TEST(TvServiceStandIn, OpenApiIdentityAndTheVersionHandshake)
{
    TvService_Reset();
    TvService_SetIdentity("2026-12-15 10:00:00", "uid-1", "duid-2", 3);
    KavikOpenAPI::IKVOpenAPI* api = KavikOpenAPI::IKVOpenAPI::GetInstance();
    ASSERT_NE(nullptr, api);
    typedef void (*TextResult)(void*, char*, int);
    typedef int (*IntResult)(void*);
    char text[64];
    const char* expected[] = {"2026-12-15 10:00:00", "uid-1", "duid-2"};
    for (int entry = 5; entry <= 7; ++entry) // sixth to eighth
    {
        std::memset(text, 'x', sizeof(text));
        VirtualEntry<TextResult>(api, entry)(api, text, (int)sizeof(text));
        EXPECT_STREQ(expected[entry - 5], text) << entry;
    }
    EXPECT_EQ(3, VirtualEntry<IntResult>(api, 8)(api)); // ninth
    // A short buffer still gets a terminated string.
    char shortText[4];
    api->GetDUid(shortText, (int)sizeof(shortText));
    EXPECT_STREQ("dui", shortText);

    EXPECT_EQ(1001u, Get_Kavik_Platform_Version());
    TvService_SetPlatformVersion(1000);
    EXPECT_EQ(1000u, Get_Kavik_Platform_Version());
    EXPECT_EQ(0u, TvService_GetSelectedVersion());
    Set_USE_KV_Pfm_VER(1001);
    EXPECT_EQ(1001u, TvService_GetSelectedVersion());
    TvService_SetEventManagerAvailable(0);
    EXPECT_EQ(nullptr, KavikEventManager::IKVEventManager::KV_GetInstance());

    const int freed = TvService_GetFreedPayloadCount();
    KV_FreeUserEvent(nullptr);
    KV_FreeUserEvent(std::malloc(16));
    EXPECT_EQ(freed + 2, TvService_GetFreedPayloadCount());
    TvService_Reset();
}

TEST(TvServiceStandIn, TheEnvironmentConfiguresAFreshService)
{
    setenv("OSTRA_TV_PLATFORM_VERSION", "1234", 1);
    setenv("OSTRA_TV_NO_EVENT_MANAGER", "1", 1);
    TvService_Reset();
    EXPECT_EQ(1234u, Get_Kavik_Platform_Version());
    EXPECT_EQ(nullptr, KavikEventManager::IKVEventManager::KV_GetInstance());
    unsetenv("OSTRA_TV_PLATFORM_VERSION");
    unsetenv("OSTRA_TV_NO_EVENT_MANAGER");
    TvService_Reset();
    EXPECT_EQ(1001u, Get_Kavik_Platform_Version());
    EXPECT_NE(nullptr, KavikEventManager::IKVEventManager::KV_GetInstance());
}
