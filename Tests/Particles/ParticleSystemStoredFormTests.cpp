// The particle system's and the particle renderer's stored forms: what every reader gives back,
// the consistency rules that hold after any read, and the upgrades of older stored versions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ParticleTestSupport.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/ObjectStreams.h"

using namespace ParticleTestSupport;
using namespace TestSupport;

namespace
{
// A stored particle system as other versions wrote it: the main settings and the initial and
// emission module records, with every value as given (the engine itself never writes values its
// consistency rules refuse).
struct StoredInitialModule
{
    int version = 2;
    bool enabled = true;
    float inheritVelocity = 0.0f;
    int maxNumParticles = 1000;
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.SetVersion(version);
        if (version <= 1)
            transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
    }
};

struct StoredEmissionModule
{
    bool enabled = true;
    int burstCount = 0;
    int cnt0 = 30;
    int cntmax0 = 30;
    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.SetVersion(2);
        // Only slot 0 of the bursts is described, though burstCount can claim any number. That
        // lets a test store a count such as 9 with nothing behind it and see what the read makes
        // of it.
        transfer.Transfer(cnt0, "cnt0");
        transfer.Transfer(cntmax0, "cntmax0");
        transfer.Transfer(burstCount, "m_BurstCount");
    }
};

struct StoredSystem
{
    // The engine's own type tree reports 4 too, as a later test checks, so a default record counts
    // as current. Tests lower this to reach an upgrade.
    int version = 4;
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    bool looping = true;
    bool prewarm = false;
    int scalingMode = 1;
    int randomSeed = 0;
    bool autoRandomSeed = false;
    StoredInitialModule initial;
    StoredEmissionModule emission;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lengthInSec, "lengthInSec");
        // Version 1 holds the delay as a bare float, later ones as a curve. The curve here is a
        // temporary filled from startDelay, so this struct can write a record, but reading into it
        // would not bring the delay back.
        if (version <= 1)
            transfer.Transfer(startDelay, "startDelay");
        else
        {
            MinMaxCurve delay;
            delay.SetScalar(startDelay);
            transfer.Transfer(delay, "startDelay");
        }
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(autoRandomSeed, "autoRandomSeed");
        transfer.Align();
        // A version 1 record carries no scaling mode, so the reader has to supply one; the
        // settings test expects 2 for it, not the 1 set above.
        if (version >= 2)
            transfer.Transfer(scalingMode, "scalingMode");
        transfer.Transfer(randomSeed, "randomSeed");
        transfer.Transfer(initial, "InitialModule");
        transfer.Transfer(emission, "EmissionModule");
    }
};

// Writes the record and builds its tree from the same object, because the version decides which
// fields both contain. The safe reader is used since this record holds far fewer fields than a
// real system: it matches what is there by the tree, whereas a streamed read takes the bytes in
// the engine's own field order.
void ReadStored(StoredSystem& stored, ParticleSystem& system)
{
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
    TypeTree tree;
    SafeReadTest::StoredTree(stored, tree);
    ReadObject(kSafe, bytes, tree, system);
}

const ReaderKind kReaders[] = {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped};
} // namespace

class ParticleSystemStoredFormTest : public ParticleTest
{
};

