/*
 * Builds, stores, reads and compares type trees. A tree's shape lies only in the order and levels
 * of its nodes: building appends at the end, and the iterator finds children, siblings and parents
 * by looking at neighbouring levels. Names go through AssignString, which turns them into offsets
 * that GetString resolves again. ReadTypeTree chooses between the flat form, which BlobRead checks
 * completely before it replaces the tree, and the recursive form, which fills the tree node by
 * node. Comparison and path lookup then walk the result through iterators.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <stdio.h>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/CommonString.h"

namespace
{
const char* const kInvalidHeader = "Fatal error while reading file. Header is invalid!";
// Limits for the recursive form, where the child counts come from the input: at most 50 nested
// nodes, root included, and 5000 children for one node.
enum { kMaxDepth = 50, kMaxChildren = 5000 };

// Size and index start at -1, meaning not known yet. Both string offsets start at 0, which is the
// first string in the buffer as soon as there is one, so a new node needs its type and its name
// assigned.
TypeTreeNode NewNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

template<class T>
void Swap(T& v, bool swap)
{
    if (swap)
        SwapEndianBytes(v);
}
} // namespace

bool TypeTreeString::operator==(const TypeTreeString& other) const
{
    if (str == other.str)
        return true;
    // Two different pointers into the common block mean two different names, so no characters are
    // compared. If just one side is common the characters decide, because a tree read from a blob
    // may keep a common name in its own buffer.
    if (str == nullptr || other.str == nullptr || (IsCommonString(str) && IsCommonString(other.str)))
        return false;
    return strcmp(str, other.str) == 0;
}

// ---- TypeTree ----

TypeTree::TypeTree(MemLabelIdentifier label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    // Node 0 is the root and has to exist at all times: Root() and AppendChildrenRange use it
    // without a check. Reset restores it, and BlobRead refuses a count of 0 for the same reason.
    m_Nodes.push_back(NewNode(0));
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes), m_StringBuffer(other.m_StringBuffer), m_ByteOffsets(other.m_ByteOffsets)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    m_Nodes = other.m_Nodes;
    m_StringBuffer = other.m_StringBuffer;
    m_ByteOffsets = other.m_ByteOffsets;
    return *this;
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(NewNode(0));
}

const char* TypeTree::GetString(uint32_t offset) const
{
    // Bit 31 selects the buffer: 0x80000010 is byte 16 of the common block, 0x10 is byte 16 of the
    // tree's own buffer. An offset past the end gives an empty string, never null.
    if (offset & kCommonStringBit)
    {
        size_t at = offset & ~kCommonStringBit;
        return at < (size_t)kCommonStringBufferSize ? Ostra::CommonString::BufferBegin + at : "";
    }
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : "";
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    // The parent must be the last node or one of its ancestors, otherwise the new node would land
    // under another branch. The result holds an index, so it stays usable when a later push_back
    // moves the array.
    uint8_t level = (uint8_t)(m_Nodes[parent.GetIndex()].m_Level + 1);
    // Pre-order: the child goes after the parent's existing subtree, which is the array's end
    // whenever trees are built in transfer order.
    m_Nodes.push_back(NewNode(level));
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

uint32_t TypeTree::AssignString(const char* name)
{
    // A common name costs no space in the tree; its offset is its distance from the start of the
    // block, marked with bit 31.
    const char* common = GetCommonStringTable().FindCommonString(name);
    if (common != nullptr && IsCommonString(common))
        return kCommonStringBit | (uint32_t)(common - Ostra::CommonString::BufferBegin);
    size_t length = strlen(name);
    size_t at = 0;
    // Walks the buffer string by string, so only whole names match. With "a" and "bc" stored, the
    // buffer is 5 bytes long: looking for "bc" compares at 0, steps by 1 + 1 and returns 2, while
    // "c" is not found and is appended at 5.
    while (at < m_StringBuffer.size())
    {
        const char* existing = m_StringBuffer.data() + at;
        size_t existingLength = strnlen(existing, m_StringBuffer.size() - at);
        if (existingLength == length && memcmp(existing, name, length) == 0)
            return (uint32_t)at;
        at += existingLength + 1;
    }
    size_t offset = m_StringBuffer.size();
    m_StringBuffer.insert(m_StringBuffer.end(), name, name + length + 1);
    return (uint32_t)offset;
}

void TypeTree::AssignTypeString(const TypeTreeIterator& it, const char* name)
{
    uint32_t offset = AssignString(name);
    m_Nodes[it.GetIndex()].m_TypeStrOffset = offset;
}

void TypeTree::AssignNameString(const TypeTreeIterator& it, const char* name)
{
    uint32_t offset = AssignString(name);
    m_Nodes[it.GetIndex()].m_NameStrOffset = offset;
}

void TypeTree::AssignByteOffset(const TypeTreeIterator& it, uint32_t offset)
{
    size_t index = it.GetIndex();
    if (index >= m_ByteOffsets.size())
    {
        // Doubling keeps repeated assignments in rising order from growing the array each time.
        // The array can thus be longer than the node count, and entries not yet assigned hold
        // 0xFFFFFFFF, the value ByteOffset also returns for an index past the end.
        size_t newSize = m_ByteOffsets.capacity() * 2;
        if (newSize < index + 1)
            newSize = index + 1;
        m_ByteOffsets.resize_initialized(newSize, 0xFFFFFFFFu);
    }
    m_ByteOffsets[index] = offset;
}

void TypeTree::CopySubtree(const TypeTree& source, size_t index, int levelShift)
{
    const TypeTreeNode& from = source.m_Nodes[index];
    TypeTreeNode node = from;
    node.m_Level = (uint8_t)(from.m_Level + levelShift);
    // Offsets are valid only within their own tree, so the text is looked up in the source and
    // entered again here.
    node.m_TypeStrOffset = AssignString(source.GetString(from.m_TypeStrOffset));
    node.m_NameStrOffset = AssignString(source.GetString(from.m_NameStrOffset));
    m_Nodes.push_back(node);
    // Each child is copied with its whole subtree before the next one, which keeps the new nodes
    // in pre-order.
    for (TypeTreeIterator child = TypeTreeIterator(&source, index).Children(); !child.IsNull(); child = child.Next())
        CopySubtree(source, child.GetIndex(), levelShift);
}

void TypeTree::AppendChildren(const TypeTreeIterator& source)
{
    AppendChildrenRange(source, 0, (size_t)-1, false);
}

// Takes the source node's direct children at positions from up to but not including to, and
// appends them with their subtrees under this tree's root. Afterwards the whole tree is renumbered
// and the sizes of its inner nodes are computed anew.
void TypeTree::AppendChildrenRange(const TypeTreeIterator& source, size_t from, size_t to, bool copyRoot)
{
    const TypeTree& tree = *source.GetTree();
    // Copying from this very tree would read nodes while appending to them.
    TypeTree copy(tree);
    const TypeTreeNode& src = copy.m_Nodes[source.GetIndex()];
    if (copyRoot)
    {
        TypeTreeNode& root = m_Nodes[0];
        root.m_TypeStrOffset = AssignString(copy.GetString(src.m_TypeStrOffset));
        root.m_NameStrOffset = AssignString(copy.GetString(src.m_NameStrOffset));
        root.m_ByteSize = src.m_ByteSize;
        root.m_Index = src.m_Index;
        root.m_IsArray = src.m_IsArray;
        root.m_Version = src.m_Version;
        root.m_MetaFlag = src.m_MetaFlag;
    }
    // This equals minus the source level and brings the copied children to level 1. For a source
    // at level 2 the shift is -2, so its children go from 3 to 1 and their children from 4 to 2.
    const int shift = 1 - (int)(src.m_Level + 1);
    size_t position = 0;
    for (TypeTreeIterator child = TypeTreeIterator(&copy, source.GetIndex()).Children(); !child.IsNull();
         child = child.Next(), ++position)
        if (position >= from && position < to)
            CopySubtree(copy, child.GetIndex(), shift);

    // Copied nodes still carry their positions in the source tree, and so does a copied root,
    // hence the new numbers for the complete array.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        m_Nodes[i].m_Index = (int32_t)i;
    // Sizes from the leaves up: walking backwards, every child is final before its parent.
    for (size_t i = m_Nodes.size(); i-- > 0;)
    {
        TypeTreeIterator it(this, i);
        TypeTreeIterator child = it.Children();
        if (child.IsNull())
            continue;
        int32_t sum = 0;
        for (; !child.IsNull(); child = child.Next())
        {
            int32_t size = child.GetNode()->m_ByteSize;
            // -1 means no fixed size and spreads to the parent: children of 4, 4 and 4 bytes give
            // 12, but 4, -1 and 4 give -1.
            if (size == -1 || sum == -1)
                sum = -1;
            else
                sum += size;
        }
        // An array node's children describe its count and one element, not the full data, so their
        // sum is not its size.
        m_Nodes[i].m_ByteSize = m_Nodes[i].m_IsArray ? -1 : sum;
    }
}

// Reads the node count, the string size, the nodes and then the string bytes. On failure the tree
// keeps its former content, but the cursor may already stand behind the 8 byte header.
bool TypeTree::BlobRead(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap)
{
    if (end < cursor || (size_t)(end - cursor) < 8)
        return false;
    uint32_t count, stringSize;
    memcpy(&count, cursor, 4);
    memcpy(&stringSize, cursor + 4, 4);
    Swap(count, swap);
    Swap(stringSize, swap);
    cursor += 8;
    size_t left = (size_t)(end - cursor);
    // Dividing first keeps a huge count from overflowing the product. With 100 bytes left, at most
    // 4 nodes fit (96 bytes), and with 4 nodes the strings may take no more than 4 bytes.
    if (count > left / sizeof(TypeTreeNode) || stringSize > left - count * sizeof(TypeTreeNode))
        return false;
    const uint8_t* nodes = cursor;
    const uint8_t* strings = cursor + count * sizeof(TypeTreeNode);

    // Stored offsets and levels are checked before use: an offset outside its buffer, a name
    // without its terminator or a level that jumps would send every walk out of bounds.
    dynamic_array<TypeTreeNode> readNodes(m_Nodes.get_memory_label());
    readNodes.resize_uninitialized(count);
    if (count)
        memcpy(readNodes.data(), nodes, count * sizeof(TypeTreeNode));
    bool valid = count != 0;
    for (size_t i = 0; i < count && valid; ++i)
    {
        TypeTreeNode& n = readNodes[i];
        Swap(n.m_Version, swap);
        Swap(n.m_TypeStrOffset, swap);
        Swap(n.m_NameStrOffset, swap);
        Swap(n.m_ByteSize, swap);
        Swap(n.m_Index, swap);
        Swap(n.m_MetaFlag, swap);
        // The first level must be 0. After that a level may fall by any amount but rise only by
        // one: 0 1 2 1 passes, 0 2 fails, because Children would never reach the second node.
        if (i == 0 ? n.m_Level != 0 : n.m_Level > readNodes[i - 1].m_Level + 1)
            valid = false;
        const uint32_t offsets[2] = {n.m_TypeStrOffset, n.m_NameStrOffset};
        for (uint32_t offset : offsets)
        {
            // For a string in the tree's own buffer a zero must follow within that buffer, since
            // GetString hands it out as a plain C string.
            if (offset & kCommonStringBit)
            {
                if ((offset & ~kCommonStringBit) >= (uint32_t)kCommonStringBufferSize)
                    valid = false;
            }
            else if (offset >= stringSize || memchr(strings + offset, 0, stringSize - offset) == nullptr)
                valid = false;
        }
    }
    if (!valid)
    {
        DebugStringToFile(kInvalidHeader, 0, "", __LINE__, kLogModeError);
        return false;
    }
    // The tree changes only here, after all checks have passed. The byte offsets belonged to the
    // former nodes and would be wrong for the new ones.
    m_Nodes.swap(readNodes);
    m_StringBuffer.assign((const char*)strings, (const char*)strings + stringSize);
    m_ByteOffsets.clear();
    cursor = strings + stringSize;
    return true;
}

void TypeTree::BlobWrite(dynamic_array<uint8_t>& bytes, bool swap) const
{
    uint32_t count = (uint32_t)m_Nodes.size();
    uint32_t stringSize = (uint32_t)m_StringBuffer.size();
    // The blob is appended; whatever bytes already holds stays in front of it.
    size_t at = bytes.size();
    bytes.resize_uninitialized(at + 8 + count * sizeof(TypeTreeNode) + stringSize, true);
    uint8_t* out = bytes.data() + at;
    uint32_t header[2] = {count, stringSize};
    Swap(header[0], swap);
    Swap(header[1], swap);
    memcpy(out, header, 8);
    out += 8;
    for (size_t i = 0; i < count; ++i)
    {
        // Swapping is done on a copy, so a const tree can be written in either order. Level and
        // array flag are single bytes and need no swap.
        TypeTreeNode n = m_Nodes[i];
        Swap(n.m_Version, swap);
        Swap(n.m_TypeStrOffset, swap);
        Swap(n.m_NameStrOffset, swap);
        Swap(n.m_ByteSize, swap);
        Swap(n.m_Index, swap);
        Swap(n.m_MetaFlag, swap);
        memcpy(out, &n, sizeof(n));
        out += sizeof(n);
    }
    if (stringSize)
        memcpy(out, m_StringBuffer.data(), stringSize);
}

void TypeTree::DumpToConsole() const
{
    core::string text;
    Root().DebugPrint(text, 0);
    printf_console("%s\n", text.c_str());
}

// ---- TypeTreeIterator ----

const TypeTreeNode* TypeTreeIterator::GetNode() const
{
    return m_Tree ? &m_Tree->m_Nodes[m_Index] : nullptr;
}

TypeTreeString TypeTreeIterator::Type() const
{
    return TypeTreeString(m_Tree ? m_Tree->GetString(GetNode()->m_TypeStrOffset) : nullptr);
}

TypeTreeString TypeTreeIterator::Name() const
{
    return TypeTreeString(m_Tree ? m_Tree->GetString(GetNode()->m_NameStrOffset) : nullptr);
}

uint32_t TypeTreeIterator::ByteOffset() const
{
    if (!m_Tree || m_Index >= m_Tree->m_ByteOffsets.size())
        return 0xFFFFFFFFu;
    return m_Tree->m_ByteOffsets[m_Index];
}

TypeTreeIterator TypeTreeIterator::Children() const
{
    if (!m_Tree || m_Index + 1 >= m_Tree->m_Nodes.size())
        return TypeTreeIterator();
    // In pre-order a first child directly follows its parent, so a look at the next node is
    // enough. Any other level there means that this node is a leaf.
    if (m_Tree->m_Nodes[m_Index + 1].m_Level != m_Tree->m_Nodes[m_Index].m_Level + 1)
        return TypeTreeIterator();
    return TypeTreeIterator(m_Tree, m_Index + 1);
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    if (!m_Tree)
        return TypeTreeIterator();
    const uint8_t level = m_Tree->m_Nodes[m_Index].m_Level;
    // Deeper nodes are descendants and are skipped; a smaller level ends the parent's subtree.
    // With the levels 0 1 2 2 1, Next of node 1 passes nodes 2 and 3 and returns node 4, while
    // Next of node 3 is null.
    for (size_t i = m_Index + 1; i < m_Tree->m_Nodes.size(); ++i)
    {
        uint8_t l = m_Tree->m_Nodes[i].m_Level;
        if (l < level)
            return TypeTreeIterator();
        if (l == level)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Father() const
{
    if (!m_Tree)
        return TypeTreeIterator();
    const uint8_t level = m_Tree->m_Nodes[m_Index].m_Level;
    if (level == 0)
        return TypeTreeIterator();
    // The nearest earlier node one level up is the parent. With the levels 0 1 2 2 1, node 3
    // passes node 2 and finds node 1.
    for (size_t i = m_Index; i-- > 0;)
        if (m_Tree->m_Nodes[i].m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    // A node without a later sibling is its own last one, and a null iterator stays null.
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

bool TypeTreeIterator::IsBasicDataType() const
{
    // A leaf of size 0 or -1 does not count, so a true result comes with a usable byte size.
    return m_Tree && Children().IsNull() && GetNode()->m_ByteSize > 0;
}

void TypeTreeIterator::DebugPrint(core::string& text, int indent) const
{
    if (!m_Tree)
        return;
    const TypeTreeNode& node = *GetNode();
    char line[64];
    text.append((size_t)indent, '\t');
    text += Name().c_str();
    text += " Type:";
    text += Type().c_str();
    snprintf(line, sizeof(line), " ByteSize:%d MetaFlag:%u", (int)node.m_ByteSize, (unsigned)node.m_MetaFlag);
    text += line;
    if (node.m_IsArray)
        text += " IsArray";
    snprintf(line, sizeof(line), " (node index: %u)\n", (unsigned)m_Index);
    text += line;
    for (TypeTreeIterator child = Children(); !child.IsNull(); child = child.Next())
        child.DebugPrint(text, indent + 1);
}

// ---- stored forms ----

namespace
{
// Reads the form in which each node's record is followed directly by the records of its children.
// The cursor is a reference to the caller's, so it moves along and, on failure, stays where
// reading stopped.
struct RecursiveReader
{
    TypeTree& tree;
    const uint8_t*& cursor;
    const uint8_t* end;
    int fileVersion;
    bool swap;

    bool ReadInt(int32_t& value)
    {
        if ((size_t)(end - cursor) < 4)
            return false;
        memcpy(&value, cursor, 4);
        cursor += 4;
        Swap(value, swap);
        return true;
    }
    bool ReadString(const char*& text)
    {
        const void* zero = memchr(cursor, 0, (size_t)(end - cursor));
        if (zero == nullptr)
            return false;
        // The text still points into the input here; it reaches the tree's own storage only
        // through AssignString.
        text = (const char*)cursor;
        cursor = (const uint8_t*)zero + 1;
        return true;
    }
    bool ReadNode(size_t index, int depth)
    {
        const char* type;
        const char* name;
        if (!ReadString(type) || !ReadString(name))
            return false;
        // Both spellings are mapped to the common names "int" and "unsigned int", so trees that
        // use either spelling compare equal.
        if (strcmp(type, "SInt32") == 0)
            type = Ostra::CommonString::gLiteral_int;
        else if (strcmp(type, "UInt32") == 0)
            type = Ostra::CommonString::gLiteral_unsigned_int;
        TypeTreeIterator it(&tree, index);
        tree.AssignTypeString(it, type);
        tree.AssignNameString(it, name);
        int32_t byteSize, ignored, nodeIndex = -1, isArray, version, metaFlags = 0, children;
        if (!ReadInt(byteSize))
            return false;
        // Version 2 has one more integer after the byte size, which must be consumed to keep the
        // later fields in place. Version 3 stores neither index nor meta flags, so these keep -1
        // and 0.
        if (fileVersion == 2 && !ReadInt(ignored))
            return false;
        if (fileVersion != 3 && !ReadInt(nodeIndex))
            return false;
        if (!ReadInt(isArray) || !ReadInt(version))
            return false;
        if (fileVersion != 3 && !ReadInt(metaFlags))
            return false;
        if (!ReadInt(children))
            return false;
        // This reference is valid only until AddChild below, which may move the node array; the
        // loop therefore works with the index.
        TypeTreeNode& node = tree.GetNode(it);
        node.m_ByteSize = byteSize;
        node.m_Index = nodeIndex;
        node.m_IsArray = (uint8_t)isArray;
        node.m_Version = (uint16_t)version;
        node.m_MetaFlag = (uint32_t)metaFlags;
        ++depth;
        // The root arrives here with depth 1, so a node at depth 51 is refused, as is a negative
        // child count.
        if (depth > kMaxDepth || children < 0 || children > kMaxChildren)
        {
            DebugStringToFile(kInvalidHeader, 0, "", __LINE__, kLogModeError);
            return false;
        }
        for (int32_t i = 0; i < children; ++i)
        {
            // The child's whole subtree is read before the next child is added, which is the order
            // AddChild depends on.
            TypeTreeIterator child = tree.AddChild(TypeTreeIterator(&tree, index));
            if (!ReadNode(child.GetIndex(), depth))
                return false;
        }
        return true;
    }
};
} // namespace

bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap)
{
    // Version 10 and all from 12 on use the flat form, the others, 11 included, the recursive one.
    // The recursive reader fills node 0 and appends the rest, so the tree passed in should hold
    // nothing but a fresh root.
    if (fileVersion == 10 || fileVersion >= 12)
        return tree.BlobRead(cursor, end, fileVersion, swap);
    RecursiveReader reader = {tree, cursor, end, fileVersion, swap};
    return reader.ReadNode(0, 0);
}

void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, bool swap)
{
    tree.BlobWrite(bytes, swap);
}

bool ReadVersionedTypeTreeFromVector(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    if (cursor >= end)
    {
        tree.Reset();
        return false;
    }
    int32_t version = 0;
    if ((size_t)(end - cursor) < 4)
    {
        cursor = end;
        return true;
    }
    // The leading integer takes the place of the file version and decides which fields each node
    // record has. The recursive form is used whatever its value.
    memcpy(&version, cursor, 4);
    cursor += 4;
    Swap(version, swap);
    RecursiveReader reader = {tree, cursor, end, version, swap};
    reader.ReadNode(0, 0);
    return true;
}

// ---- queries ----

namespace
{
// Walks both trees in step, so children must agree in order as well as in content. Of the meta
// flags only kAlignAfterField counts, because it changes where the next bytes lie. Neither
// iterator may be null.
bool Compatible(const TypeTreeIterator& a, const TypeTreeIterator& b, bool indices)
{
    const TypeTreeNode& x = *a.GetNode();
    const TypeTreeNode& y = *b.GetNode();
    if (x.m_ByteSize != y.m_ByteSize || x.m_Version != y.m_Version || a.Name() != b.Name() || a.Type() != b.Type() ||
        (x.m_MetaFlag & kAlignAfterField) != (y.m_MetaFlag & kAlignAfterField))
        return false;
    if (indices && x.m_Index != y.m_Index)
        return false;
    TypeTreeIterator ca = a.Children(), cb = b.Children();
    for (; !ca.IsNull() && !cb.IsNull(); ca = ca.Next(), cb = cb.Next())
        if (!Compatible(ca, cb, indices))
            return false;
    // If one side still has children left over, the layouts differ.
    return ca.IsNull() && cb.IsNull();
}

core::string ExtractAfterPrefix(const TypeTreeIterator& it, const char* prefix, bool rejectDollar)
{
    const char* type = it.Type().c_str();
    size_t prefixLength = strlen(prefix);
    size_t length = strlen(type);
    // The text between the prefix and the last character is returned: "PPtr<Texture>" has 13
    // characters, less 5 for the prefix and 1 for the bracket, which leaves the 7 of "Texture".
    // "PPtr<>" has nothing in between and gives an empty string.
    if (length <= prefixLength + 1 || strncmp(type, prefix, prefixLength) != 0 ||
        (rejectDollar && type[prefixLength] == '$'))
        return core::string("");
    return core::string(type + prefixLength, length - prefixLength - 1);
}
} // namespace

bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return Compatible(a, b, false);
}

bool IsStreamedBinaryCompatibleAndIndices(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return Compatible(a, b, true);
}

size_t FindTypeTreeSeperator(const char* path)
{
    // "pos.x" gives 3, and a path without a dot gives its full length.
    const char* dot = strchr(path, '.');
    return dot ? (size_t)(dot - path) : strlen(path);
}

TypeTreeIterator FindAttributeInTypeTreeNoArrays(const TypeTreeIterator& it, const char* path)
{
    size_t length = FindTypeTreeSeperator(path);
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
    {
        const char* name = child.Name().c_str();
        // Comparing the length too keeps "pos" from matching a child named "position".
        if (strlen(name) == length && strncmp(name, path, length) == 0)
        {
            if (path[length] == 0)
                return child;
            // The first child with a matching name decides; later siblings of the same name are
            // not tried if the rest of the path fails below it.
            return FindAttributeInTypeTreeNoArrays(child, path + length + 1);
        }
    }
    return TypeTreeIterator();
}

int GetTypeChildrenCount(const TypeTreeIterator& it)
{
    int count = 0;
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        ++count;
    return count;
}

TypeTreeIterator GetContainerElementType(const TypeTreeIterator& it)
{
    // Expects the container's first child to be the array node, whose children are the size and
    // then the element. A missing level gives a null iterator, since Children of a null iterator
    // is null too.
    TypeTreeIterator array = it.Children();
    TypeTreeIterator size = array.Children();
    return size.IsNull() ? TypeTreeIterator() : size.Next();
}

int32_t GetContainerArraySize(const TypeTreeIterator& it, const void* data)
{
    int32_t size;
    // The count is the first 4 bytes of data and is taken in the machine's own byte order. memcpy
    // allows data to be unaligned.
    memcpy(&size, data, 4);
    return size;
}

core::string ExtractPPtrClassName(const TypeTreeIterator& it)
{
    // Names that start with a dollar sign are left to ExtractMonoPPtrClassName: "PPtr<$Foo>" gives
    // an empty string here and "Foo" there.
    return ExtractAfterPrefix(it, "PPtr<", true);
}

core::string ExtractMonoPPtrClassName(const TypeTreeIterator& it)
{
    return ExtractAfterPrefix(it, "PPtr<$", false);
}
