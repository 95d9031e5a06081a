// GLSL programs made from one sub-program text: the stage split and the source patching as text,
// then on Mesa: attribute locations, reflection, values applied and drawn, and a program whose
// source does not compile.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
// Copies the characters without a terminating zero, so the blob's size is exactly the length of
// the text.
dynamic_array<uint8_t> GlslBlob(const std::string& text)
{
    dynamic_array<uint8_t> blob;
    blob.resize_uninitialized(text.size());
    memcpy(blob.data(), text.data(), text.size());
    return blob;
}
} // namespace

TEST(GlslSourceSplit, DefineBlocksAreExtractedWithTheirNestingAndTheRestIsKept)
{
    struct SplitCase
    {
        const char* what;
        const char* define;
        const char* source;
        const char* block;
        const char* remainder;
    };
    // A block is the text from just behind the define up to its matching #endif, so it starts with
    // the line break that ended the #ifdef line. The remainder loses the #ifdef and #endif lines
    // whole: "common\n", the block and "tail\n" leave "common\ntail\n". Nested #if and #endif
    // pairs are counted, so an inner #endif does not end the block.
    const SplitCase cases[] = {
        {"no block: all of it is the remainder", "VERTEX", "uniform vec4 a;\nvoid f();\n", "", "uniform vec4 a;\nvoid f();\n"},
        {"one block", "VERTEX", "common\n#ifdef VERTEX\nvs body\n#endif\ntail\n", "\nvs body\n", "common\ntail\n"},
        {"a longer define is not the block", "VERTEX", "#ifdef VERTEXCOLOR\nc\n#endif\n#ifdef VERTEX\nv\n#endif\n", "\nv\n",
         "#ifdef VERTEXCOLOR\nc\n#endif\n"},
        {"nested conditionals stay inside", "VERTEX", "#ifdef VERTEX\n#if A\nx\n#else\ny\n#endif\nz\n#endif\nrest",
         "\n#if A\nx\n#else\ny\n#endif\nz\n", "rest"},
        {"two blocks append", "FRAGMENT", "a\n#ifdef FRAGMENT\n1\n#endif\nb\n#ifdef FRAGMENT\n2\n#endif\nc", "\n1\n\n2\n", "a\nb\nc"},
        {"an unmatched block is left alone", "VERTEX", "#ifdef VERTEX\nno end\n", "", "#ifdef VERTEX\nno end\n"},
        {"tab after the define", "HULL", "#ifdef HULL\th\n#endif\n", "\th\n", ""},
    };
    for (const SplitCase& c : cases)
    {
        // Starts with a wrong text, so a call that leaves the remainder unwritten fails the
        // comparison.
        std::string remainder = "stale";
        EXPECT_EQ(c.block, glsl::ExtractDefineBlock(c.define, c.source, &remainder)) << c.what;
        EXPECT_EQ(c.remainder, remainder) << c.what;
    }
}

TEST(GlslSourceSplit, ArrayParametersAndLeadingDirectives)
{
    // A name counts as an array when its size is above 1 or when it ends in "[0]" behind at least
    // one character. So "_One[0]" is an array at size 1 and "a[0]" even at size 0, while a bare
    // "[0]" is none.
    const struct { const char* name; int arraySize; bool isArray; bool suffix; } arrays[] = {
        {"_Colors[0]", 4, true, true}, {"_Colors", 4, true, false}, {"_One[0]", 1, true, true},
        {"_Plain", 1, false, false}, {"[0]", 1, false, false}, {"a[0]", 0, true, true}};
    for (const auto& a : arrays)
    {
        // Starts as the opposite of the expected answer, so the function has to write it in both
        // cases.
        bool suffix = !a.suffix;
        EXPECT_EQ(a.isArray, glsl::IsShaderParameterArray(a.name, (int)strlen(a.name), a.arraySize, &suffix)) << a.name;
        EXPECT_EQ(a.suffix, suffix) << a.name;
    }
    const std::string source = "  #version 300 es\n#extension GL_EXT_foo : enable\n\n#extension GL_EXT_bar : require\nuniform float x;\n";
    // Leading spaces, blank lines and directives are all skipped: the position is the first
    // character of real code.
    EXPECT_EQ(source.find("uniform"), glsl::FindLeadingDirectivesEnd(source));
    EXPECT_EQ(0u, glsl::FindLeadingDirectivesEnd("void main() {}"));
    // The directive has ten characters and no line break, so the end is the end of the text.
    EXPECT_EQ(10u, glsl::FindLeadingDirectivesEnd("#version 1"));
}

TEST(GlslSourceSplit, FragmentSourcesGetADefaultPrecisionOnlyWhenTheyHaveNone)
{
    // The capabilities are shared by the whole process, so this test keeps a copy and puts it back
    // at its end.
    GraphicsCaps saved = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.deviceLevel = 1;
    caps.gles.isAdreno = false;
    // Inserted lines go behind the leading directives, because #version has to stay first in a
    // GLSL source. A missing precision becomes highp or mediump by capability, and one that is
    // already there is kept. The Adreno define is added in either case, behind an inserted
    // precision line.
    const struct { bool high; bool adreno; const char* source; const char* expected; } cases[] = {
        {true, false, "#version 100\nvoid main() {}", "#version 100\nprecision highp float;\nvoid main() {}"},
        {false, false, "void main() {}", "precision mediump float;\nvoid main() {}"},
        {true, false, "precision mediump float;\nvoid main() {}", "precision mediump float;\nvoid main() {}"},
        {false, true, "#version 100\nvoid main() {}", "#version 100\nprecision mediump float;\n#define OSTRA_ADRENO_ES3 1\nvoid main() {}"},
        {true, true, "precision highp float;", "#define OSTRA_ADRENO_ES3 1\nprecision highp float;"},
    };
    for (const auto& c : cases)
    {
        caps.gles.hasFragmentHighPrecision = c.high;
        caps.gles.isAdreno = c.adreno;
        EXPECT_EQ(c.expected, glsl::PrepareFragmentSource(c.source)) << c.source;
    }
    caps.gles.deviceLevel = 6;
    caps.gles.isAdreno = false;
    EXPECT_EQ("void main() {}", glsl::PrepareFragmentSource("void main() {}")) << "desktop levels keep the source";

    // The retry of the cube LOD work-around keeps every character's position.
    caps.gles.hasPowerVRCubeLodRetry = true;
    const std::string lod = "c = textureCubeLodEXT(s, d, 1.0) + textureCubeGradEXT(s, d, a, b) + textureCube(s, d);";
    EXPECT_EQ(lod, glsl::PrepareFragmentSource(lod, false)) << "the first attempt changes nothing";
    const std::string patched = glsl::PrepareFragmentSource(lod, true);
    // textureCubeLod has 14 characters, and three spaces fill it up to the 17 of
    // textureCubeLodEXT. The Grad names are both 18 long, and plain textureCube is left alone.
    EXPECT_EQ("c = textureCubeLod   (s, d, 1.0) + textureCubeGradARB(s, d, a, b) + textureCube(s, d);", patched);
    EXPECT_EQ(lod.size(), patched.size());
    GetGraphicsCaps() = saved;
}

