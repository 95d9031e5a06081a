/* A native audio effect plug-in for the tests: a gain that counts its blocks, a spatializer that
   keeps what its data said at creation, pans by the source's place around the listener and halves
   the source's distance attenuation, a side-chain target that plays its side chain, and a unit
   whose parameter calls fail. */
#include <string.h>

#include "Runtime/Audio/AudioPluginInterface.h"

#define EXPORT __attribute__((visibility("default")))

/* One counter for every gain instance, raised once per GainProcess call whatever the block's
   length. */
static int gProcessCalls = 0;
static float gSpatializerIdentity = 0.0f;

typedef struct
{
    float gain;
} GainState;

/* Gain state comes from this fixed pool rather than the heap, so effectdata points into static
   storage. */
static GainState gGainStates[8];
static int gGainStatesUsed = 0;

static int GainCreate(OstraAudioEffectState* state)
{
    /* The ninth creation gets 1 and leaves effectdata untouched. */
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
    /* There is no null check here or in GainSet and GainGet, so GainCreate must have succeeded on
       this state first. */
    const GainState* s = (const GainState*)state->effectdata;
    unsigned i;
    (void)outChannels;
    ++gProcessCalls;
    /* Length counts frames and the samples are interleaved: 512 frames of 2 channels make 1024
       multiplications. The output is laid out with the input's channel count. */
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
    /* The text is optional; a caller that passes a buffer needs room for five bytes, the
       terminator included. */
    if (text != 0)
        strcpy(text, "gain");
    return 0;
}

/* The spatializer's parameters: 0 an output gain; 1 what its distance attenuation answers (0 half
   the source's, 1 a refusal, 2 not a number). */
typedef struct
{
    int used;
    float gain;
    float attenuationMode;
} SpatializerState;

/* A slot belongs to one instance while used is set; SpatializerRelease clears the flag and
   SpatializerCreate may then hand the slot out again. */
static SpatializerState gSpatializerStates[8];

/* What the spatializer's last block read from its data, as float bits shared with the test's
   thread: spatial blend, spread, stereo pan, reverb zone mix, the source's place in the listener's
   space (x, y, z), and the distance its attenuation was last asked at. */
enum
{
    kSeenCount = 8
};
/* All spatializer instances write to these same slots, so a test that reads them sees whichever
   instance wrote last. */
static uint32_t gSeen[kSeenCount];
static int gSpatializerBlocks = 0;

static void Keep(int index, float value)
{
    uint32_t bits;
    /* Copying the bytes keeps the exact float, NaN included, and lets the atomic store work on an
       integer. */
    memcpy(&bits, &value, sizeof(bits));
    __atomic_store_n(&gSeen[index], bits, __ATOMIC_RELAXED);
}

static int SpatializerAttenuation(OstraAudioEffectState* state, float distanceIn, float attenuationIn, float* attenuationOut)
{
    const SpatializerState* s = (const SpatializerState*)state->effectdata;
    /* The distance is kept before the mode is looked at, so a refused or NaN answer still records
       what was asked. Slot 7 is written here alone, not by SpatializerProcess. */
    Keep(7, distanceIn);
    /* With no state attached the answer is the halving one: an incoming 0.8 gives 0.4. */
    if (s == 0 || s->attenuationMode == 0.0f)
    {
        *attenuationOut = attenuationIn * 0.5f;
        return 0;
    }
    /* The refusal leaves attenuationOut unwritten. */
    if (s->attenuationMode == 1.0f)
        return 1;
    *attenuationOut = __builtin_nanf("");
    return 0;
}

