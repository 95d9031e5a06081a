// The texture and render-texture rows run from C# (Tests/ScriptBindings/Managed/TextureChecks.cs):
// creation that fails leaves nothing, pixel access behind its two gates, levels and blocks checked
// before the native calls, raw loads, PNG round trips, and render textures before their surfaces.
#include <gtest/gtest.h>

#include <fstream>

#include "Networking/LoopbackServerSupport.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace TextureRowTests
{
// Textures that the C# side cannot set up for itself, such as one whose pixels may not be read,
// are made here and passed in as wrappers.
class TextureRowTest : public GraphicsBindingTest
{
protected:
    // A 4 x 4 texture made natively, as a loaded one would be, with its wrapper.
    Texture2D* NativeTexture(const char* name)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        // EXPECT is used because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
        texture->SetName(name);
        texture->AwakeFromLoad(4);
        return texture;
    }
};
} // namespace TextureRowTests

using namespace TextureRowTests;

// The texture holds 4 x 4 x 4 = 64 raw bytes: 63 are refused, 65 are accepted, and none at all is
// only logged. It has one mip level, so levels -1 and 1 both fail. The areas are picked to defeat
// careless arithmetic: 65536 x 65537 wraps to 65536 in 32 bits, and -1 x 4 is negative, which a
// plain "not more than 16" test would let through.
TEST_F(TextureRowTest, ReadableTexturesCheckTheirArgumentsBeforeTheNativeCalls)
{
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("new Texture2D(16385, 4): OstraException 'Failed to create texture because of invalid parameters.'\n"
              "textures left by it: 0\n"
              "size: 4x4 mips 1 format RGBA32\n"
              "pixel (1, 2): 1 0 0 1\n"
              "GetPixels32(-1): null\n"
              "GetPixels32(1): null\n"
              "GetPixels32(0) length: 16\n"
              "pixel (1, 2) after refused writes: 1\n"
              "GetPixels(65536 x 65537): null\n"
              "GetPixels(0 x 5) length: 0\n"
              "LoadRawTextureData(0 bytes): ok\n"
              "LoadRawTextureData(63 bytes): OstraException 'LoadRawTextureData: not enough data provided (will result in "
              "overread).'\n"
              "first raw byte kept: True\n"
              "LoadRawTextureData(65 bytes): ok\n"
              "raw bytes back: 64 200 137",
              Check("TextureChecks", "ReadableRows"));
    ExpectLogged(log, {{"Texture has out of range width / height", 1},
                       {"GetPixels32 failed: invalid miplevel, must be between 0 and 1", 2},
                       {"SetPixels32 failed: array of size 16 cannot contain 70000x70000 area", 1},
                       {"SetPixels32 failed: array of size 16 cannot contain -1x4 area", 1},
                       {"No texture data provided to LoadRawTextureData", 1}});
}

// PNG is lossless, so the pixels can be compared exactly. JPEG is not, so its rows check only that
// encoding still succeeds with a quality outside 0 to 100.
TEST_F(TextureRowTest, APngOfThePixelsDecodesToTheSamePixels)
{
    EXPECT_EQ("LoadImage: True\n"
              "decoded size: 4x4\n"
              "same pixels: True\n"
              "JPG at 150: True\n"
              "JPG at -5: True",
              Check("TextureChecks", "EncodedRows"));
}

TEST_F(TextureRowTest, UnreadableAndDestroyedTexturesRefuseEveryPixelRow)
{
    // The same refusal is expected from four rows. The width is not pixel data, so it stays
    // available until the texture is destroyed.
    const char* const gate = "OstraException 'Texture 'Sealed' is not readable, the texture memory can not be accessed "
                             "from scripts. You can make the texture readable in the Texture Import Settings.'";
    EXPECT_EQ(std::string("GetPixel: ") + gate + "\nSetPixel: " + gate + "\nGetPixels32: " + gate + "\nEncodeToPNG: " + gate +
                  "\nwidth still: 4\n"
                  "GetPixel of a destroyed texture: NullReferenceException ''\n"
                  "width of a destroyed texture: NullReferenceException ''",
              Check("TextureChecks", "UnreadableRows"));
}

