// The audio kit beside plain work: 32 real voices mixed offline beside a memcpy of the bytes they
// read and write, 255 voices as a multiple of real time, and the opening of WAV, Ogg Vorbis and MPEG
// sounds through the kit beside bare libsndfile, libvorbisfile and libmpg123 loops over the same bytes.
#include <benchmark/benchmark.h>

#include <sndfile.h>
#include <vorbis/vorbisfile.h>
#if OSTRA_BENCH_MPEG
#include <lame.h>
#include <mpg123.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Benchmarks/InterleavedPair.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Tests/Support/AudioTestSignals.h"
#include "Tests/Support/VorbisTestSignals.h"

namespace
{
const int kRate = 48000;
const unsigned kBlock = 1024;

struct Mixer
{
    FMOD::System* system = nullptr;
    std::vector<FMOD::Sound*> sounds;
    std::vector<float> out;
    explicit Mixer(int voices, bool resampled = true)
    {
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->setSoftwareChannels(voices);
        system->init(voices, 0, nullptr);
        // Looping one-second tones at pitches of their own, so that every voice resamples.
        const std::vector<unsigned char> wav = audiotest::SineWav(440.0, 0.1, kRate);
        for (int i = 0; i < voices; ++i)
        {
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = sizeof(info);
            info.length = unsigned(wav.size());
            FMOD::Sound* sound = nullptr;
            system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound);
            FMOD::Channel* channel = nullptr;
            system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
            if (resampled)
                channel->setFrequency(float(kRate) * (0.5f + float(i) / float(voices)));
            channel->setPan(float(i % 3) - 1.0f);
            sounds.push_back(sound);
        }
        out.resize(kBlock * 2);
    }
    void Render()
    {
        system->renderOffline(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    ~Mixer()
    {
        for (FMOD::Sound* s : sounds)
            s->release();
        system->release();
    }
};

void BM_Mix32Voices(benchmark::State& state)
{
    Mixer mixer(32);
    benchpair::RunAlone(state, kBlock, [&] { mixer.Render(); });
}
BENCHMARK(BM_Mix32Voices);

// The same voices at the output's rate: no resampling.
void BM_Mix32VoicesAtTheirRate(benchmark::State& state)
{
    Mixer mixer(32, false);
    benchpair::RunAlone(state, kBlock, [&] { mixer.Render(); });
}
BENCHMARK(BM_Mix32VoicesAtTheirRate);

// What the 32 voices' block moves at the least: each voice's mono float frames read, the stereo block written.
struct VoicesBytesCopy
{
    std::vector<float> from = std::vector<float>(size_t(32) * kBlock + kBlock * 2, 0.25f), to = std::vector<float>(from.size());
    void Run()
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(float));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
};

void BM_Memcpy32VoicesBytes(benchmark::State& state)
{
    VoicesBytesCopy copy;
    benchpair::RunAlone(state, kBlock, [&] { copy.Run(); });
}
BENCHMARK(BM_Memcpy32VoicesBytes);

// The resampled 32 voices and the memcpy of their bytes in alternating batches of one process.
void BM_Mix32VoicesBesideMemcpyInterleaved(benchmark::State& state)
{
    Mixer mixer(32);
    VoicesBytesCopy copy;
    benchpair::RunInterleaved(state, 8, 50, [&] { mixer.Render(); }, [&] { copy.Run(); });
}
BENCHMARK(BM_Mix32VoicesBesideMemcpyInterleaved);

// What the 32 voices' block moves, copied from where it lies: each voice's stretch of its own
// one-second sound (the frames it reads at its pitch, one after the other block by block, as the
// voice walks through it) and the stereo block. The sounds are the mixer's own sample memory, 6 MB,
// so the copy meets the caches as the mix does; the copy above reads one buffer of the same size
// that stays in the second-level cache.
struct VoicesOwnBytesCopy
{
    struct Voice
    {
        const float* samples;
        size_t frames, perBlock, at;
    };
    std::vector<Voice> voices;
    std::vector<float> block = std::vector<float>(kBlock * 2, 0.25f), to;
    explicit VoicesOwnBytesCopy(const Mixer& mixer)
    {
        size_t total = block.size();
        for (size_t i = 0; i < mixer.sounds.size(); ++i)
        {
            void* data = nullptr;
            unsigned bytes = 0;
            mixer.sounds[i]->lock(0, ~0u, &data, nullptr, &bytes, nullptr);
            mixer.sounds[i]->unlock(data, nullptr, bytes, 0);
            const double step = 0.5 + double(i) / double(mixer.sounds.size()); // the voices' pitches above
            Voice v = {static_cast<const float*>(data), bytes / sizeof(float), size_t(std::ceil(step * kBlock)), 0};
            total += v.perBlock;
            voices.push_back(v);
        }
        to.resize(total);
    }
    void Run()
    {
        float* o = to.data();
        for (Voice& v : voices)
        {
            // A stretch that runs past the sound's end continues at its start, as the looping voice does.
            const size_t first = std::min(v.perBlock, v.frames - v.at);
            std::memcpy(o, v.samples + v.at, first * sizeof(float));
            std::memcpy(o + first, v.samples, (v.perBlock - first) * sizeof(float));
            o += v.perBlock;
            v.at = (v.at + v.perBlock) % v.frames;
        }
        std::memcpy(o, block.data(), block.size() * sizeof(float));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
};

// The resampled 32 voices beside the copy of their own bytes, alternating in one process.
void BM_Mix32VoicesBesideMemcpyOfTheirSoundsInterleaved(benchmark::State& state)
{
    Mixer mixer(32);
    VoicesOwnBytesCopy copy(mixer);
    benchpair::RunInterleaved(state, 8, 50, [&] { mixer.Render(); }, [&] { copy.Run(); });
}
BENCHMARK(BM_Mix32VoicesBesideMemcpyOfTheirSoundsInterleaved);

// "RealTime" is how many seconds of 48 kHz stereo one second of mixing makes.
void BM_Mix255Voices(benchmark::State& state)
{
    Mixer mixer(255);
    for (auto _ : state)
        mixer.Render();
    state.counters["RealTime"] =
        benchmark::Counter(double(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix255Voices)->UseRealTime();

// ---- Opening sounds: ten seconds of a tone.

const std::vector<unsigned char>& Wav()
{
    static const std::vector<unsigned char> bytes = audiotest::SineWav(440.0, 0.5, 10 * kRate, kRate, 2);
    return bytes;
}

const std::vector<unsigned char>& Vorbis()
{
    static const std::vector<unsigned char> bytes = audiotest::VorbisTone(2, 1, 10 * kRate, 0.5f, kRate);
    return bytes;
}

// A sound opened from memory into sample memory through the kit, and released.
struct KitOpen
{
    const std::vector<unsigned char>& bytes;
    FMOD::System* system = nullptr;
    explicit KitOpen(const std::vector<unsigned char>& b) : bytes(b)
    {
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->init(32, 0, nullptr);
    }
    ~KitOpen() { system->release(); }
    void Run()
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes.size());
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &info, &sound);
        benchmark::DoNotOptimize(sound);
        sound->release();
    }
};

void OpenThroughKit(benchmark::State& state, const std::vector<unsigned char>& bytes)
{
    KitOpen open(bytes);
    for (auto _ : state)
        open.Run();
}

void BM_OpenWavThroughKit(benchmark::State& state)
{
    OpenThroughKit(state, Wav());
}
BENCHMARK(BM_OpenWavThroughKit)->Unit(benchmark::kMillisecond);

void BM_OpenVorbisThroughKit(benchmark::State& state)
{
    OpenThroughKit(state, Vorbis());
}
BENCHMARK(BM_OpenVorbisThroughKit)->Unit(benchmark::kMillisecond);

// Bare library loops over memory into one float buffer of the whole sound, as the kit keeps it.
struct MemoryFile
{
    const std::vector<unsigned char>* bytes;
    size_t at;
};

size_t SndfileReadFloat()
{
    SF_VIRTUAL_IO io;
    io.get_filelen = [](void* u) -> sf_count_t { return sf_count_t(static_cast<MemoryFile*>(u)->bytes->size()); };
    io.seek = [](sf_count_t offset, int whence, void* u) -> sf_count_t {
        MemoryFile& f = *static_cast<MemoryFile*>(u);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? sf_count_t(f.at) : sf_count_t(f.bytes->size());
        f.at = size_t(std::max<sf_count_t>(0, std::min<sf_count_t>(base + offset, sf_count_t(f.bytes->size()))));
        return sf_count_t(f.at);
    };
    io.read = [](void* to, sf_count_t count, void* u) -> sf_count_t {
        MemoryFile& f = *static_cast<MemoryFile*>(u);
        const size_t n = std::min(size_t(count), f.bytes->size() - f.at);
        std::memcpy(to, f.bytes->data() + f.at, n);
        f.at += n;
        return sf_count_t(n);
    };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* u) -> sf_count_t { return sf_count_t(static_cast<MemoryFile*>(u)->at); };
    MemoryFile file = {&Wav(), 0};
    SF_INFO info = {};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(sf, samples.data(), info.frames);
    sf_close(sf);
    benchmark::DoNotOptimize(samples.data());
    return samples.size();
}

