/*
 * Binds a game object's transforms and properties to the animation that drives them. CreateObject
 * builds in layers: the avatar records, the curve bindings laid over them, then the playable's
 * memory. ClearObject waits for the running job and takes the layers down, and Prepare builds them
 * again on demand. m_BoundPlayable is the animated graph: either m_ControllerPlayable, which the
 * Animator makes and destroys itself, or a user's graph, which it only points at. Avatar and
 * binding records come from two allocators that are reset whole, so no pointer into them may
 * outlive the reset.
 */
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/ClipSampling.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/Animation/AnimationBindingConstants.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/CallbackArray.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializeUtility.h"

using namespace trelim::animation;
using namespace OstraEngine::Animation;

IMPLEMENT_OBJECT_SERIALIZE(Animator)

namespace
{
// The Animators that have played a user graph's node: few, and walked only when a node is freed.
// Made with the first and given back by the class's clean-up (nodes freed after it find none).
std::vector<Animator*>* gUserGraphPlayers = nullptr;
} // namespace

// ---- data sets ---------------------------------------------------------------------------------

void Animator::AvatarDataSet::Reset(trelim::memory::Allocator& allocator, trelim::memory::Allocator& memory)
{
    if (m_OwnsAvatarConstant)
        DestroyAvatarConstant(m_AvatarConstant, allocator);
    DestroyAvatarInput(m_AvatarInput, allocator);
    DestroyAvatarOutput(m_AvatarOutput, allocator);
    // A non-zero size marks memory held as one block, freed with a single call. Zero, which
    // SetupAvatarDataSet sets, marks memory made by CreateAvatarMemory, which has to be taken
    // apart by its own destroy function.
    if (m_AvatarMemorySize != 0)
        memory.Deallocate(m_AvatarMemory);
    else
        DestroyAvatarMemory(m_AvatarMemory, memory);
    DestroyAvatarWorkspace(m_AvatarWorkspace, allocator);
    DestroyAvatarBindingConstant(m_AvatarBindingConstant, allocator);
    *this = AvatarDataSet();
}

void Animator::BindingsDataSet::Reset(trelim::memory::Allocator& allocator)
{
    // Only the generic constant is destroyed. The set bindings are merely pointed at: they belong
    // to the controller or, for a user graph, to m_OwnedAnimationSetBindings.
    DestroyAnimatorGenericBindings(m_GenericBindingConstant, allocator);
    m_GenericBindingConstant = nullptr;
    m_AnimationSetBindings = nullptr;
    m_Self = nullptr;
}

void Animator::AutoTrelimDataSet::Reset()
{
    // The generic bindings point into the animation set bindings, so they go first and the set
    // bindings last. Each pointer is nulled after its release, which leaves the set ready for
    // another Reset.
    m_BindingsDataSet.Reset(m_Allocator);
    m_AvatarDataSet.Reset(m_Allocator);
    DestroyControllerMemory(m_ControllerMemory, m_Allocator);
    m_ControllerMemory = nullptr;
    RuntimeAnimatorController::DestroyCustomController(m_ControllerConstant, m_Allocator);
    m_ControllerConstant = nullptr;
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    m_AnimationSetBindings = nullptr;
}

// ---- construction ------------------------------------------------------------------------------

Animator::Animator(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode),
      m_Visible(false),
      m_ApplyRootMotion(false),
      m_FireEvents(true),
      m_HasTransformHierarchy(true),
      m_LinearVelocityBlending(false),
      m_CullingMode(kCullAlwaysAnimate),
      m_UpdateMode(kAnimatorUpdateNormal),
      m_PassFlags(0),
      m_RecorderMode(kRecorderOffline),
      m_Speed(1.0f),
      m_ControllerPlayable(nullptr),
      m_BoundPlayable(nullptr),
      m_DeltaPosition(0, 0, 0),
      m_DeltaRotation(0, 0, 0, 1),
      m_Velocity(0, 0, 0),
      m_AngularVelocity(0, 0, 0),
      m_MatchStartTime(-1.0f),
      m_MustCompleteMatch(false),
      m_PlaybackDeltaTime(0.0f),
      m_Allocator(kMemAnimation),
      m_RecordAllocator(4096),
      m_BindingRecords(4096),
      m_SamplingDataSet(m_Allocator),
      m_PivotPosition(0, 0, 0),
      m_TargetPosition(0, 0, 0),
      m_TargetRotation(0, 0, 0, 1),
      m_MatchStateID(-1),
      m_MatchPosition(0, 0, 0),
      m_MatchRotation(0, 0, 0, 1),
      m_LogWarnings(true),
      m_ContainedRenderers(kMemAnimation),
      m_AnimatedRenderers(kMemAnimation),
      m_AvatarUserNode(this),
      m_AvatarUserID(0),
      m_DependencyList(this),
      m_Recorder(kMemAnimation),
      m_PlaybackTime(0.0f),
      m_AllowConstantClipSamplingOptimization(true),
      m_OwnedAnimationSetBindings(nullptr)
{
    // The fields each frame's loops read stay within three cache lines (184 bytes on 64-bit, 120 on 32-bit).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Animator, m_Fence) + sizeof(JobFence) - offsetof(Animator, m_Visible) <= 192, "the frame's fields are one run");
    // The five switches and the root-curve bits share the eight bytes before m_CullingMode. A
    // field added among them that no longer fits stops the build here instead of quietly moving
    // the frame's fields.
    static_assert(offsetof(Animator, m_CullingMode) - offsetof(Animator, m_Visible) == 8, "the root-curve bits fill the switches' padding");
    // The animation job's other fields follow them directly, in one run up to the walk plan.
    static_assert(offsetof(Animator, m_DeltaPosition) == offsetof(Animator, m_Fence) + sizeof(JobFence), "the job's run follows the loops' fields");
    // A failure here means a field was added between the fence and the walk plan; place it after
    // the plan unless the job reads it each frame.
    static_assert(offsetof(Animator, m_EvaluationPlan) - offsetof(Animator, m_DeltaPosition) <= 128, "the job's run before the walk plan spans two lines");
#pragma GCC diagnostic pop
}

Animator::~Animator()
{
    // Normally gone with MainThreadCleanup; an Animator destroyed without it leaves nothing behind.
    if (m_ControllerPlayable != nullptr || m_AvatarDataSet.m_IsInitialized || m_BindingsDataSet.m_GenericBindingConstant != nullptr)
    {
        ClearContainedRenderers();
        m_AvatarDataSet.Reset(m_RecordAllocator, m_Allocator);
        ReleaseBindingRecords();
        DestroyControllerPlayable();
    }
    else
        ClearContainedRenderers();
    if (gUserGraphPlayers != nullptr)
    {
        // ForgetFreedAnimationNode walks this list and reads each entry's members, so a destroyed
        // Animator must not remain in it. The list holds an Animator at most once, so one erase is
        // enough.
        const std::vector<Animator*>::iterator at = std::find(gUserGraphPlayers->begin(), gUserGraphPlayers->end(), this);
        if (at != gUserGraphPlayers->end())
            gUserGraphPlayers->erase(at);
    }
    m_AnimationClipCache.clear();
    ForgetControllerPlayableCache();
    m_PendingEvents.clear();
    m_Recorder.Clear();
    m_DependencyList.Clear();
    m_AnimatedRenderers.clear();
    m_SamplingDataSet.Reset();
}

