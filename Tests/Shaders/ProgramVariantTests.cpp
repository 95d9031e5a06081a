// Choosing, caching, compiling and forgetting the keyword variants of one shader stage, against a
// recording device whose compiles succeed or fail by the code they are given.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/Programs/Program.h"

using ZazovoDor::Program;
using ZazovoDor::SubProgram;

namespace ProgramVariantTestsSupport
{
// A compiled program whose support the test decides.
class FakeGpuProgram : public GpuProgram
{
public:
    explicit FakeGpuProgram(bool supported) { m_NotSupported = !supported; }
};

// Code "fail" compiles to an unsupported program, "null" to none; anything else compiles. Each
// compile reports property name 7 as used.
class CompilingDevice : public RecordingGfxDevice
{
public:
    // The name is recorded before the outcome is decided, so "fail" and "null" compiles report
    // property 7 as well. The bytes become text with no terminator, which is why Make leaves the
    // terminator out of the code.
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>& code,
                                 CreateGpuProgramOutput& output) override
    {
        // Counted before any early return, so failed attempts are included in the totals the tests
        // compare.
        ++compiles;
        const std::string text(code.begin(), code.end());
        if (output.GetPropertyNames())
            output.GetPropertyNames()->insert(7);
        if (text == "null")
            return nullptr;
        return OSTRA_NEW(FakeGpuProgram, kMemShader)(text != "fail");
    }
    // Frees with kMemShader, the label Make allocates with. The counter is how the tests see when
    // a program gives up a variant.
    void DestroySubProgram(ZazovoDor::SubProgram* subProgram) override
    {
        ++destroyedSubPrograms;
        OSTRA_DELETE(subProgram, kMemShader);
    }
    int compiles = 0;
    int destroyedSubPrograms = 0;
};

ShaderKeywordSet Set(std::initializer_list<int> indices)
{
    ShaderKeywordSet s;
    for (int i : indices)
        s.Enable(i);
    return s;
}

dynamic_array<ShaderKeywordSet> Sets(std::initializer_list<ShaderKeywordSet> sets)
{
    dynamic_array<ShaderKeywordSet> out;
    for (const ShaderKeywordSet& s : sets)
        out.push_back(s);
    return out;
}

// A, B and C sit next to each other in one word of the set. The cache test hashes 32 bytes, or 256
// bits, so 250 falls in the last word and catches a loop that stops short of it.
const int A = 40, B = 41, C = 42, High = 250;

class ProgramVariantTest : public ::testing::Test
{
protected:
    // The device is installed globally because neither the programs nor their variants are handed
    // one. It must be in place before a test compiles or destroys a variant.
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        m_Device = new CompilingDevice();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The global pointer is cleared before the delete so that it never refers to a dead
        // device. Each test must have released its programs by now, since their variants are
        // destroyed through this device.
        SetGfxDevice(nullptr);
        delete m_Device;
    }
    // Every variant gets the fixture's one m_Names set, so names used by any compile collect
    // there. The keywords are the variant's own set, the one that matching scores and exclusion
    // compares.
    SubProgram* Make(const char* code, const ShaderKeywordSet& keywords)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + strlen(code));
        return OSTRA_NEW(SubProgram, kMemShader)(5, bytes, &m_Names, keywords);
    }
    // A program holding variants with these codes and keywords, none compiled yet.
    Program* MakeProgram(const std::vector<std::pair<const char*, ShaderKeywordSet>>& variants)
    {
        Program* p = OSTRA_NEW(Program, kMemShader)((int)variants.size(), kShaderVertex);
        // The source index matters to caching: the empty-program test shows that with -1 even a
        // successful answer is not stored.
        p->SetSourceIndex(0);
        for (const auto& v : variants)
            p->AddSubProgram(Make(v.first, v.second));
        return p;
    }
    // Copies the list between the begin and end calls, so the assertions work on a snapshot and no
    // reader is left open when one of them fails.
    std::vector<ShaderKeywordSet> Unsupported(const Program& p)
    {
        const dynamic_array<ShaderKeywordSet>& list = p.BeginReadUnsupportedVariants();
        std::vector<ShaderKeywordSet> out(list.begin(), list.end());
        p.EndReadUnsupportedVariants();
        return out;
    }

    CompilingDevice* m_Device = nullptr;
    PropertyNamesSet m_Names;
};
} // namespace ProgramVariantTestsSupport
using namespace ProgramVariantTestsSupport;

