#pragma once
// The component that marks where light probes were placed for the bake. In the player it holds no
// probes (they are in the light-probe asset); while enabled it is listed in the global group list,
// the most recently enabled group first.
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class LightProbeGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour, kClassID_LightProbeGroup, false, false)

public:
    typedef ListNode<LightProbeGroup> Node;
    typedef List<Node> GroupList;

    LightProbeGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LightProbeGroup() override;
    void ThreadedCleanup() {}

    void AddToManager() override;
    void RemoveFromManager() override;

    bool IsListed() const { return m_Node.IsInList(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Node m_Node;
};

// Every enabled, active group.
LightProbeGroup::GroupList& GetLightProbeGroups();

void RegisterClass_LightProbeGroup();
