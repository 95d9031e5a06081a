// Random bytes read as a stored controller or an override controller through the streamed and the
// tolerant readers, in either byte order, then woken as a load does and used: the constant (a
// damaged one must be refused at load, so whatever is kept passes the validator and has its
// instance records made), the names, the clip lists and set bindings, the override's queries and
// edits, and the object written out again. An override reads its base reference from the data; the
// seeds name a controller of the fuzzer's own, made at start-up with the same instance IDs each run.
//
// An Animator record is read the same way, put on a small character (a root and a child) and used:
// bound, updated by hand, re-culled and re-moded, played and destroyed with its game object.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bit 2: an
// override controller; bit 3: an Animator), the rest is the object data.
//
// Seeds: run with OSTRA_CONTROLLER_SEEDS=<folder> set and the fuzzer writes a controller and an
// override controller over it and an Animator playing it, in every mode, there and exits; Fuzz/corpus/AnimatorController was
// made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "Animation/ControllerWriter.h"
#include "Animation/LegacyAnimationWorld.h"
#include "ObjectSeedFiles.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/ObjectStreams.h"

namespace
{
AnimatorController* g_Base = nullptr;
AnimationClip* g_Clips[3] = {};
TypeTree g_ControllerTree;
TypeTree g_OverrideTree;
TypeTree g_AnimatorTree;

void FrameTimes(DirectorFrameTimes& times)
{
    times.deltaTime = 0.1f;
    times.unscaledDeltaTime = 0.1;
    times.fixedDeltaTime = 0.02f;
    times.timeScale = 1.0f;
}

template<class T>
T* New(const char* name)
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->SetName(name);
    return object;
}

void Start()
{
    // The controllers' classes and the Animator's, initialised as the animation module does.
    LegacyAnimationWorld::Start(nullptr, false, true);
    SetDirectorTimeSource(&FrameTimes);
    const char* names[] = {"Walk", "Run", "Sneak"};
    for (int i = 0; i < 3; ++i)
        g_Clips[i] = New<AnimationClip>(names[i]);
    g_Base = New<AnimatorController>("Base");
    TestSupport::FillStateController(*g_Base, {"Walking", "Running", "Standing"}, {"Fast", "Armed"},
                                     std::vector<PPtr<AnimationClip> >{g_Clips[0], g_Clips[1]});
}

void UseController(RuntimeAnimatorController& controller)
{
    volatile size_t sink = 0;
    trelim::animation::ControllerConstant* constant = controller.GetAsset(true);
    if (constant != nullptr)
    {
        // A loaded constant is only kept when it holds together.
        if (!trelim::animation::IsValidControllerConstant(*constant))
            __builtin_trap();
        trelim::memory::ChainedAllocator allocator(trelim::memory::kConstantBlockSize);
        trelim::animation::ControllerMemory* memory = trelim::animation::CreateControllerMemory(constant, allocator);
        trelim::animation::ControllerWorkspace* workspace = trelim::animation::CreateControllerWorkspace(constant, allocator);
        trelim::animation::DestroyControllerWorkspace(workspace, allocator);
        trelim::animation::DestroyControllerMemory(memory, allocator);
    }
    sink = sink + controller.GetAnimationClips().size() + controller.StringFromID(0).size() + controller.GetBehaviours().size();
    sink = sink + (controller.GetAnimationSetBindings() != nullptr ? 1 : 0) + (controller.HasMultiThreadedStateMachine() ? 1 : 0);
    dynamic_array<uint8_t> again = TestSupport::WriteObject(controller, false);
    (void)sink;
}

void UseOverride(AnimatorOverrideController& over)
{
    volatile size_t sink = 0;
    sink = sink + over.GetOriginalClips().size() + over.GetOverrideClips().size();
    sink = sink + (over.GetClip("Walk", true) != nullptr ? 1 : 0) + (over.GetClip("Run", false) != nullptr ? 1 : 0);
    (void)AnimatorOverrideController::GetEffectiveController(&over);
    over.SetClip("Run", g_Clips[2], true);
    UseController(over);
    over.PerformOverrideClipListCleanup();
    over.SetAnimatorController(g_Base);
    UseController(over);
    (void)sink;
}

// A root with a child, the Animator's game object.
GameObject& Rig()
{
    GameObject& root = CreateGameObject("Rig", "Transform", nullptr);
    GameObject& child = CreateGameObject("Child", "Transform", nullptr);
    child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
    return root;
}

