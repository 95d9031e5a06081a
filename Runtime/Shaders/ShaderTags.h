#pragma once
// Sub-shader and pass tags: names and values are small integers from one table, so tag maps hold
// integer pairs. Texts match without regard to case; the first spelling registered is kept.
#include <string>

namespace shadertag
{
enum
{
    kLightMode = 0,
    kShadowCaster = 1,
    kShadowCollector = 2,
    kVertex = 3,
    kVertexLM = 4,
    kVertexLMRGBM = 5,
    kTrue = 6,
    kQueue = 7,
    kRequireOptions = 8,
    kForceNoShadowCasting = 9,
    kIgnoreProjector = 10,
    kShadowSupport = 11,
    kPassFlags = 12,
    kFixedTagCount = 13
};

// Creates the table with the fixed texts above at their ids.
void Initialize();
void Cleanup();
// The id of the text, registering it under the next id when new. Creates the table when needed.
int GetShaderTagID(const std::string& text);
// The stored text of the id, or "<unknown tag>".
const char* GetShaderTagName(int id);
} // namespace shadertag

namespace ZazovoDor
{
enum ShaderPassType
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrepassBase = 6,
    kPassPrepassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassMotionVectors = 12,
    kPassTypeCount = 13
};
// Pass light-mode texts, indexed by ShaderPassType.
extern const char* const kPassLightModeTypeNames[kPassTypeCount];
} // namespace ZazovoDor
