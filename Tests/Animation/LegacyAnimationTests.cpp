// Legacy animation over real game objects: clips and their stored form, states' time and weight,
// the component's play, cross-fade, queue and layer blending, and the manager's lists, driven by a
// clock the test sets.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationStateNetworkProvider.h"
#include "Runtime/Animation/ClipBuilder.h"
#include "Runtime/Animation/GenericBinding.h"
#include "AnimationCore/AnimationTestSupport.h"
#include "Animation/LegacyAnimationWorld.h"
#include "Animation/StoredMuscleClip.h"
#include "Runtime/Animation/ClipSampling.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Animation/Core/RootMotion.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Mono/TextAsset.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

namespace LegacyAnimationTestsSupport
{
double gNow = 0.0;
bool gFixed = false;
double Now() { return gNow; }
bool InFixed() { return gFixed; }
const AnimationTimeSource kClock = {&Now, &InFixed};


class LegacyAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LegacyAnimationWorld::Start(&kClock);
        gNow = 0.0;
        gFixed = false;
    }
    void TearDown() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        LegacyAnimationWorld::Stop();
    }

    AnimationClip* NewClip()
    {
        return Keep(static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
    }

    static void StoreWithMuscle(AnimationClip& clip, trelim::animation::ClipMuscleConstant& muscle, bool swap,
                                dynamic_array<uint8_t>& bytes)
    {
        ASSERT_TRUE(StoredMuscleClip::StoreWithMuscle(clip, muscle, swap, bytes));
    }

    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // A legacy clip moving the root's position along x from `from` to `to` over `length`.
    AnimationClip* MakeClip(const char* name, float from, float to, float length, int wrap, const char* path = "")
    {
        AnimationClip* clip = NewClip();
        clip->Reset();
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->SetWrapMode(wrap);
        Vector3Curve curve;
        curve.path = path;
        curve.curve = StoredMuscleClip::LineCurve(Vector3f(from, 0.0f, 0.0f), Vector3f(to, 0.0f, 0.0f), length);
        clip->GetPositionCurves().push_back(curve);
        clip->AwakeFromLoad(0);
        return clip;
    }

    // An active game object with an Animation of the clips (the first is the default clip).
    Animation& MakeAnimated(const std::vector<AnimationClip*>& clips, bool playAutomatically = false)
    {
        GameObject& go = CreateGameObject("Animated", "Transform", nullptr);
        Keep(&go);
        std::string error;
        Animation* animation = static_cast<Animation*>(AddComponent(go, Animation::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, animation) << error;
        std::vector<PPtr<AnimationClip>> stored;
        for (AnimationClip* clip : clips)
            stored.push_back(clip);
        animation->SetClips(stored);
        animation->SetClip(clips.empty() ? nullptr : clips[0]);
        animation->SetPlayAutomatically(playAutomatically);
        return *animation;
    }

    static float X(Animation& animation)
    {
        return animation.GetGameObject()->QueryComponent<Transform>()->GetLocalPosition().x;
    }

    // Advances the test clock and runs the manager's frame pass.
    static void Frame(double now)
    {
        gNow = now;
        GetAnimationManager()->Update();
    }

    std::vector<int> m_Objects;
};

TEST(LegacyAnimationWrap, TimesWrapByModeAndAnEmptyRangeGivesItsStart)
{
    struct Case
    {
        float t, start, stop;
        int mode;
        float expected;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, kWrapLoop, 0.5f},
        {1.2f, 0.0f, 1.0f, kWrapLoop, 0.2f},
        {-0.25f, 0.0f, 1.0f, kWrapLoop, 0.75f},
        {1.5f, 0.0f, 1.0f, kWrapPingPong, 0.5f},
        {2.25f, 0.0f, 1.0f, kWrapPingPong, 0.25f},
        {3.0f, 0.0f, 1.0f, kWrapOnce, 1.0f},
        {-1.0f, 0.0f, 1.0f, kWrapClampForever, 0.0f},
        {3.0f, 0.0f, 1.0f, kWrapDefault, 3.0f},
        // A clip whose keys all sit at one time: looping and ping-pong stay at that time.
        {3.0f, 0.5f, 0.5f, kWrapLoop, 0.5f},
        {3.0f, 0.5f, 0.5f, kWrapPingPong, 0.5f},
    };
    for (const Case& c : cases)
    {
        const float wrapped = WrapAnimationTime(c.t, std::make_pair(c.start, c.stop), c.mode);
        EXPECT_FALSE(std::isnan(wrapped)) << c.t << " mode " << c.mode;
        EXPECT_NEAR(c.expected, wrapped, 1e-5f) << c.t << " mode " << c.mode;
    }
}

TEST_F(LegacyAnimationTest, AClipsRangeCoversItsCurvesAndEventsAndDefaultsToOneSecond)
{
    AnimationClip* empty = NewClip();
    empty->Reset();
    empty->SetLegacy(true);
    EXPECT_EQ(0.0f, empty->GetRange().first);
    EXPECT_EQ(1.0f, empty->GetRange().second);
    EXPECT_EQ(1.0f, empty->GetLength());

    AnimationClip* clip = MakeClip("Walk", 0.0f, 1.0f, 2.0f, kWrapDefault);
    EXPECT_EQ(2.0f, clip->GetRange().second);
    AnimationEvent late;
    late.time = 3.0f;
    clip->AddRuntimeEvent(late);
    // The cached range follows the change.
    EXPECT_EQ(3.0f, clip->GetRange().second);
    EXPECT_EQ(3.0f, clip->GetLength());
    // A last event at an infinite time does not count: the curves' stop holds again.
    AnimationEvent never;
    never.time = std::numeric_limits<float>::infinity();
    clip->AddRuntimeEvent(never);
    EXPECT_EQ(2.0f, clip->GetRange().second);
    EXPECT_EQ(0.0f, clip->GetRange().first);

    LogCapture log;
    clip->SetSampleRate(0.0f);
    EXPECT_EQ(1u, log.Count("Framerate of 0 or less is not allowed"));
    EXPECT_EQ(60.0f, clip->GetSampleRate());
    clip->SetSampleRate(0.00001f);
    EXPECT_EQ(0.00001f, clip->GetSampleRate());
}

// An animator's step passes the events between its two times; a looping clip repeats them every
// average duration, and a duration of 0 gives one cycle rather than endless ones.
TEST_F(LegacyAnimationTest, AnAnimatorsStepPassesTheEventsOfEveryCycleItCrosses)
{
    AnimationClip* clip = NewClip();
    clip->Reset();
    for (float t : {0.95f, 0.5f})
    {
        AnimationEvent event;
        event.time = t;
        clip->AddRuntimeEvent(event);
    }
    // The clip loaded with a muscle part, whose times and loop flag set the cycle.
    trelim::memory::ChainedAllocator allocator(4096);
    trelim::animation::Clip* curves = AnimationTest::MakeClip(allocator, {}, 0, 2, 1, 1.0f, 0.0f, {0.25f, 0.75f}, {3.0f});
    trelim::animation::ClipMuscleConstant* stored = trelim::animation::CreateClipMuscleConstant(curves, allocator);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_NO_FATAL_FAILURE(StoreWithMuscle(*clip, *stored, false, bytes));
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *clip);
    trelim::animation::ClipMuscleConstant* muscle = clip->GetRuntimeAsset();
    ASSERT_NE(nullptr, muscle);
    ASSERT_EQ(2u, clip->GetEvents().size());
    muscle->m_StartTime = 0.0f;

    struct Fired
    {
        float event, at;
    };
    struct Case
    {
        float from, to;
        bool reverse, looping;
        float duration;
        std::vector<Fired> fired;
    };
    const Case cases[] = {
        {0.9f, 2.1f, false, true, 1.0f, {{0.95f, 0.95f}, {0.5f, 1.5f}, {0.95f, 1.95f}}},
        {0.9f, 2.1f, false, false, 1.0f, {{0.95f, 0.95f}}},
        {0.9f, 2.1f, true, true, 1.0f, {}},
        {0.5f, 0.5f, false, true, 1.0f, {}},
        // An event exactly at `from` fired in the previous step; one at `to` fires now.
        {0.5f, 0.95f, false, true, 1.0f, {{0.95f, 0.95f}}},
        // Backward: the events below `from` down to `to`, in descending order.
        {1.0f, 0.5f, false, true, 1.0f, {{0.95f, 0.95f}, {0.5f, 0.5f}}},
        {1.0f, 0.6f, true, true, 1.0f, {{0.95f, 0.95f}}},
        {0.0f, 5.0f, false, true, 0.0f, {{0.5f, 0.5f}, {0.95f, 0.95f}}},
        // Far into a looping clip, only the cycle holding the step fires.
        {10000.25f, 10000.75f, false, true, 1.0f, {{0.5f, 10000.5f}}},
        // Steps without end, or past where cycles can be counted, fire nothing and end.
        {0.0f, std::numeric_limits<float>::infinity(), false, true, 1.0f, {}},
        {1e30f, 1.5e30f, false, true, 1.0f, {}},
    };
    for (const Case& c : cases)
    {
        muscle->m_StopTime = c.duration;
        muscle->m_LoopTime = c.looping;
        std::vector<Fired> fired;
        clip->VisitAnimationEvents(c.from, c.to, c.reverse, [&](AnimationEvent& event, double at) {
            fired.push_back({event.time, float(at)});
        });
        ASSERT_EQ(c.fired.size(), fired.size()) << c.from << " -> " << c.to << " loop " << c.looping;
        for (size_t i = 0; i < fired.size(); ++i)
        {
            EXPECT_EQ(c.fired[i].event, fired[i].event) << c.from << " -> " << c.to << " #" << i;
            EXPECT_NEAR(c.fired[i].at, fired[i].at, 1e-3f) << c.from << " -> " << c.to << " #" << i;
        }
    }
}

// Written in either byte order and read back by the streamed and tolerant readers, a clip keeps its
// curves, events, settings and muscle part, and the stream is consumed to its end.
TEST_F(LegacyAnimationTest, AClipReadsBackWhatItWroteInEveryReader)
{
    AnimationClip* source = MakeClip("Swing", -5.2f, -3.9f, 0.4f, kWrapClampForever, "Arm/Hand");
    FloatCurve alpha;
    alpha.path = "Arm";
    alpha.attribute = "material._Color.a";
    alpha.classID = 23;
    alpha.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    source->GetFloatCurves().push_back(alpha);
    AnimationEvent event;
    event.time = 0.2f;
    event.functionName = "OnSwing";
    event.data = "halfway";
    event.intParameter = 7;
    source->AddRuntimeEvent(event);
    StoredGenericBinding binding;
    binding.path = 1234;
    binding.attribute = 2;
    binding.classID = 4;
    source->GetBindingConstant().genericBindings.push_back(binding);
    source->SetSampleRate(30.0f);

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*source, TestSupport::IsSwapped(kind));
        AnimationClip* copy = NewClip();
        copy->Reset();
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        const char* how = TestSupport::ReaderName(kind);
        EXPECT_EQ(std::string("Swing"), copy->GetName()) << how;
        EXPECT_TRUE(copy->IsLegacy()) << how;
        EXPECT_EQ(kWrapClampForever, copy->GetWrapMode()) << how;
        EXPECT_EQ(30.0f, copy->GetSampleRate()) << how;
        ASSERT_EQ(1u, copy->GetPositionCurves().size()) << how;
        EXPECT_EQ(std::string("Arm/Hand"), copy->GetPositionCurves()[0].path.c_str()) << how;
        EXPECT_NEAR(-4.55f, copy->GetPositionCurves()[0].curve.Evaluate(0.2f).x, 1e-5f) << how;
        ASSERT_EQ(1u, copy->GetFloatCurves().size()) << how;
        EXPECT_EQ(23, copy->GetFloatCurves()[0].classID) << how;
        EXPECT_EQ(std::string("material._Color.a"), copy->GetFloatCurves()[0].attribute.c_str()) << how;
        ASSERT_EQ(1u, copy->GetEvents().size()) << how;
        EXPECT_EQ(std::string("halfway"), copy->GetEvents()[0].data.c_str()) << how;
        EXPECT_EQ(7, copy->GetEvents()[0].intParameter) << how;
        ASSERT_EQ(1u, copy->GetBindingConstant().genericBindings.size()) << how;
        EXPECT_EQ(1234u, copy->GetBindingConstant().genericBindings[0].path) << how;
        EXPECT_EQ(4, copy->GetBindingConstant().genericBindings[0].classID) << how;
        // A clip without muscle data carries a default muscle part of size 0: nothing an animator plays.
        EXPECT_EQ(0u, copy->GetMuscleClipSize()) << how;
        EXPECT_EQ(1.0f, copy->GetAverageDuration()) << how;
    }
}

// A clip stored with a muscle part keeps it, as the animation core's constant, in every reader:
// its size, played range, loop setting and curves.
TEST_F(LegacyAnimationTest, AStoredMuscleClipIsReadAsTheCoresConstant)
{
    trelim::memory::ChainedAllocator allocator(4096);
    trelim::animation::Clip* curves = AnimationTest::MakeClip(allocator, {}, 0, 2, 1, 1.0f, 0.0f, {0.25f, 0.75f}, {3.0f});
    trelim::animation::ClipMuscleConstant* muscle = trelim::animation::CreateClipMuscleConstant(curves, allocator);
    muscle->m_StartTime = 0.5f;
    muscle->m_StopTime = 2.5f;
    muscle->m_LoopTime = true;
    muscle->m_IndexArray[42] = 1;
    trelim::animation::InitClipMuscleDeltaValues(*muscle);

    AnimationClip* source = NewClip();
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        const bool swap = TestSupport::IsSwapped(kind);
        dynamic_array<uint8_t> part = AnimationTest::WriteStored(*muscle, swap);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_NO_FATAL_FAILURE(StoreWithMuscle(*source, *muscle, swap, bytes));

        AnimationClip* copy = NewClip();
        copy->Reset();
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        const char* how = TestSupport::ReaderName(kind);
        EXPECT_EQ(part.size(), copy->GetMuscleClipSize()) << how;
        EXPECT_EQ(2.0f, copy->GetAverageDuration()) << how;
        EXPECT_EQ(2.0f, copy->GetLength()) << how;
        EXPECT_TRUE(copy->IsLooping()) << how;
        // Written again, the clip stores the same muscle part.
        dynamic_array<uint8_t> again = TestSupport::WriteObject(*copy, swap);
        EXPECT_EQ(std::string((const char*)again.data(), again.size()), std::string((const char*)bytes.data(), bytes.size())) << how;
    }
}