// Gate A guards every row that hands pixel contents back, the raw bytes included; writes pass.
TEST_F(TextureRowTest, ATextureWhosePixelsMayNotBeReadRefusesEveryRead)
{
    Texture2D* texture = NativeTexture("Guarded");
    // The texture stays readable in the other sense, so the refusals must come from this flag
    // alone; the SecurityException tells them apart from the OstraException of an unreadable
    // texture.
    texture->SetReadAllowed(false);
    void* arguments[] = {Scripting::ScriptingWrapperFor(texture)};
    const char* const refusal = "SecurityException 'No read access to the texture data: Guarded'";
    EXPECT_EQ(std::string("SetPixel: ok\nGetPixel: ") + refusal + "\nGetPixels: " + refusal + "\nEncodeToJPG: " + refusal +
                  "\nGetRawTextureData: " + refusal,
              Check("TextureChecks", "ReadForbiddenRows", arguments, 1));
}

// Refused sources keep their place in the result with an empty rect, so rect i still belongs to
// source i. Only the first source's red reaches the atlas.
TEST_F(TextureRowTest, AnAtlasTakesOnlyTheSourcesWhosePixelsScriptsMayRead)
{
    BindingTest::ModeLogCapture log;
    Texture2D* forbidden = NativeTexture("Guarded");
    forbidden->SetReadAllowed(false);
    void* arguments[] = {Scripting::ScriptingWrapperFor(forbidden)};
    EXPECT_EQ("rects: 4\n"
              "rect 0 empty: False\n"
              "rect 1 empty: True\n"
              "rect 2 empty: True\n"
              "rect 3 empty: True\n"
              "atlas holds red, green, blue: True False False",
              Check("TextureChecks", "PackRows", arguments, 1));
    ExpectLogged(log, {{"Texture atlas needs textures to have Readable flag set!", 1}});
}

TEST_F(TextureRowTest, OnceScreenReadsAreForbiddenReadPixelsRaises)
{
    Texture2D* texture = NativeTexture("Target");
    void* arguments[] = {Scripting::ScriptingWrapperFor(texture)};
    // The texture itself has no restriction, so the exception can come only from this switch.
    ForbidScreenReadsFromScripts();
    EXPECT_EQ("ReadPixels: SecurityException 'Reading from the screen is not allowed when you have used a downloaded texture "
              "without proper crossdomain.xml authorization'",
              Check("TextureChecks", "ScreenReadRows", arguments, 1));
}

// The texel size is one over the side, 1 / 4 = 0.25. The refused resize to a compressed format
// returns False and logs, without raising an exception.
TEST_F(TextureRowTest, SettingsSizesWholeWritesAndCopiesReachTheTexture)
{
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("settings: Trilinear Clamp 5 -0.5\n"
              "dimension: Tex2D\n"
              "texel size: 0.25 0.25\n"
              "master texture limit: 1\n"
              "anisotropic filtering: ForceEnable\n"
              "pixels back: 16 0.533 1\n"
              "bilinear between rows: 1\n"
              "copied pixel: 0.533\n"
              "Resize: True\n"
              "resized: 8x2 RGBA32\n"
              "Resize to a compressed format: False",
              Check("TextureChecks", "SettingsRows"));
    ExpectLogged(log, {{"Can't resize to a compressed texture format", 1}});
}

