#pragma once
// The engine's graphics device as the player's start-up, frame loop and shut-down drive it: the
// adapter from GfxDevice to PlayerGfxDevice, and the player's graphics table over the device
// layer's InitializeGfxDevice (which creates the OpenGL ES device through the real-device factory).
#include "Runtime/Player/PlayerSubsystemHooks.h"

class GfxDevice;

class PlayerGfxDeviceAdapter : public PlayerGfxDevice
{
public:
    explicit PlayerGfxDeviceAdapter(GfxDevice& device) : m_Device(device) {}

    GfxDevice& GetDevice() { return m_Device; }

    bool IsInsideFrame() const override;
    void BeginFrame() override;
    void EndFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void Clear(int flags, const float color[4], float depth, int stencil) override;
    void PresentFrame() override;
    PresentMode GetPresentMode() override;
    void ResetFrameStats() override;
    void SetInvertProjectionMatrix(bool invert) override;
    bool GetSRGBWrite() override;
    void SetSRGBWrite(bool enable) override;
    void EndGeometryJobFrame() override;
    void EndAsyncJobFrame() override;
    bool IsPureThreaded() override;
    void SwapDynamicVBOBuffers() override;
    void FinishRendering() override;
    void InvalidateState() override;
    int GetRenderer() override;
    void* GetNativeGfxDevice() override;
    bool IsRealGfxDeviceThreadOwner() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool CaptureScreenshotToFile(const std::string& path, int superSize) override;

    // Reads the screen rectangle (x, y, width, height) of the back buffer now and writes it
    // synchronously; logs "Failed to capture screen shot" when the read fails.
    bool CaptureScreenshotImmediate(const std::string& path, int x, int y, int width, int height);

private:
    GfxDevice& m_Device;
};

// The screen's size in pixels: the TV window's.
void GetPlayerScreenSize(int& width, int& height);

// The production graphics table: the device layer's device behind the adapter. The camera passes
// stay empty until cameras and render loops exist.
const PlayerGraphicsHooks& GetEnginePlayerGraphicsHooks();
// Installs it unless another table was installed first (a test's stand-in).
void InstallEnginePlayerGraphicsHooksUnlessSet();
// Takes it out again (after the device is gone); another table stays.
void UninstallEnginePlayerGraphicsHooks();
