#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapGeometry.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

namespace builtintex
{
namespace
{
const int kDimensionCount = kTexDimAny + 1;
// Built-in objects are never saved and never shown.
const int kBuiltinHideFlags = 61;
// Built-in parameters are property values with the top two bits set.
const int32_t kBuiltinTexEnvProperty = (int32_t)0xC0000000u;
const int kAssignedBuiltinParams = 20;

TextureID s_DefaultTextures[kDimensionCount];
ZazovoDor::TexEnv s_DefaultTexEnvs[kDimensionCount];
bool s_Generated = false;

Texture2D* s_NormalMap = nullptr;
Texture2D* s_White = nullptr;
Texture2D* s_Black = nullptr;
Texture2D* s_RandomRotation = nullptr;
Texture2D* s_Red = nullptr;
Texture2D* s_Grey = nullptr;
Texture2D* s_GrayscaleRamp = nullptr;
Texture2D* s_Halo = nullptr;
Texture2D* s_Attenuation = nullptr;
Cubemap* s_BlackCube = nullptr;
Texture2D* s_NHxRoughness = nullptr;
Texture2D* s_DitherMask2D = nullptr;
Texture3D* s_DitherMask3D = nullptr;
// Seeded with 0 and used by nothing else: the rotations are the same on every run.
Rand s_RotationRand(0);

bool IsDimension(TextureDimension dimension)
{
    return dimension >= 0 && dimension < kDimensionCount;
}

int RoundToInt(float value)
{
    return (int)std::floor(value + 0.5f);
}

template<class T>
T* CreateBuiltinObject()
{
    if (!Object::IsClassIDRegistered(T::GetClassIDStatic()))
        T::RegisterClass();
    T* object = (T*)Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    object->AwakeFromLoad(4);
    object->SetHideFlags(kBuiltinHideFlags);
    return object;
}

// ---- texel generators: (texture, texel, x, y, width, height)

typedef void (*TexelGenerator)(Texture2D*, uint8_t*, int, int, int, int);
typedef void (*TexelGenerator16)(Texture2D*, uint16_t*, int, int, int, int);
typedef void (*CubeTexelGenerator)(uint8_t*, const float direction[3]);

void SetRGBA(uint8_t* t, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    t[0] = r;
    t[1] = g;
    t[2] = b;
    t[3] = a;
}

void EmptyNormalMap(Texture2D*, uint8_t* t, int, int, int, int) { SetRGBA(t, 127, 127, 255, 127); }
void White(Texture2D*, uint8_t* t, int, int, int, int) { SetRGBA(t, 255, 255, 255, 255); }
void Black(Texture2D*, uint8_t* t, int, int, int, int) { SetRGBA(t, 0, 0, 0, 0); }
void Red(Texture2D*, uint8_t* t, int, int, int, int) { SetRGBA(t, 255, 0, 0, 0); }
void Gray(Texture2D*, uint8_t* t, int, int, int, int) { SetRGBA(t, 127, 127, 127, 127); }
void GrayscaleRamp(Texture2D*, uint8_t* t, int x, int, int, int) { SetRGBA(t, (uint8_t)x, (uint8_t)x, (uint8_t)x, (uint8_t)x); }
void Empty2D(Texture2D*, uint8_t* t, int, int, int, int) { SetRGBA(t, 128, 128, 128, 128); }
void EmptyCube(uint8_t* t, const float*) { SetRGBA(t, 128, 128, 128, 128); }
void BlackCube(uint8_t* t, const float*) { SetRGBA(t, 0, 0, 0, 0); }
void Empty3D(uint8_t* t, int, int, int, int, int, int) { SetRGBA(t, 128, 128, 128, 128); }

void HaloTex(Texture2D*, uint8_t* t, int x, int y, int width, int height)
{
    const int hw = width >> 1, hh = height >> 1;
    const float u = ((float)(x - hw) + 0.5f) / (float)hw;
    const float v = ((float)(y - hh) + 0.5f) / (float)hh;
    const float d = u * u + v * v;
    *t = (uint8_t)RoundToInt(255.0f * (1.0f - (d < 1.0f ? d : 1.0f)));
}

float LightAttenuateNormalized(float distanceSqr)
{
    const float kFadeStart = 0.64000005f;
    if (distanceSqr < kFadeStart)
        return 1.0f / (1.0f + 25.0f * distanceSqr);
    if (distanceSqr <= 1.0f)
        return 1.0f / (1.0f + 25.0f * distanceSqr) * (1.0f - (distanceSqr - kFadeStart) / 0.35999995f);
    return 0.0f;
}

void LightAttenuation(Texture2D*, uint8_t* t, int x, int, int width, int)
{
    *t = (uint8_t)RoundToInt(LightAttenuateNormalized((float)x / (float)width) * 255.0f);
}

void LightAttenuation16(Texture2D*, uint16_t* t, int x, int, int width, int)
{
    *t = (uint16_t)RoundToInt(LightAttenuateNormalized((float)x / (float)width) * 65535.0f);
}

void RandomRotation(Texture2D*, uint8_t* t, int, int, int, int)
{
    const float angle = s_RotationRand.GetFloat() * 6.2831855f;
    const float c = std::cos(angle), s = std::sin(angle);
    SetRGBA(t, NormalizedToByte(0.5f + 0.5f * c), NormalizedToByte(0.5f - 0.5f * s), NormalizedToByte(0.5f + 0.5f * s),
            NormalizedToByte(0.5f + 0.5f * c));
}

void NHxRoughness8(Texture2D*, uint8_t* t, int x, int y, int width, int height)
{
    *t = (uint8_t)RoundToInt(NHxRoughness(x, y, width, height) * 255.0f);
}

void NHxRoughness16(Texture2D*, uint16_t* t, int x, int y, int width, int height)
{
    *t = (uint16_t)RoundToInt(NHxRoughness(x, y, width, height) * 65535.0f);
}

// ---- builders

template<class Texel, class Generator>
void GenerateTexture(Texture2D* texture, Generator generator)
{
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    const int bytes = GetBytesFromTextureFormat(texture->GetTextureFormat());
    uint8_t* row = texture->GetWritableImageData(0);
    if (!row)
        return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, row += bytes)
            generator(texture, (Texel*)row, x, y, width, height);
}

template<class Texel, class Generator>
Texture2D* BuildTexture(const char* name, int width, int height, TextureFormat format, Generator generator,
                        TextureColorSpace colorSpace, bool mipmaps)
{
    Texture2D* texture = CreateBuiltinObject<Texture2D>();
    texture->InitTexture(width, height, format, mipmaps ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags, 1, -1, 0);
    texture->SetStoredColorSpaceNoDirtyNoApply(colorSpace);
    texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    GenerateTexture<Texel>(texture, generator);
    if (mipmaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

Texture2D* Build8(const char* name, int width, int height, TextureFormat format, TexelGenerator generator,
                  TextureColorSpace colorSpace, bool mipmaps = false)
{
    return BuildTexture<uint8_t>(name, width, height, format, generator, colorSpace, mipmaps);
}

Texture2D* Build16(const char* name, int width, int height, TexelGenerator16 generator, TextureColorSpace colorSpace)
{
    return BuildTexture<uint16_t>(name, width, height, kTexFormatAlpha16Bit, generator, colorSpace, false);
}

void ClampAndApply(Texture* texture)
{
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->ApplySettings();
}

Cubemap* BuildCubeTexture(const char* name, int size, TextureFormat format, CubeTexelGenerator generator,
                          TextureColorSpace colorSpace)
{
    Cubemap* cube = CreateBuiltinObject<Cubemap>();
    cube->InitTexture(size, size, format, Texture2D::kNoneInitFlags, 6, -1, 0);
    cube->SetStoredColorSpaceNoDirtyNoApply(colorSpace);
    cube->SetName(name);
    const int bytes = GetBytesFromTextureFormat(format);
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* texel = cube->GetWritableImageData(face);
        if (!texel)
            continue;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, texel += bytes)
            {
                // Both generators ignore the direction; it is the texel centre's all the same.
                float direction[3];
                TexelCoordToVect(face, (float)x, (float)y, size, direction, 0);
                generator(texel, direction);
            }
    }
    cube->UpdateImageDataDontTouchMipmap();
    ClampAndApply(cube);
    return cube;
}

template<class T>
void GenerateVolume(T* texture, uint8_t* texel, int width, int height, int depth,
                    void (*generator)(uint8_t*, int, int, int, int, int, int))
{
    const int bytes = GetBytesFromTextureFormat(texture->GetTextureFormat());
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, texel += bytes)
                generator(texel, x, y, z, width, height, depth);
}

