/*
 * Checks the layer through which engine code talks to the Mono runtime: raising exceptions,
 * converting strings, arrays and boxes, asking about classes, fields and methods, and binding
 * engine objects to managed wrappers. Most tests use one fixture, which shares the process's
 * single runtime start and registers native functions that game code calls back; control then runs
 * from the test through ScriptingInvocation into managed code and back into this file. Since the
 * runtime lives on from case to case, tests that replace the engine's class information or the
 * print function put them back. The plug-in test stands in a suite of its own because it must set
 * the library path before that start.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "Mono/MonoTestRuntime.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoExtensions.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Support/LogCapture.h"

namespace
{
// Raises the exception for the given kind from inside an engine call. Only kind 0 needs a break,
// because RaiseIfNull returns for a non-null argument; the other raise functions unwind to the
// calling script and never come back, so no case falls into the next.
void NativeRaise(int kind)
{
    switch (kind)
    {
        case 0: Scripting::RaiseIfNull(nullptr); break;
        case 1: Scripting::RaiseNullExceptionObject(nullptr);
        case 2: Scripting::RaiseArgumentException("bad %s %d", "value", 3);
        case 3: Scripting::RaiseOutOfRangeException("index %d", 12);
        case 4: Scripting::RaiseInvalidOperationException("not now");
        case 5: Scripting::RaiseMonoException("engine %s", "trouble");
        case 6: Scripting::RaiseManagedException("System", "FormatException", "format %c", 'x');
        case 7: Scripting::RaiseArgumentNullException("target");
        case 8: Scripting::RaiseSecurityException("denied");
        case 9: Scripting::RaiseArgumentException("%s", std::string(9000, 'm').c_str()); // cut, not overrun
        default: break;
    }
}

MonoString* NativeEcho(MonoString* text)
{
    // Wraps the managed string for native use. Its null check has to come before the conversion,
    // so that a null string gets a text of its own instead of an empty one.
    ICallString string(text);
    if (string.IsNull())
        return MonoStringNew("<null>");
    return MonoStringNew(string.AsUTF8() + "/" + std::to_string(string.Length()));
}

// Makes plain objects, as an engine call making wrappers, strings or arrays does, until the
// collector has run inside the call; answers the collections seen.
int NativeAllocateUntilCollected()
{
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), mono_get_object_class());
    // Generation 0 is the youngest one and is collected first, so its count is the first to move
    // when new objects fill the heap.
    const int before = mono_gc_collection_count(0);
    // The upper limit only ends the loop if no collection ever starts; the function then answers 0
    // and the test fails instead of hanging. None of the objects is kept, so memory use stays low.
    for (int i = 0; i < 100000000 && mono_gc_collection_count(0) == before; ++i)
        mono_object_new_specific(vtable);
    return mono_gc_collection_count(0) - before;
}

// Makes sure the runtime is up and the native functions are known before each test. The runtime
// and its classes are shared with the other cases, so nothing a test allocates or changes there
// goes away with the fixture.
class ScriptingAPITest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartWithGameAssemblyQuietly());
        // The name has the form Namespace.Class::Method and must match the managed declaration
        // exactly. It is registered before a test invokes a method that leads to it, since the
        // runtime looks the function up when the script calls it.
        scripting_add_internal_call("Game.Calls.NativeCalls::NativeRaise", (const void*)&NativeRaise);
        scripting_add_internal_call("Game.Calls.NativeCalls::NativeEcho", (const void*)&NativeEcho);
        scripting_add_internal_call("Game.Calls.NativeCalls::NativeAllocateUntilCollected",
                                    (const void*)&NativeAllocateUntilCollected);
        nativeCalls = MonoTest::GameClass("Game.Calls", "NativeCalls");
    }
    MonoClass* nativeCalls = nullptr;
};
} // namespace

namespace
{
TEST_F(ScriptingAPITest, RaisedExceptionsReachTheCallingScript)
{
    struct Case
    {
        int kind;
        const char* expected;
    };
    // The script method answers "type|message". Kinds 0 and 1 raise the same type but differ in
    // the message: the check for null gives the text (null), raising for a null object leaves the
    // message empty.
    const Case cases[] = {
        {0, "System.NullReferenceException|(null)"},
        {1, "System.NullReferenceException|"},
        {2, "System.ArgumentException|bad value 3"},
        {3, "System.IndexOutOfRangeException|index 12"},
        {4, "System.InvalidOperationException|not now"},
        {5, "OstraEngine.OstraException|engine trouble"},
        {6, "System.FormatException|format x"},
        {8, "System.Security.SecurityException|denied"},
    };
    for (const Case& c : cases)
    {
        ScriptingInvocation raised(nativeCalls, "Raised");
        raised.arguments.AddInt(c.kind);
        EXPECT_EQ(c.expected, MonoStringToCpp((MonoString*)raised.Invoke())) << c.kind;
    }
    // Kind 7 is checked by parts, because the class library adds words of its own around the
    // parameter name in this exception's message.
    ScriptingInvocation argumentNull(nativeCalls, "Raised");
    argumentNull.arguments.AddInt(7);
    const std::string text = MonoStringToCpp((MonoString*)argumentNull.Invoke());
    EXPECT_EQ(0u, text.find("System.ArgumentNullException|")) << text;
    EXPECT_NE(std::string::npos, text.find("target")) << text;

    ScriptingInvocation longMessage(nativeCalls, "Raised");
    longMessage.arguments.AddInt(9);
    const std::string cut = MonoStringToCpp((MonoString*)longMessage.Invoke());
    // 9000 characters were given and 5119 arrive behind the type name, so the message is cut
    // without damage to what surrounds it.
    EXPECT_EQ(std::string("System.ArgumentException|").size() + 5119, cut.size());
}

// An engine call runs as managed code does: a collection that one of its allocations starts
// stops the world and returns (in the runtime's "blocking" state it would abort the process).
TEST_F(ScriptingAPITest, ACollectionStartedInsideAnEngineCallReturnsToTheScript)
{
    ScriptingInvocation allocate(nativeCalls, "AllocateInsideAnEngineCall");
    MonoObject* collections = allocate.Invoke();
    ASSERT_NE(nullptr, collections);
    // The result is a boxed int, so it has to be unboxed to the address of its value first. More
    // than one collection may be counted, hence "at least".
    EXPECT_GE(*(int*)mono_object_unbox(collections), 1);
}

// A raised exception unwinds the engine call it came from; the thread must be left as managed
// code runs, or the next collection, which stops the world, aborts the process.
TEST_F(ScriptingAPITest, CollectionsAfterRaisedExceptionsGoOn)
{
    // round % 2 switches between kinds 0 and 1, so both ways of raising a null reference take
    // turns, four times each.
    for (int round = 0; round < 8; ++round)
    {
        ScriptingInvocation raised(nativeCalls, "Raised");
        raised.arguments.AddInt(round % 2);
        // A position of 0 means that the text starts with the type name; the message behind it
        // differs between the two kinds and is not compared.
        EXPECT_EQ(0u, MonoStringToCpp((MonoString*)raised.Invoke()).find("System.NullReferenceException|")) << round;
        // A full collection directly after an exception that the script caught. The one at the end
        // of the round follows an exception that left managed code, so both ways out of an engine
        // call are covered.
        mono_gc_collect(mono_gc_max_generation());
        ScriptingInvocation uncaught(nativeCalls, "RaisedUncaught");
        uncaught.arguments.AddInt(round % 2);
        // Handing in this pointer makes Invoke report the exception to the caller; it starts as
        // null, so a value afterwards can only come from this call.
        MonoException* exception = nullptr;
        uncaught.Invoke(&exception);
        EXPECT_NE(nullptr, exception) << round;
        mono_gc_collect(mono_gc_max_generation());
    }
}

TEST_F(ScriptingAPITest, StringsConvertBothWaysOnTheFastAndTheSlowPath)
{
    struct Case
    {
        std::string text;
    };
    // The ASCII texts are long enough to tell a fixed buffer from an allocated one. The one with
    // the accent has a two-byte character, and the last is 300 ASCII letters with a three-byte
    // sign at the end, so a conversion that starts out on plain ASCII finds out only at the very
    // last character.
    const Case cases[] = {
        {""}, {std::string(256, 'a')}, {std::string(257, 'b')}, {"caf\xc3\xa9"}, {std::string(300, 'z') + "\xe2\x82\xac"},
    };
    for (const Case& c : cases)
    {
        MonoString* managed = MonoStringNew(c.text);
        EXPECT_EQ(c.text, MonoStringToCpp(managed)) << c.text.size();
        EXPECT_EQ(c.text, MonoStringToCppChecked((MonoObject*)managed));
    }
    EXPECT_EQ("", MonoStringToCpp(nullptr));
    // The checked conversion looks at the object's class: a boxed int is no string, so it gives an
    // empty text instead of reading the box as one.
    EXPECT_EQ("", MonoStringToCppChecked(scripting_value_box(mono_get_int32_class(), (void*)"\1\0\0\0")));
    EXPECT_EQ("x=4", MonoStringToCpp(MonoStringFormat("x=%d", 4)));
    // The length limits how much is taken, so the "c" is left out and the source does not need to
    // end there.
    EXPECT_EQ("ab", MonoStringToCpp(MonoStringNewLength("abc", 2)));

    // Internal calls receive strings as ICallString.
    ScriptingInvocation echo(nativeCalls, "NativeEcho");
    echo.arguments.AddString("h\xc3\xa9llo");
    // The text takes 6 bytes in UTF-8, but the length is 5: it counts the characters of the
    // managed string, not the bytes of the converted one.
    EXPECT_EQ("h\xc3\xa9llo/5", MonoStringToCpp((MonoString*)echo.Invoke()));
    ScriptingInvocation echoNull(nativeCalls, "NativeEcho");
    // The cast picks the overload for a managed string; a bare nullptr could also mean a C string.
    echoNull.arguments.AddString((MonoString*)nullptr);
    EXPECT_EQ("<null>", MonoStringToCpp((MonoString*)echoNull.Invoke()));

    const mono_unichar2 units[] = {'a', 200, 'b'};
    char out[3] = {};
    // 200 lies outside the 7-bit range, so the conversion fails in the middle. It has already
    // written the first character by then: after false, the output holds a partial text and must
    // not be used.
    EXPECT_FALSE(FastTestAndConvertUtf16ToAscii(out, units, 3));
    EXPECT_EQ('a', out[0]);
    EXPECT_FALSE(IsUtf16InAsciiRange(units, 3));
    // With a length of 1 only the "a" is looked at, so the later unit does not count.
    EXPECT_TRUE(IsUtf16InAsciiRange(units, 1));
}

TEST_F(ScriptingAPITest, ArraysObjectsAndBoxes)
{
    // The element size is handed over next to the class and has to agree with it, here 4 bytes for
    // an int. The same size is then used to find each element's address.
    MonoArray* array = scripting_array_new(mono_get_int32_class(), sizeof(int32_t), 4);
    ASSERT_EQ(4u, scripting_array_length_safe(array));
    EXPECT_EQ(0u, scripting_array_length_safe(nullptr));
    for (int i = 0; i < 4; ++i)
        *(int32_t*)scripting_array_element_ptr(array, (size_t)i, sizeof(int32_t)) = i * 10;
    // Read back through Mono's own access macro, so the engine's address arithmetic is checked
    // against the runtime's: element 3 holds 3 * 10.
    EXPECT_EQ(30, mono_array_get(array, int32_t, 3));

    MonoArray* objects = scripting_array_new(mono_get_object_class(), sizeof(void*), 3);
    MonoObject* s = (MonoObject*)MonoStringNew("kept");
    // The same slot is read back as a single element and then through the start of the array,
    // where the references lie one after another like a plain C array.
    Scripting::SetScriptingArrayObjectElementImpl(objects, 2, s);
    EXPECT_EQ(s, Scripting::GetScriptingArrayObjectElementNoRefImpl(objects, 2));
    EXPECT_EQ(s, Scripting::GetScriptingArrayObjectStartImpl(objects)[2]);
    MonoArray* grid = scripting_array_new_2d(mono_get_int32_class(), 4, 2, 3);
    // The length of an array with several dimensions is the total number of elements, 2 * 3 = 6.
    // The 4 in front of the dimensions is the element size.
    EXPECT_EQ(6u, mono_array_length(grid));

    // The parameterless constructor runs when the class declares one; otherwise fields stay zero.
    MonoClass* counted = MonoTest::GameClass("", "Counted");
    MonoException* exception = nullptr;
    MonoObject* made = scripting_object_new_and_invoke_default_constructor(counted, &exception);
    EXPECT_EQ(nullptr, exception);
    int32_t value = 0;
    mono_field_get_value(made, mono_class_get_field_from_name(counted, "value"), &value);
    // 5 is what the constructor of the game class leaves in the field, so it shows that the
    // constructor ran.
    EXPECT_EQ(5, value);
    MonoClass* noDefault = MonoTest::GameClass("", "NoDefaultConstructor");
    // The missing constructor is no error: the object is made all the same and no exception is
    // reported.
    MonoObject* bare = scripting_object_new_and_invoke_default_constructor(noDefault, &exception);
    EXPECT_EQ(nullptr, exception);
    mono_field_get_value(bare, mono_class_get_field_from_name(noDefault, "value"), &value);
    EXPECT_EQ(0, value);
    int32_t seven = 7;
    // For a number the setter takes the address of the value, and the caller's variable is copied
    // into the object.
    EXPECT_TRUE(MonoSetObjectField(bare, "value", &seven));
    mono_field_get_value(bare, mono_class_get_field_from_name(noDefault, "value"), &value);
    EXPECT_EQ(7, value);
    // An unknown field name answers false and leaves the object alone, so callers can try a name
    // without looking it up first.
    EXPECT_FALSE(MonoSetObjectField(bare, "absent", &seven));
    // A reference field takes the reference itself.
    MonoObject* fields = scripting_object_new(MonoTest::GameClass("", "Fields"));
    MonoString* kept = MonoStringNew("kept text");
    EXPECT_TRUE(MonoSetObjectField(fields, "kept", kept));
    MonoString* read = nullptr;
    mono_field_get_value(fields, mono_class_get_field_from_name(MonoTest::GameClass("", "Fields"), "kept"), &read);
    EXPECT_EQ("kept text", MonoStringToCpp(read));

    MonoBoolean yes = 1;
    int32_t number = 77;
    EXPECT_TRUE(MonoObjectToBool(scripting_value_box(mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(MonoObjectToBool(nullptr));
    EXPECT_EQ(77, MonoObjectToInt(scripting_value_box(mono_get_int32_class(), &number)));
    // A boxed bool is not an int, and the conversion does not widen it. The answer is -1, which a
    // caller cannot tell from a boxed -1.
    EXPECT_EQ(-1, MonoObjectToInt(scripting_value_box(mono_get_boolean_class(), &yes)));

    // The System.Type object leads back to its class.
    EXPECT_EQ(counted, scripting_class_from_systemtypeinstance(mono_class_get_object(counted)));
    // A handle keeps the object reachable for the collector until it is freed, so each new needs
    // its free.
    uint32_t handle = scripting_gchandle_new(made);
    EXPECT_EQ(made, scripting_gchandle_get_target(handle));
    scripting_gchandle_free(handle);
}

TEST_F(ScriptingAPITest, EngineClassInformationAndClassQueries)
{
    MonoClass* boss = MonoTest::GameClass("Game.Enemies", "Boss");
    int id = -1;
    bool isSealed = true;
    // Without stored information the call answers false. id and isSealed then say nothing, which
    // is why the return value is asserted before they are looked at further down.
    EXPECT_FALSE(scripting_get_ostraclassinformation_from_systemtypeinstance(mono_class_get_object(boss), &id, &isSealed));
    scripting_class_set_ostraclassinformation(boss, 114, false);
    ASSERT_TRUE(scripting_get_ostraclassinformation_from_systemtypeinstance(mono_class_get_object(boss), &id, &isSealed));
    EXPECT_EQ(114, id);
    EXPECT_FALSE(isSealed);
    // The class ID is kept above two low bits: 114 * 4 = 456, plus 1. The low 1 is there although
    // the class is not sealed, so even class ID 0 is stored as something other than 0, the value
    // of a class without information.
    EXPECT_EQ(114u * 4 + 1, mono_class_get_userdata(boss));
    // Clears the information of every class in the runtime, the engine's own included, not just
    // what this test has set.
    mono_class_clear_all_userdata();
    EXPECT_EQ(0u, mono_class_get_userdata(boss));
    // The engine classes' information back, as the last reload left it, for the later cases.
    GetMonoManager().RebuildClassIDToScriptingClass();
    // The rebuild covers the engine's classes only, so the game class stays without information
    // and the value set above does not leak into later cases.
    EXPECT_EQ(0u, mono_class_get_userdata(boss));

    EXPECT_TRUE(scripting_class_is_abstract(MonoTest::GameClass("", "AbstractScript")));
    EXPECT_FALSE(scripting_class_is_abstract(boss));
    EXPECT_TRUE(scripting_class_is_interface(
        GetMonoManager().GetBuiltinMonoClass("ISerializationCallbackReceiver", false)));
    // Mono names a generic class with its number of type parameters after a backquote, so the bare
    // name would not be found.
    EXPECT_TRUE(scripting_class_is_generic(MonoTest::GameClass("", "GenericScript`1")));
    EXPECT_FALSE(scripting_class_is_generic(boss));

    MonoImage* image = GetMonoManager().GetImage(3);
    MonoClass* found[4] = {};
    // Goes in as the room in found and comes out as the number of classes found. It has to be set
    // again before each call.
    int capacity = 4;
    // The name is compared without regard to case: "BOSS" finds the class Boss.
    EXPECT_EQ(1, mono_ostra_get_all_classes_with_name_case(image, "BOSS", found, &capacity));
    EXPECT_EQ(1, capacity);
    EXPECT_EQ(boss, found[0]);
    EXPECT_STREQ("Ostra", mono_ostra_get_embeddinghostname_utf8());
}

TEST_F(ScriptingAPITest, FileAndLineComeFromTheFirstFrameOutsideTheRuntime)
{
    FileSystem::Start();
    struct Case
    {
        const char* trace;
        int line;
        const char* path;
    };
    // The second trace has an absolute path in its first frame, so the next frame with a project
    // path is taken. When an absolute path is all there is, as in the third, it is used after all;
    // a trace without any position gives line -1 and an empty path.
    const Case cases[] = {
        {"A:B () (at Assets/Game.cs:12)\n", 12, "Assets/Game.cs"},
        {"A:B () (at C:\\Build\\Lib.cs:5)\nA:C () (at Assets/Player.cs:40)\n", 40, "Assets/Player.cs"},
        {"A:B () (at C:/only/absolute.cs:3)\n", 3, "C:/only/absolute.cs"},
        {"A:B ()\n", -1, ""},
    };
    for (const Case& c : cases)
    {
        int line = -1;
        std::string path;
        ExceptionToLineAndPath(c.trace, line, path);
        EXPECT_EQ(c.line, line) << c.trace;
        EXPECT_EQ(c.path, path) << c.trace;
    }
    EXPECT_TRUE(IsAbsoluteFilePathSafe("C:/x"));
    EXPECT_FALSE(IsAbsoluteFilePathSafe(""));
}
} // namespace

namespace
{
TEST_F(ScriptingAPITest, StartUpInstallsTheRuntimeServicesOfTheLowerLayers)
{
    IUtilityScriptingServices& services = GetUtilityScriptingServices();
    // Ends in 0 because the service is given no length and has to find the end of the text itself.
    // The length reported below, 2, leaves that 0 out.
    const uint16_t units[] = {'o', 'k', 0};
    UtilScriptingObjectPtr string = services.NewStringUTF16(units);
    ASSERT_NE(nullptr, string);
    EXPECT_EQ("ok", MonoStringToCpp((MonoString*)string));
    int length = -1;
    const uint16_t* chars = services.GetStringChars(string, &length);
    EXPECT_EQ(2, length);
    EXPECT_EQ('k', chars[1]);
    const uint32_t handle = services.GCHandleNew(string);
    EXPECT_EQ(string, services.GCHandleGetTarget(handle));
    services.GCHandleFree(handle);

    // A wrapper's engine pointer sits where the runtime lays out its first field.
    MonoObject* wrapper = scripting_object_new(GetMonoManager().GetBuiltinMonoClass("Object", false));
    // Only its address is used, as a pointer that no other object has; nothing reads an engine
    // object through it.
    int dummy = 0;
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, &dummy);
    EXPECT_EQ(&dummy, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    // Looks the field up by name through the runtime, a way independent of the quick accessors. If
    // the runtime placed the field elsewhere, both accessors would still agree with each other,
    // but not with this read.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(wrapper), "m_CachedPtr");
    void* read = nullptr;
    mono_field_get_value(wrapper, field, &read);
    EXPECT_EQ(&dummy, read);
}
} // namespace

namespace
{
// The file of the C library this process runs on, as the machine names it (under an emulator with a
// library root of its own, the file in that root): a link to it is a plug-in of the process's own
// architecture.
std::string RunningCLibraryFile()
{
    // The C library is found through one of its functions: the address of abs lies within one of
    // the mappings the kernel lists for this process.
    const uintptr_t address = (uintptr_t)dlsym(RTLD_DEFAULT, "abs");
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        unsigned long long begin = 0, end = 0;
        // The end of a mapping is the first address after it, so it is excluded. The file name
        // starts at the first slash of the line; a mapping without a file has none and gives an
        // empty string.
        if (sscanf(line.c_str(), "%llx-%llx", &begin, &end) == 2 && address >= begin && address < end)
            return line.find('/') == std::string::npos ? std::string() : line.substr(line.find('/'));
    }
    return std::string();
}

// A game calls into a native plug-in by its bare name; the engine finds "lib<name>.so" on the
// library path and the runtime loads that file. The names are mapped while the assemblies load, so
// the path is set before the process's one start of the runtime: a process of its own.
TEST(MonoPluginsOwnProcess, NativeLibrariesOfGameCodeResolveToTheEnginesPluginFiles)
{
    const std::string folder = GetUniqueTempPath("/tmp/ostra-mono-plugins-");
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    const std::string cLibrary = RunningCLibraryFile();
    ASSERT_FALSE(cLibrary.empty());
    // The link carries the name the engine builds from "ostratestplugin", with lib in front and
    // .so behind, so a library that already exists can stand in as the plug-in.
    ASSERT_EQ(0, symlink(cLibrary.c_str(), (folder + "/libostratestplugin.so").c_str()));
    // The missing folder in front shows that the search goes on to the next entry. This has to
    // happen before the runtime starts below.
    setenv("LD_LIBRARY_PATH", ("/nonexistent:" + folder).c_str(), 1);
    EXPECT_EQ(folder + "/libostratestplugin.so", std::string(FindOstraPluginPath("ostratestplugin")));
    EXPECT_EQ(nullptr, FindOstraPluginPath("ostramissingplugin"));
    // The same answer as for an unknown plug-in: a name with a path in it does not lead out of the
    // library folders.
    EXPECT_EQ(nullptr, FindOstraPluginPath("../escape"));

    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartWithGameAssemblyQuietly());
    MonoClass* calls = MonoTest::GameClass("", "PluginCalls");
    ScriptingInvocation abs(calls, "Abs");
    // The managed declaration leads to the C library's abs through the link, so 42 comes back only
    // if the linked file was loaded and the call reached it.
    abs.arguments.AddInt(-42);
    EXPECT_EQ(42, abs.Invoke<int>());
    ScriptingInvocation missing(calls, "CallMissing");
    // A plug-in that cannot be found surfaces in game code as an exception the script can catch;
    // the method returns that exception's type name.
    EXPECT_EQ("DllNotFoundException", MonoStringToCpp((MonoString*)missing.Invoke()));
    DeleteFileOrDirectoryIfExists(folder, true);
}
} // namespace

namespace
{
TEST_F(ScriptingAPITest, ACodeAddressLeadsBackToItsManagedMethod)
{
    MonoMethod* method = mono_class_get_method_from_name(MonoTest::GameClass("Game.Calls", "Calculator"), "Add", 2);
    // A method has no machine code until it is compiled, so this forces it and gives the address
    // where the code starts.
    char* code = (char*)mono_compile_method(method);
    ASSERT_NE(nullptr, code);
    ManagedStackFrame frame;
    // One byte past the start, as a stack frame also points into a method and not at its first
    // byte. The cast to char* makes the + 1 mean one byte.
    ASSERT_TRUE(TryGetManagedStackFrameDetails(code + 1, frame));
    EXPECT_EQ("Add", frame.methodName);
    EXPECT_NE(std::string::npos, frame.fullMethodName.find("Game.Calls.Calculator:Add (int,int)")) << frame.fullMethodName;
    EXPECT_EQ("Assembly-CSharp", frame.assemblyName);
    int local = 0;
    // An address on the native stack belongs to no managed method and must be refused rather than
    // resolved to the nearest one.
    EXPECT_FALSE(TryGetManagedStackFrameDetails(&local, frame)) << "not managed code";
}
} // namespace

namespace
{
TEST_F(ScriptingAPITest, AddingAComponentByTypeRefusesWhatIsNoComponentType)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, gameObject);
    struct Case
    {
        MonoObject* type;
        const char* message;
    };
    // The three refusals: no type at all, the script base class itself, and a class that has
    // nothing to do with the engine. Each has its own message, so the log shows which check
    // stopped the call.
    const Case cases[] = {
        {nullptr, "AddComponent asking for invalid type"},
        {mono_class_get_object(GetCoreScriptingClasses().davaVurudirov),
         "AddComponent with DavaVurudirov is not allowed. Create a class that derives from DavaVurudirov and add it "
         "instead."},
        {mono_class_get_object(mono_get_string_class()),
         "AddComponent asking for \"String\" which is not a Ostra engine type."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the count of 1 belongs to this call alone.
        LogCapture log;
        EXPECT_EQ(nullptr, MonoAddComponentWithType(*gameObject, c.type));
        EXPECT_EQ(1u, log.Count(c.message)) << c.message;
    }
    DestroySingleObject(gameObject);
}
} // namespace

namespace
{
TEST_F(ScriptingAPITest, FieldsTheirAccessAttributesAndListBackingArrays)
{
    MonoClass* klass = MonoTest::GameClass("", "Fields");
    std::vector<MonoClassField*> fields;
    scripting_class_get_fields(klass, fields);
    // Asserted, since a wrong number here means that fields of a base class were mixed in.
    ASSERT_EQ(5u, fields.size()) << "own fields only";
    struct Case
    {
        const char* name;
        bool isPublic, isPrivate, isProtected, serializeField;
    };
    // The three access levels exclude each other, so each row has exactly one of them set. The
    // attribute goes with the private field only, which shows that it is found by looking at the
    // field and not derived from the access.
    const Case cases[] = {
        {"visible", true, false, false, false},
        {"hidden", false, true, false, true},
        {"kept", false, false, true, false},
    };
    MonoClass* serializeField = GetCoreScriptingClasses().serializeField;
    for (const Case& c : cases)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, c.name);
        ASSERT_NE(nullptr, field) << c.name;
        const int flags = (int)mono_field_get_flags(field);
        EXPECT_EQ(c.isPublic, IsMonoFieldPublic(flags)) << c.name;
        EXPECT_EQ(c.isPrivate, IsMonoFieldPrivate(flags)) << c.name;
        EXPECT_EQ(c.isProtected, IsMonoFieldProtected(flags)) << c.name;
        EXPECT_EQ(c.serializeField, scripting_field_has_attribute(klass, field, serializeField)) << c.name;
    }
    MonoClass* list = FieldTypeOf(mono_class_get_field_from_name(klass, "numbers"));
    EXPECT_TRUE(Scripting::IsSystemCollectionsGenericList(list));
    // A generic list keeps its elements in an array field of its own class. The check below on the
    // field's type makes sure it is that array and not, say, the list's size.
    MonoClassField* items = Scripting::BackingArrayFieldForListOfT(list);
    ASSERT_NE(nullptr, items);
    EXPECT_EQ(MONO_TYPE_SZARRAY, mono_type_get_type(mono_field_get_type(items)));
    EXPECT_EQ(nullptr, Scripting::BackingArrayFieldForListOfT(klass));
    // The enum's values are 64 bits wide. The message names the enum, the field and the class, so
    // a script author can find the place.
    EXPECT_EQ("Unsupported enum type 'WideEnum' used for field 'wide' in class 'Fields'",
              Scripting::ErrorMessageForUnsupportedEnumField(mono_class_get_field_from_name(klass, "wide")));
}
} // namespace

namespace
{
// Engine code hands the layer whatever a lookup gave it, null included: every forwarder answers
// null, 0 or false instead of reaching the runtime with it.
TEST_F(ScriptingAPITest, ForwardersAnswerNullInputWithoutReachingTheRuntime)
{
    EXPECT_EQ(nullptr, scripting_class_from_name(nullptr, "", "Counted"));
    // A null name is as harmless as a null image: here the image is a loaded one and only the name
    // is missing.
    EXPECT_EQ(nullptr, scripting_class_from_name(GetMonoManager().GetImage(3), "", nullptr));
    EXPECT_FALSE(scripting_class_is_valuetype(nullptr));
    EXPECT_EQ(0, scripting_class_instance_size(nullptr));
    EXPECT_FALSE(scripting_class_is_enum(nullptr));
    EXPECT_EQ(0u, scripting_class_get_flags(nullptr));
    EXPECT_EQ(nullptr, scripting_class_get_image(nullptr));
    EXPECT_EQ(nullptr, scripting_class_get_type(nullptr));
    EXPECT_EQ(nullptr, scripting_class_enum_basetype(nullptr));
    EXPECT_EQ(nullptr, scripting_class_get_name(nullptr));
    EXPECT_EQ(nullptr, scripting_class_get_namespace(nullptr));
    EXPECT_EQ(nullptr, scripting_class_get_parent(nullptr));
    EXPECT_EQ(nullptr, scripting_class_get_field_from_name(nullptr, "value"));
    EXPECT_EQ(nullptr, scripting_class_get_declaring_type(nullptr));
    EXPECT_EQ(nullptr, scripting_class_get_assemblyname(nullptr));
    EXPECT_FALSE(scripting_class_is_abstract(nullptr));
    EXPECT_FALSE(scripting_class_is_interface(nullptr));
    EXPECT_FALSE(scripting_class_is_generic(nullptr));
    EXPECT_FALSE(scripting_class_is_inflated(nullptr));
    EXPECT_FALSE(scripting_class_is_subclass_of(nullptr, mono_get_object_class()));
    EXPECT_FALSE(scripting_class_has_parent(mono_get_object_class(), nullptr));
    EXPECT_FALSE(scripting_class_has_attribute(nullptr, GetCoreScriptingClasses().serializeField));
    // A default-made ScriptingMethodMono stands for no method, the counterpart of a null class or
    // field pointer in the other checks.
    EXPECT_FALSE(scripting_method_has_attribute(ScriptingMethodMono(), GetCoreScriptingClasses().serializeField));
    EXPECT_FALSE(scripting_field_has_attribute(nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, scripting_class_from_type(nullptr));
    EXPECT_EQ(0, scripting_type_get_type(nullptr));
    EXPECT_EQ("", scripting_type_get_name(nullptr));
    EXPECT_EQ(nullptr, scripting_type_get_class_or_element_class(nullptr));
    EXPECT_EQ(0, scripting_field_get_offset(nullptr));
    EXPECT_EQ(nullptr, scripting_field_get_name(nullptr));
    EXPECT_EQ(nullptr, scripting_field_get_type(nullptr));
    EXPECT_EQ(0u, scripting_field_get_flags(nullptr));
    EXPECT_EQ(nullptr, scripting_field_get_parent(nullptr));
    EXPECT_FALSE(IsMonoFieldPublic((MonoClassField*)nullptr));
    EXPECT_EQ(nullptr, FieldTypeOf(nullptr));
    EXPECT_EQ(nullptr, scripting_method_get_name(ScriptingMethodMono()));
    EXPECT_EQ(nullptr, scripting_method_get_class(ScriptingMethodMono()));
    EXPECT_EQ(0, scripting_method_get_argument_count(ScriptingMethodMono()));
    EXPECT_EQ(nullptr, scripting_method_get_returntype(ScriptingMethodMono()));
    EXPECT_EQ(nullptr, scripting_method_get_nth_argumenttype(ScriptingMethodMono(), 0));
    EXPECT_TRUE(scripting_produce_method_from_backend(nullptr).IsNull());
    EXPECT_TRUE(scripting_class_get_method_from_name(nullptr, "Find", -1).IsNull());
    // The class exists here and only the name is null, so each of the two arguments is checked by
    // itself.
    EXPECT_TRUE(scripting_class_get_method_from_name(MonoTest::GameClass("", "Searchable"), nullptr, -1).IsNull());
    std::vector<ScriptingMethodMono> methods;
    std::vector<MonoClassField*> fields;
    std::vector<MonoClass*> nested;
    // These three hand their results back in a vector. Null input leaves it empty, so a loop over
    // the result needs no check.
    scripting_class_get_methods(nullptr, methods);
    scripting_class_get_fields(nullptr, fields);
    scripting_class_get_nested_types(nullptr, nested);
    EXPECT_TRUE(methods.empty() && fields.empty() && nested.empty());
    EXPECT_EQ(nullptr, scripting_object_new(nullptr));
    EXPECT_EQ(0u, scripting_object_get_size(nullptr));
    EXPECT_EQ(nullptr, mono_class_get_object(nullptr));
    EXPECT_EQ(nullptr, scripting_class_from_systemtypeinstance(nullptr));
    EXPECT_EQ(nullptr, mono_reflection_method_get_method(nullptr));
    EXPECT_EQ(nullptr, scripting_thread_attach(nullptr));
    EXPECT_EQ(nullptr, GetBuiltinScriptingClass(nullptr, true));
    EXPECT_EQ(0u, mono_class_get_userdata(nullptr));
    // A setter has nothing to answer; this shows that the call is dropped, and the read after it
    // still gives 0.
    mono_class_set_userdata(nullptr, 5);
    EXPECT_EQ(0u, mono_class_get_userdata(nullptr));
    // The capacity is set to 0 even though no image was searched. A caller that took the old 3 as
    // the number of classes found would read entries that were never filled.
    int capacity = 3;
    EXPECT_EQ(0, mono_ostra_get_all_classes_with_name_case(nullptr, "Boss", nullptr, &capacity));
    EXPECT_EQ(0, capacity);
    mono_runtime_object_init_log_exception(nullptr);
    // The string only serves as a value that is not null; nothing uses it as an exception. It must
    // be gone after the call, or a caller would take an old exception for a failure of this one.
    MonoException* exception = (MonoException*)MonoStringNew("stale");
    mono_runtime_object_init_exception(nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(nullptr, scripting_method_invoke_no_args(ScriptingMethodMono(), nullptr, &exception));
}

TEST_F(ScriptingAPITest, ForwardersReportWhatTheRuntimeKnows)
{
    // Slashes lead from the outer class to the nested one. The declaring type checked below is the
    // class directly around Leaf, which is Inner and not Outer.
    MonoClass* leaf = MonoTest::GameClass("Game.Calls", "Outer/Inner/Leaf");
    MonoClass* inner = MonoTest::GameClass("Game.Calls", "Outer/Inner");
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(inner, scripting_class_get_declaring_type(leaf));
    EXPECT_STREQ("Leaf", scripting_class_get_name(leaf));
    EXPECT_STREQ("Assembly-CSharp", scripting_class_get_assemblyname(leaf));
    EXPECT_EQ(mono_get_object_class(), scripting_class_get_parent(leaf));
    EXPECT_EQ(mono_get_corlib(), scripting_get_corlib());

    MonoClass* wide = MonoTest::GameClass("", "WideEnum");
    EXPECT_TRUE(scripting_class_is_enum(wide));
    EXPECT_TRUE(scripting_class_is_valuetype(wide));
    // The base type of an enum is the integer type that holds its values. A class that is no enum
    // has none and gives null, not its parent class.
    EXPECT_EQ(mono_get_int64_class(), scripting_class_enum_basetype(wide));
    EXPECT_EQ(nullptr, scripting_class_enum_basetype(leaf)) << "no enum";

    MonoClass* counted = MonoTest::GameClass("", "Counted");
    MonoClassField* value = scripting_class_get_field_from_name(counted, "value");
    ASSERT_NE(nullptr, value);
    EXPECT_STREQ("value", scripting_field_get_name(value));
    EXPECT_EQ(counted, scripting_field_get_parent(value));
    EXPECT_EQ(MONO_TYPE_I4, scripting_type_get_type(scripting_field_get_type(value)));
    EXPECT_EQ("System.Int32", scripting_type_get_name(scripting_field_get_type(value)));
    // The expected value comes from the runtime, since the position of a field depends on the
    // platform's object header.
    EXPECT_EQ((int)mono_field_get_offset(value), scripting_field_get_offset(value));
    EXPECT_TRUE(IsMonoFieldPublic(value));
    EXPECT_EQ(mono_get_int32_class(), FieldTypeOf(value));

    // The n-th argument type, and nothing past the last argument.
    ScriptingMethodMono greet =
        scripting_class_get_method_from_name(MonoTest::GameClass("Game.Calls", "Calculator"), "Greet", 2);
    ASSERT_FALSE(greet.IsNull());
    EXPECT_FALSE(scripting_method_is_instance(greet));
    EXPECT_STREQ("Greet", scripting_method_get_name(greet));
    EXPECT_EQ(MONO_TYPE_STRING, scripting_type_get_type(scripting_method_get_nth_argumenttype(greet, 0)));
    EXPECT_EQ(MONO_TYPE_I4, scripting_type_get_type(scripting_method_get_nth_argumenttype(greet, 1)));
    // Greet has two arguments, so the valid indexes are 0 and 1. Both the index just past the end
    // and a negative one give null instead of reading beyond the signature.
    EXPECT_EQ(nullptr, scripting_method_get_nth_argumenttype(greet, 2));
    EXPECT_EQ(nullptr, scripting_method_get_nth_argumenttype(greet, -1));
    EXPECT_EQ(MONO_TYPE_STRING, scripting_type_get_type(scripting_method_get_returntype(greet)));

    // A reflection method object leads back to its method.
    MonoReflectionMethod* reflected = mono_method_get_object(mono_domain_get(), greet.method, nullptr);
    // The wrapper made by the runtime is a managed object; the lookup must give back the very
    // pointer it was made from.
    EXPECT_EQ(greet.method, mono_reflection_method_get_method((MonoObject*)reflected));

    // Invoking without arguments returns the method's result and reports no exception.
    MonoException* exception = nullptr;
    // The method is static, so null is passed in place of the object. The number it returns comes
    // back in a box.
    MonoObject* seven = scripting_method_invoke_no_args(
        scripting_class_get_method_from_name(MonoTest::GameClass("Game.Calls", "Calculator"), "Empty", 0), nullptr,
        &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(7, MonoObjectToInt(seven));
    // The arguments are passed in the order they were added, here 3 and 4 for Add, which gives 7.
    ScriptingArguments arguments;
    arguments.AddInt(3);
    arguments.AddInt(4);
    MonoObject* sum = scripting_method_invoke(
        scripting_class_get_method_from_name(MonoTest::GameClass("Game.Calls", "Calculator"), "Add", 2), nullptr,
        arguments, &exception);
    EXPECT_EQ(7, MonoObjectToInt(sum));
    ScriptingArguments why;
    why.AddString("bad");
    // When the method throws, the result is null and the exception is reported through the last
    // argument. A null result alone would not do, as a method may also return null.
    EXPECT_EQ(nullptr, scripting_method_invoke(scripting_class_get_method_from_name(
                                                   MonoTest::GameClass("Game.Calls", "Calculator"), "Fail", 1),
                                               nullptr, why, &exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("InvalidOperationException", mono_class_get_name(mono_object_get_class((MonoObject*)exception)));

    EXPECT_EQ(GetMonoManager().GetBuiltinMonoClass("Object", false), GetBuiltinScriptingClass("Object", false));
    EXPECT_NE(nullptr, scripting_thread_current()) << "the main thread is attached";
}

TEST_F(ScriptingAPITest, StringAndTypeArraysHoldTheirReferences)
{
    MonoArray* strings = scripting_array_new(mono_get_string_class(), sizeof(void*), 3);
    MonoString* second = MonoStringNew("second");
    Scripting::SetScriptingArrayStringElementImpl(strings, 1, second);
    // The slot is read as a value, through its address, and through the start of the array. All
    // three must give the same reference, as engine code uses whichever suits it.
    EXPECT_EQ(second, Scripting::GetScriptingArrayStringElementNoRefImpl(strings, 1));
    EXPECT_EQ(second, *Scripting::GetScriptingArrayStringElementImpl(strings, 1));
    EXPECT_EQ(second, Scripting::GetScriptingArrayStringStartImpl(strings)[1]);
    // Slots that nobody has set are null from the start, so the engine need not fill a new
    // reference array.
    EXPECT_EQ(nullptr, Scripting::GetScriptingArrayStringElementNoRefImpl(strings, 2));
    // What managed code reads is what the engine stored.
    EXPECT_EQ(second, mono_array_get(strings, MonoString*, 1));

    // An array of types is declared with the library class System.Type as its element class, while
    // its elements are the type objects of single classes, such as Counted.
    MonoClass* typeClass = mono_class_from_name(mono_get_corlib(), "System", "Type");
    MonoArray* types = scripting_array_new(typeClass, sizeof(void*), 2);
    MonoObject* countedType = mono_class_get_object(MonoTest::GameClass("", "Counted"));
    Scripting::SetScriptingArrayTypeElementImpl(types, 0, countedType);
    EXPECT_EQ(countedType, Scripting::GetScriptingArrayTypeElementNoRefImpl(types, 0));
    EXPECT_EQ(MonoTest::GameClass("", "Counted"),
              scripting_class_from_systemtypeinstance(Scripting::GetScriptingArrayTypeElementNoRefImpl(types, 0)));
    // A cast only changes the pointer's type: the array is not copied, so both names mean the same
    // object.
    EXPECT_EQ(types, scripting_cast_object_to_array((MonoObject*)types));
    EXPECT_EQ(2u, mono_array_length_safe(types));
    EXPECT_EQ(0u, mono_array_length_safe_wrapper(nullptr));

    MonoArray* cube = scripting_array_new_3d(mono_get_int32_class(), 4, 2, 3, 4);
    // 2 * 3 * 4 = 24 elements; the 4 before the dimensions is the size of one int. The rank of 3
    // tells this array from a flat one of the same length.
    EXPECT_EQ(24u, scripting_array_length(cube));
    EXPECT_EQ(3, (int)mono_class_get_rank(mono_object_get_class((MonoObject*)cube)));
}

TEST_F(ScriptingAPITest, EngineObjectWrappersBindOnceAndKeepTheirFirstWrapper)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, gameObject);
    MonoClass* wrapperClass = Scripting::ScriptingWrapperClassForClassID(GameObject::GetClassIDStatic());
    ASSERT_NE(nullptr, wrapperClass);
    EXPECT_STREQ("GameObject", mono_class_get_name(wrapperClass));
    EXPECT_EQ(wrapperClass, Scripting::ClassIDToScriptingType(GameObject::GetClassIDStatic()));
    // An engine class without a managed class of its own takes its nearest ancestor's.
    MonoClass* managedObject = GetMonoManager().GetBuiltinMonoClass("Object", false);
    EXPECT_EQ(managedObject, Scripting::ScriptingWrapperClassForClassID(DelayedCallManager::GetClassIDStatic()));
    // An ID that belongs to no engine class gives null rather than the common base wrapper.
    EXPECT_EQ(nullptr, Scripting::ScriptingWrapperClassForClassID(-1));
    // Made from the class alone, without an engine object, so its pointer stays null until someone
    // binds it.
    MonoObject* unbound = Scripting::InstantiateScriptingWrapperForClassID(GameObject::GetClassIDStatic());
    ASSERT_NE(nullptr, unbound);
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(unbound));

    MonoObject* wrapper = scripting_ostra_engine_object_new(wrapperClass, gameObject);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(gameObject, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    // The binding goes both ways: the wrapper holds the engine pointer, and the engine object now
    // answers with this wrapper. Later requests give back the same object, so scripts can compare
    // references.
    EXPECT_EQ(wrapper, Scripting::ScriptingWrapperFor(gameObject));
    EXPECT_EQ(wrapper, Scripting::GetComponentObjectToScriptingObject(gameObject, nullptr, 1));
    // A second wrapper stays unbound: the object keeps its first one.
    MonoException* exception = nullptr;
    // Asking for another wrapper hands back the first one. Otherwise two managed objects would
    // stand for the same engine object and would not compare equal.
    EXPECT_EQ(wrapper, scripting_ostra_engine_object_new_and_invoke_default_constructor(wrapperClass, gameObject,
                                                                                       &exception));
    EXPECT_EQ(nullptr, exception);

    OstraEngineObjectMemoryLayout layout = {gameObject};
    MonoObject* copy = scripting_object_new(wrapperClass);
    // Writes the engine pointer straight into a second managed object. This goes around the
    // binding, so the copy has to be looked after by hand further down.
    Scripting::SetReferenceDataOnScriptingWrapper(copy, layout);
    EXPECT_EQ(gameObject, Scripting::GetCachedPtrFromScriptingWrapper(copy));
    // At least the object header and one pointer, the field that holds the engine object. The
    // exact size is left to the runtime's layout.
    EXPECT_GE(scripting_object_get_size(wrapper), sizeof(MonoObject) + sizeof(void*));

    // Unloading refuses what is no asset, with the object as the error's context.
    {
        // The inner scope limits the capture to these two calls. Only the game object is reported,
        // so a null argument passes in silence and the count stays at 1.
        LogCapture log;
        Scripting::UnloadAssetFromScripting(gameObject);
        Scripting::UnloadAssetFromScripting(nullptr);
        EXPECT_EQ(1u, log.Count("UnloadAsset can only be used on assets;"));
    }
    // After the refusal the object must still be found by its ID; unloading reported an error and
    // destroyed nothing.
    EXPECT_EQ(gameObject, Object::IDToPointer(gameObject->GetInstanceID()));
    // Cleared before the object goes away, since the pointer was copied in by hand and would
    // otherwise lead to freed memory.
    Scripting::SetCachedPtrOnScriptingWrapper(copy, nullptr);
    DestroySingleObject(gameObject);
}
} // namespace

// Exported by the runtime library but missing from its public headers: prints through the runtime's
// print function.
extern "C" void mono_print_method_from_ip(void* ip);

namespace
{
// Collects the text of all calls, as the runtime may print one message in several pieces.
std::string s_RuntimePrinted;
int CapturePrinted(const char* format, va_list args)
{
    char buffer[1024];
    // Text past 1023 characters is cut in the buffer, which still ends in a zero, so appending it
    // is fine. The return value is the full length, as callers of a print function expect.
    const int written = vsnprintf(buffer, sizeof(buffer), format, args);
    s_RuntimePrinted += buffer;
    return written;
}

TEST_F(ScriptingAPITest, TheRuntimesPrintedTextGoesToTheInstalledPrintFunction)
{
    MonoMethod* method = mono_class_get_method_from_name(MonoTest::GameClass("Game.Calls", "Calculator"), "Add", 2);
    char* code = (char*)mono_compile_method(method);
    ASSERT_NE(nullptr, code);
    // The function is set for the whole runtime, not for one call, so it is taken out again
    // straight after the print and before the checks.
    mono_ostra_set_vprintf_func(&CapturePrinted);
    mono_print_method_from_ip(code + 1);
    mono_ostra_set_vprintf_func(nullptr);
    EXPECT_NE(std::string::npos, s_RuntimePrinted.find("Game.Calls.Calculator:Add")) << s_RuntimePrinted;
    // Back on standard output afterwards.
    const size_t captured = s_RuntimePrinted.size();
    testing::internal::CaptureStdout();
    mono_print_method_from_ip(code + 1);
    const std::string printed = testing::internal::GetCapturedStdout();
    // An unchanged size shows that the captured function is no longer called; the text has to turn
    // up on standard output instead.
    EXPECT_EQ(captured, s_RuntimePrinted.size());
    EXPECT_NE(std::string::npos, printed.find("Calculator:Add")) << printed;
}

// The cached application context of the calling thread's managed thread is cleared; an unattached
// thread is left alone without the runtime aborting.
TEST_F(ScriptingAPITest, ClearingTheThreadsDomainFieldsEmptiesItsCachedContext)
{
    // The managed thread object is only a shell. Its internal_thread field leads to a second
    // object, and that one holds the cached context, so the test goes through both by field name.
    MonoObject* thread = reinterpret_cast<MonoObject*>(mono_thread_current());
    MonoClassField* internalField = mono_class_get_field_from_name(mono_object_get_class(thread), "internal_thread");
    ASSERT_NE(nullptr, internalField);
    MonoObject* internal = nullptr;
    mono_field_get_value(thread, internalField, &internal);
    ASSERT_NE(nullptr, internal);
    MonoClassField* context = mono_class_get_field_from_name(mono_object_get_class(internal), "current_appcontext");
    ASSERT_NE(nullptr, context);
    // A string is enough here, as only the reference is compared and it is never used as a
    // context.
    MonoObject* stale = (MonoObject*)MonoStringNew("stale context");
    // A reference field takes the reference itself.
    mono_field_set_value(internal, context, stale);
    MonoObject* before = nullptr;
    mono_field_get_value(internal, context, &before);
    // Makes sure the field really holds the value, or the null found after clearing would prove
    // nothing.
    ASSERT_EQ(stale, before);
    mono_ostra_thread_clear_domain_fields();
    // Starts as the old reference, so null afterwards must have been read from the field.
    MonoObject* after = stale;
    mono_field_get_value(internal, context, &after);
    EXPECT_EQ(nullptr, after);
    // A plain C++ thread is unknown to the runtime until it is attached. The call has no result to
    // check; the test passes if the process is still alive after the join.
    std::thread unattached([] { mono_ostra_thread_clear_domain_fields(); });
    unattached.join();
}
} // namespace
