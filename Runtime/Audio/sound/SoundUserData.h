#pragma once
// The tagged records behind the kit's user-data pointers, the weak handles of the sound layer and the
// small intrusive lists that keep its instances and channel records.
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"

// The kit holds one pointer per sound and channel; it points at one of these inside the owner. The
// tag is the CRC-32 of the owner type's name text, so a reader never takes another type's record.
struct SoundUserDataGeneric
{
    uint32_t tag;
    void* owner;
    const char* name;

    template<class T>
    static const char* GetUserDataString();

    template<class T>
    static uint32_t GetTag()
    {
        // Made once, on whichever thread asks first.
        static const uint32_t tag = [] {
            const char* text = GetUserDataString<T>();
            uint32_t length = 0;
            while (text[length] != 0)
                ++length;
            return CRCDone(CRCFeed(CRCBegin(), text, length));
        }();
        return tag;
    }

    template<class T>
    void Init(T* object)
    {
        tag = GetTag<T>();
        owner = object;
        name = GetUserDataString<T>();
    }

    // The owner when `userData` is a record of type T, else null.
    template<class T>
    static T* Get(void* userData)
    {
        const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
        if (record == nullptr || record->tag != GetTag<T>())
            return nullptr;
        return static_cast<T*>(record->owner);
    }
};

// The weak record of a sound-layer object: the owner holds one reference and clears the target when
// it dies; every weak handle holds one more.
template<class T>
class SoundWeakData : public WeakPtrSharedData
{
public:
    explicit SoundWeakData(T* target) : WeakPtrSharedData(kMemAudio), m_Target(target) {}
    void OnTargetDestroyed() override { m_Target = nullptr; }
    void Clear() { m_Target = nullptr; }
    T* Get() const { return m_Target; }

private:
    T* m_Target;
};

template<class T>
class SoundWeakPtr
{
public:
    SoundWeakPtr() : m_Data(nullptr) {}
    explicit SoundWeakPtr(SoundWeakData<T>* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->Retain();
    }
    SoundWeakPtr(const SoundWeakPtr& other) : SoundWeakPtr(other.m_Data) {}
    SoundWeakPtr& operator=(const SoundWeakPtr& other)
    {
        SoundWeakPtr copy(other);
        SoundWeakData<T>* swap = m_Data;
        m_Data = copy.m_Data;
        copy.m_Data = swap;
        return *this;
    }
    ~SoundWeakPtr() { Reset(); }
    void Reset()
    {
        SoundWeakData<T>* data = m_Data;
        m_Data = nullptr;
        if (data != nullptr)
            data->Release();
    }
    T* Get() const { return m_Data != nullptr ? m_Data->Get() : nullptr; }
    bool HasRecord() const { return m_Data != nullptr; }

private:
    SoundWeakData<T>* m_Data;
};

// An intrusive doubly linked list: nodes live inside their owners, so moving between lists allocates
// nothing and an owner leaves every list when it dies.
template<class T>
struct SoundListNode
{
    SoundListNode* prev = nullptr;
    SoundListNode* next = nullptr;
    T* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

template<class T>
class SoundList
{
public:
    SoundList()
    {
        m_Root.prev = m_Root.next = &m_Root;
    }
    ~SoundList() { Clear(); }
    SoundList(const SoundList&) = delete;
    SoundList& operator=(const SoundList&) = delete;

    bool Empty() const { return m_Root.next == &m_Root; }
    void PushBack(SoundListNode<T>& node)
    {
        node.Unlink();
        node.prev = m_Root.prev;
        node.next = &m_Root;
        m_Root.prev->next = &node;
        m_Root.prev = &node;
    }
    T* Front() const { return Empty() ? nullptr : m_Root.next->owner; }
    // Visits every owner; `f` may unlink the one it is given.
    template<class F>
    void ForEach(F f)
    {
        for (SoundListNode<T>* node = m_Root.next; node != &m_Root;)
        {
            SoundListNode<T>* next = node->next;
            f(node->owner);
            node = next;
        }
    }
    void Clear()
    {
        while (!Empty())
            m_Root.next->Unlink();
    }

private:
    SoundListNode<T> m_Root;
};
