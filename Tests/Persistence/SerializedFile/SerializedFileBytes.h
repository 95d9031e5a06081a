/*
 * Turns an in-memory description of a serialized file into its exact bytes for a chosen format
 * version and byte order. Build places the object bytes first, because Metadata must write each
 * object's start into the object table, and then joins header, metadata and objects in the order
 * the version calls for. Metadata writes the type list through WriteTree, then the object table,
 * script types and externals, all into one Bytes buffer that carries the byte order. The header
 * words are patched in last, once the sizes are known, and Layout hands the resulting positions
 * back to the caller.
 */
#pragma once
// Lays out serialized files byte by byte from the format's tables, independently of any writer
// the engine or the test support has, so that the reader is checked against the layout itself.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>
#include "Runtime/ObjectModel/Objects/ClassIDs.h"

namespace sfbytes
{
// Appends values in one byte order.
struct Bytes
{
    // Read on each Put, so it has to be set before the first multi-byte value; strings and raw
    // bytes are the same in both orders.
    bool big = false;
    std::vector<uint8_t> data;

    void U8(uint8_t v) { data.push_back(v); }
    void Put(uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            // For 0x11223344 with size 4, big-endian shifts by 24, 16, 8, 0 and gives 11 22 33 44;
            // little-endian shifts by 0, 8, 16, 24 and gives 44 33 22 11.
            int shift = big ? (size - 1 - i) * 8 : i * 8;
            data.push_back((uint8_t)(v >> shift));
        }
    }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void U64(uint64_t v) { Put(v, 8); }
    void Str(const std::string& s)
    {
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    void Raw(const std::vector<uint8_t>& b) { data.insert(data.end(), b.begin(), b.end()); }
    // Counts from the start of this buffer, not of the file: 5 bytes grow to 8, and 8 stay 8.
    void Align4() { while (data.size() & 3) data.push_back(0); }
    size_t size() const { return data.size(); }
};

// Overwrites four existing bytes whatever the file's own byte order; at + 4 must not exceed the
// size of b.
inline void PutBE32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)(v >> 24);
    b[at + 1] = (uint8_t)(v >> 16);
    b[at + 2] = (uint8_t)(v >> 8);
    b[at + 3] = (uint8_t)v;
}

// One node of a type tree, written in the recursive form (versions before 10, and 11) or the blob
// form (10, 12 and later).
struct Node
{
    std::string type, name;
    int32_t byteSize = 0;
    uint8_t isArray = 0;
    uint32_t metaFlags = 0;
    std::vector<Node> children;
};

inline Node Leaf(const std::string& type, const std::string& name, int32_t size, uint32_t flags = 0)
{
    Node n;
    n.type = type;
    n.name = name;
    n.byteSize = size;
    n.metaFlags = flags;
    return n;
}

// Depth first, parent before children. The index is shared by reference through the recursion, so
// nodes are numbered in the order they are written.
inline void WriteRecursive(Bytes& out, const Node& n, int version, int32_t& index)
{
    out.Str(n.type);
    out.Str(n.name);
    out.U32((uint32_t)n.byteSize);
    if (version == 2)
        out.U32(0);
    // Version 3 has neither the index nor the meta flags, so a tree's flags are lost in that form.
    if (version != 3)
        out.U32((uint32_t)index++);
    out.U32(n.isArray);
    out.U32(1);
    if (version != 3)
        out.U32(n.metaFlags);
    out.U32((uint32_t)n.children.size());
    for (const Node& c : n.children)
        WriteRecursive(out, c, version, index);
}

// Stores pointers into the tree, so the tree must outlive the list and stay unchanged while it is
// used. The level is what keeps the hierarchy, as the blob form writes no child counts.
inline void Flatten(const Node& n, int level, std::vector<std::pair<const Node*, int>>& list)
{
    list.push_back(std::make_pair(&n, level));
    for (const Node& c : n.children)
        Flatten(c, level + 1, list);
}