// A candidate scores one point for each keyword it shares with the wanted set and loses sixteen
// for each one it has beyond it. Wanting {A, B}, candidate {A, B, C} gets 2 - 16 = -14 and loses
// to {A} with 1. A wanted keyword the candidate lacks costs nothing, and ties go to the lowest
// index. Even {A, B, C} against an empty wish, at -48, is chosen over no answer; -1 is left for
// when no candidate remains.
TEST(ProgramBestMatch, ScoresCountSharedKeywordsAndPenaliseExtraOnesSixteenfold)
{
    struct Case
    {
        const char* what;
        ShaderKeywordSet wanted;
        dynamic_array<ShaderKeywordSet> candidates;
        dynamic_array<ShaderKeywordSet> excluded;
        int expected;
    };
    const Case cases[] = {
        {"scores 1, -14, 1: the first of the equal best", Set({A, B}), Sets({Set({A}), Set({A, B, C}), Set({B})}), Sets({}), 0},
        {"scores -16, -32", Set({}), Sets({Set({A}), Set({B, C})}), Sets({}), 0},
        {"an unsupported exact match is passed over", Set({A}), Sets({Set({A}), Set({})}), Sets({Set({A})}), 1},
        {"more shared keywords win", Set({A, B}), Sets({Set({A}), Set({A, B})}), Sets({}), 1},
        {"a later equal score does not replace", Set({A}), Sets({Set({}), Set({B, A}), Set({})}), Sets({}), 0},
        {"extra keywords still beat nothing", Set({}), Sets({Set({A, B, C})}), Sets({}), 0},
        {"keywords in the last word count", Set({High}), Sets({Set({}), Set({High})}), Sets({}), 1},
        {"an extra keyword in the last word costs", Set({A}), Sets({Set({A, High}), Set({})}), Sets({}), 1},
        {"no candidates", Set({A}), Sets({}), Sets({}), -1},
        {"every candidate excluded", Set({A}), Sets({Set({A}), Set({B})}), Sets({Set({B}), Set({A})}), -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, ZazovoDor::FindBestMatchingShaderKeywordSet(c.wanted, c.candidates, &c.excluded)) << c.what;
        // An empty exclusion list and a null one must give the same answer, so these cases run
        // both ways.
        if (c.excluded.empty())
        {
            EXPECT_EQ(c.expected, ZazovoDor::FindBestMatchingShaderKeywordSet(c.wanted, c.candidates, nullptr)) << c.what;
        }
    }
}

TEST_F(ProgramVariantTest, LookupsCompileOnceAndAnswerFromTheCacheKeyedByTheSeededHash)
{
    // For {A, C} the plain variant scores 0 and "a" scores 1, so index 1 wins although no variant
    // has C.
    Program* p = MakeProgram({{"plain", Set({})}, {"a", Set({A})}});
    // Primed with the opposite value, so the check below passes only if the lookup writes its
    // result.
    ShaderSnippetResult result = kShaderSnippetFailure;
    const SubProgram* first = p->GetMatchingSubProgram(nullptr, nullptr, Set({A, C}), nullptr, result);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(kShaderSnippetSuccess, result);
    EXPECT_EQ(p->GetSubProgram(1), first);
    EXPECT_NE(nullptr, first->GetGpuProgram());
    // With the code gone the variant cannot be compiled from it again, so later lookups have to
    // reuse the program it holds.
    EXPECT_TRUE(first->GetCode().empty()) << "the code goes once the program compiled";
    EXPECT_EQ(1u, m_Names.names.count(7)) << "the compile's used names reach the pass's set";

    // Primed again because an answer from the cache must set the result too.
    result = kShaderSnippetFailure;
    EXPECT_EQ(first, p->GetMatchingSubProgram(nullptr, nullptr, Set({A, C}), nullptr, result));
    EXPECT_EQ(kShaderSnippetSuccess, result);
    EXPECT_EQ(first, p->GetMatchingSubProgram(nullptr, nullptr, Set({A}), nullptr, result));
    EXPECT_EQ(1, m_Device->compiles) << "another set finding the same variant does not compile again";

    // The keys are the sets asked for, {A, C} and {A}, not the keywords of the variant found. Two
    // entries therefore point to the same variant.
    ASSERT_EQ(2u, p->GetLookupCache().Size());
    const ShaderKeywordSet key = Set({A, C});
    const Program::ShaderKeywordSetAndHash stored(key);
    // The stored hash must cover all 32 bytes of the set with this exact seed; a key hashed in
    // another way would not find its entry.
    EXPECT_EQ(XXH32(key.GetWords(), 32, 0x9747B287u), stored.hash);
    const SubProgram* cached = nullptr;
    ASSERT_TRUE(p->GetLookupCache().Find(stored, cached));
    EXPECT_EQ(first, cached);
    p->Release();
}

