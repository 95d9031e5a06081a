// The kit against streams opened in the background, files that refuse to seek or are damaged, sizes
// a header claims, failed allocations and device requests longer than a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitInternal.h"
#include "Support/AudioTestSignals.h"
#include "Support/EncodedTestSignals.h"
#include "Support/VorbisTestSignals.h"

// Its own namespace: the suite's files are built as one unit.
namespace kitinput
{
using audiotest::SilentLayerTwo;
using audiotest::SineWav;
using audiotest::ToneAmplitude;

const int kRate = 48000;

// A file in memory behind the kit's file callbacks, which may refuse to seek and counts its reads.
struct MemoryFile
{
    std::vector<unsigned char> bytes;
    size_t position = 0;
    bool refuseSeeks = false;
    size_t reads = 0;
};
MemoryFile gFile;

FMOD_RESULT FileOpen(const char*, int, unsigned int* size, void** handle, void**)
{
    gFile.position = 0;
    *size = unsigned(gFile.bytes.size());
    *handle = &gFile;
    return FMOD_OK;
}
FMOD_RESULT FileClose(void*, void*)
{
    return FMOD_OK;
}
FMOD_RESULT FileRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    MemoryFile& file = *static_cast<MemoryFile*>(handle);
    ++file.reads;
    const size_t n = std::min<size_t>(size, file.bytes.size() - file.position);
    std::memcpy(buffer, file.bytes.data() + file.position, n);
    file.position += n;
    *read = unsigned(n);
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT FileSeek(void* handle, unsigned int position, void*)
{
    MemoryFile& file = *static_cast<MemoryFile*>(handle);
    if (file.refuseSeeks || position > file.bytes.size())
        return FMOD_ERR_FILE_COULDNOTSEEK;
    file.position = position;
    return FMOD_OK;
}

struct OfflineSystem
{
    FMOD::System* system = nullptr;
    OfflineSystem()
    {
        EXPECT_EQ(FMOD_OK, FMOD_System_Create(&system));
        EXPECT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT));
        EXPECT_EQ(FMOD_OK, system->init(8, 0, nullptr));
    }
    ~OfflineSystem() { system->release(); }
    // `gFile` through the file callbacks.
    static FMOD_CREATESOUNDEXINFO FileInfo()
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.useropen = &FileOpen;
        info.userclose = &FileClose;
        info.userread = &FileRead;
        info.userseek = &FileSeek;
        return info;
    }
    // `gFile` as a stream.
    FMOD_RESULT OpenStream(FMOD_MODE mode, FMOD::Sound** sound)
    {
        FMOD_CREATESOUNDEXINFO info = FileInfo();
        info.decodebuffersize = 1024;
        return system->createSound("memory", mode | FMOD_CREATESTREAM, &info, sound);
    }
    std::vector<float> Render(unsigned frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(FMOD_OK, system->renderOffline(out.data(), frames));
        return out;
    }
};

FMOD_OPENSTATE WaitOpen(FMOD::Sound* sound)
{
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    for (int polls = 0; polls < 20000 && state == FMOD_OPENSTATE_LOADING; ++polls)
    {
        sound->getOpenState(&state, nullptr, nullptr, nullptr);
        usleep(500);
    }
    return state;
}

// A stream opened in the background plays in the format its file has, as one opened at once does.
TEST(AudioKitStreams, AStreamOpenedInTheBackgroundKeepsTheFormatItsFileHas)
{
    OfflineSystem s;
    gFile = MemoryFile();
    gFile.bytes = SineWav(440.0, 0.5, kRate, kRate, 2);
    for (FMOD_MODE opening : {FMOD_MODE(0), FMOD_MODE(FMOD_NONBLOCKING)})
    {
        SCOPED_TRACE(opening != 0 ? "in the background" : "at once");
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, s.OpenStream(FMOD_LOOP_OFF | FMOD_2D | opening, &sound));
        ASSERT_EQ(FMOD_OPENSTATE_READY, WaitOpen(sound));
        int channels = 0;
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        sound->getFormat(&type, nullptr, &channels, nullptr);
        EXPECT_EQ(FMOD_SOUND_TYPE_WAV, type);
        EXPECT_EQ(2, channels);
        float frequency = 0.0f;
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
        EXPECT_EQ(float(kRate), frequency);
        unsigned length = 0;
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(unsigned(kRate), length);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        const std::vector<float> out = s.Render(9600);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, 440.0, 4800, 4800), 0.01);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 1, 440.0, 4800, 4800), 0.01);
        sound->release();
    }
}

