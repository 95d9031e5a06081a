/*
 * Exercises the stored form of OstraPropertySheet, its maps of texture placements, floats and
 * colours, and its exchange with a run-time ShaderPropertySheet. FilledSheet supplies the sample
 * sheet, Write turns a sheet into bytes and Read feeds bytes back through one of four readers.
 * StreamBuilder composes streams by hand, so the byte layout is checked independently of the
 * production writer, and malformed input can be made as well. DescribeTree does the same for the
 * type tree on which the tolerant readers depend. The later tests cover taking over shader
 * defaults, assigning to a run-time sheet and merging two saved sheets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/OstraPropertySheet.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "ShaderBase/ShaderBaseTestSupport.h"
#include "ShaderTestSupport.h"

namespace saved_sheet_test
{
typedef ShaderPropertySheet Sheet;
typedef OstraPropertySheet Saved;

ZazovoDor::FastPropertyName N(const char* name)
{
    return ZazovoDor::FastPropertyName(name);
}

// Test-only writer of the stored form, field by field, in native byte order.
struct StreamBuilder
{
    std::vector<uint8_t> bytes;
    // Copies the bytes of v as they lie in memory, so T must be trivially copyable. The int32_t 2
    // becomes 02 00 00 00 on a little-endian machine.
    template<class T>
    StreamBuilder& Raw(T v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    StreamBuilder& I32(int32_t v) { return Raw(v); }
    StreamBuilder& F(float v) { return Raw(v); }
    // A string is its length, its characters without a terminator, then zeros. "_SavedA" has 7
    // characters: 4 + 7 = 11 bytes, padded to 12.
    StreamBuilder& Str(const std::string& s)
    {
        I32((int32_t)s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        // The padding goes by the size of the whole stream, not of the string. The two agree only
        // because everything written before a string here is a multiple of four bytes long.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    StreamBuilder& TexEnv(const std::string& name, int32_t instanceID, float sx, float sy, float ox, float oy)
    {
        // The reference takes 12 bytes: a 32-bit file ID, which carries the instance ID, and a
        // 64-bit path ID of zero. Scale and offset follow as four floats.
        return Str(name).I32(instanceID).Raw<int64_t>(0).F(sx).F(sy).F(ox).F(oy);
    }
    StreamBuilder& Color(const std::string& name, float r, float g, float b, float a)
    {
        return Str(name).F(r).F(g).F(b).F(a);
    }
    dynamic_array<uint8_t> Array() const
    {
        dynamic_array<uint8_t> out;
        out.assign(bytes.data(), bytes.data() + bytes.size());
        return out;
    }
};

std::vector<uint8_t> Write(Saved& sheet, bool swap = false)
{
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(sheet, swap);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The streamed readers rely on the bytes having exactly the layout of the type being read; the
// tolerant ones match fields against a stored type tree. The swapped variants expect the opposite
// byte order, so the bytes must have been written with the same swap choice.
enum Reader
{
    kStreamed,
    kStreamedSwapped,
    kTolerant,
    kTolerantSwapped
};

// Does not reset out first, so whatever a test put there beforehand shows how the reader treats
// existing contents.
void Read(Reader reader, Saved& out, dynamic_array<uint8_t>& bytes)
{
    const bool swap = reader == kStreamedSwapped || reader == kTolerantSwapped;
    if (reader == kTolerant || reader == kTolerantSwapped)
    {
        // The tree describes the type and not the contents, so an empty sheet is enough to produce
        // it, whatever the bytes hold.
        TypeTree tree;
        Saved shape;
        SafeReadTest::StoredTree(shape, tree);
        SafeReadTest::ReadSafe(tree, bytes, swap, out);
        return;
    }
    MemoryCacheReader source(bytes);
    // The swap is a template parameter of StreamedBinaryRead, so the run-time choice needs two
    // branches. Keep their steps the same.
    if (swap)
    {
        StreamedBinaryRead<true> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        read.Transfer(out, "Base");
        read.GetCachedReader().End();
    }
    else
    {
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        read.Transfer(out, "Base");
        read.GetCachedReader().End();
    }
}

// Pre-order "name:type" lines of a tree, indented by level, with the meta flag where it is set.
void DescribeTree(const TypeTreeIterator& it, int level, std::string& out)
{
    // Walks the siblings from the given node onward and recurses into the children of each, so a
    // call on the root yields the whole tree. A null iterator ends both the loop and the
    // recursion.
    for (TypeTreeIterator c = it; !c.IsNull(); c = c.Next())
    {
        out += std::string((size_t)level, ' ') + c.Name().c_str() + ":" + c.Type().c_str();
        // Only this one bit is looked at; other flags on a node do not appear in the text.
        if (c.GetNode()->m_MetaFlag & 0x200000)
            out += " (colour)";
        out += "\n";
        DescribeTree(c.Children(), level + 1, out);
    }
}

// Both orders give equal contents: _SavedTexB and _SavedTexA with x scales 1 and 2, _SavedZ,
// _SavedM and _SavedA as 0, 1 and 2, _SavedColA red and _SavedColB green.
Saved FilledSheet(bool reversed)
{
    // Names are interned in opposite orders so that the maps' ID orders differ too.
    const char* texNames[] = {"_SavedTexB", "_SavedTexA"};
    const char* floatNames[] = {"_SavedZ", "_SavedM", "_SavedA"};
    Saved s;
    for (int k = 0; k < 2; ++k)
    {
        // i picks the entry and k only counts steps, so a value stays with its name in either
        // order. Reversed, the first step has i = 1 and fills _SavedTexA with scale (2, 2) and
        // offset (0.5, 0.25).
        const int i = reversed ? 1 - k : k;
        Saved::OstraTexEnv env;
        env.m_Scale = Vector2f(1.0f + i, 2.0f);
        env.m_Offset = Vector2f(0.5f, 0.25f * i);
        s.m_TexEnvs[N(texNames[i])] = env;
    }
    for (int k = 0; k < 3; ++k)
    {
        const int i = reversed ? 2 - k : k;
        s.m_Floats[N(floatNames[i])] = (float)i;
    }
    s.m_Colors[N(reversed ? "_SavedColB" : "_SavedColA")] = reversed ? ColorRGBAf(0, 1, 0, 1) : ColorRGBAf(1, 0, 0, 1);
    s.m_Colors[N(reversed ? "_SavedColA" : "_SavedColB")] = reversed ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 1, 0, 1);
    return s;
}

TEST(SavedPropertySheetTest, WritesEntriesSortedByNameTextWhateverTheFillOrder)
{
    Saved a = FilledSheet(false);
    Saved b = FilledSheet(true);
    EXPECT_EQ(Write(a), Write(b));
    EXPECT_EQ(Write(a, true), Write(b, true));

    // The exact stored form: ascending by text, each name padded to 4 bytes.
    StreamBuilder expected;
    expected.I32(2).TexEnv("_SavedTexA", 0, 2, 2, 0.5f, 0.25f).TexEnv("_SavedTexB", 0, 1, 2, 0.5f, 0);
    // FilledSheet numbers Z, M and A upwards from 0, so in name order the values run 2, 1, 0. A
    // sort by value or by fill order would give other bytes.
    expected.I32(3).Str("_SavedA").F(2).Str("_SavedM").F(1).Str("_SavedZ").F(0);
    expected.I32(2).Color("_SavedColA", 1, 0, 0, 1).Color("_SavedColB", 0, 1, 0, 1);
    EXPECT_EQ(expected.bytes, Write(a));
}

// The expected text pins names, types and nesting together. Tolerant reads match against this
// tree, so a renamed field here also affects which stored data can be found.
TEST(SavedPropertySheetTest, StoredTypeTreeNamesEveryField)
{
    Saved s;
    TypeTree tree;
    SafeReadTest::StoredTree(s, tree);
    std::string text;
    DescribeTree(tree.Root(), 0, text);
    const char* expected =
        "Base:OstraPropertySheet\n"
        " m_TexEnvs:map\n"
        "  Array:Array\n"
        "   size:int\n"
        "   data:pair\n"
        "    first:FastPropertyName\n"
        "     name:string\n"
        "      Array:Array\n"
        "       size:int\n"
        "       data:char\n"
        "    second:OstraTexEnv\n"
        "     m_Texture:PPtr<Texture>\n"
        "      m_FileID:int\n"
        "      m_PathID:SInt64\n"
        "     m_Scale:Vector2f\n"
        "      x:float\n"
        "      y:float\n"
        "     m_Offset:Vector2f\n"
        "      x:float\n"
        "      y:float\n"
        " m_Floats:map\n"
        "  Array:Array\n"
        "   size:int\n"
        "   data:pair\n"
        "    first:FastPropertyName\n"
        "     name:string\n"
        "      Array:Array\n"
        "       size:int\n"
        "       data:char\n"
        "    second:float\n"
        " m_Colors:map\n"
        "  Array:Array\n"
        "   size:int\n"
        "   data:pair\n"
        "    first:FastPropertyName\n"
        "     name:string\n"
        "      Array:Array\n"
        "       size:int\n"
        "       data:char\n"
        "    second:ColorRGBA (colour)\n"
        "     r:float (colour)\n"
        "     g:float (colour)\n"
        "     b:float (colour)\n"
        "     a:float (colour)\n";
    EXPECT_EQ(expected, text);
}

TEST(SavedPropertySheetTest, RoundTripsThroughEveryReaderAndFirstOfTwoNamesakesWins)
{
    const Reader readers[] = {kStreamed, kStreamedSwapped, kTolerant, kTolerantSwapped};
    for (Reader reader : readers)
    {
        SCOPED_TRACE(reader);
        const bool swap = reader == kStreamedSwapped || reader == kTolerantSwapped;
        Saved source = FilledSheet(false);
        // FilledSheet leaves the references null; a nonzero ID is needed to tell a restored
        // reference from a default one.
        source.m_TexEnvs[N("_SavedTexA")].m_Texture.SetInstanceID(1234);
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(source, swap);
        Saved back;
        back.m_Floats[N("_SavedStale")] = 9.0f; // reading replaces the maps
        Read(reader, back, bytes);
        // Comparing the whole map also shows that _SavedStale is gone.
        EXPECT_EQ(source.m_Floats, back.m_Floats);
        // The size is checked before the lookups, because operator[] inserts a default entry for a
        // missing name and would change the count.
        ASSERT_EQ(2u, back.m_TexEnvs.size());
        const Saved::OstraTexEnv& env = back.m_TexEnvs[N("_SavedTexA")];
        EXPECT_EQ(Vector2f(2, 2), env.m_Scale);
        EXPECT_EQ(Vector2f(0.5f, 0.25f), env.m_Offset);
        // Outside a file the reference is stored as its instance ID.
        EXPECT_EQ(1234, back.m_TexEnvs[N("_SavedTexA")].m_Texture.GetInstanceID());
        ASSERT_EQ(2u, back.m_Colors.size());
        EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), back.m_Colors[N("_SavedColB")]);

        // StreamBuilder writes native byte order only, so its stream cannot be given to the
        // swapped readers.
        if (swap)
            continue;
        // A stream naming one float twice keeps the first value.
        StreamBuilder dup;
        // The three counts are 0, 2 and 0: no textures, two floats of one name, no colours.
        // Inserting into a std::map keeps the first value, 1; assigning through operator[] would
        // leave 2.
        dup.I32(0).I32(2).Str("_SavedDup").F(1).Str("_SavedDup").F(2).I32(0);
        dynamic_array<uint8_t> dupBytes = dup.Array();
        Saved d;
        Read(reader, d, dupBytes);
        ASSERT_EQ(1u, d.m_Floats.size());
        EXPECT_EQ(1.0f, d.m_Floats[N("_SavedDup")]);
    }
}

// An older layout of the same type without the colours.
struct SheetWithoutColors
{
    std::map<ZazovoDor::FastPropertyName, OstraPropertySheet::OstraTexEnv> m_TexEnvs;
    std::map<ZazovoDor::FastPropertyName, float> m_Floats;
    // Returns the name of the real type, so that the root of the stored tree matches the sheet it
    // is read into. The two field names must agree with the sheet's for the same reason.
    static const char* GetTypeString() { return "OstraPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
    }
};

// Replacement goes map by map: m_Floats is in the stored tree and is read, while m_Colors has no
// counterpart and keeps its contents. A streamed read would not do here, since it would expect a
// colour count after the floats.
TEST(SavedPropertySheetTest, TolerantReadLeavesAMapWhoseArrayIsAbsent)
{
    SheetWithoutColors older;
    older.m_Floats[N("_SavedOld")] = 3.0f;
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(older, false);
    TypeTree tree;
    SafeReadTest::StoredTree(older, tree);

    Saved s;
    s.m_Colors[N("_SavedKeep")] = ColorRGBAf(1, 2, 3, 4);
    SafeReadTest::ReadSafe(tree, bytes, false, s);
    EXPECT_EQ(1u, s.m_Floats.size());
    EXPECT_EQ(3.0f, s.m_Floats[N("_SavedOld")]);
    ASSERT_EQ(1u, s.m_Colors.size());
    EXPECT_EQ(ColorRGBAf(1, 2, 3, 4), s.m_Colors[N("_SavedKeep")]);
}

TEST(SavedPropertySheetTest, TruncatedStreamsReadWithoutFault)
{
    Saved source = FilledSheet(false);
    const std::vector<uint8_t> full = Write(source);
    // Steps of 3 shift against the 4-byte layout: cuts at 0, 3, 6 and 9 leave remainders 0, 3, 2
    // and 1, so streams end inside counts, names and values as well as between them.
    for (size_t cut = 0; cut < full.size(); cut += 3)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(full.data(), full.data() + cut);
        for (Reader reader : {kStreamed, kTolerant})
        {
            Saved s;
            Read(reader, s, bytes);
            // The full sheet has 2 + 3 + 2 = 7 entries. A shortened stream may yield fewer, and
            // how many is left open, but never more.
            EXPECT_LE(s.m_TexEnvs.size() + s.m_Floats.size() + s.m_Colors.size(), 7u);
        }
    }
    // A count far past the data.
    StreamBuilder huge;
    // The largest int32_t as texture count, with nothing behind it. Reserving or looping by the
    // count alone would ask for over two billion entries from a 4-byte stream.
    huge.I32(0x7FFFFFFF);
    dynamic_array<uint8_t> bytes = huge.Array();
    Saved s;
    Read(kStreamed, s, bytes);
    EXPECT_TRUE(s.m_TexEnvs.empty());
}

TEST(SavedPropertySheetTest, AddNewZazovodorPropsTakesTheShaderDefaultsItLacks)
{
    // In linear space the colour held by the run-time sheet differs from the declared one, so the
    // expectations below can tell whether it was converted back.
    shaderbase_test::ScopedColorSpace linear(kLinearColorSpace);
    Sheet defaults(kMemShader);
    defaults.SetFloat(N("_DefFloat"), 0.5f);
    defaults.SetFloat(N("_DefKept"), 7.0f);
    defaults.SetVector(N("_DefColor"), Vector4f(0.5f, 0.25f, 1.0f, 0.5f), Sheet::kSetFlagGammaValue);
    const int texOffset = defaults.AddTextureFromInfo(N("_DefTex"));
    // Scale is packed in x and y, offset in z and w: scale (2, 3), offset (0.5, 0.25).
    defaults.SetTextureScaleOffsetValue(texOffset, N("_DefTex"), Vector4f(2, 3, 0.5f, 0.25f));
    // No placement is set for this texture, so the identity, scale (1, 1) and offset (0, 0), is
    // expected of it.
    defaults.AddTextureFromInfo(N("_DefTexPlain"));
    Matrix4x4f m = Matrix4x4f::identity;
    defaults.SetMatrix(N("_DefMatrix"), m);

    Saved s;
    s.m_Floats[N("_DefKept")] = 1.0f;
    ASSERT_TRUE(s.AddNewZazovodorProps(defaults));

    EXPECT_EQ(0.5f, s.m_Floats[N("_DefFloat")]);
    EXPECT_EQ(1.0f, s.m_Floats[N("_DefKept")]); // never overwritten by a default
    // The colour is saved as declared, in gamma space, though the run-time sheet holds it linear.
    ASSERT_EQ(1u, s.m_Colors.size());
    const ColorRGBAf c = s.m_Colors[N("_DefColor")];
    // Red, green and blue go to linear and back, hence the tolerance. Alpha takes no part in the
    // conversion and is compared exactly.
    EXPECT_NEAR(0.5f, c.r, 1e-5f);
    EXPECT_NEAR(0.25f, c.g, 1e-5f);
    EXPECT_NEAR(1.0f, c.b, 1e-5f);
    EXPECT_EQ(0.5f, c.a);
    // Texture placements come from the "_ST" vectors; the auxiliary vectors are not colours.
    ASSERT_EQ(2u, s.m_TexEnvs.size());
    EXPECT_EQ(Vector2f(2, 3), s.m_TexEnvs[N("_DefTex")].m_Scale);
    EXPECT_EQ(Vector2f(0.5f, 0.25f), s.m_TexEnvs[N("_DefTex")].m_Offset);
    EXPECT_TRUE(s.m_TexEnvs[N("_DefTex")].m_Texture.IsNull());
    EXPECT_EQ(Vector2f(1, 1), s.m_TexEnvs[N("_DefTexPlain")].m_Scale);
    EXPECT_EQ(Vector2f(0, 0), s.m_TexEnvs[N("_DefTexPlain")].m_Offset);
    // Looked up with count, since operator[] would create the very entry whose absence is checked.
    EXPECT_EQ(0u, s.m_Floats.count(N("_DefMatrix")));

    const Saved before = s;
    // Everything the defaults offer is present by now, so the second call adds nothing and says so
    // by returning false.
    EXPECT_FALSE(s.AddNewZazovodorProps(defaults));
    EXPECT_EQ(before.m_Floats, s.m_Floats);
    EXPECT_EQ(before.m_Colors.size(), s.m_Colors.size());
    EXPECT_EQ(before.m_TexEnvs.size(), s.m_TexEnvs.size());
}

TEST(SavedPropertySheetTest, AssignWritesOnlyNamesOfTheSameType)
{
    Sheet target(kMemShader);
    target.SetFloat(N("_AsgFloat"), 0.0f);
    target.SetVector(N("_AsgVector"), Vector4f(0, 0, 0, 0));
    target.AddTextureFromInfo(N("_AsgTex"));

    Saved s;
    s.m_Floats[N("_AsgFloat")] = 4.0f;
    s.m_Floats[N("_AsgVector")] = 5.0f; // declared as a vector: not applied
    s.m_Floats[N("_AsgUnknown")] = 6.0f; // not declared: ignored
    s.m_Colors[N("_AsgVector")] = ColorRGBAf(1, 2, 3, 4);
    // The mismatch the other way round: a colour under the name of a float. The float must end as
    // 4, from m_Floats, and not as 9.
    s.m_Colors[N("_AsgFloat")] = ColorRGBAf(9, 9, 9, 9);
    Saved::OstraTexEnv env;
    env.m_Scale = Vector2f(3, 4);
    env.m_Offset = Vector2f(0.5f, 0.75f);
    env.m_Texture.SetInstanceID(987654); // no such object: binds no texture
    s.m_TexEnvs[N("_AsgTex")] = env;

    // Assignment may fill declared properties but not declare new ones, so the count has to stay
    // as it is here.
    const int countBefore = target.GetPropertyCount();
    s.AssignDefinedPropertiesTo(target);
    EXPECT_EQ(countBefore, target.GetPropertyCount());
    EXPECT_EQ(4.0f, target.GetFloat(target.FindPropertyOffset(N("_AsgFloat"), Sheet::kShaderPropFloat)));
    EXPECT_EQ(Vector4f(1, 2, 3, 4), target.GetVector(target.FindPropertyOffset(N("_AsgVector"), Sheet::kShaderPropVector)));
    EXPECT_EQ(-1, target.FindPropertyIndex(N("_AsgUnknown"), Sheet::kShaderPropFloat));
    // The "_ST" vector was declared along with the texture. Scale (3, 4) and offset (0.5, 0.75)
    // arrive in it as (3, 4, 0.5, 0.75).
    EXPECT_EQ(Vector4f(3, 4, 0.5f, 0.75f), target.GetVector(target.FindPropertyOffset(N("_AsgTex_ST"), Sheet::kShaderPropVector)));
    EXPECT_EQ(0u, target.GetTexture(target.FindTextureOffset(N("_AsgTex"))).texEnv.m_TextureID.m_ID);
}

TEST(SavedPropertySheetTest, CopyingAndSerializedAdditions)
{
    Saved s = FilledSheet(false);
    const std::vector<uint8_t> before = Write(s);
    Saved& self = s;
    // A self-assignment through a reference. An assignment that cleared its maps before copying
    // would leave an empty sheet and therefore different bytes.
    s = self;
    EXPECT_EQ(before, Write(s));

    Saved other;
    other.m_Floats[N("_SavedA")] = 100.0f; // present: kept
    other.m_Floats[N("_SavedExtra")] = 5.0f;
    other.m_Colors[N("_SavedColExtra")] = ColorRGBAf(0, 0, 1, 1);
    s.AddNewSerializedProps(other);
    // FilledSheet gave _SavedA the value 2, which the incoming 100 must not replace. Names that s
    // lacks are added, so its two colours become three.
    EXPECT_EQ(2.0f, s.m_Floats[N("_SavedA")]);
    EXPECT_EQ(5.0f, s.m_Floats[N("_SavedExtra")]);
    EXPECT_EQ(3u, s.m_Colors.size());
}
} // namespace saved_sheet_test
