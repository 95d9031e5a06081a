#pragma once
// Shared helpers of the object-model tests: the whole class table registered with stand-in
// records, and a concrete asset class that tests can produce.
#include <string.h>

#include <vector>

#include "Runtime/ObjectModel/Objects/ClassTable.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Tests/Support/TestObjectClass.h"

// A concrete asset registered under the TextAsset ID for the tests.
class TestAsset : public NamedObject
{
public:
    TestAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) { ++s_Alive; }
    ~TestAsset() override { --s_Alive; }
    void MainThreadCleanup() override { s_CleanedUpID = GetInstanceID(); }

    OSTRA_TEST_OBJECT_CLASS(TestAsset, NamedObject, 49, "TextAsset")

    static inline int s_Alive = 0;
    static inline int s_CleanedUpID = 0;
};

// Registers every class of the table: the real records for Object, EditorExtension, NamedObject
// and TestAsset, stand-in records (no factory) for the rest, then builds the derived-from table.
inline void RegisterWholeClassTableForTests()
{
    static RTTI records[Object::ms_MaxClassID];
    Object::StaticInitialize();
    RegisterInitializeClassCallback(49, &TestAsset::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    size_t count = 0;
    const ClassTableEntry* table = GetClassTable(count);
    struct Local
    {
        static void Register(const ClassTableEntry& e)
        {
            if (Object::ClassIDToRTTI(e.classID) != nullptr)
                return;
            if (Object::ClassIDToRTTI(e.baseClassID) == nullptr)
                Register(*FindClassTableEntry(e.baseClassID));
            RTTI& r = records[e.classID];
            r.derivedFromOffset = kRTTIUnsetOffset;
            r.derivedFromCount = 0;
            Object::RegisterClass(e.classID, &r, Object::ClassIDToRTTI(e.baseClassID), e.name, 0, nullptr,
                                  e.isAbstract, e.isSealed);
        }
    };
    for (size_t i = 1; i < count; ++i)
        Local::Register(table[i]);
    Object::InitializeAllClasses();
}
