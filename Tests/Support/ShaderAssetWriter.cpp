/*
 * Turns GLSL text into stored shaders and collects them in the built-in resources file.
 * MakeGlslProgramPiece wraps the code as one program piece, SetPrograms packs the pieces into a
 * blob and compresses it, and AddStoredShader streams the whole shader into a SerializedFileWriter
 * as raw object bytes. WriteBuiltinResources takes the error and clear shaders down that path,
 * then lets the other built-in helpers and the registered callbacks add their objects before one
 * final write. The callback list is shared by the whole process, so a callback must be registered
 * before WriteBuiltinResources runs to have any effect.
 */
#include "Tests/Support/ShaderAssetWriter.h"
#include "Tests/Support/BuiltinBlitShaders.h"
#include "Tests/Support/BuiltinGUITextureShader.h"
#include "Tests/Support/BuiltinSplashLogo.h"

#include <cstring>

#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/Persistence/Compression/Compression.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/Support/SerializedFileWriter.h"

namespace TestSupport
{
namespace
{
// GLSL ES 1.00 with both stages, selected by the VERTEX / FRAGMENT defines.
const char* const kErrorShaderGlsl = "#ifdef VERTEX\n"
                                     "attribute vec4 _glesVertex;\n"
                                     "uniform highp mat4 glstate_matrix_mvp;\n"
                                     "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n"
                                     "#endif\n";
// Passes the vertex colour through unchanged, so it needs a colour channel bound besides the
// position; the error shader above reads the position alone.
const char* const kClearShaderGlsl = "#ifdef VERTEX\n"
                                     "attribute vec4 _glesVertex;\n"
                                     "attribute vec4 _glesColor;\n"
                                     "uniform highp mat4 glstate_matrix_mvp;\n"
                                     "varying lowp vec4 xlv_COLOR;\n"
                                     "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; }\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "varying lowp vec4 xlv_COLOR;\n"
                                     "void main() { gl_FragColor = xlv_COLOR; }\n"
                                     "#endif\n";

std::vector<BuiltinResourceWriter>& BuiltinResourceWriters()
{
    // Built on the first call, so a callback can be registered even from another file's static
    // initialiser, whatever order those run in.
    static std::vector<BuiltinResourceWriter> writers;
    return writers;
}

void PutWord(std::string& out, uint32_t value)
{
    // Low byte first on any host: 0x0C02CD60 is stored as 60 CD 02 0C.
    for (int i = 0; i < 4; ++i)
        out.push_back((char)(uint8_t)(value >> (8 * i)));
}
} // namespace

// Both stage programs name blob entry 0 for the GLSL ES 2 and 3 devices alike: one GLSL program
// serves both stages.
#define OSTRA_BUILTIN_PASS_PROGRAMS                                                                        \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"

const char* const kBuiltinErrorShaderSource = "Shader \"Hidden/InternalErrorShader\" {\n"
                                              "SubShader {\n"
                                              "  Pass {\n"
                                              "    Cull Off\n" OSTRA_BUILTIN_PASS_PROGRAMS "  }\n"
                                              "}\n"
                                              "Fallback Off\n"
                                              "}\n";

// ZTest Always lets the clear geometry cover the target whatever depth is already there.
const char* const kBuiltinClearShaderSource = "Shader \"Hidden/InternalClear\" {\n"
                                              "SubShader {\n"
                                              "  Pass {\n"
                                              "    ZTest Always\n"
                                              "    Cull Off\n" OSTRA_BUILTIN_PASS_PROGRAMS "  }\n"
                                              "}\n"
                                              "Fallback Off\n"
                                              "}\n";
#undef OSTRA_BUILTIN_PASS_PROGRAMS

// The piece is a run of 32-bit words with strings in between. Each string follows its unpadded
// length and is then zero-filled to a multiple of 4, so the next word is aligned again.
std::string MakeGlslProgramPiece(const std::string& code, const std::vector<std::pair<int, int> >& bindings,
                                 const std::vector<std::string>& keywords)
{
    std::string out;
    PutWord(out, 0x0C02CD60u); // magic
    PutWord(out, kGlslEs2ProgramType);
    for (int i = 0; i < 3; ++i)
        PutWord(out, 0);
    PutWord(out, (uint32_t)keywords.size());
    for (const std::string& keyword : keywords)
    {
        PutWord(out, (uint32_t)keyword.size());
        out += keyword;
        // Padding counts from the start of the piece. With one keyword "FOO_ON", six words take 24
        // bytes and the length word ends at 28; the text ends at 34 and two zeros bring the piece
        // to 36.
        while (out.size() % 4)
            out.push_back('\0');
    }
    PutWord(out, (uint32_t)code.size());
    out += code;
    while (out.size() % 4)
        out.push_back('\0');
    // One bit per bound channel: {0, 0} and {2, 1} give 1 | 4 = 5. Channels must lie in 0 to 31,
    // or the shift is undefined.
    uint32_t mask = 0;
    for (const std::pair<int, int>& b : bindings)
        mask |= 1u << b.first;
    PutWord(out, mask);
    PutWord(out, (uint32_t)bindings.size());
    for (const std::pair<int, int>& b : bindings)
    {
        PutWord(out, (uint32_t)b.first);
        PutWord(out, (uint32_t)b.second);
    }
    PutWord(out, 0); // no parameter groups: the device reads the uniforms from the linked program
    PutWord(out, 0); // no resources
    return out;
}

// Offsets count from the start of the blob, and programs follow each other without padding. For
// programs of 10 and 6 bytes the header takes 4 + 8 * 2 = 20 bytes, the offsets are 20 and 30, and
// the blob is 36 bytes long. An empty list gives just the zero count.
dynamic_array<uint8_t> MakeSubProgramBlob(const std::vector<std::string>& programs)
{
    const uint32_t count = (uint32_t)programs.size();
    std::vector<uint32_t> header;
    header.push_back(count);
    uint32_t offset = 4 + 8 * count;
    for (const std::string& program : programs)
    {
        header.push_back(offset);
        header.push_back((uint32_t)program.size());
        offset += (uint32_t)program.size();
    }
    dynamic_array<uint8_t> blob;
    // After the loop `offset` is the total size. The header and program copies below fill every
    // byte, so nothing uninitialised is left.
    blob.resize_uninitialized(offset);
    memcpy(blob.data(), header.data(), header.size() * sizeof(uint32_t));
    size_t at = header.size() * sizeof(uint32_t);
    for (const std::string& program : programs)
    {
        // An empty program keeps its header entry, with size 0, so the indices of the programs
        // after it do not shift.
        if (!program.empty())
            memcpy(blob.data() + at, program.data(), program.size());
        at += program.size();
    }
    return blob;
}

// Returns an empty array when there is no LZ4 compressor or the compression fails, so callers can
// tell failure by the size.
dynamic_array<uint8_t> CompressLz4Block(const dynamic_array<uint8_t>& bytes)
{
    dynamic_array<uint8_t> out;
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    if (compressor == nullptr)
        return out;
    // First the capacity to allocate; after CompressMemory succeeds, `size` is used as the length
    // to keep.
    uint32_t size = compressor->CalculateCompressedBufferSize((uint32_t)bytes.size());
    out.resize_uninitialized(size);
    if (compressor->CompressMemory(bytes.data(), (uint32_t)bytes.size(), out.data(), size, 1))
        out.resize_uninitialized(size);
    else
        out.clear();
    delete compressor;
    return out;
}

// The size is taken before compressing because an LZ4 block does not record its own uncompressed
// length; a reader needs decompressedSize to allocate its output.
void StoredShader::SetPrograms(const std::vector<std::string>& programs)
{
    const dynamic_array<uint8_t> blob = MakeSubProgramBlob(programs);
    decompressedSize = (uint32_t)blob.size();
    subProgramBlob = CompressLz4Block(blob);
}

// The shader is not an engine object, so it is streamed here and handed over as raw bytes. Those
// must already be in the file's byte order, hence the two branches, which differ only in the
// template argument.
void AddStoredShader(SerializedFileWriter& writer, int64_t pathID, StoredShader& shader)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    if (writer.IsBigEndian())
    {
        StreamedBinaryWrite<true> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(shader, "Base");
        // The write has to be completed before `bytes` is used below.
        write.GetCachedWriter().CompleteWriting();
    }
    else
    {
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(shader, "Base");
        write.GetCachedWriter().CompleteWriting();
    }
    // Shaders share one type entry: the first call creates it and later calls find it. The loop
    // runs to the end, so if a test added several entries of this class, the last one is used.
    size_t typeIndex = (size_t)-1;
    for (size_t i = 0; i < writer.GetTypeCount(); ++i)
        if (writer.GetType(i).classID == kClassID_Shader)
            typeIndex = i;
    if (typeIndex == (size_t)-1)
    {
        TypeTree tree;
        // Generated from the same Transfer method, with the same flags as the write above, so the
        // tree describes the bytes field by field.
        GenerateTypeTreeForValue(shader, "Base", tree, kNoTransferInstructionFlags);
        typeIndex = writer.AddType(kClassID_Shader, writer.HasTypeTrees() ? &tree : nullptr);
    }
    writer.AddRawObject(pathID, typeIndex, bytes.data(), bytes.size());
}