// The order of the fields and the two Align calls make up the serialized layout. The aligns close
// the runs of one-byte switches, so a new switch belongs before an Align and a change of layout
// needs a new version number.
template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", (TransferMetaFlags)0x800000);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", (TransferMetaFlags)0x800000);
    // Data up to version 2 stored a single switch instead of the update mode. It is read here and
    // replaces whatever the m_UpdateMode transfer above left: true gives
    // kAnimatorUpdateAnimatePhysics, false gives kAnimatorUpdateNormal.
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        bool animatePhysics = false;
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        m_UpdateMode = animatePhysics ? kAnimatorUpdateAnimatePhysics : kAnimatorUpdateNormal;
    }
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", (TransferMetaFlags)0x800000);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", (TransferMetaFlags)0x800000);
    transfer.Align();
}

// Needs a game object with a transform, as nothing is checked here. Callers test GetGameObjectPtr
// or go through GetAvatarRoot first.
Transform& Animator::GetTransformRef() const
{
    return *static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
}

void Animator::WarningStringIfLoggingActive(const char*) const
{
    // The player reports no misuse of the script-facing calls.
}

// ---- life cycle --------------------------------------------------------------------------------

void Animator::Reset()
{
    // Restores the serialized switches only; the bindings are left as they are, so a caller that
    // needs them to follow the new values has to rebind.
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_UpdateMode = kAnimatorUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Rebind();
}

void Animator::Rebind()
{
    // The clear has to come before m_BoundPlayable is replaced: it releases the bindings and state
    // machine behaviours of the graph that is bound at that moment, and a user graph forgotten
    // first would keep them.
    ClearObject();
    // A controller playable is the Animator's own current playable; a user graph is forgotten.
    m_BoundPlayable = m_ControllerPlayable;
    CreateObject();
    InitializeVisibilityCulling();
}

// Each step uses the one before: the bindings need the avatar constant and output, the playable
// memory needs the generic bindings, and the renderers are collected from the finished bindings.
// Without an active game object nothing is built, and what exists is left alone.
void Animator::CreateObject()
{
    if (GetGameObjectPtr() == nullptr || !IsActive())
        return;
    ClearObject();
    InitializeAvatar();
    CreateBindings();
    CreatePlayableMemory();
    CollectAnimatedRenderers(m_BindingsDataSet);
}

// The lazy counterpart of ClearObject: setters and messages only clear, and the next Prepare
// builds again. It can still return false, for example on an inactive game object, where
// CreateObject does nothing.
bool Animator::Prepare()
{
    if (!IsInitialized())
        CreateObject();
    // The passes read the list of a user graph's controller nodes after this.
    if (m_BoundPlayable != m_ControllerPlayable)
        PrepareAnimatorControllerPlayableCache();
    // The input record is made anew with the controller's memory, so the speed is written on every
    // preparation and not only when it changes.
    if (ControllerInput* input = GetControllerInput())
        input->speed = m_Speed;
    return IsInitialized();
}

// The link is remembered as an instance ID and not as a pointer, so the avatar is looked up again
// here. When the lookup yields no Avatar the removal is skipped, and the ID is zeroed either way;
// 0 stands for no link.
void Animator::UnlinkAvatarUser()
{
    if (m_AvatarUserID != 0)
        if (Avatar* avatar = dynamic_cast<Avatar*>(Object::IDToPointer(m_AvatarUserID)))
            avatar->RemoveUser(*this);
    m_AvatarUserID = 0;
}

void Animator::InitializeAvatar()
{
    Avatar* avatar = m_Avatar;
    const AvatarConstant* constant = nullptr;
    if (avatar != nullptr)
    {
        constant = avatar->GetAsset();
        // Registers once per avatar: a repeated initialisation with the same one finds its ID
        // stored and adds no second user entry. A different avatar first loses the old link.
        if (m_AvatarUserID != avatar->GetInstanceID())
        {
            UnlinkAvatarUser();
            avatar->AddUser(*this);
            m_AvatarUserID = avatar->GetInstanceID();
        }
    }
    SetupAvatarDataSet(constant, m_AvatarDataSet, false);
}

// Makes the avatar records on first request, which is why a const getter casts its constness away.
// On an inactive game object nothing is made, and the result is null unless the records already
// exist.
const AvatarConstant* Animator::GetAvatarConstant() const
{
    if (!m_AvatarDataSet.m_IsInitialized && GetGameObjectPtr() != nullptr && IsActive())
        const_cast<Animator*>(this)->InitializeAvatar();
    return m_AvatarDataSet.m_AvatarConstant;
}

void Animator::SetupAvatarDataSet(const AvatarConstant* constant, AvatarDataSet& set, bool forceHierarchy)
{
    set.m_AvatarConstant = const_cast<AvatarConstant*>(constant);
    const uint32_t nodes = constant != nullptr && !constant->m_AvatarSkeleton.IsNull() ? constant->m_AvatarSkeleton->m_Count : 0;
    // Room for what the records take (a generic rig's some hundred bytes) with a wide margin.
    const bool humanRecord = constant != nullptr && !constant->m_Human.IsNull();
    // The reserve grows with the skeleton: a generic rig of 50 nodes asks for 2048 + 50 * 512 =
    // 27648 bytes. A human rig adds room for four poses, and no avatar at all leaves the bare
    // 2048.
    m_RecordAllocator.Reserve(2048 + (humanRecord ? 4 * sizeof(trelim::human::HumanPose) : 0) + (size_t)nodes * 512);
    if (constant == nullptr)
    {
        // Generic animation needs no avatar: an empty one stands in.
        set.m_AvatarConstant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), m_RecordAllocator);
        set.m_OwnsAvatarConstant = true;
    }
    // Zero tells AvatarDataSet::Reset to use DestroyAvatarMemory. This memory comes from
    // m_Allocator, unlike the other records here, so resetting the record allocator does not free
    // it and Reset must be called.
    set.m_AvatarMemorySize = 0;
    set.m_AvatarMemory = CreateAvatarMemory(set.m_AvatarConstant, m_Allocator);
    set.m_AvatarInput = CreateAvatarInput(set.m_AvatarConstant, m_RecordAllocator);
    set.m_AvatarWorkspace = CreateAvatarWorkspace(set.m_AvatarConstant, m_RecordAllocator);
    // Root motion output is also needed when a script handles OnAnimatorMove, even with
    // m_ApplyRootMotion off, because the script has to be given the motion.
    const bool rootMotion = m_ApplyRootMotion || SupportsOnAnimatorMove();
    set.m_AvatarOutput = CreateAvatarOutput(set.m_AvatarConstant, forceHierarchy || m_HasTransformHierarchy, rootMotion, m_RecordAllocator);
    // Without a transform there is nothing to bind to, so the binding constant is left unset while
    // the other records are still made.
    Transform* root = GetAvatarRoot();
    if (root != nullptr)
        set.m_AvatarBindingConstant = m_HasTransformHierarchy ? CreateAvatarBindingConstant(*root, set.m_AvatarConstant, m_RecordAllocator)
                                                              : CreateAvatarBindingConstantOpt(*root, set.m_AvatarConstant, m_RecordAllocator);
    if (GetGameObjectPtr() != nullptr)
    {
        // Starts the avatar's root at the object's current world position, rotation and scale.
        // From here on TransformChanged keeps it up to date.
        const Transform& self = GetTransformRef();
        Vector3f position;
        Quaternionf rotation;
        self.GetPositionAndRotation(position, rotation);
        set.m_AvatarMemory->m_AvatarX = math::trsX(position, rotation, self.GetWorldScaleLossy());
    }
    set.m_IsInitialized = true;
}

