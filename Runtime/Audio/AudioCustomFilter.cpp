#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"

namespace
{
// A managed array's visible length is the word after its header and bounds pointer; the arrays are
// reused per block with that word set to the block's length, so no array is made per block.
uintptr_t* ArrayLengthWord(MonoArray* array)
{
    return reinterpret_cast<uintptr_t*>(array) + 3;
}

void SetVisibleLength(MonoArray* array, uint32_t count)
{
    if (mono_array_length(array) != count)
        *ArrayLengthWord(array) = count;
}

// A float array of `length` elements held by a handle; null when the runtime's layout is not the
// one the length rewrite expects (the callbacks then pass their blocks through).
MonoArray* NewHeldArray(uint32_t length, uint32_t& handle)
{
    MonoDomain* domain = mono_domain_get();
    handle = 0;
    if (domain == nullptr || length == 0)
        return nullptr;
    MonoArray* array = mono_array_new(domain, mono_get_single_class(), length);
    if (array == nullptr || *ArrayLengthWord(array) != length)
        return nullptr;
    handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), true);
    return array;
}

void FreeHeldArray(MonoArray*& array, uint32_t& handle, uint32_t length)
{
    if (array == nullptr)
        return;
    // After the runtime's shut-down its handles are gone with it.
    if (IsCurrentThreadAttachedToScripting())
    {
        SetVisibleLength(array, length);
        mono_gchandle_free(handle);
    }
    array = nullptr;
    handle = 0;
}

void CopyThrough(const float* in, float* out, size_t samples)
{
    if (in != out)
        std::memmove(out, in, samples * sizeof(float));
}
} // namespace

// The kit's threads join the scripting runtime at their first script block and stay joined until
// they end (their slots are given back then): a join per block would cost a thread record each time.
bool JoinScriptingFromAudio(MonoDomain* domain)
{
    if (IsCurrentThreadAttachedToScripting())
        return true;
    return domain != nullptr && AttachScriptingThread(domain) != 0;
}

// ---------------------------------------------------------------------------------------------------

const char* const kSharedScriptFilterWarning =
    "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are instantiated "
    "separately, the custom script DSP filter components may only be used by either the AudioSource or AudioListener at a time. In "
    "this case it was attached to the AudioListener first, so it remains connected to this.";

AudioCustomFilter::AudioCustomFilter(DavaVurudirov* behaviour)
    : m_Domain(nullptr), m_DSP(nullptr), m_Behaviour(behaviour), m_InScriptCallback(false), m_AttachedListener(nullptr)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::Init()
{
    if (AudioSystemUnavailable())
        return;
    AudioManager& manager = GetAudioManager();
    // Made here, on the main thread, so that the mixer thread only ever finds it.
    manager.GetScriptBufferManager();
    if (m_DSP == nullptr)
    {
        FMOD_DSP_DESCRIPTION description;
        std::memset(&description, 0, sizeof(description));
        description.read = &AudioCustomFilter::readCallback;
        description.userdata = this;
        FMOD_ASSERT(manager.GetFMODSystem()->createDSP(&description, &m_DSP));
        // A unit made again after the kit restarted belongs to a component that may be running.
        if (m_DSP != nullptr)
            m_DSP->setBypass(m_Behaviour == nullptr || !m_Behaviour->IsAddedToManager());
    }
    m_Domain = mono_domain_get();
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    // A source playing the unit as its sound lets go of it (the kit ends its channel with the unit).
    if (m_PlayingSource != nullptr)
        m_PlayingSource->ForgetPlayingDSP();
    m_PlayingSource = nullptr;
    if (m_DSP == nullptr)
        return;
    // The kit's lock: once released, the unit's callback has returned and will not run again.
    FMOD_ASSERT(m_DSP->release());
    m_DSP = nullptr;
}

bool AudioCustomFilter::FilterChunk(const float* in, float* out, size_t samples, int channels)
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBufferManager* buffers = manager != nullptr ? manager->GetScriptBufferManagerIfCreated() : nullptr;
    if (buffers == nullptr)
        return false;
    Mutex::AutoLock lock(buffers->GetDSPFilterArrayMutex());
    MonoArray* array = buffers->GetDSPFilterArray(uint32_t(samples));
    MonoObject* instance = m_Behaviour->GetInstance();
    const ScriptingMethodMono& method = m_Behaviour->GetMethod(kAudioFilterRead);
    if (array == nullptr || instance == nullptr || method.IsNull())
        return false;
    std::memcpy(mono_array_addr(array, float, 0), in, samples * sizeof(float));
    ScriptingInvocation invocation(instance, method);
    invocation.arguments.AddArray(array);
    invocation.arguments.AddInt(channels);
    invocation.objectInstanceIDContextForException = m_Behaviour->GetInstanceID();
    invocation.logException = true;
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
        return false;
    std::memcpy(out, mono_array_addr(array, float, 0), samples * sizeof(float));
    return true;
}

