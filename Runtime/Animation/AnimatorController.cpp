/*
 * Holds a compiled controller constant and the curve bindings made from it in two separate
 * allocators, so that the bindings can be dropped and rebuilt while the constant stays. The
 * constant arrives either through Transfer, which reads it and checks it against the clip list, or
 * through SetAsset after ResetAllocator. AwakeFromLoad then links the clips and builds the
 * bindings. A clip that changes or goes sends a message back, which drops the bindings and is
 * passed on to the controller's users. The base class also builds and frees a one-state controller
 * around a lone clip, and those two functions must mirror each other.
 */
#include "Runtime/Animation/AnimatorController.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(RuntimeAnimatorController)
IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)

using trelim::animation::ControllerConstant;

namespace
{
// Given to both chained allocators of a controller, the one for the constant and the one for the
// bindings.
const size_t kControllerBlockSize = 4096;
} // namespace

// ---- the base ----------------------------------------------------------------------------------

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_UserList(this), m_DependencyList(this)
{
}

void RuntimeAnimatorController::MainThreadCleanup()
{
    // Sent before the lists are cleared: once m_UserList is empty, the message would reach nobody.
    m_UserList.SendMessage(kDidModifyAnimatorController);
    m_DependencyList.Clear();
    m_UserList.Clear();
    Super::MainThreadCleanup();
}

void RuntimeAnimatorController::RegisterAnimationClips()
{
    const std::vector<PPtr<AnimationClip> > clips = GetAnimationClipsToRegister();
    // Dropping the old links first makes the call repeatable: a clip no longer listed loses its
    // link, and one still listed is linked afresh.
    m_DependencyList.Clear();
    m_DependencyList.Reserve((unsigned)clips.size());
    // A reference that resolves to no clip is skipped, so fewer links than reserved may result.
    for (const PPtr<AnimationClip>& entry : clips)
        if (AnimationClip* clip = entry)
            clip->AddObjectUser(m_DependencyList);
}

ControllerConstant* RuntimeAnimatorController::BuildCustomController(const AnimationClip& clip, const ControllerConstant* source,
                                                                     trelim::memory::Allocator& allocator)
{
    using namespace trelim;
    using namespace trelim::animation;
    const char* name = clip.GetName();
    // The hash covers the characters of the name without the closing zero. The same value is
    // passed for three consecutive arguments of the state below.
    const uint32_t id = CRCDone(CRCFeed(CRCBegin(), name, std::strlen(name)));
    BlendTreeConstant* tree = CreateBlendTreeConstant(0, allocator);
    statemachine::StateConstant* state = statemachine::CreateStateConstant(nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, &tree, 1,
                                                                           id, id, id, 0, true, allocator);
    statemachine::StateMachineConstant* machine =
        statemachine::CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, allocator);
    LayerConstant* layer = CreateLayerConstant(0, 0, allocator);
    // The 66 bits need three 32-bit words: two hold 64 of them and the third holds the last 2.
    const bitset<66u> full = human::FullBodyMask();
    layer->m_BodyMask.word0 = full.words[0];
    layer->m_BodyMask.word1 = full.words[1];
    layer->m_BodyMask.word2 = full.words[2];
    layer->m_SkeletonMask = nullptr;
    // Without a source, or with one that has no layout, the copy below is made from null with a
    // count of 0.
    const ValueArrayConstant* sourceLayout = source != nullptr ? source->m_Values.Get() : nullptr;
    ValueArrayConstant* layout =
        CreateValueArrayConstantCopy(sourceLayout, sourceLayout != nullptr ? sourceLayout->m_Count : 0, allocator);
    // Made from the new layout rather than the source's, so the values belong with the copy that
    // is stored beside them.
    ValueArray* values = CreateValueArray(layout, allocator);
    // With no source defaults to copy, the values stay as CreateValueArray made them.
    if (source != nullptr && !source->m_DefaultValues.IsNull())
        ValueArrayCopy(source->m_DefaultValues.Get(), values);
    return CreateControllerConstant(1, &layer, 1, &machine, layout, values, 0, allocator);
}

