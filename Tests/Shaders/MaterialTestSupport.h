#pragma once
// Shared set-up of the material suites: the classes a material needs registered for one test, the
// stored form of a material with every field as given (a test-only writer), and reading an object
// back through each reader.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Support/LiveObjects.h"
#include "Support/ObjectBytes.h"

namespace material_test
{
// The registered classes of one test; every object made is destroyed at its end.
class MaterialFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override
    {
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    // A material as code makes one: reset, then awoken.
    static Material* NewMaterial(const char* name = "M")
    {
        Material* m = New<Material>();
        m->Reset();
        m->AwakeFromLoad(4);
        m->SetName(name);
        return m;
    }
};

enum Reader
{
    kStreamed,
    kStreamedSwapped,
    kTolerant,
    kTolerantSwapped
};
inline bool IsSwapped(Reader r)
{
    return r == kStreamedSwapped || r == kTolerantSwapped;
}

inline dynamic_array<uint8_t> WriteObject(Object& object, bool swapped)
{
    return TestSupport::WriteObjectBytes(object, swapped);
}

inline std::vector<uint8_t> Bytes(Object& object, bool swapped = false)
{
    dynamic_array<uint8_t> b = WriteObject(object, swapped);
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Reads `bytes` (in the reader's byte order) into `out`; the tolerant readers go by the tree the
// class itself generates, as a file of this version stores it.
inline void ReadObject(Reader reader, dynamic_array<uint8_t>& bytes, Object& out)
{
    MemoryCacheReader source(bytes);
    if (reader == kTolerant || reader == kTolerantSwapped)
    {
        TypeTree tree;
        GenerateTypeTree(out, tree);
        SafeBinaryRead read;
        read.Init(tree.Root(), 0, bytes.size(), IsSwapped(reader) ? kSwapByteOrder : kNoTransferInstructionFlags,
                  kMemDefault);
        read.InitRead(source);
        out.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    else if (reader == kStreamedSwapped)
    {
        StreamedBinaryRead<true> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        out.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    else
    {
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        out.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
}

// Test-only writer of the stored form (version 6), fields as given: the tag list in the order
// given, so that files the engine would never write (unsorted, repeated tags) can be made.
struct StoredMaterial
{
    core::string name;
    int32_t shaderFileID = 0;
    int64_t shaderPathID = 0;
    core::string keywords;
    uint32_t lightmapFlags = 5;
    int32_t customRenderQueue = -1;
    std::vector<std::pair<core::string, core::string> > tags;
    OstraPropertySheet saved;

    struct TagList
    {
        std::vector<std::pair<core::string, core::string> >& entries;
        static const char* GetTypeString() { return "map"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.TransferSTLStyleArray(entries);
        }
    };

    static const char* GetTypeString() { return "Material"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(6);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(shaderFileID, "m_FileID");
        transfer.Transfer(shaderPathID, "m_PathID");
        transfer.Transfer(keywords, "m_ShaderKeywords");
        transfer.Transfer(lightmapFlags, "m_LightmapFlags");
        transfer.Transfer(customRenderQueue, "m_CustomRenderQueue");
        TagList list{tags};
        transfer.Transfer(list, "stringTagMap");
        transfer.Transfer(saved, "m_SavedProperties");
    }
};

inline dynamic_array<uint8_t> WriteStored(StoredMaterial& stored, bool swapped)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    if (swapped)
    {
        StreamedBinaryWrite<true> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
    }
    else
    {
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
    }
    return bytes;
}

inline ZazovoDor::FastPropertyName N(const char* name)
{
    return ZazovoDor::FastPropertyName(name);
}
} // namespace material_test
