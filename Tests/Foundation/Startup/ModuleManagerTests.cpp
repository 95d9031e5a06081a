/*
 * Checks how ModuleManager fills its four callback arrays and runs initialisation, and that the
 * dynamic library functions refuse to load. Load registers sixteen modules, runs the pending
 * start-up table entries and calls the init callbacks, all just once however often it is called.
 * The fixture destroys the manager after each test, so the next Get starts with an unloaded one.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Startup/DynamicLibrary.h"
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"

#include <string>
#include <vector>

namespace
{
typedef void (*RegistrationFunction)();
// Order is the contract here: position m must match entry m of each array after Load, so a change
// in the load order has to be repeated in this table.
const RegistrationFunction kModuleOrder[] = {
    RegisterModule_UI,       RegisterModule_ONET,           RegisterModule_Animation,
    RegisterModule_ParticleSystem, RegisterModule_ParticlesLegacy, RegisterModule_Terrain,
    RegisterModule_AI,       RegisterModule_TerrainPhysics, RegisterModule_Physics,
    RegisterModule_Physics2D, RegisterModule_Audio,         RegisterModule_TextRendering,
    RegisterModule_Umbra,    RegisterModule_VR,             RegisterModule_IMGUI,
    RegisterModule_JSONSerialize};

// Copies the function pointers out, because the test clears the arrays before it compares them.
std::vector<CallbackArray::FunctionType> Functions(const CallbackArray& array)
{
    std::vector<CallbackArray::FunctionType> functions;
    for (size_t i = 0; i < array.GetNumRegistered(); ++i)
        functions.push_back(array.GetEntry(i).function);
    return functions;
}

class ModuleManagerTest : public testing::Test
{
protected:
    void TearDown() override { ModuleManager::StaticDestroy(); }

    // The position in this list is the array index shown in failure messages. The pointers lead
    // into the manager and die with it.
    static std::vector<CallbackArray*> ModuleArrays(ModuleManager& manager)
    {
        return {&manager.GetRegisterClassesCallbacks(), &manager.GetRegisterInternalCallsCallbacks(),
                &manager.GetInitializeCallbacks(), &manager.GetCleanupCallbacks()};
    }
};

TEST_F(ModuleManagerTest, LoadRegistersSixteenModulesOnceInFixedOrder)
{
    ModuleManager& manager = *ModuleManager::Get();
    EXPECT_FALSE(manager.IsLoaded());
    manager.Load();
    manager.Load();
    EXPECT_TRUE(manager.IsLoaded());

    std::vector<std::vector<CallbackArray::FunctionType>> loaded;
    for (CallbackArray* array : ModuleArrays(manager))
    {
        // Load ran twice, so a second registration pass would show up as 32.
        EXPECT_EQ(16u, array->GetNumRegistered());
        loaded.push_back(Functions(*array));
    }

    // Registering the modules one by one in the documented order must reproduce the arrays.
    for (CallbackArray* array : ModuleArrays(manager))
        array->Clear();
    for (size_t m = 0; m < 16; ++m)
    {
        kModuleOrder[m]();
        std::vector<CallbackArray*> arrays = ModuleArrays(manager);
        for (size_t a = 0; a < arrays.size(); ++a)
        {
            // Checking after each call proves that every module adds exactly one entry to each of
            // the four arrays, not merely that the totals match.
            ASSERT_EQ(m + 1, arrays[a]->GetNumRegistered());
            EXPECT_EQ(loaded[a][m], arrays[a]->GetEntry(m).function) << "array " << a << " module " << m;
        }
    }
    // Each module's four callbacks are distinct entries.
    EXPECT_NE(loaded[0][0], loaded[1][0]);
    EXPECT_NE(loaded[0][0], loaded[0][1]);
}

int g_InitCalls = 0;
ModuleManager* g_InitManager = nullptr;
// Init callbacks carry no user data, so the results go through globals.
void InitCallback(ModuleManager& manager)
{
    ++g_InitCalls;
    g_InitManager = &manager;
    // Module registrations are already in place when init callbacks run.
    EXPECT_EQ(16u, manager.GetInitializeCallbacks().GetNumRegistered());
}

int g_TableInitCalls = 0;
void TableInit(void*)
{
    ++g_TableInitCalls;
}

TEST_F(ModuleManagerTest, LoadRunsTableInitialisationsAndInitCallbacks)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // The earlier run has dealt with the entries already in the table, so TableInit is still
    // pending when Load starts and its count shows that Load ran it.
    RegisterRuntimeInitializeAndCleanup::Register(TableInit, nullptr, 0, nullptr);
    ModuleManager& manager = *ModuleManager::Get();
    // Must come before Load, which calls the init callbacks on its first run.
    manager.AddInitCallback(InitCallback);
    manager.Load();
    manager.Load();
    EXPECT_EQ(1, g_TableInitCalls);
    EXPECT_EQ(1, g_InitCalls);
    EXPECT_EQ(&manager, g_InitManager);
}

void Noop()
{
}

TEST_F(ModuleManagerTest, FullArrayLogsAndDropsTheRegistration)
{
    CallbackArray& array = ModuleManager::Get()->GetCleanupCallbacks();
    // The manager is new, so its array starts empty and takes exactly kMaxCallback entries;
    // filling it before the capture leaves only the refusal in the compared text.
    for (int i = 0; i < kMaxCallback; ++i)
        ASSERT_TRUE(array.Register(Noop));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(array.Register(Noop));
    EXPECT_EQ("Callback registration failed. Increase kMaxCallback.\n \n(Filename:  Line: 93)\n\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ((size_t)kMaxCallback, array.GetNumRegistered());
}

TEST(DynamicLibraryTable, NeverLoadsAnything)
{
    EXPECT_EQ(nullptr, LoadDynamicLibrary("libanything.so"));
    EXPECT_EQ(nullptr, GetLoadedLibrary("libanything.so"));
    EXPECT_EQ(nullptr, LoadAndLookupSymbol("libanything.so", "f"));
    UnloadDynamicLibrary("libanything.so");
    UnloadDynamicLibrary((void*)nullptr);

    // The null name ends the list of symbols, and with none to look up the call succeeds even
    // though no library loads.
    EXPECT_TRUE(LoadAndLookupSymbols("libanything.so", (const char*)nullptr));
    // Starts non-null so that the null afterwards shows the failed lookup cleared it.
    void (*function)() = Noop;
    EXPECT_FALSE(LoadAndLookupSymbols("libanything.so", "f", (void**)&function, (const char*)nullptr));
    EXPECT_EQ(nullptr, function);

    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, LookupSymbol(nullptr, "f"));
    // The path comes back unchanged, without an extension. Both calls log, and the text is
    // compared as a whole, so their order counts.
    EXPECT_EQ("lib/plugin", GetPathWithPlatformSpecificDllExtension("lib/plugin"));
    EXPECT_EQ("LoadAndLookupSymbol is not supported on this platform.\n\n \n(Filename:  Line: 217)\n\n"
              "Dynamic module loading not implemented\n \n(Filename:  Line: 41)\n\n",
              testing::internal::GetCapturedStdout());
}

} // namespace
