/*
 * Turns the names of engine-supplied shader parameters into indices and back, and sets the
 * starting values of the block that holds their data. The constant tables list one base name per
 * index; initialization copies them, with aliases and bare array names, into sorted maps, one for
 * each of four kinds. Lookups by name and the array sizes go through those shared maps and so need
 * initialization first, while lookups from index to name and the test for array names read the
 * constant tables directly. Recording where a GPU program reads a per-object matrix builds on the
 * same name lookup.
 */
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

namespace
{
const char* const kNonInit = "<noninit>";

// Position in each base table is the parameter's index, so the order has to match the enums in the
// header. A count raised without a name added would leave a null pointer at the end, which the
// sort would then hand to strcmp.
const char* const kInstanceMatrixNames[kShaderInstanceMatCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "ostra_ObjectToWorld", "ostra_WorldToObject",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0"};

const char* const kMatrixNames[kShaderMatBuiltinCount] = {
    "glstate_matrix_projection", "ostra_MatrixV", "ostra_MatrixInvV", "ostra_MatrixVP", "ostra_WorldToCamera",
    "ostra_CameraToWorld", "ostra_WorldToShadow0", "ostra_WorldToShadow1", "ostra_WorldToShadow2",
    "ostra_WorldToShadow3", "ostra_LightmapMatrix", "ostra_Projector", "ostra_ProjectorDistance",
    "ostra_ProjectorClip", "ostra_GUIClipTextureMatrix", "ostra_WorldToLight", "ostra_CameraProjection",
    "ostra_CameraInvProjection", "ostra_ProbeVolumeWorldToObject"};

// Adjacent string literals join at compile time, so OSTRA_NUMBERED4("_ShadowOffsets") yields
// "_ShadowOffsets0" to "_ShadowOffsets3" and fills four consecutive indices.
#define OSTRA_NUMBERED4(base) base "0", base "1", base "2", base "3"
#define OSTRA_NUMBERED8(base) base "0", base "1", base "2", base "3", base "4", base "5", base "6", base "7"

// Similar names can be separate parameters: "ostra_LightColor0" is index 0, while "_LightColor0"
// is index 35.
const char* const kVectorNames[kShaderVecBuiltinCount] = {
    OSTRA_NUMBERED8("ostra_LightColor"),
    OSTRA_NUMBERED8("ostra_LightPosition"),
    OSTRA_NUMBERED8("ostra_SpotDirection"),
    OSTRA_NUMBERED8("ostra_LightAtten"),
    "ostra_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "ostra_WorldTransformParams", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
    "ostra_OrthoParams", "_LightPositionRange", "ostra_Ambient", "ostra_LightmapFade",
    OSTRA_NUMBERED4("_ShadowOffsets"),
    "_LightShadowData", "ostra_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    OSTRA_NUMBERED4("ostra_ShadowSplitSpheres"),
    "ostra_ShadowSplitSqRadii", "ostra_ShadowCascadeScales", "ostra_ShadowFadeCenterAndType", "ostra_LODFade",
    "ostra_LightmapST", "ostra_DynamicLightmapST",
    "ostra_SHAr", "ostra_SHAg", "ostra_SHAb", "ostra_SHBr", "ostra_SHBg", "ostra_SHBb", "ostra_SHC",
    "_Time", "_SinTime", "_CosTime", "_PiTime", "ostra_DeltaTime",
    "ostra_4LightPosX0", "ostra_4LightPosY0", "ostra_4LightPosZ0", "ostra_4LightAtten0",
    "ostra_FogStart", "ostra_FogEnd", "ostra_FogDensity", "ostra_FogColor", "ostra_FogParams",
    "ostra_ColorSpaceGrey", "ostra_ColorSpaceDouble", "ostra_ColorSpaceLuminance", "ostra_NPOTScale",
    "ostra_CameraWorldClipPlanes0", "ostra_CameraWorldClipPlanes1", "ostra_CameraWorldClipPlanes2",
    "ostra_CameraWorldClipPlanes3", "ostra_CameraWorldClipPlanes4", "ostra_CameraWorldClipPlanes5",
    "ostra_AmbientSky", "ostra_AmbientEquator", "ostra_AmbientGround", "ostra_ColorSpaceDielectricSpec",
    "_PlanarReflection0", "_PlanarReflection1", "_PlanarReflection2",
    "_PlanarReflectionTangent0", "_PlanarReflectionTangent1", "_PlanarReflectionTangent2",
    "_PlanarReflectionBiTangent0", "_PlanarReflectionBiTangent1", "_PlanarReflectionBiTangent2",
    "ostra_IndirectSpecColor",
    "ostra_SpecCube0_HDR", "ostra_SpecCube0_BoxMax", "ostra_SpecCube0_BoxMin", "ostra_SpecCube0_ProbePosition",
    "ostra_SpecCube1_HDR", "ostra_SpecCube1_BoxMax", "ostra_SpecCube1_BoxMin", "ostra_SpecCube1_ProbePosition",
    "ostra_BillboardNormal", "ostra_BillboardTangent", "ostra_BillboardCameraParams",
    "ostra_ProbeVolumeMin", "ostra_ProbeVolumeSizeInv", "ostra_ProbeVolumeParams",
    "ostra_StereoEyeIndex"};

#undef OSTRA_NUMBERED4
#undef OSTRA_NUMBERED8

const char* const kTexEnvNames[kShaderTexEnvBuiltinCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube", "lightmap",
    "ostra_Lightmap", "ostra_LightmapInd", "ostra_DynamicLightmap", "ostra_DynamicDirectionality",
    "ostra_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D", "ostra_RandomRotation16", "ostra_NHxRoughness",
    "ostra_SpecCube0", "ostra_SpecCube1", "_PlanarReflectionTex0", "_PlanarReflectionTex1",
    "_PlanarReflectionTex2", "ostra_ProbeVolumeSH"};

// A second name for an existing index. Aliases work in one direction only: "_Object2World" finds
// 2, but index 2 gives back "ostra_ObjectToWorld".
struct NameAlias
{
    const char* name;
    int index;
};

const NameAlias kInstanceMatrixAliases[] = {{"_Object2World", 2}, {"_World2Object", 3}};

// The indices are written out as numbers, so moving an entry of kMatrixNames means changing them
// here and in kMatrixArrays too.
const NameAlias kMatrixAliases[] = {
    {"_World2Shadow", 6}, {"_World2Shadow0", 6}, {"_World2Shadow1", 7}, {"_World2Shadow2", 8},
    {"_World2Shadow3", 9}, {"ostra_World2Shadow", 6}, {"ostra_World2Shadow0", 6}, {"ostra_World2Shadow1", 7},
    {"ostra_World2Shadow2", 8}, {"ostra_World2Shadow3", 9}, {"_WorldToCamera", 4}, {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15}, {"_Projector", 11}, {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13}};

// These cover the first four of the eight lights. Each number is the group's first index plus the
// light: the attenuation of light 2 is 24 + 2 = 26.
const NameAlias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1}, {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3}, {"glstate_light0_position", 8}, {"glstate_light1_position", 9},
    {"glstate_light2_position", 10}, {"glstate_light3_position", 11}, {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25}, {"glstate_light2_attenuation", 26}, {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19}};

