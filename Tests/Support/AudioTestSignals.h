#pragma once
// Test signals for the audio suites: sine clips as WAV bytes, and the tone measure of a render.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace audiotest
{
// A mono (or stereo, both channels equal) 16-bit PCM RIFF file of a sine.
inline std::vector<unsigned char> SineWav(double hz, double amplitude, int frames, int rate = 48000, int channels = 1)
{
    std::vector<unsigned char> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    const uint32_t dataBytes = uint32_t(frames) * uint32_t(channels) * 2u;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate) * uint32_t(channels) * 2u);
    u16(uint16_t(channels * 2));
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    for (int i = 0; i < frames; ++i)
    {
        const double v = amplitude * std::sin(2.0 * M_PI * hz * double(i) / double(rate));
        const int16_t s = int16_t(std::lrint(v * 32767.0));
        for (int c = 0; c < channels; ++c)
            u16(uint16_t(s));
    }
    return out;
}

// The amplitude of the `hz` component of one channel of an interleaved stereo render, over
// [first, first + count) frames (Goertzel).
inline double ToneAmplitude(const std::vector<float>& stereo, int channel, double hz, size_t first, size_t count, int rate = 48000)
{
    const double w = 2.0 * M_PI * hz / double(rate);
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double x = stereo[(first + i) * 2 + size_t(channel)];
        re += x * std::cos(w * double(i));
        im -= x * std::sin(w * double(i));
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

// The first frame whose sample on either channel exceeds `threshold` in size; npos when none.
inline size_t FirstSound(const std::vector<float>& stereo, float threshold = 1e-4f, size_t from = 0)
{
    for (size_t i = from; i * 2 + 1 < stereo.size(); ++i)
        if (std::fabs(stereo[i * 2]) > threshold || std::fabs(stereo[i * 2 + 1]) > threshold)
            return i;
    return size_t(-1);
}

inline double Peak(const std::vector<float>& stereo, size_t first, size_t count)
{
    double peak = 0.0;
    for (size_t i = first * 2; i < (first + count) * 2 && i < stereo.size(); ++i)
        peak = std::max(peak, double(std::fabs(stereo[i])));
    return peak;
}
} // namespace audiotest
