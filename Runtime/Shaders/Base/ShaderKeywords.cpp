/*
 * Maps shader keyword names to small integer indices and converts between keyword sets, name lists
 * and space-separated text. The registry is built on first need with the built-in names in front,
 * and each new name takes the next free index. Parsing text registers the names it meets, while
 * the opposite direction looks names up by index and sorts them. All access to the registry goes
 * through one lock, which functions here take again while already holding it, so the mutex must be
 * recursive.
 */
#include "Runtime/Shaders/Base/ShaderKeywords.h"

#include <algorithm>
#include <map>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/stl_allocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
// Compares the text rather than the pointers, so a name in a caller's buffer finds the registry's
// own copy.
struct smaller_cstring
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

typedef std::map<const char*, int32_t, smaller_cstring, stl_allocator<std::pair<const char* const, int32_t>, kMemShader>>
    KeywordMap;

// Null until first use and again after Cleanup. The map's keys are heap copies that the registry
// owns.
KeywordMap* s_Keywords = nullptr;

// Keywords are registered by shaders and materials as they load, which may be on the loading
// thread; one lock keeps the registry whole. Built on first use and never destroyed.
Mutex& RegistryLock()
{
    // The mutex lives in static storage and its destructor never runs, so code running during
    // process exit can still take it.
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* lock = new (storage) Mutex();
    return *lock;
}

// Position in this list becomes the keyword's index, because Initialize registers the names in
// order into an empty map. Reordering or inserting entries changes the indices.
const char* const kBuiltinKeywordNames[kBuiltinKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_DEPTH", "SHADOWS_SCREEN",
    "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_OFF", "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED", "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON", "FOG_LINEAR",
    "FOG_EXP", "FOG_EXP2", "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "OSTRA_HDR_ON", "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE", "INSTANCING_ON", "OSTRA_SINGLE_PASS_STEREO", "ETC1_EXTERNAL_ALPHA"};

// Sorted names joined by single spaces; empty names sort first and add nothing.
template<typename Name>
void JoinSorted(std::vector<Name> names, OstraStr& out)
{
    // The vector is taken by value, so sorting leaves the caller's list alone. For "SPOT", "" and
    // "FOG_EXP" the result is "FOG_EXP SPOT"; duplicates are kept.
    std::sort(names.begin(), names.end());
    size_t total = 0;
    for (const Name& n : names)
        total += n.size() + 1;
    out.clear();
    out.reserve(total);
    for (const Name& n : names)
    {
        if (!out.empty())
            out += ' ';
        out.append(n.data(), n.size());
    }
}
} // namespace

