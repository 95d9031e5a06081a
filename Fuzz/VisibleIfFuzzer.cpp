// Procedural inputs' visibility expressions of any bytes, evaluated against a material whose inputs
// cover the value kinds (a boolean, vectors of one to four scalars, integer kinds, an image): every
// text must end in an answer, malformed ones logged and visible, nothing read past the text.
//
// Input: byte 0 picks the graph type code of input "a" (0-12), the rest is the expression.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

namespace
{
ProceduralMaterial* g_Material = nullptr;

SubstanceInput MakeInput(const char* name, int type, int internalType, float x, float y)
{
    SubstanceInput input;
    input.name = name;
    input.label = std::string(name) + "_label";
    input.type = type;
    input.internalType = internalType;
    input.value.scalar[0] = x;
    input.value.scalar[1] = y;
    return input;
}

bool QuietVisibleIfConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    Object::StaticInitialize();
    RegisterClass_NamedObject();
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    RegisterClass_ProceduralMaterial();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    g_Material = static_cast<ProceduralMaterial*>(Object::Produce(185, 0, kMemBaseObject, kCreateObjectDefault));
    g_Material->Reset();
    g_Material->SetName("fuzz");
    g_Material->GetData().inputs = {MakeInput("a", 1, 3, 3.0f, -1.0f), MakeInput("b", 0, 0, 0.5f, 0.0f),
                                    MakeInput("c", 1, 10, 7.0f, 8.0f), MakeInput("img", 8, 5, 0.0f, 0.0f),
                                    MakeInput("target", 1, 0, 0.0f, 0.0f)};
    SetLogEntryHandler(&QuietVisibleIfConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<SubstanceInput>& inputs = g_Material->GetData().inputs;
    inputs[0].internalType = data[0] % 13;
    inputs[4].visibleIf.assign((const char*)data + 1, size - 1);
    g_Material->IsProceduralInputVisible("target");
    g_Material->IsProceduralInputVisible("target_label");
    return 0;
}