// A stored muscle part is checked against itself and the clip's bindings as it is read: one whose
// records disagree (counts that wrap the curve total, muscle indices, deltas or a reference pose that
// leave the curves, bindings past them) is dropped with an error in every reader, and the clip
// plays as one without; the sound part beside it loads.
TEST_F(LegacyAnimationTest, AStoredMuscleClipWhoseRecordsDisagreeLoadsWithoutOneAndAnError)
{
    using trelim::animation::ClipMuscleConstant;
    struct Case
    {
        const char* what;
        void (*spoil)(ClipMuscleConstant&, AnimationClipBindingConstant&);
    };
    const Case cases[] = {
        {"sound", [](ClipMuscleConstant&, AnimationClipBindingConstant&) {}},
        {"dense count wrapping the curve total",
         [](ClipMuscleConstant& m, AnimationClipBindingConstant&) { m.m_Clip->m_DenseClip.m_CurveCount = 0xFFFFFFFFu; }},
        {"streamed count wrapping the curve total",
         [](ClipMuscleConstant& m, AnimationClipBindingConstant&) { m.m_Clip->m_StreamedClip.curveCount = 0xFFFFFFFEu; }},
        {"dense samples missing",
         [](ClipMuscleConstant& m, AnimationClipBindingConstant&) {
             m.m_Clip->m_DenseClip.m_SampleArray = nullptr;
             m.m_Clip->m_DenseClip.m_SampleArraySize = 0;
         }},
        {"muscle index past the curves", [](ClipMuscleConstant& m, AnimationClipBindingConstant&) { m.m_IndexArray[42] = 3; }},
        {"no deltas",
         [](ClipMuscleConstant& m, AnimationClipBindingConstant&) {
             m.m_ValueArrayDeltaCount = 0;
             m.m_ValueArrayDelta = nullptr;
         }},
        {"reference pose shorter than the curves",
         [](ClipMuscleConstant& m, AnimationClipBindingConstant&) { m.m_ValueArrayReferencePoseCount = 1; }},
        {"bindings past the curves",
         [](ClipMuscleConstant&, AnimationClipBindingConstant& b) {
             StoredGenericBinding rotation;
             rotation.classID = 4;
             rotation.attribute = 2;
             b.genericBindings.push_back(rotation);
         }},
    };
    TypeTree tree;
    {
        AnimationClip* shape = NewClip();
        GenerateTypeTree(*shape, tree);
    }
    for (const Case& c : cases)
        for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
        {
            trelim::memory::ChainedAllocator allocator(4096);
            // Curve 0 dense over two frames, curve 1 constant; a float binding for each.
            trelim::animation::Clip* curves = AnimationTest::MakeClip(allocator, {}, 0, 2, 1, 1.0f, 0.0f, {0.25f, 0.75f}, {3.0f});
            ClipMuscleConstant* muscle = trelim::animation::CreateClipMuscleConstant(curves, allocator);
            muscle->m_StopTime = 1.0f;
            muscle->m_IndexArray[42] = 1;
            trelim::animation::InitClipMuscleDeltaValues(*muscle);
            float* reference = trelim::memory::ConstructArray<float>(allocator, 2, 0.0f);
            muscle->m_ValueArrayReferencePose = reference;
            muscle->m_ValueArrayReferencePoseCount = 2;
            AnimationClip* source = NewClip();
            source->Reset();
            source->SetName("Bad");
            StoredGenericBinding value;
            value.classID = 114;
            for (uint32_t attribute : {1u, 2u})
            {
                value.attribute = attribute;
                source->GetBindingConstant().genericBindings.push_back(value);
            }
            c.spoil(*muscle, source->GetBindingConstant());
            const bool swap = TestSupport::IsSwapped(kind);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_NO_FATAL_FAILURE(StoreWithMuscle(*source, *muscle, swap, bytes));

            AnimationClip* copy = NewClip();
            copy->Reset();
            LogCapture log;
            TestSupport::ReadObject(kind, bytes, tree, *copy);
            const char* how = TestSupport::ReaderName(kind);
            const bool sound = std::strcmp(c.what, "sound") == 0;
            EXPECT_EQ(sound ? 0u : 1u, log.Count("AnimationClip 'Bad': its stored muscle clip does not hold together and is not played"))
                << c.what << " " << how;
            EXPECT_EQ(sound, copy->GetRuntimeAsset() != nullptr) << c.what << " " << how;
            EXPECT_EQ(sound, copy->GetMuscleClipSize() != 0) << c.what << " " << how;
            EXPECT_EQ(sound ? 2u : 0u, copy->GetBindingConstant().genericBindings.size()) << c.what << " " << how;
            EXPECT_EQ(sound ? 1.0f : 0.0f, copy->GetAverageDuration()) << c.what << " " << how;
        }
}

// What the process holds on the heap, large blocks included.
static size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The stored size of a muscle part is the file's word: a read reserves no more than the rest of
// the stream could fill, whatever size it claims.
TEST_F(LegacyAnimationTest, AStoredMuscleSizeReservesNoMoreThanTheBytesLeft)
{
    trelim::memory::ChainedAllocator allocator(4096);
    trelim::animation::Clip* curves = AnimationTest::MakeClip(allocator, {}, 0, 2, 1, 1.0f, 0.0f, {0.25f, 0.75f}, {3.0f});
    trelim::animation::ClipMuscleConstant* muscle = trelim::animation::CreateClipMuscleConstant(curves, allocator);
    trelim::animation::InitClipMuscleDeltaValues(*muscle);
    AnimationClip* source = NewClip();
    source->Reset();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_NO_FATAL_FAILURE(StoreWithMuscle(*source, *muscle, false, bytes));
    const dynamic_array<uint8_t> part = AnimationTest::WriteStored(*muscle, false);
    const std::string text((const char*)bytes.data(), bytes.size());
    const size_t at = text.find(std::string((const char*)part.data(), part.size()));
    ASSERT_NE(std::string::npos, at);
    ASSERT_LE(4u, at);
    for (uint32_t claimed : {60u << 20, 0xFFFFFFF0u})
    {
        memcpy(bytes.data() + at - 4, &claimed, 4);
        AnimationClip* copy = NewClip();
        copy->Reset();
        const size_t before = HeapInUse();
        TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *copy);
        const int64_t held = (int64_t)HeapInUse() - (int64_t)before;
        EXPECT_LT(held, (int64_t)(1 << 20)) << claimed;
        EXPECT_EQ(claimed, copy->GetMuscleClipSize());
        ASSERT_NE(nullptr, copy->GetRuntimeAsset()) << "the size is only a hint";
        EXPECT_EQ(3.0f, copy->GetRuntimeAsset()->m_Clip->m_ConstantClip.data[0]);
    }
}

// Statistics count the stored bindings by kind, and the muscle clip's curves by how it keeps them;
// a clip stored without a muscle part has no runtime asset and counts nothing but its size.
TEST_F(LegacyAnimationTest, AClipsStatisticsCountItsBindingsAndOnlyALoadedMusclePart)
{
    AnimationClip* plain = NewClip();
    plain->Reset();
    dynamic_array<uint8_t> plainBytes = TestSupport::WriteObject(*plain, false);
    AnimationClip* empty = NewClip();
    empty->Reset();
    TestSupport::ReadObject(TestSupport::kStreamed, plainBytes, TypeTree(), *empty);
    EXPECT_EQ(0u, empty->GetMuscleClipSize());
    EXPECT_EQ(nullptr, empty->GetRuntimeAsset());
    AnimationClipStats stats;
    memset(&stats, 0x7f, sizeof(stats));
    empty->GetStats(stats);
    const AnimationClipStats zero = AnimationClipStats();
    EXPECT_EQ(0, memcmp(&zero, &stats, sizeof(stats)));

    trelim::memory::ChainedAllocator allocator(4096);
    // One dense curve and room in constant ones for every curve the bindings name.
    trelim::animation::Clip* curves =
        AnimationTest::MakeClip(allocator, {}, 0, 2, 1, 1.0f, 0.0f, {0.25f, 0.75f}, std::vector<float>(24, 3.0f));
    trelim::animation::ClipMuscleConstant* muscle = trelim::animation::CreateClipMuscleConstant(curves, allocator);
    AnimationClip* clip = NewClip();
    clip->Reset();
    using namespace OstraEngine::Animation;
    const struct
    {
        uint16_t classID;
        uint32_t attribute;
        uint8_t customType;
        uint8_t isPPtr;
    } bindings[] = {
        {kClassTransform, 1, 0, 0}, {kClassTransform, 2, 0, 0}, {kClassTransform, 2, 0, 0}, {kClassTransform, 3, 0, 0},
        {kClassTransform, 4, 0, 0}, {kClassTransform, 9, 0, 0}, {kClassAnimator, 20, kMuscleBindingCustomType, 0},
        {kClassAnimator, 21, 0, 0}, {23, 7, 0, 0}, {212, 0, 0, 1}};
    for (const auto& b : bindings)
    {
        StoredGenericBinding stored;
        stored.classID = b.classID;
        stored.attribute = b.attribute;
        stored.customType = b.customType;
        stored.isPPtrCurve = b.isPPtr;
        clip->GetBindingConstant().genericBindings.push_back(stored);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_NO_FATAL_FAILURE(StoreWithMuscle(*clip, *muscle, false, bytes));
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *clip);
    ASSERT_NE(nullptr, clip->GetRuntimeAsset());
    clip->GetStats(stats);
    EXPECT_EQ((int32_t)clip->GetMuscleClipSize(), stats.size);
    EXPECT_NE(0, stats.size);
    EXPECT_EQ(1, stats.positionCurves);
    EXPECT_EQ(2, stats.quaternionCurves);
    EXPECT_EQ(1, stats.scaleCurves);
    EXPECT_EQ(1, stats.eulerCurves);
    EXPECT_EQ(1, stats.muscleCurves);
    EXPECT_EQ(2, stats.genericCurves);
    EXPECT_EQ(1, stats.pptrCurves);
    EXPECT_EQ(3 + 4 + 4 + 3 + 3 + 1 + 2 + 1, stats.totalCurves);
    EXPECT_EQ(24, stats.constantCurves);
    EXPECT_EQ(1, stats.denseCurves);
    EXPECT_EQ(0, stats.streamCurves);
}

namespace
{
// Makes the node a stored field of an older version's record.
void NameOldField(TypeTree& tree, TypeTreeIterator field, const char* type, const char* name, int size)
{
    tree.AssignTypeString(field, type);
    tree.AssignNameString(field, name);
    TypeTreeNode& node = tree.GetNode(field);
    node.m_ByteSize = size;
    node.m_Version = 1;
    node.m_MetaFlag = 0;
}

// Appends a stored field the record of today no longer has, after every field, to the tree and the bytes.
void AppendOldField(TypeTree& tree, dynamic_array<uint8_t>& bytes, const char* type, const char* name, const void* value, int size)
{
    NameOldField(tree, tree.AddChild(tree.Root()), type, name, size);
    bytes.insert(bytes.end(), (const uint8_t*)value, (const uint8_t*)value + size);
}

FloatCurve AnimatorCurve(int classID, const char* attribute)
{
    FloatCurve curve;
    curve.classID = classID;
    curve.attribute = attribute;
    curve.curve = StoredMuscleClip::LineCurve(0.0f, 1.0f, 1.0f);
    return curve;
}
} // namespace

// Older stored clips read as today's: generic motion curves of version 4 and before are the root's,
// a version-5 animation type gives the legacy flag, and a stored value array names the clip's bindings.
TEST_F(LegacyAnimationTest, AnOlderStoredClipReadsWithTodaysNamesFlagsAndBindings)
{
    struct Case
    {
        const char* what;
        int version;
        bool human;
        int animationType; // 0: not stored
        const char* motionT;
        const char* motionQ;
        bool legacy;
    };
    const Case cases[] = {
        {"v4 generic", 4, false, 0, "RootT.x", "RootQ.w", true},
        {"v1 generic", 1, false, 2, "RootT.x", "RootQ.w", false},
        {"v4 human", 4, true, 1, "MotionT.x", "MotionQ.w", true},
        {"v5 generic", 5, false, 2, "MotionT.x", "MotionQ.w", false},
        {"v5 generic, no type", 5, false, 0, "MotionT.x", "MotionQ.w", true},
        {"v6 with a stray type", 6, false, 1, "MotionT.x", "MotionQ.w", false},
    };
    for (const Case& test : cases)
    {
        AnimationClip* source = NewClip();
        source->Reset();
        source->SetLegacy(false);
        source->GetFloatCurves().push_back(AnimatorCurve(95, "MotionT.x"));
        source->GetFloatCurves().push_back(AnimatorCurve(95, "MotionQ.w"));
        source->GetFloatCurves().push_back(AnimatorCurve(23, "MotionT.x"));
        if (test.human)
            source->GetFloatCurves().push_back(AnimatorCurve(95, "Spine Front-Back"));
        TypeTree tree;
        GenerateTypeTree(*source, tree);
        tree.GetNode(tree.Root()).m_Version = test.version;
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*source, false);
        if (test.animationType != 0)
            AppendOldField(tree, bytes, "int", "m_AnimationType", &test.animationType, 4);
        AnimationClip* copy = NewClip();
        copy->Reset();
        copy->SetLegacy(!test.legacy);
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, *copy);
        ASSERT_EQ(source->GetFloatCurves().size(), copy->GetFloatCurves().size()) << test.what;
        EXPECT_STREQ(test.motionT, copy->GetFloatCurves()[0].attribute.c_str()) << test.what;
        EXPECT_STREQ(test.motionQ, copy->GetFloatCurves()[1].attribute.c_str()) << test.what;
        EXPECT_STREQ("MotionT.x", copy->GetFloatCurves()[2].attribute.c_str()) << test.what << ": another class";
        EXPECT_EQ(test.legacy, copy->IsLegacy()) << test.what;
    }

    // A muscle part whose clip names its values: one binding per transform value group or other value,
    // and a version-1 part loops when it blends its loop.
    trelim::memory::ChainedAllocator allocator(1 << 16);
    trelim::animation::Clip* curves =
        AnimationTest::MakeClip(allocator, {}, 0, 2, 1, 1.0f, 0.0f, {0.25f, 0.75f}, std::vector<float>(11, 1.0f));
    trelim::ValueArrayConstant* values = trelim::memory::Construct<trelim::ValueArrayConstant>(allocator);
    const uint32_t position = trelim::CRCKey(trelim::ePositionX), rotation = trelim::CRCKey(trelim::eQuaternionX),
                   scale = trelim::CRCKey(trelim::eScaleX);
    const std::vector<std::pair<uint32_t, uint32_t>> named = {
        {111, position}, {111, position + 1}, {111, position + 2}, {222, rotation}, {222, 0}, {222, 0}, {222, 0},
        {333, scale}, {333, 0}, {333, 0}, {444, 77}};
    values->m_Count = (uint32_t)named.size();
    trelim::ValueConstant* entries = trelim::memory::ConstructArray<trelim::ValueConstant>(allocator, named.size(), trelim::ValueConstant());
    for (size_t i = 0; i < named.size(); ++i)
    {
        entries[i].m_ID = named[i].first;
        entries[i].m_TypeID = named[i].second;
    }
    values->m_ValueArray = entries;
    curves->m_Binding = values;
    trelim::animation::ClipMuscleConstant* muscle = trelim::animation::CreateClipMuscleConstant(curves, allocator);
    muscle->m_LoopBlend = true;
    muscle->m_LoopTime = false;
    for (const int muscleVersion : {1, 2})
    {
        AnimationClip* source = NewClip();
        source->Reset();
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_NO_FATAL_FAILURE(StoreWithMuscle(*source, *muscle, false, bytes));
        TypeTree tree;
        GenerateTypeTree(*source, tree);
        TypeTreeIterator part = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_MuscleClip");
        ASSERT_FALSE(part.IsNull());
        tree.GetNode(part).m_Version = muscleVersion;
        AnimationClip* copy = NewClip();
        copy->Reset();
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, *copy);
        ASSERT_NE(nullptr, copy->GetRuntimeAsset()) << muscleVersion;
        EXPECT_EQ(muscleVersion == 1, copy->GetRuntimeAsset()->m_LoopTime) << muscleVersion;
        const std::vector<StoredGenericBinding>& bindings = copy->GetBindingConstant().genericBindings;
        ASSERT_EQ(4u, bindings.size()) << muscleVersion;
        const uint32_t expected[4][3] = {{111, 1, 4}, {222, 2, 4}, {333, 3, 4}, {0, 444, 95}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(expected[i][0], bindings[i].path) << i;
            EXPECT_EQ(expected[i][1], bindings[i].attribute) << i;
            EXPECT_EQ(expected[i][2], bindings[i].classID) << i;
        }
        // The fast reader takes today's data as it stands.
        AnimationClip* streamed = NewClip();
        streamed->Reset();
        TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *streamed);
        EXPECT_TRUE(streamed->GetBindingConstant().genericBindings.empty());
    }
}

