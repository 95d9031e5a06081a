#pragma once
// One stage of a pass (vertex, fragment, ...): the compiled variants of that stage, one sub-program
// per keyword combination the game was built with. Drawing asks for the variant that best fits the
// keywords enabled at that moment; answers are cached per keyword set, and variants the device
// cannot run are remembered so that they are never chosen again.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"

class Shader;
class PropertyNamesSet;

// The outcome of a variant lookup.
enum ShaderSnippetResult
{
    kShaderSnippetSuccess = 0,
    kShaderSnippetFailure = 1,
    kShaderSnippetUnsupported = 2 // the chosen variant cannot run: look again
};

namespace ZazovoDor
{
class Pass;
class ParserProgram;

// XXH32 of the 32 bytes of the set.
uint32_t ComputeShaderKeywordSetHash(const ShaderKeywordSet& keywords);

// The index of the candidate that best fits `wanted`, or -1: each keyword both have counts +1, each
// keyword only the candidate has counts -16; the earliest of equal scores wins. Candidates equal to
// a set of `excluded` (which may be null) are never chosen.
int FindBestMatchingShaderKeywordSet(const ShaderKeywordSet& wanted, const dynamic_array<ShaderKeywordSet>& candidates,
                                     const dynamic_array<ShaderKeywordSet>* excluded);

class Program
{
public:
    struct ShaderKeywordSetAndHash
    {
        ShaderKeywordSet keywords;
        uint32_t hash;

        ShaderKeywordSetAndHash() : hash(0) {}
        explicit ShaderKeywordSetAndHash(const ShaderKeywordSet& set)
            : keywords(set), hash(ComputeShaderKeywordSetHash(set))
        {
        }
        bool operator==(const ShaderKeywordSetAndHash& o) const { return hash == o.hash && keywords == o.keywords; }
    };
    // The lookup cache: open addressing over a power-of-two table, buckets found from the stored
    // hash. Empty buckets hold the set with all 256 bits set (that set itself is never cached).
    class LookupCache
    {
    public:
        LookupCache();
        // The cached answer (which may be null) through outValue; false when the set is not cached.
        bool Find(const ShaderKeywordSetAndHash& key, const SubProgram*& outValue) const
        {
            if (m_Count == 0)
                return false;
            for (uint32_t i = key.hash & m_Mask;; i = (i + 1) & m_Mask)
            {
                const Entry& e = m_Entries[i];
                if (e.key.hash == key.hash && e.key.keywords == key.keywords)
                {
                    if (IsEmptyKey(key))
                        return false;
                    outValue = e.value;
                    return true;
                }
                if (IsEmptyKey(e.key))
                    return false;
            }
        }
        void Insert(const ShaderKeywordSetAndHash& key, const SubProgram* value);
        void Clear();
        size_t Size() const { return m_Count; }

    private:
        struct Entry
        {
            ShaderKeywordSetAndHash key;
            const SubProgram* value;
        };
        bool IsEmptyKey(const ShaderKeywordSetAndHash& key) const
        {
            if (key.hash != m_EmptyHash)
                return false;
            for (int w = 0; w < ShaderKeywordSet::kWords; ++w)
                if (key.keywords.GetWord(w) != 0xFFFFFFFFu)
                    return false;
            return true;
        }
        void Rehash(uint32_t bucketCount);

        dynamic_array<Entry> m_Entries;
        uint32_t m_Mask;
        size_t m_Count;
        ShaderKeywordSetAndHash m_EmptyKey;
        uint32_t m_EmptyHash;
    };

    // Reserves room for that many variants.
    Program(int reserveCount, ShaderType stage);
    virtual ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Builds a program from a parsed one (the conversion of parsed shaders defines it): one
    // reference is held for the caller.
    static Program* CreateFromParsedProgram(const ParserProgram& parsed, ShaderType stage, int gpuProgramId,
                                            PropertyNamesSet* names, const Shader* shader);

    // The creator holds the first reference; each render state using the program one more. The
    // program is deleted when the last reference goes.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Takes ownership. A compiled variant the device cannot run is not kept: its keywords go to the
    // unsupported list and the sub-program is destroyed.
    void AddSubProgram(SubProgram* subProgram);

    bool IsSupported(const Shader* shader) const;
    // True when some variant is built for the shadow keywords (depth, screen or cube).
    bool ComputeSupportsShadows() const;
    bool GetSupportsShadows() const { return m_SupportsShadows; }
    void SetSupportsShadows(bool value) { m_SupportsShadows = value; }

    // The variant to draw with for `keywords` (null when there is none). `result` becomes
    // kShaderSnippetUnsupported when the chosen variant failed to compile; it is then remembered as
    // unsupported, and `outKeywords` (when given) receives that variant's keywords.
    const SubProgram* GetMatchingSubProgram(const Shader* shader, const Pass* pass, const ShaderKeywordSet& keywords,
                                            ShaderKeywordSet* outKeywords, ShaderSnippetResult& result);
    SubProgram* FindBestMatchingSubProgram(const ShaderKeywordSet& keywords);
    void EnsureCompiledAndMarkUnsupportedIfFailed(const SubProgram* subProgram, const ShaderKeywordSet& keywords,
                                                  ShaderKeywordSet* outKeywords, ShaderSnippetResult& result);

    void MarkVariantAsUnsupported(const ShaderKeywordSet& keywords);
    // Removes every variant whose keywords equal a listed set; empties the lookup cache.
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets);
    // True when some listed set equals some variant's keywords.
    bool HasMatchingVariants(const dynamic_array<ShaderKeywordSet>& sets) const;

    // The unsupported list may be read while another thread adds to it: access it only between
    // these calls (readers also exclude one another).
    const dynamic_array<ShaderKeywordSet>& BeginReadUnsupportedVariants() const;
    void EndReadUnsupportedVariants() const;
    dynamic_array<ShaderKeywordSet>& BeginWriteUnsupportedVariants();
    void EndWriteUnsupportedVariants();

    int GetSubProgramCount() const { return (int)m_SubPrograms.size(); }
    SubProgram* GetSubProgram(int index) const { return m_SubPrograms[index]; }
    const dynamic_array<SubProgram*>& GetSubPrograms() const { return m_SubPrograms; }
    const dynamic_array<ShaderKeywordSet>& GetVariantKeywords() const { return m_VariantKeywords; }
    const LookupCache& GetLookupCache() const { return m_LookupCache; }

    // Stored by the conversion; -1 when the pass has none.
    int GetSourceIndex() const { return m_SourceIndex; }
    void SetSourceIndex(int index) { m_SourceIndex = index; }
    ShaderType GetStage() const { return m_Stage; }

private:
    void DestroySubProgram(SubProgram* subProgram);

    std::atomic<int32_t> m_RefCount;
    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_VariantKeywords;
    LookupCache m_LookupCache;
    dynamic_array<ShaderKeywordSet> m_UnsupportedVariants;
    mutable std::atomic<int32_t> m_UnsupportedLock;
    int32_t m_SourceIndex;
    ShaderType m_Stage;
    bool m_SupportsShadows;
};
} // namespace ZazovoDor
