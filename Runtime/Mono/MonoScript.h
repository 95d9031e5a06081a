#pragma once
// The asset that names one script class (class name, namespace, assembly and execution order),
// and the set of script assets known at run time.
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class MonoScriptCache;

class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115, false, false)

public:
    MonoScript(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MonoScript() override;

    void Initialize(const std::string& className, const std::string& nameSpace, const std::string& assemblyName,
                    bool isEditorScript);
    void Initialize(MonoClass* klass);
    // Initialises, resets the properties hash and registers the script at run time.
    void InitializeAndRegisterScript(const core::string& script, const std::string& className,
                                     const std::string& nameSpace, const std::string& assemblyName, bool isEditorScript);
    void InitializeAndRegisterScript(MonoClass* klass);

    // Loading resolves the class unless the loading thread already did.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void MainThreadCleanup() override;

    // Looks the class up again; returns it, or null when it moved or vanished.
    MonoClass* Resolve();
    MonoClass* GetClass() const { return m_Class; }
    // An instance method of the class (its parents included) by name; the empty method without class.
    ScriptingMethodMono FindMethod(const char* name) const;
    // Script assets stay while any code may still name their class.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    // The script kind: -1 before resolving, -3 when the class does not exist (see FormatScriptTypeError).
    int GetScriptType() const;
    // The text that tells why the script has no usable class, empty when it has one.
    std::string GetScriptClassError() const;

    core::string GetScriptClassName() const override { return core::string(m_ClassName.c_str()); }
    std::string GetScriptFullClassName() const;
    const std::string& GetClassName() const { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }

    // Older data names an assembly identifier instead of the file name.
    static void ConvertAssemblyIdentifier(const std::string& identifier, std::string& assemblyName,
                                          std::string& nameSpace);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript;
    MonoClass* m_Class;
    bool m_Resolved;
};

// The script assets known at run time, by instance ID; references whose script is gone are
// dropped as searches meet them.
class MonoScriptManager
{
public:
    typedef std::set<PPtr<MonoScript>, bool (*)(const PPtr<MonoScript>&, const PPtr<MonoScript>&)> Scripts;

    MonoScriptManager();
    void RegisterRuntimeScript(MonoScript* script);
    // A reference read from a file joins the set without loading its script.
    void RegisterRuntimeScript(const PPtr<MonoScript>& script);
    MonoScript* FindRuntimeScript(const std::string& className);
    MonoScript* FindRuntimeScript(const std::string& className, const std::string& nameSpace,
                                  const std::string& assemblyName);
    MonoScript* FindRuntimeScript(MonoClass* klass);
    std::vector<MonoScript*> GetAllRuntimeScripts();
    size_t GetReferenceCount() const { return m_Scripts.size(); }
    // The set outlives the runtime (it is a function-local static); the runtime's shut-down
    // empties it, so that no entry is left in the engine's memory.
    void Clear();

private:
    template<class Predicate>
    MonoScript* FindFirst(Predicate predicate);
    Scripts m_Scripts;
};
MonoScriptManager& GetMonoScriptManager();

// A script asset made at run time for a managed class, registered and awakened.
MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass);

void RegisterClass_MonoScript();