TEST_F(ProgramVariantTest, AnEmptyProgramAnswersNullAndCachesItOnlyWhenItHasASource)
{
    // With no variants, null is a valid answer and the result is success. Index 3 stores that
    // null, giving one entry, while -1 stores nothing.
    for (int sourceIndex : {-1, 3})
    {
        Program* p = OSTRA_NEW(Program, kMemShader)(0, kShaderFragment);
        p->SetSourceIndex(sourceIndex);
        EXPECT_FALSE(p->IsSupported(nullptr));
        ShaderSnippetResult result = kShaderSnippetFailure;
        EXPECT_EQ(nullptr, p->GetMatchingSubProgram(nullptr, nullptr, Set({A}), nullptr, result));
        EXPECT_EQ(kShaderSnippetSuccess, result);
        EXPECT_EQ(sourceIndex == -1 ? 0u : 1u, p->GetLookupCache().Size()) << sourceIndex;
        p->Release();
    }
}

TEST_F(ProgramVariantTest, AVariantFailingAtFirstUseIsRememberedAndTheNextLookupTakesAnother)
{
    // A program that reports itself unsupported and a compile that returns none must be handled
    // alike.
    for (const char* failure : {"fail", "null"})
    {
        Program* p = MakeProgram({{"plain", Set({})}, {failure, Set({A})}});
        ShaderKeywordSet failed;
        ShaderSnippetResult result = kShaderSnippetSuccess;
        // {A, B} scores 1 against {A} and 0 against the plain variant, so the failing one is tried
        // first. It is still returned, and its own keywords go to the out set, so callers must
        // look at the result and not just at the pointer.
        const SubProgram* chosen = p->GetMatchingSubProgram(nullptr, nullptr, Set({A, B}), &failed, result);
        EXPECT_EQ(kShaderSnippetUnsupported, result) << failure;
        EXPECT_EQ(p->GetSubProgram(1), chosen) << failure;
        EXPECT_EQ(Set({A}), failed) << failure;
        EXPECT_TRUE(p->GetLookupCache().Size() == 0) << "a failed answer is not cached";
        // The asked-for set is marked first, then the variant's own. The second mark is what
        // steers the retry: exclusion compares candidates' keywords, and no candidate here is
        // exactly {A, B}.
        const std::vector<ShaderKeywordSet> marked = Unsupported(*p);
        ASSERT_EQ(2u, marked.size()) << failure;
        EXPECT_EQ(Set({A, B}), marked[0]);
        EXPECT_EQ(Set({A}), marked[1]);

        // The retry: the failed variant is excluded.
        chosen = p->GetMatchingSubProgram(nullptr, nullptr, Set({A, B}), &failed, result);
        EXPECT_EQ(kShaderSnippetSuccess, result) << failure;
        EXPECT_EQ(p->GetSubProgram(0), chosen) << failure;
        p->Release();
    }

    // Without an out set only the asked-for keywords are marked.
    Program* p = MakeProgram({{"fail", Set({A})}});
    ShaderSnippetResult result = kShaderSnippetSuccess;
    p->GetMatchingSubProgram(nullptr, nullptr, Set({A, B}), nullptr, result);
    EXPECT_EQ(kShaderSnippetUnsupported, result);
    const std::vector<ShaderKeywordSet> marked = Unsupported(*p);
    ASSERT_EQ(1u, marked.size());
    EXPECT_EQ(Set({A, B}), marked[0]);
    p->MarkVariantAsUnsupported(Set({A, B}));
    EXPECT_EQ(1u, Unsupported(*p).size()) << "no duplicates";
    p->Release();
}

TEST_F(ProgramVariantTest, TheNullRendererRunsEveryVariant)
{
    // Set before any variant is added, because the renderer also affects which compiled variants
    // AddSubProgram keeps. The second one here has already failed to compile, yet the count
    // reaches 2.
    m_Device->SetRenderer(kGfxRendererNull);
    Program* p = MakeProgram({{"fail", Set({A})}});
    SubProgram* compiledFailing = Make("fail", Set({B}));
    compiledFailing->Compile();
    p->AddSubProgram(compiledFailing);
    EXPECT_EQ(2, p->GetSubProgramCount());
    ShaderSnippetResult result = kShaderSnippetFailure;
    EXPECT_EQ(p->GetSubProgram(0), p->GetMatchingSubProgram(nullptr, nullptr, Set({A}), nullptr, result));
    EXPECT_EQ(kShaderSnippetSuccess, result);
    EXPECT_TRUE(Unsupported(*p).empty());
    p->Release();
}

