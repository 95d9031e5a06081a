/*
 * Turns a text blob holding several GLSL stages into a linked OpenGL program and later feeds that
 * program its parameter values. The constructor splits the blob by stage defines, takes the
 * program from the binary cache or compiles and links it, then reflects its parameters and builds
 * the uniform cache from them. At draw time ApplyGpuProgramGLES walks a packed byte buffer whose
 * sections must come in the order it reads them: global values, constant buffers, textures,
 * storage buffers. GLESGpuProgramApplier converts the values and sends them either to a constant
 * buffer slot or to plain uniforms. The GL entry points and device state are reached through the
 * globals gGL and g_DeviceStateGLES, which are checked for null before use.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/ShaderBinaryCacheGLES.h"
#include "Runtime/GfxDevice/opengles/ShaderReflectionGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// The fixed attribute locations: name, alternative name, location, channel name, vertex component.
struct GlslAttributeRow
{
    const char* name;
    const char* alternate;
    // A negative location marks a row that binds nothing.
    int location;
    const char* channel;
    // Equals the row's index in the table, which is why the unused row stays in place at component
    // 3. From component 4 on, the location is the component minus one, and the tangent search in
    // BindVertexAttributesGLES relies on the same relation.
    int component;
};
const GlslAttributeRow kGlslAttributes[12] = {
    {"_glesVertex", "in_POSITION0", 0, "Vertex", 0},
    {"_glesColor", "in_COLOR0", 1, "Color", 1},
    {"_glesNormal", "in_NORMAL0", 2, "Normal", 2},
    {"_gles_unused__", "_gles_unused__", -1, "", 3},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", 3, "TexCoord", 4},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", 4, "TexCoord1", 5},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", 5, "TexCoord2", 6},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", 6, "TexCoord3", 7},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", 7, "TexCoord4", 8},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", 8, "TexCoord5", 9},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", 9, "TexCoord6", 10},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", 10, "TexCoord7", 11}};

const char kAdrenoDefine[] = "#define OSTRA_ADRENO_ES3 1\n";

bool GlslContains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// Counts matches that do not overlap, since the search resumes after the whole match. The searched
// text must not be empty, because a zero length would never move the position forward.
int GlslCountOccurrences(const std::string& s, const char* what)
{
    int count = 0;
    const size_t length = strlen(what);
    for (size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + length))
        ++count;
    return count;
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
// Character codes are compared directly, so the result does not depend on the locale.
bool IsGlslBlockSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Text made up of blanks alone becomes an empty string, which CompileProgram takes to mean that
// the stage is absent.
std::string GlslTrim(const std::string& s)
{
    const char* kSpace = " \n\t";
    const size_t first = s.find_first_not_of(kSpace);
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(kSpace);
    return s.substr(first, last - first + 1);
}

// GLSL wants #version ahead of other code and #extension ahead of non-preprocessor code, so added
// text goes behind those lines instead of at the very start.
std::string InsertAfterLeadingDirectives(const std::string& source, const std::string& text)
{
    const size_t split = glsl::FindLeadingDirectivesEnd(source);
    return source.substr(0, split) + text + source.substr(split);
}

std::string WithAdrenoDefine(const std::string& source)
{
    if (!GetGraphicsCaps().gles.isAdreno)
        return source;
    return InsertAfterLeadingDirectives(source, kAdrenoDefine);
}

// Temporary storage for conversions: the stack for small values, the temporary allocator beyond.
class GlslScratch
{
public:
    // Up to 2000 bytes stay on the stack, which is 125 elements of 16 bytes; the 126th moves the
    // storage to the heap. The memory is cleared in both cases, and ApplyFloat and ApplyVector
    // count on that for the padding they never write.
    explicit GlslScratch(size_t bytes) : m_Heap(kMemTempAlloc)
    {
        if (bytes <= sizeof(m_Stack))
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_uninitialized(bytes);
            m_Data = m_Heap.data();
        }
        memset(m_Data, 0, bytes);
    }
    // Gives a typed view of the same bytes. The pointer is valid for as long as this object lives,
    // because the data may sit inside the object itself.
    template <typename T>
    T* As() { return reinterpret_cast<T*>(m_Data); }

private:
    // Aligned to 16 bytes like the heap array, so vector and matrix types can be placed in either.
    alignas(16) uint8_t m_Stack[2000];
    dynamic_array<uint8_t, 16> m_Heap;
    uint8_t* m_Data;
};

// Drops the fraction, so 2.7 gives 2 and -2.7 gives -2.
int32_t GlslToInt(float v) { return (int32_t)v; } // truncation toward zero
}

namespace glsl
{
// Collects the bodies of all "#ifdef define" blocks in the source, joined in order, and puts the
// text outside them in remainder. For "#ifdef VERTEX\nA\n#endif\nB" the result is "\nA\n" and the
// remainder is "B". The result keeps the whitespace that follows the define name, so even an empty
// block yields at least one character.
std::string ExtractDefineBlock(const std::string& define, const std::string& source, std::string* remainder)
{
    const std::string opener = "#ifdef " + define;
    // Cleared before the source is read, so remainder must not be the same string as source.
    // Create swaps between two strings for this reason.
    if (remainder)
        remainder->clear();
    std::string result;
    std::string rest;
    size_t lastEnd = 0;
    size_t searchFrom = 0;
    bool extracted = false;
    for (;;)
    {
        const size_t pos = source.find(opener, searchFrom);
        if (pos == std::string::npos)
            break;
        const size_t body = pos + opener.size();
        // The define name has to end here. Looking for VERTEX also finds "#ifdef VERTEX_LIT",
        // where the next character is an underscore and the match is passed over.
        if (body >= source.size() || !IsGlslBlockSpace(source[body]))
        {
            searchFrom = pos + 1; // another define that starts with the same letters
            continue;
        }
        // Nested conditionals are counted so that the block ends at its own #endif and not at an
        // inner one. The search for "#if" also hits #ifdef and #ifndef, and each of these raises
        // the depth by one.
        int depth = 1;
        size_t cursor = body;
        size_t endif = std::string::npos;
        while (depth > 0)
        {
            const size_t nextIf = source.find("#if", cursor);
            const size_t nextEndif = source.find("#endif", cursor);
            if (nextEndif == std::string::npos)
                break;
            if (nextIf != std::string::npos && nextIf < nextEndif)
            {
                ++depth;
                cursor = nextIf + 3;
            }
            else
            {
                --depth;
                cursor = nextEndif + 6;
                if (depth == 0)
                    endif = nextEndif;
            }
        }
        // A block with no matching #endif ends the whole search. Its text is not extracted and
        // stays in the remainder.
        if (endif == std::string::npos)
            break;
        result += source.substr(body, endif - body);
        rest += source.substr(lastEnd, pos - lastEnd);
        // Skips the six characters of "#endif" and the one after them, normally the line break,
        // and stops at the end of the text when nothing follows.
        lastEnd = endif + 7 < source.size() ? endif + 7 : source.size();
        searchFrom = lastEnd;
        extracted = true;
    }
    if (remainder)
    {
        // With no block found the remainder is the complete source, so the next extraction in
        // Create still sees everything.
        if (!extracted)
            *remainder = source;
        else
            *remainder = rest + source.substr(lastEnd);
    }
    return result;
}

// OpenGL reports array uniforms with "[0]" at the end of the name, so an array of one element is
// recognised by its suffix although its size is 1. The minimum length of 4 demands at least one
// character before the suffix, as in "a[0]".
bool IsShaderParameterArray(const char* name, int nameLength, int arraySize, bool* hasIndexSuffix)
{
    const bool suffix = nameLength >= 4 && strncmp(name + nameLength - 3, "[0]", 3) == 0;
    if (hasIndexSuffix)
        *hasIndexSuffix = suffix;
    return arraySize > 1 || suffix;
}

// Returns the offset of the first non-blank text that is not a #version or #extension line. For
// "#version 300 es\n\nvoid main" that is 17, just at "void". A comment ahead of the directives
// ends the scan at the comment.
size_t FindLeadingDirectivesEnd(const std::string& source)
{
    size_t pos = 0;
    for (;;)
    {
        while (pos < source.size() && IsGlslBlockSpace(source[pos]))
            ++pos;
        // Comparing past the end is harmless here: pos is at most the size, and the shorter
        // remaining text simply differs, so a blank or empty source returns its own length.
        if (source.compare(pos, 4, "#ver") != 0 && source.compare(pos, 4, "#ext") != 0)
            return pos;
        const size_t end = source.find('\n', pos);
        if (end == std::string::npos)
            return source.size();
        pos = end + 1;
    }
}

// Builds the text handed to the fragment compiler. The retry form is used by CompileProgram after
// a first failed compile and also renames the cube map lookup functions; the later steps are the
// same for both forms.
std::string PrepareFragmentSource(const std::string& source, bool retry)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    std::string text = source;
    if (retry && caps.gles.hasPowerVRCubeLodRetry &&
        (GlslContains(text, "textureCubeLodEXT") || GlslContains(text, "textureCubeGradEXT")))
    {
        printf_console("textureCubeLodEXT or textureCubeGradEXT usage detected.\n");
        printf_console("GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n");
        printf_console("replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a workaround.\n");
        // Each replacement keeps the length of the text, so the search position stays correct.
        // "textureCube" has 11 letters, which puts the EXT of "LodEXT" at offset 14 and that of
        // "GradEXT" at offset 15. The first is overwritten with three spaces, the second with ARB.
        for (size_t pos = text.find("textureCube"); pos != std::string::npos; pos = text.find("textureCube", pos + 11))
        {
            if (text.compare(pos + 11, 6, "LodEXT") == 0)
                text.replace(pos + 14, 3, "   ");
            else if (text.compare(pos + 11, 7, "GradEXT") == 0)
                text.replace(pos + 15, 3, "ARB");
        }
    }
    // The default float precision is added for ES levels alone; other levels get at most the
    // Adreno define.
    if (!IsGfxLevelES(caps.gles.deviceLevel))
        return WithAdrenoDefine(text);
    // A source that states its own float precision keeps it, as a second statement placed at the
    // top would be redundant.
    if (GlslContains(text, "precision highp float") || GlslContains(text, "precision mediump float"))
        return WithAdrenoDefine(text);
    // GLSL ES gives fragment shaders no default float precision, so one has to be declared. Where
    // high precision is not available in the fragment stage, medium is used.
    const char* precision = caps.gles.hasFragmentHighPrecision ? "precision highp float" : "precision mediump float";
    std::string head = std::string(precision) + ";\n";
    if (caps.gles.isAdreno)
        head += kAdrenoDefine;
    return InsertAfterLeadingDirectives(text, head);
}
} // namespace glsl

// Ties the attributes found in the vertex source to fixed locations and records in channels which
// mesh channel feeds which component. It has to run before the link, because glBindAttribLocation
// takes effect at link time. A false result means that a row's location reached the limit; rows
// handled before it remain bound.
bool BindVertexAttributesGLES(ApiGLES& api, uint32_t program, const std::string& vs, ChannelAssigns& channels)
{
    const int limit = GetGraphicsCaps().gles.maxVertexAttributes;
    for (const GlslAttributeRow& row : kGlslAttributes)
    {
        // The first spelling wins when the source contains both, and the spelling that was found
        // is the one bound.
        const bool byName = GlslContains(vs, row.name);
        if (!byName && !GlslContains(vs, row.alternate))
            continue;
        if (row.location < 0)
            continue; // the unused row names no location
        if (row.location >= limit)
        {
            DebugStringToFile("Shader uses too many vertex attributes for this platform", 0, __FILE__, __LINE__, kLogModeError);
            return false;
        }
        if (api.glBindAttribLocation)
            api.glBindAttribLocation(program, (GLuint)row.location, byName ? row.name : row.alternate);
        const ShaderChannel channel = GetShaderChannelFromName(row.channel);
        if (channel != kShaderChannelNone)
            channels.Bind(channel, row.component);
    }
    // One occurrence is taken as a mere declaration; a second one shows that the attribute is
    // really used. The tessellation position then takes location 0 and is fed from the vertex
    // channel.
    if (GlslCountOccurrences(vs, "INTERNALTESSPOS") >= 2)
    {
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        if (api.glBindAttribLocation)
            api.glBindAttribLocation(program, 0, GlslContains(vs, "in_INTERNALTESSPOS0") ? "in_INTERNALTESSPOS0" : "_glesInternalTessPos");
    }
    // Tangents have no row of their own, so they take the first component from 6 upward that has
    // no source yet. If texture coordinates 0 to 2 are in use, components 4 to 6 are taken and the
    // tangent lands on component 7, location 6.
    if (GlslCountOccurrences(vs, "TANGENT") >= 2)
    {
        for (int component = 6; component <= 26; ++component)
        {
            if (channels.GetSourceForTarget(component) != kShaderChannelNone)
                continue;
            channels.Bind(kShaderChannelTangent, component);
            if (api.glBindAttribLocation)
                api.glBindAttribLocation(program, (GLuint)(component - 1), GlslContains(vs, "in_TANGENT0") ? "in_TANGENT0" : "_glesTANGENT");
            break;
        }
    }
    return true;
}

// Marks the program as unsupported first and clears the mark at the very end, so both early exits
// after that point leave it set. An empty blob returns before the mark is touched.
GlslGpuProgramGLES::GlslGpuProgramGLES(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output)
{
    m_Tag = 6;
    if (blob.empty())
        return;
    m_NotSupported = true;
    if (!Create(type, blob, output.CreateChannelAssigns()))
    {
        const char* shaderName = output.GetShaderName();
        printf_console("Note: Creation of internal variant of shader '%s' failed.\n", shaderName ? shaderName : "<unknown>");
        return;
    }
    GpuProgramParameters& params = output.CreateParams();
    // Reflection needs the linked program, and the uniform cache is built from the parameters
    // found here, so these two calls cannot change places.
    FillParams(m_Program, params, output.GetPropertyNames());
    m_UniformCache.Create(params);
    if ((int)params.GetTextureParams().size() > GetGraphicsCaps().maxTextureUnits)
    {
        const char* shaderName = output.GetShaderName();
        printf_console("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                       shaderName ? shaderName : "<unknown>");
        return;
    }
    m_NotSupported = false;
}

// Without an API table there is nothing to call and the GL names are left alone. Otherwise this
// also frees the shaders that a failed CompileProgram left in m_Shaders.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    if (ApiGLES* api = gGL)
    {
        for (uint32_t& shader : m_Shaders)
            gles::DeleteShader(*api, shader);
        gles::DeleteProgram(*api, m_Program);
    }
}

// Peels the stages off one after another, each extraction working on the remainder of the one
// before. What is left at the end is common to all stages and goes in front of each stage's own
// block.
bool GlslGpuProgramGLES::Create(ShaderGpuProgramType, const dynamic_array<uint8_t>& blob, ChannelAssigns& channels)
{
    const std::string text(reinterpret_cast<const char*>(blob.data()), blob.size());
    // These two strings take turns as source and remainder, because ExtractDefineBlock clears its
    // output before reading its input.
    std::string rest;
    const std::string vertexBlock = glsl::ExtractDefineBlock("VERTEX", text, &rest);
    std::string next;
    const std::string fragmentBlock = glsl::ExtractDefineBlock("FRAGMENT", rest, &next);
    const std::string geometryBlock = glsl::ExtractDefineBlock("GEOMETRY", next, &rest);
    const std::string domainBlock = glsl::ExtractDefineBlock("DOMAIN", rest, &next);
    const std::string hullBlock = glsl::ExtractDefineBlock("HULL", next, &rest);
    const std::string& common = rest;
    const std::string vertex = GlslTrim(common + vertexBlock);
    const std::string fragment = GlslTrim(common + fragmentBlock);
    // An extracted block keeps its surrounding line breaks, so "\n\n" is still an empty block. Up
    // to two characters therefore count as no stage, which stops the common text alone from
    // creating a geometry, domain or hull stage.
    const std::string geometry = geometryBlock.size() > 2 ? GlslTrim(common + geometryBlock) : std::string();
    const std::string domain = domainBlock.size() > 2 ? GlslTrim(common + domainBlock) : std::string();
    const std::string hull = hullBlock.size() > 2 ? GlslTrim(common + hullBlock) : std::string();
    return CompileProgram(vertex, fragment, geometry, hull, domain, channels);
}

// Tries the binary cache first and compiles from source if that fails. The stage flags, patch size
// and geometry input type are set afterwards on both routes. On failure the shaders made so far
// stay in m_Shaders for the destructor.
bool GlslGpuProgramGLES::CompileProgram(const std::string& vs, const std::string& fs, const std::string& gs, const std::string& hs,
                                        const std::string& ds, ChannelAssigns& channels)
{
    ApiGLES* apiPointer = gGL;
    if (!apiPointer)
        return false;
    ApiGLES& api = *apiPointer;
    const GraphicsCaps& caps = GetGraphicsCaps();
    m_LoadedFromCache = false;

    std::string cachePath;
    if (caps.gles.hasBinaryShaderCache)
    {
        if (const char* folder = GetShaderCachePathGLES())
        {
            char name[33];
            // The name is made from all five sources.
            GetCachedBinaryName(vs, fs, gs, hs, ds, name);
            cachePath = std::string(folder) + name;
        }
    }
    bool linked = !cachePath.empty() && LoadFromBinaryShaderCache(vs, channels, cachePath.c_str());
    m_LoadedFromCache = linked;

    if (!linked)
    {
        // Stages the device lacks are refused before any shader object is created.
        if (!gs.empty() && !caps.gles.hasGeometryShaders)
            return false;
        if ((!hs.empty() || !ds.empty()) && !caps.gles.hasTessellationShaders)
            return false;

        if (!vs.empty())
        {
            if (!caps.gles.hasVertexTextureUnits && (GlslContains(vs, "texture2D") || GlslContains(vs, "tex2D")))
                DebugStringToFile("GLES20: vprog textures are used, but not supported.\n", 0, __FILE__, __LINE__, kLogModeError);
            else
                m_Shaders[kShaderVertex] = gles::CreateShader(api, gl::kVertexShader, WithAdrenoDefine(vs).c_str());
        }
        if (!fs.empty())
            m_Shaders[kShaderFragment] = gles::CreateShader(api, gl::kFragmentShader, glsl::PrepareFragmentSource(fs).c_str());
        if (!gs.empty())
            m_Shaders[kShaderGeometry] = gles::CreateShader(api, gl::kGeometryShader, gs.c_str());
        if (!hs.empty())
            m_Shaders[kShaderHull] = gles::CreateShader(api, gl::kTessControlShader, hs.c_str());
        if (!ds.empty())
            m_Shaders[kShaderDomain] = gles::CreateShader(api, gl::kTessEvaluationShader, ds.c_str());

        bool compiled = true;
        // A zero entry means no shader exists for the stage, so it is not checked. The loop goes
        // on after a failure, so the remaining stages are checked too before the method returns.
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        {
            if (m_Shaders[stage] == 0)
                continue;
            if (gles::CheckShader(api, m_Shaders[stage]))
                continue;
            // The failed name is dropped, so neither the link nor the destructor will use it.
            m_Shaders[stage] = 0;
            if (stage == kShaderFragment && caps.gles.hasPowerVRCubeLodRetry)
            {
                m_Shaders[stage] = gles::CreateShader(api, gl::kFragmentShader, glsl::PrepareFragmentSource(fs, true).c_str());
                if (gles::CheckShader(api, m_Shaders[stage]))
                    continue;
                m_Shaders[stage] = 0;
            }
            compiled = false;
        }
        if (!compiled)
            return false;

        // The order of the next steps matters: the program is created, attribute locations are
        // bound, then it is linked and checked, and only a program that passed the check is stored
        // in the cache.
        m_Program = gles::CreateGraphicsProgram(api, m_Shaders[kShaderVertex], m_Shaders[kShaderHull], m_Shaders[kShaderDomain],
                                                m_Shaders[kShaderGeometry], m_Shaders[kShaderFragment]);
        if (m_Program == 0)
            return false;
        BindVertexAttributesGLES(api, m_Program, vs, channels); // too many attributes: logged, the link goes on
        gles::LinkProgram(api, m_Program);
        if (!gles::CheckProgram(api, m_Program))
        {
            // A zero program makes FillParams and both apply methods return early.
            m_Program = 0;
            return false;
        }
        if (!cachePath.empty())
            StoreInBinaryShaderCache(cachePath.c_str());
    }

    m_HasStage[kShaderVertex] = 1;
    m_HasStage[kShaderFragment] = 1;
    // These flags come from the source strings and not from the shader objects, because a program
    // loaded from the cache has no shader objects made here.
    m_HasStage[kShaderHull] = !hs.empty();
    m_HasStage[kShaderDomain] = !ds.empty();
    m_HasStage[kShaderGeometry] = !gs.empty();
    // The count is read from the linked program, and UseGLSLProgram receives it each time the
    // program is made current.
    if (m_HasStage[kShaderHull] && api.glGetProgramiv)
    {
        GLint vertices = 0;
        api.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertexCount = vertices;
    }
    if (m_HasStage[kShaderGeometry] && api.glGetProgramiv)
    {
        GLint input = 0;
        api.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &input);
        switch (input)
        {
        case GL_POINTS: m_GeometryInputType = kPrimitivePoints; break;
        case GL_LINES: m_GeometryInputType = kPrimitiveLines; break;
        case GL_LINE_STRIP: m_GeometryInputType = kPrimitiveLineStrip; break;
        case GL_TRIANGLES: m_GeometryInputType = kPrimitiveTriangles; break;
        case GL_TRIANGLE_STRIP: m_GeometryInputType = kPrimitiveTriangleStrip; break;
        // Input types outside the list, such as the adjacency ones, make the whole program fail,
        // and it is deleted here at once.
        default:
            DebugStringToFile("GLSL shader program has a geometry shader with unsupported primitive input type", 0, __FILE__, __LINE__,
                              kLogModeError);
            gles::DeleteProgram(api, m_Program);
            m_Program = 0;
            return false;
        }
    }
    return true;
}

// Makes the program current and then lets the reflection fill params and names. With no program or
// no device state, params stay as they were.
void GlslGpuProgramGLES::FillParams(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names)
{
    if (program == 0 || !g_DeviceStateGLES)
        return;
    gles::UseGLSLProgram(*g_DeviceStateGLES, program, IsTessellated(), m_PatchVertexCount);
    FillParamsBaseGLES(program, params, names);
    // Passes each reflected constant buffer's size to the device with a null data pointer. The
    // device is asked for only after IsGfxDevice confirms there is one.
    if (IsGfxDevice())
        for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
            GetRealGfxDevice().UpdateConstantBuffer(cb.m_Name.index, (unsigned)cb.m_Size, nullptr);
}

// Reads the packed buffer from front to back, each step returning the position where the next
// section starts. The buffer must have been written for these same params: the sections carry no
// names, so their order and the parameter indices are all that ties them together.
void GlslGpuProgramGLES::ApplyGpuProgramGLES(const GpuProgramParameters& params, const uint8_t* buffer)
{
    if (m_Program == 0 || !g_DeviceStateGLES || !buffer)
        return;
    DeviceStateGLES& state = *g_DeviceStateGLES;
    gles::UseGLSLProgram(state, m_Program, IsTessellated(), m_PatchVertexCount);
    // Earlier bindings are dropped before the loop below binds this program's constant buffers
    // anew.
    state.constantBuffers.ResetBinds();
    GfxDevice* device = IsGfxDevice() ? &GetRealGfxDevice() : nullptr;

    const GpuProgramParameters::ValueParameterArray& globals = params.GetValueParams();
    // The slot of -1 sends values to plain uniforms; a slot of 0 or more sends them to a constant
    // buffer.
    GLESGpuProgramApplier applier(m_UniformCache, globals.data(), 0, -1, device);
    buffer = ApplyValueParametersGLES(applier, globals, buffer);
    // Counts the value parameters that came before the current constant buffer. With 5 globals and
    // a first buffer of 3 parameters, the bases are 0 for the globals, then 5, then 8 for the
    // second buffer.
    unsigned indexBase = (unsigned)globals.size();
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
    {
        const int slot = state.constantBuffers.FindAndBindCB(cb.m_Name.index, cb.m_BindIndex, cb.m_Size);
        GLESGpuProgramApplier cbApplier(m_UniformCache, cb.m_ValueParams.data(), indexBase, slot, device);
        buffer = ApplyValueParametersGLES(cbApplier, cb.m_ValueParams, buffer);
        indexBase += (unsigned)cb.m_ValueParams.size();
    }
    if (device)
        buffer = GpuProgram::ApplyTextureParameters(buffer, *device, kShaderFragment);
    else
    {
        // Without a device the textures cannot be set, but their section must still be stepped
        // over: a 4-byte count followed by that many records. Otherwise the storage buffer section
        // would be read from the wrong place.
        uint32_t textureCount = 0;
        memcpy(&textureCount, buffer, 4);
        buffer += 4 + (size_t)textureCount * sizeof(GfxTextureParam);
    }

    // The buffer section: storage buffers the program reads or writes, with their counters.
    GfxDeviceGLES* gles = dynamic_cast<GfxDeviceGLES*>(device);
    ComputeGLES* compute = gles ? gles->GetCompute() : nullptr;
    const dynamic_array<GpuProgramParameters::BufferParameter>& bufferParams = params.GetBufferParams();
    for (;;)
    {
        uint32_t index, id;
        memcpy(&index, buffer, 4);
        // The end mark is a lone 4-byte index, so the id is read only after this test.
        if (index == 0xFFFFFFFFu)
            break;
        memcpy(&id, buffer + 4, 4);
        // The position moves on before the entry is judged, so a skipped entry does not shift the
        // ones after it.
        buffer += 8;
        if (id == 0 || index >= bufferParams.size() || !compute)
            continue;
        const GpuProgramParameters::BufferParameter& p = bufferParams[index];
        ComputeBufferCounter counter;
        counter.bindIndex = p.m_CounterBinding;
        counter.offset = p.m_CounterOffset;
        compute->SetComputeBuffer(ComputeBufferID(id), p.m_Index, counter, false, false);
    }
}

// Sends just the listed built-in matrices to the program that is already current, without a packed
// buffer. It declines when another program is current or when constant buffers exist. A false
// result can also come halfway through the loop, after some matrices were sent, so the caller
// cannot take it to mean that nothing changed.
bool GlslGpuProgramGLES::ApplyBuiltinMatricesGLES(const GpuProgramParameters& params, const BuiltinShaderMatrixParam* which,
                                                  int count, const BuiltinShaderParamValues& values)
{
    if (m_Program == 0 || !g_DeviceStateGLES || !gGL || gGL->GetCachedProgram() != m_Program || !params.GetConstantBuffers().empty())
        return false;
    const GpuProgramParameters::ValueParameterArray& globals = params.GetValueParams();
    GLESGpuProgramApplier applier(m_UniformCache, globals.data(), 0, -1, nullptr);
    // The matrices follow the floats and vectors.
    for (size_t i = (size_t)(params.GetFloatCount() + params.GetVectorCount()); i < globals.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& p = globals[i];
        if (!p.m_Name.IsBuiltinMatrix())
            continue;
        const int builtin = p.m_Name.BuiltinIndex();
        if (std::find(which, which + count, (BuiltinShaderMatrixParam)builtin) == which + count)
            continue;
        // What the values section sends: the built-in's elements, zeros past them.
        const int elements = p.m_ArraySize > 0 ? p.m_ArraySize : 1;
        // An index beyond the built-in range counts as having no elements. As at least one is
        // always wanted, such a parameter ends the call with false.
        const int available = builtin < kShaderMatBuiltinCount ? GetBuiltinMatrixParamArraySize((BuiltinShaderMatrixParam)builtin) : 0;
        if (elements > available)
            return false;
        // ApplyMatrix does not go through the uniform cache, so sending matrices on this path
        // leaves no outdated entry there.
        applier.ApplyMatrix(p, &values.GetMatrixParam(builtin), (unsigned short)elements);
    }
    return true;
}

// Reads records of a 2-byte index, a 2-byte element count and the values, until a negative index
// ends the list. Returns the position after the end mark, where the caller's next section begins.
// A float array of 3 takes 4 + 12 = 16 bytes.
const uint8_t* ApplyValueParametersGLES(GLESGpuProgramApplier& applier, const dynamic_array<GpuProgramParameters::ValueParameter>& params,
                                        const uint8_t* buffer)
{
    for (;;)
    {
        int16_t index;
        uint16_t count;
        // Header fields are copied out bytewise, so they need no particular alignment in the
        // buffer.
        memcpy(&index, buffer, 2);
        memcpy(&count, buffer + 2, 2);
        buffer += 4;
        if (index < 0)
            return buffer;
        if ((size_t)index >= params.size())
            return buffer; // a list that does not belong to these parameters
        const GpuProgramParameters::ValueParameter& p = params[(size_t)index];
        if (p.IsMatrix())
        {
            applier.ApplyMatrix(p, reinterpret_cast<const Matrix4x4f*>(buffer), count);
            buffer += (size_t)count * 64;
        }
        else if (p.m_ColCount == 1)
        {
            applier.ApplyFloat(p, reinterpret_cast<const float*>(buffer), count);
            buffer += (size_t)count * 4;
        }
        else
        {
            applier.ApplyVector(p, reinterpret_cast<const Vector4f*>(buffer), count);
            // Vectors take 16 bytes per element in the buffer even when the parameter has just two
            // or three columns; ApplyVector removes the gaps where needed.
            buffer += (size_t)count * 16;
        }
    }
}

void GLESGpuProgramApplier::ApplyFloat(const GpuProgramParameters::ValueParameter& p, const float* values, unsigned short count)
{
    ApiGLES* api = gGL;
    if (!api || !g_DeviceStateGLES)
        return;
    // Type 0 is float. Other types arrive as floats too and are converted to integers before they
    // are sent.
    const bool isFloat = p.m_Type == 0;
    if (m_ConstantBufferSlot >= 0)
    {
        ConstantBuffersGLES& cbs = g_DeviceStateGLES->constantBuffers;
        if (count > 1)
        {
            // Array elements in a constant buffer are 16 bytes apart, as in the std140 layout.
            // Three floats go to f[0], f[4] and f[8], and 48 bytes are written, with zeros in
            // between.
            GlslScratch temp((size_t)count * 16);
            float* f = temp.As<float>();
            for (unsigned i = 0; i < count; ++i)
            {
                if (isFloat)
                    f[i * 4] = values[i];
                else
                {
                    const int32_t v = GlslToInt(values[i]);
                    // Copies the integer's bits unchanged into the float array; an assignment
                    // would convert the number back to a float.
                    memcpy(&f[i * 4], &v, 4);
                }
            }
            cbs.SetCBConstant(m_ConstantBufferSlot, p.m_Index, f, 16 * count);
        }
        else
        {
            if (isFloat)
                cbs.SetCBConstant(m_ConstantBufferSlot, p.m_Index, values, 4);
            else
            {
                const int32_t v = GlslToInt(values[0]);
                cbs.SetCBConstant(m_ConstantBufferSlot, p.m_Index, &v, 4);
            }
        }
        return;
    }
    // A false result means there is nothing to send. The cache receives the floats as given, even
    // for an integer uniform, so the conversion below is skipped as well.
    if (!m_Cache.UpdateUniform(CacheIndex(p), values, count))
        return;
    if (isFloat)
    {
        if (api->glUniform1fv)
            api->glUniform1fv(p.m_Index, count, values);
        return;
    }
    GlslScratch temp((size_t)count * 4);
    int32_t* ints = temp.As<int32_t>();
    for (unsigned i = 0; i < count; ++i)
        ints[i] = GlslToInt(values[i]);
    if (api->glUniform1iv)
        api->glUniform1iv(p.m_Index, count, ints);
}

void GLESGpuProgramApplier::ApplyVector(const GpuProgramParameters::ValueParameter& p, const Vector4f* vectors, unsigned short count)
{
    ApiGLES* api = gGL;
    if (!api || !g_DeviceStateGLES)
        return;
    const int c = p.m_ColCount;
    const bool isFloat = p.m_Type == 0;
    const float* src = reinterpret_cast<const float*>(vectors);
    if (m_ConstantBufferSlot >= 0)
    {
        ConstantBuffersGLES& cbs = g_DeviceStateGLES->constantBuffers;
        // A single vector writes only its own columns, since std140 may place a scalar right
        // behind a three-column vector: 12 bytes for one such vector. Arrays use the full 16-byte
        // step, so four of them write 64 bytes.
        const int size = count <= 1 ? 4 * c : 16 * count;
        if (isFloat)
        {
            // The source already has the 16-byte step of a constant buffer array and can be passed
            // on without a copy.
            cbs.SetCBConstant(m_ConstantBufferSlot, p.m_Index, vectors, size);
            return;
        }
        // At least one element is reserved, because a count of 0 still gives a size of 4 * c, and
        // that many zero bytes are then read from here.
        GlslScratch temp((size_t)(count ? count : 1) * 16);
        int32_t* ints = temp.As<int32_t>();
        for (unsigned i = 0; i < count; ++i)
            for (int k = 0; k < c && k < 4; ++k)
                ints[i * 4 + k] = GlslToInt(src[i * 4 + k]);
        cbs.SetCBConstant(m_ConstantBufferSlot, p.m_Index, ints, size);
        return;
    }
    // Four float columns have no gaps, so the source goes to GL directly.
    if (isFloat && c == 4)
    {
        if (m_Cache.UpdateUniform(CacheIndex(p), vectors, 4u * count) && api->glUniform4fv)
            api->glUniform4fv(p.m_Index, count, src);
        return;
    }
    if (c < 1 || c > 4)
        return;
    GlslScratch temp((size_t)count * (size_t)c * 4);
    if (isFloat)
    {
        float* packed = temp.As<float>();
        // glUniform2fv and glUniform3fv expect tightly packed values. For two three-column
        // vectors, source floats 0, 1, 2, 4, 5, 6 move to places 0 to 5.
        for (unsigned i = 0; i < count; ++i)
            for (int k = 0; k < c; ++k)
                packed[i * c + k] = src[i * 4 + k];
        if (!m_Cache.UpdateUniform(CacheIndex(p), packed, (unsigned)(count * c)))
            return;
        if (c == 2 && api->glUniform2fv)
            api->glUniform2fv(p.m_Index, count, packed);
        else if (c == 3 && api->glUniform3fv)
            api->glUniform3fv(p.m_Index, count, packed);
        return;
    }
    int32_t* packed = temp.As<int32_t>();
    for (unsigned i = 0; i < count; ++i)
        for (int k = 0; k < c; ++k)
            packed[i * c + k] = GlslToInt(src[i * 4 + k]);
    // Unlike in ApplyFloat, the cache gets the converted integers here, so a change in the
    // fraction alone leaves the cached data the same.
    if (!m_Cache.UpdateUniform(CacheIndex(p), packed, (unsigned)(count * c)))
        return;
    if (c == 2 && api->glUniform2iv)
        api->glUniform2iv(p.m_Index, count, packed);
    else if (c == 3 && api->glUniform3iv)
        api->glUniform3iv(p.m_Index, count, packed);
    else if (c == 4 && api->glUniform4iv)
        api->glUniform4iv(p.m_Index, count, packed);
}

// Handles 4x4 and 3x3 parameters; other shapes send nothing. The uniforms are written on each call
// without asking the uniform cache.
void GLESGpuProgramApplier::ApplyMatrix(const GpuProgramParameters::ValueParameter& p, const Matrix4x4f* matrices, unsigned short count)
{
    ApiGLES* api = gGL;
    if (!api || !g_DeviceStateGLES)
        return;
    // Set when the matrix is to be uploaded as an array of vectors. The data is the same, but the
    // GL call and its count change: two 4x4 matrices become eight four-column vectors.
    const bool asVectors = (p.m_Flags & 2) != 0;
    const float* src = reinterpret_cast<const float*>(matrices);
    if (p.m_RowCount == 4 && p.m_ColCount == 4)
    {
        if (m_ConstantBufferSlot >= 0)
            g_DeviceStateGLES->constantBuffers.SetCBConstant(m_ConstantBufferSlot, p.m_Index, matrices, 64 * count);
        else if (asVectors)
        {
            if (api->glUniform4fv)
                api->glUniform4fv(p.m_Index, 4 * count, src);
        }
        else if (api->glUniformMatrix4fv)
            api->glUniformMatrix4fv(p.m_Index, count, GL_FALSE, src);
        return;
    }
    if (p.m_RowCount == 3 && p.m_ColCount == 3)
    {
        // Nine floats of 4 bytes make the 36 bytes per matrix.
        GlslScratch temp((size_t)count * 36);
        Matrix3x3f* reduced = temp.As<Matrix3x3f>();
        for (unsigned i = 0; i < count; ++i)
            reduced[i] = Matrix3x3f(matrices[i]);
        const float* f = reinterpret_cast<const float*>(reduced);
        if (m_ConstantBufferSlot >= 0)
            g_DeviceStateGLES->constantBuffers.SetCBConstant(m_ConstantBufferSlot, p.m_Index, f, 36 * count);
        else if (asVectors)
        {
            if (api->glUniform3fv)
                api->glUniform3fv(p.m_Index, 3 * count, f);
        }
        else if (api->glUniformMatrix3fv)
            api->glUniformMatrix3fv(p.m_Index, count, GL_FALSE, f);
    }
}

// Returns an object even when compiling fails; the failure shows in its m_NotSupported flag and
// not as a null pointer.
GpuProgram* CreateGlslGpuProgramGLES(ShaderGpuProgramType type, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output)
{
    return OSTRA_NEW(GlslGpuProgramGLES, kMemShader)(type, blob, output);
}
