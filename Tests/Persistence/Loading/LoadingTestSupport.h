#pragma once
// A persistent-manager fixture with the threaded object loader installed, a loadable test class
// whose reading can preallocate its reference or dereference another object, and a capture of
// console lines.
#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "Persistence/PersistentManager/PersistentManagerTestSupport.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"

// The same 16-byte layout as the persistent-manager tests' objects.
class LDThing : public Object
{
    DECLARE_OBJECT_CLASS(LDThing, Object, 353, false, false)
public:
    LDThing(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode) override { Awakened().push_back(GetInstanceID()); }
    void AwakeFromLoadThreaded() override { m_AwakeThreaded = true; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Ref, "m_Ref");
        if (transfer.IsReading())
        {
            ++s_Reads;
            if (s_UnpersistWhileReading != 0)
            {
                GetPersistentManager().MakeObjectUnpersistent(s_UnpersistWhileReading, kDontDestroyFromFile);
                s_UnpersistWhileReading = 0;
            }
            if (s_PreallocateReferences && m_Ref.GetInstanceID() != 0)
                Preallocated().push_back(PreallocateObjectFromPersistentManager(m_Ref.GetInstanceID(), true));
            if (s_DereferenceWhileReading != 0)
                s_DereferenceResult = ReadObjectFromPersistentManager(s_DereferenceWhileReading);
            if (s_WhileReading != nullptr)
                s_WhileReading();
        }
    }

    static std::vector<int>& Awakened()
    {
        static std::vector<int> ids;
        return ids;
    }
    // What each preallocation of a reference answered, in reading order.
    static std::vector<Object*>& Preallocated()
    {
        static std::vector<Object*> objects;
        return objects;
    }

    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
    bool m_AwakeThreaded = false;

    static int s_Reads;
    static bool s_PreallocateReferences;
    static int s_DereferenceWhileReading;
    static Object* s_DereferenceResult;
    // Made unpersistent by the next read, before that read preallocates its reference.
    static int s_UnpersistWhileReading;
    // Called by every read, after its fields.
    static void (*s_WhileReading)();
};

namespace loadtest
{
enum { kThing = 353 };

// Console text (printf_console) as it is printed.
struct ConsoleCapture
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Handler(LogType, const char* format, va_list args)
    {
        char text[512];
        vsnprintf(text, sizeof(text), format, args);
        Lines().push_back(text);
        return false;
    }
    ConsoleCapture()
    {
        Lines().clear();
        SetLogEntryHandler(&Handler);
    }
    ~ConsoleCapture() { SetLogEntryHandler(nullptr); }
};

class LoaderTest : public pmtest::PersistentManagerTest
{
protected:
    void SetUp() override
    {
        pmtest::PersistentManagerTest::SetUp();
        LDThing::RegisterClass();
        LDThing::Awakened().clear();
        LDThing::s_Reads = 0;
        LDThing::s_PreallocateReferences = false;
        LDThing::s_DereferenceWhileReading = 0;
        LDThing::s_DereferenceResult = nullptr;
        LDThing::s_UnpersistWhileReading = 0;
        LDThing::s_WhileReading = nullptr;
        LDThing::Preallocated().clear();
        m_Loader = new ThreadedObjectLoader(*m_Manager);
    }
    void TearDown() override
    {
        delete m_Loader;
        pmtest::PersistentManagerTest::TearDown();
    }

    // Things with value = 10 x path ID, each referring to `refs` (same file) when given.
    std::string WriteLD(const std::string& name, const std::vector<int64_t>& pathIDs,
                        const std::vector<int64_t>& refs = std::vector<int64_t>())
    {
        std::vector<pmtest::Stored> objects;
        for (size_t i = 0; i < pathIDs.size(); ++i)
            objects.push_back(pmtest::Stored{pathIDs[i], (int32_t)(pathIDs[i] * 10), 0, i < refs.size() ? refs[i] : 0, kThing});
        return Write(name, objects);
    }
    int ID(const std::string& path, int64_t pathID) { return m_Manager->GetInstanceIDFromPathAndFileID(path, pathID); }

    ThreadedObjectLoader* m_Loader = nullptr;
};
}
