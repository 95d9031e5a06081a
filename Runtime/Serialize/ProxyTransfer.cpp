/*
 * Builds a type tree by walking the fields depth first, with m_Current as the open node.
 * BeginTransfer adds a child and steps into it; EndTransfer folds the child's size and alignment
 * mark into the parent and steps back out, so the calls must pair up. A byte size of -1 means the
 * size varies, and it spreads to every enclosing node.
 */
#include "Runtime/Serialize/ProxyTransfer.h"

#include <stdint.h>

ProxyTransfer::ProxyTransfer(TypeTree& tree, TransferInstructionFlags flags, void* object, size_t objectSize)
    : m_Flags(flags), m_UserData(nullptr), m_UserWord(0), m_Tree(tree), m_Current(),
      m_Object(static_cast<const char*>(object)), m_ObjectSize(objectSize), m_ScriptObject(nullptr),
      m_ScriptObjectSize(0), m_Index(0), m_AlignedSize(0), m_DidErrorAlignment(false), m_DebugTransfer(false)
{
}

void ProxyTransfer::SetScriptingObject(void* object, size_t size)
{
    m_ScriptObject = static_cast<const char*>(object);
    m_ScriptObjectSize = size;
}

void ProxyTransfer::BeginTransfer(const char* name, const char* typeName, void* data, int metaFlags)
{
    TypeTreeIterator node;
    uint32_t flags;
    if (m_Current.IsNull())
    {
        // The first field takes over the root the tree already has, so one top-level field fills
        // one tree.
        node = m_Tree.Root();
        flags = (uint32_t)metaFlags;
    }
    else
    {
        const uint32_t parentFlags = m_Tree.GetNode(m_Current).m_MetaFlag;
        node = m_Tree.AddChild(m_Current);
        // Children inherit every meta flag except the parent's "a child aligns" mark.
        flags = ((uint32_t)metaFlags | parentFlags) & ~(uint32_t)kChildAlignsField;
    }
    m_Tree.AssignTypeString(node, typeName);
    m_Tree.AssignNameString(node, name);
    TypeTreeNode& n = m_Tree.GetNode(node);
    n.m_MetaFlag = flags;
    // Starts at zero so that EndTransfer can add up the children; a basic type sets its own size
    // instead. A skipped unindexed field gets index -1 and uses up no number.
    n.m_ByteSize = 0;
    if ((flags & kUnindexedField) && (m_Flags & kSkipUnindexedFields))
        n.m_Index = -1;
    else
        n.m_Index = m_Index++;

    // Compare as integers: the field may lie in neither object.
    if (data && m_Object)
    {
        // An object at 1000 with size 64 gives a field at 1016 the offset 16. The lower bound is
        // tested first because the unsigned subtraction would wrap. A field in neither object gets
        // no offset assigned here.
        const uintptr_t address = (uintptr_t)data;
        const uintptr_t object = (uintptr_t)m_Object;
        const uintptr_t script = (uintptr_t)m_ScriptObject;
        if (address >= object && address - object < m_ObjectSize)
            m_Tree.AssignByteOffset(node, (uint32_t)(address - object));
        else if (m_ScriptObject && address >= script && address - script < m_ScriptObjectSize)
            m_Tree.AssignByteOffset(node, (uint32_t)(address - script) | kCommonStringBit);
    }
    m_Current = node;
}

void ProxyTransfer::EndTransfer()
{
    if (m_Current.IsNull())
        return;
    TypeTreeIterator parent = m_Current.Father();
    if (parent.IsNull())
    {
        m_Current = TypeTreeIterator();
        return;
    }
    // Sizes of 4 and 8 make the parent 12, without any alignment padding; one child of -1 makes it
    // -1 for good.
    const TypeTreeNode child = m_Tree.GetNode(m_Current);
    TypeTreeNode& p = m_Tree.GetNode(parent);
    if (p.m_ByteSize == -1 || child.m_ByteSize == -1)
        p.m_ByteSize = -1;
    else
        p.m_ByteSize += child.m_ByteSize;
    // Passes the mark up one level per EndTransfer, so each ancestor learns that something below
    // it aligns.
    if (child.m_MetaFlag & kChildAlignsField)
        p.m_MetaFlag |= kChildAlignsField;
    m_Current = parent;
}

void ProxyTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, int metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    // The array node stays open after its size child ends, so the caller can add one element
    // before EndArrayTransfer.
    m_Tree.GetNode(m_Current).m_IsArray = 1;
    BeginTransfer("size", "int", &size, kNoTransferMetaFlags);
    m_Tree.GetNode(m_Current).m_ByteSize = 4;
    EndTransfer();
}

void ProxyTransfer::EndArrayTransfer()
{
    if (m_Current.IsNull())
        return;
    // Replaces the sum of the size and element nodes, since the element count is not fixed. It
    // must be set before EndTransfer passes it to the parent.
    m_Tree.GetNode(m_Current).m_ByteSize = -1;
    EndTransfer();
}

void ProxyTransfer::SetVersion(int version)
{
    if (!m_Current.IsNull())
        m_Tree.GetNode(m_Current).m_Version = (uint16_t)version;
}

void ProxyTransfer::Align()
{
    if (m_Current.IsNull())
        return;
    TypeTreeIterator child = m_Current.Children();
    if (child.IsNull())
        return;
    // Marks the last child already added, so Align belongs after the field it follows and does
    // nothing before the first one.
    m_Tree.GetNode(child.Last()).m_MetaFlag |= kAlignAfterField;
    m_Tree.GetNode(m_Current).m_MetaFlag |= kChildAlignsField;
}

void ProxyTransfer::TransferTypeless(unsigned* size, const char* name, int metaFlags)
{
    // The count's value does not enter the tree; one byte element describes the data at any
    // length.
    int32_t count = size ? (int32_t)*size : 0;
    BeginArrayTransfer(name, "TypelessData", count, metaFlags);
    uint8_t element = 0;
    Transfer(element, "data", kNoTransferMetaFlags);
    EndArrayTransfer();
    // Called once the array has ended, so the mark lands on the whole array node and not on its
    // element.
    Align();
}

void ProxyTransfer::TransferResourceImage(ActiveResourceImage, const char* name, StreamingInfo& info, void*,
                                          size_t)
{
    // Describes only the streaming info; the image, data pointer and size leave no node.
    Transfer(info, name);
}
