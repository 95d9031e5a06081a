#pragma once
// Fixed-capacity arrays of callbacks, the hook through which modules and engine parts join engine
// events without the core knowing them by name. Entries run in registration order; an entry can
// carry a user-data pointer that is passed as the first argument.
#include <cstddef>

enum { kMaxCallback = 64 };

// Reports a registration into a full array (the text callers grep their logs for).
void ReportCallbackArrayFull();

template<typename... Args>
class CallbackArrayBase
{
public:
    typedef void (*FunctionType)(Args...);
    typedef void (*FunctionTypeWithUserData)(const void* userData, Args...);

    struct Entry
    {
        FunctionType function;
        FunctionTypeWithUserData functionWithUserData;
        const void* userData;
        bool hasUserData;
    };

    CallbackArrayBase() : m_Count(0) {}

    // False (after logging) when the array is already full.
    bool Register(FunctionType function)
    {
        if (!HasRoom())
            return false;
        Entry& e = m_Entries[m_Count++];
        e.function = function;
        e.functionWithUserData = nullptr;
        e.userData = nullptr;
        e.hasUserData = false;
        return true;
    }

    bool Register(FunctionTypeWithUserData function, const void* userData)
    {
        if (!HasRoom())
            return false;
        Entry& e = m_Entries[m_Count++];
        e.function = nullptr;
        e.functionWithUserData = function;
        e.userData = userData;
        e.hasUserData = true;
        return true;
    }

    // Removes the first matching entry; later entries move down by one.
    void Unregister(FunctionType function)
    {
        for (size_t i = 0; i < m_Count; ++i)
        {
            if (!m_Entries[i].hasUserData && m_Entries[i].function == function)
            {
                RemoveAt(i);
                return;
            }
        }
    }

    void Unregister(FunctionTypeWithUserData function, const void* userData)
    {
        for (size_t i = 0; i < m_Count; ++i)
        {
            if (m_Entries[i].hasUserData && m_Entries[i].functionWithUserData == function &&
                m_Entries[i].userData == userData)
            {
                RemoveAt(i);
                return;
            }
        }
    }

    // Calls every entry from the first. The count is read again before each call, so an entry
    // added by a callback runs in the same pass, and removing an earlier entry during the pass
    // shifts the rest down so that the entry after the removed one is skipped. Callers rely on
    // both, so they stay.
    void Invoke(Args... args)
    {
        for (size_t i = 0; i < m_Count; ++i)
        {
            const Entry e = m_Entries[i];
            if (e.hasUserData)
                e.functionWithUserData(e.userData, args...);
            else
                e.function(args...);
        }
    }

    void Clear() { m_Count = 0; }

    size_t GetNumRegistered() const { return m_Count; }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }
    bool IsRegistered(FunctionType function) const
    {
        for (size_t i = 0; i < m_Count; ++i)
            if (!m_Entries[i].hasUserData && m_Entries[i].function == function)
                return true;
        return false;
    }

private:
    bool HasRoom()
    {
        if (m_Count < (size_t)kMaxCallback)
            return true;
        ReportCallbackArrayFull();
        return false;
    }

    void RemoveAt(size_t index)
    {
        for (size_t j = index + 1; j < m_Count; ++j)
            m_Entries[j - 1] = m_Entries[j];
        --m_Count;
    }

    Entry m_Entries[kMaxCallback];
    size_t m_Count;
};

typedef CallbackArrayBase<> CallbackArray;
template<typename A> using CallbackArray1 = CallbackArrayBase<A>;
template<typename A, typename B> using CallbackArray2 = CallbackArrayBase<A, B>;
template<typename A, typename B, typename C> using CallbackArray3 = CallbackArrayBase<A, B, C>;
template<typename A, typename B, typename C, typename D> using CallbackArray4 = CallbackArrayBase<A, B, C, D>;
