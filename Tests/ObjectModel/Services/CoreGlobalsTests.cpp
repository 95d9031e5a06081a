/*
 * Checks that the process-wide singletons and tables of the object and serialization units are
 * registered in the start-up table and live as that table dictates. Helpers find an entry by the
 * address of its initialise function, then read the RuntimeStatic descriptor behind its user data.
 * Some tests only inspect entries; others drive creation and destruction directly or run the real
 * start-up and clean-up passes and watch the descriptors change. This state is shared by the whole
 * process, so tests that need a blank start first free what may be left over, or skip themselves
 * once start-up has run.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>

#include "Runtime/Foundation/Startup/DynamicLibrary.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/ObjectModel/Objects/EventManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/UniqueIDs.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

namespace
{
typedef RegisterRuntimeInitializeAndCleanup Registry;
typedef std::map<std::string, void*> LibraryTable;
typedef SafeBinaryRead::ConverterTable ConverterTable;

// Every start-up table entry whose initialise function is `init`; the user data is the descriptor.
template<typename T>
int FindStaticEntries(const Registry::OrderedCallback** found)
{
    // Counting instead of stopping at the first hit lets callers assert exactly one entry, so a
    // double registration fails too. With no match *found keeps the caller's value, so the count
    // has to be checked before the pointer is used.
    int matches = 0;
    for (int i = 0; i < Registry::GetCallbackCount(); ++i)
    {
        const Registry::OrderedCallback& entry = Registry::GetCallback(i);
        // Each RuntimeStatic<T> instantiation has its own StaticInitialize, so the function
        // address identifies the type although the user data is an untyped pointer.
        if (entry.init == &RuntimeStatic<T>::StaticInitialize)
        {
            *found = &entry;
            ++matches;
        }
    }
    return matches;
}

// Type-free copy of what a RuntimeStatic<T> descriptor reports, so one loop can check entries for
// different T. It is a snapshot: created does not follow a later start-up or clean-up.
struct DescriptorView
{
    const void* descriptor;
    bool created;
    MemLabelIdentifier label;
    int alignment;
    const char* areaName;
    const char* objectName;
    Registry::CallbackFunction destroy;
};

template<typename T>
DescriptorView ViewOf(const Registry::OrderedCallback& entry)
{
    // The cast from void* is unchecked, so T must be the type with which FindStaticEntries<T>
    // found this entry.
    const RuntimeStatic<T>* rs = static_cast<const RuntimeStatic<T>*>(entry.userData);
    DescriptorView v = {rs, rs->IsInitialized(), rs->GetLabel(), rs->GetAlignment(), rs->GetAreaName(),
                        rs->GetObjectName(), &RuntimeStatic<T>::StaticDestroy};
    return v;
}
} // namespace

// The lazily created singletons of the core units that the start-up table creates: one entry
// each, the destroy function as clean-up, order 0, and the descriptor's label and alignment.
TEST(CoreGlobals, RegistryCreatedSingletonsHaveTheirLabelsAndOrders)
{
    GetLoadedLibrary("never-loaded"); // pulls the library table's unit into this executable

    // Plain function pointers to template instantiations let one array hold cases for unrelated
    // types.
    struct Case
    {
        const char* unit;
        int (*find)(const Registry::OrderedCallback**);
        DescriptorView (*view)(const Registry::OrderedCallback&);
        MemLabelIdentifier label;
    };
    const Case cases[] = {
        {"event manager", &FindStaticEntries<EventManager>, &ViewOf<EventManager>, kMemManager},
        {"dynamic libraries", &FindStaticEntries<LibraryTable>, &ViewOf<LibraryTable>, kMemManager},
        {"unique IDs", &FindStaticEntries<UniqueIDGenerator>, &ViewOf<UniqueIDGenerator>, kMemResource},
    };
    // Pins the numeric values. The label comparison in the loop uses the same enumerators and
    // would still pass if they were renumbered.
    EXPECT_EQ(12, (int)kMemManager);
    EXPECT_EQ(51, (int)kMemResource);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit);
        const Registry::OrderedCallback* entry = nullptr;
        // A wrong count leaves the test here, before a null entry could be dereferenced below.
        ASSERT_EQ(1, c.find(&entry));
        DescriptorView v = c.view(*entry);
        EXPECT_EQ(0, entry->order);
        EXPECT_EQ(v.destroy, entry->cleanup);
        EXPECT_EQ(c.label, v.label);
        EXPECT_EQ(16, v.alignment);
        EXPECT_STREQ("", v.areaName);
        EXPECT_STREQ("", v.objectName);
    }
    const Registry::OrderedCallback* ids = nullptr;
    ASSERT_EQ(1, FindStaticEntries<UniqueIDGenerator>(&ids));
    // Start-up must act on the very descriptor the accessor returns; with a second one it would
    // create an instance that users of the accessor never see.
    EXPECT_EQ(static_cast<void*>(&GetUniqueIDGeneratorStatic()), ids->userData);
}

// Used before start-up, a singleton is made on demand with its own label; start-up keeps it and
// shut-down frees it.
TEST(CoreGlobals, SingletonUsedBeforeStartupIsKeptByStartupAndFreedAtShutdown)
{
    RuntimeStatic<UniqueIDGenerator>& rs = GetUniqueIDGeneratorStatic();
    // An earlier test may have created the generator, so it is freed first to make the next access
    // a true first use.
    RuntimeStatic<UniqueIDGenerator>::StaticDestroy(&rs);
    ASSERT_FALSE(rs.IsInitialized());
    UniqueIDGenerator* early = &GetUniqueIDGenerator();
    EXPECT_EQ(early, rs.GetInstancePtr());
    EXPECT_EQ(kMemResource, rs.GetLabel());
    // The ID is a witness for the contents: a generator freed and rebuilt at the same address
    // would pass the pointer comparison but would not know this ID.
    UniqueSmallID id = early->CreateID();
    RuntimeStatic<UniqueIDGenerator>::StaticInitialize(&rs);
    EXPECT_EQ(early, rs.GetInstancePtr());
    EXPECT_TRUE(rs.GetInstancePtr()->Exists(id));
    RuntimeStatic<UniqueIDGenerator>::StaticDestroy(&rs);
    EXPECT_FALSE(rs.IsInitialized());
}

// Running the whole table makes the object manager's tables and every registered singleton;
// the clean-up pass frees them again.
TEST(CoreGlobals, StartupCreatesAndShutdownDestroysTheCoreGlobals)
{
    GetLoadedLibrary("never-loaded");
    // Brings the object tables to null first, so that finding them set after start-up proves that
    // start-up made them.
    Object::StaticDestroy();
    ASSERT_EQ(nullptr, Object::ms_IDToPointer);
    ASSERT_EQ(nullptr, Object::ClassIDToRTTI(1));

    const Registry::OrderedCallback* entries[3] = {};
    ASSERT_EQ(1, FindStaticEntries<EventManager>(&entries[0]));
    ASSERT_EQ(1, FindStaticEntries<LibraryTable>(&entries[1]));
    ASSERT_EQ(1, FindStaticEntries<UniqueIDGenerator>(&entries[2]));
    const void* descriptors[3] = {entries[0]->userData, entries[1]->userData, entries[2]->userData};
    // Two tests in this executable run the initialisations, so in a shared process the later one
    // can end here instead of failing on a pass that does nothing.
    if (entries[0]->done || entries[1]->done || entries[2]->done)
        GTEST_SKIP() << "start-up already ran in this process; initialisations run once";
    // The generator may already exist from earlier use; without this the check after start-up
    // could pass on the old instance.
    RuntimeStatic<UniqueIDGenerator>::StaticDestroy(&GetUniqueIDGeneratorStatic());

    Registry::ExecuteInitializations();
    EXPECT_NE(nullptr, Object::ms_IDToPointer);
    EXPECT_TRUE(static_cast<const RuntimeStatic<EventManager>*>(descriptors[0])->IsInitialized());
    EXPECT_TRUE(static_cast<const RuntimeStatic<LibraryTable>*>(descriptors[1])->IsInitialized());
    EXPECT_TRUE(static_cast<const RuntimeStatic<UniqueIDGenerator>*>(descriptors[2])->IsInitialized());

    Registry::ExecuteCleanup();
    EXPECT_EQ(nullptr, Object::ms_IDToPointer);
    EXPECT_FALSE(static_cast<const RuntimeStatic<EventManager>*>(descriptors[0])->IsInitialized());
    EXPECT_FALSE(static_cast<const RuntimeStatic<LibraryTable>*>(descriptors[1])->IsInitialized());
    EXPECT_FALSE(static_cast<const RuntimeStatic<UniqueIDGenerator>*>(descriptors[2])->IsInitialized());
}

namespace
{
// Stand-alone converter whose address is all that matters: the test registers it and compares
// pointers, and does not call it.
bool ReadAnything(void*, SafeBinaryRead&)
{
    return true;
}

// Counterpart of FindStaticEntries for classes that register their own initialise function rather
// than that of a RuntimeStatic<T>, such as CommonStringTable.
int CountEntries(RegisterRuntimeInitializeAndCleanup::CallbackFunction init,
                 const Registry::OrderedCallback** found)
{
    int matches = 0;
    for (int i = 0; i < Registry::GetCallbackCount(); ++i)
        if (Registry::GetCallback(i).init == init)
        {
            *found = &Registry::GetCallback(i);
            ++matches;
        }
    return matches;
}
} // namespace

// The serialization units' tables and the common string table are start-up table entries too.
TEST(CoreGlobals, SerializationAndStringTablesAreStartupEntries)
{
    const Registry::OrderedCallback* converters = nullptr;
    ASSERT_EQ(1, FindStaticEntries<ConverterTable>(&converters));
    DescriptorView v = ViewOf<ConverterTable>(*converters);
    EXPECT_EQ(0, converters->order);
    EXPECT_EQ(v.destroy, converters->cleanup);
    EXPECT_EQ(37, (int)v.label);
    EXPECT_EQ(kMemSerialization, v.label);
    EXPECT_EQ(16, v.alignment);
    EXPECT_STREQ("", v.areaName);

    const Registry::OrderedCallback* strings = nullptr;
    ASSERT_EQ(1, CountEntries(&CommonStringTable::StaticInitialize, &strings));
    EXPECT_EQ(&CommonStringTable::StaticCleanup, strings->cleanup);
    EXPECT_EQ(0, strings->order);
    // Freed and asked for again, the table is made on demand and still knows the common strings.
    CommonStringTable::StaticCleanup();
    const char* common = GetCommonStringTable().FindCommonString("m_Name");
    ASSERT_NE(nullptr, common);
    EXPECT_STREQ("m_Name", common);
    // Looking up the returned string must give back the same pointer, so callers can compare
    // common strings by address.
    EXPECT_EQ(common, GetCommonStringTable().FindCommonString(common));
    CommonStringTable::StaticCleanup();
}

// Converters and allowed old names registered before start-up survive it; shut-down frees both
// tables, and emptying the converter table afterwards does not bring it back.
TEST(CoreGlobals, StartupKeepsAndShutdownFreesTheSerializationTables)
{
    const Registry::OrderedCallback* converters = nullptr;
    ASSERT_EQ(1, FindStaticEntries<ConverterTable>(&converters));
    if (converters->done)
        GTEST_SKIP() << "start-up already ran in this process; initialisations run once";
    const RuntimeStatic<ConverterTable>* rs = static_cast<const RuntimeStatic<ConverterTable>*>(converters->userData);

    SafeBinaryRead::RegisterConverter("StaticGlobalsFrom", "StaticGlobalsTo", &ReadAnything);
    RegisterAllowNameConversion("StaticGlobalsType", "m_Old", "m_New");
    // Registration has created the table on demand. Its address is kept to show that start-up
    // adopts this instance and does not replace it.
    ConverterTable* early = rs->GetInstancePtr();
    ASSERT_NE(nullptr, early);

    Registry::ExecuteInitializations();
    EXPECT_EQ(early, rs->GetInstancePtr());
    EXPECT_EQ(&ReadAnything, SafeBinaryRead::FindConverter("StaticGlobalsFrom", "StaticGlobalsTo"));
    // The lookup goes by type and new name and yields the set of old names accepted for it, in
    // which m_Old must be found.
    const AllowNameConversions::OldNames* names =
        GetAllowNameConversions(GetGlobalAllowNameConversions(), "StaticGlobalsType", "m_New");
    EXPECT_TRUE(IsNameConversionAllowed(names, "m_Old"));

    Registry::ExecuteCleanup();
    EXPECT_FALSE(rs->IsInitialized());
    // Runs on a table that is already gone, so it must cope with a missing instance without
    // creating one through lazy access.
    SafeBinaryRead::CleanupConverterTable();
    EXPECT_FALSE(rs->IsInitialized());
    EXPECT_EQ(nullptr, GetAllowNameConversions(GetGlobalAllowNameConversions(), "StaticGlobalsType", "m_New"));
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("StaticGlobalsFrom", "StaticGlobalsTo"));
}
