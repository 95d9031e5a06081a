// Decoding by content through Debian's decoders, each reading from memory.
#include <sndfile.h>
#include <vorbis/vorbisfile.h>
#include <mpg123.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace audiokit
{
namespace
{
// Every sound is kept decoded as floats: a stored file may not ask for more than 1 GB of them.
const size_t kMaxDecodedSamples = size_t(1) << 28;

// A header's length is a claim: room for it is made only as far as the input's bytes could hold
// (16 frames a byte is more than any of the compressed formats carries in practice), and the samples
// grow as frames decode beyond that.
const uint64_t kMostFramesPerByte = 16;

// The result counts samples, not frames, and is a multiple of the channel count. A stereo header
// claiming 1,000,000 frames in 1,000 bytes, at 16 frames a byte, gets room for 16,000 frames, so
// 32,000 samples. The global limit is applied in frames, so it too ends on a whole frame.
size_t ClaimedRoom(uint64_t claimedFrames, int channels, size_t inputBytes, uint64_t framesPerByte)
{
    // The channel count divides below, so zero must leave first.
    if (channels <= 0)
        return 0;
    const uint64_t frames = std::min(claimedFrames, uint64_t(inputBytes) * framesPerByte);
    return size_t(std::min(frames, uint64_t(kMaxDecodedSamples) / uint64_t(channels)) * uint64_t(channels));
}

// Growth by doubling leaves up to half the room unused: a sound kept for its whole life gives it back.
void GiveBackRoom(DecodedSound& out)
{
    // Shrinking may copy the whole buffer, so slack of up to a quarter of the size is kept: 1,000
    // samples in room for 1,200 stay as they are, in room for 1,300 they are asked to shrink.
    if (out.samples.capacity() - out.samples.size() > out.samples.size() / 4)
        out.samples.shrink_to_fit();
}

// Runs `close` when the scope ends, by a return or by a container that could not grow.
template<class F>
struct Closer
{
    // Each object runs `close` once when it dies, so a second copy of a Closer would close the
    // same handle twice.
    F close;
    ~Closer() { close(); }
};
template<class F>
Closer<F> OnExit(F close)
{
    // The caller must keep the result in a named variable: an unnamed one would die, and close, at
    // the end of its own statement.
    return Closer<F>{close};
}

// A cursor over bytes that it does not own. `position` stays within 0 to `size`: seeks outside are
// refused and reads are clamped, so `size - position` cannot wrap.
struct MemoryReader
{
    const unsigned char* bytes;
    size_t size;
    size_t position;
};

// libsndfile's virtual file over memory.
sf_count_t SndLength(void* user)
{
    return sf_count_t(static_cast<MemoryReader*>(user)->size);
}
// A refused seek leaves the position as it was. The end itself is a valid target: with 100 bytes,
// SEEK_END and offset 0 give 100, offset -10 gives 90, offset 1 gives -1.
sf_count_t SndSeek(sf_count_t offset, int whence, void* user)
{
    MemoryReader& r = *static_cast<MemoryReader*>(user);
    sf_count_t base = whence == SEEK_CUR ? sf_count_t(r.position) : whence == SEEK_END ? sf_count_t(r.size) : 0;
    sf_count_t target = base + offset;
    if (target < 0 || target > sf_count_t(r.size))
        return -1;
    r.position = size_t(target);
    return target;
}
sf_count_t SndRead(void* out, sf_count_t count, void* user)
{
    MemoryReader& r = *static_cast<MemoryReader*>(user);
    size_t n = r.size - r.position;
    // Tested before the cast below, where a negative count would turn into a huge unsigned one.
    if (count < 0)
        return 0;
    if (size_t(count) < n)
        n = size_t(count);
    std::memcpy(out, r.bytes + r.position, n);
    r.position += n;
    return sf_count_t(n);
}
// Fills the write slot of both libsndfile tables; the files are opened with SFM_READ, so nothing
// is ever taken.
sf_count_t SndWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t SndTell(void* user)
{
    return sf_count_t(static_cast<MemoryReader*>(user)->position);
}

// Takes what libsndfile opens, in two steps: one large read straight into the reserved samples,
// then chunks for whatever lies beyond. On failure `out` may already hold samples, so a caller
// must go by the result.
FMOD_RESULT DecodeRiff(const unsigned char* bytes, size_t size, DecodedSound& out)
{
    MemoryReader reader = {bytes, size, 0};
    SF_VIRTUAL_IO io = {&SndLength, &SndSeek, &SndRead, &SndWrite, &SndTell};
    SF_INFO info;
    // libsndfile wants the format field zero when it opens a file for reading, except for
    // headerless data.
    std::memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (file == nullptr)
        return FMOD_ERR_FORMAT;
    // Set up only after the null test, so `sf_close` gets an open file. `reader` is declared
    // earlier and so outlives the close, which may still use it.
    const auto closeFile = OnExit([file]() { sf_close(file); });
    if (info.channels <= 0 || info.channels > 16 || info.samplerate <= 0 || info.frames < 0)
        return FMOD_ERR_FORMAT;
    // Plain PCM holds a frame in so many bytes; other codings (FLAC, ADPCM) are compressed.
    const int sub = info.format & SF_FORMAT_SUBMASK;
    // Zero stands for a coding without a fixed number of bytes per sample.
    const int width = sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_S8 ? 1
                      : sub == SF_FORMAT_PCM_16                          ? 2
                      : sub == SF_FORMAT_PCM_24                          ? 3
                      : sub == SF_FORMAT_PCM_32 || sub == SF_FORMAT_FLOAT ? 4
                                                                          : 0;
    // FLAC reports a PCM subtype although its data is compressed, so the subtype alone would give
    // it the tight bound meant for plain PCM.
    const bool flac = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    const uint64_t framesPerByte = width > 0 && !flac ? 1 : kMostFramesPerByte;
    // For 16-bit stereo a frame is 4 bytes, so 4,000 input bytes allow 1,000 frames. A compressed
    // file of that size is counted byte by byte and allows 64,000.
    const size_t frameBytes = width > 0 && !flac ? size_t(width) * size_t(info.channels) : 1;
    out.samples.reserve(ClaimedRoom(uint64_t(info.frames), info.channels, size / frameBytes, framesPerByte));
    // The first read fills the room made, in place; frames past it (a header that claimed fewer) are
    // appended a chunk at a time, the samples growing only when there are more.
    const size_t channels = size_t(info.channels);
    // Taken from the capacity, which may be more than was asked for, so the resize below cannot
    // reallocate. With no room at all the first read is skipped and the chunk loop does all the
    // work.
    const size_t room = out.samples.capacity() / channels;
    out.samples.resize(room * channels);
    const sf_count_t first = room > 0 ? sf_readf_float(file, out.samples.data(), sf_count_t(room)) : 0;
    // Cuts off the zeros that the resize put past the frames really read.
    out.samples.resize(size_t(first > 0 ? first : 0) * channels);
    if (first < 0)
        return FMOD_ERR_FORMAT;
    float chunk[4096];
    const size_t chunkFrames = sizeof(chunk) / sizeof(float) / channels;
    // A first read that fell short of the room has met the end, so the loop runs only when the
    // room was filled exactly. That includes a room of 0 frames, where 0 == 0 holds.
    for (bool more = size_t(first) == room; more;)
    {
        const sf_count_t got = sf_readf_float(file, chunk, sf_count_t(chunkFrames));
        if (got < 0)
            return FMOD_ERR_FORMAT;
        // The chunk that would cross the limit is dropped whole, and the sound still counts as
        // decoded.
        if (out.samples.size() + size_t(got) * channels > kMaxDecodedSamples)
            break; // cut there, as a long tracker song is
        out.samples.insert(out.samples.end(), chunk, chunk + size_t(got) * channels);
        more = size_t(got) == chunkFrames;
    }
    GiveBackRoom(out);
    out.channels = info.channels;
    out.frequency = info.samplerate;
    // AIFF and FLAC input is reported as WAV too, since they all come through this function.
    out.type = FMOD_SOUND_TYPE_WAV;
    // Describes the source's coding only: the samples held are floats in every case. Codings not
    // named here, ADPCM and the like, are reported as 16-bit.
    out.format = sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_S8 ? FMOD_SOUND_FORMAT_PCM8
                 : sub == SF_FORMAT_PCM_24                          ? FMOD_SOUND_FORMAT_PCM24
                 : sub == SF_FORMAT_PCM_32                          ? FMOD_SOUND_FORMAT_PCM32
                 : sub == SF_FORMAT_FLOAT                           ? FMOD_SOUND_FORMAT_PCMFLOAT
                                                                    : FMOD_SOUND_FORMAT_PCM16;
    out.bits = out.format == FMOD_SOUND_FORMAT_PCM8 ? 8 : out.format == FMOD_SOUND_FORMAT_PCM24 ? 24
               : out.format == FMOD_SOUND_FORMAT_PCM16                                        ? 16
                                                                                              : 32;
    return FMOD_OK;
}

// Follows `fread`: the result counts whole items, not bytes. With 10 bytes left and items of 4, it
// copies 8 and returns 2.
size_t OggRead(void* out, size_t size, size_t count, void* user)
{
    MemoryReader& r = *static_cast<MemoryReader*>(user);
    if (size == 0)
        return 0;
    size_t n = (r.size - r.position) / size;
    if (count < n)
        n = count;
    std::memcpy(out, r.bytes + r.position, n * size);
    r.position += n * size;
    return n;
}
// vorbisfile expects 0 or -1 as from `fseek`, while SndSeek returns the new position.
int OggSeek(void* user, ogg_int64_t offset, int whence)
{
    return SndSeek(sf_count_t(offset), whence, user) < 0 ? -1 : 0;
}
long OggTell(void* user)
{
    return long(static_cast<MemoryReader*>(user)->position);
}

// Decodes block by block until vorbisfile reports the end. The first link sets the channel count
// and rate for the whole sound.
FMOD_RESULT DecodeOgg(const unsigned char* bytes, size_t size, DecodedSound& out)
{
    MemoryReader reader = {bytes, size, 0};
    // There is no close callback because the reader is a local that owns nothing.
    ov_callbacks callbacks = {&OggRead, &OggSeek, nullptr, &OggTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return FMOD_ERR_FORMAT;
    // Placed after the open succeeded: vorbisfile cleans up after its own failed open, and the
    // structure must not be cleared then.
    const auto clearFile = OnExit([&file]() { ov_clear(&file); });
    vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || info->channels <= 0 || info->rate <= 0)
        return FMOD_ERR_FORMAT;
    const int channels = info->channels;
    out.channels = channels;
    out.frequency = int(info->rate);
    out.type = FMOD_SOUND_TYPE_OGGVORBIS;
    out.format = FMOD_SOUND_FORMAT_PCM16;
    // Room for the whole stream once, when its length is known, as far as the bytes could hold it.
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    // The total is negative when vorbisfile cannot tell the length; the samples then simply grow
    // as blocks arrive.
    if (total > 0)
        out.samples.reserve(ClaimedRoom(uint64_t(total), channels, size, kMostFramesPerByte));
    int section = 0;
    for (;;)
    {
        float** pcm = nullptr;
        const long frames = ov_read_float(&file, &pcm, 4096, &section);
        // A hole is a gap in the data, not the end: decoding goes on with what follows it.
        if (frames == OV_HOLE)
            continue;
        // Zero is the end of the stream and a negative value an error. Samples decoded before an
        // error stay in `out` though the result is a failure.
        if (frames <= 0)
        {
            GiveBackRoom(out);
            return frames == 0 ? FMOD_OK : FMOD_ERR_FORMAT;
        }
        // A chained stream's later link may carry another channel layout: pcm then holds that
        // link's channels, not the first link's.
        vorbis_info* link = ov_info(&file, section);
        const size_t base = out.samples.size();
        // Passing the size limit fails the decode here, where the RIFF, MPEG and tracker paths cut
        // the sound and keep it.
        if (link == nullptr || link->channels != channels || base + size_t(frames) * size_t(channels) > kMaxDecodedSamples)
            return FMOD_ERR_FORMAT;
        out.samples.resize(base + size_t(frames) * size_t(channels));
        // Taken after the resize, which may have moved the buffer. vorbisfile gives one array per
        // channel, and the loops interleave them: left {1, 2} and right {3, 4} become 1, 3, 2, 4.
        float* to = out.samples.data() + base;
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                *to++ = pcm[c][f];
    }
}

// The whole input is fed in one go, so a later request for more bytes can only mean that the input
// is used up. It succeeds if at least one sample and a valid format came out.
FMOD_RESULT DecodeMpeg(const unsigned char* bytes, size_t size, DecodedSound& out)
{
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return FMOD_ERR_FORMAT;
    const auto deleteHandle = OnExit([handle]() { mpg123_delete(handle); });
    // Without the forced float output the bytes read below could not be taken as floats. It is set
    // before the feed is opened so that it holds from the first frame.
    mpg123_param(handle, MPG123_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    FMOD_RESULT result = FMOD_ERR_FORMAT;
    if (mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, bytes, size) == MPG123_OK)
    {
        // Told the size, the decoder estimates the length from the first frame (or a tag's claim):
        // room for that once, as far as the bytes could hold it.
        mpg123_set_filesize(handle, off_t(size));
        float buffer[4096];
        for (;;)
        {
            size_t done = 0;
            const int code = mpg123_read(handle, reinterpret_cast<unsigned char*>(buffer), sizeof(buffer), &done);
            // The format is announced ahead of the samples it applies to, so the channel count is
            // known before the first append below.
            if (code == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle, &rate, &channels, &encoding);
                out.frequency = int(rate);
                out.channels = channels;
                const off_t length = mpg123_length(handle);
                if (length > 0 && channels > 0)
                    out.samples.reserve(ClaimedRoom(uint64_t(length), channels, size, kMostFramesPerByte));
            }
            // Handled before the code is judged, because the read that reports the end or a need
            // for more can still have delivered samples.
            if (done > 0 && out.channels > 0)
            {
                // `done` counts bytes: a full buffer of 16,384 gives 4,096 floats, which is 2,048
                // stereo frames.
                const size_t count = done / sizeof(float);
                if (out.samples.size() + count > kMaxDecodedSamples)
                    break; // cut there, as a long tracker song is
                out.samples.insert(out.samples.end(), buffer, buffer + count);
            }
            if (code == MPG123_NEED_MORE || code == MPG123_DONE)
                break;
            // A decoding error ends the loop but not the sound: what was decoded up to there is
            // kept and decides the result.
            if (code != MPG123_OK && code != MPG123_NEW_FORMAT)
                break;
        }
        // A variable rate's estimate can be far over: give back what the sound does not fill.
        GiveBackRoom(out);
        if (out.channels > 0 && out.frequency > 0 && !out.samples.empty())
            result = FMOD_OK;
    }
    out.type = FMOD_SOUND_TYPE_MPEG;
    out.format = FMOD_SOUND_FORMAT_PCM16;
    return result;
}

// Knows modules by their signatures. Each size test comes first and covers the offset plus the
// signature, such as 1080 + 4 = 1084, so no compare reads past the end. `type` is written only on
// a match.
bool LooksLikeTracker(const unsigned char* bytes, size_t size, FMOD_SOUND_TYPE& type)
{
    if (size >= 4 && std::memcmp(bytes, "IMPM", 4) == 0)
        type = FMOD_SOUND_TYPE_IT;
    else if (size >= 17 && std::memcmp(bytes, "Extended Module: ", 17) == 0)
        type = FMOD_SOUND_TYPE_XM;
    else if (size >= 48 && std::memcmp(bytes + 44, "SCRM", 4) == 0)
        type = FMOD_SOUND_TYPE_S3M;
    else if (size >= 1084 && (std::memcmp(bytes + 1080, "M.K.", 4) == 0 || std::memcmp(bytes + 1080, "M!K!", 4) == 0 ||
                              std::memcmp(bytes + 1080, "4CHN", 4) == 0 || std::memcmp(bytes + 1080, "8CHN", 4) == 0))
        type = FMOD_SOUND_TYPE_MOD;
    else
        return false;
    return true;
}

// Renders the song to stereo float in blocks of 1,024 frames, whatever its own channel count,
// which is kept apart in `musicChannels`.
FMOD_RESULT DecodeTracker(const unsigned char* bytes, size_t size, FMOD_SOUND_TYPE type, DecodedSound& out)
{
    openmpt_module* module =
        openmpt_module_create_from_memory2(bytes, size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr)
        return FMOD_ERR_FORMAT;
    const auto destroyModule = OnExit([module]() { openmpt_module_destroy(module); });
    // A song longer than ten minutes is cut there: the kit keeps every sound decoded.
    const size_t maxFrames = size_t(kTrackerRenderRate) * 600;
    float buffer[2 * 1024];
    size_t total = 0;
    for (;;)
    {
        const size_t frames = openmpt_module_read_interleaved_float_stereo(module, kTrackerRenderRate, 1024, buffer);
        // The length is tested before a block is added, so the cut falls on the end of a block,
        // not on an exact frame. Zero frames means the song has ended.
        if (frames == 0 || total >= maxFrames)
            break;
        out.samples.insert(out.samples.end(), buffer, buffer + frames * 2);
        total += frames;
    }
    GiveBackRoom(out);
    // Must be asked while the module lives; the guard destroys it on return.
    out.musicChannels = openmpt_module_get_num_channels(module);
    out.channels = 2;
    out.frequency = kTrackerRenderRate;
    out.type = type;
    out.format = FMOD_SOUND_FORMAT_PCM16;
    return total > 0 ? FMOD_OK : FMOD_ERR_FORMAT;
}
} // namespace

