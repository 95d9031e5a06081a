/*
 * Converts values between gamma and linear, using the piecewise sRGB curve up to 1 and plain power
 * curves beyond it. GetActiveColorSpace runs the installed query on each call and stores a usable
 * answer in a static. GetCachedActiveColorSpace reads that static without running the query.
 */
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"

#include <math.h>

static int s_CachedActiveColorSpace = kUninitializedColorSpace;
static ValidatedColorSpaceQuery s_ValidatedColorSpaceQuery = nullptr;

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return powf((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return powf(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    // Negatives clamp to 0 here, while GammaToLinearSpace keeps their sign in its straight-line
    // branch, so -0.5 does not survive a round trip.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * powf(value, 0.41666667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return powf(value, 0.45454547f);
}

ColorRGBAf GammaToLinearSpace(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

ColorRGBAf LinearToGammaSpace(const ColorRGBAf& c)
{
    return ColorRGBAf(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
}

ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& c)
{
    if (GetActiveColorSpace() == kLinearColorSpace)
        return GammaToLinearSpace(c);
    return c;
}

int GetActiveColorSpace()
{
    int space = s_ValidatedColorSpaceQuery ? s_ValidatedColorSpaceQuery() : kUninitializedColorSpace;
    // An uninitialised answer is returned but not stored, so the cache keeps the last usable
    // space.
    if (space != kUninitializedColorSpace)
        s_CachedActiveColorSpace = space;
    return space;
}

int GetCachedActiveColorSpace()
{
    return s_CachedActiveColorSpace;
}

void SetValidatedColorSpaceQuery(ValidatedColorSpaceQuery query)
{
    s_ValidatedColorSpaceQuery = query;
}
