#pragma once
// The static script methods the build marked to run when the first scene loads, before or after
// its objects wake: names by assembly, namespace, class and method, and four ordered index lists.
// A global manager in slot 19. Its class initialisation hooks it into the scene loader: the first
// scene's load runs the "before" lists ahead of its objects' wake-up and the "after" lists after it.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, 300, false, false)

public:
    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        core::string m_ClassName;
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsOstraClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
            transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
            transfer.Align();
            transfer.Transfer(m_ClassName, "m_ClassName");
            transfer.Align();
            transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
            transfer.Transfer(m_MethodIndex, "m_MethodIndex");
            transfer.Align();
            transfer.Transfer(m_IsOstraClass, "m_IsOstraClass");
            transfer.Align();
        }
    };

    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0;
        core::string m_MethodName;
        int32_t m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_ClassIndex, "m_ClassIndex");
            transfer.Transfer(m_MethodName, "m_MethodName");
            transfer.Align();
            transfer.Transfer(m_OrderNumber, "m_OrderNumber");
            transfer.Align();
        }
    };

    enum LoadType { kAfterSceneLoad = 0, kBeforeSceneLoad = 1 };

    RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RuntimeInitializeOnLoadManager() override;
    static void InitializeClass();
    static void CleanupClass();
    void AwakeFromLoad(AwakeFromLoadMode) override {}
    // Appended after the game-manager slots.
    virtual void Update() {}

    const std::vector<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    const std::vector<core::string>& GetNamespaceNames() const { return m_NamespaceNames; }
    const std::vector<ClassInfo>& GetClassInfos() const { return m_ClassInfos; }
    const std::vector<ClassMethodInfo>& GetClassMethodInfos() const { return m_ClassMethodInfos; }
    const std::vector<int32_t>& GetBeforeEngineMethodOrder() const { return m_BeforeOstraMethodExecutionOrders; }
    const std::vector<int32_t>& GetAfterEngineMethodOrder() const { return m_AfterOstraMethodExecutionOrders; }
    const std::vector<int32_t>& GetBeforeMethodOrder() const { return m_BeforeMethodExecutionOrders; }
    const std::vector<int32_t>& GetAfterMethodOrder() const { return m_AfterMethodExecutionOrders; }

    // Fills the records as a build writes them (tools and tests; the player loads them).
    void SetRecords(const std::vector<core::string>& assemblyNames, const std::vector<core::string>& namespaceNames,
                    const std::vector<ClassInfo>& classInfos, const std::vector<ClassMethodInfo>& methodInfos);
    void SetExecutionOrders(const std::vector<int32_t>& beforeEngine, const std::vector<int32_t>& afterEngine,
                            const std::vector<int32_t>& before, const std::vector<int32_t>& after);

    // Load type kBeforeSceneLoad runs the engine's, then the game's "before" methods; any other
    // value the "after" methods. Entries whose class or method cannot be found are skipped.
    void ExecuteInitializeOnLoad(int loadType);
    void ExecuteInitializeOnLoad(const std::vector<int32_t>& methodIndexes);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Align();
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Align();
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Align();
        transfer.Transfer(m_BeforeOstraMethodExecutionOrders, "m_BeforeOstraMethodExecutionOrders");
        transfer.Transfer(m_AfterOstraMethodExecutionOrders, "m_AfterOstraMethodExecutionOrders");
        transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
        transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
        transfer.Align();
        transfer.Align();
    }

private:
    std::vector<core::string> m_AssemblyNames;
    std::vector<core::string> m_NamespaceNames;
    std::vector<ClassInfo> m_ClassInfos;
    std::vector<ClassMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_BeforeOstraMethodExecutionOrders;
    std::vector<int32_t> m_AfterOstraMethodExecutionOrders;
    std::vector<int32_t> m_BeforeMethodExecutionOrders;
    std::vector<int32_t> m_AfterMethodExecutionOrders;
};

void RegisterClass_RuntimeInitializeOnLoadManager();
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();