// A generic clip stored at version 4 names its root curves "MotionT"/"MotionQ"; loaded, it moves the
// root as its version-6 copy with "RootT"/"RootQ" does: the muscle part baked from each loaded clip's
// animator curves carries the same root path (x 0 to 2, a quarter turn about y) and no motion of its own.
TEST_F(LegacyAnimationTest, AVersion4GenericClipMovesItsRootLikeItsVersion6Copy)
{
    const float length = 1.0f;
    const float turn = 0.70710678f;
    struct Channel
    {
        const char* component;
        float from, to;
    };
    const Channel channels[] = {{"T.x", 0.0f, 2.0f}, {"T.y", 0.0f, 0.0f}, {"T.z", 0.0f, 0.0f}, {"Q.x", 0.0f, 0.0f},
                                {"Q.y", 0.0f, turn}, {"Q.z", 0.0f, 0.0f},  {"Q.w", 1.0f, turn}};
    struct Stored
    {
        int version;
        const char* prefix;
    };
    const Stored stored[] = {{4, "Motion"}, {6, "Root"}};
    std::vector<math::trsX> roots[2];
    for (int s = 0; s < 2; ++s)
    {
        SCOPED_TRACE(stored[s].prefix);
        AnimationClip* source = NewClip();
        source->Reset();
        source->SetLegacy(false);
        for (const Channel& channel : channels)
        {
            FloatCurve curve = AnimatorCurve(95, (std::string(stored[s].prefix) + channel.component).c_str());
            curve.curve = StoredMuscleClip::LineCurve(channel.from, channel.to, length);
            source->GetFloatCurves().push_back(curve);
        }
        TypeTree tree;
        GenerateTypeTree(*source, tree);
        tree.GetNode(tree.Root()).m_Version = stored[s].version;
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*source, false);
        AnimationClip* loaded = NewClip();
        loaded->Reset();
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, *loaded);
        // The loaded clip's animator curves, bound to the muscles their names find now.
        std::vector<StoredMuscleClip::BoundFloatCurve> muscles;
        for (const FloatCurve& curve : loaded->GetFloatCurves())
        {
            StoredMuscleClip::BoundFloatCurve bound;
            const int index = trelim::animation::FindMuscleIndex(trelim::HashKeyString(curve.attribute.c_str()));
            ASSERT_GE(index, 0) << curve.attribute.c_str();
            bound.binding.attribute = (uint32_t)index;
            bound.binding.classID = kClassAnimator;
            bound.binding.customType = kMuscleBindingCustomType;
            bound.curve = curve.curve;
            muscles.push_back(bound);
        }
        ASSERT_TRUE(StoredMuscleClip::Bake(*loaded, length, false, muscles));
        const trelim::animation::ClipMuscleConstant& constant = *loaded->GetRuntimeAsset();
        EXPECT_FALSE(trelim::animation::HasMotionCurves(constant));
        ASSERT_TRUE(trelim::animation::HasRootCurves(constant));
        trelim::memory::ChainedAllocator allocator(1 << 14);
        trelim::animation::ClipMemory* memory = trelim::animation::CreateClipMemory(*constant.m_Clip, allocator);
        for (float t : {0.0f, 0.5f, 1.0f})
            roots[s].push_back(trelim::animation::EvaluateRoot(constant, *memory, t));
        trelim::animation::DestroyClipMemory(memory, allocator);
    }
    ASSERT_EQ(roots[0].size(), roots[1].size());
    for (size_t i = 0; i < roots[0].size(); ++i)
    {
        const math::trsX& older = roots[0][i];
        const math::trsX& today = roots[1][i];
        EXPECT_NEAR(2.0f * 0.5f * float(i), older.t.x, 1e-4f) << "sample " << i;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(today.t[c], older.t[c], 1e-5f) << "sample " << i << " position " << c;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(today.q[c], older.q[c], 1e-5f) << "sample " << i << " rotation " << c;
    }
    EXPECT_NEAR(turn, roots[0].back().q.y, 1e-4f);
}

// A clip is human motion when it drives one of the animator's muscles past the motion and root
// transforms, by a named float curve or, with a muscle clip, by a stored binding's muscle index.
TEST_F(LegacyAnimationTest, AClipIsHumanMotionWhenItDrivesAMusclePastTheRootTransforms)
{
    const struct
    {
        const char* what;
        int classID;
        const char* attribute;
        bool human;
    } curves[] = {
        {"no curve", 0, nullptr, false},
        {"the root's position", 95, trelim::animation::GetMuscleCurveName(7), false},
        {"the root's last component", 95, trelim::animation::GetMuscleCurveName(13), false},
        {"the first goal's position", 95, trelim::animation::GetMuscleCurveName(14), true},
        {"a body muscle", 95, trelim::animation::GetMuscleCurveName(60), true},
        {"a muscle name on another class", 23, trelim::animation::GetMuscleCurveName(60), false},
        {"an animator parameter", 95, "Speed", false},
    };
    for (const auto& c : curves)
    {
        AnimationClip* clip = NewClip();
        clip->Reset();
        if (c.attribute != nullptr)
        {
            FloatCurve curve;
            curve.classID = c.classID;
            curve.attribute = c.attribute;
            curve.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
            clip->GetFloatCurves().push_back(curve);
        }
        clip->AwakeFromLoad(0);
        EXPECT_EQ(c.human, clip->IsHumanMotion()) << c.what;
    }

    trelim::memory::ChainedAllocator allocator(4096);
    trelim::animation::Clip* muscleCurves = AnimationTest::MakeClip(allocator, {}, 0, 2, 1, 1.0f, 0.0f, {0.25f, 0.75f}, {3.0f});
    trelim::animation::ClipMuscleConstant* muscle = trelim::animation::CreateClipMuscleConstant(muscleCurves, allocator);
    trelim::animation::InitClipMuscleDeltaValues(*muscle);
    TypeTree tree;
    AnimationClip* probe = NewClip();
    GenerateTypeTree(*probe, tree);
    const struct
    {
        const char* what;
        uint16_t classID;
        uint32_t attribute;
        bool human;
    } bindings[] = {
        {"a root curve's index", 95, 13, false},
        {"a goal's index", 95, 14, true},
        {"a muscle's index", 95, 154, true},
        {"another class's attribute", 4, 60, false},
    };
    for (const auto& b : bindings)
    {
        AnimationClip* source = NewClip();
        source->Reset();
        StoredGenericBinding binding;
        binding.classID = b.classID;
        binding.attribute = b.attribute;
        source->GetBindingConstant().genericBindings.push_back(binding);
        EXPECT_FALSE(source->IsHumanMotion()) << b.what << ": a binding without a muscle clip";
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_NO_FATAL_FAILURE(StoreWithMuscle(*source, *muscle, false, bytes));
        AnimationClip* copy = NewClip();
        copy->Reset();
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, *copy);
        ASSERT_NE(0u, copy->GetMuscleClipSize()) << b.what;
        EXPECT_EQ(b.human, copy->IsHumanMotion()) << b.what;
    }
}

// Patching a clip with an additive reference pose takes the reference clip's values at the pose
// time for the bindings both clips animate; without the flag, or once the reference clip is gone,
// there is no reference pose and the settings are still stamped.
TEST_F(LegacyAnimationTest, APatchedClipTakesItsAdditiveReferencePoseFromTheReferenceClip)
{
    using namespace OstraEngine::Animation;
    // One block: a muscle clip's records point at each other by 32-bit offsets.
    trelim::memory::ChainedAllocator allocator(1 << 20);
    // The reference: Arm's position constant at (1, 2, 3), a float at 7 the patched clip lacks.
    trelim::animation::Clip* referenceCurves = AnimationTest::MakeClip(allocator, {}, 0, 0, 0, 30.0f, 0.0f, {}, {1, 2, 3, 7});
    trelim::animation::ClipMuscleConstant* referenceMuscle = trelim::animation::CreateClipMuscleConstant(referenceCurves, allocator);
    AnimationClip* source = NewClip();
    source->Reset();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_NO_FATAL_FAILURE(StoreWithMuscle(*source, *referenceMuscle, false, bytes));
    AnimationClip* reference = NewClip();
    reference->Reset();
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *reference);
    ASSERT_NE(nullptr, reference->GetRuntimeAsset());
    GenericBinding arm;
    CreateTransformBinding("Arm", kBindTransformPosition, arm);
    StoredGenericBinding other;
    other.path = trelim::HashKeyString("Arm");
    other.attribute = 5;
    other.classID = 114;
    reference->GetBindingConstant().genericBindings = {ToStoredGenericBinding(arm), other};

    for (int c = 0; c < 3; ++c)
    {
        const bool flag = c != 1;
        const bool destroyed = c == 2;
        // The patched clip animates Arm's position (dense, 2 frames).
        trelim::animation::Clip* curves = AnimationTest::MakeClip(allocator, {}, 0, 2, 3, 30.0f, 0.0f, {0, 0, 0, 1, 1, 1}, {});
        trelim::animation::ClipMuscleConstant* muscle = trelim::animation::CreateClipMuscleConstant(curves, allocator);
        AnimationClip* owner = NewClip();
        owner->Reset();
        owner->GetBindingConstant().genericBindings = {ToStoredGenericBinding(arm)};
        AnimationClipSettings settings;
        settings.m_HasAdditiveReferencePose = flag;
        settings.m_AdditiveReferencePoseClip = destroyed ? PPtr<AnimationClip>(987654) : PPtr<AnimationClip>(reference);
        settings.m_StartTime = 0.5f;
        PatchMuscleClipWithInfo(owner, settings, false, *muscle, allocator);
        EXPECT_EQ(0.5f, muscle->m_StartTime) << c;
        if (c != 0)
        {
            EXPECT_EQ(0u, muscle->m_ValueArrayReferencePoseCount) << c;
            continue;
        }
        ASSERT_EQ(3u, muscle->m_ValueArrayReferencePoseCount);
        EXPECT_EQ(std::vector<float>({1, 2, 3}),
                  std::vector<float>(muscle->m_ValueArrayReferencePose.Get(), muscle->m_ValueArrayReferencePose.Get() + 3));
    }
}

TEST_F(LegacyAnimationTest, APlayingClipPosesTheObjectAtItsTimeAndHoldsOrStopsByWrapMode)
{
    AnimationClip* clamp = MakeClip("Clamp", 0.0f, 4.0f, 1.0f, kWrapClampForever);
    AnimationClip* once = MakeClip("Once", 10.0f, 14.0f, 1.0f, kWrapOnce);
    AnimationClip* loop = MakeClip("Loop", 20.0f, 24.0f, 1.0f, kWrapLoop);
    Animation& animation = MakeAnimated({clamp, once, loop});
    ASSERT_TRUE(animation.Play(Animation::kStopAll));
    Frame(0.25);
    EXPECT_NEAR(1.0f, X(animation), 1e-5f);
    Frame(3.0);
    // Clamp forever holds the last pose and keeps playing.
    EXPECT_NEAR(4.0f, X(animation), 1e-5f);
    EXPECT_TRUE(animation.IsPlaying("Clamp"));

    animation.Play("Once", Animation::kStopAll);
    Frame(3.5);
    EXPECT_NEAR(12.0f, X(animation), 1e-5f);
    // Passing its end stops the state, and the final pose is shown in that update.
    Frame(4.25);
    EXPECT_NEAR(14.0f, X(animation), 1e-5f);
    EXPECT_FALSE(animation.IsPlaying("Once"));

    // Playing starts the clock at the call: 0.25 s and 1.25 s later the loop is at 1.5 s, its clip at 0.5.
    animation.Play("Loop", Animation::kStopAll);
    Frame(4.5);
    Frame(5.75);
    EXPECT_NEAR(22.0f, X(animation), 1e-4f);
    EXPECT_NEAR(1.5f, animation.GetState("Loop")->GetTime(), 1e-5f);
    EXPECT_TRUE(animation.IsPlaying());
}

TEST_F(LegacyAnimationTest, AHigherLayerTakesItsWeightAndTheLowerLayersTheRest)
{
    AnimationClip* a = MakeClip("A", 10.0f, 10.0f, 1.0f, kWrapLoop);
    AnimationClip* b = MakeClip("B", 20.0f, 20.0f, 1.0f, kWrapLoop);
    Animation& animation = MakeAnimated({a, b});
    AnimationState* top = animation.GetState("A");
    top->SetLayer(1);
    animation.Blend("A", 0.3f, 0.0f);
    animation.Blend("B", 1.0f, 0.0f);
    Frame(0.1);
    EXPECT_NEAR(0.3f, top->GetWeight(), 1e-5f);
    EXPECT_NEAR(0.3f * 10.0f + 0.7f * 20.0f, X(animation), 1e-4f);

    // Two states of one layer at weight 1 count half each; one alone at 0.5 counts whole.
    top->SetLayer(0);
    Frame(0.2);
    EXPECT_NEAR(0.3f / 1.3f * 10.0f + 1.0f / 1.3f * 20.0f, X(animation), 1e-4f);
    animation.Stop("B");
    Frame(0.3);
    EXPECT_NEAR(10.0f, X(animation), 1e-4f);
}

// An additive state adds how far its clip moved from its first key onto the pose the layers below
// made: all of it at weight 1 (and above), half of it at 0.5, nothing once it stops.
TEST_F(LegacyAnimationTest, AnAdditiveStateAddsItsClipsMoveFromItsFirstKeyOnTopOfTheBlend)
{
    AnimationClip* swing = MakeClip("Swing", 0.0f, 10.0f, 1.0f, kWrapLoop);
    AnimationClip* tilt = MakeClip("Tilt", 1.0f, 1.0f, 1.0f, kWrapLoop);
    tilt->GetPositionCurves()[0].curve =
        StoredMuscleClip::LineCurve(Vector3f(1.0f, 1.0f, 0.0f), Vector3f(1.0f, 5.0f, 0.0f), 1.0f);
    Vector3Curve euler;
    euler.curve = StoredMuscleClip::LineCurve(Vector3f(0.0f, 0.0f, 30.0f), Vector3f(0.0f, 0.0f, 50.0f), 1.0f);
    tilt->GetEulerCurves().push_back(euler);
    tilt->AwakeFromLoad(0);
    Vector3Curve sway;
    sway.curve = StoredMuscleClip::LineCurve(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 20.0f), 1.0f);
    swing->GetEulerCurves().push_back(sway);
    swing->AwakeFromLoad(0);
    Animation& animation = MakeAnimated({swing, tilt});
    Transform& root = *animation.GetGameObject()->QueryComponent<Transform>();
    Frame(0.0);
    animation.Play("Swing", Animation::kStopSameLayer);
    AnimationState* additive = animation.GetState("Tilt");
    ASSERT_NE(nullptr, additive);
    additive->SetBlendMode(1);
    animation.Blend("Tilt", 1.0f, 0.0f);
    const auto angleAboutZ = [&root] {
        const Quaternionf q = root.GetLocalRotation();
        return 2.0f * std::atan2(q.z, q.w) * 57.29578f;
    };
    struct Case
    {
        float weight;
        float y;
        float degrees;
    };
    // At 0.5 s the swing is turned 10 degrees, and the tilt is 2 up and 10 degrees round from its first key.
    const Case cases[] = {{1.0f, 2.0f, 20.0f}, {0.5f, 1.0f, 15.0f}, {2.0f, 2.0f, 20.0f}};
    double now = 0.0;
    for (const Case& test : cases)
    {
        additive->SetWeight(test.weight);
        animation.Rewind();
        Frame(now += 1.0);
        Frame(now += 0.5);
        EXPECT_NEAR(5.0f, X(animation), 1e-4f) << "the swing keeps its whole weight " << test.weight;
        EXPECT_NEAR(test.y, root.GetLocalPosition().y, 1e-4f) << test.weight;
        EXPECT_NEAR(test.degrees, angleAboutZ(), 0.01f) << test.weight;
    }
    // Stopped, the additive state leaves the swing alone.
    animation.Stop("Tilt");
    Frame(now += 0.25);
    EXPECT_NEAR(7.5f, X(animation), 1e-4f);
    EXPECT_NEAR(0.0f, root.GetLocalPosition().y, 1e-4f);
    EXPECT_NEAR(15.0f, angleAboutZ(), 0.01f);
}

TEST_F(LegacyAnimationTest, ACrossFadeMovesTheWeightsOverItsLengthOfRealTime)
{
    AnimationClip* walk = MakeClip("Walk", 0.0f, 0.0f, 1.0f, kWrapLoop);
    AnimationClip* run = MakeClip("Run", 10.0f, 10.0f, 1.0f, kWrapLoop);
    Animation& animation = MakeAnimated({walk, run});
    animation.Play("Walk", Animation::kStopSameLayer);
    Frame(0.1);
    animation.GetState("Run")->SetSpeed(3.0f);
    animation.CrossFade("Run", 0.5f, Animation::kStopSameLayer);
    Frame(0.35);
    EXPECT_NEAR(0.5f, animation.GetState("Run")->GetWeight(), 1e-4f);
    EXPECT_NEAR(0.5f, animation.GetState("Walk")->GetWeight(), 1e-4f);
    EXPECT_NEAR(5.0f, X(animation), 1e-3f);
    Frame(0.7);
    // Walk faded out and stopped; it is shown once more at a weight that hardly counts.
    EXPECT_FALSE(animation.IsPlaying("Walk"));
    EXPECT_NEAR(1.0f, animation.GetState("Run")->GetWeight(), 1e-5f);
    EXPECT_NEAR(10.0f, X(animation), 2e-3f);
    Frame(0.8);
    EXPECT_EQ(10.0f, X(animation));
}

