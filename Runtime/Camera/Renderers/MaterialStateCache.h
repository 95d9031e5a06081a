#pragma once
// Drawing one material again and again with changing properties: the material's pass 0 is set once
// (when the material changes) and the properties collect in a sheet the caller pushes to the device
// before each draw.
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

class ChannelAssigns;
class GfxDevice;
class Material;
class Texture;

class MaterialStateCache
{
public:
    explicit MaterialStateCache(GfxDevice& device);

    void SetMaterial(Material* material);
    // The texture's identifier and dimension, without its size and placement properties. A program
    // whose parameters the device does not list takes only what the pass sets, so a changed value
    // also goes on the material and ApplyPendingValues sets the pass again.
    void SetTexture(ZazovoDor::FastPropertyName name, Texture* texture);
    void SetFloat(ZazovoDor::FastPropertyName name, float value);
    // Before a draw: sets the pass again when a value changed since it was set.
    void ApplyPendingValues();

    GfxDevice& GetDevice() const { return m_Device; }
    const ChannelAssigns* GetChannels() const { return m_Channels; }
    ShaderPropertySheet& GetProperties() { return m_Properties; }

private:
    Material* m_Material;
    int m_Pass;
    const ChannelAssigns* m_Channels;
    bool m_ValuesChanged;
    ShaderPropertySheet m_Properties;
    GfxDevice& m_Device;
};
