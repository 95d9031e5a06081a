/*
 * Checks the name tables for four kinds of built-in shader parameter, along with the default
 * parameter values and the records kept for instance matrices. Index-to-name and name-to-index
 * calls are played against each other, then literal tables pin chosen names, aliases and array
 * sizes to fixed numbers. The names must be initialised before a lookup, which the shared fixture
 * does ahead of each of its tests. The default-value test looks up no names and so runs without
 * that fixture.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "ShaderBase/ShaderBaseTestSupport.h"

namespace BuiltinShaderParamsTestsSupport
{
class BuiltinShaderParamsTest : public ::testing::Test
{
protected:
    // Runs again before each test of the fixture, so the initialiser is called repeatedly in one
    // process and has to tolerate that.
    void SetUp() override { InitializeBuiltinShaderParamNames(); }
};

// Answers whether a name belongs to the kind and writes its index through the pointer. The tests
// pass null where only the yes or no matters.
typedef bool (*LookupFunc)(const char*, int*);
typedef const char* (*NameFunc)(int);

struct KindTable
{
    const char* kind;
    LookupFunc lookup;
    NameFunc name;
    int count;
};

// The round-trip, cross-kind and miss checks all loop over these rows, so a kind added here is
// covered by them without further code. A row must pair the lookup, name function and count of the
// same kind.
const KindTable kKinds[] = {
    {"instance matrix", IsShaderInstanceMatrixParam, GetShaderInstanceMatrixParamName, kShaderInstanceMatCount},
    {"vector", IsVectorBuiltinParam, GetBuiltinVectorParamName, kShaderVecBuiltinCount},
    {"matrix", IsMatrixBuiltinParam, GetBuiltinMatrixParamName, kShaderMatBuiltinCount},
    {"texture environment", IsTexEnvBuiltinParam, GetBuiltinTexEnvParamName, kShaderTexEnvBuiltinCount},
};
} // namespace
using namespace BuiltinShaderParamsTestsSupport;

// Goes from index to name and back within a kind, then offers the same name to the other kinds,
// which must refuse it. A name present in two tables would make its kind depend on which lookup
// ran first.
TEST_F(BuiltinShaderParamsTest, EveryBaseNameAnswersItsOwnIndexAndOnlyInItsOwnKind)
{
    for (const KindTable& kind : kKinds)
    {
        for (int i = 0; i < kind.count; ++i)
        {
            const char* name = kind.name(i);
            // Stops the test here, because an index without a name would make the lookups below
            // meaningless.
            ASSERT_STRNE("<noninit>", name) << kind.kind << " " << i;
            // Starts at -1, which is no valid index, so a lookup that returns true without writing
            // the index still fails the comparison.
            int index = -1;
            EXPECT_TRUE(kind.lookup(name, &index)) << name;
            EXPECT_EQ(i, index) << name;
            for (const KindTable& other : kKinds)
            {
                // Comparing addresses is enough to skip the kind itself, since both loops take
                // references into the same array.
                if (&other != &kind)
                {
                    EXPECT_FALSE(other.lookup(name, nullptr)) << name << " is also a " << other.kind;
                }
            }
        }
        // Valid indices run from 0 to count - 1. One past the end and -1 must both give the
        // "<noninit>" text rather than read outside the table.
        EXPECT_STREQ("<noninit>", kind.name(kind.count)) << kind.kind;
        EXPECT_STREQ("<noninit>", kind.name(-1)) << kind.kind;
    }
}

// The round trip above would still pass if two names had swapped places in a table. These literals
// catch that: vector 70, for example, has to be "_Time".
TEST_F(BuiltinShaderParamsTest, BaseNamesSpotChecks)
{
    struct Case
    {
        NameFunc name;
        int index;
        const char* expected;
    } cases[] = {
        {GetBuiltinVectorParamName, 3, "ostra_LightColor3"},
        {GetBuiltinVectorParamName, 15, "ostra_LightPosition7"},
        {GetBuiltinVectorParamName, 38, "_ProjectionParams"},
        {GetBuiltinVectorParamName, 56, "ostra_ShadowSplitSpheres3"},
        {GetBuiltinVectorParamName, 70, "_Time"},
        {GetBuiltinVectorParamName, 93, "ostra_CameraWorldClipPlanes5"},
        {GetBuiltinVectorParamName, 106, "_PlanarReflectionBiTangent2"},
        {GetBuiltinVectorParamName, 115, "ostra_SpecCube1_ProbePosition"},
        {GetBuiltinVectorParamName, 122, "ostra_StereoEyeIndex"},
        {GetBuiltinMatrixParamName, 0, "glstate_matrix_projection"},
        {GetBuiltinMatrixParamName, 18, "ostra_ProbeVolumeWorldToObject"},
        {GetShaderInstanceMatrixParamName, 5, "glstate_matrix_invtrans_modelview0"},
        {GetBuiltinTexEnvParamName, 8, "blackCube"},
        {GetBuiltinTexEnvParamName, 24, "ostra_ProbeVolumeSH"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, c.name(c.index)) << c.index;
}

// An alias answers the index of the base name, and an array name without a number answers its
// first element. So "ostra_LightPosition" gives 8, the same as "glstate_light0_position", and
// "glstate_light3_position" gives 8 + 3 = 11.
TEST_F(BuiltinShaderParamsTest, EveryAliasAndArrayNameAnswersItsIndex)
{
    struct Case
    {
        LookupFunc lookup;
        const char* name;
        int index;
    } cases[] = {
        {IsShaderInstanceMatrixParam, "_Object2World", 2},
        {IsShaderInstanceMatrixParam, "_World2Object", 3},
        {IsMatrixBuiltinParam, "_World2Shadow", 6},
        {IsMatrixBuiltinParam, "_World2Shadow0", 6},
        {IsMatrixBuiltinParam, "_World2Shadow1", 7},
        {IsMatrixBuiltinParam, "_World2Shadow2", 8},
        {IsMatrixBuiltinParam, "_World2Shadow3", 9},
        {IsMatrixBuiltinParam, "ostra_World2Shadow", 6},
        {IsMatrixBuiltinParam, "ostra_World2Shadow0", 6},
        {IsMatrixBuiltinParam, "ostra_World2Shadow1", 7},
        {IsMatrixBuiltinParam, "ostra_World2Shadow2", 8},
        {IsMatrixBuiltinParam, "ostra_World2Shadow3", 9},
        {IsMatrixBuiltinParam, "_WorldToCamera", 4},
        {IsMatrixBuiltinParam, "_CameraToWorld", 5},
        {IsMatrixBuiltinParam, "_GUIClipTextureMatrix", 14},
        {IsMatrixBuiltinParam, "_LightMatrix0", 15},
        {IsMatrixBuiltinParam, "_Projector", 11},
        {IsMatrixBuiltinParam, "_ProjectorDistance", 12},
        {IsMatrixBuiltinParam, "_ProjectorClip", 13},
        {IsMatrixBuiltinParam, "ostra_WorldToShadow", 6},
        {IsVectorBuiltinParam, "glstate_light0_diffuse", 0},
        {IsVectorBuiltinParam, "glstate_light3_diffuse", 3},
        {IsVectorBuiltinParam, "glstate_light0_position", 8},
        {IsVectorBuiltinParam, "glstate_light3_position", 11},
        {IsVectorBuiltinParam, "glstate_light0_attenuation", 24},
        {IsVectorBuiltinParam, "glstate_light3_attenuation", 27},
        {IsVectorBuiltinParam, "glstate_light0_spotDirection", 16},
        {IsVectorBuiltinParam, "glstate_light3_spotDirection", 19},
        {IsVectorBuiltinParam, "ostra_LightColor", 0},
        {IsVectorBuiltinParam, "ostra_LightPosition", 8},
        {IsVectorBuiltinParam, "ostra_SpotDirection", 16},
        {IsVectorBuiltinParam, "ostra_LightAtten", 24},
        {IsVectorBuiltinParam, "_ShadowOffsets", 45},
        {IsVectorBuiltinParam, "ostra_ShadowSplitSpheres", 53},
        {IsVectorBuiltinParam, "ostra_CameraWorldClipPlanes", 88},
    };
    for (const Case& c : cases)
    {
        int index = -1;
        EXPECT_TRUE(c.lookup(c.name, &index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
    }
    // Lookups are exact and case-sensitive.
    for (const char* miss : {"_time", "_TIME", "_Tim", "_Time ", "", "ostra_LightColor8", "_World2Shadow4"})
        for (const KindTable& kind : kKinds)
            EXPECT_FALSE(kind.lookup(miss, nullptr)) << "'" << miss << "' as " << kind.kind;
}

TEST_F(BuiltinShaderParamsTest, ArraySizesAreRecordedAtTheFirstElementOnly)
{
    const struct
    {
        int first;
        int count;
    } vectorArrays[] = {{0, 8}, {8, 8}, {16, 8}, {24, 8}, {45, 4}, {53, 4}, {88, 6}};
    // Builds the full expected table: size 1 throughout, then the array length at each first
    // element. The pair {8, 8} sets entry 8 to 8 and leaves entries 9 to 15 at 1.
    int expected[kShaderVecBuiltinCount];
    for (int& e : expected)
        e = 1;
    for (auto a : vectorArrays)
        expected[a.first] = a.count;
    for (int i = 0; i < kShaderVecBuiltinCount; ++i)
        EXPECT_EQ(expected[i], GetBuiltinVectorParamArraySize((BuiltinShaderVectorParam)i)) << i;
    // The one matrix array starts at index 6 and has 4 elements, which are the shadow matrices 6
    // to 9.
    for (int i = 0; i < kShaderMatBuiltinCount; ++i)
        EXPECT_EQ(i == 6 ? 4 : 1, GetBuiltinMatrixParamArraySize((BuiltinShaderMatrixParam)i)) << i;

    // Adds up the answers for the eight array names, so a total below 8 shows that one was refused
    // but not which.
    int arrayNames = 0;
    for (const char* name : {"ostra_LightColor", "ostra_LightPosition", "ostra_SpotDirection", "ostra_LightAtten",
                             "_ShadowOffsets", "ostra_ShadowSplitSpheres", "ostra_CameraWorldClipPlanes",
                             "ostra_WorldToShadow"})
        arrayNames += IsBuiltinArrayName(name);
    EXPECT_EQ(8, arrayNames);
    // Resolving to the first element does not make a name an array name: "_World2Shadow" looks up
    // as matrix 6 but is refused here, as are numbered elements and plain vectors.
    for (const char* name : {"ostra_LightColor0", "_World2Shadow", "_Time", "glstate_light0_diffuse"})
        EXPECT_FALSE(IsBuiltinArrayName(name)) << name;
}

TEST_F(BuiltinShaderParamsTest, InitialiseTwiceKeepsTheTables)
{
    // SetUp has already filled the tables, so this is a second fill within the test. An alias is
    // checked because it must still lead to index 8 afterwards.
    InitializeBuiltinShaderParamNames();
    int index = -1;
    EXPECT_TRUE(IsMatrixBuiltinParam("_World2Shadow2", &index));
    EXPECT_EQ(8, index);
}

TEST(BuiltinShaderParamValuesTest, StartsZeroWithLightPositionsAtXOneAndEmptyTextures)
{
    BuiltinShaderParamValues values;
    for (int i = 0; i < kShaderVecBuiltinCount; ++i)
    {
        const Vector4f& v = values.GetVectorParam(i);
        // The eight light positions start as (1, 0, 0, 0), while the other vectors start at zero.
        const float x = (i >= kShaderVecLightPosition0 && i < kShaderVecLightPosition0 + 8) ? 1.0f : 0.0f;
        EXPECT_EQ(Vector4f(x, 0, 0, 0), v) << i;
    }
    for (int i = 0; i < kShaderMatBuiltinCount; ++i)
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(0.0f, values.GetMatrixParam(i)[e]);
    for (int i = 0; i < kShaderTexEnvBuiltinCount; ++i)
    {
        // A fresh texture environment is not all zero bytes: m_PropDim starts at 6 and
        // m_DefaultTextureName at -1, so clearing the memory would not reproduce it.
        const ZazovoDor::TexEnv& t = values.GetTexEnvParam(i);
        EXPECT_EQ(0u, t.m_TextureID.m_ID);
        EXPECT_EQ(0, t.m_TexDim);
        EXPECT_EQ(6, t.m_PropDim);
        EXPECT_EQ(-1, t.m_DefaultTextureName);
    }
}

TEST_F(BuiltinShaderParamsTest, CheckMatrixParamFillsOnlyInstanceMatrixRecords)
{
    BuiltinShaderParamIndices indices;
    for (int i = 0; i < kShaderInstanceMatCount; ++i)
        EXPECT_EQ(-1, indices.mat[i].gpuIndex);

    // The alias has to land in the same record as the base name, and the final true is stored as
    // flags 1.
    EXPECT_TRUE(indices.CheckMatrixParam("_Object2World", 7, 4, 4, 0x00400012, true));
    EXPECT_EQ(7, indices.mat[kShaderInstanceMatM].gpuIndex);
    EXPECT_EQ(4, indices.mat[kShaderInstanceMatM].rows);
    EXPECT_EQ(4, indices.mat[kShaderInstanceMatM].cols);
    EXPECT_EQ(0x00400012u, indices.mat[kShaderInstanceMatM].constantBufferKey);
    EXPECT_EQ(1, indices.mat[kShaderInstanceMatM].flags);

    // A negative GPU index means the matrix is not in a buffer.
    EXPECT_TRUE(indices.CheckMatrixParam("glstate_matrix_mvp", -1, 4, 4, 0x1234, false));
    EXPECT_EQ(0u, indices.mat[kShaderInstanceMatMVP].constantBufferKey);

    // "ostra_MatrixV" is a built-in matrix but not an instance matrix, so it is refused just like
    // the unrelated "_Color".
    EXPECT_FALSE(indices.CheckMatrixParam("ostra_MatrixV", 3, 4, 4, 0, false));
    EXPECT_FALSE(indices.CheckMatrixParam("_Color", 3, 4, 4, 0, false));
    // The refused calls passed GPU index 3; a record still at -1 shows they did not write it here.
    EXPECT_EQ(-1, indices.mat[kShaderInstanceMatMV].gpuIndex);
}
