/*
 * Checks how TagManager numbers, looks up and serializes tags, layers and sorting layers. Stored
 * data is either assembled as hex text by small helpers or produced by the stream writers, then
 * read back through the plain, byte-swapped or type-tree-driven reader and examined through the
 * public lookups. Managers come from NewTagManager, which resets them, or from Load, which only
 * reads; the fixture destroys both kinds after the test. Several tests share the golden byte
 * string, which has to stay in step with GoldenTagManager.
 */
#include <gtest/gtest.h>

#include <ctype.h>

#include <string>
#include <vector>

#include "ObjectModel/Managers/ManagerTestSupport.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Serialize/SerializeTestSupport.h"

namespace
{
// Drops whitespace first, so that constants can be written in readable groups, then turns each
// pair of digits into a byte: "05000000 456e" has 12 digits and gives 6 bytes.
dynamic_array<uint8_t> FromHex(const std::string& text)
{
    std::string digits;
    // The cast matters because isspace is undefined for negative values other than EOF, which a
    // signed char can hold.
    for (char c : text)
        if (!isspace((unsigned char)c))
            digits += c;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The size must be set before the conversion, which writes straight into the buffer.
    bytes.resize_uninitialized(digits.size() / 2);
    HexStringToBytes(digits.c_str(), bytes.size(), bytes.data());
    return bytes;
}

std::string ToHex(const dynamic_array<uint8_t>& bytes)
{
    std::string hex = BytesToHexString(bytes.data(), bytes.size());
    // Lower case throughout, so that the result compares equal to Compact output and to hex
    // literals whatever case the conversion uses.
    for (char& c : hex)
        c = (char)tolower((unsigned char)c);
    return hex;
}

// Brings a grouped hex constant into the form ToHex returns, so that the two can be compared as
// strings.
std::string Compact(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!isspace((unsigned char)c))
            out += (char)tolower((unsigned char)c);
    return out;
}

// Tags Enemy and Pickup, layer 8 "Ground", sorting layers Background (77), Default, Front (12).
const char kGoldenTagManager[] =
    "02000000"
    "05000000 456e656d 79000000"                    // Enemy
    "06000000 5069636b 75700000"                    // Pickup
    "20000000"                                      // 32 layers
    "07000000 44656661 756c7400"                    // Default
    "0d000000 5472616e 73706172 656e7446 58000000"  // TransparentFX
    "0e000000 49676e6f 72652052 61796361 73740000"  // Ignore Raycast
    "00000000"                                      // 3
    "05000000 57617465 72000000"                    // Water
    "02000000 55490000"                             // UI
    "00000000 00000000"                             // 6, 7
    "06000000 47726f75 6e640000"                    // Ground
    "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"  // 9-16
    "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"  // 17-24
    "00000000 00000000 00000000 00000000 00000000 00000000 00000000"           // 25-31
    "03000000"
    "0a000000 4261636b 67726f75 6e640000 4d000000"  // Background 77
    "07000000 44656661 756c7400 00000000"           // Default 0
    "05000000 46726f6e 74000000 0c000000";          // Front 12

// A string as stored: length, bytes, padding to 4.
std::string StoredString(const std::string& text)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Shifting out the low byte first gives little-endian data on any host. "Enemy" becomes
    // 05000000, five characters and three zero bytes, 12 bytes in all; an empty string is just its
    // four-byte zero length.
    uint32_t length = (uint32_t)text.size();
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)(length >> (8 * i)));
    for (char c : text)
        bytes.push_back((uint8_t)c);
    // The length takes four bytes, so padding the whole buffer also pads the text. Every piece is
    // thus a multiple of four bytes long, and pieces can be joined without breaking alignment.
    while (bytes.size() % 4)
        bytes.push_back(0);
    return ToHex(bytes);
}

// Any 32-bit value in stored form, used for unique IDs as well as counts: 77 gives 4d000000.
std::string StoredCount(uint32_t count)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)(count >> (8 * i)));
    return ToHex(bytes);
}

// Serializes through the object's own transfer method, with kSwap choosing the reversed byte
// order. Earlier content of bytes is discarded.
template<bool kSwap>
void WriteBytes(Object& object, dynamic_array<uint8_t>& bytes)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    object.VirtualRedirectTransfer(write);
    // Completes the cached writer before the caller looks at bytes; data still held in its cache
    // would otherwise be missing.
    write.GetCachedWriter().CompleteWriting();
}