namespace keywords
{
void Initialize()
{
    Mutex::AutoLock lock(RegistryLock());
    if (s_Keywords != nullptr)
        return;
    // The pointer must be set before the loop: Create calls Initialize when it finds null, and the
    // two would otherwise call each other without end.
    s_Keywords = OSTRA_NEW(KeywordMap, kMemShader)();
    for (int i = 0; i < kBuiltinKeywordCount; ++i)
        Create(kBuiltinKeywordNames[i]);
}

void Cleanup()
{
    Mutex::AutoLock lock(RegistryLock());
    if (s_Keywords == nullptr)
        return;
    // The keys are plain pointers that the map does not free, so they go first, while the map can
    // still be walked. Names handed out by GetKeywordName dangle from here on.
    for (KeywordMap::iterator it = s_Keywords->begin(); it != s_Keywords->end(); ++it)
        OSTRA_FREE(kMemShader, const_cast<char*>(it->first));
    OSTRA_DELETE(s_Keywords, kMemShader);
    s_Keywords = nullptr;
}

int Create(const char* name)
{
    Mutex::AutoLock lock(RegistryLock());
    if (s_Keywords == nullptr)
        Initialize();
    KeywordMap::iterator found = s_Keywords->find(name);
    if (found != s_Keywords->end())
        return found->second;

    if (s_Keywords->size() < (size_t)kMaxShaderKeywords)
    {
        // The copy is needed because callers may reuse their buffer, as StringToKeywordSet does
        // for every token. The length includes the terminator.
        size_t length = strlen(name) + 1;
        char* copy = (char*)OSTRA_MALLOC(kMemShader, length);
        memcpy(copy, name, length);
        // Read before the insertion, so the first name gets 0 and the indices stay without gaps.
        int32_t index = (int32_t)s_Keywords->size();
        s_Keywords->insert(KeywordMap::value_type(copy, index));
        return index;
    }

    // A full registry does not store the name, so asking for it again ends up here again. The
    // names in use are appended to a growing string, since they could overrun this fixed buffer.
    char head[512];
    snprintf(head, sizeof(head),
             "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to delete "
             "some shaders or make them use less keywords.\nKeywords used in project now:",
             (int)kMaxShaderKeywords, name);
    std::string message(head);
    for (KeywordMap::const_iterator it = s_Keywords->begin(); it != s_Keywords->end(); ++it)
    {
        message += ' ';
        message += it->first;
    }
    LogRepeatingStringWithFlags(message, kLogModeError);
    return kMaxShaderKeywords - 1;
}

const char* GetKeywordName(int index)
{
    Mutex::AutoLock lock(RegistryLock());
    if (s_Keywords == nullptr)
        Initialize();
    // The map is ordered by name, so finding an index means walking it. The result points at the
    // registry's own key and lasts until Cleanup; an unknown index gives an empty string.
    for (KeywordMap::const_iterator it = s_Keywords->begin(); it != s_Keywords->end(); ++it)
        if (it->second == index)
            return it->first;
    return "";
}

int GetTotalKeywordCount()
{
    Mutex::AutoLock lock(RegistryLock());
    // Unlike the lookups, counting does not build the registry, so it gives 0 before first use.
    return s_Keywords ? (int)s_Keywords->size() : 0;
}

void StringToKeywordSet(const OstraStr& text, ShaderKeywordSet& out)
{
    out.Reset();
    const size_t length = text.size();
    // Scratch for one token: on the stack for ordinary strings, temporary memory for long ones.
    char stackBuffer[2000];
    char* buffer = stackBuffer;
    // No token is longer than the text, so below this limit a token and its terminator fit in the
    // 2000 bytes on the stack.
    if (length >= 1984)
        buffer = (char*)OSTRA_MALLOC(kMemTempAlloc, length + 16);

    const char* data = text.data();
    size_t pos = 0;
    while (pos < length)
    {
        size_t end = pos;
        while (end < length && data[end] != ' ')
            ++end;
        // Doubled, leading or trailing spaces give empty tokens, which are skipped. Only the space
        // separates; a tab would become part of a name.
        if (end > pos)
        {
            memcpy(buffer, data + pos, end - pos);
            buffer[end - pos] = '\0';
            out.Enable(Create(buffer));
        }
        pos = end + 1;
    }

    if (buffer != stackBuffer)
        OSTRA_FREE(kMemTempAlloc, buffer);
}

void KeywordSetToKeywordNames(const ShaderKeywordSet& set, std::vector<std::string>& out)
{
    out.clear();
    out.reserve(set.CountEnabled());
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        if (set.IsEnabled(i))
            out.push_back(GetKeywordName(i));
    // Indices depend on the order in which keywords were registered; sorting by text makes the
    // list independent of it.
    std::sort(out.begin(), out.end());
}

void KeywordSetToString(const ShaderKeywordSet& set, OstraStr& out)
{
    std::vector<std::string> names;
    KeywordSetToKeywordNames(set, names);
    JoinSorted(names, out);
}

void KeywordNamesToString(const std::vector<std::string>& names, OstraStr& out)
{
    JoinSorted(names, out);
}

void KeywordNamesToString(const std::vector<OstraStr>& names, OstraStr& out)
{
    JoinSorted(names, out);
}
} // namespace keywords
