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

// Hands the module's callbacks (register classes: SceneSettings; register internal calls: none;
// initialise: make and install the module; clean up: uninstall and free it) to the module's place in
// the module order. The player's start-up calls it before the modules' callbacks run.
void InstallUmbraModule();
void InitializeUmbraModule();
void CleanupUmbraModule();
