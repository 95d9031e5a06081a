// The inputs of a procedural material: lookups by name and label, the stored values read back,
// the setters that generation would need (refused here), and the preset text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Texture2D.h"

// Indexed by internal type: how many of an input's scalars are in use, or -1 for types that hold
// none. Type 9, for example, uses three.
const int8_t kSubstanceInputScalarCounts[11] = {1, 2, 3, 4, 1, -1, -1, -1, 2, 3, 4};

// Types outside the table also give -1, which makes GetPreset write an empty value and SetPreset
// skip the line.
int SubstanceInputScalarCount(int internalType)
{
    if (internalType < 0 || internalType > 10)
        return -1;
    return kSubstanceInputScalarCounts[internalType];
}

// Integer inputs still keep their scalars as floats; the distinction matters when they are written
// as text.
bool SubstanceInputIsIntegerType(int internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

// ---- TextureInput ----

Image* TextureInput::GetImage()
{
    // Created on first use and kept until ClearImage, so repeated calls return the same image.
    if (m_Image == nullptr)
        m_Image = OSTRA_NEW(Image, kMemSubstance)();
    return m_Image;
}

// Takes ownership: the buffer must come from kMemSubstance, as it is freed there when replaced.
// Passing the current buffer again keeps it, but the count still drops to 0, so callers set
// m_BufferCount afterwards.
void TextureInput::SetBuffer(uint16_t* buffer)
{
    if (m_Buffer != nullptr && m_Buffer != buffer)
        OSTRA_FREE(kMemSubstance, m_Buffer);
    m_Buffer = buffer;
    m_BufferCount = 0;
}

void TextureInput::ClearImage()
{
    OSTRA_DELETE(m_Image, kMemSubstance);
    // Nulling the pointer lets GetImage create a fresh image later and prevents a second delete.
    m_Image = nullptr;
}

void TextureInput::Clean()
{
    SetBuffer(nullptr);
    ClearImage();
}

// The owned image and buffer are released here and not taken from the other input, so two inputs
// never free the same memory. The pixels pointer is copied as it is, and its storage must outlive
// this use.
void TextureInput::CopyFrom(const TextureInput& other)
{
    Clean();
    texture = other.texture;
    pixels = other.pixels;
    level0Width = other.level0Width;
    level0Height = other.level0Height;
    pixelFormat = other.pixelFormat;
    mipmapCount = other.mipmapCount;
}

// Reads the image as three bytes per pixel and replaces it with 8-bit gray, or fills the 16-bit
// buffer beside it. Without an image, or with neither conversion asked for, nothing changes.
void TextureInput::CheckFor16bOrGrayscaleConversion(bool grayscale, bool sixteenBits, int bytesPerPixel)
{
    if ((!grayscale && !sixteenBits) || m_Image == nullptr || m_Image->GetImageData() == nullptr)
        return;
    const int width = m_Image->GetWidth();
    const int height = m_Image->GetHeight();
    if (width < 1 || height < 1)
        return;
    const size_t pixelCount = (size_t)width * (size_t)height;
    const uint8_t* source = m_Image->GetImageData();
    const size_t sourceBytes = pixelCount * 3;
    if (grayscale && !sixteenBits)
    {
        Image* gray = OSTRA_NEW(Image, kMemSubstance)(width, height, kTexFormatAlpha8);
        uint8_t* out = gray->GetImageData();
        // The plain average of the three bytes, rounded down: (10, 20, 34) sums to 64 and gives
        // 21.
        for (size_t i = 0; i < pixelCount; ++i)
            out[i] = (uint8_t)((source[i * 3] + source[i * 3 + 1] + source[i * 3 + 2]) / 3);
        // Only now may the old image go, because source points into it.
        ClearImage();
        m_Image = gray;
        pixels = gray->GetImageData();
        return;
    }
    // Sixteen-bit values: one per pixel for grayscale, else bytesPerPixel / 2 per pixel.
    const size_t perPixel = grayscale ? 1 : (size_t)(bytesPerPixel > 1 ? bytesPerPixel / 2 : 1);
    const size_t count = pixelCount * perPixel;
    uint16_t* buffer = (uint16_t*)OSTRA_MALLOC(kMemSubstance, count * sizeof(uint16_t));
    // Gray is scaled by 256 before the division, which keeps the fraction the 8-bit path drops: a
    // sum of 64 gives 5461, not 21 * 256 = 5376. Otherwise each byte is multiplied by 257, so 255
    // becomes 65535.
    if (grayscale)
        for (size_t i = 0; i < pixelCount; ++i)
            buffer[i] = (uint16_t)(((source[i * 3] + source[i * 3 + 1] + source[i * 3 + 2]) * 256) / 3);
    else
        for (size_t i = 0; i < count; ++i)
            buffer[i] = i < sourceBytes ? (uint16_t)(source[i] * 257) : 0;
    // SetBuffer resets the count, so the count is stored after it.
    SetBuffer(buffer);
    m_BufferCount = count;
}

// ---- Lookups and values ----

SubstanceInput* ProceduralMaterial::FindSubstanceInput(const char* name)
{
    // The cast to const selects the other overload; without it this function would call itself
    // endlessly.
    return const_cast<SubstanceInput*>(static_cast<const ProceduralMaterial*>(this)->FindSubstanceInput(name));
}

// Names are searched through the whole list before labels, so a name match wins even over an
// earlier input whose label matches. Among duplicates the first wins. The result points into the
// material's own data.
const SubstanceInput* ProceduralMaterial::FindSubstanceInput(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const SubstanceInput& input : m_Data.inputs)
        if (input.name == name)
            return &input;
    for (const SubstanceInput& input : m_Data.inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

std::vector<std::string> ProceduralMaterial::GetSubstanceProperties() const
{
    std::vector<std::string> names;
    for (const SubstanceInput& input : m_Data.inputs)
        names.push_back(std::string(input.name.c_str(), input.name.size()));
    return names;
}

// An unknown name reads as 0, which callers cannot tell from a stored 0. The input's type is not
// checked.
float ProceduralMaterial::GetSubstanceFloat(const char* name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr ? input->value.scalar[0] : 0.0f;
}

bool ProceduralMaterial::GetSubstanceBoolean(const char* name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    // Exactly 0.5 is false; SetSubstanceBoolean passes 1 or 0, well clear of the threshold.
    return input != nullptr && input->value.scalar[0] > 0.5f;
}

Vector4f ProceduralMaterial::GetSubstanceVector(const char* name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // All four scalars are returned, even when the input's type uses fewer.
    return Vector4f(input->value.scalar);
}

ColorRGBAf ProceduralMaterial::GetSubstanceColor(const char* name) const
{
    const Vector4f v = GetSubstanceVector(name);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

int ProceduralMaterial::GetSubstanceEnum(const char* name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return -1;
    const float scalar = input->value.scalar[0];
    // Truncated toward zero; a value no int holds matches no item.
    if (!(scalar > -2147483648.0f && scalar < 2147483648.0f))
        return -1;
    const int value = (int)scalar;
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == value)
            return (int)i;
    return -1;
}

Texture2D* ProceduralMaterial::GetSubstanceTexture(const char* name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    // Other types are refused, so a texture is returned only for image inputs.
    if (input == nullptr || input->internalType != kSubstanceInternalTypeImage)
        return nullptr;
    return input->value.texture;
}

bool ProceduralMaterial::HasNonVoidImageInput() const
{
    // An image input with no texture assigned does not count.
    for (const SubstanceInput& input : m_Data.inputs)
        if (input.type == kSubstanceInputTypeImage && static_cast<Texture2D*>(input.value.texture) != nullptr)
            return true;
    return false;
}

bool ProceduralMaterial::IsSubstancePropertyCached(const char* name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr && (input->flags & kSubstanceInputFlagCached) != 0;
}

void ProceduralMaterial::CacheSubstanceProperty(const char* name, bool cached)
{
    SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return;
    if (cached)
        input->flags |= kSubstanceInputFlagCached;
    else
        input->flags &= ~(uint32_t)kSubstanceInputFlagCached;
}

// The float, boolean and colour setters all end here, so this one check covers them. The stored
// value stays as it was whatever the check answers.
void ProceduralMaterial::SetSubstanceVector(const char*, const Vector4f&)
{
    // New values are for a generation engine alone; none runs here.
    if (!CheckIfInputModificationIsAllowedAndWarnIfNot())
        return;
}

void ProceduralMaterial::SetSubstanceFloat(const char* name, float value)
{
    SetSubstanceVector(name, Vector4f(value, 0.0f, 0.0f, 0.0f));
}

void ProceduralMaterial::SetSubstanceBoolean(const char* name, bool value)
{
    SetSubstanceFloat(name, value ? 1.0f : 0.0f);
}

void ProceduralMaterial::SetSubstanceColor(const char* name, const ColorRGBAf& value)
{
    SetSubstanceVector(name, Vector4f(value.r, value.g, value.b, value.a));
}

// Makes its own check, as it does not pass through SetSubstanceVector.
void ProceduralMaterial::SetSubstanceEnum(const char*, int)
{
    if (!CheckIfInputModificationIsAllowedAndWarnIfNot())
        return;
}

void ProceduralMaterial::SetSubstanceTexture(const char*, Texture2D*)
{
    if (!CheckIfInputModificationIsAllowedAndWarnIfNot())
        return;
}

void ProceduralMaterial::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    // Written straight into the input, not through SetSubstanceVector, so the size is stored
    // without the modification check. A material lacking this input keeps just the two members.
    // Nothing is rebuilt here.
    if (SubstanceInput* input = FindSubstanceInput("$outputsize"))
    {
        input->value.scalar[0] = (float)width;
        input->value.scalar[1] = (float)height;
    }
}

// The rate is an interval in milliseconds, while time is in seconds: a rate of 40 lets an update
// through once more than 0.04 has passed. Zero or less turns animation off.
void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // A time earlier than the last one, as after a clock restart, updates at once instead of
    // waiting for the clock to catch up.
    if (time < m_LastAnimationTime || time > m_LastAnimationTime + (float)m_AnimationUpdateRate / 1000.0f)
    {
        m_LastAnimationTime = time;
        SetSubstanceFloat("$time", time);
        RebuildTextures();
    }
}

