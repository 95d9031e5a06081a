/*
 * Gathers saved values from a shader's sheet or from another saved sheet, and later pushes them
 * into a run-time sheet. Both ways of gathering keep the value of a name that is already present,
 * so the one that runs first wins. Pushing overwrites instead, but touches only properties that
 * the target declares. The sorted copies at the end serve writing, since the maps do not order
 * their keys by text.
 */
#include "Runtime/Shaders/Materials/OstraPropertySheet.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"

typedef ShaderPropertySheet Sheet;

OstraPropertySheet& OstraPropertySheet::operator=(const OstraPropertySheet& other)
{
    if (this != &other)
    {
        m_TexEnvs = other.m_TexEnvs;
        m_Floats = other.m_Floats;
        m_Colors = other.m_Colors;
    }
    return *this;
}

void OstraPropertySheet::Clear()
{
    m_Colors.clear();
    m_Floats.clear();
    m_TexEnvs.clear();
}

bool OstraPropertySheet::AddNewZazovodorProps(const ShaderPropertySheet& shaderProps)
{
    bool added = false;
    // Properties of one type occupy one index range, end excluded. The second member of insert's
    // result is true only for a new name, so a sheet that already has everything returns false.
    for (int i = shaderProps.GetTypeBegin(Sheet::kShaderPropFloat); i < shaderProps.GetTypeEnd(Sheet::kShaderPropFloat); ++i)
        added |= m_Floats.insert(std::make_pair(shaderProps.GetPropertyName(i), shaderProps.GetFloatValueInsRGBSpace(i))).second;

    for (int i = shaderProps.GetTypeBegin(Sheet::kShaderPropVector); i < shaderProps.GetTypeEnd(Sheet::kShaderPropVector); ++i)
    {
        // Vectors that belong to a texture are not saved as colours; the texture loop below stores
        // the placement in the texture's own entry.
        if (shaderProps.IsTextureAuxiliary(i))
            continue;
        const Vector4f v = shaderProps.GetVectorValueInsRGBSpace(i);
        added |= m_Colors.insert(std::make_pair(shaderProps.GetPropertyName(i), ColorRGBAf(v.x, v.y, v.z, v.w))).second;
    }

    const int vectorBegin = shaderProps.GetTypeBegin(Sheet::kShaderPropVector);
    const int vectorEnd = shaderProps.GetTypeEnd(Sheet::kShaderPropVector);
    for (int i = shaderProps.GetTypeBegin(Sheet::kShaderPropTexture); i < shaderProps.GetTypeEnd(Sheet::kShaderPropTexture); ++i)
    {
        const FastPropertyName name = shaderProps.GetPropertyName(i);
        if (m_TexEnvs.find(name) != m_TexEnvs.end())
            continue;
        // Only the placement is taken from the shader. The texture reference stays unset, so the
        // entry does not record which texture the shader's sheet holds.
        OstraTexEnv env;
        // The index counts from the first vector property: with vectorBegin 4 and index 2,
        // property 6 is read. Its value (2, 3, 0.5, 0) becomes scale (2, 3) and offset (0.5, 0). A
        // negative or out-of-range index keeps scale 1 and offset 0.
        const int st = shaderProps.GetTexture(shaderProps.GetPropertyOffset(i)).scaleOffsetIndex;
        if (st >= 0 && vectorBegin + st < vectorEnd)
        {
            const Vector4f v = shaderProps.GetVector(shaderProps.GetPropertyOffset(vectorBegin + st));
            env.m_Scale = Vector2f(v.x, v.y);
            env.m_Offset = Vector2f(v.z, v.w);
        }
        m_TexEnvs.insert(std::make_pair(name, env));
        added = true;
    }
    return added;
}

void OstraPropertySheet::AddNewSerializedProps(const OstraPropertySheet& other)
{
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

void OstraPropertySheet::AssignDefinedPropertiesTo(ShaderPropertySheet& sheet) const
{
    // Lookups ask for the type as well as the name, so a float saved under a name that the sheet
    // declares as a vector is passed over and stays in the saved map.
    for (const FloatMap::value_type& e : m_Floats)
        if (sheet.FindPropertyIndex(e.first, Sheet::kShaderPropFloat) >= 0)
            sheet.SetFloat(e.first, e.second);
    for (const ColorMap::value_type& e : m_Colors)
        if (sheet.FindPropertyIndex(e.first, Sheet::kShaderPropVector) >= 0)
            sheet.SetVector(e.first, Vector4f(e.second.r, e.second.g, e.second.b, e.second.a));
    for (const TexEnvMap::value_type& e : m_TexEnvs)
    {
        if (sheet.FindPropertyIndex(e.first, Sheet::kShaderPropTexture) < 0)
            continue;
        // A reference that no longer loads binds no texture.
        Texture* texture = e.second.m_Texture;
        // The struct is filled and passed on only when there is a texture. Scale and offset are
        // applied in both cases.
        ShaderTextureInfo info;
        if (texture != nullptr)
            GetMaterialTextureInfo(*texture, info);
        sheet.SetTextureWithPlacement(e.first, texture != nullptr ? &info : nullptr, e.second.m_Scale, e.second.m_Offset);
    }
}

namespace
{
template<class Map, class Vector>
void MakeSorted(const Map& map, Vector& out)
{
    out.clear();
    out.reserve(map.size());
    out.assign(map.begin(), map.end());
    // strcmp orders by byte value, so "_Zoom" comes before "_alpha".
    std::sort(out.begin(), out.end(), [](const typename Vector::value_type& a, const typename Vector::value_type& b) {
        return strcmp(a.first.GetName(), b.first.GetName()) < 0;
    });
}
} // namespace

void OstraPropertySheet_MakeSortedTexEnvs(const OstraPropertySheet::TexEnvMap& map, SortedTexEnvs& out)
{
    MakeSorted(map, out);
}

void OstraPropertySheet_MakeSortedFloats(const OstraPropertySheet::FloatMap& map, SortedFloats& out)
{
    MakeSorted(map, out);
}

void OstraPropertySheet_MakeSortedColors(const OstraPropertySheet::ColorMap& map, SortedColors& out)
{
    MakeSorted(map, out);
}
