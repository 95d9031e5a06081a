#include "Runtime/Mono/MonoManager.h"

#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoExtensions.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"

#include <algorithm>
#include <set>

IMPLEMENT_MANAGER_SERIALIZE(MonoManager)

namespace
{
MonoManager* s_MonoManager = nullptr;
const int kMaxAssemblies = 64;
// The class tables of the last reload, for wrapper creation without a manager lookup.
MonoVTable* const* s_ClassIDToVTable = nullptr;
size_t s_ClassIDTableSize = 0;

void ClearProcessWideClassTables()
{
    s_ClassIDToVTable = nullptr;
    s_ClassIDTableSize = 0;
}

bool FileExists(const std::string& path)
{
    return AssemblyFileExists(path);
}

uint64_t NowNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

void CollectAllGenerations()
{
    scripting_gc_collect(scripting_gc_maxgeneration());
}

bool AnyObjectOfClass(int classID)
{
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(classID, ids);
    return !ids.empty();
}

MonoClass* FindCaseInsensitive(MonoImage* image, const char* className, const char* nameSpace)
{
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 2; row <= rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)row);
        if (klass && strcasecmp(mono_class_get_name(klass), className) == 0 &&
            strcasecmp(mono_class_get_namespace(klass), nameSpace) == 0)
            return klass;
    }
    return nullptr;
}
} // namespace

MonoManager* GetMonoManagerPtr()
{
    return s_MonoManager;
}

MonoManager& GetMonoManager()
{
    return *s_MonoManager;
}

