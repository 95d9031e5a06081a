// The video texture base through a test subclass that plays frames of packed 4:2:2 and planar
// 4:2:0 pictures: the colour formula, rows written bottom-up, the broadcasts the audio module
// forwards, and image sizes past 32 bits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Audio/BaseVideoTexture.h"
#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Audio/AudioSourceFixture.h"

namespace VideoTextureTestsSupport
{
// Each frame is two rows of 4 pixels: row 0 black (Y 16), row 1 near white (Y 235), grey chroma.
class TestVideoTexture : public BaseVideoTexture
{
    DECLARE_OBJECT_CLASS(TestVideoTexture, BaseVideoTexture, 900237, false, false)

public:
    TestVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
    void Update() override
    {
        ++frames;
        const uint8_t bytes[16] = {16, 128, 16, 128, 16, 128, 16, 128, 235, 128, 235, 128, 235, 128, 235, 128};
        uint16_t packed[8];
        std::memcpy(packed, bytes, sizeof(packed));
        YUYVToRGBA(packed);
        UploadTextureData();
    }
    void Planar(const YuvFrame& frame) { YuvToRgb(&frame); }
    int frames = 0;
};
IMPLEMENT_OBJECT_SERIALIZE(TestVideoTexture)

// Colour bytes of an image pixel (buffer format ARGB: alpha first).
std::vector<int> Pixel(const BaseVideoTexture& texture, int x, int row)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(texture.GetImageBuffer() + row * texture.GetDataWidth() + x);
    return {p[0], p[1], p[2], p[3]};
}

