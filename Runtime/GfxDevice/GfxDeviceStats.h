#pragma once
// What a device did in one frame: state changes, draws, batches, client figures, screen memory, times.
#include <cstdint>

class GfxDeviceStats
{
public:
    struct StateStats
    {
        uint32_t renderTargetChanges;
        uint32_t counters[4];
        void Reset();
    };
    struct DrawStats
    {
        // 0-4 per-draw counters (calls, triangles, vertices, ...), 5 dynamic batches, 6 batched meshes,
        // 7 batched primitives, 8 batched vertices, 9 shadow casters drawn, 17 set-pass calls.
        uint32_t counters[18];
        uint64_t bigCounter;
        uint64_t dynamicBatchingTimeNs;
        uint32_t tail[2];
        void Reset();
    };
    struct ClientStats
    {
        uint32_t commandCount;
        uint64_t bytes;
        uint64_t waitTime;
        void Reset();
    };
    enum
    {
        kCalls = 0,
        kTriangles = 1,
        kVertices = 2,
        kDynamicBatches = 5,
        kDynamicBatchedMeshes = 6,
        kDynamicBatchedPrimitives = 7,
        kDynamicBatchedVertices = 8,
        kShadowCasters = 9,
        kSetPassCalls = 17
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() {}
    // Negative quantities keep the stored ones.
    virtual void SetScreenParams(int width, int height, int a, int b, int c, int d);
    virtual void AccumulateUsedTextureUsage() {}

    void ResetFrame();
    void ResetClientStats();
    void BeginFrameStats();
    void EndClientFrameStats();
    void EndRenderFrameStats();
    void CopyAllDrawStats(const GfxDeviceStats& other);
    void CopyClientStats(const GfxDeviceStats& other);

    StateStats& GetStateStats() { return m_State; }
    DrawStats& GetDrawStats() { return m_Draw; }
    ClientStats& GetClientStats() { return m_Client; }
    const StateStats& GetStateStats() const { return m_State; }
    const DrawStats& GetDrawStats() const { return m_Draw; }
    const ClientStats& GetClientStats() const { return m_Client; }
    uint64_t GetScreenBytes() const { return m_ScreenBytes; }
    bool IsCollecting() const { return m_Collecting; }
    float GetClientFrameTime() const { return m_ClientFrameTime; }
    // Takes time spent blocked on the other thread out of a frame's time.
    void SubtractClientFrameTime(double seconds) { m_ClientFrameTime = (float)((double)m_ClientFrameTime - seconds); }
    void SubtractRenderFrameTime(double seconds) { m_RenderFrameTime = (float)((double)m_RenderFrameTime - seconds); }
    float GetRenderFrameTime() const { return m_RenderFrameTime; }
    void AddToDrawCounter(int counter, uint32_t amount) { m_Draw.counters[counter] += amount; }

private:
    StateStats m_State;
    DrawStats m_Draw;
    ClientStats m_Client;
    int32_t m_ScreenWidth, m_ScreenHeight;
    int32_t m_ScreenQuantities[4];
    uint64_t m_ScreenBytes;
    uint64_t m_Reserved;
    uint8_t m_Records[4][16];
    double m_FrameStartTime;
    float m_ClientFrameTime;
    float m_RenderFrameTime;
    bool m_Collecting;
};

// Seconds since the process started, on a monotonic clock.
double GfxDeviceTimeSinceStartup();