// An array's bare name, its element count and the index of its first element. The elements must be
// consecutive in the base table: six clip planes from 88 take 88 to 93.
struct ArrayName
{
    const char* name;
    int count;
    int first;
};

const ArrayName kVectorArrays[] = {{"ostra_LightColor", 8, 0},          {"ostra_LightPosition", 8, 8},
                                   {"ostra_SpotDirection", 8, 16},      {"ostra_LightAtten", 8, 24},
                                   {"_ShadowOffsets", 4, 45},           {"ostra_ShadowSplitSpheres", 4, 53},
                                   {"ostra_CameraWorldClipPlanes", 6, 88}};
const ArrayName kMatrixArrays[] = {{"ostra_WorldToShadow", 4, 6}};

template<size_t N, typename T>
constexpr size_t CountOf(const T (&)[N])
{
    return N;
}

// The name is a borrowed pointer to a string literal, so copying and sorting entries moves no text
// and nothing has to be freed.
struct NameEntry
{
    const char* name;
    int32_t index;
};

// One sorted name map, with the array sizes of its kind where it has arrays.
struct NameMap
{
    dynamic_array<NameEntry> entries;
    // Indexed by parameter, not by position in entries, so sorting the names leaves it valid. It
    // stays empty for the kinds added without array sizes.
    dynamic_array<uint16_t> arraySizes;

