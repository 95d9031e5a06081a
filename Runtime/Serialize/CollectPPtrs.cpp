#include "Runtime/Serialize/CollectPPtrs.h"

#include "Runtime/ObjectModel/Objects/Object.h"

int IDCollectorFunctor::GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kFollowReference) == 0 || oldInstanceID == 0)
        return oldInstanceID;
    Object* object = ResolveInstanceIDToObject(oldInstanceID);
    if (object == nullptr)
        return oldInstanceID;
    if (!m_Collected.insert(oldInstanceID).second)
        return oldInstanceID;
    m_Pending.push_back(object);
    return oldInstanceID;
}

void IDCollectorFunctor::Run()
{
    while (!m_Pending.empty())
    {
        Object* object = m_Pending.back();
        m_Pending.pop_back();
        RemapPPtrTransfer transfer(kNoTransferInstructionFlags, false);
        transfer.SetGenerateIDFunctor(this);
        object->VirtualRedirectTransfer(transfer);
    }
}

void CollectPPtrs(Object& object, std::set<int>& collected)
{
    IDCollectorFunctor functor(collected);
    functor.GenerateInstanceID(object.GetInstanceID(), kFollowReference);
    functor.Run();
}

void CollectPPtrs(Object& object, dynamic_array<Object*>& collected)
{
    std::set<int> ids;
    CollectPPtrs(object, ids);
    for (std::set<int>::const_iterator i = ids.begin(); i != ids.end(); ++i)
    {
        Object* found = ResolveInstanceIDToObject(*i);
        if (found != nullptr)
            collected.push_back(found);
    }
}
