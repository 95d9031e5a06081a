#pragma once
// What a property sheet needs of a texture object to bind it.
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

class Texture;

void GetMaterialTextureInfo(const Texture& texture, ShaderTextureInfo& out);
