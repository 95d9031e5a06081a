#include <stdio.h>
#include <unistd.h>

#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Persistence/SerializedFile/SerializedFileTestSupport.h"

IMPLEMENT_OBJECT_SERIALIZE(SFSample)
IMPLEMENT_OBJECT_SERIALIZE(SFScript)

using namespace sftest;

namespace
{
struct VersionCase
{
    int version;
    bool big;
};

class SerializedFileGolden : public SerializedFileTest, public ::testing::WithParamInterface<VersionCase>
{
};

// Every version in both byte orders, built from the layout tables: header, type list with trees,
// object table, script types, externals and the objects' bytes all come back as laid out.
TEST_P(SerializedFileGolden, ReadsEveryPartOfTheFile)
{
    const VersionCase c = GetParam();
    sfbytes::File f = SampleFile(c.version, c.big, 3);
    sfbytes::External e;
    e.guid[0] = 0xA1B2C3D4;
    e.guid[3] = 7;
    e.type = 3;
    e.path = "sharedassets0.assets";
    f.externals.push_back(e);
    f.scriptTypes.push_back(std::make_pair(1, (int64_t)-9));
    int result;
    SerializedFile* file = Open(sfbytes::Build(f), &result);
    ASSERT_EQ(kSerializedFileReadOK, result);
    EXPECT_EQ(c.big, file->ShouldSwapBytes());
    EXPECT_TRUE(file->HasTypeTrees());
    EXPECT_EQ(c.version >= 8 ? 34 : -2, file->GetTargetPlatform());
    ASSERT_EQ(3u, file->GetObjects().size());
    EXPECT_EQ(3, file->GetHighestID());
    ASSERT_EQ(1u, file->GetExternals().size());
    EXPECT_STREQ("sharedassets0.assets", file->GetExternals()[0].pathName.c_str());
    EXPECT_EQ(c.version >= 5 ? 0xA1B2C3D4u : 0u, file->GetExternals()[0].guid[0]);
    EXPECT_EQ(c.version >= 5 ? 7u : 0u, file->GetExternals()[0].guid[3]);
    EXPECT_EQ(c.version >= 5 ? 3 : 0, file->GetExternals()[0].type);
    if (c.version >= 11)
    {
        ASSERT_EQ(1u, file->GetScriptTypes().size());
        EXPECT_EQ(1, file->GetScriptTypes()[0].localSerializedFileIndex);
        EXPECT_EQ(-9, file->GetScriptTypes()[0].localIdentifierInFile);
    }
    const TypeTree* tree = file->GetTypeTree(2);
    ASSERT_NE(nullptr, tree);
    EXPECT_STREQ("m_Value", tree->Root().Children().Name().c_str());
    if (c.version >= 13)
    {
        EXPECT_EQ(0x11223344u, file->GetTypes().begin()->second.GetOldTypeHash().hashData.words[0]);
    }

    // What one generation of the running class's tree costs, to see that it happens once.
    SFSample::TreesGenerated() = 0;
    {
        TypeTree probe;
        GenerateTypeTree(*New<SFSample>(), probe);
    }
    const int perGeneration = SFSample::TreesGenerated();
    ASSERT_GT(perGeneration, 0);
    SFSample::TreesGenerated() = 0;
    for (int i = 0; i < 3; ++i)
    {
        int64_t id = i + 1;
        ASSERT_TRUE(file->IsAvailable(id));
        EXPECT_EQ(320, file->GetClassID(id));
        int classID;
        LocalSerializedObjectIdentifier script;
        MemLabelIdentifier label;
        ASSERT_TRUE(file->GetProduceData(id, classID, script, label));
        EXPECT_EQ(-1, script.localSerializedFileIndex);
        EXPECT_EQ(kMemBaseObject, label);
        SFSample* o = New<SFSample>();
        bool tolerant = true;
        const TypeTree* oldType = nullptr;
        sftest::Log log;
        file->ReadObject(id, kCreateObjectDefault, true, &oldType, &tolerant, *o);
        EXPECT_EQ(100 + i, o->m_Value);
        EXPECT_STREQ(("object " + std::to_string(i)).c_str(), o->m_Text.c_str());
        EXPECT_EQ(tree, oldType);
        EXPECT_EQ(c.version == 3, tolerant);
        EXPECT_EQ("", log.All());
    }
    // The entry was compared on the first read only.
    EXPECT_EQ(perGeneration, SFSample::TreesGenerated());
    // The hand-made tree is the running class's layout, so the entry was found compatible; the
    // version-3 form has no meta flags, so its alignment differs.
    EXPECT_EQ(c.version == 3 ? SerializedFile::Type::kDiffers : SerializedFile::Type::kCompatible,
              file->GetTypes().begin()->second.GetState());
    EXPECT_FALSE(file->IsAvailable(4));
    EXPECT_FALSE(file->IsAvailable(0));
}

std::vector<VersionCase> AllVersions()
{
    std::vector<VersionCase> cases;
    for (int v = 2; v <= 17; ++v)
    {
        cases.push_back({v, false});
        cases.push_back({v, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Versions, SerializedFileGolden, ::testing::ValuesIn(AllVersions()),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             return "v" + std::to_string(info.param.version) + (info.param.big ? "BE" : "LE");
                         });

typedef SerializedFileTest SerializedFileFormat;

// Header checks in their order: the first failing one decides, and "too new" is not an error.
TEST_F(SerializedFileFormat, HeaderValidationTable)
{
    struct Case
    {
        const char* name;
        int version;
        size_t at; // header byte offset to patch with a big-endian word (SIZE_MAX: none)
        uint32_t value;
        int expected;
    };
    const size_t kNone = (size_t)-1;
    const Case cases[] = {
        {"valid 17", 17, kNone, 0, kSerializedFileReadOK},
        {"valid 8", 8, kNone, 0, kSerializedFileReadOK},
        {"metadata size all ones beats too new", 18, 0, 0xFFFFFFFFu, kSerializedFileReadError},
        {"version 1", 1, kNone, 0, kSerializedFileReadError},
        {"version 18 too new", 18, kNone, 0, kSerializedFileTooNew},
        {"version 0xFFFFFFFF too new", 17, 8, 0xFFFFFFFFu, kSerializedFileTooNew},
        {"v8 metadata size 0", 8, 0, 0, kSerializedFileReadError},
        {"v8 metadata larger than file", 8, 0, 0x10000, kSerializedFileReadError},
        {"v8 file beyond range", 8, 4, 0x10000, kSerializedFileReadError},
        {"v9 file beyond range", 9, 4, 0x10000, kSerializedFileReadError},
        {"v9 file size 0", 9, 4, 0, kSerializedFileReadError},
        {"v9 data offset beyond file", 9, 12, 0x10000, kSerializedFileReadError},
        {"v9 metadata beyond file", 9, 0, 0x8000, kSerializedFileReadError},
        {"v9 empty metadata", 9, 0, 0, kSerializedFileReadError},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int buildVersion = c.version == 1 || c.version == 18 ? 17 : c.version;
        std::vector<uint8_t> bytes = sfbytes::Build(SampleFile(buildVersion, false));
        if (c.version != buildVersion)
            sfbytes::PutBE32(bytes, 8, (uint32_t)c.version);
        if (c.at != kNone)
            sfbytes::PutBE32(bytes, c.at, c.value);
        EXPECT_EQ(c.expected, OpenResult(bytes));
    }
    // A range shorter than a header.
    std::vector<uint8_t> bytes = sfbytes::Build(SampleFile(17, false));
    bytes.resize(19);
    EXPECT_EQ(kSerializedFileReadError, OpenResult(bytes));
}

// The endianness byte sits in the header from version 9 and before the trailing metadata earlier;
// only 0 and 1 are accepted, and the byte in the other place is not looked at.
TEST_F(SerializedFileFormat, EndiannessBytePlacement)
{
    struct Case
    {
        int version;
        bool patchHeader; // else the byte at file size - metadata size
        uint8_t value;
        int expected;
    };
    const Case cases[] = {
        {8, true, 7, kSerializedFileReadOK},     {8, false, 2, kSerializedFileReadError},
        {9, true, 2, kSerializedFileReadError},  {9, false, 7, kSerializedFileReadOK},
        {17, true, 0xFF, kSerializedFileReadError},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "v" << c.version << (c.patchHeader ? " header" : " trailer"));
        sfbytes::Layout layout;
        std::vector<uint8_t> bytes = sfbytes::Build(SampleFile(c.version, false), &layout);
        size_t trailer = bytes.size() - layout.metadataSize;
        size_t at = c.patchHeader ? 16 : (c.version < 9 ? trailer : layout.dataOffset - 1);
        bytes[at] = c.value;
        EXPECT_EQ(c.expected, OpenResult(bytes));
    }
    // A version-8 file whose trailing byte says big-endian reads its metadata swapped.
    sfbytes::Layout layout;
    std::vector<uint8_t> big = sfbytes::Build(SampleFile(8, true), &layout);
    EXPECT_EQ(1, big[big.size() - layout.metadataSize]);
    EXPECT_EQ(0, big[16]);
    int result;
    EXPECT_TRUE(Open(big, &result)->ShouldSwapBytes());
    EXPECT_EQ(kSerializedFileReadOK, result);
}

// Version 14 aligns each path ID to 4 bytes from the start of the metadata; version 13 stores
// them as int32 without padding.
TEST_F(SerializedFileFormat, PathIDAlignment)
{
    for (int version : {13, 14})
        for (const char* engine : {"5.4.4p2", "x\n2", "ab\n2", "abc\n2"})
        {
            SCOPED_TRACE(testing::Message() << "v" << version << " " << engine);
            sfbytes::File f = SampleFile(version, false, 2);
            f.trees = false;
            f.types[0].tree = sfbytes::Node();
            f.engineVersion = engine;
            f.objects[0].pathID = version >= 14 ? -0x123456789LL : -5;
            f.objects[1].pathID = 0x7FFFFFFF;
            sfbytes::Layout layout;
            std::vector<uint8_t> bytes = sfbytes::Build(f, &layout);
            // The first path ID follows the 4-byte count; from 14 it is padded to a multiple of 4.
            size_t first = layout.objectTableStart + 4;
            size_t expectedPad = version >= 14 ? (4 - first % 4) % 4 : 0;
            int result;
            SerializedFile* file = Open(bytes, &result);
            ASSERT_EQ(kSerializedFileReadOK, result);
            ASSERT_EQ(2u, file->GetObjects().size());
            EXPECT_EQ(f.objects[0].pathID, file->GetObjects()[0].first);
            EXPECT_EQ(0x7FFFFFFF, file->GetObjects()[1].first);
            SFSample* o = New<SFSample>();
            file->ReadObject(0x7FFFFFFF, kCreateObjectDefault, true, nullptr, nullptr, *o);
            EXPECT_EQ(101, o->m_Value);
            if (version >= 14 && expectedPad)
            {
                // Nonzero padding is skipped, not read as part of the ID.
                bytes[layout.metadataStart + first] = 0xEE;
                SerializedFile* patched = Open(bytes, &result);
                ASSERT_EQ(kSerializedFileReadOK, result);
                EXPECT_EQ(f.objects[0].pathID, patched->GetObjects()[0].first);
            }
        }
}

// Script types carry a 16-byte script ID before the type hash: a negative type ID up to
// version 16, class 114 from 17.
TEST_F(SerializedFileFormat, ScriptTypesReadTheirScriptID)
{
    for (int version : {13, 16, 17})
        for (bool big : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "v" << version << (big ? " BE" : " LE"));
            sfbytes::File f = SampleFile(version, big, 1);
            f.trees = false;
            sfbytes::Type script;
            script.id = version >= 17 ? 114 : -5;
            script.scriptIndex = 0;
            script.scriptID[0] = 0xDEADBEEF;
            script.scriptID[3] = 0x01020304;
            script.hash[1] = 0x55667788;
            f.types.push_back(script);
            sfbytes::Object o;
            o.pathID = 2;
            o.typeIDOrIndex = version >= 17 ? 1 : -5;
            o.classID = 114;
            o.scriptIndex = 0;
            o.bytes = std::vector<uint8_t>(4, 0);
            f.objects.push_back(o);
            f.scriptTypes.push_back(std::make_pair(0, (int64_t)77));
            int result;
            SerializedFile* file = Open(sfbytes::Build(f), &result);
            ASSERT_EQ(kSerializedFileReadOK, result);
            const SerializedFile::Type& type = file->GetTypes().at(version >= 17 ? 1 : -5);
            EXPECT_EQ(0xDEADBEEFu, type.GetScriptID().hashData.words[0]);
            EXPECT_EQ(0x01020304u, type.GetScriptID().hashData.words[3]);
            EXPECT_EQ(0x55667788u, type.GetOldTypeHash().hashData.words[1]);
            EXPECT_EQ(114, file->GetClassID(2));
            int classID;
            LocalSerializedObjectIdentifier ref;
            MemLabelIdentifier label;
            ASSERT_TRUE(file->GetProduceData(2, classID, ref, label));
            EXPECT_EQ(0, ref.localSerializedFileIndex);
            EXPECT_EQ(77, ref.localIdentifierInFile);
        }
}

// Metadata fields that do not fit, counts that cannot fit, objects outside the data, and a type
// index past the type list all fail the read; the build-target and class-ID messages are logged.
TEST_F(SerializedFileFormat, MetadataBoundsAndMessages)
{
    {
        sfbytes::File f = SampleFile(17, false);
        f.platform = 13;
        sftest::Log log;
        EXPECT_EQ(kSerializedFileReadError, OpenResult(sfbytes::Build(f)));
        EXPECT_EQ("The file can not be loaded because it was created for another build target that is not compatible "
                  "with this platform.\nPlease make sure to build AssetBundles using the build target platform that "
                  "it is used by.\nFile's Build target is: 13\n\n",
                  log.All());
    }
    {
        sfbytes::File f = SampleFile(17, false);
        f.types[0].id = 65536;
        sftest::Log log;
        EXPECT_EQ(kSerializedFileReadError, OpenResult(sfbytes::Build(f)));
        EXPECT_EQ("Invalid serialized file version. File: \"test.assets\" uses new 32-bit ClassIDs and cannot be "
                  "loaded with this version anymore.\n",
                  log.All());
    }
    // A type index outside the list.
    for (int32_t index : {1, -1})
    {
        sfbytes::File f = SampleFile(17, false);
        f.objects[1].typeIDOrIndex = index;
        EXPECT_EQ(kSerializedFileReadError, OpenResult(sfbytes::Build(f))) << index;
    }
    // The last object's byte size (the last 16 in the table) grown past the end of the data.
    for (int version : {8, 17})
    {
        sfbytes::Layout layout;
        std::vector<uint8_t> bytes = sfbytes::Build(SampleFile(version, false), &layout);
        const uint8_t sixteen[4] = {16, 0, 0, 0};
        size_t at = 0;
        for (size_t i = layout.metadataStart + layout.objectTableStart; i + 4 <= bytes.size(); ++i)
            if (memcmp(&bytes[i], sixteen, 4) == 0)
                at = i;
        ASSERT_NE(0u, at);
        for (uint32_t size : {17u, (uint32_t)bytes.size(), 0xFFFFFFFFu})
        {
            std::vector<uint8_t> changed = bytes;
            memcpy(&changed[at], &size, 4);
            EXPECT_EQ(kSerializedFileReadError, OpenResult(changed)) << version << " " << size;
        }
    }
    // Counts larger than the bytes that are left fail before anything is reserved.
    for (int version : {9, 13, 17})
    {
        sfbytes::Layout layout;
        std::vector<uint8_t> bytes = sfbytes::Build(SampleFile(version, false), &layout);
        uint32_t huge = 0x7FFFFFFF;
        memcpy(&bytes[layout.metadataStart + layout.objectTableStart], &huge, 4);
        EXPECT_EQ(kSerializedFileReadError, OpenResult(bytes)) << version;
    }
}

// Lookups bisect the object table: a table out of order is put in order, a repeated path ID refuses
// the file with a message.
TEST_F(SerializedFileFormat, ObjectTableOrderAndRepeatedPathIDs)
{
    for (int version : {9, 17})
    {
        SCOPED_TRACE(version);
        sfbytes::File f = SampleFile(version, false, 3);
        f.objects[0].pathID = 30;
        f.objects[1].pathID = 10;
        f.objects[2].pathID = 20;
        int result;
        SerializedFile* file = Open(sfbytes::Build(f), &result);
        ASSERT_EQ(kSerializedFileReadOK, result);
        const int64_t stored[] = {30, 10, 20};
        for (size_t i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(file->IsAvailable(stored[i])) << stored[i];
            SFSample* o = New<SFSample>();
            file->ReadObject(stored[i], kCreateObjectDefault, true, nullptr, nullptr, *o);
            EXPECT_EQ((int32_t)(100 + i), o->m_Value) << stored[i];
        }

        f.objects[2].pathID = 30;
        sftest::Log log;
        EXPECT_EQ(kSerializedFileReadError, OpenResult(sfbytes::Build(f)));
        EXPECT_EQ("The object table of \"test.assets\" names the path ID 30 more than once.\n", log.All());
    }
}

// Version 17 stores class IDs in 32 bits and accepts them up to 65535: those above 32767 read as
// themselves.
TEST_F(SerializedFileFormat, WideClassIDsReadAsThemselves)
{
    for (int32_t classID : {32767, 32768, 40000, 65535})
    {
        sfbytes::File f = SampleFile(17, false, 1);
        f.types[0].id = classID;
        int result;
        SerializedFile* file = Open(sfbytes::Build(f), &result);
        ASSERT_EQ(kSerializedFileReadOK, result) << classID;
        EXPECT_EQ(classID, file->GetClassID(1));
        int produced = 0;
        LocalSerializedObjectIdentifier script;
        MemLabelIdentifier label;
        ASSERT_TRUE(file->GetProduceData(1, produced, script, label));
        EXPECT_EQ(classID, produced);
    }
}

// The engine version is checked only for files with objects and no type trees, unless the file
// is a built-in resource file; an asset-bundle string passes when its second line is "2".
TEST_F(SerializedFileFormat, EngineVersionCheck)
{
    struct Case
    {
        const char* engine;
        bool trees;
        TransferInstructionFlags options;
        int expected;
    };
    const Case cases[] = {
        {"5.4.4p2", false, kNoTransferInstructionFlags, kSerializedFileReadOK},
        {"5.4.4p1", false, kNoTransferInstructionFlags, kSerializedFileReadError},
        {"5.4.4p1", true, kNoTransferInstructionFlags, kSerializedFileReadOK},
        {"5.4.4p1", false, (TransferInstructionFlags)kSerializedFileOptionBuiltinResources, kSerializedFileReadOK},
        {"anything\n2", false, kNoTransferInstructionFlags, kSerializedFileReadOK},
        {"\n2", false, kNoTransferInstructionFlags, kSerializedFileReadOK},
        {"5.4.4p2\n3", false, kNoTransferInstructionFlags, kSerializedFileReadError},
        {"5.4.4p2\n2\n", false, kNoTransferInstructionFlags, kSerializedFileReadError},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.engine);
        sfbytes::File f = SampleFile(17, false);
        f.engineVersion = c.engine;
        f.trees = c.trees;
        sftest::Log log;
        EXPECT_EQ(c.expected, OpenResult(sfbytes::Build(f), c.options));
        if (c.expected == kSerializedFileReadError)
        {
            EXPECT_EQ(std::string("Invalid serialized file version. File: \"test.assets\". Expected version: "
                                  "5.4.4p2. Actual version: ") +
                          c.engine + ".\n",
                      log.All());
        }
    }
    // No objects: nothing to check.
    sfbytes::File empty = SampleFile(17, false, 0);
    empty.trees = false;
    empty.engineVersion = "junk";
    EXPECT_EQ(kSerializedFileReadOK, OpenResult(sfbytes::Build(empty)));
}

