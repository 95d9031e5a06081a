#pragma once
// sRGB transfer curves and the colour space the player renders in.
#include "Runtime/Foundation/Math/Color.h"

enum ColorSpace
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

// r, g, b converted; alpha copied.
ColorRGBAf GammaToLinearSpace(const ColorRGBAf& c);
ColorRGBAf LinearToGammaSpace(const ColorRGBAf& c);

// The colour converted to linear space when the player renders in linear space.
ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& c);

// Asks the player settings (through the installed query), caches and returns the result;
// -1 while no player settings exist.
int GetActiveColorSpace();
// The value of the last GetActiveColorSpace; -1 before the first.
int GetCachedActiveColorSpace();

// The player settings live above the core. Their owner installs this query once settings can be
// loaded: it returns -1 when no settings are loaded, else the validated colour space (the desired
// one when the device supports sRGB, else 0). Without a query there are no settings.
typedef int (*ValidatedColorSpaceQuery)();
void SetValidatedColorSpaceQuery(ValidatedColorSpaceQuery query);
