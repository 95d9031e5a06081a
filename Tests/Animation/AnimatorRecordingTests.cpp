// The recorder's frame store: rings and unbounded lists of copied avatar and controller memories,
// and playback of the last frame recorded at or before a time.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/AnimatorRecording.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Tests/Support/LogCapture.h"

using namespace trelim;
using namespace trelim::animation;

namespace
{
// Records frames whose avatar memory carries its number in the pivot weight.
void Record(AvatarPlayback& playback, int number, float deltaTime, ControllerMemory* controller = nullptr)
{
    AvatarMemory memory;
    memory.m_PivotWeight = (float)number;
    playback.RecordFrame(deltaTime, &memory, controller);
}

float Played(AvatarPlayback& playback, float time, float* frameTime = nullptr)
{
    AvatarMemory* avatar = nullptr;
    ControllerMemory* controller = nullptr;
    const float at = playback.PlayFrame(time, avatar, controller);
    if (frameTime != nullptr)
        *frameTime = at;
    return avatar != nullptr ? avatar->m_PivotWeight : -1.0f;
}
} // namespace

TEST(AnimatorRecording, ARingKeepsTheNewestFramesAndPlaybackTakesTheLastAtOrBeforeTheTime)
{
    AvatarPlayback ring(kMemAnimation);
    ring.Init(3);
    for (int n = 1; n <= 5; ++n)
        Record(ring, n, 1.0f);
    EXPECT_EQ(2, ring.GetStartIndex());
    EXPECT_EQ(1, ring.GetStopIndex());
    const std::vector<AvatarFrame>& slots = ring.GetFrames();
    EXPECT_EQ(4.0f, slots[0].avatarMemory->m_PivotWeight);
    EXPECT_EQ(5.0f, slots[1].avatarMemory->m_PivotWeight);
    EXPECT_EQ(3.0f, slots[2].avatarMemory->m_PivotWeight);
    EXPECT_EQ(2.0f, ring.StartTime());
    EXPECT_EQ(4.0f, ring.StopTime());

    struct Case
    {
        float time;
        float frame;
    };
    // Frames 3, 4 and 5 were recorded at 2, 3 and 4 s: before the first clamps to it, after the last to it.
    const Case cases[] = {{-1.0f, 3.0f}, {2.0f, 3.0f}, {2.99f, 3.0f}, {3.0f, 4.0f}, {4.0f, 5.0f}, {9.0f, 5.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(c.frame, Played(ring, c.time)) << c.time;

    AvatarPlayback one(kMemAnimation);
    one.Init(1);
    for (int n = 1; n <= 3; ++n)
        Record(one, n, 0.5f);
    EXPECT_EQ(0, one.GetStartIndex());
    EXPECT_EQ(0, one.GetStopIndex());
    EXPECT_EQ(0, one.GetCursorIndex());
    EXPECT_EQ(3.0f, Played(one, 0.0f));
}

TEST(AnimatorRecording, InitBoundsTheRingAndRecordingBeforeItOrAfterARewindStaysConsistent)
{
    LogCapture log;
    AvatarPlayback playback(kMemAnimation);
    Record(playback, 1, 0.1f);
    EXPECT_EQ(1u, LogCapture::Count("Could not record Animator. Frame allocation has failed."));
    EXPECT_EQ(-1.0f, Played(playback, 0.0f));
    playback.Init(20000);
    EXPECT_EQ(1u, LogCapture::Count("Could not allocate requested frameCount for Animator Recording. 10000 frames where "
                                    "allocated."));
    EXPECT_EQ(10000, playback.GetFrameCount());
    Record(playback, 1, 0.1f);
    for (int count : {0, -5})
    {
        playback.Init(count);
        EXPECT_EQ(0, playback.GetFrameCount());
        EXPECT_EQ(-1.0f, playback.StartTime()); // what came before the Init is gone
    }

    // Frames 1 to 4 at 0, 1, 1 and 2 s. Equal times: the last frame recorded at that time.
    for (int n = 1; n <= 4; ++n)
        Record(playback, n, n == 3 ? 0.0f : 1.0f);
    float at = 0.0f;
    EXPECT_EQ(3.0f, Played(playback, 1.0f, &at));
    EXPECT_EQ(1.0f, at);
    // Rewound to frame 1, recording goes on from there: frames 2 to 4 could never play again.
    EXPECT_EQ(1.0f, Played(playback, 0.5f));
    Record(playback, 5, 0.25f);
    EXPECT_EQ(2u, playback.GetFrames().size());
    EXPECT_EQ(5.0f, Played(playback, 100.0f, &at));
    EXPECT_EQ(0.25f, at);
    EXPECT_EQ(1, playback.GetStopIndex());
}

TEST(AnimatorRecording, PlayingAFrameWithAControllerMemoryResetsEveryStateMachinesGraph)
{
    trelim::memory::ChainedAllocator allocator(1 << 14);
    ValueArrayConstant* layout = CreateValueArrayConstant(nullptr, 0, allocator);
    ValueArray* defaults = CreateValueArray(layout, allocator);
    statemachine::StateMachineConstant* machines[2];
    for (statemachine::StateMachineConstant*& machine : machines)
        machine = statemachine::CreateStateMachineConstant(nullptr, 0, 0, nullptr, 0, nullptr, 0, 1, allocator);
    ControllerConstant* constant = CreateControllerConstant(0, nullptr, 2, machines, layout, defaults, 0, allocator);
    ControllerMemory* memory = CreateControllerMemory(constant, allocator);
    ASSERT_EQ(2u, memory->m_StateMachineCount);

    AvatarPlayback playback(kMemAnimation);
    playback.Init(0);
    Record(playback, 1, 0.0f, memory);
    AvatarMemory* avatar = nullptr;
    ControllerMemory* copy = nullptr;
    playback.PlayFrame(0.0f, avatar, copy);
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(memory, copy);
    for (uint32_t i = 0; i < copy->m_StateMachineCount; ++i)
        EXPECT_TRUE(copy->m_StateMachineMemory[i]->m_ResetPlayableGraph) << i;
    EXPECT_FALSE(memory->m_StateMachineMemory[0]->m_ResetPlayableGraph);
}
