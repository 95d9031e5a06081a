/*
 * Decides whether a program kind can run on the current device and creates programs from their
 * blobs. Kinds 2 to 8 need a unified GL renderer and a fitting device level, and are built by the
 * factory that the backend installs. The rest binds packed texture records and manages the
 * parameter objects that creation fills in.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
// While this is null, CreateGpuProgram returns null for kinds 2 to 8.
GLESGpuProgramFactory s_GLESFactory = nullptr;

// Device levels at which kinds 2 to 8 run.
bool LevelRunsKind(int kind, int level)
{
    switch (kind)
    {
        case 2: return level == 4;
        case 3: return level >= 3 && level <= 4;
        case 4: return level >= 2 && level <= 4;
        case 5: return level >= 1 && level <= 4;
        case 6: return level >= 6 && level <= 13;
        case 7: return level >= 9 && level <= 13;
        case 8: return level >= 11 && level <= 13;
        default: return false;
    }
}

// The capability flag that lets a desktop context run a kind anyway.
bool CapsFlagRunsKind(int kind)
{
    switch (kind)
    {
        case 2:
        case 3: return gfxcaps::HasES31Compatibility();
        case 4: return gfxcaps::HasES3Compatibility();
        default: return false; // kind 5's flag is never set by the OpenGL ES capabilities
    }
}
} // namespace

void SetGLESGpuProgramFactory(GLESGpuProgramFactory factory) { s_GLESFactory = factory; }

int CheckGpuProgramUsable(ShaderGpuProgramType kind)
{
    // The null renderer answers 0 for every kind, so this test has to come before the kind tests.
    if (IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return 0;
    if (kind == 1)
        return 1;
    if (kind >= 2 && kind <= 8)
    {
        const GfxDeviceRenderer renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : -1;
        if (!IsUnifiedGLRenderer(renderer))
            return 1;
        return LevelRunsKind(kind, gfxcaps::GetDeviceLevel()) ? 0 : 1;
    }
    if (kind >= 9 && kind <= 24)
        return 1;
    // Kinds outside 1 to 24 also give 0; CreateGpuProgram then logs the error for them.
    return 0;
}

GpuProgram* CreateGpuProgram(ShaderGpuProgramType kind, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output)
{
    const GfxDeviceRenderer renderer = IsGfxDevice() ? GetRealGfxDevice().GetRenderer() : -1;
    if (kind == 1 || (kind >= 9 && kind <= 24))
        return nullptr;
    if (kind >= 2 && kind <= 8)
    {
        if (!IsUnifiedGLRenderer(renderer))
            return nullptr;
        if (!LevelRunsKind(kind, gfxcaps::GetDeviceLevel()) && !CapsFlagRunsKind(kind))
            return nullptr;
        return s_GLESFactory ? s_GLESFactory(kind, blob, output) : nullptr;
    }
    DebugStringToFile("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
                      "asset from an old Ostra version.",
                      0, __FILE__, __LINE__, kLogModeError);
    return nullptr;
}

// Reads a 4-byte count followed by that many 12-byte records, the layout PrepareValues writes.
// With a count of 2 the result is 28 bytes further on; with 0 nothing is bound and it is 4 bytes
// further on.
const uint8_t* GpuProgram::ApplyTextureParameters(const uint8_t* textures, GfxDevice& device, ShaderType shaderType)
{
    uint32_t count = 0;
    memcpy(&count, textures, 4);
    textures += 4;
    if (count != 0)
        device.SetTextures(shaderType, (int)count, reinterpret_cast<const GfxTextureParam*>(textures));
    return textures + count * sizeof(GfxTextureParam);
}

// Parameters taken with DetachParams are null here and stay with the caller. The property names
// are not deleted, as this object only borrows them.
CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    if (m_Params)
        OSTRA_DELETE(m_Params, kMemShader);
    if (m_ChannelAssigns)
        OSTRA_DELETE(m_ChannelAssigns, kMemShader);
}

// Repeated calls return the same object, but a call after DetachParams makes a new one.
GpuProgramParameters& CreateGpuProgramOutput::CreateParams()
{
    if (m_Params == nullptr)
        m_Params = OSTRA_NEW(GpuProgramParameters, kMemShader)();
    return *m_Params;
}

ChannelAssigns& CreateGpuProgramOutput::CreateChannelAssigns()
{
    if (m_ChannelAssigns == nullptr)
        m_ChannelAssigns = OSTRA_NEW(ChannelAssigns, kMemShader)();
    return *m_ChannelAssigns;
}
