// Random stored type trees and random object bytes through the tolerant reader, and random bytes
// through the stored type-tree readers.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tree from the blob reader,
// else a tree grown from the input; bits 2-3: recursive tree format version), bytes 1-2 give
// the length of the tree part, the rest is the object data.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <map>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeConverters.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
struct FuzzInner
{
    int32_t m_A = 0;
    float m_B = 0;
    core::string m_C;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_C, "m_C");
    }
};

struct FuzzTarget
{
    int32_t m_A = 1;
    float m_B = 2;
    core::string m_C = "c";
    std::vector<int32_t> m_List;
    std::vector<core::string> m_Names;
    std::vector<FuzzInner> m_Inners;
    std::map<int32_t, core::string> m_Map;
    int64_t m_D = 3;
    double m_E = 4;
    uint8_t m_F = 5;
    dynamic_array<uint8_t> m_Bytes;
    std::vector<uint8_t> m_Typeless;
    StreamingInfo m_Stream;
    static const char* GetTypeString() { return "Target"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_C, "m_C");
        transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Inners, "m_Inners");
        transfer.Transfer(m_Map, "m_Map");
        transfer.Transfer(m_D, "m_D");
        transfer.Transfer(m_E, "m_E");
        transfer.Transfer(m_F, "m_F");
        transfer.Transfer(m_Bytes, "m_Bytes");
        unsigned size = 0;
        transfer.TransferTypeless(&size, "m_Typeless");
        m_Typeless.resize(size);
        transfer.TransferTypelessData(size, m_Typeless.empty() ? nullptr : &m_Typeless[0]);
        transfer.TransferResourceImage(kResourceImageStreamed, "m_Stream", m_Stream, nullptr, 0);
    }
};

const char* const kNames[] = {"Base", "m_A", "m_B", "m_C", "m_List", "m_Names", "m_Inners", "m_Map", "m_D",
                              "m_E", "m_F", "m_Bytes", "m_Typeless", "m_Stream", "Array", "size", "data",
                              "first", "second", "offset", "path", "m_Old"};
const char* const kTypes[] = {"Target", "int", "float", "string", "vector", "Array", "char", "map", "pair",
                              "Inner", "SInt64", "double", "UInt8", "bool", "TypelessData", "UInt16",
                              "unsigned int", "StreamingInfo", "UInt64", "SInt8"};
const int32_t kSizes[] = {-1, 0, 1, 2, 4, 8, 12, -1, 4, 0x7FFFFFFF};

struct ByteSource
{
    const uint8_t* at;
    const uint8_t* end;
    uint8_t Next() { return at < end ? *at++ : 0; }
};

// Grows a pre-order tree of at most kMaxNodes nodes from the input bytes.
enum { kMaxNodes = 96, kMaxDepth = 10 };
void Grow(TypeTree& tree, const TypeTreeIterator& node, ByteSource& in, int depth)
{
    const uint8_t shape = in.Next();
    tree.AssignNameString(node, depth == 0 ? "Base" : kNames[shape % (sizeof(kNames) / sizeof(kNames[0]))]);
    const uint8_t type = in.Next();
    tree.AssignTypeString(node, kTypes[type % (sizeof(kTypes) / sizeof(kTypes[0]))]);
    const uint8_t layout = in.Next();
    TypeTreeNode& n = tree.GetNode(node);
    n.m_ByteSize = kSizes[layout % (sizeof(kSizes) / sizeof(kSizes[0]))];
    n.m_IsArray = (layout & 0x10) != 0;
    n.m_MetaFlag = ((layout & 0x20) ? kAlignAfterField : 0) | ((layout & 0x40) ? kChildAlignsField : 0);
    n.m_Version = (uint16_t)(1 + (layout >> 7));
    const int children = depth >= kMaxDepth ? 0 : (shape >> 5);
    for (int i = 0; i < children && tree.Nodes().size() < kMaxNodes && in.at < in.end; ++i)
        Grow(tree, tree.AddChild(node), in, depth + 1);
}

void ReadThroughTree(const TypeTree& tree, const uint8_t* data, size_t size, bool swap)
{
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), 0, bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags);
    read.InitRead(source);
    FuzzTarget target;
    read.Transfer(target, "Base");
    read.GetCachedReader().End();
    if (!read.IsAtRoot())
        __builtin_trap();
}
// Corrupt input logs on nearly every run; the messages are still formatted, just not printed.
bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogEntryHandler(&QuietConsole);
    InitializeStdConverters();
    RegisterAllowNameConversion("Target", "m_Old", "m_A");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    const size_t treeLength = (size_t)(data[1] | (data[2] << 8));
    const uint8_t* treeBytes = data + 3;
    const size_t available = size - 3;
    const size_t treeSize = treeLength < available ? treeLength : available;
    const uint8_t* objectBytes = treeBytes + treeSize;
    const size_t objectSize = available - treeSize;
    const bool swap = (mode & 1) != 0;

    // The stored readers see the tree part as it is, in every format.
    {
        TypeTree blob;
        const uint8_t* cursor = treeBytes;
        const bool blobRead = ReadTypeTree(blob, cursor, treeBytes + treeSize, 17, swap);
        if (cursor < treeBytes || cursor > treeBytes + treeSize)
            __builtin_trap();
        TypeTree recursive;
        static const int kRecursiveVersions[] = {2, 3, 7, 9};
        cursor = treeBytes;
        ReadTypeTree(recursive, cursor, treeBytes + treeSize, kRecursiveVersions[(mode >> 2) & 3], swap);
        TypeTree versioned;
        cursor = treeBytes;
        ReadVersionedTypeTreeFromVector(versioned, cursor, treeBytes + treeSize, swap);
        if ((mode & 2) != 0)
        {
            if (blobRead)
                ReadThroughTree(blob, objectBytes, objectSize, swap);
            ReadThroughTree(recursive, objectBytes, objectSize, swap);
            return 0;
        }
    }

    TypeTree grown;
    ByteSource in = {treeBytes, treeBytes + treeSize};
    Grow(grown, grown.Root(), in, 0);
    ReadThroughTree(grown, objectBytes, objectSize, swap);
    return 0;
}
