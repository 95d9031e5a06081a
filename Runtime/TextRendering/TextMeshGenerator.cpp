#include "Runtime/TextRendering/TextMeshGenerator.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"

namespace TextRendering
{
namespace
{
typedef std::vector<TextMeshGenerator*> GeneratorList;
RuntimeStatic<GeneratorList> gGenerators(kMemFont);
RegisterRuntimeInitializeAndCleanup gGeneratorsRegistration(&RuntimeStatic<GeneratorList>::StaticInitialize,
                                                            &RuntimeStatic<GeneratorList>::StaticDestroy, 0,
                                                            &gGenerators);

GeneratorList& Generators()
{
    return *gGenerators.EnsureInitialized();
}

int gBuiltinFontID = 0;

bool SameText(const UTF16String& a, const UTF16String& b)
{
    if (a.length != b.length)
        return false;
    return a.length == 0 || memcmp(a.text, b.text, (size_t)a.length * sizeof(uint16_t)) == 0;
}

float RoundIf(bool round, float value)
{
    return round ? floorf(value + 0.5f) : value;
}
} // namespace

Font* GetBuiltinFont()
{
    if (gBuiltinFontID != 0)
    {
        Object* object = Object::IDToPointer(gBuiltinFontID);
        if (object != nullptr && object->IsDerivedFrom(Font::GetClassIDStatic()))
            return static_cast<Font*>(object);
    }
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return nullptr;
    Font* font = GetBuiltinResourceManager().GetResource<Font>("Arial.ttf");
    gBuiltinFontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

TextMeshGenerator::TextMeshGenerator(const UTF16String& text, Font& font, int anchor, int alignment, float wrapWidth,
                                     float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                     ColorRGBA32 color, float pixelsPerUnit, int fontSize, int fontStyle)
    : m_Font(&font), m_Anchor(anchor), m_PixelCorrect(pixelCorrect), m_WrapWidth(wrapWidth), m_Alignment(alignment),
      m_LineSpacing(lineSpacing), m_TabSize(tabSize), m_RichText(richText), m_FontSize(fontSize),
      m_PixelsPerUnit(pixelsPerUnit), m_FontStyle(fontStyle), m_Color(color)
{
    m_Text.CopyString(text);
}

TextMeshGenerator::~TextMeshGenerator()
{
    if (Mesh* mesh = m_Mesh)
        DestroySingleObject(mesh);
}

Mesh* TextMeshGenerator::GetMesh() const
{
    return m_Mesh;
}

Font* TextMeshGenerator::GetFont() const
{
    return m_Font;
}

bool TextMeshGenerator::Matches(const UTF16String& text, int fontID, int anchor, int alignment, float wrapWidth,
                                float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                float pixelsPerUnit, int fontSize, int fontStyle) const
{
    // Cheap fields first; the text's content last.
    if (m_Font.GetInstanceID() != fontID)
        return false;
    if (anchor != kAnyAnchor && (m_Anchor != anchor || m_Alignment != alignment))
        return false;
    return m_WrapWidth == wrapWidth && m_TabSize == tabSize && m_LineSpacing == lineSpacing &&
           m_Text.length == text.length && m_FontSize == fontSize && m_PixelsPerUnit == pixelsPerUnit &&
           m_FontStyle == fontStyle && m_RichText == richText && m_PixelCorrect == pixelCorrect && m_Color == color &&
           SameText(m_Text, text);
}

TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                          float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                          bool pixelCorrect, ColorRGBA32 color, float pixelsPerUnit, int fontSize,
                                          int fontStyle)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    if (font == nullptr)
        return nullptr;

