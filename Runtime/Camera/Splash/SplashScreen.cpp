#include "Runtime/Camera/Splash/SplashScreen.h"

#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Runtime/Textures/Texture2D.h"

const char* const kSplashLogoTextureName = "OstraSplash-cube.png";

namespace
{
const unsigned kClearColorDepthStencil = 7;

float SmoothStepTo(float from, float to, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float f = t * t * (3.0f - 2.0f * t);
    return from * (1.0f - f) + to * f;
}

PPtr<Texture2D> gSplashTexture;
SplashScreen::ScaleMode gSplashScaleMode = SplashScreen::kScaleNatural;

void DrawSplashImage(GfxDevice& device, Texture2D& texture, const Rectf& rect, int screenWidth, int screenHeight)
{
    ColorRGBAf clear(0.0f, 0.0f, 0.0f, 1.0f);
    if (gSplashScaleMode == SplashScreen::kScaleNaturalWithOverscan)
    {
        clear = texture.GetPixel(0, 0, 0);
        clear.a = 1.0f;
    }
    device.Clear(kClearColorDepthStencil, clear, 1.0f, 0);
    GfxDeviceMatricesScope matrices(device);
    SetupPixelCorrectCoordinates(device, screenWidth, screenHeight);
    const uint8_t half = NormalizedToByte(0.5f);
    DrawGUITexture(rect, &texture, ColorRGBA32(half, half, half, NormalizedToByte(1.0f)), nullptr);
}
} // namespace

void SplashTiming::Begin(double now)
{
    m_FadeStartedAt = 0.0;
    m_StartTime = now;
}

float SplashTiming::UpdateLogoAlpha(double now)
{
    if (GetLifetime(now) < GetFadeStartTime())
        return 1.0f;
    if (m_FadeStartedAt == 0.0)
        m_FadeStartedAt = now;
    double faded = now - m_FadeStartedAt;
    if (faded > kFadeLength)
        faded = kFadeLength;
    return SmoothStepTo(1.0f, 0.0f, (float)(faded * 2.0));
}

bool SplashTiming::IsFadeComplete(double now) const
{
    return m_FadeStartedAt != 0.0 && now >= m_FadeStartedAt + kFadeLength;
}

void SplashTiming::SkipLogo(double now)
{
    if (m_FadeStartedAt == 0.0)
        m_FadeStartedAt = now;
    m_StartTime -= (double)GetDuration();
}

SplashLogoStyle GetSplashLogoStyle(int style)
{
    SplashLogoStyle colours;
    if (style == 0)
    {
        colours.logoTint = ColorRGBAf(17.0f / 255.0f, 22.0f / 255.0f, 27.0f / 255.0f, 1.0f);
        colours.background = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else
    {
        colours.logoTint = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        colours.background = ColorRGBAf(33.0f / 255.0f, 44.0f / 255.0f, 55.0f / 255.0f, 1.0f);
    }
    return colours;
}

Rectf GetSplashLogoRect(int screenWidth, int screenHeight, int logoDataWidth, int logoDataHeight)
{
    const int smaller = screenWidth < screenHeight ? screenWidth : screenHeight;
    const int base = (smaller >= 512 || smaller < 256) ? 512 : 256;
    const int width = (int)((float)base * 0.9f);
    const int height = logoDataWidth > 0 ? (int)((float)logoDataHeight / (float)logoDataWidth * (float)width) : 0;
    const float left = (float)screenWidth * 0.5f - (float)(width / 2);
    const float top = (float)screenHeight * 0.5f + (float)(height / 2);
    return Rectf(left, top, (float)width, (float)-height);
}

void DrawSplashLogo(GfxDevice& device, Texture2D* logo, int style, float alpha, int screenWidth, int screenHeight)
{
    if (logo == nullptr)
        return;
    const SplashLogoStyle colours = GetSplashLogoStyle(style);
    device.Clear(kClearColorDepthStencil, colours.background, 1.0f, 0);
    GfxDeviceMatricesScope matrices(device);
    SetupPixelCorrectCoordinates(device, screenWidth, screenHeight);
    ColorRGBAf tint = colours.logoTint;
    tint.a = alpha;
    DrawGUITexture(GetSplashLogoRect(screenWidth, screenHeight, logo->GetDataWidth(), logo->GetDataHeight()), logo,
                   ColorRGBA32(tint), nullptr);
}

void SplashScreen::SetTexture(Texture2D& texture)
{
    gSplashTexture = PPtr<Texture2D>(&texture);
}

void SplashScreen::SetScaleMode(ScaleMode mode)
{
    gSplashScaleMode = mode;
}

Rectf SplashScreen::CalculateRect(ScaleMode mode, int w, int h, int W, int H)
{
    const float aspect = H != 0 ? (float)W / (float)H : 1.0f;
    int sw = W, sh = H;
    if (mode == kScaleFit || mode == kScaleFill)
    {
        const bool wider = aspect >= (h != 0 ? (float)w / (float)h : 1.0f);
        if (wider != (mode == kScaleFill))
        {
            sw = w;
            sh = (int)((float)w / aspect);
        }
        else
        {
            sw = (int)((float)h * aspect);
            sh = h;
        }
    }
    else if (mode == kScaleNatural || mode == kScaleNaturalWithOverscan)
    {
        const int c = mode == kScaleNaturalWithOverscan ? (W / 5) & ~3 : 0;
        const int a = mode == kScaleNaturalWithOverscan ? (H / 3) & ~3 : 0;
        if (w < W - c)
        {
            sw = w + c;
            sh = (int)((float)(w + c) / aspect);
        }
        if (h < sh - a)
        {
            sw = (int)((float)(h + a) * aspect);
            sh = h + a;
        }
    }
    const int x = (w - sw) / 2;
    const int y = h - (h - sh) / 2;
    return Rectf((float)x, (float)y, (float)sw, (float)-sh);
}

void SplashScreen::Render(int frames, int screenWidth, int screenHeight)
{
    Texture2D* texture = gSplashTexture;
    if (texture == nullptr)
        return;
    const Rectf rect = CalculateRect(gSplashScaleMode, screenWidth, screenHeight, texture->GetDataWidth(),
                                     texture->GetDataHeight());
    GfxDevice& device = GetGfxDevice();
    if (frames == 0)
    {
        DrawSplashImage(device, *texture, rect, screenWidth, screenHeight);
        return;
    }
    for (int frame = 0; frame < frames; ++frame)
    {
        device.BeginFrame();
        if (!device.IsValidState() && !device.HandleInvalidState())
            break;
        DrawSplashImage(device, *texture, rect, screenWidth, screenHeight);
        device.EndFrame();
        device.PresentFrame();
    }
}

bool SplashScreen::Render(const unsigned char* bytes, unsigned size, ScaleMode mode, int frames, int screenWidth,
                          int screenHeight)
{
    if (bytes == nullptr || size == 0)
        return false;
    Texture2D* texture =
        static_cast<Texture2D*>(ProduceObjectOfType<Texture2D>(kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return false;
    Object::AllocateAndAssignInstanceID(texture);
    texture->SetStoredColorSpaceNoDirtyNoApply((TextureColorSpace)1);
    const bool decoded = LoadMemoryBufferIntoTexture(*texture, bytes, size, kLoadImageUncompressed, false);
    if (decoded)
    {
        SetTexture(*texture);
        SetScaleMode(mode);
        Render(frames, screenWidth, screenHeight);
    }
    gSplashTexture = PPtr<Texture2D>();
    DestroySingleObject(texture);
    return decoded;
}
