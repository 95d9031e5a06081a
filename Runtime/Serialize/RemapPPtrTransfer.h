#pragma once
// A transfer kind that visits only the object references of a class's Transfer. Each reference
// is handed to a functor with the meta flags in force there; with write-back set, the reference
// takes whatever instance ID the functor returns. Used to collect dependencies, to point cloned
// objects at their clones, and to find what is still referenced when unloading.
#include <stddef.h>

#include <utility>
#include <vector>

#include "Runtime/Serialize/Blobification/OffsetPtr.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"

class GenerateIDFunctor
{
public:
    virtual int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

// Maps old IDs to new ones through (old, new) pairs sorted by old ID; unknown IDs pass through.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    typedef std::pair<int, int> Entry;
    explicit RemapFunctorTempRemapTable(const std::vector<Entry>& sortedTable) : m_Table(sortedTable) {}
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override;

private:
    const std::vector<Entry>& m_Table;
};

class RemapPPtrTransfer
{
public:
    RemapPPtrTransfer(TransferInstructionFlags flags, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    // Not a stream: code that post-processes after reading or prepares before writing stays out.
    bool IsReading() const { return false; }
    bool IsByteSwapping() const { return false; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return m_ReadPPtrs; }
    bool IsWritingPPtr() const { return true; }
    bool IsRemapPPtrTransfer() const { return true; }
    BuildTargetSelection GetBuildTarget() const { return BuildTargetSelection::NoTarget(); }

    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();
    void AddMetaFlag(TransferMetaFlags flags);
    TransferMetaFlags GetMetaFlags() const { return m_CachedMetaFlags; }
    size_t GetMetaFlagDepth() const { return m_MetaFlags.size(); }

    int GetNewInstanceIDforOldInstanceID(int instanceID);

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        ScopedMeta scope(*this, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T>
    void Transfer(PPtr<T>& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        ScopedMeta scope(*this, metaFlags);
        int id = GetNewInstanceIDforOldInstanceID(data.GetInstanceID());
        if (m_ReadPPtrs)
            data.SetInstanceID(id);
    }
    template<class T>
    void Transfer(ImmediatePtr<T>& data, const char* name, int metaFlags = kNoTransferMetaFlags)
    {
        ScopedMeta scope(*this, metaFlags);
        int oldID = data.GetInstanceID();
        int id = GetNewInstanceIDforOldInstanceID(oldID);
        // An unchanged ID keeps the pointer as it is; a new one points at the loaded target, if any.
        if (m_ReadPPtrs && id != oldID)
            data = ImmediatePtr<T>(ObjectCastIfOfClass<T>(Object::IDToPointer(id)));
    }

    template<class T>
    void TransferBasicData(T&) {}
    void Align() {}
    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool IsVersionSmallerOrEqual(int) const { return false; }

    template<class T, size_t A>
    void TransferSTLStyleArray(dynamic_array<T, A>& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        if (SerializeTraits<T>::kIsBasicType)
            return;
        ScopedMeta scope(*this, metaFlags);
        for (size_t i = 0; i < data.size(); ++i)
            Transfer(data[i], "data");
    }
    template<class T, class Alloc>
    void TransferSTLStyleArray(std::vector<T, Alloc>& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        if (SerializeTraits<T>::kIsBasicType)
            return;
        ScopedMeta scope(*this, metaFlags);
        for (typename std::vector<T, Alloc>::iterator i = data.begin(); i != data.end(); ++i)
            Transfer(*i, "data");
    }
    template<class T>
    void TransferSTLStyleArray(OffsetPtrArrayTransfer<T>& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        if (SerializeTraits<T>::kIsBasicType)
            return;
        ScopedMeta scope(*this, metaFlags);
        for (T* i = data.begin(); i != nullptr && i != data.end(); ++i)
            Transfer(*i, "data");
    }
    void TransferSTLStyleArray(core::string&, TransferMetaFlags = kNoTransferMetaFlags) {}

    // Keys are const inside the container: each is remapped as a copy, and the container is
    // rebuilt only when a key actually changed, so element order follows the new keys.
    template<class Set>
    void TransferSTLStyleSet(Set& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        ScopedMeta scope(*this, metaFlags);
        std::vector<typename Set::value_type> keys;
        bool changed = false;
        for (typename Set::iterator i = data.begin(); i != data.end(); ++i)
        {
            typename Set::value_type key = *i;
            Transfer(key, "data");
            changed = changed || !Equivalent(data.key_comp(), key, *i);
            if (m_ReadPPtrs)
                keys.push_back(key);
        }
        if (!m_ReadPPtrs || !changed)
            return;
        Set rebuilt(data.key_comp());
        for (size_t k = 0; k < keys.size(); ++k)
            rebuilt.insert(keys[k]);
        data.swap(rebuilt);
    }
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        ScopedMeta scope(*this, metaFlags);
        std::vector<typename Map::key_type> keys;
        bool changed = false;
        for (typename Map::iterator i = data.begin(); i != data.end(); ++i)
        {
            typename Map::key_type key = i->first;
            Transfer(key, "first");
            Transfer(i->second, "second");
            changed = changed || !Equivalent(data.key_comp(), key, i->first);
            if (m_ReadPPtrs)
                keys.push_back(key);
        }
        if (!m_ReadPPtrs || !changed)
            return;
        Map rebuilt(data.key_comp());
        size_t k = 0;
        for (typename Map::iterator i = data.begin(); i != data.end(); ++i, ++k)
            rebuilt.insert(typename Map::value_type(keys[k], std::move(i->second)));
        data.swap(rebuilt);
    }

    void TransferTypeless(unsigned*, const char*, TransferMetaFlags = kNoTransferMetaFlags) {}
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = kNoTransferMetaFlags) {}
    void TransferResourceImage(ActiveResourceImage, const char*, StreamingInfo&, void*, size_t) {}

private:
    struct ScopedMeta
    {
        RemapPPtrTransfer& transfer;
        bool pushed;
        ScopedMeta(RemapPPtrTransfer& t, int flags) : transfer(t), pushed(flags != 0)
        {
            if (pushed)
                transfer.PushMetaFlag((TransferMetaFlags)flags);
        }
        ~ScopedMeta()
        {
            if (pushed)
                transfer.PopMetaFlag();
        }
    };
    template<class Compare, class K>
    static bool Equivalent(const Compare& less, const K& a, const K& b)
    {
        return !less(a, b) && !less(b, a);
    }

    TransferInstructionFlags m_Flags;
    void* m_UserData;
    int m_UserWord;
    GenerateIDFunctor* m_Functor;
    std::vector<TransferMetaFlags> m_MetaFlags;
    TransferMetaFlags m_CachedMetaFlags;
    bool m_ReadPPtrs;
};

// Game objects and their components name each other; reference passes (collection, cloning,
// unused-asset marking) must follow those links, other transfers keep them plain so stored type
// trees do not change.
enum { kGameObjectComponentLinkMetaFlags = 0x10041 };
template<class TransferFunction>
inline TransferMetaFlags GameObjectComponentLinkFlags(const TransferFunction&)
{
    return kNoTransferMetaFlags;
}
inline TransferMetaFlags GameObjectComponentLinkFlags(const RemapPPtrTransfer&)
{
    return (TransferMetaFlags)kGameObjectComponentLinkMetaFlags;
}
