// The override controller: clip replacements by the base clip's name, the lists it answers, the
// bindings it builds over the replaced clips, its stored form, the refused nesting, and a loaded
// cycle of override controllers that every walk leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Animation/ControllerWriter.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

namespace
{
typedef std::vector<PPtr<AnimationClip> > Clips;

class AnimatorOverrideControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::StartControllerClasses();
        // A stored controller stands in for an animator: it counts the changes it hears of.
        GameObject::RegisterMessageHandler(AnimatorController::GetClassIDStatic(), kDidModifyAnimatorController,
                                           [](Object*, int, MessageData&) { ++s_Changes; }, 0);
        GameObject::InitializeMessageHandlers();
        s_Changes = 0;

        walk = NewClip("Walk");
        run = NewClip("Run");
        sneak = NewClip("Sneak");
        base = New<AnimatorController>("Base");
        TestSupport::FillStateController(*base, {"Walking", "Running"}, {}, Clips{walk, run});
        over = New<AnimatorOverrideController>("Over");
        over->SetAnimatorController(base);
        listener = New<AnimatorController>("Listener");
        listenerNode.reset(new UserListNode(listener));
        over->GetUserList().AddUser(*listenerNode);
        s_Changes = 0;
    }
    void TearDown() override
    {
        listenerNode.reset();
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    template<class T>
    T* New(const char* name)
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        object->SetName(name);
        return object;
    }
    AnimationClip* NewClip(const char* name) { return New<AnimationClip>(name); }
    // The clips the override controller's bindings were built over.
    Clips BoundClips()
    {
        Clips clips;
        const OstraEngine::Animation::AnimationSetBindings* bindings = over->GetAnimationSetBindings();
        for (uint32_t i = 0; bindings != nullptr && i < bindings->animationSet->m_ClipCount; ++i)
            clips.push_back(static_cast<AnimationClip*>(bindings->animationSet->m_ClipArray[i].m_Clip));
        return clips;
    }

    AnimationClip* walk = nullptr;
    AnimationClip* run = nullptr;
    AnimationClip* sneak = nullptr;
    AnimatorController* base = nullptr;
    AnimatorOverrideController* over = nullptr;
    AnimatorController* listener = nullptr;
    std::unique_ptr<UserListNode> listenerNode;
    std::vector<int> m_Objects;
    static inline int s_Changes = 0;
};

TEST_F(AnimatorOverrideControllerTest, ClipsAreReplacedThroughTheNamesOfTheBaseClips)
{
    EXPECT_EQ(base->GetAsset(true), over->GetAsset(true));
    EXPECT_EQ(walk, over->GetClip("Walk", false)); // no pair: the base clip
    EXPECT_EQ(nullptr, over->GetClip("Sneak", true)); // not a clip of the base
    EXPECT_EQ((Clips{walk, run}), BoundClips());

    over->SetClip("Walk", sneak, true);
    over->SetClip("Run", PPtr<AnimationClip>(), true);
    over->SetClip("Missing", sneak, true); // no base clip of that name: nothing, not even a message
    EXPECT_EQ(2, s_Changes);
    EXPECT_EQ(2u, over->GetAnimationClipOverrideVector()->size());
    const struct
    {
        const char* name;
        AnimationClip* stored;    // GetClip(name, false)
        AnimationClip* effective; // GetClip(name, true)
    } cases[] = {{"Walk", sneak, sneak}, {"Run", nullptr, run}};
    for (const auto& k : cases)
    {
        EXPECT_EQ(k.stored, over->GetClip(k.name, false)) << k.name;
        EXPECT_EQ(k.effective, over->GetClip(k.name, true)) << k.name;
        EXPECT_EQ(k.effective, over->GetClip(PPtr<AnimationClip>(over->GetOriginalClip(k.name)), true)) << k.name;
    }
    EXPECT_EQ((Clips{sneak, run}), over->GetAnimationClips());
    EXPECT_EQ((Clips{sneak, nullptr}), over->GetOverrideClips());
    EXPECT_EQ((Clips{walk, run}), over->GetOriginalClips());
    EXPECT_EQ((Clips{sneak, run}), BoundClips());

    // Without a rebind the users hear of it but the bindings stay until the next change.
    AnimationClip* jog = NewClip("Jog");
    over->SetClip(PPtr<AnimationClip>(run), jog, false);
    EXPECT_EQ(3, s_Changes);
    EXPECT_EQ((Clips{sneak, run}), BoundClips());
    base->InvalidateAnimatorController(false); // the base's change drops them and reaches the users
    EXPECT_EQ(4, s_Changes);
    EXPECT_EQ((Clips{sneak, jog}), BoundClips());

    // A destroyed override (a clip the controller is registered with) tells the users and falls
    // back to its base clip; the clean-up drops that pair only.
    DestroySingleObject(sneak);
    EXPECT_EQ(5, s_Changes);
    EXPECT_EQ((Clips{walk, jog}), over->GetAnimationClips());
    over->PerformOverrideClipListCleanup();
    ASSERT_EQ(1u, over->GetAnimationClipOverrideVector()->size());
    EXPECT_EQ(run, (AnimationClip*)(*over->GetAnimationClipOverrideVector())[0].m_OriginalClip);
    EXPECT_EQ(6, s_Changes);
}

