#pragma once
// The terrain-physics module: the terrain collider class, its script calls, and the ITerrainPhysics
// object installed between the module's initialisation and clean-up.

// Hands the module's callbacks to the module's place in the module order; the player's start-up
// calls it before the modules' callbacks run.
void InstallTerrainPhysicsModule();
void RegisterTerrainPhysicsClasses();
void SetupTerrainPhysicsModule();
void CleanupTerrainPhysicsModule();

// Registers "OstraEngine.TerrainCollider"'s calls; the module's internal-call step.
void ExportTerrainPhysicsBindings();
