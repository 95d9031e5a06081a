// The table of the engine assembly's classes and methods that the engine calls at fixed places,
// filled from an engine assembly that has only what the engine requires.
#include <gtest/gtest.h>

#include <string>

#include "Mono/MonoTestRuntime.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Support/LogCapture.h"

namespace
{
// The runtime starts on the minimal engine's folder: a process of its own.
TEST(CoreScriptingClassesOwnProcess, OptionalEntriesMayBeMissingSilentlyAndAMissingRequiredMethodIsReportedOnce)
{
    const std::string managed = MonoTest::DataFolder() + "/MinimalEngine/Managed";
    MonoTest::RegisterScriptingClasses();
    LogCapture log;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(InitializeMonoFromMain({managed}, managed, 0, nullptr, false));
    MonoManager* manager = CreateMonoManager();
    manager->SetAssemblyNames({"OstraEngine.dll", ""});
    const int reload = manager->ReloadAssembly();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(MonoManager::kReloadOK, reload);

    const CoreScriptingClasses& table = GetCoreScriptingClasses();
    EXPECT_EQ(1u, log.Count("Unable to find method PostprocessStacktrace in [OstraEngine.dll]OstraEngine.StackTraceUtility"));
    EXPECT_EQ(0u, log.Count("Unable to find type [OstraEngine.dll]")) << "every required class is there";
    EXPECT_EQ(0u, log.Count("WWW"));
    EXPECT_EQ(0u, log.Count("Vector3"));
    EXPECT_EQ(1u, log.Count("Unable to find method ")) << "the one missing required method, nothing else";

    // Each required entry is found, in whatever namespace it lives; each optional one the minimal
    // assembly leaves out is null.
    std::string wrong;
#define OSTRA_CHECK_Type(field, klass) \
    if (table.field == nullptr) wrong += std::string(klass) + " missing\n";
#define OSTRA_CHECK_Method(field, klass) \
    if (table.field.IsNull() && &table.field != &table.postprocessStacktrace) wrong += std::string(klass) + " method missing\n";
#define OSTRA_CHECK_OptType(field, klass) \
    if ((table.field != nullptr) != (&table.field == &table.camera || &table.field == &table.display)) \
        wrong += std::string(klass) + " unexpected\n";
#define OSTRA_CHECK_OptMethod(field, klass) \
    if (!table.field.IsNull()) wrong += std::string(klass) + " optional method unexpected\n";
#define OSTRA_CHECK(kind, field, ns, klass, method) OSTRA_CHECK_##kind(field, klass)
    OSTRA_CORE_SCRIPTING_CLASSES(OSTRA_CHECK)
#undef OSTRA_CHECK
    EXPECT_EQ("", wrong);
    EXPECT_TRUE(table.postprocessStacktrace.IsNull());
    EXPECT_EQ(nullptr, table.www);
    EXPECT_EQ(std::string("GenericMixerPlayable"), mono_class_get_name(table.genericMixerPlayable));
    EXPECT_EQ(std::string("OstraEngine.SceneManagement"), mono_class_get_namespace(table.sceneManager));

    // The same record until the common classes are cleared; then a new one, without new errors
    // for the optional entries.
    EXPECT_EQ(&table, GetCoreScriptingClassesPtr());
    CommonScriptingClasses common;
    ClearCommonScriptingClasses(common);
    log.Messages().clear();
    CoreScriptingClasses* again = GetCoreScriptingClassesPtr();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1u, log.Count("Unable to find method ")) << "refilled from the same assembly";
    EXPECT_NE(nullptr, again->object);
}
} // namespace
