// A shader text whose variants are GLSL ES 1.00 programs, converted into a run-time shader on the
// OpenGL ES device over Mesa: the first variant is compiled and linked during the conversion, the
// pass draws the colour its material gives, and a program Mesa refuses leaves no usable sub-shader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "ProgramBlobWriter.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/Programs/GpuProgramBlob.h"
#include "Runtime/Shaders/Programs/Program.h"

using namespace conversiontest;

namespace
{
const int kWidth = 16, kHeight = 8;

std::string GlslProgram(const char* colour)
{
    return std::string("uniform vec4 _Color;\n"
                       "#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "void main() { gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = ") +
           colour + "; }\n#endif\n";
}

// The compiled form the shader's binary data would hold for the variant: a GLSL program reading
// the vertex channel.
ZazovoDor::ParserSubProgram* LoadGlslVariant(const std::string& code)
{
    programblob::BlobWriter w(5);
    w.Keywords({});
    w.Code(code);
    w.Word(1u << kShaderChannelVertex);
    w.Bindings({{kShaderChannelVertex, kVertexCompVertex}});
    w.Groups(0);
    w.Word(0); // resources
    const std::vector<uint8_t>& bytes = w.Bytes();
    return LoadGpuProgramFromData(bytes.data(), bytes.data() + bytes.size());
}

class ConversionMesaTest : public realdraw::HeadlessGLESTest
{
protected:
    ConversionMesaTest() : HeadlessGLESTest(kWidth, kHeight) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        m_Shader.reset();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }
    // Parses the text (one pass with a vertex and a fragment program) and converts it with every
    // variant's record replaced by the compiled GLSL program `code`, as a shader holding its
    // programs in binary data gives them.
    IntShaderPtr ConvertWithGlsl(const std::string& code, ShaderErrors& errors)
    {
        const std::string text = "Shader \"Test/Glsl\" {\n"
                                 "Properties { _Color (\"Colour\", Color) = (1, 0.2, 0, 1) }\n"
                                 "SubShader { Pass { Cull Off ZTest Always ZWrite Off\n" +
                                 Programs() + "} }\n}\n";
        std::unique_ptr<ZazovoDor::ParserShader> parsed(PreParseShader(text.data(), text.size(),
                                                                       kGfxRendererOpenGLES20, errors));
        EXPECT_NE(nullptr, parsed) << ErrorText(errors);
        if (!parsed)
            return IntShaderPtr();
        ZazovoDor::ParserPass& pass = *static_cast<ZazovoDor::ParserPass*>(parsed->subShaders.at(0)->passes.at(0));
        for (int stage : {kShaderVertex, kShaderFragment})
        {
            std::vector<ZazovoDor::ParserSubProgram*>& variants = pass.programs[stage]->subPrograms;
            delete variants.at(0);
            variants[0] = LoadGlslVariant(code);
            EXPECT_NE(nullptr, variants[0]);
        }
        std::vector<PPtr<Shader> > dependencies;
        IntShaderPtr shader(
            ZazovoDor::IntShader::CreateFromParsedShader(*parsed, dependencies, false, errors, nullptr, nullptr));
        if (shader)
            shader->PostLoad();
        return shader;
    }
    IntShaderPtr m_Shader;
};

TEST_F(ConversionMesaTest, TheFirstVariantLinksAtConversionAndDrawsTheMaterialColour)
{
    ShaderErrors errors;
    m_Shader = ConvertWithGlsl(GlslProgram("_Color"), errors);
    ASSERT_NE(nullptr, m_Shader) << ErrorText(errors);
    ASSERT_EQ(1, m_Shader->GetSubShaderCount());
    ZazovoDor::Pass& pass = *m_Shader->GetSubShader(0).GetPass(0);
    const ZazovoDor::SubProgram& variant = *pass.GetState().GetProgram(kShaderVertex)->GetSubProgram(0);
    ASSERT_NE(nullptr, variant.GetGpuProgram()) << "compiled during the conversion";
    EXPECT_TRUE(variant.GetGpuProgram()->IsSupported());
    EXPECT_NE(0u, static_cast<const GlslGpuProgramGLES*>(variant.GetGpuProgram())->GetGLProgram());

    // The material's sheet starts from the shader's defaults.
    ShaderPropertySheet* material = m_Shader->CreatePropertySheet(kMemShader);
    m_Device->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    ShaderPassContext ctx;
    const ChannelAssigns* channels = pass.ApplyPass(0, material, ctx, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(nullptr, channels);
    GraphicsHelper::DrawQuad(*m_Device, channels, false, RectT<float>(0, 0, 1, 1));
    material->Release(kMemShader);
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kWidth, kHeight);
    // The default colour is stored as written (gamma space); the device works in gamma space.
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kWidth, kHeight, 1,
                                          [](int, int) { return realdraw::Pixel{255, 51, 0, 255}; }));
}

TEST_F(ConversionMesaTest, AProgramMesaRefusesLeavesNoUsableSubShader)
{
    ShaderErrors errors;
    ConsoleText console;
    m_Shader = ConvertWithGlsl(GlslProgram("undefinedColour"), errors);
    ASSERT_NE(nullptr, m_Shader);
    EXPECT_EQ(0, m_Shader->GetSubShaderCount());
    EXPECT_TRUE(console.Has("undefinedColour")) << "the device reports the compile log: " << console.Text();
}
} // namespace
