// The runtime's own threads keep working when a script's finalizer throws, collections started from
// native code go through the class library, and the engine assembly's wrapper classes are read by
// their first instance field, not by its name, at the offset the runtime gave it.
#include <gtest/gtest.h>

#include <string.h>

#include <chrono>
#include <string>
#include <thread>

#include "Mono/BindingTestSupport.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Support/LogCapture.h"

namespace
{
const char* const kNameSpace = "Game.RuntimeThreads";

void Make(const char* className, int count)
{
    ScriptingInvocation make(MonoTest::GameClass(kNameSpace, className), "Make");
    make.arguments.AddInt(count);
    make.Invoke();
}

int FinalizedCount()
{
    ScriptingInvocation count(MonoTest::GameClass(kNameSpace, "CountsWhenFinalized"), "Finalized");
    MonoObject* result = count.Invoke();
    return result != nullptr ? *(int*)mono_object_unbox(result) : -1;
}

TEST(ScriptFinalizers, AThrowingFinalizerLeavesLaterFinalizationRunning)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::SharedGameAssembly());
    Make("ThrowsWhenFinalized", 20);
    for (int i = 0; i < 5; ++i)
    {
        scripting_gc_collect(scripting_gc_maxgeneration());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    Make("CountsWhenFinalized", 200);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int finalized = 0;
    while ((finalized = FinalizedCount()) < 100 && std::chrono::steady_clock::now() < deadline)
    {
        scripting_gc_collect(scripting_gc_maxgeneration());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The collector is conservative: most, not necessarily all, of them are found unreachable.
    EXPECT_GE(finalized, 100) << "the finalizer thread stopped after the throwing finalizers";
}

TEST(WrapperFields, TheFirstInstanceFieldIsTakenWhateverItsNameAndAClassWithoutOneIsLoggedOnce)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::SharedGameAssembly());
    LogCapture log;
    const int header = 2 * (int)sizeof(void*);
    EXPECT_EQ(header, scripting_class_first_instance_field_offset(MonoTest::GameClass(kNameSpace, "FirstFieldLayout"),
                                                                  "an address"))
        << "the static field before it does not count";

    MonoClass* none = MonoTest::GameClass(kNameSpace, "NoInstanceField");
    ASSERT_NE(nullptr, none);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(-1, scripting_class_first_instance_field_offset(none, "an address"));
    EXPECT_EQ(1u, log.Count("The engine class Game.RuntimeThreads.NoInstanceField has no instance field for an address"));
    EXPECT_EQ(-1, scripting_class_first_instance_field_offset(nullptr, "an address"));
}

// A structure-owning wrapper whose class has a reference beside its address field (the runtime puts
// the reference first): the address is written and read at its own field, in a derived class too,
// and the reference beside it is left alone.
TEST(WrapperFields, AnAddressBesideAReferenceIsFoundAtItsOwnField)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::SharedGameAssembly());
    MonoClass* base = MonoTest::GameClass(kNameSpace, "AddressBesideReference");
    ASSERT_NE(nullptr, base);
    MonoClassField* address = mono_class_get_field_from_name(base, "m_Ptr");
    MonoClassField* other = mono_class_get_field_from_name(base, "m_Other");
    ASSERT_NE(nullptr, address);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(2 * sizeof(void*), (size_t)mono_field_get_offset(address)) << "the layout this guards against";
    for (const char* name : {"AddressBesideReference", "DerivedFromAddressBesideReference"})
    {
        MonoObject* wrapper = scripting_object_new(MonoTest::GameClass(kNameSpace, name));
        ASSERT_NE(nullptr, wrapper) << name;
        int structure = 0;
        ScriptingObjectWithIntPtrField<int>(wrapper).SetPtr(&structure);
        void* stored = nullptr;
        mono_field_get_value(wrapper, address, &stored);
        EXPECT_EQ(&structure, stored) << name;
        MonoObject* beside = nullptr;
        mono_field_get_value(wrapper, other, &beside);
        EXPECT_EQ(nullptr, beside) << name;
        EXPECT_EQ(&structure, ScriptingObjectWithIntPtrField<int>(wrapper).GetPtr()) << name;
        ScriptingObjectWithIntPtrField<int>(wrapper).SetPtr(nullptr);
        EXPECT_EQ(nullptr, Scripting::GetIntPtrFieldFromScriptingWrapper(wrapper)) << name;
    }
}

// An engine assembly whose Object keeps the native address in a field of another name, after a
// static one, and whose Coroutine has no field at all. The runtime starts on that assembly's folder:
// a process of its own.
TEST(WrapperFieldsOwnProcess, AnEngineAssemblyWithItsOwnFieldNamesStillCarriesTheNativeAddress)
{
    const std::string managed = MonoTest::DataFolder() + "/MinimalEngine/Managed";
    MonoTest::RegisterScriptingClasses();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(InitializeMonoFromMain({managed}, managed, 0, nullptr, false));
    MonoManager* manager = CreateMonoManager();
    manager->SetAssemblyNames({"OstraEngine.dll", ""});
    const int reload = manager->ReloadAssembly();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    LogCapture log;

    MonoObject* wrapper = scripting_object_new(GetCoreScriptingClasses().object);
    ASSERT_NE(nullptr, wrapper);
    int engineObject = 0;
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, &engineObject);
    void* stored = nullptr;
    memcpy(&stored, (char*)wrapper + 2 * sizeof(void*), sizeof(stored));
    EXPECT_EQ(&engineObject, stored) << "the address sits right after the object header";
    EXPECT_EQ(&engineObject, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));

    Coroutine* record = new Coroutine();
    EXPECT_EQ(nullptr, CoroutineToManaged(record)) << "no field to keep the record in";
    EXPECT_EQ(nullptr, CoroutineToManaged(record));
    EXPECT_EQ(0, record->m_IsReferencedByMono);
    delete record;
    EXPECT_EQ(1u, log.Count("The engine class OstraEngine.Coroutine has no instance field for the coroutine's address"));
    EXPECT_EQ(0u, log.Count("OstraEngine.Object has no instance field"));
}
} // namespace
