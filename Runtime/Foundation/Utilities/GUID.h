#pragma once
// A 128-bit asset identifier. Its text writes each word least significant nibble first, so it
// differs from the Hash128 text of the same bytes; do not mix the two up.
#include <cstddef>
#include <cstdint>
#include <string>

struct OstraGUID
{
    uint32_t data[4];

    OstraGUID() { data[0] = data[1] = data[2] = data[3] = 0; }
    OstraGUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        data[0] = a;
        data[1] = b;
        data[2] = c;
        data[3] = d;
    }

    // A new random version-4 GUID. GUIDs are identifiers, not secrets: never use one as a token.
    void Init();
    // The all-zero value means "no GUID".
    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }

    bool operator==(const OstraGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const OstraGUID& o) const { return !(*this == o); }
    bool operator<(const OstraGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
};

extern const char kHexToLiteral[17];

// Writes exactly 32 characters, no terminator.
void GUIDToString(const OstraGUID& guid, char* buffer);
std::string GUIDToString(const OstraGUID& guid);
std::string GUIDToStringWithHyphens(const OstraGUID& guid);
// Anything but 32 hexadecimal digits gives the zero GUID.
OstraGUID StringToGUID(const char* text, size_t length);
OstraGUID StringToGUID(const std::string& text);
bool CompareGUIDStringLess(const OstraGUID& a, const OstraGUID& b);