// Gives the transform under which the avatar's skeleton is bound. It is null only without a game
// object or transform; with no avatar, an empty skeleton or no match below, it is the Animator's
// own transform.
Transform* Animator::GetAvatarRoot()
{
    if (GetGameObjectPtr() == nullptr || GetGameObjectPtr()->GetTransformPtr() == nullptr)
        return nullptr;
    Transform& self = GetTransformRef();
    Avatar* avatar = m_Avatar;
    const AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull() || constant->m_AvatarSkeleton->m_Count == 0)
        return &self;
    // The rig may sit below the Animator: the transform under which the skeleton is found.
    Transform* found = FindAvatarRoot(*constant->m_AvatarSkeleton, constant->m_SkeletonNameIDArray.IsNull() ? nullptr : constant->m_SkeletonNameIDArray.Get(),
                                      constant->m_SkeletonNameIDCount, self, m_HasTransformHierarchy);
    return found != nullptr ? found : &self;
}

// Picks the source of the set bindings: a controller brings its own, while a user graph gets
// bindings made here over the clips its nodes play. With neither, or with a controller reference
// that does not resolve, nothing changes apart from the clip cache.
void Animator::CreateBindings()
{
    RuntimeAnimatorController* controller = m_Controller;
    SetupAnimationClipsCache();
    const ControllerConstant* controllerConstant = nullptr;
    AnimationSetBindings* bindings = nullptr;
    if (m_Controller.GetInstanceID() != 0)
    {
        if (controller == nullptr)
            return;
        controllerConstant = controller->GetAsset(true);
        // Subscribes to the controller as a user. ClearObject and the clips-only path of
        // SetRuntimeAnimatorController clear the list first, so that the subscription does not
        // outlast the controller it was made for.
        controller->GetUserList().AddUser(m_DependencyList);
        bindings = controller->GetAnimationSetBindings();
    }
    else
    {
        if (m_BoundPlayable == nullptr)
            return;
        // Bindings over the graph's clips are this Animator's: the ones of the previous binding go.
        ReleaseBindingRecords();
        dynamic_array<AnimationClip*> clips(kMemTempAlloc);
        for (AnimationClip* clip : m_AnimationClipCache)
            clips.push_back(clip);
        // Counts the curves before anything is made, so that the reserve fits them: clips with 100
        // curves in all ask for 16384 + 100 * 256 = 41984 bytes.
        size_t curves = 0;
        for (AnimationClip* clip : clips)
            curves += clip->GetBindingConstant().genericBindings.size();
        m_BindingRecords.Reserve(16384 + curves * 256);
        m_OwnedAnimationSetBindings = CreateAnimationSetBindings(clips, m_BindingRecords);
        bindings = m_OwnedAnimationSetBindings;
    }
    if (bindings == nullptr)
        return;
    // The graph's set bindings were just made among the new records.
    if (bindings != m_OwnedAnimationSetBindings)
        ReleaseBindingRecords();
    // By now the old records are released in both cases, so the generic constant is laid out in an
    // emptied allocator and nothing still refers to the previous one.
    SetupBindingsDataSet(controllerConstant, bindings, m_BindingsDataSet, m_AvatarDataSet);
    const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    // Condenses the root curve indices, where -1 means no such curve, into two bits that can be
    // tested without following the generic constant. A position index of 4 with rotation and scale
    // at -1 sets kRootPositionOrRotationCurves alone.
    m_RootCurves = 0;
    if (generic != nullptr && (generic->rootPositionIndex != -1 || generic->rootRotationIndex != -1))
        m_RootCurves |= kRootPositionOrRotationCurves;
    if (generic != nullptr && generic->rootScaleIndex != -1)
        m_RootCurves |= kRootScaleCurves;
    // Has to follow the new bindings: the evaluation constant holds raw pointers into them, and
    // until this call it may still hold those of the released ones.
    SetupPlayableConstant();
}

// Creates the generic constant that ties set bindings to transforms and properties, then gives the
// avatar output room for the bound values. It needs the avatar records, and returns early with
// only the set bindings noted when any of its inputs is missing.
void Animator::SetupBindingsDataSet(const ControllerConstant* controllerConstant, AnimationSetBindings* animationSetBindings,
                                    BindingsDataSet& bindingsSet, AvatarDataSet& avatarSet)
{
    bindingsSet.m_AnimationSetBindings = animationSetBindings;
    Transform* root = GetAvatarRoot();
    if (root == nullptr || animationSetBindings == nullptr || avatarSet.m_AvatarConstant == nullptr || avatarSet.m_AvatarOutput == nullptr)
        return;
    const AnimationSetBindings& setBindings = *animationSetBindings;
    // Sizes the reserve by what will be bound: 100 bindings and 50 skeleton nodes ask for 2048 +
    // 100 * 192 + 50 * 64 = 24448 bytes.
    const size_t bound = (size_t)setBindings.transformBindingsCount + setBindings.genericBindingsCount + setBindings.genericPPtrBindingsCount;
    const uint32_t nodes = avatarSet.m_AvatarConstant->m_AvatarSkeleton.IsNull() ? 0 : avatarSet.m_AvatarConstant->m_AvatarSkeleton->m_Count;
    m_BindingRecords.Reserve(2048 + bound * 192 + (size_t)nodes * 64);
    bindingsSet.m_GenericBindingConstant =
        m_HasTransformHierarchy
            ? CreateAnimatorGenericBindings(setBindings, *root, avatarSet.m_AvatarConstant, controllerConstant,
                                            m_AllowConstantClipSamplingOptimization, m_BindingRecords)
            : CreateAnimatorGenericBindingsOpt(setBindings, *root, avatarSet.m_AvatarConstant, controllerConstant,
                                               avatarSet.m_AvatarBindingConstant, m_AllowConstantClipSamplingOptimization, m_BindingRecords);
    bindingsSet.m_Self = &GetTransformRef();
    AnimatorGenericBindingConstant* generic = bindingsSet.m_GenericBindingConstant;
    if (generic == nullptr || generic->controllerBindingConstant == nullptr)
        return;
    const AvatarConstant* avatar = avatarSet.m_AvatarConstant;
    const AnimationSet* set = animationSetBindings->animationSet;
    // The output carries root values if any source could produce them: applied root motion, a
    // human avatar, a root motion bone (index other than -1) or clips with motion curves. One of
    // these is enough.
    const bool rootValues = m_ApplyRootMotion || avatar->isHuman() || avatar->m_RootMotionBoneIndex != -1 ||
                            (set != nullptr && set->m_HasMotionCurves);
    const ControllerBindingConstant& binding = *generic->controllerBindingConstant;
    m_BindingRecords.Reserve(2048 + (size_t)(binding.m_Values != nullptr ? binding.m_Values->m_Count : 0) * 64);
    // The output's value array follows the controller binding's layout and comes from the binding
    // allocator, not the avatar's. Hence ReleaseBindingRecords has to detach it while the output
    // still exists. The defaults are copied in so the values hold something defined before the
    // first evaluation.
    AllocateAvatarOuputForBindings(avatarSet.m_AvatarOutput, rootValues, binding.m_Values, m_BindingRecords);
    if (binding.m_DefaultValues != nullptr && avatarSet.m_AvatarOutput->m_Values != nullptr)
        trelim::ValueArrayCopy(binding.m_DefaultValues, avatarSet.m_AvatarOutput->m_Values);
}

