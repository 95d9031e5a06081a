#pragma once
// The demo's own shader text. The tool refuses to write the game when it does not parse.
#include <string>

extern const char* const kDemoShaderText;
// The vertex stage of the demo's textured passes: position by the MVP matrix, the colour and the
// first texture coordinate passed on (xlv_COLOR, xlv_TEXCOORD0).
extern const char* const kDemoColourUvVertexGlsl;

// True when the demo shader parses without errors; otherwise the logged errors are in `error`.
bool DemoShaderParses(std::string* error);
