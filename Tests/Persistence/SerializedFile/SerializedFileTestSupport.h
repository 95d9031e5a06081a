#pragma once
// Object classes, byte helpers and a log capture shared by the serialized-file reader tests.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileSource.h"
#include "Tests/Persistence/SerializedFile/SerializedFileBytes.h"

// An int and a string: the streamed form is the value, the string's length, its bytes, padding.
class SFSample : public Object
{
    DECLARE_OBJECT_CLASS(SFSample, Object, 320, false, false)
public:
    SFSample(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t m_Value = 0;
    core::string m_Text;
    // How often the type tree was generated (a ProxyTransfer ran).
    static int& TreesGenerated()
    {
        static int count = 0;
        return count;
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        if (std::is_same<TransferFunction, ProxyTransfer>::value)
            ++TreesGenerated();
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Text, "m_Text");
    }
};

// A stand-in script component (class 114): one int before its script reference.
class SFScript : public Object
{
    DECLARE_OBJECT_CLASS(SFScript, Object, kClassID_DavaVurudirov, false, false)
public:
    SFScript(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t m_Enabled = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled");
    }
};

namespace sftest
{
struct Log
{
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
        Messages().clear();
        RegisterLogToConsole(&Receive);
    }
    ~Log() { UnregisterLogToConsole(&Receive); }
    std::string All() const
    {
        std::string all;
        for (const std::string& m : Messages())
            all += m;
        return all;
    }
};

// The streamed bytes of an SFSample in one byte order.
inline std::vector<uint8_t> SampleBytes(int32_t value, const std::string& text, bool big)
{
    sfbytes::Bytes b;
    b.big = big;
    b.U32((uint32_t)value);
    b.U32((uint32_t)text.size());
    b.data.insert(b.data.end(), text.begin(), text.end());
    b.Align4();
    return b.data;
}

inline sfbytes::Node SampleTree()
{
    sfbytes::Node root;
    root.type = "SFSample";
    root.name = "Base";
    root.byteSize = -1;
    root.metaFlags = 0x8000; // a child aligns
    root.children.push_back(sfbytes::Leaf("int", "m_Value", 4));
    sfbytes::Node text = sfbytes::Leaf("string", "m_Text", -1, 0x8000);
    sfbytes::Node array = sfbytes::Leaf("Array", "Array", -1, 0x4001); // aligned after, internal
    array.isArray = 1;
    array.children.push_back(sfbytes::Leaf("int", "size", 4, 1));
    array.children.push_back(sfbytes::Leaf("char", "data", 1, 1));
    text.children.push_back(array);
    root.children.push_back(text);
    return root;
}

// A file of `version` with one SFSample type and the given objects (value i, text "object i").
inline sfbytes::File SampleFile(int version, bool big, size_t objects = 2)
{
    sfbytes::File f;
    f.version = version;
    f.big = big;
    sfbytes::Type t;
    t.id = 320;
    t.hash[0] = 0x11223344;
    t.tree = SampleTree();
    f.types.push_back(t);
    for (size_t i = 0; i < objects; ++i)
    {
        sfbytes::Object o;
        o.pathID = (int64_t)(i + 1);
        o.typeIDOrIndex = version >= 17 ? 0 : 320;
        o.classID = 320;
        o.bytes = SampleBytes((int32_t)(100 + i), "object " + std::to_string(i), big);
        f.objects.push_back(o);
    }
    return f;
}

// Registers the test classes for the lifetime of a test.
class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        SFSample::RegisterClass();
        SFScript::RegisterClass();
    }
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        for (SerializedFile* f : m_Files)
            f->Release();
        Object::StaticDestroy();
    }
    template<class T>
    T* New()
    {
        T* o = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(o);
        m_Objects.push_back(o);
        return o;
    }
    // Opens bytes as a file in memory; the file lives until the test ends.
    SerializedFile* Open(const std::vector<uint8_t>& bytes, int* result, TransferInstructionFlags options =
                                                                             kNoTransferInstructionFlags,
                         size_t blockSize = 64)
    {
        SerializedFile* f = new SerializedFile();
        m_Files.push_back(f);
        ResourceImageGroup images;
        *result = f->InitializeRead(
            new SerializedFileMemorySource(bytes.data(), bytes.size(), core::string("test.assets"), blockSize),
            images, options);
        return f;
    }
    int OpenResult(const std::vector<uint8_t>& bytes, TransferInstructionFlags options = kNoTransferInstructionFlags)
    {
        int result;
        Open(bytes, &result, options);
        return result;
    }

    std::vector<Object*> m_Objects;
    std::vector<SerializedFile*> m_Files;
};
} // namespace sftest