OstraEngine::Animation::AnimationSetBindings* RuntimeAnimatorController::CreateSetBindings(const ControllerConstant* constant,
                                                                                         const std::vector<PPtr<AnimationClip> >& clips,
                                                                                         trelim::memory::Allocator& allocator)
{
    // The builder takes a dynamic_array, so the vector's references are copied into a temporary
    // one that lives only for this call.
    dynamic_array<PPtr<AnimationClip> > list(kMemTempAlloc);
    list.assign(clips.data(), clips.data() + clips.size());
    return OstraEngine::Animation::CreateAnimationSetBindings(constant, list, allocator);
}

void RuntimeAnimatorController::DestroyCustomController(ControllerConstant* constant, trelim::memory::Allocator& allocator)
{
    using namespace trelim;
    using namespace trelim::animation;
    if (constant == nullptr)
        return;
    // Only element 0 of each array is followed, which matches what BuildCustomController makes:
    // one layer, one machine, one state, one tree. The pointers to the machine and the state are
    // fetched first, and each record is freed only after those found through it, since a freed
    // parent could no longer lead to its children.
    statemachine::StateMachineConstant* machine = constant->m_StateMachineArray[0].Get();
    statemachine::StateConstant* state = machine->m_StateConstantArray[0].Get();
    DestroyBlendTreeConstant(state->m_BlendTreeConstantArray[0].Get(), allocator);
    statemachine::DestroyStateConstant(state, allocator);
    statemachine::DestroyStateMachineConstant(machine, allocator);
    DestroyLayerConstant(constant->m_LayerArray[0].Get(), allocator);
    DestroyValueArray(constant->m_DefaultValues.Get(), allocator);
    DestroyValueArrayConstant(constant->m_Values.Get(), allocator);
    DestroyControllerConstant(constant, allocator);
}

// ---- the stored controller ---------------------------------------------------------------------

AnimatorController::AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Allocator(kControllerBlockSize), m_Controller(nullptr), m_BindingsAllocator(kControllerBlockSize),
      m_AnimationSetBindings(nullptr), m_ControllerSize(0), m_MultiThreadedStateMachine(true)
{
}

AnimatorController::~AnimatorController()
{
    // The bindings were made over the constant, so they go before its memory does.
    DropSetBindings();
    m_Allocator.Reset();
    m_Controller = nullptr;
}

void AnimatorController::DropSetBindings()
{
    // The bindings are not freed one by one: the reset gives up their whole allocator. A pointer
    // obtained earlier from GetAnimationSetBindings must not be used after this.
    m_AnimationSetBindings = nullptr;
    m_BindingsAllocator.Reset();
}

void AnimatorController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Called for its effect, not its result: it links the clips and builds the bindings now
    // instead of at the first request. Without a constant it does nothing.
    GetAnimationSetBindings();
}

OstraEngine::Animation::AnimationSetBindings* AnimatorController::GetAnimationSetBindings()
{
    // Bindings that exist are returned as they are. Without a constant the result is null and no
    // clip gets linked.
    if (m_AnimationSetBindings == nullptr && m_Controller != nullptr)
    {
        // Linked with the clips first, so that a change of one of them drops what is made here.
        RegisterAnimationClips();
        m_AnimationSetBindings = CreateSetBindings(m_Controller, m_AnimationClips, m_BindingsAllocator);
    }
    return m_AnimationSetBindings;
}

void AnimatorController::OnClipChanged()
{
    // Dropped before the users are told, so a user that asks for the bindings while handling the
    // message gets new ones, not those made over the old clip.
    DropSetBindings();
    InvalidateAnimatorController(true);
}

