/*
 * Holds a fade factor and input flags for a subtree and turns changes to them into a broadcast
 * down the transforms. The setters, loading, enabling, disabling and hierarchy changes lead to
 * SendCanvasGroupChanged, which sends no values along, so receivers have to read the state again.
 * CalculateNestedAlpha is the reading side: it walks up the parents and multiplies the alphas of
 * the enabled groups it meets.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <algorithm>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace UI
{
IMPLEMENT_OBJECT_SERIALIZE(CanvasGroup)

namespace
{
// The fields' meta flag: not animated as separate curves.
const TransferMetaFlags kGroupFieldFlags = (TransferMetaFlags)2048;

// -0.5 gives 0, 0.25 stays and 1.5 gives 1. The test is a negated greater-than because comparisons
// with NaN are false: value <= 0 would let NaN through.
float Clamp01(float value)
{
    // NaN clamps to 0: an alpha that is no number must not reach the vertex colours.
    if (!(value > 0.0f))
        return 0.0f;
    return std::min(value, 1.0f);
}

// Other groups may apply under a new parent, so a move counts as a change although no field of
// this group differs.
void OnHierarchyChanged(Object* receiver, int, MessageData&)
{
    static_cast<CanvasGroup*>(receiver)->SendCanvasGroupChanged();
}
} // namespace

CanvasGroup::CanvasGroup(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Alpha(1.0f), m_Interactable(1), m_BlocksRaycasts(1), m_IgnoreParentGroups(0)
{
}

CanvasGroup::~CanvasGroup()
{
}

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha", kGroupFieldFlags);
    transfer.Transfer(m_Interactable, "m_Interactable", kGroupFieldFlags);
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", kGroupFieldFlags);
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", kGroupFieldFlags);
    // The three flags take one byte each, so the stream is padded before whatever follows them.
    transfer.Align();
}

void CanvasGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Silent only when bits 1 and 4 are both set: mode 5 sends nothing, modes 1 and 4 do.
    if ((mode & 1) == 0 || (mode & 4) == 0)
        SendCanvasGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer stores the alpha as it was read, so the 0 to 1 range that SetAlpha keeps is
    // restored here.
    m_Alpha = Clamp01(m_Alpha);
}

void CanvasGroup::AddToManager()
{
    SendCanvasGroupChanged();
}

void CanvasGroup::RemoveFromManager()
{
    SendCanvasGroupChanged();
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = Clamp01(alpha);
    SendCanvasGroupChanged();
}

void CanvasGroup::SetInteractable(bool interactable)
{
    // The getter turns the stored byte into a bool first, so a loaded 2 already counts as true and
    // setting true sends nothing.
    if (interactable == GetInteractable())
        return;
    m_Interactable = interactable ? 1 : 0;
    SendCanvasGroupChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool blocks)
{
    if (blocks == GetBlocksRaycasts())
        return;
    m_BlocksRaycasts = blocks ? 1 : 0;
    SendCanvasGroupChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool ignore)
{
    if (ignore == GetIgnoreParentGroups())
        return;
    m_IgnoreParentGroups = ignore ? 1 : 0;
    SendCanvasGroupChanged();
}

void CanvasGroup::SendCanvasGroupChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Tests the game object, not this component's enabled flag, so disabling the group on an
    // active object is still announced.
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    Transform* transform = static_cast<Transform*>(gameObject->GetTransformPtr());
    if (transform == nullptr)
        return;
    MessageData data;
    transform->BroadcastMessageAny(kCanvasGroupChanged, data);
}

void CanvasGroup::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kTransformParentChanged, &OnHierarchyChanged, kMessageParameterNone);
    GameObject::RegisterMessageHandler(kClassID, kTransformChildrenChanged, &OnHierarchyChanged, kMessageParameterNone);
}

Transform* ComponentTransform(const Ostra::Component* component)
{
    if (component == nullptr || component->GetGameObjectPtr() == nullptr)
        return nullptr;
    return static_cast<Transform*>(component->GetGameObjectPtr()->GetTransformPtr());
}

float CalculateNestedAlpha(Transform* from, Transform* stopAt, float start)
{
    float alpha = 1.0f;
    for (Transform* t = from; t != nullptr && t != stopAt; t = t->GetParent())
    {
        GameObject* gameObject = t->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        CanvasGroup* group =
            static_cast<CanvasGroup*>(gameObject->QueryComponentExactTypeImplementation(CanvasGroup::GetClassIDStatic()));
        if (group == nullptr || !group->GetEnabled())
            continue;
        alpha *= group->GetAlpha();
        // Returns without start. With start 0.5 and alphas 0.8 and 0.5 going up, the result is
        // 0.2; if the first group ignores its parents it is 0.8.
        if (group->GetIgnoreParentGroups())
            return alpha;
    }
    return start * alpha;
}
} // namespace UI

void RegisterClass_CanvasGroup()
{
    using UI::CanvasGroup;
    RegisterInitializeClassCallback(CanvasGroup::GetClassIDStatic(), &CanvasGroup::RegisterClass,
                                    &CanvasGroup::InitializeClass, nullptr, nullptr);
}
