#pragma once
// Intrusive nodes and the engine's thread-safe stacks and queues of them. The stack and the queue
// serialise every operation on their mutex; AtomicList is a plain single-thread list head.
#include <stddef.h>

#include "Runtime/Foundation/Threads/Mutex.h"

class AtomicNode
{
public:
    AtomicNode* Next() const { return _next; }
    // Stores node as the successor and returns the previous one.
    AtomicNode* Link(AtomicNode* node)
    {
        AtomicNode* old = _next;
        _next = node;
        return old;
    }

    AtomicNode* _next;
    void* data[3];
};

// Not thread-safe: loads and stores are plain, so one list must stay on one thread.
class AtomicList
{
public:
    void Init()
    {
        _top = nullptr;
        _ver = 0;
    }

    int Tag() const { return _ver; }
    AtomicNode* Peek() const { return _top; }
    AtomicNode* Load(int& tag) const
    {
        tag = _ver;
        return _top;
    }

    // Prepends the chain first..last; the tag is not checked.
    bool Add(AtomicNode* first, AtomicNode* last, int tag)
    {
        last->_next = _top;
        _top = first;
        return true;
    }

    AtomicNode* Touch(int tag)
    {
        AtomicNode* old = _top;
        _top = nullptr;
        _ver = tag;
        return old;
    }

    void Reset(AtomicNode* node, int tag)
    {
        _top = node;
        _ver = tag;
    }

    AtomicNode* Clear(AtomicNode* node, int tag)
    {
        if (_top == node && _ver == tag)
        {
            _top = nullptr;
            _ver = tag + 1;
            return node;
        }
        return nullptr;
    }

    static void Relax();

private:
    AtomicNode* _top;
    int _ver;
};

class MutexLockedStack
{
public:
    MutexLockedStack() : m_Top(nullptr) {}

    void Push(AtomicNode* node);
    // The top node, or null when the stack is empty.
    AtomicNode* Pop();
    bool IsEmpty();

private:
    MutexLockedStack(const MutexLockedStack&) = delete;
    MutexLockedStack& operator=(const MutexLockedStack&) = delete;

    AtomicNode* m_Top;
    Mutex m_Mutex;
};

// Head is always a dummy node. Dequeue hands out the old head carrying the payload of its
// successor, which becomes the new dummy: nodes change roles, so every node given to the queue
// must be of the same kind and size (AtomicNode), and the queue's own first dummy may come back
// to a caller.
class MutexLockedQueue
{
public:
    void Enqueue(AtomicNode* node);
    void Enqueue(AtomicNode* first, AtomicNode* last);
    AtomicNode* Dequeue();
    bool IsEmpty();

    Mutex& GetMutex() { return m_Mutex; }

private:
    friend MutexLockedQueue* CreateMutexLockedQueue();
    friend void DestroyMutexLockedQueue(MutexLockedQueue* queue);

    MutexLockedQueue() : m_Head(nullptr), m_Tail(nullptr) {}
    ~MutexLockedQueue() {}
    MutexLockedQueue(const MutexLockedQueue&) = delete;
    MutexLockedQueue& operator=(const MutexLockedQueue&) = delete;

    AtomicNode* m_Head;
    AtomicNode* m_Tail;
    Mutex m_Mutex;
};

MutexLockedStack* CreateMutexLockedStack();
void DestroyMutexLockedStack(MutexLockedStack* stack);
MutexLockedQueue* CreateMutexLockedQueue();
void DestroyMutexLockedQueue(MutexLockedQueue* queue);
