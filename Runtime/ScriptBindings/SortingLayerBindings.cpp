// The sorting-layer export: the static OstraEngine.SortingLayer over the tag manager's sorting
// layers. Without a tag manager there are no layers: no IDs, value and ID 0, empty names.
#include <vector>

#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

namespace
{
// IDs are collected in index order, from 0 to the count minus 1, so an ID's position in the
// returned array is its layer's index in the tag manager.
MonoArray* SortingLayer_CUSTOM_GetSortingLayerIDsInternal()
{
    std::vector<int> ids;
    if (const TagManager* tags = GetTagManager())
        for (int i = 0; i < tags->GetSortingLayerCount(); ++i)
            ids.push_back((int)tags->GetSortingLayerUniqueID(i));
    // The element class and the element size describe the same 32-bit integer and have to change
    // together. The count goes along with the pointer because data() of an empty vector may be
    // null.
    return GraphicsBindingSupport::NewPlainArray(GraphicsBindingSupport::Int32Class(), sizeof(int), ids.size(),
                                                 ids.data());
}
int SortingLayer_CUSTOM_GetLayerValueFromID(int id)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(id) : 0;
}
int SortingLayer_CUSTOM_GetLayerValueFromName(MonoString* name)
{
    const TagManager* tags = GetTagManager();
    // The temporary UTF-8 string lives until the end of the full expression, so the c_str()
    // pointer stays good through the lookup. Splitting this line must keep that string in a named
    // variable.
    return tags != nullptr ? tags->GetSortingLayerValueFromName(OstraStr(ToUTF8(name).c_str())) : 0;
}
int SortingLayer_CUSTOM_NameToID(MonoString* name)
{
    const TagManager* tags = GetTagManager();
    // The cast to int is the same one the ID array uses, so a layer has the same ID in script
    // whichever call returned it.
    return tags != nullptr ? (int)tags->GetSortingLayerUniqueIDFromName(OstraStr(ToUTF8(name).c_str())) : 0;
}
MonoString* SortingLayer_CUSTOM_IDToName(int id)
{
    const TagManager* tags = GetTagManager();
    return scripting_string_new(tags != nullptr ? tags->GetSortingLayerNameFromUniqueID(id).c_str() : "");
}
MonoBoolean SortingLayer_CUSTOM_IsValid(int id)
{
    const TagManager* tags = GetTagManager();
    // && binds tighter than ?:, so the whole test picks 1 or 0, and without a tag manager the
    // lookup is skipped.
    return tags != nullptr && tags->IsSortingLayerUniqueIDValid(id) ? 1 : 0;
}

// Names and handlers pair up by index, so a new export goes at the same position in both tables,
// before the closing nullptr.
const char* const s_SortingLayerNames[] = {
    "OstraEngine.SortingLayer::GetSortingLayerIDsInternal", "OstraEngine.SortingLayer::GetLayerValueFromID",
    "OstraEngine.SortingLayer::GetLayerValueFromName",      "OstraEngine.SortingLayer::NameToID",
    "OstraEngine.SortingLayer::IDToName",                   "OstraEngine.SortingLayer::IsValid",
    nullptr};
const void* const s_SortingLayerFunctions[] = {
    (const void*)&SortingLayer_CUSTOM_GetSortingLayerIDsInternal, (const void*)&SortingLayer_CUSTOM_GetLayerValueFromID,
    (const void*)&SortingLayer_CUSTOM_GetLayerValueFromName,      (const void*)&SortingLayer_CUSTOM_NameToID,
    (const void*)&SortingLayer_CUSTOM_IDToName,                   (const void*)&SortingLayer_CUSTOM_IsValid,
    nullptr};
// Both arrays hold pointers, so equal sizes mean equal entry counts. Two swapped entries still
// compile.
static_assert(sizeof(s_SortingLayerNames) == sizeof(s_SortingLayerFunctions), "one handler per name");
} // namespace

void RegisterSortingLayerInternalCalls()
{
    RegisterBindingTable(s_SortingLayerNames, s_SortingLayerFunctions);
}
