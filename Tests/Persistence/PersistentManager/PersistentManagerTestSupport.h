/*
 * Gives the persistent-manager tests their common ground. The fixture makes a temporary folder,
 * registers the object classes and starts a new manager for each test; its write helpers turn
 * short lists of values into serialized files that the manager can open. PMThing records in static
 * and member fields what happened while it was read, and the log capture collects messages for as
 * long as it lives. The static fields are shared by all tests in the program, so SetUp resets
 * them.
 */
#pragma once
// Object classes, on-disk fixtures and a log capture shared by the persistent-manager tests.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/LiveObjects.h"

// An int and a reference. Reading it may dereference another object, as a constructor of a
// script class might.
class PMThing : public Object
{
    // The class ID 350 must stay equal to the one WriteThings stores, or the files it writes no
    // longer hold objects of this class.
    DECLARE_OBJECT_CLASS(PMThing, Object, 350, false, false)
public:
    PMThing(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // Counts every wake-up over all objects, so a test can tell a fresh read from one answered
        // by the object in memory.
        ++s_Awakened;
        m_AwakeMode = mode;
    }
    void AwakeFromLoadThreaded() override { m_AwakeThreaded = true; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order and widths of these fields are the stored layout: the files carry no type
        // trees, so ThingBytes has to lay out its bytes in the same way.
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Ref, "m_Ref");
        // The nested read runs in the middle of the outer one, after both fields are filled. An ID
        // of 0 turns it off, and a writing transfer skips it.
        if (transfer.IsReading() && s_DereferenceWhileReading != 0)
        {
            // Set apart from the result, because a null result alone could also mean that the read
            // was not tried.
            s_DereferenceTried = true;
            s_DereferenceResult = ReadObjectFromPersistentManager(s_DereferenceWhileReading);
        }
    }

    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
    // Start value that a test can tell from the mode handed over by a real wake-up.
    int m_AwakeMode = -100;
    bool m_AwakeThreaded = false;

    static int s_Awakened;
    static int s_DereferenceWhileReading;
    static bool s_DereferenceTried;
    static Object* s_DereferenceResult;
};

// Stored in files, but never produced.
class PMAbstract : public Object
{
    DECLARE_OBJECT_CLASS(PMAbstract, Object, 351, true, false)
public:
    PMAbstract(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
};

namespace pmtest
{
struct Log
{
    // The list is a static local, so it outlives each capture and the static callback can reach it
    // without an object.
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static void Receive(const std::string& text, int, const char*, int, int, int, int, LogEntryCallback)
    {
        Messages().push_back(text);
    }
    Log()
    {
        // Emptied before registering, so a capture starts at zero messages. Two captures alive at
        // once would share this one list.
        Messages().clear();
        RegisterLogToConsole(&Receive);
    }
    ~Log() { UnregisterLogToConsole(&Receive); }
    bool Contains(const std::string& part) const
    {
        for (const std::string& m : Messages())
            if (m.find(part) != std::string::npos)
                return true;
        return false;
    }
    size_t Count() const { return Messages().size(); }
};

// One stored PMThing (or any class, as raw bytes of the same layout).
struct Stored
{
    // The fields up to refPath are the arguments of ThingBytes and the path ID; refFile 0 means
    // the same file, and 1 its first external.
    int64_t pathID;
    int32_t value;
    int32_t refFile;
    int64_t refPath;
    int classID;
};

inline std::vector<uint8_t> ThingBytes(int32_t value, int32_t refFile, int64_t refPath)
{
    // Value at byte 0, file index at 4, path ID at 8: 16 bytes without padding. memcpy keeps the
    // host's byte order, so this matches the little-endian files on a little-endian host only.
    std::vector<uint8_t> bytes(16);
    memcpy(&bytes[0], &value, 4);
    memcpy(&bytes[4], &refFile, 4);
    memcpy(&bytes[8], &refPath, 8);
    return bytes;
}

inline bool WriteBytesForTest(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition, so the file is closed even after a short write, and an
    // error while flushing also counts as failure.
    return fclose(f) == 0 && ok;
}

inline bool ReadBytesForTest(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    uint8_t buffer[4096];
    size_t n;
    // Appends to what the caller's vector already holds; a final piece shorter than the buffer is
    // taken as well.
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return true;
}

class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/pmtestXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        // The object system comes first, then the classes, then the manager; TearDown goes back in
        // the opposite order.
        Object::StaticInitialize();
        PMThing::RegisterClass();
        PMAbstract::RegisterClass();
        PMThing::s_Awakened = 0;
        PMThing::s_DereferenceWhileReading = 0;
        PMThing::s_DereferenceTried = false;
        PMThing::s_DereferenceResult = nullptr;
        InitPathNamePersistentManager();
        m_Manager = GetPersistentManagerPtr();
    }
    void TearDown() override
    {
        // Objects the manager read are registered: free them before the tables go.
        TestSupport::DeleteAllLiveObjects();
        // The manager goes before the object system, and the folder last, when the manager can no
        // longer have its files open.
        CleanupPersistentManager();
        Object::StaticDestroy();
        std::string command = "rm -rf '" + m_Dir + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Dir;
    }

    std::string P(const std::string& name) const { return m_Dir + "/" + name; }

    // Writes a version-17 little-endian file without type trees; returns its path.
    std::string Write(const std::string& name, const std::vector<Stored>& objects,
                      const std::vector<std::string>& externals = std::vector<std::string>())
    {
        TestSupport::SerializedFileWriter writer(17, false, false);
        for (const std::string& e : externals)
            writer.AddExternal(e);
        for (const Stored& o : objects)
        {
            // The bytes have the PMThing layout whatever classID says, so a test can store
            // abstract or unregistered classes too.
            std::vector<uint8_t> bytes = ThingBytes(o.value, o.refFile, o.refPath);
            writer.AddRawObjectOfClass(o.pathID, o.classID, bytes.data(), bytes.size());
        }
        std::string path = P(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }
    std::string WriteThings(const std::string& name, std::initializer_list<int64_t> pathIDs)
    {
        std::vector<Stored> objects;
        // The value is ten times the path ID, so object 2 holds 20 and a test can tell which
        // object it got.
        for (int64_t id : pathIDs)
            objects.push_back(Stored{id, (int32_t)(id * 10), 0, 0, 350});
        return Write(name, objects);
    }

    PersistentManager* m_Manager = nullptr;
    std::string m_Dir;
};
} // namespace pmtest