TEST_F(AnimatorOverrideControllerTest, NestingIsRefusedAndTheSameBaseAgainChangesNothing)
{
    LogCapture log;
    AnimatorOverrideController* outer = New<AnimatorOverrideController>("Outer");
    outer->SetAnimatorController(base);
    outer->SetAnimatorController(over);
    EXPECT_EQ(1u, LogCapture::Count("Cannot nest AnimatorOverrideController 'Over' with 'Outer'."));
    EXPECT_EQ(base, (RuntimeAnimatorController*)outer->GetAnimatorController());

    over->SetAnimatorController(base);
    EXPECT_EQ(0, s_Changes);
    EXPECT_EQ(base, AnimatorOverrideController::GetEffectiveController(over));
    EXPECT_EQ(base, AnimatorOverrideController::GetEffectiveController(base));
    EXPECT_EQ(nullptr, AnimatorOverrideController::GetEffectiveController(nullptr));

    // Without a base every forward answers empty; the pairs stay for a base that comes back.
    over->SetClip("Walk", sneak, true);
    over->SetAnimatorController(PPtr<RuntimeAnimatorController>());
    EXPECT_EQ(2, s_Changes);
    EXPECT_EQ(nullptr, over->GetAsset(true));
    EXPECT_EQ(nullptr, over->GetAnimationSetBindings());
    EXPECT_TRUE(over->GetAnimationClips().empty());
    EXPECT_TRUE(over->GetBehaviours().empty());
    EXPECT_FALSE(over->HasMultiThreadedStateMachine());
    EXPECT_EQ("", std::string(over->StringFromID(TestSupport::ControllerNameHash("Walking")).c_str()));
    over->SetAnimatorController(base);
    EXPECT_EQ((Clips{sneak, run}), over->GetAnimationClips());
    EXPECT_EQ("Walking", std::string(over->StringFromID(TestSupport::ControllerNameHash("Walking")).c_str()));

    // The base's clean-up reaches the override's users.
    DestroySingleObject(base);
    EXPECT_EQ(4, s_Changes);
    EXPECT_EQ(nullptr, over->GetAsset(true));
}

// The clips of a controller's set bindings, in its clip order.
Clips SetClips(RuntimeAnimatorController& controller)
{
    Clips clips;
    const OstraEngine::Animation::AnimationSetBindings* bindings = controller.GetAnimationSetBindings();
    for (uint32_t i = 0; bindings != nullptr && i < bindings->animationSet->m_ClipCount; ++i)
        clips.push_back(static_cast<AnimationClip*>(bindings->animationSet->m_ClipArray[i].m_Clip));
    return clips;
}

