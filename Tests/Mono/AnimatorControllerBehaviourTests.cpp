// A controller's state-machine behaviours asked for by script class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mono/ScriptWorld.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Support/LogCapture.h"

namespace
{
// Gives an animator controller three script behaviours and one empty reference, then asks for them
// by class. `made` keeps the behaviours in creation order, and the expected answers are indices
// into it. The controller is built by hand, so the test also gives it an ID and tears it down
// itself.
TEST(AnimatorControllerBehaviours, AClassAndItsSubclassesAnswerAndAClassThatIsNoBehaviourIsRefused)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
    // The controller is made directly: the suite's world registers no animation classes.
    AnimatorController* controller = OSTRA_NEW(AnimatorController, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(controller);
    controller->SetName("Flags");
    std::vector<PPtr<DavaVurudirov> > behaviours;
    std::vector<DavaVurudirov*> made;
    for (const char* name : {"FlagBehaviour", "RaisedFlagBehaviour", "OtherBehaviour"})
    {
        MonoClass* klass = MonoTest::GameClass("Game.Director", name);
        ASSERT_NE(nullptr, klass) << name;
        MonoObject* object = Scripting::CreateScriptableObjectWithType(scripting_class_get_system_type_object(klass), false);
        ASSERT_NE(nullptr, object) << name;
        // The call returns the managed wrapper; the controller's list needs the native object
        // behind it.
        made.push_back(static_cast<DavaVurudirov*>(Scripting::GetCachedPtrFromScriptingWrapper(object)));
        ASSERT_NE(nullptr, made.back()) << name;
        behaviours.push_back(PPtr<DavaVurudirov>(made.back()));
    }
    behaviours.push_back(PPtr<DavaVurudirov>()); // one that does not resolve
    controller->SetBehaviours(behaviours);

    struct Case
    {
        const char* ns;
        const char* name;
        // Indices into `made`, in the order the answer must have.
        std::vector<size_t> found;
    };
    // RaisedFlagBehaviour derives from FlagBehaviour, so asking for the base finds 0 and 1, while
    // asking for the subclass finds 1 alone.
    const Case cases[] = {{"Game.Director", "FlagBehaviour", {0, 1}},
                          {"Game.Director", "RaisedFlagBehaviour", {1}},
                          {"Game.Director", "OtherBehaviour", {2}}};
    for (const Case& c : cases)
    {
        const std::vector<PPtr<DavaVurudirov> > found = controller->GetBehaviours(MonoTest::GameClass(c.ns, c.name));
        ASSERT_EQ(c.found.size(), found.size()) << c.name;
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(made[c.found[i]]->GetInstanceID(), found[i].GetInstanceID()) << c.name << " " << i;
    }
    MonoClass* base = GetMonoManager().GetMonoClassWithAssemblyName("StateMachineBehaviour", "OstraEngine", "OstraEngine.dll");
    // Four references were set and three come back: the one that resolves to nothing is left out.
    EXPECT_EQ(3u, controller->GetBehaviours(base).size());

    // Starts before the request so that its message is captured.
    LogCapture log;
    EXPECT_TRUE(controller->GetBehaviours(MonoTest::GameClass("Game.Director", "SilentPlayable")).empty());
    EXPECT_EQ(1u, LogCapture::Count("'SilentPlayable' is not a sub class of 'StateMachineBehaviour'"));

    // The test created these behaviours itself, so it destroys them one by one before the
    // controller.
    for (DavaVurudirov* behaviour : made)
        DestroySingleObject(behaviour);
    controller->MainThreadCleanup();
    delete_object_internal(controller);
}
} // namespace