Texture3D* BuildDefault3D()
{
    Texture3D* texture = CreateBuiltinObject<Texture3D>();
    texture->InitTexture(1, 1, 1, kTexFormatRGBA32Bit, false);
    texture->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
    texture->SetName("OstraDefault3D");
    if (uint8_t* data = texture->GetImageDataPointer())
        GenerateVolume(texture, data, 1, 1, 1, Empty3D);
    texture->UpdateImageData(false);
    return texture;
}

Texture2DArray* BuildDefault2DArray()
{
    Texture2DArray* texture = CreateBuiltinObject<Texture2DArray>();
    texture->InitTexture(1, 1, 1, kTexFormatRGBA32Bit, false);
    texture->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
    texture->SetName("OstraDefault2DArray");
    if (uint8_t* data = texture->GetImageDataPointer())
        GenerateVolume(texture, data, 1, 1, 1, Empty3D);
    texture->UpdateImageData(false);
    return texture;
}

void GenerateDitherTextures()
{
    static const uint8_t kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    uint8_t layers[16][16];
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 16; ++i)
        {
            const bool set = kPattern[i] < j;
            layers[j][i] = set ? 255 : 0;
            layers[15 - j][i] = set ? 0 : 255;
        }

    Texture2D* mask2D = CreateBuiltinObject<Texture2D>();
    mask2D->InitTexture(4, 64, kTexFormatAlpha8, Texture2D::kNoneInitFlags, 1, -1, 0);
    mask2D->SetName("OstraDitherMask2D");
    mask2D->GetSettings().m_FilterMode = kTexFilterNearest;
    mask2D->GetSettings().m_Aniso = 0;
    mask2D->ApplySettings();
    if (uint8_t* data = mask2D->GetWritableImageData(0))
        memcpy(data, layers, sizeof(layers));

    if (GetGraphicsCaps().has3DTextures)
    {
        Texture3D* mask3D = CreateBuiltinObject<Texture3D>();
        mask3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false);
        mask3D->SetName("OstraDitherMask3D");
        mask3D->GetSettings().m_FilterMode = kTexFilterNearest;
        mask3D->GetSettings().m_Aniso = 0;
        mask3D->ApplySettings();
        if (uint8_t* data = mask3D->GetImageDataPointer())
            memcpy(data, layers, sizeof(layers));
        mask3D->UpdateImageData(false);
        s_DitherMask3D = mask3D;
    }
    mask2D->UpdateImageData();
    s_DitherMask2D = mask2D;
}

