/*
 * Builds complete serialized files in memory for a chosen format version and byte order. Types,
 * objects, script references and externals are gathered first; Write then fixes the object order
 * and byte starts, has WriteMetadata describe them, and joins header, metadata and object bytes.
 * Objects refer to types by their index in the type list, so a type has to be added before the raw
 * object that names it. The editable tree functions stand apart from this: they copy a type tree
 * into plain nodes, let these be changed, and copy them back.
 */
#include "Tests/Support/SerializedFileWriter.h"

#include <stdio.h>

#include <algorithm>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace TestSupport
{
namespace
{
// Four 32-bit words take bytes 0 to 15. From version 9 byte 16 holds the endianness, and the rest
// stays zero.
const size_t kHeaderSize = 20;
const size_t kObjectAlignment = 8;
const size_t kDataAlignment = 16;

// Rounds up by division, so the alignment need not be a power of two but must not be zero: 20
// aligned to 8 gives 27 / 8 * 8 = 24.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Appends fields in one byte order; alignment counts from the buffer's first byte.
struct FieldWriter
{
    // The buffer belongs to the caller and must outlive the writer.
    std::vector<uint8_t>& out;
    bool bigEndian;

    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = (const uint8_t*)data;
        out.insert(out.end(), p, p + size);
    }
    // Shifts the value instead of copying its memory, so the result doesn't depend on the host's
    // byte order. For 0x01020304 the first byte is 0x01 in big-endian (shift 24) and 0x04 in
    // little-endian (shift 0).
    template<class T>
    void Value(T value)
    {
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
        {
            const size_t shift = 8 * (bigEndian ? sizeof(T) - 1 - i : i);
            bytes[i] = (uint8_t)(((uint64_t)value >> shift) & 0xFF);
        }
        Bytes(bytes, sizeof(T));
    }
    void U8(uint8_t v) { out.push_back(v); }
    void I16(int16_t v) { Value((uint16_t)v); }
    void I32(int32_t v) { Value((uint32_t)v); }
    void U32(uint32_t v) { Value(v); }
    void I64(int64_t v) { Value((uint64_t)v); }
    // The terminating zero is stored too, so an empty string takes one byte.
    void String(const std::string& text) { Bytes(text.c_str(), text.size() + 1); }
    // The byte order applies within each word; the order of the four words stays the same.
    void Hash(const uint32_t words[4])
    {
        for (int i = 0; i < 4; ++i)
            U32(words[i]);
    }
    void Align4()
    {
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
};

// Writes a node before its children, depth first. The child count stands ahead of the children, so
// they are walked twice: once to count, once to write.
void WriteRecursiveNode(const TypeTreeIterator& it, FieldWriter& w)
{
    const TypeTreeNode& node = *it.GetNode();
    w.String(it.Type().c_str());
    w.String(it.Name().c_str());
    w.I32(node.m_ByteSize);
    w.I32(node.m_Index);
    w.I32(node.m_IsArray);
    w.I32(node.m_Version);
    w.I32((int32_t)node.m_MetaFlag);
    int32_t children = 0;
    for (TypeTreeIterator c = it.Children(); !c.IsNull(); c = c.Next())
        ++children;
    w.I32(children);
    for (TypeTreeIterator c = it.Children(); !c.IsNull(); c = c.Next())
        WriteRecursiveNode(c, w);
}

void FillEditable(const TypeTreeIterator& it, EditableTypeNode& out)
{
    const TypeTreeNode& node = *it.GetNode();
    out.type = it.Type().c_str();
    out.name = it.Name().c_str();
    out.byteSize = node.m_ByteSize;
    out.index = node.m_Index;
    out.isArray = node.m_IsArray;
    out.version = node.m_Version;
    out.metaFlags = node.m_MetaFlag;
    for (TypeTreeIterator c = it.Children(); !c.IsNull(); c = c.Next())
    {
        out.children.emplace_back();
        // The reference to the last child stays valid during the recursion, which only grows that
        // child's own list.
        FillEditable(c, out.children.back());
    }
}

// Fills the node at the iterator, which must already exist, and adds its descendants. The node
// reference is last used before the first AddChild, so it doesn't matter whether growing the tree
// moves its nodes.
void FillTree(const EditableTypeNode& in, TypeTree& tree, const TypeTreeIterator& it)
{
    tree.AssignTypeString(it, in.type.c_str());
    tree.AssignNameString(it, in.name.c_str());
    TypeTreeNode& node = tree.GetNode(it);
    node.m_ByteSize = in.byteSize;
    node.m_Index = in.index;
    node.m_IsArray = in.isArray;
    node.m_Version = in.version;
    node.m_MetaFlag = in.metaFlags;
    for (const EditableTypeNode& child : in.children)
    {
        TypeTreeIterator c = tree.AddChild(it);
        FillTree(child, tree, c);
    }
}

// Numbers nodes in depth-first order and sums sizes from the leaves up. A leaf keeps its size. One
// child of size -1 makes the parent -1, as does being an array with children: sizes 4 and 8 give
// 12, but 4 and -1 give -1. Alignment flags add nothing to the sum.
void Recompute(EditableTypeNode& node, int32_t& index)
{
    node.index = index++;
    if (node.children.empty())
        return;
    int32_t sum = 0;
    for (EditableTypeNode& child : node.children)
    {
        Recompute(child, index);
        sum = (sum == -1 || child.byteSize == -1) ? -1 : sum + child.byteSize;
    }
    node.byteSize = node.isArray ? -1 : sum;
}
} // namespace

// ---- editable trees ----

EditableTypeNode* EditableTypeNode::Find(const std::string& path)
{
    // An empty path names the node itself, which also ends the recursion for a path with a
    // trailing slash.
    if (path.empty())
        return this;
    const size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    // The first child with a matching name decides. If the rest of the path is not below it, later
    // children of the same name are not tried.
    for (EditableTypeNode& child : children)
        if (child.name == head)
            return slash == std::string::npos ? &child : child.Find(path.substr(slash + 1));
    return nullptr;
}

// Splits at the last slash to find the parent, since a node can only be erased from its parent's
// list. Indices and sizes of the remaining nodes are left alone until RecomputeByteSizes runs.
bool EditableTypeNode::Remove(const std::string& path)
{
    const size_t slash = path.rfind('/');
    EditableTypeNode* parent = slash == std::string::npos ? this : Find(path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (parent == nullptr)
        return false;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].name == name)
        {
            // Erasing shifts the later siblings, so pointers from Find to them no longer hold.
            parent->children.erase(parent->children.begin() + (std::ptrdiff_t)i);
            return true;
        }
    return false;
}