namespace GlslProgramGLESTestsSupport
{
// Creates a real GLES device with no X display set for each test and takes it down again. Programs
// made through Make belong to the fixture.
class GlslProgramMesaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // The value is copied before DISPLAY is removed, because the pointer getenv returns may
        // not survive a change of the environment.
        m_HadDisplay = getenv("DISPLAY") != nullptr;
        if (m_HadDisplay)
            m_SavedDisplay = getenv("DISPLAY");
        unsetenv("DISPLAY");
        ContextGLESSettings settings;
        // The tests' pixel positions depend on this size: the centre is (16, 8), and columns 8 and
        // 24 are the middles of the left and right halves.
        settings.defaultScreenWidth = 32;
        settings.defaultScreenHeight = 16;
        SetContextGLESSettings(settings);
        // The level has to be requested before the device is created. SetUp runs on the finished
        // object, so a derived fixture's Level() is the one called.
        SetRequestedGLESDeviceLevel(Level());
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
        // A failure here ends SetUp, but googletest still runs TearDown, which therefore has to
        // cope with a null device.
        ASSERT_NE(nullptr, m_Device);
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // Programs are destroyed through the device, so they go before it.
        for (GpuProgram* p : m_Programs)
            if (m_Device)
                m_Device->DestroyGpuProgram(p);
        // The global pointer is cleared before the delete, so nothing can reach the device through
        // it afterwards.
        SetGfxDevice(nullptr);
        delete m_Device;
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
        if (m_HadDisplay)
            setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
    }

    virtual GfxDeviceLevelGL Level() const { return realgles::PixelTestLevel(); }

    // The program is also kept in m_Programs and destroyed in TearDown. A test that destroys one
    // itself has to take it out of that list. The shader name set here is the one the failure
    // messages quote.
    GlslGpuProgramGLES* Make(const std::string& text, CreateGpuProgramOutput& output)
    {
        output.SetShaderName("Test/Program");
        GlslGpuProgramGLES* p = static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(5, GlslBlob(text), output));
        m_Programs.push_back(p);
        return p;
    }

    // A full-screen quad through raw GL with the given program bound; the centre pixel.
    std::vector<uint8_t> DrawQuadAndReadCentre()
    {
        ApiGLES& api = m_Device->GetApi();
        // Four corners of x, y, z, w in strip order; four floats make the stride of 16 bytes.
        const float quad[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        uint32_t vb = gles::CreateBuffer(api, gl::kArrayBuffer, sizeof(quad), quad, GL_STATIC_DRAW);
        api.BindArrayBuffer(vb);
        // Relies on the vertex attribute sitting at location 0 and on the caller having activated
        // a program.
        api.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        api.glEnableVertexAttribArray(0);
        m_Device->SetViewport(RectT<int>(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight()));
        // The clear is blue with alpha 0, so a draw that produced nothing reads back as 0, 0, 255,
        // 0.
        m_Device->Clear(1, ColorRGBAf(0, 0, 1, 0), 1.0f, 0); // also opens the colour mask
        // With culling off the result does not depend on the quad's winding.
        api.Disable(gl::kCullFace);
        api.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        api.glDisableVertexAttribArray(0);
        gles::DeleteBuffer(api, vb);
        std::vector<uint8_t> pixel(4, 0);
        // glReadPixels returns only once the draw has finished, so no explicit flush is needed
        // before it.
        api.glReadPixels(ContextGLES::GetWidth() / 2, ContextGLES::GetHeight() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    // Owned by the fixture, and null until SetUp has created it.
    GfxDeviceGLES* m_Device = nullptr;
    // Programs that TearDown still has to destroy, in the order they were made.
    std::vector<GpuProgram*> m_Programs;
    bool m_HadDisplay = false;
    std::string m_SavedDisplay;
};

// The uniforms stand outside both stage blocks, so they are part of the text common to the two
// stages.
const char kTintProgram[] =
    "uniform vec4 _Tint;\n"
    "uniform float _Scale;\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "void main() { gl_Position = _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = _Tint * _Scale; }\n"
    "#endif\n";
} // namespace
using namespace GlslProgramGLESTestsSupport;

TEST_F(GlslProgramMesaTest, AppliedValuesReachTheDrawnPixels)
{
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = Make(kTintProgram, output);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_NE(0u, program->GetGLProgram());
    EXPECT_TRUE(program->HasStage(kShaderVertex) && program->HasStage(kShaderFragment));
    EXPECT_FALSE(program->HasStage(kShaderGeometry));
    ApiGLES& api = m_Device->GetApi();
    // DrawQuadAndReadCentre feeds its corners to location 0, so the drawing below depends on this.
    EXPECT_EQ(0, api.glGetAttribLocation(program->GetGLProgram(), "_glesVertex"));
    ASSERT_NE(nullptr, output.GetChannelAssigns());
    EXPECT_EQ(kShaderChannelVertex, output.GetChannelAssigns()->GetSourceForTarget(kVertexCompVertex));
    ASSERT_NE(nullptr, output.GetParams());
    const GpuProgramParameters& params = *output.GetParams();
    // The two plain uniforms, _Tint and _Scale.
    ASSERT_EQ(2u, params.GetValueParams().size());

    struct TintCase
    {
        Vector4f tint;
        float scale;
        uint8_t expected[4];
    };
    // The expected bytes are tint times scale times 255. Half of 255 is 127.5, which may be
    // rounded either way, hence the tolerance of 1 below.
    const TintCase cases[] = {
        {Vector4f(0, 1, 0, 1), 1.0f, {0, 255, 0, 255}},
        {Vector4f(1, 0, 0, 1), 1.0f, {255, 0, 0, 255}},
        {Vector4f(1, 1, 1, 1), 0.5f, {128, 128, 128, 128}},
        {Vector4f(1, 1, 1, 1), 0.5f, {128, 128, 128, 128}}, // unchanged: sent from the cache's view, drawn the same
    };
    // One program object holds both stages and is passed in slot 1 alone; the other slots stay
    // null. The fragment stage must still count as active afterwards.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, &params};
    for (const TintCase& c : cases)
    {
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetVector(ZazovoDor::FastPropertyName("_Tint"), c.tint);
        sheet.SetFloat(ZazovoDor::FastPropertyName("_Scale"), c.scale);
        dynamic_array<uint8_t> values;
        // Packs the sheet's values into one byte buffer in the layout that params describes. The
        // buffer has to live until SetShadersThreadable has read it.
        params.PrepareValues(&sheet, nullptr, values, 0, nullptr, nullptr);
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
        m_Device->SetShadersThreadable(programs, paramList, buffers);
        EXPECT_EQ(program, m_Device->GetActiveGlslProgram());
        EXPECT_TRUE(m_Device->IsShaderActive(kShaderFragment));
        const std::vector<uint8_t> pixel = DrawQuadAndReadCentre();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(c.expected[k], pixel[k], 1) << "component " << k << " scale " << c.scale;
    }
    // GL keeps an error until it is read, so one check at the end also covers the calls before it.
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

TEST_F(GlslProgramMesaTest, AttributesBindToTheirFixedLocationsAndUniformsAreReflected)
{
    // The stages use each declared attribute and uniform, because a linker may drop unused ones
    // and they would then have no location to check.
    const char* text =
        "uniform mat4 _Transform;\n"
        "uniform vec4 hlslcc_mtxM_Packed[4];\n"
        "uniform vec2 _Offsets[3];\n"
        "uniform sampler2D _MainTex;\n"
        "uniform samplerCube _Cube;\n"
        "uniform ivec3 _Counts;\n"
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "attribute vec4 _glesColor;\n"
        "attribute vec3 _glesNormal;\n"
        "attribute vec4 _glesMultiTexCoord0;\n"
        "attribute vec4 in_TEXCOORD1;\n"
        "attribute vec4 in_TANGENT0;\n"
        "varying vec4 v;\n"
        "void main() {\n"
        "  mat4 unpacked = mat4(hlslcc_mtxM_Packed[0], hlslcc_mtxM_Packed[1], hlslcc_mtxM_Packed[2], hlslcc_mtxM_Packed[3]);\n"
        "  v = _glesColor + _glesMultiTexCoord0 + in_TEXCOORD1 + in_TANGENT0 + vec4(_glesNormal, float(_Counts.x));\n"
        "  v.xy += _Offsets[0] + _Offsets[1] + _Offsets[2];\n"
        "  gl_Position = unpacked * _Transform * _glesVertex;\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "varying vec4 v;\n"
        "void main() { gl_FragColor = v + texture2D(_MainTex, v.xy) + textureCube(_Cube, v.xyz); }\n"
        "#endif\n";
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = Make(text, output);
    ASSERT_TRUE(program->IsSupported());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t gl = program->GetGLProgram();
    // Up to component 2 the location equals the component. Component 3 has no attribute here, and
    // from 4 on the location is one lower: _glesMultiTexCoord0 is component 4 at location 3.
    const struct { const char* name; int location; VertexComponent component; ShaderChannel channel; } attributes[] = {
        {"_glesVertex", 0, 0, kShaderChannelVertex},
        {"_glesColor", 1, 1, kShaderChannelColor},
        {"_glesNormal", 2, 2, kShaderChannelNormal},
        {"_glesMultiTexCoord0", 3, 4, kShaderChannelTexCoord0},
        {"in_TEXCOORD1", 4, 5, kShaderChannelTexCoord1},
        {"in_TANGENT0", 5, 6, kShaderChannelTangent}, // the first free component from 6 on, location one below it
    };
    const ChannelAssigns& channels = *output.GetChannelAssigns();
    for (const auto& a : attributes)
    {
        EXPECT_EQ(a.location, api.glGetAttribLocation(gl, a.name)) << a.name;
        EXPECT_EQ(a.channel, channels.GetSourceForTarget(a.component)) << a.name;
    }

    const GpuProgramParameters& params = *output.GetParams();
    // Looked up by name, so the checks do not depend on the order in which the driver reports
    // uniforms. The pointers refer into the parameter list and stay valid as long as output does.
    const GpuProgramParameters::ValueParameter* transform = nullptr;
    const GpuProgramParameters::ValueParameter* packed = nullptr;
    const GpuProgramParameters::ValueParameter* offsets = nullptr;
    const GpuProgramParameters::ValueParameter* counts = nullptr;
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
    {
        const std::string name = p.m_Name.GetName();
        if (name == "_Transform") transform = &p;
        // The hlslcc_mtxM_ prefix is gone from the reflected name.
        if (name == "_Packed") packed = &p;
        if (name == "_Offsets") offsets = &p;
        if (name == "_Counts") counts = &p;
    }
    ASSERT_TRUE(transform && packed && offsets && counts);
    EXPECT_TRUE(transform->IsMatrix());
    EXPECT_EQ(4, transform->m_RowCount);
    // A size of 0 means the parameter is no array; _Offsets below reports its three elements.
    EXPECT_EQ(0, transform->m_ArraySize);
    // For a plain uniform the index is its GL location. For a member of a uniform block it is a
    // byte offset instead.
    EXPECT_EQ(api.glGetUniformLocation(gl, "_Transform"), transform->m_Index);
    EXPECT_TRUE(packed->IsMatrix()) << "a matrix emitted as four vectors becomes one 4x4 matrix";
    EXPECT_EQ(3, packed->m_Flags);
    EXPECT_EQ(0, packed->m_ArraySize);
    EXPECT_EQ(2, offsets->m_ColCount);
    EXPECT_EQ(3, offsets->m_ArraySize);
    EXPECT_EQ(1, counts->m_Type) << "int";
    EXPECT_EQ(3, counts->m_ColCount);

    // Samplers are listed apart from the value parameters.
    ASSERT_EQ(2u, params.GetTextureParams().size());
    for (size_t i = 0; i < 2; ++i)
    {
        const GpuProgramParameters::TextureParameter& t = params.GetTextureParams()[i];
        const std::string name = t.m_Name.GetName();
        EXPECT_EQ((int)i, t.m_Index) << "units in the order GL reports the samplers";
        EXPECT_EQ(name == "_Cube" ? kTexDimCUBE : kTexDim2D, t.m_Dim) << name;
        // Starts at a value that is no unit, so a query that writes nothing is noticed.
        GLint unit = -1;
        // Reads the sampler's value back from GL, which shows that making the program already
        // assigned the units.
        api.glGetUniformiv(gl, api.glGetUniformLocation(gl, name.c_str()), &unit);
        EXPECT_EQ((int)i, unit) << name;
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

TEST_F(GlslProgramMesaTest, ACompileErrorIsReportedAndTheProgramStaysUnsupportedWithoutCrashing)
{
    const char* text =
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "void main() { gl_Position = _glesVertex; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "void main() { gl_FragColor = undefinedThing; }\n"
        "#endif\n";
    // The capture has to start before the program is made, because the report is written while it
    // compiles.
    gfxtest::ConsoleCapture console;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = Make(text, output);
    const std::vector<std::string> lines = gfxtest::ConsoleCapture::Lines();
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(0u, program->GetGLProgram());

    // The report, in order: the banner, the source as compiled, the stage, the driver's log, the note.
    auto find = [&](const std::string& text, size_t from) {
        // Returns the first line at or after `from` that holds the text, or lines.size() when
        // there is none. A failed search passes that end value on, so the searches chained to it
        // fail as well and the checks below see it.
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return i;
        return lines.size();
    };
    const size_t banner = find("-------- Shader compilation failed", 0);
    const size_t source = find("gl_FragColor = undefinedThing;", banner);
    const size_t precision = find("precision", banner);
    const size_t failed = find("-------- failed compiling:", source);
    const size_t stage = find("fragment evaluation shader", failed);
    // The identifier also stands in the printed source, so this search starts behind the stage
    // line, where only the driver's log can supply it.
    const size_t log = find("undefinedThing", stage + 1);
    const size_t note = find("Note: Creation of internal variant of shader 'Test/Program' failed.", log);
    ASSERT_LT(banner, lines.size());
    // Together with the chained searches this fixes the order: banner, source, failure line,
    // stage, log, note.
    EXPECT_LT(source, failed);
    EXPECT_LT(precision, source) << "the printed source is the patched one";
    EXPECT_LT(failed, lines.size());
    EXPECT_LT(stage, lines.size());
    EXPECT_LT(log, lines.size()) << "the driver's info log names the bad identifier";
    EXPECT_LT(note, lines.size());

    // Set as a pass's program it binds nothing, reports no stage, and sends nothing.
    CreateGpuProgramOutput goodOutput;
    GlslGpuProgramGLES* good = Make(kTintProgram, goodOutput);
    ASSERT_TRUE(good->IsSupported());
    ApiGLES& api = m_Device->GetApi();
    // Binding a working program first gives the cache a known value, which setting the failed
    // program must leave as it is.
    api.BindProgram(good->GetGLProgram());
    GpuProgramParameters empty;
    empty.UpdateParamBufferSize();
    dynamic_array<uint8_t> values;
    empty.PrepareValues(nullptr, nullptr, values, 0, nullptr, nullptr);
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &empty};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
    m_Device->SetShadersThreadable(programs, params, buffers);
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderVertex));
    EXPECT_EQ(good->GetGLProgram(), api.GetCachedProgram()) << "the failed program binds nothing";
    // Destroyed here, so it also has to leave m_Programs or TearDown would destroy it a second
    // time. It was made before `good` and is therefore the first entry.
    m_Device->DestroyGpuProgram(program);
    m_Programs.erase(m_Programs.begin());
    EXPECT_EQ(nullptr, m_Device->GetActiveGlslProgram()) << "destroying the active program clears it";
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

TEST_F(GlslProgramMesaTest, EmptyBlobsAndMissingStagesFollowTheCapabilities)
{
    CreateGpuProgramOutput output;
    dynamic_array<uint8_t> empty;
    // Made directly and not through Make, so it has to be added to m_Programs by hand.
    GpuProgram* nothing = CreateGlslGpuProgramGLES(5, empty, output);
    m_Programs.push_back(nothing);
    EXPECT_TRUE(nothing->IsSupported()) << "an empty blob stays supported and does nothing";
    EXPECT_EQ(0u, static_cast<GlslGpuProgramGLES*>(nothing)->GetGLProgram());

    // A geometry stage on a device without geometry shaders fails before compiling anything.
    const bool hadGeometry = GetGraphicsCaps().gles.hasGeometryShaders;
    // The capability is lowered only while the program is made. It is shared by the whole process,
    // so it goes back before anything else runs.
    GetGraphicsCaps().gles.hasGeometryShaders = false;
    CreateGpuProgramOutput geometryOutput;
    gfxtest::ConsoleCapture console;
    GlslGpuProgramGLES* geometry = Make(std::string(kTintProgram) + "#ifdef GEOMETRY\nvoid main() {}\n#endif\n", geometryOutput);
    GetGraphicsCaps().gles.hasGeometryShaders = hadGeometry;
    EXPECT_FALSE(geometry->IsSupported());
    EXPECT_TRUE(console.Contains("Note: Creation of internal variant of shader 'Test/Program' failed."));
    // The note without the compile banner shows that the program was refused before any stage was
    // compiled.
    EXPECT_FALSE(console.Contains("-------- Shader compilation failed"));

    // A geometry block of two characters is no stage at all.
    CreateGpuProgramOutput shortOutput;
    // The extracted block is the line break behind the define and the one of the empty line: two
    // characters.
    GlslGpuProgramGLES* shortBlock = Make(std::string(kTintProgram) + "#ifdef GEOMETRY\n\n#endif\n", shortOutput);
    EXPECT_TRUE(shortBlock->IsSupported());
    EXPECT_FALSE(shortBlock->HasStage(kShaderGeometry));

    // More samplers than texture units: a warning, and unsupported.
    const int units = GetGraphicsCaps().maxTextureUnits;
    // One unit against two samplers forces the refusal on hardware of any size; the true count
    // returns right after the program is made.
    GetGraphicsCaps().maxTextureUnits = 1;
    CreateGpuProgramOutput texturesOutput;
    GlslGpuProgramGLES* textures = Make(
        "uniform sampler2D _A;\nuniform sampler2D _B;\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
        "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
        "void main() { gl_FragColor = texture2D(_A, vec2(0.0)) + texture2D(_B, vec2(0.0)); }\n#endif\n",
        texturesOutput);
    GetGraphicsCaps().maxTextureUnits = units;
    EXPECT_FALSE(textures->IsSupported());
    EXPECT_TRUE(console.Contains("Warning: Shader 'Test/Program' exceeds the number of texture image units, marking as unsupported."));
}

namespace GlslProgramGLESTestsSupport
{
// Fixes the level at ES 3, which the uniform blocks, the "#version 300 es" sources and the
// occlusion queries of these tests need.
class GlslProgramES3MesaTest : public GlslProgramMesaTest
{
protected:
    GfxDeviceLevelGL Level() const override { return kGfxLevelES3; }
};
// What only the ES 2.0 level lacks, whichever level the other cases run at.
class GlslProgramES2MesaTest : public GlslProgramMesaTest
{
protected:
    GfxDeviceLevelGL Level() const override { return kGfxLevelES2; }
};
} // namespace
using namespace GlslProgramGLESTestsSupport;

TEST_F(GlslProgramES3MesaTest, UniformBlockValuesReachTheDrawnPixelsThroughTheirConstantBuffer)
{
    // Under std140 _Tint takes bytes 0 to 15 and _Scale starts at byte 16.
    const char* text =
        "#version 300 es\n"
        "layout(std140) uniform Material { vec4 _Tint; float _Scale; };\n"
        "#ifdef VERTEX\n"
        "in vec4 _glesVertex;\n"
        "void main() { gl_Position = _glesVertex; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "out vec4 color;\n"
        "void main() { color = _Tint * _Scale; }\n"
        "#endif\n";
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = Make(text, output);
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters& params = *output.GetParams();
    EXPECT_TRUE(params.GetValueParams().empty()) << "block members are no plain uniforms";
    ASSERT_EQ(1u, params.GetConstantBuffers().size());
    const GpuProgramParameters::ConstantBuffer& cb = params.GetConstantBuffers()[0];
    EXPECT_STREQ("Material", cb.m_Name.GetName());
    // The last member ends at byte 20. A driver may round the block up, so this is a lower bound.
    EXPECT_GE(cb.m_Size, 20);
    EXPECT_EQ(0, cb.m_BindIndex);
    ASSERT_EQ(2u, cb.m_ValueParams.size());
    for (const GpuProgramParameters::ValueParameter& p : cb.m_ValueParams)
        EXPECT_EQ(std::string(p.m_Name.GetName()) == "_Tint" ? 0 : 16, p.m_Index) << p.m_Name.GetName() << ": its offset in the block";

    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, &params};
    // Tint times scale again: yellow at one half gives 128, 128, 0 and alpha 128, give or take
    // one.
    const struct { Vector4f tint; float scale; uint8_t expected[4]; } cases[] = {
        {Vector4f(0, 0, 1, 1), 1.0f, {0, 0, 255, 255}},
        {Vector4f(1, 1, 0, 1), 0.5f, {128, 128, 0, 128}},
    };
    for (const auto& c : cases)
    {
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetVector(ZazovoDor::FastPropertyName("_Tint"), c.tint);
        sheet.SetFloat(ZazovoDor::FastPropertyName("_Scale"), c.scale);
        dynamic_array<uint8_t> values;
        params.PrepareValues(&sheet, nullptr, values, 0, nullptr, nullptr);
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
        m_Device->SetShadersThreadable(programs, paramList, buffers);
        // The quad is drawn with raw GL calls that bypass the device's own draw, so the block's
        // values have to be uploaded here or the old ones would be drawn.
        m_Device->GetState().constantBuffers.UpdateBuffers(); // what the draw does before it issues
        const std::vector<uint8_t> pixel = DrawQuadAndReadCentre();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(c.expected[k], pixel[k], 1) << "component " << k;
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}

TEST_F(GlslProgramES3MesaTest, ABlockTooLargeToKeyIsLeftOutWithoutShiftingTheOtherBlocks)
{
    // 4096 vectors of 16 bytes make exactly 65536 bytes.
    if (m_Device->GetApi().Get(GL_MAX_UNIFORM_BLOCK_SIZE) < 65536)
        GTEST_SKIP() << "the driver has no 64 KiB uniform blocks";
    // The oversized block is declared first, so an index or a member that slipped from it to the
    // next block would show up in Material.
    const char* text =
        "#version 300 es\n"
        "layout(std140) uniform Huge { vec4 _Many[4096]; };\n"
        "layout(std140) uniform Material { vec4 _Tint; };\n"
        "#ifdef VERTEX\n"
        "in vec4 _glesVertex;\n"
        "void main() { gl_Position = _glesVertex + _Many[int(_glesVertex.x)] * 0.0; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "out vec4 color;\n"
        "void main() { color = _Tint; }\n"
        "#endif\n";
    gfxtest::ConsoleCapture console;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = Make(text, output);
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters& params = *output.GetParams();
    ASSERT_EQ(1u, params.GetConstantBuffers().size());
    const GpuProgramParameters::ConstantBuffer& cb = params.GetConstantBuffers()[0];
    // _Many may appear neither among Material's members nor among the plain uniforms checked last.
    EXPECT_STREQ("Material", cb.m_Name.GetName());
    ASSERT_EQ(1u, cb.m_ValueParams.size());
    EXPECT_STREQ("_Tint", cb.m_ValueParams[0].m_Name.GetName()) << "the refused block's members are not filed under it";
    EXPECT_TRUE(params.GetValueParams().empty());
}

TEST_F(GlslProgramES2MesaTest, TheES2LevelOffersNeitherGPUSkinningNorCompute)
{
    EXPECT_EQ(nullptr, m_Device->CreateGPUSkinPoseBuffer()) << "no transform feedback at ES 2.0";
    // A compute source with a workgroup of one, so the refusal is due to the device level. The
    // size passed below leaves out the terminating zero.
    const char source[] = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() {}\n";
    ComputeProgramHandle program = m_Device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), sizeof(source) - 1);
    EXPECT_FALSE(program.IsValid());
    m_Device->CreateComputeBuffer(ComputeBufferID(9), 4, 4, 0);
    // Filled with known values, so a write by the read-back would be visible.
    uint32_t out[4] = {1, 2, 3, 4};
    m_Device->GetComputeBufferData(ComputeBufferID(9), out, sizeof(out));
    EXPECT_EQ(1u, out[0]) << "no buffer was made, nothing is written";
    // Dispatching the invalid handle has to do nothing: the check after it expects no GL error.
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}

