/* A native audio effect plug-in for the tests: a gain that counts its blocks, a spatializer that
   keeps what its data said at creation, a side-chain target that plays its side chain, and a
   unit whose parameter calls fail. */
#include <string.h>

#include "Runtime/Audio/AudioPluginInterface.h"

#define EXPORT __attribute__((visibility("default")))

static int gProcessCalls = 0;
static float gSpatializerIdentity = 0.0f;

typedef struct
{
    float gain;
} GainState;

static GainState gGainStates[8];
static int gGainStatesUsed = 0;

static int GainCreate(OstraAudioEffectState* state)
{
    if (gGainStatesUsed >= 8)
        return 1;
    GainState* s = &gGainStates[gGainStatesUsed++];
    s->gain = 1.0f;
    state->effectdata = s;
    return 0;
}

static int GainRelease(OstraAudioEffectState* state)
{
    state->effectdata = 0;
    return 0;
}

static int GainProcess(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    const GainState* s = (const GainState*)state->effectdata;
    unsigned i;
    (void)outChannels;
    ++gProcessCalls;
    for (i = 0; i < length * (unsigned)inChannels; ++i)
        out[i] = in[i] * s->gain;
    return 0;
}

static int GainSet(OstraAudioEffectState* state, int index, float value)
{
    if (index != 0)
        return 1;
    ((GainState*)state->effectdata)->gain = value;
    return 0;
}

static int GainGet(OstraAudioEffectState* state, int index, float* value, char* text)
{
    if (index != 0)
        return 1;
    *value = ((GainState*)state->effectdata)->gain;
    if (text != 0)
        strcpy(text, "gain");
    return 0;
}

static int SpatializerCreate(OstraAudioEffectState* state)
{
    const OstraAudioSpatializerData* data = state->spatializerdata;
    gSpatializerIdentity = data != 0 ? data->listenermatrix[0] + data->listenermatrix[5] + data->sourcematrix[10] +
                                           data->sourcematrix[15] + data->sourcematrix[1]
                                     : -1.0f;
    return 0;
}

static int SideChainProcess(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    unsigned i;
    (void)outChannels;
    for (i = 0; i < length * (unsigned)inChannels; ++i)
        out[i] = state->sidechainbuffer != 0 ? state->sidechainbuffer[i] : in[i];
    return 0;
}

static int FailingSet(OstraAudioEffectState* state, int index, float value)
{
    (void)state;
    (void)index;
    (void)value;
    return 7;
}

static AudioEffectParameterDefinition gGainParameters[1] = {{"Gain", "", "Linear gain", 0.0f, 4.0f, 1.0f, 1.0f, 1.0f}};

static OstraAudioEffectDefinition gDefinitions[4];
static OstraAudioEffectDefinition* gList[4];

static void Fill(OstraAudioEffectDefinition* d, const char* name, uint64_t flags)
{
    memset(d, 0, sizeof(*d));
    d->structsize = sizeof(*d);
    d->paramstructsize = sizeof(AudioEffectParameterDefinition);
    d->apiversion = OSTRA_AUDIO_PLUGIN_API_VERSION;
    d->flags = flags;
    strncpy(d->name, name, sizeof(d->name) - 1);
}

EXPORT int OstraGetAudioEffectDefinitions(OstraAudioEffectDefinition*** definitions)
{
    Fill(&gDefinitions[0], "Test Gain", 0);
    gDefinitions[0].numparameters = 1;
    gDefinitions[0].paramdefs = gGainParameters;
    gDefinitions[0].create = GainCreate;
    gDefinitions[0].release = GainRelease;
    gDefinitions[0].process = GainProcess;
    gDefinitions[0].setfloatparameter = GainSet;
    gDefinitions[0].getfloatparameter = GainGet;
    Fill(&gDefinitions[1], "Test Spatializer", OstraAudioEffectDefinitionFlags_IsSpatializer);
    gDefinitions[1].create = SpatializerCreate;
    Fill(&gDefinitions[2], "Test Side Chain", OstraAudioEffectDefinitionFlags_IsSideChainTarget);
    gDefinitions[2].process = SideChainProcess;
    Fill(&gDefinitions[3], "Test Failing", 0);
    gDefinitions[3].setfloatparameter = FailingSet;
    for (int i = 0; i < 4; ++i)
        gList[i] = &gDefinitions[i];
    *definitions = gList;
    return 4;
}

EXPORT int TestGainProcessCalls(void)
{
    return gProcessCalls;
}

EXPORT float TestSpatializerIdentity(void)
{
    return gSpatializerIdentity;
}