// Built-in resource files give every object read all six hide flags.
TEST_F(SerializedFileFormat, BuiltinResourcesHideObjects)
{
    for (bool builtin : {false, true})
    {
        int result;
        SerializedFile* file = Open(sfbytes::Build(SampleFile(17, false)), &result,
                                    builtin ? (TransferInstructionFlags)kSerializedFileOptionBuiltinResources
                                            : kNoTransferInstructionFlags);
        ASSERT_EQ(kSerializedFileReadOK, result);
        SFSample* o = New<SFSample>();
        file->ReadObject(1, kCreateObjectDefault, false, nullptr, nullptr, *o);
        EXPECT_EQ(builtin ? 63 : 0, o->GetHideFlags());
        EXPECT_EQ(100, o->m_Value);
    }
}

// Deprecated classes are reported under their replacement; a script component that points to
// local ID 12000 of the built-in default resources becomes class 218 without a script.
TEST_F(SerializedFileFormat, DeprecatedClassesAreRemapped)
{
    sfbytes::File f = SampleFile(16, false, 0);
    f.trees = false;
    const int16_t classes[] = {241, 243, 245, 1012, 114, 114, 114, 114};
    const int64_t scriptLocal[] = {0, 0, 0, 0, 12000, 12000, 11999, 12000};
    const int32_t scriptFile[] = {0, 0, 0, 0, 1, 2, 1, 3};
    const int expected[] = {240, 273, 272, 1011, 218, 218, 114, 114};
    for (int i = 0; i < 8; ++i)
    {
        sfbytes::Object o;
        o.pathID = i + 1;
        o.typeIDOrIndex = classes[i] == 114 ? -1 : classes[i];
        o.classID = classes[i];
        o.scriptIndex = classes[i] == 114 ? (int16_t)f.scriptTypes.size() : -1;
        if (classes[i] == 114)
            f.scriptTypes.push_back(std::make_pair(scriptFile[i], scriptLocal[i]));
        f.objects.push_back(o);
    }
    sfbytes::External byPath;
    byPath.path = "library/ostra default resources";
    sfbytes::External byGUID;
    byGUID.guid[2] = 14;
    byGUID.path = "elsewhere";
    sfbytes::External other;
    other.path = "Library/Ostra Default Resources";
    f.externals = {byPath, byGUID, other};
    int result;
    SerializedFile* file = Open(sfbytes::Build(f), &result);
    ASSERT_EQ(kSerializedFileReadOK, result);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], file->GetClassID(i + 1));
        int classID;
        LocalSerializedObjectIdentifier ref;
        MemLabelIdentifier label;
        ASSERT_TRUE(file->GetProduceData(i + 1, classID, ref, label));
        EXPECT_EQ(expected[i] == 114 ? scriptFile[i] : -1, ref.localSerializedFileIndex);
    }
    std::vector<bool> classIDs = file->GetAllClassIDs();
    ASSERT_EQ(327u, classIDs.size());
    EXPECT_TRUE(classIDs[240] && classIDs[273] && classIDs[272] && classIDs[218] && classIDs[114]);
    EXPECT_FALSE(classIDs[241] || classIDs[320]);
    dynamic_array<int64_t> ids;
    file->GetAllFileIDsUnchecked(ids);
    EXPECT_EQ(8u, ids.size());
    ids.clear();
    // Only class 114 has a registered class with a factory here.
    file->GetAllFileIDs(ids);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(7, ids[0]);
    EXPECT_EQ(8, ids[1]);
}

