#pragma once
// Intrusive lists and the four behaviour managers that call Update, FixedUpdate and LateUpdate on
// the behaviours registered with them, grouped by an order key (smaller keys run first).
#include <stddef.h>

#include <map>

class Behaviour;

// A link of an intrusive circular list. A list is a head element linked in a circle with its
// members; it is empty when the head points to itself. An unlinked element has null links.
class ListElement
{
public:
    ListElement() : m_Prev(nullptr), m_Next(nullptr) {}
    // A destroyed element never stays reachable from its list.
    ~ListElement() { RemoveFromList(); }

    bool IsInList() const { return m_Prev != nullptr; }
    // Unlinks the element and clears both links; true when it was linked.
    bool RemoveFromList()
    {
        if (!IsInList())
            return false;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
        return true;
    }
    // Unlinks the element if linked, then links it just before pos (at the end when pos is a head).
    void InsertInList(ListElement* pos)
    {
        if (pos == this)
            return;
        RemoveFromList();
        m_Next = pos;
        m_Prev = pos->m_Prev;
        pos->m_Prev->m_Next = this;
        pos->m_Prev = this;
    }
    ListElement* GetPrev() const { return m_Prev; }
    ListElement* GetNext() const { return m_Next; }

private:
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;
    template<class T> friend class List;

    ListElement* m_Prev;
    ListElement* m_Next;
};

// A list element that knows its owner.
template<class T>
class ListNode : public ListElement
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}
    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    T& operator*() const { return *m_Data; }
    T* operator->() const { return m_Data; }

private:
    T* m_Data;
};

// A typed intrusive list of nodes (T derives from ListElement).
template<class T>
class List
{
public:
    List()
    {
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    ~List() { clear(); }

    bool empty() const { return m_Root.m_Next == &m_Root; }
    T& front() const { return *static_cast<T*>(m_Root.m_Next); }
    T& back() const { return *static_cast<T*>(m_Root.m_Prev); }
    void push_back(T& node) { node.InsertInList(&m_Root); }
    void push_front(T& node) { node.InsertInList(m_Root.m_Next); }
    size_t size_slow() const
    {
        size_t count = 0;
        for (const ListElement* e = m_Root.m_Next; e != &m_Root; e = e->m_Next)
            ++count;
        return count;
    }
    // Unlinks every member.
    void clear()
    {
        while (!empty())
            m_Root.m_Next->RemoveFromList();
    }
    // Moves every member of other to the end of this list, keeping their order.
    void append(List& other)
    {
        if (&other == this || other.empty())
            return;
        ListElement* first = other.m_Root.m_Next;
        ListElement* last = other.m_Root.m_Prev;
        other.m_Root.m_Next = &other.m_Root;
        other.m_Root.m_Prev = &other.m_Root;
        first->m_Prev = m_Root.m_Prev;
        last->m_Next = &m_Root;
        m_Root.m_Prev->m_Next = first;
        m_Root.m_Prev = last;
    }

    class iterator
    {
    public:
        explicit iterator(ListElement* e) : m_Element(e) {}
        T& operator*() const { return *static_cast<T*>(m_Element); }
        T* operator->() const { return static_cast<T*>(m_Element); }
        iterator& operator++()
        {
            m_Element = m_Element->GetNext();
            return *this;
        }
        bool operator==(const iterator& o) const { return m_Element == o.m_Element; }
        bool operator!=(const iterator& o) const { return m_Element != o.m_Element; }

    private:
        ListElement* m_Element;
    };
    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }

    ListElement& root() { return m_Root; }

private:
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    ListElement m_Root;
};

// Walks a list while its members are removed and re-added: the members move to a private list
// and are handed back to the walked list one by one, each just before it is returned. A member
// removed before its turn is never returned.
template<class T>
class SafeIterator
{
public:
    explicit SafeIterator(List<T>& list) : m_List(list) { m_Pending.append(list); }
    ~SafeIterator() { m_List.append(m_Pending); }
    // The next member, or null at the end.
    T* Next()
    {
        if (m_Pending.empty())
            return nullptr;
        T& node = m_Pending.front();
        m_List.push_back(node);
        return &node;
    }

private:
    List<T>& m_List;
    List<T> m_Pending;
};

typedef ListNode<Behaviour> BehaviourListNode;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() {}
    virtual ~BaseBehaviourManager();
    virtual void Update() = 0;

    // Appends the node to the added list of its key (run from the next Update on).
    void AddBehaviour(BehaviourListNode& node, int orderKey);
    void RemoveBehaviour(BehaviourListNode& node);
    // Moves every key's added list to the end of its active list.
    void IntegrateLists();

protected:
    typedef List<BehaviourListNode> BehaviourList;
    struct Lists
    {
        BehaviourList active;
        BehaviourList added;
    };
    typedef void (Behaviour::*PhaseFunction)();
    void CommonUpdate(PhaseFunction phase);

    std::map<int, Lists*> m_Lists;

private:
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();

// Called by Behaviour's class initialisation and clean-up.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