void BM_SndfileReadFloat(benchmark::State& state)
{
    for (auto _ : state)
        SndfileReadFloat();
}
BENCHMARK(BM_SndfileReadFloat)->Unit(benchmark::kMillisecond);

size_t VorbisReadFloat()
{
    ov_callbacks callbacks;
    callbacks.read_func = [](void* to, size_t size, size_t count, void* u) -> size_t {
        MemoryFile& f = *static_cast<MemoryFile*>(u);
        const size_t n = std::min(size * count, f.bytes->size() - f.at);
        std::memcpy(to, f.bytes->data() + f.at, n);
        f.at += n;
        return size > 0 ? n / size : 0;
    };
    callbacks.seek_func = [](void* u, ogg_int64_t offset, int whence) -> int {
        MemoryFile& f = *static_cast<MemoryFile*>(u);
        const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(f.at) : ogg_int64_t(f.bytes->size());
        f.at = size_t(std::max<ogg_int64_t>(0, std::min<ogg_int64_t>(base + offset, ogg_int64_t(f.bytes->size()))));
        return 0;
    };
    callbacks.close_func = nullptr;
    callbacks.tell_func = [](void* u) -> long { return long(static_cast<MemoryFile*>(u)->at); };
    MemoryFile file = {&Vorbis(), 0};
    OggVorbis_File vf;
    ov_open_callbacks(&file, &vf, nullptr, 0, callbacks);
    const int channels = ov_info(&vf, -1)->channels;
    std::vector<float> samples(size_t(ov_pcm_total(&vf, -1)) * size_t(channels));
    size_t at = 0;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0)
            break;
        for (long i = 0; i < n && at < samples.size(); ++i)
            for (int c = 0; c < channels; ++c)
                samples[at++] = pcm[c][i];
    }
    ov_clear(&vf);
    benchmark::DoNotOptimize(samples.data());
    return at;
}

