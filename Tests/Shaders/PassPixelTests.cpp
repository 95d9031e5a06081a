// Passes drawn by llvmpipe: GLSL ES 1.00 sub-programs applied with ApplyPass and drawn with
// GraphicsHelper::DrawQuad, in device threading modes 0 (direct) and 1 (render thread); both modes
// must give the same pixels, and the pixels the inputs predict. A variant that fails at first use
// draws with the built-in error shader and marks its shader; a grab pass's texture repeats the frame.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinShaderTestSupport.h"
#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Passes/GrabPasses.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Programs/Program.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Serialize/SafeBinaryReadTestSupport.h"

using ZazovoDor::FastPropertyName;
using ZazovoDor::FloatVal;
using ZazovoDor::Pass;
using ZazovoDor::Program;
using ZazovoDor::ShaderState;
using ZazovoDor::SubProgram;

namespace PassPixelTestsSupport
{
const int kWidth = 32, kHeight = 16;
const ShaderGpuProgramType kGlslProgramType = 5;

// The quad's unit square is placed at _Rect (clip-space corners xy..zw); the fragment colour is
// `colour`, a GLSL expression.
std::string QuadProgram(const char* colour)
{
    return std::string("uniform vec4 _Rect;\n"
                       "uniform vec4 _Color;\n"
                       "#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "void main() { gl_Position = vec4(mix(_Rect.xy, _Rect.zw, _glesVertex.xy), 0.0, 1.0); }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = ") +
           colour + "; }\n#endif\n";
}

FloatVal Constant(float v)
{
    return FloatVal(v, -1);
}
FloatVal Named(const char* name)
{
    return FloatVal(0.0f, FastPropertyName(name).index);
}

struct Variant
{
    std::string code;
    ShaderKeywordSet keywords;
};

// A normal pass drawing opaquely (One Zero, all channels, no culling, no depth test), its vertex
// stage holding one GLSL sub-program per variant; the initial states are cached under key 0.
Pass* MakePass(const std::vector<Variant>& variants, const std::function<void(ShaderState&)>& settings = nullptr)
{
    Pass* pass = OSTRA_NEW(Pass, kMemShader)(Pass::kPassNormal);
    ShaderState& state = pass->GetState();
    state.m_Blend.srcBlend = state.m_Blend.srcBlendAlpha = Constant(1);
    state.m_Blend.colMask = Constant(15);
    if (settings)
        settings(state);
    ZazovoDor::LastParsedShaderName() = "Test/PassPixels";
    Program* program = OSTRA_NEW(Program, kMemShader)((int)variants.size(), kShaderVertex);
    for (const Variant& v : variants)
    {
        dynamic_array<uint8_t> code(kMemTempAlloc);
        code.assign(reinterpret_cast<const uint8_t*>(v.code.data()), reinterpret_cast<const uint8_t*>(v.code.data()) + v.code.size());
        program->AddSubProgram(OSTRA_NEW(SubProgram, kMemShader)(kGlslProgramType, code, &pass->GetUsedPropertyNames(), v.keywords));
    }
    ZazovoDor::LastParsedShaderName().clear();
    state.SetProgram(kShaderVertex, program, nullptr);
    program->Release();
    state.AddDeviceStates(0, nullptr, nullptr);
    return pass;
}

// A sheet holding the quad's rectangle and colour.
struct Material
{
    ShaderPropertySheet sheet;
    Material(float x0, float y0, float x1, float y1, float r = 0, float g = 0, float b = 0, float a = 1) : sheet(kMemTempAlloc)
    {
        sheet.SetVector(FastPropertyName("_Rect"), Vector4f(x0, y0, x1, y1));
        sheet.SetVector(FastPropertyName("_Color"), Vector4f(r, g, b, a));
    }
};
const float kFull[4] = {-1, -1, 1, 1};

int ToByte(float v)
{
    return (int)std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f);
}

class PassPixelTest : public realdraw::HeadlessGLESTest
{
protected:
    PassPixelTest() : HeadlessGLESTest(kWidth, kHeight) {}
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        HeadlessGLESTest::SetUp();
        SetRequestedGLESDeviceLevel(realgles::PixelTestLevel());
        gfxtest::InstallThreadedDeviceStartup(CreateGLESGfxDevice);
        m_Red = keywords::Create("RED");
    }
    void TearDown() override
    {
        gfxtest::ResetThreadedDeviceStartup();
        HeadlessGLESTest::TearDown();
    }

