/*
 * Keeps a package's bytes in a separate reference-counted block, reads and writes them in place
 * during serialization, and gives up the archive's reference on cleanup. The package accessors go
 * through the block and fall back to a file-wide array once it is gone.
 */
#include "Runtime/Textures/Procedural/SubstanceArchive.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"

SubstanceArchive::SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Data(OSTRA_NEW(SubstanceArchiveData, kMemSubstance)())
{
}

SubstanceArchive::~SubstanceArchive()
{
    ThreadedCleanup();
}

void SubstanceArchive::ThreadedCleanup()
{
    // The destructor runs this again after an earlier cleanup, so the null test and the reset keep
    // the archive's single reference from being released twice.
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
}

void SubstanceArchive::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The instance ID is stamped on load, so holders of the block can name the archive without
    // keeping a pointer to it.
    if (m_Data != nullptr)
        m_Data->archive = GetInstanceID();
}

namespace
{
dynamic_array<uint8_t> s_NoPackage;
}

const dynamic_array<uint8_t>& SubstanceArchive::GetPackageData() const
{
    return m_Data != nullptr ? m_Data->packageData : s_NoPackage;
}

dynamic_array<uint8_t>& SubstanceArchive::GetPackageData()
{
    return m_Data != nullptr ? m_Data->packageData : s_NoPackage;
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(GetPackageData(), "m_PackageData");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)

void RegisterClass_SubstanceArchive()
{
    RegisterInitializeClassCallback(SubstanceArchive::GetClassIDStatic(), &SubstanceArchive::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
