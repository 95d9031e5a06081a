/*
 * Ties a script asset, stored as class name, namespace and assembly name, to the managed class
 * those names lead to, and keeps the set of script references known at run time. Resolve asks the
 * MonoManager for the class when loading ends, on the loading thread or in AwakeFromLoad, and the
 * type and error queries read that kept result. Initialize with names drops the result, while a
 * class handed in directly fills it without a search. Run-time scripts enter a set ordered by
 * instance ID, whose searches share FindFirst, which also removes references that no longer lead
 * to a script.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodFilter.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

namespace
{
const int kLoadedOnLoadingThread = 2;

// The text passes through a core::string copy, so it is copied back only when reading; a writing
// transfer leaves the member untouched.
template<class TransferFunction>
void TransferText(TransferFunction& transfer, std::string& text, const char* name)
{
    core::string stored(text.c_str(), text.size());
    transfer.Transfer(stored, name);
    if (transfer.IsReading())
        text.assign(stored.c_str(), stored.size());
}

// The sixteen bytes are stored as separately named fields, so these names belong to the stored
// layout and must not change.
template<class TransferFunction>
void TransferHash(TransferFunction& transfer, Hash128& hash)
{
    static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",
                                           "bytes[6]", "bytes[7]", "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                           "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
    for (int i = 0; i < 16; ++i)
        transfer.Transfer(hash.hashData.bytes[i], kNames[i]);
}

// Compares IDs only, so sorting an entry into the set does not need the script object.
bool ByInstanceID(const PPtr<MonoScript>& a, const PPtr<MonoScript>& b)
{
    return a.GetInstanceID() < b.GetInstanceID();
}
} // namespace

MonoScript::MonoScript(MemLabelIdentifier label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_IsEditorScript(false), m_Class(nullptr), m_Resolved(false)
{
}

MonoScript::~MonoScript()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text of a script asset is not stored.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
    TransferHash(transfer, m_PropertiesHash);
    TransferText(transfer, m_ClassName, "m_ClassName");
    TransferText(transfer, m_Namespace, "m_Namespace");
    // Old data holds an identifier in place of the assembly name. m_Namespace has to be read
    // before this point, because the conversion may replace it.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        std::string identifier;
        TransferText(transfer, identifier, "m_AssemblyIdentifier");
        ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
    }
    else
        TransferText(transfer, m_AssemblyName, "m_AssemblyName");
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
}

void MonoScript::Initialize(const std::string& className, const std::string& nameSpace,
                            const std::string& assemblyName, bool isEditorScript)
{
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_Class = nullptr;
    m_Resolved = false;
}

void MonoScript::Initialize(MonoClass* klass)
{
    // Has to come first: this overload clears m_Class and m_Resolved, which are then filled from
    // klass without a search.
    Initialize(mono_class_get_name(klass), mono_class_get_namespace(klass), scripting_class_get_assemblyname(klass),
               false);
    m_Class = klass;
    m_Resolved = true;
}

void MonoScript::InitializeAndRegisterScript(const core::string& script, const std::string& className,
                                             const std::string& nameSpace, const std::string& assemblyName,
                                             bool isEditorScript)
{
    SetScript(script);
    Initialize(className, nameSpace, assemblyName, isEditorScript);
    m_PropertiesHash.Reset();
    GetMonoScriptManager().RegisterRuntimeScript(this);
}

void MonoScript::InitializeAndRegisterScript(MonoClass* klass)
{
    InitializeAndRegisterScript(core::string(), mono_class_get_name(klass), mono_class_get_namespace(klass),
                                scripting_class_get_assemblyname(klass), false);
    // The script is already registered here. The set holds a reference to the script and not its
    // class, so a search by class finds it as soon as m_Class is filled.
    m_Class = klass;
    m_Resolved = true;
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    TextAsset::AwakeFromLoad(mode);
    // With this bit set, AwakeFromLoadThreaded has done the search already. A mode of 4 gives 4 &
    // 2 = 0, so the class is resolved here.
    if (!(mode & kLoadedOnLoadingThread))
        Resolve();
}

void MonoScript::AwakeFromLoadThreaded()
{
    TextAsset::AwakeFromLoadThreaded();
    Resolve();
}

void MonoScript::MainThreadCleanup()
{
    // m_Resolved keeps its value, so a script that was resolved before now reports
    // kScriptTypeClassNotFound and not kScriptTypeNotInitialized.
    m_Class = nullptr;
    TextAsset::MainThreadCleanup();
}

MonoClass* MonoScript::Resolve()
{
    MonoManager* manager = GetMonoManagerPtr();
    m_Class = manager ? manager->GetMonoClassWithAssemblyName(m_ClassName.c_str(), m_Namespace.c_str(),
                                                              m_AssemblyName.c_str())
                      : nullptr;
    // A search without result, or without a manager, counts as resolved too: GetScriptType then
    // answers kScriptTypeClassNotFound until a later Resolve finds the class.
    m_Resolved = true;
    return m_Class;
}

ScriptingMethodMono MonoScript::FindMethod(const char* name) const
{
    if (m_Class == nullptr)
        return ScriptingMethodMono();
    return Scripting::GetMethodWithSearchOptions(m_Class, name, ScriptingMethodFiltering::kInstanceMethodsOnly);
}

int MonoScript::GetScriptType() const
{
    if (!m_Resolved)
        return kScriptTypeNotInitialized;
    if (!m_Class)
        return kScriptTypeClassNotFound;
    return ComputeScriptType(m_Class);
}

std::string MonoScript::GetScriptClassError() const
{
    const int kind = GetScriptType();
    return IsValidScriptType(kind) ? std::string() : FormatScriptTypeError(kind, m_ClassName);
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

// The identifier "CSharp" gives "Assembly - CSharp.dll" and leaves nameSpace as it was; only the
// two special identifiers replace both.
void MonoScript::ConvertAssemblyIdentifier(const std::string& identifier, std::string& assemblyName,
                                           std::string& nameSpace)
{
    if (identifier == "Ostra Engine Special")
    {
        assemblyName = "OstraEngine.dll";
        nameSpace = "OstraEngine";
    }
    else if (identifier == "Ostra Editor Special")
    {
        assemblyName = "OstraEditor.dll";
        nameSpace = "OstraEditor";
    }
    else
        assemblyName = "Assembly - " + identifier + ".dll";
}

MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass)
{
    const int kAwakeAsCreated = 4;
    Object* produced = Object::Produce(MonoScript::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(produced);
    script->Reset();
    script->InitializeAndRegisterScript(klass);
    // Mode 4 makes AwakeFromLoad resolve by name, so the manager's answer replaces klass in
    // m_Class, and GetClass gives null if the manager does not find the class.
    script->AwakeFromLoad(kAwakeAsCreated);
    return script;
}

void RegisterClass_MonoScript()
{
    RegisterInitializeClassCallback(MonoScript::GetClassIDStatic(), &MonoScript::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

// ---- Runtime scripts

MonoScriptManager::MonoScriptManager() : m_Scripts(&ByInstanceID)
{
}

MonoScriptManager& GetMonoScriptManager()
{
    static MonoScriptManager manager;
    return manager;
}

void MonoScriptManager::Clear()
{
    // The fresh set must be given the comparison function, because swap exchanges that as well; a
    // default-constructed set would leave m_Scripts with a null function to call.
    Scripts(&ByInstanceID).swap(m_Scripts);
}

// Registering a script twice keeps one entry, as equal instance IDs are the same key.
void MonoScriptManager::RegisterRuntimeScript(MonoScript* script)
{
    if (script)
        m_Scripts.insert(PPtr<MonoScript>(script));
}

void MonoScriptManager::RegisterRuntimeScript(const PPtr<MonoScript>& script)
{
    // ID 0 is the empty reference and never enters the set.
    if (script.GetInstanceID() != 0)
        m_Scripts.insert(script);
}

template<class Predicate>
MonoScript* MonoScriptManager::FindFirst(Predicate predicate)
{
    // Entries are visited by rising instance ID, so the lowest ID wins among several matches.
    // erase returns the following entry, which is why that branch skips the increment. The
    // predicate must not change m_Scripts.
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        MonoScript* script = *it;
        if (!script)
        {
            it = m_Scripts.erase(it);
            continue;
        }
        if (predicate(*script))
            return script;
        ++it;
    }
    return nullptr;
}

MonoScript* MonoScriptManager::FindRuntimeScript(const std::string& className)
{
    // Namespace and assembly are not compared, so classes of the same name in different namespaces
    // both match.
    return FindFirst([&](const MonoScript& s) { return s.GetClassName() == className; });
}

MonoScript* MonoScriptManager::FindRuntimeScript(const std::string& className, const std::string& nameSpace,
                                                 const std::string& assemblyName)
{
    return FindFirst([&](const MonoScript& s) {
        return s.GetClassName() == className && s.GetNameSpace() == nameSpace && s.GetAssemblyName() == assemblyName;
    });
}

MonoScript* MonoScriptManager::FindRuntimeScript(MonoClass* klass)
{
    // Unresolved scripts hold a null class, so a search for null would return one of them.
    if (!klass)
        return nullptr;
    return FindFirst([&](const MonoScript& s) { return s.GetClass() == klass; });
}

std::vector<MonoScript*> MonoScriptManager::GetAllRuntimeScripts()
{
    std::vector<MonoScript*> result;
    // The predicate collects and then refuses each script, which makes FindFirst walk the whole
    // set and drop dead references on the way.
    FindFirst([&](const MonoScript& s) {
        result.push_back(const_cast<MonoScript*>(&s));
        return false;
    });
    return result;
}
