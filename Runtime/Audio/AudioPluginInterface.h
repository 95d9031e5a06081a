/* The records a native audio effect plug-in shares with the player. A plug-in exports
   "OstraGetAudioEffectDefinitions" (int (*)(OstraAudioEffectDefinition*** definitions)), handing back
   its array of definitions and their count. Plug-ins are compiled elsewhere: the layouts below are
   fixed (on 32-bit ARM: 104, 56, 80 and 148 bytes; other targets use their own pointer width).
   Every callback answers 0 for success. Plain C, so that C plug-ins include it too. */
#ifndef OSTRA_AUDIO_PLUGIN_INTERFACE_H
#define OSTRA_AUDIO_PLUGIN_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OSTRA_AUDIO_PLUGIN_API_VERSION 0x10300

enum
{
    OstraAudioEffectDefinitionFlags_IsSideChainTarget = 1,
    OstraAudioEffectDefinitionFlags_IsSpatializer = 2
};

enum
{
    OstraAudioEffectStateFlags_IsPlaying = 1,
    OstraAudioEffectStateFlags_IsPaused = 2,
    OstraAudioEffectStateFlags_IsMuted = 4,
    OstraAudioEffectStateFlags_IsSideChainTarget = 8
};

typedef struct OstraAudioEffectState OstraAudioEffectState;

typedef int (*OstraAudioEffect_CreateCallback)(OstraAudioEffectState* state);
typedef int (*OstraAudioEffect_ReleaseCallback)(OstraAudioEffectState* state);
typedef int (*OstraAudioEffect_ResetCallback)(OstraAudioEffectState* state);
typedef int (*OstraAudioEffect_ProcessCallback)(OstraAudioEffectState* state, float* inbuffer, float* outbuffer,
                                                unsigned int length, int inchannels, int outchannels);
typedef int (*OstraAudioEffect_SetPositionCallback)(OstraAudioEffectState* state, unsigned int position);
typedef int (*OstraAudioEffect_SetFloatParameterCallback)(OstraAudioEffectState* state, int index, float value);
typedef int (*OstraAudioEffect_GetFloatParameterCallback)(OstraAudioEffectState* state, int index, float* value,
                                                          char* valuestr);
typedef int (*OstraAudioEffect_GetFloatBufferCallback)(OstraAudioEffectState* state, const char* name, float* buffer,
                                                       int numsamples);
/* A spatializer's own distance attenuation: the source's attenuation in, the plug-in's out. */
typedef int (*OstraAudioEffect_DistanceAttenuationCallback)(OstraAudioEffectState* state, float distanceIn,
                                                            float attenuationIn, float* attenuationOut);

typedef struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultval;
    float displayscale;
    float displayexponent;
} AudioEffectParameterDefinition;

typedef struct OstraAudioEffectDefinition
{
    uint32_t structsize;      /* sizeof(OstraAudioEffectDefinition) */
    uint32_t paramstructsize; /* sizeof(AudioEffectParameterDefinition) */
    uint32_t apiversion;
    uint32_t pluginversion;
    uint32_t channels;
    uint32_t numparameters;
    uint64_t flags;
    char name[32];
    OstraAudioEffect_CreateCallback create;
    OstraAudioEffect_ReleaseCallback release;
    OstraAudioEffect_ResetCallback reset;
    OstraAudioEffect_ProcessCallback process;
    OstraAudioEffect_SetPositionCallback setposition;
    AudioEffectParameterDefinition* paramdefs;
    OstraAudioEffect_SetFloatParameterCallback setfloatparameter;
    OstraAudioEffect_GetFloatParameterCallback getfloatparameter;
    OstraAudioEffect_GetFloatBufferCallback getfloatbuffer;
} __attribute__((aligned(8))) OstraAudioEffectDefinition;

/* Made with a spatializer unit, identity matrices until the source writes them. */
typedef struct OstraAudioSpatializerData
{
    float listenermatrix[16];
    float sourcematrix[16];
    float spatialblend;
    float reverbzonemix;
    float spread;
    float stereopan;
    OstraAudioEffect_DistanceAttenuationCallback distanceattenuationcallback;
} OstraAudioSpatializerData;

struct OstraAudioEffectState
{
    uint32_t structsize; /* the part a plug-in sees */
    uint32_t samplerate;
    uint64_t currdsptick;
    uint64_t prevdsptick;
    float* sidechainbuffer;
    void* effectdata;
    uint32_t flags;
    void* internal;
    OstraAudioSpatializerData* spatializerdata;
    uint32_t dspbuffersize;
    uint32_t hostapiversion;
    uint32_t reserved[7];
};

#ifdef __cplusplus
#define OSTRA_AUDIO_PLUGIN_ASSERT static_assert
#else
#define OSTRA_AUDIO_PLUGIN_ASSERT _Static_assert
#endif
#if defined(__arm__) && !defined(__aarch64__)
OSTRA_AUDIO_PLUGIN_ASSERT(sizeof(OstraAudioEffectDefinition) == 104, "definition layout");
OSTRA_AUDIO_PLUGIN_ASSERT(sizeof(AudioEffectParameterDefinition) == 56, "parameter layout");
OSTRA_AUDIO_PLUGIN_ASSERT(sizeof(struct OstraAudioEffectState) == 80, "state layout");
OSTRA_AUDIO_PLUGIN_ASSERT(sizeof(OstraAudioSpatializerData) == 148, "spatializer data layout");
#endif

#ifdef __cplusplus
}
#endif

#endif
