/*
 * Keeps enabled probe groups in one global intrusive list, which a group joins in AddToManager and
 * leaves in RemoveFromManager, and registers the class with the object system.
 */
#include "Runtime/Lighting/Probes/LightProbeGroup.h"

#include "Runtime/Serialize/ObjectTransfers.h"

LightProbeGroup::GroupList& GetLightProbeGroups()
{
    // Built on the first call, so the list exists whenever a group asks for it.
    static LightProbeGroup::GroupList groups;
    return groups;
}

LightProbeGroup::LightProbeGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this)
{
}

LightProbeGroup::~LightProbeGroup()
{
    ThreadedCleanup();
}

void LightProbeGroup::AddToManager()
{
    // Unlinks first when linked: the group moves to the front.
    GetLightProbeGroups().push_front(m_Node);
}

void LightProbeGroup::RemoveFromManager()
{
    // The list links through the group's own node, so leaving it needs no search.
    m_Node.RemoveFromList();
}

template<class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    // The behaviour's fields only.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)

void RegisterClass_LightProbeGroup()
{
    RegisterInitializeClassCallback(LightProbeGroup::GetClassIDStatic(), &LightProbeGroup::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
