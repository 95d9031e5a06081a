/*
 * Exercises the loading of the engine and game assemblies, the script assets that stand for
 * managed classes, and the wrappers that tie engine objects to managed ones. Most cases share one
 * started runtime through a fixture, so they compare reference counts with a baseline taken first
 * and destroy the scripts they make. Cases that reload again, empty the class tables or start the
 * runtime on another folder change the whole process and sit in suites named OwnProcess. Messages
 * of the engine log are read back through LogCapture, while the reload's own report goes to stdout
 * and is captured from there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "Mono/ScriptWorld.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Support/LogCapture.h"

namespace
{
// The fixture only records how the shared start went and does not judge it. A case that needs the
// loaded assemblies therefore begins with an ASSERT on reload, so that it stops before it looks up
// classes that are not there.
class MonoManagerTest : public testing::Test
{
protected:
    // The script references other cases of the process left alive, after a search has dropped
    // the dead ones: each is one stored reference (file ID and path ID) of the manager.
    static size_t LiveScriptReferences()
    {
        // The name has to match no script: a search that finds its script may end there, and dead
        // references it had not yet met would still be counted.
        GetMonoScriptManager().FindRuntimeScript("NoSuchScript");
        return GetMonoScriptManager().GetReferenceCount();
    }
    void SetUp() override
    {
        // The result is fetched before the output text, which belongs to the same start.
        reload = MonoTest::SharedGameAssembly();
        reloadOutput = MonoTest::SharedStartOutput();
    }
    int reload = -1;
    std::string reloadOutput;
};

// The first start's reload and a second one (which the player refuses with an error but makes, and
// which unbinds every wrapper of the process): a process of its own.
class MonoManagerOwnProcess : public MonoManagerTest
{
};

TEST_F(MonoManagerOwnProcess, LoadsTheEngineAndTheGameAssembliesThatExist)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload) << reloadOutput;
    MonoManager& manager = GetMonoManager();
    // An assembly's slot is its position in the name list. A name that is empty or has no file
    // leaves a hole and does not move the later ones, so the game assembly is at 3 although slots
    // 1 and 2 hold no image.
    EXPECT_NE(nullptr, manager.GetImage(0));
    EXPECT_EQ(nullptr, manager.GetImage(1)) << "the reserved slot is never loaded";
    EXPECT_EQ(nullptr, manager.GetImage(2)) << "the first-pass assembly has no file";
    EXPECT_NE(nullptr, manager.GetImage(3));
    EXPECT_EQ(3, manager.GetAssemblyIndexFromImage(manager.GetImage(3)));
    EXPECT_EQ("Assembly-CSharp.dll", manager.GetAssemblyName(3));
    // The stored list still has the first-pass name at position 2, as the transfer case below
    // shows, but GetAssemblyName gives an empty string for a slot that was not loaded.
    EXPECT_EQ("", manager.GetAssemblyName(2));
    EXPECT_EQ(MonoTest::ManagedFolder() + "/OstraEngine.dll", manager.GetAssemblyPath(0));
    EXPECT_EQ(MonoTest::ManagedFolder() + "/User/Assembly-CSharp.dll", manager.GetAssemblyPath(3));
    // Slot 4 lies past the four names, and asking for its path gives an empty string rather than
    // an error.
    EXPECT_EQ("", manager.GetAssemblyPath(4));
    // One bit stands for each loaded slot: bit 0 for the engine and bit 3 for the game assembly
    // give 1 + 8 = 9. The casts make the shift 64 bits wide, like the mask itself.
    EXPECT_EQ((uint64_t)1 | (uint64_t)1 << 3, manager.GetAvailableDllAssemblyMask());
    EXPECT_TRUE(manager.IsThisFileAnAssemblyThatCouldChange(MonoTest::ManagedFolder() + "/User/Assembly-CSharp.dll"));
    EXPECT_FALSE(manager.IsThisFileAnAssemblyThatCouldChange(MonoTest::ManagedFolder() + "/OstraEngine.dll"));
    // A first-pass assembly without a file is an ordinary state: the reload succeeds and its
    // report does not mention it.
    EXPECT_EQ(std::string::npos, reloadOutput.find("firstpass")) << reloadOutput;
    EXPECT_NE(std::string::npos, reloadOutput.find("- Completed reload, in")) << reloadOutput;

    // A second reload in the player is an error, but goes on.
    LogCapture log;
    // The second reload prints its report again; it is captured and dropped, since only the logged
    // error matters here.
    testing::internal::CaptureStdout();
    EXPECT_EQ(MonoManager::kReloadOK, manager.ReloadAssembly());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, log.Count("Reload Assembly may not be called multiple times in the player"));
}

TEST_F(MonoManagerTest, ScriptClassesAreFoundByNameNamespaceAndAssembly)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    MonoManager& manager = GetMonoManager();
    MonoClass* boss = manager.GetMonoClass("Boss", "Game.Enemies");
    ASSERT_NE(nullptr, boss);
    EXPECT_EQ(boss, manager.GetMonoClassWithAssemblyName("Boss", "Game.Enemies", "Assembly-CSharp.dll"));
    EXPECT_EQ(boss, manager.GetMonoClassWithAssemblyName("Boss", "Game.Enemies", "Assembly-CSharp")) << "by loaded name";
    EXPECT_EQ(boss, manager.GetMonoClassCaseInsensitive("bOSS", "game.enemies"));
    // An empty namespace means the global one and is no wildcard, so Boss, which lives in
    // Game.Enemies, is not found.
    EXPECT_EQ(nullptr, manager.GetMonoClassWithAssemblyName("Boss", "", "Assembly-CSharp.dll"));
    EXPECT_EQ(nullptr, manager.GetMonoClassWithAssemblyName("Boss", "Game.Enemies", "Unknown.dll"));
    // The core library has no slot in the manager's list, yet its classes are found by assembly
    // name.
    EXPECT_NE(nullptr, manager.GetMonoClassWithAssemblyName("String", "System", "mscorlib.dll"));
    EXPECT_EQ(1u, manager.GetMonoClassesCaseInsensitive("playerscript").size());
    EXPECT_NE(nullptr, manager.FindStaticMonoMethod("Game.Calls", "Calculator", "Add"));
    // The form with two arguments takes class and method, while the one above takes the namespace
    // first.
    EXPECT_NE(nullptr, manager.FindStaticMonoMethod("ClassLibraryInitializer", "Init"));

    LogCapture log;
    // The flag marks the class as optional. With true a miss just returns null; with false the
    // same miss returns null and logs one message.
    EXPECT_EQ(nullptr, manager.GetBuiltinMonoClass("NoSuchThing", true));
    EXPECT_EQ(0u, log.Size());
    EXPECT_EQ(nullptr, manager.GetBuiltinMonoClass("NoSuchThing", false));
    EXPECT_EQ(1u, log.Count("Mono Class NoSuchThing couldn't be found! This might lead to random crashes later on!"));
    EXPECT_EQ(GetCoreScriptingClasses().davaVurudirov, manager.GetBuiltinMonoClass("DavaVurudirov", false));

    // Nested classes by "/" path and by script class ID.
    EXPECT_NE(nullptr, OptionalType("Assembly-CSharp.dll", "Game.Calls", "Outer/Inner/Leaf"));
    // Each step of the path has to match its own enclosing class: Leaf exists, but not under
    // Wrong, so the whole lookup fails.
    EXPECT_EQ(nullptr, OptionalType("Assembly-CSharp.dll", "Game.Calls", "Outer/Wrong/Leaf"));
    log.Messages().clear();
    // RequireType and RequireMethod differ from the optional lookup in that they log what was
    // missing. They still return a null result and do not stop, so the caller has to check it.
    EXPECT_EQ(nullptr, RequireType("Assembly-CSharp.dll", "Game.Calls", "Missing"));
    EXPECT_EQ(1u, log.Count("Unable to find type [Assembly-CSharp.dll]Game.Calls.Missing"));
    EXPECT_TRUE(RequireMethod("Assembly-CSharp.dll", "Game.Calls", "Calculator", "Nope").IsNull());
    EXPECT_EQ(1u, log.Count("Unable to find method Nope in [Assembly-CSharp.dll]Game.Calls.Calculator"));
    MonoClass* leaf = OptionalType("Assembly-CSharp.dll", "Game.Calls", "Outer/Inner/Leaf");
    // The ID is the assembly name without .dll, the namespace and the class path, joined by
    // colons; nested classes keep their slashes. GetClassFromScriptClassId reverses it, as the
    // next check shows for Boss.
    EXPECT_EQ("Assembly-CSharp:Game.Calls:Outer/Inner/Leaf", BuildScriptClassId(leaf));
    EXPECT_EQ(boss, GetClassFromScriptClassId(BuildScriptClassId(boss)));
}

// Owns the scripts a case makes and destroys them in TearDown. A case that destroys one itself has
// to take it off the list first, or it would be destroyed twice.
class MonoScriptTest : public MonoManagerTest
{
protected:
    void TearDown() override
    {
        for (Object* object : created)
            DestroySingleObject(object);
    }
    MonoScript* NewScript()
    {
        MonoScript* script = static_cast<MonoScript*>(
            Object::Produce(MonoScript::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // Listed at once, so that a failed ASSERT, which leaves the test body early, still has the
        // script destroyed.
        created.push_back(script);
        return script;
    }
    std::vector<Object*> created;
};

TEST_F(MonoScriptTest, ScriptRecordsMatchTheirClassesAndReportMovedOnes)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    MonoClass* boss = MonoTest::GameClass("Game.Enemies", "Boss");
    MonoScript& fromClass = *NewScript();
    fromClass.Initialize(boss);
    EXPECT_EQ("Boss", fromClass.GetClassName());
    EXPECT_EQ("Game.Enemies", fromClass.GetNameSpace());
    // Only the first 15 characters, the length of "Assembly-CSharp", are compared, so the check
    // holds with or without the .dll ending.
    EXPECT_EQ("Assembly-CSharp", fromClass.GetAssemblyName().substr(0, 15));
    EXPECT_EQ("Game.Enemies.Boss", fromClass.GetScriptFullClassName());
    EXPECT_EQ(kScriptTypeDavaVurudirovDerived, fromClass.GetScriptType());
    EXPECT_TRUE(fromClass.ShouldIgnoreInGarbageDependencyTracking());
    EXPECT_FALSE(fromClass.FindMethod("Update").IsNull());
    EXPECT_FALSE(fromClass.FindMethod("GetComponent").IsNull()) << "a parent's method";
    EXPECT_TRUE(fromClass.FindMethod("NoSuchMethod").IsNull());

    struct Case
    {
        const char* className;
        const char* nameSpace;
        const char* assembly;
        bool found;
        const char* error;
    };
    // Being found and being usable are separate answers. PlainClass resolves, so GetClass is not
    // null, yet it has an error because of its base class. A wrong namespace, an unknown class and
    // an assembly that was not loaded all give the same "does not exist" text.
    const Case cases[] = {
        {"Boss", "Game.Enemies", "Assembly-CSharp.dll", true, ""},
        {"PlayerScript", "", "Assembly-CSharp.dll", true, ""},
        {"Boss", "Game.Friends", "Assembly-CSharp.dll", false, "The class named 'Boss' does not exist!"},
        {"Vanished", "", "Assembly-CSharp.dll", false, "The class named 'Vanished' does not exist!"},
        {"Boss", "Game.Enemies", "Assembly-CSharp-firstpass.dll", false, "The class named 'Boss' does not exist!"},
        {"PlainClass", "", "Assembly-CSharp.dll", true,
         "The class named 'PlainClass' is not derived from DavaVurudirov or ScriptableObject!"},
    };
    for (const Case& c : cases)
    {
        MonoScript& script = *NewScript();
        // Initializing by names only records them, and the type stays kScriptTypeNotInitialized
        // until the class is resolved. Initialize with a class, as used above for Boss, has the
        // type at once.
        script.Initialize(c.className, c.nameSpace, c.assembly, false);
        EXPECT_EQ(kScriptTypeNotInitialized, script.GetScriptType());
        // Loading on the main thread resolves the class.
        script.AwakeFromLoad(0);
        EXPECT_EQ(c.found, script.GetClass() != nullptr) << c.className << " in " << c.nameSpace;
        EXPECT_EQ(c.error, script.GetScriptClassError()) << c.className;
    }

    std::string assembly, nameSpace;
    // This identifier is a special case with fixed results. Another one is put between "Assembly -
    // " and ".dll", so "Game" gives "Assembly - Game.dll".
    MonoScript::ConvertAssemblyIdentifier("Ostra Engine Special", assembly, nameSpace);
    EXPECT_EQ("OstraEngine.dll", assembly);
    EXPECT_EQ("OstraEngine", nameSpace);
    MonoScript::ConvertAssemblyIdentifier("Game", assembly, nameSpace);
    EXPECT_EQ("Assembly - Game.dll", assembly);
}

TEST_F(MonoScriptTest, RuntimeScriptsAreFoundAndDeadReferencesDropped)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    MonoScriptManager& scripts = GetMonoScriptManager();
    // Earlier cases of the process may have left scripts: counted from what lives now (the search
    // drops their dead references first).
    EXPECT_EQ(nullptr, scripts.FindRuntimeScript("NoSuchScript"));
    const size_t before = scripts.GetReferenceCount();
    // Kept apart from the reference count, because a stored reference can be dead while this list
    // is of scripts that exist.
    const size_t runtimeBefore = scripts.GetAllRuntimeScripts().size();
    MonoScript* boss = NewScript();
    boss->InitializeAndRegisterScript(MonoTest::GameClass("Game.Enemies", "Boss"));
    MonoScript* gone = NewScript();
    // Registered by names alone: the class need not resolve for its reference to join the set,
    // which is why the count below rises by three.
    gone->InitializeAndRegisterScript(core::string(), "Boss", "Old", "Assembly-CSharp.dll", false);
    MonoScript* player = NewScript();
    player->InitializeAndRegisterScript(MonoTest::GameClass("", "PlayerScript"));
    EXPECT_EQ(before + 3, scripts.GetReferenceCount());

    // Taken off the list before it is destroyed, so that TearDown does not destroy it again.
    created.erase(std::find(created.begin(), created.end(), gone));
    DestroySingleObject(gone);
    EXPECT_EQ(nullptr, scripts.FindRuntimeScript("NoSuchScript")); // walks the whole set
    EXPECT_EQ(before + 2, scripts.GetReferenceCount()) << "the dead reference was met and dropped";
    EXPECT_EQ(player, scripts.FindRuntimeScript("PlayerScript"));
    // The assembly name is taken from the script itself, so the check does not depend on whether
    // the class's assembly is recorded with its .dll ending.
    EXPECT_EQ(boss, scripts.FindRuntimeScript("Boss", "Game.Enemies", boss->GetAssemblyName()));
    EXPECT_EQ(nullptr, scripts.FindRuntimeScript("Boss", "Old", "Assembly-CSharp.dll"));
    EXPECT_EQ(player, scripts.FindRuntimeScript(MonoTest::GameClass("", "PlayerScript")));
    // The cast picks the overload that takes a class; a null class finds nothing.
    EXPECT_EQ(nullptr, scripts.FindRuntimeScript((MonoClass*)nullptr));
    EXPECT_EQ(runtimeBefore + 2, scripts.GetAllRuntimeScripts().size());
}

TEST_F(MonoScriptTest, TheStoredFormKeepsTheNamesAndOrder)
{
    MonoScript* script = NewScript();
    script->Initialize("Boss", "Game.Enemies", "Assembly-CSharp.dll", false);
    // A negative order shows that the sign survives being written and read.
    script->SetExecutionOrder(-50);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // A string is stored as a four-byte length and its characters padded to a multiple of four.
    // The unnamed script's name takes 4 bytes, "Boss" 4 + 4, "Game.Enemies" 4 + 12, and the 19
    // characters of "Assembly-CSharp.dll" 4 + 20. With the order (4), the hash (16) and the editor
    // byte (1) that makes 73 bytes. A new stored field changes this sum.
    WriteObjectToVector(*script, bytes);
    // name, order, hash, three padded strings, the editor byte
    EXPECT_EQ(4u + 4u + 16u + (4u + 4u) + (4u + 12u) + (4u + 20u) + 1u, bytes.size());
    // The copy is not initialized, so what it answers below can only come from the bytes.
    MonoScript* copy = NewScript();
    ReadObjectFromVector(*copy, bytes);
    EXPECT_EQ("Boss", copy->GetClassName());
    EXPECT_EQ("Game.Enemies", copy->GetNameSpace());
    EXPECT_EQ("Assembly-CSharp.dll", copy->GetAssemblyName());
    EXPECT_EQ(-50, copy->GetExecutionOrder());
    EXPECT_EQ(core::string("Boss"), copy->GetScriptClassName());
}

TEST_F(MonoManagerTest, TheStoredAssemblyListSurvivesATransferAndLoadingReloads)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    MonoManager& manager = GetMonoManager();
    // The manager is also reachable through its slot in the manager context, and both ways have to
    // give the same object.
    EXPECT_EQ(&manager, GetManagerPtrFromContext(MonoManager::kManagerContextSlot));
    // Counted before writing, because the count's search drops dead references; what is then
    // written is the same set that was counted.
    const size_t references = LiveScriptReferences();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Without script references the size is 92 bytes: 4 for their count, 4 for the number of
    // names, then 20, 4, 36 and 24 for the names. "OstraEngine.dll" has 15 characters and is
    // padded to 16, the first-pass name has 29 and is padded to 32. Each script reference adds 12
    // bytes.
    WriteObjectToVector(manager, bytes);
    // the scripts; four names: "OstraEngine.dll", "", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll"
    EXPECT_EQ(4u + 12u * references + 4u + (4u + 16u) + 4u + (4u + 32u) + (4u + 20u), bytes.size());
    // Emptied first, so the names seen after reading must come from the bytes. Reading also puts
    // the shared manager's list back for later cases. The empty name at position 1 has to survive
    // too, since it keeps the later names in their slots.
    manager.SetAssemblyNames({});
    ReadObjectFromVector(manager, bytes);
    ASSERT_EQ(4u, manager.GetAssemblyNames().size());
    EXPECT_EQ("Assembly-CSharp-firstpass.dll", manager.GetAssemblyNames()[2]);
    EXPECT_EQ("", manager.GetAssemblyNames()[1]);
}

// Collects the order in which the module functions below run, each adding its own word.
std::string s_ModuleCalls;
void FillA()
{
    s_ModuleCalls += "fillA ";
}
void ClearA()
{
    s_ModuleCalls += "clearA ";
}
void FillB()
{
    s_ModuleCalls += "fillB ";
}
void ClearB()
{
    s_ModuleCalls += "clearB ";
}

TEST_F(MonoManagerTest, ModuleClassTablesAreFilledAndClearedWithTheCommonOneInOrder)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    // Registering a pair runs neither function: the string checked below holds only the calls made
    // by the clear and the fill that follow.
    SetupModuleScriptingClasses(&FillA, &ClearA);
    SetupModuleScriptingClasses(&FillB, &ClearB);
    // A local table is cleared and filled, so the table the runtime works with is not the one
    // being tested. Each step goes through the modules in the order they were registered.
    CommonScriptingClasses table;
    ClearCommonScriptingClasses(table);
    FillCommonScriptingClasses(table);
    EXPECT_EQ("clearA clearB fillA fillB ", s_ModuleCalls);
    EXPECT_EQ(mono_get_int32_class(), table.int32);
    // The expected class is the one-dimensional array of System.Single; the 1 is the rank.
    EXPECT_EQ(mono_array_class_get(mono_get_single_class(), 1), table.floatSingleArray);
    EXPECT_FALSE(table.iEnumeratorMoveNext.IsNull());
}

TEST(MonoScriptClassId, SplitsIntoItsParts)
{
    struct Case
    {
        const char* id;
        const char* assembly;
        const char* nameSpace;
        const char* className;
    };
    // Three parts fill everything, and two parts are assembly and class, with the namespace
    // emptied. With one part or four only the assembly is written: "A:B:C:D" gives "A" and leaves
    // the other two outputs as the caller had them.
    const Case cases[] = {
        {"Asm:Game.Enemies:Boss", "Asm", "Game.Enemies", "Boss"},
        {"Asm:Boss", "Asm", "", "Boss"},
        {"Asm", "Asm", "keep", "keep"},
        {"A:B:C:D", "A", "keep", "keep"},
    };
    for (const Case& c : cases)
    {
        // "keep" marks an output that was not written, which an empty start value could not tell
        // from one that was emptied.
        std::string assembly, nameSpace = "keep", className = "keep";
        GetScriptClassIdComponents(c.id, assembly, nameSpace, className);
        EXPECT_EQ(c.assembly, assembly) << c.id;
        EXPECT_EQ(c.nameSpace, nameSpace) << c.id;
        EXPECT_EQ(c.className, className) << c.id;
    }
    EXPECT_EQ("Asm:NS:C", BuildScriptClassId("Asm", "NS", "C"));
    // The two symbol file names are built differently: .mdb is added after the full file name,
    // while .pdb takes the place of .dll.
    EXPECT_EQ("/a/b.dll.mdb", MdbFile("/a/b.dll"));
    EXPECT_EQ("/a/b.pdb", PdbFile("/a/b.dll"));
}

int s_ReloadCallbacks = 0;
void CountReload()
{
    ++s_ReloadCallbacks;
}

// A game folder whose game assembly is damaged and whose engine assembly is missing later on: the
// runtime starts on that folder, so the case has a process of its own.
TEST(MonoManagerFailuresOwnProcess, ADamagedGameAssemblyFailsAloneAndAMissingEngineAssemblyStopsTheReload)
{
    const std::string root = GetUniqueTempPath("/tmp/ostra-mono-manager-");
    const std::string managed = root + "/Managed";
    ASSERT_TRUE(CreateDirectoryRecursive(managed + "/User"));
    {
        // Real assemblies are copied, so the damage stays out of the folder the other cases use.
        // Each output stream is a temporary that closes at the end of its statement, which leaves
        // the files complete on disk before the runtime starts.
        std::ifstream in(MonoTest::ManagedFolder() + "/OstraEngine.dll", std::ios::binary);
        std::ofstream(managed + "/OstraEngine.dll", std::ios::binary) << in.rdbuf();
        std::ifstream game(MonoTest::ManagedFolder() + "/User/Assembly-CSharp.dll", std::ios::binary);
        std::ofstream(managed + "/User/Assembly-CSharp.dll", std::ios::binary) << game.rdbuf();
        // This file exists and has content but is no assembly image; the next one exists with no
        // content at all. Both have to fail at loading, unlike a file that is absent.
        std::ofstream(managed + "/User/Broken.dll", std::ios::binary) << std::string(3000, '\x4d');
        std::ofstream(managed + "/User/Empty.dll", std::ios::binary);
    }
    testing::internal::CaptureStdout();
    MonoTest::RegisterScriptingClasses();
    ASSERT_TRUE(InitializeMonoFromMain({managed}, managed, 0, nullptr, false));
    MonoManager* manager = CreateMonoManager();
    // The damaged assembly stands before the good one, so an image in slot 3 proves that loading
    // went on after the failure in slot 2.
    manager->SetAssemblyNames({"OstraEngine.dll", "", "Broken.dll", "Assembly-CSharp.dll", "Empty.dll"});
    LogCapture log;
    const int result = manager->ReloadAssembly();
    // Fetched before the checks, because gtest prints failures to stdout and they would otherwise
    // end up in the captured text.
    const std::string out = testing::internal::GetCapturedStdout();
    // One failed game assembly decides the result of the whole reload, even though the engine and
    // the other game assembly are loaded.
    EXPECT_EQ(MonoManager::kReloadGameAssemblyFailed, result);
    EXPECT_NE(std::string::npos, out.find("Failed loading assembly " + managed + "/User/Broken.dll")) << out;
    EXPECT_EQ(1u, log.Count("Loading script assembly \"" + managed + "/User/Broken.dll\" failed!"));
    EXPECT_EQ(nullptr, manager->GetImage(2));
    EXPECT_NE(nullptr, manager->GetImage(3)) << "the other assemblies still load";
    // An empty file is no image either.
    EXPECT_NE(std::string::npos, out.find("Failed loading assembly " + managed + "/User/Empty.dll\n")) << out;
    EXPECT_EQ(1u, log.Count("Loading script assembly \"" + managed + "/User/Empty.dll\" failed!"));
    EXPECT_EQ(nullptr, manager->GetImage(4));

    // Without its engine assembly a fresh manager loads nothing and returns 2.
    DestroyMonoManager();
    unlink((managed + "/OstraEngine.dll").c_str());
    MonoManager* second = CreateMonoManager();
    // The game assembly is now at position 2 and its file is intact. That its slot stays empty
    // shows that the reload ends at the engine assembly and does not try the rest.
    second->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp.dll"});
    s_ReloadCallbacks = 0;
    // Registered after the first reload, so only the second one could be counted. The callback
    // list is global, hence the Unregister below.
    GlobalCallbacks::Get().didReloadMonoDomain.Register(&CountReload);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MonoManager::kReloadEngineAssemblyFailed, second->ReloadAssembly());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, second->GetImage(2));
    EXPECT_EQ(0, s_ReloadCallbacks) << "the end-of-reload callbacks do not run";
    GlobalCallbacks::Get().didReloadMonoDomain.Unregister(&CountReload);
    DeleteFileOrDirectoryIfExists(root, true);
}
} // namespace

namespace
{
TEST_F(MonoManagerTest, EngineClassesMapToTheirManagedClassesOrTheirNearestAncestors)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    MonoManager& manager = GetMonoManager();
    MonoClass* textAsset = manager.GetBuiltinMonoClass("TextAsset", false);
    MonoClass* object = manager.GetBuiltinMonoClass("Object", false);
    ASSERT_NE(nullptr, textAsset);
    struct Case
    {
        int classID;
        MonoClass* expected;
    };
    const Case cases[] = {
        {49, textAsset},  // its own managed class
        {115, textAsset}, // the script asset has none of its own: its base's
        {130, object},    // an internal class: up to the managed Object
        {0, object},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, manager.ClassIDToScriptingClass(c.classID)) << c.classID;
    // The way back is not the exact inverse: 115 maps to the TextAsset class, but that class maps
    // to 49, the engine class it belongs to. In the same way 130 leads to Object, and Object leads
    // to 0.
    EXPECT_EQ(49, manager.ClassIDForScriptingClass(textAsset));
    EXPECT_EQ(0, manager.ClassIDForScriptingClass(object));
    // A class without an ID gives -1. Zero cannot serve for that, because it is the ID of Object.
    EXPECT_EQ(-1, manager.ClassIDForScriptingClass(MonoTest::GameClass("Game.Enemies", "Boss"))) << "a user class";
    EXPECT_EQ(100000, manager.ClassIDForScriptingClass(mono_get_int32_class()));
    EXPECT_EQ(100004, manager.ClassIDForScriptingClass(manager.GetBuiltinMonoClass("Collision", false)));
    int id = -1;
    bool isSealed = true;
    ASSERT_TRUE(scripting_get_ostraclassinformation(textAsset, &id, &isSealed));
    EXPECT_EQ(49, id);
    // Asking by class ID follows the same nearest-ancestor rule, so 115 gives an object of the
    // TextAsset class.
    MonoObject* wrapper = manager.InstantiateScriptingWrapperForClassID(115);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(textAsset, mono_object_get_class(wrapper));
    MonoObject* instance = manager.CreateInstance(textAsset);
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(textAsset, mono_object_get_class(instance));
    // Both calls make a new managed object; neither hands out a shared one.
    EXPECT_NE(wrapper, instance);
    EXPECT_EQ(nullptr, manager.CreateInstance(nullptr));
}
} // namespace

namespace
{
TEST_F(MonoManagerTest, AnEngineObjectGetsOneWrapperThatForgetsItWhenTheObjectGoes)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    Object* asset = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(asset);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(GetMonoManager().GetBuiltinMonoClass("TextAsset", false), mono_object_get_class(wrapper));
    EXPECT_EQ(wrapper, Scripting::ScriptingWrapperFor(asset)) << "made once";
    EXPECT_EQ(asset->GetInstanceID(), Scripting::GetInstanceIDFor(wrapper));
    EXPECT_EQ(nullptr, Scripting::ScriptingWrapperFor(nullptr));
    EXPECT_EQ(wrapper, Scripting::GetScriptingWrapperForInstanceID(asset->GetInstanceID()));
    EXPECT_EQ(nullptr, Scripting::GetScriptingWrapperForInstanceID(0));
    // The null entry is kept as an element, so the array has length 2 and not 1.
    MonoObject* both[2] = {wrapper, nullptr};
    MonoArray* array = Scripting::CreateScriptingArrayFromScriptingObjects(both, 2, mono_object_get_class(wrapper));
    ASSERT_EQ(2u, mono_array_length(array));
    EXPECT_EQ(wrapper, mono_array_get(array, MonoObject*, 0));
    // The managed wrapper outlives the engine object. Destroying the object has to reset the link,
    // so that scripts still holding the wrapper read the ID 0.
    DestroySingleObject(asset);
    EXPECT_EQ(0, Scripting::GetInstanceIDFor(wrapper)) << "a destroyed object's wrapper points nowhere";
}
} // namespace

#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"

namespace
{
// Turns a class into the System.Type object that a script would pass, which is what
// MonoAddComponentWithType takes.
MonoObject* SystemTypeOf(MonoClass* klass)
{
    return (MonoObject*)mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
}

// A reload unbinds every managed object of the old classes from its engine object, and reports
// what of the old classes outlived it. The player reloads once per process (a second reload is
// refused with an error), and the report would name every other case's objects: a process of its
// own.
TEST(MonoManagerReloadOwnProcess, UnbindsEveryWrapperAndReportsScriptObjectsThatOutliveIt)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
    SetIsWorldPlaying(true);
    GameObject& gameObject = CreateGameObject("Probe", "Transform", nullptr);
    MonoClass* probeClass = MonoTest::GameClass("Game.Startup", "ReloadProbe");
    ASSERT_NE(nullptr, probeClass);
    // No script asset stands for the class yet, so the one found after the component is added must
    // have been made by adding it.
    ASSERT_EQ(nullptr, GetMonoScriptManager().FindRuntimeScript(probeClass));
    MonoObject* probe = MonoAddComponentWithType(gameObject, SystemTypeOf(probeClass));
    ASSERT_NE(nullptr, probe);
    // Adding by type made the script asset for the class.
    MonoScript* script = GetMonoScriptManager().FindRuntimeScript(probeClass);
    ASSERT_NE(nullptr, script);
    EXPECT_EQ("ReloadProbe", script->GetClassName());
    EXPECT_EQ("Game.Startup", script->GetNameSpace());
    EXPECT_EQ(probeClass, script->GetClass());
    // For a script component the managed instance is itself the wrapper, and its cached pointer
    // leads back to the engine's component.
    DavaVurudirov* component = static_cast<DavaVurudirov*>(Scripting::GetCachedPtrFromScriptingWrapper(probe));
    ASSERT_NE(nullptr, component);
    // A wrapper is made on demand. Asking for it here gives the reload a plain engine object to
    // unbind besides the script component.
    MonoObject* gameObjectWrapper = Scripting::ScriptingWrapperFor(&gameObject);
    ASSERT_NE(nullptr, gameObjectWrapper);
    const int componentID = component->GetInstanceID();

    LogCapture log;
    MonoManager::DomainReloadingData data;
    // The baseline for the check below, which needs the count of the highest generation to have
    // grown during the first half of the reload.
    const int collections = mono_gc_collection_count(mono_gc_max_generation());
    testing::internal::CaptureStdout();
    // The reload is run in its two halves, so that the state between them can be checked: the old
    // instances are gone and nothing has been bound again. The data object carries what the first
    // half collected into the second.
    ASSERT_EQ(MonoManager::kReloadOK, GetMonoManager().BeginReloadAssembly(data));
    EXPECT_LT(collections, mono_gc_collection_count(mono_gc_max_generation())) << "a full collection ran";
    EXPECT_EQ(std::vector<int>{componentID}, data.behaviourInstanceIDs);
    // The component itself survives and is still used here; only its managed instance is gone.
    EXPECT_EQ(nullptr, component->GetInstance());
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(probe)) << "the old instance points nowhere";
    // The link is cut from both ends: the engine object forgets its wrapper, and the wrapper
    // forgets its engine object.
    EXPECT_EQ(nullptr, gameObject.GetCachedScriptingObject());
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(gameObjectWrapper));
    EXPECT_EQ(MonoManager::kReloadOK,
              GetMonoManager().EndReloadAssembly(data, GetMonoManager().GetAvailableDllAssemblyMask()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Begin MonoManager ReloadAssembly\n")) << out;
    EXPECT_NE(std::string::npos, out.find("- Completed reload, in ")) << out;
    // StartScriptWorld has already made the process's first reload, so this one counts as a repeat
    // and logs the error, yet it completes.
    EXPECT_EQ(1u, log.Count("Reload Assembly may not be called multiple times in the player"));
    // What outlived the classes is the probe's component and the script asset made for it, one
    // line for each.
    EXPECT_EQ(1u, log.Count("Object::FindAnyObjectOfType<DavaVurudirov> ()"));
    EXPECT_EQ(1u, log.Count("Object::FindAnyObjectOfType<MonoScript> ()"));

    SetIsWorldPlaying(false);
}

// Script components leave the update managers when they are in them; the others only hear that
// their scriptable object unloads.
TEST(MonoManagerReload, BehavioursLeaveTheUpdateManagersTheyAreIn)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
    SetIsWorldPlaying(true);
    MonoClass* probeClass = MonoTest::GameClass("Game.Startup", "ReloadProbe");
    GameObject& first = CreateGameObject("First", "Transform", nullptr);
    GameObject& second = CreateGameObject("Second", "Transform", nullptr);
    MonoObject* running = MonoAddComponentWithType(first, SystemTypeOf(probeClass));
    MonoObject* stopped = MonoAddComponentWithType(second, SystemTypeOf(probeClass));
    ASSERT_NE(nullptr, running);
    ASSERT_NE(nullptr, stopped);
    DavaVurudirov* inManagers = static_cast<DavaVurudirov*>(Scripting::GetCachedPtrFromScriptingWrapper(running));
    DavaVurudirov* outOfManagers = static_cast<DavaVurudirov*>(Scripting::GetCachedPtrFromScriptingWrapper(stopped));
    LogCapture log;
    // Disabling takes the component out of the update managers and calls OnDisable once. That
    // gives the case one component inside the managers and one outside.
    outOfManagers->SetEnabled(false);
    ASSERT_EQ(1u, log.Count("ReloadProbe.OnDisable"));
    ASSERT_TRUE(inManagers->IsAddedToManager());
    // Two components share one asset. The count is absolute and not set against a baseline, so the
    // case needs a process in which no other script reference is stored.
    EXPECT_EQ(1u, GetMonoScriptManager().GetReferenceCount()) << "one script asset for the class";

    // Drops the OnDisable logged when the second component was disabled, so the count below is of
    // the removal alone.
    log.Messages().clear();
    // The 0 and the game object's ID name no script component; the list may hold such entries, and
    // they are passed over.
    RemoveBehavioursFromManager({inManagers->GetInstanceID(), outOfManagers->GetInstanceID(), 0,
                                 first.GetInstanceID()});
    EXPECT_EQ(1u, log.Count("ReloadProbe.OnDisable")) << "only the one in the managers left them";
    SetIsWorldPlaying(false);
}

// Wrappers by class ID come from the tables of the last reload, and from none once they are gone.
// Only a reload fills the tables again, so the case that empties them has a process of its own.
TEST_F(MonoManagerOwnProcess, WrappersByClassIDFollowTheTablesOfTheLastReload)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    MonoManager& manager = GetMonoManager();
    MonoClass* textAsset = manager.GetBuiltinMonoClass("TextAsset", false);
    // This function uses the tables of the last reload, where 49 leads to the TextAsset class.
    MonoObject* wrapper = MonoInstantiateScriptingWrapperForClassID(49);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(textAsset, mono_object_get_class(wrapper));
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(wrapper)) << "made unbound";
    // IDs below and far above the range of the tables give null instead of reading outside them.
    EXPECT_EQ(nullptr, MonoInstantiateScriptingWrapperForClassID(-1));
    EXPECT_EQ(nullptr, MonoInstantiateScriptingWrapperForClassID(1 << 20));
    EXPECT_FALSE(manager.IsTrustedToken("anything"));
    // Emptying the tables affects the free function and the manager's own method alike, since both
    // depend on them.
    manager.CleanupClassIDMaps();
    EXPECT_EQ(nullptr, MonoInstantiateScriptingWrapperForClassID(49));
    EXPECT_EQ(nullptr, manager.InstantiateScriptingWrapperForClassID(49));
}

// Reading the manager registers its script references without loading the scripts behind them.
TEST_F(MonoManagerTest, StoredScriptReferencesJoinTheRuntimeSetUnloaded)
{
    ASSERT_EQ(MonoManager::kReloadOK, reload);
    MonoManager& manager = GetMonoManager();
    const size_t others = LiveScriptReferences();
    MonoScript* script = static_cast<MonoScript*>(
        Object::Produce(MonoScript::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    script->InitializeAndRegisterScript(MonoTest::GameClass("Game.Enemies", "Boss"));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Written while the script is alive, so that its reference is among the stored ones. With no
    // others the size is 92 + 12 = 104 bytes.
    WriteObjectToVector(manager, bytes);
    // One more reference (file ID and path ID) before the four names.
    EXPECT_EQ(4u + (4u + 8u) * (others + 1) + 4u + (4u + 16u) + 4u + (4u + 32u) + (4u + 20u), bytes.size());
    // The ID is kept because the pointer is no longer valid after the next line.
    const int scriptID = script->GetInstanceID();
    DestroySingleObject(script);
    // The bytes now name a script that no longer exists. Its reference is still counted after
    // reading, and IDToPointer finds no object for it, which shows that reading stores the
    // reference without resolving it.
    ReadObjectFromVector(manager, bytes);
    EXPECT_EQ(others + 1, GetMonoScriptManager().GetReferenceCount()) << "the reference was not dereferenced on reading";
    EXPECT_EQ(nullptr, Object::IDToPointer(scriptID));
    EXPECT_EQ(nullptr, GetMonoScriptManager().FindRuntimeScript("Boss"));
    EXPECT_EQ(others, GetMonoScriptManager().GetReferenceCount()) << "a search drops the dead reference";
}
} // namespace

namespace
{
int s_UnloadDomainCalls = 0;
void CountUnloadDomain()
{
    ++s_UnloadDomainCalls;
}
int s_LogEntries = 0;
void CountLogEntry(const char*, const char*, LogType, bool)
{
    ++s_LogEntries;
}

// The domain's unload callbacks fill one array of fixed capacity; the log callbacks can be emptied.
TEST(MonoDomainCallbacks, UnloadCallbacksStopAtCapacityAndLogCallbacksAreCleared)
{
    LogCapture log;
    const char* const kFull = "Callback registration failed. Increase kMaxCallback.";
    int attempts = 0;
    // Other code may already hold some places, so the loop registers until the refusal is logged
    // instead of counting to the capacity. The second condition ends it should that message not
    // come.
    while (log.Count(kFull) == 0 && attempts < 2 * kMaxCallback)
    {
        RegisterUnloadDomainCallback(&CountUnloadDomain);
        ++attempts;
    }
    EXPECT_EQ(1u, log.Count(kFull));
    // With k places already taken, kMaxCallback - k registrations succeed and the next is refused.
    // The loop counts that one too, so the function runs attempts - 1 times.
    s_UnloadDomainCalls = 0;
    GlobalCallbacks::Get().unloadDomain.Invoke();
    EXPECT_EQ(attempts - 1, s_UnloadDomainCalls) << "the refused registration added nothing";
    EXPECT_LE(s_UnloadDomainCalls, (int)kMaxCallback);
    // The later cases of the process register callbacks of their own: the fillers go again.
    for (int i = 0; i < attempts; ++i)
        GlobalCallbacks::Get().unloadDomain.Unregister(&CountUnloadDomain);

    GlobalCallbacks::Get().logMessage.Register(&CountLogEntry);
    // Invoked directly with a made-up message, so the count depends on this list alone. After
    // ClearLogCallback the same call reaches nobody and the count stays at 1.
    GlobalCallbacks::Get().logMessage.Invoke("message", "", kLogTypeLog, false);
    EXPECT_EQ(1, s_LogEntries);
    ClearLogCallback();
    GlobalCallbacks::Get().logMessage.Invoke("message", "", kLogTypeLog, false);
    EXPECT_EQ(1, s_LogEntries);
}
} // namespace