// A stream whose file refuses to seek fails where the seek is asked (its start, a move, a loop): its
// channel ends, it is never read again, and it cannot be played again.
TEST(AudioKitStreams, AStreamWhoseSeekIsRefusedFailsAndIsNotReadAgain)
{
    struct Format
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Format formats[] = {
        {"WAV", SineWav(440.0, 0.5, kRate)},
        {"Ogg Vorbis", audiotest::VorbisTone(1, 3, kRate)},
        {"MPEG audio", SilentLayerTwo(60)},
    };
    enum When
    {
        AtPlay,
        AtMove,
        AtLoop
    };
    for (const Format& format : formats)
        for (When when : {AtPlay, AtMove, AtLoop})
        {
            SCOPED_TRACE(format.name);
            SCOPED_TRACE(when == AtPlay ? "at play" : when == AtMove ? "at a move" : "at a loop");
            ASSERT_FALSE(format.bytes.empty());
            OfflineSystem s;
            gFile = MemoryFile();
            gFile.bytes = format.bytes;
            FMOD::Sound* sound = nullptr;
            ASSERT_EQ(FMOD_OK, s.OpenStream((when == AtLoop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) | FMOD_2D, &sound));
            gFile.refuseSeeks = when == AtPlay;
            FMOD::Channel* channel = nullptr;
            const FMOD_RESULT played = s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
            if (when == AtPlay)
            {
                EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, played);
                EXPECT_EQ(nullptr, channel);
            }
            else
            {
                ASSERT_EQ(FMOD_OK, played);
                s.Render(2048);
                gFile.refuseSeeks = true;
                if (when == AtMove)
                {
                    EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, channel->setPosition(kRate / 2, FMOD_TIMEUNIT_PCM));
                }
                else
                {
                    s.Render(2 * kRate); // past the end, where the loop seeks back
                }
            }
            const size_t reads = gFile.reads;
            s.Render(kRate);
            s.system->update();
            EXPECT_EQ(reads, gFile.reads) << "a failed stream is not read again";
            bool playing = true;
            if (channel != nullptr)
            {
                EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing)) << "its channel ended";
            }
            FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
            sound->getOpenState(&state, nullptr, nullptr, nullptr);
            EXPECT_EQ(FMOD_OPENSTATE_ERROR, state);
            gFile.refuseSeeks = false;
            EXPECT_EQ(FMOD_ERR_FILE_BAD, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
            EXPECT_EQ(reads, gFile.reads);
            EXPECT_EQ(FMOD_OK, sound->release());
        }
}

