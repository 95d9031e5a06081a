#pragma once
// Test-only writer of serialized files (the player only reads them). It lays out the 20-byte
// header, the metadata block and the object data for format versions 5 to 17, in either byte
// order, with or without type trees. Objects come from an engine object's own streamed write (or
// from raw bytes), trees from the object's generated type tree or from a hand-edited tree.
//
// Layout choices the format leaves open (readers must not depend on them):
//  - versions 9 and later: data offset = 20 + metadata size rounded up to 16; versions below 9:
//    the data offset is 0, objects follow the header (byte starts are absolute, the first at 24)
//    and the endianness byte plus the metadata follow the last object;
//  - each object starts at a multiple of 8 counted from the data offset (zero padding);
//  - objects are written in ascending path-ID order whatever the order they were added in.
// The tree inside each type entry is the blob form for versions 10 and 12 and later, the
// recursive form for the others.
#include <stddef.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

namespace TestSupport
{
// One entry of the type list.
struct SerializedFileType
{
    int classID = 0;
    // Versions below 17: the stored type ID (the class ID, negative for a script type).
    int typeID = 0;
    // Version 17 only.
    bool stripped = false;
    int16_t scriptTypeIndex = -1;
    // Written for script types only (class 114 in version 17, a negative type ID in 13 to 16).
    uint32_t scriptID[4] = {0, 0, 0, 0};
    // Versions 13 and later.
    uint32_t oldTypeHash[4] = {0, 0, 0, 0};
    // Written when the file has type trees, as it is.
    TypeTree tree;

    bool IsScriptType(int version) const { return version >= 17 ? classID == kClassID_DavaVurudirov : typeID < 0; }
};

// One entry of the object table and its bytes (already in the file's byte order).
struct SerializedFileObject
{
    int64_t pathID = 0;
    size_t typeIndex = 0; // into the type list
    // Versions 11 to 16; version 17 takes it from the type entry.
    int16_t scriptTypeIndex = -1;
    // Versions 15 and 16; version 17 takes it from the type entry.
    bool stripped = false;
    std::vector<uint8_t> bytes;
};

struct SerializedFileExternal
{
    std::string ignoredString; // versions 6 and later
    uint32_t guid[4] = {0, 0, 0, 0}; // versions 5 and later
    int32_t type = 0;               // versions 5 and later
    std::string pathName;
};

struct SerializedFileScriptType
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

// Where the writer put things, for tests that patch or check single fields.
struct SerializedFileLayout
{
    size_t metadataOffset = 0; // the first metadata byte (after the endianness byte before v9)
    size_t metadataSize = 0;   // as stored in the header
    size_t dataOffset = 0;     // as stored in the header (0 before v9)
    size_t fileSize = 0;
    std::vector<size_t> objectByteStarts; // relative to the data offset, in table order
};

class SerializedFileWriter
{
public:
    // `version` 5 to 17.
    SerializedFileWriter(int version = 17, bool bigEndian = false, bool typeTrees = true);

