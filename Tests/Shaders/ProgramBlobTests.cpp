// Reading the binary form of compiled sub-programs: a test-only writer builds the pieces, and every
// read is checked against exact-size heap copies so that an over-read shows under the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "ProgramBlobWriter.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Conversion/ShaderConversion.h"
#include "Runtime/Shaders/Parser/ParserRecords.h"
#include "Runtime/Shaders/Programs/GpuProgramBlob.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/LiveObjects.h"
#include "Support/ShaderAssetWriter.h"

using ZazovoDor::ParserSubProgram;
using programblob::BlobWriter;

namespace ProgramBlobTestsSupport
{
// An exact-size copy, so that reading one byte past the end is a heap overflow.
std::unique_ptr<ParserSubProgram> Load(const std::vector<uint8_t>& bytes, size_t length)
{
    // A length of zero still gets a one-byte block, so the loader is given an empty range whose
    // begin is a real address. The pair of null pointers is tried separately in
    // APieceCutAnywhereLoadsNothing.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length ? length : 1]);
    // memcpy wants valid pointers even for zero bytes, and data() of an empty vector may be null.
    if (length)
        memcpy(copy.get(), bytes.data(), length);
    // The copy is freed when this returns, while the callers go on to read names and code from the
    // record. A record that kept pointers into the piece would therefore show as a use after free.
    return std::unique_ptr<ParserSubProgram>(LoadGpuProgramFromData(copy.get(), copy.get() + length));
}
std::unique_ptr<ParserSubProgram> Load(const std::vector<uint8_t>& bytes) { return Load(bytes, bytes.size()); }

// A piece with something in every section.
std::vector<uint8_t> FullBlob()
{
    // EverySectionReachesTheRecord expects these exact values, and other tests damage the piece at
    // fixed offsets (the magic in bytes 0 to 3, the keyword count at byte 20), so a change here
    // has to be carried over to them.
    BlobWriter w(5);
    w.Keywords({"BLOB_KW_ONE", "BLOB_KW_TWO"});
    w.Code("abcde"); // 5 bytes: 3 of padding
    w.Word(0x10);    // channel mask
    w.Bindings({{0, 0}, {3, 4}});
    w.Groups(3);
    // The last argument promises how many Vector and Matrix calls follow. The writer takes it as
    // given, so adding a parameter means raising it too, or the loader would read that parameter
    // as the next group.
    w.GroupHeader("$Globals", 64, 2);
    w.Vector("_Color", 0, 4, 1, 0);
    w.Matrix("_Mat", 1, 3, 2, 16);
    w.GroupHeader("CB", 128, 2);
    w.Vector("_InBuffer", 1, 2, 1, 32);
    w.Matrix("_BufMat", 0, 4, 1, 48);
    w.GroupHeader("", 16, 0);
    w.Word(5); // resources
    // The low byte is the dimension and the upper 24 bits are the sampler as a signed number:
    // 0xFFFFFF02 gives dimension 2 and sampler -1, while 0x00000305 below gives dimension 5 and
    // sampler 3.
    w.Resource("_MainTex", 0, 2, 0xFFFFFF02u);
    w.Resource("_Array", 0, 3, 0x00000305u);
    w.Resource("CB", 1, 4, 0);
    w.Resource("_Data", 2, 6, 0);
    // Kind 9 ends up in none of the record's lists, so the five resources yield two textures, one
    // constant buffer binding and one buffer.
    w.Resource("_Unknown", 9, 1, 0);
    return w.Bytes();
}
} // namespace ProgramBlobTestsSupport
using namespace ProgramBlobTestsSupport;

TEST(ProgramBlob, TheEmpty44BytePieceLoadsToAnEmptyRecord)
{
    BlobWriter w(7);
    w.Empty();
    // Five header words and six zero words make 11 * 4 = 44 bytes. The zeros are the keyword
    // count, code size, channel mask, binding count, group count and resource count.
    ASSERT_EQ(44u, w.Bytes().size());
    std::unique_ptr<ParserSubProgram> record = Load(w.Bytes());
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(7, record->programType);
    // Convert() below uses this field to point a parsed record at a blob piece; a record that was
    // itself read from a piece points at none.
    EXPECT_EQ(-1, record->gpuProgramIndex);
    EXPECT_TRUE(record->code.empty());
    EXPECT_TRUE(record->vectorParams.empty() && record->matrixParams.empty() && record->textureParams.empty());
    EXPECT_TRUE(record->constantBuffers.empty() && record->bufferParams.empty() && record->constantBufferBindings.empty());
    EXPECT_EQ(0u, record->channels.boundComponents);
    EXPECT_EQ(0u, record->channels.usedChannels);
    for (uint32_t word : record->keywords)
        EXPECT_EQ(0u, word);
    // The type can also be read from the header alone, without building a record, and both ways
    // have to agree.
    EXPECT_EQ(7, GetGpuProgramTypeFromData(w.Bytes().data(), w.Bytes().data() + w.Bytes().size()));
}