    // Starts the device in the mode, clears to `clear` (stencil 0), runs `draw` and gives the
    // frame's pixels, bottom row first. `draw` releases what it made before it returns.
    std::vector<uint8_t> DrawInMode(int mode, const ColorRGBAf& clear, const std::function<void(GfxDevice&)>& draw)
    {
        g_ForcedGfxThreadingMode = mode;
        GfxDevice* device = InitializeGfxDevice(0);
        EXPECT_NE(nullptr, device);
        if (device == nullptr)
            return std::vector<uint8_t>();
        EXPECT_EQ(mode, (int)GetGfxThreadingMode());
        device->BeginFrame();
        device->SetViewport(RectT<int>(0, 0, kWidth, kHeight));
        device->Clear(1 | 2 | 4, clear, 1.0f, 0);
        draw(*device);
        device->EndFrame();
        std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 4, 0x55);
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        device->PresentFrame();
        device->FinishRendering();
        DestroyGfxDevice();
        SDL_Quit();
        return pixels;
    }

    // The same frame in modes 0 and 1; the pixels of mode 0, checked to equal mode 1's.
    std::vector<uint8_t> DrawInBothModes(const ColorRGBAf& clear, const std::function<void(GfxDevice&)>& draw)
    {
        const std::vector<uint8_t> direct = DrawInMode(0, clear, draw);
        const std::vector<uint8_t> threaded = DrawInMode(1, clear, draw);
        EXPECT_TRUE(direct == threaded) << "threading modes 0 and 1 differ";
        return direct;
    }

    static void Apply(Pass& pass, unsigned key, const Material& m, ShaderPassContext& ctx, GfxDevice& device)
    {
        const ChannelAssigns* channels = pass.ApplyPass(key, &m.sheet, ctx, nullptr, 0, nullptr, nullptr);
        ASSERT_NE(nullptr, channels);
        GraphicsHelper::DrawQuad(device, channels, false, RectT<float>(0, 0, 1, 1));
    }

    // Left half one colour, right half another.
    static std::string Halves(const std::vector<uint8_t>& pixels, realdraw::Pixel left, realdraw::Pixel right, int tolerance = 1)
    {
        return realdraw::FirstMismatch(pixels, kWidth, kHeight, tolerance, [&](int x, int) { return x < kWidth / 2 ? left : right; });
    }

    int m_Red = -1;
};
} // namespace PassPixelTestsSupport
using namespace PassPixelTestsSupport;

TEST_F(PassPixelTest, APropertyColourReachesThePixels)
{
    const std::vector<uint8_t> pixels = DrawInBothModes(ColorRGBAf(0, 0, 0, 1), [&](GfxDevice& device) {
        Pass* pass = MakePass({{QuadProgram("_Color"), ShaderKeywordSet()}});
        ShaderPassContext ctx;
        Apply(*pass, 0, Material(-1, -1, 0, 1, 0.25f, 0.5f, 0.75f, 1), ctx, device);
        Apply(*pass, 0, Material(0, -1, 1, 1, 1.0f, 0.2f, 0.0f, 1), ctx, device);
        pass->Release();
    });
    EXPECT_EQ("", Halves(pixels, {64, 128, 191, 255}, {255, 51, 0, 255}));
}

