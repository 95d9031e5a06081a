// The legacy Animation component's frame beside plain curve evaluation of the same curves, the
// event step late in a long looping play beside the same step early on, and the read of a muscle
// clip whose dense part holds 100,000 floats beside a copy of those bytes, and the affine product of
// 10,000 bones' skin matrices beside the full 4x4 product; and 1, 100 and 1,000 generic Animators
// of 30 bones a frame through the director's two stages beside a plain loop sampling the same curves
// into the same transforms, each on its own and in alternating batches of one process.
#include <benchmark/benchmark.h>

#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Benchmarks/InterleavedPair.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Tests/Animation/ControllerWriter.h"
#include "Tests/Animation/LegacyAnimationWorld.h"
#include "Tests/Animation/StoredMuscleClip.h"

namespace
{
const int kAnimations = 100;
const int kCurves = 40;
const int kStates = 3;
const float kFrame = 1.0f / 60.0f;

double gNow = 0.0;
double Now() { return gNow; }
bool InFixed() { return false; }
const AnimationTimeSource kClock = {&Now, &InFixed};

// Each animated object's 40 values, written by the curves through a custom binding.
std::map<Object*, std::vector<float>> gSinks;

class SinkBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override { return *static_cast<float*>(bound.targetPtr); }
    void SetFloatValue(const BoundCurve& bound, float value) const override { *static_cast<float*>(bound.targetPtr) = value; }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtr, GenericBinding& binding) const override
    {
        if (isPPtr || attribute.compare(0, 6, "value.") != 0)
            return false;
        binding.attribute = (uint32_t)std::stoi(attribute.substr(6));
        return true;
    }
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override
    {
        std::vector<float>& sink = gSinks[&target];
        sink.resize(kCurves);
        if (binding.attribute >= (uint32_t)kCurves)
            return -1;
        bound.targetPtr = &sink[binding.attribute];
        return OstraEngine::Animation::kBoundFloat;
    }
};

// A curve of eight keys over two seconds, its values depending on the curve and the clip.
AnimationCurveTpl<float> Wave(int curve, int clip)
{
    AnimationCurveTpl<float> c;
    for (int k = 0; k < 8; ++k)
    {
        KeyframeTpl<float> key(2.0f * k / 7.0f, 0.01f * (float)((curve * 7 + clip * 13 + k * 5) % 23));
        key.inSlope = key.outSlope = 0.1f * (float)((k + curve) % 3) - 0.1f;
        c.AddKey(key);
    }
    return c;
}

