// Random UTF-16 text through the formatting-tag parser: every record must lie inside the text and
// the list must be properly nested or empty.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "Runtime/TextRendering/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> text(size / 2);
    if (!text.empty())
        memcpy(text.data(), data, text.size() * 2);
    // Mostly ASCII, so that tags form often: odd bytes are folded into the printable range.
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] & 0x8000) == 0)
            text[i] = (uint16_t)(32 + (text[i] & 0xFF) % 95);
    TextRendering::FormatChanges changes;
    TextRendering::GetFormatString(text, changes);
    if (!changes.empty() && !TextRendering::ValidateFormat(changes))
        abort();
    for (const TextRendering::TextFormatChange& change : changes)
        if (change.startPosition < 0 || change.skipCharacters < 0 ||
            change.startPosition + change.skipCharacters > (int)text.size())
            abort();
    return 0;
}
