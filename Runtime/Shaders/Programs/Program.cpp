/*
 * Picks, for a set of enabled keywords, the sub-program of one shader stage that fits best, and
 * caches the answer. GetMatchingSubProgram looks in the cache, then scores the variants that are
 * not on the unsupported list, then compiles the winner. A variant that fails to compile puts
 * keywords on that list, and the result is left out of the cache. m_SubPrograms and
 * m_VariantKeywords are parallel arrays, and the unsupported list is guarded by a small spin lock.
 */
#include "Runtime/Shaders/Programs/Program.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace ZazovoDor
{
namespace
{
const uint32_t kKeywordSetHashSeed = 0x9747B287u;

// Writers swap 0 for this; readers swap 0 for 1.
const int32_t kWriterLockValue = -15;

bool IsNullRenderer()
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererNull;
}

bool ContainsSet(const dynamic_array<ShaderKeywordSet>& sets, const ShaderKeywordSet& set)
{
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i] == set)
            return true;
    return false;
}

int CountCommon(const ShaderKeywordSet& a, const ShaderKeywordSet& b)
{
    int n = 0;
    for (int w = 0; w < ShaderKeywordSet::kWords; ++w)
        n += __builtin_popcount(a.GetWord(w) & b.GetWord(w));
    return n;
}

int CountOnlyIn(const ShaderKeywordSet& in, const ShaderKeywordSet& notIn)
{
    int n = 0;
    for (int w = 0; w < ShaderKeywordSet::kWords; ++w)
        n += __builtin_popcount(in.GetWord(w) & ~notIn.GetWord(w));
    return n;
}
} // namespace

// Hashes the raw words, so equal sets hash equally. Different sets may collide, which is why the
// cache compares the sets too.
uint32_t ComputeShaderKeywordSetHash(const ShaderKeywordSet& keywords)
{
    return XXH32(keywords.GetWords(), sizeof(ShaderKeywordSet), kKeywordSetHashSeed);
}

// With A and B wanted, a candidate {A} scores 1, the empty set 0, and {A, B, C} 2 - 16 = -14. So a
// variant with one unwanted keyword loses to a plainer one unless it shares more than 16 wanted
// keywords extra.
int FindBestMatchingShaderKeywordSet(const ShaderKeywordSet& wanted, const dynamic_array<ShaderKeywordSet>& candidates,
                                     const dynamic_array<ShaderKeywordSet>* excluded)
{
    int best = -1;
    int bestScore = INT32_MIN;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const ShaderKeywordSet& candidate = candidates[i];
        const int score = CountCommon(wanted, candidate) - 16 * CountOnlyIn(candidate, wanted);
        if (score <= bestScore)
            continue;
        // Tested after the score because it walks the whole excluded list. An excluded candidate
        // must not raise bestScore.
        if (excluded != nullptr && ContainsSet(*excluded, candidate))
            continue;
        best = (int)i;
        bestScore = score;
    }
    return best;
}

// No bucket exists until the first Insert; until then the m_Count test in Find keeps it out of the
// empty array.
Program::LookupCache::LookupCache() : m_Entries(kMemShader), m_Mask(0), m_Count(0)
{
    ShaderKeywordSet all;
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        all.Enable(i);
    m_EmptyKey = ShaderKeywordSetAndHash(all);
    m_EmptyHash = m_EmptyKey.hash;
}

void Program::LookupCache::Insert(const ShaderKeywordSetAndHash& key, const SubProgram* value)
{
    if (IsEmptyKey(key))
        return;
    // At most half full, so that every probe meets an empty bucket.
    if (m_Entries.empty() || (m_Count + 1) * 2 > m_Entries.size())
        Rehash(m_Entries.empty() ? 16u : (uint32_t)m_Entries.size() * 2);
    uint32_t i = key.hash & m_Mask;
    for (;; i = (i + 1) & m_Mask)
    {
        Entry& e = m_Entries[i];
        if (e.key == key)
        {
            e.value = value;
            return;
        }
        if (IsEmptyKey(e.key))
            break;
    }
    m_Entries[i].key = key;
    m_Entries[i].value = value;
    ++m_Count;
}

