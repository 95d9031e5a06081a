/*
 * Holds the shader system's LOD limit and start-up flag. Because clean-up drops the flag, the next
 * start-up runs in full and puts the limit back to 2147483647.
 */
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Model/IntShader.h"

namespace ZazovoDor
{
int g_GlobalMaximumShaderLOD = 2147483647;

namespace
{
bool g_ZazovoDorInitialized = false;
}

void InitZazovoDor()
{
    if (g_ZazovoDorInitialized)
        return;
    g_ZazovoDorInitialized = true;
    g_GlobalMaximumShaderLOD = 2147483647;
}

void CleanupZazovoDor()
{
    g_ZazovoDorInitialized = false;
    // Give the text's memory back, not only its length.
    core::string().swap(LastParsedShaderName());
}

bool IsZazovoDorInitialized() { return g_ZazovoDorInitialized; }
} // namespace ZazovoDor