    NameMap() : entries(kMemShader), arraySizes(kMemShader) {}

    void AddBase(const char* const* names, size_t count, bool withArraySizes)
    {
        for (size_t i = 0; i < count; ++i)
        {
            entries.push_back(NameEntry{names[i], (int32_t)i});
            if (withArraySizes)
                arraySizes.push_back(1);
        }
    }
    void AddAliases(const NameAlias* aliases, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            entries.push_back(NameEntry{aliases[i].name, aliases[i].index});
    }
    // Needs AddBase with array sizes to have run, because it overwrites an element that call
    // created. The bare name shares its index with element 0: "_ShadowOffsets" and
    // "_ShadowOffsets0" both find 45, whose size becomes 4, while 46 to 48 keep 1.
    void AddArrays(const ArrayName* arrays, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            entries.push_back(NameEntry{arrays[i].name, arrays[i].first});
            arraySizes[arrays[i].first] = (uint16_t)arrays[i].count;
        }
    }
    // Must follow the last Add call, since Find does a binary search and relies on this strcmp
    // order.
    void Sort()
    {
        std::sort(entries.begin(), entries.end(),
                  [](const NameEntry& a, const NameEntry& b) { return strcmp(a.name, b.name) < 0; });
    }
    bool Find(const char* name, int* index) const
    {
        const NameEntry* it = std::lower_bound(entries.begin(), entries.end(), name,
                                               [](const NameEntry& e, const char* n) { return strcmp(e.name, n) < 0; });
        // lower_bound stops at the first name not less than the one sought, so an absent name
        // lands on its neighbour or on the end; only an exact match counts.
        if (it == entries.end() || strcmp(it->name, name) != 0)
            return false;
        if (index)
            *index = it->index;
        return true;
    }
};

struct BuiltinNameMaps
{
    NameMap instanceMatrices;
    NameMap vectors;
    NameMap matrices;
    NameMap texEnvs;
};

// Null before initialization and after cleanup; the lookups by name and the array size queries
// test for that.
BuiltinNameMaps* s_Maps = nullptr;

// Takes the map as a pointer to member so that s_Maps is tested before any map is picked from it.
// On failure the caller's index is left as it was.
bool FindIn(NameMap BuiltinNameMaps::*map, const char* name, int* index)
{
    if (s_Maps == nullptr || name == nullptr)
        return false;
    return (s_Maps->*map).Find(name, index);
}
} // namespace

// The start-up code for property names calls this before it interns any name, because interning
// asks these maps whether a name is built in.
void InitializeBuiltinShaderParamNames()
{
    if (s_Maps != nullptr)
        return;
    s_Maps = OSTRA_NEW(BuiltinNameMaps, kMemShader);

    s_Maps->instanceMatrices.AddBase(kInstanceMatrixNames, kShaderInstanceMatCount, false);
    s_Maps->instanceMatrices.AddAliases(kInstanceMatrixAliases, CountOf(kInstanceMatrixAliases));
    s_Maps->instanceMatrices.Sort();

    s_Maps->vectors.AddBase(kVectorNames, kShaderVecBuiltinCount, true);
    s_Maps->vectors.AddAliases(kVectorAliases, CountOf(kVectorAliases));
    s_Maps->vectors.AddArrays(kVectorArrays, CountOf(kVectorArrays));
    s_Maps->vectors.Sort();

    s_Maps->matrices.AddBase(kMatrixNames, kShaderMatBuiltinCount, true);
    s_Maps->matrices.AddAliases(kMatrixAliases, CountOf(kMatrixAliases));
    s_Maps->matrices.AddArrays(kMatrixArrays, CountOf(kMatrixArrays));
    s_Maps->matrices.Sort();

    s_Maps->texEnvs.AddBase(kTexEnvNames, kShaderTexEnvBuiltinCount, false);
    s_Maps->texEnvs.Sort();
}

