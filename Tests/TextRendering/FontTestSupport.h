#pragma once
// The font suites' fixture: the texture and font classes registered over a device that records
// every sub-rectangle upload, and fonts made as a loader would make them.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"

namespace fonttest
{
using TextRendering::CharacterInfo;
using TextRendering::Font;

const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

inline std::vector<char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct SubUpload
{
    int x, y, width, height, bytes;
};

class SubUploadDevice : public RecordingGfxDevice
{
public:
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y, int width,
                                int height, TextureFormat format, TextureColorSpace colorSpace) override
    {
        uploads.push_back(SubUpload{x, y, width, height, srcSize});
        RecordingGfxDevice::UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format,
                                                   colorSpace);
    }
    std::vector<SubUpload> uploads;
};

class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotSupport = 2;
        m_Device = new SubUploadDevice();
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_NamedObject();
        RegisterClass_Font();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        // The device's own font folders would make the results depend on the machine.
        std::vector<std::string> none;
        TextRendering::SetFontFolders(&none);
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        TextRendering::SetFontFolders(nullptr);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
        for (const std::string& folder : m_Folders)
            system(("rm -rf '" + folder + "'").c_str());
    }
    template<class T>
    T& New()
    {
        T* object = static_cast<T*>(ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(object);
        m_Objects.push_back(object);
        return *object;
    }
    // A dynamic font over an embedded file, with its own texture, awake as after a load.
    Font& NewDynamicFont(const std::string& file, int size)
    {
        Font& font = New<Font>();
        font.m_ConvertCase = TextRendering::kDynamicFont;
        font.m_FontSize = size;
        font.m_FontData = ReadFileBytes(std::string(kDejaVuFolder) + "/" + file);
        font.m_FontNames.push_back("Test");
        font.m_Texture = PPtr<Texture>(&New<Texture2D>());
        font.AwakeFromLoad(0);
        return font;
    }
    // Destroys an object New made before the case ends (cases that make many large ones).
    void DestroyNow(Object& object)
    {
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &object));
        DestroySingleObject(&object);
    }
    std::string NewFolder()
    {
        char folder[] = "/tmp/fonttest-XXXXXX";
        EXPECT_NE(nullptr, mkdtemp(folder));
        m_Folders.push_back(folder);
        return folder;
    }
    static void CopyFile(const std::string& from, const std::string& to)
    {
        std::vector<char> bytes = ReadFileBytes(from);
        std::ofstream out(to, std::ios::binary);
        out.write(bytes.data(), (std::streamsize)bytes.size());
    }

    SubUploadDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<Object*> m_Objects;
    std::vector<std::string> m_Folders;
};

// Size 10: ascent 8, descent -2, line spacing 12. LayoutGlyph quads reach 8 above and 2 below the baseline.
struct LayoutGlyph
{
    uint16_t code;
    float advance;
};
const LayoutGlyph kGlyphs[] = {{' ', 3}, {'a', 6}, {'b', 7}, {'A', 8}, {'V', 8},
                               {'<', 5}, {'>', 5}, {'/', 4}, {'i', 3}, {'x', 6}};

// A baked size-10 font set by hand: ascent 8, descent -2, line spacing 12, and each glyph's quad
// spanning its advance, 8 above and 2 below the baseline, so that every position is exact.
template<class Glyphs>
inline void SetHandMadeGlyphs(Font& font, const Glyphs& glyphs, float pixelScale)
{
    font.m_FontSize = 10;
    font.m_Ascent = 8.0f;
    font.m_Descent = -2.0f;
    font.m_LineSpacing = 12.0f;
    font.m_PixelScale = pixelScale;
    for (const auto& glyph : glyphs)
    {
        CharacterInfo info;
        info.index = glyph.code;
        info.advance = glyph.advance;
        info.vert = Rectf(0.0f, 8.0f, glyph.advance, -10.0f);
        info.uv = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
        font.m_CharacterRects.push_back(info);
    }
}

// Layouts over a baked font whose metrics are set by hand, so that every position is exact.
class BakedLayoutFontTest : public FontTest
{
protected:
    Font& NewBakedFont(bool withSpace = true)
    {
        Font& font = New<Font>();
        font.m_FontSize = 10;
        font.m_Ascent = 8.0f;
        font.m_Descent = -2.0f;
        font.m_LineSpacing = 12.0f;
        font.m_PixelScale = 1.0f;
        font.m_CharacterPadding = 1;
        for (const LayoutGlyph& glyph : kGlyphs)
        {
            if (glyph.code == ' ' && !withSpace)
                continue;
            CharacterInfo info;
            info.index = glyph.code;
            info.advance = glyph.advance;
            // x has a left bearing of 1, so that its quad and its cursor measure differently.
            float bearing = glyph.code == 'x' ? 1.0f : 0.0f;
            info.vert = Rectf(bearing, 8.0f, glyph.advance, -10.0f);
            info.uv = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
            font.m_CharacterRects.push_back(info);
        }
        font.m_KerningValues.push_back({{'A', 'V'}, -2.0f});
        font.AwakeFromLoad(0);
        return font;
    }
};

inline std::vector<uint16_t> Utf16(const char* text)
{
    std::vector<uint16_t> out;
    for (const char* c = text; *c; ++c)
        out.push_back((uint16_t)(unsigned char)*c);
    return out;
}
} // namespace fonttest