// "Blend [_Src] [_Dst]": each material's factors select its own cached state record.
TEST_F(PassPixelTest, BlendFactorsFollowTheirPropertiesWithOneStateRecordPerKey)
{
    const std::vector<uint8_t> pixels = DrawInBothModes(ColorRGBAf(0, 0, 1, 1), [&](GfxDevice& device) {
        Pass* pass = MakePass({{QuadProgram("_Color"), ShaderKeywordSet()}}, [](ShaderState& s) {
            s.m_Blend.srcBlend = s.m_Blend.srcBlendAlpha = Named("_Src");
            s.m_Blend.destBlend = s.m_Blend.destBlendAlpha = Named("_Dst");
        });
        ShaderState& state = pass->GetState();
        ShaderPropertySheet defaults(kMemTempAlloc);
        defaults.SetFloat(FastPropertyName("_Src"), 1);
        defaults.SetFloat(FastPropertyName("_Dst"), 0);
        dynamic_array<int> shaderList(kMemTempAlloc);
        state.FindPropsAffectingStateBlocks(defaults, shaderList);
        EXPECT_FALSE(state.HasPerDrawStates());

        Material opaque(-1, -1, 0, 1, 1, 0, 0, 0.25f);
        opaque.sheet.SetFloat(FastPropertyName("_Src"), 1);  // One
        opaque.sheet.SetFloat(FastPropertyName("_Dst"), 0);  // Zero
        Material blended(0, -1, 1, 1, 1, 0, 0, 0.25f);
        blended.sheet.SetFloat(FastPropertyName("_Src"), 5);  // SrcAlpha
        blended.sheet.SetFloat(FastPropertyName("_Dst"), 10); // OneMinusSrcAlpha
        const unsigned opaqueKey = ZazovoDor::ComputeStateBlockValuesHash(state.GetReferencedProperties(), &opaque.sheet, nullptr);
        const unsigned blendedKey = ZazovoDor::ComputeStateBlockValuesHash(state.GetReferencedProperties(), &blended.sheet, nullptr);
        EXPECT_NE(opaqueKey, blendedKey);
        EXPECT_TRUE(state.AddDeviceStates(opaqueKey, &opaque.sheet, nullptr));
        EXPECT_TRUE(state.AddDeviceStates(blendedKey, &blended.sheet, nullptr));
        EXPECT_FALSE(state.AddDeviceStates(blendedKey, &blended.sheet, nullptr));
        EXPECT_EQ(3u, state.GetDeviceStates().size()) << "the initial record and one per key";

        ShaderPassContext ctx;
        Apply(*pass, blendedKey, blended, ctx, device);
        Apply(*pass, opaqueKey, opaque, ctx, device);
        pass->Release();
    });
    // Right: red at a quarter over blue.
    EXPECT_EQ("", Halves(pixels, {255, 0, 0, 64}, {64, 0, 191, ToByte(0.25f * 0.25f + 0.75f)}));
}

TEST_F(PassPixelTest, TheRedKeywordPicksTheRedVariant)
{
    ShaderKeywordSet red;
    red.Enable(m_Red);
    const std::vector<uint8_t> pixels = DrawInBothModes(ColorRGBAf(0, 0, 0, 1), [&](GfxDevice& device) {
        Pass* pass = MakePass({{QuadProgram("_Color"), ShaderKeywordSet()}, {QuadProgram("vec4(1.0, 0.0, 0.0, 1.0)"), red}});
        ShaderPassContext ctx;
        ctx.keywordSet = red;
        Apply(*pass, 0, Material(-1, -1, 0, 1, 0, 1, 0, 1), ctx, device);
        ctx.keywordSet = ShaderKeywordSet();
        Apply(*pass, 0, Material(0, -1, 1, 1, 0, 1, 0, 1), ctx, device);
        pass->Release();
    });
    EXPECT_EQ("", Halves(pixels, {255, 0, 0, 255}, {0, 255, 0, 255}));
}

// "ColorMask RGB" keeps the cleared alpha.
TEST_F(PassPixelTest, AColourMaskWithoutAlphaKeepsTheClearedAlpha)
{
    const std::vector<uint8_t> pixels = DrawInBothModes(ColorRGBAf(0, 0, 0, 0.2f), [&](GfxDevice& device) {
        Pass* rgb = MakePass({{QuadProgram("_Color"), ShaderKeywordSet()}}, [](ShaderState& s) { s.m_Blend.colMask = Constant(14); });
        Pass* all = MakePass({{QuadProgram("_Color"), ShaderKeywordSet()}});
        ShaderPassContext ctx;
        Apply(*rgb, 0, Material(-1, -1, 0, 1, 0.5f, 1, 0, 1), ctx, device);
        Apply(*all, 0, Material(0, -1, 1, 1, 0.5f, 1, 0, 1), ctx, device);
        rgb->Release();
        all->Release();
    });
    EXPECT_EQ("", Halves(pixels, {128, 255, 0, 51}, {128, 255, 0, 255}));
}

