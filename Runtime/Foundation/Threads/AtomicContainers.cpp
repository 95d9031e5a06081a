/*
 * Creates and destroys the locked stack and queue, and holds the queue's operations, each done
 * under its mutex. A dummy node at the head keeps the tail from ever being null, so enqueuing
 * needs no empty case. Payloads move between nodes on the way out: a caller gets back the data in
 * another node than the one it was queued in.
 */
#include "Runtime/Foundation/Threads/AtomicContainers.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/CpuRelax.h"

void AtomicList::Relax()
{
    CpuRelax();
}

// ---------------------------------------------------------------------------------------------

MutexLockedStack* CreateMutexLockedStack()
{
    return OSTRA_NEW_ALIGNED(MutexLockedStack, kMemThread, 16)();
}

void DestroyMutexLockedStack(MutexLockedStack* stack)
{
    OSTRA_DELETE(stack, kMemThread);
}

// ---------------------------------------------------------------------------------------------

void MutexLockedQueue::Enqueue(AtomicNode* node)
{
    Enqueue(node, node);
}

// The nodes from first to last must already be linked through _next.
void MutexLockedQueue::Enqueue(AtomicNode* first, AtomicNode* last)
{
    Mutex::AutoLock lock(m_Mutex);
    last->_next = nullptr;
    m_Tail->_next = first;
    m_Tail = last;
}

AtomicNode* MutexLockedQueue::Dequeue()
{
    Mutex::AutoLock lock(m_Mutex);
    AtomicNode* head = m_Head;
    AtomicNode* next = head->_next;
    if (next == nullptr)
        return nullptr;
    // With dummy D and node A queued, D leaves carrying A's data and A becomes the dummy. If A was
    // last, the tail already points to it.
    head->data[0] = next->data[0];
    head->data[1] = next->data[1];
    head->data[2] = next->data[2];
    m_Head = next;
    // The handed-out node no longer belongs to the queue.
    head->_next = nullptr;
    return head;
}

bool MutexLockedQueue::IsEmpty()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Head->_next == nullptr;
}

MutexLockedQueue* CreateMutexLockedQueue()
{
    void* storage = OSTRA_MALLOC(kMemThread, sizeof(MutexLockedQueue));
    if (storage == nullptr)
        return nullptr;
    AtomicNode* dummy = static_cast<AtomicNode*>(OSTRA_MALLOC(kMemThread, sizeof(AtomicNode)));
    if (dummy == nullptr)
    {
        OSTRA_FREE(kMemThread, storage);
        return nullptr;
    }
    dummy->_next = nullptr;
    dummy->data[0] = dummy->data[1] = dummy->data[2] = nullptr;
    MutexLockedQueue* queue = new (storage) MutexLockedQueue();
    queue->m_Head = dummy;
    queue->m_Tail = dummy;
    return queue;
}

void DestroyMutexLockedQueue(MutexLockedQueue* queue)
{
    if (queue == nullptr)
        return;
    // The dummy may by now be a node a caller enqueued, so nodes must come from kMemThread too.
    // Nodes still queued behind it are not freed.
    OSTRA_FREE(kMemThread, queue->m_Head);
    queue->~MutexLockedQueue();
    OSTRA_FREE(kMemThread, queue);
}