TEST_F(ProgramVariantTest, AddingKeepsUncompiledAndSupportedVariantsAndDropsCompiledFailures)
{
    Program* p = OSTRA_NEW(Program, kMemShader)(3, kShaderVertex);
    p->AddSubProgram(Make("fail", Set({A}))); // not compiled yet: kept
    SubProgram* good = Make("good", Set({B}));
    good->Compile();
    p->AddSubProgram(good);
    // Already compiled and unsupported when added, so the program destroys it at once and marks
    // {C}. The pointer must not be used after AddSubProgram.
    SubProgram* bad = Make("fail", Set({C}));
    bad->Compile();
    p->AddSubProgram(bad);
    ASSERT_EQ(2, p->GetSubProgramCount());
    // The keyword list runs parallel to the variants: entry i belongs to GetSubProgram(i), with no
    // gap left by the dropped one.
    EXPECT_EQ(Set({A}), p->GetVariantKeywords()[0]);
    EXPECT_EQ(Set({B}), p->GetVariantKeywords()[1]);
    EXPECT_EQ(1, m_Device->destroyedSubPrograms);
    const std::vector<ShaderKeywordSet> marked = Unsupported(*p);
    ASSERT_EQ(1u, marked.size());
    EXPECT_EQ(Set({C}), marked[0]);

    // The last reference destroys every variant through the device.
    p->AddRef();
    p->Release();
    EXPECT_EQ(1, m_Device->destroyedSubPrograms);
    p->Release();
    EXPECT_EQ(3, m_Device->destroyedSubPrograms);
}

TEST_F(ProgramVariantTest, RemovingVariantsMovesTheLastIntoTheGapAndEmptiesTheCache)
{
    Program* p = MakeProgram({{"x", Set({A})}, {"y", Set({B})}, {"z", Set({C})}});
    SubProgram* last = p->GetSubProgram(2);
    ShaderSnippetResult result;
    // Fills the cache so that its emptying can be seen. Entries hold variant pointers, which would
    // dangle once RemoveVariants destroys their targets.
    p->GetMatchingSubProgram(nullptr, nullptr, Set({B}), nullptr, result);
    ASSERT_FALSE(p->GetLookupCache().Size() == 0);
    // Matching here means equal sets, not overlap or scoring: {A, B} does not match the variant
    // {A}, and the empty set matches nothing.
    EXPECT_TRUE(p->HasMatchingVariants(Sets({Set({High}), Set({A})})));
    EXPECT_FALSE(p->HasMatchingVariants(Sets({Set({A, B}), Set({})})));

    p->RemoveVariants(Sets({Set({A})}));
    ASSERT_EQ(2, p->GetSubProgramCount());
    // Index 2 moves to index 0, so order is not kept and indices held from before a removal are no
    // longer valid. The keyword list has to move in step.
    EXPECT_EQ(last, p->GetSubProgram(0));
    EXPECT_EQ(Set({C}), p->GetVariantKeywords()[0]);
    EXPECT_EQ(Set({B}), p->GetVariantKeywords()[1]);
    EXPECT_TRUE(p->GetLookupCache().Size() == 0);
    EXPECT_EQ(1, m_Device->destroyedSubPrograms);
    p->Release();

    // Equal neighbours: the moved-in variant is examined again.
    p = MakeProgram({{"x", Set({A})}, {"y", Set({B})}, {"z", Set({A})}, {"w", Set({A})}});
    // Removing index 0 brings in w, which is also {A}; removing that brings in z, again {A};
    // removing that leaves y. Stepping on after each move would skip the variant just brought in.
    p->RemoveVariants(Sets({Set({A}), Set({High})}));
    ASSERT_EQ(1, p->GetSubProgramCount());
    EXPECT_EQ(Set({B}), p->GetVariantKeywords()[0]);
    p->Release();
}

