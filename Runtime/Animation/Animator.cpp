#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializeUtility.h"

IMPLEMENT_OBJECT_SERIALIZE(Animator)

Animator::Animator(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode),
      m_Visible(false),
      m_CullingMode(kCullAlwaysAnimate),
      m_UpdateMode(kAnimatorUpdateNormal),
      m_PassFlags(0),
      m_Allocator(kMemAnimation),
      m_SamplingDataSet(m_Allocator),
      m_DeltaPosition(0, 0, 0),
      m_DeltaRotation(0, 0, 0, 1),
      m_Velocity(0, 0, 0),
      m_AngularVelocity(0, 0, 0),
      m_PivotPosition(0, 0, 0),
      m_TargetPosition(0, 0, 0),
      m_TargetRotation(0, 0, 0, 1),
      m_MatchStartTime(-1.0f),
      m_MatchStateID(-1),
      m_MatchPosition(0, 0, 0),
      m_MatchRotation(0, 0, 0, 1),
      m_MustCompleteMatch(false),
      m_ApplyRootMotion(false),
      m_LinearVelocityBlending(false),
      m_Speed(1.0f),
      m_LogWarnings(true),
      m_FireEvents(true),
      m_AvatarUserNode(this),
      m_DependencyList(this),
      m_Recorder(kMemAnimation),
      m_RecorderMode(kRecorderOffline),
      m_PlaybackDeltaTime(0.0f),
      m_PlaybackTime(0.0f),
      m_AllowConstantClipSamplingOptimization(true),
      m_HasTransformHierarchy(true),
      m_ControllerPlayable(nullptr),
      m_BoundPlayable(nullptr),
      m_OwnedAnimationSetBindings(nullptr),
      m_VisibilityRegistered(false)
{
}

Animator::~Animator() {}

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

void Animator::MainThreadCleanup() { Super::MainThreadCleanup(); }
void Animator::AwakeFromLoad(AwakeFromLoadMode mode) { Super::AwakeFromLoad(mode); }
void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_UpdateMode = kAnimatorUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}
void Animator::Deactivate(DeactivateOperation operation) { Super::Deactivate(operation); }
void Animator::AddToManager() {}
void Animator::RemoveFromManager() {}
void Animator::GetStages(dynamic_array<StageDesc>&) {}
void Animator::PostProcessTopologyChangeMultithreaded(const FrameData&, Playable*, int) {}
DirectorUpdateMode Animator::GetTimeUpdateMode() const
{
    return m_UpdateMode == kAnimatorUpdateUnscaledTime ? kDirectorUpdateModeUnscaledGameTime : kDirectorUpdateModeGameTime;
}
void Animator::Play(Playable* root, MonoObject* playerData) { DirectorPlayer::Play(root, playerData); }
void Animator::SetPrepareStage() {}
void Animator::TransformChanged(int) {}
std::vector<PPtr<DavaVurudirov> > Animator::GetStateMachineBehaviours() const { return std::vector<PPtr<DavaVurudirov> >(); }
const trelim::animation::AvatarConstant* Animator::GetAvatarConstant() const { return m_AvatarDataSet.m_AvatarConstant; }
bool Animator::IsOptimizable() const { return false; }
void Animator::SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
Transform* Animator::GetAvatarRoot() { return nullptr; }
void Animator::ClearObject() {}
Avatar* Animator::GetAvatar() const { return nullptr; }

void Animator::InitializeClass() {}
void Animator::CleanupClass() {}

void RegisterClass_Animator()
{
    RegisterInitializeClassCallback(Animator::GetClassIDStatic(), &Animator::RegisterClass, &Animator::InitializeClass, nullptr,
                                    &Animator::CleanupClass);
}
