#include "Tools/DemoGame/DemoGameAudio.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Tests/Audio/AudioMixerWriter.h"
#include "Tests/Support/AudioTestSignals.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
const char kDemoAudioResource[] = "sharedassets0.resource";
const int kToneRate = 48000;
const int kToneFrames = kToneRate / 4; // 0.25 s
// The third clip streams from the resource file as it plays: a second of 660 Hz.
const int kStreamFrames = kToneRate;
const int kClipCount = 3;
// Where the first clip's bytes start in the resource file: not at its first byte.
const uint64_t kFirstToneOffset = 32;

AudioClip* gClips[kClipCount] = {nullptr, nullptr, nullptr};
AudioMixerGroup* gTonesGroup = nullptr;
// Only where each clip's bytes lie: the clips' resource records (with their engine strings) are made
// while the engine runs, never kept in a static that outlives it.
struct ToneBytes
{
    uint64_t offset;
    uint64_t size;
};
ToneBytes gToneBytes[kClipCount] = {};

bool WriteDemoAudioManager(TestSupport::SerializedFileWriter& writer)
{
    Object* object = Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    AudioManager& manager = *static_cast<AudioManager*>(object);
    manager.Reset();
    manager.SetSampleRate(48000);
    manager.SetDSPBufferSize(1024);
    // The spatializer of the tests' effect plug-in, which the played audio game loads; no source of
    // the demo spatializes, so without the plug-in nothing asks for it.
    manager.SetSpatializerPluginName("Test Spatializer");
    writer.AddObject(ManagerContext::kAudioManager + 1, manager);
    delete_object_internal(object);
    return true;
}