class VideoTextureTest : public AudioSourceTestsSupport::AudioSourceTest
{
protected:
    void RegisterMoreClasses() override { TestVideoTexture::RegisterClass(); }
    TestVideoTexture* MakeTexture()
    {
        TestVideoTexture* texture =
            static_cast<TestVideoTexture*>(Object::Produce(TestVideoTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->AwakeFromLoad(0);
        m_Objects.push_back(texture->GetInstanceID());
        return texture;
    }
};

TEST_F(VideoTextureTest, FramesPlayBottomUpInTheColourFormula)
{
    struct Row
    {
        uint8_t y, u, v;
        int r, g, b;
    };
    const Row rows[] = {{16, 128, 128, 0, 0, 0}, {235, 128, 128, 254, 254, 254}, {81, 90, 240, 254, 0, 0}, {0, 0, 0, 0, 135, 0}};
    for (const Row& row : rows)
    {
        uint8_t rgb[3];
        VideoYuvToRgb(row.y, row.u, row.v, rgb);
        EXPECT_EQ((std::vector<int>{row.r, row.g, row.b}), (std::vector<int>{rgb[0], rgb[1], rgb[2]})) << int(row.y);
    }

    TestVideoTexture* texture = MakeTexture();
    EXPECT_EQ(16, texture->GetDataWidth());
    EXPECT_EQ(1024, texture->GetRuntimeMemorySize());
    EXPECT_EQ(nullptr, texture->GetImageBuffer());
    texture->InitVideoMemory(4, 2);
    ASSERT_NE(nullptr, texture->GetImageBuffer());
    EXPECT_EQ((std::vector<int>{255, 0, 0, 0}), Pixel(*texture, 3, 1)) << "opaque black before the first frame";
    EXPECT_FLOAT_EQ(0.25f, texture->GetTexelSizeX());

    // Paused, the broadcast clears the update flag and decodes nothing; playing, a frame a call.
    InitializeAudioModule();
    IAudio* audio = GetIAudio();
    ASSERT_NE(nullptr, audio);
    audio->UpdateVideoTextures();
    EXPECT_EQ(0, texture->frames);
    EXPECT_FALSE(texture->DidUpdateThisFrame());
    texture->Play();
    audio->UpdateVideoTextures();
    audio->UpdateVideoTextures();
    EXPECT_EQ(2, texture->frames);
    EXPECT_TRUE(texture->DidUpdateThisFrame());
    // Source row 0 (black) is the image's last row, row 1 (white) its first.
    EXPECT_EQ((std::vector<int>{255, 0, 0, 0}), Pixel(*texture, 0, 1));
    EXPECT_EQ((std::vector<int>{255, 254, 254, 254}), Pixel(*texture, 2, 0));
    audio->PauseVideoTextures();
    EXPECT_FALSE(texture->IsPlaying());
    texture->Play();
    audio->StopVideoTextures();
    EXPECT_FALSE(texture->IsPlaying());

    // Planar 4:2:0: a red block over a white one, alpha bytes kept.
    const uint8_t luma[8] = {81, 81, 81, 81, 235, 235, 235, 235};
    const uint8_t u[2] = {90, 128}, v[2] = {240, 128};
    YuvFrame frame = {luma, u, v, 4, 2, 4, 2, 0, 0, 1};
    texture->Planar(frame);
    EXPECT_EQ((std::vector<int>{255, 254, 0, 0}), Pixel(*texture, 0, 1)) << "the top source row at the bottom";
    frame.u = nullptr;
    texture->Planar(frame);

    // Sizes past 32 bits, in pixels or in bytes: logged, nothing allocated.
    LogCapture log;
    texture->InitVideoMemory(70000, 70000);
    EXPECT_EQ(nullptr, texture->GetImageBuffer());
    texture->InitVideoMemory(40000, 40000);
    EXPECT_EQ(nullptr, texture->GetImageBuffer());
    EXPECT_EQ(2u, log.Count("integer overflow in multiplication"));
    texture->InitVideoMemory(1, 0x7FFFFFFF);
    EXPECT_EQ(1u, log.Count("integer overflow in addition"));
    EXPECT_EQ(nullptr, texture->GetImageBuffer());
    texture->Update();
    texture->UploadTextureData();
}
} // namespace VideoTextureTestsSupport

namespace VideoTextureTestsSupport
{
// Packed 4:2:2 rows of every byte value, at widths that do and do not fill the converter's wide
// steps, come out as the colour formula gives each pixel, rows bottom-up; a row's stride may pass its width.
TEST(VideoTextureConversion, PackedRowsOfEveryWidthMatchTheColourFormula)
{
    // Random rows, and (width 256) rows in which every Y, U and V byte value comes by many times.
    for (int width : {2, 7, 15, 16, 17, 33, 64, 256})
    {
        SCOPED_TRACE(width);
        const bool sweep = width == 256;
        const int height = sweep ? 64 : 3, stride = width + 3; // in 16-bit units: a Y and a chroma byte each
        std::vector<uint16_t> packed(size_t(stride) * height);
        uint32_t seed = 12345u + uint32_t(width);
        for (uint16_t& word : packed)
        {
            seed = seed * 1664525u + 1013904223u;
            word = uint16_t(seed >> 16);
        }
        for (int row = 0; sweep && row < height; ++row)
            for (int x = 0; x < width; ++x)
            {
                const int pair = x / 2;
                const int chroma = x % 2 == 0 ? (2 * row + pair) & 255 : (3 * pair + 5 * row) & 255;
                packed[size_t(row) * stride + x] = uint16_t(((x + row) & 255) | chroma << 8);
            }
        std::vector<uint32_t> image(size_t(width) * height, 0x12345678u);
        ConvertYUYVToRGBA(packed.data(), stride, image.data(), width, height);
        for (int row = 0; row < height; ++row)
        {
            const uint8_t* src = reinterpret_cast<const uint8_t*>(packed.data() + size_t(row) * stride);
            const uint8_t* dst = reinterpret_cast<const uint8_t*>(image.data() + size_t(height - 1 - row) * width);
            for (int x = 0; x < width; ++x)
            {
                const int pair = x / 2;
                const uint8_t* p = dst + x * 4;
                if (pair * 2 + 1 >= width)
                {
                    EXPECT_EQ(0x12345678u, image[size_t(height - 1 - row) * width + x]) << "an unpaired last pixel is left";
                    continue;
                }
                uint8_t rgb[3];
                VideoYuvToRgb(src[x * 2], src[pair * 4 + 1], src[pair * 4 + 3], rgb);
                EXPECT_EQ((std::vector<int>{255, rgb[0], rgb[1], rgb[2]}), (std::vector<int>{p[0], p[1], p[2], p[3]}))
                    << "row " << row << " pixel " << x;
            }
        }
    }
}
} // namespace VideoTextureTestsSupport
