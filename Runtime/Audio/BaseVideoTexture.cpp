/*
 * Keeps a CPU-side ARGB image for each video texture, converts YUV frames into it and sends it to
 * the graphics device. InitVideoMemory sets the size, allocates the image and creates the device
 * texture; after that a frame goes through YUYVToRGBA or YuvToRgb into the image, and
 * UploadTextureData copies the image to the device. Both conversions write the rows bottom-up and
 * share one set of fixed-point tables, which the SSE2 path reproduces in 16-bit arithmetic.
 * Textures enter a shared list when they wake and leave it in MainThreadCleanup, and the static
 * update, pause, stop, suspend and resume calls walk a copy of that list.
 */
#include "Runtime/Audio/BaseVideoTexture.h"

#include <string.h>

#include <algorithm>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Textures/TextureSettings.h"

namespace
{
// The list holds plain pointers and owns nothing, so a texture has to be taken out before it is
// destroyed. It is built on first use, which makes it independent of the order in which static
// objects are initialised.
std::vector<BaseVideoTexture*>& VideoTextures()
{
    static std::vector<BaseVideoTexture*> textures;
    return textures;
}

// Fixed-point colour tables, made when the first video texture wakes.
struct YuvTables
{
    // Each entry is one term of the conversion, with black level and chroma centre already
    // subtracted. Luma 16 gives (4768 - 4768) >> 8 = 0, and chroma 128 gives 128 >> 8 = 0 in all
    // four chroma tables, so a grey pixel is its luma entry alone. The green terms are stored
    // positive and are subtracted by the callers.
    int luma[256], redV[256], greenV[256], greenU[256], blueU[256];
    uint8_t clamp[1024]; // index x + 384 for x in [-384, 640)
    YuvTables()
    {
        for (int i = 0; i < 256; ++i)
        {
            luma[i] = (298 * i - 4768) >> 8;
            redV[i] = (409 * i - 52224) >> 8;
            greenV[i] = (208 * i - 26496) >> 8;
            greenU[i] = (100 * i - 12672) >> 8;
            blueU[i] = (516 * i - 65920) >> 8;
        }
        // Clamp(-277) reads entry 107, which holds 0, and Clamp(534) reads entry 918, which holds
        // 255. Changing a coefficient above can push sums outside the 1024 entries, so the range
        // has to be worked out again with it.
        for (int x = -384; x < 640; ++x)
            clamp[x + 384] = uint8_t(x < 0 ? 0 : (x > 255 ? 255 : x));
    }
    // Every sum of the tables lies in [-277, 534]: within the clamp table without a test.
    uint8_t Clamp(int x) const { return clamp[x + 384]; }
};

const YuvTables& Tables()
{
    static const YuvTables tables;
    return tables;
}

void LogError(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// Writes the pixel's colour bytes in the buffer format (ARGB: alpha first in memory).
inline void PutRGB(uint8_t* pixel, const uint8_t rgb[3])
{
    // Byte 0, the alpha, is left alone: it keeps the 255 that InitVideoMemory filled in.
    pixel[1] = rgb[0];
    pixel[2] = rgb[1];
    pixel[3] = rgb[2];
}
} // namespace

// Adds the table terms and clamps each channel. For y 81, u 90, v 240 the luma is 75 and the red
// term 179, giving 254; green is 75 - 91 + 15 = -1 and blue 75 - 77 = -2, and both clamp to 0.
void VideoYuvToRgb(uint8_t y, uint8_t u, uint8_t v, uint8_t rgb[3])
{
    const YuvTables& t = Tables();
    const int luma = t.luma[y];
    rgb[0] = t.Clamp(luma + t.redV[v]);
    rgb[1] = t.Clamp(luma - t.greenV[v] - t.greenU[u]);
    rgb[2] = t.Clamp(luma + t.blueU[u]);
}

// Starts with a nominal size of 16 by 16 but no image: until InitVideoMemory has run, the buffer
// is null and the conversions do nothing.
BaseVideoTexture::BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_ImageBuffer(nullptr), m_VideoWidth(16), m_VideoHeight(16), m_IsPlaying(false),
      m_DidUpdateThisFrame(false), m_UseImageBuffer(true)
{
    SetTexelSize(1.0f / 16.0f, 1.0f / 16.0f);
}

BaseVideoTexture::~BaseVideoTexture()
{
    ReleaseVideoMemory();
}

IMPLEMENT_OBJECT_SERIALIZE(BaseVideoTexture)

void BaseVideoTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    std::vector<BaseVideoTexture*>& textures = VideoTextures();
    // Waking can happen more than once for the same object; the search keeps it in the list once,
    // so that it is updated once a frame.
    if (std::find(textures.begin(), textures.end(), this) == textures.end())
        textures.push_back(this);
    // Builds the tables now, so that the first frame does not pay for them.
    Tables();
}