namespace
{
// Draws a quad over the left half of clip space through the program's glstate_matrix_mvp, after the
// device's own per-draw work; the pixel columns 8 (left half) and 24 (right half) of row 8.
std::vector<uint8_t> DrawLeftHalfThroughTheDevice(GfxDeviceGLES& device)
{
    // The caller has to activate the program and set the matrices first, because this function
    // only prepares and draws.
    ApiGLES& api = device.GetApi();
    device.SetViewport(RectT<int>(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight()));
    device.Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // x runs from -1 to 0, the left half of clip space. In a viewport 32 wide the centre of column
    // 8 is at about -0.47 and that of column 24 at about 0.53, so each lies well inside its half.
    const float quad[] = {-1, -1, 0, 1, 0, -1, 0, 1, -1, 1, 0, 1, 0, 1, 0, 1};
    uint32_t vb = gles::CreateBuffer(api, gl::kArrayBuffer, sizeof(quad), quad, GL_STATIC_DRAW);
    // This is where the built-in matrices reach the active program. The raw GL state for the draw
    // is set after it, so the device's own preparation cannot replace it.
    device.BeforeDrawCall();
    api.BindArrayBuffer(vb);
    api.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    api.glEnableVertexAttribArray(0);
    api.Disable(gl::kCullFace);
    api.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    api.glDisableVertexAttribArray(0);
    gles::DeleteBuffer(api, vb);
    std::vector<uint8_t> pixels(8, 0);
    // Bytes 0 to 3 are the left pixel and bytes 4 to 7 the right one.
    api.glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    api.glReadPixels(24, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data() + 4);
    return pixels;
}

// The colour is a GLSL expression put into the fragment stage, so two programs that share a matrix
// can be told apart by what they draw.
std::string MatrixProgramText(const char* colour)
{
    return std::string("uniform mat4 glstate_matrix_mvp;\n"
                       "#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = ") +
           colour + "; }\n#endif\n";
}

// Makes `program` the device's active program, its parameters at their default values.
void ActivateProgram(GfxDeviceGLES& device, GpuProgram* program, const CreateGpuProgramOutput& output)
{
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, output.GetParams()};
    dynamic_array<uint8_t> values;
    // Without a property sheet the parameters take their defaults. The buffer is local and is
    // freed on return, so it serves only the one call below.
    output.GetParams()->PrepareValues(nullptr, nullptr, values, 0, nullptr, nullptr);
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
    device.SetShadersThreadable(programs, paramList, buffers);
}
} // namespace

