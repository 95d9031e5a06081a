/*
 * Sets the default render state, frees the parsed shader tree and keeps the stack of states used
 * during a parse. Destruction runs from the shader through its sub-shaders and passes to the
 * programs, each level deleting what it owns. The stack is a single static object that stores bare
 * pointers and is created on the first push if start-up has not done so.
 */
#include "Runtime/Shaders/Parser/ParserShader.h"

#include <deque>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"

namespace ZazovoDor
{
namespace
{
// Builds a reference to a material property: the value is 0 and the name index, not being -1,
// marks it as no literal.
FloatVal PropertyBound(const char* property)
{
    FastPropertyName name;
    name.Init(property);
    return FloatVal(0.0f, name.index);
}

void SetFace(ParserStencilFace& face)
{
    face.pass = face.fail = face.zFail = FloatVal(0.0f, -1);
    face.comp = FloatVal(8.0f, -1);
}

typedef std::deque<ParserShaderState*> StateStack;
StateStack* s_StateStack = nullptr;
} // namespace

// Does not touch name, channels or tags, so a reused state would keep its old ones.
void CreateDefaultShaderState(ParserShaderState& state)
{
    state.zTest = FloatVal(4.0f, -1);
    state.zWrite = FloatVal(1.0f, -1);
    state.alphaTestFunc = 0;
    state.alphaTestRef = FloatVal(0.0f, -1);
    state.shininess = FloatVal(0.0f, -1);
    state.cull = FloatVal(2.0f, -1);
    state.offsetFactor = FloatVal(0.0f, -1);
    state.offsetUnits = FloatVal(0.0f, -1);
    state.lighting = false;
    state.alphaToMask = FloatVal(0.0f, -1);
    state.srcBlend = state.srcBlendAlpha = FloatVal(1.0f, -1);
    state.destBlend = state.destBlendAlpha = FloatVal(0.0f, -1);
    state.blendOp = state.blendOpAlpha = FloatVal(0.0f, -1);
    state.colorMask = FloatVal(15.0f, -1);
    state.color.Set(0.0f, 0.0f, 0.0f, 1.1f);
    state.matDiffuse.Set(0.0f, 0.0f, 0.0f, 1.0f);
    state.matAmbient.Set(0.0f, 0.0f, 0.0f, 1.0f);
    state.matSpecular.Set(0.0f, 0.0f, 0.0f, 1.0f);
    state.matEmission.Set(0.0f, 0.0f, 0.0f, 1.0f);
    state.separateSpecular = false;
    SetFace(state.stencil);
    SetFace(state.stencilFront);
    SetFace(state.stencilBack);
    state.stencilReadMask = FloatVal(255.0f, -1);
    state.stencilWriteMask = FloatVal(255.0f, -1);
    state.stencilRef = FloatVal(0.0f, -1);
    state.fogStart = PropertyBound("ostra_FogStart");
    state.fogEnd = PropertyBound("ostra_FogEnd");
    state.fogDensity = PropertyBound("ostra_FogDensity");
    state.fogColor.Set(0.0f, 0.0f, 0.0f, 0.0f);
    // Must follow Set, which resets the name to -1 and would drop the property reference.
    state.fogColor.name = PropertyBound("ostra_FogColor").name;
    state.fogMode = -1;
    state.gpuProgramID = -1;
    state.colorMaterial = 0;
    state.lod = 0;
}

ParserPass::~ParserPass()
{
    // Slots without a program hold null, which delete ignores.
    for (int i = 0; i < kParserProgramSlotCount; ++i)
        delete programs[i];
}

ParserSubShader::~ParserSubShader()
{
    for (size_t i = 0; i < passes.size(); ++i)
        delete passes[i];
}

ParserShader::~ParserShader()
{
    for (size_t i = 0; i < subShaders.size(); ++i)
        delete subShaders[i];
}

void CreateParserStateStack()
{
    if (s_StateStack == nullptr)
        s_StateStack = OSTRA_NEW(StateStack, kMemShader)();
}

void DestroyParserStateStack()
{
    if (s_StateStack == nullptr)
        return;
    OSTRA_DELETE(s_StateStack, kMemShader);
    // Back to null, so that a later push creates a new stack instead of using the freed one.
    s_StateStack = nullptr;
}

void PushParserState(ParserShaderState* state)
{
    CreateParserStateStack();
    s_StateStack->push_back(state);
}

ParserShaderState* PopParserState()
{
    // The stack must exist and hold an entry; check ParserStateStackSize when unsure. The popped
    // state is not deleted but handed to the caller.
    ParserShaderState* top = s_StateStack->back();
    s_StateStack->pop_back();
    return top;
}

ParserShaderState* TopParserState()
{
    return s_StateStack->back();
}

size_t ParserStateStackSize()
{
    return s_StateStack ? s_StateStack->size() : 0;
}

void ClearParserStateStack()
{
    if (s_StateStack == nullptr)
        return;
    // Swapping with a local releases the storage on return, which clear() need not do. The states
    // themselves are not deleted, so heap copies must be popped and freed beforehand.
    StateStack empty;
    s_StateStack->swap(empty);
}
} // namespace ZazovoDor