// Sets the checksum of the Ogg page at `at` (header and body) to what its bytes now hold.
void SealOggPage(std::vector<unsigned char>& bytes, size_t at)
{
    const size_t segments = bytes[at + 26];
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i)
        length += bytes[at + 27 + i];
    std::memset(&bytes[at + 22], 0, 4);
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= uint32_t(bytes[at + i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[at + 22 + size_t(i)] = static_cast<unsigned char>(crc >> (8 * i));
}

// The start of each Ogg page.
std::vector<size_t> OggPages(const std::vector<unsigned char>& bytes)
{
    std::vector<size_t> pages;
    for (size_t at = 0; at + 27 <= bytes.size();)
    {
        pages.push_back(at);
        const size_t segments = bytes[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            body += bytes[at + 27 + i];
        at += 27 + segments + body;
    }
    return pages;
}

// Vorbis files with a byte of their headers turned over: each opens and plays, or fails, cleanly, as a
// stream and as a sample.
TEST(AudioKitStreams, DamagedVorbisFilesPlayOrFailCleanly)
{
    const std::vector<unsigned char> tone = audiotest::VorbisTone(1, 5, 4800);
    ASSERT_FALSE(tone.empty());
    const std::vector<size_t> pages = OggPages(tone);
    ASSERT_GE(pages.size(), 3u);
    OfflineSystem s;
    int played = 0, refused = 0;
    // The packets of the first two pages: the identification, comment and setup headers.
    for (size_t at = 27 + tone[26]; at < pages[2]; ++at)
    {
        const size_t page = at < pages[1] ? pages[0] : pages[1];
        if (at >= page && at < page + 27 + tone[page + 26])
            continue;
        gFile = MemoryFile();
        gFile.bytes = tone;
        // The page still checks out: the decoder, not the page reader, meets the damage.
        gFile.bytes[at] ^= 0x55;
        SealOggPage(gFile.bytes, page);
        // As a stream (read as it plays) and as a sample (decoded whole at open).
        for (bool stream : {true, false})
        {
            FMOD::Sound* sound = nullptr;
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = sizeof(info);
            info.length = unsigned(gFile.bytes.size());
            const FMOD_RESULT opened = stream ? s.OpenStream(FMOD_LOOP_NORMAL | FMOD_2D, &sound)
                                              : s.system->createSound(reinterpret_cast<const char*>(gFile.bytes.data()),
                                                                      FMOD_OPENMEMORY | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound);
            FMOD::Channel* channel = nullptr;
            if (opened != FMOD_OK || s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) != FMOD_OK)
                ++refused;
            else
            {
                ++played;
                s.Render(6000);
                channel->setPosition(2400, FMOD_TIMEUNIT_PCM);
                const std::vector<float> out = s.Render(2048);
                for (float v : out)
                    ASSERT_TRUE(std::isfinite(v)) << "byte " << at;
            }
            s.system->update();
            if (sound != nullptr)
                sound->release();
        }
    }
    EXPECT_GT(played, 0);
    EXPECT_GT(refused, 0);
}

// The kit's memory callbacks over malloc, recording the largest block asked for; blocks from
// `refuseFrom` bytes on, and every block after `allowedBlocks` of them, are refused.
struct KitMemory
{
    static size_t largest, refuseFrom, blocks, allowedBlocks;
    static void* Alloc(unsigned int size, FMOD_MEMORY_TYPE, const char*)
    {
        largest = std::max<size_t>(largest, size);
        if (size >= refuseFrom || blocks++ >= allowedBlocks)
            return nullptr;
        return std::malloc(size == 0 ? 1 : size);
    }
    static void* Realloc(void* block, unsigned int size, FMOD_MEMORY_TYPE, const char*) { return std::realloc(block, size); }
    static void Free(void* block, FMOD_MEMORY_TYPE, const char*) { std::free(block); }
    // Installed for the scope's life.
    struct Scope
    {
        explicit Scope(size_t refuse = size_t(-1), size_t allowed = size_t(-1))
        {
            largest = 0;
            blocks = 0;
            refuseFrom = refuse;
            allowedBlocks = allowed;
            FMOD_Memory_Initialize(nullptr, 0, &Alloc, &Realloc, &Free, FMOD_MEMORY_ALL);
        }
        ~Scope() { FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL); }
    };
};
size_t KitMemory::largest, KitMemory::refuseFrom, KitMemory::blocks, KitMemory::allowedBlocks;

// An MPEG-1 Layer III file of silent frames (128 kbit/s, 44100 Hz, mono) whose first frame carries a
// tag claiming `claimed` frames.
std::vector<unsigned char> TaggedLayerThree(int frames, uint32_t claimed)
{
    const size_t frameBytes = 144 * 128000 / 44100;
    std::vector<unsigned char> bytes;
    for (int i = 0; i < frames; ++i)
    {
        const size_t at = bytes.size();
        bytes.resize(at + frameBytes, 0);
        bytes[at] = 0xFF;
        bytes[at + 1] = 0xFB;
        bytes[at + 2] = 0x90;
        bytes[at + 3] = 0xC4;
        if (i == 0)
        {
            const unsigned char tag[12] = {'X', 'i', 'n', 'g', 0, 0, 0, 1, static_cast<unsigned char>(claimed >> 24),
                                           static_cast<unsigned char>(claimed >> 16), static_cast<unsigned char>(claimed >> 8),
                                           static_cast<unsigned char>(claimed)};
            std::memcpy(&bytes[at + 4 + 17], tag, sizeof(tag));
        }
    }
    return bytes;
}

