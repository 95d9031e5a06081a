/*
 * Sets pass 0 when the material changes, then writes each value to the property sheet and, if the
 * material holds a different one, to the material too. Such a write only marks the pass stale.
 * ApplyPendingValues, called before a draw, sets it again once however many values changed.
 */
#include "Runtime/Camera/Renderers/MaterialStateCache.h"

#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture.h"

MaterialStateCache::MaterialStateCache(GfxDevice& device)
    : m_Material(nullptr), m_Pass(0), m_Channels(nullptr), m_ValuesChanged(false), m_Properties(kMemTempAlloc), m_Device(device)
{
}

void MaterialStateCache::SetMaterial(Material* material)
{
    // A repeated material keeps its channels and any pending change.
    if (material == m_Material)
        return;
    m_Material = material;
    m_Pass = 0;
    m_Channels = material != nullptr ? material->SetPassSlow(0, *g_SharedPassContext, 0, true) : nullptr;
    m_ValuesChanged = false;
}

void MaterialStateCache::ApplyPendingValues()
{
    if (!m_ValuesChanged || m_Material == nullptr)
        return;
    m_Channels = m_Material->SetPassSlow(m_Pass, *g_SharedPassContext, 0, true);
    m_ValuesChanged = false;
}

void MaterialStateCache::SetTexture(ZazovoDor::FastPropertyName name, Texture* texture)
{
    // Null leaves the sheet's earlier texture in place.
    if (texture == nullptr)
        return;
    m_Properties.SetTextureWithNoAuxiliaryProperties(name, texture->GetTextureID(), texture->GetDimension());
    if (m_Material != nullptr && m_Material->GetTexture(name) != texture)
    {
        m_Material->SetTexture(name, texture);
        m_ValuesChanged = true;
    }
}

void MaterialStateCache::SetFloat(ZazovoDor::FastPropertyName name, float value)
{
    m_Properties.SetFloat(name, value);
    // With 0.5 on the material, 0.7 is stored and flagged; a second 0.7 changes only the sheet.
    if (m_Material != nullptr && m_Material->GetFloat(name) != value)
    {
        m_Material->SetFloat(name, value);
        m_ValuesChanged = true;
    }
}
