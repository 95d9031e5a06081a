%{
// The shader-text grammar and its actions, which fill the parsed model. No error recovery: the
// first syntax error ends the parse.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Parser/ParserContext.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace ZazovoDor;

// Parser stacks live under the shader label.
#define YYMALLOC(size) OSTRA_MALLOC(kMemShader, (size))
#define YYFREE(ptr) OSTRA_FREE(kMemShader, (ptr))

namespace
{
// Numbers in integer places; out-of-range values saturate (a text can hold any digits).
int NumberToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return (int)value;
}

int PropertyID(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property.index;
}

// Consumes a bracketed property name: a value bound to the property.
FloatVal* BoundValue(char* name)
{
    FloatVal* v = new FloatVal(0.0f, PropertyID(name));
    ParserFreeString(name);
    return v;
}

FloatVal Take(FloatVal* v)
{
    FloatVal copy = *v;
    delete v;
    return copy;
}

ParserVectorValue TakeVector(ParserVectorValue* v)
{
    ParserVectorValue copy = *v;
    delete v;
    return copy;
}

std::string TakeString(char* text)
{
    std::string s(text);
    ParserFreeString(text);
    return s;
}

std::string UpperCase(const char* text)
{
    std::string s(text);
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] >= 'a' && s[i] <= 'z')
            s[i] = (char)(s[i] - 'a' + 'A');
    return s;
}

void AddParserWarning(const std::string& message)
{
    if (g_ParserCurrentErrors)
        g_ParserCurrentErrors->AddShaderError(message, GetParserLine(), true, false);
}

void AddParserError(const std::string& message)
{
    if (g_ParserCurrentErrors)
        g_ParserCurrentErrors->AddShaderError(message, GetParserLine(), false, false);
}

ParserShaderState& State()
{
    return *TopParserState();
}

void PushStateCopy()
{
    PushParserState(new ParserShaderState(State()));
}

void PopAndDeleteState()
{
    delete PopParserState();
}

void MergeTags(ParserTagMap& into, ParserTagMap* block)
{
    for (ParserTagMap::const_iterator it = block->begin(); it != block->end(); ++it)
        into.insert(*it); // a name already present keeps its value
    delete block;
}

ParserVectorValue* MakeColor(FloatVal* x, FloatVal* y, FloatVal* z, FloatVal* w)
{
    ParserVectorValue* c = new ParserVectorValue();
    c->x = Take(x), c->y = Take(y), c->z = Take(z);
    c->w = w ? Take(w) : FloatVal(1.0f, -1);
    return c;
}

uint32_t Combiner(int scale, int first, int operation, int second)
{
    return ((uint32_t)scale << 24) | ((uint32_t)(first & 0xFF) << 16) | ((uint32_t)(operation & 0xFF) << 8) |
           (uint32_t)(second & 0xFF);
}

uint32_t MultiplyAdd(int scale, int first, int second, int third)
{
    return Combiner(scale, first, 0xA0 | second, third);
}

ParserSubProgram* SubProgram()
{
    return g_ParserSkipSubProgram ? nullptr : g_ParserCurrentSubProgram;
}

void VectorParam(int type, float index, char* name, int dimension, int arraySize)
{
    if (ParserSubProgram* sp = SubProgram())
        sp->AddVectorParam(name, NumberToInt(index), arraySize, type, dimension);
    ParserFreeString(name);
}

void MatrixParam(int type, float index, char* name, int rows, int arraySize)
{
    if (ParserSubProgram* sp = SubProgram())
        sp->AddMatrixParam(name, NumberToInt(index), arraySize, type, rows);
    ParserFreeString(name);
}

void TextureParam(int index, char* name, int samplerIndex, int dimension)
{
    if (ParserSubProgram* sp = SubProgram())
        sp->AddTextureParam(name, index, samplerIndex, dimension);
    ParserFreeString(name);
}

void SetStencilOp(FloatVal& field, FloatVal* value)
{
    field = Take(value);
}

} // namespace

namespace ZazovoDor
{
// A property's type and default while its declaration is parsed.
struct ParserPropertyDefault
{
    ParserProperty::Type type;
    Vector4f value;
    ParserTextureProperty texture;
};
} // namespace ZazovoDor