// Keeps the buckets and the mask, so the table can be refilled without allocating.
void Program::LookupCache::Clear()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        m_Entries[i].key = m_EmptyKey;
    m_Count = 0;
}

// The bucket count must be a power of two, since count - 1 is the index mask. After doubling, the
// old entries fill at most a quarter of the table, so Insert does not call back into here.
void Program::LookupCache::Rehash(uint32_t bucketCount)
{
    dynamic_array<Entry> old(kMemShader);
    old.swap(m_Entries);
    Entry empty;
    empty.key = m_EmptyKey;
    empty.value = nullptr;
    m_Entries.resize_initialized(bucketCount, empty);
    m_Mask = bucketCount - 1;
    m_Count = 0;
    for (size_t i = 0; i < old.size(); ++i)
        if (!IsEmptyKey(old[i].key))
            Insert(old[i].key, old[i].value);
}

Program::Program(int reserveCount, ShaderType stage)
    : m_RefCount(1), m_SubPrograms(kMemShader), m_VariantKeywords(kMemShader), m_UnsupportedVariants(kMemShader),
      m_UnsupportedLock(0), m_SourceIndex(-1), m_Stage(stage), m_SupportsShadows(false)
{
    if (reserveCount > 0)
    {
        m_SubPrograms.reserve(reserveCount);
        m_VariantKeywords.reserve(reserveCount);
    }
}

Program::~Program()
{
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
        DestroySubProgram(m_SubPrograms[i]);
    m_SubPrograms.clear();
    m_VariantKeywords.clear();
}

void Program::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Acquire-release ordering makes other threads' earlier writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OSTRA_DELETE(this, kMemShader);
}

void Program::DestroySubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    if (IsGfxDevice())
        GetGfxDevice().DestroySubProgram(subProgram);
    else
        OSTRA_DELETE(subProgram, kMemShader);
}

void Program::AddSubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    const GpuProgram* gpu = subProgram->GetGpuProgram();
    // A sub-program without a GpuProgram is kept, because a lookup compiles it later. Both arrays
    // must grow together: an index found in one is used in the other.
    if (gpu == nullptr || gpu->IsSupported() || IsNullRenderer())
    {
        m_SubPrograms.push_back(subProgram);
        m_VariantKeywords.push_back(subProgram->GetKeywords());
        return;
    }
    // Comes before the destroy, because the keywords are read from the sub-program.
    MarkVariantAsUnsupported(subProgram->GetKeywords());
    DestroySubProgram(subProgram);
}

bool Program::IsSupported(const Shader*) const
{
    return !m_SubPrograms.empty();
}

bool Program::ComputeSupportsShadows() const
{
    for (size_t i = 0; i < m_VariantKeywords.size(); ++i)
    {
        const ShaderKeywordSet& set = m_VariantKeywords[i];
        if (set.IsEnabled(kKeywordShadowsDepth) || set.IsEnabled(kKeywordShadowsScreen) ||
            set.IsEnabled(kKeywordShadowsCube))
            return true;
    }
    return false;
}

const SubProgram* Program::GetMatchingSubProgram(const Shader*, const Pass*, const ShaderKeywordSet& keywords,
                                                 ShaderKeywordSet* outKeywords, ShaderSnippetResult& result)
{
    result = kShaderSnippetSuccess;
    if (m_SourceIndex == -1 && m_SubPrograms.empty())
        return nullptr;

    const ShaderKeywordSetAndHash key(keywords);
    const SubProgram* cached;
    if (m_LookupCache.Find(key, cached))
        return cached;

    SubProgram* found = FindBestMatchingSubProgram(keywords);
    if (found != nullptr)
    {
        EnsureCompiledAndMarkUnsupportedIfFailed(found, keywords, outKeywords, result);
        // Returned uncached, so the next lookup searches again with the longer unsupported list. A
        // null answer, by contrast, is cached.
        if (result == kShaderSnippetUnsupported)
            return found;
    }
    m_LookupCache.Insert(key, found);
    return found;
}

