#pragma once
// Animation clips drive particle settings through one custom binding of class 198: attribute names
// (the module's record name, the field and its member, "InitialModule.startSize.scalar") hashed by
// CRC-32 map to a module setting read and written as a float; bools read 0 or 1.
class IAnimationBinding;

// Registers the binding with the animation module; nothing without one.
void InitializeParticleSystemAnimationBindingInterface();
void CleanupParticleSystemAnimationBindingInterface();
// The registered binding (null when none).
IAnimationBinding* GetParticleSystemAnimationBinding();