// Gathers the pointers the playables evaluate with. It is run after every change to the bindings,
// including their release: without a generic constant the pointers are nulled, so that none is
// left into freed records.
void Animator::SetupPlayableConstant()
{
    AnimationPlayableEvaluationConstant& constant = m_EvaluationConstant;
    const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    m_ClipBindings.clear();
    if (generic == nullptr || generic->controllerBindingConstant == nullptr)
    {
        constant.valueConstant = nullptr;
        constant.defaultValues = nullptr;
        constant.skeletonMap = nullptr;
        constant.avatarConstant = nullptr;
        constant.clipBindings = nullptr;
        constant.clipBindingCount = 0;
        return;
    }
    const ControllerBindingConstant& binding = *generic->controllerBindingConstant;
    constant.valueConstant = binding.m_Values;
    constant.defaultValues = binding.m_DefaultValues;
    constant.skeletonMap = binding.m_SkeletonTQSMap;
    constant.avatarConstant = m_AvatarDataSet.m_AvatarConstant;
    const AnimationSetBindings* setBindings = m_BindingsDataSet.m_AnimationSetBindings;
    const AnimationSet* set = setBindings != nullptr ? setBindings->animationSet : nullptr;
    if (set != nullptr)
    {
        // The entries keep pointers into the animation set and own nothing. Their order is that of
        // the set's clip array, and the reserve spares the vector from growing while it is filled.
        m_ClipBindings.reserve(set->m_ClipCount);
        for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        {
            AnimationPlayableEvaluationConstant::ClipBinding entry;
            entry.clip = static_cast<AnimationClip*>(set->m_ClipArray[i].m_Clip);
            entry.curveCount = 0;
            entry.bindings = &set->m_ClipArray[i].m_Bindings;
            m_ClipBindings.push_back(entry);
        }
        constant.gravityWeightIndex = set->m_Spare;
        constant.clipValueOffset = set->m_IntegerStride;
    }
    // The address is taken only after the last push_back, as growth could move the elements.
    // Whoever changes m_ClipBindings later must refresh or null this pointer, as
    // ClearPlayableMemory does.
    constant.clipBindings = m_ClipBindings.empty() ? nullptr : m_ClipBindings.data();
    constant.clipBindingCount = (uint32_t)m_ClipBindings.size();
    // Clips sample every curve of their own; the layout may be cut to the animated ones.
    constant.bindingsGiveCurveCounts = false;
    const AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    constant.isHuman = IsHuman() && m_AvatarDataSet.m_AvatarConstant->isHuman();
    // This flag covers generic rigs only: a human one leaves it false even when its output has a
    // motion part.
    constant.hasRootMotion = !constant.isHuman && output != nullptr && output->m_MotionOutput != nullptr;
    constant.layersAffectMassCenter = m_AvatarDataSet.m_AvatarInput != nullptr && m_AvatarDataSet.m_AvatarInput->m_LayersAffectMassCenter;
}

// Makes or reuses the Animator's own node for a controller and sees that the director plays it;
// without a controller only the behaviours of a bound user graph are set up. Either way the nodes
// then get memory that matches the current bindings.
void Animator::CreatePlayableMemory()
{
    RuntimeAnimatorController* controller = m_Controller;
    if (controller != nullptr)
    {
        // The node outlives a rebind: ClearPlayableMemory takes its resources and its controller
        // but keeps the node, which receives the controller again here.
        if (m_ControllerPlayable == nullptr)
        {
            // The node joins the director's live nodes as it is made.
            m_ControllerPlayable = OSTRA_NEW_ALIGNED(AnimatorControllerPlayable, kMemDirector, 8)();
            m_ControllerPlayable->SetOwnerAnimator(this);
        }
        m_ControllerPlayable->SetAnimatorController(controller);
        // A new controller input starts at speed 1: the frame's preparation reads it before Prepare
        // sets it again, so a speed set before the first frame would miss that frame.
        if (ControllerInput* input = GetControllerInput())
            input->speed = m_Speed;
        m_BoundPlayable = m_ControllerPlayable;
        // Behaviours come before the check below, which asks the node whether it may be prepared
        // on several threads.
        CreateStateMachineBehaviours();
        // A clock made for a controller without behaviours prepares on worker threads: one with
        // behaviours runs scripts there, so it is played again and prepared on the main thread.
        if (IsActive() && GetEnabled() &&
            (!PlaysControllerPlayable() || GetController()->GetFrameData().multithreadable != m_ControllerPlayable->IsMultithreadable()))
            DirectorPlayer::Play(m_ControllerPlayable, nullptr);
        SetLayerParametersMask();
    }
    else
        CreateStateMachineBehaviours();
    // The constant is refreshed first because the allocation reads it. The cache comes last, when
    // the graph has its final shape.
    SetupPlayableConstant();
    ReallocateCurrentPlayable();
    PrepareAnimatorControllerPlayableCache();
}

// Compares only the first playable of the director's controller, and is false when nothing is
// playing or the list is empty.
bool Animator::PlaysControllerPlayable() const
{
    // A clock still bound to a user graph would hand the passes that graph again.
    const PlayableController* playing = GetController();
    return playing != nullptr && !playing->GetPlayables().empty() && playing->GetPlayables()[0] == m_ControllerPlayable;
}

// Without bindings there is no layout to allocate for, so the call does nothing. Callers may
// therefore use it freely, and the allocation follows once CreateBindings has succeeded.
void Animator::ReallocateCurrentPlayable()
{
    if (m_BoundPlayable != nullptr && m_BindingsDataSet.m_GenericBindingConstant != nullptr)
        m_BoundPlayable->AnimationPlayableAllocateRecursive(m_EvaluationConstant);
}

// Drops the bindings but keeps the avatar records and the playable nodes, so it is a smaller step
// than ClearObject.
void Animator::ClearBindings()
{
    m_AnimationClipCache.clear();
    ReleaseBindingRecords();
    // The evaluation constant pointed into them.
    SetupPlayableConstant();
}

// Releases everything held in m_BindingRecords, users before what they use: the generic constant,
// the set bindings it points into, then the output's values. The allocator is reset last, since
// the destroy calls before it still read the records.
void Animator::ReleaseBindingRecords()
{
    m_BindingsDataSet.Reset(m_BindingRecords);
    DestroyOwnedAnimationSetBindings();
    // The output's values are the bindings' layout: they go with them.
    if (m_AvatarDataSet.m_AvatarOutput != nullptr)
        DeallocateAvatarOuputForBindings(m_AvatarDataSet.m_AvatarOutput, m_BindingRecords);
    m_BindingRecords.Reset();
}

void Animator::DestroyOwnedAnimationSetBindings()
{
    if (m_OwnedAnimationSetBindings == nullptr)
        return;
    // The generic constant points into them.
    if (m_BindingsDataSet.m_AnimationSetBindings == m_OwnedAnimationSetBindings)
        m_BindingsDataSet.Reset(m_BindingRecords);
    DestroyAnimationSetBindings(m_OwnedAnimationSetBindings, m_BindingRecords);
    m_OwnedAnimationSetBindings = nullptr;
}

// Takes the memory but not the nodes. The own node also gives up its controller, while a user
// graph's nodes only lose their bindings, as the graph is not the Animator's to empty.
void Animator::ClearPlayableMemory()
{
    if (m_ControllerPlayable != nullptr)
    {
        m_ControllerPlayable->DeallocateResources();
        m_ControllerPlayable->SetAnimatorController(nullptr);
    }
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->ClearBindings();
    ForgetControllerPlayableCache();
    m_ClipBindings.clear();
    // The evaluation constant pointed into the vector just cleared, so pointer and count are
    // zeroed together with it.
    m_EvaluationConstant.clipBindings = nullptr;
    m_EvaluationConstant.clipBindingCount = 0;
}

// Goes over every controller node of the bound graph, so behaviours also work for controllers a
// user has mixed into a graph of their own.
void Animator::CreateStateMachineBehaviours()
{
    std::vector<AnimatorControllerPlayable*> playables;
    if (m_BoundPlayable != nullptr)
        CollectControllerPlayables(*m_BoundPlayable, playables);
    for (AnimatorControllerPlayable* playable : playables)
        playable->SetupStateMachineBehaviours(this);
}

