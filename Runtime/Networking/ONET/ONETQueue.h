#pragma once
// Hand-over between the user's thread and the transport thread "ONET": one producer thread and one
// consumer thread per queue, no locks.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ONET
{
// A single-producer single-consumer linked queue of element pointers. The list runs from the oldest
// node the producer may reuse, through the consumer's current (already read) node, to the newest node.
// Nodes the consumer has passed are taken again by the producer; nodes are freed only with the queue.
template<class T>
class MessageQueue
{
public:
    // `limit` 0: unbounded; otherwise Push refuses while `limit` elements wait.
    explicit MessageQueue(uint32_t preallocated = 0, uint32_t limit = 0) : m_Limit(limit)
    {
        Node* dummy = new Node;
        m_First = m_Tail = m_ReusableEnd = dummy;
        m_Head.store(dummy, std::memory_order_relaxed);
        for (uint32_t i = 0; i < preallocated; ++i)
        {
            // Spare nodes go before the consumer's node, where the producer reuses them.
            Node* spare = new Node;
            spare->next.store(m_First, std::memory_order_relaxed);
            m_First = spare;
        }
    }
    ~MessageQueue()
    {
        for (Node* n = m_First; n != nullptr;)
        {
            Node* next = n->next.load(std::memory_order_relaxed);
            delete n;
            n = next;
        }
    }
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Producer side.
    bool Push(T* value)
    {
        if (m_Limit != 0 && m_Count.load(std::memory_order_acquire) >= m_Limit)
            return false;
        Node* n = TakeNode();
        n->value = value;
        n->next.store(nullptr, std::memory_order_relaxed);
        // Release: the consumer that sees the link sees the value.
        m_Tail->next.store(n, std::memory_order_release);
        m_Tail = n;
        m_Count.fetch_add(1, std::memory_order_release);
        return true;
    }

    // Consumer side.
    bool Pop(T*& value)
    {
        Node* head = m_Head.load(std::memory_order_relaxed);
        Node* next = head->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return false;
        value = next->value;
        next->value = nullptr;
        // Release: the producer reuses the old head only after this read of the node is done.
        m_Head.store(next, std::memory_order_release);
        m_Count.fetch_sub(1, std::memory_order_release);
        return true;
    }

    // Either side; exact only on the side that is not changing it.
    uint32_t Count() const { return m_Count.load(std::memory_order_acquire); }
    bool Empty() const { return Count() == 0; }

private:
    struct Node
    {
        std::atomic<Node*> next{nullptr};
        T* value = nullptr;
    };

    Node* TakeNode()
    {
        if (m_First == m_ReusableEnd)
            m_ReusableEnd = m_Head.load(std::memory_order_acquire);
        if (m_First != m_ReusableEnd)
        {
            Node* n = m_First;
            m_First = n->next.load(std::memory_order_relaxed);
            return n;
        }
        return new Node;
    }

    // Producer's.
    Node* m_First;
    Node* m_Tail;
    Node* m_ReusableEnd; // the consumer's node as last seen; nodes before it are free
    const uint32_t m_Limit;
    // Shared.
    std::atomic<Node*> m_Head; // the consumer's current node: its value is already taken
    std::atomic<uint32_t> m_Count{0};
};

// Elements of a bus carry their reference count; moving or copying an element's content leaves the
// count of both alone.
struct BusElement
{
    BusElement() = default;
    BusElement(const BusElement&) {}
    BusElement& operator=(const BusElement&) { return *this; }
    std::atomic<uint32_t> references{0};
};

// What a reused element starts as; element types with storage worth keeping overload it.
template<class T>
void ResetBusElement(T& e)
{
    e = T();
}

// A named pool of elements with a forward queue (producer to consumer) and a return queue (the
// consumer's released elements back to the producer for reuse). The producer refuses to hand out
// more than `limit` elements in flight through ProducerAcquire.
template<class T>
class InterThreadCommunicationBus
{
public:
    InterThreadCommunicationBus(const char* name, uint32_t limit)
        : m_Name(name), m_Limit(limit), m_Forward(kPreallocated), m_Return(kPreallocated)
    {
    }
    ~InterThreadCommunicationBus()
    {
        // Both threads are done: whatever is still queued belongs to the pool.
        T* e = nullptr;
        while (m_Forward.Pop(e))
        {
        }
        while (m_Return.Pop(e))
        {
        }
    }
    InterThreadCommunicationBus(const InterThreadCommunicationBus&) = delete;
    InterThreadCommunicationBus& operator=(const InterThreadCommunicationBus&) = delete;

    const std::string& Name() const { return m_Name; }
    uint32_t Limit() const { return m_Limit; }
    uint32_t InFlight() const { return m_InFlight.load(std::memory_order_acquire); }

    // Producer side.
    T* ProducerAcquire()
    {
        if (InFlight() >= m_Limit)
            return nullptr;
        return ProducerForceAcquire();
    }
    T* ProducerForceAcquire()
    {
        T* e = nullptr;
        if (!m_Return.Pop(e))
        {
            if (!m_Free.empty())
            {
                e = m_Free.back();
                m_Free.pop_back();
            }
            else
            {
                m_Pool.emplace_back(new T);
                e = m_Pool.back().get();
            }
        }
        ResetBusElement(*e);
        e->references.store(1, std::memory_order_relaxed);
        return e;
    }
    // Elements that travel inside others instead of on the forward queue (message bodies): in flight
    // from here until their last reference is given up on either side.
    T* ProducerAcquireHeld()
    {
        if (InFlight() >= m_Limit)
            return nullptr;
        T* e = ProducerForceAcquire();
        m_InFlight.fetch_add(1, std::memory_order_acq_rel);
        return e;
    }
    void ProducerReleaseHeld(T* e)
    {
        if (e->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            m_InFlight.fetch_sub(1, std::memory_order_acq_rel);
            m_Free.push_back(e);
        }
    }
    static void AddReference(T* e) { e->references.fetch_add(1, std::memory_order_relaxed); }
    void ProducerPushBack(T* e)
    {
        m_InFlight.fetch_add(1, std::memory_order_acq_rel);
        m_Forward.Push(e);
    }
    // The last reference given up on the producer's side: straight back to the pool.
    void ProducerRelease(T* e)
    {
        if (e->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            m_Free.push_back(e);
    }

    // Consumer side.
    bool ConsumerPop(T*& e)
    {
        if (!m_Forward.Pop(e))
            return false;
        m_InFlight.fetch_sub(1, std::memory_order_acq_rel);
        return true;
    }
    // The last reference given up on the consumer's side: back to the producer for reuse.
    void ConsumerRelease(T* e)
    {
        if (e->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            m_Return.Push(e);
    }
    void ConsumerReleaseHeld(T* e)
    {
        if (e->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            m_InFlight.fetch_sub(1, std::memory_order_acq_rel);
            m_Return.Push(e);
        }
    }

private:
    static const uint32_t kPreallocated = 64;
    std::string m_Name;
    const uint32_t m_Limit;
    std::atomic<uint32_t> m_InFlight{0};
    MessageQueue<T> m_Forward;
    MessageQueue<T> m_Return;
    // Producer's: every element ever made, and those released on its side.
    std::vector<std::unique_ptr<T>> m_Pool;
    std::vector<T*> m_Free;
};
} // namespace ONET
