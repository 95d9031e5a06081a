// The splash screen and the GUI-texture draw on llvmpipe: the engine logo in both styles, centred
// and faded on a clock the test sets, and the application's image fitted to a larger screen; the
// expected pixels are computed from the GUI-texture shader (2 x vertex colour x texel, blended by
// its alpha).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/Splash/SplashScreen.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/BuiltinGUITextureShader.h"
#include "Support/LiveObjects.h"

namespace SplashScreenGLESTestsSupport
{
using realdraw::Pixel;

// The GUI-texture shader's output over an opaque background.
Pixel Blend(const ColorRGBAf& vertex, const Pixel& texel, const Pixel& background)
{
    const float texelColour[4] = {texel.r / 255.0f, texel.g / 255.0f, texel.b / 255.0f, texel.a / 255.0f};
    const float v[4] = {vertex.r, vertex.g, vertex.b, vertex.a};
    float out[4];
    // The doubling saturates at 1, for alpha as well: a vertex value of 0.5 leaves a texel as it
    // is, and a vertex alpha of 0.5 over an opaque texel is already fully opaque.
    for (int c = 0; c < 4; ++c)
        out[c] = std::fmin(1.0f, 2.0f * v[c] * texelColour[c]);
    const float a = out[3];
    const int bg[3] = {background.r, background.g, background.b};
    int result[3];
    // Ordinary source-alpha blending, rounded to the nearest byte. White at alpha 0.5 over a
    // background of 33 gives 127.5 + 16.5 = 144; alpha 0 gives the background back.
    for (int c = 0; c < 3; ++c)
        result[c] = (int)std::lround(out[c] * 255.0f * a + bg[c] * (1.0f - a));
    return Pixel{result[0], result[1], result[2], 255};
}

Pixel ToPixel(const ColorRGBAf& c)
{
    // Rounds to nearest just as Blend does, so an uncovered background and a blend with zero alpha
    // agree. The colour's own alpha is dropped and written as 255.
    return Pixel{(int)std::lround(c.r * 255.0f), (int)std::lround(c.g * 255.0f), (int)std::lround(c.b * 255.0f), 255};
}

// A device of the screen's size with the classes a GUI-texture draw needs, and a script mapper
// naming our built-in GUI-texture shader as a game's data does.
template<int kScreenWidth, int kScreenHeight>
class SplashGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    SplashGLESTest() : HeadlessGLESTest(kScreenWidth, kScreenHeight) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        // The classes are registered between StaticInitialize and InitializeAllClasses, so that
        // the initialization covers them and New can produce them afterwards.
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_ScriptMapper();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        // A fatal failure in SetUp skips the test body, while TearDown still runs. The device is
        // made current right after this, before the mapper, shader and textures are produced.
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        // The mapper is published in the manager context, and the shader is then added under the
        // name by which the GUI-texture draw looks for it.
        m_Mapper = New<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        Shader* shader = ReadGUITextureShader();
        ASSERT_TRUE(shader->IsSupported());
        m_Mapper->AddBuiltinShader(core::string(kGUITextureShaderName), PPtr<Shader>(shader));
    }
    void TearDown() override
    {
        // The order matters: the cached material goes while the object system is still up, and the
        // context drops its pointer to the mapper before the mapper is deleted with the other live
        // objects. Only then are the classes cleaned up and the device detached.
        CleanupGUITextureMaterial();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    // Produces an object and gives it an instance ID, which a PPtr needs to refer to it, as the
    // mapper does with the shader. Callers do not delete the result; DeleteAllLiveObjects in
    // TearDown takes it.
    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    // Writes the stored shader to memory and reads it back through the shader's own transfer, so
    // the tests draw with a shader that was loaded from serialized data and not assembled by hand.
    static Shader* ReadGUITextureShader()
    {
        TestSupport::StoredShader stored = TestSupport::MakeBuiltinGUITextureShader();
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        // The writer is cached, so the bytes are complete only after this call. The reader below
        // takes their size as its limit.
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = New<Shader>();
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        // Comes after the transfer has filled the fields, because waking up works on the loaded
        // data.
        shader->AwakeFromLoad(0);
        return shader;
    }
    // A point-sampled texture whose texel (x, y) is colour(x, y), y upward.
    template<class F>
    Texture2D& MakeTexture(int width, int height, F colour)
    {
        Texture2D& texture = *New<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(width, height, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
        // The cast makes the multiplication run in size_t. Texels are stored row by row, bottom
        // row first, which is the y-upward order promised above.
        std::vector<ColorRGBA32> texels((size_t)width * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                texels[(size_t)y * width + x] = colour(x, y);
        texture.SetPixels32(0, texels.data(), (int)texels.size());
        // Nearest filtering keeps the colour borders sharp when the texture is stretched.
        // Interpolation would mix neighbouring texels there and exceed the small tolerances of the
        // tests.
        texture.SetFilterMode(kTexFilterNearest);
        texture.SetWrapMode(kTexWrapClamp);
        texture.Apply(false, false);
        return texture;
    }
    std::vector<uint8_t> Read() { return realdraw::ReadPixels(m_Device->GetApi(), kScreenWidth, kScreenHeight); }

    // Not owned by the fixture: it is one of the live objects that TearDown deletes.
    ScriptMapper* m_Mapper = nullptr;
};
// The screen size is a template argument, so each size needs a fixture type of its own. The larger
// one leaves room to enlarge a 1280 x 720 image by 1.5.
typedef SplashGLESTest<1280, 720> SplashLogoGLESTest;
typedef SplashGLESTest<1920, 1080> SplashImageGLESTest;
} // namespace SplashScreenGLESTestsSupport
using namespace SplashScreenGLESTestsSupport;

TEST(SplashTiming, TheLogoFadesBySmoothStepFromItsFadeStartAndCompletesHalfASecondLater)
{
    SplashTiming timing;
    timing.Begin(100.0);
    struct Step
    {
        double now;
        float alpha;
        bool complete;
    };
    // 3.79999999702 s of lifetime start the fade; SmoothStep(1, 0, 2t) after it.
    const Step steps[] = {{100.0, 1.0f, false},   {103.7, 1.0f, false},  {103.8, 1.0f, false},
                          {103.925, 0.84375f, false}, {104.05, 0.5f, false}, {104.2999, 0.0f, false},
                          {104.31, 0.0f, true},    {110.0, 0.0f, true}};
    // The steps must run in rising order, since the timing remembers when the fade began. Worked
    // through for 103.925: t = 0.125, so 2t = 0.25, whose smooth step is 0.0625 x 2.5 = 0.15625,
    // and 1 - 0.15625 = 0.84375.
    for (const Step& step : steps)
    {
        EXPECT_NEAR(step.alpha, timing.UpdateLogoAlpha(step.now), 0.001f) << step.now;
        EXPECT_EQ(step.complete, timing.IsFadeComplete(step.now)) << step.now;
    }
    // The recorded start is the clock value of the update that first saw the fade due, not the
    // exact threshold of 103.79999999702.
    EXPECT_DOUBLE_EQ(103.8, timing.GetFadeStartedAt());
    // The float 0.2f is slightly more than 0.2. Widening it to double keeps that excess, which is
    // why the threshold lies just below 3.8.
    EXPECT_DOUBLE_EQ(4.5 - 0.5 - (double)0.2f, SplashTiming::GetFadeStartTime());

    SplashTiming skipped;
    skipped.Begin(5.0);
    // Skipped one second after it began, well before the fade would have started by itself. The
    // fade still takes its half second, hence the check at 6.5.
    skipped.SkipLogo(6.0);
    EXPECT_GT(skipped.GetLifetime(6.0), (double)SplashTiming::GetDuration()) << "the lifetime is over at once";
    EXPECT_TRUE(skipped.IsFadeComplete(6.5));
}

TEST(SplashLayout, LogoAndImageRectanglesFollowTheScreen)
{
    struct LogoCase
    {
        int w, h;
        // The y is the upper edge, with y upward, and the negative height runs down from it: 475
        // and -230 cover rows 245 to 475.
        Rectf rect;
    };
    // A 2:1 logo: base 512 (460 wide) unless the smaller side is from 256 to 511 (230 wide).
    const LogoCase logos[] = {{1920, 1080, Rectf(730, 655, 460, -230)},
                              {1280, 720, Rectf(410, 475, 460, -230)},
                              {300, 200, Rectf(-80, 215, 460, -230)},
                              {400, 300, Rectf(85, 207, 230, -115)}};
    for (const LogoCase& c : logos)
    {
        // The logo is centred: on 1280 x 720, x = (1280 - 460) / 2 = 410 and y = (720 + 230) / 2 =
        // 475. At 300 x 200 the same formula gives x = -80, so the logo overhangs the screen. At
        // 400 x 300 the upper edge of 207.5 is cut to 207.
        const Rectf r = GetSplashLogoRect(c.w, c.h, 64, 32);
        EXPECT_EQ(c.rect, r) << c.w << "x" << c.h << ": " << r.x << ", " << r.y << ", " << r.width << ", " << r.height;
    }
    struct ImageCase
    {
        SplashScreen::ScaleMode mode;
        // The lower-case pair is the screen, the upper-case pair the image.
        int w, h, W, H;
        Rectf rect;
    };
    // For the square image, fit takes the smaller ratio, 1080 / 800 = 1.35, giving 1080 x 1080
    // with x = (1920 - 1080) / 2 = 420. Fill takes the larger, 1920 / 800 = 2.4, giving 1920 x
    // 1920 with the upper edge at (1080 + 1920) / 2 = 1500. Natural keeps the image's size but
    // shrinks it when the screen is smaller.
    const ImageCase images[] = {
        {SplashScreen::kScaleFit, 1920, 1080, 1280, 720, Rectf(0, 1080, 1920, -1080)},
        {SplashScreen::kScaleNatural, 1920, 1080, 1280, 720, Rectf(320, 900, 1280, -720)},
        {SplashScreen::kScaleFit, 1920, 1080, 800, 800, Rectf(420, 1080, 1080, -1080)},
        {SplashScreen::kScaleFill, 1920, 1080, 800, 800, Rectf(0, 1500, 1920, -1920)},
        {SplashScreen::kScaleNatural, 640, 360, 1280, 720, Rectf(0, 360, 640, -360)},
        // The overscan allowance: a margin of 256 lets the image grow past the screen's width.
        {SplashScreen::kScaleNaturalWithOverscan, 640, 360, 1280, 720, Rectf(-128, 432, 896, -504)},
    };
    for (const ImageCase& c : images)
    {
        // Overscan in numbers: the width may reach 640 + 256 = 896, the height follows as 896 x
        // 720 / 1280 = 504, and centring gives x = -128 and an upper edge of 432.
        const Rectf r = SplashScreen::CalculateRect(c.mode, c.w, c.h, c.W, c.H);
        EXPECT_EQ(c.rect, r) << c.mode << " " << c.W << "x" << c.H << ": " << r.x << ", " << r.y << ", " << r.width
                             << ", " << r.height;
    }
}

TEST_F(SplashLogoGLESTest, StylesColoursAndTheFadedLogoAtTheCentre)
{
    // A 64 x 32 logo: opaque white with a transparent right half, so the texel's alpha shows too.
    Texture2D& logo = MakeTexture(64, 32, [](int x, int) {
        return x < 32 ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(255, 255, 255, 0);
    });
    SplashTiming timing;
    timing.Begin(0.0);
    struct Case
    {
        int style;
        double now;
    };
    // Times rise because all cases share one timing; the one at 3.8 starts the fade. At 4.05 alpha
    // is 0.5, which the shader doubles to full opacity, so the logo looks faded only after that:
    // 4.1 gives about 0.352, drawn at 0.704, and at 4.4 it is gone.
    const Case cases[] = {{0, 1.0}, {2, 1.0}, {2, 3.8}, {2, 4.05}, {0, 4.1}, {2, 4.4}};
    for (const Case& c : cases)
    {
        const float alpha = timing.UpdateLogoAlpha(c.now);
        m_Device->BeginFrame();
        DrawSplashLogo(*m_Device, &logo, c.style, alpha, 1280, 720);
        // Read before EndFrame, while the target still holds the frame just drawn.
        const std::vector<uint8_t> pixels = Read();
        m_Device->EndFrame();
        const SplashLogoStyle style = GetSplashLogoStyle(c.style);
        const Pixel background = ToPixel(style.background);
        ColorRGBAf tint = style.logoTint;
        // The fade replaces only the alpha; the tint's colour stays that of the style.
        tint.a = alpha;
        const Pixel opaque = Blend(tint, Pixel{255, 255, 255, 255}, background);
        // 460 x 230 at (410, 245)..(870, 475), y upward; its left half is the opaque texels.
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, 1280, 720, 2, [&](int x, int y) {
            // Half of 460 is 230, so the opaque texels end at x = 640. The transparent half blends
            // to the plain background and needs no case of its own.
            Pixel want = x >= 410 && x < 640 && y >= 245 && y < 475 ? opaque : background;
            want.a = realdraw::At(pixels, 1280, x, y).a; // the target's alpha is not what the splash shows
            return want;
        })) << "style " << c.style << " at " << c.now << " s, alpha " << alpha;
    }
    // The loop takes its expected background from the style itself and would follow any change to
    // it, so the actual colours are pinned down here.
    const Pixel white = ToPixel(GetSplashLogoStyle(0).background);
    const Pixel dark = ToPixel(GetSplashLogoStyle(2).background);
    EXPECT_TRUE(white.r == 255 && white.g == 255 && white.b == 255);
    EXPECT_TRUE(dark.r == 33 && dark.g == 44 && dark.b == 55);
}

