#pragma once
// The text rendering module: hands its callbacks (register classes: Font; initialise: join the
// device's resource re-creation; clean up) to the module's place in the module order. The player's
// start-up calls it before the modules' callbacks run.
void InstallTextRenderingModule();
void InitializeTextRenderingModule();
void CleanupTextRenderingModule();