MonoManager* CreateMonoManager()
{
    if (!s_MonoManager)
        Object::Produce(MonoManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    return s_MonoManager;
}

void DestroyMonoManager()
{
    if (s_MonoManager)
        DestroySingleObject(s_MonoManager);
    s_MonoManager = nullptr;
}

void RegisterClass_MonoManager()
{
    RegisterInitializeClassCallback(MonoManager::GetClassIDStatic(), &MonoManager::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

MonoImage* GetScriptingEngineImage()
{
    return s_MonoManager ? s_MonoManager->GetImage(MonoManager::kEngineAssemblyIndex) : nullptr;
}

MonoManager::MonoManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CommonClasses()
{
    s_MonoManager = this;
    SetManagerPtrInContext(kManagerContextSlot, this);
    // Native libraries the game's code names are looked for as the engine's plug-ins first.
    if (!mono_get_find_plugin_callback())
        mono_set_find_plugin_callback(&FindOstraPluginPath);
    CleanupClassIDMaps();
}

MonoManager::~MonoManager()
{
    if (s_MonoManager == this)
    {
        s_MonoManager = nullptr;
        ClearProcessWideClassTables();
    }
}

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    ReloadAssembly();
}

void MonoManager::MainThreadCleanup()
{
    if (s_MonoManager == this)
        s_MonoManager = nullptr;
    ClearProcessWideClassTables();
    RegisterLogPreprocessor(nullptr);
    GlobalGameManager::MainThreadCleanup();
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The runtime scripts, stored as a counted list of references.
    std::vector<PPtr<MonoScript>> scripts;
    if (transfer.IsWriting())
        for (MonoScript* script : GetMonoScriptManager().GetAllRuntimeScripts())
            scripts.push_back(PPtr<MonoScript>(script));
    transfer.Transfer(scripts, "m_Scripts");
    // The references join the runtime set as they are; a search loads a script when it meets it.
    if (transfer.IsReading())
        for (const PPtr<MonoScript>& script : scripts)
            GetMonoScriptManager().RegisterRuntimeScript(script);

    std::vector<core::string> names;
    for (const std::string& name : m_AssemblyNames)
        names.push_back(core::string(name.c_str(), name.size()));
    transfer.Transfer(names, "m_AssemblyNames");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Older data kept the engine assembly's slots elsewhere and the extra assemblies apart.
        if (names.size() >= 2)
        {
            names[0] = "OstraEngine.dll";
            names[1] = "";
        }
        std::set<core::string> customDlls;
        transfer.Transfer(customDlls, "m_CustomDlls");
        for (const core::string& dll : customDlls)
            if (std::find(names.begin(), names.end(), dll) == names.end())
                names.push_back(dll);
    }
    if (transfer.IsReading())
    {
        m_AssemblyNames.clear();
        for (const core::string& name : names)
            m_AssemblyNames.push_back(std::string(name.c_str(), name.size()));
    }
}

void MonoManager::ClearImages(size_t from)
{
    for (size_t i = from; i < m_Images.size(); ++i)
        m_Images[i] = nullptr;
}

std::string MonoManager::GetAssemblyPath(int index) const
{
    if (index < 0 || index >= (int)m_AssemblyNames.size() || MonoPathContainer::g_MonoPaths == nullptr ||
        MonoPathContainer::GetMonoPaths().empty())
        return std::string();
    const std::string& root = MonoPathContainer::GetMonoPaths()[0];
    if (index < kFirstGameAssemblyIndex)
        return AppendPathName(root, m_AssemblyNames[(size_t)index]);
    return AppendPathName(AppendPathName(root, "User"), m_AssemblyNames[(size_t)index]);
}

uint64_t MonoManager::GetAvailableDllAssemblyMask() const
{
    uint64_t mask = 1;
    for (int i = kFirstGameAssemblyIndex; i < (int)m_AssemblyNames.size() && i < kMaxAssemblies; ++i)
        if (FileExists(GetAssemblyPath(i)))
            mask |= (uint64_t)1 << i;
    return mask;
}

void MonoManager::UnloadSystemAssemblies()
{
    for (size_t i = 0; i < 2 && i < m_Images.size(); ++i)
        m_Images[i] = nullptr;
}

int MonoManager::LoadAssemblies(uint64_t mask)
{
    int result = 0;
    bool loadedEngineAssembly = false;
    for (int i = 0; i < (int)m_AssemblyNames.size() && i < kMaxAssemblies; ++i)
    {
        if (!(mask & ((uint64_t)1 << i)))
        {
            if (i < (int)m_Images.size())
                m_Images[(size_t)i] = nullptr;
            continue;
        }
        if ((int)m_Images.size() <= i)
            m_Images.resize((size_t)i + 1, nullptr);
        if (i < kFirstGameAssemblyIndex)
        {
            if (m_Images[(size_t)i])
                continue;
            loadedEngineAssembly = true;
        }
        const std::string assemblyPath = GetAssemblyPath(i);
        m_Images[(size_t)i] = nullptr;
        std::string absolutePath = PathToAbsolutePath(assemblyPath);
        ConvertSeparatorsToPlatform(absolutePath);

        MonoImage* loaded = nullptr;
        std::string bytes;
        // A file that cannot be read fails without a line of its own; an empty one is no image.
        if (ReadAssemblyFile(absolutePath, bytes))
        {
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoImage* image = bytes.empty() ? nullptr
                                             : mono_image_open_from_data_with_name(&bytes[0], (uint32_t)bytes.size(),
                                                                                   true, &status, false,
                                                                                   absolutePath.c_str());
            if (status != MONO_IMAGE_OK || !image)
                printf_console("Failed loading assembly %s\n", assemblyPath.c_str());
            else
            {
                printf_console("Loading %s into Ostra Child Domain\n", absolutePath.c_str());
                MonoAssembly* assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, false);
                if (status != MONO_IMAGE_OK || !assembly)
                    printf_console("Failed loading assembly '%s'\n", assemblyPath.c_str());
                else
                {
                    loaded = mono_assembly_get_image(assembly);
                    MapPluginLibrariesOfImage(loaded);
                }
            }
            if (image)
                mono_image_close(image);
        }
        m_Images[(size_t)i] = loaded;
        if (!loaded)
        {
            DebugStringToFile(std::string("Loading script assembly \"") + assemblyPath + "\" failed!", 0,
                              "Runtime/Mono/MonoManager", __LINE__, kLogModeError, GetInstanceID());
            result = 1;
        }
    }
    if (loadedEngineAssembly && GetImage(kEngineAssemblyIndex))
    {
        ScriptingInvocation init(kEngineAssemblyName, "OstraEngine", "ClassLibraryInitializer", "Init");
        init.Invoke();
    }
    return result;
}

