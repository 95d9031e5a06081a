/*
 * Caches laid-out text meshes so that requests with the same text and settings share one mesh. Get
 * normalises a request, hashes it and searches the bucket of that hash; on a miss it builds an
 * entry, generates its mesh and appends it to both the ordered list and the index. These two must
 * always name the same entries, so GarbageCollect and Flush remove from both. The cache owns its
 * entries: a pointer from Get is good only until one of those two deletes it. The remaining
 * queries place the text in a rectangle and map between characters and points, using the bounds
 * and cursor positions kept in the entry.
 */
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <unordered_map>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"

namespace TextRendering
{
namespace
{
typedef std::vector<TextMeshGenerator*> GeneratorList;
// The cache in its order, and an index from key hashes to the entries of that hash in the same
// order: the first match of a bucket is the first match of the whole cache.
struct GeneratorCache
{
    // Holds the entries the cache owns; the lists in the index point to the same objects and must
    // not delete them.
    GeneratorList entries;
    std::unordered_map<uint32_t, GeneratorList> index;
};
RuntimeStatic<GeneratorCache> gGenerators(kMemFont);
RegisterRuntimeInitializeAndCleanup gGeneratorsRegistration(&RuntimeStatic<GeneratorCache>::StaticInitialize,
                                                            &RuntimeStatic<GeneratorCache>::StaticDestroy, 0,
                                                            &gGenerators);

GeneratorCache& Cache()
{
    return *gGenerators.EnsureInitialized();
}

GeneratorList& Generators()
{
    return Cache().entries;
}

DefaultMeshVertexFormat gTextVertexFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                          (1u << kShaderChannelTexCoord0));

// The multiplication carries bits only upwards, so the final shift brings high bits back down. The
// result depends on the order of the calls, which tells "ab" from "ba".
inline uint32_t Mix(uint32_t hash, uint32_t value)
{
    hash ^= value;
    hash *= 0x9E3779B1u;
    return hash ^ (hash >> 15);
}

// Matches compares floats with ==, where -0 equals +0, so both need one hash or an equal key would
// be sought in the wrong bucket.
inline uint32_t FloatBits(float value)
{
    // -0 equals +0: both hash as +0.
    value += 0.0f;
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// An ID instead of a pointer, so that a destroyed font is noticed at the next lookup.
int gBuiltinFontID = 0;

bool SameText(const UTF16String& a, const UTF16String& b)
{
    if (a.length != b.length)
        return false;
    // Two empty texts are equal without a memcmp, which must not be given null pointers even for
    // zero bytes.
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
        // The type test guards the cast in case the ID now leads to some other object; the font is
        // then looked up afresh.
        if (object != nullptr && object->IsDerivedFrom(Font::GetClassIDStatic()))
            return static_cast<Font*>(object);
    }
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return nullptr;
    Font* font = GetBuiltinResourceManager().GetResource<Font>("Arial.ttf");
    // A failed lookup stores 0, so the next call tries again.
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
    // The entry outlives the caller's string, which in TextMesh::ApplyToMesh is a local, so it
    // needs a text of its own.
    m_Text.CopyString(text);
}

TextMeshGenerator::~TextMeshGenerator()
{
    if (Mesh* mesh = m_Mesh)
        DestroySingleObject(mesh);
}

DefaultMeshVertexFormat& TextMeshGenerator::GetVertexFormat()
{
    return gTextVertexFormat;
}

// Anchor and alignment are deliberately not part of the hash: a lookup with kAnyAnchor accepts
// entries of any anchor and has to reach the same bucket. The other fields that Matches compares
// are mixed in. Equal hashes prove nothing by themselves; Matches decides.
uint32_t TextMeshGenerator::HashKey(const UTF16String& text, int fontID, float wrapWidth, float tabSize,
                                    float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                    float pixelsPerUnit, int fontSize, int fontStyle)
{
    uint32_t hash = Mix(0x811C9DC5u, (uint32_t)fontID);
    hash = Mix(hash, FloatBits(wrapWidth));
    hash = Mix(hash, FloatBits(tabSize));
    hash = Mix(hash, FloatBits(lineSpacing));
    hash = Mix(hash, FloatBits(pixelsPerUnit));
    hash = Mix(hash, (uint32_t)fontSize);
    // The two switches sit at bits 16 and 17, above the style. A style that large would only cause
    // a shared bucket, not a wrong match.
    hash = Mix(hash, (uint32_t)fontStyle | (richText ? 0x10000u : 0u) | (pixelCorrect ? 0x20000u : 0u));
    hash = Mix(hash, (uint32_t)color.r | ((uint32_t)color.g << 8) | ((uint32_t)color.b << 16) | ((uint32_t)color.a << 24));
    hash = Mix(hash, (uint32_t)text.length);
    const uint16_t* units = text.text;
    const int length = units != nullptr ? text.length : 0;
    int i = 0;
    // Takes two UTF-16 units per step: five units make two pairs and one single unit, mixed after
    // the loop.
    for (; i + 1 < length; i += 2)
        hash = Mix(hash, (uint32_t)units[i] | ((uint32_t)units[i + 1] << 16));
    if (i < length)
        hash = Mix(hash, units[i]);
    return hash;
}

// Needs the entry alive, because its stored hash finds the bucket, and expects it to be listed
// there. Emptied buckets are dropped so that the index does not grow with texts long gone.
void TextMeshGenerator::Unindex(TextMeshGenerator* entry)
{
    std::unordered_map<uint32_t, GeneratorList>& index = Cache().index;
    auto bucket = index.find(entry->m_Hash);
    if (bucket == index.end())
        return;
    GeneratorList& list = bucket->second;
    list.erase(std::find(list.begin(), list.end(), entry));
    if (list.empty())
        index.erase(bucket);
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
    // With kAnyAnchor the alignment is ignored along with the anchor.
    if (anchor != kAnyAnchor && (m_Anchor != anchor || m_Alignment != alignment))
        return false;
    return m_WrapWidth == wrapWidth && m_TabSize == tabSize && m_LineSpacing == lineSpacing &&
           m_Text.length == text.length && m_FontSize == fontSize && m_PixelsPerUnit == pixelsPerUnit &&
           m_FontStyle == fontStyle && m_RichText == richText && m_PixelCorrect == pixelCorrect && m_Color == color &&
           SameText(m_Text, text);
}

// Works in a fixed order: settle the font, normalise size, style and alignment, then hash and
// search. Normalising first lets requests that would look the same share an entry. Returns null
// only when neither the given font nor the built-in one is available.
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
        // A font that is not dynamic has no other sizes or styles, so a request for size 20 is
        // stored as size 0 and shares the entry of a plain request.
        droppedOverride = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    else
        fontSize = std::min(fontSize, (int)kMaxFontSize);
    // The anchor's column becomes the alignment: anchor 5 gives 5 % 3 = 2.
    if (alignment == kAlignFromAnchor && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;

    const int frame = GetFrameCountForFonts();
    const int fontID = font->GetInstanceID();
    const uint32_t hash =
        HashKey(text, fontID, wrapWidth, tabSize, lineSpacing, richText, pixelCorrect, color, pixelsPerUnit, fontSize,
                fontStyle);
    {
        std::unordered_map<uint32_t, GeneratorList>& index = Cache().index;
        auto bucket = index.find(hash);
        if (bucket != index.end())
            for (TextMeshGenerator* entry : bucket->second)
                if (entry->Matches(text, fontID, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText,
                                   pixelCorrect, color, pixelsPerUnit, fontSize, fontStyle))
                {
                    // A hit renews the stamp that GarbageCollect looks at.
                    entry->m_LastUsedFrame = frame;
                    return entry;
                }
    }

    // Reached only on a miss, so a text found in the cache on later calls does not repeat the
    // warning.
    if (droppedOverride)
        DebugStringToFile("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__, __LINE__,
                          kLogModeWarning, fontID);
    // Replaced only after the search, which needs the wildcard; the new entry must have a concrete
    // anchor.
    if (anchor == kAnyAnchor)
        anchor = kUpperLeft;
    TextMeshGenerator* entry = new TextMeshGenerator(text, *font, anchor, alignment, wrapWidth, tabSize, lineSpacing,
                                                     richText, pixelCorrect, color, pixelsPerUnit, fontSize, fontStyle);
    entry->m_Hash = hash;
    entry->Generate();
    entry->m_LastUsedFrame = frame;
    // Generating may rebuild the font's texture, which flushes the cache: append afterwards.
    Generators().push_back(entry);
    // Appended in the same order as the list, which keeps the first match of a bucket the first of
    // the cache.
    Cache().index[hash].push_back(entry);
    return entry;
}

// Lays the text out and fills the mesh. If the font is gone the entry stays without a mesh, so
// callers have to check GetMesh for null.
void TextMeshGenerator::Generate()
{
    Font* font = m_Font;
    if (font == nullptr)
        return;
    const int length = m_Text.text != nullptr ? m_Text.length : 0;
    // Four vertices per UTF-16 unit and four spare: 3 units get 16 vertices, and an empty text
    // still gets 4.
    std::vector<UI::UIVertex> vertices((size_t)(4 * (length + 1)));
    // No vertical limit: cached texts are never cut below.
    NativeTextGenerator generator(m_Text, *font, m_Color, m_FontSize, 1.0f, Vector2f(m_WrapWidth, FLT_MAX), m_RichText,
                                  m_FontStyle, m_LineSpacing, m_Alignment, (int)m_TabSize, m_PixelCorrect,
                                  m_PixelsPerUnit, 1.0f, false, false, vertices.data(), (int)vertices.size());
    // Runs before the character count is read, since that count sizes the index buffer, which in
    // turn must be lent before ProcessString.
    generator.Setup();
    // Material 0's triangles: on the stack for short texts, else in temporary memory.
    enum { kStackIndexBytes = 2000, kAlignmentSlack = 15 };
    // Room for (2000 - 15) / 2 = 992 indices. At six per character, 165 characters need 990 and
    // fit, while 166 need 996 and go to the heap buffer.
    uint16_t stackIndices[(kStackIndexBytes - kAlignmentSlack) / sizeof(uint16_t)];
    // Declared outside the branch so that the lent memory lives until SetMeshData has run.
    dynamic_array<uint16_t> heapIndices(kMemTempAlloc);
    const size_t indexCount = 6 * (size_t)std::max(generator.GetCharacterCount(), 0);
    if (indexCount * sizeof(uint16_t) + kAlignmentSlack < kStackIndexBytes)
        generator.LendIndexBuffer(stackIndices, indexCount);
    else
    {
        heapIndices.resize_uninitialized(indexCount);
        generator.LendIndexBuffer(heapIndices.data(), indexCount);
    }
    generator.ProcessString();
    m_Bounds = generator.GetBounds();
    generator.SetMeshData(*this);
}

// Reuses the entry's mesh after clearing it, or makes one if there is none. As in
// TextMesh::GetMesh, the instance ID has to exist before the reference is taken.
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
    // Runs backwards so that an erase shifts only entries already visited; the test before the
    // decrement also copes with an empty list.
    for (size_t i = generators.size(); i-- > 0;)
    {
        TextMeshGenerator* entry = generators[i];
        if (frame - entry->m_LastUsedFrame > kCollectAfterFrames)
        {
            generators.erase(generators.begin() + (ptrdiff_t)i);
            // Before the delete, because Unindex reads the entry's hash.
            Unindex(entry);
            delete entry;
        }
    }
}