static int SpatializerCreate(OstraAudioEffectState* state)
{
    OstraAudioSpatializerData* data = state->spatializerdata;
    /* Four diagonal elements and one off the diagonal are summed, so two identity matrices give 1
       + 1 + 1 + 1 + 0 = 4. Missing data gives -1. The sum is taken before a slot is sought, so a
       creation that fails for want of a slot still updates it. */
    gSpatializerIdentity = data != 0 ? data->listenermatrix[0] + data->listenermatrix[5] + data->sourcematrix[10] +
                                           data->sourcematrix[15] + data->sourcematrix[1]
                                     : -1.0f;
    SpatializerState* s = 0;
    int i;
    /* The search ends at the first free slot, since the loop also stops once s is set. */
    for (i = 0; i < 8 && s == 0; ++i)
        if (!gSpatializerStates[i].used)
            s = &gSpatializerStates[i];
    if (s == 0)
        return 1;
    s->used = 1;
    /* A reused slot still holds its last owner's values, so both parameters are set again. */
    s->gain = 1.0f;
    s->attenuationMode = 0.0f;
    state->effectdata = s;
    /* The callback goes in only after effectdata is set, so it finds the new state from its first
       call. */
    if (data != 0)
        data->distanceattenuationcallback = SpatializerAttenuation;
    return 0;
}

/* The source's place in the listener's space (both matrices column by column), then a balance from
   its direction: a source on the right leaves the right channel whole and takes from the left. */