TEST(ProgramBlob, EverySectionReachesTheRecord)
{
    std::vector<uint8_t> bytes = FullBlob();
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7}); // trailing bytes are not read
    std::unique_ptr<ParserSubProgram> record = Load(bytes);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(5, record->programType);
    EXPECT_EQ("abcde", std::string(record->code.begin(), record->code.end()));
    for (const char* name : {"BLOB_KW_ONE", "BLOB_KW_TWO"})
        EXPECT_TRUE(record->HasKeyword(keywords::Create(name))) << name;
    // The record keeps its keywords as raw words with the layout of a ShaderKeywordSet, which is
    // why a plain memcpy works. Counting the bits shows that nothing besides the two named
    // keywords was switched on.
    ShaderKeywordSet set;
    memcpy(&set, record->keywords, sizeof(set));
    EXPECT_EQ(2, set.CountEnabled());

    // Bindings: channel 3 feeds component 4; the mask is OR-ed with the bindings' channels.
    EXPECT_EQ(0, record->channels.sourceChannels[0]);
    EXPECT_EQ(3, record->channels.sourceChannels[4]);
    EXPECT_EQ((1u << 0) | (1u << 4), record->channels.boundComponents);
    // With the mask 0x10 and the bound channels 0 and 3 this is 0x10 | 0x01 | 0x08 = 0x19. The
    // components 0 and 4 are a separate set of bits, 0x11, checked just above.
    EXPECT_EQ(0x10u | (1u << 0) | (1u << 3), record->channels.usedChannels);

    // Group 0 is top level whatever its name; later groups are buffers of their own.
    ASSERT_EQ(1u, record->vectorParams.size());
    EXPECT_EQ("_Color", record->vectorParams[0].name);
    EXPECT_EQ(0, record->vectorParams[0].index);
    EXPECT_EQ(1, record->vectorParams[0].arraySize);
    EXPECT_EQ(4, record->vectorParams[0].dimension);
    ASSERT_EQ(1u, record->matrixParams.size());
    EXPECT_EQ("_Mat", record->matrixParams[0].name);
    EXPECT_EQ(1, record->matrixParams[0].type);
    EXPECT_EQ(3, record->matrixParams[0].rowCount);
    EXPECT_EQ(16, record->matrixParams[0].index);
    EXPECT_EQ(2, record->matrixParams[0].arraySize);
    // Three groups were written, but the first one's parameters went to the record itself, which
    // leaves two buffers. The sizes are asserted before indexing because an index past the end of
    // a vector is undefined behaviour.
    ASSERT_EQ(2u, record->constantBuffers.size());
    EXPECT_EQ("CB", record->constantBuffers[0].name);
    EXPECT_EQ(128, record->constantBuffers[0].size);
    ASSERT_EQ(1u, record->constantBuffers[0].vectorParams.size());
    EXPECT_EQ("_InBuffer", record->constantBuffers[0].vectorParams[0].name);
    EXPECT_EQ(32, record->constantBuffers[0].vectorParams[0].index);
    ASSERT_EQ(1u, record->constantBuffers[0].matrixParams.size());
    EXPECT_EQ("_BufMat", record->constantBuffers[0].matrixParams[0].name);
    EXPECT_EQ(4, record->constantBuffers[0].matrixParams[0].rowCount);
    EXPECT_EQ("", record->constantBuffers[1].name);
    EXPECT_EQ(16, record->constantBuffers[1].size);

    // Resources: packed dimension and sampler, -1 for "no sampler"; unknown kinds skipped.
    ASSERT_EQ(2u, record->textureParams.size());
    EXPECT_EQ("_MainTex", record->textureParams[0].name);
    EXPECT_EQ(2, record->textureParams[0].index);
    EXPECT_EQ(2, record->textureParams[0].dimension);
    EXPECT_EQ(-1, record->textureParams[0].samplerIndex);
    EXPECT_EQ(5, record->textureParams[1].dimension);
    EXPECT_EQ(3, record->textureParams[1].samplerIndex);
    // "CB" appears twice in the piece: its group gave the size and parameters above, and its
    // resource gives the index here. The two lists have only the name in common.
    ASSERT_EQ(1u, record->constantBufferBindings.size());
    EXPECT_EQ("CB", record->constantBufferBindings[0].name);
    EXPECT_EQ(4, record->constantBufferBindings[0].index);
    ASSERT_EQ(1u, record->bufferParams.size());
    EXPECT_EQ("_Data", record->bufferParams[0].name);
    EXPECT_EQ(6, record->bufferParams[0].index);
}