// Depth requests are rounded to a supported size: 8 becomes 16, 32 comes down to 24, and zero or
// less means no depth buffer. A sample count of 3 yields no temporary texture.
TEST_F(TextureRowTest, RenderTexturesMapDepthBitsAndDimensionsBeforeTheirSurfacesExist)
{
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("depth 8: 16\n"
              "depth 32: 24\n"
              "depth 0: 0\n"
              "depth -1: 0\n"
              "depth 16: 16\n"
              "depth 24: 24\n"
              "isPowerOfTwo 256x128: True\n"
              "isPowerOfTwo 100x128: False\n"
              "isPowerOfTwo after set: False\n"
              "volume dimension: Tex3D\n"
              "dimension after isCubemap false: Tex2D\n"
              "IsCreated: False\n"
              "GetTemporary with 3 samples: null\n"
              "temporary: 64x32 depth 16",
              Check("TextureChecks", "RenderTextureRows"));
    ExpectLogged(log, {{"Attempting to release RenderTexture that were not gotten as a temp buffer", 1}});
}

namespace
{
// The picture's bytes in the loopback server's folder; its URL.
std::string ServeFile(const char* name, const dynamic_array<unsigned char>& bytes)
{
    // Binary mode keeps bytes that look like line ends unchanged. The stream closes when the
    // function returns, so the file is complete before the caller can request its URL.
    std::ofstream out(LoopbackServerFolder() + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return LoopbackHttpServer().Url(std::string("/files/") + name);
}
} // namespace

// WWW.texture and textureNonReadable make textures of a downloaded PNG (ARGB32, alpha kept) and
// JPEG (RGB24); LoadImageIntoTexture resizes a texture to the picture; other bytes give the 8 x 8
// error picture.
TEST_F(TextureRowTest, DownloadedPicturesBecomeTextures)
{
    // Port 0 means that the server is not listening, and every download below would then fail for
    // a reason unrelated to textures.
    ASSERT_NE(0, LoopbackHttpServer().Port());
    Image picture(3, 2, kTexFormatRGBA32Bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // Each pixel's colour depends on its position, so a flipped or shifted row would show.
            // Pixel (2, 1) is 40 * 2 + 10 = 90, 100 * 1 + 20 = 120, 30, and it alone has alpha
            // 128, which shows that alpha survives the download.
            uint8_t* p = picture.GetRowPtr(y) + x * 4;
            p[0] = (uint8_t)(40 * x + 10);
            p[1] = (uint8_t)(100 * y + 20);
            p[2] = 30;
            p[3] = (uint8_t)(x == 2 && y == 1 ? 128 : 255);
        }
    dynamic_array<unsigned char> png, jpeg;
    ASSERT_TRUE(ConvertImageToPNGBuffer(picture, png));
    Image grey(16, 8, kTexFormatRGB24Bit);
    // The fill uses the row size in bytes times the 8 rows, so any padding at the end of a row is
    // covered too.
    memset(grey.GetImageData(), 128, (size_t)grey.GetRowBytes() * 8);
    ASSERT_TRUE(ConvertImageToJPGBuffer(grey, jpeg, 90));
    const std::string pngUrl = ServeFile("www-picture.png", png);
    const std::string jpegUrl = ServeFile("www-picture.jpg", jpeg);
    const std::string otherUrl = LoopbackHttpServer().Url("/bytes/100");
    // The order has to match what the C# method expects: PNG, JPEG, then the bytes that are no
    // picture.
    void* arguments[] = {scripting_string_new(pngUrl.c_str()), scripting_string_new(jpegUrl.c_str()),
                         scripting_string_new(otherUrl.c_str())};
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("png: 3x2 ARGB32\n"
              "png pixel (2, 1): 90 120 30 128\n"
              "png pixel (0, 0): 10 20 30 255\n"
              "a second texture: True\n"
              "jpeg: 16x8 RGB24\n"
              "jpeg pixels: OstraException 'Texture '' is not readable, the texture memory can not be accessed from "
              "scripts. You can make the texture readable in the Texture Import Settings.'\n"
              "filled: 3x2 ARGB32, pixel (2, 1) 90 120 30 128\n"
              "not a picture: 8x8 RGB24",
              Check("TextureChecks", "DownloadedTextures", arguments, 3));
    EXPECT_EQ(0u, log.Count("this runtime has no 2D texture class"));
}