namespace
{
typedef ZazovoDor::ParserPropertyDefault PropertyDefault;

PropertyDefault* MakeDefault(ParserProperty::Type type, float x, float y, float z, float w)
{
    PropertyDefault* d = new PropertyDefault();
    d->type = type;
    d->value = Vector4f(x, y, z, w);
    return d;
}

PropertyDefault* VectorDefault(ParserProperty::Type type, Vector4f* v)
{
    PropertyDefault* d = MakeDefault(type, v->x, v->y, v->z, v->w);
    delete v;
    return d;
}
} // namespace
%}

%expect 0

%code requires {
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Shaders/Parser/ParserShader.h"
namespace ZazovoDor { struct ParserPropertyDefault; }
}

%union {
    char* str;
    float num;
    int ival;
    uint32_t combiner;
    ZazovoDor::FloatVal* val;
    ZazovoDor::ParserVectorValue* color;
    Vector4f* vec;
    std::vector<std::string>* strings;
    ZazovoDor::ParserTagMap* tags;
    ZazovoDor::ParserBindChannels* binds;
    ZazovoDor::ParserSetTexture* stage;
    std::vector<ZazovoDor::ParserSetTexture>* stages;
    ZazovoDor::ParserBasePass* pass;
    std::vector<ZazovoDor::ParserBasePass*>* passes;
    ZazovoDor::ParserGrabPass* grab;
    ZazovoDor::ParserProgram* program;
    ZazovoDor::ParserSubProgram* subprogram;
    ZazovoDor::ParserPropertyDefault* propdefault;
}

%token TK_SHADER TK_PROPERTIES TK_SUBSHADER TK_CATEGORY TK_PASS TK_GRABPASS TK_USEPASS TK_FALLBACK
%token TK_DEPENDENCY TK_CUSTOMEDITOR TK_TAGS TK_LOD TK_NAME TK_PROGRAM TK_SUBPROGRAM TK_GPUPROGRAMID
%token TK_RANGE TK_COLOR TK_BINDCHANNELS TK_BIND TK_MATERIAL TK_AMBIENT TK_DIFFUSE TK_SPECULAR TK_EMISSION
%token TK_SHININESS TK_FOG TK_STENCIL TK_LIGHTING TK_SEPARATESPECULAR TK_COLORMATERIAL TK_ALPHATOMASK
%token TK_ZTEST TK_ZWRITE TK_ALPHATEST TK_CULL TK_COLORMASK TK_BLEND TK_BLENDOP TK_OFFSET TK_TRUE TK_FALSE
%token TK_SETTEXTURE TK_FLOAT TK_VECTOR TK_MATRIX TK_MATRIXHALF TK_KEYWORDS TK_CONSTBUFFER TK_BINDCB
%token TK_SETBUFFER TK_GPUPROGRAMINDEX TK_VECTORINT TK_SCALARINT TK_VECTORBOOL TK_SCALARBOOL TK_VECTORHALF
%token TK_SCALARHALF TK_VECTORSHORT TK_SCALARSHORT
%token TK_CONSTANTCOLOR TK_COMBINE TK_TEXONE TK_DOUBLE TK_QUAD TK_LERP TK_DOT3 TK_DOT3RGBA TK_LIGHTMAPMODE
%token TK_TEXGEN TK_MODE TK_DENSITY
%token TK_REF TK_READMASK TK_WRITEMASK TK_COMP TK_COMPFRONT TK_COMPBACK TK_FAIL TK_ZFAIL TK_PASSFRONT
%token TK_FAILFRONT TK_ZFAILFRONT TK_PASSBACK TK_FAILBACK TK_ZFAILBACK
%token <ival> TK_CULLWORD TK_BLENDFACTOR TK_BLENDOPWORD TK_CMPWORD TK_STENCILOP TK_FOGMODE TK_COLORMATWORD
%token <ival> TK_TEXDIM TK_TEXGENWORD TK_COMBSRC TK_COLORMASKRUN TK_VERTEXCOMP
%token <str> TK_IDENT TK_STRING TK_BRACKET
%token <num> TK_NUMBER

%type <val> value switch comparison blend_factor blend_op stencil_op cull color_mask
%type <ival> on_off scale combiner_source combiner_operator vector_scalar_type vector_type matrix_type
%type <combiner> combiner
%type <color> color
%type <vec> default_vector
%type <strings> attributes keyword_strings
%type <tags> tag_pairs
%type <binds> binds
%type <stage> texture_stage stage_items
%type <stages> texture_stages
%type <pass> pass normal_pass use_pass grab_pass
%type <passes> pass_groups
%type <grab> grab_items
%type <program> sub_programs
%type <subprogram> sub_program
%type <propdefault> property_default

