/*
 * Decodes PNG and JPEG bytes into caller-supplied pixel memory and encodes images back to either
 * format. Decoding runs from DecodeImageIntoTarget, which picks a decoder by the first byte,
 * through SetData, which reads the header at once, to DecodePixels, which continues from the
 * library state the header pass left open. Both libraries report fatal errors by a long jump, so
 * the functions that read or write through them first set their own jump point and release
 * resources there. Rows in memory run bottom to top while files run top to bottom, so the encoders
 * and the buffer decoding path flip them.
 */
#include "Runtime/Graphics/Image/ImageCodecs.h"

#include <png.h>
#include <stdio.h>

#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

// 192 bytes of RGB, three per pixel. Read from the last row up to the first, the pixels draw a red
// question mark on white; the blank row 2 separates the hook from its dot.
const uint8_t kDummyErrorImage[8 * 8 * 3] = {
#define W 255, 255, 255
#define R 255, 0, 0
    W, W, W, R, R, W, W, W, // row 0 (bottom)
    W, W, W, R, R, W, W, W, // row 1
    W, W, W, W, W, W, W, W, // row 2
    W, W, W, R, R, W, W, W, // row 3
    W, W, W, W, R, R, W, W, // row 4
    W, R, R, W, W, R, R, W, // row 5
    W, R, R, W, W, R, R, W, // row 6
    W, W, R, R, R, R, W, W, // row 7 (top)
#undef W
#undef R
};

namespace
{
// libpng compares only the "1.6." prefix of the version it is created with.
const char kPngVersion[] = "1.6.10";
// The library compares this number, and the struct size passed with it, against its own when an
// object is created, and raises a fatal error on a mismatch.
const int kJpegVersion = 62;
const unsigned kJpegInputBufferSize = 65536;
const unsigned kJpegOutputBufferSize = 65535;
} // namespace

// Keeps the pointer without copying, so the bytes must stay alive until DecodePixels has returned:
// the pixel data is still being read then.
void ImageDecoder::SetData(const unsigned char* data, unsigned size)
{
    if (!data)
    {
        SetError();
        return;
    }
    m_Source.data = data;
    m_Source.remaining = size;
    SetReadFunc(&m_Source, &ImageDecoder::MemoryReadFunc);
}

// The source has to be stored before InitDecoder runs, because that call already pulls the header
// through it. Width, height and the error state are therefore settled on return.
void ImageDecoder::SetReadFunc(void* user, ImageReadFunc read)
{
    m_ReadUser = user;
    m_Read = read;
    InitDecoder();
}

// An error from the header stage skips the decoding step. A failure midway also returns false, but
// rows decoded before it may already have been written to dst.
bool ImageDecoder::DecodePixels(unsigned char* dst, unsigned rowBytes, bool flipRows, TextureFormat format)
{
    if (!m_Error)
        DecodePixelsImpl(dst, rowBytes, flipRows, format);
    return !m_Error;
}

// Zeroing the size keeps a caller from using dimensions of an image that failed after its header
// was read.
void ImageDecoder::SetError()
{
    m_Error = true;
    m_Width = m_Height = 0;
}

// Hands out at most what is left and returns the amount: with 10 bytes remaining, a request for 16
// gives 10 and the next one 0. The PNG reader treats a short count as an error, the JPEG reader as
// the end of the stream.
unsigned ImageDecoder::MemoryReadFunc(void* source, unsigned char* dst, unsigned count)
{
    MemorySource* s = static_cast<MemorySource*>(source);
    const unsigned n = count < s->remaining ? count : s->remaining;
    if (n)
        memcpy(dst, s->data, n);
    s->data += n;
    s->remaining -= n;
    return n;
}

// ---- PNG decoding ----

