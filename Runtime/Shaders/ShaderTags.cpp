/*
 * Maps tag texts to dense ids through one table made on first use. An id is the table's size when
 * its text is added, so the fixed texts get theirs purely by being registered first and in order.
 * Entries leave only when Cleanup drops the whole table.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <map>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

namespace ZazovoDor
{
const char* const kPassLightModeTypeNames[kPassTypeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",   "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",     "META",        "MOTIONVECTORS"};
}

namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a, b) < 0; }
};
typedef std::map<std::string, int, CaseInsensitiveLess> TagTable;

TagTable* s_TagTable = nullptr;

// The order must follow the enum of fixed ids, and no two texts may match when case is ignored, or
// the later ids would shift.
const char* const kFixedTagTexts[shadertag::kFixedTagCount] = {
    "LIGHTMODE", "SHADOWCASTER",   "SHADOWCOLLECTOR", "Vertex",        "VertexLM",       "VertexLMRGBM", "true",
    "QUEUE",     "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS"};
} // namespace

namespace shadertag
{
void Initialize()
{
    if (s_TagTable != nullptr)
        return;
    s_TagTable = OSTRA_NEW(TagTable, kMemShader)();
    // The table pointer is already set, so GetShaderTagID does not call back into Initialize.
    for (int i = 0; i < kFixedTagCount; ++i)
        GetShaderTagID(kFixedTagTexts[i]);
}

void Cleanup()
{
    OSTRA_DELETE(s_TagTable, kMemShader);
    s_TagTable = nullptr;
}

int GetShaderTagID(const std::string& text)
{
    if (s_TagTable == nullptr)
        Initialize();
    TagTable::iterator it = s_TagTable->find(text);
    if (it != s_TagTable->end())
        return it->second;
    // Read before the insert: with the 13 fixed texts present, the first new text gets 13.
    int id = (int)s_TagTable->size();
    s_TagTable->insert(std::make_pair(text, id));
    return id;
}

const char* GetShaderTagName(int id)
{
    // The table is keyed by text, so finding an id means walking it. The returned pointer lasts
    // until Cleanup.
    if (s_TagTable != nullptr)
        for (TagTable::const_iterator it = s_TagTable->begin(); it != s_TagTable->end(); ++it)
            if (it->second == id)
                return it->first.c_str();
    return "<unknown tag>";
}
} // namespace shadertag