// Listing the producible objects asks about each class once, also when a file holds more classes
// than that answer table keeps: the objects of class 114 (registered with a factory here) are
// listed wherever they sit among a dozen classes that have none.
TEST_F(SerializedFileFormat, ProducibleObjectsAreListedAmongManyClasses)
{
    sfbytes::File f = SampleFile(16, false, 0);
    f.trees = false;
    const int16_t classes[] = {114, 500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 114, 503, 114, 509, 500, 114};
    std::vector<int64_t> expected;
    for (size_t i = 0; i < sizeof(classes) / sizeof(classes[0]); ++i)
    {
        sfbytes::Object o;
        o.pathID = (int64_t)i + 1;
        o.typeIDOrIndex = classes[i];
        o.classID = classes[i];
        f.objects.push_back(o);
        if (classes[i] == 114)
            expected.push_back(o.pathID);
    }
    int result;
    SerializedFile* file = Open(sfbytes::Build(f), &result);
    ASSERT_EQ(kSerializedFileReadOK, result);
    dynamic_array<int64_t> ids;
    ids.push_back(-7); // appended to, not replaced
    file->GetAllFileIDs(ids);
    ASSERT_EQ(expected.size() + 1, ids.size());
    EXPECT_EQ(-7, ids[0]);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], ids[i + 1]) << i;
}