    int GetVersion() const { return m_Version; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool HasTypeTrees() const { return m_TypeTrees; }

    // Defaults: "5.4.4p2", platform 34, user information "", the v7-13 word 0.
    void SetEngineVersion(const std::string& text) { m_EngineVersion = text; }
    void SetTargetPlatform(int32_t platform) { m_TargetPlatform = platform; }
    void SetUserInformation(const std::string& text) { m_UserInformation = text; }
    void SetLegacyWord(int32_t value) { m_LegacyWord = value; }
    // Flags for the objects' streamed writes (kSwapByteOrder is added for big-endian files).
    // Default kSerializedFileReferences, as the reader reads with it.
    void SetTransferFlags(TransferInstructionFlags flags) { m_TransferFlags = flags; }

    // Appends a type entry; returns its index. Without a tree the entry gets a root only: named
    // "Base", typed by the registered class name ("" when unregistered), byte size -1.
    size_t AddType(int classID, const TypeTree* tree, int16_t scriptTypeIndex = -1);
    // A script type: class 114 with a negative type ID in versions 13 to 16.
    size_t AddScriptType(int typeID, int16_t scriptTypeIndex, const uint32_t scriptID[4], const TypeTree* tree);
    SerializedFileType& GetType(size_t index) { return m_Types[index]; }
    size_t GetTypeCount() const { return m_Types.size(); }

    // Streams `object` in the file's byte order through its virtual transfer redirect. The type
    // entry is the first one of the object's class and script type index, created with the
    // object's generated type tree when there is none (for a script component in versions 13
    // to 16, add its entry first with AddScriptType to get the negative type ID). Returns the
    // index of the object in GetObject (the order of adding; the table is sorted on writing).
    size_t AddObject(int64_t pathID, Object& object, int16_t scriptTypeIndex = -1);
    // Raw bytes (already in the file's byte order) under an existing type entry.
    size_t AddRawObject(int64_t pathID, size_t typeIndex, const void* bytes, size_t size);
    // Raw bytes under the first type entry of `classID`, created without a tree when missing.
    size_t AddRawObjectOfClass(int64_t pathID, int classID, const void* bytes, size_t size);
    SerializedFileObject& GetObject(size_t index) { return m_Objects[index]; }
    size_t GetObjectCount() const { return m_Objects.size(); }

    // The script-type table (versions 11 and later); returns the entry's index.
    size_t AddScriptReference(int32_t localSerializedFileIndex, int64_t localIdentifierInFile);
    // External files; the first one added has file index 1.
    size_t AddExternal(const SerializedFileExternal& external);
    size_t AddExternal(const std::string& pathName, int32_t type = 0);

    // The whole file. `layout`, when given, receives the placement of the parts.
    std::vector<uint8_t> Write(SerializedFileLayout* layout = nullptr) const;
    // Writes the file to `path`; false (and an error logged) when that fails.
    bool WriteToFile(const std::string& path, SerializedFileLayout* layout = nullptr) const;

    // The metadata block alone, in the file's byte order.
    std::vector<uint8_t> WriteMetadata() const;

private:
    size_t FindOrAddType(Object& object, int16_t scriptTypeIndex);

    int m_Version;
    bool m_BigEndian;
    bool m_TypeTrees;
    std::string m_EngineVersion;
    int32_t m_TargetPlatform;
    std::string m_UserInformation;
    int32_t m_LegacyWord;
    TransferInstructionFlags m_TransferFlags;
    std::vector<SerializedFileType> m_Types;
    std::vector<SerializedFileObject> m_Objects;
    std::vector<SerializedFileScriptType> m_ScriptTypes;
    std::vector<SerializedFileExternal> m_Externals;
};

// A tree as plain nested nodes, for writing trees of old layouts by hand: convert a generated
// tree, rename, retype, add or remove fields, and convert back.
struct EditableTypeNode
{
    std::string type;
    std::string name;
    int32_t byteSize = 0;
    int32_t index = -1;
    uint8_t isArray = 0;
    uint16_t version = 1;
    uint32_t metaFlags = 0;
    std::vector<EditableTypeNode> children;

    // The node at a path of child names separated by '/', e.g. "m_Data/Array/size"; null when
    // there is none. The path "" is the node itself.
    EditableTypeNode* Find(const std::string& path);
    // Removes the child at `path`; false when there is none.
    bool Remove(const std::string& path);
    // Appends a basic child (e.g. "int", 4 bytes) and returns it.
    EditableTypeNode& AddChild(const std::string& childType, const std::string& childName, int32_t childByteSize,
                               uint32_t childMetaFlags = 0);
};

EditableTypeNode ToEditable(const TypeTree& tree);
// Replaces `tree` with `root`. Common strings land at their common offsets, others in the
// tree's buffer. Byte sizes and indices are written as given; call RecomputeByteSizes first when
// they should follow the children.
void FromEditable(const EditableTypeNode& root, TypeTree& tree);
// Byte sizes as sums of the children (-1 for arrays and wherever a child is -1) and indices in
// pre-order from 0.
void RecomputeByteSizes(EditableTypeNode& root);
// Appends the recursive stored form of a tree (versions before 10, and 11).
void WriteRecursiveTypeTree(const TypeTree& tree, std::vector<uint8_t>& bytes, bool bigEndian);
} // namespace TestSupport
