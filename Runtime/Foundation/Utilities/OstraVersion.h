#pragma once
// An engine version such as "5.4.4p2": major.minor.revision, release type letter and number.
#include <cstdint>

class OstraVersion
{
public:
    enum ReleaseType
    {
        kAlpha = 0,  // a
        kBeta = 1,   // b
        kFinal = 2,  // f
        kPatch = 3,  // p
        kExperimental = 4 // x
    };

    // Parses the text; a malformed text logs an error and keeps the fields read before it.
    explicit OstraVersion(const char* text);

    int GetMajor() const { return m_Major; }
    int GetMinor() const { return m_Minor; }
    int GetRevision() const { return m_Revision; }
    int GetReleaseType() const { return m_ReleaseType; }
    int GetReleaseNumber() const { return m_ReleaseNumber; }

    bool operator==(const OstraVersion& o) const;
    bool operator!=(const OstraVersion& o) const { return !(*this == o); }
    bool operator<(const OstraVersion& o) const;
    bool operator>(const OstraVersion& o) const { return o < *this; }

    static const OstraVersion kCurrentVersion;

private:
    int32_t m_Major;
    int32_t m_Minor;
    int32_t m_Revision;
    int32_t m_ReleaseType;
    int32_t m_ReleaseNumber;
};