// Version 10 and older keep script references inside the script component's bytes: found by
// walking the stored tree to "m_Script", shared between components of the same script.
TEST_F(SerializedFileFormat, LegacyScriptReferences)
{
    auto build = [](bool big, int32_t firstFieldSize, uint32_t secondObjectSize) {
        sfbytes::File f;
        f.version = 10;
        f.big = big;
        sfbytes::Type t;
        t.id = 114;
        t.tree.type = "DavaVurudirov";
        t.tree.name = "Base";
        t.tree.byteSize = -1;
        t.tree.children.push_back(sfbytes::Leaf("int", "m_A", firstFieldSize));
        t.tree.children.push_back(sfbytes::Leaf("bool", "m_B", 1, 0x4000));
        sfbytes::Node script = sfbytes::Leaf("PPtr<MonoScript>", "m_Script", 8);
        script.children.push_back(sfbytes::Leaf("int", "m_FileID", 4));
        script.children.push_back(sfbytes::Leaf("int", "m_PathID", 4));
        t.tree.children.push_back(script);
        f.types.push_back(t);
        const int32_t refs[3][2] = {{1, -3}, {0, 5}, {1, -3}};
        for (int i = 0; i < 3; ++i)
        {
            sfbytes::Bytes b;
            b.big = big;
            b.U32(0xAAAAAAAA);
            b.U32(0xBBBBBBBB); // m_B and its padding
            b.U32((uint32_t)refs[i][0]);
            b.U32((uint32_t)refs[i][1]);
            sfbytes::Object o;
            o.pathID = i + 1;
            o.typeIDOrIndex = 114;
            o.classID = 114;
            o.bytes = b.data;
            if (i == 1)
                o.bytes.resize(secondObjectSize);
            f.objects.push_back(o);
        }
        return sfbytes::Build(f);
    };
    for (bool big : {false, true})
    {
        int result;
        SerializedFile* file = Open(build(big, 4, 16), &result);
        ASSERT_EQ(kSerializedFileReadOK, result);
        ASSERT_EQ(2u, file->GetScriptTypes().size());
        EXPECT_EQ(1, file->GetScriptTypes()[0].localSerializedFileIndex);
        EXPECT_EQ(-3, file->GetScriptTypes()[0].localIdentifierInFile);
        EXPECT_EQ(5, file->GetScriptTypes()[1].localIdentifierInFile);
        const int16_t expected[] = {0, 1, 0};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(expected[i], file->GetObjects()[(size_t)i].second.scriptTypeIndex);
    }
    // A field of unknown size before "m_Script", or a reference past the object's bytes.
    for (auto bad : {std::make_pair(-1, 16u), std::make_pair(4, 12u)})
    {
        sftest::Log log;
        EXPECT_EQ(kSerializedFileReadError, OpenResult(build(false, bad.first, bad.second)));
        EXPECT_EQ("Script extraction failure\n", log.All());
    }
}