// The returned reference holds only until this node's child list changes again, as the list may
// move when it grows. Ancestors' sizes and all indices stay as they were.
EditableTypeNode& EditableTypeNode::AddChild(const std::string& childType, const std::string& childName,
                                             int32_t childByteSize, uint32_t childMetaFlags)
{
    children.emplace_back();
    EditableTypeNode& child = children.back();
    child.type = childType;
    child.name = childName;
    child.byteSize = childByteSize;
    child.metaFlags = childMetaFlags;
    return child;
}

EditableTypeNode ToEditable(const TypeTree& tree)
{
    EditableTypeNode root;
    FillEditable(tree.Root(), root);
    return root;
}

// Replaces what the tree held. Sizes and indices are copied as they stand, so after edits
// RecomputeByteSizes comes first if they are to match the new shape.
void FromEditable(const EditableTypeNode& root, TypeTree& tree)
{
    tree.Reset();
    FillTree(root, tree, tree.Root());
}

void RecomputeByteSizes(EditableTypeNode& root)
{
    int32_t index = 0;
    Recompute(root, index);
}

// Appends to the buffer without clearing it, so several trees can follow each other.
void WriteRecursiveTypeTree(const TypeTree& tree, std::vector<uint8_t>& bytes, bool bigEndian)
{
    FieldWriter w = {bytes, bigEndian};
    WriteRecursiveNode(tree.Root(), w);
}