// Collects the nodes anew instead of using the cache, which ClearObject has already emptied by the
// time it calls this.
void Animator::ClearStateMachineBehaviours()
{
    std::vector<AnimatorControllerPlayable*> playables;
    if (m_BoundPlayable != nullptr)
        CollectControllerPlayables(*m_BoundPlayable, playables);
    for (AnimatorControllerPlayable* playable : playables)
        playable->CleanupStateMachineBehaviours();
}

void Animator::CollectControllerPlayables(AnimationPlayable& root, std::vector<AnimatorControllerPlayable*>& out)
{
    // A controller node at the root collects for itself. The walk below is for graphs whose root
    // is some other animation node, and does not descend into the controllers it finds.
    if (AnimatorControllerPlayable* controller = dynamic_cast<AnimatorControllerPlayable*>(&root))
    {
        controller->CollectAnimatorControllerPlayables(out);
        return;
    }
    // A user graph: the controller nodes anywhere below its root.
    std::vector<AnimationPlayable*> pending(1, &root);
    // Limits the walk to 65536 nodes, so that it ends even if the graph should lead back into
    // itself.
    size_t visited = 0;
    while (!pending.empty() && visited++ < 65536)
    {
        AnimationPlayable* node = pending.back();
        pending.pop_back();
        if (AnimatorControllerPlayable* controller = dynamic_cast<AnimatorControllerPlayable*>(node))
        {
            out.push_back(controller);
            continue;
        }
        // Inputs are pushed from last to first, so the stack gives them back in input order: with
        // inputs A and B, B is pushed first and A is visited first. GetEffectiveAnimatorController
        // relies on this when it takes the first entry.
        for (int i = node->GetInputCount(); i-- > 0;)
            if (AnimationPlayable* child = node->GetNextCompatibleDescendant(i))
                pending.push_back(child);
    }
}

// Hands the controller's per-layer masks to the layer mixer, expected at input 0 of the own node.
// It needs the bindings and the node's inputs, so it runs after both are made and again when an
// override replaces the bindings.
void Animator::SetLayerParametersMask()
{
    if (m_ControllerPlayable == nullptr || m_ControllerPlayable->GetInputCount() == 0 || m_BindingsDataSet.m_GenericBindingConstant == nullptr)
        return;
    AnimationLayerMixerPlayable* mixer = dynamic_cast<AnimationLayerMixerPlayable*>(m_ControllerPlayable->GetInput(0));
    const ControllerBindingConstant* binding = m_BindingsDataSet.m_GenericBindingConstant->controllerBindingConstant;
    if (mixer == nullptr || binding == nullptr)
        return;
    const AnimationSet* set = binding->m_AnimationSet;
    for (int i = 0; i < mixer->GetLayerParameterCount(); ++i)
    {
        AnimationLayerMixerPlayable::LayerParameters& layer = mixer->GetParameters(i);
        if (binding->m_RootMotionLayerMask != nullptr)
            layer.motionLayer = binding->m_RootMotionLayerMask[i] != 0;
        // The mixer's layer count and the set's are separate numbers, so the index is checked:
        // with 3 mixer layers and 2 masks, layer 2 keeps its value mask.
        if (set != nullptr && set->m_LayerMaskArray != nullptr && (uint32_t)i < set->m_LayerCount)
            layer.SetValueMask(set->m_LayerMaskArray[i]);
    }
}

// Takes down all that CreateObject built and leaves the Animator ready for another one. It may be
// called on an Animator that has nothing built; the releases then find null pointers.
void Animator::ClearObject()
{
    InvokeEvent(kEventAnimatorClearBindings);
    // The animation job reads the records released below, so it has to finish before the first of
    // them goes.
    SyncFence(m_Fence);
    // The bindings first: the avatar output holds their values.
    ClearBindings();
    m_AvatarDataSet.Reset(m_RecordAllocator, m_Allocator);
    // Nothing made from the avatar records' blocks is left.
    m_RecordAllocator.Reset();
    ClearPlayableMemory();
    // Recorded frames are copies of this binding's memory records: the next binding (another
    // controller, more layers, another avatar) lays its records out anew and cannot play them.
    m_Recorder.Clear();
    ClearStateMachineBehaviours();
    // An active and enabled Animator goes on playing, because a rebind or the next Prepare builds
    // its bindings again. Only one that is inactive, disabled or without a game object is taken
    // off the director.
    if (GetGameObjectPtr() == nullptr || !IsActive() || !GetEnabled())
        Stop();
    m_DependencyList.Clear();
    UnlinkAvatarUser();
}

void Animator::DestroyControllerPlayable()
{
    if (m_ControllerPlayable == nullptr)
        return;
    // The members are cleared before the node is stopped and destroyed, so
    // ForgetDestroyedControllerPlayable finds no match if the node reports its end, and nothing on
    // the way can reach it through this Animator.
    AnimatorControllerPlayable* playable = m_ControllerPlayable;
    m_ControllerPlayable = nullptr;
    playable->SetOwnerAnimator(nullptr);
    if (m_BoundPlayable == playable)
        m_BoundPlayable = nullptr;
    // A controller that still plays it would walk freed memory.
    Stop();
    playable->DeallocateResourcesRecursive();
    playable->Destroy(m_Allocator);
    // With a director the node is only scheduled, as the director may still list it; without one
    // there is nobody to free it later, so it is deleted at once.
    if (GetDirectorManagerPtr() != nullptr)
        DirectorManager::ScheduleForDestruction(playable);
    else
        OSTRA_DELETE(playable, kMemDirector);
}

// ClearObject comes before the node is destroyed because it still uses the node to release
// bindings and behaviours. The base class is cleaned up last.
void Animator::MainThreadCleanup()
{
    UnlinkAvatarUser();
    m_DependencyList.Clear();
    ClearContainedRenderers();
    ClearObject();
    DestroyControllerPlayable();
    Super::MainThreadCleanup();
}

// The base class goes first. The own controller node is kept, so that activating the object again
// can reuse it.
void Animator::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    ClearRelatedPropertyBlocks();
    ClearObject();
    ClearContainedRenderers();
}

// Plays the Animator's own node again if it is not being played already, then gives the graph its
// memory. A user graph is not started here; whoever made it calls Play.
void Animator::AddToManager()
{
    if (GetGameObjectPtr() != nullptr && IsActive() && GetEnabled() && m_ControllerPlayable != nullptr && !PlaysControllerPlayable())
        Play(m_ControllerPlayable, nullptr);
    ReallocateCurrentPlayable();
}

void Animator::RemoveFromManager()
{
    // Leaving the manager does not by itself end playback: an Animator that is still active and
    // enabled keeps its graph playing.
    if (GetGameObjectPtr() == nullptr || !IsActive() || !GetEnabled())
        Stop();
}

// Carries an outside move of the object into the avatar's root. Bit 1 is position, 2 rotation and
// 8 scale: mask 3 reads position and rotation in one call, while mask 9 updates position and scale
// and leaves the rotation. Before initialisation there is no record to update, and
// SetupAvatarDataSet will read the transform itself.
void Animator::TransformChanged(int mask)
{
    if (!IsInitialized() || GetGameObjectPtr() == nullptr)
        return;
    const Transform& self = GetTransformRef();
    math::trsX& root = m_AvatarDataSet.m_AvatarMemory->m_AvatarX;
    if ((mask & 1) && (mask & 2))
    {
        Vector3f position;
        Quaternionf rotation;
        self.GetPositionAndRotation(position, rotation);
        root.t = position;
        root.q = rotation;
    }
    else if (mask & 1)
        root.t = self.GetPosition();
    else if (mask & 2)
        root.q = self.GetRotation();
    if (mask & 8)
        root.s = self.GetWorldScaleLossy();
}

