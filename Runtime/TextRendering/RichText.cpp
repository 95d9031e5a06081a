/*
 * Scans a text once from left to right, appends a change for each opening or closing tag it meets,
 * and then checks the nesting of the whole list. GetFormatString drives the scan: GetTag
 * recognises a tag, and GetParameter or ParseImageParameters reads what follows its name. They
 * share one position passed by reference, which each moves forward, so the length of a tag is
 * measured from where the last reader stopped. ValidateFormat has the final word: one mismatch
 * empties the list.
 */
#include "Runtime/TextRendering/RichText.h"

#include <stdio.h>
#include <string.h>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

namespace TextRendering
{
namespace
{
// The values index both tables below, so the three lists must keep the same order.
enum
{
    kTagBold,
    kTagItalic,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
    kTagX,
    kTagY,
    kTagWidth,
    kTagHeight,
    kTagCount
};

const char* const kFormattingTagStrings[kTagCount] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
// The last four names are attributes of a quad. Standing alone, "<x=1>" becomes a pop with no
// other flag, which matches no open tag, so the whole text loses its formatting.
const int kFormattingTagFlags[kTagCount] = {kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial,
                                            kFormatImage, kFormatPop, kFormatPop, kFormatPop, kFormatPop};

// Case-folded low byte of a text character.
char Folded(uint16_t c)
{
    char b = (char)(c & 0xFF);
    return b >= 'A' && b <= 'Z' ? (char)(b - 'A' + 'a') : b;
}

// Only the text side is folded, so names in the table must be lower case. The length test comes
// before each read, as the name may run past the end.
bool NameMatches(const uint16_t* text, int length, int start, const char* name)
{
    for (int i = 0; name[i] != 0; ++i)
        if (start + i >= length || Folded(text[start + i]) != name[i])
            return false;
    return true;
}

int NameLength(int tag)
{
    return (int)strlen(kFormattingTagStrings[tag]);
}

// Succeeds only when "=" directly follows the name and leaves position on that "=", where
// GetParameter expects it; on failure position is unchanged.
int GetImageTag(const uint16_t* text, int length, int& position)
{
    for (int tag = 0; tag < kTagCount; ++tag)
    {
        if (!NameMatches(text, length, position, kFormattingTagStrings[tag]))
            continue;
        const int end = position + NameLength(tag);
        if (end < length && text[end] == '=')
        {
            position = end;
            return tag;
        }
    }
    return -1;
}

std::string GetParameter(const uint16_t* text, int length, int& position, bool stopAtSpace)
{
    std::string value;
    if (position >= length || text[position] != '=')
        return value;
    ++position;
    while (position < length && text[position] != '>' && !(stopAtSpace && text[position] == ' '))
        value += (char)(text[position++] & 0xFF);
    // Strips one matching pair of quotes with something between them: "12" in quotes gives 12,
    // while an empty pair is kept as it is.
    if (value.size() > 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

ColorRGBA32 ParseColor(const std::string& value)
{
    ColorRGBA32 color(255, 255, 255, 255);
    if (!TryParseHtmlColor(value.c_str(), color))
        color = ColorRGBA32(255, 255, 255, 255);
    return color;
}

void ParseImageParameters(const uint16_t* text, int length, int& position, TextFormatChange& record)
{
    // Each pass moves position forward, so the loop ends at ">" or at the end of the text. For
    // "<quad size=20 x=0.5>" it steps over the space, reads 20, steps over the next space and
    // reads 0.5.
    while (position < length && text[position] != '>')
    {
        const int tag = GetImageTag(text, length, position);
        float* field = nullptr;
        switch (tag)
        {
        case kTagColor:
            record.flags |= kFormatColor;
            record.color = ParseColor(GetParameter(text, length, position, true));
            continue;
        case kTagSize:
            record.flags |= kFormatSize;
            record.size = StringToInt(GetParameter(text, length, position, true).c_str());
            continue;
        case kTagMaterial:
            record.flags |= kFormatMaterial;
            record.material = StringToInt(GetParameter(text, length, position, true).c_str());
            continue;
        case kTagX:
            field = &record.x;
            break;
        case kTagY:
            field = &record.y;
            break;
        case kTagWidth:
            field = &record.width;
            break;
        case kTagHeight:
            field = &record.height;
            break;
        case -1:
            ++position;
            continue;
        default:
            continue; // "b", "i" or "quad" before "=": the loop goes on at the "="
        }
        // A value that is not a number leaves the field at its default, such as 1 for width.
        sscanf(GetParameter(text, length, position, true).c_str(), "%f", field);
    }
}
} // namespace

int GetTag(const uint16_t* text, int length, int& position, bool& closing)
{
    if (position >= length || text[position] != '<' || position + 1 == length)
        return -1;
    closing = text[position + 1] == '/';
    const int start = position + (closing ? 2 : 1);
    for (int tag = 0; tag < kTagCount; ++tag)
    {
        if (!NameMatches(text, length, start, kFormattingTagStrings[tag]))
            continue;
        const int end = start + NameLength(tag);
        if (end >= length)
            continue;
        const uint16_t next = text[end];
        // The character after the name decides: "<b>" is a tag, "<bold>" is not because "o"
        // follows the "b".
        if ((!closing && next == '=') || (next == ' ' && tag == kTagQuad) || next == '>')
        {
            position = end;
            return tag;
        }
    }
    return -1;
}

bool ValidateFormat(const FormatChanges& changes)
{
    std::vector<int> stack;
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatPop) == 0)
        {
            stack.push_back(change.flags);
            continue;
        }
        // A closer must carry exactly the flags of the innermost opener: in "<b><i></b>" the bold
        // pop meets italic and fails.
        if (stack.empty() || stack.back() != (change.flags & ~kFormatPop))
            return false;
        stack.pop_back();
    }
    return stack.empty();
}

void GetFormatString(const uint16_t* text, int length, FormatChanges& changes)
{
    changes.clear();
    for (int i = 0; i < length; ++i)
    {
        int position = i;
        bool closing = false;
        const int tag = GetTag(text, length, position, closing);
        if (tag < 0)
            continue;
        TextFormatChange record;
        record.flags = kFormattingTagFlags[tag] | (closing ? kFormatPop : 0);
        if (!closing)
        {
            if (tag == kTagColor)
                record.color = ParseColor(GetParameter(text, length, position, false));
            else if (tag == kTagSize)
                record.size = StringToInt(GetParameter(text, length, position, false).c_str());
            else if (tag == kTagMaterial)
                record.material = StringToInt(GetParameter(text, length, position, false).c_str());
            else if (tag == kTagQuad)
                ParseImageParameters(text, length, position, record);
        }
        record.startPosition = i;
        // With "<b>" at index 4, position ends on the ">" at 6, so 3 characters are skipped.
        record.skipCharacters = position - i + 1;
        changes.push_back(record);
        // A quad encloses no text, so it closes itself at once. The closer copies the record's
        // flags, including any colour or size, to pass ValidateFormat, and covers no characters
        // because the opener already does.
        if (tag == kTagQuad && !closing)
        {
            TextFormatChange closer = record;
            closer.flags |= kFormatPop;
            closer.skipCharacters = 0;
            changes.push_back(closer);
        }
        i = position;
    }
    if (!ValidateFormat(changes))
        changes.clear();
}
} // namespace TextRendering