%destructor { ParserFreeString($$); } <str>
%destructor { delete $$; } <val> <color> <vec> <strings> <tags> <binds> <stage> <stages> <pass> <grab> <program> <subprogram> <propdefault>
%destructor { if ($$) { for (size_t i = 0; i < $$->size(); ++i) delete (*$$)[i]; delete $$; } } <passes>

%%

input
    : shader
    ;

shader
    : TK_SHADER TK_STRING
        {
            LastParsedShaderName() = $2;
            g_ParserCurrentShader->name = TakeString($2);
            $2 = nullptr; // released here: a later syntax error must not release it again
        }
      '{' opt_properties shader_items '}'
    ;

opt_properties
    : %empty
    | TK_PROPERTIES '{' properties '}'
    ;

properties
    : %empty
    | properties property
    ;

property
    : attributes TK_IDENT '(' TK_STRING ',' property_default
        {
            ParserPropertyList& list = g_ParserCurrentShader->properties;
            PropertyDefault& d = *$6;
            switch (d.type)
            {
            case ParserProperty::kColor: ParserProperties::AddColorProperty(list, $2, $4, *$1, d.value); break;
            case ParserProperty::kVector: ParserProperties::AddVectorProperty(list, $2, $4, *$1, d.value); break;
            case ParserProperty::kFloat: ParserProperties::AddFloatProperty(list, $2, $4, *$1, d.value.x); break;
            case ParserProperty::kRange:
                ParserProperties::AddRangeProperty(list, $2, $4, *$1, d.value.x, d.value.y, d.value.z);
                break;
            case ParserProperty::kTexture: ParserProperties::AddTextureProperty(list, $2, $4, *$1, d.texture); break;
            }
            delete $1;
            ParserFreeString($2);
            ParserFreeString($4);
            delete $6;
        }
    ;

attributes
    : %empty { $$ = new std::vector<std::string>(); }
    | attributes TK_BRACKET { $$ = $1; $$->push_back(TakeString($2)); }
    ;

property_default
    : TK_COLOR ')' '=' default_vector { $$ = VectorDefault(ParserProperty::kColor, $4); }
    | TK_FLOAT ')' '=' TK_NUMBER { $$ = MakeDefault(ParserProperty::kFloat, $4, 0, 0, 0); }
    | TK_FLOAT ')' '=' default_vector { $$ = VectorDefault(ParserProperty::kVector, $4); }
    | TK_VECTOR ')' '=' default_vector { $$ = VectorDefault(ParserProperty::kVector, $4); }
    | TK_RANGE '(' TK_NUMBER ',' TK_NUMBER ')' ')' '=' TK_NUMBER
        { $$ = MakeDefault(ParserProperty::kRange, $9, $3, $5, 0); }
    | TK_TEXDIM ')' '=' TK_STRING
        {
            $$ = MakeDefault(ParserProperty::kTexture, 0, 0, 0, 0);
            $$->texture.defaultName = TakeString($4);
            $$->texture.dimension = $1;
        }
    | TK_TEXDIM ')' '=' TK_STRING '{' texture_options '}'
        {
            $$ = MakeDefault(ParserProperty::kTexture, 0, 0, 0, 0);
            $$->texture.defaultName = TakeString($4);
            $$->texture.dimension = $1;
        }
    ;

texture_options
    : %empty
    | texture_options TK_TEXDIM
    | texture_options TK_TEXGEN TK_TEXGENWORD
        { AddParserWarning("Fixed function TexGen used; it doesn't do anything now"); }
    | texture_options TK_MATRIX TK_BRACKET
        {
            AddParserWarning(FormatString("Fixed function texture matrix '%s' used; they don't do anything now", $3));
            ParserFreeString($3);
        }
    | texture_options TK_LIGHTMAPMODE
    ;

default_vector
    : '(' TK_NUMBER ',' TK_NUMBER ',' TK_NUMBER ',' TK_NUMBER ')' { $$ = new Vector4f($2, $4, $6, $8); }
    | '(' TK_NUMBER ',' TK_NUMBER ',' TK_NUMBER ')' { $$ = new Vector4f($2, $4, $6, 1.0f); }
    ;

shader_items
    : %empty
    | shader_items shader_item
    ;

