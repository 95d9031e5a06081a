#pragma once
// Test signals in encoded formats the audio kit decodes: a tone written by libsndfile into memory (WAV
// codings, AIFF, FLAC, Ogg Vorbis, MPEG Layer III), and silent MPEG Layer II frames written by hand.
// The programs that include this link libsndfile (the kit does).
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace audiotest
{
// libsndfile's virtual file over growing bytes in memory.
struct SndfileBytes
{
    std::vector<unsigned char> bytes;
    sf_count_t position = 0;
    static sf_count_t Length(void* user) { return sf_count_t(static_cast<SndfileBytes*>(user)->bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        SndfileBytes& m = *static_cast<SndfileBytes*>(user);
        m.position = (whence == SEEK_CUR ? m.position : whence == SEEK_END ? sf_count_t(m.bytes.size()) : 0) + offset;
        return m.position;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* user)
    {
        SndfileBytes& m = *static_cast<SndfileBytes*>(user);
        sf_count_t n = sf_count_t(m.bytes.size()) - m.position;
        n = n < count ? n : count;
        if (n <= 0)
            return 0;
        std::memcpy(out, m.bytes.data() + m.position, size_t(n));
        m.position += n;
        return n;
    }
    static sf_count_t Write(const void* in, sf_count_t count, void* user)
    {
        SndfileBytes& m = *static_cast<SndfileBytes*>(user);
        if (size_t(m.position + count) > m.bytes.size())
            m.bytes.resize(size_t(m.position + count));
        std::memcpy(m.bytes.data() + m.position, in, size_t(count));
        m.position += count;
        return count;
    }
    static sf_count_t Tell(void* user) { return static_cast<SndfileBytes*>(user)->position; }
};

// `frames` of a tone at `amplitude` in libsndfile's `format`: 440 Hz on the first channel, 660 Hz on
// the others. Empty when libsndfile cannot write the format.
inline std::vector<unsigned char> SndfileTone(int format, int channels, int rate, int frames, float amplitude = 0.5f)
{
    SndfileBytes memory;
    SF_VIRTUAL_IO io = {&SndfileBytes::Length, &SndfileBytes::Seek, &SndfileBytes::Read, &SndfileBytes::Write, &SndfileBytes::Tell};
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (file == nullptr)
        return {};
    std::vector<float> tone(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            tone[size_t(i) * size_t(channels) + size_t(c)] =
                amplitude * std::sin(2.0f * 3.14159265f * (c == 0 ? 440.0f : 660.0f) * float(i) / float(rate));
    sf_writef_float(file, tone.data(), frames);
    sf_close(file);
    return memory.bytes;
}

// MPEG-1 Layer II frames at 48000 Hz, 64 kbit/s, mono, every allocation 0: 1152 silent samples each.
inline std::vector<unsigned char> SilentLayerTwo(int frames)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < frames; ++i)
    {
        const unsigned char header[4] = {0xFF, 0xFD, 0x44, 0xC0};
        bytes.insert(bytes.end(), header, header + 4);
        bytes.resize(bytes.size() + 188, 0);
    }
    return bytes;
}
} // namespace audiotest