// ---- the writer ----

SerializedFileWriter::SerializedFileWriter(int version, bool bigEndian, bool typeTrees)
    : m_Version(version), m_BigEndian(bigEndian), m_TypeTrees(typeTrees), m_EngineVersion("5.4.4p2"),
      m_TargetPlatform(34), m_LegacyWord(0), m_TransferFlags(kSerializedFileReferences)
{
}

// Appends without looking for an equal type. The returned index stays valid because types are only
// ever added at the end here.
size_t SerializedFileWriter::AddType(int classID, const TypeTree* tree, int16_t scriptTypeIndex)
{
    m_Types.emplace_back();
    SerializedFileType& type = m_Types.back();
    type.classID = classID;
    type.typeID = classID;
    type.scriptTypeIndex = scriptTypeIndex;
    if (tree != nullptr)
        type.tree = *tree;
    else
    {
        // A root of its own, so a file with type trees still carries a readable one.
        const char* className = Object::ClassIDToString(classID);
        type.tree.AssignTypeString(type.tree.Root(), className != nullptr ? className : "");
        type.tree.AssignNameString(type.tree.Root(), "Base");
    }
    return m_Types.size() - 1;
}

size_t SerializedFileWriter::AddScriptType(int typeID, int16_t scriptTypeIndex, const uint32_t scriptID[4],
                                           const TypeTree* tree)
{
    size_t index = AddType(kClassID_DavaVurudirov, tree, scriptTypeIndex);
    // AddType set the type ID to the class ID; script types keep the shared class but carry their
    // own ID.
    m_Types[index].typeID = typeID;
    if (scriptID != nullptr)
        std::copy(scriptID, scriptID + 4, m_Types[index].scriptID);
    return index;
}

size_t SerializedFileWriter::FindOrAddType(Object& object, int16_t scriptTypeIndex)
{
    const int classID = object.GetClassID();
    // Script components share one class but not their fields: in a file whose objects name their
    // type by index, each layout is a type of its own, or a component would be read with another
    // script's tree (and run past its bytes).
    const bool byLayout = classID == kClassID_DavaVurudirov && m_Version >= 17;
    TypeTree tree;
    std::vector<uint8_t> layout;
    if (byLayout)
    {
        // The tree is needed before the search only when layouts are compared; otherwise it is
        // generated below, once no type has matched.
        GenerateTypeTree(object, tree, m_TransferFlags);
        WriteRecursiveTypeTree(tree, layout, false);
    }
    for (size_t i = 0; i < m_Types.size(); ++i)
        if (m_Types[i].classID == classID && m_Types[i].scriptTypeIndex == scriptTypeIndex)
        {
            if (!byLayout)
                return i;
            std::vector<uint8_t> other;
            // Both layouts are flattened in the same fixed byte order, whatever the file uses, so
            // equal bytes mean equal names, types, sizes, versions and flags throughout the tree.
            WriteRecursiveTypeTree(m_Types[i].tree, other, false);
            if (other == layout)
                return i;
        }
    if (!byLayout)
        GenerateTypeTree(object, tree, m_TransferFlags);
    return AddType(classID, &tree, scriptTypeIndex);
}

size_t SerializedFileWriter::AddObject(int64_t pathID, Object& object, int16_t scriptTypeIndex)
{
    const size_t typeIndex = FindOrAddType(object, scriptTypeIndex);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    if (m_BigEndian)
    {
        StreamedBinaryWrite<true> write;
        // The swapping writer and the swap flag go together. On a little-endian host this gives
        // the big-endian data that the file's endianness byte announces.
        CachedWriter& cache = write.Init(m_TransferFlags | kSwapByteOrder);
        cache.InitWrite(sink);
        object.VirtualRedirectTransfer(write);
        // Writing is completed before the buffer's data and size are taken below.
        cache.CompleteWriting();
    }
    else
    {
        StreamedBinaryWrite<false> write;
        CachedWriter& cache = write.Init(m_TransferFlags);
        cache.InitWrite(sink);
        object.VirtualRedirectTransfer(write);
        cache.CompleteWriting();
    }
    size_t index = AddRawObject(pathID, typeIndex, bytes.data(), bytes.size());
    m_Objects[index].scriptTypeIndex = scriptTypeIndex;
    return index;
}