shader_item
    : TK_CATEGORY '{' { PushStateCopy(); } state_commands shader_items '}' { PopAndDeleteState(); }
    | sub_shader
    | TK_FALLBACK TK_STRING { g_ParserCurrentShader->fallback = TakeString($2); }
    | TK_FALLBACK TK_STRING ',' TK_NUMBER { g_ParserCurrentShader->fallback = TakeString($2); }
    | TK_FALLBACK TK_FALSE { g_ParserCurrentShader->fallbackOff = true; }
    | TK_DEPENDENCY TK_STRING '=' TK_STRING
        {
            std::string dependency = TakeString($2);
            g_ParserCurrentShader->dependencies.push_back(std::make_pair(dependency, TakeString($4)));
        }
    | TK_CUSTOMEDITOR TK_STRING { g_ParserCurrentShader->customEditor = TakeString($2); }
    ;

sub_shader
    : TK_SUBSHADER '{' { PushStateCopy(); } pass_groups '}'
        {
            ParserSubShader* subShader = new ParserSubShader();
            subShader->passes.swap(*$4);
            delete $4;
            subShader->tags = State().tags;
            subShader->lod = State().lod;
            g_ParserCurrentShader->subShaders.push_back(subShader);
            PopAndDeleteState();
        }
    ;

pass_groups
    : state_commands pass { $$ = new std::vector<ParserBasePass*>(1, $2); }
    | pass_groups state_commands pass { $$ = $1; $$->push_back($3); }
    ;

pass
    : normal_pass
    | use_pass
    | grab_pass
    ;

normal_pass
    : TK_PASS '{' { PushStateCopy(); ClearParserProgramSlots(); } state_commands texture_stages '}'
        {
            ParserPass* pass = new ParserPass();
            pass->state = State();
            pass->textures.swap(*$5);
            delete $5;
            for (int i = 0; i < kParserProgramSlotCount; ++i)
            {
                pass->programs[i] = g_ParserPrograms[i];
                g_ParserPrograms[i] = nullptr;
            }
            PopAndDeleteState();
            $$ = pass;
        }
    ;

use_pass
    : TK_USEPASS TK_STRING { $$ = new ParserUsePass(TakeString($2)); }
    ;

grab_pass
    : TK_GRABPASS '{' grab_items '}' { $$ = $3; }
    ;

grab_items
    : %empty { $$ = new ParserGrabPass(); }
    | grab_items TK_TAGS '{' tag_pairs '}' { $$ = $1; MergeTags($$->tags, $4); }
    | grab_items TK_NAME TK_STRING { $$ = $1; $$->name = UpperCase($3); ParserFreeString($3); }
    | grab_items TK_STRING { $$ = $1; $$->textureName = TakeString($2); }
    ;

tag_pairs
    : %empty { $$ = new ParserTagMap(); }
    | tag_pairs TK_STRING '=' TK_STRING
        {
            $$ = $1;
            (*$$)[shadertag::GetShaderTagID($2)] = shadertag::GetShaderTagID($4);
            ParserFreeString($2);
            ParserFreeString($4);
        }
    | tag_pairs TK_IDENT '=' TK_IDENT
        {
            $$ = $1;
            (*$$)[shadertag::GetShaderTagID($2)] = shadertag::GetShaderTagID($4);
            ParserFreeString($2);
            ParserFreeString($4);
        }
    ;

texture_stages
    : %empty { $$ = new std::vector<ParserSetTexture>(); }
    | texture_stages texture_stage { $$ = $1; $$->push_back(*$2); delete $2; }
    ;

texture_stage
    : TK_SETTEXTURE TK_BRACKET
        {
            $$ = new ParserSetTexture();
            $$->texName = PropertyID($2);
            ParserFreeString($2);
        }
    | TK_SETTEXTURE TK_BRACKET '{' stage_items '}'
        {
            $$ = $4;
            $$->texName = PropertyID($2);
            ParserFreeString($2);
        }
    ;

stage_items
    : %empty { $$ = new ParserSetTexture(); }
    | stage_items TK_CONSTANTCOLOR color
        {
            $$ = $1;
            $$->constantColor = TakeVector($3);
            $$->hasConstantColor = true;
        }
    | stage_items TK_COMBINE combiner { $$ = $1; $$->colorCombiner = $$->alphaCombiner = $3; }
    | stage_items TK_COMBINE combiner ',' combiner
        {
            $$ = $1;
            $$->colorCombiner = $3;
            $$->alphaCombiner = $5 | 0x00040004u;
        }
    | stage_items TK_MATRIX TK_BRACKET
        {
            $$ = $1;
            if (strcmp($3, "ostra_LightmapMatrix") == 0)
                $$->useLightmapMatrix = true;
            else
                AddParserWarning(FormatString("Fixed function texture matrix '%s' used; they don't do anything now", $3));
            ParserFreeString($3);
        }
    ;

