// A side-chain target's host state: what it clears of the buffer it reads stays within the buffer.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioPluginInterface.h"

namespace
{
int PassThrough(OstraAudioEffectState*, float* in, float* out, unsigned length, int inChannels, int)
{
    for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i];
    return 0;
}
} // namespace

// The mixer makes a target's buffer one block of the kit's buffer length at its output channels; a
// block handed to the unit that is longer still clears only that much.
TEST(AudioEffectSideChain, ABlockLongerThanTheBufferClearsOnlyTheBuffer)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD_System_Create(&system));
    ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT));
    ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(256, 4));
    ASSERT_EQ(FMOD_OK, system->init(8, 0, nullptr));
    unsigned length = 0;
    int buffers = 0, channels = 0;
    system->getDSPBufferSize(&length, &buffers);
    system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    ASSERT_GT(channels, 0);
    OstraAudioEffectDefinition record = {};
    record.structsize = sizeof(record);
    record.paramstructsize = sizeof(AudioEffectParameterDefinition);
    record.apiversion = OSTRA_AUDIO_PLUGIN_API_VERSION;
    record.flags = OstraAudioEffectDefinitionFlags_IsSideChainTarget;
    snprintf(record.name, sizeof(record.name), "Side Chain Target");
    record.process = &PassThrough;
    AudioEffectInternalDefinition definition(record);
    std::vector<float> sideChain(size_t(length) * size_t(channels), 1.0f);
    FMOD::DSP* unit = definition.CreateDSP(system, nullptr, sideChain.data());
    ASSERT_NE(nullptr, unit);
    const unsigned frames = 2 * length;
    std::vector<float> in(size_t(frames) * size_t(channels), 0.25f), out(in.size(), 0.0f);
    FMOD_DSP_STATE state = {unit, nullptr};
    EXPECT_EQ(FMOD_OK, definition.description->GetFMODDescription().read(&state, in.data(), out.data(), frames, channels, channels));
    for (float v : sideChain)
        ASSERT_EQ(0.0f, v) << "the skipped senders' samples are dropped";
    EXPECT_EQ(0.25f, out.back());
    unit->release();
    system->release();
}
