#pragma once
// One record per native GL context the device has been made current on: framebuffer objects and
// vertex array objects belong to one context and cannot be shared. Plus the device-state functions
// that keep the device's program and texture-unit bookkeeping in step with GL.
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

struct DeviceStateGLES;

class GfxContextGLES
{
public:
    struct Instance
    {
        void* handle = nullptr;
        ApiGLES* api = nullptr;
        uint32_t defaultVertexArray = 0; // 0 unless the capabilities require vertex arrays
        gl::FramebufferHandle defaultFBO;
    };

    GfxContextGLES() = default;
    ~GfxContextGLES();
    GfxContextGLES(const GfxContextGLES&) = delete;
    GfxContextGLES& operator=(const GfxContextGLES&) = delete;

    // Handle 1 stands for the main context (the first one ever made current).
    Instance* MakeCurrent(ApiGLES& api, void* handle);
    Instance* GetCurrent() const { return m_Current; }
    uint32_t GetDefaultVertexArray() const;
    gl::FramebufferHandle GetDefaultFBO() const;
    // Every instance forgets its context's objects and rebinds its default vertex array; no
    // instance is current afterwards.
    void Invalidate(ApiGLES& api);
    size_t GetInstanceCount() const { return m_Instances.size(); }

private:
    std::map<void*, Instance*> m_Instances;
    void* m_CurrentHandle = nullptr;
    Instance* m_Current = nullptr;
    void* m_MainHandle = nullptr;
    Instance* m_Main = nullptr;
};

namespace gles
{
void UseGLSLProgram(DeviceStateGLES& state, uint32_t program, bool tessellated, int patchVertices);
void ActivateTextureUnit(DeviceStateGLES& state, uint32_t unit);
// Built-in sampler states 0-3: point/bilinear by bit 0, clamp for 0 and 1, repeat for 2 and 3.
void SetTexture(DeviceStateGLES& state, uint32_t glName, TextureDimension dim, uint32_t unit, int samplerState);
void Invalidate(const GfxContextGLES& context, DeviceStateGLES& state);
}
