/*
 * Reads text leniently: nothing here reports an error, so callers check line counts and number
 * signs themselves.
 */
#include "Runtime/Persistence/Cache/CacheTextParsing.h"

void SplitCacheTextLines(const std::string& text, std::vector<std::string>& lines)
{
    lines.clear();
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        // Text after the last newline still counts, so "a\n\nb" gives "a" and "b".
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

int64_t ParseCacheNumber(const std::string& line)
{
    size_t i = 0;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
    {
        negative = line[i] == '-';
        ++i;
    }
    // Unsigned arithmetic wraps instead of overflowing.
    uint64_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        value = value * 10u + uint64_t(line[i] - '0');
    // Two's complement negation: "-1" gives ~1 + 1 = 2^64 - 1, which converts to -1.
    if (negative)
        value = ~value + 1u;
    return int64_t(value);
}
