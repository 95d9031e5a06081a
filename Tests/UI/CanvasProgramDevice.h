#pragma once
// A recording device on which every program "compiles", so that materials' passes set up and the
// canvas draws are issued and recorded; with a one-pass transparent shader text of such programs.
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace UITest
{
class AcceptedGpuProgram : public GpuProgram
{
public:
    AcceptedGpuProgram() { m_NotSupported = false; }
};

class ProgramDevice : public RecordingGfxDevice
{
public:
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput&) override
    {
        return OSTRA_NEW(AcceptedGpuProgram, kMemShader)();
    }
};

const char* const kCanvasTestShader = "Shader \"Test/CanvasDraw\" {\n"
                                      "SubShader {\n"
                                      "  Tags { \"Queue\"=\"Transparent\" }\n"
                                      "  Pass {\n"
                                      "    Program \"vp\" { SubProgram { \"v\" } }\n"
                                      "    Program \"fp\" { SubProgram { \"f\" } }\n"
                                      "  }\n"
                                      "}\n"
                                      "}\n";
} // namespace UITest
