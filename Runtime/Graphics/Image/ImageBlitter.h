#pragma once
// The software pixel blitter: row loops that convert, rescale (nearest or bilinear), fill and swap
// rows of pixels, and the image operations built on them (BlitImage, ClearImage, FlipImageY).
// Integer layouts are the 8-bit and packed 16-bit texture formats plus the layout-only codes 1000
// (A, B, G, R bytes) and 1001 (one luminance byte); float and half formats take a separate path.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

struct ImageReference;

// Index of the highest set bit, -1 for 0.
int HighestBit(uint32_t v);

namespace prcore
{
struct InnerInfo
{
    void* dest;
    const void* src;
    // Scalers: the second source row (the next row, or the same one at the bottom edge).
    const void* src2;
    int count;
    // 16.16 fixed point source column of the first destination pixel and the step per pixel.
    uint32_t x;
    uint32_t step;
    // Weight of the second row, 0..65535 for the integer scalers and 0..1 for the float ones.
    uint32_t fraction;
    float fractionFloat;
};

typedef void (*InnerFunc)(const InnerInfo*);

struct Blitter
{
    InnerFunc func = nullptr;
    void Blit(const InnerInfo& info) const { func(&info); }
};

// One or two converting stages; the second runs through a row buffer of the intermediate format.
class BlitterRemapAny
{
public:
    BlitterRemapAny() = default;
    ~BlitterRemapAny();
    BlitterRemapAny(const BlitterRemapAny&) = delete;
    BlitterRemapAny& operator=(const BlitterRemapAny&) = delete;
    // False when no chain of loops converts from src to dst.
    bool SetupInteger(TextureFormat src, TextureFormat dst);
    bool SetupTwoStage(InnerFunc first, InnerFunc second, int intermediateBytes);
    void SetupSingle(InnerFunc func)
    {
        m_TwoStage = false;
        m_First.func = func;
    }
    void Blit(const InnerInfo& info);

private:
    bool m_TwoStage = false;
    Blitter m_First;
    Blitter m_Second;
    uint8_t* m_Buffer = nullptr;
    int m_Capacity = 0;
    int m_IntermediateBytes = 0;
};

// Row loop of a converter over the overlap of two images.
void RemapRows(const ImageReference& src, ImageReference& dst, BlitterRemapAny& remap);

// Mode 0 converters, mode 1 nearest scalers by pixel size, mode 2 bilinear scalers by layout.
InnerFunc GetIntegerBlitter(TextureFormat a, TextureFormat b, int mode);
inline TextureFormat DefaultIntegerBlitFormat(int) { return kTexFormatARGB32Bit; }
InnerFunc SelectBlitFunc(TextureFormat format, unsigned count, const TextureFormat* formats, const InnerFunc* functions);
// Direct converter between two of the eight float and half formats; null for equal or other formats.
InnerFunc GetFloatBlitter(TextureFormat src, TextureFormat dst);

void BlitImage(const ImageReference& src, ImageReference& dst, int mode);
void BlitImageFloat(const ImageReference& src, ImageReference& dst, int mode);
void ScaleImageBilinearFloat(const ImageReference& src, ImageReference& dst);
// Places src with its first pixel at (x, y) of dst, clipped, converting formats.
void BlitImage(const ImageReference& src, ImageReference& dst, int x, int y);
// Clear mode bit 0: red, green and blue; bit 1: alpha.
void ClearImage(ImageReference& image, const ColorRGBA32& color, int mode);
void FlipImageY(ImageReference& image);

// The row loops, exposed for their own checks and measurements.
uint32_t Load24(const void* p);
void Store24(void* p, uint32_t v);
// Entry i: trunc(i x 0.299), trunc(i x 0.587), trunc(i x 0.114), 0.
const uint8_t (&GetLuminanceTable())[256][4];

void ScaleNearest8(const InnerInfo* info);
void ScaleNearest16(const InnerInfo* info);
void ScaleNearest24(const InnerInfo* info);
void ScaleNearest32(const InnerInfo* info);
void ScaleBilinear8(const InnerInfo* info);
void ScaleBilinear24(const InnerInfo* info);
void ScaleBilinear32(const InnerInfo* info);
void ScaleBilinear565(const InnerInfo* info);
void ScaleBilinear4444(const InnerInfo* info);
void FillMasked8(void* row, int count, uint32_t set, uint32_t keep);
void FillMasked16(void* row, int count, uint32_t set, uint32_t keep);
void FillMasked24(void* row, int count, uint32_t set, uint32_t keep);
void FillMasked32(void* row, int count, uint32_t set, uint32_t keep);
void SwapSpan8(void* a, void* b, int count);
void SwapSpan16(void* a, void* b, int count);
void SwapSpan24(void* a, void* b, int count);
void SwapSpan32(void* a, void* b, int count);
} // namespace prcore

// Memory hooks of the filtered resize: the context is a StbAllocContext.
struct StbAllocContext
{
    void* (*allocate)(size_t size, void* user);
    void (*free)(void* pointer, void* user);
    void* user;
};
void* stbAllocImpl(size_t size, void* context);
void stbFreeImpl(void* pointer, void* context);
