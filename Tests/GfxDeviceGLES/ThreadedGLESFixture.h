#pragma once
// The threaded device in front of a headless OpenGL ES device: the start-up inputs the tests give
// it, a tint program compiled as a pass's sub-program, and its shaders set the way the threading
// mode's caller sets them.
#include <cstring>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace threadedgles
{
// Each test picks the threading mode and starts the device itself (InitializeGfxDevice); the
// fixture destroys it and puts the start-up settings back.
class ThreadedGLESDeviceTest : public realdraw::HeadlessGLESTest
{
protected:
    ThreadedGLESDeviceTest(int screenWidth, int screenHeight, GfxRealDeviceFactory realFactory, GfxDeviceLevelGL level)
        : HeadlessGLESTest(screenWidth, screenHeight), m_RealFactory(realFactory), m_Level(level)
    {
    }
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        HeadlessGLESTest::SetUp();
        SetRequestedGLESDeviceLevel(m_Level);
        gfxtest::InstallThreadedDeviceStartup(m_RealFactory);
    }
    void TearDown() override
    {
        gfxtest::ResetThreadedDeviceStartup();
        HeadlessGLESTest::TearDown();
    }

private:
    const GfxRealDeviceFactory m_RealFactory;
    const GfxDeviceLevelGL m_Level;
};

// A GLSL pass whose fragments take the colour of the "_Tint" property.
const char kTintProgram[] =
    "uniform vec4 _Tint;\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "void main() { gl_Position = _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = _Tint; }\n"
    "#endif\n";

// The tint program as a compiled sub-program named shaderName (the caller deletes it with
// OSTRA_DELETE); its property names go to names.
inline ZazovoDor::SubProgram* CompileTintSubProgram(const char* shaderName, PropertyNamesSet& names)
{
    dynamic_array<uint8_t> code(kMemTempAlloc);
    code.resize_uninitialized(sizeof(kTintProgram) - 1);
    memcpy(code.data(), kTintProgram, code.size());
    ZazovoDor::LastParsedShaderName() = shaderName;
    ZazovoDor::SubProgram* sub = OSTRA_NEW(ZazovoDor::SubProgram, kMemShader)(5, code, &names, ShaderKeywordSet());
    ZazovoDor::LastParsedShaderName().clear();
    sub->Compile();
    return sub;
}

// Mode 0 drives the real device directly, so its values are packed here as the render loop packs
// them; the client devices of modes 1 and 2 take the pass from the main thread.
inline void SetShadersForThreadingMode(GfxDevice& device, int mode, const SubPrograms& programs, const ShaderPropertySheet& sheet)
{
    if (mode == 0)
    {
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        GpuProgram* outPrograms[kShaderTypeCount];
        const GpuProgramParameters* outParams[kShaderTypeCount];
        const uint8_t* outValues[kShaderTypeCount];
        GraphicsHelper::PrepareShaderParameterBuffer(buffer, outPrograms, outParams, outValues, programs, &sheet, nullptr);
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(outPrograms, outParams, outValues);
    }
    else
        device.SetShadersMainThread(programs, &sheet, nullptr);
}
} // namespace threadedgles
