// The light-probe rows run from C# (Tests/ScriptBindings/Managed/LightProbeChecks.cs) against a
// native probe asset: counts, positions and coefficients read back, and coefficient replacements
// refused unless they match the probe count; and the spherical-harmonics struct's rows.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace LightProbeRowTests
{
// Builds a native probe asset with known positions, cell count and coefficients, hands its script
// wrapper to a C# check and compares the report that comes back. The asset cases also read the
// coefficients natively afterwards, so a replacement has to reach the asset and not just the
// script's copy. The spherical-harmonics case needs no asset and calls its check directly.
class LightProbeRowTest : public GraphicsBindingTest
{
protected:
    LightProbes* MakeProbes(int count, int cells)
    {
        LightProbes* probes = static_cast<LightProbes*>(
            Object::Produce(LightProbes::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        probes->Reset();
        LightProbeData data;
        for (int i = 0; i < count; ++i)
            data.m_Positions.push_back(Vector3f((float)i, 0.0f, 0.0f));
        // The report gives only the number of cells, so default-initialized tetrahedra are enough.
        data.m_Tetrahedralization.m_Tetrahedra.resize_initialized(cells);
        probes->SetLightProbeData(data);
        dynamic_array<SphericalHarmonicsL2> coefficients;
        coefficients.resize_uninitialized(count);
        for (int i = 0; i < count; ++i)
        {
            // The array was resized without initialization, so each element is zeroed before its
            // two marked values are set.
            coefficients[i].SetZero();
            // The first value tells the probes apart and the last one, index 26, shows that the
            // whole struct travelled: three probes read back as 0.5/2, 1.5/2 and 2.5/2.
            coefficients[i].sh[0] = 0.5f + i;
            coefficients[i].sh[26] = 2.0f;
        }
        probes->SetBakedCoefficients(coefficients.data(), count);
        return probes;
    }
    std::string Run(const char* method, LightProbes* probes)
    {
        // The runtime takes a reference argument as the object pointer itself, whereas value
        // arguments are passed by address.
        void* arguments[] = {Scripting::ScriptingWrapperFor(probes)};
        return Check("LightProbeChecks", method, arguments, 1);
    }
};
} // namespace LightProbeRowTests

using namespace LightProbeRowTests;

TEST_F(LightProbeRowTest, CoefficientsAreReplacedOnlyByAnArrayOfTheProbeCount)
{
    LightProbes* probes = MakeProbes(3, 2);
    const std::string refusal =
        "ArgumentException 'Coefficients array must have the same amount of elements as the probe count.'";
    // With three probes, null is refused with the same message as an array of four, and the values
    // read after both refusals are the original ones.
    EXPECT_EQ("count: 3 cells 2\n"
              "positions: 3 last 2\n"
              "bakedProbes: [0.5/2 1.5/2 2.5/2]\n"
              "one too many: " + refusal + "\n"
              "null: " + refusal + "\n"
              "after refusals: [0.5/2 1.5/2 2.5/2]\n"
              "as many as probes: ok\n"
              "replaced: [10/0 11/-1 12/-2]",
              Run("Rows", probes));
    ASSERT_EQ(3u, probes->GetBakedCoefficients().size());
    EXPECT_FLOAT_EQ(12.0f, probes->GetBakedCoefficients()[2].sh[0]);
    EXPECT_FLOAT_EQ(-2.0f, probes->GetBakedCoefficients()[2].sh[26]);
}

TEST_F(LightProbeRowTest, AnAssetWithoutProbesGivesEmptyArraysAndTakesOnlyAnEmptyReplacement)
{
    LightProbes* probes = MakeProbes(0, 0);
    // Null passes here because it counts as no elements, which equals the probe count of 0; a
    // single element is already one too many.
    EXPECT_EQ("count: 0 cells 0 positions 0 baked 0\n"
              "null: ok\n"
              "one: ArgumentException 'Coefficients array must have the same amount of elements as the probe count.'",
              Run("EmptyRows", probes));
    EXPECT_TRUE(probes->GetBakedCoefficients().empty());
}

TEST_F(LightProbeRowTest, SphericalHarmonicsRowsChangeTheStructInPlace)
{
    // Each colour channel has nine coefficients, so indices 0, 9 and 18 are the constant terms of
    // red, green and blue. The second ambient call doubles them (1 to 2, 0.5 to 1), which shows
    // that the row adds to the struct and does not overwrite it.
    EXPECT_EQ("cleared: []\n"
              "ambient: [0=1 9=0.5 18=0.25]\n"
              "ambient twice: [0=2 9=1 18=0.5]\n"
              "directional: green and blue untouched True, constant alike True, first-order opposite True\n"
              "index 3: IndexOutOfRangeException 'Invalid index!'",
              Check("LightProbeChecks", "SphericalHarmonicsRows"));
}