int MonoManager::ReloadAssembly()
{
    DomainReloadingData data;
    if (BeginReloadAssembly(data) == kReloadEngineAssemblyFailed)
        return kReloadEngineAssemblyFailed;
    return EndReloadAssembly(data, GetAvailableDllAssemblyMask());
}

int MonoManager::BeginReloadAssembly(DomainReloadingData& data)
{
    printf_console("Begin MonoManager ReloadAssembly\n");
    // No object may be in creation from a file while the managed classes change.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->WaitForAllAsyncOperationsToComplete();
    data.startTimeNanoseconds = NowNanoseconds();
    RemoveErrorWithIdentifierFromConsole(GetInstanceID());
    bool anyImage = false;
    for (MonoImage* image : m_Images)
        anyImage |= image != nullptr;
    if (anyImage)
        DebugStringToFile("Reload Assembly may not be called multiple times in the player", 0, __FILE__, __LINE__,
                          kLogModeError, GetInstanceID());

    // Every managed object of the old classes lets go of its engine object.
    dynamic_array<int> behaviours(kMemTempAlloc);
    Object::FindInstanceIDsOfType(DavaVurudirov::GetClassIDStatic(), behaviours);
    data.behaviourInstanceIDs.assign(behaviours.begin(), behaviours.end());
    for (int instanceID : data.behaviourInstanceIDs)
        if (Object* object = Object::IDToPointer(instanceID))
            static_cast<DavaVurudirov*>(object)->ReleaseMonoInstance();
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Object::GetClassIDStatic(), objects);
    for (Object* object : objects)
        if (object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);

    ClearCommonScriptingClasses(m_CommonClasses);
    ClearImages(kFirstGameAssemblyIndex);
    UnloadSystemAssemblies();
    SetSecurityMode();

    LoadAssemblies(GetSystemAssemblyMask(true));
    CollectAllGenerations();
    if (!GetImage(kEngineAssemblyIndex))
    {
        UnloadSystemAssemblies();
        CleanupClassIDMaps();
        return kReloadEngineAssemblyFailed;
    }
    return kReloadOK;
}

int MonoManager::EndReloadAssembly(const DomainReloadingData& data, uint64_t assemblyMask)
{
    const int result = LoadAssemblies(assemblyMask);
    RebuildCommonMonoClasses();
    RebuildClassIDToScriptingClass();
    // Nothing made of the old classes should have outlived the reload.
    if (AnyObjectOfClass(DavaVurudirov::GetClassIDStatic()))
        DebugStringToFile("Object::FindAnyObjectOfType<DavaVurudirov> ()", 0, __FILE__, __LINE__, kLogModeError);
    if (AnyObjectOfClass(MonoScript::GetClassIDStatic()))
        DebugStringToFile("Object::FindAnyObjectOfType<MonoScript> ()", 0, __FILE__, __LINE__, kLogModeError);
    GlobalCallbacks::Get().didReloadMonoDomain.Invoke();
    printf_console("- Completed reload, in %6.3f seconds\n",
                   (double)(NowNanoseconds() - data.startTimeNanoseconds) * 1e-9);
    return result;
}

void MonoManager::RebuildCommonMonoClasses()
{
    FillCommonScriptingClasses(m_CommonClasses);
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    m_CommonClasses.engineImage = core.object ? mono_class_get_image(core.object) : nullptr;
    if (!core.setProjectFolder.IsNull() && IsCurrentThreadAttachedToScripting())
    {
        std::string folder = File::GetCurrentDirectory();
        if (!folder.empty())
            folder += "/";
        ScriptingInvocation invocation(core.setProjectFolder);
        invocation.arguments.AddString(folder);
        invocation.Invoke();
    }
}

void MonoManager::CleanupClassIDMaps()
{
    ClearProcessWideClassTables();
    mono_class_clear_all_userdata();
    m_ClassIDToClass.clear();
    m_ClassIDToVTable.clear();
    m_ScriptingClassToClassID.clear();
    m_CommonClasses = CommonScriptingClasses();
}