// Both controllers are linked with the clips they bind (the override with its replacements and the
// base clips it keeps); a changed clip reaches them and their users, and a destroyed one leaves no
// link and no binding behind.
TEST_F(AnimatorOverrideControllerTest, ControllersHearOfTheirClipsChangesAndGoingAndBindThemAgain)
{
    over->SetClip("Run", sneak, true);
    EXPECT_EQ((Clips{walk, run}), SetClips(*base));
    EXPECT_EQ((Clips{walk, sneak}), SetClips(*over));
    const struct
    {
        AnimationClip* clip;
        size_t users; // dependency lists linked with the clip
    } links[] = {{walk, 2}, {run, 1}, {sneak, 1}};
    for (const auto& link : links)
        EXPECT_EQ(link.users, link.clip->GetUserList().GetSize()) << link.clip->GetName();
    EXPECT_EQ(2u, base->GetDependencyList().GetSize());

    // Through the base and through its own link the override drops its bindings and tells its users;
    // binding again links each clip once.
    s_Changes = 0;
    run->ClearCurves();
    EXPECT_EQ(1, s_Changes);
    walk->SetName("Stroll");
    EXPECT_EQ(3, s_Changes);
    walk->SetName("Stroll"); // the same name is no change
    EXPECT_EQ(3, s_Changes);
    EXPECT_EQ((Clips{walk, run}), SetClips(*base));
    EXPECT_EQ((Clips{walk, sneak}), SetClips(*over));
    for (const auto& link : links)
        EXPECT_EQ(link.users, link.clip->GetUserList().GetSize()) << link.clip->GetName();

    DestroySingleObject(walk);
    DestroySingleObject(sneak);
    EXPECT_EQ(1u, base->GetDependencyList().GetSize());
    EXPECT_EQ(0u, over->GetDependencyList().GetSize());
    // Bound again, neither holds a destroyed clip; the override whose replacement went plays the
    // base clip, whose changes reach it through the base.
    EXPECT_EQ((Clips{nullptr, run}), SetClips(*base));
    EXPECT_EQ((Clips{nullptr, run}), SetClips(*over));
    EXPECT_EQ(1u, run->GetUserList().GetSize());
    // A controller that goes unlinks itself from its clips.
    DestroySingleObject(base);
    EXPECT_EQ(0u, run->GetUserList().GetSize());
}

TEST_F(AnimatorOverrideControllerTest, TheStoredFormReadsBackInEveryReaderAndALoadedCycleEnds)
{
    over->SetClip("Run", sneak, true);
    TypeTree tree;
    GenerateTypeTree(*over, tree);
    for (TestSupport::ReaderKind kind :
         {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        const char* how = TestSupport::ReaderName(kind);
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*over, TestSupport::IsSwapped(kind));
        AnimatorOverrideController* copy = New<AnimatorOverrideController>("");
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        copy->AwakeFromLoad(0);
        EXPECT_EQ("Over", std::string(copy->GetName())) << how;
        EXPECT_EQ((Clips{walk, sneak}), copy->GetAnimationClips()) << how;
        dynamic_array<uint8_t> again = TestSupport::WriteObject(*copy, TestSupport::IsSwapped(kind));
        EXPECT_TRUE(again.size() == bytes.size() && memcmp(again.data(), bytes.data(), bytes.size()) == 0) << how;
        // The loaded copy is on the base's user list: the base's change reaches the copy's users.
        AnimatorController* user = New<AnimatorController>("User");
        UserListNode node(user);
        copy->GetUserList().AddUser(node);
        const int before = s_Changes;
        base->InvalidateAnimatorController(false);
        EXPECT_EQ(before + 2, s_Changes) << how; // the listener of `over` and the copy's user
    }

    // Two override controllers stored as each other's base: nothing follows the loop for ever.
    AnimatorOverrideController* first = New<AnimatorOverrideController>("First");
    AnimatorOverrideController* second = New<AnimatorOverrideController>("Second");
    const size_t controllerAt = (4 + std::strlen("Over") + 3) & ~(size_t)3;
    const std::pair<AnimatorOverrideController*, AnimatorOverrideController*> links[] = {{first, second}, {second, first}};
    for (const auto& link : links)
    {
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*over, false);
        const int32_t target = link.second->GetInstanceID();
        memcpy(bytes.data() + controllerAt, &target, 4);
        TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *link.first);
    }
    ASSERT_EQ(second, (RuntimeAnimatorController*)first->GetAnimatorController());
    ASSERT_EQ(first, (RuntimeAnimatorController*)second->GetAnimatorController());
    first->AwakeFromLoad(0);
    second->AwakeFromLoad(0);
    EXPECT_EQ(nullptr, AnimatorOverrideController::GetEffectiveController(first));
    EXPECT_EQ(nullptr, first->GetAsset(true));
    EXPECT_EQ(nullptr, second->GetAnimationSetBindings());
    EXPECT_TRUE(first->GetAnimationClips().empty());
    EXPECT_EQ("", std::string(second->StringFromID(1).c_str()));
    first->ManualDirty();
}
} // namespace