TEST_F(ParticleSystemStoredFormTest, StoredSettingsReadBackThroughTheConsistencyRules)
{
    struct Case
    {
        const char* what;
        int version;
        float duration;
        bool looping, prewarm;
        float delay;
        int seed;
        float expectDuration;
        bool expectPrewarm;
        float expectDelay;
        int expectScaling;
        bool expectAutoSeed;
    };
    // Durations are held between 0.1 and 100000, and NaN ends at 0.1 as well. Prewarm without
    // looping is dropped and the delay of 2 stays; with looping, prewarm stays and the delay goes
    // from 3 to 0. At version 3 a stored seed of 0 turns automatic seeds on, while 7 is kept as a
    // fixed seed.
    const Case cases[] = {
        {"duration 0", 4, 0.0f, true, false, 0.0f, 3, 0.1f, false, 0.0f, 1, false},
        {"duration 1e9", 4, 1e9f, true, false, 0.0f, 3, 100000.0f, false, 0.0f, 1, false},
        {"NaN duration", 4, NAN, true, false, 0.0f, 3, 0.1f, false, 0.0f, 1, false},
        {"prewarm without looping", 4, 5.0f, false, true, 2.0f, 3, 5.0f, false, 2.0f, 1, false},
        {"prewarm with looping drops the delay", 4, 5.0f, true, true, 3.0f, 3, 5.0f, true, 0.0f, 1, false},
        {"version 1: scaling of the shape only", 1, 5.0f, true, false, 2.0f, 3, 5.0f, false, 2.0f, 2, false},
        {"version 3, seed 0: automatic seeds", 3, 5.0f, true, false, 0.0f, 0, 5.0f, false, 0.0f, 1, true},
        {"version 3, seed 7: that seed", 3, 5.0f, true, false, 0.0f, 7, 5.0f, false, 0.0f, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredSystem stored;
        stored.version = c.version;
        stored.lengthInSec = c.duration;
        stored.looping = c.looping;
        stored.prewarm = c.prewarm;
        stored.startDelay = c.delay;
        stored.randomSeed = c.seed;
        ParticleSystem& system = NewSystem();
        ReadStored(stored, system);
        const ParticleSystemReadOnlyState& state = system.GetReadOnlyState();
        EXPECT_FLOAT_EQ(c.expectDuration, state.lengthInSec);
        EXPECT_EQ(c.expectPrewarm, state.prewarm);
        EXPECT_FLOAT_EQ(c.expectDelay, state.startDelay.GetScalar());
        EXPECT_EQ(c.expectScaling, state.scalingMode);
        // The stored flag is false in each row, as none sets it. The true expected for version 3
        // with seed 0 therefore comes from the upgrade and not from the record.
        EXPECT_EQ(c.expectAutoSeed, state.autoRandomSeed);
        EXPECT_EQ((uint32_t)c.seed, state.randomSeed);
    }
}

TEST_F(ParticleSystemStoredFormTest, OldestInitialModuleHandsItsInheritedVelocityToThatModule)
{
    // 0.5 must switch the module on with a constant curve of 0.5, while 0 must leave it off, so
    // that an old system which inherited nothing does not gain an active module.
    for (float inherit : {0.5f, 0.0f})
    {
        StoredSystem stored;
        stored.version = 1;
        // The module record has a version of its own. With the system at 1 but the module still at
        // 2, Transfer would not write inheritVelocity and there would be nothing to hand over.
        stored.initial.version = 1;
        stored.initial.inheritVelocity = inherit;
        ParticleSystem& system = NewSystem();
        ReadStored(stored, system);
        InheritVelocityModule& module = system.GetInheritVelocityModule();
        EXPECT_EQ(inherit > 0.0f, module.GetEnabled()) << inherit;
        if (inherit > 0.0f)
        {
            EXPECT_EQ(kMMCScalar, module.GetCurve().GetMinMaxState());
            EXPECT_FLOAT_EQ(inherit, module.GetCurve().GetScalar());
        }
    }
}

TEST_F(ParticleSystemStoredFormTest, BurstCountsOutsideTheFourSlotsAreClampedOnRead)
{
    // The expected results are 0 for -3, 2 unchanged, and 4 for both 9 and 1 << 30. The count says
    // how many burst slots are in use, so a larger one could lead past the end of the slot arrays.
    for (int count : {-3, 2, 9, 1 << 30})
    {
        StoredSystem stored;
        stored.emission.burstCount = count;
        ParticleSystem& system = NewSystem();
        ReadStored(stored, system);
        EXPECT_EQ(std::min(std::max(count, 0), 4), system.GetEmissionModule().GetEmissionData().m_BurstCount) << count;
    }
}

// Stored bursts and maxima are bounded when read, before any particle is made: a burst asks for
// at most the system's maximum, and a maximum is at most the engine's limit.
TEST_F(ParticleSystemStoredFormTest, StoredBurstsAndMaximaAreBoundedBeforeAnyParticleIsMade)
{
    // In the second row the burst and the stored maximum are both 60000000, so bounding one by the
    // other as stored would change nothing; the burst has to be held to the limited maximum. The
    // third row keeps its count of 5 while the upper count falls from 0x7FFFFFFF to the limit, so
    // the two counts are bounded separately.
    const struct
    {
        int maxParticles, cnt, cntmax;
        int expectMax, expectCnt, expectCntMax;
    } cases[] = {
        {1000, 60000000, 60000000, 1000, 1000, 1000},
        {60000000, 60000000, 60000000, kParticleSystemMaxParticlesLimit, kParticleSystemMaxParticlesLimit,
         kParticleSystemMaxParticlesLimit},
        {0x7FFFFFFF, 5, 0x7FFFFFFF, kParticleSystemMaxParticlesLimit, 5, kParticleSystemMaxParticlesLimit},
        {50, 10, 20, 50, 10, 20},
    };
    for (const auto& c : cases)
    {
        StoredSystem stored;
        stored.initial.maxNumParticles = c.maxParticles;
        stored.emission.burstCount = 1;
        stored.emission.cnt0 = c.cnt;
        stored.emission.cntmax0 = c.cntmax;
        ParticleSystem& system = NewSystem();
        ReadStored(stored, system);
        const ParticleSystemEmissionData& data = system.GetEmissionModule().GetEmissionData();
        EXPECT_EQ(c.expectMax, system.GetMaxNumParticles()) << c.maxParticles;
        EXPECT_EQ(c.expectCnt, data.burstParticleCount[0]) << c.maxParticles;
        EXPECT_EQ(c.expectCntMax, data.burstParticleMaxCount[0]) << c.maxParticles;
        system.Play();
        Frame(0.05f);
        EXPECT_LE(system.GetParticleCount(), c.expectMax) << c.maxParticles;
        // The burst may come out one short of its count: the last row accepts from 9 to 50
        // particles, the first 999 or 1000.
        EXPECT_GE(system.GetParticleCount(), std::min(c.expectCnt, c.expectMax) - 1) << c.maxParticles;
        // Frame updates the systems together, so one kept from an earlier row, perhaps filled to
        // the limit, would be simulated again in each later row.
        DestroyObjectHighLevel(system.GetGameObjectPtr());
    }
    // A script's maximum has the same limit.
    ParticleSystem& scripted = NewSystem();
    scripted.SetMaxNumParticles(60000000);
    EXPECT_EQ(kParticleSystemMaxParticlesLimit, scripted.GetMaxNumParticles());
}

TEST_F(ParticleSystemStoredFormTest, EveryReaderGivesBackWhatWasWritten)
{
    ParticleSystem& source = NewSystem();
    source.SetRandomSeed(77);
    source.SetLoop(false);
    source.SetEmissionRate(12.5f);
    source.SetStartLifeTime(3.0f);
    source.SetGravityModifier(0.5f);
    source.SetMaxNumParticles(321);
    // A colour byte goes through a float and back.
    source.GetInitialModule().GetColor().maxColor = ColorRGBA32(128, 1, 254, 77);
    // These values already satisfy the rules, 2 slots of 4 and a burst of 4 to 9 under a maximum
    // of 321, so the read has nothing to bound and any difference comes from writing or reading.
    source.GetEmissionModule().GetEmissionData().m_BurstCount = 2;
    source.GetEmissionModule().GetEmissionData().burstParticleCount[1] = 4;
    source.GetEmissionModule().GetEmissionData().burstParticleMaxCount[1] = 9;
    TypeTree tree;
    GenerateTypeTree(source, tree);
    for (ReaderKind kind : kReaders)
    {
        SCOPED_TRACE(ReaderName(kind));
        // The bytes are written anew in the order this reader expects, while one tree serves all
        // four kinds, since it describes fields and not byte order.
        dynamic_array<uint8_t> bytes = WriteObject(source, IsSwapped(kind));
        ParticleSystem& copy = NewSystem();
        ReadObject(kind, bytes, tree, copy);
        EXPECT_EQ(77u, copy.GetRandomSeed());
        EXPECT_FALSE(copy.GetAutoRandomSeed());
        EXPECT_FALSE(copy.GetLoop());
        EXPECT_FLOAT_EQ(12.5f, copy.GetEmissionRate());
        EXPECT_FLOAT_EQ(3.0f, copy.GetStartLifeTime());
        EXPECT_FLOAT_EQ(0.5f, copy.GetGravityModifier());
        EXPECT_EQ(321, copy.GetMaxNumParticles());
        // Compared exactly, because a trip through float that cut instead of rounding could come
        // back one step lower, such as 127 for 128.
        const ColorRGBA32 colour = copy.GetInitialModule().GetColor().maxColor;
        EXPECT_EQ(128, colour.r);
        EXPECT_EQ(1, colour.g);
        EXPECT_EQ(254, colour.b);
        EXPECT_EQ(77, colour.a);
        EXPECT_EQ(2, copy.GetEmissionModule().GetEmissionData().m_BurstCount);
        EXPECT_EQ(9, copy.GetEmissionModule().GetEmissionData().burstParticleMaxCount[1]);
        EXPECT_TRUE(copy.GetInitialModule().GetEnabled());
    }
}

TEST_F(ParticleSystemStoredFormTest, ModuleRecordsFollowEachOtherInTheirFixedOrder)
{
    ParticleSystem& system = NewSystem();
    TypeTree tree;
    GenerateTypeTree(system, tree);
    // This order is part of the stored format: a streamed read takes the records one after
    // another, so moving one would make it read another module's bytes. The safe reader goes by
    // name, which is why StoredSystem can put EmissionModule straight after InitialModule.
    const char* const names[] = {"InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule",
                                 "UVModule", "VelocityModule", "InheritVelocityModule", "ForceModule", "ExternalForcesModule",
                                 "ClampVelocityModule", "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule",
                                 "CollisionModule", "TriggerModule", "SubModule"};
    std::vector<std::string> found;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        if (std::strstr(field.Type().c_str(), "Module") != nullptr)
        {
            EXPECT_STREQ(field.Type().c_str(), field.Name().c_str());
            found.push_back(field.Type().c_str());
        }
    // Has to stop the test on a mismatch, because the loop below runs to the size of found and
    // would leave the names array if there were more than 18 modules.
    ASSERT_EQ(sizeof(names) / sizeof(names[0]), found.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(names[i], found[i]);
    EXPECT_EQ(4, tree.Root().GetNode()->m_Version);
}

TEST_F(ParticleSystemStoredFormTest, CutOrDamagedRecordsReadWithoutHarm)
{
    ParticleSystem& source = NewSystem();
    TypeTree tree;
    GenerateTypeTree(source, tree);
    const dynamic_array<uint8_t> whole = WriteObject(source, false);
    // The cuts go from no bytes at all to one byte short. The tree still describes the complete
    // record, so the reader goes on asking for fields whose bytes are gone, and those have to end
    // with usable values.
    for (size_t cut : {(size_t)0, (size_t)7, whole.size() / 3, whole.size() / 2, whole.size() - 1})
    {
        SCOPED_TRACE(cut);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(whole.begin(), whole.begin() + cut);
        ParticleSystem& copy = NewSystem();
        ReadObject(kSafe, bytes, tree, copy);
        // Whatever arrived, the settings obey the rules and ten frames run.
        EXPECT_GE(copy.GetLengthInSec(), 0.1f);
        EXPECT_LE(copy.GetEmissionModule().GetEmissionData().m_BurstCount, 4);
        copy.Play();
    }
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
}

TEST_F(ParticleSystemStoredFormTest, RendererSettingsAreKeptInRangeAndStoredWithTheirFlags)
{
    struct Case { float minSize, maxSize, normal; float expectMin, expectMax, expectNormal; };
    // A negative minimum becomes 0, and the maximum is raised to at least the minimum: -2 gives 0,
    // and 0.1 beside a minimum of 0.3 gives 0.3. The normal direction is held between 0 and 1. NaN
    // ends as 0 in each field.
    const Case cases[] = {
        {-1.0f, -2.0f, 0.5f, 0.0f, 0.0f, 0.5f},
        {0.3f, 0.1f, 2.0f, 0.3f, 0.3f, 1.0f},
        {0.1f, 0.4f, -0.5f, 0.1f, 0.4f, 0.0f},
        {NAN, NAN, NAN, 0.0f, 0.0f, 0.0f},
    };
    ParticleSystem& system = NewSystem(true);
    ParticleSystemRenderer& renderer = *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
    for (const Case& c : cases)
    {
        renderer.SetMinParticleSize(c.minSize);
        renderer.SetMaxParticleSize(c.maxSize);
        renderer.SetNormalDirection(c.normal);
        renderer.CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectMin, renderer.GetData().minParticleSize);
        EXPECT_FLOAT_EQ(c.expectMax, renderer.GetData().maxParticleSize);
        EXPECT_FLOAT_EQ(c.expectNormal, renderer.GetData().normalDirection);
    }

    renderer.SetRenderMode(kParticleRenderMesh);
    renderer.SetPivot(Vector3f(0.25f, -1.0f, 2.0f));
    TypeTree tree;
    GenerateTypeTree(renderer, tree);
    // Starts false and is set only when a field named m_Pivot turns up, so a renamed or dropped
    // field fails the check just as a lost flag does.
    bool pivotFlagged = false;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        if (field.Name() == "m_Pivot")
            pivotFlagged = (field.GetNode()->m_MetaFlag & 0x200000u) != 0;
    EXPECT_TRUE(pivotFlagged);
    for (ReaderKind kind : kReaders)
    {
        SCOPED_TRACE(ReaderName(kind));
        dynamic_array<uint8_t> bytes = WriteObject(renderer, IsSwapped(kind));
        ParticleSystemRenderer& copy = Produce<ParticleSystemRenderer>(kClassID_ParticleSystemRenderer);
        ReadObject(kind, bytes, tree, copy);
        EXPECT_EQ(kParticleRenderMesh, copy.GetRenderMode());
        EXPECT_EQ(Vector3f(0.25f, -1.0f, 2.0f), copy.GetPivot());
    }
}

TEST_F(ParticleSystemStoredFormTest, OddCurvesAndMutatedBytesGiveSystemsThatStillRun)
{
    // Curves of no keys and of 100 keys, and a mode no writer uses.
    ParticleSystem& source = NewSystem();
    MinMaxCurve& lifetime = source.GetInitialModule().GetLifeTimeCurve();
    lifetime.GetMaxCurve().GetKeys().clear();
    for (int k = 0; k < 100; ++k)
        lifetime.GetMaxCurve().GetKeys().push_back(AnimationCurveTpl<float>::Keyframe(k / 99.0f, 1.0f + k * 0.01f));
    // The 100 keys, with times from 0 to 1 and values from 1.00 to 1.99, were pushed straight into
    // the key array. The curve does not see such edits, so its cache is dropped by hand before
    // anything evaluates it.
    lifetime.GetMaxCurve().InvalidateCache();
    lifetime.SetMinMaxState(7);
    source.GetInitialModule().GetSpeedCurve().GetMaxCurve().GetKeys().clear();
    source.GetInitialModule().GetSpeedCurve().SetMinMaxState(kMMCCurve);
    EXPECT_FALSE(lifetime.IsOptimized()) << "100 keys take the keyed path";
    TypeTree tree;
    GenerateTypeTree(source, tree);
    const dynamic_array<uint8_t> whole = WriteObject(source, false);

    Rand rand(99);
    for (int round = 0; round < 60; ++round)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(whole.begin(), whole.end());
        // Round 0 reads the bytes unchanged and so tests the odd curves by themselves. Later
        // rounds flip up to four bits; two flips can meet on the same bit and cancel.
        if (round > 0)
            for (int flips = 0; flips < 4; ++flips)
                bytes[rand.Get() % bytes.size()] ^= (uint8_t)(1u << (rand.Get() % 8));
        ParticleSystem& copy = NewSystem();
        ReadObject(round % 2 == 0 ? kSafe : kStreamed, bytes, tree, copy);
        // A flipped bit can raise the stored maximum as far as the engine's limit. Capping it at
        // 2000 holds the 60 copies to 120000 particles together, which keeps the frames short.
        copy.SetMaxNumParticles(std::min(copy.GetMaxNumParticles(), 2000));
        copy.Play();
    }
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    for (ParticleSystem* system : {&source})
        EXPECT_GE(system->GetLengthInSec(), 0.1f);
}