// A first pass writes the reference from its property into the stencil of the left half only; a
// second full-screen pass draws where the stencil equals its own property's reference.
TEST_F(PassPixelTest, TheStencilReferenceComesFromAProperty)
{
    const std::vector<uint8_t> pixels = DrawInBothModes(ColorRGBAf(0, 0, 0, 1), [&](GfxDevice& device) {
        Pass* write = MakePass({{QuadProgram("_Color"), ShaderKeywordSet()}}, [](ShaderState& s) {
            s.m_Stencil.general.comp = Constant(8); // Always
            s.m_Stencil.general.pass = Constant(2); // Replace
            s.m_StencilRef = Named("_Ref");
            s.m_Blend.colMask = Constant(0);
        });
        Pass* test = MakePass({{QuadProgram("_Color"), ShaderKeywordSet()}}, [](ShaderState& s) {
            s.m_Stencil.general.comp = Constant(3); // Equal
            s.m_StencilRef = Named("_Ref");
        });
        Material left(-1, -1, 0, 1, 1, 1, 1, 1);
        left.sheet.SetFloat(FastPropertyName("_Ref"), 5.0f);
        Material full(kFull[0], kFull[1], kFull[2], kFull[3], 0, 1, 0, 1);
        full.sheet.SetFloat(FastPropertyName("_Ref"), 5.0f);
        ShaderPassContext ctx;
        Apply(*write, 0, left, ctx, device);
        Apply(*test, 0, full, ctx, device);
        write->Release();
        test->Release();
    });
    EXPECT_EQ("", Halves(pixels, {0, 255, 0, 255}, {0, 0, 0, 255}));
}

namespace PassPixelTestsSupport
{
// The object system with the shader classes; each frame loads the built-in resources on its own
// device, since shaders convert against the device present.
class PassErrorShaderPixelTest : public PassPixelTest
{
protected:
    void SetUp() override
    {
        PassPixelTest::SetUp();
        builtinshadertest::BuiltinShaderEnvironment::StartObjects(false);
    }
    void TearDown() override
    {
        builtinshadertest::BuiltinShaderEnvironment::StopObjects();
        PassPixelTest::TearDown();
    }
    // A shader stored with its GLSL in the program blob, loaded as the loader does.
    static Shader* LoadShader(TestSupport::StoredShader& stored)
    {
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
        Shader* shader = builtinshadertest::BuiltinShaderEnvironment::NewShader("");
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
        return shader;
    }
};
} // namespace PassPixelTestsSupport

