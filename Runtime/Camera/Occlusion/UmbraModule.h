#pragma once
// The occlusion module over our occlusion kit (Platform/Umbra): one instance of IUmbra, made when
// the module initialises and installed with SetIUmbra.
#include "Runtime/Foundation/Memory/MemoryLabels.h"

enum
{
    // Sizes of the kit's working blocks.
    kUmbraOcclusionBufferBytes = 67584,
    kUmbraShadowCullerBytes = 53248,
    kUmbraQueryBytes = 102400
};

// The gate state's memory: the module allocates it, the renderer scene frees it.
const MemLabelIdentifier kUmbraGateStateLabel = kMemPVS;
void FreeUmbraGateState(void* gateState);

// Appends the module's four callbacks to the module manager (initialise, register classes with
// SceneSettings, register internal calls, clean up). The player hands it to the module order
// (SetUmbraModuleRegistration) before the modules load.
void RegisterUmbraModule();
void InitializeUmbraModule();
void CleanupUmbraModule();