// Copies the bytes, so the caller may free them afterwards. An index beyond the type list is
// accepted: the object then keeps its default script index and stripped flag.
size_t SerializedFileWriter::AddRawObject(int64_t pathID, size_t typeIndex, const void* bytes, size_t size)
{
    m_Objects.emplace_back();
    SerializedFileObject& object = m_Objects.back();
    object.pathID = pathID;
    object.typeIndex = typeIndex;
    if (typeIndex < m_Types.size())
    {
        object.scriptTypeIndex = m_Types[typeIndex].scriptTypeIndex;
        object.stripped = m_Types[typeIndex].stripped;
    }
    // With size zero the pointer is not touched, so it may be null.
    if (size)
        object.bytes.assign((const uint8_t*)bytes, (const uint8_t*)bytes + size);
    return m_Objects.size() - 1;
}

size_t SerializedFileWriter::AddRawObjectOfClass(int64_t pathID, int classID, const void* bytes, size_t size)
{
    // The list's size means "not found", and the loop stops as soon as the value changes. The
    // first type of the class wins, whatever its script index.
    size_t typeIndex = m_Types.size();
    for (size_t i = 0; i < m_Types.size() && typeIndex == m_Types.size(); ++i)
        if (m_Types[i].classID == classID)
            typeIndex = i;
    if (typeIndex == m_Types.size())
        typeIndex = AddType(classID, nullptr);
    return AddRawObject(pathID, typeIndex, bytes, size);
}

size_t SerializedFileWriter::AddScriptReference(int32_t localSerializedFileIndex, int64_t localIdentifierInFile)
{
    SerializedFileScriptType entry;
    entry.localSerializedFileIndex = localSerializedFileIndex;
    entry.localIdentifierInFile = localIdentifierInFile;
    m_ScriptTypes.push_back(entry);
    return m_ScriptTypes.size() - 1;
}

size_t SerializedFileWriter::AddExternal(const SerializedFileExternal& external)
{
    m_Externals.push_back(external);
    // Counts from one, unlike the other Add methods: file index 0 means the file itself, so the
    // first external is 1.
    return m_Externals.size();
}

size_t SerializedFileWriter::AddExternal(const std::string& pathName, int32_t type)
{
    SerializedFileExternal external;
    external.pathName = pathName;
    external.type = type;
    return AddExternal(external);
}

namespace
{
// Table order: ascending path ID, ties in the order of adding.
std::vector<size_t> TableOrder(const std::vector<SerializedFileObject>& objects)
{
    // Sorts indices and leaves the objects in place, so indices handed out by the Add methods stay
    // valid. Path IDs 7, 3, 7 give the order 1, 0, 2.
    std::vector<size_t> order(objects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return objects[a].pathID < objects[b].pathID; });
    return order;
}

// Byte starts relative to the data offset; `first` is where the first object may start.
std::vector<size_t> ByteStarts(const std::vector<SerializedFileObject>& objects, const std::vector<size_t>& order,
                               size_t first, size_t& end)
{
    // Entries follow the table order, not the order of adding. Sizes 5 and 3 from 0 start at 0 and
    // 8 and end at 11; from 20 they start at 24 and 32 and end at 35. The end is not padded.
    std::vector<size_t> starts;
    size_t at = first;
    for (size_t i : order)
    {
        at = AlignUp(at, kObjectAlignment);
        starts.push_back(at);
        at += objects[i].bytes.size();
    }
    end = at;
    return starts;
}

void WritePathID(FieldWriter& w, int version, int64_t pathID)
{
    if (version >= 14)
    {
        // Padding counts from the start of the metadata. That matches the file's own alignment,
        // because metadata of these versions starts at byte 20, a multiple of 4.
        w.Align4();
        w.I64(pathID);
    }
    else
        w.I32((int32_t)pathID);
}

