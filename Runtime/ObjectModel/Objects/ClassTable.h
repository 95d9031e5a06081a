#pragma once
// The engine's class table. Serialized files name classes by these IDs, so every ID, name and
// base here is part of the data format.
#include <stddef.h>

struct ClassTableEntry
{
    int classID;
    const char* name;
    int baseClassID; // -1 for Object
    bool isAbstract;
    bool isSealed;
};

// All registered classes of the engine (core and modules), in ascending class ID.
const ClassTableEntry* GetClassTable(size_t& count);
// The table entry of an ID, or null.
const ClassTableEntry* FindClassTableEntry(int classID);

// The core classes in the order RegisterAllClasses records them, with the per-class stages each
// hooks (initialize, post-initialize, clean-up).
struct CoreClassRegistration
{
    const char* name;
    int classID;
    bool hasInitialize;
    bool hasPostInitialize;
    bool hasCleanup;
};
const CoreClassRegistration* GetCoreClassRegistrationOrder(size_t& count);
