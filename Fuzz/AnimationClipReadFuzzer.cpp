// Random bytes read as a stored animation clip through the streamed and the tolerant readers, in
// either byte order, woken as a load does and played: through an Animator on a humanoid character
// (its controller's one state plays the clip) and through a legacy Animation on a second copy of the
// character, a few frames each, then written out again. A damaged muscle clip must be dropped at load
// (what is kept passes the validator), never sampled outside its blob.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader), the rest is the
// object data.
//
// Seeds: run with OSTRA_CLIP_SEEDS=<folder> set and the fuzzer writes a generic clip of dense curves,
// one of streamed curves, one of constant curves, a humanoid clip of muscle and root-motion curves and
// a legacy clip, in every mode, there and exits; Fuzz/corpus/AnimationClipRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Animation/ControllerWriter.h"
#include "Animation/LegacyAnimationWorld.h"
#include "Animation/StoredMuscleClip.h"
#include "Animation/TPoseRig.h"
#include "ObjectSeedFiles.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/ObjectStreams.h"

namespace
{
double g_Now = 0.0;
double Now()
{
    return g_Now;
}
bool InFixed()
{
    return false;
}
const AnimationTimeSource kClock = {&Now, &InFixed};

void FrameTimes(DirectorFrameTimes& times)
{
    times.deltaTime = 0.1f;
    times.unscaledDeltaTime = 0.1;
    times.fixedDeltaTime = 0.02f;
    times.timeScale = 1.0f;
}

Transform* g_AnimatorRoot = nullptr;
Transform* g_GenericRoot = nullptr;
Transform* g_LegacyRoot = nullptr;
// A humanoid plays the muscle curves (its human bones take no transform curves), a character
// without an avatar the transform curves.
Animator* g_Animators[2] = {};
Animation* g_Animation = nullptr;
AnimatorController* g_Controller = nullptr;
TypeTree g_Tree;

AnimationClip* NewClip(const char* name)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    return clip;
}

// A position curve over a second: two keys a second apart sample densely, a key close after the
// first makes it streamed, equal keys make it constant.
Vector3Curve PositionCurve(const char* path, const Vector3f& from, const Vector3f& to, bool streamed)
{
    Vector3Curve curve;
    curve.path = path;
    curve.curve = StoredMuscleClip::LineCurve(from, to, 1.0f);
    if (streamed)
    {
        KeyframeTpl<Vector3f> close = curve.curve.GetKey(0);
        close.time = 0.01f;
        close.value = from + (to - from) * 0.01f;
        curve.curve.AddKey(close);
    }
    return curve;
}

StoredMuscleClip::BoundFloatCurve MuscleCurve(uint32_t muscle, float from, float to)
{
    StoredMuscleClip::BoundFloatCurve c;
    c.binding.path = 0;
    c.binding.attribute = muscle;
    c.binding.classID = Animator::GetClassIDStatic();
    c.binding.customType = OstraEngine::Animation::kMuscleBindingCustomType;
    c.curve = StoredMuscleClip::LineCurve(from, to, 1.0f);
    return c;
}

AnimationClip* MakeSeedClip(int kind)
{
    const char* names[] = {"Dense", "Streamed", "Constant", "Humanoid", "Legacy"};
    AnimationClip* clip = NewClip(names[kind]);
    std::vector<StoredMuscleClip::BoundFloatCurve> floats;
    switch (kind)
    {
    case 0:
        clip->GetPositionCurves().push_back(PositionCurve("Hips", Vector3f(0, 1, 0), Vector3f(1, 1, 0), false));
        clip->GetScaleCurves().push_back(PositionCurve("Hips/Spine", Vector3f(1, 1, 1), Vector3f(2, 2, 2), false));
        break;
    case 1:
        clip->GetPositionCurves().push_back(PositionCurve("Hips", Vector3f(0, 1, 0), Vector3f(0, 2, 0), true));
        clip->GetEulerCurves().push_back(PositionCurve("Hips/Spine", Vector3f(0, 0, 0), Vector3f(0, 90, 0), true));
        break;
    case 2:
        clip->GetPositionCurves().push_back(PositionCurve("Hips", Vector3f(0, 1, 0), Vector3f(0, 1, 0), false));
        clip->GetScaleCurves().push_back(PositionCurve("Hips/Spine", Vector3f(1, 2, 1), Vector3f(1, 2, 1), false));
        break;
    case 3:
        // Root motion, the body's root and a few muscles, dense and streamed.
        for (uint32_t axis = 0; axis < 3; ++axis)
            floats.push_back(MuscleCurve(trelim::animation::kMotionCurveStart + axis, 0.0f, axis == 2 ? 1.0f : 0.0f));
        for (uint32_t muscle : {20u, 21u, 30u, 40u, 60u})
            floats.push_back(MuscleCurve(muscle, -0.5f, 0.5f));
        {
            StoredMuscleClip::BoundFloatCurve close = MuscleCurve(45u, 0.0f, 1.0f);
            KeyframeTpl<float> key = close.curve.GetKey(0);
            key.time = 0.01f;
            close.curve.AddKey(key);
            floats.push_back(close);
        }
        break;
    default:
        clip->SetLegacy(true);
        clip->GetPositionCurves().push_back(PositionCurve("Hips", Vector3f(0, 1, 0), Vector3f(1, 1, 1), false));
        clip->GetPositionCurves().push_back(PositionCurve("Hips/Spine", Vector3f(0, 0.1f, 0), Vector3f(0, 0.3f, 0), true));
        break;
    }
    AnimationEvent step;
    step.time = 0.25f;
    step.functionName = "OnStep";
    clip->SetRuntimeEvents({step});
    if (kind != 4)
        StoredMuscleClip::Bake(*clip, 1.0f, true, floats);
    const trelim::animation::ClipMuscleConstant* muscle = clip->GetRuntimeAsset();
    if (muscle != nullptr && !muscle->m_Clip.IsNull())
        fprintf(stderr, "%s: %u streamed, %u dense, %u constant curves, %s\n", names[kind], muscle->m_Clip->m_StreamedClip.curveCount,
                muscle->m_Clip->m_DenseClip.m_CurveCount, muscle->m_Clip->m_ConstantClip.curveCount,
                clip->IsHumanMotion() ? "human" : "generic");
    return clip;
}