TEST_F(LegacyAnimationTest, AQueuedClipStartsWhenThePlayingOneEndsAndRemovingTheClipDropsTheQueue)
{
    AnimationClip* first = MakeClip("First", 0.0f, 1.0f, 0.5f, kWrapOnce);
    AnimationClip* second = MakeClip("Second", 10.0f, 11.0f, 0.5f, kWrapOnce);
    Animation& animation = MakeAnimated({first, second});
    animation.Play("First", Animation::kStopSameLayer);
    ASSERT_NE(nullptr, animation.QueueCrossFade("Second", 0.0f, 0, 0));
    Frame(0.25);
    EXPECT_FALSE(animation.IsPlaying("Second"));
    Frame(0.6);
    // The clone starts in the update in which First ends, and plays under its parent's name and its own.
    EXPECT_TRUE(animation.IsPlaying("Second"));
    EXPECT_TRUE(animation.IsPlaying("Second - Queued Clone"));
    EXPECT_FALSE(animation.IsPlaying("First"));
    Frame(0.8);
    EXPECT_NEAR(10.4f, X(animation), 1e-4f);

    // A queued clone destroyed with its clip leaves no queue entry behind.
    animation.Play("First", Animation::kStopAll);
    ASSERT_NE(nullptr, animation.QueueCrossFade("Second", 0.0f, 0, 0));
    animation.RemoveClip(second);
    Frame(1.0);
    Frame(1.5);
    EXPECT_FALSE(animation.IsPlaying("Second"));
    EXPECT_EQ(nullptr, animation.GetState("Second"));
}

// Stopping drops the queued clones that never started with their entries, by every name or by
// the parent's, whether or not the component updates in between.
TEST_F(LegacyAnimationTest, StoppingDestroysTheQueuedClonesThatNeverStarted)
{
    AnimationClip* first = MakeClip("First", 0.0f, 1.0f, 0.5f, kWrapLoop);
    AnimationClip* second = MakeClip("Second", 10.0f, 11.0f, 0.5f, kWrapOnce);
    Animation& animation = MakeAnimated({first, second});
    double now = 0.0;
    for (const bool byName : {false, true})
        for (const bool frames : {false, true})
        {
            for (int round = 0; round < 100; ++round)
            {
                animation.Play("First", Animation::kStopSameLayer);
                ASSERT_NE(nullptr, animation.QueueCrossFade("Second", 0.0f, 0, 0));
                if (byName)
                    animation.Stop("Second");
                else
                    animation.Stop();
                if (frames)
                    Frame(now += 0.1);
            }
            EXPECT_EQ(2u, animation.GetStateCount()) << (byName ? "by name" : "all") << (frames ? ", with frames" : "");
        }
    // A clone that started and was stopped goes at the next update, as before.
    animation.Play("First", Animation::kStopSameLayer);
    animation.QueueCrossFade("Second", 0.0f, 0, 0);
    animation.Play("First", Animation::kStopSameLayer);
    animation.QueueCrossFade("First", 0.0f, 1, 0);
    Frame(now += 0.1);
    animation.Stop();
    Frame(now += 0.1);
    EXPECT_EQ(2u, animation.GetStateCount());
}

// The network layer reads and writes a component's states through the installed provider, by their
// sorted places, never past the states the component has, whatever count the peer sends.
TEST_F(LegacyAnimationTest, TheNetworkProviderReadsAndWritesTheSortedStatesUpToTheirCount)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(nullptr, provider);
    AnimationClip* run = MakeClip("Run", 0.0f, 1.0f, 1.0f, kWrapLoop);
    AnimationClip* walk = MakeClip("Walk", 10.0f, 11.0f, 1.0f, kWrapLoop);
    Animation& animation = MakeAnimated({run, walk});
    EXPECT_EQ(2, provider->GetNetworkAnimationStateCount(animation));
    animation.Play("Run", Animation::kStopSameLayer);
    Frame(0.0);
    Frame(2.25);

    // Sorted by name in descending order: Walk, then Run.
    AnimationStateForNetwork records[4];
    for (AnimationStateForNetwork& record : records)
        record = AnimationStateForNetwork{true, -7.0f, -7.0f};
    provider->GetNetworkAnimationState(animation, records, 4);
    EXPECT_FALSE(records[0].enabled);
    EXPECT_EQ(0.0f, records[0].weight);
    EXPECT_TRUE(records[1].enabled);
    EXPECT_EQ(1.0f, records[1].weight);
    EXPECT_NEAR(2.25f, records[1].time, 1e-5f) << "the unwrapped time";
    EXPECT_EQ(-7.0f, records[2].weight) << "past the states nothing is written";

    const AnimationStateForNetwork peer[3] = {{true, 0.25f, 0.5f}, {false, 0.0f, 3.0f}, {true, 9.0f, 9.0f}};
    provider->SetNetworkAnimationState(animation, peer, 3);
    AnimationState* walkState = animation.GetState("Walk");
    AnimationState* runState = animation.GetState("Run");
    EXPECT_TRUE(walkState->GetEnabled());
    EXPECT_EQ(0.25f, walkState->GetWeight());
    EXPECT_NEAR(0.5, walkState->GetUnwrappedTime(), 1e-6);
    EXPECT_FALSE(runState->GetEnabled());
    EXPECT_NEAR(3.0, runState->GetUnwrappedTime(), 1e-6);
    provider->SetNetworkAnimationState(animation, peer, -1);
    provider->GetNetworkAnimationState(animation, records, 0);

    // States not built yet are built for the count; a component without clips has none.
    Animation& unbuilt = MakeAnimated({walk});
    EXPECT_EQ(1, provider->GetNetworkAnimationStateCount(unbuilt));
    Animation& empty = MakeAnimated({});
    EXPECT_EQ(0, provider->GetNetworkAnimationStateCount(empty));
    provider->SetNetworkAnimationState(empty, peer, 3);

    // Clean-up takes away only the provider it installed.
    CleanupAnimationStateNetworkProvider();
    EXPECT_EQ(nullptr, GetIAnimationStateNetworkProvider());
    InitializeAnimationStateNetworkProvider();
    AnimationStateNetworkProvider other;
    SetIAnimationStateNetworkProvider(&other);
    CleanupAnimationStateNetworkProvider();
    EXPECT_EQ(&other, GetIAnimationStateNetworkProvider());
    SetIAnimationStateNetworkProvider(nullptr);
    InitializeAnimationStateNetworkProvider();
    EXPECT_NE(nullptr, GetIAnimationStateNetworkProvider());
}

// A frame range cuts a new clip from the source's curves, keys moved to start at 0; a loop frame
// repeats the first key one frame after the range. The source itself keeps its curves.
TEST_F(LegacyAnimationTest, AddingAFrameRangeCutsANewClipAndTheSameNameReplacesIt)
{
    AnimationClip* source = MakeClip("Source", 0.0f, 1.0f, 1.0f, kWrapLoop);
    source->SetSampleRate(30.0f);
    Animation& animation = MakeAnimated({source});
    ASSERT_NE(nullptr, animation.GetState("Source"));

    struct Case
    {
        int first, last;
        bool loop;
        std::vector<std::pair<float, float>> keys; // time, x
    };
    const Case cases[] = {
        {10, 20, true, {{0.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f}, {1.0f / 3.0f + 1.0f / 30.0f, 1.0f / 3.0f}}},
        {20, 10, false, {{0.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f}}},
    };
    for (const Case& c : cases)
    {
        animation.AddClip(source, "walk", c.first, c.last, c.loop);
        AnimationState* state = animation.GetState("walk");
        ASSERT_NE(nullptr, state);
        AnimationClip* cut = state->GetClip();
        ASSERT_NE(nullptr, cut);
        Keep(cut);
        EXPECT_NE(source, cut);
        EXPECT_EQ(std::string("walk"), cut->GetName());
        ASSERT_EQ(1u, cut->GetPositionCurves().size());
        const AnimationCurveTpl<Vector3f>& curve = cut->GetPositionCurves()[0].curve;
        ASSERT_EQ(int(c.keys.size()), curve.GetKeyCount()) << c.first << "-" << c.last;
        for (int i = 0; i < curve.GetKeyCount(); ++i)
        {
            EXPECT_NEAR(c.keys[size_t(i)].first, curve.GetKey(i).time, 1e-5f) << c.first << "-" << c.last << " #" << i;
            EXPECT_NEAR(c.keys[size_t(i)].second, curve.GetKey(i).value.x, 1e-5f) << c.first << "-" << c.last << " #" << i;
        }
        // The name holds one entry and one state.
        EXPECT_EQ(2, animation.GetClipCount());
        EXPECT_EQ(2u, animation.GetStateCount());
    }
    EXPECT_EQ(2, source->GetPositionCurves()[0].curve.GetKeyCount());
    // The whole clip under its own name is the clip itself.
    animation.AddClip(source);
    EXPECT_EQ(source, animation.GetState("Source")->GetClip());
    EXPECT_EQ(2u, animation.GetStateCount());
}

// Copying a clip's curves replaces every family of the destination's, what it had before gone, and
// its cached range follows; copying a clip onto itself keeps its curves.
TEST_F(LegacyAnimationTest, CopyingAClipsCurvesReplacesTheDestinationsFamilies)
{
    AnimationClip* source = MakeClip("Source", 0.0f, 1.0f, 2.0f, kWrapLoop);
    source->GetEulerCurves().push_back(source->GetPositionCurves()[0]);
    source->GetEulerCurves()[0].path = "Arm";
    QuaternionCurve turn;
    turn.path = "Arm/Hand";
    turn.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    source->GetRotationCurves().push_back(turn);
    FloatCurve glow;
    glow.path = "Arm";
    glow.attribute = "probe.2";
    glow.classID = 25;
    glow.curve.AddKey(KeyframeTpl<float>(0.5f, 4.0f));
    source->GetFloatCurves().push_back(glow);
    AnimationClip* destination = MakeClip("Destination", 5.0f, 6.0f, 1.0f, kWrapOnce, "Old");
    destination->GetScaleCurves().push_back(destination->GetPositionCurves()[0]);
    EXPECT_EQ(1.0f, destination->GetRange().second);

    CopyAnimation(*source, *destination);
    ASSERT_EQ(1u, destination->GetPositionCurves().size());
    EXPECT_EQ(std::string(""), destination->GetPositionCurves()[0].path.c_str());
    EXPECT_EQ(1.0f, destination->GetPositionCurves()[0].curve.GetKey(1).value.x);
    ASSERT_EQ(1u, destination->GetEulerCurves().size());
    EXPECT_EQ(std::string("Arm"), destination->GetEulerCurves()[0].path.c_str());
    ASSERT_EQ(1u, destination->GetRotationCurves().size());
    EXPECT_EQ(std::string("Arm/Hand"), destination->GetRotationCurves()[0].path.c_str());
    EXPECT_TRUE(destination->GetScaleCurves().empty());
    ASSERT_EQ(1u, destination->GetFloatCurves().size());
    const FloatCurve& copied = destination->GetFloatCurves()[0];
    EXPECT_EQ(std::string("probe.2"), copied.attribute.c_str());
    EXPECT_EQ(25, copied.classID);
    EXPECT_EQ(4.0f, copied.curve.GetKey(0).value);
    EXPECT_EQ(2.0f, destination->GetRange().second);
    // The source is untouched, and a copy onto itself changes nothing.
    EXPECT_EQ(1u, source->GetPositionCurves().size());
    CopyAnimation(*source, *source);
    EXPECT_EQ(1u, source->GetFloatCurves().size());
    EXPECT_EQ(2, source->GetPositionCurves()[0].curve.GetKeyCount());
}

TEST_F(LegacyAnimationTest, PlayingAMissingNameOrANonLegacyClipIsRefusedWithItsMessage)
{
    AnimationClip* clip = MakeClip("Idle", 0.0f, 1.0f, 1.0f, kWrapLoop);
    AnimationClip* modern = MakeClip("Modern", 0.0f, 1.0f, 1.0f, kWrapLoop);
    modern->SetLegacy(false);
    Animation& animation = MakeAnimated({clip, modern});
    LogCapture log;
    EXPECT_TRUE(animation.Play("Run", Animation::kStopSameLayer));
    EXPECT_EQ(1u, log.Count("The animation state Run could not be played because it couldn't be found!\nPlease attach an "
                            "animation clip with the name 'Run' or call this function only for existing animations."));
    // The non-legacy clip gets no state and its warning; the legacy one still plays.
    EXPECT_EQ(1u, log.Count("The AnimationClip 'Modern' used by the Animation component 'Animated' must be marked as Legacy."));
    EXPECT_EQ(nullptr, animation.GetState("Modern"));
    EXPECT_EQ(1u, animation.GetStateCount());
    AnimationState* idle = animation.GetState("Idle");
    ASSERT_NE(nullptr, idle);
    idle->SetWrapMode(3);
    animation.Play("Idle", Animation::kStopSameLayer);
    Frame(0.5);
    EXPECT_EQ(1u, log.Count("Unknown wrapMode"));
}

TEST_F(LegacyAnimationTest, PhysicsAnimationsRunInTheFixedStepOnlyAndDisabledOnesNotAtAll)
{
    Animation& frame = MakeAnimated({MakeClip("F", 0.0f, 1.0f, 1.0f, kWrapClampForever)});
    Animation& fixed = MakeAnimated({MakeClip("P", 0.0f, 1.0f, 1.0f, kWrapClampForever)});
    fixed.SetAnimatePhysics(true);
    frame.Play(Animation::kStopAll);
    fixed.Play(Animation::kStopAll);
    Frame(0.5);
    EXPECT_NEAR(0.5f, X(frame), 1e-5f);
    EXPECT_NEAR(0.0f, X(fixed), 1e-5f);
    gFixed = true;
    Frame(0.75);
    gFixed = false;
    EXPECT_NEAR(0.75f, X(fixed), 1e-5f);
    EXPECT_NEAR(0.5f, X(frame), 1e-5f);

    frame.SetEnabled(false);
    Frame(1.0);
    EXPECT_NEAR(0.5f, X(frame), 1e-5f);
    frame.SetEnabled(true);
    Frame(1.0);
    EXPECT_NEAR(1.0f, X(frame), 1e-5f);
}

// A curve whose transform is missing is left out; the others still play, and a destroyed target
// drops the bindings, which are built again for what is left.
TEST_F(LegacyAnimationTest, CurvesBindByPathAndSurviveTheirTargetsGoing)
{
    AnimationClip* clip = MakeClip("Reach", 0.0f, 2.0f, 1.0f, kWrapClampForever, "Arm");
    Vector3Curve missing;
    missing.path = "Nowhere";
    missing.curve = StoredMuscleClip::LineCurve(Vector3f(5.0f, 5.0f, 5.0f), Vector3f(6.0f, 6.0f, 6.0f), 1.0f);
    clip->GetPositionCurves().push_back(missing);
    Vector3Curve root;
    root.curve = StoredMuscleClip::LineCurve(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 4.0f, 0.0f), 1.0f);
    clip->GetPositionCurves().push_back(root);
    clip->ClipWasModified();
    Animation& animation = MakeAnimated({clip});
    GameObject& arm = CreateGameObject("Arm", "Transform", nullptr);
    Keep(&arm);
    arm.QueryComponent<Transform>()->SetParent(animation.GetGameObject()->QueryComponent<Transform>());
    animation.Play(Animation::kStopAll);
    Frame(0.5);
    EXPECT_NEAR(1.0f, arm.QueryComponent<Transform>()->GetLocalPosition().x, 1e-5f);
    EXPECT_NEAR(2.0f, animation.GetGameObject()->QueryComponent<Transform>()->GetLocalPosition().y, 1e-5f);
    DestroyObjectHighLevel(&arm);
    Frame(0.75);
    EXPECT_NEAR(3.0f, animation.GetGameObject()->QueryComponent<Transform>()->GetLocalPosition().y, 1e-5f);
}
} // namespace LegacyAnimationTestsSupport

