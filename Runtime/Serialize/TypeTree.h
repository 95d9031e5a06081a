/*
 * Declares the tree, the iterator that walks it and the functions that read, write and query it.
 * TypeTree owns the nodes and strings, while a TypeTreeIterator is just a tree pointer and an
 * index that computes each step from the node levels. A tree is built from its root with AddChild
 * followed by the Assign methods, or filled by one of the read functions.
 */
#pragma once
// The serialized layout of one class as a pre-order array of 24-byte nodes, with names kept in
// the common-string block (offset with bit 31 set) or once each in the tree's own buffer.
#include <stddef.h>
#include <string.h>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

struct TypeTreeNode
{
    uint16_t m_Version;
    // Depth in the tree, 0 for the root. Together with the array order this is the only record of
    // who is whose parent.
    uint8_t m_Level;
    uint8_t m_IsArray;
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    // -1 if the size is not fixed, as for an array or anything that contains one.
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "the node is stored verbatim");

// Marks an offset into the common block; the lower 31 bits are the offset, so the tree's own
// buffer must stay below 2^31 bytes.
enum { kCommonStringBit = 0x80000000u };

// A node name; common names compare by pointer, others by characters.
struct TypeTreeString
{
    const char* str;
    explicit TypeTreeString(const char* s = nullptr) : str(s) {}
    const char* c_str() const { return str ? str : ""; }
    bool operator==(const TypeTreeString& other) const;
    bool operator!=(const TypeTreeString& other) const { return !(*this == other); }
    // A null string equals "" here, whereas the comparison of two TypeTreeStrings keeps null and
    // "" apart.
    bool operator==(const char* text) const { return strcmp(c_str(), text) == 0; }
};

class TypeTree;

// Does not own the tree, which must outlive it and stay at its address. Adding nodes leaves an
// iterator usable because it holds an index. The walking methods accept a null iterator and return
// null, so chained steps need no checks between them.
class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }
    const TypeTreeNode* GetNode() const;
    TypeTreeString Type() const;
    TypeTreeString Name() const;
    uint32_t ByteOffset() const;

    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    TypeTreeIterator Last() const;
    bool IsBasicDataType() const;

    void DebugPrint(core::string& text, int indent = 0) const;

    // Compares positions, not contents: the same node in a copy of the tree is not equal.
    bool operator==(const TypeTreeIterator& o) const { return m_Tree == o.m_Tree && m_Index == o.m_Index; }

private:
    const TypeTree* m_Tree;
    size_t m_Index;
};

class TypeTree
{
public:
    explicit TypeTree(MemLabelIdentifier label = kMemSerialization);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    void AssignTypeString(const TypeTreeIterator& it, const char* name);
    void AssignNameString(const TypeTreeIterator& it, const char* name);
    void AssignByteOffset(const TypeTreeIterator& it, uint32_t offset);
    // The reference is lost when nodes are added, so fetch it again after AddChild or
    // AppendChildren.
    TypeTreeNode& GetNode(const TypeTreeIterator& it) { return m_Nodes[it.GetIndex()]; }

    void AppendChildren(const TypeTreeIterator& source);
    void AppendChildrenRange(const TypeTreeIterator& source, size_t from, size_t to, bool copyRoot);

    bool BlobRead(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap);
    void BlobWrite(dynamic_array<uint8_t>& bytes, bool swap) const;

    void DumpToConsole() const;
    // Back to one fresh root node.
    void Reset();

    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    const dynamic_array<uint32_t>& ByteOffsets() const { return m_ByteOffsets; }
    const char* GetString(uint32_t offset) const;

private:
    uint32_t AssignString(const char* name);
    void CopySubtree(const TypeTree& source, size_t index, int levelShift);

    friend class TypeTreeIterator;
    dynamic_array<TypeTreeNode> m_Nodes;
    // Zero-terminated strings, one after another. Existing entries must not move, since nodes
    // refer to them by offset.
    dynamic_array<char> m_StringBuffer;
    // Runs parallel to m_Nodes but may be shorter or longer. It is not part of the stored blob,
    // and BlobRead clears it.
    dynamic_array<uint32_t> m_ByteOffsets;
};

// On success the cursor stands behind the tree, ready for whatever follows it in the input.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap);
void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, bool swap);
bool ReadVersionedTypeTreeFromVector(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap);

bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b);
// Also demands equal m_Index values, which the plain variant ignores.
bool IsStreamedBinaryCompatibleAndIndices(const TypeTreeIterator& a, const TypeTreeIterator& b);
TypeTreeIterator FindAttributeInTypeTreeNoArrays(const TypeTreeIterator& it, const char* path);
size_t FindTypeTreeSeperator(const char* path);
int GetTypeChildrenCount(const TypeTreeIterator& it);
TypeTreeIterator GetContainerElementType(const TypeTreeIterator& it);
int32_t GetContainerArraySize(const TypeTreeIterator& it, const void* data);
core::string ExtractPPtrClassName(const TypeTreeIterator& it);
core::string ExtractMonoPPtrClassName(const TypeTreeIterator& it);
