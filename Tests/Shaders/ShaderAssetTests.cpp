// The shader asset's stored form: the LZ4 sub-program blob, its entry table, and what a shader
// writes back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/LiveObjects.h"
#include "Support/ObjectBytes.h"
#include "Support/ShaderAssetWriter.h"

using TestSupport::StoredShader;

namespace
{
class ShaderAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override
    {
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    static Shader* NewShader()
    {
        Shader* shader = (Shader*)ProduceObjectOfType<Shader>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(shader);
        return shader;
    }

    // A fresh shader read from the stored form through the streamed reader of either byte order.
    static Shader* ReadShader(StoredShader& stored, bool swapped = false)
    {
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, swapped);
        Shader* shader = NewShader();
        MemoryCacheReader source(bytes);
        if (swapped)
        {
            StreamedBinaryRead<true> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            shader->VirtualRedirectTransfer(read);
            read.GetCachedReader().End();
        }
        else
        {
            StreamedBinaryRead<false> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            shader->VirtualRedirectTransfer(read);
            read.GetCachedReader().End();
        }
        return shader;
    }

    // The object's own stored form, through its transfer redirect.
    static dynamic_array<uint8_t> WriteObject(Object& object, bool swapped)
    {
        return TestSupport::WriteObjectBytes(object, swapped);
    }

    static std::string Entry(const Shader& shader, unsigned index)
    {
        const uint8_t* data = nullptr;
        unsigned size = 0;
        if (!shader.GetBlobData(index, data, size))
            return "<none>";
        return std::string((const char*)data, size);
    }
};

StoredShader StoredWithPrograms(const std::vector<std::string>& programs)
{
    StoredShader stored;
    stored.name = "S";
    stored.script = "Shader \"S\" { SubShader { Pass { } } }";
    stored.SetPrograms(programs);
    return stored;
}

TEST_F(ShaderAssetTest, StoredBlobIsKeptOnlyWhenItDecompressesToExactlyItsStatedSize)
{
    const std::vector<std::string> programs = {"first program", "", "the third one, a little longer"};
    const uint32_t trueSize = (uint32_t)TestSupport::MakeSubProgramBlob(programs).size();
    struct Case
    {
        const char* what;
        void (*damage)(StoredShader&, uint32_t trueSize);
        bool kept;
    };
    const Case cases[] = {
        {"intact", [](StoredShader&, uint32_t) {}, true},
        {"size one larger", [](StoredShader& s, uint32_t size) { s.decompressedSize = size + 1; }, false},
        {"size one smaller", [](StoredShader& s, uint32_t size) { s.decompressedSize = size - 1; }, false},
        {"size far too large", [](StoredShader& s, uint32_t) { s.decompressedSize = 0xFFFFFFF0u; }, false},
        {"block cut short",
         [](StoredShader& s, uint32_t) { s.subProgramBlob.resize_uninitialized(s.subProgramBlob.size() / 2); }, false},
        {"block of garbage",
         [](StoredShader& s, uint32_t) { memset(s.subProgramBlob.data(), 0xF7, s.subProgramBlob.size()); }, false},
        {"size 0", [](StoredShader& s, uint32_t) { s.decompressedSize = 0; }, false},
        {"no block", [](StoredShader& s, uint32_t) { s.subProgramBlob.clear(); }, false},
    };
    for (bool swapped : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (swapped ? ", byte-swapped" : ""));
            StoredShader stored = StoredWithPrograms(programs);
            c.damage(stored, trueSize);
            Shader* shader = ReadShader(stored, swapped);
            if (c.kept)
            {
                EXPECT_EQ(trueSize, shader->GetDecompressedBlob().size());
                EXPECT_EQ(programs[0], Entry(*shader, 0));
                EXPECT_EQ("", Entry(*shader, 1));
                EXPECT_EQ(programs[2], Entry(*shader, 2));
                EXPECT_EQ("<none>", Entry(*shader, 3)) << "index equal to the count";
            }
            else
            {
                EXPECT_TRUE(shader->GetDecompressedBlob().empty());
                EXPECT_EQ("<none>", Entry(*shader, 0));
            }
            DestroySingleObject(shader);
        }
}