namespace LegacyAnimationTestsSupport
{
QuaternionCurve TurnCurve(const char* path, float firstTime)
{
    QuaternionCurve rotation;
    rotation.path = path;
    KeyframeTpl<Quaternionf> k0(firstTime, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    k0.inSlope = k0.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    KeyframeTpl<Quaternionf> k1 = k0;
    k1.time = 1.0f;
    k1.value = Quaternionf(0.0f, 0.0f, 0.38268343f, 0.9238795f);
    rotation.curve.AddKey(k0);
    rotation.curve.AddKey(k1);
    return rotation;
}

// A compressed clip stores its rotations quantised and reads them back with their paths; with the
// instruction bit that leaves the quantised list out, the Euler curves follow the empty plain list
// and nothing comes back. Negative key times are reported once per write.
TEST_F(LegacyAnimationTest, ACompressedClipStoresItsRotationsQuantised)
{
    AnimationClip* source = MakeClip("Turn", 0.0f, 1.0f, 1.0f, kWrapLoop);
    source->GetRotationCurves().push_back(TurnCurve("Arm", -0.5f));
    source->GetRotationCurves().push_back(TurnCurve("Leg", -0.25f));
    source->SetCompressed(true);
    LogCapture log;
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*source, false);
    EXPECT_EQ(1u, log.Count("Animation Clip Turn contains negative time keys. This may cause your animation to look wrong, as "
                            "negative time keys are not supported in compressed animation clips!"));
    // Every write reports it again.
    TestSupport::WriteObject(*source, true);
    EXPECT_EQ(2u, log.Count("Animation Clip Turn contains negative time keys. This may cause your animation to look wrong, as "
                            "negative time keys are not supported in compressed animation clips!"));
    AnimationClip* copy = NewClip();
    copy->Reset();
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *copy);
    ASSERT_EQ(2u, copy->GetRotationCurves().size());
    EXPECT_EQ(std::string("Leg"), copy->GetRotationCurves()[1].path.c_str());
    // Negative times do not survive quantising; the keys' rotations do.
    const AnimationCurveTpl<Quaternionf>& turned = copy->GetRotationCurves()[0].curve;
    ASSERT_EQ(2, turned.GetKeyCount());
    EXPECT_NEAR(0.38268343f, turned.GetKey(1).value.z, 0.01f);
    ASSERT_EQ(1u, copy->GetPositionCurves().size());

    // Bit 25: the stream goes from the empty rotation list straight to the Euler curves.
    dynamic_array<uint8_t> without;
    {
        MemoryCacheWriter sink(without);
        StreamedBinaryWrite<false> write;
        write.Init((TransferInstructionFlags)0x2000000).InitWrite(sink);
        source->VirtualRedirectTransfer(write);
        write.GetCachedWriter().CompleteWriting();
    }
    EXPECT_LT(without.size(), bytes.size());
    AnimationClip* bare = NewClip();
    bare->Reset();
    TestSupport::ReadObject(TestSupport::kStreamed, without, TypeTree(), *bare, (TransferInstructionFlags)0x2000000);
    EXPECT_EQ(0u, bare->GetRotationCurves().size());
    ASSERT_EQ(1u, bare->GetPositionCurves().size());
    EXPECT_EQ(kWrapLoop, bare->GetWrapMode());
}
} // namespace LegacyAnimationTestsSupport

namespace LegacyAnimationTestsSupport
{
// The component's stored form keeps its clips and settings; the older culling types 2 and 3 read
// as culling by visibility (1).
TEST_F(LegacyAnimationTest, AnAnimationReadsBackItsClipsAndFoldsOldCullingTypes)
{
    AnimationClip* walk = MakeClip("Walk", 0.0f, 1.0f, 1.0f, kWrapLoop);
    AnimationClip* run = MakeClip("Run", 0.0f, 1.0f, 1.0f, kWrapLoop);
    Animation& source = MakeAnimated({walk, run});
    source.SetWrapMode(kWrapPingPong);
    source.SetAnimatePhysics(true);
    for (int stored : {0, 1, 2, 3})
    {
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(source, false);
        ASSERT_GE(bytes.size(), 4u);
        // The culling type is the last field.
        const int32_t value = stored;
        memcpy(bytes.data() + bytes.size() - 4, &value, 4);
        Animation* copy = static_cast<Animation*>(
            Object::Produce(Animation::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        Keep(copy);
        TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *copy);
        EXPECT_EQ(stored == 0 ? 0 : 1, copy->GetCullingType()) << stored;
        EXPECT_EQ(2, copy->GetClipCount());
        EXPECT_EQ(walk, copy->GetClip());
        EXPECT_EQ(kWrapPingPong, copy->GetWrapMode());
        EXPECT_TRUE(copy->GetAnimatePhysics());
        EXPECT_FALSE(copy->GetPlayAutomatically());
    }
}

// Version 2 kept the culling as the bool "m_AnimateOnlyIfVisible"; a culling type stored beside it wins,
// and a record of today passes a stray bool by.
TEST_F(LegacyAnimationTest, AVersion2RecordTakesItsCullingTypeFromTheVisibilityFlag)
{
    AnimationClip* walk = MakeClip("Walk", 0.0f, 1.0f, 1.0f, kWrapLoop);
    Animation& source = MakeAnimated({walk});
    struct Case
    {
        const char* what;
        int version;
        bool keepCullingType;
        int storedCullingType;
        bool onlyIfVisible;
        int before;
        int expected;
    };
    const Case cases[] = {
        {"v2 visible only", 2, false, 0, true, 0, 1},
        {"v2 always", 2, false, 0, false, 1, 0},
        {"v2 with a culling type", 2, true, 0, true, 1, 0},
        {"v2 with culling type 3", 2, true, 3, false, 0, 1},
        {"v3 stray flag", 3, true, 0, true, 1, 0},
    };
    for (const Case& test : cases)
    {
        source.SetCullingType(test.storedCullingType);
        TypeTree tree;
        GenerateTypeTree(source, tree);
        tree.GetNode(tree.Root()).m_Version = test.version;
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(source, false);
        TypeTreeIterator culling = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_CullingType");
        ASSERT_FALSE(culling.IsNull()) << test.what;
        const uint8_t flag = test.onlyIfVisible ? 1 : 0;
        if (test.keepCullingType)
            AppendOldField(tree, bytes, "bool", "m_AnimateOnlyIfVisible", &flag, 1);
        else
        {
            // The culling type is the last field: its node and bytes become the flag's.
            bytes.resize_uninitialized(bytes.size() - 4);
            NameOldField(tree, culling, "bool", "m_AnimateOnlyIfVisible", 1);
            bytes.push_back(flag);
        }
        Animation* copy = static_cast<Animation*>(
            Object::Produce(Animation::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        Keep(copy);
        copy->SetCullingType(test.before);
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, *copy);
        EXPECT_EQ(test.expected, copy->GetCullingType()) << test.what;
        EXPECT_EQ(walk, copy->GetClip()) << test.what;
    }
}
} // namespace LegacyAnimationTestsSupport

namespace LegacyAnimationTestsSupport
{
// A custom binding for the Animation class that keeps what the clip wrote: "probe.<n>" float
// attributes and "target" object references, by the object they were bound to.
class RecordingBinding : public IAnimationBinding
{
public:
    struct Write
    {
        Object* target;
        uint32_t attribute;
        float value;
    };
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        writes.push_back(Write{bound.targetObject, bound.boundValue, value});
    }
    void SetPPtrValue(const BoundCurve& bound, int32_t value) const override
    {
        writes.push_back(Write{bound.targetObject, bound.boundValue, float(value)});
    }
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtr, GenericBinding& binding) const override
    {
        if (isPPtr != (attribute == "target") || (!isPPtr && attribute.compare(0, 6, "probe.") != 0))
            return false;
        binding.attribute = isPPtr ? 1000u : (uint32_t)std::atoi(attribute.c_str() + 6);
        return true;
    }
    int BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const override
    {
        bound.boundValue = binding.attribute;
        return binding.isPPtrCurve ? 74 : OstraEngine::Animation::kBoundFloat;
    }
    // "m_Probe[n]" is the property a "probe.n" curve animates.
    std::string SerializedPropertyPathToCurveAttribute(Object&, const char* path) const override
    {
        int n = 0;
        return std::sscanf(path, "m_Probe[%d]", &n) == 1 ? "probe." + std::to_string(n) : std::string();
    }
    std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override
    {
        return bound.boundValue == 1000u ? "m_Target" : "m_Probe[" + std::to_string(bound.boundValue) + "]";
    }
    const Write* Last(Object* target, uint32_t attribute) const
    {
        for (size_t i = writes.size(); i-- > 0;)
            if (writes[i].target == target && writes[i].attribute == attribute)
                return &writes[i];
        return nullptr;
    }
    mutable std::vector<Write> writes;
};

FloatCurve Ramp(const char* path, int classID, const char* attribute, float from, float to)
{
    FloatCurve c;
    c.path = path;
    c.classID = classID;
    c.attribute = attribute;
    KeyframeTpl<float> k0(0.0f, from);
    k0.inSlope = k0.outSlope = to - from;
    KeyframeTpl<float> k1 = k0;
    k1.time = 1.0f;
    k1.value = to;
    c.curve.AddKey(k0);
    c.curve.AddKey(k1);
    return c;
}

class GenericCurveTest : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        GetIAnimation()->RegisterIAnimationBinding(Animation::GetClassIDStatic(), 20, &m_Recorder);
    }
    GameObject& Child(Animation& animation, const char* name)
    {
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        Keep(&go);
        go.QueryComponent<Transform>()->SetParent(animation.GetGameObject()->QueryComponent<Transform>());
        return go;
    }
    // A child holding an Animation of its own: a second target of the Animation class.
    Animation* AnimatedChild(Animation& animation, const char* name)
    {
        std::string error;
        Animation* child = static_cast<Animation*>(AddComponent(Child(animation, name), Animation::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, child) << error;
        return child;
    }
    RecordingBinding m_Recorder;
};

// Float and object-reference curves reach the value through the custom binding the class
// registered, the floats blended by the states' weights, the references stepping at their keys; a
// curve whose path, class or attribute finds nothing binds nothing and the rest still play.
TEST_F(GenericCurveTest, PropertyCurvesGoThroughTheRegisteredBindingAndMissingTargetsBindNothing)
{
    AnimationClip* clip = MakeClip("Glow", 0.0f, 1.0f, 1.0f, kWrapClampForever);
    clip->GetFloatCurves().push_back(Ramp("", 111, "probe.7", 0.0f, 2.0f));
    clip->GetFloatCurves().push_back(Ramp("Arm", 111, "probe.8", 10.0f, 20.0f));
    clip->GetFloatCurves().push_back(Ramp("Nowhere", 111, "probe.9", 0.0f, 1.0f));
    clip->GetFloatCurves().push_back(Ramp("", 111, "unknown", 0.0f, 1.0f));
    clip->GetFloatCurves().push_back(Ramp("", 23, "material._Color.r", 0.0f, 1.0f)); // no renderer here
    clip->GetFloatCurves().push_back(Ramp("", 400, "probe.3", 0.0f, 1.0f));         // a class past every table
    PPtrCurve reference;
    reference.classID = 111;
    reference.attribute = "target";
    PPtrKeyframe early, late;
    early.time = 0.0f;
    early.value = PPtr<Object>(clip);
    late.time = 0.5f;
    reference.curve = {early, late};
    clip->GetPPtrCurves().push_back(reference);
    clip->ClipWasModified();
    Animation& animation = MakeAnimated({clip});
    Animation* armAnimation = AnimatedChild(animation, "Arm");
    ASSERT_NE(nullptr, armAnimation);

    animation.Play(Animation::kStopAll);
    Frame(0.25);
    ASSERT_NE(nullptr, m_Recorder.Last(&animation, 7));
    EXPECT_NEAR(0.5f, m_Recorder.Last(&animation, 7)->value, 1e-5f);
    ASSERT_NE(nullptr, m_Recorder.Last(armAnimation, 8));
    EXPECT_NEAR(12.5f, m_Recorder.Last(armAnimation, 8)->value, 1e-4f);
    ASSERT_NE(nullptr, m_Recorder.Last(&animation, 1000));
    EXPECT_EQ(float(clip->GetInstanceID()), m_Recorder.Last(&animation, 1000)->value);
    EXPECT_NEAR(0.25f, X(animation), 1e-5f) << "the transform curve plays beside them";
    Frame(0.75);
    EXPECT_NEAR(1.5f, m_Recorder.Last(&animation, 7)->value, 1e-5f);
    EXPECT_EQ(0.0f, m_Recorder.Last(&animation, 1000)->value) << "the second key holds no object";
    for (const RecordingBinding::Write& write : m_Recorder.writes)
        EXPECT_TRUE(write.attribute == 7 || write.attribute == 8 || write.attribute == 1000) << write.attribute;

    // Two clips at half weight each blend the float.
    AnimationClip* other = MakeClip("Dim", 0.0f, 1.0f, 1.0f, kWrapClampForever);
    other->GetFloatCurves().push_back(Ramp("", 111, "probe.7", 4.0f, 4.0f));
    other->ClipWasModified();
    animation.AddClip(other);
    animation.Blend("Dim", 0.5f, 0.0f);
    animation.Blend("Glow", 0.5f, 0.0f);
    Frame(1.0);
    EXPECT_NEAR(0.5f * 2.0f + 0.5f * 4.0f, m_Recorder.Last(&animation, 7)->value, 1e-4f);
}

// States that animate different curves blend each curve over the states that animate it, and
// keep doing so when a layer change reorders the states without binding the curves again.
TEST_F(GenericCurveTest, EachCurveBlendsOverItsOwnStatesAcrossAReorderOfTheStates)
{
    AnimationClip* low = MakeClip("Low", 1.0f, 1.0f, 1.0f, kWrapLoop);
    low->GetFloatCurves().push_back(Ramp("", 111, "probe.1", 2.0f, 2.0f));
    low->GetFloatCurves().push_back(Ramp("", 111, "probe.2", 10.0f, 10.0f));
    low->ClipWasModified();
    AnimationClip* high = MakeClip("High", 3.0f, 3.0f, 1.0f, kWrapLoop);
    high->GetFloatCurves().push_back(Ramp("", 111, "probe.2", 30.0f, 30.0f));
    high->ClipWasModified();
    Animation& animation = MakeAnimated({low, high});
    animation.Blend("Low", 1.0f, 0.0f);
    animation.Blend("High", 1.0f, 0.0f);
    Frame(0.25);
    ASSERT_NE(nullptr, m_Recorder.Last(&animation, 1));
    ASSERT_NE(nullptr, m_Recorder.Last(&animation, 2));
    EXPECT_NEAR(2.0f, m_Recorder.Last(&animation, 1)->value, 1e-5f) << "only Low animates it";
    EXPECT_NEAR(20.0f, m_Recorder.Last(&animation, 2)->value, 1e-4f) << "half each";
    EXPECT_NEAR(2.0f, X(animation), 1e-5f);

    // High on layer 1 comes first now and takes the curves it animates whole.
    animation.GetState("High")->SetLayer(1);
    m_Recorder.writes.clear();
    Frame(0.5);
    ASSERT_NE(nullptr, m_Recorder.Last(&animation, 1));
    ASSERT_NE(nullptr, m_Recorder.Last(&animation, 2));
    EXPECT_NEAR(2.0f, m_Recorder.Last(&animation, 1)->value, 1e-5f);
    EXPECT_NEAR(30.0f, m_Recorder.Last(&animation, 2)->value, 1e-4f);
    EXPECT_NEAR(3.0f, X(animation), 1e-5f);
}

