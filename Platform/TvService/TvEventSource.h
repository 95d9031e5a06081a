#pragma once
// The TV's SDL delivers event types a desktop SDL leaves unused: two-hand input (21), the touch
// pad (22) and the motion sensors (23), in SDL's own queue. The TV's SDL event is a 28-byte
// record, the type in the first byte; a sensor event carries two service-owned payloads as
// 32-bit words at offsets 4 and 8.
//
// A desktop SDL 1.2 event is shorter than that record and its words cannot hold a 64-bit
// pointer, so there the record travels by reference: the SDL event has the TV type and
// `user.data1` points to the poster's copy. The poster keeps the copy until many more events
// than SDL's queue can hold were posted after it, so a record is read long before its slot is
// reused. Header only: the player reads these events through SDL and links nothing of the
// service for them.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstring>

// One TV event as the TV's SDL lays it out. A sensor event's two payloads travel beside the
// bytes, so that they keep their width on 64-bit hosts.
struct TvRawEvent
{
    unsigned char bytes[28];
    void* payloads[2];
};

enum
{
    kTvEventTwoHand = 21,
    kTvEventTouchPad = 22,
    kTvEventSensor = 23
};

namespace TvEventTransport
{
constexpr bool kRecordFitsSdlEvent = sizeof(SDL_Event) >= sizeof(TvRawEvent::bytes) && sizeof(void*) == 4;
// More than SDL 1.2's queue holds (128), so a pending event's record is never overwritten.
const unsigned kRecordSlots = 512;

inline bool IsTvOnlyEvent(const SDL_Event& event)
{
    return event.type >= kTvEventTwoHand && event.type <= kTvEventSensor;
}

// The TV record of an SDL event of type 21 to 23; false for any other event.
inline bool ReadRecord(const SDL_Event& event, TvRawEvent& out)
{
    if (!IsTvOnlyEvent(event))
        return false;
    if constexpr (kRecordFitsSdlEvent)
    {
        std::memcpy(out.bytes, &event, sizeof(out.bytes));
        uint32_t words[2];
        std::memcpy(words, out.bytes + 4, sizeof(words));
        out.payloads[0] = reinterpret_cast<void*>((uintptr_t)words[0]);
        out.payloads[1] = reinterpret_cast<void*>((uintptr_t)words[1]);
        return true;
    }
    else
    {
        const TvRawEvent* record = static_cast<const TvRawEvent*>(event.user.data1);
        if (record == nullptr)
            return false;
        out = *record;
        out.bytes[0] = event.type;
        return true;
    }
}

// The poster's side: puts the record into SDL's queue as the TV's SDL would. 0 when SDL's video
// (and so its queue) is not running, or the queue is full.
inline int PostRecord(const TvRawEvent& record)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || record.bytes[0] < kTvEventTwoHand || record.bytes[0] > kTvEventSensor)
        return 0;
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    if constexpr (kRecordFitsSdlEvent)
    {
        TvRawEvent copy = record;
        const uint32_t words[2] = {(uint32_t)(uintptr_t)record.payloads[0], (uint32_t)(uintptr_t)record.payloads[1]};
        std::memcpy(copy.bytes + 4, words, sizeof(words));
        std::memcpy(&event, copy.bytes, sizeof(copy.bytes));
    }
    else
    {
        static TvRawEvent slots[kRecordSlots];
        static std::atomic<unsigned> next(0);
        TvRawEvent& slot = slots[next.fetch_add(1) % kRecordSlots];
        slot = record;
        event.type = record.bytes[0];
        event.user.data1 = &slot;
    }
    return SDL_PushEvent(&event) == 0 ? 1 : 0;
}
} // namespace TvEventTransport
