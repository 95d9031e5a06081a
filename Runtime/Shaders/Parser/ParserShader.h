#pragma once
// The parsed shader: a plain model that mirrors the source text. Every scope has a render state
// holding the settings as written, each a literal or a reference to a material property; nested
// scopes inherit through a stack of states. The conversion to the run-time shader reads this model.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Shaders/Parser/ParserRecords.h"

namespace ZazovoDor
{
typedef std::map<int, int> ParserTagMap; // tag id -> tag-value id

// A literal (property -1) or a bracketed property reference (value 0).
struct FloatVal
{
    float val;
    int name; // FastPropertyName index, -1 for none
    FloatVal() : val(0.0f), name(-1) {}
    FloatVal(float v, int n) : val(v), name(n) {}
};

struct ParserVectorValue
{
    FloatVal x, y, z, w;
    int name; // whole-vector property, -1 for none
    ParserVectorValue() : name(-1) {}
    void Set(float a, float b, float c, float d)
    {
        x = FloatVal(a, -1), y = FloatVal(b, -1), z = FloatVal(c, -1), w = FloatVal(d, -1);
        name = -1;
    }
};

struct ParserStencilFace
{
    FloatVal pass, fail, zFail, comp;
};

struct ParserShaderState
{
    std::string name;
    FloatVal zTest;
    FloatVal zWrite;
    int alphaTestFunc;
    FloatVal alphaTestRef;
    FloatVal shininess;
    FloatVal cull;
    FloatVal offsetFactor;
    FloatVal offsetUnits;
    bool lighting;
    FloatVal alphaToMask;
    FloatVal srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    FloatVal blendOp, blendOpAlpha;
    FloatVal colorMask;
    ParserVectorValue color;
    ParserVectorValue matDiffuse, matAmbient, matSpecular, matEmission;
    bool separateSpecular;
    ParserStencilFace stencil, stencilFront, stencilBack;
    FloatVal stencilReadMask;
    FloatVal stencilWriteMask;
    FloatVal stencilRef;
    FloatVal fogStart;
    FloatVal fogEnd;
    FloatVal fogDensity;
    ParserVectorValue fogColor;
    int fogMode;
    int gpuProgramID;
    int colorMaterial;
    ParserBindChannels channels;
    ParserTagMap tags;
    int lod;

    ParserShaderState()
        : alphaTestFunc(0), lighting(false), separateSpecular(false), fogMode(-1), gpuProgramID(-1), colorMaterial(0),
          lod(0)
    {
    }
};

// Sets the defaults on a freshly constructed state.
void CreateDefaultShaderState(ParserShaderState& state);

struct ParserSetTexture
{
    int texName;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    ParserVectorValue constantColor;
    bool hasConstantColor;
    bool useLightmapMatrix;
    ParserSetTexture()
        : texName(-1), colorCombiner(0x01010000u), alphaCombiner(0x01050004u), hasConstantColor(false),
          useLightmapMatrix(false)
    {
    }
};

enum
{
    kParserProgramSlotCount = 6 // indexed by program kind; 0 is never used
};

struct ParserBasePass
{
    enum Kind
    {
        kNormalPass = 0,
        kUsePass = 1,
        kGrabPass = 2
    };
    explicit ParserBasePass(int k) : kind(k) {}
    virtual ~ParserBasePass() {}
    int kind;

private:
    ParserBasePass(const ParserBasePass&);
    ParserBasePass& operator=(const ParserBasePass&);
};

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kNormalPass)
    {
        for (int i = 0; i < kParserProgramSlotCount; ++i)
            programs[i] = nullptr;
    }
    ~ParserPass() override;
    ParserShaderState state;
    std::vector<ParserSetTexture> textures;
    ParserProgram* programs[kParserProgramSlotCount];
};

struct ParserUsePass : ParserBasePass
{
    explicit ParserUsePass(const std::string& reference) : ParserBasePass(kUsePass), useName(reference) {}
    std::string useName; // shader name, "/", pass name
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kGrabPass) {}
    std::string name;        // upper case
    std::string textureName; // empty: the default grab texture
    ParserTagMap tags;
};

struct ParserSubShader
{
    ParserSubShader() : lod(0) {}
    ~ParserSubShader();
    std::vector<ParserBasePass*> passes; // owned
    ParserTagMap tags;
    int lod;

private:
    ParserSubShader(const ParserSubShader&);
    ParserSubShader& operator=(const ParserSubShader&);
};

struct ParserShader
{
    ParserShader() : fallbackOff(false) {}
    ~ParserShader();
    // The root lives under the shader label; whoever owns it deletes it as usual.
    static void* operator new(size_t size) { return OSTRA_MALLOC(kMemShader, size); }
    static void operator delete(void* ptr) { OSTRA_FREE(kMemShader, ptr); }
    ParserPropertyList properties;
    std::vector<ParserSubShader*> subShaders; // owned
    std::string name;
    std::string customEditor;
    std::string fallback;
    std::vector<std::pair<std::string, std::string> > dependencies; // (dependency name, shader name)
    bool fallbackOff;

private:
    ParserShader(const ParserShader&);
    ParserShader& operator=(const ParserShader&);
};

// The stack of render states in scope while a parse runs; the bottom entry is the default state of
// the parse, every entry above it a heap copy owned by the stack until popped.
void PushParserState(ParserShaderState* state);
ParserShaderState* PopParserState();
ParserShaderState* TopParserState();
size_t ParserStateStackSize();
void ClearParserStateStack(); // releases the stack's storage
// Start-up and clean-up of the stack itself.
void CreateParserStateStack();
void DestroyParserStateStack();
} // namespace ZazovoDor