namespace
{
// libpng requires its error handler not to return. This one lands at the setjmp made most recently
// on the same png struct, whose function must still be running.
void PngErrorToJump(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void PngIgnoreWarning(png_structp, png_const_charp) {}
} // namespace

PngDecoder::PngDecoder() {}

PngDecoder::~PngDecoder() { Cleanup(); }

// Can run repeatedly, since the pointers are nulled after release. The error paths, InitDecoder
// and the destructor all rely on that.
void PngDecoder::Cleanup()
{
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    if (png)
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::ReadCallback(void* pngPointer, unsigned char* dst, size_t count)
{
    png_structp png = static_cast<png_structp>(pngPointer);
    PngDecoder* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    // libpng's read callback has no return value for a short read, so a truncated file has to be
    // reported through png_error, which jumps and does not come back here.
    if (self->Read(dst, (unsigned)count) != count)
        png_error(png, "Read Error");
}

void PngDecoder::InitDecoder()
{
    Cleanup();
    png_structp png = png_create_read_struct(kPngVersion, nullptr, &PngErrorToJump, &PngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Stored in the members before the jump point is set, because Cleanup releases what the
    // members hold and not the locals.
    m_Png = png;
    m_Info = info;
    if (!png || !info)
    {
        SetError();
        Cleanup();
        return;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        SetError();
        Cleanup();
        return;
    }
    png_set_read_fn(png, this, reinterpret_cast<png_rw_ptr>(&PngDecoder::ReadCallback));
    // Reads the chunks ahead of the pixel data and stops there. The structs stay open so that
    // DecodePixelsImpl can carry on from the same position.
    png_read_info(png, info);
    m_Width = png_get_image_width(png, info);
    m_Height = png_get_image_height(png, info);
}

void PngDecoder::DecodePixelsImpl(unsigned char* dst, unsigned rowBytes, bool flipRows, TextureFormat format)
{
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    if (!png || !info)
    {
        SetError();
        return;
    }
    // Set between the jump point and a possible jump back to it, so kept in memory.
    png_bytep* volatile rows = nullptr;
    // A new jump point is needed here: the one set in InitDecoder belongs to a call that has
    // already returned, and jumping to it would be undefined.
    if (setjmp(png_jmpbuf(png)))
    {
        if (rows)
            OSTRA_FREE(kMemTempAlloc, rows);
        SetError();
        Cleanup();
        return;
    }
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // Transparency may come from an alpha channel or from a tRNS chunk, which is expanded to alpha
    // below. Either way the file supplies the fourth byte and no filler is added.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    // Each case arranges for four bytes per pixel in the requested order, with opaque alpha where
    // the file has none. Other formats are refused before any pixel is read.
    switch (format)
    {
    case kTexFormatARGB32Bit:
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        // Moves a real alpha channel from last to first place. Rows that only received a filler
        // already have it in front and are not swapped.
        png_set_swap_alpha(png);
        break;
    case kTexFormatBGRA32Bit:
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        break;
    case kTexFormatRGBA32Bit:
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        break;
    default:
        SetError();
        Cleanup();
        return;
    }
    // From here on, differing file layouts are brought to 8-bit RGB plus alpha or filler: 16-bit
    // samples are cut to 8, packed pixels unpacked, and palette and grey converted to RGB.
    png_set_strip_16(png);
    png_set_packing(png);
    if (!m_ComputeCrc)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    // Gives 7 for an interlaced file and 1 otherwise. It must be called before the info update
    // below.
    const int passes = png_set_interlace_handling(png);
    // Applies the transformations requested above to the info struct, so that the row size checked
    // next is that of the output: 100 pixels at four bytes make 400, whatever the file's own
    // depth.
    png_read_update_info(png, info);
    // Whatever the file's colour type, a row must fit the caller's row.
    if (png_get_rowbytes(png, info) > rowBytes)
    {
        SetError();
        Cleanup();
        return;
    }

    // Computed in 64 bits so that a huge height cannot wrap to a small table: 1000 rows need 8000
    // bytes with 8-byte pointers.
    const uint64_t tableBytes = (uint64_t)m_Height * sizeof(png_bytep);
    if (tableBytes > 0xFFFFFFFFull || m_Height == 0)
    {
        SetError();
        Cleanup();
        return;
    }
    rows = static_cast<png_bytep*>(OSTRA_MALLOC(kMemTempAlloc, (size_t)tableBytes));
    // With flipRows and a height of 4, file rows 0, 1, 2, 3 go to memory rows 3, 2, 1, 0.
    for (unsigned i = 0; i < m_Height; ++i)
        rows[i] = dst + (size_t)(flipRows ? m_Height - 1 - i : i) * rowBytes;
    // Later passes of an interlaced image fill in pixels between those of earlier ones, so the
    // whole row table is passed again each time and the rows must keep their contents.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, m_Height);
    OSTRA_FREE(kMemTempAlloc, rows);
    // png_read_end can still jump on an error. With the pointer nulled, the handler above does not
    // free the table a second time.
    rows = nullptr;
    png_read_end(png, nullptr);
}

// ---- JPEG decoding ----

// The library's error manager followed by the jump point its fatal-error exit returns to.
struct JpegErrorManager
{
    // Must stay the first member: the library knows only this part, and JpegErrorExit casts its
    // address back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

namespace
{
// The library expects this handler not to return. It prints the message, then resumes at the
// setjmp of the function that is using the decoder or encoder.
void JpegErrorExit(j_common_ptr info)
{
    JpegErrorManager* error = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->output_message)(info);
    longjmp(error->jump, 1);
}

// Library messages go to the console rather than stderr.
void JpegOutputMessage(j_common_ptr info)
{
    char buffer[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, buffer);
    printf_console("JPEG: %s\n", buffer);
}

struct JpegUserSource
{
    // First member, so that the callbacks can cast info->src back to this struct.
    jpeg_source_mgr pub;
    void* user;
    ImageReadFunc read;
    // The two spare bytes leave room for the end marker after a short read; a read of 65535 bytes
    // puts it at indices 65535 and 65536.
    JOCTET buffer[kJpegInputBufferSize + 2];
};

// Serves as both the init and the term callback. Doing nothing at init matters, because the buffer
// is filled before the library starts reading and that data must survive.
void JpegSourceNothing(j_decompress_ptr) {}

boolean JpegFill(j_decompress_ptr info)
{
    JpegUserSource* src = reinterpret_cast<JpegUserSource*>(info->src);
    unsigned got = src->read ? src->read(src->user, src->buffer, kJpegInputBufferSize) : 0;
    // A short read ends the stream with an end-of-image marker, so a truncated file ends cleanly.
    if (got < kJpegInputBufferSize)
    {
        src->buffer[got] = 0xFF;
        src->buffer[got + 1] = JPEG_EOI;
        got += 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    return TRUE;
}

// Skips across buffer refills. With 65536 bytes buffered, skipping 70000 drops them all, refills,
// and advances 4464 into the new data. Past the end of the input each refill still supplies the
// two marker bytes, so the loop ends.
void JpegSkip(j_decompress_ptr info, long count)
{
    JpegUserSource* src = reinterpret_cast<JpegUserSource*>(info->src);
    while (count > (long)src->pub.bytes_in_buffer)
    {
        count -= (long)src->pub.bytes_in_buffer;
        JpegFill(info);
    }
    if (count > 0)
    {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= (size_t)count;
    }
}

// The source struct comes from the library's permanent pool, so it is released together with the
// decompressor and needs no free of its own.
void jpeg_user_src(j_decompress_ptr info, void* user, ImageReadFunc read)
{
    JpegUserSource* src = static_cast<JpegUserSource*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegUserSource)));
    src->pub.init_source = &JpegSourceNothing;
    src->pub.fill_input_buffer = &JpegFill;
    src->pub.skip_input_data = &JpegSkip;
    src->pub.resync_to_restart = &jpeg_resync_to_restart;
    src->pub.term_source = &JpegSourceNothing;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->user = user;
    src->read = read;
    info->src = &src->pub;
    JpegFill(info);
}
} // namespace

struct JpegDecoderState
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    // Tells Cleanup whether the decompressor exists. An error raised during its creation reaches
    // Cleanup with this still false, and then only the memory is freed.
    bool created;
};

