#pragma once
// Audio filters written in script: a script component whose class has "OnAudioFilterRead" gets a
// unit of the kit whose read callback hands each block to the script, on the kit's mixer thread.
#include <atomic>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Mono/MonoIncludes.h"

class AudioListener;
class AudioSource;
class DavaVurudirov;
class GameObject;

// A script filter serves one source or one listener: the warning of the one that must leave it.
extern const char* const kSharedScriptFilterWarning;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(DavaVurudirov* behaviour);
    virtual ~AudioCustomFilter();

    // Makes the unit (bypassed unless the component is in its managers) and takes the current
    // scripting domain; nothing while audio is disabled.
    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Releases the unit; a later GetOrCreateDSP makes a new one.
    void Cleanup();
    bool IsInScriptCallback() const { return m_InScriptCallback.load(); }
    DavaVurudirov* GetBehaviour() const { return m_Behaviour; }
    // The listener whose chain holds the unit; a source on the same game object leaves it alone.
    AudioListener* GetAttachedListener() const { return m_AttachedListener; }
    void SetAttachedListener(AudioListener* listener) { m_AttachedListener = listener; }
    // The source that plays the unit as its sound (a source without a clip); a listener leaves it.
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }

    static FMOD_RESULT readCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int frames, int inChannels, int outChannels);

private:
    // One script call over at most the array's length; false when the script could not run or threw.
    bool FilterChunk(const float* in, float* out, size_t samples, int channels);

    MonoDomain* m_Domain;
    FMOD::DSP* m_DSP;
    DavaVurudirov* m_Behaviour;
    std::atomic<bool> m_InScriptCallback;
    AudioListener* m_AttachedListener;
    AudioSource* m_PlayingSource = nullptr;
};

// The reusable managed arrays the script audio callbacks see, and the locks that guard them: one
// pair for script filters, one for clips read by script. Lock order: filter before clip.
class AudioScriptBufferManager
{
public:
    AudioScriptBufferManager();
    ~AudioScriptBufferManager();

    // Allocates both arrays (filter: the kit's buffer length times its larger channel count; clip
    // reader: 4096 floats); nothing while audio is disabled.
    void Init();
    // Gives the arrays their full lengths back and frees them, under both locks.
    void Cleanup();
    void BeforeDomainReload() { Cleanup(); }
    void DidReloadDomain() { Init(); }

    // With the matching lock held: the array shown with `count` elements (at most its allocated
    // length, which the caller keeps to), or null while there is none.
    MonoArray* GetDSPFilterArray(uint32_t count);
    MonoArray* GetPCMReadArray(uint32_t count);
    uint32_t GetDSPFilterArrayLength() const { return m_DSPFilterArrayOrigLength; }
    uint32_t GetPCMReadArrayLength() const { return m_PCMReadArrayOrigLength; }
    Mutex& GetDSPFilterArrayMutex() { return m_DSPFilterArrayMutex; }
    Mutex& GetPCMReadArrayMutex() { return m_PCMReadArrayMutex; }

private:
    MonoArray* m_PCMReadArray;
    uint32_t m_PCMReadArrayGCHandle;
    uint32_t m_PCMReadArrayOrigLength;
    MonoArray* m_DSPFilterArray;
    uint32_t m_DSPFilterArrayGCHandle;
    uint32_t m_DSPFilterArrayOrigLength;
    Mutex m_DSPFilterArrayMutex;
    Mutex m_PCMReadArrayMutex;
};

// Releases the units of a game object's filters, built-in and script (a game object being destroyed
// is left alone: its filters clean up themselves); the next use makes new ones.
void CleanupAudioFiltersOf(GameObject* go);
// Joins the calling audio thread to the scripting runtime once (the main thread already is);
// false when there is no domain to join.
bool JoinScriptingFromAudio(MonoDomain* domain);
namespace Ostra
{
class Component;
}
// The unit of a built-in or script filter component (made when `create`), null for any other
// component and for a script unit a listener other than `holder` keeps (a unit serves one listener
// or one source); `script` is the script filter behind it, when there is one.
FMOD::DSP* GetAudioFilterUnit(Ostra::Component* component, bool create, const AudioListener* holder, AudioCustomFilter** script);
