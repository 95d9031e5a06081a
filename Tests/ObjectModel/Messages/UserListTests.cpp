#include <gtest/gtest.h>

#include "Runtime/ObjectModel/Messages/UserList.h"

namespace
{
// Every entry's back link points at the entry that points at it.
void ExpectConsistent(const UserList& list)
{
    for (size_t i = 0; i < list.GetSize(); ++i)
    {
        const UserListBase::Entry& entry = list.GetEntry(i);
        if (entry.indexInOther == -1)
        {
            const UserListNode* node = static_cast<const UserListNode*>(entry.other);
            EXPECT_EQ(&list, node->GetList()) << i;
            EXPECT_EQ((int)i, node->GetIndex()) << i;
        }
        else
        {
            const UserList* other = static_cast<const UserList*>(entry.other);
            ASSERT_LT((size_t)entry.indexInOther, other->GetSize()) << i;
            EXPECT_EQ(&list, other->GetEntry((size_t)entry.indexInOther).other) << i;
            EXPECT_EQ((int)i, other->GetEntry((size_t)entry.indexInOther).indexInOther) << i;
        }
    }
}
} // namespace

TEST(UserListTest, NodesMoveBetweenListsAndSwapRemovalKeepsTheLinks)
{
    UserList first(nullptr), second(nullptr);
    UserListNode a(nullptr), b(nullptr), c(nullptr);
    first.AddUser(a);
    first.AddUser(b);
    first.AddUser(c);
    ExpectConsistent(first);
    // Adding a node that is in another list moves it.
    second.AddUser(a);
    EXPECT_EQ(&second, a.GetList());
    EXPECT_EQ(2u, first.GetSize());
    ExpectConsistent(first);
    ExpectConsistent(second);
    b.Clear();
    EXPECT_FALSE(b.IsInList());
    ASSERT_EQ(1u, first.GetSize());
    EXPECT_EQ(&c, first.GetEntry(0).other);
    ExpectConsistent(first);
    first.Clear();
    EXPECT_FALSE(c.IsInList());
    EXPECT_EQ(-1, c.GetIndex());
}

TEST(UserListTest, ListsLinkBothWaysAndClearLeavesNoBackLink)
{
    UserList hub(nullptr), left(nullptr), middle(nullptr), right(nullptr);
    hub.AddUser(left);
    hub.AddUser(middle);
    hub.AddUser(right);
    ExpectConsistent(hub);
    ExpectConsistent(left);
    // Removing the middle entry keeps the other two reachable from both sides.
    // A removal takes one side's entry; the link goes with both sides' removals.
    const int back = hub.GetEntry(1).indexInOther;
    hub.RemoveIndex(1);
    middle.RemoveIndex(back);
    EXPECT_EQ(0u, middle.GetSize());
    ASSERT_EQ(2u, hub.GetSize());
    ExpectConsistent(hub);
    ExpectConsistent(left);
    ExpectConsistent(right);
    // A list linked to two lists: Clear removes the back link in both.
    UserListNode node(nullptr);
    hub.AddUser(node);
    hub.Clear();
    EXPECT_EQ(0u, hub.GetSize());
    EXPECT_EQ(0u, left.GetSize());
    EXPECT_EQ(0u, right.GetSize());
    EXPECT_FALSE(node.IsInList());
    hub.RemoveIndex(0); // nothing left: harmless
}
