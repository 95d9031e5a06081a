#pragma once
// The saved form of a material's property values: texture placements, floats and colours by
// property name. It is what a material stores and what survives a change of shader; rendering
// reads the run-time ShaderPropertySheet built from the shader's defaults and these values.
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Textures/Texture.h"

class ShaderPropertySheet;

namespace savedprops_detail
{
// A Vector2f field ("x", "y") in the stored form.
struct StoredVector2
{
    Vector2f& value;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
    }
};
} // namespace savedprops_detail

class OstraPropertySheet
{
public:
    typedef ZazovoDor::FastPropertyName FastPropertyName;

    struct OstraTexEnv
    {
        Vector2f m_Scale;
        Vector2f m_Offset;
        PPtr<Texture> m_Texture;

        OstraTexEnv() : m_Scale(1.0f, 1.0f), m_Offset(0.0f, 0.0f) {}

        static const char* GetTypeString() { return "OstraTexEnv"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Texture, "m_Texture");
            savedprops_detail::StoredVector2 scale{m_Scale};
            savedprops_detail::StoredVector2 offset{m_Offset};
            transfer.Transfer(scale, "m_Scale");
            transfer.Transfer(offset, "m_Offset");
        }
    };

    typedef std::map<FastPropertyName, OstraTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBAf> ColorMap;

    OstraPropertySheet() {}
    OstraPropertySheet(const OstraPropertySheet& other) = default;
    OstraPropertySheet& operator=(const OstraPropertySheet& other);

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    // Adds what the shader's sheet has and this one lacks (values back in gamma space, texture
    // placements from their "_ST" vectors); true when anything was added. Saved values are never
    // overwritten.
    bool AddNewZazovodorProps(const ShaderPropertySheet& shaderProps);
    // Adds every entry of `other` whose name this sheet lacks.
    void AddNewSerializedProps(const OstraPropertySheet& other);
    // Writes these values into the properties of matching name and type that `sheet` already has.
    void AssignDefinedPropertiesTo(ShaderPropertySheet& sheet) const;

    void Clear();

    static const char* GetTypeString() { return "OstraPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The entries of a map sorted by name text: what a saved sheet writes, so that a file does not
// depend on the order in which names were first seen.
typedef std::vector<std::pair<ZazovoDor::FastPropertyName, OstraPropertySheet::OstraTexEnv>> SortedTexEnvs;
typedef std::vector<std::pair<ZazovoDor::FastPropertyName, float>> SortedFloats;
typedef std::vector<std::pair<ZazovoDor::FastPropertyName, ColorRGBAf>> SortedColors;
void OstraPropertySheet_MakeSortedTexEnvs(const OstraPropertySheet::TexEnvMap& map, SortedTexEnvs& out);
void OstraPropertySheet_MakeSortedFloats(const OstraPropertySheet::FloatMap& map, SortedFloats& out);
void OstraPropertySheet_MakeSortedColors(const OstraPropertySheet::ColorMap& map, SortedColors& out);

namespace savedprops_detail
{
// Stored like a map (type "map", an "Array" of "pair" entries) from an already sorted list.
template<class Vector>
struct SortedMapView
{
    Vector& entries;
    static const char* GetTypeString() { return "map"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(entries);
    }
};

} // namespace savedprops_detail

// A saved colour is stored with the colour flag on its value.
template<>
struct SerializeTraits<std::pair<ZazovoDor::FastPropertyName, ColorRGBAf>>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    static void Transfer(std::pair<ZazovoDor::FastPropertyName, ColorRGBAf>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second", 0x200000);
    }
};

template<class TransferFunction>
void OstraPropertySheet::Transfer(TransferFunction& transfer)
{
    using savedprops_detail::SortedMapView;
    transfer.SetVersion(2);
    if (transfer.IsWriting())
    {
        SortedTexEnvs texEnvs;
        SortedFloats floats;
        SortedColors colors;
        OstraPropertySheet_MakeSortedTexEnvs(m_TexEnvs, texEnvs);
        OstraPropertySheet_MakeSortedFloats(m_Floats, floats);
        OstraPropertySheet_MakeSortedColors(m_Colors, colors);
        SortedMapView<SortedTexEnvs> texEnvView{texEnvs};
        SortedMapView<SortedFloats> floatView{floats};
        SortedMapView<SortedColors> colorView{colors};
        transfer.Transfer(texEnvView, "m_TexEnvs");
        transfer.Transfer(floatView, "m_Floats");
        transfer.Transfer(colorView, "m_Colors");
    }
    else
    {
        // Reading keeps the first of two entries of one name (map insertion).
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
}