combiner
    : combiner_source scale { $$ = Combiner($2, $1, 0, 0); }
    | combiner_source '*' combiner_source scale { $$ = Combiner($4, $1, 1, $3); }
    | combiner_source combiner_operator combiner_source scale { $$ = Combiner($4, $1, $2, $3); }
    | combiner_source '*' combiner_source '+' combiner_source scale { $$ = MultiplyAdd($6, $1, $3, $5); }
    | combiner_source '*' combiner_source '+' '-' combiner_source scale
        {
            AddParserWarning("Support for SetTexture combiner *+- has been removed");
            $$ = MultiplyAdd($7, $1, $3, $6);
        }
    | combiner_source '*' combiner_source '-' combiner_source scale
        {
            AddParserWarning("Support for SetTexture combiner *- has been removed");
            $$ = MultiplyAdd($6, $1, $3, $5);
        }
    ;

combiner_operator
    : '+' { $$ = 2; }
    | '-' { $$ = 4; }
    | TK_LERP '(' TK_COMBSRC ')' { $$ = 0x80 | $3; }
    | '+' '-' { AddParserWarning("Support for SetTexture combiner +- has been removed"); $$ = 2; }
    | TK_DOT3 { AddParserWarning("Support for SetTexture combiner dot3 has been removed"); $$ = 2; }
    | TK_DOT3RGBA { AddParserWarning("Support for SetTexture combiner dot3rgba has been removed"); $$ = 2; }
    ;

combiner_source
    : TK_COMBSRC { $$ = $1; }
    | TK_TEXONE '-' TK_COMBSRC { $$ = $3 | 8; }
    ;

scale
    : %empty { $$ = 1; }
    | TK_DOUBLE { $$ = 2; }
    | TK_QUAD { $$ = 4; }
    ;

state_commands
    : %empty
    | state_commands state_command
    ;

state_command
    : TK_LOD TK_NUMBER { State().lod = NumberToInt($2); }
    | TK_NAME TK_STRING { State().name = UpperCase($2); ParserFreeString($2); }
    | TK_TAGS '{' tag_pairs '}' { MergeTags(State().tags, $3); }
    | TK_BINDCHANNELS '{' binds '}' { State().channels.MergeWith(*$3); delete $3; }
    | TK_MATERIAL '{' { PushStateCopy(); } material_items '}'
        {
            ParserShaderState* block = PopParserState();
            ParserShaderState& s = State();
            s.matAmbient = block->matAmbient;
            s.matDiffuse = block->matDiffuse;
            s.matSpecular = block->matSpecular;
            s.matEmission = block->matEmission;
            s.shininess = block->shininess;
            delete block;
        }
    | TK_FOG '{' { PushStateCopy(); } fog_items '}'
        {
            ParserShaderState* block = PopParserState();
            ParserShaderState& s = State();
            s.fogColor = block->fogColor;
            s.fogMode = block->fogMode;
            s.fogDensity = block->fogDensity;
            s.fogStart = block->fogStart;
            s.fogEnd = block->fogEnd;
            delete block;
        }
    | TK_STENCIL '{' { PushStateCopy(); } stencil_items '}'
        {
            ParserShaderState* block = PopParserState();
            ParserShaderState& s = State();
            s.stencil = block->stencil;
            s.stencilFront = block->stencilFront;
            s.stencilBack = block->stencilBack;
            s.stencilReadMask = block->stencilReadMask;
            s.stencilWriteMask = block->stencilWriteMask;
            s.stencilRef = block->stencilRef;
            delete block;
        }
    | TK_COLOR color { State().color = TakeVector($2); }
    | TK_LIGHTING on_off { State().lighting = $2 != 0; }
    | TK_ALPHATOMASK switch { State().alphaToMask = Take($2); }
    | TK_ZTEST comparison { State().zTest = Take($2); }
    | TK_ZTEST TK_TRUE { State().zTest = FloatVal(4.0f, -1); }
    | TK_ZTEST TK_FALSE { State().zTest = FloatVal(0.0f, -1); }
    | TK_ZWRITE switch { State().zWrite = Take($2); }
    | TK_COLORMATERIAL TK_COLORMATWORD { State().colorMaterial = $2; }
    | TK_COLORMASK color_mask { State().colorMask = Take($2); }
    | TK_ALPHATEST comparison value
        {
            FloatVal function = Take($2);
            State().alphaTestFunc = NumberToInt(function.val);
            State().alphaTestRef = Take($3);
        }
    | TK_ALPHATEST TK_TRUE value { State().alphaTestFunc = 4; State().alphaTestRef = Take($3); }
    | TK_ALPHATEST TK_FALSE { State().alphaTestFunc = 0; }
    | TK_CULL cull { State().cull = Take($2); }
    | TK_CULL TK_FALSE { State().cull = FloatVal(0.0f, -1); }
    | TK_BLEND blend_factor blend_factor ',' blend_factor blend_factor
        {
            State().srcBlend = Take($2);
            State().destBlend = Take($3);
            State().srcBlendAlpha = Take($5);
            State().destBlendAlpha = Take($6);
        }
    | TK_BLEND blend_factor blend_factor
        {
            State().srcBlend = State().srcBlendAlpha = Take($2);
            State().destBlend = State().destBlendAlpha = Take($3);
        }
    | TK_BLEND TK_FALSE
        {
            State().srcBlend = State().srcBlendAlpha = FloatVal(1.0f, -1);
            State().destBlend = State().destBlendAlpha = FloatVal(0.0f, -1);
        }
    | TK_BLENDOP blend_op ',' blend_op { State().blendOp = Take($2); State().blendOpAlpha = Take($4); }
    | TK_BLENDOP blend_op { State().blendOp = State().blendOpAlpha = Take($2); }
    | TK_SEPARATESPECULAR on_off { State().separateSpecular = $2 != 0; }
    | TK_OFFSET value ',' value { State().offsetFactor = Take($2); State().offsetUnits = Take($4); }
    | TK_GPUPROGRAMID TK_NUMBER { State().gpuProgramID = NumberToInt($2); }
    | program
    ;