bool ProceduralMaterial::IsProceduralInputVisible(const char* name) const
{
    // The leading :: is needed, since the member of the same name would otherwise hide the free
    // function.
    return ::IsProceduralInputVisible(this, OstraStr(name));
}

// ---- Preset text ----

std::string ProceduralMaterial::GetPreset() const
{
    std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
    text += Format(" <sbspreset pkgurl=\"pkg://%s/%s\" description=\"Exported from Ostra\" label=\"ostra\">\n", GetName(),
                   GetName());
    for (const SubstanceInput& input : m_Data.inputs)
    {
        std::string value;
        const int count = SubstanceInputScalarCount(input.internalType);
        const bool integers = SubstanceInputIsIntegerType(input.internalType);
        // A count of -1 runs no iterations, leaving the value empty. Two float scalars 0.5 and 1
        // give "0.500000,1.000000".
        for (int i = 0; i < count; ++i)
        {
            if (i != 0)
                value += ",";
            const float scalar = input.value.scalar[i];
            if (!integers)
                value += Format("%f", scalar);
            else
                // Truncated toward zero; a value no int holds is written as 0.
                value += Format("%d", (scalar > -2147483648.0f && scalar < 2147483648.0f) ? (int)scalar : 0);
        }
        // Each input stays on a single line because SetPreset reads the text line by line and
        // looks for these attribute names.
        text += Format(" <presetinput identifier=\"%s\" uid=\"%u\" type=\"%d\" value=\"%s\"/>\n", input.name.c_str(),
                       input.internalIdentifier, input.internalType, value.c_str());
    }
    text += " </sbspreset>\n";
    text += "</sbspresets>\n";
    return text;
}

