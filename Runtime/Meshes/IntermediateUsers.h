#pragma once
// One-frame users of an asset (the cameras' intermediate renderers) that hold it by plain pointer:
// the asset keeps them in this list and tells them when it is deleted or its bounds change.
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"

enum IntermediateNotify
{
    kIntermediateNotifyAssetDeleted = 0,
    kIntermediateNotifyBoundsChanged = 1
};

class IntermediateUser
{
public:
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetBoundsChanged() = 0;

protected:
    ~IntermediateUser() {}
};

typedef ListNode<IntermediateUser> IntermediateUserNode;

class IntermediateUsers
{
public:
    // Links the node at the end (unlinking it from any list first).
    void AddUser(IntermediateUserNode& node) { m_Users.push_back(node); }
    bool IsEmpty() const { return m_Users.empty(); }

    // In list order: kind 0 calls OnAssetDeleted, kind 1 OnAssetBoundsChanged, others nothing. A
    // user may leave the list (or be destroyed) from its callback.
    void Notify(int kind)
    {
        if (kind != kIntermediateNotifyAssetDeleted && kind != kIntermediateNotifyBoundsChanged)
            return;
        SafeIterator<IntermediateUserNode> it(m_Users);
        while (IntermediateUserNode* node = it.Next())
        {
            IntermediateUser* user = node->GetData();
            if (kind == kIntermediateNotifyAssetDeleted)
                user->OnAssetDeleted();
            else
                user->OnAssetBoundsChanged();
        }
    }

private:
    List<IntermediateUserNode> m_Users;
};
