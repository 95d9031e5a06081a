#pragma once
// Shader keywords: names that select shader variants. Each name is registered once and gets a
// small dense index; keyword state is a 256-bit set of those indices. The first 29 indices are
// fixed (other subsystems set and clear them as constants).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"

enum BuiltinShaderKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
    kKeywordLightmapOff = 11,
    kKeywordLightmapOn = 12,
    kKeywordDirLightmapCombined = 13,
    kKeywordDirLightmapSeparate = 14,
    kKeywordDynamicLightmapOff = 15,
    kKeywordDynamicLightmapOn = 16,
    kKeywordFogLinear = 17,
    kKeywordFogExp = 18,
    kKeywordFogExp2 = 19,
    kKeywordEmission = 20,
    kKeywordVertexLightOn = 21,
    kKeywordSoftParticlesOn = 22,
    kKeywordHDROn = 23,
    kKeywordLODFadePercentage = 24,
    kKeywordLODFadeCrossfade = 25,
    kKeywordInstancingOn = 26,
    kKeywordSinglePassStereo = 27,
    kKeywordETC1ExternalAlpha = 28,
    kBuiltinKeywordCount = 29
};

enum
{
    kMaxShaderKeywords = 256
};

class ShaderKeywordSet
{
public:
    enum
    {
        kWords = kMaxShaderKeywords / 32
    };

    ShaderKeywordSet() { Reset(); }

    void Enable(int index) { m_Bits[index >> 5] |= 1u << (index & 31); }
    void Disable(int index) { m_Bits[index >> 5] &= ~(1u << (index & 31)); }
    bool IsEnabled(int index) const { return (m_Bits[index >> 5] >> (index & 31)) & 1u; }
    void Reset() { memset(m_Bits, 0, sizeof(m_Bits)); }
    bool IsEmpty() const
    {
        for (int i = 0; i < kWords; ++i)
            if (m_Bits[i])
                return false;
        return true;
    }
    int CountEnabled() const
    {
        int n = 0;
        for (int i = 0; i < kWords; ++i)
            n += __builtin_popcount(m_Bits[i]);
        return n;
    }
    void Union(const ShaderKeywordSet& o)
    {
        for (int i = 0; i < kWords; ++i)
            m_Bits[i] |= o.m_Bits[i];
    }
    void Remove(const ShaderKeywordSet& o)
    {
        for (int i = 0; i < kWords; ++i)
            m_Bits[i] &= ~o.m_Bits[i];
    }

    bool operator==(const ShaderKeywordSet& o) const { return memcmp(m_Bits, o.m_Bits, sizeof(m_Bits)) == 0; }
    bool operator!=(const ShaderKeywordSet& o) const { return !(*this == o); }
    bool operator<(const ShaderKeywordSet& o) const
    {
        for (int i = 0; i < kWords; ++i)
            if (m_Bits[i] != o.m_Bits[i])
                return m_Bits[i] < o.m_Bits[i];
        return false;
    }

    uint32_t GetWord(int i) const { return m_Bits[i]; }
    const uint32_t* GetWords() const { return m_Bits; }

private:
    uint32_t m_Bits[kWords];
};
static_assert(sizeof(ShaderKeywordSet) == 32, "a keyword set is eight 32-bit words");

namespace keywords
{
// Creates the registry with the 29 built-in names in index order.
void Initialize();
void Cleanup();
// The index of the name, registering it when new; 255 (with an error logged once per message)
// once 256 names exist.
int Create(const char* name);
// "" when no name has the index. Creates the registry when it does not exist yet.
const char* GetKeywordName(int index);
int GetTotalKeywordCount();

void StringToKeywordSet(const OstraStr& text, ShaderKeywordSet& out);
void KeywordSetToKeywordNames(const ShaderKeywordSet& set, std::vector<std::string>& out);
void KeywordSetToString(const ShaderKeywordSet& set, OstraStr& out);
void KeywordNamesToString(const std::vector<std::string>& names, OstraStr& out);
void KeywordNamesToString(const std::vector<OstraStr>& names, OstraStr& out);
} // namespace keywords