void BaseVideoTexture::MainThreadCleanup()
{
    if (IsGfxDevice() && GetTextureID().IsValid())
        GetGfxDevice().DeleteTexture(GetTextureID());
    std::vector<BaseVideoTexture*>& textures = VideoTextures();
    textures.erase(std::remove(textures.begin(), textures.end(), this), textures.end());
    // Swapping with an empty vector gives the list's storage back, which erase alone would not do.
    if (textures.empty())
        std::vector<BaseVideoTexture*>().swap(textures);
    Super::MainThreadCleanup();
}

// Frees the CPU image and touches neither the device nor the shared list, which MainThreadCleanup
// deals with. The destructor may release again, since the pointer is null by then.
void BaseVideoTexture::ThreadedCleanup()
{
    ReleaseVideoMemory();
}

// Four bytes a pixel at the current size; the spare row in front of the image is not counted.
int BaseVideoTexture::GetRuntimeMemorySize() const
{
    return m_VideoWidth * m_VideoHeight * 4;
}

bool BaseVideoTexture::ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool, int) const
{
    if (m_ImageBuffer == nullptr || image == nullptr)
        return false;
    // A view over the live buffer, not a copy; the blit converts from the buffer's format to that
    // of the target image.
    ImageReference source(m_VideoWidth, m_VideoHeight, m_VideoWidth * 4, GetBufferTextureFormat(), m_ImageBuffer);
    image->BlitImage(source, mode);
    return true;
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    // A power of two shares no bit with the number below it: 512 & 511 is 0, while 640 & 639 is
    // 512. Other sizes lead to a warning at most, and the set-up goes on.
    const bool powersOfTwo = width > 0 && height > 0 && (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
    if (!powersOfTwo && IsGfxDevice() && !IsNPOTTextureAllowed(false))
        DebugStringToFile("Warning! Video texture requires non-power-of-two-textures support in hardware.", 0, __FILE__, __LINE__,
                          kLogModeWarning | kLogModeNoStacktrace, GetInstanceID());
    // Must come before the new width is stored, because the release steps back by the old width to
    // find the start of the allocation.
    ReleaseVideoMemory();
    // A size below 0 is no size.
    m_VideoWidth = std::max(width, 0);
    m_VideoHeight = std::max(height, 0);
    SetTexelSize(m_VideoWidth > 0 ? 1.0f / float(m_VideoWidth) : 1.0f, m_VideoHeight > 0 ? 1.0f / float(m_VideoHeight) : 1.0f);
    if (m_UseImageBuffer)
    {
        if (m_VideoHeight == std::numeric_limits<int32_t>::max())
        {
            LogError("integer overflow in addition", GetInstanceID());
            return;
        }
        // One row more than the image, counted in 64 bits so that the product can be checked
        // before it is narrowed. 640 by 480 gives 640 * 481 = 307840 pixels, or 1231360 bytes. On
        // either error the new size stays set, but there is no buffer and no device texture is
        // made.
        const uint64_t pixels = uint64_t(uint32_t(m_VideoWidth)) * uint64_t(uint32_t(m_VideoHeight) + 1);
        if (pixels > 0xFFFFFFFFull || pixels * 4 > 0xFFFFFFFFull || pixels * 4 > uint64_t(std::numeric_limits<size_t>::max()))
        {
            LogError("integer overflow in multiplication", GetInstanceID());
            return;
        }
        uint32_t* memory = static_cast<uint32_t*>(OSTRA_MALLOC(GetMemoryLabel(), size_t(pixels) * 4));
        if (memory == nullptr)
            return;
        // The image starts one row into the allocation, leaving a spare row in front of it. This
        // pointer is therefore not the one to free; ReleaseVideoMemory undoes the offset.
        m_ImageBuffer = memory + m_VideoWidth;
        // As a little-endian word, 255 is the bytes 255, 0, 0, 0: opaque black in ARGB. YuvToRgb
        // relies on this alpha, as it writes colour bytes alone.
        std::fill(m_ImageBuffer, m_ImageBuffer + size_t(m_VideoWidth) * size_t(m_VideoHeight), 255u);
    }
    CreateGfxTextureAndUploadData();
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_ImageBuffer != nullptr)
        OSTRA_FREE(GetMemoryLabel(), m_ImageBuffer - m_VideoWidth);
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::UploadGfxTextureBuffer(uint32_t* pixels)
{
    if (!IsGfxDevice() || pixels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const TextureID id = GetTextureID();
    // The old texture goes first and the new one is made under the same id, so the size may change
    // while users of the id keep it.
    device.DeleteTexture(id);
    const int bytes = m_VideoWidth * m_VideoHeight * 4;
    device.UploadTexture2D(id, kTexDim2D, reinterpret_cast<const uint8_t*>(pixels), bytes, m_VideoWidth, m_VideoHeight,
                           GetBufferTextureFormat(), 1, 2, GetActiveTextureColorSpace());
    TextureIDMapInsert(std::make_pair(id, static_cast<Texture*>(this)));
}

// With an image buffer, the texture is made from it and counts as updated this frame. Without one,
// nothing is uploaded here and just the sampling parameters are set.
void BaseVideoTexture::CreateGfxTextureAndUploadData()
{
    if (m_UseImageBuffer)
    {
        UploadGfxTextureBuffer(m_ImageBuffer);
        m_DidUpdateThisFrame = true;
    }
    if (IsGfxDevice())
        GetGfxDevice().SetTextureParams(GetTextureID(), kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, 0.0f, false,
                                        GetActiveTextureColorSpace(), 2);
}

// Overwrites the whole of the existing device texture, so its size must still be the one it was
// created with; a new size goes through InitVideoMemory.
void BaseVideoTexture::UploadTextureData()
{
    if (m_ImageBuffer != nullptr && IsGfxDevice())
        GetGfxDevice().UploadTextureSubData2D(GetTextureID(), reinterpret_cast<const uint8_t*>(m_ImageBuffer),
                                              m_VideoWidth * m_VideoHeight * 4, 0, 0, 0, m_VideoWidth, m_VideoHeight,
                                              GetBufferTextureFormat(), GetActiveTextureColorSpace());
    // A texture that works without an image buffer counts as updated; one that should have a
    // buffer but has none does not.
    m_DidUpdateThisFrame = m_ImageBuffer != nullptr ? true : !m_UseImageBuffer;
}

void BaseVideoTexture::YUYVToRGBA(const uint16_t* pixels)
{
    YUYVToRGBA(pixels, m_VideoWidth);
}

// The stride counts 16-bit units, not bytes. YUYV takes one such unit a pixel, so tightly packed
// rows have a stride equal to the width, which is what the shorter overload passes.
void BaseVideoTexture::YUYVToRGBA(const uint16_t* pixels, int rowStride)
{
    if (m_ImageBuffer != nullptr && pixels != nullptr)
        ConvertYUYVToRGBA(pixels, rowStride, m_ImageBuffer, m_VideoWidth, m_VideoHeight);
}

#if defined(__SSE2__)
namespace
{
// Sixteen pixels (32 bytes of Y0 U Y1 V ...) into sixteen ARGB words, as the tables give them. Each
// table's entry is rewritten exactly in 16-bit lanes: luma (298y - 4768) >> 8 = ((149y + 48) >> 7) - 19
// (unsigned); red (409v - 52224) >> 8 = ((v << 8) * 409 >> 16) - 204; green (208v - 26496) >> 8 =
// (13v - 1656) >> 4 and (100u - 12672) >> 8 = (25u - 3168) >> 6; blue (516u - 65920) >> 8 =
// (129u - 16480) >> 6 (its product wraps, the difference does not).
inline void ConvertSixteenPixels(const uint8_t* src, uint8_t* dst)
{
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i lowByte = _mm_set1_epi16(0x00FF), lowWord = _mm_set1_epi32(0xFFFF);
    // The even bytes are the sixteen lumas; the odd bytes alternate U and V, one pair for two
    // pixels.
    const __m128i y0 = _mm_and_si128(b0, lowByte), y1 = _mm_and_si128(b1, lowByte);
    const __m128i c0 = _mm_srli_epi16(b0, 8), c1 = _mm_srli_epi16(b1, 8); // U low, V high in each 32-bit lane
    const __m128i u = _mm_packs_epi32(_mm_and_si128(c0, lowWord), _mm_and_si128(c1, lowWord));
    const __m128i v = _mm_packs_epi32(_mm_srli_epi32(c0, 16), _mm_srli_epi32(c1, 16));
    // The sum reaches 149 * 255 + 48 = 38043, beyond a signed 16-bit value, so the shift has to be
    // the logical one. For y 16 it is 2432 >> 7 = 19, and 19 - 19 gives 0 like the table.
    auto luma = [](__m128i y) {
        return _mm_sub_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(y, _mm_set1_epi16(149)), _mm_set1_epi16(48)), 7),
                             _mm_set1_epi16(19));
    };
    const __m128i l0 = luma(y0), l1 = luma(y1);
    // Taking the high half of (v << 8) * 409 is the same as 409v >> 8 without needing a 32-bit
    // lane: v 128 gives 204, and 204 - 204 is 0.
    const __m128i red = _mm_sub_epi16(_mm_mulhi_epu16(_mm_slli_epi16(v, 8), _mm_set1_epi16(409)), _mm_set1_epi16(204));
    const __m128i green =
        _mm_add_epi16(_mm_srai_epi16(_mm_sub_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(13)), _mm_set1_epi16(1656)), 4),
                      _mm_srai_epi16(_mm_sub_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(25)), _mm_set1_epi16(3168)), 6));
    // For u 255 the product 32895 wraps as a signed value, but subtracting 16480 brings it back to
    // 16415, and 16415 >> 6 is 256, as in the table.
    const __m128i blue = _mm_srai_epi16(_mm_sub_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(129)), _mm_set1_epi16(16480)), 6);
    // Each pair's chroma for both its pixels; the sums clamp to bytes as they pack.
    auto channel = [&](__m128i c, bool add) {
        // Doubles each chroma term so that it lines up with the two lumas of its pair: the low
        // four terms serve pixels 0 to 7, the high four pixels 8 to 15.
        const __m128i low = _mm_unpacklo_epi16(c, c), high = _mm_unpackhi_epi16(c, c);
        return add ? _mm_packus_epi16(_mm_add_epi16(l0, low), _mm_add_epi16(l1, high))
                   : _mm_packus_epi16(_mm_sub_epi16(l0, low), _mm_sub_epi16(l1, high));
    };
    const __m128i r = channel(red, true), g = channel(green, false), bl = channel(blue, true);
    // Bytes 255, R, G, B a pixel.
    const __m128i opaque = _mm_set1_epi8(char(0xFF));
    // Interleaving bytes gives 255,R and G,B pairs; interleaving those as 16-bit units then gives
    // whole pixels, still in source order.
    const __m128i arLow = _mm_unpacklo_epi8(opaque, r), arHigh = _mm_unpackhi_epi8(opaque, r);
    const __m128i gbLow = _mm_unpacklo_epi8(g, bl), gbHigh = _mm_unpackhi_epi8(g, bl);
    __m128i* out = reinterpret_cast<__m128i*>(dst);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(arLow, gbLow));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(arLow, gbLow));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(arHigh, gbHigh));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(arHigh, gbHigh));
}
} // namespace
#endif