TEST_F(GlslProgramMesaTest, BuiltinMatricesReachEachProgramBeforeItsDraw)
{
    CreateGpuProgramOutput redOutput, greenOutput;
    GlslGpuProgramGLES* red = Make(MatrixProgramText("vec4(1.0, 0.0, 0.0, 1.0)"), redOutput);
    GlslGpuProgramGLES* green = Make(MatrixProgramText("vec4(0.0, 1.0, 0.0, 1.0)"), greenOutput);
    ASSERT_TRUE(red->IsSupported() && green->IsSupported());
    // A negative index would mean that the matrix was not recognised as a built-in.
    ASSERT_GE(redOutput.GetParams()->GetBuiltinParams().GetMatrix(kShaderInstanceMatMVP).gpuIndex, 0)
        << "the matrix is a built-in, not a value parameter";
    Matrix4x4f identity, shifted;
    identity.SetIdentity();
    shifted.SetIdentity();
    // Row 0, column 3 is the x translation: x from -1 to 0 becomes 0 to 1.
    shifted.Get(0, 3) = 1.0f; // one clip unit to the right: the left half moves to the right half
    m_Device->SetProjectionMatrix(identity);
    m_Device->SetViewMatrix(identity);

    struct Case
    {
        GlslGpuProgramGLES* program;
        const CreateGpuProgramOutput* output;
        bool shift;
        uint8_t left[3], right[3];
        const char* what;
    };
    // Each row gives the colours expected at columns 8 and 24. Where the quad does not reach, the
    // blue of the clear shows, so the shifted red quad leaves 0, 0, 255 on the left.
    const Case cases[] = {
        {red, &redOutput, false, {255, 0, 0}, {0, 0, 255}, "identity"},
        {red, &redOutput, true, {0, 0, 255}, {255, 0, 0}, "the world matrix moved"},
        // Same matrices, another program: it has never seen them, so they are sent again.
        {green, &greenOutput, true, {0, 0, 255}, {0, 255, 0}, "a new program with unchanged matrices"},
        {red, &redOutput, false, {255, 0, 0}, {0, 0, 255}, "back to the first program and identity"},
    };
    for (const Case& c : cases)
    {
        // The matrix is set before the program is activated, and the draw helper then sends it. In
        // the third case the matrix stays the same and only the program changes.
        m_Device->SetWorldMatrix(c.shift ? shifted : identity);
        ActivateProgram(*m_Device, c.program, *c.output);
        const std::vector<uint8_t> px = DrawLeftHalfThroughTheDevice(*m_Device);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(c.left[k], px[k]) << c.what << ", left half, component " << k;
            EXPECT_EQ(c.right[k], px[4 + k]) << c.what << ", right half, component " << k;
        }
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}

