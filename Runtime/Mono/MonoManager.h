#pragma once
// The owner of the game's script assemblies: loads the engine assembly and the game's assemblies
// into the root domain and answers every lookup of a managed class by name, namespace and assembly.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

// The global game manager in context slot 5, loaded from the global game managers file; loading
// it loads the assemblies.
class MonoManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager, 116, false, false)

public:
    enum { kManagerContextSlot = 5 };
    enum { kEngineAssemblyIndex = 0, kReservedAssemblyIndex = 1, kFirstGameAssemblyIndex = 2 };
    enum ReloadResult { kReloadOK = 0, kReloadGameAssemblyFailed = 1, kReloadEngineAssemblyFailed = 2 };

    MonoManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MonoManager() override;

    // Loading the manager runs the one assembly reload of the process.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Index 0 is the engine assembly, 1 a reserved slot never loaded, 2 and up the game's.
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }

    // What a reload carries from its first half to its second: the script components it met and
    // when it began.
    struct DomainReloadingData
    {
        std::vector<int> behaviourInstanceIDs;
        uint64_t startTimeNanoseconds = 0;
    };

    int ReloadAssembly();
    // Steps up to the engine assembly's load: 2 when it failed, else 0.
    int BeginReloadAssembly(DomainReloadingData& data);
    // The game's assemblies and the rebuilt class tables: 0, or 1 when a game assembly failed.
    int EndReloadAssembly(const DomainReloadingData& data, uint64_t assemblyMask);
    int LoadAssemblies(uint64_t assemblyMask);
    std::string GetAssemblyPath(int index) const;
    uint64_t GetAvailableDllAssemblyMask() const;
    static uint64_t GetSystemAssemblyMask(bool load) { return load ? 1u : 0u; }
    void UnloadSystemAssemblies();

    MonoAssembly* GetAssembly(int index) const;
    MonoImage* GetImage(int index) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    std::string GetAssemblyIdentifierFromImage(MonoImage* image) const;
    int GetAssemblyIndexFromAssemblyName(const std::string& name) const;
    std::string GetAssemblyName(int index) const;

    MonoClass* GetMonoClass(const char* className, const char* nameSpace) const;
    MonoClass* GetMonoClassCaseInsensitive(const char* className, const char* nameSpace) const;
    std::vector<MonoClass*> GetMonoClassesCaseInsensitive(const char* className) const;
    MonoClass* GetMonoClassWithAssemblyName(const char* className, const char* nameSpace, const char* assembly) const;
    MonoClass* GetBuiltinMonoClass(const char* className, const char* nameSpace, bool optional) const;
    MonoClass* GetBuiltinMonoClass(const char* className, bool optional) const
    {
        return GetBuiltinMonoClass(className, "OstraEngine", optional);
    }
    MonoMethod* FindStaticMonoMethod(MonoImage* image, const char* className, const char* nameSpace,
                                     const char* methodName) const;
    MonoMethod* FindStaticMonoMethod(const char* nameSpace, const char* className, const char* methodName) const;
    MonoMethod* FindStaticMonoMethod(const char* className, const char* methodName) const;
    bool IsThisFileAnAssemblyThatCouldChange(const std::string& path) const;

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    // No assembly token is trusted in the player.
    virtual bool IsTrustedToken(const std::string&) const { return false; }

    // Engine class IDs and their managed wrapper classes: an engine class without a managed class
    // of its own name takes its nearest ancestor's.
    void RebuildClassIDToScriptingClass();
    MonoClass* ClassIDToScriptingClass(int classID) const;
    int ClassIDForScriptingClass(MonoClass* klass) const;
    void AddOutOfHierarchyClassIDToScriptingClass(int classID, MonoClass* klass);
    // A new, unbound wrapper object of the class ID's managed class, or null.
    MonoObject* InstantiateScriptingWrapperForClassID(int classID) const;
    // A new object of the class with no constructor run; null for a null class.
    MonoObject* CreateInstance(MonoClass* klass) const;
    void RebuildCommonMonoClasses();
    void CleanupClassIDMaps();

private:
    void ClearImages(size_t from);

    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoImage*> m_Images;
    CommonScriptingClasses m_CommonClasses;
    std::vector<MonoClass*> m_ClassIDToClass;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    std::vector<std::pair<MonoClass*, int>> m_ScriptingClassToClassID; // sorted by class
};

// A new, unbound wrapper of the class ID's managed class through the process-wide vtable table of
// the last reload, null when the class ID has none (or no reload has run).
MonoObject* MonoInstantiateScriptingWrapperForClassID(int classID);
// Script components that still exist leave the update managers, or are told that their
// scriptable object unloads when they were not in them.
void RemoveBehavioursFromManager(const std::vector<int>& instanceIDs);

MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();
// Makes a manager outside any file (tests, tools); the player loads its own from the managers file.
MonoManager* CreateMonoManager();
void DestroyMonoManager();
void RegisterClass_MonoManager();
// The image of the loaded engine assembly, or null.
MonoImage* GetScriptingEngineImage();

// "<assembly>:<namespace>:<class>", nested classes as "Outer/Inner".
std::string BuildScriptClassId(const std::string& assembly, const std::string& nameSpace, const std::string& className);
std::string BuildScriptClassId(MonoClass* klass);
void GetScriptClassIdComponents(const std::string& classID, std::string& assembly, std::string& nameSpace,
                                std::string& className);
MonoClass* GetClassFromScriptClassId(const std::string& classID);

std::string MdbFile(const std::string& assemblyPath);
std::string PdbFile(const std::string& assemblyPath);