void BM_VorbisReadFloat(benchmark::State& state)
{
    for (auto _ : state)
        VorbisReadFloat();
}
BENCHMARK(BM_VorbisReadFloat)->Unit(benchmark::kMillisecond);

// The kit's opening and the bare loop in alternating batches of one process: two calls a side a
// batch, 16 pairs a repetition. Both sides must make the same number of samples.
template<class Reference>
void OpenBesideInterleaved(benchmark::State& state, const std::vector<unsigned char>& bytes, Reference&& reference)
{
    KitOpen open(bytes);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = unsigned(bytes.size());
    FMOD::Sound* sound = nullptr;
    unsigned frames = 0;
    int channels = 0;
    if (open.system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &info, &sound) != FMOD_OK)
        return state.SkipWithError("the kit does not open the sound");
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    sound->getFormat(nullptr, nullptr, &channels, nullptr);
    sound->release();
    if (size_t(frames) * size_t(channels) != reference())
        return state.SkipWithError("the kit and the bare loop decode different lengths");
    benchpair::RunInterleaved(state, 2, 2, [&] { open.Run(); }, reference);
}

void BM_OpenWavBesideSndfileInterleaved(benchmark::State& state)
{
    OpenBesideInterleaved(state, Wav(), [] { return SndfileReadFloat(); });
}
BENCHMARK(BM_OpenWavBesideSndfileInterleaved)->Iterations(16);

