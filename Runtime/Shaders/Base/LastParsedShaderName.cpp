#include "Runtime/Shaders/Base/LastParsedShaderName.h"

namespace ZazovoDor
{
core::string& LastParsedShaderName()
{
    // Created on first use so that parsing during static initialisation finds it.
    static core::string s_Name;
    return s_Name;
}
} // namespace ZazovoDor