static int SpatializerProcess(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    const OstraAudioSpatializerData* data = state->spatializerdata;
    const SpatializerState* s = (const SpatializerState*)state->effectdata;
    const float* l;
    const float* m;
    float p[3];
    float distance, pan = 0.0f, left, right;
    unsigned i;
    int r;
    (void)outChannels;
    /* A block refused here writes no output and is not counted. */
    if (data == 0 || s == 0)
        return 1;
    l = data->listenermatrix;
    m = data->sourcematrix;
    /* Elements 12 to 14 of the source matrix are its position, which the listener matrix carries
       into the listener's space. With an identity listener and a source at (3, 0, 4), p is (3, 0,
       4). */
    for (r = 0; r < 3; ++r)
        p[r] = l[r] * m[12] + l[4 + r] * m[13] + l[8 + r] * m[14] + l[12 + r];
    distance = __builtin_sqrtf(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    /* A source exactly at the listener keeps pan at 0, which avoids dividing zero by zero. For (3,
       0, 4) the distance is 5 and pan is 0.6. */
    if (distance > 0.0f)
        pan = p[0] / distance;
    /* Spatial blend mixes the plain signal with the balanced one. At pan 0.6 and gain 1, a blend
       of 1 gives left 0.4 and right 1; a blend of 0.5 gives left 0.5 + 0.5 * 0.4 = 0.7. */
    left = s->gain * ((1.0f - data->spatialblend) + data->spatialblend * (pan > 0.0f ? 1.0f - pan : 1.0f));
    right = s->gain * ((1.0f - data->spatialblend) + data->spatialblend * (pan < 0.0f ? 1.0f + pan : 1.0f));
    for (i = 0; i < length; ++i)
    {
        /* Only stereo is balanced; any other channel count gets the gain alone. */
        if (inChannels == 2)
        {
            out[i * 2] = in[i * 2] * left;
            out[i * 2 + 1] = in[i * 2 + 1] * right;
        }
        else
            for (r = 0; r < inChannels; ++r)
                out[i * (unsigned)inChannels + (unsigned)r] = in[i * (unsigned)inChannels + (unsigned)r] * s->gain;
    }
    Keep(0, data->spatialblend);
    Keep(1, data->spread);
    Keep(2, data->stereopan);
    Keep(3, data->reverbzonemix);
    Keep(4, p[0]);
    Keep(5, p[1]);
    Keep(6, p[2]);
    /* The release increment comes after the Keep calls, so a reader that acquires this count sees
       values at least as recent as that block's. */
    __atomic_add_fetch(&gSpatializerBlocks, 1, __ATOMIC_RELEASE);
    return 0;
}

static int SpatializerSet(OstraAudioEffectState* state, int index, float value)
{
    SpatializerState* s = (SpatializerState*)state->effectdata;
    /* The value is stored without a range check, and an unknown index changes nothing. */
    if (index == 0)
        s->gain = value;
    else if (index == 1)
        s->attenuationMode = value;
    else
        return 1;
    return 0;
}

static int SpatializerGet(OstraAudioEffectState* state, int index, float* value, char* text)
{
    const SpatializerState* s = (const SpatializerState*)state->effectdata;
    (void)text;
    if (index < 0 || index > 1)
        return 1;
    *value = index == 0 ? s->gain : s->attenuationMode;
    return 0;
}

static int SpatializerRelease(OstraAudioEffectState* state)
{
    SpatializerState* s = (SpatializerState*)state->effectdata;
    /* A state that never got a slot is accepted, and clearing effectdata makes a second release
       harmless. */
    if (s != 0)
        s->used = 0;
    state->effectdata = 0;
    return 0;
}

static int SideChainProcess(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    unsigned i;
    (void)outChannels;
    /* The side chain is read with the input's layout, so it must hold length * inChannels samples.
       Without one the input passes through. */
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
/* A row's position is the index that SpatializerSet and SpatializerGet switch on, so the order and
   the count of 2 given below must stay in step with them. */
static AudioEffectParameterDefinition gSpatializerParameters[2] = {
    {"Gain", "", "Linear gain", 0.0f, 4.0f, 1.0f, 1.0f, 1.0f}, {"Attenuation", "", "Attenuation answer", 0.0f, 2.0f, 0.0f, 1.0f, 1.0f}};

/* The caller receives pointers into these arrays, so they are static and outlive the call. */
static OstraAudioEffectDefinition gDefinitions[4];
static OstraAudioEffectDefinition* gList[4];

static void Fill(OstraAudioEffectDefinition* d, const char* name, uint64_t flags)
{
    /* Zeroing leaves every callback a definition does not set null. It also wipes earlier
       contents, so Fill has to run before the other fields are assigned. */
    memset(d, 0, sizeof(*d));
    d->structsize = sizeof(*d);
    d->paramstructsize = sizeof(AudioEffectParameterDefinition);
    d->apiversion = OSTRA_AUDIO_PLUGIN_API_VERSION;
    d->flags = flags;
    /* Copying at most one byte less than the array leaves the zeroed last byte as terminator, even
       for a name that is too long. */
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
    gDefinitions[1].numparameters = 2;
    gDefinitions[1].paramdefs = gSpatializerParameters;
    gDefinitions[1].create = SpatializerCreate;
    gDefinitions[1].release = SpatializerRelease;
    gDefinitions[1].process = SpatializerProcess;
    gDefinitions[1].setfloatparameter = SpatializerSet;
    gDefinitions[1].getfloatparameter = SpatializerGet;
    /* This unit has no create callback, and its process function reads nothing from effectdata. */
    Fill(&gDefinitions[2], "Test Side Chain", OstraAudioEffectDefinitionFlags_IsSideChainTarget);
    gDefinitions[2].process = SideChainProcess;
    Fill(&gDefinitions[3], "Test Failing", 0);
    /* Setting a parameter is the one call this definition offers, and it answers 7 each time. */
    gDefinitions[3].setfloatparameter = FailingSet;
    for (int i = 0; i < 4; ++i)
        gList[i] = &gDefinitions[i];
    *definitions = gList;
    /* The count has to match the entries in gList. */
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

/* The blocks the spatializer processed, and what the last one read (see gSeen) into `out`. */
EXPORT int TestSpatializerSeen(float* out)
{
    /* The count is acquired before the slots are read; this pairs with the release in
       SpatializerProcess. A null out skips the copy and still returns the count. */
    const int blocks = __atomic_load_n(&gSpatializerBlocks, __ATOMIC_ACQUIRE);
    int i;
    for (i = 0; i < kSeenCount && out != 0; ++i)
    {
        const uint32_t bits = __atomic_load_n(&gSeen[i], __ATOMIC_RELAXED);
        memcpy(&out[i], &bits, sizeof(bits));
    }
    return blocks;
}
