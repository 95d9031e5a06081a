#pragma once
// The serialized layout of one class as a pre-order array of 24-byte nodes, with names kept in
// the common-string block (offset with bit 31 set) or once each in the tree's own buffer.
#include <stddef.h>
#include <string.h>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/SerializeTypes.h"

struct TypeTreeNode
{
    UInt16 m_Version;
    UInt8 m_Level;
    UInt8 m_IsArray;
    UInt32 m_TypeStrOffset;
    UInt32 m_NameStrOffset;
    SInt32 m_ByteSize;
    SInt32 m_Index;
    UInt32 m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "the node is stored verbatim");

enum { kCommonStringBit = 0x80000000u };

// A node name; common names compare by pointer, others by characters.
struct TypeTreeString
{
    const char* str;
    explicit TypeTreeString(const char* s = nullptr) : str(s) {}
    const char* c_str() const { return str ? str : ""; }
    bool operator==(const TypeTreeString& other) const;
    bool operator!=(const TypeTreeString& other) const { return !(*this == other); }
    bool operator==(const char* text) const { return strcmp(c_str(), text) == 0; }
};

class TypeTree;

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
    UInt32 ByteOffset() const;

    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    TypeTreeIterator Last() const;
    bool IsBasicDataType() const;

    void DebugPrint(core::string& text, int indent = 0) const;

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
    void AssignByteOffset(const TypeTreeIterator& it, UInt32 offset);
    TypeTreeNode& GetNode(const TypeTreeIterator& it) { return m_Nodes[it.GetIndex()]; }

    void AppendChildren(const TypeTreeIterator& source);
    void AppendChildrenRange(const TypeTreeIterator& source, size_t from, size_t to, bool copyRoot);

    bool BlobRead(const UInt8*& cursor, const UInt8* end, int fileVersion, bool swap);
    void BlobWrite(dynamic_array<UInt8>& bytes, bool swap) const;

    void DumpToConsole() const;
    // Back to one fresh root node.
    void Reset();

    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    const dynamic_array<UInt32>& ByteOffsets() const { return m_ByteOffsets; }
    const char* GetString(UInt32 offset) const;

private:
    UInt32 AssignString(const char* name);
    void CopySubtree(const TypeTree& source, size_t index, int levelShift);

    friend class TypeTreeIterator;
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<UInt32> m_ByteOffsets;
};

bool ReadTypeTree(TypeTree& tree, const UInt8*& cursor, const UInt8* end, int fileVersion, bool swap);
void WriteTypeTree(const TypeTree& tree, dynamic_array<UInt8>& bytes, bool swap);
bool ReadVersionedTypeTreeFromVector(TypeTree& tree, const UInt8*& cursor, const UInt8* end, bool swap);

bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b);
bool IsStreamedBinaryCompatibleAndIndices(const TypeTreeIterator& a, const TypeTreeIterator& b);
TypeTreeIterator FindAttributeInTypeTreeNoArrays(const TypeTreeIterator& it, const char* path);
size_t FindTypeTreeSeperator(const char* path);
int GetTypeChildrenCount(const TypeTreeIterator& it);
TypeTreeIterator GetContainerElementType(const TypeTreeIterator& it);
SInt32 GetContainerArraySize(const TypeTreeIterator& it, const void* data);
core::string ExtractPPtrClassName(const TypeTreeIterator& it);
core::string ExtractMonoPPtrClassName(const TypeTreeIterator& it);
