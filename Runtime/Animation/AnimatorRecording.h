#pragma once
// The frame store of an animator's recorder: each frame a relocatable copy of the animator's avatar
// and controller memories with its recording time, kept in a ring of a fixed number of frames or an
// unbounded list. Playback picks the last frame recorded at or before a time.
#include <vector>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/Memory.h"

struct AvatarFrame
{
    trelim::animation::AvatarMemory* avatarMemory;
    trelim::animation::ControllerMemory* controllerMemory;
    float time;
};

class AvatarPlayback
{
public:
    enum { kMaxFrameCount = 10000 };

    explicit AvatarPlayback(MemLabelIdentifier label);
    virtual ~AvatarPlayback();

    // frameCount 0 or less: an unbounded list; otherwise a ring of at most 10000 frames.
    void Init(int frameCount);
    void RecordFrame(float deltaTime, const trelim::animation::AvatarMemory* avatarMemory,
                     trelim::animation::ControllerMemory* controllerMemory);
    // The chosen frame's time; 0 (and the out-parameters untouched) when nothing is recorded.
    float PlayFrame(float time, trelim::animation::AvatarMemory*& avatarMemory,
                    trelim::animation::ControllerMemory*& controllerMemory);
    float CursorTime() const { return TimeAt(m_CursorIndex); }
    float StartTime() const { return TimeAt(m_StartIndex); }
    float StopTime() const { return TimeAt(m_StopIndex); }
    int NextIndex(int index) const { return m_FrameCount <= 0 ? index + 1 : (index + 1) % m_FrameCount; }
    void Clear();

    int GetFrameCount() const { return m_FrameCount; }
    int GetStartIndex() const { return m_StartIndex; }
    int GetStopIndex() const { return m_StopIndex; }
    int GetCursorIndex() const { return m_CursorIndex; }
    const std::vector<AvatarFrame>& GetFrames() const { return m_Frames; }

private:
    float TimeAt(int index) const;
    void FreeFrame(AvatarFrame& frame);

    std::vector<AvatarFrame> m_Frames;
    int m_FrameCount;
    int m_StartIndex;
    int m_StopIndex;
    int m_CursorIndex;
    trelim::memory::TrelimAllocator m_Allocator;
};