// Picks the decoder by the first bytes alone, never by a file name. The MPEG test comes last
// because its frame sync is only eleven set bits, far weaker evidence than a spelled signature.
FMOD_RESULT DecodeByContent(const unsigned char* bytes, size_t size, DecodedSound& out)
{
    // The four-byte compares below rely on this minimum.
    if (bytes == nullptr || size < 4)
        return FMOD_ERR_FORMAT;
    FMOD_SOUND_TYPE tracker = FMOD_SOUND_TYPE_UNKNOWN;
    if (std::memcmp(bytes, "RIFF", 4) == 0 || std::memcmp(bytes, "FORM", 4) == 0 || std::memcmp(bytes, "fLaC", 4) == 0)
        return DecodeRiff(bytes, size, out);
    if (std::memcmp(bytes, "OggS", 4) == 0)
        return DecodeOgg(bytes, size, out);
    if (LooksLikeTracker(bytes, size, tracker))
        return DecodeTracker(bytes, size, tracker, out);
    // Either a tag or a bare frame: for FF FB, FB & E0 is E0, so the eleven sync bits are all set.
    if (std::memcmp(bytes, "ID3", 3) == 0 || (bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0))
        return DecodeMpeg(bytes, size, out);
    return FMOD_ERR_FORMAT;
}

