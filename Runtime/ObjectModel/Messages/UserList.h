#pragma once
// Two-way links between objects that use each other (an animation component and the objects
// whose properties it drives, ...): either side can notify or unlink the other in constant time.
// A list links to nodes (one-way users) and to other lists (each keeping the other's back link).
#include "Runtime/Foundation/Memory/dynamic_array.h"

class Object;
class MessageIdentifier;
struct MessageData;
class UserList;

class UserListBase
{
public:
    // The other side and where its back link is there; -1 when the other side is a node.
    struct Entry
    {
        UserListBase* other;
        int indexInOther;
    };
    explicit UserListBase(Object* target) : m_Target(target) {}
    Object* GetTarget() const { return m_Target; }

protected:
    Object* m_Target;
};

class UserListNode : public UserListBase
{
public:
    explicit UserListNode(Object* target) : UserListBase(target), m_List(nullptr), m_Index(-1) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    void Clear();
    bool IsInList() const { return m_List != nullptr; }
    UserList* GetList() const { return m_List; }
    int GetIndex() const { return m_Index; }

private:
    friend class UserList;
    UserList* m_List;
    int m_Index;
};

class UserList : public UserListBase
{
public:
    explicit UserList(Object* target) : UserListBase(target) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    void AddUser(UserListNode& node);
    void AddUser(UserList& other);
    void RemoveIndex(int index);
    void Clear();
    void Reserve(unsigned count) { m_Entries.reserve(count); }
    // To the target of every entry's other side, from the last entry to the first; entries that
    // a receiver removes are skipped.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message);

    size_t GetSize() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }

private:
    dynamic_array<Entry> m_Entries;
};
