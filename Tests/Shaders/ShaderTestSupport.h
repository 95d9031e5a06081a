#pragma once
// Shared helpers of the shader suites: the engine's start-up for the whole run, parsing a text, the
// error list as "message@line" texts, and shader texts built around a pass body.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace shaders_test
{
struct Parsed
{
    std::unique_ptr<ZazovoDor::ParserShader> shader;
    ShaderErrors errors;

    const ZazovoDor::ParserSubShader& SubShader(size_t i = 0) const { return *shader->subShaders.at(i); }
    const ZazovoDor::ParserPass& Pass(size_t sub = 0, size_t pass = 0) const
    {
        const ZazovoDor::ParserBasePass* p = SubShader(sub).passes.at(pass);
        EXPECT_EQ(ZazovoDor::ParserBasePass::kNormalPass, p->kind);
        return *static_cast<const ZazovoDor::ParserPass*>(p);
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const ShaderErrors::ShaderError& e : errors.GetErrors())
            out.push_back(e.message + "@" + std::to_string(e.line));
        return out;
    }
    bool HasMessage(const std::string& message) const
    {
        for (const ShaderErrors::ShaderError& e : errors.GetErrors())
            if (e.message == message)
                return true;
        return false;
    }
};

inline std::unique_ptr<Parsed> Parse(const std::string& text, GfxDeviceRenderer renderer = kGfxRendererOpenGLES20)
{
    std::unique_ptr<Parsed> result(new Parsed());
    result->shader.reset(PreParseShader(text.data(), text.size(), renderer, result->errors));
    return result;
}

// A shader with one sub-shader holding one pass with the given body.
inline std::string PassShader(const std::string& passBody)
{
    return "Shader \"T\" {\nSubShader {\nPass {\n" + passBody + "\n}\n}\n}\n";
}

inline int PropertyID(const char* name)
{
    return ZazovoDor::FastPropertyName(name).index;
}
} // namespace shaders_test