binds
    : TK_BIND TK_STRING ',' TK_VERTEXCOMP
        {
            $$ = new ParserBindChannels();
            $$->Bind(GetShaderChannelFromName($2), $4, true, g_ParserCurrentErrors);
            ParserFreeString($2);
        }
    | binds TK_BIND TK_STRING ',' TK_VERTEXCOMP
        {
            $$ = $1;
            $$->Bind(GetShaderChannelFromName($3), $5, true, g_ParserCurrentErrors);
            ParserFreeString($3);
        }
    ;

material_items
    : %empty
    | material_items TK_AMBIENT color { State().matAmbient = TakeVector($3); }
    | material_items TK_DIFFUSE color { State().matDiffuse = TakeVector($3); }
    | material_items TK_SPECULAR color { State().matSpecular = TakeVector($3); }
    | material_items TK_EMISSION color { State().matEmission = TakeVector($3); }
    | material_items TK_SHININESS value { State().shininess = Take($3); }
    ;

fog_items
    : %empty
    | fog_items TK_COLOR color { State().fogColor = TakeVector($3); }
    | fog_items TK_MODE TK_FOGMODE { State().fogMode = $3; }
    | fog_items TK_DENSITY value { State().fogDensity = Take($3); }
    | fog_items TK_RANGE value ',' value { State().fogStart = Take($3); State().fogEnd = Take($5); }
    ;

stencil_items
    : %empty
    | stencil_items TK_REF value { State().stencilRef = Take($3); }
    | stencil_items TK_READMASK value { State().stencilReadMask = Take($3); }
    | stencil_items TK_WRITEMASK value { State().stencilWriteMask = Take($3); }
    | stencil_items TK_COMP comparison { State().stencil.comp = Take($3); }
    | stencil_items TK_COMPFRONT comparison { State().stencilFront.comp = Take($3); }
    | stencil_items TK_COMPBACK comparison { State().stencilBack.comp = Take($3); }
    | stencil_items TK_PASS stencil_op { SetStencilOp(State().stencil.pass, $3); }
    | stencil_items TK_FAIL stencil_op { SetStencilOp(State().stencil.fail, $3); }
    | stencil_items TK_ZFAIL stencil_op { SetStencilOp(State().stencil.zFail, $3); }
    | stencil_items TK_PASSFRONT stencil_op { SetStencilOp(State().stencilFront.pass, $3); }
    | stencil_items TK_FAILFRONT stencil_op { SetStencilOp(State().stencilFront.fail, $3); }
    | stencil_items TK_ZFAILFRONT stencil_op { SetStencilOp(State().stencilFront.zFail, $3); }
    | stencil_items TK_PASSBACK stencil_op { SetStencilOp(State().stencilBack.pass, $3); }
    | stencil_items TK_FAILBACK stencil_op { SetStencilOp(State().stencilBack.fail, $3); }
    | stencil_items TK_ZFAILBACK stencil_op { SetStencilOp(State().stencilBack.zFail, $3); }
    ;