    bool droppedOverride = false;
    if (!font->IsDynamic())
    {
        droppedOverride = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    else
        fontSize = std::min(fontSize, (int)kMaxFontSize);
    if (alignment == kAlignFromAnchor && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;

    const int frame = GetFrameCountForFonts();
    const int fontID = font->GetInstanceID();
    GeneratorList& generators = Generators();
    for (TextMeshGenerator* entry : generators)
        if (entry->Matches(text, fontID, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText, pixelCorrect,
                           color, pixelsPerUnit, fontSize, fontStyle))
        {
            entry->m_LastUsedFrame = frame;
            return entry;
        }

    if (droppedOverride)
        DebugStringToFile("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__, __LINE__,
                          kLogModeWarning, fontID);
    if (anchor == kAnyAnchor)
        anchor = kUpperLeft;
    TextMeshGenerator* entry = new TextMeshGenerator(text, *font, anchor, alignment, wrapWidth, tabSize, lineSpacing,
                                                     richText, pixelCorrect, color, pixelsPerUnit, fontSize, fontStyle);
    entry->Generate();
    entry->m_LastUsedFrame = frame;
    // Generating may rebuild the font's texture, which flushes the cache: append afterwards.
    Generators().push_back(entry);
    return entry;
}

void TextMeshGenerator::Generate()
{
    Font* font = m_Font;
    if (font == nullptr)
        return;
    const int length = m_Text.text != nullptr ? m_Text.length : 0;
    std::vector<UI::UIVertex> vertices((size_t)(4 * (length + 1)));
    // No vertical limit: cached texts are never cut below.
    NativeTextGenerator generator(m_Text, *font, m_Color, m_FontSize, 1.0f, Vector2f(m_WrapWidth, FLT_MAX), m_RichText,
                                  m_FontStyle, m_LineSpacing, m_Alignment, (int)m_TabSize, m_PixelCorrect,
                                  m_PixelsPerUnit, 1.0f, false, false, vertices.data(), (int)vertices.size());
    generator.Setup();
    generator.ProcessString();
    m_Bounds = generator.GetBounds();
    generator.SetMeshData(*this);
}

Mesh& TextMeshGenerator::PrepareMesh()
{
    if (Mesh* mesh = m_Mesh)
    {
        mesh->Clear(true);
        return *mesh;
    }
    Mesh* mesh = static_cast<Mesh*>(ProduceObjectOfType<Mesh>(kMemFont, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mesh);
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    mesh->SetHideFlags(61);
    mesh->MarkInternal();
    m_Mesh = PPtr<Mesh>(mesh);
    return *mesh;
}

void TextMeshGenerator::GarbageCollect()
{
    const int frame = GetFrameCountForFonts();
    GeneratorList& generators = Generators();
    for (size_t i = generators.size(); i-- > 0;)
    {
        TextMeshGenerator* entry = generators[i];
        if (frame - entry->m_LastUsedFrame > kCollectAfterFrames)
        {
            generators.erase(generators.begin() + (ptrdiff_t)i);
            delete entry;
        }
    }
}

void TextMeshGenerator::Flush()
{
    // Taken out first: destroying a mesh must not meet a half-emptied list.
    GeneratorList entries;
    entries.swap(Generators());
    for (size_t i = entries.size(); i-- > 0;)
        delete entries[i];
}

size_t TextMeshGenerator::GetCacheSize()
{
    return Generators().size();
}

Vector2f TextMeshGenerator::GetTextOffset(const RectT<float>& rect) const
{
    const float height = m_Bounds.height;
    Vector2f offset(0.0f, 0.0f);
    if (m_Anchor < 0 || m_Anchor > 8)
        return offset;
    switch (m_Anchor % 3)
    {
    case 0: offset.x = RoundIf(m_PixelCorrect, rect.x); break;
    case 1: offset.x = RoundIf(m_PixelCorrect, rect.x + rect.width * 0.5f); break;
    default: offset.x = RoundIf(m_PixelCorrect, rect.x + rect.width); break;
    }
    switch (m_Anchor / 3)
    {
    case 0: offset.y = RoundIf(m_PixelCorrect, rect.y); break;
    case 1: offset.y = RoundIf(m_PixelCorrect, (rect.y + rect.height + rect.y - height) * 0.5f); break;
    default: offset.y = RoundIf(m_PixelCorrect, rect.y + rect.height - height); break;
    }
    return offset;
}

Vector2f TextMeshGenerator::GetCursorPosition(const RectT<float>& rect, int index) const
{
    if (m_CursorPositions.empty())
        return GetTextOffset(rect);
    index = std::max(0, std::min(index, (int)m_Text.length));
    if ((index + 1) * 4 >= 65536)
        index = NativeTextGenerator::kMaxCharacters;
    // The cut texts keep fewer positions than characters.
    index = std::min(index, (int)m_CursorPositions.size() - 1);
    const Vector2f offset = GetTextOffset(rect);
    return Vector2f(m_CursorPositions[(size_t)index].x + offset.x, m_CursorPositions[(size_t)index].y + offset.y);
}

int TextMeshGenerator::GetCursorIndexAtPosition(const RectT<float>& rect, const Vector2f& point) const
{
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    float h = 0.0f;
    if (Font* font = m_Font)
    {
        const int size = std::min(m_FontSize, (int)kMaxFontSize);
        h = font->m_LineSpacing;
        if (size != 0 && font->m_FontSize != 0)
            h = h * (float)size / (float)font->m_FontSize;
        h = RoundIf(m_PixelCorrect, h);
    }
    const std::vector<Vector2f>& cursors = m_CursorPositions;
    const int n = (int)cursors.size();
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& c = cursors[(size_t)mid];
        if (c.y <= p.y - h)
        {
            lo = mid + 1;
            continue;
        }
        if (c.y > p.y)
        {
            hi = mid - 1;
            continue;
        }
        float nextX;
        if (mid == n - 1)
            nextX = cursors[(size_t)(n - 1)].x;
        else
            nextX = cursors[(size_t)(mid + 1)].y == c.y ? cursors[(size_t)(mid + 1)].x : 10000.0f;
        if ((nextX + c.x) * 0.5f < p.x)
        {
            lo = mid + 1;
            continue;
        }
        float previousX;
        if (mid == 0)
            previousX = cursors[0].x;
        else
            previousX = cursors[(size_t)(mid - 1)].y == c.y ? cursors[(size_t)(mid - 1)].x : -10000.0f;
        if ((previousX + c.x) * 0.5f <= p.x)
            return mid;
        hi = mid - 1;
    }
    return std::max(hi, 0);
}
} // namespace TextRendering