// A stored object whose size differs from what the running class reads is reported and read.
TEST_F(SerializedFileFormat, ReadMismatchIsReported)
{
    for (bool big : {false, true})
    {
        sfbytes::File f = SampleFile(17, big, 1);
        f.trees = false;
        f.objects[0].bytes.resize(f.objects[0].bytes.size() + 8, 0);
        sfbytes::Type script;
        script.id = 114;
        f.types.push_back(script);
        sfbytes::Object s;
        s.pathID = 2;
        s.typeIDOrIndex = 1;
        s.bytes = std::vector<uint8_t>(6, 0);
        f.objects.push_back(s);
        int result;
        SerializedFile* file = Open(sfbytes::Build(f), &result);
        ASSERT_EQ(kSerializedFileReadOK, result);
        sftest::Log log;
        SFSample* o = New<SFSample>();
        file->ReadObject(1, kCreateObjectDefault, true, nullptr, nullptr, *o);
        EXPECT_EQ(100, o->m_Value);
        SFScript* sc = New<SFScript>();
        file->ReadObject(2, kCreateObjectDefault, true, nullptr, nullptr, *sc);
        EXPECT_EQ("Mismatched serialization in the builtin class 'SFSample'. (Read 16 bytes but expected 24 "
                  "bytes)\nA script behaviour (script unknown or not yet loaded) has a different serialization "
                  "layout when loading. (Read 4 bytes but expected 6 bytes)\nDid you #ifdef OSTRA_EDITOR a section "
                  "of your serialized properties in any of your scripts?\n",
                  log.All());
    }
}