// Converts packed YUYV rows into an image of tightly packed ARGB words, turned upside down. It
// writes alpha as well, so the image needs no earlier fill. Source and image must not overlap.
void ConvertYUYVToRGBA(const uint16_t* pixels, int rowStride, uint32_t* image, int width, int height)
{
    const YuvTables& t = Tables();
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(pixels + size_t(row) * size_t(rowStride));
        // Source row 0 lands in the last image row: with a height of 480, row 0 goes to 479 and
        // row 479 to 0.
        uint8_t* dst = reinterpret_cast<uint8_t*>(image + size_t(height - 1 - row) * size_t(width));
        int x = 0;
#if defined(__SSE2__)
        // Takes whole blocks of sixteen, and the pair loop below finishes the row with the same
        // results. A width of 22 is one block and three pairs.
        for (; x + 15 < width; x += 16, src += 32, dst += 64)
            ConvertSixteenPixels(src, dst);
#endif
        for (; x + 1 < width; x += 2, src += 4, dst += 8)
        {
            const int u = src[1], v = src[3];
            const int red = t.redV[v], green = t.greenV[v] + t.greenU[u], blue = t.blueU[u];
            const int y0 = t.luma[src[0]], y1 = t.luma[src[2]];
            dst[0] = 255, dst[1] = t.Clamp(y0 + red), dst[2] = t.Clamp(y0 - green), dst[3] = t.Clamp(y0 + blue);
            dst[4] = 255, dst[5] = t.Clamp(y1 + red), dst[6] = t.Clamp(y1 - green), dst[7] = t.Clamp(y1 + blue);
        }
    }
}

