// Random bytes opened as a sound by our audio kit: by content from memory, as raw PCM in the format
// byte 0 picks, or as a stream read through file callbacks while it plays; an opened sound is played
// for offline buffers (a stream also from its middle) and its samples locked. In the whole-file mode
// the sound opens in the background and plays to its end, then loops across its end and is moved.
//
// Input: byte 0 selects the mode (bit 0: raw; bits 1-3: the raw format; bits 4-5: raw channel count
// - 1; bit 6: a stream from a "file" of the bytes; bit 7: the whole-file mode), the rest is the
// sound's bytes.
//
// Seeds: run with OSTRA_AUDIOKIT_SEEDS=<folder> set and the fuzzer writes short tones in every format
// the kit decodes (WAV in four codings, AIFF, FLAC, Ogg Vorbis and MPEG Layer III through libsndfile,
// a tracker module of its own), each in the whole-file mode as a sample and as a stream, there and
// exits; the "whole-" files of Fuzz/corpus/AudioKitSound were made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Support/EncodedTestSignals.h"

namespace
{
struct FuzzFile
{
    const uint8_t* data;
    size_t size;
    size_t position;
};
FuzzFile gFile;

FMOD_RESULT FuzzOpen(const char*, int, unsigned int* size, void** handle, void**)
{
    gFile.position = 0;
    *size = unsigned(gFile.size);
    *handle = &gFile;
    return FMOD_OK;
}
FMOD_RESULT FuzzClose(void*, void*)
{
    return FMOD_OK;
}
FMOD_RESULT FuzzRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    FuzzFile& file = *static_cast<FuzzFile*>(handle);
    const size_t n = size < file.size - file.position ? size : file.size - file.position;
    memcpy(buffer, file.data + file.position, n);
    file.position += n;
    *read = unsigned(n);
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT FuzzSeek(void* handle, unsigned int position, void*)
{
    FuzzFile& file = *static_cast<FuzzFile*>(handle);
    if (position > file.size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    file.position = position;
    return FMOD_OK;
}

const unsigned kBlock = 256;
// A whole-file run plays at most this long (output frames), however long the sound claims to be.
const unsigned kMostWholeFrames = 20 * 48000;

bool Playing(FMOD::Channel* channel)
{
    bool playing = false;
    return channel != nullptr && channel->isPlaying(&playing) == FMOD_OK && playing;
}

// Plays the sound to its end, then looping across its end, then from its middle.
void PlayWhole(FMOD::System* system, FMOD::Sound* sound, FMOD::Channel* channel, std::vector<float>& out)
{
    for (unsigned frames = 0; frames < kMostWholeFrames && Playing(channel); frames += kBlock)
    {
        system->renderOffline(out.data(), kBlock);
        system->update();
    }
    unsigned length = 0;
    if (sound->getLength(&length, FMOD_TIMEUNIT_PCM) != FMOD_OK || length < 2)
        return;
    sound->setMode(FMOD_LOOP_NORMAL);
    if (system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) != FMOD_OK)
        return;
    channel->setMode(FMOD_LOOP_NORMAL);
    channel->setPosition(length - 1 - (length - 1) / 8, FMOD_TIMEUNIT_PCM);
    for (int i = 0; i < 8; ++i)
        system->renderOffline(out.data(), kBlock);
    channel->setPosition(length / 2, FMOD_TIMEUNIT_PCM);
    system->renderOffline(out.data(), kBlock);
    channel->stop();
    system->update();
}

// ---------------------------------------------------------------------------------------------------
// Seeds.

// A fifth of a second of a tone in `format`.
std::vector<unsigned char> ToneFile(int format, int channels, int rate)
{
    return audiotest::SndfileTone(format, channels, rate, rate / 5);
}

// A four-channel tracker module: one sample of a square wave, one pattern of four notes on two
// channels, broken off after eight rows.
std::vector<unsigned char> TrackerModule()
{
    std::vector<unsigned char> bytes(1084, 0);
    memcpy(bytes.data(), "seed tone", 9);
    const unsigned sampleWords = 32; // the length in words
    unsigned char* sample = bytes.data() + 20;
    memcpy(sample, "square", 6);
    sample[22] = static_cast<unsigned char>(sampleWords >> 8);
    sample[23] = static_cast<unsigned char>(sampleWords);
    sample[25] = 48; // volume
    sample[28] = static_cast<unsigned char>(sampleWords >> 8); // loop over the whole sample
    sample[29] = static_cast<unsigned char>(sampleWords);
    sample[27] = 0;
    sample[26] = 0;
    bytes[950] = 1;   // song length
    bytes[951] = 127; // restart
    bytes[952] = 0;   // order 0: pattern 0
    memcpy(bytes.data() + 1080, "M.K.", 4);
    std::vector<unsigned char> pattern(64 * 4 * 4, 0);
    // A note: sample 1 at a period, on row `row` of channel `channel`.
    auto note = [&pattern](int row, int channel, unsigned period) {
        unsigned char* cell = pattern.data() + (row * 4 + channel) * 4;
        cell[0] = static_cast<unsigned char>((period >> 8) & 0x0F);
        cell[1] = static_cast<unsigned char>(period);
        cell[2] = 0x10;
    };
    note(0, 0, 428);
    note(2, 1, 339);
    note(4, 0, 285);
    note(6, 1, 214);
    // Row 7 breaks to the next position, the song's end.
    unsigned char* brk = pattern.data() + (7 * 4 + 3) * 4;
    brk[2] = 0x0D;
    bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    for (unsigned i = 0; i < sampleWords * 2; ++i)
        bytes.push_back(static_cast<unsigned char>(i < sampleWords ? 0x40 : 0xC0));
    return bytes;
}

void WriteSeed(const std::string& folder, const char* name, uint8_t mode, const std::vector<unsigned char>& bytes)
{
    if (bytes.empty())
    {
        fprintf(stderr, "no bytes for %s\n", name);
        return;
    }
    const std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    fwrite(&mode, 1, 1, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void WriteSeeds(const std::string& folder)
{
    struct Seed
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Seed seeds[] = {
        {"wav-pcm16-stereo", ToneFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050)},
        {"wav-pcm8-mono", ToneFile(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025)},
        {"wav-float-mono", ToneFile(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000)},
        {"wav-ima-adpcm-stereo", ToneFile(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 22050)},
        {"aiff-pcm24-mono", ToneFile(SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 11025)},
        {"flac-stereo", ToneFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 22050)},
        {"ogg-vorbis-mono", ToneFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050)},
        {"ogg-vorbis-stereo", ToneFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100)},
        {"mpeg-layer3-mono", ToneFile(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 22050)},
        {"mpeg-layer3-stereo", ToneFile(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100)},
        {"tracker-mod", TrackerModule()},
    };
    for (const Seed& seed : seeds)
    {
        WriteSeed(folder, (std::string("whole-") + seed.name).c_str(), 0x80, seed.bytes);
        WriteSeed(folder, (std::string("whole-stream-") + seed.name).c_str(), 0xC0, seed.bytes);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("OSTRA_AUDIOKIT_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static FMOD::System* system = nullptr;
    if (system == nullptr)
    {
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->setDSPBufferSize(kBlock, 4);
        system->init(8, 0, nullptr);
    }
    const uint8_t mode = data[0];
    const bool whole = (mode & 0x80) != 0;
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = unsigned(size - 1);
    FMOD_MODE flags = FMOD_OPENMEMORY | FMOD_LOOP_OFF | FMOD_2D;
    const bool stream = (mode & 0x40) != 0;
    if (stream)
    {
        gFile = {data + 1, size - 1, 0};
        flags = FMOD_CREATESTREAM | FMOD_LOOP_OFF | FMOD_2D;
        info.useropen = &FuzzOpen;
        info.userclose = &FuzzClose;
        info.userread = &FuzzRead;
        info.userseek = &FuzzSeek;
        info.decodebuffersize = 512;
    }
    else if (mode & 1)
    {
        flags |= FMOD_OPENRAW;
        info.format = FMOD_SOUND_FORMAT((mode >> 1) & 7);
        info.numchannels = ((mode >> 4) & 3) + 1;
        info.defaultfrequency = 22050;
    }
    if (whole)
        flags |= FMOD_NONBLOCKING;
    FMOD::Sound* sound = nullptr;
    if (system->createSound(stream ? "fuzz" : reinterpret_cast<const char*>(data + 1), flags, &info, &sound) != FMOD_OK)
        return 0;
    if (whole)
    {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        for (int polls = 0; polls < 100000 && state == FMOD_OPENSTATE_LOADING; ++polls)
        {
            sound->getOpenState(&state, nullptr, nullptr, nullptr);
            if (state == FMOD_OPENSTATE_LOADING)
                usleep(50);
        }
    }
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    std::vector<float> out(kBlock * 2);
    system->renderOffline(out.data(), kBlock);
    unsigned length = 0;
    if (whole)
        PlayWhole(system, sound, channel, out);
    else if (stream && channel != nullptr && sound->getLength(&length, FMOD_TIMEUNIT_PCM) == FMOD_OK && length > 2)
    {
        channel->setPosition(length / 2, FMOD_TIMEUNIT_PCM);
        system->renderOffline(out.data(), kBlock);
    }
    system->update();
    void* samples = nullptr;
    unsigned bytes = 0;
    if (sound->lock(0, 64, &samples, nullptr, &bytes, nullptr) == FMOD_OK)
        sound->unlock(samples, nullptr, bytes, 0);
    sound->release();
    return 0;
}
