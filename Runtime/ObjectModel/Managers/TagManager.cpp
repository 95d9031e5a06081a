#include "Runtime/ObjectModel/Managers/TagManager.h"

#include <stdio.h>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"

IMPLEMENT_MANAGER_SERIALIZE(TagManager)

namespace
{
const std::string kEmptyString;
const OstraStr kEmptyOstraStr;

// Meta flag of the "tags" and "layers" arrays.
const int kTagAndLayerArrayFlags = 0x800;

// Streamed readers read every field that is asked for; the tolerant reader reports whether the
// field was present in the stored data.
template<class TransferFunction>
bool DidReadLastField(TransferFunction&)
{
    return true;
}
bool DidReadLastField(SafeBinaryRead& transfer)
{
    return transfer.DidReadLastProperty();
}

core::string ToCoreString(const OstraStr& text)
{
    return core::string(text.data(), text.size());
}
} // namespace

TagManager::TagManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_StringToTag(nullptr), m_TagToString(nullptr), m_StringToLayer(nullptr),
      m_DefaultSortingLayerIndex(0)
{
    EnsureMaps();
}

TagManager::~TagManager()
{
    ThreadedCleanup();
}

void TagManager::EnsureMaps()
{
    if (m_StringToTag == nullptr)
        m_StringToTag = OSTRA_NEW(StringToTagMap, GetMemoryLabel())();
    if (m_TagToString == nullptr)
        m_TagToString = OSTRA_NEW(TagToStringMap, GetMemoryLabel())();
    if (m_StringToLayer == nullptr)
        m_StringToLayer = OSTRA_NEW(StringToLayerMap, GetMemoryLabel())();
}

void TagManager::ThreadedCleanup()
{
    OSTRA_DELETE(m_StringToTag, GetMemoryLabel());
    OSTRA_DELETE(m_TagToString, GetMemoryLabel());
    OSTRA_DELETE(m_StringToLayer, GetMemoryLabel());
    m_StringToTag = nullptr;
    m_TagToString = nullptr;
    m_StringToLayer = nullptr;
    for (OstraStr& name : m_LayerNames)
        name.clear();
}

void TagManager::Reset()
{
    Super::Reset();
    RegisterDefaultTagsAndLayerMasks();
}

void TagManager::RegisterDefaultTagsAndLayerMasks()
{
    EnsureMaps();
    m_StringToTag->clear();
    m_TagToString->clear();
    m_StringToLayer->clear();
    for (OstraStr& name : m_LayerNames)
        name.clear();

    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry("Default", 0));
    m_DefaultSortingLayerIndex = 0;

    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");

    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
    RegisterLayer(5, "UI");
}

// Tags -------------------------------------------------------------------------------------------

void TagManager::RegisterTag(unsigned tag, const std::string& name)
{
    EnsureMaps();
    if (!m_StringToTag->insert(StringToTagMap::value_type(name, tag)).second && !name.empty())
        DebugStringToFile("Default GameObject Tag: " + name + " already registered", 0, "", __LINE__, kLogModeLog,
                          GetInstanceID());
    if (!m_TagToString->insert(TagToStringMap::value_type(tag, name)).second)
        DebugStringToFile("Default GameObject Tag for name: " + name + " already registered", 0, "", __LINE__,
                          kLogModeLog, GetInstanceID());
}

const std::string& TagManager::TagToString(unsigned tag) const
{
    if (m_TagToString == nullptr)
        return kEmptyString;
    TagToStringMap::const_iterator it = m_TagToString->find(tag);
    return it != m_TagToString->end() ? it->second : kEmptyString;
}

unsigned TagManager::StringToTag(const std::string& name) const
{
    if (m_StringToTag == nullptr)
        return kUnknown;
    StringToTagMap::const_iterator it = m_StringToTag->find(name);
    return it != m_StringToTag->end() ? it->second : (unsigned)kUnknown;
}

std::map<unsigned, std::string> TagManager::GetTags() const
{
    std::map<unsigned, std::string> tags;
    if (m_TagToString != nullptr)
        for (const TagToStringMap::value_type& entry : *m_TagToString)
            if (!entry.second.empty())
                tags.insert(entry);
    return tags;
}

// Layers -----------------------------------------------------------------------------------------

void TagManager::RegisterLayer(unsigned layer, const std::string& name)
{
    EnsureMaps();
    if (!m_StringToLayer->insert(StringToLayerMap::value_type(name, layer)).second && !name.empty())
        DebugStringToFile("Default GameObject BitMask: " + name + " already registered", 0, "", __LINE__,
                          kLogModeLog, GetInstanceID());
    // Callers pass 0..31; anything else would index past the names.
    if (layer >= (unsigned)kLayerCount)
        return;
    if (m_LayerNames[layer].empty())
        m_LayerNames[layer] = name;
    else
        DebugStringToFile("Default GameObject BitMask for name: " + name + " already registered", 0, "", __LINE__,
                          kLogModeLog, GetInstanceID());
}

const OstraStr& TagManager::LayerToString(unsigned layer) const
{
    if (layer >= (unsigned)kLayerCount)
    {
        DebugStringToFile("Layer index out of bounds", 0, "", __LINE__, kLogModeError, GetInstanceID());
        return kEmptyOstraStr;
    }
    return m_LayerNames[layer];
}

unsigned TagManager::StringToLayer(const std::string& name) const
{
    if (m_StringToLayer == nullptr)
        return kUnknown;
    StringToLayerMap::const_iterator it = m_StringToLayer->find(name);
    return it != m_StringToLayer->end() ? it->second : (unsigned)kUnknown;
}

// Sorting layers ---------------------------------------------------------------------------------