TEST(ProgramBlob, CodeAndStringsArePaddedToWholeWords)
{
    // The channel mask after the code must be read from the padded position.
    const struct
    {
        std::string code;
        // How many bytes the code takes up once padded, without its size word: 5 bytes of "abcde"
        // take 8, and 4 bytes of "abcd" need no padding.
        size_t consumed;
    } cases[] = {{"", 0}, {"a", 4}, {"abcd", 4}, {"abcde", 8}, {"abcdefgh", 8}};
    for (const auto& c : cases)
    {
        BlobWriter w(5);
        w.Word(0);
        w.Code(c.code);
        // 20 bytes of header, 4 for the keyword count and 4 for the code size come first, so
        // "abcde" ends at 20 + 4 + 4 + 8 = 36.
        EXPECT_EQ(20u + 4 + 4 + c.consumed, w.Bytes().size()) << c.code;
        // Without bindings the used channels are exactly this mask, so a wrong read position shows
        // at once. For "abcde" a loader that forgot the padding would start at byte 33 and get EE
        // EE EE 5A, which is 0x5AEEEEEE.
        w.Word(0x5A);
        w.Word(0);
        w.Word(1);
        w.GroupHeader("", 0, 0); // an empty string is its length word alone
        w.Word(0);
        std::unique_ptr<ParserSubProgram> record = Load(w.Bytes());
        ASSERT_NE(nullptr, record) << c.code;
        EXPECT_EQ(c.code, std::string(record->code.begin(), record->code.end()));
        EXPECT_EQ(0x5Au, record->channels.usedChannels) << c.code;
    }
}

TEST(ProgramBlob, APieceCutAnywhereLoadsNothing)
{
    const std::vector<uint8_t> bytes = FullBlob();
    // The whole piece has to load first; otherwise the nulls below could have another cause than
    // the cut.
    ASSERT_NE(nullptr, Load(bytes));
    // Every proper prefix is tried, so the end falls inside the header, strings, padding and
    // counts in turn. Even a piece that lacks only the last byte of its last resource must give no
    // record at all, rather than a partly filled one.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_EQ(nullptr, Load(bytes, length)) << "cut at " << length;
    EXPECT_EQ(nullptr, LoadGpuProgramFromData(nullptr, nullptr));
}