// All objects are gathered in memory first. A failure before the last line leaves at most the
// created folders behind, not a partly filled file.
bool WriteBuiltinResources(const std::string& applicationFolder, const char* errorShaderSource)
{
    const std::string folder = applicationFolder + "/resources/Data/Resources";
    if (!CreateDirectoryRecursive(folder))
        return false;
    SerializedFileWriter writer(17, false, true);
    // Vertex channel 0 from the position, channel 2 from the colour.
    StoredShader error;
    error.name = "Internal-ErrorShader";
    // Replaces the source text only; the compiled program stays the same. An empty string counts
    // as given, and only null selects the default.
    error.script = errorShaderSource != nullptr ? errorShaderSource : kBuiltinErrorShaderSource;
    error.baked = true;
    // The single piece becomes blob entry 0, the index that both stages in the shader source refer
    // to.
    error.SetPrograms({MakeGlslProgramPiece(kErrorShaderGlsl, {{0, 0}})});
    AddStoredShader(writer, kBuiltinErrorShaderFileID, error);
    StoredShader clear;
    clear.name = "Internal-Clear";
    clear.script = kBuiltinClearShaderSource;
    clear.baked = true;
    clear.SetPrograms({MakeGlslProgramPiece(kClearShaderGlsl, {{0, 0}, {2, 1}})});
    AddStoredShader(writer, kBuiltinClearShaderFileID, clear);
    AddBuiltinGUITextureShader(writer);
    AddBuiltinBlitShaders(writer);
    AddBuiltinSplashLogo(writer);
    // The first callback to return false stops the loop, and no file is written.
    for (BuiltinResourceWriter write : BuiltinResourceWriters())
        if (!write(writer))
            return false;
    return writer.WriteToFile(folder + "/ostra default resources");
}

// The same function is kept once however often it is registered; a second run would add its
// objects again under the same fixed identifiers. `write` must not be null, since it is called
// without a check.
void AddBuiltinResourceWriter(BuiltinResourceWriter write)
{
    for (BuiltinResourceWriter known : BuiltinResourceWriters())
        if (known == write)
            return;
    BuiltinResourceWriters().push_back(write);
}
} // namespace TestSupport
