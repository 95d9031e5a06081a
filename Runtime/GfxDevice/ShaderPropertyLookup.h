#pragma once
// Where a shader parameter's value comes from: the local sheet, the global sheet or the device's
// built-in values, in that order, with a default when nothing has it.
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderTexEnv.h"

class ShaderPropertySheet;

namespace ZazovoDor
{
namespace shaderprops
{
enum PropertySource
{
    kSourceLocal = 0,
    kSourceGlobal = 1,
    kSourceBuiltin = 2,
    kSourceUnnamed = 3,
    kSourceNotFound = 4
};

struct PropertyLocation
{
    int32_t index;  // position within its type for values, byte offset for textures and buffers, built-in index
    int32_t source; // PropertySource
};

const float* GetFloat(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                      PropertyLocation& location, int& arraySize);
const Vector4f* GetVector(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                          PropertyLocation& location, int& arraySize);
const Matrix4x4f* GetMatrix(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                            PropertyLocation& location, int& arraySize);
// A dimension of 6 accepts any texture.
const TexEnv* GetTexEnv(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                        TextureDimension dimension, PropertyLocation& location);
// Null when no sheet holds a set buffer of that name.
const ComputeBufferID* GetComputeBuffer(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                        FastPropertyName name, PropertyLocation& location);
} // namespace shaderprops

// The default environments, kTexDimAny + 1 of them indexed by dimension, that stand in for a texture
// nobody set; the texture layer installs them once its default textures exist (null removes them).
void SetDefaultTexEnvs(const TexEnv* perDimension);

// The 12-byte binding record of a texture environment; without a texture, the default of its dimension.
GfxTextureParam PrepareTexEnvData(const TexEnv& texEnv, int textureUnit, int samplerIndex);
} // namespace ZazovoDor