JpegDecoder::JpegDecoder() {}

JpegDecoder::~JpegDecoder() { Cleanup(); }

void JpegDecoder::Cleanup()
{
    if (!m_State)
        return;
    if (m_State->created)
        jpeg_destroy_decompress(&m_State->info);
    OSTRA_FREE(kMemTempAlloc, m_State);
    m_State = nullptr;
}

// Sets up the error manager first, since creating the decompressor can already fail. The state
// lives on the heap and is reached through m_State, so it outlasts this call and is intact after a
// jump.
void JpegDecoder::InitDecoder()
{
    Cleanup();
    m_State = static_cast<JpegDecoderState*>(OSTRA_MALLOC(kMemTempAlloc, sizeof(JpegDecoderState)));
    memset(m_State, 0, sizeof(JpegDecoderState));
    m_State->info.err = jpeg_std_error(&m_State->error.pub);
    m_State->error.pub.error_exit = &JpegErrorExit;
    m_State->error.pub.output_message = &JpegOutputMessage;
    if (setjmp(m_State->error.jump))
    {
        SetError();
        Cleanup();
        return;
    }
    jpeg_CreateDecompress(&m_State->info, kJpegVersion, sizeof(jpeg_decompress_struct));
    m_State->created = true;
    jpeg_user_src(&m_State->info, m_ReadUser, m_Read);
    // Besides an unreadable header, a height of zero is refused here.
    if (jpeg_read_header(&m_State->info, TRUE) != JPEG_HEADER_OK || m_State->info.image_height == 0)
    {
        SetError();
        Cleanup();
        return;
    }
    m_Width = m_State->info.image_width;
    m_Height = m_State->info.image_height;
}

