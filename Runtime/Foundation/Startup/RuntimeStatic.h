#pragma once
// A lazily created global service. The object itself is constant-initialised (no constructor
// runs at load time), so it can be used from any static initialiser; the instance is created on
// first use or by the runtime initialisation table, and destroyed by the table's clean-up.
//
// Typical use in one source file:
//   static RuntimeStatic<Service> gService(kMemManager);
//   static RegisterRuntimeInitializeAndCleanup gServiceReg(RuntimeStatic<Service>::StaticInitialize,
//                                                          RuntimeStatic<Service>::StaticDestroy, 0, &gService);
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"

template<typename T>
class RuntimeStatic
{
public:
    enum { kNameLength = 32 };

    constexpr explicit RuntimeStatic(MemLabelIdentifier label, int alignment = 16, const char* areaName = nullptr,
                                     const char* objectName = nullptr)
        : m_Instance(nullptr), m_Label(label), m_Alignment(alignment), m_AreaName(), m_ObjectName()
    {
        CopyName(m_AreaName, areaName);
        CopyName(m_ObjectName, objectName);
    }

    void Initialize()
    {
        // A named area only changes the source line reported with the allocation.
        int line = m_AreaName[0] != 0 ? 63 : 65;
        void* memory = malloc_internal(sizeof(T), (size_t)m_Alignment, m_Label, kAllocDefault, "", line);
        if (memory != nullptr)
            m_Instance = new (memory) T();
    }

    T* EnsureInitialized()
    {
        if (m_Instance == nullptr)
            Initialize();
        return m_Instance;
    }

    void Destroy()
    {
        if (m_Instance == nullptr)
            return;
        T* instance = m_Instance;
        m_Instance = nullptr;
        instance->~T();
        free_alloc_internal(instance, m_Label);
    }

    T* GetInstancePtr() const { return m_Instance; }
    T& operator*() { return *EnsureInitialized(); }
    T* operator->() { return EnsureInitialized(); }
    bool IsInitialized() const { return m_Instance != nullptr; }

    MemLabelIdentifier GetLabel() const { return m_Label; }
    int GetAlignment() const { return m_Alignment; }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }

    // Entries for the runtime initialisation table; the user data is the RuntimeStatic.
    static void StaticInitialize(void* self)
    {
        RuntimeStatic* rs = static_cast<RuntimeStatic*>(self);
        if (rs->m_Instance == nullptr)
            rs->Initialize();
    }
    static void StaticDestroy(void* self) { static_cast<RuntimeStatic*>(self)->Destroy(); }

private:
    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    // Always terminated in the last byte, however long the source.
    static constexpr void CopyName(char (&destination)[kNameLength], const char* source)
    {
        int i = 0;
        if (source != nullptr)
            for (; i < kNameLength - 1 && source[i] != 0; ++i)
                destination[i] = source[i];
        for (; i < kNameLength; ++i)
            destination[i] = 0;
    }

    T* m_Instance;
    MemLabelIdentifier m_Label;
    int m_Alignment;
    char m_AreaName[kNameLength];
    char m_ObjectName[kNameLength];
};
