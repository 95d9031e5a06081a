#pragma once
// The start-up splash: the engine logo on a plain background, faded out after a fixed time, or the
// application's own image scaled to the screen. The player drives the sequence and owns the clock;
// everything here takes the time and the screen size as arguments.
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"

class GfxDevice;
class Texture2D;

extern const char* const kSplashLogoTextureName; // "OstraSplash-cube.png", a built-in texture

// The logo's timing, in seconds of the player's clock.
class SplashTiming
{
public:
    static float GetDuration() { return 4.5f; }
    // 4.5 - 0.5 - 0.2, the 0.2 taken as a float.
    static double GetFadeStartTime() { return (double)GetDuration() - kFadeLength - (double)0.2f; }

    void Begin(double now);
    double GetLifetime(double now) const { return now - m_StartTime; }
    // Starts the fade once the lifetime reaches the fade start, then gives the logo's alpha.
    float UpdateLogoAlpha(double now);
    bool IsFadeComplete(double now) const;
    // The logo is over at once (a device showing its own splash).
    void SkipLogo(double now);
    double GetFadeStartedAt() const { return m_FadeStartedAt; }

private:
    static constexpr double kFadeLength = 0.5;
    double m_StartTime = 0.0;
    double m_FadeStartedAt = 0.0; // 0 until the fade starts
};

struct SplashLogoStyle
{
    ColorRGBAf logoTint;
    ColorRGBAf background;
};
// Style 0: a dark logo on white; any other style: a white logo on (33, 44, 55).
SplashLogoStyle GetSplashLogoStyle(int style);
// The logo's rectangle in pixel-correct coordinates (y upward, negative height: drawn downwards).
Rectf GetSplashLogoRect(int screenWidth, int screenHeight, int logoDataWidth, int logoDataHeight);

// Clears to the style's background and draws the logo with the given alpha; the caller opens and
// presents the frame. A null logo draws nothing.
void DrawSplashLogo(GfxDevice& device, Texture2D* logo, int style, float alpha, int screenWidth, int screenHeight);

// The application's image drawer.
class SplashScreen
{
public:
    enum ScaleMode
    {
        kScaleNaturalWithOverscan = -1, // natural size with an overscan allowance, background from the image
        kScaleNatural = 0,              // natural size, shrunk to fit
        kScaleFit = 1,                  // fit inside the screen
        kScaleFill = 2                  // fill the screen
    };

    static void SetTexture(Texture2D& texture);
    static void SetScaleMode(ScaleMode mode);
    // The drawn rectangle of an image of data size (W, H) on a (w, h) screen.
    static Rectf CalculateRect(ScaleMode mode, int screenWidth, int screenHeight, int imageWidth, int imageHeight);
    // frames 0: draws once inside the caller's frame; otherwise each frame is begun, drawn, ended
    // and presented.
    static void Render(int frames, int screenWidth, int screenHeight);
    // Decodes a PNG or JPEG and renders it; the texture is destroyed in every case. False when the
    // bytes do not decode.
    static bool Render(const unsigned char* bytes, unsigned size, ScaleMode mode, int frames, int screenWidth,
                       int screenHeight);
};
