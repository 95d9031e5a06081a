// Random bytes read as a stored controller or an override controller through the streamed and the
// tolerant readers, in either byte order, then woken as a load does and used: the constant (a
// damaged one must be refused at load, so whatever is kept passes the validator and has its
// instance records made), the names, the clip lists and set bindings, the override's queries and
// edits, and the object written out again. An override reads its base reference from the data; the
// seeds name a controller of the fuzzer's own, made at start-up with the same instance IDs each run.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bit 2: an
// override controller), the rest is the object data.
//
// Seeds: run with OSTRA_CONTROLLER_SEEDS=<folder> set and the fuzzer writes a controller and an
// override controller over it, in every mode, there and exits; Fuzz/corpus/AnimatorController was
// made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "Animation/ControllerWriter.h"
#include "ObjectSeedFiles.h"
#include "Runtime/Animation/AnimationClip.h"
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

template<class T>
T* New(const char* name)
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->SetName(name);
    return object;
}

void Start()
{
    TestSupport::StartControllerClasses();
    GameObject::InitializeMessageHandlers();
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
        const char* names[] = {"controller", "override"};
        FuzzSupport::WriteObjectSeeds(
            folder, names, 2,
            [](int kind) -> RuntimeAnimatorController* {
                if (kind == 0)
                    return g_Base;
                AnimatorOverrideController* over = New<AnimatorOverrideController>("Over");
                over->SetAnimatorController(g_Base);
                over->SetClip("Walk", g_Clips[2], true);
                over->SetClip("Run", PPtr<AnimationClip>(), true);
                return over;
            },
            [](int kind) { return kind == 0 ? 0 : 4; },
            [](RuntimeAnimatorController* object) {
                if (object != g_Base)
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
    if (mode & 4)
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