void MonoManager::RebuildClassIDToScriptingClass()
{
    static const char* const kNamespaces[] = {"OstraEngine", "OstraEngine.Audio", "OstraEngine.Experimental.Director",
                                              "OstraEngine.VR"};
    dynamic_array<int> classIDs(kMemTempAlloc);
    Object::FindAllDerivedClasses(0, classIDs, false);
    int largest = 0;
    for (int id : classIDs)
        largest = id > largest ? id : largest;
    m_ClassIDToClass.assign((size_t)largest + 1, nullptr);
    m_ClassIDToVTable.assign((size_t)largest + 1, nullptr);
    m_ScriptingClassToClassID.clear();

    MonoImage* engine = GetImage(kEngineAssemblyIndex);
    MonoClass* managedObject = engine ? mono_class_from_name(engine, "OstraEngine", "Object") : nullptr;
    auto ownClass = [&](int id) -> MonoClass* {
        const char* name = Object::ClassIDToString(id);
        if (!engine || !name || !managedObject)
            return nullptr;
        for (const char* nameSpace : kNamespaces)
            if (MonoClass* klass = mono_class_from_name(engine, nameSpace, name))
                return scripting_class_has_parent(klass, managedObject) ? klass : nullptr;
        return nullptr;
    };
    for (int id : classIDs)
    {
        MonoClass* own = ownClass(id);
        MonoClass* entry = own;
        for (int ancestor = Object::GetSuperClassID(id); !entry && ancestor >= 0;
             ancestor = ancestor == 0 ? -1 : Object::GetSuperClassID(ancestor))
            entry = ownClass(ancestor);
        m_ClassIDToClass[(size_t)id] = entry;
        if (entry)
            m_ClassIDToVTable[(size_t)id] = mono_class_vtable(mono_domain_get(), entry);
        if (own)
        {
            m_ScriptingClassToClassID.push_back(std::make_pair(own, id));
            scripting_class_set_ostraclassinformation(own, id, Object::IsClassIDSealed(id));
        }
    }
    MonoImage* corlib = mono_get_corlib();
    AddOutOfHierarchyClassIDToScriptingClass(100000, mono_class_from_name(corlib, "System", "Int32"));
    AddOutOfHierarchyClassIDToScriptingClass(100001, mono_class_from_name(corlib, "System", "Boolean"));
    AddOutOfHierarchyClassIDToScriptingClass(100002, mono_class_from_name(corlib, "System", "Single"));
    for (const char* nameSpace : kNamespaces)
    {
        if (engine)
        {
            AddOutOfHierarchyClassIDToScriptingClass(100004, mono_class_from_name(engine, nameSpace, "Collision"));
            AddOutOfHierarchyClassIDToScriptingClass(100007, mono_class_from_name(engine, nameSpace, "Collision2D"));
        }
    }
    s_ClassIDToVTable = m_ClassIDToVTable.data();
    s_ClassIDTableSize = m_ClassIDToVTable.size();
    std::stable_sort(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end(),
                     [](const std::pair<MonoClass*, int>& a, const std::pair<MonoClass*, int>& b) {
                         return a.first < b.first;
                     });
    m_ScriptingClassToClassID.erase(std::unique(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end(),
                                                [](const std::pair<MonoClass*, int>& a,
                                                   const std::pair<MonoClass*, int>& b) { return a.first == b.first; }),
                                    m_ScriptingClassToClassID.end());
}

MonoClass* MonoManager::ClassIDToScriptingClass(int classID) const
{
    return classID >= 0 && classID < (int)m_ClassIDToClass.size() ? m_ClassIDToClass[(size_t)classID] : nullptr;
}

int MonoManager::ClassIDForScriptingClass(MonoClass* klass) const
{
    auto it = std::lower_bound(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end(), klass,
                               [](const std::pair<MonoClass*, int>& a, MonoClass* b) { return a.first < b; });
    return it != m_ScriptingClassToClassID.end() && it->first == klass ? it->second : -1;
}

void MonoManager::AddOutOfHierarchyClassIDToScriptingClass(int classID, MonoClass* klass)
{
    if (klass)
        m_ScriptingClassToClassID.push_back(std::make_pair(klass, classID));
}

MonoObject* MonoManager::InstantiateScriptingWrapperForClassID(int classID) const
{
    MonoVTable* vtable =
        classID >= 0 && classID < (int)m_ClassIDToVTable.size() ? m_ClassIDToVTable[(size_t)classID] : nullptr;
    return vtable ? mono_object_new_specific(vtable) : nullptr;
}

