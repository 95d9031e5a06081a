/*
 * Keeps one frame's rendering counters, its timings and an estimate of screen memory.
 * BeginFrameStats stores a single start time, and the client and render End methods each add the
 * time elapsed since then to their own total. The two Copy methods split the data by side, so
 * figures gathered in separate objects can be joined in one.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <chrono>
#include <cstring>

double GfxDeviceTimeSinceStartup()
{
    // Set on the first call, which therefore returns about zero; later calls count from that
    // moment.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Clearing by memset holds only while these structs stay plain data, without virtual methods or
// members that have constructors.
void GfxDeviceStats::StateStats::Reset() { memset(this, 0, sizeof(*this)); }
void GfxDeviceStats::DrawStats::Reset() { memset(this, 0, sizeof(*this)); }
void GfxDeviceStats::ClientStats::Reset() { memset(this, 0, sizeof(*this)); }

GfxDeviceStats::GfxDeviceStats()
    : m_ScreenWidth(0), m_ScreenHeight(0), m_ScreenBytes(0), m_Reserved(0), m_FrameStartTime(0.0),
      m_ClientFrameTime(0.0f), m_RenderFrameTime(0.0f), m_Collecting(false)
{
    m_State.Reset();
    m_Draw.Reset();
    m_Client.Reset();
    memset(m_ScreenQuantities, 0, sizeof(m_ScreenQuantities));
    memset(m_Records, 0, sizeof(m_Records));
    // Not virtual dispatch here on purpose: a subclass is not built yet.
    GfxDeviceStats::SetScreenParams(64, 64, 4, 4, 4, 0);
}

void GfxDeviceStats::SetScreenParams(int width, int height, int a, int b, int c, int d)
{
    const int given[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
    {
        if (given[i] >= 0)
            m_ScreenQuantities[i] = given[i];
    }
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    // A sample count of 0 or 1 means one sample. Quantities 0 and 2 are multiplied by it, quantity
    // 1 is not. The constructor's values give 64 * 64 * (4 + (4 + 4) * 1) = 49152 bytes.
    const int64_t samples = m_ScreenQuantities[3] > 1 ? m_ScreenQuantities[3] : 1;
    const int64_t perPixel = m_ScreenQuantities[1] + (int64_t)(m_ScreenQuantities[2] + m_ScreenQuantities[0]) * samples;
    m_ScreenBytes = (uint64_t)((int64_t)width * height * perPixel);
}

// Leaves both frame times and the screen figures as they are.
void GfxDeviceStats::ResetFrame()
{
    m_State.Reset();
    m_Draw.Reset();
    m_Client.Reset();
    memset(m_Records, 0, sizeof(m_Records));
}

void GfxDeviceStats::ResetClientStats()
{
    m_Client.Reset();
    m_ClientFrameTime = 0.0f;
}

void GfxDeviceStats::BeginFrameStats()
{
    m_Collecting = true;
    m_FrameStartTime = GfxDeviceTimeSinceStartup();
}

void GfxDeviceStats::EndClientFrameStats()
{
    m_Collecting = false;
    m_ClientFrameTime += (float)(GfxDeviceTimeSinceStartup() - m_FrameStartTime);
}

void GfxDeviceStats::EndRenderFrameStats()
{
    m_Collecting = false;
    m_RenderFrameTime += (float)(GfxDeviceTimeSinceStartup() - m_FrameStartTime);
}

void GfxDeviceStats::CopyAllDrawStats(const GfxDeviceStats& other)
{
    m_Draw = other.m_Draw;
    m_State = other.m_State;
    m_RenderFrameTime = other.m_RenderFrameTime;
    memcpy(m_Records, other.m_Records, sizeof(m_Records));
}

void GfxDeviceStats::CopyClientStats(const GfxDeviceStats& other)
{
    m_Client = other.m_Client;
    m_ClientFrameTime = other.m_ClientFrameTime;
}