TEST_F(SplashLogoGLESTest, BordersSourceRectsAndANullTexture)
{
    // Four texel columns of distinct colours; a 9-slice draw keeps the border columns at their
    // pixel size while the middle stretches, and a source rect picks part of the texture.
    const ColorRGBA32 columns[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                    ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 0, 255)};
    Texture2D& texture = MakeTexture(4, 4, [&](int x, int) { return columns[x]; });
    // Half grey is doubled by the shader to about 1, so the drawn pixels show the texel colours
    // themselves, within the tolerance of 2.
    const uint8_t half = NormalizedToByte(0.5f);
    const ColorRGBA32 grey(half, half, half, 255);
    const Pixel black = {0, 0, 0, 255};
    auto texel = [&](int column) {
        return Pixel{columns[column].r, columns[column].g, columns[column].b, 255};
    };
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        // Depends on x alone, because the texture's colour changes only from column to column.
        std::function<Pixel(int x)> expected; // over rows 100..199 and columns 100..499
    };
    const Case cases[] = {
        {"plain, edges snapped from halves", [&] { DrawGUITexture(Rectf(99.5f, 199.5f, 400, -100), &texture, grey, nullptr); },
         [&](int x) { return texel((x - 100) / 100); }},
        {"left and right borders of one texel", [&] {
             // The outer columns stay one pixel wide, at x = 100 and x = 499. The two middle ones
             // share the 398 pixels between them, 199 each, which is the divisor below.
             DrawGUITexture(Rectf(100, 200, 400, -100), &texture, 1, 1, 0, 0, grey, nullptr);
         },
         [&](int x) { return x == 100 ? texel(0) : x == 499 ? texel(3) : texel(1 + (x - 101) / 199); }},
        {"the source rect's right half", [&] {
             // The source rect starts at half the width, so only columns 2 and 3 are drawn, each
             // 200 pixels wide.
             DrawGUITexture(Rectf(100, 200, 400, -100), &texture, Rectf(0.5f, 0, 0.5f, 1), 0, 0, 0, 0, grey, nullptr);
         },
         [&](int x) { return texel(2 + (x - 100) / 200); }},
    };
    for (const Case& c : cases)
    {
        m_Device->Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        {
            // The scope puts back the matrices that the pixel-correct setup replaces, before the
            // pixels are read and the next case begins.
            GfxDeviceMatricesScope matrices(*m_Device);
            SetupPixelCorrectCoordinates(*m_Device, 1280, 720);
            c.draw();
        }
        const std::vector<uint8_t> pixels = Read();
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, 1280, 720, 2, [&](int x, int y) {
            // Everything outside the rectangle must still be black, so a draw that spills over by
            // a single pixel fails as well.
            return x >= 100 && x < 500 && y >= 100 && y < 200 ? c.expected(x) : black;
        })) << c.name;
    }
    // Halves round upward, also below zero: -10.5 becomes -10. That is how the plain case's edges
    // at 99.5 and 499.5 move to 100 and 500 and keep the width at 400.
    EXPECT_EQ(11, RoundfToInt(10.5f));
    EXPECT_EQ(-10, RoundfToInt(-10.5f));
    EXPECT_EQ(-11, RoundfToInt(-10.6f));
    // No texture: an error and no pixels.
    m_Device->Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The rectangle covers the whole screen and the tolerance is 0, so any pixel drawn would show.
    DrawGUITexture(Rectf(0, 720, 1280, -720), nullptr, grey, nullptr);
    EXPECT_EQ("", realdraw::FirstMismatch(Read(), 1280, 720, 0, [&](int, int) { return black; }));
}