TextureID IDOf(const Texture* texture)
{
    return texture ? texture->GetTextureID() : TextureID();
}
} // namespace

float NHxRoughness(int x, int y, int width, int height)
{
    const float nh = powf((float)x / ((float)width - 1.0f), 0.25f);
    const float r = (float)y / ((float)height - 0.5f);
    float n = 10.0f / log2f(0.03f + (1.0f - r) * 0.968f);
    n = n * n;
    n = n * 0.25f;
    float v = powf(nh, n) * ((n + 2.0f) / 6.2831855f) / 445.72195f;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    v = v <= 0.0031308f ? 12.92f * v : 1.055f * powf(v, 0.41666669f) - 0.055f;
    if (r <= 0.05f && x >= width - 1)
        v *= r / 0.05f;
    return v;
}

void GenerateBuiltinTextures()
{
    if (s_Generated)
        return;
    s_Generated = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool has16Bit = caps.supportsTextureFormat[kTexFormatAlpha16Bit];

    s_NormalMap = Build8("OstraNormalMap", 4, 4, kTexFormatRGBA32Bit, EmptyNormalMap, kTexColorSpaceLinear);
    s_White = Build8("OstraWhite", 4, 4, kTexFormatRGBA32Bit, White, kTexColorSpaceSRGB);
    s_Black = Build8("OstraBlack", 4, 4, kTexFormatRGBA32Bit, Black, kTexColorSpaceSRGB);
    s_RandomRotation = Build8("OstraRandomRotation", 16, 16, kTexFormatRGBA32Bit, RandomRotation, kTexColorSpaceLinear);
    s_Red = Build8("OstraRed", 4, 4, kTexFormatRGBA32Bit, Red, kTexColorSpaceSRGB, true);
    s_Grey = Build8("OstraGrey", 4, 4, kTexFormatRGBA32Bit, Gray, kTexColorSpaceSRGB);
    s_GrayscaleRamp = Build8("OstraGrayscaleRamp", 256, 2, kTexFormatRGBA32Bit, GrayscaleRamp, kTexColorSpaceLinear);
    ClampAndApply(s_GrayscaleRamp);
    s_Halo = Build8("OstraHalo", 64, 64, kTexFormatAlpha8, HaloTex, kTexColorSpaceLinear);
    ClampAndApply(s_Halo);
    s_Attenuation = has16Bit ? Build16("OstraAttenuation", 1024, 1, LightAttenuation16, kTexColorSpaceLinear)
                             : Build8("OstraAttenuation", 1024, 1, kTexFormatAlpha8, LightAttenuation, kTexColorSpaceLinear);
    ClampAndApply(s_Attenuation);
    s_BlackCube = BuildCubeTexture("OstraBlackCube", 1, kTexFormatRGBA32Bit, BlackCube, kTexColorSpaceSRGB);

    s_DefaultTextures[kTexDim2D] =
        IDOf(Build8("OstraDefault2D", 16, 16, kTexFormatRGBA32Bit, Empty2D, kTexColorSpaceSRGB));
    if (caps.has3DTextures)
        s_DefaultTextures[kTexDim3D] = IDOf(BuildDefault3D());
    if (caps.has2DArrayTextures)
        s_DefaultTextures[kTexDim2DArray] = IDOf(BuildDefault2DArray());
    s_DefaultTextures[kTexDimCUBE] =
        IDOf(BuildCubeTexture("OstraDefaultCube", 1, kTexFormatRGBA32Bit, EmptyCube, kTexColorSpaceSRGB));

    s_DefaultTextures[kTexDimAny] = s_DefaultTextures[kTexDim2D];
    const ZazovoDor::FastPropertyName defaultName("default TexEnvs");
    for (int d = 0; d < kDimensionCount; ++d)
        s_DefaultTexEnvs[d].SetTextureInfo(s_DefaultTextures[d], d, defaultName);
    // Draws of a texture property nobody set sample these.
    ZazovoDor::SetDefaultTexEnvs(s_DefaultTexEnvs);

    GenerateDitherTextures();
    s_NHxRoughness = has16Bit ? Build16("OstraNHxRoughness", 256, 64, NHxRoughness16, kTexColorSpaceLinear)
                              : Build8("OstraNHxRoughness", 256, 64, kTexFormatAlpha8, NHxRoughness8, kTexColorSpaceLinear);
    ClampAndApply(s_NHxRoughness);
    ReinitBuiltinTextures();
}