inline void WriteBlob(Bytes& out, const Node& root)
{
    std::vector<std::pair<const Node*, int>> list;
    Flatten(root, 0, list);
    std::string strings;
    std::vector<uint32_t> offsets;
    for (const auto& e : list)
    {
        // Two offsets per node, type then name, and repeated strings are stored again. A root
        // "SFSample" "Base" gets 0 and 9, and a child "int" "m_Value" gets 14 and 18.
        offsets.push_back((uint32_t)strings.size());
        strings += e.first->type;
        strings += '\0';
        offsets.push_back((uint32_t)strings.size());
        strings += e.first->name;
        strings += '\0';
    }
    out.U32((uint32_t)list.size());
    out.U32((uint32_t)strings.size());
    // Each node takes 24 bytes, and the string buffer its offsets point into follows the last one.
    for (size_t i = 0; i < list.size(); ++i)
    {
        const Node& n = *list[i].first;
        out.U16(1);
        out.U8((uint8_t)list[i].second);
        out.U8(n.isArray);
        out.U32(offsets[2 * i]);
        out.U32(offsets[2 * i + 1]);
        out.U32((uint32_t)n.byteSize);
        out.U32((uint32_t)i);
        out.U32(n.metaFlags);
    }
    out.data.insert(out.data.end(), strings.begin(), strings.end());
}

inline void WriteTree(Bytes& out, const Node& root, int version)
{
    if (version == 10 || version >= 12)
        WriteBlob(out, root);
    else
    {
        // Numbering starts again at 0 for each type's tree.
        int32_t index = 0;
        WriteRecursive(out, root, version, index);
    }
}

struct Type
{
    int32_t id = 0;        // class ID from version 17, type ID (negative for scripts) before
    int16_t scriptIndex = -1; // version 17
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t hash[4] = {0, 0, 0, 0};
    Node tree;
};

struct Object
{
    int64_t pathID = 0;
    int32_t typeIDOrIndex = 0; // type index from version 17, type ID before
    int16_t classID = 0;       // before version 17
    int16_t scriptIndex = -1;  // versions 11 to 16
    uint8_t stripped = 0;      // versions 15 and 16
    std::vector<uint8_t> bytes;
};

struct External
{
    std::string ignored;
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
    std::string path;
};

struct File
{
    int version = 17;
    bool big = false;
    // Honoured from version 13; earlier versions have no such flag and their trees are written
    // regardless.
    bool trees = true;
    std::string engineVersion = "5.4.4p2";
    int32_t platform = 34;
    std::vector<Type> types;
    std::vector<Object> objects;
    std::vector<std::pair<int32_t, int64_t>> scriptTypes;
    std::vector<External> externals;
    std::string userInfo;
};

// Where things landed, for tests that patch single bytes.
struct Layout
{
    size_t metadataStart = 0; // first metadata byte (after the endianness byte before version 9)
    size_t metadataSize = 0;  // as in the header
    size_t objectTableStart = 0; // offset of the object count within the metadata
    size_t dataOffset = 0;
};

inline void PathID(Bytes& m, int version, int64_t id)
{
    // The buffer starts with the metadata, so the padding is relative to that. Before version 14
    // only the low 32 bits are kept, so an ID must fit an int32 to survive: -5 becomes 0xFFFFFFFB.
    if (version >= 14)
    {
        m.Align4();
        m.U64((uint64_t)id);
    }
    else
        m.U32((uint32_t)(int32_t)id);
}