// ---- assets and graph --------------------------------------------------------------------------

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller;
}

AnimatorController* Animator::GetAnimatorController() const
{
    // Null when the controller is an override one, as the cast does not look through it;
    // GetEffectiveAnimatorController does.
    return dynamic_cast<AnimatorController*>(GetRuntimeAnimatorController());
}

AnimatorOverrideController* Animator::GetAnimatorOverrideController() const
{
    return dynamic_cast<AnimatorOverrideController*>(GetRuntimeAnimatorController());
}

namespace
{
// Through override controllers to the controller they override; null for a cycle or none.
AnimatorController* ResolveController(RuntimeAnimatorController* controller)
{
    // Each round goes one override deeper: an override of an override of C reaches C in the third
    // round. The limit of 64 is what ends a chain that loops.
    for (int depth = 0; controller != nullptr && depth < 64; ++depth)
    {
        if (AnimatorController* plain = dynamic_cast<AnimatorController*>(controller))
            return plain;
        AnimatorOverrideController* override = dynamic_cast<AnimatorOverrideController*>(controller);
        if (override == nullptr)
            return nullptr;
        controller = override->GetAnimatorController();
    }
    return nullptr;
}
} // namespace

// The first controller node of the bound graph takes precedence over m_Controller, which is null
// for a user graph. Overrides are then followed down to the plain controller.
AnimatorController* Animator::GetEffectiveAnimatorController()
{
    RuntimeAnimatorController* controller = m_Controller;
    if (m_BoundPlayable != nullptr)
    {
        PrepareAnimatorControllerPlayableCache();
        if (!m_ControllerPlayableCache.empty() && m_ControllerPlayableCache[0]->GetAnimatorController() != nullptr)
            controller = m_ControllerPlayableCache[0]->GetAnimatorController();
    }
    return ResolveController(controller);
}

// Setting a controller normally rebinds everything and so restarts its state. An override that
// leads to the same plain controller only exchanges clips and keeps the state machine running.
void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    const int id = controller != nullptr ? controller->GetInstanceID() : 0;
    if (id == m_Controller.GetInstanceID())
        return;
    AnimatorOverrideController* override = dynamic_cast<AnimatorOverrideController*>(controller);
    // An override without a controller below it has no state machine to run. It is refused before
    // anything changes, so the current controller stays in use.
    if (override != nullptr && override->GetAsset(true) == nullptr)
    {
        DebugStringToFile(Format("Could not set Runtime Animator Controller. The controller %s is an AnimatorOverrideController with no "
                                 "AnimatorController to override.",
                                 controller->GetName()),
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    bool fullRebind = true;
    if (override != nullptr)
    {
        AnimatorController* resolved = ResolveController(override);
        // Compares where both references lead: going from C to an override of C, or between two
        // overrides of C, resolves to C twice and avoids the rebind. It also needs an avatar
        // constant and an own node, since there is no state to keep without them.
        fullRebind = !(resolved != nullptr && resolved == ResolveController(m_Controller) && m_AvatarDataSet.m_AvatarConstant != nullptr &&
                       m_ControllerPlayable != nullptr);
    }
    // Assigned only after the comparison above, which needs the previous controller, and before
    // Rebind or CreateBindings, which read the new one.
    m_Controller = controller;
    if (fullRebind)
    {
        Rebind();
        return;
    }
    // Only the clips changed: the controller playable keeps its state.
    m_DependencyList.Clear();
    m_ControllerPlayable->SetOverrideController(controller);
    // Subscribes to the new controller and lays out its bindings. The layer masks and the node's
    // memory depended on the released ones, so the two calls after it bring them in line.
    CreateBindings();
    SetLayerParametersMask();
    ReallocateCurrentPlayable();
}

Avatar* Animator::GetAvatar() const
{
    return m_Avatar;
}

void Animator::SetAvatar(Avatar* avatar)
{
    // Compares instance IDs, with 0 for none, so setting null on an Animator without an avatar
    // does not cause a rebind.
    if ((avatar != nullptr ? avatar->GetInstanceID() : 0) == m_Avatar.GetInstanceID())
        return;
    m_Avatar = avatar;
    Rebind();
}

bool Animator::IsHuman() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsHuman();
}

bool Animator::HasRootMotion() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->HasRootMotion();
}

bool Animator::IsOptimizable() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsValid();
}

// Without an avatar the scale is 1, which leaves anything multiplied by it unchanged.
float Animator::GetHumanScale() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetHumanScale() : 1.0f;
}

float Animator::GetLeftFeetBottomHeight() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetLeftFeetBottomHeight() : 0.0f;
}

float Animator::GetRightFeetBottomHeight() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetRightFeetBottomHeight() : 0.0f;
}

// Binds another graph and drops the old one's bindings. The new bindings are not built here:
// Prepare does that once it finds the Animator uninitialised. Passing the bound graph again does
// nothing, which lets AddToManager replay the own node without losing its state.
void Animator::SetPlayable(AnimationPlayable* playable)
{
    if (playable == m_BoundPlayable)
        return;
    ClearObject();
    if (m_BoundPlayable != nullptr && m_BoundPlayable == m_ControllerPlayable)
    {
        // The controller reference has to go as well, or CreateBindings would take the
        // controller's clips instead of those of the new graph.
        m_Controller = nullptr;
        // Played by the director right now: only its resources go here, the node at the next stage.
        AnimatorControllerPlayable* own = m_ControllerPlayable;
        m_ControllerPlayable = nullptr;
        own->SetOwnerAnimator(nullptr);
        own->DeallocateResourcesRecursive();
        own->Destroy(m_Allocator);
        if (GetDirectorManagerPtr() != nullptr)
            DirectorManager::ScheduleForDestruction(own);
        else
            OSTRA_DELETE(own, kMemDirector);
    }
    m_BoundPlayable = playable;
    // Only a foreign graph can be freed without the Animator's doing, so only its players are
    // listed for ForgetFreedAnimationNode.
    if (playable != nullptr && playable != m_ControllerPlayable)
        ListAsUserGraphPlayer();
}

void Animator::ListAsUserGraphPlayer()
{
    if (gUserGraphPlayers == nullptr)
        gUserGraphPlayers = OSTRA_NEW(std::vector<Animator*>, kMemAnimation)();
    // An Animator may play many graphs in turn; the search keeps it in the list once.
    if (std::find(gUserGraphPlayers->begin(), gUserGraphPlayers->end(), this) == gUserGraphPlayers->end())
        gUserGraphPlayers->push_back(this);
}

void Animator::ForgetFreedAnimationNode(AnimationPlayable& node)
{
    if (gUserGraphPlayers == nullptr)
        return;
    // Entries stay in the list after their graph is forgotten or replaced, so each one's current
    // m_BoundPlayable is compared. The own controller node is left out, as
    // ForgetDestroyedControllerPlayable deals with it.
    for (Animator* animator : *gUserGraphPlayers)
        if (animator->m_BoundPlayable == &node && &node != animator->m_ControllerPlayable)
        {
            animator->m_BoundPlayable = nullptr;
            animator->ForgetControllerPlayableCache();
        }
}

