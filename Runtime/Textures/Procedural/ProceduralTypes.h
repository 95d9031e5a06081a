#pragma once
// The records a procedural material keeps from its file: its inputs (values, list items, the
// image inputs' hand-over records) and the description of each output texture. Generation is not
// available on this platform: the records are read, copied and saved, and their stored values read.
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Serialize/Hash128Traits.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Texture2D;
class ProceduralTexture;
class Image;

// Scalars a value of each graph type code holds (-1: none); codes above the table have none.
// Shared by the preset text and the visibility expressions' component check.
extern const int8_t kSubstanceInputScalarCounts[11];
int SubstanceInputScalarCount(int internalType);
// Whether the graph type code writes its scalars as integers.
bool SubstanceInputIsIntegerType(int internalType);

enum
{
    kSubstanceInputTypeBoolean = 0,
    kSubstanceInputTypeImage = 8,
    kSubstanceInternalTypeImage = 5
};

enum
{
    kSubstanceInputFlagCached = 0x4,
    kSubstanceInputFlagDirty = 0x8
};

// A labelled string stored as a plain string.
template<>
struct SerializeTraits<OstraStr>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "string"; }
    template<class TransferFunction>
    static void Transfer(OstraStr& data, TransferFunction& transfer)
    {
        core::string stored(data.c_str(), data.size());
        SerializeTraits<core::string>::Transfer(stored, transfer);
        if (transfer.IsReading())
            data.assign(stored.c_str(), stored.size());
    }
};

struct SubstanceValue
{
    float scalar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    OstraStr text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

struct SubstanceInput
{
    OstraStr name;
    OstraStr label;
    OstraStr group;
    OstraStr visibleIf;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    std::vector<OstraStr> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kSubstanceInputFlagDirty;
    std::set<uint32_t> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The data an image input would hand to a generation engine. The image and the 16-bit buffer are
// owned by the record and never shared by copies.
class TextureInput
{
public:
    TextureInput() = default;
    TextureInput(const TextureInput& other) { CopyFrom(other); }
    TextureInput& operator=(const TextureInput& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    ~TextureInput() { Clean(); }

    bool HasImage() const { return m_Image != nullptr; }
    Image* GetImage();
    uint16_t* GetBuffer() const { return m_Buffer; }
    // Frees the previous buffer and takes `buffer` (allocated under the "Substance" label).
    void SetBuffer(uint16_t* buffer);
    void ClearImage();
    void Clean();
    // Clean, then the description fields; image and buffer are not copied.
    void CopyFrom(const TextureInput& other);
    // Grayscale and/or 16-bit conversion of the 8-bit RGB image; `bytesPerPixel` is the
    // destination's. The buffer grows to what the conversion writes.
    void CheckFor16bOrGrayscaleConversion(bool grayscale, bool sixteenBits, int bytesPerPixel);

    int32_t texture = 0;
    const void* pixels = nullptr;
    int32_t level0Width = 0;
    int32_t level0Height = 0;
    int32_t pixelFormat = 0;
    uint64_t mipmapCount = 0;

private:
    Image* m_Image = nullptr;
    uint16_t* m_Buffer = nullptr;
    size_t m_BufferCount = 0;
};

// The description of one output: kept in each texture and once per output by its material.
struct ProceduralTextureData
{
    int32_t texture = 0; // instance ID of the ProceduralTexture
    int32_t type = 0;
    uint32_t statusFlags = 0;
    int32_t alphaSource = 0;
    int32_t runtimeTextureFormat = 0;
    int32_t format = 0; // 1 is raw output, the only one read back
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint64_t substanceTextureUID = 0;
    uint64_t alphaSourceUID = 0;
    int32_t uploadState = 0; // 0 nothing, 1 placeholder, 3 baked image
    bool texturePresent = false;
    int32_t usageCopy = 0;

    enum { kStatusOnDevice = 0x2 };
    enum { kUploadNone = 0, kUploadPlaceholder = 1, kUploadBaked = 3 };
    enum { kFormatRaw = 1 };

    uint32_t GetOutputUID() const { return (uint32_t)(substanceTextureUID >> 32); }
    void SetSubstanceShuffledUID(uint32_t uid)
    {
        substanceTextureUID = (substanceTextureUID & 0xFFFFFFFF00000000ull) | uid;
    }
    void CopyFromData(const ProceduralTextureData& other) { *this = other; }
    // With a texture: its own data, its usage mode and its valid-and-sized test; null: defaults.
    void CopyFromTexture(ProceduralTexture* texture);
    ProceduralTexture* GetProceduralTexture() const;
};

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    if (transfer.IsReading())
        alteredTexturesUID.clear();
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    if (transfer.IsReading())
        flags = (flags & ~(uint32_t)kSubstanceInputFlagCached) | kSubstanceInputFlagDirty;
}