// A stored layout that differs from the running class is read by field name, in either byte
// order; the entry is compared once, and skipped stored bytes are no mismatch.
TEST_F(SerializedFileFormat, DifferentLayoutIsReadTolerantly)
{
    for (int version : {9, 16, 17})
        for (bool big : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "v" << version << (big ? " BE" : " LE"));
            sfbytes::File f = SampleFile(version, big, 0);
            // Stored: m_Old, m_Text, m_Value, m_Tail; the running class has m_Value then m_Text, so
            // the last stored field is never read.
            sfbytes::Node& root = f.types[0].tree;
            sfbytes::Node text = root.children[1];
            root.children = {sfbytes::Leaf("int", "m_Old", 4), text, sfbytes::Leaf("int", "m_Value", 4),
                             sfbytes::Leaf("int", "m_Tail", 4)};
            for (int i = 0; i < 2; ++i)
            {
                sfbytes::Bytes b;
                b.big = big;
                b.U32(0xDDDDDDDD);
                b.U32(3);
                b.data.insert(b.data.end(), {'a', 'b', 'c', 0});
                b.U32((uint32_t)(7 + i));
                b.U32(0xEEEEEEEE);
                sfbytes::Object o;
                o.pathID = i + 1;
                o.typeIDOrIndex = version >= 17 ? 0 : 320;
                o.classID = 320;
                o.bytes = b.data;
                f.objects.push_back(o);
            }
            int result;
            SerializedFile* file = Open(sfbytes::Build(f), &result);
            ASSERT_EQ(kSerializedFileReadOK, result);
            for (int i = 0; i < 2; ++i)
            {
                SFSample* o = New<SFSample>();
                bool tolerant = false;
                sftest::Log log;
                file->ReadObject(i + 1, kCreateObjectDefault, true, nullptr, &tolerant, *o);
                EXPECT_TRUE(tolerant);
                EXPECT_EQ(7 + i, o->m_Value);
                EXPECT_STREQ("abc", o->m_Text.c_str());
                EXPECT_EQ("", log.All());
                EXPECT_EQ(SerializedFile::Type::kDiffers, file->GetTypes().begin()->second.GetState());
            }
        }
}

