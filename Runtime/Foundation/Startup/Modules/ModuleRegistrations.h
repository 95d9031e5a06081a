#pragma once
// The registration of every statically linked module, in the order the module manager calls them.
// Each RegisterModule_X is defined in its own subsystem's folder once that subsystem exists; until
// then a placeholder with empty callbacks in Modules/ keeps the module's place in the order.

void RegisterModule_UI();
void RegisterModule_ONET();
void RegisterModule_Animation();
void RegisterModule_ParticleSystem();
void RegisterModule_ParticlesLegacy();
void RegisterModule_Terrain();
void RegisterModule_AI();
void RegisterModule_TerrainPhysics();
void RegisterModule_Physics();
void RegisterModule_Physics2D();
void RegisterModule_Audio();
void RegisterModule_TextRendering();
void RegisterModule_Umbra();
void RegisterModule_VR();
void RegisterModule_IMGUI();
void RegisterModule_JSONSerialize();
