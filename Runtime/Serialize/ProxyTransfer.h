#pragma once
// The transfer kind that describes instead of moving data: running a Transfer template with it
// appends one type-tree node per field, in transfer order.
#include <stddef.h>

#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

class ProxyTransfer
{
public:
    // `tree` must be fresh (one root node); `object` and `objectSize` bound the native object so
    // fields inside it record their byte offsets.
    ProxyTransfer(TypeTree& tree, TransferInstructionFlags flags, void* object, size_t objectSize);

    // Fields lying inside this object record their offset with bit 31 set.
    void SetScriptingObject(void* object, size_t size);

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsByteSwapping() const { return false; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }

    bool IsOldVersion(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool IsVersionSmallerOrEqual(int) const { return false; }

    void BeginTransfer(const char* name, const char* typeName, void* data, int metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, int metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version);
    void Align();

    void TransferTypeless(unsigned* size, const char* name, int metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(unsigned, void*, int = kNoTransferMetaFlags) {}
    void TransferResourceImage(ActiveResourceImage image, const char* name, StreamingInfo& info, void* data,
                               size_t size);

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template<class T>
    void TransferBasicData(T&)
    {
        if (!m_Current.IsNull())
            m_Tree.GetNode(m_Current).m_ByteSize = (int32_t)sizeof(T);
    }

    // One element stands for the whole container, whatever it holds.
    template<class T>
    void TransferSTLStyleArrayWithElement(T& element, int metaFlags)
    {
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        Transfer(element, "data", kNoTransferMetaFlags);
        EndArrayTransfer();
    }
    template<class Container>
    void TransferSTLStyleArray(Container&, int metaFlags = kNoTransferMetaFlags)
    {
        typename Container::value_type element;
        TransferSTLStyleArrayWithElement(element, metaFlags);
    }
    template<class Set>
    void TransferSTLStyleSet(Set&, int metaFlags = kNoTransferMetaFlags)
    {
        typename Set::value_type element;
        TransferSTLStyleArrayWithElement(element, metaFlags);
    }
    template<class Map>
    void TransferSTLStyleMap(Map&, int metaFlags = kNoTransferMetaFlags)
    {
        std::pair<typename Map::key_type, typename Map::mapped_type> element;
        TransferSTLStyleArrayWithElement(element, metaFlags);
    }

    const TypeTreeIterator& GetActiveNode() const { return m_Current; }

private:
    TransferInstructionFlags m_Flags;
    void* m_UserData;
    int m_UserWord;
    TypeTree& m_Tree;
    TypeTreeIterator m_Current;
    const char* m_Object;
    size_t m_ObjectSize;
    const char* m_ScriptObject;
    size_t m_ScriptObjectSize;
    int32_t m_Index;
    // Bookkeeping only; never affects the tree.
    size_t m_AlignedSize;
    bool m_DidErrorAlignment;
    bool m_DebugTransfer;
};

// Replaces `tree` with the tree of a plain value's Transfer, rooted at `rootName`.
template<class T>
void GenerateTypeTreeForValue(T& value, const char* rootName, TypeTree& tree, TransferInstructionFlags flags)
{
    tree.Reset();
    ProxyTransfer proxy(tree, flags, &value, sizeof(T));
    proxy.Transfer(value, rootName);
}