TEST(ProgramBlob, LyingSizesAndABadMagicLoadNothing)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // 0xFFFFFFFF and 0xFFFFFFFD wrap to 0 when rounded up to a multiple of four in 32 bits
    // (0xFFFFFFFD + 3 = 0), 0x80000000 is negative as a signed int, and 64 is an ordinary number
    // that is merely larger than the 4 or 8 bytes that follow.
    for (uint32_t length : {0xFFFFFFFFu, 0xFFFFFFFDu, 0x80000000u, 64u})
    {
        BlobWriter w(5);
        w.Word(1);
        w.Word(length); // a keyword string's length
        // Raw adds neither a length nor padding, so the false length written before it stands.
        // String would have put the true one there.
        w.Raw("abcd");
        cases.push_back({"keyword length", w.Bytes()});
        BlobWriter code(5);
        code.Word(0);
        code.Word(length); // code size
        code.Raw("abcdefgh");
        cases.push_back({"code size", code.Bytes()});
    }
    // 0xFFFFFFFF is -1 as a signed int, and one million bindings of 8 bytes each would need
    // 8,000,000 bytes where a single pair of 8 bytes follows. The loader has to refuse before it
    // trusts such a count.
    for (uint32_t count : {0xFFFFFFFFu, 1000000u})
    {
        BlobWriter w(5);
        w.Word(0);
        w.Code("");
        w.Word(0);
        w.Word(count); // bindings
        w.Word(1);
        w.Word(1);
        cases.push_back({"binding count", w.Bytes()});
        BlobWriter g(5);
        g.Word(0);
        g.Code("");
        g.Word(0);
        g.Word(0);
        g.Word(1);
        // The group promises `count` parameters and only one is written, so the loader runs out of
        // bytes at the second.
        g.GroupHeader("G", 16, count); // parameter count
        g.Vector("_V", 0, 4, 1, 0);
        cases.push_back({"parameter count", g.Bytes()});
    }
    std::vector<uint8_t> badMagic = FullBlob();
    // One flipped bit in the magic's lowest byte is enough; everything after it is still a valid
    // piece.
    badMagic[0] ^= 1;
    cases.push_back({"bad magic", badMagic});
    for (const Case& c : cases)
    {
        EXPECT_EQ(nullptr, Load(c.bytes)) << c.what;
    }
    // The type reader has no null to return, so 0 stands for "no type".
    EXPECT_EQ(0, GetGpuProgramTypeFromData(badMagic.data(), badMagic.data() + badMagic.size()));
    const std::vector<uint8_t> good = FullBlob();
    EXPECT_EQ(0, GetGpuProgramTypeFromData(good.data(), good.data() + 7)) << "fewer than 8 bytes";
    // Magic and type are the first two words, so 8 bytes are enough here, although Load refuses
    // the same 8 bytes because the sections are missing.
    EXPECT_EQ(5, GetGpuProgramTypeFromData(good.data(), good.data() + 8));
}

TEST(ProgramBlob, ABindingOfAChannelNoShaderInputHasIsSkipped)
{
    BlobWriter w(5);
    w.Word(0);
    w.Code("");
    w.Word(0);
    // The first two channels are out of range and their pairs leave no trace, so component 3 stays
    // at -1. {1, 2} binds normally. In {2, 200} the channel is valid and the component is not:
    // channel 2 counts as used but feeds nothing. That gives used channels 0x6 and bound
    // components 0x4.
    w.Bindings({{0xFFFFFFFFu, 2}, {8, 3}, {1, 2}, {2, 200}});
    w.Word(0);
    w.Word(0);
    std::unique_ptr<ParserSubProgram> record = Load(w.Bytes());
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1, record->channels.sourceChannels[2]);
    EXPECT_EQ(-1, record->channels.sourceChannels[3]);
    EXPECT_EQ(1u << 2, record->channels.boundComponents) << "a component out of range binds nothing";
    EXPECT_EQ((1u << 1) | (1u << 2), record->channels.usedChannels);
}

namespace ProgramBlobTestsSupport
{
// A shader named "S" whose blob holds the given pieces, converted on a null-renderer device that
// runs every program type.
class ProgramBlobConversionTest : public ::testing::Test
{
protected:
    // The classes are registered between StaticInitialize and InitializeAllClasses, so that the
    // latter finds them. The renderer is chosen before the device becomes the current one.
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        m_Device.SetRenderer(kGfxRendererNull);
        SetGfxDevice(&m_Device);
    }
    // Live objects are deleted while their classes are still set up; only then are the classes
    // themselves cleaned up. Tests can therefore leave the shaders they make to this step.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    // The pieces travel the way stored data does: they are put into a stored shader, written to
    // bytes and read back into a new Shader object. The script's pass has no programs of its own,
    // so program code can come only from the pieces.
    Shader* ShaderWithPieces(const std::vector<std::vector<uint8_t>>& pieces)
    {
        std::vector<std::string> programs;
        // Building each string from a pair of iterators keeps the zero bytes that a binary piece
        // is full of.
        for (const std::vector<uint8_t>& piece : pieces)
            programs.push_back(std::string(piece.begin(), piece.end()));
        TestSupport::StoredShader stored;
        stored.name = "S";
        stored.script = "Shader \"S\" { SubShader { Pass { } } }";
        stored.SetPrograms(programs);
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
        Shader* shader = (Shader*)ProduceObjectOfType<Shader>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(shader);
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        return shader;
    }
    // Converts a parsed record that points at blob piece `index`; the console lines it printed.
    std::vector<std::string> Convert(const Shader* shader, int index, ZazovoDor::SubProgram*& out)
    {
        // The parsed record carries no code or keywords itself, so whatever the sub-program has of
        // them was read from the piece. The caller owns `out` and frees it with OSTRA_DELETE and
        // kMemShader.
        ZazovoDor::ParserSubProgram parsed;
        parsed.programType = 5;
        parsed.gpuProgramIndex = index;
        gfxtest::ConsoleCapture console;
        out = ZazovoDor::CreateSubProgramFromParsed(parsed, &m_Names, shader);
        // The lines are collected before `console` goes out of scope, because a return value is
        // built before the locals are destroyed.
        return gfxtest::ConsoleCapture::Lines();
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& text)
    {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    RecordingGfxDevice m_Device;
    PropertyNamesSet m_Names;
};

// A piece whose one buffer group declares a constant buffer of the given name and size.
std::vector<uint8_t> BufferPiece(const char* name, uint32_t size)
{
    BlobWriter w(5);
    w.Word(0);
    w.Code("code");
    w.Word(0);
    w.Word(0);
    w.Groups(2);
    // The first group would be taken as top level whatever its name, so an empty one is written to
    // make the named group a constant buffer.
    w.GroupHeader("", 0, 0);
    w.GroupHeader(name, size, 1);
    w.Vector("_InBuffer", 0, 4, 1, 0);
    w.Word(0);
    return w.Bytes();
}
} // namespace ProgramBlobTestsSupport

