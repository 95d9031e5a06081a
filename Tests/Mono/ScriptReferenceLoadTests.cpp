// Script fields that name objects stored later in the same file, read by the threaded loader: the
// references come out set, without a recursive load of the file being read.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <string>

#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Support/LogCapture.h"
#include "Support/SameFileReferences.h"
#include "Support/SerializedFileWriter.h"

namespace
{
// Puts another persistent manager in the global slot for one scope. The old one is read in the
// initializer list, before the body replaces it, and comes back in the destructor, also when a
// failed assertion leaves the scope early. Neither manager is owned, so the given one must outlive
// the scope.
struct ScopedSameFileReferences
{
    explicit ScopedSameFileReferences(IPersistentManager* references) : previous(GetIPersistentManager())
    {
        SetIPersistentManager(references);
    }
    ~ScopedSameFileReferences() { SetIPersistentManager(previous); }
    IPersistentManager* previous;
};

// For fields of a class type, value is the reference itself; for a struct or number it would be
// the address of the data. A missing field fails the test but returns only from this helper.
void SetField(MonoObject* instance, const char* name, void* value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
    ASSERT_NE(nullptr, field) << name;
    mono_field_set_value(instance, field, value);
}

TEST(ScriptReferenceLoad, AFieldNamingAGameObjectStoredAfterItIsSetByTheLoader)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
    MonoClass* klass = MonoTest::GameClass("Game.Fields", "ForwardPointer");
    ASSERT_NE(nullptr, klass);

    // The holder's script (path 3) and component (4) come before the target (5, 6).
    GameObject& holder = CreateGameObject("Holder", "Transform", nullptr);
    std::string error;
    DavaVurudirov* pointer = static_cast<DavaVurudirov*>(
        AddComponent(holder, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
    ASSERT_NE(nullptr, pointer) << error;
    MonoScript* script = CreateMonoScriptFromScriptingType(klass);
    ASSERT_NE(nullptr, script);
    // Ties the component to its script asset, so that its stored form can name the object at path
    // 3.
    pointer->SetScript(PPtr<MonoScript>(script), pointer->GetInstance());
    GameObject& target = CreateGameObject("Stored Later", "Transform", nullptr);
    SetField(pointer->GetInstance(), "target", Scripting::ScriptingWrapperFor(&target));
    SetField(pointer->GetInstance(), "targetTransform", Scripting::ScriptingWrapperFor(target.GetTransformPtr()));

    TestSupport::SameFileReferences references;
    const std::map<int64_t, Object*> stored = {{1, &holder},  {2, holder.GetTransformPtr()}, {3, script},
                                               {4, pointer},   {5, &target},                  {6, target.GetTransformPtr()}};
    // All path IDs are registered before anything is written, because the component at 4 refers to
    // objects at 5 and 6 that are written after it.
    for (const auto& entry : stored)
        references.pathIDs[entry.second->GetInstanceID()] = entry.first;
    TestSupport::SerializedFileWriter writer(17, false, true);
    {
        ScopedSameFileReferences scope(&references);
        for (const auto& entry : stored)
            writer.AddObject(entry.first, *entry.second);
    }
    // The originals go away once they are written, so a reference that is set after loading can
    // only lead to objects made from the file.
    DestroyObjectHighLevel(&holder, true);
    DestroyObjectHighLevel(&target, true);
    DestroySingleObject(script);

    char folder[] = "/tmp/scriptrefloadXXXXXX";
    // mkdtemp replaces the X letters in the string it is given, so folder has to be a writable
    // array.
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/level";
    ASSERT_TRUE(writer.WriteToFile(path));

    InitPathNamePersistentManager();
    FileSystem::Start();
    ThreadedObjectLoader* loader = new ThreadedObjectLoader(GetPersistentManager());
    LogCapture log;
    EXPECT_EQ(0, loader->LoadFileCompletely(path));
    // Messages()[0] is read only when the log has an entry, since the text is built even if the
    // check passes.
    EXPECT_EQ(0u, log.Count("Recursive Serialization")) << (log.Size() ? log.Messages()[0] : std::string());

    // 4 is the path the component was written under. A failed lookup or an object of another class
    // gives null, which the assertion catches.
    DavaVurudirov* loaded = dynamic_cast<DavaVurudirov*>(Object::IDToPointer(
        GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 4)));
    ASSERT_NE(nullptr, loaded);
    ScriptingInvocation describe(loaded->GetInstance(), "Describe");
    MonoObject* text = describe.Invoke();
    ASSERT_NE(nullptr, text);
    // The name appears twice because both fields, the game object and its transform, lead to the
    // same target.
    EXPECT_EQ("Stored Later,Stored Later,9", MonoStringToCpp((MonoString*)text));

    delete loader;
    FileSystem::Shutdown();
    EXPECT_EQ(0, system((std::string("rm -rf '") + folder + "'").c_str()));
}
} // namespace
