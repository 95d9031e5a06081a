#pragma once
// Compiled GPU programs, their creation from blobs and the test whether a kind runs on this device.
#include <cstdint>
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class GpuProgramParameters;
class ChannelAssigns;
class PropertyNamesSet;

class GpuProgram
{
public:
    GpuProgram() : m_Tag(-1), m_NotSupported(false), m_SecondFlag(false), m_Value(1) {}
    virtual ~GpuProgram() {}
    virtual bool IsSupported() const { return !m_NotSupported; }
    // The program's kind: 6 for a GLSL program, -1 for none in particular.
    int GetTag() const { return m_Tag; }

    // Binds the texture records of a packed parameter buffer; returns the position after them.
    static const uint8_t* ApplyTextureParameters(const uint8_t* textures, GfxDevice& device, ShaderType shaderType);

protected:
    int32_t m_Tag;
    bool m_NotSupported;
    bool m_SecondFlag;
    int32_t m_Value;
};

class CreateGpuProgramOutput
{
public:
    CreateGpuProgramOutput() : m_Params(nullptr), m_ChannelAssigns(nullptr), m_PropertyNames(nullptr), m_Extra(0) {}
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    GpuProgramParameters& CreateParams();
    ChannelAssigns& CreateChannelAssigns();
    GpuProgramParameters* GetParams() const { return m_Params; }
    ChannelAssigns* GetChannelAssigns() const { return m_ChannelAssigns; }
    PropertyNamesSet* GetPropertyNames() const { return m_PropertyNames; }
    void SetPropertyNames(PropertyNamesSet* names) { m_PropertyNames = names; }
    // The shader a program is made for, quoted by creation messages; null when unknown.
    const char* GetShaderName() const { return m_ShaderName; }
    void SetShaderName(const char* name) { m_ShaderName = name; }
    // Hands the owned parameters to the caller.
    GpuProgramParameters* DetachParams()
    {
        GpuProgramParameters* p = m_Params;
        m_Params = nullptr;
        return p;
    }

private:
    GpuProgramParameters* m_Params;
    ChannelAssigns* m_ChannelAssigns;
    PropertyNamesSet* m_PropertyNames;
    uint32_t m_Extra;
    const char* m_ShaderName = nullptr;
};

// The OpenGL ES backend installs the creation of its programs here.
typedef GpuProgram* (*GLESGpuProgramFactory)(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output);
void SetGLESGpuProgramFactory(GLESGpuProgramFactory factory);

// 0 when the program should be created, 1 when it is not for this device.
int CheckGpuProgramUsable(ShaderGpuProgramType type);
GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output);
