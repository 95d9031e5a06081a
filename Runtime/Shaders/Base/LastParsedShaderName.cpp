#include "Runtime/Shaders/Base/LastParsedShaderName.h"

#include "Runtime/Foundation/Startup/RuntimeStatic.h"

namespace
{
// Created on first use (parsing may run before the table does) and freed with the runtime, so no
// name outlives the allocators.
RuntimeStatic<core::string> g_LastParsedShaderName(kMemShader);
RegisterRuntimeInitializeAndCleanup g_LastParsedShaderNameRegistration(RuntimeStatic<core::string>::StaticInitialize,
                                                                      RuntimeStatic<core::string>::StaticDestroy, 0,
                                                                      &g_LastParsedShaderName);
} // namespace

namespace ZazovoDor
{
core::string& LastParsedShaderName() { return *g_LastParsedShaderName; }
} // namespace ZazovoDor
