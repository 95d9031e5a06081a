#pragma once
// The materials a terrain is drawn with: one per alpha map for the close patches (the first pass
// blends layers 0-3 through alpha map 0, each further pass the next four over it) and one for the
// distant patches. Made from the material kind's three shaders, or from a custom template's.
#include <stdint.h>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"

class Material;
class Shader;
class TerrainData;

class SplatMaterials
{
public:
    enum { kMaxPasses = 8 };

    SplatMaterials(const PPtr<TerrainData>& data, const PPtr<Material>& templateMaterial, const char** shaderNames,
                   const ColorRGBA32& legacySpecular, float legacyShininess);
    ~SplatMaterials();

    void SetTerrainData(const PPtr<TerrainData>& data);
    void SetTemplateMaterial(const PPtr<Material>& templateMaterial, const char** shaderNames);
    void SetSpecular(const ColorRGBA32& specular, float shininess);
    void UpdateMaterials();
    // The pass materials in order, up to the first missing one.
    void GetMaterials(dynamic_array<Material*>& out) const;
    Material* GetSplatBaseMaterial() const;
    // Whether any pass material's shader reads per-layer metallic values, smoothness or specular
    // colours (its "_Metallic0", "_Smoothness0", "_Specular0").
    bool HasMetallic() const;
    bool HasSmoothness() const;
    bool HasSpecular() const;
    void DestroyMaterials();
    // Scripts may destroy the hidden materials and the base map: those gone are made again and the
    // materials given the current base map (called before drawing).
    void RecreateLostMaterials();

    Shader* GetFirstPassShader() const;
    Shader* GetAddPassShader() const;
    Shader* GetBaseMapShader() const;

    // The three shader names of a built-in material kind (0 standard, 1 legacy diffuse, 2 legacy
    // specular); kind 3 (custom) reads as kind 0.
    static const char** GetShaderNames(int materialKind);

private:
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void LoadSplatShaders();
    void UpdateSplatMaterials(Material* templateMaterial, bool legacy);
    void UpdateBaseMapMaterial(Material* templateMaterial, bool legacy);
    void ApplyLegacySpecular(Material& material) const;
    bool AnyPassHas(const ZazovoDor::KeptPropertyName& name) const;

    PPtr<TerrainData> m_TerrainData;
    PPtr<Material> m_TemplateMaterial;
    int64_t m_TemplateCRC;
    PPtr<Shader> m_TemplateShader;
    const char* m_ShaderNames[3];
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    PPtr<Shader> m_BaseMapShader;
    PPtr<Shader> m_FirstPassShader;
    PPtr<Shader> m_AddPassShader;
    // By reference: a destroyed material reads as none.
    PPtr<Material> m_Materials[kMaxPasses];
    PPtr<Material> m_BaseMapMaterial;
    int m_BoundBaseMapID; // the base map the materials were given
};
