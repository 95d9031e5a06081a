/*
 * Stores copies of an animator's memories as timed frames and tracks them with a start, a stop and
 * a cursor index. Init has to run before anything can be recorded. RecordFrame adds a frame after
 * the cursor and makes it the new stop; PlayFrame searches from start to stop and leaves the
 * cursor on its choice, so later recording continues from there. The store owns the copies, and
 * the pointers PlayFrame hands out last only until that frame is overwritten or cleared.
 */
#include "Runtime/Animation/AnimatorRecording.h"

#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"

using namespace trelim::animation;

namespace
{
void LogRecorderWarning(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 512, 0);
}
} // namespace

// A frame count of -1 means Init hasn't run and makes RecordFrame refuse; 0 means an unbounded
// list.
AvatarPlayback::AvatarPlayback(MemLabelIdentifier label)
    : m_FrameCount(-1), m_StartIndex(-1), m_StopIndex(-1), m_CursorIndex(-1), m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    Clear();
}

void AvatarPlayback::FreeFrame(AvatarFrame& frame)
{
    if (frame.avatarMemory != nullptr)
        m_Allocator.Deallocate(frame.avatarMemory);
    if (frame.controllerMemory != nullptr)
        m_Allocator.Deallocate(frame.controllerMemory);
    // Nulling the pointers lets the same slot be freed again without harm.
    frame.avatarMemory = nullptr;
    frame.controllerMemory = nullptr;
}

void AvatarPlayback::Clear()
{
    for (AvatarFrame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear();
}

void AvatarPlayback::Init(int frameCount)
{
    Clear();
    if (frameCount <= 0)
        m_FrameCount = 0;
    else
    {
        if (frameCount > kMaxFrameCount)
        {
            LogRecorderWarning("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.");
            frameCount = kMaxFrameCount;
        }
        const AvatarFrame empty = {nullptr, nullptr, 0.0f};
        m_Frames.resize((size_t)frameCount, empty);
        m_FrameCount = (int)m_Frames.size();
    }
    m_StartIndex = m_StopIndex = m_CursorIndex = -1;
}

float AvatarPlayback::TimeAt(int index) const
{
    if (m_CursorIndex == -1 || index < 0 || (size_t)index >= m_Frames.size())
        return -1.0f;
    return m_Frames[(size_t)index].time;
}

void AvatarPlayback::RecordFrame(float deltaTime, const AvatarMemory* avatarMemory, ControllerMemory* controllerMemory)
{
    if (m_FrameCount == -1)
    {
        LogRecorderWarning("Could not record Animator. Frame allocation has failed.");
        return;
    }
    AvatarFrame frame;
    // Timed from the cursor before it moves: after a rewind to the frame at 1.0, a delta of 0.02
    // gives 1.02. The first frame is at 0 whatever the delta.
    frame.time = m_StartIndex == -1 ? 0.0f : m_Frames[(size_t)m_CursorIndex].time + deltaTime;
    size_t size = 0;
    frame.avatarMemory =
        avatarMemory != nullptr ? CopyBlob(*const_cast<AvatarMemory*>(avatarMemory), m_Allocator, size) : nullptr;
    frame.controllerMemory = controllerMemory != nullptr ? CopyBlob(*controllerMemory, m_Allocator, size) : nullptr;
    if (m_FrameCount == 0 && m_CursorIndex >= 0)
    {
        // Recording after a rewind continues from the cursor: the frames after it could never be
        // played again (the walk ends at the new stop), so they go.
        for (size_t i = (size_t)m_CursorIndex + 1; i < m_Frames.size(); ++i)
            FreeFrame(m_Frames[i]);
        m_Frames.resize((size_t)m_CursorIndex + 1);
    }
    m_CursorIndex = NextIndex(m_CursorIndex);
    // In a ring of three, the fourth frame lands on slot 0, the oldest, so the start moves on to
    // slot 1.
    if (m_StartIndex == -1 || m_StartIndex == m_CursorIndex)
        m_StartIndex = NextIndex(m_StartIndex);
    m_StopIndex = m_CursorIndex;
    if (m_FrameCount == 0)
        m_Frames.push_back(frame);
    else
    {
        FreeFrame(m_Frames[(size_t)m_CursorIndex]);
        m_Frames[(size_t)m_CursorIndex] = frame;
    }
}

float AvatarPlayback::PlayFrame(float time, AvatarMemory*& avatarMemory, ControllerMemory*& controllerMemory)
{
    if (m_StartIndex == -1)
        return 0.0f;
    int chosen = m_StopIndex;
    int previous = m_StartIndex;
    // The walk visits each slot at most once, whatever the indices say.
    size_t budget = m_Frames.size();
    for (int index = m_StartIndex; budget-- > 0; index = NextIndex(index))
    {
        // The first frame later than the time ends the walk, and the one before it is chosen. If
        // the very first frame is already later, that frame itself is used.
        if (m_Frames[(size_t)index].time > time)
        {
            chosen = previous;
            break;
        }
        previous = index;
        if (index == m_StopIndex)
            break;
    }
    m_CursorIndex = chosen;
    AvatarFrame& frame = m_Frames[(size_t)chosen];
    avatarMemory = frame.avatarMemory;
    controllerMemory = frame.controllerMemory;
    if (ControllerMemory* memory = frame.controllerMemory)
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            memory->m_StateMachineMemory[i]->m_ResetPlayableGraph = true;
    return frame.time;
}