struct World
{
    SinkBinding sink;
    std::vector<AnimationClip*> clips;
    std::vector<Animation*> animations;
    World()
    {
        LegacyAnimationWorld::Start(&kClock, false, true);
        GetIAnimation()->RegisterIAnimationBinding(Animation::GetClassIDStatic(), 20, &sink);
        for (int s = 0; s < kStates; ++s)
        {
            AnimationClip* clip = static_cast<AnimationClip*>(
                Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            clip->Reset();
            clip->SetName(("State" + std::to_string(s)).c_str());
            clip->SetLegacy(true);
            clip->SetWrapMode(kWrapLoop);
            for (int c = 0; c < kCurves; ++c)
            {
                FloatCurve curve;
                curve.classID = Animation::GetClassIDStatic();
                curve.attribute = ("value." + std::to_string(c)).c_str();
                curve.curve = Wave(c, s);
                clip->GetFloatCurves().push_back(curve);
            }
            clip->AwakeFromLoad(0);
            clips.push_back(clip);
        }
        std::vector<PPtr<AnimationClip>> stored(clips.begin(), clips.end());
        for (int a = 0; a < kAnimations; ++a)
        {
            GameObject& go = CreateGameObject("Animated", "Transform", nullptr);
            std::string error;
            Animation* animation = static_cast<Animation*>(AddComponent(go, Animation::GetClassIDStatic(), nullptr, &error));
            animation->SetClips(stored);
            animation->SetClip(clips[0]);
            for (AnimationClip* clip : clips)
                animation->Blend(clip->GetName(), 1.0f / kStates, 0.0f);
            animations.push_back(animation);
        }
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void AnimationFrame()
{
    gNow += kFrame;
    GetAnimationManager()->Update();
}

void BM_Frame100AnimationsOf40CurvesIn3States(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
        AnimationFrame();
    benchmark::DoNotOptimize(gSinks[world.animations[0]][0]);
}
BENCHMARK(BM_Frame100AnimationsOf40CurvesIn3States);

// The same values by hand: every curve of every state evaluated clamped, weighted and summed.
struct PlainEvaluation
{
    World& world = GetWorld();
    std::vector<float> values = std::vector<float>((size_t)kAnimations * kCurves);
    float time = 0.0f;
    void Frame()
    {
        time += kFrame;
        const float t = time - 2.0f * (float)(int)(time / 2.0f);
        for (int a = 0; a < kAnimations; ++a)
            for (int c = 0; c < kCurves; ++c)
            {
                float sum = 0.0f;
                for (int s = 0; s < kStates; ++s)
                    sum += world.clips[(size_t)s]->GetFloatCurves()[(size_t)c].curve.EvaluateClamp(t) * (1.0f / kStates);
                values[(size_t)a * kCurves + (size_t)c] = sum;
            }
        benchmark::ClobberMemory();
    }
};

void BM_PlainEvaluateClampOfTheSameCurves(benchmark::State& state)
{
    PlainEvaluation plain;
    for (auto _ : state)
        plain.Frame();
    benchmark::DoNotOptimize(plain.values.data());
}
BENCHMARK(BM_PlainEvaluateClampOfTheSameCurves);

// The frame and the plain evaluation in alternating batches of one process.
void BM_Frame100AnimationsBesidePlainEvaluateClampInterleaved(benchmark::State& state)
{
    World& world = GetWorld();
    PlainEvaluation plain;
    benchpair::RunInterleaved(state, 4, 5, &AnimationFrame, [&] { plain.Frame(); });
    benchmark::DoNotOptimize(plain.values.data());
    benchmark::DoNotOptimize(gSinks[world.animations[0]][0]);
}
BENCHMARK(BM_Frame100AnimationsBesidePlainEvaluateClampInterleaved);

// A looping clip of 0.5 s with 20 events, a frame's step at 10 s and at 10,000 s of play: the scan
// starts at the first cycle that can fire, so both cost the same.
void EventStep(benchmark::State& state, float start)
{
    static AnimationClip* clip = [] {
        GetWorld();
        AnimationClip* c = static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        c->Reset();
        c->SetLegacy(false);
        c->SetWrapMode(kWrapLoop);
        std::vector<AnimationEvent> events(20);
        for (size_t i = 0; i < events.size(); ++i)
        {
            events[i].time = 0.025f * (float)i;
            events[i].functionName = "Step";
        }
        c->SetRuntimeEvents(events);
        KeyframeTpl<float> k0(0.0f, 0.0f), k1(0.5f, 1.0f);
        FloatCurve curve;
        curve.classID = Animation::GetClassIDStatic();
        curve.attribute = "value.0";
        curve.curve.AddKey(k0);
        curve.curve.AddKey(k1);
        c->GetFloatCurves().push_back(curve);
        c->AwakeFromLoad(0);
        return c;
    }();
    Animation& component = *GetWorld().animations[0];
    float from = start;
    for (auto _ : state)
    {
        clip->FireAnimationEvents(from, from + kFrame, component, false);
        from += kFrame;
        if (from > start + 1.0f)
            from = start;
    }
}
void BM_FireAnimationEventsAt10s(benchmark::State& state) { EventStep(state, 10.0f); }
void BM_FireAnimationEventsAt10000s(benchmark::State& state) { EventStep(state, 10000.0f); }
BENCHMARK(BM_FireAnimationEventsAt10s);
BENCHMARK(BM_FireAnimationEventsAt10000s);

// The stored muscle clip of a dense clip of 1,000 frames of 100 curves, as a clip asset stores it.
const dynamic_array<uint8_t>& StoredDenseMuscleClip()
{
    static dynamic_array<uint8_t> bytes = [] {
        trelim::memory::ChainedAllocator allocator(1 << 20);
        trelim::animation::Clip* clip = trelim::animation::CreateClipSimple(0, allocator);
        const uint32_t frames = 1000, curves = 100;
        float* samples = trelim::memory::ConstructArray<float>(allocator, frames * curves, 0.0f);
        for (uint32_t i = 0; i < frames * curves; ++i)
            samples[i] = 0.001f * (float)(i % 997);
        clip->m_DenseClip.m_FrameCount = (int32_t)frames;
        clip->m_DenseClip.m_CurveCount = curves;
        clip->m_DenseClip.m_SampleRate = 30.0f;
        clip->m_DenseClip.m_SampleArray = samples;
        clip->m_DenseClip.m_SampleArraySize = frames * curves;
        trelim::animation::ClipMuscleConstant* muscle = trelim::animation::CreateClipMuscleConstant(clip, allocator);
        dynamic_array<uint8_t> out;
        MemoryCacheWriter sink(out);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(*muscle, "Base");
        write.GetCachedWriter().CompleteWriting();
        return out;
    }();
    return bytes;
}

void BM_ReadDenseMuscleClipOf100000Floats(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = StoredDenseMuscleClip();
    for (auto _ : state)
    {
        // As a clip reads it: one block reserved for the whole constant.
        trelim::memory::ChainedAllocator owner(64);
        owner.Reserve(bytes.size() + 4096);
        trelim::animation::ClipMuscleConstant* muscle = trelim::memory::Construct<trelim::animation::ClipMuscleConstant>(owner);
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        read.SetUserData(&owner);
        read.Transfer(*muscle, "Base");
        read.GetCachedReader().End();
        const trelim::animation::DenseClip& dense = muscle->m_Clip->m_DenseClip;
        if (dense.m_SampleArraySize != 100000u || dense.m_SampleArray.Get()[99999] != 0.001f * (float)(99999 % 997))
        {
            state.SkipWithError("the dense clip did not read back");
            break;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_ReadDenseMuscleClipOf100000Floats);

void BM_MemcpyOfTheStoredDenseMuscleClip(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredDenseMuscleClip();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_MemcpyOfTheStoredDenseMuscleClip);

const int kBones = 10000;

// One root inverse and 10,000 bone poses, as the skinning hook multiplies them.
struct BoneMatrices
{
    std::vector<float> root, poses, out;
    BoneMatrices() : root(16), poses((size_t)kBones * 16), out((size_t)kBones * 16)
    {
        for (int i = 0; i < 16; ++i)
            root[(size_t)i] = (i % 5 == 0) ? 1.0f : 0.01f * (float)i;
        root[3] = root[7] = root[11] = 0.0f;
        for (int b = 0; b < kBones; ++b)
            for (int i = 0; i < 16; ++i)
                poses[(size_t)b * 16 + (size_t)i] = (i % 5 == 0) ? 1.0f : 0.001f * (float)(b % 97 + i);
    }
};

void BM_MultiplyAffineMatricesOf10000Bones(benchmark::State& state)
{
    BoneMatrices m;
    for (auto _ : state)
    {
        for (int b = 0; b < kBones; ++b)
            MultiplyAffineMatrices(&m.out[(size_t)b * 16], m.root.data(), &m.poses[(size_t)b * 16]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kBones);
}
BENCHMARK(BM_MultiplyAffineMatricesOf10000Bones);

void BM_ScalarMultiplyMatrices4x4Of10000Bones(benchmark::State& state)
{
    BoneMatrices m;
    for (auto _ : state)
    {
        for (int b = 0; b < kBones; ++b)
            MultiplyMatrices4x4REF(m.root.data(), &m.poses[(size_t)b * 16], &m.out[(size_t)b * 16]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kBones);
}
BENCHMARK(BM_ScalarMultiplyMatrices4x4Of10000Bones);
} // namespace

namespace
{
// ---- Animators ----

const int kRigBones = 30;
const float kStep = 1.0f / 60.0f;

void FrameTimes(DirectorFrameTimes& times)
{
    times.deltaTime = kStep;
    times.unscaledDeltaTime = kStep;
    times.fixedDeltaTime = 0.02f;
    times.timeScale = 1.0f;
}

// Bone b moves along a line of its own over two seconds.
AnimationCurveTpl<Vector3f> BoneCurve(int bone)
{
    return StoredMuscleClip::LineCurve(Vector3f(0.01f * bone, 0.1f, 0.0f), Vector3f(0.02f * bone, 0.1f + 0.05f * (bone % 5), 0.3f), 2.0f);
}

struct Rig
{
    GameObject* root;
    std::vector<Transform*> bones;
};

struct AnimatorWorld
{
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;
    std::vector<Rig> rigs;
    // The plain loop's own characters, beside the Animators' in the alternating benchmark.
    std::vector<Rig> plainRigs;

    AnimatorWorld()
    {
        // The legacy benchmarks' world holds the classes (the Animator's among them).
        GetWorld();
        // Rigs are destroyed between sizes the way scripts destroy them.
        InitializeBatchDelete();
        SetDirectorTimeSource(&FrameTimes);
        clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetName("Sway");
        for (int b = 0; b < kRigBones; ++b)
        {
            Vector3Curve curve;
            curve.path = ("Bone" + std::to_string(b)).c_str();
            curve.curve = BoneCurve(b);
            clip->GetPositionCurves().push_back(curve);
        }
        if (!StoredMuscleClip::Bake(*clip, 2.0f, true))
            abort();
        controller = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Sway");
        TestSupport::FillStateController(*controller, {"Sway"}, {}, {PPtr<AnimationClip>(clip)});
    }

    // `count` characters: a root and 30 bones below it, each root with an Animator when asked.
    void Resize(int count, bool animators) { Resize(rigs, count, animators); }
    void Resize(std::vector<Rig>& target, int count, bool animators)
    {
        for (Rig& rig : target)
            DestroyObjectHighLevel(rig.root);
        target.clear();
        if (DirectorManager* director = GetDirectorManagerPtr())
            director->DestroyPendingPlayables();
        for (int r = 0; r < count; ++r)
        {
            Rig rig;
            rig.root = &CreateGameObject("Rig", "Transform", nullptr);
            for (int b = 0; b < kRigBones; ++b)
            {
                GameObject& bone = CreateGameObject(("Bone" + std::to_string(b)).c_str(), "Transform", nullptr);
                Transform* transform = bone.QueryComponent<Transform>();
                transform->SetParent(rig.root->QueryComponent<Transform>());
                rig.bones.push_back(transform);
            }
            if (animators)
            {
                std::string error;
                Animator* animator = static_cast<Animator*>(AddComponent(*rig.root, Animator::GetClassIDStatic(), nullptr, &error));
                animator->SetRuntimeAnimatorController(controller);
            }
            target.push_back(rig);
        }
    }
};

AnimatorWorld& GetAnimatorWorld()
{
    static AnimatorWorld world;
    return world;
}

// One frame of the Animators: the clocks, then the forward and the IK and write stages.
void AnimatorFrame()
{
    DirectorManager& director = GetDirectorManager();
    director.OnAdvanceTime();
    director.ExecuteStage(kDirectorStagePreLateUpdate);
    director.ExecuteStage(kDirectorStagePreLateUpdatePostAnimation);
}

void BM_AnimatorFrameGeneric30Bones(benchmark::State& state)
{
    AnimatorWorld& world = GetAnimatorWorld();
    world.Resize((int)state.range(0), true);
    for (auto _ : state)
        AnimatorFrame();
    benchmark::DoNotOptimize(world.rigs[0].bones[1]->GetLocalPosition().x);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorFrameGeneric30Bones)->Arg(1)->Arg(100)->Arg(1000);

// The same curves sampled by hand at the frame's time (a clock of its own), each value written into
// its bone.
struct PlainSample
{
    const std::vector<Vector3Curve>& curves;
    std::vector<Rig>& rigs;
    float time = 0.0f;
    void Frame()
    {
        time += kStep;
        const float t = time - 2.0f * (float)(int)(time / 2.0f);
        for (Rig& rig : rigs)
            for (int b = 0; b < kRigBones; ++b)
                rig.bones[(size_t)b]->SetLocalPosition(curves[(size_t)b].curve.Evaluate(t));
    }
};

void BM_PlainSampleOfTheSameCurvesIntoTheBones(benchmark::State& state)
{
    AnimatorWorld& world = GetAnimatorWorld();
    world.Resize((int)state.range(0), false);
    PlainSample plain{world.clip->GetPositionCurves(), world.rigs};
    for (auto _ : state)
        plain.Frame();
    benchmark::DoNotOptimize(world.rigs[0].bones[1]->GetLocalPosition().x);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainSampleOfTheSameCurvesIntoTheBones)->Arg(1)->Arg(100)->Arg(1000);

// The Animators' frame and the plain loop over characters of their own, in alternating batches of
// one process (batches of about a millisecond).
void BM_AnimatorFrameGeneric30BonesBesidePlainSampleInterleaved(benchmark::State& state)
{
    AnimatorWorld& world = GetAnimatorWorld();
    const int count = (int)state.range(0);
    world.Resize(count, true);
    world.Resize(world.plainRigs, count, false);
    PlainSample plain{world.clip->GetPositionCurves(), world.plainRigs};
    const int calls = std::max(1, 400 / count);
    benchpair::RunInterleaved(state, calls, calls, &AnimatorFrame, [&] { plain.Frame(); });
    benchmark::DoNotOptimize(world.rigs[0].bones[1]->GetLocalPosition().x);
    benchmark::DoNotOptimize(world.plainRigs[0].bones[1]->GetLocalPosition().x);
    world.Resize(world.plainRigs, 0, false);
}
BENCHMARK(BM_AnimatorFrameGeneric30BonesBesidePlainSampleInterleaved)->Arg(1)->Arg(100)->Arg(1000);
} // namespace
