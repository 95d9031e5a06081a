// Keyword variants of GLSL ES programs compiled by Mesa on first use through the OpenGL ES device:
// the chosen variant's pixels, and a variant whose compile fails being reported and passed over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Programs/Program.h"

using ZazovoDor::Program;
using ZazovoDor::SubProgram;

namespace ProgramMesaTestsSupport
{
const int kWidth = 16, kHeight = 8;
const ShaderGpuProgramType kGlslProgramType = 5;

// Both stages share one text and are told apart by the VERTEX and FRAGMENT macros. The argument is
// pasted in as an expression, so an undeclared name such as "undefinedThing" makes the fragment
// stage fail to compile.
std::string SolidProgram(const char* colour)
{
    return std::string("#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "void main() { gl_Position = _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = ") +
           colour + "; }\n#endif\n";
}

class ProgramMesaTest : public realdraw::HeadlessGLESTest
{
protected:
    ProgramMesaTest() : HeadlessGLESTest(kWidth, kHeight) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        // A failed ASSERT returns from SetUp at once and leaves m_Program null, which is why
        // TearDown tests it before releasing.
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        // The failure note quotes this name, and the second test looks for it in the console.
        ZazovoDor::LastParsedShaderName() = "Test/Variants";
        m_Red = keywords::Create("RED");
        m_Broken = keywords::Create("BROKEN");
        m_Program = OSTRA_NEW(Program, kMemShader)(3, kShaderVertex);
        m_Program->SetSourceIndex(0);
        // The order of these calls fixes the indices the tests use: 0 is green without keywords, 1
        // is red with RED, 2 is the broken one with BROKEN.
        Add(SolidProgram("vec4(0.0, 1.0, 0.0, 1.0)"), ShaderKeywordSet());
        ShaderKeywordSet red;
        red.Enable(m_Red);
        Add(SolidProgram("vec4(1.0, 0.0, 0.0, 1.0)"), red);
        ShaderKeywordSet broken;
        broken.Enable(m_Broken);
        Add(SolidProgram("undefinedThing"), broken);
    }
    void TearDown() override
    {
        // Released while the device is still set, since variants that were used hold GL programs
        // compiled on it.
        if (m_Program)
            m_Program->Release();
        ZazovoDor::LastParsedShaderName().clear();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }
    void Add(const std::string& code, const ShaderKeywordSet& keywords)
    {
        dynamic_array<uint8_t> bytes;
        // Copies the characters without a terminating zero, so the length of the array alone marks
        // the end of the source.
        bytes.assign(reinterpret_cast<const uint8_t*>(code.data()), reinterpret_cast<const uint8_t*>(code.data()) + code.size());
        m_Program->AddSubProgram(OSTRA_NEW(SubProgram, kMemShader)(kGlslProgramType, bytes, &m_Names, keywords));
    }
    // The centre pixel of a full-screen quad drawn with the sub-program's linked program.
    realdraw::Pixel Draw(const SubProgram* sub)
    {
        // Needs a variant that has been compiled, so Lookup has to come first; before that
        // GetGpuProgram() is null.
        const GlslGpuProgramGLES* gpu = static_cast<const GlslGpuProgramGLES*>(sub->GetGpuProgram());
        // Blue is the colour of neither variant, so a quad that failed to draw cannot pass for red
        // or green.
        m_Device->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        realdraw::DrawFullScreenQuad(*m_Device, gpu->GetGLProgram());
        return realdraw::At(realdraw::ReadPixels(m_Device->GetApi(), kWidth, kHeight), kWidth, kWidth / 2, kHeight / 2);
    }
    // A non-null `failed` is both read and written: a failing variant's keywords are added to it,
    // and a later call with the same set passes that variant over.
    const SubProgram* Lookup(std::initializer_list<int> enabled, ShaderKeywordSet* failed, ShaderSnippetResult& result)
    {
        ShaderKeywordSet set;
        for (int k : enabled)
            set.Enable(k);
        return m_Program->GetMatchingSubProgram(nullptr, nullptr, set, failed, result);
    }

    Program* m_Program = nullptr;
    PropertyNamesSet m_Names;
    int m_Red = -1, m_Broken = -1;
};
} // namespace ProgramMesaTestsSupport
using namespace ProgramMesaTestsSupport;

TEST_F(ProgramMesaTest, TheKeywordPicksTheVariantMesaCompilesOnFirstUse)
{
    EXPECT_EQ(nullptr, m_Program->GetSubProgram(1)->GetGpuProgram()) << "nothing compiles before it is used";
    // Starts at the opposite of what is expected, so the lookup has to write it.
    ShaderSnippetResult result = kShaderSnippetFailure;
    const SubProgram* red = Lookup({m_Red}, nullptr, result);
    ASSERT_EQ(m_Program->GetSubProgram(1), red);
    EXPECT_EQ(kShaderSnippetSuccess, result);
    ASSERT_NE(nullptr, red->GetGpuProgram());
    EXPECT_TRUE(red->GetGpuProgram()->IsSupported());
    EXPECT_EQ(6, red->GetGpuProgram()->GetTag());
    // The source text that Add stored is gone once the variant has compiled.
    EXPECT_TRUE(red->GetName().empty() && red->GetCode().empty());
    const realdraw::Pixel r = Draw(red);
    EXPECT_EQ(255, r.r);
    EXPECT_EQ(0, r.g);
    EXPECT_EQ(0, r.b);

    // An empty set picks variant 0, and the green pixel shows that drawing red before has not
    // stuck.
    const SubProgram* plain = Lookup({}, nullptr, result);
    ASSERT_EQ(m_Program->GetSubProgram(0), plain);
    const realdraw::Pixel g = Draw(plain);
    EXPECT_EQ(0, g.r);
    EXPECT_EQ(255, g.g);
    EXPECT_EQ(nullptr, m_Program->GetSubProgram(2)->GetGpuProgram()) << "the broken variant was never asked for";
}

TEST_F(ProgramMesaTest, ACompileFailureIsReportedAndTheVariantIsPassedOver)
{
    ShaderKeywordSet failed;
    ShaderSnippetResult result = kShaderSnippetSuccess;
    // Declared outside the block so that it outlives the console capture, which covers the failing
    // lookup only.
    const SubProgram* broken;
    {
        gfxtest::ConsoleCapture console;
        broken = Lookup({m_Broken}, &failed, result);
        EXPECT_TRUE(console.Contains("-------- Shader compilation failed"));
        EXPECT_TRUE(console.Contains("undefinedThing"));
        EXPECT_TRUE(console.Contains("Note: Creation of internal variant of shader 'Test/Variants' failed."));
    }
    // The pointer returned is still the broken variant, not null, so a caller must go by the
    // result before drawing with it.
    EXPECT_EQ(kShaderSnippetUnsupported, result);
    EXPECT_EQ(m_Program->GetSubProgram(2), broken);
    EXPECT_TRUE(failed.IsEnabled(m_Broken));

    // The retry takes the variant without extra keywords.
    const SubProgram* retry = Lookup({m_Broken}, &failed, result);
    // BROKEN is still asked for, but `failed` now rules out variant 2, so the lookup settles for
    // variant 0 and reports success.
    EXPECT_EQ(kShaderSnippetSuccess, result);
    ASSERT_EQ(m_Program->GetSubProgram(0), retry);
    const realdraw::Pixel p = Draw(retry);
    EXPECT_EQ(0, p.r);
    EXPECT_EQ(255, p.g);
}