TEST_F(ParticleSystemStoredFormTest, MutatedRecordsWithEveryModuleOnPlayWithoutHarm)
{
    ParticleSystem& source = NewSystem();
    source.SetEmissionRate(100.0f);
    // Every module but the initial and emission ones is listed. A module that is off could carry
    // damaged values without using them, so each is switched on before the bytes are written.
    ParticleSystemModule* modules[] = {&source.GetShapeModule(),          &source.GetSizeModule(),
                                       &source.GetRotationModule(),       &source.GetColorModule(),
                                       &source.GetUVModule(),             &source.GetVelocityModule(),
                                       &source.GetInheritVelocityModule(), &source.GetForceModule(),
                                       &source.GetExternalForcesModule(), &source.GetClampVelocityModule(),
                                       &source.GetSizeBySpeedModule(),    &source.GetRotationBySpeedModule(),
                                       &source.GetColorBySpeedModule(),   &source.GetCollisionModule(),
                                       &source.GetTriggerModule(),        &source.GetSubModule()};
    for (ParticleSystemModule* module : modules)
        module->SetEnabled(true);
    source.GetUVModule().tilesX = 3;
    source.GetClampVelocityModule().separateAxis = true;
    TypeTree tree;
    GenerateTypeTree(source, tree);
    const dynamic_array<uint8_t> whole = WriteObject(source, false);
    Rand rand(7);
    for (int round = 0; round < 60; ++round)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(whole.begin(), whole.end());
        if (round > 0)
            for (int flips = 0; flips < 6; ++flips)
                bytes[rand.Get() % bytes.size()] ^= (uint8_t)(1u << (rand.Get() % 8));
        ParticleSystem& copy = NewSystem();
        ReadObject(round % 2 == 0 ? kSafe : kStreamed, bytes, tree, copy);
        copy.SetMaxNumParticles(std::min(copy.GetMaxNumParticles(), 500));
        // Each shape in turn, known or not.
        copy.GetShapeModule().type = round % 17;
        copy.Play();
    }
    for (int i = 0; i < 10; ++i)
    {
        Frame(0.05f);
        for (ParticleSystem* system : *GetParticleSystemList())
        {
            // Sized after the frame, since a frame can change the particle count and the pass
            // below works on the particles present now. Calling that pass directly makes the
            // damaged values of its modules count as well.
            ParticleSystemParticlesTempData values((uint32_t)system->GetParticleCount(), true, false);
            ParticleSystem::UpdateModulesNonIncremental(system->GetNonIncrementalModules(), system->GetParticles(), values);
            ASSERT_LE(system->GetParticleCount(), 500);
        }
    }
    EXPECT_TRUE(source.GetShapeModule().GetEnabled());
}