// "Demo Mixer": "Master" above "Tones", which the speaker plays into; the snapshot "Start"; the
// tones' volume exposed as "TonesVolume", their pitch as "TonesPitch", the wet level of their
// low-pass as "TonesFilterWet".
bool AddDemoMixer(std::vector<Object*>& assets)
{
    AudioMixer* mixer = static_cast<AudioMixer*>(Object::Produce(AudioMixer::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    AudioMixerGroup* master = static_cast<AudioMixerGroup*>(Object::Produce(AudioMixerGroup::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    AudioMixerGroup* tones = static_cast<AudioMixerGroup*>(Object::Produce(AudioMixerGroup::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    AudioMixerSnapshot* start =
        static_cast<AudioMixerSnapshot*>(Object::Produce(AudioMixerSnapshot::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mixer == nullptr || master == nullptr || tones == nullptr || start == nullptr)
        return false;
    mixer->Reset();
    mixer->SetName("Demo Mixer");
    const OstraGUID masterID(0xD0, 1, 0, 0), tonesID(0xD0, 2, 0, 0), startID(0xD0, 3, 0, 0);
    master->SetName("Master");
    master->SetAudioMixer(mixer);
    master->SetGroupID(masterID);
    master->GetChildren().push_back(tones);
    tones->SetName("Tones");
    tones->SetAudioMixer(mixer);
    tones->SetGroupID(tonesID);
    start->SetName("Start");
    start->SetAudioMixer(mixer);
    start->SetSnapshotID(startID);
    mixer->SetMasterGroup(master);
    mixer->GetSnapshots().push_back(start);
    mixer->SetStartSnapshot(start);
    TestSupport::SimpleMixer layout;
    layout.groupNames = {"Master", "Tones"};
    layout.parents = {-1, 0};
    layout.groupGUIDs = {masterID, tonesID};
    layout.snapshotNames = {"Start"};
    layout.snapshotGUIDs = {startID};
    layout.exposedNames = {"TonesVolume"};
    layout.exposedGroups = {1};
    TestSupport::WriteSimpleMixerConstant(*mixer, layout);
    // A low-pass at 100 Hz on "Tones", its wet level at -80 dB until the script raises it: then
    // what passes is the dry path's share of the tone.
    const uint32_t filterWet =
        TestSupport::AddMixerKitEffect(*mixer, 1, FMOD_DSP_TYPE_LOWPASS, -80.0f, {100.0f, 1.0f}, OstraGUID(0xD0, 4, 0, 0));
    TestSupport::ExposeMixerValue(*mixer, "TonesFilterWet", filterWet);
    TestSupport::ExposeMixerValue(*mixer, "TonesPitch", mixer->EditMixerConstant().groups[1].pitchIndex);
    gTonesGroup = tones;
    assets.push_back(mixer);
    assets.push_back(master);
    assets.push_back(tones);
    assets.push_back(start);
    return true;
}

bool AddDemoClips(std::vector<Object*>& assets)
{
    static const char* const names[kClipCount] = {"Demo Tone 440", "Demo Tone 880", "Demo Stream 660"};
    for (int i = 0; i < kClipCount; ++i)
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        if (clip == nullptr)
            return false;
        clip->Reset();
        clip->SetName(names[i]);
        const bool stream = i == 2;
        clip->SetFacts(kToneRate, 1, 16, stream ? float(kStreamFrames) / float(kToneRate) : 0.25f);
        if (stream)
            clip->SetLoadType(2);
        StreamedResource resource;
        resource.m_Source = kDemoAudioResource;
        resource.m_Offset = gToneBytes[i].offset;
        resource.m_Size = gToneBytes[i].size;
        clip->SetResource(resource);
        gClips[i] = clip;
        assets.push_back(clip);
    }
    return AddDemoMixer(assets);
}

bool AddDemoSources(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* camera = FindDemoObject(gameObjects, "Demo Camera");
    GameObject* speaker = FindDemoObject(gameObjects, "Demo Speaker");
    GameObject* beacon = FindDemoObject(gameObjects, "Demo Beacon");
    if (camera == nullptr || speaker == nullptr || beacon == nullptr || gClips[0] == nullptr || gClips[1] == nullptr || gClips[2] == nullptr)
        return false;
    std::string error;
    Object* listener = AddComponent(*camera, AudioListener::GetClassIDStatic(), nullptr, &error);
    AudioSource* two = static_cast<AudioSource*>(AddComponent(*speaker, AudioSource::GetClassIDStatic(), nullptr, &error));
    AudioSource* three = static_cast<AudioSource*>(AddComponent(*beacon, AudioSource::GetClassIDStatic(), nullptr, &error));
    // Beside the listener, silent until a script plays it: the streamed clip.
    AudioSource* streamed = static_cast<AudioSource*>(AddComponent(*camera, AudioSource::GetClassIDStatic(), nullptr, &error));
    if (listener == nullptr || two == nullptr || three == nullptr || streamed == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        return false;
    }
    two->SetAudioClip(gClips[0]);
    two->SetPlayOnAwake(false);
    two->SetSpatialBlend(0.0f);
    two->SetOutputAudioMixerGroup(PPtr<Object>(gTonesGroup));
    three->SetAudioClip(gClips[1]);
    three->SetPlayOnAwake(false);
    three->SetSpatialBlend(1.0f);
    streamed->SetAudioClip(gClips[2]);
    streamed->SetPlayOnAwake(false);
    streamed->SetSpatialBlend(0.0f);
    extra.push_back(listener);
    extra.push_back(two);
    extra.push_back(three);
    extra.push_back(streamed);
    return AddDemoScriptBehaviour(gameObjects, "Demo Speaker", "DemoAudio", extra);
}
} // namespace

bool AddDemoAudioWriters(const std::string& dataFolder, std::string* error)
{
    // The clips' WAV bytes in one resource file, the 880 Hz one after the 440 Hz one, the stream last.
    std::vector<unsigned char> file(kFirstToneOffset, 0);
    const double hz[kClipCount] = {440.0, 880.0, 660.0};
    for (int i = 0; i < kClipCount; ++i)
    {
        const std::vector<unsigned char> wav = audiotest::SineWav(hz[i], 0.5, i == 2 ? kStreamFrames : kToneFrames, kToneRate);
        gToneBytes[i].offset = file.size();
        gToneBytes[i].size = wav.size();
        file.insert(file.end(), wav.begin(), wav.end());
    }
    const std::string path = dataFolder + "/" + kDemoAudioResource;
    FILE* out = std::fopen(path.c_str(), "wb");
    bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (out != nullptr)
        written = std::fclose(out) == 0 && written;
    if (!written)
    {
        *error = "cannot write " + path;
        return false;
    }
    TestSupport::AddDemoGlobalManagerWriter(&WriteDemoAudioManager);
    TestSupport::AddDemoSharedAssetWriter(&AddDemoClips);
    TestSupport::AddDemoLevelWriter(&AddDemoSources);
    return true;
}