SubProgram* Program::FindBestMatchingSubProgram(const ShaderKeywordSet& keywords)
{
    const dynamic_array<ShaderKeywordSet>& unsupported = BeginReadUnsupportedVariants();
    const int index = FindBestMatchingShaderKeywordSet(keywords, m_VariantKeywords, &unsupported);
    // Released before any compiling: a failed compile takes this lock for writing, and the lock is
    // not re-entrant.
    EndReadUnsupportedVariants();
    return index < 0 ? nullptr : m_SubPrograms[index];
}

void Program::EnsureCompiledAndMarkUnsupportedIfFailed(const SubProgram* subProgram, const ShaderKeywordSet& keywords,
                                                       ShaderKeywordSet* outKeywords, ShaderSnippetResult& result)
{
    // The sub-program is one of ours; compiling fills its lazily built members.
    SubProgram* sub = const_cast<SubProgram*>(subProgram);
    sub->EnsureCompiled();
    const GpuProgram* gpu = sub->GetGpuProgram();
    if ((gpu != nullptr && gpu->IsSupported()) || IsNullRenderer())
        return;
    MarkVariantAsUnsupported(keywords);
    if (outKeywords != nullptr)
    {
        MarkVariantAsUnsupported(sub->GetKeywords());
        *outKeywords = sub->GetKeywords();
    }
    result = kShaderSnippetUnsupported;
}

void Program::MarkVariantAsUnsupported(const ShaderKeywordSet& keywords)
{
    dynamic_array<ShaderKeywordSet>& list = BeginWriteUnsupportedVariants();
    if (!ContainsSet(list, keywords))
        list.push_back(keywords);
    EndWriteUnsupportedVariants();
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets)
{
    // Cached answers may point at sub-programs destroyed below.
    m_LookupCache.Clear();
    for (size_t s = 0; s < sets.size(); ++s)
    {
        size_t i = 0;
        while (i < m_VariantKeywords.size())
        {
            if (m_VariantKeywords[i] != sets[s])
            {
                ++i;
                continue;
            }
            DestroySubProgram(m_SubPrograms[i]);
            const size_t last = m_SubPrograms.size() - 1;
            // The last variant fills the hole, and i stays put so that it is tested as well. Order
            // is not kept: removing A from [A, B, C] gives [C, B].
            m_SubPrograms[i] = m_SubPrograms[last];
            m_VariantKeywords[i] = m_VariantKeywords[last];
            m_SubPrograms.pop_back();
            m_VariantKeywords.pop_back();
        }
    }
}

bool Program::HasMatchingVariants(const dynamic_array<ShaderKeywordSet>& sets) const
{
    for (size_t s = 0; s < sets.size(); ++s)
        if (ContainsSet(m_VariantKeywords, sets[s]))
            return true;
    return false;
}

const dynamic_array<ShaderKeywordSet>& Program::BeginReadUnsupportedVariants() const
{
    int32_t expected = 0;
    while (!m_UnsupportedLock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        expected = 0;
    return m_UnsupportedVariants;
}

void Program::EndReadUnsupportedVariants() const
{
    m_UnsupportedLock.fetch_sub(1, std::memory_order_release);
}

dynamic_array<ShaderKeywordSet>& Program::BeginWriteUnsupportedVariants()
{
    int32_t expected = 0;
    while (!m_UnsupportedLock.compare_exchange_weak(expected, kWriterLockValue, std::memory_order_acquire))
        expected = 0;
    return m_UnsupportedVariants;
}

void Program::EndWriteUnsupportedVariants()
{
    int32_t held = m_UnsupportedLock.load(std::memory_order_relaxed);
    // The weak exchange may fail for no reason, hence the loop. It replaces whatever value it
    // finds, so only the holder of the write lock may call this.
    while (!m_UnsupportedLock.compare_exchange_weak(held, 0, std::memory_order_release))
    {
    }
}
} // namespace ZazovoDor
