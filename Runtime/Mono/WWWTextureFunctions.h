#pragma once
// Downloads become textures in the graphics bindings, above this library: the script download
// class reaches them through these functions, which the texture bindings install when they
// register their calls.
#include "Runtime/Mono/MonoIncludes.h"

class WWW;

struct WWWTextureFunctions
{
    // The script object of a new 2D texture made from the request's data.
    MonoObject* (*createTexture)(WWW& request, bool markNonReadable);
    // Loads the request's data into the script's 2D texture.
    void (*loadImageIntoTexture)(WWW& request, MonoObject* texture);
};

// Null removes them; the download calls then say that no texture can be made.
void SetWWWTextureFunctions(const WWWTextureFunctions* functions);
