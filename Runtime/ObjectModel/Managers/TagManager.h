#pragma once
// The project's names for tags (a number per game object), the 32 layers (a bit per game object)
// and the ordered sorting layers. A global manager in manager-context slot 2.
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

// One draw-order group. Unique ID 0 is always the "Default" layer every project has.
struct SortingLayerEntry
{
    OstraStr name;
    uint32_t uniqueID;

    SortingLayerEntry() : uniqueID(0) {}
    SortingLayerEntry(const char* n, uint32_t id) : name(n), uniqueID(id) {}
    bool operator==(const SortingLayerEntry& other) const { return name == other.name && uniqueID == other.uniqueID; }

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Stored as a plain string field.
        core::string text;
        if (!transfer.IsReading())
            text.assign(name.data(), name.size());
        transfer.Transfer(text, "name");
        if (transfer.IsReading())
            name.assign(text.data(), text.size());
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, kClassID_TagManager, false, false)

public:
    enum
    {
        kLayerCount = 32,
        kFirstUserLayer = 8,
        kFirstUserTag = 20000,
        kLastUserTag = 30000,
        kUnknown = 0xFFFFFFFFu
    };
    typedef std::map<std::string, unsigned> StringToTagMap;
    typedef std::map<unsigned, std::string> TagToStringMap;
    typedef std::map<std::string, unsigned> StringToLayerMap;

    TagManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TagManager() override;

    void Reset() override;
    // Tags and layers take no part in the unused-asset collection's dependency tracking.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    // Appended after GameManager's slots.
    virtual void Update() {}
    void ThreadedCleanup();

    // Tags.
    void RegisterTag(unsigned tag, const std::string& name);
    const std::string& TagToString(unsigned tag) const;
    unsigned StringToTag(const std::string& name) const;
    // The numbered tags whose name is not empty.
    std::map<unsigned, std::string> GetTags() const;

    // Layers.
    void RegisterLayer(unsigned layer, const std::string& name);
    const OstraStr& LayerToString(unsigned layer) const;
    unsigned StringToLayer(const std::string& name) const;

    // Sorting layers: addressed by index, by unique ID, or by value (index minus the default index).
    int GetSortingLayerCount() const { return (int)m_SortingLayers.size(); }
    unsigned GetSortingLayerUniqueID(int index) const;
    OstraStr GetSortingLayerName(int index) const;
    unsigned GetSortingLayerUniqueIDFromValue(int value) const;
    int GetSortingLayerIndexFromValue(int value) const;
    int GetSortingLayerValueFromUniqueID(int uniqueID) const;
    int GetSortingLayerValueFromName(const OstraStr& name) const;
    unsigned GetSortingLayerUniqueIDFromName(const OstraStr& name) const;
    OstraStr GetSortingLayerNameFromUniqueID(int uniqueID) const;
    bool IsSortingLayerUniqueIDValid(int uniqueID) const;
    void FindDefaultLayerIndex();
    void AddDefaultLayerIfNeeded();
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    // Replaces the sorting layers (the project settings own their order) and finds the default.
    void SetSortingLayers(const std::vector<SortingLayerEntry>& layers);

    // Back to the built-in tags, layers and the single "Default" sorting layer.
    void RegisterDefaultTagsAndLayerMasks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Recreated before use when a clean-up has released them.
    void EnsureMaps();
    int FindSortingLayerByUniqueID(unsigned uniqueID) const;
    int FindSortingLayerByName(const OstraStr& name) const;

    StringToTagMap* m_StringToTag;
    TagToStringMap* m_TagToString;
    StringToLayerMap* m_StringToLayer;
    OstraStr m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex;
};

// The tag manager in its manager-context slot, or null.
TagManager* GetTagManager();

void RegisterClass_TagManager();
