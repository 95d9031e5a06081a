/*
 * Keeps links as array entries that record their position on the other side, so an unlink goes
 * straight to the matching entry. Removal fills the hole with the last entry, and the index held
 * by that entry's partner must then follow the move.
 */
#include "Runtime/ObjectModel/Messages/UserList.h"

#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"

void UserListNode::Clear()
{
    if (m_List == nullptr)
        return;
    m_List->RemoveIndex(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void UserList::AddUser(UserListNode& node)
{
    // Unlinking comes before the size is read: if the node was already in this list, the array
    // shrinks by one here.
    node.Clear();
    node.m_List = this;
    node.m_Index = (int)m_Entries.size();
    Entry entry = {&node, -1};
    m_Entries.push_back(entry);
}

void UserList::AddUser(UserList& other)
{
    const int ownCount = (int)m_Entries.size();
    // Each entry stores the slot its partner is about to take. With 2 entries here and 5 there,
    // the new entry at 2 stores 5 and its partner at 5 stores 2. For a list linked to itself both
    // go into one array, so the partner lands one slot later.
    Entry here = {&other, (int)other.m_Entries.size() + (&other == this ? 1 : 0)};
    m_Entries.push_back(here);
    Entry there = {this, ownCount};
    other.m_Entries.push_back(there);
}

void UserList::RemoveIndex(int index)
{
    if (index < 0 || (size_t)index >= m_Entries.size())
        return;
    const int last = (int)m_Entries.size() - 1;
    if (index != last)
    {
        m_Entries[(size_t)index] = m_Entries[(size_t)last];
        const Entry& moved = m_Entries[(size_t)index];
        if (moved.indexInOther == -1)
            static_cast<UserListNode*>(moved.other)->m_Index = index;
        else
        {
            UserList* other = static_cast<UserList*>(moved.other);
            if ((size_t)moved.indexInOther < other->m_Entries.size())
                other->m_Entries[(size_t)moved.indexInOther].indexInOther = index;
        }
    }
    m_Entries.pop_back();
}

void UserList::Clear()
{
    while (!m_Entries.empty())
    {
        // Copied and popped before the partner goes, because for a self-link RemoveIndex works on
        // this same array.
        const Entry entry = m_Entries.back();
        m_Entries.pop_back();
        if (entry.indexInOther == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.other);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
            static_cast<UserList*>(entry.other)->RemoveIndex(entry.indexInOther);
    }
    dynamic_array<Entry> none;
    m_Entries.swap(none);
}

void UserList::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    // Going backwards, a receiver that unlinks its own entry pulls an already visited one into the
    // hole, so no waiting entry is passed over.
    size_t i = m_Entries.size();
    while (i > 0)
    {
        --i;
        if (Object* target = m_Entries[i].other->GetTarget())
            SendMessageDirect(*target, message, data);
        // A receiver may have unlinked entries.
        if (i > m_Entries.size())
            i = m_Entries.size();
    }
}

void UserList::SendMessage(const MessageIdentifier& message)
{
    MessageData data;
    SendMessage(message, data);
}
