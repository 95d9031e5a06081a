#pragma once
// Records the registration callbacks of the engine's core classes, then lets every statically
// linked module record its own classes. Registration proper runs in Object::InitializeAllClasses.
void RegisterAllClasses();