void WriteTree(FieldWriter& w, int version, const TypeTree& tree)
{
    // Version 10 has the blob form, version 11 goes back to the recursive one, and from 12 the
    // blob stays.
    if (version == 10 || version >= 12)
    {
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        WriteTypeTree(tree, blob, w.bigEndian);
        w.Bytes(blob.data(), blob.size());
    }
    else
        WriteRecursiveNode(tree.Root(), w);
}
} // namespace

std::vector<uint8_t> SerializedFileWriter::WriteMetadata() const
{
    const std::vector<size_t> order = TableOrder(m_Objects);
    size_t end = 0;
    // Must be computed just as in Write, or the object table would point to other places than the
    // bytes are put. Before version 9 starts count from the beginning of the file, hence the
    // header size.
    const std::vector<size_t> starts = ByteStarts(m_Objects, order, m_Version >= 9 ? 0 : kHeaderSize, end);

    std::vector<uint8_t> bytes;
    FieldWriter w = {bytes, m_BigEndian};
    const int v = m_Version;
    if (v >= 7)
        w.String(m_EngineVersion);
    if (v >= 8)
        w.I32(m_TargetPlatform);

    // From version 13 the type table is written even without type trees, and a flag tells whether
    // each entry has one. Earlier versions without trees store only a zero count.
    if (v >= 13)
    {
        w.U8(m_TypeTrees ? 1 : 0);
        w.I32((int32_t)m_Types.size());
        for (const SerializedFileType& type : m_Types)
        {
            if (v >= 17)
            {
                w.I32(type.classID);
                w.U8(type.stripped ? 1 : 0);
                w.I16(type.scriptTypeIndex);
            }
            else
                w.I32(type.typeID);
            if (type.IsScriptType(v))
                w.Hash(type.scriptID);
            w.Hash(type.oldTypeHash);
            if (m_TypeTrees)
                WriteTree(w, v, type.tree);
        }
    }
    else if (m_TypeTrees)
    {
        w.I32((int32_t)m_Types.size());
        for (const SerializedFileType& type : m_Types)
        {
            w.I32(type.typeID);
            WriteTree(w, v, type.tree);
        }
    }
    else
        w.I32(0);

    if (v >= 7 && v <= 13)
        w.I32(m_LegacyWord);

    w.I32((int32_t)order.size());
    for (size_t n = 0; n < order.size(); ++n)
    {
        const SerializedFileObject& object = m_Objects[order[n]];
        // Null for an index outside the type list. Older versions then store zeros for the type,
        // while version 17 and later store the index as given.
        const SerializedFileType* type = object.typeIndex < m_Types.size() ? &m_Types[object.typeIndex] : nullptr;
        WritePathID(w, v, object.pathID);
        w.U32((uint32_t)starts[n]);
        w.U32((uint32_t)object.bytes.size());
        if (v >= 17)
            w.I32((int32_t)object.typeIndex);
        else
        {
            w.I32(type ? type->typeID : 0);
            w.I16((int16_t)(type ? type->classID : 0));
            // These two bytes become the script type index from version 11, so the entry keeps its
            // size there. Versions 15 and 16 add one byte more: 25 bytes after alignment, so the
            // next entry's path ID is preceded by three bytes of padding.
            if (v <= 10)
                w.I16(0);
        }
        if (v >= 11 && v <= 16)
            w.I16(object.scriptTypeIndex);
        if (v == 15 || v == 16)
            w.U8(object.stripped ? 1 : 0);
    }

    if (v >= 11)
    {
        w.I32((int32_t)m_ScriptTypes.size());
        for (const SerializedFileScriptType& script : m_ScriptTypes)
        {
            w.I32(script.localSerializedFileIndex);
            WritePathID(w, v, script.localIdentifierInFile);
        }
    }

    w.I32((int32_t)m_Externals.size());
    for (const SerializedFileExternal& external : m_Externals)
    {
        if (v >= 6)
            w.String(external.ignoredString);
        if (v >= 5)
        {
            w.Hash(external.guid);
            w.I32(external.type);
        }
        w.String(external.pathName);
    }
    if (v >= 5)
        w.String(m_UserInformation);
    return bytes;
}

