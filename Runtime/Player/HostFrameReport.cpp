#include "Runtime/Player/HostFrameReport.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace
{
int gFrameReportFd = -1;
uint32_t gPlayedFrames = 0;
} // namespace

void BeginHostFrameReport()
{
    gPlayedFrames = 0;
    gFrameReportFd = -1;
    const char* named = std::getenv("OSTRA_HOST_FRAME_FD");
    if (named == nullptr || *named == '\0')
        return;
    char* end = nullptr;
    const long fd = std::strtol(named, &end, 10);
    // Only a descriptor that is open and written without blocking: a host that stops reading
    // must never stall the frame loop.
    if (*end != '\0' || fd < 0 || fd > 65535)
        return;
    const int flags = fcntl((int)fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || (flags & O_NONBLOCK) == 0)
        return;
    gFrameReportFd = (int)fd;
}

void ReportPlayedFrameToHost()
{
    ++gPlayedFrames;
    if (gFrameReportFd < 0)
        return;
    const uint32_t frame = gPlayedFrames;
    const ssize_t written = write(gFrameReportFd, &frame, sizeof(frame));
    // A full pipe skips this frame's word (the next one carries the count); a closed one ends
    // the report.
    if (written < 0 && errno != EAGAIN && errno != EINTR)
        gFrameReportFd = -1;
}