TEST_F(ProgramBlobConversionTest, ABrokenPieceIsReportedWithTheShadersName)
{
    std::vector<uint8_t> badMagic = FullBlob();
    // Clears the highest byte of the magic, which is not zero in a valid piece.
    badMagic[3] = 0;
    std::vector<uint8_t> short1 = FullBlob();
    short1.pop_back();
    std::vector<uint8_t> hugeString = FullBlob();
    // With its two low bytes set the count goes from 2 to 65535, and the loader runs past the real
    // keywords into bytes that are no strings.
    hugeString[20] = 0xFF; // the keyword count
    hugeString[21] = 0xFF;
    const std::vector<std::vector<uint8_t>> pieces = {FullBlob(), badMagic, short1, hugeString};
    Shader* shader = ShaderWithPieces(pieces);
    for (int index = 0; index < (int)pieces.size(); ++index)
    {
        ZazovoDor::SubProgram* sub = nullptr;
        const std::vector<std::string> lines = Convert(shader, index, sub);
        // Piece 0 is the intact one and must stay silent; the other three must each print the
        // message.
        EXPECT_EQ(index != 0, Has(lines, "Failed to load GpuProgram from binary shader data in 'S'.")) << index;
        ASSERT_NE(nullptr, sub) << "the conversion goes on with the record itself";
        if (index == 0)
        {
            EXPECT_EQ(1, sub->GetKeywords().IsEnabled(keywords::Create("BLOB_KW_ONE")));
            EXPECT_EQ("abcde", std::string(sub->GetCode().begin(), sub->GetCode().end()));
        }
        else
        {
            EXPECT_TRUE(sub->GetCode().empty()) << index;
        }
        OSTRA_DELETE(sub, kMemShader);
    }
}

TEST_F(ProgramBlobConversionTest, AStereoBufferOfAnotherSizeIsReported)
{
    const std::string warning =
        "Expected size of OstraStereoGlobals constant buffer is 1088, but found 1072 in shader 'S'. Stereo rendering may not work.";
    Shader* shader = ShaderWithPieces({BufferPiece("OstraStereoGlobals", 1072), BufferPiece("OstraStereoGlobals", 1088)});
    for (int index = 0; index < 2; ++index)
    {
        ZazovoDor::SubProgram* sub = nullptr;
        const std::vector<std::string> lines = Convert(shader, index, sub);
        // Another size is only a warning: the piece still loads and the buffer is kept, but it is
        // not marked to be skipped. Piece 1 has the expected 1088 bytes, so it prints nothing and
        // is marked.
        EXPECT_EQ(index == 0, Has(lines, warning)) << index;
        EXPECT_FALSE(Has(lines, "Failed to load GpuProgram")) << index;
        ASSERT_NE(nullptr, sub);
        ASSERT_EQ(1u, sub->GetParams().GetConstantBuffers().size());
        EXPECT_EQ(index == 1, sub->GetParams().GetConstantBuffers()[0].m_Skip) << "only the expected size is the engine's";
        OSTRA_DELETE(sub, kMemShader);
    }
}
