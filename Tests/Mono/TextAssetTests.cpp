/*
 * Checks how a text asset keeps its content, from the setter through the streamed writers and
 * readers to the type tree. The transfer tests write an asset to a byte buffer, and most read it
 * back into a second one, while fixed sizes and bytes pin the layout itself. Assets come from the
 * fixture, which records them and destroys them after the test. What the setter stores depends on
 * whether the scripting runtime has started, so the test of the earlier state has a fixture of its
 * own.
 */
#include <gtest/gtest.h>

#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/SafeReadObject.h"

namespace
{
class TextAssetTest : public testing::Test
{
protected:
    void SetUp() override { MonoTest::RegisterScriptingClasses(); }
    void TearDown() override
    {
        // Runs even when an ASSERT ended the test early, so tests leave destruction to the
        // fixture.
        for (Object* object : created)
            DestroySingleObject(object);
    }
    TextAsset* NewTextAsset()
    {
        TextAsset* asset =
            static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // From here the fixture owns the asset: a test that destroyed it as well would destroy it
        // twice.
        created.push_back(asset);
        return asset;
    }
    std::vector<Object*> created;
};

// Before the runtime's one start in the process: a process of its own.
class TextAssetOwnProcess : public TextAssetTest
{
};

TEST_F(TextAssetOwnProcess, ContentIsStoredAsGivenBeforeTheRuntimeExists)
{
    TextAsset* asset = NewTextAsset();
    // The space after \x7f also ends the hex escape; a 'd' directly behind it would be read as
    // another hex digit.
    const core::string invalid("ok\xff\xfe\x7f done");
    asset->SetScript(invalid);
    EXPECT_EQ(invalid, asset->GetScript());
}

TEST_F(TextAssetTest, InvalidUTF8LosesItsHighBytesOnceTheRuntimeRuns)
{
    // Has to come before the first SetScript, since the filtering tested here needs the running
    // runtime.
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::SharedGameAssembly());
    struct Case
    {
        core::string text;
        core::string stored;
    };
    // One bad byte costs the whole text its high bytes: in the second case \xff also takes the
    // valid \xc3\xa9 with it. The third shows that \x7f goes too, though it is ASCII. Valid text
    // stays whole.
    const Case cases[] = {
        {core::string("caf\xc3\xa9 \xe2\x82\xac"), core::string("caf\xc3\xa9 \xe2\x82\xac")},
        {core::string("caf\xc3\xa9 \xff!"), core::string("caf !")},
        {core::string("del\x7f \xc0"), core::string("del ")},
    };
    for (const Case& c : cases)
    {
        TextAsset* asset = NewTextAsset();
        asset->SetScript(c.text);
        EXPECT_EQ(c.stored, asset->GetScript());
        // Passing true skips the filtering, so even the invalid cases come back byte for byte.
        asset->SetScript(c.text, true);
        EXPECT_EQ(c.text, asset->GetScript()) << "as given";
    }
}

TEST_F(TextAssetTest, BinaryContentSurvivesTheStreamedTransferPadded)
{
    TextAsset* asset = NewTextAsset();
    // The length is given because the first byte is NUL: taken as a C string, this would be empty.
    const core::string bytes("\0\1\2\0\xff", (size_t)5);
    asset->SetScriptDontDirty(bytes);
    asset->SetPathName("Assets/data.bytes");
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    WriteObjectToVector(*asset, stream);
    // name (4 + 0), script (4 + 5 + 3 padding), path (4 + 17 + 3 padding)
    EXPECT_EQ(4u + 12u + 24u, stream.size());

    TextAsset* copy = NewTextAsset();
    ReadObjectFromVector(*copy, stream);
    EXPECT_EQ(bytes, copy->GetScript());
    // The stored length word is 5, so the three padding bytes must not become content.
    EXPECT_EQ(5u, copy->GetScript().size());
    EXPECT_EQ(core::string("Assets/data.bytes"), copy->GetPathName());
}

TEST_F(TextAssetTest, TheTypeTreeNamesTheContentBeforeThePath)
{
    TypeTree tree;
    GenerateTypeTree(*NewTextAsset(), tree);
    EXPECT_STREQ("Base", tree.Root().Name().c_str());
    EXPECT_STREQ("TextAsset", tree.Root().Type().c_str());
    struct Field
    {
        const char* name;
        uint32_t flags; // the flags the field is transferred with
    };
    const Field fields[] = {{"m_Name", 0}, {"m_Script", 0x4000001}, {"m_PathName", 1}};
    TypeTreeIterator child = tree.Root().Children();
    for (const Field& f : fields)
    {
        // Stops here when a field is missing, before the lines below use a null iterator.
        ASSERT_FALSE(child.IsNull()) << f.name;
        EXPECT_STREQ(f.name, child.Name().c_str());
        EXPECT_STREQ("string", child.Type().c_str()) << f.name;
        // Masked with the expected bits, so further flags on the node don't matter and a 0 entry
        // asks for none.
        EXPECT_EQ(f.flags, child.GetNode()->m_MetaFlag & f.flags) << f.name;
        if (f.flags == 1)
        {
            EXPECT_EQ(0u, child.GetNode()->m_MetaFlag & 0x4000000u) << "only the content carries that flag";
        }
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull()) << "no further fields";
}

TEST_F(TextAssetTest, TheSwappedReaderSwapsBothLengthWords)
{
    TextAsset* asset = NewTextAsset();
    asset->SetScriptDontDirty(core::string("abcde"));
    asset->SetPathName("p");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<true> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        asset->VirtualRedirectTransfer(write);
        // Completes the buffered writing before the size and bytes are compared.
        write.GetCachedWriter().CompleteWriting();
    }
    // name: length 0; script: big-endian 5, the bytes, 3 of padding; path: big-endian 1, 'p', padding.
    const uint8_t expected[] = {0, 0, 0, 0, 0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e', 0, 0, 0, 0, 0, 0, 1, 'p', 0, 0, 0};
    ASSERT_EQ(sizeof(expected), bytes.size());
    EXPECT_EQ(0, memcmp(expected, bytes.data(), sizeof(expected)));

    TextAsset* copy = NewTextAsset();
    {
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<true> read;
        read.Init(kSwapByteOrder).InitRead(source, 0, bytes.size());
        copy->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    EXPECT_EQ(core::string("abcde"), copy->GetScript());
    EXPECT_EQ(core::string("p"), copy->GetPathName());
}

TEST_F(TextAssetTest, TheTolerantReaderSkipsAFieldTheStoredTreeLacks)
{
    TextAsset* asset = NewTextAsset();
    asset->SetScriptDontDirty(core::string("kept text"));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*asset, bytes);
    // Data written by a version without the path: the tree and bytes stop after the content.
    TypeTree full;
    GenerateTypeTree(*asset, full);
    TypeTree older;
    older.AppendChildrenRange(full.Root(), 0, 2, true);
    // Confirms that the range 0, 2 took the name and the content and left out the path.
    ASSERT_EQ(2, GetTypeChildrenCount(older.Root()));
    bytes.resize_uninitialized(bytes.size() - 4); // the empty path's length word

    TextAsset* copy = NewTextAsset();
    // Set beforehand so that a skipped field can be told from one reset to empty.
    copy->SetPathName("untouched");
    TestSupport::ReadObjectSafely(*copy, older, bytes);
    EXPECT_EQ(core::string("kept text"), copy->GetScript());
    EXPECT_EQ(core::string("untouched"), copy->GetPathName());
}
} // namespace