// Needs one entry in starts for each object, in the same order.
inline std::vector<uint8_t> Metadata(const File& f, const std::vector<uint32_t>& starts, Layout* layout)
{
    const int v = f.version;
    Bytes m;
    m.big = f.big;
    if (v >= 7)
        m.Str(f.engineVersion);
    if (v >= 8)
        m.U32((uint32_t)f.platform);
    if (v >= 13)
    {
        m.U8(f.trees ? 1 : 0);
        m.U32((uint32_t)f.types.size());
        for (const Type& t : f.types)
        {
            bool script;
            if (v >= 17)
            {
                m.U32((uint32_t)t.id);
                m.U8(0);
                m.U16((uint16_t)t.scriptIndex);
                script = t.id == kClassID_DavaVurudirov;
            }
            else
            {
                m.U32((uint32_t)t.id);
                script = t.id < 0;
            }
            // The script ID is present only for script types, so this choice shifts everything
            // that follows.
            if (script)
                for (uint32_t w : t.scriptID)
                    m.U32(w);
            for (uint32_t w : t.hash)
                m.U32(w);
            if (f.trees)
                WriteTree(m, t.tree, v);
        }
    }
    else
    {
        m.U32((uint32_t)f.types.size());
        for (const Type& t : f.types)
        {
            m.U32((uint32_t)t.id);
            WriteTree(m, t.tree, v);
        }
    }
    if (v >= 7 && v <= 13)
        m.U32(0);
    // Relative to the metadata; add metadataStart to get the position in the file.
    if (layout)
        layout->objectTableStart = m.size();
    m.U32((uint32_t)f.objects.size());
    for (size_t i = 0; i < f.objects.size(); ++i)
    {
        const Object& o = f.objects[i];
        PathID(m, v, o.pathID);
        m.U32(starts[i]);
        m.U32((uint32_t)o.bytes.size());
        m.U32((uint32_t)o.typeIDOrIndex);
        if (v < 17)
        {
            m.U16((uint16_t)o.classID);
            if (v <= 10)
                m.U16(0);
            if (v >= 11)
                m.U16((uint16_t)o.scriptIndex);
            // This odd byte makes an entry 25 bytes long, so PathID puts 3 bytes of padding before
            // the next one.
            if (v == 15 || v == 16)
                m.U8(o.stripped);
        }
    }
    // Below version 11 the script types given in the File are left out without notice.
    if (v >= 11)
    {
        m.U32((uint32_t)f.scriptTypes.size());
        for (const auto& s : f.scriptTypes)
        {
            m.U32((uint32_t)s.first);
            PathID(m, v, s.second);
        }
    }
    m.U32((uint32_t)f.externals.size());
    for (const External& e : f.externals)
    {
        if (v >= 6)
            m.Str(e.ignored);
        if (v >= 5)
        {
            for (uint32_t w : e.guid)
                m.U32(w);
            m.U32((uint32_t)e.type);
        }
        m.Str(e.path);
    }
    if (v >= 5)
        m.Str(f.userInfo);
    return m.data;
}

// The whole file. Versions 9 and later: header, metadata, data at a multiple of 16. Before 9:
// header, objects, then the endianness byte and the metadata at the end.
inline std::vector<uint8_t> Build(const File& f, Layout* layout = nullptr)
{
    Layout local;
    Layout& l = layout ? *layout : local;
    std::vector<uint32_t> starts;
    std::vector<uint8_t> objects;
    // From version 9 starts count from the data offset, so they don't depend on the metadata's
    // size. Earlier the data offset is 0 and starts count from the file's beginning, past the
    // 20-byte header.
    const size_t firstObject = f.version >= 9 ? 0 : 20;
    for (const Object& o : f.objects)
    {
        // Aligned within the object block: a 6-byte object is followed by 2 zeros, and the next
        // starts at 8, or at 28 before version 9.
        while (objects.size() % 8)
            objects.push_back(0);
        starts.push_back((uint32_t)(firstObject + objects.size()));
        objects.insert(objects.end(), o.bytes.begin(), o.bytes.end());
    }
    std::vector<uint8_t> meta = Metadata(f, starts, &l);
    std::vector<uint8_t> out(20, 0);
    if (f.version >= 9)
    {
        l.metadataStart = 20;
        l.metadataSize = meta.size();
        out.insert(out.end(), meta.begin(), meta.end());
        // The header counts towards the multiple: 45 bytes of metadata end at 65, and the data
        // starts at 80.
        while (out.size() % 16)
            out.push_back(0);
        l.dataOffset = out.size();
        out.insert(out.end(), objects.begin(), objects.end());
        out[16] = f.big ? 1 : 0;
    }
    else
    {
        out.insert(out.end(), objects.begin(), objects.end());
        out.push_back(f.big ? 1 : 0);
        l.metadataStart = out.size();
        // Includes the endianness byte, so file size minus metadata size is the position of that
        // byte.
        l.metadataSize = meta.size() + 1;
        out.insert(out.end(), meta.begin(), meta.end());
        l.dataOffset = 0;
    }
    // The header words are big-endian even in a little-endian file. They come last because the
    // second one is the finished file's size.
    PutBE32(out, 0, (uint32_t)l.metadataSize);
    PutBE32(out, 4, (uint32_t)out.size());
    PutBE32(out, 8, (uint32_t)f.version);
    PutBE32(out, 12, (uint32_t)l.dataOffset);
    return out;
}
} // namespace sfbytes