std::vector<uint8_t> SerializedFileWriter::Write(SerializedFileLayout* layout) const
{
    const std::vector<size_t> order = TableOrder(m_Objects);
    const bool modern = m_Version >= 9;
    size_t dataEnd = 0;
    const std::vector<size_t> starts = ByteStarts(m_Objects, order, modern ? 0 : kHeaderSize, dataEnd);
    // Its size can be known before the data offset is chosen, because from version 9 the object
    // starts inside it are relative to that offset.
    const std::vector<uint8_t> metadata = WriteMetadata();

    SerializedFileLayout placed;
    placed.objectByteStarts = starts;
    std::vector<uint8_t> file(kHeaderSize, 0);
    if (modern)
    {
        placed.metadataOffset = kHeaderSize;
        placed.metadataSize = metadata.size();
        // With 100 bytes of metadata, 120 is rounded up to 128.
        placed.dataOffset = AlignUp(kHeaderSize + metadata.size(), kDataAlignment);
        placed.fileSize = placed.dataOffset + dataEnd;
        file.insert(file.end(), metadata.begin(), metadata.end());
        // Zero-fills the gap before the data and the gaps between objects; the copies below
        // overwrite only the objects' own bytes.
        file.resize(placed.fileSize, 0);
        for (size_t n = 0; n < order.size(); ++n)
        {
            const std::vector<uint8_t>& bytes = m_Objects[order[n]].bytes;
            std::copy(bytes.begin(), bytes.end(), file.begin() + (std::ptrdiff_t)(placed.dataOffset + starts[n]));
        }
        // Lies just behind the four header words, so copying the header in later doesn't overwrite
        // it.
        file[16] = m_BigEndian ? 1 : 0;
    }
    else
    {
        // Objects first (byte starts are absolute), then the endianness byte and the metadata.
        file.resize(dataEnd, 0);
        for (size_t n = 0; n < order.size(); ++n)
        {
            const std::vector<uint8_t>& bytes = m_Objects[order[n]].bytes;
            std::copy(bytes.begin(), bytes.end(), file.begin() + (std::ptrdiff_t)starts[n]);
        }
        file.push_back(m_BigEndian ? 1 : 0);
        placed.metadataOffset = file.size();
        file.insert(file.end(), metadata.begin(), metadata.end());
        // The size includes the endianness byte while the offset points past it. If objects end at
        // 35 and the metadata has 100 bytes, the file has 136 and the size is 101, so 136 - 101
        // leads back to the endianness byte at 35.
        placed.metadataSize = metadata.size() + 1;
        placed.dataOffset = 0;
        placed.fileSize = file.size();
    }
    std::vector<uint8_t> header;
    // The header is big-endian whatever the file's own order, so it can be read before that order
    // is known. It is built last because it needs the final sizes.
    FieldWriter h = {header, true};
    h.U32((uint32_t)placed.metadataSize);
    h.U32((uint32_t)placed.fileSize);
    h.U32((uint32_t)m_Version);
    h.U32((uint32_t)placed.dataOffset);
    std::copy(header.begin(), header.end(), file.begin());
    if (layout != nullptr)
        *layout = placed;
    return file;
}

bool SerializedFileWriter::WriteToFile(const std::string& path, SerializedFileLayout* layout) const
{
    // The layout is filled in even when the file can't be written afterwards.
    const std::vector<uint8_t> bytes = Write(layout);
    FILE* file = fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok)
    {
        ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // The close comes first in the condition so that it runs after a short write too. Its
        // result counts, since buffered data may fail to reach the disk only then.
        ok = fclose(file) == 0 && ok;
    }
    if (!ok)
        DebugStringToFile(std::string("Could not write serialized file ") + path, 0, __FILE__, __LINE__,
                          kLogModeError);
    return ok;
}
} // namespace TestSupport