// Told while the director frees nodes (a stage's start, or everything at the end, when the rest of
// the world may be going too): only the pointers to the graph go here. The Animator plays nothing
// until a rebind or a new controller or graph.
void Animator::ForgetDestroyedControllerPlayable(AnimatorControllerPlayable& playable)
{
    if (m_ControllerPlayable != &playable)
        return;
    m_ControllerPlayable = nullptr;
    if (m_BoundPlayable == &playable)
        m_BoundPlayable = nullptr;
    ForgetControllerPlayableCache();
}

void Animator::OnBoundPlayableDestroyed(Playable*)
{
    // The own controller node tells of itself when it is freed (ForgetDestroyedControllerPlayable).
    if (m_BoundPlayable == nullptr || m_BoundPlayable == m_ControllerPlayable)
        return;
    // A user graph: its nodes below the freed root go with it.
    m_BoundPlayable = nullptr;
    // The cached controller nodes belonged to the freed graph, so the list must not be read again
    // before it is collected anew.
    ForgetControllerPlayableCache();
}

// Plays the whole graph but binds only its animation part: the root itself if it is an animation
// playable, otherwise the first one found along input 0. A graph without one plays on and leaves
// the current binding alone.
void Animator::Play(Playable* root, MonoObject* playerData)
{
    DirectorPlayer::Play(root, playerData);
    if (root == nullptr)
        return;
    Playable* animation = root->GetPlayerType() == kAnimationPlayerType ? root : PlayableTraverser::NextByType(root, 0, kAnimationPlayerType);
    if (animation != nullptr)
        SetPlayable(static_cast<AnimationPlayable*>(animation));
}

// Follows a single path: the given port applies to the first step only, and later steps take input
// 0. With port 2 it visits input 2, then that node's input 0, and so on. A missing input or a port
// out of range ends the search with null.
Playable* PlayableTraverser::NextByType(Playable* playable, int port, DirectorPlayerType type)
{
    for (int depth = 0; playable != nullptr && depth < 65536; ++depth)
    {
        if (port < 0 || port >= playable->GetInputCount())
            return nullptr;
        playable = playable->GetInput(port);
        if (playable == nullptr)
            return nullptr;
        if (playable->GetPlayerType() == type)
            return playable;
        port = 0;
    }
    return nullptr;
}

// Both parts are needed: the reference says a controller is wanted, the node holds its memory. The
// four getters below depend on this, so they give null while a user graph is bound.
bool Animator::HasAnimatorController() const
{
    return m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr;
}

ControllerConstant* Animator::GetControllerConstant() const
{
    return HasAnimatorController() ? m_ControllerPlayable->GetMemory().constant : nullptr;
}

ControllerInput* Animator::GetControllerInput() const
{
    return HasAnimatorController() ? m_ControllerPlayable->GetMemory().input : nullptr;
}

ControllerMemory* Animator::GetControllerMemory() const
{
    return HasAnimatorController() ? m_ControllerPlayable->GetMemory().memory : nullptr;
}

ControllerWorkspace* Animator::GetControllerWorkspace() const
{
    return HasAnimatorController() ? m_ControllerPlayable->GetMemory().workspace : nullptr;
}

// Gives the controller's shared bindings, not the ones this Animator makes for a user graph.
AnimationSetBindings* Animator::GetAnimationSetBindings() const
{
    RuntimeAnimatorController* controller = m_Controller;
    return controller != nullptr ? controller->GetAnimationSetBindings() : nullptr;
}

void Animator::PrepareAnimatorControllerPlayableCache()
{
    if (m_BoundPlayable == nullptr)
        return;
    // The own controller node tells when it is freed (ForgetDestroyedControllerPlayable) and its
    // inputs cannot change: only a user graph's list goes stale, and only when a shape moved.
    const uint64_t shape = Playable::GetShapeChangeCount();
    // An unmade list is always collected. After that the own node's list stays valid, while a user
    // graph's is compared by count: made at 7, it is collected again once the count reads 8, even
    // if another graph was the one that changed.
    if (m_ControllerPlayableCacheShape != kControllerPlayableCacheUnmade &&
        (m_BoundPlayable == m_ControllerPlayable || m_ControllerPlayableCacheShape == shape))
        return;
    m_ControllerPlayableCache.clear();
    CollectControllerPlayables(*m_BoundPlayable, m_ControllerPlayableCache);
    // Stores the count read before the walk, so a change of shape during it would make the next
    // call collect again.
    m_ControllerPlayableCacheShape = shape;
}

void Animator::ForgetControllerPlayableCache()
{
    m_ControllerPlayableCache.clear();
    // The marker is needed besides the empty list, because a graph without controllers has an
    // empty list that is nevertheless valid.
    m_ControllerPlayableCacheShape = kControllerPlayableCacheUnmade;
}

// Compares resolved controllers, so a node playing an override of C is found when C is asked for.
// The first match in graph order wins.
AnimatorControllerPlayable* Animator::FindAnimatorControllerPlayable(AnimatorController* controller)
{
    PrepareAnimatorControllerPlayableCache();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        if (ResolveController(playable->GetAnimatorController()) == controller)
            return playable;
    return nullptr;
}

// Takes the clips from the user graph if one is bound, otherwise from the controller. Controller
// references that do not resolve to a loaded clip are left out, so the cache holds no nulls from
// there.
void Animator::SetupAnimationClipsCache()
{
    m_AnimationClipCache.clear();
    if (m_BoundPlayable != nullptr && m_BoundPlayable != m_ControllerPlayable)
    {
        m_BoundPlayable->GetAnimationClips(m_AnimationClipCache);
        return;
    }
    if (RuntimeAnimatorController* controller = m_Controller)
        for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
            if (AnimationClip* resolved = clip)
                m_AnimationClipCache.push_back(resolved);
}

const std::vector<AnimationClip*>& Animator::GetAnimationClips()
{
    // An empty cache counts as not made, so an Animator without clips looks again on each call.
    // The returned reference is to the member itself and changes with the next bind or clear.
    if (m_AnimationClipCache.empty())
        SetupAnimationClipsCache();
    return m_AnimationClipCache;
}

std::vector<PPtr<DavaVurudirov> > Animator::GetStateMachineBehaviours() const
{
    if (!HasAnimatorController())
        return std::vector<PPtr<DavaVurudirov> >();
    return m_ControllerPlayable->GetStateMachineBehaviours();
}

// Writes the output's float and object values, then a human rig's default pose, then the transform
// defaults of the bindings. The last step comes after the pose, so it decides where both write the
// same transform. Nothing is written until bindings and output values exist.
void Animator::WriteDefaultValuesNoDirty()
{
    const AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    const AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    if (generic == nullptr || output == nullptr || output->m_Values == nullptr)
        return;
    SetGenericFloatPropertyValues(*generic, *output->m_Values);
    SetGenericPPtrPropertyValues(*generic, *output->m_Values);
    if (IsHuman() && m_AvatarDataSet.m_AvatarBindingConstant != nullptr && m_AvatarDataSet.m_AvatarConstant != nullptr &&
        !m_AvatarDataSet.m_AvatarConstant->m_DefaultPose.IsNull())
        SetHumanTransformPropertyValues(*m_AvatarDataSet.m_AvatarBindingConstant, *m_AvatarDataSet.m_AvatarConstant->m_DefaultPose, false);
    if (generic->controllerBindingConstant != nullptr && generic->controllerBindingConstant->m_DefaultValues != nullptr)
        SetGenericTransformPropertyValues(*generic, *generic->controllerBindingConstant->m_DefaultValues, nullptr);
}

// ---- properties --------------------------------------------------------------------------------

