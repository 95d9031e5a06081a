/*
 * Turns a queue text into a number by matching a base name at its start, ignoring ASCII case, and
 * adding an optional signed offset. The caller's value changes only on success.
 */
#include <cstdlib>
#include <cstring>

#include "Runtime/Shaders/Model/SubShader.h"

namespace ZazovoDor
{
namespace
{
struct QueueName
{
    const char* name;
    int queue;
};
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};
} // namespace

bool ParseQueueAndOffset(const std::string& text, int& queue)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    for (const QueueName& entry : kQueueNames)
    {
        const size_t length = strlen(entry.name);
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long offset = strtol(rest, &end, 10);
        // strtol moves end only if it read a number. "Geometry-100" gives 2000 - 100 = 1900, while
        // "GeometryX" has no number, matches no other name and returns false. Text after the
        // digits is ignored.
        if (end != rest)
        {
            // Offsets beyond the int range saturate rather than wrap.
            long long value = (long long)entry.queue + offset;
            if (value > 2147483647LL)
                value = 2147483647LL;
            if (value < -2147483647LL - 1)
                value = -2147483647LL - 1;
            queue = (int)value;
            return true;
        }
    }
    return false;
}
} // namespace ZazovoDor
