/*
 * Builds a small engine world around each audio test and takes it down again. SetUp enters a fresh
 * temporary folder and starts the file system, the object classes and the messages. The Make
 * helpers then create one manager plus clips, sources and listeners, whose instance IDs go into a
 * shared list, and Render pulls mixed samples from the manager's system on demand. TearDown
 * destroys the listed objects first, then the manager, then the classes. Some tests run TearDown
 * and SetUp between table rows, so both must work repeatedly within one process.
 */
#pragma once
// The audio suites' fixture: a data folder of its own, the audio classes registered, a manager over
// the kit's offline output, clips from WAV bytes inside resource files, sources and listeners.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/WWWAudio.h"
#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Networking/LoopbackServerSupport.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/AudioTestSignals.h"
#include "Support/ObjectStreams.h"
#include "Support/LogCapture.h"

namespace AudioSourceTestsSupport
{
// Frames per second of both the clips and the output, so at pitch 1 one clip frame fills one
// rendered frame and tests can count in frames.
const int kRate = 48000;

class AudioSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's name over the X's, so this must be a writable array.
        char folder[] = "/tmp/ostra-audio-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
        m_SavedCwd = cwd;
        // Resource files are opened by relative name, so the working directory has to be the
        // test's folder.
        ASSERT_EQ(0, chdir(folder));
        FileSystem::StaticInitialize();
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_NamedObject();
        RegisterAudioClasses();
        RegisterMoreClasses();
        Object::InitializeAllClasses();
        // TearDown does not empty the message list, so a later SetUp in the same process finds it
        // filled and skips this.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        BeforeClassCallbacks();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        // Newest first, so a component goes before the game object it was added to. IDs are kept,
        // not pointers: an object the test already destroyed looks up as null and is skipped.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                Destroy(object);
        m_Objects.clear();
        if (m_Manager != nullptr)
        {
            m_Manager->MainThreadCleanup();
            SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
            DestroySingleObject(m_Manager);
            m_Manager = nullptr;
        }
        SetIsWorldPlaying(false);
        // Tests install functions of their own here; cleared so that none carries over into the
        // next test.
        SetAudioInverseDeltaTimeFunction(nullptr);
        SetAudioFrameServices(nullptr);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        FileSystem::StaticDestroy();
        // Leaves the folder before deleting it.
        ASSERT_EQ(0, chdir(m_SavedCwd.c_str()));
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    // What a suite of more subsystems adds: its classes, and what starts before the classes' callbacks.
    virtual void RegisterMoreClasses() {}
    virtual void BeforeClassCallbacks() {}

    // As a component's destruction does: it leaves its game object's list first.
    static void Destroy(Object* object)
    {
        if (object->IsDerivedFrom(Ostra::Component::GetClassIDStatic()))
            if (GameObject* go = static_cast<Ostra::Component*>(object)->GetGameObjectPtr())
            {
                const int index = go->GetComponentIndex(static_cast<Ostra::Component*>(object));
                if (index >= 0)
                    go->RemoveComponentAtIndex(size_t(index));
            }
        DestroySingleObject(object);
    }

    // `asLoaded`: the kit starts before the manager joins the context, as the settings' load wakes it.
    AudioManager& MakeManager(int realVoices = 32, int virtualVoices = 512, bool disabled = false, bool asLoaded = false)
    {
        // Call once per SetUp: m_Manager holds a single manager, and it is not in m_Objects
        // because TearDown destroys it after them. All settings precede AwakeFromLoad, which
        // starts the kit with them.
        m_Manager = static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        m_Manager->SetSampleRate(kRate);
        m_Manager->SetDSPBufferSize(1024);
        // The virtual count goes first here, the reverse of MakeManager's own parameters:
        // MakeManager(1) means one real voice and 512 virtual.
        m_Manager->SetVoiceCounts(virtualVoices, realVoices);
        m_Manager->SetDisableAudio(disabled);
        m_Manager->SetOutputOverride(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        if (!asLoaded)
            SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        m_Manager->AwakeFromLoad(0);
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        return *m_Manager;
    }

    // A clip whose WAV bytes lie at an offset inside a resource file of the data folder.
    AudioClip* MakeClip(double hz, double seconds, const std::string& resource = "clips.resource")
    {
        // The length is cut to whole frames: 0.25 s gives 12000. Each call rewrites its resource
        // file, so different clips in use together need different names.
        const std::vector<unsigned char> wav = audiotest::SineWav(hz, 0.5, int(seconds * kRate));
        std::vector<unsigned char> file(16, 0);
        file.insert(file.end(), wav.begin(), wav.end());
        FILE* out = std::fopen(resource.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        StreamedResource where;
        where.m_Source = resource.c_str();
        where.m_Offset = 16;
        where.m_Size = wav.size();
        return MakeClipAt(where, float(seconds));
    }
    AudioClip* MakeClipAt(const StreamedResource& where, float seconds)
    {
        // The facts come from the arguments, not from the bytes, so a clip can also be made over a
        // resource that fails to load.
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetFacts(kRate, 1, 16, seconds);
        clip->SetResource(where);
        clip->AwakeFromLoad(0);
        m_Objects.push_back(clip->GetInstanceID());
        return clip;
    }

    GameObject* MakeObject(const Vector3f& position)
    {
        // Class 1 is the game object and 4 its transform. The object is not activated here:
        // callers add and set up components first, then call Activate.
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPosition(position);
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    template<class T>
    T* Add(GameObject* go)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        go->AddComponentInternal(component);
        component->Reset();
        m_Objects.push_back(component->GetInstanceID());
        return component;
    }
    AudioSource* MakeSource(AudioClip* clip, const Vector3f& position, float spatialBlend)
    {
        GameObject* go = MakeObject(position);
        AudioSource* source = Add<AudioSource>(go);
        // Play-on-awake is on by default; turned off before Activate so that a source sounds only
        // when the test plays it.
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        source->SetSpatialBlend(spatialBlend);
        go->Activate();
        source->AwakeFromLoad(0);
        return source;
    }
    AudioListener* MakeListener(const Vector3f& position)
    {
        GameObject* go = MakeObject(position);
        AudioListener* listener = Add<AudioListener>(go);
        go->Activate();
        return listener;
    }
    std::vector<float> Render(unsigned frames)
    {
        // Interleaved stereo, two floats a frame: 4800 frames return 9600 floats and cover 0.1 s.
        // Runs no manager Update, so tests call that themselves. Needs a manager with audio
        // enabled, as a disabled one has no system.
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(FMOD_OK, m_Manager->GetFMODSystem()->renderOffline(out.data(), frames));
        return out;
    }

    std::string m_Folder;
    std::string m_SavedCwd;
    AudioManager* m_Manager = nullptr;
    std::vector<int> m_Objects;
};
} // namespace AudioSourceTestsSupport
