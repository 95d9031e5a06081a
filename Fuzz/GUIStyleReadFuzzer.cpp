// Random bytes read as a stored GUI style (as script fields and skins hold one) through the
// streamed and the tolerant readers, in either byte order; the style read is then copied, placed
// and written again, and what it wrote must read back to the same bytes.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader), the rest is
// the stored style.
#include <stddef.h>
#include <stdint.h>

#include <cstring>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Serialize/SafeBinaryReadTestSupport.h"

namespace
{
void ReadSafe(dynamic_array<uint8_t>& bytes, bool swap, GUIStyle& style)
{
    static TypeTree* tree = [] {
        TypeTree* t = new TypeTree();
        GUIStyle layout;
        SafeReadTest::StoredTree(layout, *t);
        return t;
    }();
    SafeReadTest::ReadSafe(*tree, bytes, swap, style);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    GUIStyle style;
    const bool swap = (mode & 1) != 0;
    if (mode & 2)
        ReadSafe(bytes, swap, style);
    else if (swap)
        SafeReadTest::ReadStreamed<true>(bytes, style);
    else
        SafeReadTest::ReadStreamed<false>(bytes, style);

    // Whatever was read places content like any style.
    GUIStyle copy = style;
    Vector2f image(16.0f, 8.0f);
    Rectf imageRect(0.0f, 0.0f, 0.0f, 0.0f), textRect(0.0f, 0.0f, 0.0f, 0.0f);
    float width = 0.0f, height = 0.0f;
    const Rectf content = copy.m_Padding.Remove(copy.ClampRect(Rectf(0.0f, 0.0f, 200.0f, 40.0f)));
    GUIStyle::CalcContentRects(content, image, Vector2f(30.0f, 12.0f), imageRect, textRect, width, height,
                               copy.m_ImagePosition, copy.m_Alignment, copy.m_ContentOffset);

    // A style's own stored form reads back as itself.
    dynamic_array<uint8_t> written = SafeReadTest::WriteStreamed<false>(copy);
    GUIStyle again;
    SafeReadTest::ReadStreamed<false>(written, again);
    dynamic_array<uint8_t> rewritten = SafeReadTest::WriteStreamed<false>(again);
    if (written.size() != rewritten.size() || std::memcmp(written.data(), rewritten.data(), written.size()) != 0)
        __builtin_trap();
    return 0;
}