void BM_OpenVorbisBesideVorbisfileInterleaved(benchmark::State& state)
{
    OpenBesideInterleaved(state, Vorbis(), [] { return VorbisReadFloat(); });
}
BENCHMARK(BM_OpenVorbisBesideVorbisfileInterleaved)->Iterations(16);

#if OSTRA_BENCH_MPEG
// Ten seconds of stereo 48 kHz MPEG Layer III at 128 kbit/s, encoded in memory: a chord of three
// tones on the left, another on the right.
const std::vector<unsigned char>& Mpeg()
{
    static const std::vector<unsigned char> bytes = [] {
        const int frames = 10 * kRate;
        std::vector<short> pcm(size_t(frames) * 2);
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < frames; ++i)
        {
            const double t = double(i) / kRate;
            const double left = std::sin(2 * pi * 220 * t) + std::sin(2 * pi * 554.37 * t) + std::sin(2 * pi * 1318.5 * t);
            const double right = std::sin(2 * pi * 330 * t) + std::sin(2 * pi * 659.26 * t) + std::sin(2 * pi * 2093 * t);
            pcm[size_t(i) * 2] = short(left * 8000);
            pcm[size_t(i) * 2 + 1] = short(right * 8000);
        }
        lame_global_flags* lame = lame_init();
        lame_set_in_samplerate(lame, kRate);
        lame_set_out_samplerate(lame, kRate);
        lame_set_num_channels(lame, 2);
        lame_set_brate(lame, 128);
        lame_set_bWriteVbrTag(lame, 0);
        lame_init_params(lame);
        std::vector<unsigned char> out(size_t(frames) * 5 / 4 + 7200);
        int size = lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), int(out.size()));
        size += lame_encode_flush(lame, out.data() + size, int(out.size()) - size);
        lame_close(lame);
        out.resize(size_t(std::max(size, 0)));
        return out;
    }();
    return bytes;
}

// The whole clip fed to libmpg123 at once and read as 32-bit floats, interleaved, in 16 KB reads
// appended to one buffer: the form the kit keeps.
size_t Mpg123ReadFloat()
{
    const std::vector<unsigned char>& bytes = Mpeg();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    mpg123_open_feed(handle);
    mpg123_feed(handle, bytes.data(), bytes.size());
    std::vector<float> samples;
    float buffer[4096];
    for (;;)
    {
        size_t done = 0;
        const int code = mpg123_read(handle, reinterpret_cast<unsigned char*>(buffer), sizeof(buffer), &done);
        samples.insert(samples.end(), buffer, buffer + done / sizeof(float));
        if (code != MPG123_OK && code != MPG123_NEW_FORMAT)
            break;
    }
    mpg123_delete(handle);
    benchmark::DoNotOptimize(samples.data());
    return samples.size();
}

void BM_OpenMpegThroughKit(benchmark::State& state)
{
    OpenThroughKit(state, Mpeg());
}
BENCHMARK(BM_OpenMpegThroughKit)->Unit(benchmark::kMillisecond);

void BM_Mpg123ReadFloat(benchmark::State& state)
{
    for (auto _ : state)
        Mpg123ReadFloat();
}
BENCHMARK(BM_Mpg123ReadFloat)->Unit(benchmark::kMillisecond);

void BM_OpenMpegBesideMpg123Interleaved(benchmark::State& state)
{
    OpenBesideInterleaved(state, Mpeg(), [] { return Mpg123ReadFloat(); });
}
BENCHMARK(BM_OpenMpegBesideMpg123Interleaved)->Iterations(16);
#endif
} // namespace