void TextMeshGenerator::Flush()
{
    // Taken out first: destroying a mesh must not meet a half-emptied list.
    GeneratorList entries;
    entries.swap(Generators());
    // Cleared before the first delete, so no lookup can reach an entry that is being destroyed.
    Cache().index.clear();
    for (size_t i = entries.size(); i-- > 0;)
        delete entries[i];
}

size_t TextMeshGenerator::GetCacheSize()
{
    return Generators().size();
}

// Gives the place of the layout's origin in a rectangle whose y runs down. For a rectangle at (10,
// 20) of 100 by 50, anchor 4 and text height 10, x is 10 + 50 = 60 and y is (20 + 50 + 20 - 10) /
// 2 = 40. The text's width plays no part here. An anchor outside 0..8 gives a zero offset, not the
// rectangle's corner.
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
    // An index equal to the text's length is allowed and means the place after the last character.
    index = std::max(0, std::min(index, (int)m_Text.length));
    // Takes effect from index 16383 on, where (16383 + 1) * 4 reaches 65536.
    if ((index + 1) * 4 >= 65536)
        index = NativeTextGenerator::kMaxCharacters;
    // The cut texts keep fewer positions than characters.
    index = std::min(index, (int)m_CursorPositions.size() - 1);
    const Vector2f offset = GetTextOffset(rect);
    return Vector2f(m_CursorPositions[(size_t)index].x + offset.x, m_CursorPositions[(size_t)index].y + offset.y);
}

// Binary search over the cursor positions, which must run in reading order: down the lines, then
// left to right. The point is first moved into layout space. The nearest cursor on the point's
// line wins, with the border halfway between neighbours: for cursors at 0, 10 and 20, x 14 gives
// index 1 and x 16 gives index 2.
int TextMeshGenerator::GetCursorIndexAtPosition(const RectT<float>& rect, const Vector2f& point) const
{
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    float h = 0.0f;
    if (Font* font = m_Font)
    {
        const int size = std::min(m_FontSize, (int)kMaxFontSize);
        h = font->m_LineSpacing;
        // Scales the line height to the requested size: 20 at font size 16 becomes 10 for size 8.
        // Size 0 keeps the font's own height.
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
        // A line covers y from c.y up to but not including c.y + h, so a point exactly on the
        // lower edge belongs to the next line.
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
        // When the next cursor is on another line, a far value stands in for it, so a point right
        // of the line's end stays on this line. The last cursor uses its own x; a point beyond it
        // ends the loop with hi still at that index.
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
    // Points before the first cursor, and an entry without cursors, leave hi at -1 and give index
    // 0.
    return std::max(hi, 0);
}
} // namespace TextRendering
