/*
 * Exercises ShaderPropertySheet, which packs named, typed shader values into one buffer, along
 * with the pass context that contains a sheet and the texture decode values that textures bring
 * with them. Setters find a property by name and type or append it; readers turn a name into an
 * index or byte offset and pass that to a typed getter. Indices are grouped by type and shift when
 * a property of an earlier type is added, whereas values stay in insertion order. Textures
 * therefore refer to their auxiliary vectors by position within the vector group. Gamma-flagged
 * values are converted when set, according to the colour space active then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "ShaderBase/ShaderBaseTestSupport.h"
#include "Support/LogCapture.h"

using shaderbase_test::Name;
using shaderbase_test::ScopedColorSpace;
typedef ShaderPropertySheet Sheet;

namespace
{
// Returns the value as stored, without converting gamma-flagged properties back. The lookup result
// is passed on unchecked, so the property must exist.
float StoredFloat(const Sheet& s, const char* name)
{
    return s.GetFloat(s.FindPropertyOffset(Name(name), Sheet::kShaderPropFloat));
}
Vector4f StoredVector(const Sheet& s, const char* name)
{
    return s.GetVector(s.FindPropertyOffset(Name(name), Sheet::kShaderPropVector));
}
// `relativeIndex` counts from the start of the vector group. Adding the group's begin gives the
// sheet-wide index, from which the byte offset follows.
Vector4f AuxVector(const Sheet& s, int relativeIndex)
{
    return s.GetVector(s.GetPropertyOffset(s.GetTypeBegin(Sheet::kShaderPropVector) + relativeIndex));
}
} // namespace

TEST(ShaderPropertySheetTest, PropertiesGroupByTypeWhileValuesKeepInsertionOrder)
{
    Sheet s(kMemShader);
    s.SetFloat(Name("_A"), 1.0f);
    s.SetVector(Name("_V"), Vector4f(1, 2, 3, 4));
    s.SetFloat(Name("_B"), 2.0f);
    EXPECT_EQ(3, s.GetPropertyCount());
    // Floats come before vectors, so adding _B after _V moves _V from index 1 to 2.
    EXPECT_EQ(0, s.FindPropertyIndex(Name("_A"), Sheet::kShaderPropFloat));
    EXPECT_EQ(1, s.FindPropertyIndex(Name("_B"), Sheet::kShaderPropFloat));
    EXPECT_EQ(2, s.FindPropertyIndex(Name("_V"), Sheet::kShaderPropVector));
    // The type is part of the lookup: a vector is not found when asked for as a float.
    EXPECT_EQ(-1, s.FindPropertyIndex(Name("_V"), Sheet::kShaderPropFloat));
    // Offsets follow insertion: _A takes bytes 0-3, _V 4-19 and _B 20-23, 24 bytes in total.
    EXPECT_EQ(0, s.FindPropertyOffset(Name("_A"), Sheet::kShaderPropFloat));
    EXPECT_EQ(4, s.FindPropertyOffset(Name("_V"), Sheet::kShaderPropVector));
    EXPECT_EQ(20, s.FindPropertyOffset(Name("_B"), Sheet::kShaderPropFloat));
    EXPECT_EQ(24u, s.GetValueBufferSize());
    EXPECT_TRUE(s.HasProperty(Name("_V")));
    EXPECT_FALSE(s.HasProperty(Name("_Missing")));

    // Setting again overwrites in place.
    s.SetFloat(Name("_A"), 5.0f);
    EXPECT_EQ(3, s.GetPropertyCount());
    EXPECT_EQ(5.0f, StoredFloat(s, "_A"));
    // kSetFlagAddNew appends without looking; lookups return the first.
    s.SetFloat(Name("_A"), 9.0f, Sheet::kSetFlagAddNew);
    EXPECT_EQ(4, s.GetPropertyCount());
    EXPECT_EQ(5.0f, StoredFloat(s, "_A"));

    Matrix4x4f m = Matrix4x4f::identity;
    m[12] = 7;
    s.SetMatrix(Name("_M"), m);
    s.SetComputeBuffer(Name("_Buf"), ComputeBufferID(42));
    EXPECT_EQ(7.0f, s.GetMatrix(s.FindPropertyOffset(Name("_M"), Sheet::kShaderPropMatrix))[12]);
    EXPECT_EQ(42u, s.GetComputeBuffer(s.FindPropertyOffset(Name("_Buf"), Sheet::kShaderPropBuffer)).m_ID);
}

TEST(ShaderPropertySheetTest, TextureByNameAddsThreeAuxiliaryVectorsFirst)
{
    Sheet s(kMemShader);
    ShaderTextureInfo tex;
    tex.textureID = TextureID(17);
    tex.texelSizeX = 1.0f / 64;
    tex.texelSizeY = 1.0f / 32;
    tex.gpuWidth = 64;
    tex.gpuHeight = 32;
    // One call creates four properties: the _ST, _TexelSize and _HDR vectors at indices 0 to 2,
    // and the texture at 3, since its type is ordered after vectors.
    s.SetTexture(Name("_MainTex"), &tex);

    ASSERT_EQ(4, s.GetPropertyCount());
    EXPECT_EQ(3, s.FindPropertyIndex(Name("_MainTex"), Sheet::kShaderPropTexture));
    const char* const aux[] = {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(i, s.FindPropertyIndex(Name(aux[i]), Sheet::kShaderPropVector)) << aux[i];
        EXPECT_TRUE(s.IsTextureAuxiliary(i));
    }
    const Sheet::TextureProperty& tp = s.GetTexture(s.FindTextureOffset(Name("_MainTex")));
    EXPECT_EQ(17u, tp.texEnv.m_TextureID.m_ID);
    EXPECT_EQ(kTexDim2D, tp.texEnv.m_TexDim);
    // These three are positions within the vector group, not sheet-wide indices; here the two
    // agree because no float precedes the vectors.
    EXPECT_EQ(0, tp.scaleOffsetIndex);
    EXPECT_EQ(1, tp.texelSizeIndex);
    EXPECT_EQ(2, tp.hdrDecodeIndex);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), StoredVector(s, "_MainTex_ST"));
    // Layout is one texel's width and height, then the size in texels.
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), StoredVector(s, "_MainTex_TexelSize"));
    EXPECT_EQ(Vector4f(1, 0.01f, 0, 0), StoredVector(s, "_MainTex_HDR"));

    // Properties added later keep the relative auxiliary indices valid.
    s.SetFloat(Name("_Later"), 3.0f);
    s.SetVector(Name("_LaterVector"), Vector4f(9, 9, 9, 9));
    s.SetTextureScaleAndOffset(Name("_MainTex"), Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    // Looked up afresh instead of reusing `tp`, since a reference into the sheet's storage may not
    // survive properties being added.
    const Sheet::TextureProperty& again = s.GetTexture(s.FindTextureOffset(Name("_MainTex")));
    EXPECT_EQ(Vector4f(2, 3, 0.5f, 0.25f), AuxVector(s, again.scaleOffsetIndex));
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), AuxVector(s, again.texelSizeIndex));
    EXPECT_EQ(Vector4f(9, 9, 9, 9), StoredVector(s, "_LaterVector"));
    EXPECT_EQ(3.0f, StoredFloat(s, "_Later"));

    // A null texture unbinds and resets the texel size.
    s.SetTexture(Name("_MainTex"), nullptr);
    const Sheet::TextureProperty& cleared = s.GetTexture(s.FindTextureOffset(Name("_MainTex")));
    EXPECT_EQ(0u, cleared.texEnv.m_TextureID.m_ID);
    EXPECT_EQ(0, cleared.texEnv.m_TexDim);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), StoredVector(s, "_MainTex_TexelSize"));
}

TEST(ShaderPropertySheetTest, TextureSettersTouchOnlyTheirShareOfTheProperty)
{
    Sheet s(kMemShader);
    // The texel size is left at its default of 1 by 1, which is why (1, 1) leads the _TexelSize
    // vectors expected for this texture below.
    ShaderTextureInfo tex;
    tex.textureID = TextureID(5);
    tex.unscaledTextureID = TextureID(6);
    tex.gpuWidth = 128;
    tex.gpuHeight = 64;
    tex.dataWidth = 100;
    tex.dataHeight = 50;
    tex.usageMode = 2;
    tex.colorSpace = 1;

    s.SetTextureWithNoAuxiliaryProperties(Name("_Plain"), TextureID(3), kTexDim3D);
    EXPECT_EQ(1, s.GetPropertyCount());
    // This variant leaves out only the _ST vector; texel size and decode values are still written.
    s.SetTextureWithNoScaleAndOffset(Name("_NoST"), &tex);
    EXPECT_EQ(-1, s.FindVectorPropertyIndex(Name("_NoST_ST")));
    EXPECT_EQ(Vector4f(1, 1, 128, 64), StoredVector(s, "_NoST_TexelSize"));
    // Usage mode 2 decodes with (5, 1) here although `tex.colorSpace` is 1, because the texture's
    // own colour space counts only while linear space is active.
    EXPECT_EQ(Vector4f(5, 1, 0, 0), StoredVector(s, "_NoST_HDR")); // gamma space: colour space 0
    {
        // The scope ends right after the call; values written inside it stay as they were
        // converted. Usage mode 2 now yields 5 ^ 2.2 = 34.49 with exponent 2.2.
        ScopedColorSpace linear(kLinearColorSpace);
        s.SetTextureUnscaled(Name("_Unscaled"), &tex, Vector2f(2, 2), Vector2f(0, 0));
    }
    // The unscaled variant takes the second ID and the data size, 100 by 50, in place of the GPU
    // size, 128 by 64.
    EXPECT_EQ(6u, s.GetTexture(s.FindTextureOffset(Name("_Unscaled"))).texEnv.m_TextureID.m_ID);
    EXPECT_EQ(Vector4f(1, 1, 100, 50), StoredVector(s, "_Unscaled_TexelSize"));
    EXPECT_EQ(Vector4f(34.493244f, 2.2f, 0, 0), StoredVector(s, "_Unscaled_HDR"));
    EXPECT_EQ(Vector4f(2, 2, 0, 0), StoredVector(s, "_Unscaled_ST"));

    s.SetTextureWithExplicitSize(Name("_Explicit"), TextureID(9), 16, 8, 0.0625f, 0.125f);
    EXPECT_EQ(Vector4f(0.0625f, 0.125f, 16, 8), StoredVector(s, "_Explicit_TexelSize"));
    // With a null ID the given sizes are ignored: the texel size falls back to ones and the
    // dimension to 0.
    s.SetTextureWithExplicitSize(Name("_Explicit"), TextureID(), 16, 8, 0.0625f, 0.125f);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), StoredVector(s, "_Explicit_TexelSize"));
    EXPECT_EQ(0, s.GetTexture(s.FindTextureOffset(Name("_Explicit"))).texEnv.m_TexDim);

    TextureRef ref;
    // A TextureRef carries ready-made texel size and decode vectors, which are stored unchanged.
    ref.textureID = TextureID(11);
    ref.dimension = kTexDimCUBE;
    ref.texelSize = Vector4f(0.5f, 0.5f, 2, 2);
    ref.decodeValues = Vector4f(2, 0.01f, -1, 0);
    s.SetTextureFromTextureRef(Name("_Ref"), &ref);
    EXPECT_EQ(11u, s.GetTexture(s.FindTextureOffset(Name("_Ref"))).texEnv.m_TextureID.m_ID);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 2, 2), StoredVector(s, "_Ref_TexelSize"));
    EXPECT_EQ(Vector4f(2, 0.01f, -1, 0), StoredVector(s, "_Ref_HDR"));
    // A null reference also resets the decode values, so the -1 from the previous binding does not
    // linger.
    s.SetTextureFromTextureRef(Name("_Ref"), nullptr);
    EXPECT_EQ(Vector4f(1, 0.01f, 0, 0), StoredVector(s, "_Ref_HDR"));

    // Component 3 is the vertical offset, as the order is scale x, scale y, offset x, offset y.
    // The other three keep their values.
    s.SetTextureScaleAndOffsetIndexed(Name("_Ref"), 3, 0.75f);
    EXPECT_EQ(Vector4f(1, 1, 0, 0.75f), StoredVector(s, "_Ref_ST"));
}

TEST(ShaderPropertySheetTest, ScaleAndOffsetSnapOnlyWithinOneMillionth)
{
    // Scales snap to 1 and offsets to 0. 1.0000005 is 0.0000005 away from 1 and becomes exactly 1,
    // while 1.00001 is ten times the limit away and is kept.
    struct Case
    {
        float sx, sy, ox, oy;
        Vector4f stored;
    } cases[] = {
        {1.0000005f, 0.9999995f, 0.3f, 0.4f, Vector4f(1, 1, 0.3f, 0.4f)},
        {1.00001f, 1.0f, 0.0f, 0.0f, Vector4f(1.00001f, 1.0f, 0, 0)},
        {2.0f, 3.0f, 0.0000005f, -0.0000005f, Vector4f(2, 3, 0, 0)},
        {2.0f, 3.0f, 0.00001f, 0.0f, Vector4f(2, 3, 0.00001f, 0)},
    };
    for (const Case& c : cases)
    {
        Sheet s(kMemShader);
        // The texture property has to exist first, because UpdateTextureST addresses it by offset;
        // the name is what leads to its _ST vector.
        int offset = s.GetOrCreateTextureProperty(Name("_T"));
        s.UpdateTextureST(offset, Name("_T"), c.sx, c.sy, c.ox, c.oy);
        EXPECT_EQ(c.stored, StoredVector(s, "_T_ST")) << c.sx << " " << c.sy << " " << c.ox << " " << c.oy;
    }
}

TEST(ShaderPropertySheetTest, GammaValuesConvertOnlyInLinearSpace)
{
    const float given = 0.5f;
    for (int space : {kGammaColorSpace, kLinearColorSpace})
    {
        // Must be in force before the setters run, since they convert as they store. It is undone
        // at the end of each pass.
        ScopedColorSpace scoped(space);
        const bool linear = space == kLinearColorSpace;
        Sheet s(kMemShader);
        s.SetFloat(Name("_F"), given, Sheet::kSetFlagGammaValue);
        s.SetFloat(Name("_Plain"), given);
        s.SetVector(Name("_C"), Vector4f(given, given, given, given), Sheet::kSetFlagGammaValue);
        const float expected = linear ? GammaToLinearSpace(given) : given;
        EXPECT_FLOAT_EQ(expected, StoredFloat(s, "_F")) << space;
        EXPECT_FLOAT_EQ(given, StoredFloat(s, "_Plain"));
        // Only x, y and z are converted; w is stored as given in both spaces.
        EXPECT_EQ(Vector4f(expected, expected, expected, given), StoredVector(s, "_C"));
        // This getter undoes the conversion and so returns the given value in either space. The
        // tolerance covers rounding in the round trip.
        EXPECT_NEAR(given, s.GetFloatValueInsRGBSpace(s.FindPropertyIndex(Name("_F"), Sheet::kShaderPropFloat)), 1e-5f);
        Vector4f back = s.GetVectorValueInsRGBSpace(s.FindVectorPropertyIndex(Name("_C")));
        EXPECT_NEAR(given, back.x, 1e-5f);
        EXPECT_EQ(given, back.w);

        // Component 3 of a gamma colour is stored as given; components 0-2 convert.
        s.SetVectorIndexed(Name("_C"), 3, 0.25f, Vector4f(0, 0, 0, 0));
        s.SetVectorIndexed(Name("_C"), 1, 0.25f, Vector4f(0, 0, 0, 0));
        EXPECT_EQ(0.25f, StoredVector(s, "_C").w);
        EXPECT_FLOAT_EQ(linear ? GammaToLinearSpace(0.25f) : 0.25f, StoredVector(s, "_C").y);

        // The gamma flag, once set, stays.
        s.SetFloat(Name("_F"), given);
        EXPECT_TRUE(s.IsPropertySRGB(s.FindPropertyIndex(Name("_F"), Sheet::kShaderPropFloat)));
        EXPECT_FLOAT_EQ(expected, StoredFloat(s, "_F"));
    }
}

TEST(ShaderPropertySheetTest, SetVectorIndexedStartsAMissingVectorFromTheInitialValue)
{
    Sheet s(kMemShader);
    // Component 2 replaces the 3 of the initial value, giving (1, 2, 7, 4). On the next call _V
    // exists and the nines are not used.
    s.SetVectorIndexed(Name("_V"), 2, 7.0f, Vector4f(1, 2, 3, 4));
    EXPECT_EQ(Vector4f(1, 2, 7, 4), StoredVector(s, "_V"));
    s.SetVectorIndexed(Name("_V"), 0, 5.0f, Vector4f(9, 9, 9, 9));
    EXPECT_EQ(Vector4f(5, 2, 7, 4), StoredVector(s, "_V"));
}

TEST(ShaderPropertySheetTest, ArraysAreCappedWithWarningsAndNullDataZeroes)
{
    LogCapture log;
    Sheet s(kMemShader);
    std::vector<float> values(2000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float)i + 1;

    // A count of zero is refused with -1 and leaves no empty property behind.
    EXPECT_EQ(-1, s.SetArrayProperty(Name("_Arr"), Sheet::kShaderPropFloat, values.data(), 4, 0));
    EXPECT_EQ(0, s.GetPropertyCount());

    // Storage is reserved for the capped 1023 elements, 4092 bytes, not for the 2000 requested.
    int index = s.SetArrayProperty(Name("_Arr"), Sheet::kShaderPropFloat, values.data(), 4, 2000);
    ASSERT_EQ(0, index);
    EXPECT_EQ(1u, log.Count("Property (_Arr) exceeds maximum allowed array size (2000). Cap to (1023)."));
    EXPECT_EQ(1023u, s.GetPropertyArraySize(index));
    EXPECT_EQ(1023u * 4, s.GetValueBufferSize());

    std::vector<float> other(1500, -1.0f);
    // The first write fixed the array's size, so a longer one is cut to 1023 and reuses the same
    // index instead of growing the array.
    EXPECT_EQ(index, s.SetArrayProperty(Name("_Arr"), Sheet::kShaderPropFloat, other.data(), 4, 1500));
    EXPECT_EQ(1u, log.Count("Property (_Arr) exceeds previous array size (1500 vs 1023). Cap to previous size."));
    dynamic_array<float> view(kMemTempAlloc);
    ASSERT_TRUE(s.FindFloatArray(index, view));
    EXPECT_EQ(1023u, view.size());
    EXPECT_EQ(-1.0f, view[0]);
    EXPECT_EQ(-1.0f, view[1022]);

    // A shorter write keeps the tail; null data zeroes what it covers.
    s.SetArrayProperty(Name("_Arr"), Sheet::kShaderPropFloat, nullptr, 4, 10);
    ASSERT_TRUE(s.FindFloatArray(index, view));
    EXPECT_EQ(0.0f, view[9]);
    EXPECT_EQ(-1.0f, view[10]);

    s.SetFloat(Name("_NotArray"), 1.0f);
    // A float set on its own does not count as an array of one, and the -1 of a failed lookup is
    // accepted and simply reported as not found.
    EXPECT_FALSE(s.FindFloatArray(s.FindPropertyIndex(Name("_NotArray"), Sheet::kShaderPropFloat), view));
    EXPECT_FALSE(s.FindFloatArray(-1, view));

    Vector4f vectors[3] = {Vector4f(1, 0, 0, 0), Vector4f(0, 1, 0, 0), Vector4f(0, 0, 1, 0)};
    int vi = s.SetArrayProperty(Name("_Vecs"), Sheet::kShaderPropVector, vectors, sizeof(Vector4f), 3);
    dynamic_array<Vector4f> vview(kMemTempAlloc);
    ASSERT_TRUE(s.FindVectorArray(vi, vview));
    EXPECT_EQ(3u, vview.size());
    EXPECT_EQ(Vector4f(0, 0, 1, 0), vview[2]);

    // Goes through the same cap as SetArrayProperty. The elements are uninitialized, so only the
    // size may be checked.
    s.PreallocateArrayUninitialized(Name("_Mats"), Sheet::kShaderPropMatrix, 5000);
    EXPECT_EQ(1u, log.Count("Property (_Mats) exceeds maximum allowed array size (5000). Cap to (1023)."));
    int mi = s.FindPropertyIndex(Name("_Mats"), Sheet::kShaderPropMatrix);
    EXPECT_EQ(1023u, s.GetPropertyArraySize(mi));
}

TEST(ShaderPropertySheetTest, ValueBufferRefusesToPassTheOffsetFieldsReach)
{
    LogCapture log;
    Sheet s(kMemShader);
    s.SetFloat(Name("_First"), 3.5f);
    int added = 0;
    for (int i = 0; i < 20; ++i)
    {
        char name[32];
        snprintf(name, sizeof(name), "_Big%d", i);
        // One array takes 1023 * 64 = 65472 bytes. With the 4-byte float, sixteen reach 1047556,
        // under the 1048576 of 1 MiB; a seventeenth would need 1113028. The remaining four
        // attempts each return a negative index and log one message.
        if (s.SetArrayProperty(Name(name), Sheet::kShaderPropMatrix, nullptr, 64, 1023) >= 0)
            ++added;
    }
    // 1 MiB holds 16 arrays of 1023 matrices after the float.
    EXPECT_EQ(16, added);
    EXPECT_LE(s.GetValueBufferSize(), (size_t)Sheet::kMaxValueBufferSize);
    EXPECT_EQ(4u, log.Count("cannot be added"));
    // Refused additions must leave earlier values and offsets intact.
    EXPECT_EQ(3.5f, StoredFloat(s, "_First"));
    for (int i = 0; i < s.GetPropertyCount(); ++i)
        EXPECT_LE((size_t)s.GetPropertyOffset(i), s.GetValueBufferSize());
}

TEST(ShaderPropertySheetTest, HashesFollowNamesLayoutAndValues)
{
    Sheet empty(kMemShader);
    // A sheet without properties hashes to 0, which is why the filled sheet below is also checked
    // to be nonzero.
    empty.ComputeHash();
    EXPECT_EQ(0u, empty.GetHash());
    EXPECT_EQ(0u, empty.GetLayoutHash());

    // `swapped` exchanges the two float names but not their values, offsets or types; `value`
    // changes nothing but the vector's contents. ComputeHash comes last so that the hashes cover
    // all three properties.
    auto build = [](Sheet& s, bool swapped, float value) {
        s.SetFloat(Name(swapped ? "_Y" : "_X"), 1.0f);
        s.SetFloat(Name(swapped ? "_X" : "_Y"), 2.0f);
        s.SetVector(Name("_Z"), Vector4f(value, 0, 0, 0));
        s.ComputeHash();
    };
    Sheet a(kMemShader), b(kMemShader), c(kMemShader), d(kMemShader);
    build(a, false, 1);
    build(b, false, 1);
    build(c, true, 1);
    build(d, false, 2);
    EXPECT_NE(0u, a.GetHash());
    EXPECT_EQ(a.GetHash(), b.GetHash());
    EXPECT_EQ(a.GetLayoutHash(), b.GetLayoutHash());
    EXPECT_NE(a.GetHash(), c.GetHash());
    // The same names at the same offsets still differ in layout, because name order counts.
    EXPECT_NE(a.GetLayoutHash(), c.GetLayoutHash());
    EXPECT_EQ(a.GetLayoutHash(), d.GetLayoutHash()); // same layout, other values
    EXPECT_NE(a.GetHash(), d.GetHash());
}

TEST(ShaderPropertySheetTest, FlatFormRoundTripsAsAViewWithoutOwningMemory)
{
    Sheet s(kMemShader);
    s.SetFloat(Name("_F"), 1.5f);
    s.SetVector(Name("_V"), Vector4f(1, 2, 3, 4), Sheet::kSetFlagGammaValue);
    s.SetTextureWithExplicitSize(Name("_Tex"), TextureID(4), 8, 8, 0.125f, 0.125f);
    float arr[3] = {7, 8, 9};
    s.SetArrayProperty(Name("_Arr"), Sheet::kShaderPropFloat, arr, 4, 3);
    // The hashes travel in the flat block and are compared before the view computes its own, so
    // they have to be current before serializing.
    s.ComputeHash();

    const unsigned size = s.GetSerializeSize();
    // 32 bytes of header, 8 bytes per property, then the value buffer.
    EXPECT_EQ(32u + 8u * (unsigned)s.GetPropertyCount() + (unsigned)s.GetValueBufferSize(), size);
    // Four extra bytes of 0xEE act as a guard that shows a write past the end.
    std::vector<unsigned char> block(size + 4, 0xEE);
    s.SerializeTo(block.data());
    EXPECT_EQ(0xEE, block[size]); // writes exactly its size

    {
        Sheet view(kMemShader);
        // The view reads straight from `block` instead of copying it, so the block must stay alive
        // and unchanged while the view is in use.
        ASSERT_TRUE(view.SerializeFromExternal(block.data(), size));
        EXPECT_EQ(s.GetPropertyCount(), view.GetPropertyCount());
        EXPECT_EQ(s.GetHash(), view.GetHash());
        EXPECT_EQ(s.GetLayoutHash(), view.GetLayoutHash());
        EXPECT_EQ(1.5f, StoredFloat(view, "_F"));
        EXPECT_EQ(Vector4f(1, 2, 3, 4), StoredVector(view, "_V"));
        EXPECT_TRUE(view.IsPropertySRGB(view.FindVectorPropertyIndex(Name("_V"))));
        EXPECT_EQ(Vector4f(0.125f, 0.125f, 8, 8), StoredVector(view, "_Tex_TexelSize"));
        EXPECT_EQ(4u, view.GetTexture(view.FindTextureOffset(Name("_Tex"))).texEnv.m_TextureID.m_ID);
        // The value pointer lies inside the block, which proves that nothing was copied.
        EXPECT_GE(view.GetValueBufferData(), block.data());
        EXPECT_LT(view.GetValueBufferData(), block.data() + size);
        dynamic_array<float> arrView(kMemTempAlloc);
        ASSERT_TRUE(view.FindFloatArray(view.FindPropertyIndex(Name("_Arr"), Sheet::kShaderPropFloat), arrView));
        EXPECT_EQ(9.0f, arrView[2]);
        view.ComputeHash();
        EXPECT_EQ(s.GetHash(), view.GetHash());

        // Changing the view copies first: the block stays as written.
        std::vector<unsigned char> before = block;
        // Covers both ways of changing a view: overwriting a value in place and appending a
        // property.
        view.SetFloat(Name("_F"), 99.0f);
        view.SetFloat(Name("_New"), 1.0f);
        EXPECT_EQ(99.0f, StoredFloat(view, "_F"));
        EXPECT_TRUE(before == block);
    }
    // The view is gone and the block is untouched.
    Sheet again(kMemShader);
    ASSERT_TRUE(again.SerializeFromExternal(block.data(), size));
    EXPECT_EQ(1.5f, StoredFloat(again, "_F"));

    // Copies of a view own their storage.
    Sheet copy(kMemShader, again);
    // Wipes the bytes `again` still points to, so `copy` can return 1.5 only from storage of its
    // own. `again` must not be read after this.
    block.assign(block.size(), 0);
    EXPECT_EQ(1.5f, StoredFloat(copy, "_F"));
}

TEST(ShaderPropertySheetTest, MalformedFlatBlocksAreRefused)
{
    Sheet s(kMemShader);
    s.SetFloat(Name("_F"), 1.0f);
    s.SetVector(Name("_V"), Vector4f(1, 2, 3, 4));
    const unsigned size = s.GetSerializeSize();
    std::vector<unsigned char> good(size);
    s.SerializeTo(good.data());

    // A boundIndex of -1 leaves the block intact, so the size alone makes it bad. The header opens
    // with six 4-byte bounds, which start at 0, may not decrease and end with the property count
    // at index 5. Writing 0 at index 2 makes the sequence fall from 1 to 0.
    struct Case
    {
        const char* what;
        unsigned size;
        int boundIndex;
        int32_t boundValue;
    } cases[] = {
        {"shorter than the header", 31, -1, 0},
        {"count beyond the block", size - 1, -1, 0},
        {"first bound not zero", size, 0, 1},
        {"bounds going down", size, 2, 0},
        {"count far too large", size, 5, 0x10000000},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::vector<unsigned char> block = good;
        if (c.boundIndex >= 0)
            memcpy(block.data() + 4 * c.boundIndex, &c.boundValue, 4);
        Sheet view(kMemShader);
        // Gives the sheet earlier contents, to show that a refused block leaves it empty rather
        // than with its old properties.
        view.SetFloat(Name("_Before"), 1.0f);
        EXPECT_FALSE(view.SerializeFromExternal(block.data(), c.size)) << c.what;
        EXPECT_EQ(0, view.GetPropertyCount()) << c.what;
        EXPECT_EQ(1u, log.Count("malformed")) << c.what;
    }
    // A descriptor pointing past the values.
    std::vector<unsigned char> block = good;
    uint32_t badDesc = 0xFFFFF;
    // Skips the six bounds, 24 bytes, and one 4-byte word for each of the two properties, landing
    // on the first descriptor. The values take only 4 + 16 = 20 bytes.
    memcpy(block.data() + 24 + 4 * 2, &badDesc, 4);
    Sheet view(kMemShader);
    EXPECT_FALSE(view.SerializeFromExternal(block.data(), size));
}

TEST(ShaderPropertySheetTest, CopiesCarryEverythingIncludingTheFlag)
{
    Sheet s(kMemShader);
    s.SetFloat(Name("_F"), 2.0f, Sheet::kSetFlagGammaValue);
    s.SetTexture(Name("_T"), nullptr);
    s.SetSheetFlag(false);
    s.ComputeHash();
    // The copy uses the memory label it is given, not the one of its source.
    Sheet copy(kMemMaterial, s);
    EXPECT_EQ(s.GetPropertyCount(), copy.GetPropertyCount());
    EXPECT_EQ(s.GetHash(), copy.GetHash());
    EXPECT_FALSE(copy.GetSheetFlag());
    EXPECT_EQ(kMemMaterial, copy.GetMemoryLabel());
    Sheet target(kMemShader);
    // CopyFrom replaces the contents instead of merging, so this property has to disappear.
    target.SetVector(Name("_Gone"), Vector4f(1, 1, 1, 1));
    target.CopyFrom(s);
    EXPECT_FALSE(target.HasProperty(Name("_Gone")));
    EXPECT_EQ(2.0f, StoredFloat(target, "_F"));

    // Both forms of Clear leave no properties, and the sheet can be filled again, with indices
    // restarting at 0.
    target.Clear(true);
    EXPECT_EQ(0, target.GetPropertyCount());
    EXPECT_EQ(0u, target.GetValueBufferSize());
    target.SetFloat(Name("_After"), 1.0f);
    EXPECT_EQ(0, target.FindPropertyIndex(Name("_After"), Sheet::kShaderPropFloat));
    target.Clear(false);
    EXPECT_EQ(0, target.GetPropertyCount());
}

TEST(ShaderPropertySheetTest, LerpBlendsFloatsAndVectorsWithZeroForMissing)
{
    Sheet a(kMemShader), b(kMemShader), out(kMemShader);
    a.SetFloat(Name("_OnlyA"), 4.0f);
    a.SetFloat(Name("_Both"), 2.0f);
    b.SetFloat(Name("_Both"), 6.0f);
    a.SetVector(Name("_V"), Vector4f(2, 4, 6, 8));
    a.SetMatrix(Name("_M"), Matrix4x4f::identity);
    // A float or vector missing on one side counts as zero: _OnlyA gives 0.5 * 4 + 0.5 * 0 = 2,
    // and _V is halved. Matrices are left out of the result.
    out.LerpProperties(a, b, 0.5f);
    EXPECT_EQ(2.0f, StoredFloat(out, "_OnlyA"));
    EXPECT_EQ(4.0f, StoredFloat(out, "_Both"));
    EXPECT_EQ(Vector4f(1, 2, 3, 4), StoredVector(out, "_V"));
    EXPECT_EQ(-1, out.FindPropertyIndex(Name("_M"), Sheet::kShaderPropMatrix));

    // Gamma values blend in their stored (linear) form and stay linear.
    ScopedColorSpace linear(kLinearColorSpace);
    Sheet ga(kMemShader), gb(kMemShader), gout(kMemShader);
    ga.SetFloat(Name("_G"), 0.2f, Sheet::kSetFlagGammaValue);
    gb.SetFloat(Name("_G"), 0.8f, Sheet::kSetFlagGammaValue);
    gout.LerpProperties(ga, gb, 0.25f);
    // The second sheet is weighted by 0.25 and the first by 0.75. Both inputs are already linear,
    // so the result must carry the gamma flag without being converted again.
    const float expected = 0.75f * GammaToLinearSpace(0.2f) + 0.25f * GammaToLinearSpace(0.8f);
    EXPECT_NEAR(expected, StoredFloat(gout, "_G"), 1e-5f);
    EXPECT_TRUE(gout.IsPropertySRGB(gout.FindPropertyIndex(Name("_G"), Sheet::kShaderPropFloat)));
}

TEST(ShaderPropertySheetTest, TextureCopyBringsAuxiliaryVectorsWithTheirFlags)
{
    Sheet source(kMemShader);
    source.SetTextureWithExplicitSize(Name("_Grab"), TextureID(21), 32, 16, 1.0f / 32, 1.0f / 16);
    source.SetTextureScaleAndOffset(Name("_Grab"), Vector2f(1, -1), Vector2f(0, 1));

    Sheet target(kMemShader);
    target.SetFloat(Name("_Something"), 1.0f);
    target.CopyTextureWithAuxiliaryPropertiesFrom(Name("_Grab"), source);
    const Sheet::TextureProperty& tp = target.GetTexture(target.FindTextureOffset(Name("_Grab")));
    EXPECT_EQ(21u, tp.texEnv.m_TextureID.m_ID);
    // Positions in the source's vector group mean nothing in the target, so the copied texture
    // holds -1 and its vectors are reached by name.
    EXPECT_EQ(-1, tp.scaleOffsetIndex);
    EXPECT_EQ(Vector4f(1, -1, 0, 1), StoredVector(target, "_Grab_ST"));
    EXPECT_EQ(Vector4f(1.0f / 32, 1.0f / 16, 32, 16), StoredVector(target, "_Grab_TexelSize"));
    EXPECT_TRUE(target.IsTextureAuxiliary(target.FindVectorPropertyIndex(Name("_Grab_ST"))));

    // The next update finds the copied vectors by name instead of adding new ones.
    const int before = target.GetPropertyCount();
    target.SetTextureScaleAndOffset(Name("_Grab"), Vector2f(2, 2), Vector2f(0, 0));
    EXPECT_EQ(before, target.GetPropertyCount());
    EXPECT_EQ(Vector4f(2, 2, 0, 0), StoredVector(target, "_Grab_ST"));
}

TEST(ShaderPropertySheetTest, TextureDimensionMismatchIsReportedAndStillBound)
{
    LogCapture log;
    Sheet s(kMemShader);
    s.AddTextureFromInfo(Name("_Flat"), kTexDim2D, -1);
    s.AddTextureFromInfo(Name("_AnyTex"), kTexDimAny, -1);
    // The mismatch is logged, but the cubemap is bound all the same.
    s.SetTextureWithNoAuxiliaryProperties(Name("_Flat"), TextureID(8), kTexDimCUBE);
    EXPECT_EQ(1u, log.Count("Error assigning cubemap texture to 2D texture property '_Flat': Dimensions must match"));
    EXPECT_EQ(8u, s.GetTexture(s.FindTextureOffset(Name("_Flat"))).texEnv.m_TextureID.m_ID);
    // A property declared with kTexDimAny takes a cubemap without complaint. Unbinding with a null
    // ID and then binding a matching 2D texture are silent too, so the log still holds one message
    // at the end.
    s.SetTextureWithNoAuxiliaryProperties(Name("_AnyTex"), TextureID(8), kTexDimCUBE);
    s.SetTextureWithNoAuxiliaryProperties(Name("_Flat"), TextureID(), 0);
    s.SetTextureWithNoAuxiliaryProperties(Name("_Flat"), TextureID(3), kTexDim2D);
    EXPECT_EQ(1u, log.Size());
}

TEST(ShaderPropertySheetTest, ReferenceCountDestroysOnLastRelease)
{
    // A new sheet starts with a count of one, owned by its creator. Release gets the label the
    // sheet was allocated with, and the pointer is dead after the last one.
    Sheet* s = OSTRA_NEW(Sheet, kMemShader)(kMemShader);
    s->SetFloat(Name("_F"), 1.0f);
    EXPECT_EQ(1, s->GetRefCount());
    s->AddRef();
    EXPECT_EQ(2, s->GetRefCount());
    s->Release(kMemShader);
    EXPECT_EQ(1, s->GetRefCount());
    s->Release(kMemShader); // frees the sheet and its arrays
}

TEST(ShaderPassContextTest, CopyTakesKeywordsSheetAndFlags)
{
    // Creates g_SharedPassContext, which must not be touched before this call or after the
    // cleanup, when it is null again.
    ShaderPassContextInitialize();
    ASSERT_NE(nullptr, g_SharedPassContext);
    g_SharedPassContext->keywordSet.Enable(kKeywordFogLinear);
    g_SharedPassContext->properties.SetFloat(Name("_GlobalF"), 3.0f);
    g_SharedPassContext->jobifiedRendering = true;
    g_SharedPassContext->contextWord = 5;

    ShaderPassContext local;
    // Pins the defaults first: jobifiedRendering starts out false, so finding it true later proves
    // that CopyFrom carried it over.
    EXPECT_TRUE(local.commandBufferFlag);
    EXPECT_FALSE(local.jobifiedRendering);
    local.CopyFrom(*g_SharedPassContext);
    EXPECT_TRUE(local.keywordSet.IsEnabled(kKeywordFogLinear));
    EXPECT_EQ(3.0f, StoredFloat(local.properties, "_GlobalF"));
    EXPECT_TRUE(local.jobifiedRendering);
    EXPECT_EQ(5u, local.contextWord);
    ShaderPassContextCleanup();
    EXPECT_EQ(nullptr, g_SharedPassContext);
}

TEST(TextureDecodeValuesTest, ByUsageModeAndColorSpace)
{
    // Modes 1 and 7 scale by 2, taken to linear in the row for 7; modes 2 and 5 scale by 5, which
    // becomes 5 ^ 2.2 in the row for 5. Mode 4 gives the same result for both colour spaces
    // listed, and modes without decoding, including the unknown 99, get (1, 0.01, 0, 0).
    struct Case
    {
        int usage, colorSpace;
        Vector4f expected;
    } cases[] = {
        {0, 0, Vector4f(1, 0.01f, 0, 0)},     {0, 1, Vector4f(1, 0.01f, 0, 0)},
        {1, 0, Vector4f(2, 0.01f, 0, 0)},     {7, 1, Vector4f(GammaToLinearSpace(2.0f), 0.01f, 0, 0)},
        {2, 0, Vector4f(5, 1, 0, 0)},         {5, 2, Vector4f(34.493244f, 2.2f, 0, 0)},
        {4, 0, Vector4f(2, 0.01f, -1, 0)},    {4, 1, Vector4f(2, 0.01f, -1, 0)},
        {3, 1, Vector4f(1, 0.01f, 0, 0)},     {6, 0, Vector4f(1, 0.01f, 0, 0)},
        {99, 1, Vector4f(1, 0.01f, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetTextureDecodeValues(c.usage, c.colorSpace)) << c.usage << " " << c.colorSpace;
    // Checks the conversion against a fixed number, because the row for mode 7 takes its expected
    // value from the same function.
    EXPECT_NEAR(4.594794f, GammaToLinearSpace(2.0f), 1e-4f); // 2 ^ 2.2
}
