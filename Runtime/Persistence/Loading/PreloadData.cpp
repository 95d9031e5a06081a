/*
 * Registers the PreloadData class and flattens its asset references into a plain array of instance
 * IDs.
 */
#include "Runtime/Persistence/Loading/PreloadData.h"

#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

void PreloadData::GetInstanceIDArray(dynamic_array<int>& out) const
{
    // The loop writes every slot, in the order of m_Assets.
    out.resize_uninitialized(m_Assets.size());
    for (size_t i = 0; i < m_Assets.size(); ++i)
        out[i] = m_Assets[i].GetInstanceID();
}

void RegisterClass_PreloadData()
{
    RegisterInitializeClassCallback(PreloadData::GetClassIDStatic(), &PreloadData::RegisterClass, nullptr, nullptr, nullptr);
}
