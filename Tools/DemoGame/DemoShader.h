#pragma once
// The demo's own shader text. The tool refuses to write the game when it does not parse.
#include <string>

extern const char* const kDemoShaderText;

// True when the demo shader parses without errors; otherwise the logged errors are in `error`.
bool DemoShaderParses(std::string* error);
