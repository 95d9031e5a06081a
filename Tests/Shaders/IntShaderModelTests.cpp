// The run-time shader model built from shader texts: which sub-shader serves each rendering path
// under a level-of-detail limit, queues and flags from tags, removal of what cannot run, fallbacks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace conversiontest;
using ZazovoDor::IntShader;
using ZazovoDor::SubShader;

namespace
{
// "ForwardBase ForwardAdd@300": one pass per light mode ("-" for a pass without the tag), the LOD.
std::string SubShaderText(const std::string& layout, const std::string& extraTags = "")
{
    // Without an '@' the whole layout is the list of modes and the sub-shader gets LOD 0, which
    // stays within the positive limits used in these tests.
    std::string modes = layout, lod = "0";
    const size_t at = layout.find('@');
    if (at != std::string::npos)
    {
        // The LOD belongs to the whole sub-shader, not to the last pass: "ForwardBase
        // ForwardAdd@300" splits into two modes and LOD 300.
        modes = layout.substr(0, at);
        lod = layout.substr(at + 1);
    }
    std::string text = "SubShader {\nLOD " + lod + "\n";
    if (!extraTags.empty())
        text += "Tags { " + extraTags + " }\n";
    std::istringstream words(modes);
    std::string mode;
    int index = 0;
    while (words >> mode)
    {
        // Passes are named P0, P1 and so on by position. The index also advances for a "-" pass,
        // so a name tells the place in the layout.
        text += "Pass {\nName \"P" + std::to_string(index++) + "\"\n";
        if (mode != "-")
            text += "Tags { \"LightMode\"=\"" + mode + "\" }\n";
        text += Programs() + "}\n";
    }
    return text + "}\n";
}

// The order of the vector is the order of the sub-shader indices the tests check. The text in
// after lands behind the last sub-shader and inside the shader's braces, where Fallback and
// Dependency lines go.
std::string ShaderText(const std::string& name, const std::vector<std::string>& subShaders,
                       const std::string& after = "")
{
    std::string text = "Shader \"" + name + "\" {\n";
    for (const std::string& s : subShaders)
        text += s;
    return text + after + "}\n";
}

class IntShaderModelTest : public ConversionTest
{
protected:
    void TearDown() override
    {
        // The capability is global and one test turns it on. Resetting it here also covers a test
        // that an ASSERT ended early, so the next one starts without it.
        GetGraphicsCaps().hasRenderPath3 = false;
        ConversionTest::TearDown();
    }
};

// The columns of paths are indexed by path kind. As the rows show, they are vertex-lit, vertex-lit
// lightmapped, forward, prepass, deferred and motion vectors; -1 means that no sub-shader is
// offered for that path.
struct PathCase
{
    const char* what;
    std::vector<std::string> subShaders;
    int maxLOD; // -1: the global limit
    int active;
    int paths[ZazovoDor::kPathKindCount];
};

TEST_F(IntShaderModelTest, PathSubShadersFollowTheFirstEligibleSubShaderPerPath)
{
    GetGraphicsCaps().hasRenderPath3 = true; // deferred passes survive conversion
    // Sub-shaders are taken in order, and a path higher than one already found is not offered from
    // a later sub-shader. So "Deferred" behind "ForwardBase" leaves column 4 at -1, while the
    // reverse order fills both. With limit 200, LOD 300 is passed over and LOD 100 gives index 1.
    // When nothing fits the limit, every path is -1 but the active index is still 0.
    const PathCase cases[] = {
        {"forward first, deferred later", {"ForwardBase ForwardAdd", "Deferred ForwardBase"}, -1, 0,
         {-1, -1, 0, -1, -1, -1}},
        {"deferred first", {"Deferred ForwardBase", "ForwardBase"}, -1, 0, {-1, -1, 0, -1, 0, -1}},
        {"above the limit", {"ForwardBase@300"}, 200, 0, {-1, -1, -1, -1, -1, -1}},
        {"LOD skips the first", {"ForwardBase@300", "Vertex@100"}, 200, 1, {1, -1, -1, -1, -1, -1}},
        {"only always passes serve vertex-lit and forward", {"Always -"}, -1, 0, {0, -1, 0, -1, -1, -1}},
        {"lightmapped stays offered after a lower path", {"Vertex", "VertexLM"}, -1, 0, {0, 1, -1, -1, -1, -1}},
        {"a later path behind a lower one is not offered", {"Vertex", "ForwardBase", "MotionVectors"}, -1, 0,
         {0, -1, -1, -1, -1, -1}},
        {"prepass and motion vectors together", {"PrepassBase PrepassFinal MotionVectors"}, -1, 0,
         {-1, -1, -1, 0, -1, 0}},
    };
    for (const PathCase& c : cases)
    {
        std::vector<std::string> texts;
        for (const std::string& layout : c.subShaders)
            texts.push_back(SubShaderText(layout));
        ShaderErrors errors;
        IntShaderPtr shader = Convert(ShaderText("Paths", texts), &errors);
        ASSERT_NE(nullptr, shader) << c.what << ErrorText(errors);
        // For -1 the setter is not called at all, so these rows also check the limit a freshly
        // converted shader starts with.
        if (c.maxLOD != -1)
            shader->SetMaximumShaderLOD(c.maxLOD);
        EXPECT_EQ(c.active, shader->GetActiveSubShaderIndex()) << c.what;
        for (int kind = 0; kind < ZazovoDor::kPathKindCount; ++kind)
            EXPECT_EQ(c.paths[kind], shader->GetPathSubShaderIndex(kind)) << c.what << ", path " << kind;
    }
}

TEST_F(IntShaderModelTest, DerivedSubShaderFlags)
{
    // The third sub-shader is written out by hand because SubShaderText can put only LightMode
    // into a pass's tags, and this one needs PassFlags and ShadowSupport there.
    IntShaderPtr shader = Convert(ShaderText(
        "Flags", {SubShaderText("Always -"), SubShaderText("ForwardBase ShadowCaster ForwardAdd"),
                  "SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" \"PassFlags\"=\"OnlyDirectional\" } " +
                      Programs() +
                      "} Pass { Tags { \"LightMode\"=\"ForwardAdd\" \"ShadowSupport\"=\"x\" } " + Programs() +
                      "} }\n"}));
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(3, shader->GetSubShaderCount());
    const SubShader& always = shader->GetSubShader(0);
    // The mask has one bit per path kind: 5 is bits 0 and 2, vertex-lit and forward. These are the
    // same two paths the always-only row of the path test expects.
    EXPECT_EQ(5u, always.GetPathMask());
    EXPECT_FALSE(always.HasLitPasses());
    EXPECT_EQ(-1, always.GetShadowCasterPassIndex());

    const SubShader& forward = shader->GetSubShader(1);
    // Only the forward bit is set: neither the shadow caster nor the forward add pass brings a
    // path of its own.
    EXPECT_EQ(1u << ZazovoDor::kPathForward, forward.GetPathMask());
    EXPECT_TRUE(forward.HasLitPasses());
    EXPECT_TRUE(forward.HasForwardAddPass());
    EXPECT_FALSE(forward.HasFullForwardShadows());
    EXPECT_FALSE(forward.IsForwardBaseOnlyDirectional());
    // The index is the position in the sub-shader's pass list, here between the two forward
    // passes; -1 above means there is no caster.
    EXPECT_EQ(1, forward.GetShadowCasterPassIndex());
    EXPECT_TRUE(forward.GetCastsShadows());

    const SubShader& tagged = shader->GetSubShader(2);
    EXPECT_TRUE(tagged.IsForwardBaseOnlyDirectional());
    // The tag's value is just "x", and that is enough to set the flag.
    EXPECT_TRUE(tagged.HasFullForwardShadows());
    // The shader as a whole reports lit passes although its first sub-shader has none.
    EXPECT_TRUE(shader->HasLitPasses());
}

// In disableBatching 0 is off, 1 is on and 2 is the LodFading choice.
struct TagCase
{
    const char* tags;
    int queue;
    bool ignoreProjector;
    int disableBatching;
    bool castsShadows;
    const char* error; // logged, or empty
};

TEST_F(IntShaderModelTest, QueueAndShaderFlagsComeFromTheActiveSubShaderTags)
{
    // A queue is a named base plus an optional offset, with or without a plus sign: Overlay is
    // 4000, so "Overlay 5" gives 4005. An unknown queue name is reported and falls back to 2000;
    // an unknown DisableBatching value counts as 0.
    const TagCase cases[] = {
        {"", 2000, false, 0, true, ""},
        {"\"Queue\"=\"Geometry+1\"", 2001, false, 0, true, ""},
        {"\"Queue\"=\"Overlay 5\"", 4005, false, 0, true, ""},
        {"\"Queue\"=\"Opaque\"", 2000, false, 0, true, "Undefined Queue: 'Opaque'"},
        {"\"IgnoreProjector\"=\"True\" \"DisableBatching\"=\"true\"", 2000, true, 1, true, ""},
        {"\"DisableBatching\"=\"LodFading\"", 2000, false, 2, true, ""},
        {"\"DisableBatching\"=\"sometimes\" \"ForceNoShadowCasting\"=\"true\"", 2000, false, 0, false, ""},
    };
    for (const TagCase& c : cases)
    {
        // Created ahead of Convert, since the queue message is logged while the shader is being
        // converted.
        ConsoleText console;
        IntShaderPtr shader = Convert(ShaderText("Tags", {SubShaderText("ForwardBase", c.tags)}));
        ASSERT_NE(nullptr, shader) << c.tags;
        EXPECT_EQ(c.queue, shader->GetRenderQueue()) << c.tags;
        EXPECT_EQ(c.ignoreProjector, shader->GetIgnoreProjector()) << c.tags;
        EXPECT_EQ(c.disableBatching, shader->GetDisableBatching()) << c.tags;
        EXPECT_EQ(c.castsShadows, shader->GetSubShader(0).GetCastsShadows()) << c.tags;
        // An empty error means only that no message is looked for; the row does not demand a
        // silent console.
        if (c.error[0] != 0)
        {
            EXPECT_TRUE(console.Has(c.error)) << console.Text();
        }
    }
}

TEST_F(IntShaderModelTest, SubShaderQueuesTagsAndTheActiveOneUnderLOD)
{
    // The LODs fall from 500 to 100 to 50, so lowering the limit moves the active index from 0 to
    // 1 to 2.
    IntShaderPtr shader =
        Convert(ShaderText("Queues", {SubShaderText("ForwardBase@500", "\"Queue\"=\"Transparent\" \"Own\"=\"first\""),
                                      SubShaderText("ForwardBase@100", "\"Queue\"=\"Background\""),
                                      SubShaderText("ForwardBase@50", "\"Own\"=\"third\"")}));
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(3000, shader->GetRenderQueue());
    EXPECT_EQ(1000, shader->GetRenderQueue(1));
    EXPECT_EQ(3000, shader->GetRenderQueue(2)) << "no queue of its own: the shader's";

    // 500 is above 200 and 100 is not, so the second sub-shader becomes active and the shader's
    // queue follows it from 3000 to 1000.
    shader->SetMaximumShaderLOD(200);
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    EXPECT_EQ(1000, shader->GetRenderQueue());
    const int own = shadertag::GetShaderTagID("Own");
    // With true only the active sub-shader is asked, and it has no "Own" tag. With false all are
    // searched in order, which gives "first" and not "third". Values come back as tag IDs, so they
    // are compared as such.
    EXPECT_EQ(-1, shader->GetTag(own, true));
    EXPECT_EQ(shadertag::GetShaderTagID("first"), shader->GetTag(own, false)) << "the first sub-shader that has it";

    // The global limit is set before -1 hands the choice to it. Of 500, 100 and 50 only the last
    // is within 60.
    ZazovoDor::g_GlobalMaximumShaderLOD = 60;
    shader->SetMaximumShaderLOD(-1);
    EXPECT_EQ(2, shader->GetActiveSubShaderIndex()) << "-1 takes the global limit";

    // States for a new key are added in every sub-shader, not just the active one, and go behind
    // those already there.
    shader->CreateStateBlocksForKey(77, nullptr, nullptr);
    for (int s = 0; s < shader->GetSubShaderCount(); ++s)
    {
        const dynamic_array<ZazovoDor::ShaderState::DeviceStates>& states =
            shader->GetSubShader(s).GetPass(0)->GetState().GetDeviceStates();
        ASSERT_EQ(2u, states.size()) << "key 0 from the conversion, then 77";
        EXPECT_EQ(77u, states[1].key);
    }
}

TEST_F(IntShaderModelTest, UnsupportedPassesAreRemovedWithTheirPathAndMessages)
{
    ConsoleText console;
    // A vertex program alone: the pass parses but cannot run, which is what triggers the removal.
    const std::string noFragment = "Program \"vp\" { SubProgram { \"v\" } }\n";
    // Four sub-shaders go in and two come out. Later ones move up, so the fourth is found at index
    // 1 afterwards.
    IntShaderPtr shader = Convert(ShaderText(
        "Removal",
        {// the forward base pass cannot run: its forward add pass goes too, the other pass stays
         "SubShader { Pass { Name \"Base\" Tags { \"LightMode\"=\"ForwardBase\" } " + noFragment +
             "} Pass { Name \"Add\" Tags { \"LightMode\"=\"ForwardAdd\" } " + Programs() +
             "} Pass { Name \"Caster\" Tags { \"LightMode\"=\"ShadowCaster\" } " + Programs() + "} }\n",
         // a failing vertex-lit pass rejects the whole sub-shader
         "SubShader { Pass { Tags { \"LightMode\"=\"Vertex\" } " + noFragment + "} Pass { " + Programs() + "} }\n",
         // its only pass fails: nothing left
         "SubShader { Pass { Name \"Lone\" Tags { \"LightMode\"=\"Meta\" } " + Programs("v", "fail") + "} }\n",
         SubShaderText("ForwardBase")}));
    ASSERT_NE(nullptr, shader);
    // Pass names are reported in upper case, so "Base" in the text is looked for as BASE, and
    // "Caster" as CASTER below.
    EXPECT_TRUE(console.Has("WARNING: Shader Unsupported: 'Removal' - Pass 'BASE' has no fragment shader"))
        << console.Text();
    EXPECT_TRUE(console.Has("WARNING: Shader Unsupported: 'Removal' - All passes removed")) << console.Text();
    ASSERT_EQ(2, shader->GetSubShaderCount());
    const SubShader& first = shader->GetSubShader(0);
    ASSERT_EQ(1, first.GetValidPassCount());
    EXPECT_EQ("CASTER", PassName(first, 0));
    EXPECT_EQ(0, first.GetShadowCasterPassIndex()) << "computed again after the removal";
    EXPECT_EQ(ZazovoDor::kPassForwardBase, shader->GetSubShader(1).GetPass(0)->GetLightMode());
    EXPECT_TRUE(shader->GetRemovedSubShaders().empty()) << "linking deletes what it removed";
}

TEST_F(IntShaderModelTest, FallbacksAppendSharedCopiesAndReportMissingShaders)
{
    // Registered under its name so that the Fallback line of the next shader can find it.
    IntShader* base = Register("Base", ShaderText("Base", {SubShaderText("ForwardBase ForwardAdd@150")}));
    ZazovoDor::Pass* shared = base->GetSubShader(0).GetPass(0);
    // Counts are compared with this starting value, so the test does not depend on how many
    // references the base shader itself holds.
    const int referencesBefore = shared->GetRefCount();
    {
        // The inner block ends the shader's life before the last count is checked; its sub-shader
        // copies must then give up their pass references.
        IntShaderPtr shader = Convert(ShaderText("Top", {SubShaderText("Vertex@400")}, "Fallback \"Base\"\n"));
        ASSERT_NE(nullptr, shader);
        ASSERT_EQ(2, shader->GetSubShaderCount());
        const SubShader& copy = shader->GetSubShader(1);
        EXPECT_EQ(shared, copy.GetPass(0)) << "the copy shares the passes";
        EXPECT_EQ(referencesBefore + 1, shared->GetRefCount());
        EXPECT_EQ(150, copy.GetLOD());
        // Top's own sub-shader has LOD 400 and drops out at 200. The copy kept Base's 150, so it
        // serves the forward path from index 1.
        shader->SetMaximumShaderLOD(200);
        EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
        EXPECT_EQ(1, shader->GetPathSubShaderIndex(ZazovoDor::kPathForward));
    }
    EXPECT_EQ(referencesBefore, shared->GetRefCount()) << "the copy released its references";

    ConsoleText console;
    // A missing fallback is only reported: the shader is still returned, with just its own
    // sub-shader.
    IntShaderPtr orphan = Convert(ShaderText("Orphan", {SubShaderText("ForwardBase")}, "Fallback \"Nowhere\"\n"));
    ASSERT_NE(nullptr, orphan);
    EXPECT_EQ(1, orphan->GetSubShaderCount());
    EXPECT_TRUE(console.Has("Shader 'Orphan': fallback shader 'Nowhere' not found")) << console.Text();
}

// A lookup that converts a shader the first time it is named, as loading on demand would.
std::map<std::string, std::string>& Sources()
{
    static std::map<std::string, std::string> sources;
    return sources;
}
// Counts the conversions started. The cap of 10 in the lookup turns an endless chain into a failed
// expectation instead of a stack overflow.
int g_OnDemandConversions = 0;
// Registered shaders are answered from the registry, the others are converted from Sources. The
// function hands itself on as the lookup, so a link met during a conversion leads back here:
// asking for A converts B inside A's conversion.
IntShader* ConvertOnDemand(const std::string& name, std::vector<PPtr<Shader> >& dependencies, bool, bool& found)
{
    found = false;
    if (Registry().count(name))
        return LookUpInRegistry(name, dependencies, false, found);
    // The order matters: a name without a source returns before the counter is touched, so only
    // real conversions are counted.
    if (!Sources().count(name) || ++g_OnDemandConversions > 10)
        return nullptr;
    found = true;
    const std::string& text = Sources()[name];
    ShaderErrors errors;
    std::vector<PPtr<Shader> > none;
    IntShader* shader = ZazovoDor::ParseAndConvertShader(text.data(), text.size(), kGfxRendererOpenGLES20, none, false,
                                                         errors, nullptr, false, &ConvertOnDemand);
    // Registered only once the conversion has returned, so a name still being converted is not
    // found here. Ending a loop is therefore the converter's work, and the expected count of 2
    // checks it.
    Registry()[name] = shader;
    return shader;
}

TEST_F(IntShaderModelTest, ChainsLeadingBackToAShaderBeingConvertedEnd)
{
    struct ChainCase
    {
        const char* link; // "%s" is the other shader's name
        int subShadersOfA, subShadersOfB;
        const char* message;
    };
    // A's conversion starts B's, and B cannot take the unfinished A, so B keeps 1 sub-shader and A
    // ends with its own plus B's, 2. A dependency adds no sub-shaders and logs no such message, so
    // both stay at 1.
    const ChainCase cases[] = {
        {"Fallback \"%s\"\n", 2, 1, "Shader 'B': failed to set fallback shader 'A'"},
        {"Dependency \"Other\" = \"%s\"\n", 1, 1, ""},
    };
    for (const ChainCase& c : cases)
    {
        const std::string link = c.link;
        const size_t at = link.find("%s");
        // The two characters of "%s" are cut out and the other shader's name put in: A's text ends
        // with Fallback "B" and B's with Fallback "A".
        Sources()["A"] = ShaderText("A", {SubShaderText("ForwardBase")}, link.substr(0, at) + "B" + link.substr(at + 2));
        Sources()["B"] = ShaderText("B", {SubShaderText("Vertex")}, link.substr(0, at) + "A" + link.substr(at + 2));
        g_OnDemandConversions = 0;
        ConsoleText console;
        bool found = false;
        std::vector<PPtr<Shader> > dependencies;
        IntShader* a = ConvertOnDemand("A", dependencies, false, found);
        ASSERT_NE(nullptr, a) << c.link;
        EXPECT_EQ(2, g_OnDemandConversions) << c.link << ": each shader converted once";
        ASSERT_NE(nullptr, Registry()["B"]) << c.link;
        EXPECT_EQ(c.subShadersOfB, Registry()["B"]->GetSubShaderCount()) << c.link;
        EXPECT_EQ(c.subShadersOfA, a->GetSubShaderCount()) << c.link;
        // A loop must not be reported as a missing shader, which has its own message.
        EXPECT_EQ(std::string::npos, console.Text().find("not found")) << console.Text();
        if (c.message[0] != 0)
        {
            EXPECT_TRUE(console.Has(c.message)) << console.Text();
        }
        // The registry holds plain pointers, so the shaders are deleted before it is cleared. Left
        // in place, the entries would answer the next case's lookups with deleted shaders and
        // nothing would be converted.
        for (const char* name : {"A", "B"})
            OSTRA_DELETE(Registry()[name], kMemShader);
        Registry().clear();
        Sources().clear();
    }
}
} // namespace
