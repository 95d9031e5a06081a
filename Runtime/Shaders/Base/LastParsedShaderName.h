#pragma once
// The name of the shader being parsed or converted. The shader system's console messages quote it,
// and a sub-program built from a shader keeps it until it compiles.
#include "Runtime/Foundation/Memory/core_string.h"

namespace ZazovoDor
{
core::string& LastParsedShaderName();
}