TEST_F(ShaderAssetTest, BlobEntriesAreHandedOutOnlyWhenTheTableAndTheEntryLieInsideTheBlob)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> words; // the decompressed blob, word by word
        unsigned index;
        const char* expected;        // "<none>" when refused
    };
    // "abcd" as a native word.
    uint32_t abcd;
    memcpy(&abcd, "abcd", 4);
    const Case cases[] = {
        {"inside", {1, 12, 2, abcd}, 0, "ab"},
        {"at the end exactly", {1, 12, 4, abcd}, 0, "abcd"},
        {"index at the count", {1, 12, 4, abcd}, 1, "<none>"},
        {"table longer than the blob", {0x10000000u, 12, 4, abcd}, 0, "<none>"},
        {"entry past the end", {1, 12, 5, abcd}, 0, "<none>"},
        {"offset past the end", {1, 17, 0, abcd}, 0, "<none>"},
        {"offset and size wrap around", {1, 0xFFFFFFF0u, 0x20u, abcd}, 0, "<none>"},
        {"empty entry at the end", {1, 16, 0, abcd}, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<uint8_t> blob;
        blob.resize_uninitialized(c.words.size() * 4);
        memcpy(blob.data(), c.words.data(), blob.size());
        StoredShader stored;
        stored.decompressedSize = (uint32_t)blob.size();
        stored.subProgramBlob = TestSupport::CompressLz4Block(blob);
        Shader* shader = ReadShader(stored);
        ASSERT_EQ(blob.size(), shader->GetDecompressedBlob().size());
        EXPECT_EQ(c.expected, Entry(*shader, c.index));
        const uint8_t* data = (const uint8_t*)1;
        unsigned size = 7;
        if (!shader->GetBlobData(c.index, data, size))
        {
            EXPECT_EQ(nullptr, data);
            EXPECT_EQ(0u, size);
        }
        DestroySingleObject(shader);
    }
    // A blob too short for its count.
    dynamic_array<uint8_t> tiny;
    tiny.resize_initialized(3, 1);
    StoredShader stored;
    stored.decompressedSize = 3;
    stored.subProgramBlob = TestSupport::CompressLz4Block(tiny);
    Shader* shader = ReadShader(stored);
    EXPECT_EQ("<none>", Entry(*shader, 0));
}

TEST_F(ShaderAssetTest, AWrittenShaderReadsBackBakedWithItsDependenciesAndWithoutItsBlob)
{
    StoredShader stored = StoredWithPrograms({"program"});
    stored.baked = false;
    stored.dependencies.resize(2);
    stored.dependencies[0].fileID = 1234;
    stored.dependencies[1].fileID = 5678;
    Shader* shader = ReadShader(stored);
    ASSERT_FALSE(shader->GetDecompressedBlob().empty());
    ASSERT_FALSE(shader->IsBaked());

    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "byte-swapped" : "native");
        dynamic_array<uint8_t> bytes = WriteObject(*shader, swapped);
        StoredShader back;
        back.baked = false;
        back.decompressedSize = 99;
        MemoryCacheReader source(bytes);
        if (swapped)
        {
            StreamedBinaryRead<true> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            read.Transfer(back, "Base");
            EXPECT_EQ(bytes.size(), read.GetCachedReader().End());
        }
        else
        {
            StreamedBinaryRead<false> read;
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            read.Transfer(back, "Base");
            EXPECT_EQ(bytes.size(), read.GetCachedReader().End());
        }
        EXPECT_TRUE(back.baked);
        EXPECT_EQ(0u, back.decompressedSize);
        EXPECT_TRUE(back.subProgramBlob.empty());
        ASSERT_EQ(2u, back.dependencies.size());
        EXPECT_EQ(1234, back.dependencies[0].fileID);
        EXPECT_EQ(5678, back.dependencies[1].fileID);
        EXPECT_EQ(stored.script, back.script);
    }

    // The tolerant reader over the shader's own tree finds the same fields.
    TypeTree tree;
    GenerateTypeTree(*shader, tree);
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
    Shader* tolerant = NewShader();
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    read.InitRead(source);
    tolerant->VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
    EXPECT_EQ(stored.script, tolerant->GetScript());
    EXPECT_FALSE(tolerant->IsBaked());
    ASSERT_EQ(2u, tolerant->GetDependencies().size());
    EXPECT_EQ(5678, tolerant->GetDependencies()[1].GetInstanceID());
    EXPECT_EQ("program", Entry(*tolerant, 0));
}

TEST_F(ShaderAssetTest, AStoredShaderCutAnywhereReadsWithoutItsBlobOrWithAllOfIt)
{
    StoredShader stored = StoredWithPrograms({"one", "two"});
    stored.dependencies.resize(1);
    const uint32_t trueSize = stored.decompressedSize;
    dynamic_array<uint8_t> whole = SafeReadTest::Write(stored, false);
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        dynamic_array<uint8_t> bytes;
        bytes.assign(whole.begin(), whole.begin() + cut);
        Shader* shader = NewShader();
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        const size_t size = shader->GetDecompressedBlob().size();
        EXPECT_TRUE(size == 0 || size == trueSize) << size;
        if (size == trueSize)
        {
            EXPECT_EQ("two", Entry(*shader, 1));
        }
        DestroySingleObject(shader);
    }
}
} // namespace