// Files whose headers claim far more frames than they hold: opening one, as a sample or a stream,
// asks for no more room than its bytes could fill, and it plays what it holds.
TEST(AudioKitSounds, ClaimedLengthsMakeNoRoomBeyondWhatTheBytesHold)
{
    std::vector<unsigned char> flac = audiotest::SndfileTone(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, kRate, 2000);
    ASSERT_GT(flac.size(), 26u);
    ASSERT_EQ(0, std::memcmp(flac.data(), "fLaC", 4));
    // The stream information's total: the low 4 bits of byte 21 and bytes 22 to 25.
    flac[21] &= 0xF0;
    flac[22] = 0x08;
    flac[23] = flac[24] = flac[25] = 0;
    // Audio on more than one page: the first one's position tells where the stream starts, the
    // last one's its length.
    std::vector<unsigned char> ogg = audiotest::VorbisTone(1, 11, 3 * kRate);
    const std::vector<size_t> pages = OggPages(ogg);
    ASSERT_GE(pages.size(), 4u);
    const uint64_t claimedGranule = uint64_t(1) << 27;
    for (int i = 0; i < 8; ++i)
        ogg[pages.back() + 6 + size_t(i)] = static_cast<unsigned char>(claimedGranule >> (8 * i));
    SealOggPage(ogg, pages.back());
    struct Row
    {
        const char* name;
        std::vector<unsigned char> bytes;
        unsigned heldFrames; // about
    };
    const Row rows[] = {
        {"FLAC", flac, 2000},
        {"Ogg Vorbis", ogg, unsigned(3 * kRate)},
        {"MPEG audio", TaggedLayerThree(20, 1u << 17), 20 * 1152},
    };
    for (const Row& row : rows)
        for (bool stream : {false, true})
        {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(stream ? "as a stream" : "as a sample");
            OfflineSystem s;
            gFile = MemoryFile();
            gFile.bytes = row.bytes;
            KitMemory::Scope memory;
            FMOD::Sound* sound = nullptr;
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = sizeof(info);
            info.length = unsigned(row.bytes.size());
            ASSERT_EQ(FMOD_OK, stream ? s.OpenStream(FMOD_LOOP_OFF | FMOD_2D, &sound)
                                      : s.system->createSound(reinterpret_cast<const char*>(row.bytes.data()),
                                                              FMOD_OPENMEMORY | FMOD_LOOP_OFF | FMOD_2D, &info, &sound));
            if (!stream)
            {
                unsigned length = 0;
                ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
                EXPECT_NEAR(double(row.heldFrames), double(length), 2400.0);
            }
            ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, nullptr));
            s.Render(4 * kRate);
            EXPECT_LT(KitMemory::largest, size_t(4) << 20) << "bytes for the largest block";
            sound->release();
        }
}