// The bound object going in the middle of play drops the bindings; they are built again from what
// is left, and the curves on the remaining objects keep playing.
TEST_F(GenericCurveTest, ATargetDestroyedMidPlayIsNoLongerWrittenAndTheOthersPlayOn)
{
    AnimationClip* clip = MakeClip("Glow", 0.0f, 1.0f, 1.0f, kWrapClampForever);
    clip->GetFloatCurves().push_back(Ramp("", 111, "probe.7", 0.0f, 2.0f));
    clip->GetFloatCurves().push_back(Ramp("Arm", 111, "probe.8", 10.0f, 20.0f));
    clip->ClipWasModified();
    Animation& animation = MakeAnimated({clip});
    Animation* armAnimation = AnimatedChild(animation, "Arm");
    ASSERT_NE(nullptr, armAnimation);
    animation.Play(Animation::kStopAll);
    Frame(0.25);
    ASSERT_NE(nullptr, m_Recorder.Last(armAnimation, 8));
    DestroyObjectHighLevel(armAnimation);
    m_Recorder.writes.clear();
    Frame(0.5);
    Frame(0.75);
    ASSERT_NE(nullptr, m_Recorder.Last(&animation, 7));
    EXPECT_NEAR(1.5f, m_Recorder.Last(&animation, 7)->value, 1e-5f);
    for (const RecordingBinding::Write& write : m_Recorder.writes)
        EXPECT_EQ(7u, write.attribute);
}

// A child's active flag follows the curve with the 0.001 threshold; the animated root's own flag
// binds too (switching the root off stops its animation). Plain float and boolean fields of a
// component bind through its stored fields.
TEST_F(GenericCurveTest, ActiveFlagsAndPlainFieldsBindByTheirStoredNames)
{
    struct Case
    {
        float value;
        bool active;
    };
    const Case cases[] = {{0.0005f, false}, {0.002f, true}, {-0.0005f, false}, {-0.5f, true}, {0.0f, false}};
    // One key a second holding each case's value: sampled at the key, the value is exact.
    AnimationClip* clip = MakeClip("Blink", 0.0f, 1.0f, 1.0f, kWrapClampForever);
    FloatCurve childActive;
    childActive.path = "Arm";
    childActive.classID = 1;
    childActive.attribute = "m_IsActive";
    float time = 0.0f;
    for (const Case& c : cases)
        childActive.curve.AddKey(KeyframeTpl<float>(time++, c.value));
    clip->GetFloatCurves().push_back(childActive);
    clip->ClipWasModified();
    Animation& animation = MakeAnimated({clip});
    GameObject& arm = Child(animation, "Arm");
    animation.Play(Animation::kStopAll);
    double now = 0.0;
    for (const Case& c : cases)
    {
        Frame(now);
        now += 1.0;
        EXPECT_EQ(c.active, arm.IsSelfActive()) << c.value;
    }

    // The root's own flag: on while the curve is, then off, which also stops the component.
    AnimationClip* fade = MakeClip("Fade", 0.0f, 1.0f, 1.0f, kWrapClampForever);
    FloatCurve rootActive = childActive;
    rootActive.path = "";
    rootActive.curve = AnimationCurveTpl<float>();
    rootActive.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    rootActive.curve.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
    rootActive.curve.GetKey(0).outSlope = rootActive.curve.GetKey(1).inSlope = -1.0f;
    fade->GetFloatCurves().push_back(rootActive);
    fade->ClipWasModified();
    Animation& faded = MakeAnimated({fade});
    gNow = 0.0;
    faded.Play(Animation::kStopAll);
    Frame(0.5);
    EXPECT_TRUE(faded.GetGameObject()->IsSelfActive());
    EXPECT_NEAR(0.5f, X(faded), 1e-5f);
    Frame(1.0);
    EXPECT_FALSE(faded.GetGameObject()->IsSelfActive()) << "the root's own flag is animated";
    EXPECT_FALSE(faded.IsPlaying());

    // A component's stored boolean, written through its field's address.
    OstraEngine::Animation::GenericAnimationBindingCache& cache = OstraEngine::Animation::GetGenericAnimationBindingCache();
    Transform& root = *animation.GetGameObject()->QueryComponent<Transform>();
    GenericBinding binding;
    cache.CreateGenericBinding("", Animation::GetClassIDStatic(), 0, "m_AnimatePhysics", false, binding);
    BoundCurve bound;
    ASSERT_EQ(OstraEngine::Animation::kBoundBool, cache.BindGeneric(binding, root, bound));
    EXPECT_EQ(&animation, bound.targetObject);
    EXPECT_TRUE(OstraEngine::Animation::SetBoundCurveFloatValue(bound, -0.5f));
    EXPECT_TRUE(animation.GetAnimatePhysics());
    EXPECT_EQ(1.0f, OstraEngine::Animation::GetBoundCurveFloatValue(bound));
    EXPECT_FALSE(OstraEngine::Animation::SetBoundCurveFloatValue(bound, 1.0f)) << "no change";
    cache.CreateGenericBinding("", Animation::GetClassIDStatic(), 0, "m_Enabled.missing", false, binding);
    EXPECT_EQ(OstraEngine::Animation::kBindFailed, cache.BindGeneric(binding, root, bound));
    EXPECT_EQ(0u, bound.bindType);
    EXPECT_EQ(nullptr, bound.targetObject);
    // The animator's curves are the core's: answered as floats, nothing bound.
    cache.CreateGenericBinding("", 95, 0, "Speed", false, binding);
    EXPECT_EQ(OstraEngine::Animation::kBoundFloat, cache.BindGeneric(binding, root, bound));
    EXPECT_EQ(nullptr, bound.targetObject);
}

// Custom types outside the interface table are refused with an error and never bound; class IDs
// from clip data past the class table bind nothing and break nothing.
TEST_F(GenericCurveTest, CustomTypesAndClassIDsOutsideTheTablesAreRefused)
{
    OstraEngine::Animation::GenericAnimationBindingCache& cache = OstraEngine::Animation::GetGenericAnimationBindingCache();
    for (int type : {29, 255, -1, 100000})
    {
        LogCapture log;
        cache.RegisterIAnimationBinding(Animation::GetClassIDStatic(), type, &m_Recorder);
        EXPECT_EQ(1u, log.Count("out of range")) << type;
        EXPECT_EQ(nullptr, cache.GetCustomBinding(type)) << type;
    }
    Animation& animation = MakeAnimated({});
    Transform& root = *animation.GetGameObject()->QueryComponent<Transform>();
    for (int classID : {327, 400, 65535, 65536 + 111})
    {
        GenericBinding binding;
        cache.CreateGenericBinding("", classID, 0, "m_Enabled", false, binding);
        BoundCurve bound;
        // 65536 + 111 is stored in 16 bits: the Animation's class.
        const int expected = classID == 65536 + 111 ? OstraEngine::Animation::kBoundBool : OstraEngine::Animation::kBindFailed;
        EXPECT_EQ(expected, cache.BindGeneric(binding, root, bound)) << classID;
    }
    // A registered type still answers after the refusals; taking it back unbinds it.
    EXPECT_EQ(&m_Recorder, cache.GetCustomBinding(20));
    cache.RegisterIAnimationBinding(Animation::GetClassIDStatic(), 20, nullptr);
    GenericBinding binding;
    cache.CreateGenericBinding("", Animation::GetClassIDStatic(), 0, "probe.1", false, binding);
    EXPECT_EQ(0, binding.customType);
}

} // namespace LegacyAnimationTestsSupport

namespace LegacyAnimationTestsSupport
{
// The editor's road between a binding's text and what it animates: a curve's attribute from a
// property path and back through the class's custom binding, and the object a binding names;
// a path leading nowhere, a class missing there or an attribute no binding serves give nothing.
TEST_F(GenericCurveTest, BindingTextsTranslateThroughTheCustomBindingAndFindTheirObject)
{
    using OstraEngine::Animation::EditorCurveBinding;
    using OstraEngine::Animation::GenericAnimationBindingCache;
    Animation& animation = MakeAnimated({});
    GameObject& root = *animation.GetGameObject();
    Animation* arm = AnimatedChild(animation, "Arm");
    GameObject& plain = Child(animation, "Plain");
    GenericAnimationBindingCache& cache = OstraEngine::Animation::GetGenericAnimationBindingCache();

    EXPECT_EQ("probe.3", cache.SerializedPropertyPathToCurveAttribute(*arm, "m_Probe[3]"));
    EXPECT_EQ("", cache.SerializedPropertyPathToCurveAttribute(*arm, "m_Enabled"));
    EXPECT_EQ("", cache.SerializedPropertyPathToCurveAttribute(plain, "m_Probe[3]")); // no binding of its class

    struct Case
    {
        const char* path;
        int classID;
        const char* attribute;
        bool reference;
        const char* serialized;
        Object* animated;
    };
    const int animationClass = Animation::GetClassIDStatic();
    const Case cases[] = {
        {"Arm", animationClass, "probe.3", false, "m_Probe[3]", arm},
        {"", animationClass, "probe.12", false, "m_Probe[12]", &animation},
        {"Arm", animationClass, "target", true, "m_Target", arm},
        {"Arm", animationClass, "m_Enabled", false, "", arm},
        {"Plain", animationClass, "probe.3", false, "", nullptr},
        {"Nowhere", animationClass, "probe.3", false, "", nullptr},
        {"Plain", 1, "m_IsActive", false, "", &plain},
        {"Plain", 4, "m_LocalPosition.x", false, "", plain.QueryComponent<Transform>()},
        {"Arm/Nowhere", 1, "m_IsActive", false, "", nullptr},
    };
    for (const Case& c : cases)
    {
        EditorCurveBinding binding;
        binding.path = c.path;
        binding.classID = c.classID;
        binding.attribute = c.attribute;
        binding.isPPtrCurve = c.reference;
        EXPECT_EQ(c.serialized, cache.CurveAttributeToSerializedPath(root, binding)) << c.path << " " << c.attribute;
        EXPECT_EQ(c.animated, GenericAnimationBindingCache::FindAnimatedObject(root, binding)) << c.path << " " << c.attribute;
    }
}
} // namespace LegacyAnimationTestsSupport

namespace LegacyAnimationTestsSupport
{
// Culling by renderer visibility, with mesh renderers whose visibility the test raises as the
// culling pass does.
class LegacyAnimationCullingTest : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        LegacyAnimationWorld::Start(&kClock, true);
        gNow = 0.0;
        gFixed = false;
    }

    Renderer* AddRenderer(GameObject& go)
    {
        std::string error;
        Renderer* renderer =
            static_cast<Renderer*>(AddComponent(go, MeshRenderer::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        return renderer;
    }

    GameObject& ChildOf(GameObject& parent, const char* name)
    {
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        Keep(&go);
        go.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
        return go;
    }

    static bool Linked(Animation& animation) { return animation.GetManagerNode().IsInList(); }
};

// Without a renderer to be seen the component never joins the manager; always animating links it
// at once, and any type but 0 culls again (2 and 3 are kept as 1).
TEST_F(LegacyAnimationCullingTest, WithoutARendererACulledAnimationNeverRunsUntilItAlwaysAnimates)
{
    Animation& animation = MakeAnimated({MakeClip("Walk", 0.0f, 1.0f, 1.0f, kWrapLoop)});
    animation.SetCullingType(1);
    animation.Play("Walk", Animation::kStopSameLayer);
    EXPECT_TRUE(animation.GetContainedRenderers().empty());
    EXPECT_FALSE(Linked(animation));
    Frame(0.5);
    EXPECT_EQ(0.0f, X(animation));

    animation.SetCullingType(0);
    EXPECT_TRUE(Linked(animation));
    Frame(0.5);
    EXPECT_NEAR(0.5f, X(animation), 1e-5f);

    animation.SetCullingType(3);
    EXPECT_EQ(1, animation.GetCullingType());
    EXPECT_FALSE(Linked(animation));
    Frame(0.75);
    EXPECT_NEAR(0.5f, X(animation), 1e-5f);
}

// The hierarchy's renderers are found depth first; one becoming visible samples the pose in that
// frame, all invisible stops the component, and a destroyed one leaves the list (the visibility of
// the others decides).
TEST_F(LegacyAnimationCullingTest, TheHierarchysRenderersVisibilityStartsAndStopsTheAnimation)
{
    Animation& animation = MakeAnimated({MakeClip("Walk", 0.0f, 1.0f, 1.0f, kWrapLoop)});
    GameObject& root = *animation.GetGameObject();
    GameObject& arm = ChildOf(root, "Arm");
    GameObject& hand = ChildOf(arm, "Hand");
    GameObject& leg = ChildOf(root, "Leg");
    Renderer* rootRenderer = AddRenderer(root);
    Renderer* handRenderer = AddRenderer(hand);
    Renderer* legRenderer = AddRenderer(leg);
    animation.SetCullingType(1);
    animation.Play("Walk", Animation::kStopSameLayer);
    EXPECT_EQ((std::vector<Renderer*>{rootRenderer, handRenderer, legRenderer}), animation.GetContainedRenderers());
    EXPECT_FALSE(Linked(animation));

    enum Step { kVisible, kInvisible, kDestroy, kFrame };
    struct Case
    {
        Step step;
        Renderer* renderer;
        double now;
        bool linked;
        float x;
        size_t renderers;
    };
    const Case cases[] = {
        {kFrame, nullptr, 0.1, false, 0.0f, 3},
        // Seen while unlinked: the pose of this frame's time at once, before any manager pass.
        {kVisible, handRenderer, 0.25, true, 0.25f, 3},
        {kFrame, nullptr, 0.4, true, 0.4f, 3},
        {kVisible, legRenderer, 0.4, true, 0.4f, 3},
        // One of two hidden: still seen.
        {kInvisible, handRenderer, 0.5, true, 0.4f, 3},
        {kFrame, nullptr, 0.5, true, 0.5f, 3},
        // The last seen one destroyed: nothing is seen.
        {kDestroy, legRenderer, 0.6, false, 0.5f, 2},
        {kFrame, nullptr, 0.7, false, 0.5f, 2},
        {kVisible, rootRenderer, 0.8, true, 0.8f, 2},
        {kInvisible, rootRenderer, 0.9, false, 0.8f, 2},
        {kFrame, nullptr, 0.95, false, 0.8f, 2},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        gNow = c.now;
        switch (c.step)
        {
        case kVisible:
            c.renderer->RendererBecameVisible();
            break;
        case kInvisible:
            c.renderer->RendererBecameInvisible();
            break;
        case kDestroy:
            DestroyObjectHighLevel(c.renderer);
            break;
        case kFrame:
            GetAnimationManager()->Update();
            break;
        }
        EXPECT_EQ(c.linked, Linked(animation)) << "step " << index;
        EXPECT_NEAR(c.x, X(animation), 1e-5f) << "step " << index;
        EXPECT_EQ(c.renderers, animation.GetContainedRenderers().size()) << "step " << index;
        ++index;
    }
}

// Always animating again lets go of the renderers; a component destroyed before its renderers is
// not called by them afterwards.
TEST_F(LegacyAnimationCullingTest, AComponentThatStopsCullingOrIsDestroyedLeavesItsRenderersEvents)
{
    Animation& animation = MakeAnimated({MakeClip("Walk", 0.0f, 1.0f, 1.0f, kWrapLoop)});
    GameObject& root = *animation.GetGameObject();
    Renderer* renderer = AddRenderer(ChildOf(root, "Body"));
    animation.SetCullingType(1);
    animation.Play("Walk", Animation::kStopSameLayer);
    ASSERT_EQ(1u, animation.GetContainedRenderers().size());
    animation.SetCullingType(0);
    EXPECT_TRUE(animation.GetContainedRenderers().empty());
    gNow = 0.3;
    renderer->RendererBecameVisible();
    renderer->RendererBecameInvisible();
    // Always animating: hiding the renderer did not unlink it.
    EXPECT_TRUE(Linked(animation));

    animation.SetCullingType(1);
    EXPECT_EQ(1u, animation.GetContainedRenderers().size());
    DestroyObjectHighLevel(&animation);
    renderer->RendererBecameInvisible();
    renderer->RendererBecameVisible();
    EXPECT_TRUE(renderer->IsVisibleInScene());
}
} // namespace LegacyAnimationTestsSupport