// A converted shader whose pass is given a program whose only variant does not compile: drawn, the
// variant fails at its first use, the error shader's programs draw instead (magenta over the unit
// square, the top right quarter with identity matrices), the shader is marked, and the repair of
// marked shaders gives it the default form. The left half is another pass's green.
TEST_F(PassErrorShaderPixelTest, AVariantFailingAtFirstUseDrawsTheErrorShaderAndMarksTheShader)
{
    int marked = 0;
    const std::vector<uint8_t> pixels = DrawInBothModes(ColorRGBAf(0, 0, 1, 1), [&](GfxDevice& device) {
        builtinshadertest::BuiltinShaderEnvironment builtins;
        builtins.StartBuiltinResources();
        TestSupport::StoredShader stored;
        stored.name = "Test/FailsAtFirstUse";
        stored.script = "Shader \"Test/FailsAtFirstUse\" { SubShader { Pass { Cull Off ZTest Always ZWrite Off\n"
                        "Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                        "Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                        "} } }";
        stored.SetPrograms({TestSupport::MakeGlslProgramPiece(QuadProgram("vec4(0.0, 1.0, 0.0, 1.0)"), {{0, 0}})});
        Shader* shader = LoadShader(stored);
        ZazovoDor::IntShader* parsed = shader->GetShader();
        ASSERT_NE(Shader::GetDefaultZazovoDorShader(), parsed) << "the stored shader converts";
        Pass* pass = parsed->GetSubShader(0).GetPass(0);
        Program* failing = OSTRA_NEW(Program, kMemShader)(1, kShaderVertex);
        const std::string broken = "#ifdef VERTEX\nvoid main( { gl_Position = vec4(0.0); }\n#endif\n"
                                   "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
        dynamic_array<uint8_t> code(kMemTempAlloc);
        code.assign(reinterpret_cast<const uint8_t*>(broken.data()), reinterpret_cast<const uint8_t*>(broken.data()) + broken.size());
        failing->AddSubProgram(OSTRA_NEW(SubProgram, kMemShader)(kGlslProgramType, code, &pass->GetUsedPropertyNames(), ShaderKeywordSet()));
        pass->GetState().SetProgram(kShaderVertex, failing, shader);
        pass->GetState().SetProgram(kShaderFragment, failing, shader);
        failing->Release();

        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        ShaderPassContext ctx;
        Pass* green = MakePass({{QuadProgram("vec4(0.0, 1.0, 0.0, 1.0)"), ShaderKeywordSet()}});
        Apply(*green, 0, PassPixelTestsSupport::Material(-1, -1, 0, 1), ctx, device);
        green->Release();
        const ChannelAssigns* channels = pass->ApplyPass(0, nullptr, ctx, shader, 0, nullptr, nullptr);
        ASSERT_NE(nullptr, channels);
        GraphicsHelper::DrawQuad(device, channels, false, RectT<float>(0, 0, 1, 1));

        Shader::HandleShadersWithErrors();
        if (shader->GetShader() == Shader::GetDefaultZazovoDorShader())
            ++marked;
        builtins.StopBuiltinResources();
    });
    EXPECT_EQ(2, marked) << "the shader was marked and repaired in both modes";
    const int width = PassPixelTestsSupport::kWidth, height = PassPixelTestsSupport::kHeight;
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, width, height, 1, [&](int x, int y) -> realdraw::Pixel {
        if (x < width / 2)
            return {0, 255, 0, 255};
        return y >= height / 2 ? realdraw::Pixel{255, 0, 255, 255} : realdraw::Pixel{0, 0, 255, 255};
    }));
}

