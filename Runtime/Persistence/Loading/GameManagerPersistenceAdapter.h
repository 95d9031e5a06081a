#pragma once
// The persistent manager as the object model's game-manager loader: finding the managers of the
// global managers file, the threaded load of the preload list and loading a whole file.
// Start-up installs it with SetIGameManagerPersistence.
class IGameManagerPersistence;

IGameManagerPersistence& GetPersistentManagerGameManagerPersistence();
