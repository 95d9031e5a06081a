#pragma once
// Shared set-up of the shader-base suites: the property-name tables and the colour space.
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"

namespace shaderbase_test
{
// The tables persist between tests; a test that tears them down builds them again itself.
inline void EnsurePropertyNameTables()
{
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
}

inline int LinearColorSpace()
{
    return kLinearColorSpace;
}
inline int GammaColorSpace()
{
    return kGammaColorSpace;
}

// Renders in the given colour space for the life of the scope.
struct ScopedColorSpace
{
    explicit ScopedColorSpace(int space)
    {
        SetValidatedColorSpaceQuery(space == kLinearColorSpace ? &LinearColorSpace : &GammaColorSpace);
        GetActiveColorSpace();
    }
    ~ScopedColorSpace()
    {
        SetValidatedColorSpaceQuery(nullptr);
        GetActiveColorSpace();
    }
};

inline ZazovoDor::FastPropertyName Name(const char* text)
{
    EnsurePropertyNameTables();
    return ZazovoDor::FastPropertyName(text);
}
} // namespace shaderbase_test