// Returns the line at position without its newline and moves position past it. For "a\nb" the
// calls give "a" with position 2, then "b" with position 3. A blank line and the end of the text
// both return an empty string, so callers test position to tell them apart.
std::string ProceduralPreset_getLine(size_t& position, const std::string& text)
{
    if (position >= text.size())
    {
        position = text.size();
        return std::string();
    }
    const size_t end = text.find('\n', position);
    std::string line;
    if (end == std::string::npos)
    {
        line = text.substr(position);
        position = text.size();
    }
    else
    {
        line = text.substr(position, end - position);
        position = end + 1;
    }
    return line;
}

// Splits the quoted, comma-separated list after the first occurrence of key and returns the number
// of items. A missing key or an empty list gives 0; "1,,2" gives three items with an empty middle
// one, while "1,2," gives two.
int ProceduralPreset_parseValues(std::vector<std::string>& values, const std::string& key, const std::string& line)
{
    values.clear();
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return 0;
    const std::string rest = line.substr(at + key.size());
    // The length test comes first so that both characters can be read; the equals sign and quote
    // must follow the key directly.
    if (rest.size() <= 2 || rest[0] != '=' || rest[1] != '"')
        return 0;
    std::string current;
    for (size_t i = 2; i < rest.size() && rest[i] != '"'; ++i)
    {
        if (rest[i] == ',')
        {
            values.push_back(current);
            current.clear();
        }
        else
            current += rest[i];
    }
    if (!current.empty())
        values.push_back(current);
    return (int)values.size();
}