// The bytes carry no header, so format, channels and frequency are the caller's word. Integer
// samples are read as signed and little-endian, and scaled so that the lowest value becomes -1.
// Input shorter than one frame succeeds with no samples.
FMOD_RESULT DecodeRaw(const unsigned char* bytes, size_t size, FMOD_SOUND_FORMAT format, int channels, int frequency,
                      DecodedSound& out)
{
    const int width = format == FMOD_SOUND_FORMAT_PCM8    ? 1
                      : format == FMOD_SOUND_FORMAT_PCM16 ? 2
                      : format == FMOD_SOUND_FORMAT_PCM24 ? 3
                      : format == FMOD_SOUND_FORMAT_PCM32 || format == FMOD_SOUND_FORMAT_PCMFLOAT ? 4
                                                                                                  : 0;
    if (width == 0 || channels <= 0 || channels > 16 || frequency <= 0)
        return FMOD_ERR_FORMAT;
    // Rounds down to whole frames: 10 bytes of 16-bit stereo hold 5 samples, of which 4 are kept.
    const size_t count = size / size_t(width) / size_t(channels) * size_t(channels);
    out.samples.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char* p = bytes + i * size_t(width);
        float v = 0.0f;
        switch (format)
        {
        case FMOD_SOUND_FORMAT_PCM8: v = float(int8_t(p[0])) / 128.0f; break;
        case FMOD_SOUND_FORMAT_PCM16: v = float(int16_t(uint16_t(p[0] | (p[1] << 8)))) / 32768.0f; break;
        // The three bytes go into the top of the word so that their sign bit lands on bit 31, and
        // the shift back spreads it: FF FF FF becomes FFFFFF00, then -1.
        case FMOD_SOUND_FORMAT_PCM24: v = float(int32_t(uint32_t(p[0] << 8 | p[1] << 16 | uint32_t(p[2]) << 24)) >> 8) / 8388608.0f; break;
        case FMOD_SOUND_FORMAT_PCM32: v = float(int32_t(uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24))) / 2147483648.0f; break;
        // Only float gets here, since the width test turned away the rest. The copy avoids reading
        // a float through a pointer that may not be aligned.
        default: std::memcpy(&v, p, 4); break;
        }
        out.samples[i] = v;
    }
    out.channels = channels;
    out.frequency = frequency;
    out.type = FMOD_SOUND_TYPE_RAW;
    out.format = format;
    out.bits = width * 8;
    return FMOD_OK;
}
} // namespace audiokit

