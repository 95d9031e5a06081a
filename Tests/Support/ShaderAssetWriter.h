#pragma once
// Test-only writers of stored shaders: the shader's stored form with every field as given (an LZ4
// sub-program blob, or a lying size), the blob layout itself, and the built-in resources file with
// the error and clear shaders. The demo tool writes its built-in file through these too.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

namespace TestSupport
{
class SerializedFileWriter;

// A stored reference as a file holds it.
struct StoredShaderRef
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return "PPtr<Shader>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

// The stored form of a shader (class version 2), fields as given.
struct StoredShader
{
    core::string name;
    core::string script;
    core::string pathName;
    uint32_t decompressedSize = 0;
    dynamic_array<uint8_t> subProgramBlob; // the bytes as stored (LZ4 when made by SetPrograms)
    std::vector<StoredShaderRef> dependencies;
    bool baked = false;

    // Lays the programs out as a blob and stores it compressed, with its true size.
    void SetPrograms(const std::vector<std::string>& programs);

    static const char* GetTypeString() { return "Shader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(script, "m_Script");
        transfer.Transfer(pathName, "m_PathName");
        transfer.Transfer(decompressedSize, "decompressedSize");
        transfer.Transfer(subProgramBlob, "m_SubProgramBlob");
        transfer.Align();
        transfer.Transfer(dependencies, "m_Dependencies");
        transfer.Transfer(baked, "m_ShaderIsBaked");
        transfer.Align();
    }
};

// {count, count x {offset, size}, data}, native byte order.
dynamic_array<uint8_t> MakeSubProgramBlob(const std::vector<std::string>& programs);
// One LZ4 block.
dynamic_array<uint8_t> CompressLz4Block(const dynamic_array<uint8_t>& bytes);

// Adds a stored shader (with its generated tree when the file has trees) under class 48.
void AddStoredShader(SerializedFileWriter& writer, int64_t pathID, StoredShader& shader);

// One compiled sub-program piece holding GLSL ES 1.00 code (both stages), with vertex channel
// bindings {channel, component} and the variant's keywords; no parameters or resources.
enum
{
    kGlslEs2ProgramType = 5
};
std::string MakeGlslProgramPiece(const std::string& code, const std::vector<std::pair<int, int> >& bindings,
                                 const std::vector<std::string>& keywords = {});

// Our sources of the two shaders the player fetches from its built-in resources.
// Their programs are entry 0 of their blobs (WriteBuiltinResources stores them).
extern const char* const kBuiltinErrorShaderSource; // "Hidden/InternalErrorShader", solid magenta
extern const char* const kBuiltinClearShaderSource; // "Hidden/InternalClear", vertex colours
// Local identifiers of the two shaders inside the built-in resources file.
enum
{
    kBuiltinErrorShaderFileID = 17,
    kBuiltinClearShaderFileID = 68
};

// Writes "<application folder>/resources/Data/Resources/ostra default resources" holding both
// shaders, the GUI-texture and blit shaders and the engine logo; false when the file cannot be written.
// `errorShaderSource` replaces the error shader's source when given (tests of a damaged built-in
// file).
bool WriteBuiltinResources(const std::string& applicationFolder, const char* errorShaderSource = nullptr);

// Adds objects to the built-in resources file at their fixed local identifiers (the demo tool adds
// the primitive meshes, whose class lives above this library).
typedef bool (*BuiltinResourceWriter)(SerializedFileWriter& writer);
void AddBuiltinResourceWriter(BuiltinResourceWriter write);
} // namespace TestSupport