void AnimatorController::InitializeClass()
{
    // The cast relies on the handler being registered under this class's own ID. The lambda
    // captures nothing and takes the controller from the receiver argument.
    const auto changed = [](Object* receiver, int, MessageData&) { static_cast<AnimatorController*>(receiver)->OnClipChanged(); };
    GameObject::RegisterMessageHandler(kClassID, kDidModifyMotion, changed, 0);
    GameObject::RegisterMessageHandler(kClassID, kDidDeleteMotion, changed, 0);
}

void AnimatorController::ClearAsset()
{
    m_Controller = nullptr;
    DropSetBindings();
    // From here on a changed clip no longer reaches this controller, until RegisterAnimationClips
    // links it again.
    m_DependencyList.Clear();
    m_TOS.clear();
    m_Allocator.Reset();
    m_AnimationClips.clear();
    m_StateMachineBehaviours.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear();
    // Back to the value the constructor gives it.
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::MainThreadCleanup()
{
    // Runs before the base class tells the users, so one that asks for the asset in response
    // already gets null.
    ClearAsset();
    Super::MainThreadCleanup();
}

core::string AnimatorController::StringFromID(uint32_t id) const
{
    // Looked up with find, so an unknown identifier adds no entry to the map and yields an empty
    // string.
    TOSMap::const_iterator found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : core::string();
}

std::vector<PPtr<DavaVurudirov> > AnimatorController::GetBehaviours(MonoClass* klass)
{
    std::vector<PPtr<DavaVurudirov> > found;
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    MonoClass* base = core != nullptr ? core->stateMachineBehaviour : nullptr;
    // The base class itself is accepted too, and then every behaviour deriving from it matches. A
    // null class, or a base class that could not be found, counts as not deriving.
    const bool derives = klass != nullptr && base != nullptr && (klass == base || scripting_class_is_subclass_of(klass, base));
    if (!derives)
    {
        // Either class may be null here, so each name has a fallback. With both null the text
        // reads "'' is not a sub class of 'StateMachineBehaviour'".
        DebugStringToFile(Format("'%s' is not a sub class of '%s'", klass != nullptr ? scripting_class_get_name(klass) : "",
                                 base != nullptr ? scripting_class_get_name(base) : "StateMachineBehaviour"),
                          0, __FILE__, __LINE__, 1, GetInstanceID());
        return found;
    }
    for (const PPtr<DavaVurudirov>& entry : m_StateMachineBehaviours)
    {
        DavaVurudirov* behaviour = entry;
        // Entries that resolve to no object, or to one without a class, are passed over. The
        // matches keep the order of the stored list.
        MonoClass* own = behaviour != nullptr ? behaviour->GetClass() : nullptr;
        if (own != nullptr && (own == klass || scripting_class_is_subclass_of(own, klass)))
            found.push_back(entry);
    }
    return found;
}

void AnimatorController::InvalidateAnimatorController(bool)
{
    // The bindings are not touched here. Callers whose change affects them, such as OnClipChanged
    // and SetAsset, drop them beforehand.
    m_UserList.SendMessage(kDidModifyAnimatorController);
}

trelim::memory::ChainedAllocator& AnimatorController::ResetAllocator()
{
    // This frees the current constant, so GetAsset returns null until SetAsset supplies the one
    // built in the returned allocator.
    m_Allocator.Reset();
    m_Controller = nullptr;
    DropSetBindings();
    return m_Allocator;
}

void AnimatorController::SetAsset(ControllerConstant* constant, uint32_t size, const TOSMap& table,
                                  const std::vector<PPtr<AnimationClip> >& clips)
{
    // m_Allocator must not be reset here, because the new constant already lives in it.
    m_Controller = constant;
    DropSetBindings(); // built again over the new constant and clips
    m_ControllerSize = size;
    m_TOS = table;
    m_AnimationClips = clips;
    // Needs the constant and the clip list in place, since it builds the bindings from both. It
    // also comes before the message, so the users find the controller ready.
    AwakeFromLoad(0);
    InvalidateAnimatorController(true);
}

void AnimatorController::PrepareToRead(size_t bytesLeft)
{
    m_Allocator.Reset();
    DropSetBindings();
    // The size was read from the stream just before, so the bytes left there are passed along to
    // bound the reservation.
    m_Allocator.Reserve(BoundedConstantReserve(m_ControllerSize, bytesLeft, 4));
    m_Controller = trelim::memory::Construct<ControllerConstant>(m_Allocator);
}

void AnimatorController::ValidateLoadedConstant()
{
    if (m_Controller == nullptr)
        return;
    // The checks below look at the constant as a whole; one that fails is dropped entirely, not
    // repaired.
    const ControllerConstant& constant = *m_Controller;
    // A constant the stream did not hold (an older or partial type tree) stays the empty one.
    const bool empty = constant.m_LayerCount == 0 && constant.m_StateMachineCount == 0 && constant.m_Values.IsNull() &&
                       constant.m_DefaultValues.IsNull();
    // The clip count is an exclusive bound: with 3 clips the leaves may name indices 0 to 2.
    if (empty || (trelim::animation::IsValidControllerConstant(constant) &&
                  trelim::animation::LeavesNameClipsBelow(constant, (uint32_t)m_AnimationClips.size())))
        return;
    DebugStringToFile(Format("The Animator Controller (%s) you have used is not valid. Animations will not play", GetName()), 0,
                      __FILE__, __LINE__, 512, GetInstanceID());
    // With the constant gone, GetAnimationSetBindings returns null and AwakeFromLoad builds
    // nothing. The names, clips and behaviours that were read stay.
    m_Allocator.Reset();
    m_Controller = nullptr;
    DropSetBindings();
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(5);
    Super::Transfer(transfer);
    // Comes ahead of the constant because PrepareToRead uses the size to reserve memory for it.
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if (transfer.IsReading())
    {
        if (m_Controller == nullptr)
            PrepareToRead(GetTransferBytesLeft(transfer));
        // The transfer's user data lends m_Allocator to the records read beneath the constant. The
        // caller's own value is put back right after, so the later fields are transferred with it
        // in place. The cast to the base type is made before the pointer loses its type.
        void* callerData = transfer.GetUserData();
        SetTransferUserData(transfer, static_cast<trelim::memory::Allocator*>(&m_Allocator));
        transfer.Transfer(*m_Controller, "m_Controller");
        SetTransferUserData(transfer, callerData);
        // A failed read may leave the constant half filled, so it is given up whole. The remaining
        // fields are still transferred, and validation then finds null and returns.
        if (TransferReadFailed(transfer))
        {
            m_Allocator.Reset();
            m_Controller = nullptr;
            DropSetBindings();
        }
    }
    else if (m_Controller != nullptr)
        transfer.Transfer(*m_Controller, "m_Controller");
    else
    {
        // A constant is always written: an empty one for a controller without.
        ControllerConstant none;
        transfer.Transfer(none, "m_Controller");
    }
    // Names from an earlier load are removed before the stored ones are read.
    if (transfer.IsReading())
        m_TOS.clear();
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", (TransferMetaFlags)1);
    transfer.Align();
    // Left until last because the check needs the clip count, and the clips are read after the
    // constant.
    if (transfer.IsReading())
        ValidateLoadedConstant();
}

void RegisterClass_RuntimeAnimatorController()
{
    RegisterInitializeClassCallback(RuntimeAnimatorController::GetClassIDStatic(), &RuntimeAnimatorController::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

void RegisterClass_AnimatorController()
{
    // Unlike the base class, this one passes InitializeClass, which registers the handlers for
    // clip messages.
    RegisterInitializeClassCallback(AnimatorController::GetClassIDStatic(), &AnimatorController::RegisterClass,
                                    &AnimatorController::InitializeClass, nullptr, nullptr);
}
