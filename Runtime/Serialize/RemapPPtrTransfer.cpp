/*
 * Keeps the meta flags in force while references are visited, and finds the replacement for an
 * instance ID. Each push combines the new flags with the level below, so the cached top alone is
 * what the functor receives.
 */
#include "Runtime/Serialize/RemapPPtrTransfer.h"

#include <algorithm>

namespace
{
bool OldIDLess(const RemapFunctorTempRemapTable::Entry& entry, int oldID)
{
    return entry.first < oldID;
}
}

int RemapFunctorTempRemapTable::GenerateInstanceID(int oldInstanceID, TransferMetaFlags)
{
    // Binary search, so the table has to be sorted by old ID; if an old ID occurs twice, the first
    // pair wins.
    std::vector<Entry>::const_iterator found = std::lower_bound(m_Table.begin(), m_Table.end(), oldInstanceID, OldIDLess);
    if (found != m_Table.end() && found->first == oldInstanceID)
        return found->second;
    return oldInstanceID;
}

RemapPPtrTransfer::RemapPPtrTransfer(TransferInstructionFlags flags, bool writeBack)
    : m_Flags(flags), m_UserData(nullptr), m_UserWord(0), m_Functor(nullptr), m_CachedMetaFlags(kNoTransferMetaFlags),
      m_ReadPPtrs(writeBack)
{
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(kNoTransferMetaFlags);
}

void RemapPPtrTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    m_CachedMetaFlags = flags | m_MetaFlags.back();
    m_MetaFlags.push_back(m_CachedMetaFlags);
}

void RemapPPtrTransfer::PopMetaFlag()
{
    // The bottom entry stays: an unbalanced pop must not leave the stack empty.
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
    m_CachedMetaFlags = m_MetaFlags.back();
}

void RemapPPtrTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    // Changes only the innermost level, so the matching pop drops the addition again.
    m_MetaFlags.back() = m_MetaFlags.back() | flags;
    m_CachedMetaFlags = m_MetaFlags.back();
}

int RemapPPtrTransfer::GetNewInstanceIDforOldInstanceID(int instanceID)
{
    // Without a functor there is nobody to ask; the reference stays as it is.
    if (m_Functor == nullptr)
        return instanceID;
    return m_Functor->GenerateInstanceID(instanceID, m_CachedMetaFlags);
}