void UseAnimator(Animator& animator)
{
    volatile size_t sink = 0;
    animator.AwakeFromLoad(0);
    sink = sink + (animator.Prepare() ? 1 : 0);
    dynamic_array<StageDesc> stages(kMemTempAlloc);
    animator.GetStages(stages);
    for (int i = 0; i < 3; ++i)
        animator.UpdateWithDelta(0.1f * (float)i);
    animator.SetCullingMode(animator.GetCullingMode() + 1);
    animator.SetUpdateMode(animator.GetUpdateMode() ^ 1);
    animator.SetRuntimeAnimatorController(g_Base);
    animator.UpdateWithDelta(0.1f);
    animator.SetHasTransformHierarchy(!animator.GetHasTransformHierarchy());
    animator.UpdateWithDelta(0.1f);
    sink = sink + animator.GetAnimationClips().size() + (animator.IsInitialized() ? 1 : 0);
    dynamic_array<uint8_t> again = TestSupport::WriteObject(animator, false);
    (void)sink;
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Start();
    if (const char* folder = getenv("OSTRA_CONTROLLER_SEEDS"))
    {
        const char* names[] = {"controller", "override", "animator"};
        FuzzSupport::WriteObjectSeeds(
            folder, names, 3,
            [](int kind) -> Object* {
                if (kind == 0)
                    return g_Base;
                if (kind == 2)
                {
                    std::string error;
                    Animator* animator = static_cast<Animator*>(AddComponent(Rig(), Animator::GetClassIDStatic(), nullptr, &error));
                    animator->SetRuntimeAnimatorController(g_Base);
                    animator->SetCullingMode(1);
                    return animator;
                }
                AnimatorOverrideController* over = New<AnimatorOverrideController>("Over");
                over->SetAnimatorController(g_Base);
                over->SetClip("Walk", g_Clips[2], true);
                over->SetClip("Run", PPtr<AnimationClip>(), true);
                return over;
            },
            [](int kind) { return kind == 0 ? 0 : (kind == 1 ? 4 : 8); },
            [](Object* object) {
                if (Animator* animator = dynamic_cast<Animator*>(object))
                    DestroyObjectHighLevel(animator->GetGameObjectPtr());
                else if (object != g_Base)
                    DestroySingleObject(object);
            });
        exit(0);
    }
    AnimatorController* controller = New<AnimatorController>("");
    GenerateTypeTree(*controller, g_ControllerTree, kNoTransferInstructionFlags);
    DestroySingleObject(controller);
    AnimatorOverrideController* over = New<AnimatorOverrideController>("");
    GenerateTypeTree(*over, g_OverrideTree, kNoTransferInstructionFlags);
    DestroySingleObject(over);
    Animator* animator = New<Animator>("");
    GenerateTypeTree(*animator, g_AnimatorTree, kNoTransferInstructionFlags);
    DestroySingleObject(animator);
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    const TestSupport::ReaderKind kind = (TestSupport::ReaderKind)(mode & 3);
    if (mode & 8)
    {
        // Read loose, then put on the rig: the stored owner reference is the data's, not a game object's.
        Animator* animator = static_cast<Animator*>(Object::Produce(Animator::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        TestSupport::ReadObject(kind, bytes, g_AnimatorTree, *animator);
        animator->SetGameObjectInternal(nullptr);
        GameObject& rig = Rig();
        GameObject::AddComponentInternal(rig, *animator);
        UseAnimator(*animator);
        DestroyObjectHighLevel(&rig);
        if (DirectorManager* director = GetDirectorManagerPtr())
            director->DestroyPendingPlayables();
    }
    else if (mode & 4)
    {
        AnimatorOverrideController* over = New<AnimatorOverrideController>("");
        TestSupport::ReadObject(kind, bytes, g_OverrideTree, *over);
        over->AwakeFromLoad(0);
        UseOverride(*over);
        DestroySingleObject(over);
    }
    else
    {
        AnimatorController* controller = New<AnimatorController>("");
        TestSupport::ReadObject(kind, bytes, g_ControllerTree, *controller);
        controller->AwakeFromLoad(0);
        UseController(*controller);
        DestroySingleObject(controller);
    }
    return 0;
}
