// Random bytes opened as a sound by our audio kit: by content from memory, as raw PCM in the format
// byte 0 picks, or as a stream read through file callbacks while it plays; an opened sound is played
// for offline buffers (a stream also from its middle) and its samples locked.
//
// Input: byte 0 selects the mode (bit 0: raw; bits 1-3: the raw format; bits 4-5: raw channel count
// - 1; bit 6: a stream from a "file" of the bytes), the rest is the sound's bytes.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "Platform/AudioKit/AudioKit.h"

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
} // namespace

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
    FMOD::Sound* sound = nullptr;
    if (system->createSound(stream ? "fuzz" : reinterpret_cast<const char*>(data + 1), flags, &info, &sound) != FMOD_OK)
        return 0;
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    std::vector<float> out(256 * 2);
    system->renderOffline(out.data(), 256);
    unsigned length = 0;
    if (stream && channel != nullptr && sound->getLength(&length, FMOD_TIMEUNIT_PCM) == FMOD_OK && length > 2)
    {
        channel->setPosition(length / 2, FMOD_TIMEUNIT_PCM);
        system->renderOffline(out.data(), 256);
    }
    system->update();
    void* samples = nullptr;
    unsigned bytes = 0;
    if (sound->lock(0, 64, &samples, nullptr, &bytes, nullptr) == FMOD_OK)
        sound->unlock(samples, nullptr, bytes, 0);
    sound->release();
    return 0;
}