namespace PassPixelTestsSupport
{
// Reads the texture a grab pass published, mirrored left to right.
std::string MirroredGrabProgram(const char* texture)
{
    return std::string("uniform vec4 _Rect;\n"
                       "varying vec2 uv;\n"
                       "#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "void main() { uv = _glesVertex.xy; gl_Position = vec4(mix(_Rect.xy, _Rect.zw, _glesVertex.xy), 0.0, 1.0); }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform sampler2D ") +
           texture + ";\nvoid main() { gl_FragColor = texture2D(" + texture + ", vec2(1.0 - uv.x, uv.y)); }\n#endif\n";
}

// The screen stands for the camera; its rectangle can be emptied so that the pool gives nothing.
bool g_GrabPixelScreenEmpty = false;
bool GrabPixelCamera(const Camera*& camera)
{
    camera = nullptr;
    return true;
}
Rectf GrabPixelScreenRect(const Camera*)
{
    return g_GrabPixelScreenEmpty ? Rectf() : Rectf(0, 0, (float)kWidth, (float)kHeight);
}
bool GrabPixelNoHDR(const Camera*)
{
    return false;
}
const ZazovoDor::GrabPassCameraFunctions kGrabPixelScreen = {&GrabPixelCamera, &GrabPixelScreenRect, &GrabPixelScreenRect,
                                                             &GrabPixelNoHDR};

class GrabPassPixelTest : public PassPixelTest
{
protected:
    void SetUp() override
    {
        PassPixelTest::SetUp();
        Object::StaticInitialize();
        RenderTexture::RegisterClass();
        Texture::InitializeClass();
        RenderBufferManager::InitRenderBufferManager();
    }
    void TearDown() override
    {
        ZazovoDor::SetGrabPassCameraFunctions(nullptr);
        RenderBufferManager::CleanupRenderBufferManager();
        Texture::CleanupClass();
        Object::StaticDestroy();
        PassPixelTest::TearDown();
    }
    std::vector<uint8_t> GrabAndMirror(const char* name, bool forwardSet = false);
    static std::string MirroredFrameMismatch(const std::vector<uint8_t>& pixels);
};
} // namespace PassPixelTestsSupport

namespace PassPixelTestsSupport
{
// The frame (left red, right blue, its top right quarter white) is grabbed by a grab pass of that
// name (null: unnamed), the screen cleared to green, and a full-screen pass reads the texture
// mirrored. A named pass is first applied while the pool can give nothing. With `forwardSet` the
// grab is prepared in a set before the frame is drawn, as the forward loop does, and copied when
// the pass is applied.
std::vector<uint8_t> GrabPassPixelTest::GrabAndMirror(const char* name, bool forwardSet)
{
    return DrawInBothModes(ColorRGBAf(0, 0, 0, 1), [&](GfxDevice& device) {
        RenderTextureMap::Initialize();
        Pass* solid = MakePass({{QuadProgram("_Color"), ShaderKeywordSet()}});
        Pass* grab = OSTRA_NEW(Pass, kMemShader)(Pass::kPassGrab);
        if (name != nullptr)
            grab->SetGrabTextureName(FastPropertyName(name));
        Pass* mirror = MakePass({{MirroredGrabProgram(name != nullptr ? name : "_GrabTexture"), ShaderKeywordSet()}});
        ShaderPassContext ctx;
        ZazovoDor::GrabPasses set(kMemTempAlloc);
        if (forwardSet)
        {
            EXPECT_TRUE(set.Add(grab, nullptr));
        }
        Apply(*solid, 0, Material(-1, -1, 0, 1, 1, 0, 0, 1), ctx, device);
        Apply(*solid, 0, Material(0, -1, 1, 1, 0, 0, 1, 1), ctx, device);
        Apply(*solid, 0, Material(0, 0, 1, 1, 1, 1, 1, 1), ctx, device);
        if (name != nullptr)
        {
            ZazovoDor::SetGrabPassCameraFunctions(&kGrabPixelScreen);
            g_GrabPixelScreenEmpty = true;
            EXPECT_EQ(nullptr, grab->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, nullptr));
            g_GrabPixelScreenEmpty = false;
        }
        EXPECT_EQ(nullptr, grab->ApplyPass(0, nullptr, ctx, nullptr, 0, forwardSet ? &set : nullptr, nullptr));
        device.Clear(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
        Apply(*mirror, 0, Material(kFull[0], kFull[1], kFull[2], kFull[3]), ctx, device);
        solid->Release();
        grab->Release();
        mirror->Release();
        ZazovoDor::SetGrabPassCameraFunctions(nullptr);
        ZazovoDor::ClearGrabPassFrameState();
        GetRenderBufferManager().Cleanup();
        ZazovoDor::GrabPasses::DidClearAllTempRenderTextures();
        RenderTextureMap::Cleanup();
    });
}

std::string GrabPassPixelTest::MirroredFrameMismatch(const std::vector<uint8_t>& pixels)
{
    return realdraw::FirstMismatch(pixels, kWidth, kHeight, 1, [&](int x, int y) -> realdraw::Pixel {
        if (x >= kWidth / 2)
            return {255, 0, 0, 255};
        return y >= kHeight / 2 ? realdraw::Pixel{255, 255, 255, 255} : realdraw::Pixel{0, 0, 255, 255};
    });
}
} // namespace PassPixelTestsSupport

// Without cameras an unnamed grab pass grabs the screen as it is.
TEST_F(GrabPassPixelTest, AnUnnamedGrabThenGrabTextureRepeatsTheGrabbedPixels)
{
    EXPECT_EQ("", MirroredFrameMismatch(GrabAndMirror(nullptr)));
}

// The name's frame entry the pool left without a texture gets a grabbed one at the next use.
TEST_F(GrabPassPixelTest, ANamedGrabAfterARefusedTextureStillRepeatsTheGrabbedPixels)
{
    EXPECT_EQ("", MirroredFrameMismatch(GrabAndMirror("_Grabbed")));
}

// The forward loop's road: prepared before the frame, grabbed when the pass is applied.
TEST_F(GrabPassPixelTest, APreparedGrabCopiesWhenItsPassIsApplied)
{
    EXPECT_EQ("", MirroredFrameMismatch(GrabAndMirror(nullptr, true)));
}