void CleanupBuiltinShaderParamNames()
{
    OSTRA_DELETE(s_Maps, kMemShader);
    // Back to null, so that later lookups fail cleanly and a new initialization builds the maps
    // again.
    s_Maps = nullptr;
}

bool IsShaderInstanceMatrixParam(const char* name, int* index)
{
    return FindIn(&BuiltinNameMaps::instanceMatrices, name, index);
}
bool IsVectorBuiltinParam(const char* name, int* index)
{
    return FindIn(&BuiltinNameMaps::vectors, name, index);
}
bool IsMatrixBuiltinParam(const char* name, int* index)
{
    return FindIn(&BuiltinNameMaps::matrices, name, index);
}
bool IsTexEnvBuiltinParam(const char* name, int* index)
{
    return FindIn(&BuiltinNameMaps::texEnvs, name, index);
}

const char* GetShaderInstanceMatrixParamName(int index)
{
    // The unsigned cast covers both ends in one comparison: -1 becomes a huge value and gives
    // "<noninit>".
    return (unsigned)index < (unsigned)kShaderInstanceMatCount ? kInstanceMatrixNames[index] : kNonInit;
}
const char* GetBuiltinMatrixParamName(int index)
{
    return (unsigned)index < (unsigned)kShaderMatBuiltinCount ? kMatrixNames[index] : kNonInit;
}
const char* GetBuiltinVectorParamName(int index)
{
    return (unsigned)index < (unsigned)kShaderVecBuiltinCount ? kVectorNames[index] : kNonInit;
}
const char* GetBuiltinTexEnvParamName(int index)
{
    return (unsigned)index < (unsigned)kShaderTexEnvBuiltinCount ? kTexEnvNames[index] : kNonInit;
}

// Matches only the bare names in the array tables. An element such as "ostra_LightColor0" gives
// false, and so does the alias "ostra_World2Shadow", although that one resolves to index 6, where
// an array starts.
bool IsBuiltinArrayName(const char* name)
{
    if (name == nullptr)
        return false;
    for (const ArrayName& a : kVectorArrays)
        if (strcmp(a.name, name) == 0)
            return true;
    for (const ArrayName& a : kMatrixArrays)
        if (strcmp(a.name, name) == 0)
            return true;
    return false;
}

int GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam param)
{
    // Without maps, or for an index outside the table, the answer is 1, as for a single vector.
    if (s_Maps == nullptr || (unsigned)param >= s_Maps->vectors.arraySizes.size())
        return 1;
    return s_Maps->vectors.arraySizes[param];
}

int GetBuiltinMatrixParamArraySize(BuiltinShaderMatrixParam param)
{
    if (s_Maps == nullptr || (unsigned)param >= s_Maps->matrices.arraySizes.size())
        return 1;
    return s_Maps->matrices.arraySizes[param];
}

// Matrices start as all zeros, not as identity. The eight light positions, indices 8 to 15, start
// as (1, 0, 0, 0), the other vectors as zero.
BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    memset(m_Vectors, 0, sizeof(m_Vectors));
    memset(m_Matrices, 0, sizeof(m_Matrices));
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecLightPosition0 + i].x = 1.0f;
    // TexEnv's constructor gives {0, 0, 6, -1}.
}

bool BuiltinShaderParamIndices::CheckMatrixParam(const char* name, int index, int rows, int columns,
                                                 int constantBufferKey, bool flag)
{
    int which = -1;
    // Aliases count too, so "_World2Object" fills record 3. For any other name, and for every name
    // while the maps do not exist, no record is touched.
    if (!IsShaderInstanceMatrixParam(name, &which))
        return false;
    BuiltinMatrixParamRecord& record = mat[which];
    record.gpuIndex = index;
    record.rows = (uint16_t)rows;
    record.cols = (uint16_t)columns;
    // A negative index means the matrix is absent, so the key is cleared to 0 whatever the caller
    // passed. A second call for the same matrix replaces the whole record.
    record.constantBufferKey = index < 0 ? 0u : (uint32_t)constantBufferKey;
    record.flags = flag ? 1 : 0;
    return true;
}