MonoObject* MonoManager::CreateInstance(MonoClass* klass) const
{
    return klass != nullptr ? scripting_object_new(klass) : nullptr;
}

MonoObject* MonoInstantiateScriptingWrapperForClassID(int classID)
{
    if (classID < 0 || (size_t)classID >= s_ClassIDTableSize || s_ClassIDToVTable == nullptr)
        return nullptr;
    MonoVTable* vtable = s_ClassIDToVTable[(size_t)classID];
    return vtable ? mono_object_new_specific(vtable) : nullptr;
}

void RemoveBehavioursFromManager(const std::vector<int>& instanceIDs)
{
    for (int instanceID : instanceIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || object->GetClassID() != DavaVurudirov::GetClassIDStatic())
            continue;
        DavaVurudirov* behaviour = static_cast<DavaVurudirov*>(object);
        if (behaviour->IsAddedToManager())
            behaviour->RemoveFromManager();
        else
            behaviour->WillUnloadScriptableObject();
    }
}

MonoAssembly* MonoManager::GetAssembly(int index) const
{
    MonoImage* image = GetImage(index);
    return image ? mono_image_get_assembly(image) : nullptr;
}

MonoImage* MonoManager::GetImage(int index) const
{
    return index >= 0 && index < (int)m_Images.size() ? m_Images[(size_t)index] : nullptr;
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_Images.size(); ++i)
        if (m_Images[i] == image)
            return (int)i;
    return -1;
}

std::string MonoManager::GetAssemblyIdentifierFromImage(MonoImage* image) const
{
    const int index = GetAssemblyIndexFromImage(image);
    return index < 0 || index >= (int)m_AssemblyNames.size() ? std::string() : m_AssemblyNames[(size_t)index];
}

int MonoManager::GetAssemblyIndexFromAssemblyName(const std::string& name) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (m_AssemblyNames[i] == name)
            return (int)i;
    return -1;
}

std::string MonoManager::GetAssemblyName(int index) const
{
    return GetImage(index) && index < (int)m_AssemblyNames.size() ? m_AssemblyNames[(size_t)index] : std::string();
}

MonoClass* MonoManager::GetMonoClass(const char* className, const char* nameSpace) const
{
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, className))
        return klass;
    for (MonoImage* image : m_Images)
        if (image)
            if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
                return klass;
    return nullptr;
}

MonoClass* MonoManager::GetMonoClassCaseInsensitive(const char* className, const char* nameSpace) const
{
    for (MonoImage* image : m_Images)
        if (image)
            if (MonoClass* klass = FindCaseInsensitive(image, className, nameSpace))
                return klass;
    return nullptr;
}

std::vector<MonoClass*> MonoManager::GetMonoClassesCaseInsensitive(const char* className) const
{
    std::vector<MonoClass*> result;
    for (MonoImage* image : m_Images)
    {
        if (!image)
            continue;
        int capacity = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
        std::vector<MonoClass*> found((size_t)capacity + 1);
        capacity = (int)found.size();
        mono_ostra_get_all_classes_with_name_case(image, className, found.data(), &capacity);
        result.insert(result.end(), found.begin(), found.begin() + capacity);
    }
    return result;
}

MonoClass* MonoManager::GetMonoClassWithAssemblyName(const char* className, const char* nameSpace,
                                                     const char* assembly) const
{
    if (!className || !nameSpace || !assembly)
        return nullptr;
    MonoImage* image = nullptr;
    if (strcmp(assembly, "mscorlib.dll") == 0)
        image = mono_get_corlib();
    else
    {
        const int index = GetAssemblyIndexFromAssemblyName(assembly);
        if (index >= 0)
        {
            if (index >= (int)m_Images.size())
                return nullptr;
            image = m_Images[(size_t)index];
        }
        else
        {
            std::string name = assembly;
            if (GetPathNameExtension(name) == "dll")
                name = DeletePathNameExtension(name);
            MonoAssemblyName* parsed = mono_assembly_name_new(name.c_str());
            if (!parsed)
                return nullptr;
            MonoAssembly* loaded = mono_assembly_loaded(parsed);
            mono_assembly_name_free(parsed);
            image = loaded ? mono_assembly_get_image(loaded) : nullptr;
        }
    }
    return image ? mono_class_from_name(image, nameSpace, className) : nullptr;
}

