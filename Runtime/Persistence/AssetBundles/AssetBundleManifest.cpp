/*
 * Answers name-based queries over the stored tables. Each query turns the bundle name into an
 * index by scanning the name table, looks that index up in the info table by binary search, and
 * turns any resulting indices back into names. Lists are cleared first and sorted last, so callers
 * see name order and not stored index order. The queries are const and leave the tables as they
 * were.
 */
#include "Runtime/Persistence/AssetBundles/AssetBundleManifest.h"

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(AssetBundleManifest)

namespace
{
// Works byte by byte on ASCII only, so the result does not depend on the locale and other bytes
// pass through unchanged. For example "UI\Main" becomes "ui/main".
OstraStr NormalizedBundleName(const OstraStr& name)
{
    OstraStr normalized(name);
    for (size_t i = 0; i < normalized.size(); ++i)
    {
        const char c = normalized[i];
        if (c >= 'A' && c <= 'Z')
            normalized[i] = (char)(c - 'A' + 'a');
        else if (c == '\\')
            normalized[i] = '/';
    }
    return normalized;
}
} // namespace

AssetBundleManifest::AssetBundleManifest(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

AssetBundleManifest::~AssetBundleManifest()
{
    ThreadedCleanup();
}

// The lookup is a binary search, so it relies on the names being stored in ascending index order.
// An index without a name yields "", which then appears as an entry in the lists built from it.
OstraStr AssetBundleManifest::GetNameOfIndex(int32_t index) const
{
    NameMap::const_iterator found = m_AssetBundleNames.find(index);
    return found != m_AssetBundleNames.end() ? OstraStr(found->second.c_str()) : OstraStr();
}

int32_t AssetBundleManifest::GetAssetBundleIndex(const OstraStr& name) const
{
    // Only the query is normalised: a stored name matches only when it is in that form itself.
    const OstraStr normalized = NormalizedBundleName(name);
    // The table is ordered by index and not by name, hence the linear scan. If two entries carry
    // the same name, the first stored one wins.
    for (NameMap::const_iterator i = m_AssetBundleNames.begin(); i != m_AssetBundleNames.end(); ++i)
        if (normalized == i->second.c_str())
            return i->first;
    return -1;
}

void AssetBundleManifest::GetAllAssetBundles(NameList& out) const
{
    out.clear();
    for (NameMap::const_iterator i = m_AssetBundleNames.begin(); i != m_AssetBundleNames.end(); ++i)
        out.push_back(OstraStr(i->second.c_str()));
    std::sort(out.begin(), out.end());
}

void AssetBundleManifest::GetAllAssetBundlesWithVariant(NameList& out) const
{
    out.clear();
    for (IndexSet::const_iterator i = m_AssetBundlesWithVariant.begin(); i != m_AssetBundlesWithVariant.end(); ++i)
        out.push_back(GetNameOfIndex(*i));
    std::sort(out.begin(), out.end());
}

Hash128 AssetBundleManifest::GetAssetBundleHash(const OstraStr& name) const
{
    const int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
    {
        std::string message = "AssetBundle with name \"" + std::string(name.c_str(), name.size()) +
                              "\" doesn't exist in the AssetBundleManifest.";
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return Hash128();
    }
    InfoMap::const_iterator info = m_AssetBundleInfos.find(index);
    // A bundle that has a name but no info entry gets the default hash too, this time without a
    // warning.
    return info != m_AssetBundleInfos.end() ? info->second.AssetBundleHash.hash : Hash128();
}

void AssetBundleManifest::CollectDirectDependencies(const OstraStr& name, NameList& out) const
{
    // Clearing comes before the lookup, so an unknown name gives an empty list, just like a bundle
    // without dependencies.
    out.clear();
    const int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
        return;
    InfoMap::const_iterator info = m_AssetBundleInfos.find(index);
    if (info == m_AssetBundleInfos.end())
        return;
    const IndexSet& dependencies = info->second.AssetBundleDependencies;
    for (IndexSet::const_iterator i = dependencies.begin(); i != dependencies.end(); ++i)
        out.push_back(GetNameOfIndex(*i));
    std::sort(out.begin(), out.end());
}

// With 1 depending on 2, and 2 on 3 and 1, a query for 1 collects {1, 2, 3}; erasing 1 leaves the
// names of 2 and 3.
void AssetBundleManifest::CollectAllDependencies(const OstraStr& name, NameList& out) const
{
    out.clear();
    const int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
        return;
    std::set<int32_t> closure;
    CollectAllDependenciesRecursively(index, closure);
    // A cycle back to the bundle does not make it its own dependency.
    closure.erase(index);
    for (std::set<int32_t>::const_iterator i = closure.begin(); i != closure.end(); ++i)
        out.push_back(GetNameOfIndex(*i));
    std::sort(out.begin(), out.end());
}

// Depth first over the stored dependency lists, with an explicit stack: the lists come from a
// file, and a long chain must not exhaust the call stack. The visited set ends cycles.
void AssetBundleManifest::CollectAllDependenciesRecursively(int32_t index, std::set<int32_t>& visited) const
{
    // Each entry is a dependency list and the position to resume at. The pointers go into
    // m_AssetBundleInfos, which must not change during the walk.
    std::vector<std::pair<const IndexSet*, IndexSet::const_iterator> > stack;
    InfoMap::const_iterator info = m_AssetBundleInfos.find(index);
    if (info == m_AssetBundleInfos.end())
        return;
    stack.push_back(std::make_pair(&info->second.AssetBundleDependencies, info->second.AssetBundleDependencies.begin()));
    while (!stack.empty())
    {
        const IndexSet* dependencies = stack.back().first;
        // This refers into the top stack entry, and a push_back may move the entries. The position
        // is therefore advanced before a child is pushed, and the reference is not used after
        // that.
        IndexSet::const_iterator& next = stack.back().second;
        if (next == dependencies->end())
        {
            stack.pop_back();
            continue;
        }
        const int32_t dependency = *next++;
        if (!visited.insert(dependency).second)
            continue;
        // A dependency without an info entry stays in the visited set as a leaf.
        InfoMap::const_iterator child = m_AssetBundleInfos.find(dependency);
        if (child != m_AssetBundleInfos.end())
            stack.push_back(
                std::make_pair(&child->second.AssetBundleDependencies, child->second.AssetBundleDependencies.begin()));
    }
}

void RegisterClass_AssetBundleManifest()
{
    RegisterInitializeClassCallback(AssetBundleManifest::GetClassIDStatic(), &AssetBundleManifest::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