// Converts a frame with separate luma and half-resolution chroma, one U and V sample for each 2 by
// 2 block. It does nothing when a plane or the image buffer is missing.
void BaseVideoTexture::YuvToRgb(const YuvFrame* frame)
{
    if (frame == nullptr || frame->u == nullptr || frame->v == nullptr || frame->y == nullptr || m_ImageBuffer == nullptr)
        return;
    // The smaller of the two sizes is converted, so neither side is overrun; image pixels beyond
    // the frame keep their contents.
    const int width = std::min(frame->width, m_VideoWidth), height = std::min(frame->height, m_VideoHeight);
    for (int row = 0; row < height; row += 2)
    {
        for (int x = 0; x < width; x += 2)
        {
            const int cx = (frame->offsetX + x) / 2, cy = (frame->offsetY + row) / 2;
            // The step between samples allows planar chroma (1) as well as interleaved chroma (2).
            // With no offset, the block at x 6, row 4 reads chroma column 3 of chroma row 2.
            const uint8_t u = frame->u[size_t(cy) * size_t(frame->uvStride) + size_t(cx) * size_t(frame->uvStep)];
            const uint8_t v = frame->v[size_t(cy) * size_t(frame->uvStride) + size_t(cx) * size_t(frame->uvStep)];
            // The extra bounds cut the last block short when the width or height is odd.
            for (int dy = 0; dy < 2 && row + dy < height; ++dy)
                for (int dx = 0; dx < 2 && x + dx < width; ++dx)
                {
                    const uint8_t y = frame->y[size_t(frame->offsetY + row + dy) * size_t(frame->yStride) + size_t(frame->offsetX + x + dx)];
                    uint8_t rgb[3];
                    VideoYuvToRgb(y, u, v, rgb);
                    PutRGB(reinterpret_cast<uint8_t*>(m_ImageBuffer + size_t(m_VideoHeight - 1 - (row + dy)) * size_t(m_VideoWidth) +
                                                      size_t(x + dx)),
                           rgb);
                }
        }
    }
}

