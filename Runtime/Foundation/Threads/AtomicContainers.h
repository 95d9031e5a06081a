#pragma once
// Intrusive nodes and the engine's thread-safe stacks and queues of them. The stack and the queue
// serialise every operation on their lock; AtomicList is a plain single-thread list head.
#include <stddef.h>

#include "Runtime/Foundation/Memory/HeapLock.h"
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

// The director's free lists are these, taken and given back for every node and handle, nearly
// always by the thread that made them. So the lock is biased towards the creating thread (see
// HeapLock): until another thread takes it, a push or a pop is a few plain loads and stores with
// no locked instruction; the first other thread ends the bias for good, after which every thread
// takes the futex lock (one compare-and-swap and one exchange when nobody waits).
class MutexLockedStack
{
public:
    MutexLockedStack() : m_Top(nullptr) {}

    void Push(AtomicNode* node)
    {
        HeapLock::AutoLock lock(m_Lock);
        node->_next = m_Top;
        m_Top = node;
    }

    // The top node, or null when the stack is empty.
    AtomicNode* Pop()
    {
        HeapLock::AutoLock lock(m_Lock);
        AtomicNode* node = m_Top;
        if (node)
            m_Top = node->_next;
        return node;
    }

    bool IsEmpty()
    {
        HeapLock::AutoLock lock(m_Lock);
        return m_Top == nullptr;
    }

    // Push and Pop that also change a count kept beside the stack, inside the same lock. When every
    // change of the count goes through its stack's lock, the changes are serialised by it and a load
    // and a store suffice: on the biased path no locked instruction at all. The count's single loads
    // and stores stay whole, so a reader on any thread sees some value it really held.
    void Push(AtomicNode* node, int& count, int delta)
    {
        HeapLock::AutoLock lock(m_Lock);
        node->_next = m_Top;
        m_Top = node;
        ChangeLocked(count, delta);
    }

    // The count changes only when a node is taken.
    AtomicNode* Pop(int& count, int delta)
    {
        HeapLock::AutoLock lock(m_Lock);
        AtomicNode* node = m_Top;
        if (node)
        {
            m_Top = node->_next;
            ChangeLocked(count, delta);
        }
        return node;
    }

    void ChangeCount(int& count, int delta)
    {
        HeapLock::AutoLock lock(m_Lock);
        ChangeLocked(count, delta);
    }

    // Whether pushes and pops still take the creating thread's biased path.
    bool IsLockBiased() const { return m_Lock.IsBiased(); }

private:
    static void ChangeLocked(int& count, int delta)
    {
        __atomic_store_n(&count, __atomic_load_n(&count, __ATOMIC_RELAXED) + delta, __ATOMIC_RELAXED);
    }

    MutexLockedStack(const MutexLockedStack&) = delete;
    MutexLockedStack& operator=(const MutexLockedStack&) = delete;

    AtomicNode* m_Top;
    HeapLock m_Lock;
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