// A big-endian file reads the same objects as its little-endian twin.
TEST_F(SerializedFileFormat, BigEndianTwinReadsTheSame)
{
    for (int version : {5, 9, 15, 17})
    {
        int a, b;
        SerializedFile* little = Open(sfbytes::Build(SampleFile(version, false, 4)), &a);
        SerializedFile* big = Open(sfbytes::Build(SampleFile(version, true, 4)), &b);
        ASSERT_EQ(kSerializedFileReadOK, a);
        ASSERT_EQ(kSerializedFileReadOK, b);
        ASSERT_EQ(little->GetObjects().size(), big->GetObjects().size());
        for (const SerializedFile::ObjectEntry& e : little->GetObjects())
        {
            SFSample* x = New<SFSample>();
            SFSample* y = New<SFSample>();
            little->ReadObject(e.first, kCreateObjectDefault, true, nullptr, nullptr, *x);
            big->ReadObject(e.first, kCreateObjectDefault, true, nullptr, nullptr, *y);
            EXPECT_EQ(x->m_Value, y->m_Value);
            EXPECT_STREQ(x->m_Text.c_str(), y->m_Text.c_str());
            EXPECT_EQ(little->GetByteSize(e.first), big->GetByteSize(e.first));
        }
    }
}

// Cut at every byte and changed at every byte, the file is read or refused, never read out of
// range (the sanitizer build makes any stray access fatal).
TEST_F(SerializedFileFormat, TruncatedAndCorruptedFilesFailCleanly)
{
    for (int version : {5, 8, 10, 11, 13, 14, 16, 17})
    {
        sfbytes::File f = SampleFile(version, version % 2 == 1, 2);
        f.scriptTypes.push_back(std::make_pair(1, (int64_t)3));
        sfbytes::External e;
        e.path = "other.assets";
        f.externals.push_back(e);
        const std::vector<uint8_t> bytes = sfbytes::Build(f);
        for (size_t cut = 0; cut < bytes.size(); ++cut)
        {
            std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + (ptrdiff_t)cut);
            sftest::Log log;
            EXPECT_EQ(kSerializedFileReadError, OpenResult(truncated)) << "v" << version << " cut " << cut;
        }
        for (size_t at = 0; at < bytes.size(); ++at)
        {
            std::vector<uint8_t> changed = bytes;
            changed[at] ^= 0xA5;
            sftest::Log log;
            int result;
            SerializedFile* file = Open(changed, &result);
            if (result != kSerializedFileReadOK)
                continue;
            // An accepted file keeps its promises: every object can be found and lies in the file.
            const std::vector<SerializedFile::ObjectEntry>& objects = file->GetObjects();
            for (size_t i = 0; i < objects.size(); ++i)
            {
                const SerializedFile::ObjectEntry& entry = objects[i];
                SCOPED_TRACE(testing::Message() << "v" << version << " changed at " << at << " path ID " << entry.first);
                if (i > 0)
                {
                    EXPECT_LT(objects[i - 1].first, entry.first);
                }
                EXPECT_TRUE(file->IsAvailable(entry.first));
                EXPECT_LE((uint64_t)file->GetByteStart(entry.first) + file->GetByteSize(entry.first),
                          (uint64_t)changed.size());
                SFSample* o = New<SFSample>();
                file->ReadObject(entry.first, kCreateObjectDefault, true, nullptr, nullptr, *o);
            }
        }
    }
}

// Files named by path are read through the mounted file system when there is one, straight
// from the disk otherwise.
class SerializedFileByPath : public SerializedFileTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        if (GetParam())
            FileSystem::Start();
    }
    void TearDown() override
    {
        // Files hold their readers open: release them while the file system is still there.
        for (SerializedFile* f : m_Files)
            f->Release();
        m_Files.clear();
        if (GetParam())
            FileSystem::Shutdown();
        SerializedFileTest::TearDown();
    }
    SerializedFile* OpenPath(const std::string& path, int* result, uint32_t offset = 0, uint32_t end = 0xFFFFFFFFu)
    {
        SerializedFile* file = new SerializedFile();
        m_Files.push_back(file);
        ResourceImageGroup images;
        *result = file->InitializeRead(core::string(path.c_str()), images, 7168, 2, kNoTransferInstructionFlags,
                                       offset, end);
        return file;
    }
};

TEST_P(SerializedFileByPath, TextFilesAreRecognised)
{
    char path[] = "/tmp/sfreader-text-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Case
    {
        const char* content;
        bool text;
    };
    const Case cases[] = {{"%YAML 1.1\n%TAG !u! tag:x:\n", true}, {"%YAML 1.1", true}, {"%YAML 1.", false},
                          {"%YAML 1.2\n", false}, {"", false}};
    for (const Case& c : cases)
    {
        FILE* file = fopen(path, "wb");
        ASSERT_NE(nullptr, file);
        fputs(c.content, file);
        fclose(file);
        EXPECT_EQ(c.text, IsSerializedFileTextFile(core::string(path))) << c.content;
    }
    unlink(path);
    sftest::Log log;
    EXPECT_FALSE(IsSerializedFileTextFile(core::string(path)));
}