void BaseVideoTexture::UpdateVideoTextures()
{
    // A copy: a texture's update may destroy another.
    const std::vector<BaseVideoTexture*> textures(VideoTextures());
    for (BaseVideoTexture* texture : textures)
    {
        // Cleared before Update, so that an upload made during the update can set it again; a
        // texture that is not playing reads false for this frame.
        texture->m_DidUpdateThisFrame = false;
        if (texture->IsPlaying())
            texture->Update();
    }
}

void BaseVideoTexture::PauseVideoTextures()
{
    for (BaseVideoTexture* texture : std::vector<BaseVideoTexture*>(VideoTextures()))
        texture->Pause();
}

void BaseVideoTexture::StopVideoTextures()
{
    for (BaseVideoTexture* texture : std::vector<BaseVideoTexture*>(VideoTextures()))
    {
        // Playback stops before the device texture is dropped and uploaded again.
        texture->Stop();
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
}

void BaseVideoTexture::SuspendVideoTextures()
{
    for (BaseVideoTexture* texture : std::vector<BaseVideoTexture*>(VideoTextures()))
        texture->Suspend();
}

void BaseVideoTexture::ResumeVideoTextures()
{
    for (BaseVideoTexture* texture : std::vector<BaseVideoTexture*>(VideoTextures()))
        texture->Resume();
}

// Hands out the live list rather than a copy: a texture waking or being cleaned up changes it, so
// a loop that can cause either needs its own copy, as the loops above make.
const std::vector<BaseVideoTexture*>& BaseVideoTexture::GetVideoTextures()
{
    return VideoTextures();
}

void RegisterClass_BaseVideoTexture()
{
    RegisterInitializeClassCallback(BaseVideoTexture::GetClassIDStatic(), &BaseVideoTexture::RegisterClass, nullptr, nullptr, nullptr);
}
