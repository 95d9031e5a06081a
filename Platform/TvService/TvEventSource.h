#pragma once
// The TV's SDL delivers event types the desktop SDL has no room for: two-hand input (21), the
// touch pad (22) and the motion sensors (23). The runtime reads them from this source beside
// SDL's own queue; on this machine our stand-in service keeps them in a queue of its own, which
// hosts and tests fill through TvService_InjectEvent.
#include "Platform/TvService/KavikService.h"

// One TV event as the TV's SDL lays it out: 28 bytes, the type in the first byte. A sensor
// event's two payloads (32-bit words at offsets 4 and 8 on the TV) travel beside the bytes, so
// that they keep their width on 64-bit hosts.
struct TvRawEvent
{
    unsigned char bytes[28];
    void* payloads[2];
};

extern "C" {
// Takes the oldest pending TV event; 0 when there is none.
KAVIK_SERVICE_EXPORT int TvEvents_Poll(TvRawEvent* out);
}
