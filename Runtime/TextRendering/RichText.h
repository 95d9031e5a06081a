#pragma once
// Formatting tags in a UTF-16 text ("<b>", "<i>", "<color=...>", "<size=...>", "<material=...>",
// "<quad ...>"), turned into an ordered list of changes. The text is never edited; tags that are
// not properly nested give no changes at all and show as plain characters.
#include <stdint.h>

#include <string>
#include <vector>

#include "Runtime/TextRendering/TextFormatChange.h"

namespace TextRendering
{
typedef std::vector<TextFormatChange> FormatChanges;

void GetFormatString(const uint16_t* text, int length, FormatChanges& changes);
inline void GetFormatString(const std::vector<uint16_t>& text, FormatChanges& changes)
{
    GetFormatString(text.data(), (int)text.size(), changes);
}
// Recognises a tag whose "<" is at position: its index in the tag table, or -1; on success position
// is right after the tag's name.
int GetTag(const uint16_t* text, int length, int& position, bool& closing);
bool ValidateFormat(const FormatChanges& changes);
} // namespace TextRendering