void Start()
{
    LegacyAnimationWorld::Start(&kClock, false, true);
    SetDirectorTimeSource(&FrameTimes);
    HumanDescription description, unused;
    g_AnimatorRoot = TPoseRig::Make("Root", description);
    g_GenericRoot = TPoseRig::Make("Root", unused);
    g_LegacyRoot = TPoseRig::Make("Root", unused);
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    avatar->SetName("Rig");
    AvatarBuilder::Options options;
    options.avatarType = kAvatarTypeHuman;
    options.readLocalPose = true;
    const std::string error = AvatarBuilder::BuildAvatar(*avatar, *g_AnimatorRoot->GetGameObjectPtr(), description, options);
    if (!error.empty())
        fprintf(stderr, "%s\n", error.c_str());
    std::string added;
    int i = 0;
    for (Transform* root : {g_AnimatorRoot, g_GenericRoot})
        g_Animators[i++] = static_cast<Animator*>(AddComponent(*root->GetGameObjectPtr(), Animator::GetClassIDStatic(), nullptr, &added));
    g_Animators[0]->SetAvatar(avatar);
    g_Animation = static_cast<Animation*>(AddComponent(*g_LegacyRoot->GetGameObjectPtr(), Animation::GetClassIDStatic(), nullptr, &added));
    g_Controller = static_cast<AnimatorController*>(
        Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    g_Controller->SetName("Play");
}

void PlayThroughAnimator(AnimationClip& clip)
{
    // A loaded muscle clip is kept only when it holds together.
    if (clip.GetMuscleClipSize() != 0 && clip.GetRuntimeAsset() != nullptr && !clip.GetRuntimeAsset()->m_Clip.IsNull() &&
        !trelim::animation::IsValidClipMuscleConstant(*clip.GetRuntimeAsset()))
        __builtin_trap();
    TestSupport::FillStateController(*g_Controller, {"Play"}, {}, {PPtr<AnimationClip>(&clip)});
    for (Animator* animator : g_Animators)
    {
        animator->SetRuntimeAnimatorController(g_Controller);
        for (int frame = 0; frame < 3; ++frame)
            animator->UpdateWithDelta(0.1f);
        animator->SetRuntimeAnimatorController(nullptr);
    }
    if (DirectorManager* director = GetDirectorManagerPtr())
        director->DestroyPendingPlayables();
}

void PlayThroughAnimation(AnimationClip& clip)
{
    g_Animation->SetClips({PPtr<AnimationClip>(&clip)});
    g_Animation->SetClip(&clip);
    g_Animation->Play(0);
    for (int frame = 0; frame < 3; ++frame)
    {
        g_Now += 0.1;
        g_Animation->UpdateAnimation(g_Now);
    }
    g_Animation->Sample();
    g_Animation->Stop();
    g_Animation->SetClips({});
    g_Animation->SetClip(nullptr);
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Start();
    if (const char* folder = getenv("OSTRA_CLIP_SEEDS"))
    {
        const char* names[] = {"dense", "streamed", "constant", "humanoid", "legacy"};
        FuzzSupport::WriteObjectSeeds(folder, names, 5, [](int kind) -> Object* { return MakeSeedClip(kind); }, [](int) { return 0; });
        exit(0);
    }
    AnimationClip* clip = NewClip("");
    GenerateTypeTree(*clip, g_Tree, kNoTransferInstructionFlags);
    DestroySingleObject(clip);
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
    AnimationClip* clip = NewClip("");
    TestSupport::ReadObject((TestSupport::ReaderKind)(mode & 3), bytes, g_Tree, *clip);
    clip->AwakeFromLoad(0);
    PlayThroughAnimator(*clip);
    PlayThroughAnimation(*clip);
    dynamic_array<uint8_t> again = TestSupport::WriteObject(*clip, false);
    DestroySingleObject(clip);
    return 0;
}