// Works once per SetData: success and failure both end in Cleanup, so a second call finds no state
// and reports an error.
void JpegDecoder::DecodePixelsImpl(unsigned char* dst, unsigned rowBytes, bool flipRows, TextureFormat format)
{
    if (!m_State)
    {
        SetError();
        return;
    }
    if (setjmp(m_State->error.jump))
    {
        SetError();
        Cleanup();
        return;
    }
    jpeg_decompress_struct& info = m_State->info;
    // The output layout has to be chosen after the header is read, which sets the defaults, and
    // before decompression starts. The library then writes the channel order and opaque alpha
    // itself.
    switch (format)
    {
    case kTexFormatRGB24Bit: info.out_color_space = JCS_RGB; break;
    case kTexFormatRGBA32Bit: info.out_color_space = JCS_EXT_RGBA; break;
    case kTexFormatARGB32Bit: info.out_color_space = JCS_EXT_ARGB; break;
    case kTexFormatBGR24Bit: info.out_color_space = JCS_EXT_BGR; break;
    case kTexFormatBGRA32Bit: info.out_color_space = JCS_EXT_BGRA; break;
    default:
        SetError();
        Cleanup();
        return;
    }
    jpeg_start_decompress(&info);
    // The output size is known only after the start call. Matching m_Height also keeps the flipped
    // index below from going under zero.
    if ((uint64_t)info.output_width * (unsigned)info.output_components > rowBytes || info.output_height != m_Height)
    {
        SetError();
        Cleanup();
        return;
    }
    while (info.output_scanline < info.output_height)
    {
        const unsigned i = info.output_scanline;
        JSAMPROW row = dst + (size_t)(flipRows ? m_Height - 1 - i : i) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    Cleanup();
}

// ---- buffer decoding ----

bool IsDecodableImageSize(unsigned width, unsigned height, TextureFormat format)
{
    // Widened before multiplying: 40000 x 40000 x 4 is 6400000000, which would wrap in 32 bits and
    // could slip under the byte limit.
    const uint64_t bytes = (uint64_t)width * height * (unsigned)GetBytesFromTextureFormat(format);
    return width > 0 && height > 0 && width <= (unsigned)kMaxDecodedImageSide && height <= (unsigned)kMaxDecodedImageSide &&
           bytes <= (uint64_t)kMaxDecodedImageBytes;
}

namespace
{
// The size is checked before prepare is called, so the callback is not asked to provide memory for
// an out-of-range image. A decoding failure after that leaves the target prepared, possibly with
// part of the picture in it.
DecodeImageResult DecodeWith(ImageDecoder& decoder, const unsigned char* data, unsigned size, TextureFormat format,
                             ImageDecodeTargetFunc prepare, void* user)
{
    decoder.SetData(data, size);
    if (decoder.HasError())
        return kImageNotDecoded;
    const unsigned w = decoder.GetWidth(), h = decoder.GetHeight();
    if (!IsDecodableImageSize(w, h, format))
    {
        DebugStringToFile("Texture has out of range width / height", 0, __FILE__, __LINE__, kLogModeError);
        return kImageNotDecoded;
    }
    ImageReference target;
    if (!prepare(user, format, (int)w, (int)h, target))
        return kImageTargetFailed;
    return decoder.DecodePixels(target.GetImageData(), (unsigned)target.GetRowBytes(), true, format) ? kImageDecoded
                                                                                                    : kImageNotDecoded;
}
} // namespace

DecodeImageResult DecodeImageIntoTarget(const unsigned char* data, unsigned size, ImageDecodeTargetFunc target, void* user)
{
    if (data == nullptr || size == 0)
        return kImageNotDecoded;
    DecodeImageResult result = kImageNotDecoded;
    // 0xFF begins a JPEG start marker and 0x89 the PNG signature. One byte only selects the
    // decoder, which then validates the rest. JPEG yields three bytes per pixel, PNG four with
    // alpha first; other data is reported as not decoded.
    if (data[0] == 0xFF)
    {
        JpegDecoder jpeg;
        result = DecodeWith(jpeg, data, size, kTexFormatRGB24Bit, target, user);
    }
    else if (data[0] == 0x89)
    {
        PngDecoder png;
        result = DecodeWith(png, data, size, kTexFormatARGB32Bit, target, user);
    }
    return result;
}

// ---- PNG encoding ----

namespace
{
struct PngWriteTarget
{
    void* user;
    ImageWriteFunc write;
};

void PngWriteCallback(png_structp png, png_bytep bytes, size_t count)
{
    PngWriteTarget* target = static_cast<PngWriteTarget*>(png_get_io_ptr(png));
    target->write(target->user, bytes, (unsigned)count);
}
void PngFlushNothing(png_structp) {}

// Write callback that appends to a dynamic_array. Capacity grows by half, or to the exact need if
// that is larger: from 4096, a need of 4200 reserves 6144 and a need of 9000 reserves 9000. This
// avoids reallocating for each small chunk.
void AppendBytes(void* user, unsigned char* bytes, unsigned count)
{
    dynamic_array<unsigned char>& out = *static_cast<dynamic_array<unsigned char>*>(user);
    const size_t needed = out.size() + count;
    if (needed > out.capacity())
    {
        const size_t grown = out.capacity() + out.capacity() / 2;
        out.reserve(grown > needed ? grown : needed);
    }
    const size_t at = out.size();
    out.resize_uninitialized(needed);
    memcpy(out.data() + at, bytes, count);
}

// Expects 8-bit RGB or RGBA pixels; a format other than RGB24 is written as RGBA. If it fails
// partway, write has already received the first part of the file.
bool EncodePng(const void* data, int width, int height, int rowBytes, TextureFormat format, void* user, ImageWriteFunc write)
{
    png_structp png = png_create_write_struct(kPngVersion, nullptr, &PngErrorToJump, &PngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    PngWriteTarget target = {user, write};
    png_set_write_fn(png, &target, &PngWriteCallback, &PngFlushNothing);
    // Level 1 is zlib's fastest setting: larger files in exchange for quicker encoding.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, format == kTexFormatRGB24Bit ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const unsigned char* pixels = static_cast<const unsigned char*>(data);
    // Starts at the last row in memory, which is the top of the picture, because PNG stores the
    // top row first.
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(pixels + (ptrdiff_t)y * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG encoding ----

struct JpegMemoryDestination
{
    // First member, so that the callbacks can cast info->dest back to this struct.
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    size_t bufferSize;
    size_t* total;
    void* user;
    ImageWriteFunc write;
};

void JpegDestinationInit(j_compress_ptr info)
{
    JpegMemoryDestination* dest = reinterpret_cast<JpegMemoryDestination*>(info->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->bufferSize;
}

// Called when the buffer is full. The library's contract is to write out the entire buffer and
// ignore free_in_buffer, which is not reliable at this point.
boolean JpegDestinationEmpty(j_compress_ptr info)
{
    JpegMemoryDestination* dest = reinterpret_cast<JpegMemoryDestination*>(info->dest);
    dest->write(dest->user, dest->buffer, (unsigned)dest->bufferSize);
    *dest->total += dest->bufferSize;
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->bufferSize;
    return TRUE;
}

// Writes the unfinished remainder. For 150000 bytes of output, two full buffers of 65535 went out
// earlier and 18930 are left here.
void JpegDestinationTerm(j_compress_ptr info)
{
    JpegMemoryDestination* dest = reinterpret_cast<JpegMemoryDestination*>(info->dest);
    const size_t used = dest->bufferSize - dest->pub.free_in_buffer;
    if (used)
        dest->write(dest->user, dest->buffer, (unsigned)used);
    *dest->total += used;
}

void jpeg_memory_dest(j_compress_ptr info, JOCTET* buffer, size_t size, size_t* total, void* user, ImageWriteFunc write)
{
    JpegMemoryDestination* dest = static_cast<JpegMemoryDestination*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemoryDestination)));
    dest->pub.init_destination = &JpegDestinationInit;
    dest->pub.empty_output_buffer = &JpegDestinationEmpty;
    dest->pub.term_destination = &JpegDestinationTerm;
    dest->buffer = buffer;
    dest->bufferSize = size;
    dest->total = total;
    dest->user = user;
    dest->write = write;
    info->dest = &dest->pub;
}
} // namespace

bool ConvertBufferToPNGBuffer(const void* data, int width, int height, int rowBytes, TextureFormat format, void* user, ImageWriteFunc write)
{
    if (!data || width <= 0 || height <= 0 || !write)
        return false;
    return EncodePng(data, width, height, rowBytes, format, user, write);
}

// Takes RGB pixels of three bytes each, with rowBytes as the distance between rows, so padded rows
// work. The library limits quality to 1..100.
bool ConvertBufferToJPGBuffer(const void* data, int width, int height, int rowBytes, int quality, void* user, ImageWriteFunc write)
{
    if (!data || width <= 0 || height <= 0 || !write)
        return false;
    // The library's default exit ends the process; errors jump back here and report failure.
    struct State
    {
        jpeg_compress_struct info;
        JpegErrorManager error;
    };
    // State and buffer are allocated before the jump point and their pointers do not change
    // afterwards, so both can still be freed after a jump.
    State* state = static_cast<State*>(OSTRA_MALLOC(kMemTempAlloc, sizeof(State)));
    memset(state, 0, sizeof(State));
    JOCTET* buffer = static_cast<JOCTET*>(OSTRA_MALLOC(kMemTempAlloc, kJpegOutputBufferSize));
    state->info.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = &JpegErrorExit;
    state->error.pub.output_message = &JpegOutputMessage;
    size_t total = 0;
    bool ok = false;
    if (setjmp(state->error.jump) == 0)
    {
        jpeg_CreateCompress(&state->info, kJpegVersion, sizeof(jpeg_compress_struct));
        jpeg_memory_dest(&state->info, buffer, kJpegOutputBufferSize, &total, user, write);
        state->info.image_width = (JDIMENSION)width;
        state->info.image_height = (JDIMENSION)height;
        state->info.input_components = 3;
        // The defaults set next are derived from the input colour space, so this must come first.
        state->info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&state->info);
        jpeg_set_quality(&state->info, quality, FALSE);
        jpeg_start_compress(&state->info, TRUE);
        const unsigned char* pixels = static_cast<const unsigned char*>(data);
        while (state->info.next_scanline < state->info.image_height)
        {
            JSAMPROW row = const_cast<JSAMPROW>(pixels + (ptrdiff_t)(height - 1 - (int)state->info.next_scanline) * rowBytes);
            jpeg_write_scanlines(&state->info, &row, 1);
        }
        jpeg_finish_compress(&state->info);
        // Reached only when no call above has jumped, so after an error ok still holds false.
        ok = true;
    }
    // Runs on success and failure alike. If creation itself failed, the zeroed state has no memory
    // manager and the library skips the release.
    jpeg_destroy_compress(&state->info);
    OSTRA_FREE(kMemTempAlloc, buffer);
    OSTRA_FREE(kMemTempAlloc, state);
    return ok;
}

namespace
{
// Encodes the image's pixels in format, through a converted copy when they are in another.
template <class Encode>
bool EncodeInFormat(const ImageReference& image, TextureFormat format, Encode encode)
{
    if (image.GetFormat() == format)
        return encode(image);
    Image converted(image.GetWidth(), image.GetHeight(), format);
    // The copy stays alive until encode returns, which is long enough because the encoders read
    // the pixels before returning.
    converted.BlitImage(image, ImageReference::kBlitCopy);
    return encode(converted);
}
} // namespace

bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<unsigned char>& out)
{
    if (!image.GetImageData())
        return false;
    // Alpha is kept only if the source format has it; otherwise the file is written with three
    // channels.
    const TextureFormat format = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32Bit : kTexFormatRGB24Bit;
    out.reserve(4096);
    // The encoder appends to out, so the array should be empty on entry to hold just this file.
    const bool ok = EncodeInFormat(image, format, [&](const ImageReference& pixels) {
        return ConvertBufferToPNGBuffer(pixels.GetImageData(), pixels.GetWidth(), pixels.GetHeight(), pixels.GetRowBytes(), format, &out,
                                        &AppendBytes);
    });
    return ok && !out.empty();
}

bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<unsigned char>& out, int quality)
{
    if (!image.GetImageData())
        return false;
    // JPEG has no alpha channel, so any source format is reduced to RGB first.
    const bool ok = EncodeInFormat(image, kTexFormatRGB24Bit, [&](const ImageReference& pixels) {
        return ConvertBufferToJPGBuffer(pixels.GetImageData(), pixels.GetWidth(), pixels.GetHeight(), pixels.GetRowBytes(), quality, &out,
                                        &AppendBytes);
    });
    return ok && !out.empty();
}

namespace
{
// Before the engine's file system is mounted (tools, early captures) a plain local path is written
// beside the target and renamed over it, so a reader never sees half a file.
bool WriteLocalFile(const unsigned char* bytes, size_t size, const std::string& path)
{
    const std::string temporary = path + ".part";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(bytes, 1, size, file) == size;
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its result counts too, since buffered data may fail to reach the disk only at this point.
    ok = fclose(file) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    // Removes the temporary file after a failed write, close or rename, so no partial file is left
    // beside the target.
    if (!ok)
        remove(temporary.c_str());
    return ok;
}
} // namespace

// Encodes fully in memory before touching the disk, so a failed encode leaves an existing file at
// path unchanged.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    dynamic_array<unsigned char> bytes(kMemTempAlloc);
    if (path.empty() || !ConvertImageToPNGBuffer(image, bytes) || bytes.empty())
        return false;
    if (!FileSystemIsMounted())
        return WriteLocalFile(bytes.data(), bytes.size(), path);
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
