#pragma once
// Shared pieces of the run-time shader suites: a recording device whose programs compile (code
// "fail" compiles to a program the device cannot run), shader texts converted into run-time
// shaders, a table of converted shaders that lookups by name answer from, and the console text.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Conversion/ShaderConversion.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace conversiontest
{
class TestGpuProgram : public GpuProgram
{
public:
    explicit TestGpuProgram(bool supported) { m_NotSupported = !supported; }
};

class CompilingDevice : public RecordingGfxDevice
{
public:
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>& code,
                                 CreateGpuProgramOutput&) override
    {
        ++compiles;
        return OSTRA_NEW(TestGpuProgram, kMemShader)(std::string(code.begin(), code.end()) != "fail");
    }
    void DestroySubProgram(ZazovoDor::SubProgram* subProgram) override { OSTRA_DELETE(subProgram, kMemShader); }
    void UpdateConstantBuffer(int id, unsigned size, const void*) override
    {
        constantBuffers.push_back(std::make_pair(id, size));
    }
    int compiles = 0;
    std::vector<std::pair<int, unsigned> > constantBuffers;
};

struct ShaderDeleter
{
    void operator()(ZazovoDor::IntShader* shader) const { OSTRA_DELETE(shader, kMemShader); }
};
typedef std::unique_ptr<ZazovoDor::IntShader, ShaderDeleter> IntShaderPtr;

// Converted shaders by name, for the lookups of use passes and fallbacks.
inline std::map<std::string, ZazovoDor::IntShader*>& Registry()
{
    static std::map<std::string, ZazovoDor::IntShader*> registry;
    return registry;
}
inline ZazovoDor::IntShader* LookUpInRegistry(const std::string& name, std::vector<PPtr<Shader> >&, bool, bool& found)
{
    std::map<std::string, ZazovoDor::IntShader*>::const_iterator it = Registry().find(name);
    found = it != Registry().end();
    return found ? it->second : nullptr;
}

// Every console and log line of a scope, joined.
struct ConsoleText : gfxtest::ConsoleCapture
{
    std::string Text() const
    {
        std::string all;
        for (const std::string& line : Lines())
            all += line;
        return all;
    }
    bool Has(const std::string& part) const { return Text().find(part) != std::string::npos; }
};

inline std::string ErrorText(const ShaderErrors& errors)
{
    std::string text;
    for (const ShaderErrors::ShaderError& e : errors.GetErrors())
        text += "\n" + e.message + "@" + std::to_string(e.line);
    return text;
}

// A pass body with a vertex and a fragment program of one variant each.
inline std::string Programs(const std::string& vertexCode = "v", const std::string& fragmentCode = "f")
{
    return "Program \"vp\" { SubProgram { \"" + vertexCode + "\" } }\nProgram \"fp\" { SubProgram { \"" + fragmentCode +
           "\" } }\n";
}

class ConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        m_Device = new CompilingDevice();
        SetGfxDevice(m_Device);
        GetGraphicsCaps().hasRenderTextures = true;
    }
    void TearDown() override
    {
        for (IntShaderPtr& shader : m_Registered)
            shader.reset();
        m_Registered.clear();
        Registry().clear();
        ZazovoDor::g_GlobalMaximumShaderLOD = 2147483647;
        SetGfxDevice(nullptr);
        delete m_Device;
    }

    // Parses and converts; the result has run its post-load. Null when the text does not convert.
    IntShaderPtr Convert(const std::string& text, ShaderErrors* errorsOut = nullptr)
    {
        ShaderErrors errors;
        std::vector<PPtr<Shader> > dependencies;
        ZazovoDor::IntShader* shader =
            ZazovoDor::ParseAndConvertShader(text.data(), text.size(), kGfxRendererOpenGLES20, dependencies, false,
                                             errors, nullptr, false, &LookUpInRegistry);
        if (shader != nullptr)
            shader->PostLoad();
        if (errorsOut != nullptr)
            *errorsOut = errors;
        return IntShaderPtr(shader);
    }
    // Converts and keeps the shader under its name for later lookups.
    ZazovoDor::IntShader* Register(const std::string& name, const std::string& text)
    {
        IntShaderPtr shader = Convert(text);
        EXPECT_NE(nullptr, shader) << name;
        ZazovoDor::IntShader* raw = shader.get();
        Registry()[name] = raw;
        m_Registered.push_back(std::move(shader));
        return raw;
    }
    static std::string PassName(const ZazovoDor::SubShader& subShader, int index)
    {
        return subShader.GetPass(index)->GetName().c_str();
    }

    CompilingDevice* m_Device = nullptr;
    std::vector<IntShaderPtr> m_Registered;
};
} // namespace conversiontest
