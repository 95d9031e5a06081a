// The stored form of a material (version 6) for every transfer kind.
#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/ShaderTags.h"

IMPLEMENT_OBJECT_SERIALIZE(Material)

namespace
{
typedef std::vector<std::pair<core::string, core::string> > StringTagList;
} // namespace

// One body serves reading, writing and transfers that do neither, so both branches below must
// visit stringTagMap at the same place, between the render queue and the saved properties.
template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    // A material saved before its properties were built still lists every property of its shader.
    if (transfer.IsWriting() && (m_SharedMaterialData == nullptr || !m_SharedMaterialData->propertiesValid))
        AddDefaultShaderPropertiesToSavedProperties();

    transfer.Transfer(m_Shader, "m_Shader");
    // The keywords travel through a core::string copy. Only a reading transfer copies the text
    // back, so writing leaves the member untouched.
    core::string keywordText(m_ShaderKeywords.c_str());
    transfer.Transfer(keywordText, "m_ShaderKeywords");
    if (transfer.IsReading())
        m_ShaderKeywords = OstraStr(keywordText.c_str(), keywordText.size());
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

    // The tag overrides are stored by name, ascending by tag name text.
    if (transfer.IsWriting())
    {
        StringTagList tags;
        // Tag ids are numbers of the current run's tag table, so both the tag and its value are
        // turned into text before they are stored.
        if (m_SharedMaterialData != nullptr)
            for (const std::pair<int, int>& t : m_SharedMaterialData->overrideTags)
                tags.push_back(std::make_pair(core::string(shadertag::GetShaderTagName(t.first)),
                                              core::string(shadertag::GetShaderTagName(t.second))));
        std::sort(tags.begin(), tags.end(), [](const StringTagList::value_type& a, const StringTagList::value_type& b) {
            return strcmp(a.first.c_str(), b.first.c_str()) < 0;
        });
        // The view only refers to the sorted vector, which must outlive the transfer, and presents
        // it in the stored form of a map.
        savedprops_detail::SortedMapView<StringTagList> view{tags};
        transfer.Transfer(view, "stringTagMap");
    }
    else
    {
        // A transfer that neither reads nor writes also comes here. It sees the field through an
        // empty map and leaves the overrides alone.
        std::map<core::string, core::string> tags;
        transfer.Transfer(tags, "stringTagMap");
        if (transfer.IsReading())
        {
            // The shared data is created first and then unshared, so that SetOverrideTag has data
            // to write to and the overrides stay with this material.
            CreateSharedDataIfNeeded();
            UnshareMaterialData();
            for (const std::pair<const core::string, core::string>& t : tags)
                SetOverrideTag(shadertag::GetShaderTagID(t.first.c_str()), shadertag::GetShaderTagID(t.second.c_str()));
        }
    }

    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