void ForgetBuiltinTextures()
{
    s_Generated = false;
    for (int d = 0; d < kDimensionCount; ++d)
    {
        s_DefaultTextures[d] = TextureID();
        s_DefaultTexEnvs[d] = ZazovoDor::TexEnv();
    }
    s_NormalMap = s_White = s_Black = s_RandomRotation = s_Red = s_Grey = s_GrayscaleRamp = nullptr;
    s_Halo = s_Attenuation = s_NHxRoughness = s_DitherMask2D = nullptr;
    s_BlackCube = nullptr;
    s_DitherMask3D = nullptr;
    s_RotationRand = Rand(0);
}

void ReinitBuiltinTextures()
{
    Texture* const assigned[kAssignedBuiltinParams] = {
        s_White,     s_Black,     s_Red,       s_Grey,      s_Grey,          s_GrayscaleRamp, s_GrayscaleRamp,
        s_NormalMap, s_BlackCube, s_Black,     s_Black,     s_Black,         s_Black,         s_Black,
        s_Black,     s_DitherMask3D, s_DitherMask2D, s_RandomRotation, s_NHxRoughness, s_BlackCube,
    };
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (int index = 0; index < kAssignedBuiltinParams; ++index)
    {
        ZazovoDor::FastPropertyName name;
        name.index = kBuiltinTexEnvProperty + index;
        const Texture* texture = assigned[index];
        values.GetWritableTexEnvParam(index).SetTextureInfo(IDOf(texture), texture ? texture->GetDimension() : 0, name);
    }
}

Texture2D* GetWhiteTexture() { return s_White; }
Texture2D* GetBlackTexture() { return s_Black; }
Cubemap* GetBlackCube() { return s_BlackCube; }
TextureID GetBlackTextureID() { return IDOf(s_Black); }
TextureID GetBlackCubeTextureID() { return IDOf(s_BlackCube); }
Texture2D* GetHaloTexture() { return s_Halo; }
Texture2D* GetAttenuationTexture() { return s_Attenuation; }
Texture2D* GetDitherMaskTexture2D() { return s_DitherMask2D; }
Texture3D* GetDitherMaskTexture3D() { return s_DitherMask3D; }

TextureID GetDefaultTexture(TextureDimension dimension)
{
    return IsDimension(dimension) ? s_DefaultTextures[dimension] : TextureID();
}

const ZazovoDor::TexEnv* GetDefaultTexEnv(TextureDimension dimension)
{
    return IsDimension(dimension) ? &s_DefaultTexEnvs[dimension] : nullptr;
}

void SetDefaultTexture(TextureDimension dimension, TextureID id)
{
    if (!IsDimension(dimension))
        return;
    s_DefaultTextures[dimension] = id;
    s_DefaultTexEnvs[dimension].m_TextureID = id;
    s_DefaultTexEnvs[dimension].m_TexDim = dimension;
    ZazovoDor::SetDefaultTexEnvs(s_DefaultTexEnvs);
}
} // namespace builtintex