// ---------------------------------------------------------------------------------------------------
// Stream decoders: each reads its source only as far as the frames asked for need.

namespace audiokit
{
namespace
{
sf_count_t StreamSndLength(void* user)
{
    return sf_count_t(static_cast<ByteSource*>(user)->Size());
}
// Keeps SndSeek's rules, but the move itself can fail too, and is tried only once the target is
// known to be in range.
sf_count_t StreamSndSeek(sf_count_t offset, int whence, void* user)
{
    ByteSource& source = *static_cast<ByteSource*>(user);
    const sf_count_t base = whence == SEEK_CUR ? sf_count_t(source.Tell()) : whence == SEEK_END ? sf_count_t(source.Size()) : 0;
    const sf_count_t target = base + offset;
    if (target < 0 || target > sf_count_t(source.Size()) || !source.Seek(size_t(target)))
        return -1;
    return target;
}
sf_count_t StreamSndRead(void* out, sf_count_t count, void* user)
{
    return count > 0 ? sf_count_t(static_cast<ByteSource*>(user)->Read(out, size_t(count))) : 0;
}
sf_count_t StreamSndTell(void* user)
{
    return sf_count_t(static_cast<ByteSource*>(user)->Tell());
}

// Owns its source from construction on, whether or not Open succeeds. Open must have returned true
// before Read or Seek, since both use the file handle without a test.
class SndStream : public StreamDecoder
{
public:
    explicit SndStream(ByteSource* source) : m_Source(source) {}
    ~SndStream() override
    {
        // The file is closed before its source is deleted, because libsndfile reaches the source
        // through the callbacks.
        if (m_File != nullptr)
            sf_close(m_File);
        Delete(m_Source);
    }
    bool Open()
    {
        SF_VIRTUAL_IO io = {&StreamSndLength, &StreamSndSeek, &StreamSndRead, &SndWrite, &StreamSndTell};
        SF_INFO info;
        std::memset(&info, 0, sizeof(info));
        m_File = sf_open_virtual(&io, SFM_READ, &info, m_Source);
        // Unlike the full decode, a stream must state a length: zero frames is refused. A file
        // opened and then refused is closed by the destructor.
        if (m_File == nullptr || info.channels <= 0 || info.channels > 16 || info.samplerate <= 0 || info.frames <= 0)
            return false;
        channels = info.channels;
        frequency = info.samplerate;
        frames = size_t(info.frames);
        type = FMOD_SOUND_TYPE_WAV;
        const int sub = info.format & SF_FORMAT_SUBMASK;
        format = sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_S8 ? FMOD_SOUND_FORMAT_PCM8
                 : sub == SF_FORMAT_PCM_24                          ? FMOD_SOUND_FORMAT_PCM24
                 : sub == SF_FORMAT_FLOAT                           ? FMOD_SOUND_FORMAT_PCMFLOAT
                                                                    : FMOD_SOUND_FORMAT_PCM16;
        bits = format == FMOD_SOUND_FORMAT_PCM8 ? 8 : format == FMOD_SOUND_FORMAT_PCM24 ? 24 : format == FMOD_SOUND_FORMAT_PCM16 ? 16 : 32;
        return true;
    }
    // `count` and the result are in frames, so `out` must hold `count` times `channels` floats.
    // `failed` stays set once a read went wrong, which tells an error from a plain end.
    size_t Read(float* out, size_t count) override
    {
        const sf_count_t got = sf_readf_float(m_File, out, sf_count_t(count));
        failed = failed || got < 0;
        return got > 0 ? size_t(got) : 0;
    }
    bool Seek(size_t frame) override { return sf_seek(m_File, sf_count_t(frame), SEEK_SET) >= 0; }

private:
    ByteSource* m_Source;
    SNDFILE* m_File = nullptr;
};

size_t StreamOggRead(void* out, size_t size, size_t count, void* user)
{
    if (size == 0)
        return 0;
    // Turns the source's byte count into whole items, as vorbisfile expects from an `fread`.
    return static_cast<ByteSource*>(user)->Read(out, size * count) / size;
}
int StreamOggSeek(void* user, ogg_int64_t offset, int whence)
{
    return StreamSndSeek(sf_count_t(offset), whence, user) < 0 ? -1 : 0;
}
long StreamOggTell(void* user)
{
    return long(static_cast<ByteSource*>(user)->Tell());
}

class OggStream : public StreamDecoder
{
public:
    explicit OggStream(ByteSource* source) : m_Source(source) {}
    ~OggStream() override
    {
        if (m_Open)
            ov_clear(&m_File);
        Delete(m_Source);
    }
    bool Open()
    {
        ov_callbacks callbacks = {&StreamOggRead, &StreamOggSeek, nullptr, &StreamOggTell};
        if (ov_open_callbacks(m_Source, &m_File, nullptr, 0, callbacks) != 0)
            return false;
        // Set before the checks that follow, so the destructor clears the file when one of them
        // refuses it. Until then `m_File` is uninitialised and must not be touched.
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, -1);
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        if (info == nullptr || info->channels <= 0 || info->channels > 16 || info->rate <= 0 || total <= 0)
            return false;
        channels = info->channels;
        frequency = int(info->rate);
        frames = size_t(total);
        type = FMOD_SOUND_TYPE_OGGVORBIS;
        return true;
    }
    size_t Read(float* out, size_t count) override
    {
        size_t done = 0;
        // A gap in the pages is stepped over; only so many of them in one read.
        int holes = 0;
        while (done < count)
        {
            float** pcm = nullptr;
            int section = 0;
            const long got = ov_read_float(&m_File, &pcm, int(std::min<size_t>(count - done, 4096)), &section);
            // Up to 255 holes are skipped in one call; the 256th falls through to the error
            // branch. The count starts again with each Read.
            if (got == OV_HOLE && ++holes < 256)
                continue;
            if (got < 0)
            {
                failed = true;
                break;
            }
            // A later link of another channel layout ends the stream rather than being misread.
            vorbis_info* link = got > 0 ? ov_info(&m_File, section) : nullptr;
            // Ends this read without setting `failed`, so a change of layout looks to the caller
            // like the end of the stream.
            if (got == 0 || link == nullptr || link->channels != channels)
                break;
            for (long f = 0; f < got; ++f)
                for (int c = 0; c < channels; ++c)
                    out[(done + size_t(f)) * size_t(channels) + size_t(c)] = pcm[c][f];
            done += size_t(got);
        }
        return done;
    }
    bool Seek(size_t frame) override { return ov_pcm_seek(&m_File, ogg_int64_t(frame)) == 0; }

private:
    ByteSource* m_Source;
    OggVorbis_File m_File;
    bool m_Open = false;
};

// MPEG audio through the feed interface: bytes go in as the decoder asks for them, so no file
// offsets cross the library's large-file boundary.
class MpegStream : public StreamDecoder
{
public:
    explicit MpegStream(ByteSource* source) : m_Source(source) {}
    ~MpegStream() override
    {
        if (m_Handle != nullptr)
            mpg123_delete(m_Handle);
        Delete(m_Source);
    }
    bool Open()
    {
        int error = 0;
        m_Handle = mpg123_new(nullptr, &error);
        if (m_Handle == nullptr)
            return false;
        mpg123_param(m_Handle, MPG123_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
        if (mpg123_open_feed(m_Handle) != MPG123_OK)
            return false;
        // The format comes with the first frame.
        float probe[1];
        size_t done = 0;
        // Reading zero bytes makes the decoder parse without giving out samples. A pass feeds at
        // most 16,384 bytes, so a source without a usable frame is given up after 4096 passes,
        // about 64 MB.
        for (int guard = 0; guard < 4096; ++guard)
        {
            const int code = mpg123_read(m_Handle, probe, 0, &done);
            if (code == MPG123_NEW_FORMAT)
                break;
            // A request for more bytes fails the open only when the source has none left; any
            // other code but OK fails it at once.
            if (code == MPG123_NEED_MORE ? !Feed() : code != MPG123_OK)
                return false;
        }
        long rate = 0;
        int count = 0, encoding = 0;
        if (mpg123_getformat(m_Handle, &rate, &count, &encoding) != MPG123_OK || rate <= 0 || count <= 0 || count > 2)
            return false;
        channels = count;
        frequency = int(rate);
        type = FMOD_SOUND_TYPE_MPEG;
        // The length is the decoder's estimate from the bytes; a stream that ends sooner ends there.
        const off_t length = mpg123_length(m_Handle);
        if (length > 0)
            frames = size_t(length);
        else
        {
            mpg123_frameinfo info;
            // The bitrate is in kilobits a second, and one of those is 125 bytes. At 44,100 Hz and
            // 128 kbit/s a byte carries 44,100 / 16,000, about 2.76 frames, so 1,600,000 bytes
            // make 4,410,000 frames or 100 seconds.
            const double perByte = mpg123_info(m_Handle, &info) == MPG123_OK && info.bitrate > 0 ? double(rate) / (double(info.bitrate) * 125.0) : 0.0;
            frames = size_t(double(m_Source->Size()) * perByte);
        }
        return frames > 0;
    }
    size_t Read(float* out, size_t count) override
    {
        size_t done = 0;
        while (done < count)
        {
            size_t bytes = 0;
            const int code = mpg123_read(m_Handle, reinterpret_cast<unsigned char*>(out + done * size_t(channels)),
                                         (count - done) * size_t(channels) * sizeof(float), &bytes);
            // Counted before the code is looked at, since samples can come along with any of them.
            // For stereo a frame is 8 bytes, so 4,608 bytes add 576 frames.
            done += bytes / (sizeof(float) * size_t(channels));
            // The loop turns again after a successful feed; a source with nothing left ends the
            // read with the frames gathered so far.
            if (code == MPG123_NEED_MORE)
            {
                if (!Feed())
                    break;
            }
            else if (code == MPG123_DONE)
                break;
            else if (code != MPG123_OK && code != MPG123_NEW_FORMAT)
            {
                failed = true;
                break;
            }
        }
        return done;
    }
    bool Seek(size_t frame) override
    {
        off_t input = 0;
        // The decoder does not move the source itself: it reports in `input` the byte where
        // feeding must go on. The source has to be put there before the next Feed, or the decoder
        // would get bytes from the old place.
        if (mpg123_feedseek(m_Handle, off_t(frame), SEEK_SET, &input) < 0 || input < 0)
            return false;
        return m_Source->Seek(size_t(input));
    }

private:
    // False when the source gives no bytes or the decoder refuses them. The local buffer may go
    // afterwards because mpg123 keeps its own copy of what it is fed.
    bool Feed()
    {
        unsigned char buffer[16384];
        const size_t got = m_Source->Read(buffer, sizeof(buffer));
        return got > 0 && mpg123_feed(m_Handle, buffer, got) == MPG123_OK;
    }

    ByteSource* m_Source;
    mpg123_handle* m_Handle = nullptr;
};

// Takes over the source on every path. Once the decoder exists its destructor deletes the source,
// so only the path without a decoder deletes it here. `*out` is written on success alone.
template<class T>
FMOD_RESULT OpenAs(ByteSource* source, StreamDecoder** out)
{
    T* decoder = New<T>(source);
    if (decoder == nullptr)
    {
        Delete(source);
        return FMOD_ERR_MEMORY;
    }
    if (!decoder->Open())
    {
        Delete(decoder);
        return FMOD_ERR_FORMAT;
    }
    *out = decoder;
    return FMOD_OK;
}
} // namespace

// Owns `source` from the call on, even when it fails, so the caller must not use or delete it
// afterwards. Tracker modules are not recognised here; they go through the full decode only.
FMOD_RESULT OpenStreamDecoder(ByteSource* source, StreamDecoder** out)
{
    *out = nullptr;
    unsigned char head[4] = {0, 0, 0, 0};
    // Rewinds after the look at the head, because each decoder must start from the first byte. A
    // short read or failed rewind skips all the tests and ends in the refusal below.
    const bool read = source->Read(head, 4) == 4 && source->Seek(0);
    if (read && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "FORM", 4) == 0 || std::memcmp(head, "fLaC", 4) == 0))
        return OpenAs<SndStream>(source, out);
    if (read && std::memcmp(head, "OggS", 4) == 0)
        return OpenAs<OggStream>(source, out);
    if (read && (std::memcmp(head, "ID3", 3) == 0 || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0)))
        return OpenAs<MpegStream>(source, out);
    Delete(source);
    return FMOD_ERR_FORMAT;
}
} // namespace audiokit