// One range drawn once per world matrix: each draw gets its own matrix (the records step by their
// stride), each counts as a draw, and the winding of a mirrored group applies to every draw of it;
// the same without statistics, where the draws between the first and the last take the short path.
TEST_F(GlslProgramMesaTest, DrawsOfOneRangePerWorldMatrixEachGetTheirMatrix)
{
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* red = Make(MatrixProgramText("vec4(1.0, 0.0, 0.0, 1.0)"), output);
    ASSERT_TRUE(red->IsSupported());
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->SetProjectionMatrix(identity);
    m_Device->SetViewMatrix(identity);
    // Activated once for all the cases: from here on the world matrices can reach the program only
    // through the draw call under test.
    ActivateProgram(*m_Device, red, output);

    // The left half of clip space, clockwise: front-facing in the device's winding; its mirror image
    // through x = 0 faces away.
    const float quad[] = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0};
    const uint16_t indices[] = {0, 2, 1, 0, 3, 2};
    // Going through true makes the call with false a real change, whatever the mode was before.
    m_Device->SetBackfaceMode(true);
    m_Device->SetBackfaceMode(false);
    GfxBuffer* vb = m_Device->CreateVertexBuffer();
    GfxBuffer* ib = m_Device->CreateIndexBuffer();
    m_Device->UpdateBuffer(vb, 0, 0, sizeof(quad), quad, 0);
    m_Device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexChannelsInfo layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat32, 3};
    VertexDeclaration* decl = m_Device->GetVertexDeclaration(layout);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    const VertexStreamSource stream = {vb, 12};
    // Six indices over four vertices, starting at index byte 0: the two triangles of the quad.
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0};
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{2, 0, 0.0f})); // cull back faces

    // Its size is passed as the stride between matrices. A call that stepped by the size of a
    // matrix would read padding as the second one.
    struct Record
    {
        Matrix4x4f world;
        float padding[4]; // the caller's records are larger than a matrix
    };
    // A mirror value of -1 negates x before the shift: the quad from -1 to 0 lands on 0 to 1 with
    // its winding reversed. A shift of 4 puts it at 3 to 4, or 4 to 5 when mirrored, both beyond
    // the right edge at 1.
    auto shiftedBy = [](float x, float mirror) {
        Record r;
        r.world.SetIdentity();
        r.world.Get(0, 0) = mirror;
        r.world.Get(0, 3) = x;
        return r;
    };
    struct Case
    {
        std::vector<Record> records;
        TransformType type;
        bool left, right;
        const char* what;
    };
    // The cases of four records have their visible draw second or third, so a middle draw that
    // lost its matrix or its winding would show in the pixels.
    const Case cases[] = {
        {{shiftedBy(0, 1), shiftedBy(1, 1), shiftedBy(4, 1)}, kNoScaleTransform, true, true, "left, right, off screen"},
        {{shiftedBy(4, 1), shiftedBy(1, 1)}, kNoScaleTransform, false, true, "only the second reaches the screen"},
        {{shiftedBy(0, -1), shiftedBy(4, -1)}, kOddNegativeScaleTransform, false, true, "mirrored, drawn as front faces"},
        {{shiftedBy(0, -1)}, kNoScaleTransform, false, false, "mirrored without the flag: culled"},
        {{shiftedBy(4, 1), shiftedBy(1, 1), shiftedBy(4, 1), shiftedBy(4, 1)}, kNoScaleTransform, false, true,
         "only a middle one reaches the screen"},
        {{shiftedBy(4, -1), shiftedBy(4, -1), shiftedBy(0, -1), shiftedBy(4, -1)}, kOddNegativeScaleTransform, false, true,
         "a mirrored middle one, drawn as a front face"},
    };
    for (bool counted : {true, false})
        for (const Case& c : cases)
        {
            m_Device->SetViewport(RectT<int>(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight()));
            m_Device->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
            // Clears the counters, so the count read below belongs to this one call; without
            // BeginFrameStats it has to stay 0.
            m_Device->GetFrameStats().ResetFrame();
            if (counted)
                m_Device->GetFrameStats().BeginFrameStats();
            // The call receives the address of the first record's matrix and reaches the others
            // through the stride.
            m_Device->DrawBuffersPerWorldMatrix(ib, &stream, 1, range, &c.records[0].world, sizeof(Record), (int)c.records.size(),
                                                c.type, decl, channels);
            const uint32_t calls = m_Device->GetFrameStats().GetDrawStats().counters[0];
            if (counted)
                m_Device->GetFrameStats().EndClientFrameStats();
            uint8_t px[8] = {};
            m_Device->GetApi().glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            m_Device->GetApi().glReadPixels(24, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px + 4);
            const std::string what = std::string(c.what) + (counted ? "" : ", no statistics");
            // The red byte alone tells the two outcomes apart: 255 where the quad was drawn, 0
            // where the blue clear shows.
            EXPECT_EQ(c.left ? 255 : 0, px[0]) << what << ", left half";
            EXPECT_EQ(c.right ? 255 : 0, px[4]) << what << ", right half";
            EXPECT_EQ(counted ? c.records.size() : 0u, calls) << what << ": one counted draw per matrix";
            // Compared byte for byte with the last record, even when that draw was off screen.
            EXPECT_EQ(0, std::memcmp(&c.records.back().world, &m_Device->GetWorldMatrix(), sizeof(Matrix4x4f)))
                << what << ": the last matrix stays set";
        }
    m_Device->SetBackfaceMode(false);
    m_Device->DeleteBuffer(vb);
    m_Device->DeleteBuffer(ib);
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}