namespace LegacyAnimationTestsSupport
{
AnimationCurveTpl<float> FloatLine(float from, float to)
{
    AnimationCurveTpl<float> curve;
    KeyframeTpl<float> k0(0.0f, from);
    k0.inSlope = k0.outSlope = to - from;
    KeyframeTpl<float> k1 = k0;
    k1.time = 1.0f;
    k1.value = to;
    curve.AddKey(k0);
    curve.AddKey(k1);
    return curve;
}

class ClipEditingTest : public LegacyAnimationTest
{
protected:
    AnimationClip* EmptyLegacyClip(const char* name)
    {
        AnimationClip* clip = NewClip();
        clip->Reset();
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->AwakeFromLoad(0);
        return clip;
    }
    // A child of the animated root, found by path "name" (or "parent/name").
    Transform& ChildOf(Transform& parent, const char* name)
    {
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        Keep(&go);
        Transform& t = *go.QueryComponent<Transform>();
        t.SetParent(&parent);
        return t;
    }
};

// Which family an assignment lands in, what a component's default keys hold, and the refusals: a
// component letter that names none, removing one component of a transform curve, a type outside
// the components and a clip that is not legacy.
TEST_F(ClipEditingTest, SetCurveFilesEachPropertyByItsClassAndNameAndRefusesWhatItCannotHold)
{
    LogCapture log;
    AnimationClip* clip = EmptyLegacyClip("Edited");
    const AnimationCurveTpl<float> ramp = FloatLine(2.0f, 4.0f);
    clip->SetCurve("Arm", 4, PPtr<MonoScript>(), "m_LocalScale.y", &ramp, true, true);
    ASSERT_EQ(1u, clip->GetScaleCurves().size());
    const Vector3f scale = clip->GetScaleCurves()[0].curve.Evaluate(1.0f);
    EXPECT_EQ(Vector3f(1.0f, 4.0f, 1.0f), scale) << "the other components keep the default scale";
    clip->SetCurve("Arm", 4, PPtr<MonoScript>(), "localScale.z", &ramp, true, true);
    ASSERT_EQ(1u, clip->GetScaleCurves().size()) << "the same path's record takes the component";
    EXPECT_EQ(Vector3f(1.0f, 4.0f, 4.0f), clip->GetScaleCurves()[0].curve.Evaluate(1.0f));
    EXPECT_FLOAT_EQ(1.0f, clip->GetRange().second);

    const struct
    {
        int classID;
        const char* attribute;
        size_t rotations, eulers, positions, scales, floats;
    } cases[] = {
        {4, "m_LocalRotation.w", 1, 0, 0, 1, 0},
        {224, "m_LocalEulerAnglesHint.x", 1, 1, 0, 1, 0},
        {224, "m_LocalPosition.x", 1, 1, 0, 1, 1}, // a rect transform's own property
        {224, "m_LocalScale.x", 1, 1, 0, 2, 1},
        {4, "m_LocalPosition.x", 1, 1, 1, 2, 1},
        {23, "material._Color.r", 1, 1, 1, 2, 2},
        {23, "material._Color.r", 1, 1, 1, 2, 2}, // the same keys replace its curve
    };
    for (const auto& k : cases)
    {
        clip->SetCurve(k.classID == 224 ? "Panel" : "Arm", k.classID, PPtr<MonoScript>(), k.attribute, &ramp, true, true);
        EXPECT_EQ(k.rotations, clip->GetRotationCurves().size()) << k.attribute;
        EXPECT_EQ(k.eulers, clip->GetEulerCurves().size()) << k.attribute;
        EXPECT_EQ(k.positions, clip->GetPositionCurves().size()) << k.attribute;
        EXPECT_EQ(k.scales, clip->GetScaleCurves().size()) << k.attribute;
        EXPECT_EQ(k.floats, clip->GetFloatCurves().size()) << k.attribute;
    }
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 4.0f), clip->GetRotationCurves()[0].curve.Evaluate(1.0f));
    EXPECT_EQ(0u, LogCapture::Size());

    const struct
    {
        int classID;
        const char* attribute;
        bool withCurve;
        const char* message;
    } refusals[] = {
        {4, "m_LocalPosition.w", true, "Can't assign curve because m_LocalPosition.w is not a valid Transform property."},
        {4, "m_LocalPosition.x", false,
         "Can't remove individual position animation curve m_LocalPosition.x you must remove the entire animation curve with "
         "m_LocalPosition."},
        {4, "m_LocalRotation.x", false,
         "Can't remove individual animation rotation curve m_LocalRotation.x you must remove the entire animation curve with "
         "m_LocalRotation."},
        {-1, "m_Speed", true, "Can't assign curve because the type does not inherit from Component."},
    };
    for (const auto& k : refusals)
    {
        LogCapture::Messages().clear();
        clip->SetCurve("Arm", k.classID, PPtr<MonoScript>(), k.attribute, k.withCurve ? &ramp : nullptr, true, true);
        EXPECT_EQ(1u, LogCapture::Count(k.message)) << k.attribute;
        EXPECT_EQ(1u, clip->GetPositionCurves().size()) << k.attribute;
        EXPECT_EQ(1u, clip->GetRotationCurves().size()) << k.attribute;
    }
    // The whole name removes the record; what is not there is no change.
    clip->SetCurve("Arm", 4, PPtr<MonoScript>(), "m_LocalPosition", nullptr, true, true);
    clip->SetCurve("Arm", 4, PPtr<MonoScript>(), "m_LocalPosition", nullptr, true, true);
    clip->SetCurve("Arm", 23, PPtr<MonoScript>(), "material._Color.r", nullptr, true, true);
    clip->SetCurve("Arm", 23, PPtr<MonoScript>(), "material._Color.g", nullptr, true, true);
    EXPECT_EQ(0u, clip->GetPositionCurves().size());
    EXPECT_EQ(1u, clip->GetFloatCurves().size());

    AnimationClip* animated = EmptyLegacyClip("Animated");
    animated->SetLegacy(false);
    LogCapture::Messages().clear();
    animated->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &ramp, true, true);
    animated->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalPosition", nullptr, true, true);
    EXPECT_EQ(2u, LogCapture::Count("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips"));
    EXPECT_TRUE(animated->GetPositionCurves().empty());
}

// Curves added by family are read back one component at a time: only class 4 reaches the
// rotation, position and scale records (an Euler or rect transform name is a float curve's), and
// a letter naming no component is refused with its error. Adding sends no notice.
TEST_F(ClipEditingTest, GetCurveReadsAComponentOfEachFamilyAndAddingSendsNoNotice)
{
    AnimationClip* clip = EmptyLegacyClip("Built");
    clip->GetRange(); // cached now: adding must leave it
    AnimationCurveTpl<Quaternionf> rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)));
    rotation.AddKey(KeyframeTpl<Quaternionf>(2.0f, Quaternionf(0.5f, 0.6f, 0.7f, 0.8f)));
    AnimationCurveTpl<Vector3f> moves;
    moves.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1.0f, 2.0f, 3.0f)));
    moves.AddKey(KeyframeTpl<Vector3f>(3.0f, Vector3f(4.0f, 5.0f, 6.0f)));
    AnimationCurveTpl<Vector3f> grows = moves;
    grows.GetKey(1).value = Vector3f(7.0f, 8.0f, 9.0f);
    clip->AddQuaternionCurve(rotation, "Arm");
    clip->AddEulerCurve(moves, "Arm");
    clip->AddPositionCurve(moves, "Arm");
    clip->AddScaleCurve(grows, "Arm");
    clip->AddFloatCurve(FloatLine(2.0f, 4.0f), "Arm", 224, "m_LocalPosition.x");
    clip->AddFloatCurve(FloatLine(5.0f, 6.0f), "Arm", 4, "m_LocalEulerAngles.y");
    ASSERT_EQ(2u, clip->GetFloatCurves().size());
    EXPECT_EQ(224, clip->GetFloatCurves()[0].classID);
    EXPECT_TRUE(clip->GetFloatCurves()[0].script.IsNull());
    EXPECT_FLOAT_EQ(1.0f, clip->GetRange().second) << "the cached range stays";

    const struct
    {
        int classID;
        const char* path;
        const char* attribute;
        bool found;
        float start, end; // the copied curve's first and last key values
    } cases[] = {
        {4, "Arm", "m_LocalRotation.x", true, 0.1f, 0.5f},
        {4, "Arm", "m_LocalRotation.w", true, 0.9f, 0.8f},
        {4, "Arm", "m_LocalPosition.y", true, 2.0f, 5.0f},
        {4, "Arm", "m_LocalScale.z", true, 3.0f, 9.0f},
        {4, "Leg", "m_LocalScale.z", false, 0.0f, 0.0f},
        {4, "Arm", "m_LocalEuler.x", false, 0.0f, 0.0f},            // Euler records are not read by name
        {4, "Arm", "m_LocalEulerAngles.y", true, 5.0f, 6.0f},       // but a float curve of that name is
        {224, "Arm", "m_LocalScale.x", false, 0.0f, 0.0f},          // a rect transform is no transform here
        {224, "Arm", "m_LocalPosition.x", true, 2.0f, 4.0f},
        {114, "Arm", "m_LocalPosition.x", false, 0.0f, 0.0f},
    };
    LogCapture log;
    for (const auto& c : cases)
    {
        AnimationCurveTpl<float> out;
        ASSERT_EQ(c.found, clip->GetCurve(c.path, c.classID, PPtr<MonoScript>(), c.attribute, out)) << c.attribute;
        if (!c.found)
            continue;
        ASSERT_EQ(2, out.GetKeyCount()) << c.attribute;
        EXPECT_FLOAT_EQ(c.start, out.GetKey(0).value) << c.attribute;
        EXPECT_FLOAT_EQ(c.end, out.GetKey(1).value) << c.attribute;
    }
    EXPECT_EQ(0u, LogCapture::Size());
    AnimationCurveTpl<float> out;
    EXPECT_FALSE(clip->GetCurve("Arm", 4, PPtr<MonoScript>(), "m_LocalPosition.w", out));
    EXPECT_EQ(1u, LogCapture::Count("Can't get curve because m_LocalPosition.w is not a valid Transform property."));
    EXPECT_FALSE(clip->GetCurve("Arm", 4, PPtr<MonoScript>(), "m_LocalRotation.q", out));
    EXPECT_EQ(1u, LogCapture::Count("Can't get curve because m_LocalRotation.q is not a valid Transform property."));
}

// A playing component sees an edited clip at its next sample: a curve set, a removal with or
// without notice (an Euler record's always counts), quaternion keys made continuous, and the
// curves cleared (the pose then stays where it was).
TEST_F(ClipEditingTest, APlayingStateSamplesTheClipAsEditedAtItsNextSample)
{
    AnimationClip* clip = MakeClip("Slide", 0.0f, 2.0f, 1.0f, kWrapClampForever);
    Animation& animation = MakeAnimated({clip});
    Transform& root = *animation.GetGameObject()->QueryComponent<Transform>();
    animation.Play(Animation::kStopAll);
    Frame(0.5);
    EXPECT_NEAR(1.0f, X(animation), 1e-5f);

    const AnimationCurveTpl<float> rise = FloatLine(10.0f, 20.0f);
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalPosition.y", &rise, true, true);
    Frame(0.75);
    EXPECT_NEAR(1.5f, X(animation), 1e-5f);
    EXPECT_NEAR(17.5f, root.GetLocalPosition().y, 1e-4f);

    // Without notice the state keeps its bindings; an Euler record's removal is always sent.
    AnimationState& state = *animation.GetState("Slide");
    const AnimationCurveTpl<float> turn = FloatLine(0.0f, 90.0f);
    clip->SetCurve("", 4, PPtr<MonoScript>(), "localEulerAngles.z", &turn, true, true);
    Frame(0.8);
    state.ClearDirtyMask();
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalScale.x", &rise, true, false);
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalScale", nullptr, true, false);
    EXPECT_EQ(0, state.GetDirtyMask() & AnimationState::kRebindDirty);
    clip->SetCurve("", 4, PPtr<MonoScript>(), "localEuler", nullptr, true, false);
    EXPECT_NE(0, state.GetDirtyMask() & AnimationState::kRebindDirty);

    EXPECT_TRUE(clip->GetEulerCurves().empty());

    // Keys of opposite hemispheres are put in one, so the turn between them takes the short way
    // (22.5 degrees about z, not 337.5), and the state binds them again.
    QuaternionCurve flip;
    KeyframeTpl<Quaternionf> a(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    KeyframeTpl<Quaternionf> b(1.0f, Quaternionf(0.0f, 0.0f, -0.38268343f, -0.9238795f));
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    flip.curve.AddKey(a);
    flip.curve.AddKey(b);
    clip->GetRotationCurves().push_back(flip);
    state.ClearDirtyMask();
    clip->EnsureQuaternionContinuity();
    EXPECT_NE(0, state.GetDirtyMask() & AnimationState::kRebindDirty);
    const AnimationCurveTpl<Quaternionf>& keys = clip->GetRotationCurves()[0].curve;
    EXPECT_GT(Dot(keys.GetKey(0).value, keys.GetKey(1).value), 0.0f);
    state.SetTime(0.5f);
    animation.Sample();
    EXPECT_NEAR(0.19509032f, std::fabs(root.GetLocalRotation().z), 1e-3f);

    clip->ClearCurves();
    root.SetLocalPosition(Vector3f(-3.0f, 0.0f, 0.0f));
    Frame(1.25);
    EXPECT_EQ(-3.0f, X(animation));
    EXPECT_TRUE(clip->GetRotationCurves().empty());
}

// A destroyed clip leaves its states without a clip and its users without a link; the component
// goes on without it.
TEST_F(ClipEditingTest, ADestroyedClipLeavesItsStatesWithoutItAndTheOthersPlayOn)
{
    AnimationClip* gone = MakeClip("Gone", 0.0f, 2.0f, 1.0f, kWrapLoop);
    AnimationClip* kept = MakeClip("Kept", 5.0f, 5.0f, 1.0f, kWrapLoop, "Arm");
    Animation& animation = MakeAnimated({gone, kept});
    Transform& arm = ChildOf(*animation.GetGameObject()->QueryComponent<Transform>(), "Arm");
    animation.Play("Gone", Animation::kStopAll);
    animation.Blend("Kept", 1.0f, 0.0f);
    Frame(0.25);
    ASSERT_NEAR(5.0f, arm.GetLocalPosition().x, 1e-5f);
    UserList watcher(nullptr);
    gone->AddObjectUser(watcher);
    ASSERT_EQ(1u, watcher.GetSize());
    DestroySingleObject(gone);
    EXPECT_EQ(0u, watcher.GetSize());
    EXPECT_EQ(nullptr, animation.GetState("Gone")->GetClip());
    arm.SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    Frame(0.5);
    EXPECT_NEAR(5.0f, arm.GetLocalPosition().x, 1e-5f);
    EXPECT_TRUE(animation.IsPlaying("Gone")) << "it plays on, with nothing to show";
}

// Mixing transforms limit a state to the transforms added, a recursive entry with their subtrees;
// the others are left to the states below. Adding again keeps the first flag; removing what was
// never added is reported.
TEST_F(ClipEditingTest, MixingTransformsLimitAStateToTheirTransformsOrSubtrees)
{
    LogCapture log;
    auto clipAt = [&](const char* name, float x) {
        AnimationClip* clip = MakeClip(name, x, x, 1.0f, kWrapLoop, "Arm");
        for (const char* path : {"Arm/Hand", "Leg"})
        {
            Vector3Curve c;
            c.path = path;
            c.curve = StoredMuscleClip::LineCurve(Vector3f(x, 0.0f, 0.0f), Vector3f(x, 0.0f, 0.0f), 1.0f);
            clip->GetPositionCurves().push_back(c);
        }
        clip->ClipWasModified();
        return clip;
    };
    Animation& animation = MakeAnimated({clipAt("Wave", 1.0f), clipAt("Walk", 2.0f)});
    Transform& root = *animation.GetGameObject()->QueryComponent<Transform>();
    Transform& arm = ChildOf(root, "Arm");
    Transform& hand = ChildOf(arm, "Hand");
    Transform& leg = ChildOf(root, "Leg");
    animation.Blend("Walk", 1.0f, 0.0f);
    AnimationState& wave = *animation.GetState("Wave");
    wave.SetLayer(1);
    animation.Blend("Wave", 1.0f, 0.0f);

    const struct
    {
        Transform* added;
        bool recursive;
        float arm, hand, leg;
    } cases[] = {
        {nullptr, false, 1.0f, 1.0f, 1.0f}, // nothing added: Wave everywhere
        {&arm, true, 1.0f, 1.0f, 2.0f},
        {&arm, false, 1.0f, 1.0f, 2.0f}, // added again: still recursive
        {&leg, false, 1.0f, 1.0f, 1.0f},
    };
    double now = 0.0;
    for (const auto& k : cases)
    {
        if (k.added != nullptr)
            wave.AddMixingTransform(*k.added, k.recursive);
        now += 0.1;
        Frame(now);
        EXPECT_NEAR(k.arm, arm.GetLocalPosition().x, 1e-5f) << now;
        EXPECT_NEAR(k.hand, hand.GetLocalPosition().x, 1e-5f) << now;
        EXPECT_NEAR(k.leg, leg.GetLocalPosition().x, 1e-5f) << now;
    }
    wave.RemoveMixingTransform(arm);
    Frame(now += 0.1);
    EXPECT_NEAR(2.0f, arm.GetLocalPosition().x, 1e-5f);
    EXPECT_NEAR(2.0f, hand.GetLocalPosition().x, 1e-5f);
    EXPECT_NEAR(1.0f, leg.GetLocalPosition().x, 1e-5f);
    EXPECT_EQ(0u, LogCapture::Size());
    wave.RemoveMixingTransform(arm);
    EXPECT_EQ(1u, LogCapture::Count("RemoveMixingTransform couldn't find transform 'Arm' in a list of mixing transforms."));

    // A non-recursive entry is the transform alone.
    wave.RemoveMixingTransform(leg);
    wave.AddMixingTransform(arm, false);
    Frame(now += 0.1);
    EXPECT_NEAR(1.0f, arm.GetLocalPosition().x, 1e-5f);
    EXPECT_NEAR(2.0f, hand.GetLocalPosition().x, 1e-5f);
    EXPECT_NEAR(2.0f, leg.GetLocalPosition().x, 1e-5f);
}

// A binding the blending pass writes through that runs code of the test's once, at its next write,
// as a script a write wakes would.
class ActingBinding : public RecordingBinding
{
public:
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        RecordingBinding::SetFloatValue(bound, value);
        if (act)
        {
            const std::function<void()> now = std::move(act);
            act = nullptr;
            now();
        }
    }
    mutable std::function<void()> act;
};

