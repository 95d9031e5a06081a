// Our stand-in for the TV's game-player host service keeps the service's virtual-table order (the
// runtime calls entries by position), answers event support per type, and is steered through its
// control API.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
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

// The dynamic symbols of a library, defined or undefined, demangled.
std::set<std::string> DynamicSymbols(const char* library, bool defined)
{
    const std::string command = std::string("nm -D -C --format=posix ") + (defined ? "--defined-only" : "--undefined-only") +
                                " '" + library + "' 2>/dev/null";
    std::set<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[1024];
    while (fgets(line, sizeof(line), pipe) != nullptr)
    {
        // "name type [value [size]]": the name (demangled, it may hold blanks) ends before the
        // one-letter type, the first such word of the line (a size in hex may be one too).
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        size_t end = std::string::npos;
        for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1))
            if (at + 1 < text.size() && isalpha((unsigned char)text[at + 1]) &&
                (at + 2 == text.size() || text[at + 2] == ' '))
            {
                end = at;
                break;
            }
        if (end != std::string::npos)
            names.insert(text.substr(0, end));
    }
    pclose(pipe);
    return names;
}
} // namespace

// On the TV the player links the real service, which exports only its own functions and
// singletons: the player may import nothing else of ours.
TEST(TvServiceStandIn, ThePlayerImportsOnlyTheServicesFunctionsAndSingletons)
{
    const std::set<std::string> service = DynamicSymbols(OSTRA_TV_SERVICE_LIBRARY, true);
    const std::set<std::string> player = DynamicSymbols(OSTRA_PLAYER_LIBRARY, false);
    ASSERT_FALSE(service.empty());
    ASSERT_FALSE(player.empty());
    ASSERT_TRUE(service.count("TvService_InjectKey")) << "the stand-in's control API is exported";
    std::set<std::string> imported;
    for (const std::string& name : player)
        if (service.count(name))
            imported.insert(name);
    const std::set<std::string> allowed = {"Get_Kavik_Platform_Version", "Set_USE_KV_Pfm_VER", "KV_FreeUserEvent",
                                           "KavikEventManager::IKVEventManager::KV_GetInstance()",
                                           "KavikOpenAPI::IKVOpenAPI::GetInstance()",
                                           // The singletons' own classes, which a sanitizer's type checks name.
                                           "typeinfo for KavikEventManager::IKVEventManager",
                                           "typeinfo for KavikOpenAPI::IKVOpenAPI"};
    for (const std::string& name : imported)
        EXPECT_TRUE(allowed.count(name)) << name;
    EXPECT_TRUE(imported.count("Get_Kavik_Platform_Version"));
}

// What the host and native plug-ins look up in the player: its entry points stay exported.
TEST(TvServiceStandIn, ThePlayerExportsItsEntryPoints)
{
    const std::set<std::string> exported = DynamicSymbols(OSTRA_PLAYER_LIBRARY, true);
    for (const char* name : {"Game_Main", "OstraAudioSupportsPositiveGains"})
        EXPECT_TRUE(exported.count(name)) << name;
}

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