template<bool kSwap>
void ReadBytes(Object& object, dynamic_array<uint8_t>& bytes)
{
    // Reads in place over the whole buffer, so bytes has to outlive the reader. kSwap must match
    // the value used for writing.
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
}

// Stored layouts for the tolerant reader: version 1 with one string field per layer, and the
// current version without its "layers" field.
struct StoredTagManager
{
    int version = 1;
    std::vector<core::string> tags;
    core::string layers[32];
    std::vector<SortingLayerEntry> sortingLayers;

    // Gives the stored layout the same type name as the real manager, although this is a separate
    // struct.
    static const char* GetTypeString() { return "TagManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is set ahead of the fields, so that the generated type tree carries the
        // layout that follows.
        transfer.SetVersion(version);
        transfer.Transfer(tags, "tags", (TransferMetaFlags)0x800);
        if (version == 1)
            for (int i = 0; i < 32; ++i)
            {
                char name[64];
                // Field names are part of the version 1 format: i = 7 gives "Builtin Layer 7" and
                // i = 8 gives "User Layer 8". Changing the wording or the switch at 8 would stop
                // the reader from finding the layers by name.
                snprintf(name, sizeof(name), i < 8 ? "Builtin Layer %d" : "User Layer %d", i);
                transfer.Transfer(layers[i], name);
            }
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

class TagManagerTest : public ManagerTest
{
protected:
    // Uses the real TagManager here, since it is the class under test.
    void RegisterExtraClasses() override { RegisterClass_TagManager(); }

    TagManager* NewTagManager()
    {
        TagManager* manager = Create<TagManager>();
        // Create only produces the object, so the built-in entries are set up by this explicit
        // call.
        manager->Reset();
        return manager;
    }
    TagManager* Load(const std::string& hex)
    {
        // No Reset here: built-in names that a test finds after loading must be there without it.
        TagManager* manager = Create<TagManager>();
        ReadObjectFromVector(*manager, FromHex(hex));
        return manager;
    }
    TagManager* GoldenTagManager()
    {
        TagManager* manager = NewTagManager();
        // Stored tags carry no numbers and are renumbered from 20000 on reading, so these two must
        // be 20000 and 20001, in this order, for a round trip to compare equal.
        manager->RegisterTag(20000, "Enemy");
        manager->RegisterTag(20001, "Pickup");
        manager->RegisterLayer(8, "Ground");
        // Default sits second, which makes the default index 1 and gives Background a negative
        // sorting value.
        manager->SetSortingLayers({{"Background", 77}, {"Default", 0}, {"Front", 12}});
        return manager;
    }
    static void ExpectSameContent(const TagManager& a, const TagManager& b)
    {
        EXPECT_EQ(a.GetTags(), b.GetTags());
        for (unsigned layer = 0; layer < 32; ++layer)
            EXPECT_EQ(a.LayerToString(layer), b.LayerToString(layer)) << layer;
        EXPECT_EQ(a.GetSortingLayers(), b.GetSortingLayers());
        EXPECT_EQ(a.GetDefaultSortingLayerIndex(), b.GetDefaultSortingLayerIndex());
        // GetTags covers number to name only; this loop checks the reverse lookup in b as well. It
        // needs tag names to be unique, since a name shared by two numbers resolves to just one of
        // them.
        for (const auto& tag : a.GetTags())
            EXPECT_EQ(tag.first, b.StringToTag(tag.second));
    }
};

TEST_F(TagManagerTest, ResetGivesTheBuiltInTagsLayersAndDefaultSortingLayer)
{
    TagManager* tags = NewTagManager();
    // Number 4 is a gap in the built-in tags; looking it up must give an empty name.
    const std::map<unsigned, std::string> builtIn = {{0, "Untagged"},   {1, "Respawn"}, {2, "Finish"},
                                                     {3, "EditorOnly"}, {5, "MainCamera"}, {6, "Player"},
                                                     {7, "GameController"}};
    EXPECT_EQ(builtIn, tags->GetTags());
    EXPECT_EQ(6u, tags->StringToTag("Player"));
    EXPECT_EQ("", tags->TagToString(4));
    // 0xFFFFFFFF is the not-found result for both tag and layer names.
    EXPECT_EQ(0xFFFFFFFFu, tags->StringToTag("Enemy"));
    const char* layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (unsigned i = 0; i < 32; ++i)
        EXPECT_EQ(std::string(i < 8 ? layers[i] : ""), tags->LayerToString(i).ToStdString()) << i;
    EXPECT_EQ(4u, tags->StringToLayer("Water"));
    // After a plain Reset the unnamed layers are not registered under the empty name. Loading
    // stored layers changes that, as later tests show.
    EXPECT_EQ(0xFFFFFFFFu, tags->StringToLayer(""));
    ASSERT_EQ(1, tags->GetSortingLayerCount());
    EXPECT_EQ(SortingLayerEntry("Default", 0), tags->GetSortingLayers()[0]);
    EXPECT_STREQ("TagManager", tags->GetName());
    EXPECT_TRUE(tags->ShouldIgnoreInGarbageDependencyTracking());
}

TEST_F(TagManagerTest, StoredUserTagsAreNumberedFrom20000AndEmptyNamesTakeNoNumber)
{
    // The pieces follow the stored field order: tags, layers, sorting layers. Here the last two
    // are empty.
    TagManager* tags =
        Load(StoredCount(3) + StoredString("Enemy") + StoredString("") + StoredString("Pickup") + StoredCount(0) +
             StoredCount(0));
    EXPECT_EQ(20000u, tags->StringToTag("Enemy"));
    // Had the empty name used up a number, Pickup would be 20002.
    EXPECT_EQ(20001u, tags->StringToTag("Pickup"));
    EXPECT_EQ("Pickup", tags->TagToString(20001));
    EXPECT_EQ("", tags->TagToString(20002));
    // Seven built-in tags plus the two named user tags.
    EXPECT_EQ(9u, tags->GetTags().size());
    // No stored sorting layer: the default one is put back.
    ASSERT_EQ(1, tags->GetSortingLayerCount());
    EXPECT_EQ(0u, tags->GetSortingLayerUniqueID(0));
}

TEST_F(TagManagerTest, StoredDataNeverReplacesBuiltInNames)
{
    LogCapture log;
    // "Player" again as a user tag; layer 2 renamed; user layer 9 named.
    std::string layers = StoredCount(10);
    // Index 2 lies in the built-in range and must be ignored, while 9 is a user layer and must be
    // taken.
    for (int i = 0; i < 10; ++i)
        layers += StoredString(i == 2 ? "Renamed" : i == 9 ? "Ground" : "");
    TagManager* tags = Load(StoredCount(1) + StoredString("Player") + layers + StoredCount(0));
    EXPECT_EQ(6u, tags->StringToTag("Player"));
    // The two directions differ for a duplicate: the name still resolves to 6, yet number 20000
    // also carries the name.
    EXPECT_EQ("Player", tags->TagToString(20000));
    EXPECT_EQ(1u, log.Count("Default GameObject Tag: Player already registered"));
    EXPECT_EQ("Ignore Raycast", tags->LayerToString(2).ToStdString());
    EXPECT_EQ(0xFFFFFFFFu, tags->StringToLayer("Renamed"));
    EXPECT_EQ(9u, tags->StringToLayer("Ground"));
    // The first empty user layer registered answers for the empty name.
    EXPECT_EQ(8u, tags->StringToLayer(""));
}

TEST_F(TagManagerTest, OnlyUserLayersUpTo31AreRegistered)
{
    struct Case
    {
        int storedCount;
        unsigned lastNamed; // layers 8..lastNamed get a name
    };
    // With 40 stored layers, 32 to 39 are dropped; with 10, only 8 and 9 get names. With 8 or none
    // there is no user layer, so lastNamed is 7 and the loop from 8 expects empty names
    // throughout.
    const Case cases[] = {{40, 31}, {10, 9}, {8, 7}, {0, 7}};
    for (const Case& c : cases)
    {
        std::string hex = StoredCount(0) + StoredCount((uint32_t)c.storedCount);
        // The built-in indexes get names too, so the check on layer 4 shows that "L4" does not
        // replace "Water".
        for (int i = 0; i < c.storedCount; ++i)
            hex += StoredString("L" + std::to_string(i));
        TagManager* tags = Load(hex + StoredCount(0));
        for (unsigned layer = 8; layer < 32; ++layer)
        {
            const std::string expected = layer <= c.lastNamed ? "L" + std::to_string(layer) : "";
            EXPECT_EQ(expected, tags->LayerToString(layer).ToStdString()) << c.storedCount << " " << layer;
        }
        EXPECT_EQ(0xFFFFFFFFu, tags->StringToLayer("L32")) << c.storedCount;
        EXPECT_EQ("Water", tags->LayerToString(4).ToStdString());
    }
}

TEST_F(TagManagerTest, SortingLayersAreAddressedByIndexValueUniqueIDAndName)
{
    TagManager* tags = Load(StoredCount(0) + StoredCount(0) + StoredCount(3) + StoredString("Background") +
                            StoredCount(77) + StoredString("Default") + StoredCount(0) + StoredString("Front") +
                            StoredCount(12));
    // A sorting value is the index minus the default index. With Default at index 1, Background
    // has value -1, Default 0 and Front 1.
    EXPECT_EQ(1, tags->GetDefaultSortingLayerIndex());
    struct Case
    {
        int input;
        int valueFromID;
        unsigned idFromValue;
        int indexFromValue;
    };
    // Each input is tried both as a unique ID and as a value. Taken as an ID, 77 is Background and
    // gives value -1; taken as a value, 1 means index 1 + 1 = 2, which is Front with ID 12.
    // Unknown IDs and out-of-range values give 0 everywhere, even for the index, where 0 is
    // Background and not the default. The last rows use the int limits, where adding the default
    // index to 2147483647 would overflow.
    const Case cases[] = {
        {77, -1, 0, 0}, {12, 1, 0, 0}, {0, 0, 0, 1}, {-1, 0, 77, 0}, {1, 0, 12, 2}, {2, 0, 0, 0}, {-2, 0, 0, 0},
        {99, 0, 0, 0}, {2147483647, 0, 0, 0}, {-2147483647 - 1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.valueFromID, tags->GetSortingLayerValueFromUniqueID(c.input)) << c.input;
        EXPECT_EQ(c.idFromValue, tags->GetSortingLayerUniqueIDFromValue(c.input)) << c.input;
        EXPECT_EQ(c.indexFromValue, tags->GetSortingLayerIndexFromValue(c.input)) << c.input;
    }
    EXPECT_EQ(-1, tags->GetSortingLayerValueFromName("Background"));
    // An unknown name gives 0, the same value Default has, so the result alone cannot tell the two
    // apart.
    EXPECT_EQ(0, tags->GetSortingLayerValueFromName("Back")); // whole names only
    EXPECT_EQ(12u, tags->GetSortingLayerUniqueIDFromName("Front"));
    EXPECT_EQ(0u, tags->GetSortingLayerUniqueIDFromName(""));
    EXPECT_EQ("Front", tags->GetSortingLayerNameFromUniqueID(12).ToStdString());
    // An unknown unique ID gives a placeholder text, whereas an index out of range gives an empty
    // name.
    EXPECT_EQ("<unknown layer>", tags->GetSortingLayerNameFromUniqueID(5).ToStdString());
    EXPECT_EQ("", tags->GetSortingLayerName(3).ToStdString());
    EXPECT_EQ("", tags->GetSortingLayerName(-1).ToStdString());
    // This is the check that separates a real ID 0 from the fallback 0 of the other lookups.
    EXPECT_TRUE(tags->IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(tags->IsSortingLayerUniqueIDValid(77));
    EXPECT_FALSE(tags->IsSortingLayerUniqueIDValid(78));

    // Unique ID 0 is "Default" whatever its entry is called; without one, it is put in front.
    TagManager* renamed = Load(StoredCount(0) + StoredCount(0) + StoredCount(2) + StoredString("Front") +
                               StoredCount(12) + StoredString("Base") + StoredCount(0));
    EXPECT_EQ("Default", renamed->GetSortingLayerNameFromUniqueID(0).ToStdString());
    TagManager* noDefault = Load(StoredCount(0) + StoredCount(0) + StoredCount(1) + StoredString("Front") +
                                 StoredCount(12));
    // Putting Default in front moves Front from index 0 to 1, which is why its value becomes 1.
    ASSERT_EQ(2, noDefault->GetSortingLayerCount());
    EXPECT_EQ(SortingLayerEntry("Default", 0), noDefault->GetSortingLayers()[0]);
    EXPECT_EQ(0, noDefault->GetDefaultSortingLayerIndex());
    EXPECT_EQ(1, noDefault->GetSortingLayerValueFromUniqueID(12));
}

TEST_F(TagManagerTest, DuplicateRegistrationsKeepTheFirstEntryAndSaySo)
{
    TagManager* tags = NewTagManager();
    // Capturing starts after the reset, so the log holds only what the cases below produce.
    LogCapture log;
    struct Case
    {
        bool isTag;
        unsigned number;
        const char* name;
        const char* message; // null: nothing logged
    };
    // The message depends on what is already taken. A taken name with a free number, as with 20000
    // and "Player", names the entry only; a taken number, as with 6 and "Hero", gives the "for
    // name" form. An empty name on a taken number still logs, which leaves two spaces in the text,
    // while an empty name on a free number is silent.
    const Case cases[] = {
        {true, 20000, "Player", "Default GameObject Tag: Player already registered"},
        {true, 6, "Hero", "Default GameObject Tag for name: Hero already registered"},
        {true, 6, "", "Default GameObject Tag for name:  already registered"},
        {true, 20001, "", nullptr},
        {false, 9, "Water", "Default GameObject BitMask: Water already registered"},
        {false, 4, "Sea", "Default GameObject BitMask for name: Sea already registered"},
    };
    for (const Case& c : cases)
    {
        const size_t before = log.Messages().size();
        if (c.isTag)
            tags->RegisterTag(c.number, c.name);
        else
            tags->RegisterLayer(c.number, c.name);
        if (c.message == nullptr)
            EXPECT_EQ(before, log.Messages().size()) << c.name;
        else
            EXPECT_EQ(1u, log.Count(c.message)) << c.message;
    }
    EXPECT_EQ(6u, tags->StringToTag("Player"));
    EXPECT_EQ("Player", tags->TagToString(6));
    // The free number is still given the duplicate name, although the name keeps resolving to 6.
    // Layer 9 and "Water" behave alike.
    EXPECT_EQ("Player", tags->TagToString(20000));
    EXPECT_EQ(4u, tags->StringToLayer("Water"));
    EXPECT_EQ("Water", tags->LayerToString(4).ToStdString());
    EXPECT_EQ("Water", tags->LayerToString(9).ToStdString());
    EXPECT_EQ(4u, tags->StringToLayer("Sea")); // the name is taken even though the layer keeps its own

    // Layers past 31 are refused with an error.
    const size_t before = log.Messages().size();
    EXPECT_EQ("", tags->LayerToString(32).ToStdString());
    EXPECT_EQ("", tags->LayerToString(0xFFFFFFFFu).ToStdString());
    EXPECT_EQ(2u, log.Count("Layer index out of bounds"));
    // Exactly one message per refused lookup, and nothing else.
    EXPECT_EQ(before + 2, log.Messages().size());
}

TEST_F(TagManagerTest, WritingGivesTheGoldenBytesAndReadingThemBackGivesAnEqualManager)
{
    TagManager* original = GoldenTagManager();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*original, bytes);
    // Pins the exact stored format, so any change to field order, padding or the number of layers
    // shows up here.
    EXPECT_EQ(Compact(kGoldenTagManager), ToHex(bytes));

    TagManager* copy = Create<TagManager>();
    ReadObjectFromVector(*copy, bytes);
    ExpectSameContent(*original, *copy);
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToVector(*copy, again);
    // Writing the copy again must give the same bytes; this would catch state that the lookups
    // above do not reveal.
    EXPECT_EQ(ToHex(bytes), ToHex(again));
    EXPECT_EQ(20001u, copy->StringToTag("Pickup"));
    EXPECT_EQ(8u, copy->StringToLayer("Ground"));
    EXPECT_EQ(1, copy->GetDefaultSortingLayerIndex());

    // The other byte order: every count, length and ID reversed, the same manager read back.
    dynamic_array<uint8_t> swapped(kMemTempAlloc);
    WriteBytes<true>(*original, swapped);
    // Swapping reorders the bytes inside each number but changes no length.
    ASSERT_EQ(bytes.size(), swapped.size());
    // The stream starts with the tag count, 2, which the unswapped form stores as 02000000.
    EXPECT_EQ("00000002", ToHex(swapped).substr(0, 8));
    TagManager* swappedCopy = Create<TagManager>();
    ReadBytes<true>(*swappedCopy, swapped);
    ExpectSameContent(*original, *swappedCopy);

    // A hand-made big-endian stream: tag Enemy, no layers, sorting layer Front (12).
    dynamic_array<uint8_t> bigEndian = FromHex("00000001 00000005 456e656d 79000000"
                                             "00000000"
                                             "00000001 00000005 46726f6e 74000000 0000000c");
    // These bytes do not come from WriteBytes, so a mistake shared by writer and reader would show
    // here.
    TagManager* fromBigEndian = Create<TagManager>();
    ReadBytes<true>(*fromBigEndian, bigEndian);
    EXPECT_EQ(20000u, fromBigEndian->StringToTag("Enemy"));
    // No Default is stored, so it is added in front and Front ends up at index 1, value 1.
    EXPECT_EQ(1, fromBigEndian->GetSortingLayerValueFromUniqueID(12));
    EXPECT_EQ("Front", fromBigEndian->GetSortingLayerNameFromUniqueID(12).ToStdString());
}

TEST_F(TagManagerTest, TruncatedOrOversizedDataLeavesAUsableManager)
{
    const dynamic_array<uint8_t> golden = FromHex(kGoldenTagManager);
    // Fields are aligned to four bytes, so a step of 3 makes the cuts fall at every offset within
    // a field: in counts, in text and in padding. Length 0 covers empty input.
    for (size_t length = 0; length < golden.size(); length += 3)
    {
        dynamic_array<uint8_t> cut(kMemTempAlloc);
        cut.assign(golden.begin(), golden.begin() + length);
        TagManager* tags = Create<TagManager>();
        ReadObjectFromVector(*tags, cut);
        EXPECT_EQ(6u, tags->StringToTag("Player")) << length;
        EXPECT_EQ("UI", tags->LayerToString(5).ToStdString()) << length;
        // How many sorting layers survive depends on where the cut falls, so only the lower bound
        // is fixed; ID 0 must be valid in every case.
        EXPECT_GE(tags->GetSortingLayerCount(), 1) << length;
        EXPECT_TRUE(tags->IsSortingLayerUniqueIDValid(0)) << length;
    }
    // Counts far beyond the bytes left allocate nothing and read nothing.
    const uint32_t counts[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 1000};
    // Two of the counts would be negative as signed numbers. 1000 is an ordinary count, but still
    // far more than the 20 bytes that follow it in the tag case.
    for (uint32_t count : counts)
    {
        TagManager* tags = Load(StoredCount(count) + StoredString("Enemy") + StoredCount(0) + StoredCount(0));
        EXPECT_EQ(0xFFFFFFFFu, tags->StringToTag("Enemy")) << count;
        // Just the built-in tags: not even the one complete string behind the count is taken.
        EXPECT_EQ(7u, tags->GetTags().size()) << count;
        // The bad count is the last thing in the data, so only the restored Default layer remains.
        TagManager* sorting = Load(StoredCount(0) + StoredCount(0) + StoredCount(count));
        EXPECT_EQ(1, sorting->GetSortingLayerCount()) << count;
    }
}

TEST_F(TagManagerTest, TheTolerantReaderTakesVersion1LayersAndSkipsAbsentFields)
{
    // Both versions hold the same values, but version 2 never writes the layers array, so its
    // layer names must not turn up.
    for (int version : {1, 2})
    {
        StoredTagManager stored;
        stored.version = version;
        stored.tags = {core::string("Enemy"), core::string(""), core::string("Pickup")};
        stored.layers[2] = "Renamed";
        stored.layers[8] = "Ground";
        stored.layers[31] = "Top";
        stored.sortingLayers = {SortingLayerEntry("Front", 12)};
        TypeTree tree;
        // The tree is built from the stored layout, not from TagManager, so the reader has to
        // reconcile the two.
        GenerateTypeTreeForValue(stored, "Base", tree, kNoTransferInstructionFlags);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            // The inner scope ends the writer and its sink before bytes is read.
            MemoryCacheWriter sink(bytes);
            StreamedBinaryWrite<false> write;
            write.Init(kNoTransferInstructionFlags).InitWrite(sink);
            write.Transfer(stored, "Base");
            write.GetCachedWriter().CompleteWriting();
        }

        TagManager* tags = Create<TagManager>();
        MemoryCacheReader source(bytes);
        SafeBinaryRead read;
        // The reader takes the stored tree along with the byte range, and matches fields against
        // that description.
        read.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags);
        read.InitRead(source);
        tags->VirtualRedirectTransfer(read);

        EXPECT_EQ(20000u, tags->StringToTag("Enemy")) << version;
        EXPECT_EQ(20001u, tags->StringToTag("Pickup")) << version;
        EXPECT_EQ("Ignore Raycast", tags->LayerToString(2).ToStdString()) << version;
        // Front from the data plus the Default entry that loading adds in front.
        ASSERT_EQ(2, tags->GetSortingLayerCount()) << version;
        EXPECT_EQ(1, tags->GetSortingLayerValueFromUniqueID(12)) << version;
        if (version == 1)
        {
            EXPECT_EQ("Ground", tags->LayerToString(8).ToStdString());
            EXPECT_EQ("Top", tags->LayerToString(31).ToStdString());
            EXPECT_EQ(31u, tags->StringToLayer("Top"));
            // Layer 8 is named here, so the first empty user layer is 9.
            EXPECT_EQ(9u, tags->StringToLayer(""));
        }
        else
        {
            // No "layers" in the stored data: nothing beyond the built-in layers is registered.
            EXPECT_EQ("", tags->LayerToString(8).ToStdString());
            // Without stored layers no empty name was registered, so the lookup finds nothing.
            EXPECT_EQ(0xFFFFFFFFu, tags->StringToLayer(""));
        }
    }
}