// That code may edit a playing clip: the pass writes nothing more from the old curves.

TEST_F(GenericCurveTest, AClipEditedFromInsideTheBlendingPassIsNotReadAfterIt)
{
    ActingBinding editing;
    GetIAnimation()->RegisterIAnimationBinding(Animation::GetClassIDStatic(), 20, &editing);
    AnimationClip* clip = MakeClip("Glow", 0.0f, 1.0f, 1.0f, kWrapClampForever);
    clip->GetFloatCurves().push_back(Ramp("", 111, "probe.7", 0.0f, 2.0f));
    PPtrCurve reference;
    reference.classID = 111;
    reference.attribute = "target";
    PPtrKeyframe key;
    key.value = PPtr<Object>(clip);
    reference.curve = {key};
    clip->GetPPtrCurves().push_back(reference);
    clip->ClipWasModified();
    Animation& animation = MakeAnimated({clip});
    animation.Play(Animation::kStopAll);
    Frame(0.25);
    ASSERT_NE(nullptr, editing.Last(&animation, 1000));
    editing.writes.clear();
    editing.act = [clip] { clip->ClearCurves(); };
    Frame(0.5);
    ASSERT_NE(nullptr, editing.Last(&animation, 7));
    EXPECT_EQ(nullptr, editing.Last(&animation, 1000)) << "the reference curve went with the clip's curves";
    editing.writes.clear();
    Frame(0.75);
    EXPECT_TRUE(editing.writes.empty());
}

// Code a sampling pass's write runs (a script it wakes) may destroy a bound object or stop the
// component: immediate destruction is refused there with the engine's message (the pass still holds
// the targets), the object lives on to be destroyed later, and the passes finish cleanly.
TEST_F(GenericCurveTest, ScriptsWokenBySamplingCannotDestroyWhatThePassHolds)
{
    ActingBinding destroying;
    GetIAnimation()->RegisterIAnimationBinding(Animation::GetClassIDStatic(), 20, &destroying);
    AnimationClip* clip = MakeClip("Sway", 0.0f, 1.0f, 1.0f, kWrapLoop, "Arm");
    clip->GetFloatCurves().push_back(Ramp("", 111, "probe.3", 0.0f, 2.0f));
    clip->ClipWasModified();
    AnimationClip* other = MakeClip("Other", 5.0f, 6.0f, 1.0f, kWrapOnce, "Arm");
    Animation& animation = MakeAnimated({clip, other});
    GameObject& arm = Child(animation, "Arm");
    const int armID = arm.GetInstanceID();
    double now = 0.0;
    const struct
    {
        const char* what;
        void (*sample)(Animation&, AnimationClip&, double&);
    } passes[] = {
        {"the component's update", [](Animation&, AnimationClip&, double& t) { Frame(t += 0.1); }},
        {"the component's own sampling", [](Animation& a, AnimationClip&, double&) { a.Sample(); }},
        {"a clip sampled on the hierarchy", [](Animation& a, AnimationClip& c, double&) { SampleAnimation(*a.GetGameObject(), c, 0.5f, kWrapLoop); }},
    };
    for (const auto& pass : passes)
    {
        LogCapture log;
        animation.Play("Sway", Animation::kStopAll);
        animation.QueueCrossFade("Other", 0.0f, 0, 0);
        Frame(now += 0.1);
        bool acted = false, refusedInside = false;
        destroying.act = [&] {
            acted = true;
            refusedInside = GetDisableImmediateDestruction();
            DestroyObjectHighLevel(&arm);
            animation.Stop();
        };
        pass.sample(animation, *clip, now);
        EXPECT_TRUE(acted) << pass.what << ": the binding was written";
        EXPECT_TRUE(refusedInside) << pass.what;
        EXPECT_FALSE(GetDisableImmediateDestruction()) << pass.what << ": the refusal ends with the pass";
        EXPECT_EQ(1u, log.Count("Destroying GameObjects immediately is not permitted")) << pass.what;
        EXPECT_NE(nullptr, Object::IDToPointer(armID)) << pass.what;
        EXPECT_EQ(2u, animation.GetStateCount()) << pass.what << ": the queued clone went with the stop";
        destroying.act = nullptr;
    }
}

// Sampling a clip on a hierarchy poses it once at the wrapped time, by path; a rotation that comes
// out near zero is the identity.
TEST_F(LegacyAnimationTest, SamplingAClipPosesTheHierarchyOnceAtTheWrappedTime)
{
    AnimationClip* clip = MakeClip("Reach", 0.0f, 2.0f, 1.0f, kWrapLoop, "Arm");
    QuaternionCurve zero;
    KeyframeTpl<Quaternionf> key(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    zero.curve.AddKey(key);
    key.time = 1.0f;
    zero.curve.AddKey(key);
    clip->GetRotationCurves().push_back(zero);
    clip->ClipWasModified();
    GameObject& root = CreateGameObject("Root", "Transform", nullptr);
    Keep(&root);
    GameObject& arm = CreateGameObject("Arm", "Transform", nullptr);
    Keep(&arm);
    Transform* armTransform = arm.QueryComponent<Transform>();
    armTransform->SetParent(root.QueryComponent<Transform>());
    root.QueryComponent<Transform>()->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.9238795f));
    SampleAnimation(root, *clip, 1.25f, kWrapLoop);
    EXPECT_NEAR(0.5f, armTransform->GetLocalPosition().x, 1e-5f);
    const Quaternionf q = root.QueryComponent<Transform>()->GetLocalRotation();
    EXPECT_NEAR(1.0f, q.w, 1e-6f);
    EXPECT_NEAR(0.0f, q.z, 1e-6f);

}
} // namespace LegacyAnimationTestsSupport

namespace LegacyAnimationTestsSupport
{
void RegisterMaterialClasses()
{
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    RegisterClass_Skybox();
}

// Material curves and material or sprite fields, over renderers and materials of their own.
class LegacyMaterialCurveTest : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        // Material property names need the name tables the player's start-up builds.
        ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
        LegacyAnimationWorld::Start(&kClock, true, false, &RegisterMaterialClasses);
        gNow = 0.0;
        gFixed = false;
    }
    Material* NewMaterial(const char* name, const ColorRGBAf& color)
    {
        Material* m = Keep(static_cast<Material*>(
            Object::Produce(Material::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        m->Reset();
        m->AwakeFromLoad(4);
        m->SetName(name);
        m->SetColor(ZazovoDor::FastPropertyName("_Color"), color);
        m->SetTextureScaleAndOffset(ZazovoDor::FastPropertyName("_MainTex"), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        return m;
    }
    template<class T>
    T* Add(GameObject& go)
    {
        std::string error;
        T* component = static_cast<T*>(AddComponent(go, T::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, component) << error;
        return component;
    }
};

TEST(LegacyMaterialAttribute, AnAttributeNamesItsMaterialPropertyKindAndComponent)
{
    struct Case
    {
        const char* attribute;
        bool parsed;
        int material;
        const char* property;
        int kind;
        int component;
    };
    const Case cases[] = {
        {"[1]._Color.a", true, 1, "_Color", 11, 3},
        {"_MainTex.offset.y", true, 0, "_MainTex", 12, 3},
        {"_MainTex.offset.x", true, 0, "_MainTex", 12, 2},
        {"_MainTex.scale.x", true, 0, "_MainTex", 12, 0},
        {"[3]._MainTex.scale.y", true, 3, "_MainTex", 12, 1},
        {"_Glossiness", true, 0, "_Glossiness", 10, 0},
        {"[2]._Cutoff", true, 2, "_Cutoff", 10, 0},
        {"_Color.r", true, 0, "_Color", 11, 0},
        {"_Tint.x", true, 0, "_Tint", 11, 0},
        {"_Tint.g", true, 0, "_Tint", 11, 1},
        {"_Tint.z", true, 0, "_Tint", 11, 2},
        {"_Tint.w", true, 0, "_Tint", 11, 3},
        {"_Color.rgb", false, 0, "", 0, 0},
        {"_Color.q", false, 0, "", 0, 0},
        {"_Color.", false, 0, "", 0, 0},
        {"[1]", false, 0, "", 0, 0},
        {"[", false, 0, "", 0, 0},
        {"[-1]._Color.a", true, -1, "_Color", 11, 3}, // written nowhere: no renderer has material -1
        {"[99999999999]._Color.a", true, 2147483647, "_Color", 11, 3},
    };
    for (const Case& c : cases)
    {
        LegacyMaterialCurve out;
        out.kind = -7;
        ASSERT_EQ(c.parsed, ParseLegacyMaterialAttribute(c.attribute, out)) << c.attribute;
        if (!c.parsed)
        {
            EXPECT_EQ(-7, out.kind) << c.attribute << ": nothing written";
            continue;
        }
        EXPECT_EQ(c.material, out.materialIndex) << c.attribute;
        EXPECT_EQ(c.property, out.property) << c.attribute;
        EXPECT_EQ(c.kind, out.kind) << c.attribute;
        EXPECT_EQ(c.component, out.component) << c.attribute;
    }
}

// A material curve writes the renderer's own copy of the material it names, never the shared one;
// a material index past the renderer's materials writes nothing and says nothing.
TEST_F(LegacyMaterialCurveTest, AMaterialCurveChangesTheRenderersCopyNotTheSharedMaterial)
{
    Material* first = NewMaterial("First", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Material* second = NewMaterial("Second", ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    AnimationClip* clip = MakeClip("Glow", 0.0f, 1.0f, 1.0f, kWrapClampForever);
    clip->GetFloatCurves().push_back(Ramp("Body", 21, "[1]._Color.a", 1.0f, 0.0f));
    clip->GetFloatCurves().push_back(Ramp("Body", 21, "[2]._Color.r", 0.0f, 1.0f));
    clip->GetFloatCurves().push_back(Ramp("Body", 21, "_MainTex.offset.y", 0.0f, 2.0f));
    clip->GetFloatCurves().push_back(Ramp("Body", 21, "_MainTex.scale.x", 1.0f, 3.0f));
    clip->ClipWasModified();
    Animation& animation = MakeAnimated({clip});
    GameObject& body = CreateGameObject("Body", "Transform", nullptr);
    Keep(&body);
    body.QueryComponent<Transform>()->SetParent(animation.GetGameObject()->QueryComponent<Transform>());
    Renderer* renderer = Add<MeshRenderer>(body);
    ASSERT_NE(nullptr, renderer);
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(first, 0);
    renderer->SetMaterial(second, 1);

    LogCapture log;
    animation.Play(Animation::kStopAll);
    Frame(0.5);
    ASSERT_EQ(2, renderer->GetMaterialCount()) << "an index past the materials adds none";
    Material* copy = renderer->GetMaterial(1);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(second, copy) << "the renderer took a copy of its own";
    const ZazovoDor::FastPropertyName color("_Color");
    EXPECT_NEAR(0.5f, copy->GetColor(color).a, 1e-5f);
    EXPECT_NEAR(0.4f, copy->GetColor(color).g, 1e-5f) << "the other components are the shared material's";
    EXPECT_EQ(1.0f, second->GetColor(color).a) << "the shared material stays";
    Material* firstCopy = renderer->GetMaterial(0);
    ASSERT_NE(nullptr, firstCopy);
    EXPECT_NE(first, firstCopy);
    const Vector4f scaleOffset = firstCopy->GetTextureScaleAndOffset(ZazovoDor::FastPropertyName("_MainTex"));
    EXPECT_NEAR(2.0f, scaleOffset.x, 1e-5f);
    EXPECT_NEAR(1.0f, scaleOffset.w, 1e-5f);
    EXPECT_EQ(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), first->GetTextureScaleAndOffset(ZazovoDor::FastPropertyName("_MainTex")));
    EXPECT_EQ(1.0f, first->GetColor(color).r) << "[2] reached no material";
    EXPECT_EQ(0u, LogCapture::Size()) << (LogCapture::Size() != 0 ? LogCapture::Messages().front() : "");

    Frame(1.0);
    EXPECT_EQ(copy, renderer->GetMaterial(1)) << "the copy is made once";
    EXPECT_NEAR(0.0f, copy->GetColor(color).a, 1e-5f);
}

// A reference curve on a component's own material field steps it through its keys; a key naming
// an object that is no material leaves the field.
TEST_F(LegacyMaterialCurveTest, AReferenceCurveSetsAComponentsMaterialField)
{
    Material* day = NewMaterial("Day", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Material* night = NewMaterial("Night", ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    AnimationClip* clip = MakeClip("Sky", 0.0f, 1.0f, 1.0f, kWrapClampForever);
    PPtrCurve sky;
    sky.classID = Skybox::GetClassIDStatic();
    sky.attribute = "m_CustomSkybox";
    PPtrKeyframe key;
    key.value = PPtr<Object>(day);
    sky.curve.push_back(key);
    key.time = 0.5f;
    key.value = PPtr<Object>(night);
    sky.curve.push_back(key);
    key.time = 0.75f;
    key.value = PPtr<Object>(clip);
    sky.curve.push_back(key);
    clip->GetPPtrCurves().push_back(sky);
    clip->ClipWasModified();
    Animation& animation = MakeAnimated({clip});
    Skybox* skybox = Add<Skybox>(*animation.GetGameObject());
    ASSERT_NE(nullptr, skybox);
    animation.Play(Animation::kStopAll);
    Frame(0.25);
    EXPECT_EQ(day, skybox->GetMaterial());
    Frame(0.6);
    EXPECT_EQ(night, skybox->GetMaterial());
    Frame(0.9);
    EXPECT_EQ(night, skybox->GetMaterial()) << "a clip is no material";
}
} // namespace LegacyAnimationTestsSupport