int TagManager::FindSortingLayerByUniqueID(unsigned uniqueID) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return (int)i;
    return -1;
}

int TagManager::FindSortingLayerByName(const OstraStr& name) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].name == name)
            return (int)i;
    return -1;
}

unsigned TagManager::GetSortingLayerUniqueID(int index) const
{
    // The caller guarantees the index; an index outside still must not read past the vector.
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return m_SortingLayers[(size_t)index].uniqueID;
}

OstraStr TagManager::GetSortingLayerName(int index) const
{
    if (index < 0 || index >= GetSortingLayerCount())
        return OstraStr();
    return m_SortingLayers[(size_t)index].name;
}

unsigned TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    const int64_t index = (int64_t)value + m_DefaultSortingLayerIndex;
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return m_SortingLayers[(size_t)index].uniqueID;
}

int TagManager::GetSortingLayerIndexFromValue(int value) const
{
    const int64_t index = (int64_t)value + m_DefaultSortingLayerIndex;
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return (int)index;
}

int TagManager::GetSortingLayerValueFromUniqueID(int uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    const int index = FindSortingLayerByUniqueID((unsigned)uniqueID);
    return index < 0 ? 0 : index - m_DefaultSortingLayerIndex;
}

int TagManager::GetSortingLayerValueFromName(const OstraStr& name) const
{
    if (name.empty())
        return 0;
    const int index = FindSortingLayerByName(name);
    return index < 0 ? 0 : index - m_DefaultSortingLayerIndex;
}

unsigned TagManager::GetSortingLayerUniqueIDFromName(const OstraStr& name) const
{
    if (name.empty())
        return 0;
    const int index = FindSortingLayerByName(name);
    return index < 0 ? 0 : m_SortingLayers[(size_t)index].uniqueID;
}

OstraStr TagManager::GetSortingLayerNameFromUniqueID(int uniqueID) const
{
    if (uniqueID == 0)
        return OstraStr("Default");
    const int index = FindSortingLayerByUniqueID((unsigned)uniqueID);
    return index < 0 ? OstraStr("<unknown layer>") : m_SortingLayers[(size_t)index].name;
}

bool TagManager::IsSortingLayerUniqueIDValid(int uniqueID) const
{
    return uniqueID == 0 || FindSortingLayerByUniqueID((unsigned)uniqueID) >= 0;
}

void TagManager::FindDefaultLayerIndex()
{
    const int index = FindSortingLayerByUniqueID(0);
    m_DefaultSortingLayerIndex = index < 0 ? 0 : index;
}

void TagManager::AddDefaultLayerIfNeeded()
{
    if (FindSortingLayerByUniqueID(0) >= 0)
        return;
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry("Default", 0));
    m_DefaultSortingLayerIndex = 0;
}

void TagManager::SetSortingLayers(const std::vector<SortingLayerEntry>& layers)
{
    m_SortingLayers = layers;
    FindDefaultLayerIndex();
}

// Serialization ----------------------------------------------------------------------------------

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    EnsureMaps();
    const bool reading = transfer.IsReading();
    if (reading)
        RegisterDefaultTagsAndLayerMasks();

    // Only user tags are stored; their numbers follow from their order.
    std::vector<core::string> tags;
    if (!reading)
        for (const TagToStringMap::value_type& entry : *m_TagToString)
            if (entry.first >= (unsigned)kFirstUserTag && entry.first <= (unsigned)kLastUserTag)
                tags.push_back(core::string(entry.second.data(), entry.second.size()));
    transfer.Transfer(tags, "tags", (TransferMetaFlags)kTagAndLayerArrayFlags);
    if (reading && DidReadLastField(transfer))
    {
        unsigned tag = kFirstUserTag;
        for (const core::string& name : tags)
        {
            // An empty name takes no number.
            if (name.empty())
                continue;
            RegisterTag(tag++, std::string(name.data(), name.size()));
        }
    }

    if (transfer.IsOldVersion(1))
    {
        // Version 1 stored one string field per layer.
        for (int i = 0; i < (int)kLayerCount; ++i)
        {
            char fieldName[64];
            snprintf(fieldName, sizeof(fieldName), i < (int)kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
            core::string name = ToCoreString(m_LayerNames[i]);
            transfer.Transfer(name, fieldName);
            if (reading && i >= (int)kFirstUserLayer && DidReadLastField(transfer))
                RegisterLayer((unsigned)i, std::string(name.data(), name.size()));
        }
    }
    else
    {
        // Every layer is stored, built-in ones included; reading starts from the current names.
        std::vector<core::string> layers;
        for (int i = 0; i < (int)kLayerCount; ++i)
            layers.push_back(ToCoreString(m_LayerNames[i]));
        transfer.Transfer(layers, "layers", (TransferMetaFlags)kTagAndLayerArrayFlags);
        if (reading && DidReadLastField(transfer))
        {
            // Built-in layers keep their names whatever the data says.
            const size_t count = layers.size() < (size_t)kLayerCount ? layers.size() : (size_t)kLayerCount;
            for (size_t i = kFirstUserLayer; i < count; ++i)
                RegisterLayer((unsigned)i, std::string(layers[i].data(), layers[i].size()));
        }
    }

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    if (reading)
    {
        m_SortingLayers.shrink_to_fit();
        AddDefaultLayerIfNeeded();
        FindDefaultLayerIndex();
    }
}

TagManager* GetTagManager()
{
    return static_cast<TagManager*>(GetManagerPtrFromContext(ManagerContext::kTagManager));
}

void RegisterClass_TagManager()
{
    RegisterInitializeClassCallback(TagManager::GetClassIDStatic(), &TagManager::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
