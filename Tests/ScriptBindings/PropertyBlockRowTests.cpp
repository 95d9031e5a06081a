// The property-block rows run from C# (Tests/ScriptBindings/Managed/PropertyBlockChecks.cs): values
// by interned name only, arrays capped with their warnings, and a released block that stays
// released.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace PropertyBlockRowTests
{
// Answers the colour-space query with linear: the value case installs it before its rows run, and
// TearDown takes it out again. Each case runs one method of the C# class PropertyBlockChecks
// through Check and compares the whole text it returns, so a changed line or order fails.
int LinearColorSpace()
{
    return kLinearColorSpace;
}
class PropertyBlockRowTest : public GraphicsBindingTest
{
protected:
    void TearDown() override
    {
        // The query is set outside the fixture and would outlast the test, so it is cleared after
        // each one, including those that install none.
        SetValidatedColorSpaceQuery(nullptr);
        GraphicsBindingTest::TearDown();
    }
};
} // namespace PropertyBlockRowTests

using namespace PropertyBlockRowTests;

TEST_F(PropertyBlockRowTest, ValuesGoInByInternedNameAndMissingOnesReadAsDefaults)
{
    SetValidatedColorSpaceQuery(&LinearColorSpace);
    // The grey of 0.214 is the sRGB curve at 0.5: ((0.5 + 0.055) / 1.055)^2.4.
    EXPECT_EQ("new block isEmpty: True\n"
              "_Amount: 2.5\n"
              "isEmpty after a float: False\n"
              "never set float: 0\n"
              "never set matrix is the identity: True\n"
              "never set vector: 0 0 0 0\n"
              "grey in linear space: 0.214 0.5\n"
              "unknown names: 0 0\n"
              "SetTexture(null): ArgumentException 'texture is null'\n"
              "texture back: True\n"
              "isEmpty after Clear: True",
              Check("PropertyBlockChecks", "ValueRows"));
}

TEST_F(PropertyBlockRowTest, ArraysAreRefusedWhenEmptyAndCappedWithAWarning)
{
    // Made before Check runs, because the warnings are logged during that call.
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("empty float array: ArgumentException 'Zero-sized array is not allowed.'\n"
              "null float array: ArgumentNullException 'Value cannot be null.\nParameter name: values' of values\n"
              "isEmpty after refused arrays: True\n"
              "arrays set: yes",
              Check("PropertyBlockChecks", "ArrayRows"));
    // The two caps differ: 2000 values are cut to the fixed limit of 1023, while 8 vectors are cut
    // to the 4 the property already holds.
    ExpectLogged(log, {{"Property (_Values) exceeds maximum allowed array size (2000). Cap to (1023).", 1},
                       {"Property (_Vectors) exceeds previous array size (8 vs 4). Cap to previous size.", 1}});
}

TEST_F(PropertyBlockRowTest, AReleasedBlockRaisesGetRefAndReleasesNothingTwice)
{
    EXPECT_EQ("SetFloat after Dispose: NullReferenceException 'GetRef'\n"
              "isEmpty after Dispose: NullReferenceException 'GetRef'\n"
              "Dispose again: ok",
              Check("PropertyBlockChecks", "ReleaseRows"));
}