// A block the kit's memory refuses fails the open with FMOD_ERR_MEMORY, at once or in the
// background; no exception leaves the kit, whichever block it is.
TEST(AudioKitSounds, RefusedMemoryFailsTheOpenWithTheMemoryError)
{
    OfflineSystem s;
    const std::vector<unsigned char> wav = SineWav(440.0, 0.5, 4 * kRate, kRate, 2);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = unsigned(wav.size());
    {
        KitMemory::Scope memory(size_t(1) << 20);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_ERR_MEMORY,
                  s.system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_2D, &info, &sound));
        EXPECT_EQ(nullptr, sound);
        gFile = MemoryFile();
        gFile.bytes = wav;
        FMOD_CREATESOUNDEXINFO file = OfflineSystem::FileInfo();
        ASSERT_EQ(FMOD_OK, s.system->createSound("memory", FMOD_NONBLOCKING | FMOD_2D, &file, &sound));
        EXPECT_EQ(FMOD_OPENSTATE_ERROR, WaitOpen(sound));
        sound->release();
    }
    // Every block refused from the n-th on, for each n up to one that lets a system start, a group
    // with a unit, and a sound open and play: each step answers the memory error or succeeds.
    const std::vector<unsigned char> small = SineWav(440.0, 0.5, 4800);
    info.length = unsigned(small.size());
    bool played = false;
    for (size_t allowed = 0; allowed < 400 && !played; ++allowed)
    {
        SCOPED_TRACE(allowed);
        KitMemory::Scope memory(size_t(-1), allowed);
        FMOD::System* system = nullptr;
        FMOD_RESULT result = FMOD_System_Create(&system);
        if (result == FMOD_OK)
        {
            system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
            result = system->init(8, 0, nullptr);
        }
        FMOD::ChannelGroup* group = nullptr;
        if (result == FMOD_OK)
            result = system->createChannelGroup("effects", &group);
        FMOD::DSP* unit = nullptr;
        if (result == FMOD_OK)
            result = system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &unit);
        if (result == FMOD_OK)
            result = group->addDSP(unit, nullptr);
        FMOD::Sound* sound = nullptr;
        if (result == FMOD_OK)
            result = system->createSound(reinterpret_cast<const char*>(small.data()), FMOD_OPENMEMORY | FMOD_2D, &info, &sound);
        FMOD::Channel* channel = nullptr;
        if (result == FMOD_OK)
            result = system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        if (result == FMOD_OK)
            result = channel->setChannelGroup(group);
        if (result == FMOD_OK)
        {
            std::vector<float> out(2048 * 2);
            played = system->renderOffline(out.data(), 2048) == FMOD_OK && std::fabs(out[2 * 1000]) > 0.0f;
        }
        else
        {
            EXPECT_EQ(FMOD_ERR_MEMORY, result);
        }
        if (system != nullptr)
            system->release();
    }
    EXPECT_TRUE(played);
}

// A unit that notes the longest block it was handed and the frames it saw.
unsigned gLongestBlock = 0;
size_t gUnitFrames = 0;
FMOD_RESULT NoteBlock(FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int)
{
    gLongestBlock = std::max(gLongestBlock, length);
    gUnitFrames += length;
    std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return FMOD_OK;
}

// A device that asks for more frames than a buffer gets them in blocks of the length
// getDSPBufferSize reports, the same samples an offline render of as many frames gives.
TEST(AudioKitRender, DeviceRequestsAreMixedInBlocksOfTheReportedLength)
{
    const std::vector<unsigned char> wav = SineWav(440.0, 0.5, kRate);
    std::vector<float> offline;
    for (bool device : {false, true})
    {
        SCOPED_TRACE(device ? "a device's request" : "an offline render");
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD_OK, FMOD_System_Create(&system));
        ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT));
        ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(512, 4));
        ASSERT_EQ(FMOD_OK, system->init(8, 0, nullptr));
        unsigned length = 0;
        int buffers = 0;
        system->getDSPBufferSize(&length, &buffers);
        ASSERT_EQ(512u, length);
        FMOD_DSP_DESCRIPTION description = {};
        description.read = &NoteBlock;
        FMOD::DSP* unit = nullptr;
        ASSERT_EQ(FMOD_OK, system->createDSP(&description, &unit));
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        ASSERT_EQ(FMOD_OK, master->addDSP(unit, nullptr));
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(wav.size());
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_2D, &info, &sound));
        ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, nullptr));
        gLongestBlock = 0;
        gUnitFrames = 0;
        // Two and a half buffers, as when the device was granted a longer period than asked for.
        const unsigned frames = 1280;
        std::vector<float> heard(size_t(frames) * 2);
        if (device)
        {
            std::vector<int16_t> request(size_t(frames) * 2, 0x5555);
            audiokit::FillDevice(*system->m_Impl, reinterpret_cast<unsigned char*>(request.data()), int(request.size() * 2));
            for (size_t i = 0; i < heard.size(); ++i)
                heard[i] = float(request[i]) / 32767.0f;
            for (size_t i = 0; i < heard.size(); ++i)
                ASSERT_NEAR(offline[i], heard[i], 1.0 / 32767.0) << i;
        }
        else
        {
            ASSERT_EQ(FMOD_OK, system->renderOffline(heard.data(), frames));
            offline = heard;
        }
        EXPECT_EQ(512u, gLongestBlock);
        EXPECT_EQ(size_t(frames), gUnitFrames);
        unsigned hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        EXPECT_EQ(frames, lo);
        sound->release();
        system->release();
    }
}
} // namespace kitinput