TEST_F(ProgramVariantTest, ShadowSupportComesFromTheThreeShadowKeywords)
{
    const struct
    {
        int keyword;
        bool shadows;
    } cases[] = {{kKeywordShadowsDepth, true}, {kKeywordShadowsScreen, true}, {kKeywordShadowsCube, true},
                 {kKeywordPointCookie, false}, {kKeywordShadowsSoft, false}};
    for (const auto& c : cases)
    {
        // The keyword is in the second variant and beside another one, so neither checking only
        // the first variant nor comparing whole sets would pass.
        Program* p = MakeProgram({{"x", Set({A})}, {"y", Set({c.keyword, B})}});
        EXPECT_EQ(c.shadows, p->ComputeSupportsShadows()) << c.keyword;
        p->Release();
    }
}

TEST_F(ProgramVariantTest, ConcurrentMarkingKeepsEachSetOnceWhileReadersScan)
{
    Program* p = MakeProgram({{"x", Set({})}});
    const int kThreads = 4, kSets = 200;
    std::atomic<bool> go(false);
    std::atomic<int> scans(0);
    std::vector<std::thread> threads;
    // Assertions stay out of the threads; they only count, and the main thread checks the totals
    // after the joins.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Spins until all threads have been created, so that their marking overlaps as much as
            // possible.
            while (!go.load())
            {
            }
            for (int i = 0; i < kSets; ++i)
            {
                // Every thread marks the same sets, in a different order.
                const int n = (i * (t + 1) * 7) % kSets;
                // Here n stays below 200, so the set is {n, 1}, or just {1} when n is 1: 200
                // different sets. The steps 7 and 21 share no factor with 200 and reach every n;
                // 14 and 28 reach 100 and 50 of them repeatedly, adding more duplicates to reject.
                p->MarkVariantAsUnsupported(Set({n % 256, (n / 256) + 1}));
                const dynamic_array<ShaderKeywordSet>& list = p->BeginReadUnsupportedVariants();
                size_t seen = 0;
                for (size_t k = 0; k < list.size(); ++k)
                    seen += list[k].CountEnabled() > 0;
                p->EndReadUnsupportedVariants();
                // The thread has just marked a set that is not empty, so its scan must see at
                // least one. Every pass adds 1, which gives 4 * 200 = 800 in the end.
                scans += seen > 0;
            }
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    const std::vector<ShaderKeywordSet> marked = Unsupported(*p);
    EXPECT_EQ((size_t)kSets, marked.size());
    for (size_t i = 0; i < marked.size(); ++i)
        for (size_t j = i + 1; j < marked.size(); ++j)
            ASSERT_NE(marked[i], marked[j]) << i << " " << j;
    EXPECT_EQ(kThreads * kSets, scans.load());
    p->Release();
}

TEST_F(ProgramVariantTest, TheCacheKeepsEveryAnswerAcrossGrowthAndNeverStoresItsEmptyKey)
{
    Program* p = MakeProgram({{"plain", Set({})}, {"a", Set({A})}, {"high", Set({High})}});
    std::vector<ShaderKeywordSet> asked;
    // Gives 300 different keys: 256 single keywords, then {0, A, High} to {43, A, High}. At i =
    // 296 the first index is A itself, which leaves {A, High}, still unlike the others.
    for (int i = 0; i < 300; ++i)
        asked.push_back(i < 256 ? Set({i}) : Set({i - 256, A, High}));
    // The first round fills the cache while it grows and the second reads it back. The expected
    // index is worked out afresh each time, so an entry lost or mixed up in growth shows as a
    // wrong variant.
    for (int round = 0; round < 2; ++round)
        for (const ShaderKeywordSet& set : asked)
        {
            ShaderSnippetResult result;
            const int expected = ZazovoDor::FindBestMatchingShaderKeywordSet(set, p->GetVariantKeywords(), nullptr);
            ASSERT_EQ(p->GetSubProgram(expected), p->GetMatchingSubProgram(nullptr, nullptr, set, nullptr, result))
                << "round " << round;
        }
    EXPECT_EQ(asked.size(), p->GetLookupCache().Size());
    EXPECT_EQ(3, m_Device->compiles);

    // The set with every keyword enabled is the key the cache reserves for empty slots. It is
    // still answered, with "a" and "high" tied at 1 and the lower index winning, but it must not
    // be stored, so the size stays at 300.
    ShaderKeywordSet all;
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        all.Enable(i);
    ShaderSnippetResult result;
    EXPECT_EQ(p->GetSubProgram(1), p->GetMatchingSubProgram(nullptr, nullptr, all, nullptr, result));
    EXPECT_EQ(asked.size(), p->GetLookupCache().Size());
    p->Release();
}