FMOD_RESULT AudioCustomFilter::readCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int frames, int inChannels, int)
{
    const size_t samples = size_t(frames) * size_t(inChannels > 0 ? inChannels : 0);
    void* user = nullptr;
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData(&user) != FMOD_OK || user == nullptr)
    {
        CopyThrough(in, out, samples);
        return FMOD_OK;
    }
    AudioCustomFilter& filter = *static_cast<AudioCustomFilter*>(user);
    // A block the script does not take passes as it came.
    if (filter.m_Behaviour == nullptr || !filter.m_Behaviour->GetEnabled() || samples == 0 || !JoinScriptingFromAudio(filter.m_Domain))
    {
        CopyThrough(in, out, samples);
        return FMOD_OK;
    }
    filter.m_InScriptCallback = true;
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBufferManager* buffers = manager != nullptr ? manager->GetScriptBufferManagerIfCreated() : nullptr;
    const size_t capacity = buffers != nullptr ? buffers->GetDSPFilterArrayLength() : 0;
    // Longer blocks go to the script in pieces of whole frames that fit the array.
    const size_t chunk = capacity >= size_t(inChannels) ? capacity - capacity % size_t(inChannels) : 0;
    for (size_t done = 0; done < samples;)
    {
        const size_t n = chunk > 0 ? std::min(chunk, samples - done) : samples - done;
        if (chunk == 0 || !filter.FilterChunk(in + done, out + done, n, inChannels))
            CopyThrough(in + done, out + done, n);
        done += n;
    }
    filter.m_InScriptCallback = false;
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------------

AudioScriptBufferManager::AudioScriptBufferManager()
    : m_PCMReadArray(nullptr), m_PCMReadArrayGCHandle(0), m_PCMReadArrayOrigLength(0), m_DSPFilterArray(nullptr),
      m_DSPFilterArrayGCHandle(0), m_DSPFilterArrayOrigLength(0)
{
    Init();
}

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    Cleanup();
}

void AudioScriptBufferManager::Init()
{
    if (AudioSystemUnavailable() || !IsCurrentThreadAttachedToScripting())
        return;
    // The kit is asked before the locks are taken: its mixer holds its own lock while it waits for ours.
    unsigned int bufferLength = 0;
    int numBuffers = 0, outputChannels = 0, maxInputChannels = 0;
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    system->getDSPBufferSize(&bufferLength, &numBuffers);
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    Mutex::AutoLock filterLock(m_DSPFilterArrayMutex);
    Mutex::AutoLock readLock(m_PCMReadArrayMutex);
    if (m_PCMReadArray == nullptr)
    {
        m_PCMReadArrayOrigLength = 4096;
        m_PCMReadArray = NewHeldArray(m_PCMReadArrayOrigLength, m_PCMReadArrayGCHandle);
    }
    if (m_DSPFilterArray == nullptr)
    {
        m_DSPFilterArrayOrigLength = bufferLength * uint32_t(std::max(std::max(outputChannels, maxInputChannels), 1));
        m_DSPFilterArray = NewHeldArray(m_DSPFilterArrayOrigLength, m_DSPFilterArrayGCHandle);
    }
}

void AudioScriptBufferManager::Cleanup()
{
    if (m_PCMReadArray == nullptr && m_DSPFilterArray == nullptr)
        return;
    // Both locks, filter first: no callback is inside an array while it goes.
    Mutex::AutoLock filterLock(m_DSPFilterArrayMutex);
    Mutex::AutoLock readLock(m_PCMReadArrayMutex);
    FreeHeldArray(m_PCMReadArray, m_PCMReadArrayGCHandle, m_PCMReadArrayOrigLength);
    FreeHeldArray(m_DSPFilterArray, m_DSPFilterArrayGCHandle, m_DSPFilterArrayOrigLength);
}

MonoArray* AudioScriptBufferManager::GetDSPFilterArray(uint32_t count)
{
    if (m_DSPFilterArray == nullptr || count > m_DSPFilterArrayOrigLength)
        return nullptr;
    SetVisibleLength(m_DSPFilterArray, count);
    return m_DSPFilterArray;
}

MonoArray* AudioScriptBufferManager::GetPCMReadArray(uint32_t count)
{
    if (m_PCMReadArray == nullptr || count > m_PCMReadArrayOrigLength)
        return nullptr;
    SetVisibleLength(m_PCMReadArray, count);
    return m_PCMReadArray;
}

void CleanupAudioFiltersOf(GameObject* go)
{
    if (go == nullptr || go->IsDestroying())
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        Ostra::Component* component = go->GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        if (component->IsDerivedFrom(AudioFilter::GetClassIDStatic()))
            static_cast<AudioFilter*>(component)->Cleanup();
        else if (component->IsDerivedFrom(DavaVurudirov::GetClassIDStatic()))
            if (AudioCustomFilter* filter = static_cast<DavaVurudirov*>(component)->GetAudioCustomFilter())
                filter->Cleanup();
    }
}

FMOD::DSP* GetAudioFilterUnit(Ostra::Component* component, bool create, const AudioListener* holder, AudioCustomFilter** script)
{
    *script = nullptr;
    if (component == nullptr)
        return nullptr;
    if (component->IsDerivedFrom(AudioFilter::GetClassIDStatic()))
    {
        AudioFilter* filter = static_cast<AudioFilter*>(component);
        return create ? filter->GetDSP() : filter->GetDSPIfCreated();
    }
    if (!component->IsDerivedFrom(DavaVurudirov::GetClassIDStatic()))
        return nullptr;
    DavaVurudirov* behaviour = static_cast<DavaVurudirov*>(component);
    const AudioCustomFilter* existing = behaviour->GetAudioCustomFilter();
    if (existing != nullptr && existing->GetAttachedListener() != nullptr && existing->GetAttachedListener() != holder)
        return nullptr;
    FMOD::DSP* dsp = create ? behaviour->GetOrCreateDSP() : behaviour->GetDSP();
    *script = behaviour->GetAudioCustomFilter();
    return dsp;
}