TEST_F(TagManagerTest, TheTypeTreeDescribesVersion2)
{
    TypeTree tree;
    GenerateTypeTree(*NewTagManager(), tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name().c_str());
    EXPECT_STREQ("TagManager", root.Type().c_str());
    EXPECT_EQ(2, root.GetNode()->m_Version);

    // Walking the siblings in turn also fixes the field order: tags, layers, m_SortingLayers. The
    // null checks are assertions because the lines after them use the node.
    TypeTreeIterator tags = root.Children();
    ASSERT_FALSE(tags.IsNull());
    EXPECT_STREQ("tags", tags.Name().c_str());
    EXPECT_STREQ("vector", tags.Type().c_str());
    EXPECT_EQ(0x800u, tags.GetNode()->m_MetaFlag & 0x800u);
    // The element type sits two levels below the vector, as the second child of its array node.
    EXPECT_STREQ("string", tags.Children().Children().Next().Type().c_str());

    TypeTreeIterator layers = tags.Next();
    ASSERT_FALSE(layers.IsNull());
    EXPECT_STREQ("layers", layers.Name().c_str());
    EXPECT_EQ(0x800u, layers.GetNode()->m_MetaFlag & 0x800u);

    TypeTreeIterator sorting = layers.Next();
    ASSERT_FALSE(sorting.IsNull());
    EXPECT_STREQ("m_SortingLayers", sorting.Name().c_str());
    TypeTreeIterator entry = sorting.Children().Children().Next();
    EXPECT_STREQ("SortingLayerEntry", entry.Type().c_str());
    EXPECT_STREQ("name", entry.Children().Name().c_str());
    EXPECT_STREQ("string", entry.Children().Type().c_str());
    EXPECT_STREQ("uniqueID", entry.Children().Next().Name().c_str());
    EXPECT_STREQ("unsigned int", entry.Children().Next().Type().c_str());
    // There must be no further field after the sorting layers.
    EXPECT_TRUE(sorting.Next().IsNull());
}

TEST_F(TagManagerTest, TheAccessorReadsSlot2)
{
    // Relies on the slot being empty at the start, which is why TearDown clears every slot.
    EXPECT_EQ(nullptr, GetTagManager());
    TagManager* tags = NewTagManager();
    // Creating a manager does not enter it in the context, so the test does this itself. TearDown
    // destroys the manager and then clears the slot.
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    EXPECT_EQ(tags, GetTagManager());
}
} // namespace
