/*
 * Parses a version text into five numbers and orders versions by them. The constructor moves one
 * pointer through the text from left to right; the first unexpected character is logged and ends
 * the parse, with the fields after it left at 0. A text that simply ends early is no error: "5"
 * gives 5.0.0 with type kFinal.
 */
#include "Runtime/Foundation/Utilities/OstraVersion.h"

#include <cstdio>

#include "Runtime/Foundation/Utilities/Log.h"

const OstraVersion OstraVersion::kCurrentVersion("5.4.4p2");

namespace
{
void LogVersionError(const char* expected, char got)
{
    char message[160];
    snprintf(message, sizeof(message), "Invalid version provided - %s or end of string expected, got %c", expected, got);
    DebugStringToFile(message, 0, "", 41, kLogModeError);
}

// Reads a run of digits (with wrap-around arithmetic so absurd inputs cannot overflow).
// Returns false when a character other than a digit stands where the number should start.
bool ReadNumber(const char*& p, int32_t& out)
{
    if (*p < '0' || *p > '9')
    {
        if (*p == 0)
            return true;
        LogVersionError("number digit(0 - 9)", *p);
        return false;
    }
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10u + uint32_t(*p++ - '0');
    // 4294967297 wraps to 1, and a value above 2147483647 comes out negative.
    out = int32_t(value);
    return true;
}
}

OstraVersion::OstraVersion(const char* text) : m_Major(0), m_Minor(0), m_Revision(0), m_ReleaseType(0), m_ReleaseNumber(0)
{
    const char* p = text ? text : "";
    if (!ReadNumber(p, m_Major))
        return;
    int32_t* dotted[2] = {&m_Minor, &m_Revision};
    for (int i = 0; i < 2; ++i)
    {
        if (*p == '.')
            ++p;
        else if (*p != 0)
        {
            LogVersionError("separator (.)", *p);
            return;
        }
        if (!ReadNumber(p, *dotted[i]))
            return;
    }
    switch (*p)
    {
        // No release letter means a final release, so "5.4.4" equals "5.4.4f0" and sorts before
        // "5.4.4f1".
        case 0: m_ReleaseType = kFinal; return;
        case 'a': case 'A': m_ReleaseType = kAlpha; break;
        case 'b': case 'B': m_ReleaseType = kBeta; break;
        case 'f': case 'F': m_ReleaseType = kFinal; break;
        case 'p': case 'P': m_ReleaseType = kPatch; break;
        case 'x': case 'X': m_ReleaseType = kExperimental; break;
        default:
            LogVersionError("release type(a|b|f|p|x)", *p);
            return;
    }
    ++p;
    // What follows the x is not read, so the number stays 0.
    if (m_ReleaseType == kExperimental)
        return;
    // The result needs no check: a bad character is already logged and leaves the number at 0.
    ReadNumber(p, m_ReleaseNumber);
}

bool OstraVersion::operator==(const OstraVersion& o) const
{
    return m_Major == o.m_Major && m_Minor == o.m_Minor && m_Revision == o.m_Revision &&
           m_ReleaseType == o.m_ReleaseType && m_ReleaseNumber == o.m_ReleaseNumber;
}

bool OstraVersion::operator<(const OstraVersion& o) const
{
    if (m_Major != o.m_Major)
        return m_Major < o.m_Major;
    if (m_Minor != o.m_Minor)
        return m_Minor < o.m_Minor;
    if (m_Revision != o.m_Revision)
        return m_Revision < o.m_Revision;
    // The enum values set this order, so 5.4.4f9 (2) sorts before 5.4.4p1 (3); renumbering
    // ReleaseType would change it.
    if (m_ReleaseType != o.m_ReleaseType)
        return m_ReleaseType < o.m_ReleaseType;
    return m_ReleaseNumber < o.m_ReleaseNumber;
}