program
    : TK_PROGRAM TK_STRING '{' sub_programs '}'
        {
            int kind = 0;
            static const char* const kKinds[kParserProgramSlotCount] = {"", "vp", "fp", "gp", "hp", "dp"};
            for (int i = 1; i < kParserProgramSlotCount; ++i)
                if (strcmp($2, kKinds[i]) == 0)
                    kind = i;
            if (kind == 0)
            {
                AddParserError("Shader program had errors");
                delete $4;
            }
            else
            {
                if (g_ParserPrograms[kind] != nullptr)
                {
                    AddParserError(FormatString("Shader program of type '%s' already exists", $2));
                    delete g_ParserPrograms[kind];
                }
                g_ParserPrograms[kind] = $4;
            }
            ParserFreeString($2);
        }
    ;

sub_programs
    : %empty { $$ = new ParserProgram(); }
    | sub_programs sub_program { $$ = $1; if ($2) $$->subPrograms.push_back($2); }
    ;

sub_program
    : TK_SUBPROGRAM TK_STRING '{'
        {
            g_ParserSkipSubProgram = ComputeIgnoreCurrentSubProgram(g_ParserCurrentRendererType, $2);
            ParserFreeString($2);
            $2 = nullptr; // released here: a later syntax error must not release it again
            if (!g_ParserSkipSubProgram)
                g_ParserCurrentSubProgram = new ParserSubProgram();
        }
      sub_program_items '}'
        {
            $$ = g_ParserSkipSubProgram ? nullptr : g_ParserCurrentSubProgram;
            g_ParserCurrentSubProgram = nullptr;
            g_ParserSkipSubProgram = false;
        }
    | TK_SUBPROGRAM '{' { g_ParserCurrentSubProgram = new ParserSubProgram(); } sub_program_items '}'
        {
            $$ = g_ParserCurrentSubProgram;
            g_ParserCurrentSubProgram = nullptr;
        }
    ;

sub_program_items
    : %empty
    | sub_program_items sub_program_item
    ;

vector_scalar_type
    : TK_SCALARINT { $$ = 1; }
    | TK_SCALARBOOL { $$ = 2; }
    | TK_SCALARHALF { $$ = 3; }
    | TK_SCALARSHORT { $$ = 4; }
    ;

vector_type
    : TK_VECTORINT { $$ = 1; }
    | TK_VECTORBOOL { $$ = 2; }
    | TK_VECTORHALF { $$ = 3; }
    | TK_VECTORSHORT { $$ = 4; }
    ;

matrix_type
    : TK_MATRIX { $$ = 0; }
    | TK_MATRIXHALF { $$ = 3; }
    ;

