// Variants whose code lives in the shader's binary data: a piece of a type the device cannot run
// is dropped before it is read, a piece without a type is read, and a missing piece is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "ProgramBlobWriter.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Parser/ParserRecords.h"
#include "Runtime/Shaders/Programs/Program.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/LiveObjects.h"
#include "Support/ShaderAssetWriter.h"

using namespace conversiontest;

namespace
{
// Builds one piece of program data by writing its fields in sequence: the type, a keyword count of
// zero, the code, then zeros for the channel mask, bindings, groups and resources. The calls must
// stay in this order, since nothing in the bytes names a field.
std::string Piece(uint32_t type, const std::string& code)
{
    programblob::BlobWriter w(type);
    w.Word(0); // keywords
    w.Code(code);
    w.Word(0); // channel mask
    w.Word(0); // bindings
    w.Groups(0);
    w.Word(0); // resources
    // The iterator range copies every byte, including the zero bytes of the empty fields, where
    // building from a C string would stop at the first zero.
    return std::string(w.Bytes().begin(), w.Bytes().end());
}

class ConversionBlobTest : public ConversionTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates m_Device, which the next statement
        // changes.
        ConversionTest::SetUp();
        // A device that cannot run every program type.
        m_Device->SetRenderer(kGfxRendererOpenGLES20);
        // The tests produce real Shader objects, so the classes are registered between the static
        // initialisation and InitializeAllClasses.
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: objects go while their classes are still registered, and the
        // device is deleted last, by the base class.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        ConversionTest::TearDown();
    }
    // Writes a stored shader holding the pieces, then reads those bytes back into a new Shader, so
    // the pieces arrive through the normal load path. A piece's position in the list is the index
    // that gpuProgramIndex refers to. Callers don't delete the result; TearDown removes it with
    // the other live objects.
    Shader* ShaderWithPieces(const std::vector<std::string>& pieces)
    {
        TestSupport::StoredShader stored;
        stored.name = "Blobbed";
        stored.script = "Shader \"Blobbed\" { SubShader { Pass { } } }";
        stored.SetPrograms(pieces);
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
};

TEST_F(ConversionBlobTest, UnusableFirstVariantIsDroppedUnreadAndNothingCompiles)
{
    // Type 1 never runs on an OpenGL ES device; a piece of type 0 skips the test and is read.
    Shader* shader = ShaderWithPieces({Piece(1, "unusable"), Piece(0, "second"), Piece(0, "third")});
    // Without loaded data the variants below would take the missing-piece path instead of the one
    // under test.
    ASSERT_FALSE(shader->GetDecompressedBlob().empty());
    ZazovoDor::ParserProgram parsed;
    for (int index = 0; index < 3; ++index)
    {
        // These records carry an index and no code of their own, so any code found later must have
        // come from the pieces.
        parsed.subPrograms.push_back(new ZazovoDor::ParserSubProgram());
        parsed.subPrograms.back()->gpuProgramIndex = index;
    }
    PropertyNamesSet names;
    // Reset so that only compiles made by CreateFromParsedProgram are counted.
    m_Device->compiles = 0;
    ConsoleText console;
    ZazovoDor::Program* program = ZazovoDor::Program::CreateFromParsedProgram(parsed, kShaderVertex, 4, &names, shader);
    // Three records go in and piece 0 is dropped, so the rest move up: piece 1 becomes sub-program
    // 0 and piece 2 becomes sub-program 1.
    ASSERT_EQ(2, program->GetSubProgramCount());
    EXPECT_EQ("second", std::string(program->GetSubProgram(0)->GetCode().begin(), program->GetSubProgram(0)->GetCode().end()));
    EXPECT_EQ("third", std::string(program->GetSubProgram(1)->GetCode().begin(), program->GetSubProgram(1)->GetCode().end()));
    EXPECT_EQ(0, m_Device->compiles) << "only the first parsed variant compiles at once, and it was dropped";
    EXPECT_EQ(4, program->GetSourceIndex());
    EXPECT_EQ("", console.Text()) << "dropping is silent";
    program->Release();
}

TEST_F(ConversionBlobTest, AMissingPieceIsReportedAndTheRecordItselfIsUsed)
{
    Shader* shader = ShaderWithPieces({Piece(0, "only")});
    ZazovoDor::ParserSubProgram parsed;
    // The shader holds one piece, so only index 0 exists and index 3 finds nothing.
    parsed.gpuProgramIndex = 3;
    const char* inlineCode = "inline";
    // The length 6 covers the letters of "inline" without the terminating zero, which would
    // otherwise become part of the code.
    parsed.code.assign(reinterpret_cast<const uint8_t*>(inlineCode), reinterpret_cast<const uint8_t*>(inlineCode) + 6);
    PropertyNamesSet names;
    ConsoleText console;
    ZazovoDor::SubProgram* sub = ZazovoDor::CreateSubProgramFromParsed(parsed, &names, shader);
    EXPECT_TRUE(console.Has("Failed to find expected binary shader data in 'Blobbed'.")) << console.Text();
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ("inline", std::string(sub->GetCode().begin(), sub->GetCode().end()));
    OSTRA_DELETE(sub, kMemShader);

    // With no shader to take a name from, the message uses a placeholder, and the record's own
    // code still yields a sub-program.
    ConsoleText withoutShader;
    sub = ZazovoDor::CreateSubProgramFromParsed(parsed, &names, nullptr);
    EXPECT_TRUE(withoutShader.Has("Failed to find expected binary shader data in '<unknown shader>'."))
        << withoutShader.Text();
    OSTRA_DELETE(sub, kMemShader);
}
} // namespace