// Opening by path, also from an offset inside a larger file; a range that ends early and a
// missing file are refused.
TEST_P(SerializedFileByPath, OpensFromPathAndRange)
{
    char path[] = "/tmp/sfreader-file-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> prefix(100, 0xCC);
    sfbytes::File f = SampleFile(17, false, 600); // larger than two cache blocks
    std::vector<uint8_t> bytes = sfbytes::Build(f);
    ASSERT_EQ((ssize_t)prefix.size(), write(fd, prefix.data(), prefix.size()));
    ASSERT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
    close(fd);
    int result;
    SerializedFile* file = OpenPath(path, &result, 100);
    ASSERT_EQ(kSerializedFileReadOK, result);
    for (int64_t id : {3, 600, 1, 300})
    {
        SFSample* o = New<SFSample>();
        file->ReadObject(id, kCreateObjectDefault, true, nullptr, nullptr, *o);
        EXPECT_EQ(99 + id, o->m_Value);
        EXPECT_STREQ(("object " + std::to_string(id - 1)).c_str(), o->m_Text.c_str());
    }
    OpenPath(path, &result, 100, (uint32_t)(100 + bytes.size() - 1));
    EXPECT_EQ(kSerializedFileReadError, result);
    unlink(path);
    sftest::Log log;
    OpenPath(path, &result);
    EXPECT_EQ(kSerializedFileReadError, result);
}

TEST_F(SerializedFileFormat, ReadsFromTheMemoryFileSystem)
{
    FileSystem::Start();
    GetFileSystem().MountMemoryFileSystem();
    std::vector<uint8_t> bytes = sfbytes::Build(SampleFile(15, true, 2));
    {
        File out;
        ASSERT_TRUE(out.Open("mem:/level0", kFilePermissionWrite));
        ASSERT_TRUE(out.Write(bytes.data(), bytes.size()));
        out.Close();
    }
    SerializedFile* file = new SerializedFile();
    ResourceImageGroup images;
    EXPECT_EQ(kSerializedFileReadOK, file->InitializeRead(core::string("mem:/level0"), images, 7168, 2,
                                                          kNoTransferInstructionFlags));
    SFSample* o = New<SFSample>();
    file->ReadObject(2, kCreateObjectDefault, true, nullptr, nullptr, *o);
    EXPECT_EQ(101, o->m_Value);
    EXPECT_STREQ("mem:/level0", file->GetPathName().c_str());
    file->Release();
    FileSystem::Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Sources, SerializedFileByPath, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FileSystem" : "Disk");
                         });

TEST(SerializedFilePaths, ExternalPathsStayInTheirFolder)
{
    struct Case
    {
        const char* path;
        const char* resolved; // null: refused
    };
    const Case cases[] = {
        {"sharedassets0.assets", "data/sharedassets0.assets"},
        {"sub/./level1", "data/sub/level1"},
        {"a//b", "data/a/b"},
        {"../secret", nullptr},
        {"sub/../../etc/passwd", nullptr},
        {"sub/..", nullptr},
        {"..\\x", nullptr},
        {"/etc/passwd", nullptr},
        {"\\share", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"..foo", "data/..foo"},
    };
    for (const Case& c : cases)
    {
        core::string out;
        bool ok = ResolveSerializedFilePathInFolder(core::string("data"), core::string(c.path), out);
        EXPECT_EQ(c.resolved != nullptr, ok) << c.path;
        EXPECT_STREQ(c.resolved ? c.resolved : "", out.c_str()) << c.path;
    }
    core::string withNul, out;
    withNul.append("a\0b", 3);
    EXPECT_FALSE(ResolveSerializedFilePathInFolder(core::string("data"), withNul, out));
}

TEST_F(SerializedFileFormat, LastReleaseDestroys)
{
    // The file owns its reader: the reader's destruction shows when the file itself went.
    struct WatchedSource : SerializedFileMemorySource
    {
        WatchedSource(const std::vector<uint8_t>& bytes, bool& destroyed)
            : SerializedFileMemorySource(bytes.data(), bytes.size(), core::string("watched.assets"), 64),
              m_Destroyed(destroyed)
        {
        }
        ~WatchedSource() override { m_Destroyed = true; }
        bool& m_Destroyed;
    };
    const std::vector<uint8_t> bytes = sfbytes::Build(SampleFile(17, false));
    bool destroyed = false;
    SerializedFile* file = new SerializedFile();
    ResourceImageGroup images;
    ASSERT_EQ(kSerializedFileReadOK, file->InitializeRead(new WatchedSource(bytes, destroyed), images,
                                                          kNoTransferInstructionFlags));
    file->Retain();
    file->Release();
    EXPECT_FALSE(destroyed) << "a reference is still held";
    EXPECT_EQ(2u, file->GetObjects().size());
    file->Release();
    EXPECT_TRUE(destroyed);
}
} // namespace
