#pragma once
// The parse entry: shader text in, parsed model out, with every warning and error in the list.
#include <cstddef>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Parser/ParserShader.h"

class ShaderErrors;

// Parses the text for the renderer. Returns the parsed shader (the caller deletes it) or null when
// the text was not accepted; warnings and errors go to the list either way.
ZazovoDor::ParserShader* PreParseShader(const char* text, size_t length, GfxDeviceRenderer renderer,
                                        ShaderErrors& errors);

// True when a sub-program with this platform tag is to be dropped for the renderer (null: keep).
bool ComputeIgnoreCurrentSubProgram(GfxDeviceRenderer renderer, const char* tag);

// The text stage of a shader's parse: drops the list's entries of earlier parses that are not
// program errors, parses, and answers whether the parsed shader may go on to conversion (it was
// accepted and the list holds no error). `parsed` receives the parsed shader, or null, whatever the
// answer; the caller owns it.
bool ParseShader(const char* text, size_t length, ZazovoDor::ParserShader*& parsed, ShaderErrors& errors,
                 GfxDeviceRenderer renderer);
