#pragma once
// Hands the 2D physics module's callbacks to its place in the module order: its classes, and at
// initialisation the manager installed as the 2D physics interface.
void InstallPhysics2DModule();
void RegisterPhysics2DClasses();
void InitializePhysics2DModule();
void CleanupPhysics2DModule();
