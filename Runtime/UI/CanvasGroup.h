#pragma once
// Fades a whole subtree of canvas elements and records whether the subtree takes input. Every change
// is broadcast to the subtree as CanvasGroupChanged, on which canvas renderers recompute the alpha
// they inherit.
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour, 225, false, true)

public:
    CanvasGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetAlpha() const { return m_Alpha; }
    // Compared before clamping: 1.5 over a stored 1 sends the change again.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable != 0; }
    void SetInteractable(bool interactable);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts != 0; }
    void SetBlocksRaycasts(bool blocks);
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups != 0; }
    void SetIgnoreParentGroups(bool ignore);

    // Broadcasts CanvasGroupChanged to the subtree while the game object is active.
    void SendCanvasGroupChanged();

private:
    float m_Alpha;
    uint8_t m_Interactable;
    uint8_t m_BlocksRaycasts;
    uint8_t m_IgnoreParentGroups;
};

// The product of the enabled groups' alphas from `from` up to, not including, `stopAt` (null: to
// the top), times `start`; a group that ignores its parents ends the walk with its product alone.
float CalculateNestedAlpha(Transform* from, Transform* stopAt, float start);

// The transform of the component's game object (null without one).
Transform* ComponentTransform(const Ostra::Component* component);
} // namespace UI

void RegisterClass_CanvasGroup();