void Animator::SetUpdateMode(int mode)
{
    if (mode == m_UpdateMode)
        return;
    m_UpdateMode = mode;
    // The time mode and prepare stage follow from m_UpdateMode, so a playing graph is stopped and
    // played again to take them up. The graph is kept in a local, which makes Play independent of
    // what Stop does to the member.
    if (IsWorldPlaying() && GetGameObjectPtr() != nullptr && IsActive() && GetEnabled() && m_BoundPlayable != nullptr)
    {
        AnimationPlayable* playable = m_BoundPlayable;
        Stop();
        Play(playable, nullptr);
    }
}

void Animator::SetCullingMode(int mode)
{
    if (mode == m_CullingMode)
        return;
    m_CullingMode = mode;
    OnCullingModeChanged();
}

// The switch decides which form of bindings is created, so the existing ones cannot be kept. They
// are only cleared here, and Prepare makes the new ones.
void Animator::SetHasTransformHierarchy(bool value)
{
    if (value == m_HasTransformHierarchy)
        return;
    m_HasTransformHierarchy = value;
    ClearObject();
}

bool Animator::GetLayersAffectMassCenter() const
{
    return IsInitialized() && m_AvatarDataSet.m_AvatarInput->m_LayersAffectMassCenter;
}

// The value is stored in the avatar input, which exists only while the Animator is initialised and
// is made anew with each binding. Before that the getter gives false and the setter has no effect.
void Animator::SetLayersAffectMassCenter(bool value)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarInput->m_LayersAffectMassCenter = value;
}

// Only the unscaled mode departs from game time; the physics mode differs by its stage, set in
// SetPrepareStage, and not by its clock.
DirectorUpdateMode Animator::GetTimeUpdateMode() const
{
    return m_UpdateMode == kAnimatorUpdateUnscaledTime ? kDirectorUpdateModeUnscaledGameTime : kDirectorUpdateModeGameTime;
}

void Animator::SetPrepareStage()
{
    if (PlayableController* controller = GetController())
        controller->SetPrepareStage(m_UpdateMode == kAnimatorUpdateAnimatePhysics ? kDirectorStageFixedUpdate
                                                                                  : kDirectorStagePreLateUpdate);
}

// ---- class set-up ------------------------------------------------------------------------------

namespace
{
// The animation module's script classes a behaviour's state callbacks take, in order; null entries
// while the engine assembly lacks one.
bool ParametersMatch(const ScriptingMethodMono& method, MonoClass* const* expected, int count)
{
    // The count is checked first, so the loop never reads past the signature or the expected
    // classes.
    MonoMethodSignature* signature = mono_method_signature(method.method);
    if (signature == nullptr || (int)mono_signature_get_param_count(signature) != count)
        return false;
    void* iterator = nullptr;
    for (int i = 0; i < count; ++i)
    {
        MonoType* type = mono_signature_get_params(signature, &iterator);
        MonoClass* klass = type != nullptr ? mono_class_from_mono_type(type) : nullptr;
        // A parameter may be declared as the expected class or as one of its base classes, since
        // the argument converts to either. A class missing from the engine assembly matches
        // nothing.
        if (klass == nullptr || expected[i] == nullptr || (klass != expected[i] && !mono_class_is_subclass_of(expected[i], klass, false)))
            return false;
    }
    return true;
}

// Accepts the animator, state info and layer index, with the controller playable as an optional
// fourth parameter. An empty method is the answer for any other signature.
ScriptingMethodMono StateChangeValidateCallback(const ScriptingMethodMono& method, MonoClass*, Object*)
{
    const AnimationScriptingClasses* classes = GetAnimationScriptingClasses();
    if (classes == nullptr || method.IsNull())
        return ScriptingMethodMono();
    MonoClass* intClass = mono_get_int32_class();
    MonoClass* expected[4] = {classes->animator, classes->animatorStateInfo, intClass, classes->animatorControllerPlayable};
    return ParametersMatch(method, expected, 3) || ParametersMatch(method, expected, 4) ? method : ScriptingMethodMono();
}

// The same check for the state machine callbacks, which take no state info: two parameters, or
// three with the controller playable.
ScriptingMethodMono StateMachineValidateCallback(const ScriptingMethodMono& method, MonoClass*, Object*)
{
    const AnimationScriptingClasses* classes = GetAnimationScriptingClasses();
    if (classes == nullptr || method.IsNull())
        return ScriptingMethodMono();
    MonoClass* expected[3] = {classes->animator, mono_get_int32_class(), classes->animatorControllerPlayable};
    return ParametersMatch(method, expected, 2) || ParametersMatch(method, expected, 3) ? method : ScriptingMethodMono();
}

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->TransformChanged((int)data.data);
}

void OnBindingsInvalidMessage(Object* receiver, int, MessageData&)
{
    // Shared by the controller, motion and avatar messages. The bindings may point into the
    // changed asset, so they are dropped at once and built again by the next Prepare.
    static_cast<Animator*>(receiver)->ClearObject();
}

void OnAddComponentMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnAddComponent(reinterpret_cast<Ostra::Component*>(data.data));
}
} // namespace

void Animator::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    GameObject::RegisterMessageHandler(kClassID, kDidModifyAnimatorController, &OnBindingsInvalidMessage, 0);
    GameObject::RegisterMessageHandler(kClassID, kDidModifyMotion, &OnBindingsInvalidMessage, 0);
    GameObject::RegisterMessageHandler(kClassID, kDidDeleteMotion, &OnBindingsInvalidMessage, 0);
    GameObject::RegisterMessageHandler(kClassID, kDidModifyAvatar, &OnBindingsInvalidMessage, 0);
    GameObject::RegisterMessageHandler(kClassID, kDidAddComponent, &OnAddComponentMessage, 2);
    // The animation core's tables are built by the module before any class registers.
    static const char* const stateMethods[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK"};
    // The slot follows from the position in the array, 22 to 26: OnStateUpdate at index 2 gets 24.
    // Reordering the names would attach them to other slots.
    for (int i = 0; i < 5; ++i)
        RegisterValidateMethodCallback(22 + i, &StateChangeValidateCallback, stateMethods[i]);
    RegisterValidateMethodCallback(27, &StateMachineValidateCallback, "OnStateMachineEnter");
    RegisterValidateMethodCallback(28, &StateMachineValidateCallback, "OnStateMachineExit");
    // A second initialisation (a world started again) keeps the one entry; a full list reports itself.
    if (!GlobalCallbacks::Get().didDestroyWorld.IsRegistered(&Animator::ClearBindingsOnDomainReload))
        GlobalCallbacks::Get().didDestroyWorld.Register(&Animator::ClearBindingsOnDomainReload);
}

void Animator::CleanupClass()
{
    // Undoes InitializeClass: the world callback goes, and the loop empties slots 22 to 28, the
    // five state methods and the two state machine ones. A slot added there needs this range
    // widened.
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&Animator::ClearBindingsOnDomainReload);
    for (int slot = 22; slot <= 28; ++slot)
        RegisterValidateMethodCallback(slot, nullptr, nullptr);
    ReleasePassLists();
    OSTRA_DELETE(gUserGraphPlayers, kMemAnimation);
    gUserGraphPlayers = nullptr;
}

// Drops the bindings of every Animator that exists when the world is destroyed. The list is a
// temporary copy, gathered before the first one is cleared.
void Animator::ClearBindingsOnDomainReload()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID, animators);
    for (Object* object : animators)
        static_cast<Animator*>(object)->ClearBindings();
}

void RegisterClass_Animator()
{
    RegisterInitializeClassCallback(Animator::GetClassIDStatic(), &Animator::RegisterClass, &Animator::InitializeClass, nullptr,
                                    &Animator::CleanupClass);
}