// False means only that the first line lacks the expected format version. After that, lines that
// do not fit are skipped one by one and the result is still true.
bool ProceduralMaterial::SetPreset(const std::string& text)
{
    size_t position = 0;
    std::string line = ProceduralPreset_getLine(position, text);
    if (line.find("formatversion=\"1.0\"") == std::string::npos)
        return false;
    std::vector<std::string> values;
    // The condition looks at the line read last, so the closing tag ends the loop after passing
    // through the body, where it is skipped for lacking "presetinput".
    while (position < text.size() && line.find("/sbspreset") == std::string::npos)
    {
        line = ProceduralPreset_getLine(position, text);
        if (line.find("presetinput") == std::string::npos)
            continue;
        if (ProceduralPreset_parseValues(values, "identifier", line) != 1)
            continue;
        const std::string identifier = values[0];
        SubstanceInput* input = FindSubstanceInput(identifier.c_str());
        // These two inputs are never taken from a preset; the output size is written by SetSize.
        if (input == nullptr || identifier == "$normalformat" || identifier == "$outputsize")
            continue;
        if (ProceduralPreset_parseValues(values, "type", line) != 1)
            continue;
        const int type = atoi(values[0].c_str());
        // A preset type differing from the input's own is skipped, since the type decides how many
        // scalars are expected.
        if (type == kSubstanceInternalTypeImage || type != input->internalType)
            continue;
        const int count = SubstanceInputScalarCount(type);
        // The number of values must match exactly: type 2 needs three, so "1,2" is skipped. The
        // table's maximum of four also keeps the index below within the vector.
        if (ProceduralPreset_parseValues(values, "value", line) != count || count <= 0)
            continue;
        Vector4f vector(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
            vector[i] = (float)atof(values[i].c_str());
        // Goes through the same modification check as a direct set; components beyond count are
        // passed as 0.
        SetSubstanceVector(identifier.c_str(), vector);
    }
    // One rebuild after the whole text, not one per input.
    RebuildTextures();
    return true;
}
