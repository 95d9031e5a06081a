#pragma once
// What loading the global managers needs of the persistent manager beyond IPersistentManager:
// finding an object by file path and local identifier, the threaded load of the preload list and
// loading a whole file. The persistence library implements it and installs it at start-up; with
// nothing installed no manager and no preload data can be found.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"

class Object;

class IGameManagerPersistence
{
public:
    virtual ~IGameManagerPersistence() {}
    // The instance ID reserved for (path, local identifier), created when first asked; loads nothing.
    virtual int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifierInFile) = 0;
    // Loads the listed objects from their files and integrates them in one threaded load, with a
    // progress record that carries no callbacks; returns when done.
    virtual void LoadObjectsThreaded(int* instanceIDs, int count) = 0;
    // Loads every object of the file; 0 on success, an error code otherwise.
    virtual int LoadFileCompletely(const std::string& path) = 0;
    // The instance IDs of a PreloadData object's preload list (PreloadData belongs to persistence).
    virtual void GetPreloadDataInstanceIDs(Object& preloadData, dynamic_array<int>& out) = 0;
};

IGameManagerPersistence* GetIGameManagerPersistence();
void SetIGameManagerPersistence(IGameManagerPersistence* persistence);