sub_program_item
    : TK_STRING
        {
            if (ParserSubProgram* sp = SubProgram())
            {
                size_t length = ParserStringLength($1);
                sp->code.resize_uninitialized(length);
                if (length)
                    memcpy(sp->code.data(), $1, length);
            }
            ParserFreeString($1);
        }
    | TK_GPUPROGRAMINDEX TK_NUMBER { if (ParserSubProgram* sp = SubProgram()) sp->gpuProgramIndex = NumberToInt($2); }
    | TK_BIND TK_STRING TK_VERTEXCOMP
        {
            if (ParserSubProgram* sp = SubProgram())
                sp->channels.Bind(GetShaderChannelFromName($2), $3, false, nullptr);
            ParserFreeString($2);
        }
    | TK_FLOAT TK_NUMBER TK_BRACKET { VectorParam(0, $2, $3, 1, 0); }
    | vector_scalar_type TK_NUMBER TK_BRACKET { VectorParam($1, $2, $3, 1, 0); }
    | TK_VECTOR TK_NUMBER TK_BRACKET { VectorParam(0, $2, $3, 4, 0); }
    | TK_VECTOR TK_NUMBER TK_BRACKET TK_NUMBER { VectorParam(0, $2, $3, NumberToInt($4), 0); }
    | TK_VECTOR TK_NUMBER TK_BRACKET TK_NUMBER TK_NUMBER { VectorParam(0, $2, $3, NumberToInt($4), NumberToInt($5)); }
    | vector_type TK_NUMBER TK_BRACKET TK_NUMBER { VectorParam($1, $2, $3, NumberToInt($4), 0); }
    | vector_type TK_NUMBER TK_BRACKET TK_NUMBER TK_NUMBER { VectorParam($1, $2, $3, NumberToInt($4), NumberToInt($5)); }
    | matrix_type TK_NUMBER TK_BRACKET { MatrixParam($1, $2, $3, 4, 0); }
    | matrix_type TK_NUMBER TK_BRACKET TK_NUMBER { MatrixParam($1, $2, $3, NumberToInt($4), 0); }
    | matrix_type TK_NUMBER TK_BRACKET TK_NUMBER TK_NUMBER { MatrixParam($1, $2, $3, NumberToInt($4), NumberToInt($5)); }
    | TK_SETTEXTURE TK_NUMBER TK_BRACKET TK_TEXDIM TK_NUMBER { TextureParam(NumberToInt($2), $3, NumberToInt($5), $4); }
    | TK_SETTEXTURE TK_NUMBER TK_BRACKET TK_TEXDIM { TextureParam(NumberToInt($2), $3, NumberToInt($2), $4); }
    | TK_SETTEXTURE TK_BRACKET TK_TEXDIM
        {
            ParserSubProgram* sp = SubProgram();
            int next = sp ? (int)sp->textureParams.size() : 0;
            TextureParam(next, $2, next, $3);
        }
    | TK_KEYWORDS '{' keyword_strings '}'
        {
            if (ParserSubProgram* sp = SubProgram())
                sp->SetKeywords(*$3);
            delete $3;
        }
    | TK_CONSTBUFFER TK_STRING TK_NUMBER
        {
            if (ParserSubProgram* sp = SubProgram())
                sp->SetConstBuffer($2, NumberToInt($3));
            ParserFreeString($2);
        }
    | TK_BINDCB TK_STRING TK_NUMBER
        {
            if (ParserSubProgram* sp = SubProgram())
                sp->BindCB($2, NumberToInt($3));
            ParserFreeString($2);
        }
    | TK_SETBUFFER TK_NUMBER TK_BRACKET
        {
            if (ParserSubProgram* sp = SubProgram())
                sp->AddBufferParam($3, NumberToInt($2));
            ParserFreeString($3);
        }
    ;

keyword_strings
    : %empty { $$ = new std::vector<std::string>(); }
    | keyword_strings TK_STRING { $$ = $1; $$->push_back(TakeString($2)); }
    ;

value
    : TK_NUMBER { $$ = new FloatVal($1, -1); }
    | TK_BRACKET { $$ = BoundValue($1); }
    ;

switch
    : TK_BRACKET { $$ = BoundValue($1); }
    | TK_TRUE { $$ = new FloatVal(1.0f, -1); }
    | TK_FALSE { $$ = new FloatVal(0.0f, -1); }
    ;

on_off
    : TK_TRUE { $$ = 1; }
    | TK_FALSE { $$ = 0; }
    ;

color
    : '(' value ',' value ',' value ',' value ')' { $$ = MakeColor($2, $4, $6, $8); }
    | '(' value ',' value ',' value ')' { $$ = MakeColor($2, $4, $6, nullptr); }
    | TK_BRACKET
        {
            $$ = new ParserVectorValue();
            $$->name = PropertyID($1);
            ParserFreeString($1);
        }
    ;

comparison
    : TK_CMPWORD { $$ = new FloatVal((float)$1, -1); }
    | TK_BRACKET { $$ = BoundValue($1); }
    ;

blend_factor
    : TK_BLENDFACTOR { $$ = new FloatVal((float)$1, -1); }
    | TK_BRACKET { $$ = BoundValue($1); }
    ;

blend_op
    : TK_BLENDOPWORD { $$ = new FloatVal((float)$1, -1); }
    | TK_BRACKET { $$ = BoundValue($1); }
    ;

stencil_op
    : TK_STENCILOP { $$ = new FloatVal((float)$1, -1); }
    | TK_BRACKET { $$ = BoundValue($1); }
    ;

cull
    : TK_CULLWORD { $$ = new FloatVal((float)$1, -1); }
    | TK_BRACKET { $$ = BoundValue($1); }
    ;

color_mask
    : TK_BRACKET { $$ = BoundValue($1); }
    | TK_COLORMASKRUN { $$ = new FloatVal((float)$1, -1); }
    | TK_FALSE { $$ = new FloatVal(0.0f, -1); }
    ;

%%

int yyerror(const char* message)
{
    if (g_ParserCurrentErrors)
        g_ParserCurrentErrors->AddShaderError(FormatString("Parse error: %s", message), GetParserLine(), false, false);
    return 0;
}