TEST_F(SplashImageGLESTest, AnImageInModeOneFillsTheLargerScreen)
{
    // 1280 x 720 in four quadrants of their own colours.
    auto quadrant = [](int x, int y, int w, int h) {
        // The index adds 1 for the right half and 2 for the upper half. The size is a parameter so
        // that the same function paints the 1280 x 720 image and predicts the 1920 x 1080 screen.
        const int q = (x < w / 2 ? 0 : 1) + (y < h / 2 ? 0 : 2);
        const ColorRGBA32 colours[4] = {ColorRGBA32(200, 40, 40, 255), ColorRGBA32(40, 200, 40, 255),
                                        ColorRGBA32(40, 40, 200, 255), ColorRGBA32(200, 200, 40, 255)};
        return colours[q];
    };
    Texture2D& image = MakeTexture(1280, 720, [&](int x, int y) { return quadrant(x, y, 1280, 720); });
    SplashScreen::SetTexture(image);
    // Both sizes are 16:9, so fitting scales by exactly 1.5 and leaves no bars; the colour borders
    // move from 640 and 360 to 960 and 540.
    SplashScreen::SetScaleMode(SplashScreen::kScaleFit);
    SplashScreen::Render(0, 1920, 1080);
    // Grey (128, 128, 128, 255) doubled by the shader gives the texel itself (within rounding).
    const std::vector<uint8_t> pixels = Read();
    // Doubling 128 / 255 gives about 1.004, so a channel of 200 comes out near 201, which the
    // tolerance of 3 absorbs.
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, 1920, 1080, 3, [&](int x, int y) {
        const ColorRGBA32 c = quadrant(x, y, 1920, 1080);
        return Pixel{c.r, c.g, c.b, 255};
    }));
}