TEST_F(GlslProgramES3MesaTest, ABuiltinMatrixInsideAUniformBlockIsWrittenIntoItsBuffer)
{
    // _Pad takes the first 16 bytes, so the matrix does not start at offset 0 and an offset left
    // at zero would be noticed.
    const char* text =
        "#version 300 es\n"
        "layout(std140) uniform PerDraw { vec4 _Pad; mat4 glstate_matrix_mvp; };\n"
        "#ifdef VERTEX\n"
        "in vec4 _glesVertex;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex + _Pad * 0.0; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "out mediump vec4 color;\n"
        "void main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n"
        "#endif\n";
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = Make(text, output);
    ASSERT_TRUE(program->IsSupported());
    const BuiltinMatrixParamRecord& mvp = output.GetParams()->GetBuiltinParams().GetMatrix(kShaderInstanceMatMVP);
    ASSERT_EQ(16, mvp.gpuIndex) << "its offset in the block";
    // The index above is an offset, so the record also needs the key of the buffer it applies to.
    ASSERT_NE(0u, mvp.constantBufferKey);
    Matrix4x4f identity, shifted;
    identity.SetIdentity();
    shifted.SetIdentity();
    shifted.Get(0, 3) = 1.0f;
    m_Device->SetProjectionMatrix(identity);
    m_Device->SetViewMatrix(identity);
    // The second round changes only the matrix. The pixels move only if the block's buffer is
    // written and uploaded again before that draw.
    for (bool shift : {false, true})
    {
        m_Device->SetWorldMatrix(shift ? shifted : identity);
        ActivateProgram(*m_Device, program, output);
        const std::vector<uint8_t> px = DrawLeftHalfThroughTheDevice(*m_Device);
        EXPECT_EQ(shift ? 0 : 255, px[0]) << "left half, shifted " << shift;
        EXPECT_EQ(shift ? 255 : 0, px[4]) << "right half, shifted " << shift;
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}

TEST_F(GlslProgramES3MesaTest, OcclusionQueryResultsComeBackThroughTheObjectOperations)
{
    ApiGLES& api = m_Device->GetApi();
    ASSERT_NE(nullptr, api.glGetQueryObjectui64v) << "Mesa offers GL_EXT_disjoint_timer_query";
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = Make(kTintProgram, output);
    ASSERT_TRUE(program->IsSupported());
    // Bound directly and without values: the query asks whether samples pass, so the colour drawn
    // does not matter.
    api.BindProgram(program->GetGLProgram());
    struct Case
    {
        bool draw;
        uint64_t anySamples;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}})
    {
        gl::QueryHandle query = gles::CreateQuery(api);
        ASSERT_NE(0u, query.name);
        api.glBeginQuery(GL_ANY_SAMPLES_PASSED, query.name);
        if (c.draw)
            DrawQuadAndReadCentre();
        api.glEndQuery(GL_ANY_SAMPLES_PASSED);
        // Waits for GL to finish. Otherwise the availability read next could still be 0.
        api.Submit(gl::kSubmitFinish);
        EXPECT_EQ(1u, gles::Query(api, query, gl::kQueryResultAvailable));
        // GL_ANY_SAMPLES_PASSED answers yes or no: the full quad covers 512 pixels here and still
        // gives 1, not a count.
        EXPECT_EQ(c.anySamples, gles::Query(api, query, gl::kQueryResult)) << "drawn " << c.draw;
        // Deleting also resets the name in the caller's handle, which is what makes the later read
        // return 0 and the second delete do nothing.
        gles::DeleteQuery(api, query);
        EXPECT_EQ(gl::QueryHandle::kInvalidValue, query.name);
        EXPECT_EQ(0u, gles::Query(api, query, gl::kQueryResult)) << "an invalid handle reads nothing";
        gles::DeleteQuery(api, query); // a second delete does nothing
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

TEST_F(GlslProgramMesaTest, ProgramNamesBecomeGLObjectLabels)
{
    ApiGLES& api = m_Device->GetApi();
    // The label is read back from GL, so the driver has to offer this extension.
    ASSERT_TRUE(api.QueryExtension("GL_EXT_debug_label"));
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = Make(kTintProgram, output);
    ASSERT_TRUE(program->IsSupported());
    m_Device->SetGpuProgramName(program, "Tint/Pass 0");
    char label[64] = {};
    int length = 0;
    gles::GetDebugLabel(api, m_Device->GetTranslate(), gl::kProgram, program->GetGLProgram(), (int)sizeof(label), &length, label);
    EXPECT_STREQ("Tint/Pass 0", label);
    // The length counts the characters of "Tint/Pass 0" without the terminating zero.
    EXPECT_EQ(11, length);
    m_Device->SetGpuProgramName(program, nullptr); // no name: nothing changes
    m_Device->SetGpuProgramName(nullptr, "ignored");
    // Read again from GL: the two calls with a null argument must have left the first label in
    // place.
    gles::GetDebugLabel(api, m_Device->GetTranslate(), gl::kProgram, program->GetGLProgram(), (int)sizeof(label), &length, label);
    EXPECT_STREQ("Tint/Pass 0", label);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}