MonoClass* MonoManager::GetBuiltinMonoClass(const char* className, const char* nameSpace, bool optional) const
{
    MonoImage* image = GetImage(kEngineAssemblyIndex);
    MonoClass* klass = image ? mono_class_from_name(image, nameSpace, className) : nullptr;
    if (!klass && !optional)
        DebugStringToFile(std::string("Mono Class ") + className +
                              " couldn't be found! This might lead to random crashes later on!",
                          0, __FILE__, __LINE__, kLogModeError);
    return klass;
}

MonoMethod* MonoManager::FindStaticMonoMethod(MonoImage* image, const char* className, const char* nameSpace,
                                              const char* methodName) const
{
    MonoClass* klass = image ? mono_class_from_name(image, nameSpace, className) : nullptr;
    return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* MonoManager::FindStaticMonoMethod(const char* nameSpace, const char* className,
                                              const char* methodName) const
{
    MonoClass* klass = GetMonoClass(className, nameSpace);
    return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* MonoManager::FindStaticMonoMethod(const char* className, const char* methodName) const
{
    static const char* const kNamespaces[] = {"OstraEngine", "OstraEditor", "OstraEditorInternal"};
    for (const char* nameSpace : kNamespaces)
        if (MonoClass* klass = GetMonoClass(className, nameSpace))
            return mono_class_get_method_from_name(klass, methodName, -1);
    return nullptr;
}

bool MonoManager::IsThisFileAnAssemblyThatCouldChange(const std::string& path) const
{
    std::string absolute = PathToAbsolutePath(path);
    ConvertSeparatorsToOstra(absolute);
    for (int i = kFirstGameAssemblyIndex; i < (int)m_AssemblyNames.size(); ++i)
    {
        std::string candidate = PathToAbsolutePath(GetAssemblyPath(i));
        ConvertSeparatorsToOstra(candidate);
        if (candidate == absolute)
            return true;
    }
    return false;
}

// ---- Script class IDs

std::string BuildScriptClassId(const std::string& assembly, const std::string& nameSpace, const std::string& className)
{
    return assembly + ":" + nameSpace + ":" + className;
}

std::string BuildScriptClassId(MonoClass* klass)
{
    std::string name = mono_class_get_name(klass);
    for (MonoClass* outer = mono_class_get_nesting_type(klass); outer; outer = mono_class_get_nesting_type(outer))
        name = std::string(mono_class_get_name(outer)) + "/" + name;
    MonoClass* outermost = klass;
    while (MonoClass* outer = mono_class_get_nesting_type(outermost))
        outermost = outer;
    return BuildScriptClassId(mono_image_get_name(mono_class_get_image(klass)), mono_class_get_namespace(outermost),
                              name);
}

void GetScriptClassIdComponents(const std::string& classID, std::string& assembly, std::string& nameSpace,
                                std::string& className)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t colon = classID.find(':', start);
        parts.push_back(classID.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    assembly = parts[0];
    if (parts.size() == 2)
    {
        nameSpace.clear();
        className = parts[1];
    }
    else if (parts.size() == 3)
    {
        nameSpace = parts[1];
        className = parts[2];
    }
}

MonoClass* GetClassFromScriptClassId(const std::string& classID)
{
    if (classID.empty())
        return nullptr;
    std::string assembly, nameSpace, className;
    GetScriptClassIdComponents(classID, assembly, nameSpace, className);
    return scripting_class_from_fullname(AppendPathNameExtension(assembly, "dll").c_str(), nameSpace.c_str(),
                                         className.c_str());
}

std::string MdbFile(const std::string& assemblyPath)
{
    return AppendPathNameExtension(assemblyPath, "mdb");
}

std::string PdbFile(const std::string& assemblyPath)
{
    const size_t dll = assemblyPath.find(".dll");
    return AppendPathNameExtension(dll == std::string::npos ? assemblyPath : assemblyPath.substr(0, dll), "pdb");
}
