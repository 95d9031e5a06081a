// Random bytes opened as a sound by our audio kit: by content from memory, and as raw PCM in the
// format byte 0 picks; an opened sound is played for one offline buffer and its samples locked.
//
// Input: byte 0 selects the mode (bit 0: raw; bits 1-3: the raw format; bits 4-5: raw channel count
// - 1), the rest is the sound's bytes.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "Platform/AudioKit/AudioKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static FMOD::System* system = nullptr;
    if (system == nullptr)
    {
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->setDSPBufferSize(256, 4);
        system->init(8, 0, nullptr);
    }
    const uint8_t mode = data[0];
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = unsigned(size - 1);
    FMOD_MODE flags = FMOD_OPENMEMORY | FMOD_LOOP_OFF | FMOD_2D;
    if (mode & 1)
    {
        flags |= FMOD_OPENRAW;
        info.format = FMOD_SOUND_FORMAT((mode >> 1) & 7);
        info.numchannels = ((mode >> 4) & 3) + 1;
        info.defaultfrequency = 22050;
    }
    FMOD::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(data + 1), flags, &info, &sound) != FMOD_OK)
        return 0;
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    std::vector<float> out(256 * 2);
    system->renderOffline(out.data(), 256);
    system->update();
    void* samples = nullptr;
    unsigned bytes = 0;
    if (sound->lock(0, 64, &samples, nullptr, &bytes, nullptr) == FMOD_OK)
        sound->unlock(samples, nullptr, bytes, 0);
    sound->release();
    return 0;
}
