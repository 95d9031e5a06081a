/*
 * Checks how a procedural material stores, exports and evaluates its inputs, and how a texture
 * input converts its image. The material cases fill the input list directly through GetData and
 * then go through the public calls, so they depend on the order of that list where they index into
 * it. Setters and preset import are expected to leave the stored values alone, while SetSize does
 * write into an input. Errors in visibility expressions are observed through captured log
 * messages, and they leave the input visible.
 */
#include "ProceduralTestSupport.h"

using namespace proceduraltest;

class ProceduralInputTest : public ProceduralFixture
{
protected:
    // Fills all four components whatever the internal type, so a case can show which of them a
    // getter or the export really uses. The type and internalType numbers are separate: the
    // preset's type attribute prints internalType.
    static SubstanceInput Input(const char* name, int type, int internalType, float x, float y = 0.0f, float z = 0.0f,
                                float w = 0.0f, const char* label = "", uint32_t uid = 0)
    {
        SubstanceInput input;
        input.name = name;
        input.label = label;
        input.type = type;
        input.internalType = internalType;
        input.value.scalar[0] = x;
        input.value.scalar[1] = y;
        input.value.scalar[2] = z;
        input.value.scalar[3] = w;
        input.internalIdentifier = uid;
        return input;
    }
};

TEST_F(ProceduralInputTest, LookupsAndStoredValuesReadBackButNeverChange)
{
    ProceduralMaterial* m = NewMaterial("M", {});
    // "C" is both the label of the first input and the name of the second. The values 0.5 and
    // 0.50001 tell which one a lookup found, and they also sit on either side of the boolean
    // limit.
    m->GetData().inputs = {Input("a", 1, 0, 0.5f, 0, 0, 0, "C"), Input("C", 1, 0, 0.50001f), Input("e", 1, 4, 2.9f),
                           Input("v", 1, 3, 1, 2, 3, 4), Input("$outputsize", 1, 8, 9, 9, 7, 7)};
    m->GetData().inputs[2].enumValues = {SubstanceEnumItem{0, OstraStr("zero")}, SubstanceEnumItem{1, OstraStr("one")},
                                         SubstanceEnumItem{2, OstraStr("two")}};
    EXPECT_EQ(0.50001f, m->GetSubstanceFloat("C")) << "names are searched before labels";
    // A float reads as true only above one half: 0.5 is false, 0.50001 is true.
    EXPECT_FALSE(m->GetSubstanceBoolean("a"));
    EXPECT_TRUE(m->GetSubstanceBoolean("C"));
    // The stored 2.9 is cut to 2, not rounded to 3. An input that is no enum and a missing name
    // both give -1.
    EXPECT_EQ(2, m->GetSubstanceEnum("e"));
    EXPECT_EQ(-1, m->GetSubstanceEnum("v"));
    EXPECT_EQ(-1, m->GetSubstanceEnum("missing"));
    EXPECT_EQ(3.0f, m->GetSubstanceVector("v").z);
    EXPECT_EQ(4.0f, m->GetSubstanceColor("v").a);
    EXPECT_EQ(0.0f, m->GetSubstanceVector("missing").x);
    EXPECT_EQ(nullptr, m->GetSubstanceTexture("a"));
    EXPECT_FALSE(m->HasNonVoidImageInput());
    EXPECT_EQ((std::vector<std::string>{"a", "C", "e", "v", "$outputsize"}), m->GetSubstanceProperties());

    m->SetSubstanceFloat("a", 9.0f);
    m->SetSubstanceVector("v", Vector4f(0, 0, 0, 0));
    m->SetSubstanceEnum("e", 0);
    EXPECT_EQ(0.5f, m->GetSubstanceFloat("a")) << "input changes are not allowed here";
    EXPECT_EQ(1.0f, m->GetSubstanceVector("v").x);
    EXPECT_FALSE(ProceduralMaterial::IsSubstanceSupported());

    // Caching can be set on an existing input; for an unknown name the request leaves nothing
    // behind.
    m->CacheSubstanceProperty("e", true);
    EXPECT_TRUE(m->IsSubstancePropertyCached("e"));
    m->CacheSubstanceProperty("missing", true);
    EXPECT_FALSE(m->IsSubstancePropertyCached("missing"));

    // The size goes into the first two components of $outputsize and leaves the rest: 9, 9, 7, 7
    // becomes 10, 11, 7, 7.
    m->SetSize(10, 11);
    EXPECT_EQ(10, m->GetWidth());
    const Vector4f size = m->GetSubstanceVector("$outputsize");
    EXPECT_EQ(10.0f, size.x);
    EXPECT_EQ(11.0f, size.y);
    EXPECT_EQ(7.0f, size.z);

    m->GetData().SetAllOutputsDirty(false);
    EXPECT_EQ(0u, m->GetData().inputs[0].flags & 0x8);
    EXPECT_EQ(0u, m->GetFlags() & 0x80000);
    m->GetData().SetAllOutputsDirty(true);
    EXPECT_EQ(0x8u, m->GetData().inputs[4].flags & 0x8);
}

TEST_F(ProceduralInputTest, AnimationTimeFollowsTheUpdateRate)
{
    ProceduralMaterial* m = NewMaterial("M", {});
    // Each row is the time passed in and the last accepted time after it. Steps up to 0.042 after
    // 0 are ignored and 0.043 is taken; 0.05 is then only 0.007 later, so it is ignored. A time
    // before the last one, 0.01, is taken at once.
    const struct { float time; float last; } kSteps[] = {{0.0f, 0.0f}, {0.03f, 0.0f}, {0.042f, 0.0f}, {0.043f, 0.043f},
                                                         {0.05f, 0.043f}, {0.01f, 0.01f}};
    for (const auto& step : kSteps)
    {
        m->UpdateAnimation(step.time);
        EXPECT_FLOAT_EQ(step.last, m->GetLastAnimationTime()) << step.time;
    }
    // With a rate of 0 the time stands still: even -5, which goes backwards like the accepted 0.01
    // above, changes nothing.
    m->SetAnimationUpdateRate(0);
    m->UpdateAnimation(-5.0f);
    EXPECT_FLOAT_EQ(0.01f, m->GetLastAnimationTime());
}

TEST_F(ProceduralInputTest, PresetsExportByteForByteAndImportOnlyWhatMatches)
{
    ProceduralMaterial* m = NewMaterial("Bricks", {});
    // The values show the export's formatting. Integer types are cut towards zero (3.7 gives 3,
    // -2.9 gives -2), the image input has an empty value despite its stored 1, and internal type 2
    // prints three of its four components. The last uid is above the signed 32-bit range, so it
    // must be printed as unsigned.
    m->GetData().inputs = {Input("x", 1, 0, 0.5f, 0, 0, 0, "", 11), Input("n", 1, 4, 3.7f, 0, 0, 0, "", 12),
                           Input("img", 8, 5, 1, 0, 0, 0, "", 13), Input("i4", 1, 10, 1, -2.9f, 3, 4, "", 14),
                           Input("c", 1, 2, 0.25f, 1, 2, 0, "", 4000000000u)};
    const std::string expected =
        "<sbspresets formatversion=\"1.0\" count=\"1\">\n"
        " <sbspreset pkgurl=\"pkg://Bricks/Bricks\" description=\"Exported from Ostra\" label=\"ostra\">\n"
        " <presetinput identifier=\"x\" uid=\"11\" type=\"0\" value=\"0.500000\"/>\n"
        " <presetinput identifier=\"n\" uid=\"12\" type=\"4\" value=\"3\"/>\n"
        " <presetinput identifier=\"img\" uid=\"13\" type=\"5\" value=\"\"/>\n"
        " <presetinput identifier=\"i4\" uid=\"14\" type=\"10\" value=\"1,-2,3,4\"/>\n"
        " <presetinput identifier=\"c\" uid=\"4000000000\" type=\"2\" value=\"0.250000,1.000000,2.000000\"/>\n"
        " </sbspreset>\n"
        "</sbspresets>\n";
    EXPECT_EQ(expected, m->GetPreset());

    // The header decides the result in these calls: version 1.0 is accepted even with a carriage
    // return or without its closing bracket, while version 2.0 and empty text are refused.
    EXPECT_TRUE(m->SetPreset(expected));
    EXPECT_TRUE(m->SetPreset("<sbspresets formatversion=\"1.0\" count=\"1\">\r\n"));
    EXPECT_TRUE(m->SetPreset("<sbspresets formatversion=\"1.0\""));
    EXPECT_FALSE(m->SetPreset("<sbspresets formatversion=\"2.0\">\n"));
    EXPECT_FALSE(m->SetPreset(""));
    EXPECT_EQ(0.5f, m->GetSubstanceFloat("x")) << "import never changes a stored value here";

    // Each call returns the text up to the next newline and moves position past it. Only the
    // newline is removed, so "one" keeps its carriage return. An empty line and the end of the
    // text both return "", and only position reaching text.size() tells them apart.
    size_t position = 0;
    const std::string text = "one\r\ntwo\n\nlast";
    EXPECT_EQ("one\r", ProceduralPreset_getLine(position, text));
    EXPECT_EQ("two", ProceduralPreset_getLine(position, text));
    EXPECT_EQ("", ProceduralPreset_getLine(position, text));
    EXPECT_EQ("last", ProceduralPreset_getLine(position, text));
    EXPECT_EQ(text.size(), position);
    EXPECT_EQ("", ProceduralPreset_getLine(position, text));

    // An empty value between commas counts, but one after a trailing comma does not. A missing
    // closing quote is tolerated, whereas a space between the equals sign and the opening quote
    // yields no values.
    const struct { const char* line; int count; std::vector<std::string> values; } kLines[] = {
        {"value=\"a,,b\"", 3, {"a", "", "b"}},
        {"value=\"1,2,\"", 2, {"1", "2"}},
        {"value=\"\"", 0, {}},
        {"key value=\"", 0, {}},
        {"value=\"5", 1, {"5"}},
        {"value= \"5\"", 0, {}},
        {"no key here", 0, {}},
    };
    for (const auto& row : kLines)
    {
        // The stale entry proves that a successful parse replaces the list. For a count of 0 the
        // list is not checked, so callers must go by the count.
        std::vector<std::string> values{"stale"};
        EXPECT_EQ(row.count, ProceduralPreset_parseValues(values, "value", row.line)) << row.line;
        if (row.count > 0)
        {
            EXPECT_EQ(row.values, values) << row.line;
        }
    }
    // The first occurrence of the key is used: an identifier holding the key hides the attribute.
    std::vector<std::string> values;
    EXPECT_EQ(0, ProceduralPreset_parseValues(values, "type", "identifier=\"type\" type=\"4\""));
}

TEST_F(ProceduralInputTest, VisibilityExpressionsEvaluateOrAreLoggedAndVisible)
{
    ProceduralMaterial* m = NewMaterial("Vis", {});
    m->GetData().inputs = {Input("a", 1, 1, 3, 5), Input("b", 0, 0, 0.5f), Input("img", 8, 5, 0), Input("target", 1, 0, 0)};
    // Every row with a logged text is also visible, since a broken expression must not hide an
    // input. Input b holds 0.5 yet equals 1, unlike GetSubstanceBoolean's limit. A missing input
    // is no error by itself. Division groups from the left, (8 / 4) / 2 = 1, and 1 < 2 == 1
    // compares first, then tests equality. 0 / 0 is not a number, so it differs from itself. One
    // unary sign works after an operator, but two in a row fail.
    const struct { const char* expression; bool visible; const char* logged; } kCases[] = {
        {"", true, nullptr},
        {"   ", true, nullptr},
        {"input.a > 2", true, nullptr},
        {"input[\"a\"] < 2", false, nullptr},
        {"-input.a < 0", true, nullptr},
        {"!(input.a == 3)", false, nullptr},
        {"1 - -1 == 2", true, nullptr},
        {"input.a.y == 5", true, nullptr},
        {"input.a.y == 4", false, nullptr},
        {"input.b", true, nullptr},
        {"input.b == 1", true, nullptr},
        {"input.missing && false", false, nullptr},
        {"input.missing", true, nullptr},
        {"1 + 2 * 3 == 7", true, nullptr},
        {"(1 + 2) * 3 == 9", true, nullptr},
        {"[1 + 2] * 3 == 9", true, nullptr},
        {"8 / 4 / 2 == 1", true, nullptr},
        {"1 < 2 == 1", true, nullptr},
        {"0 / 0 == 0 / 0", false, nullptr},
        {"0 / 0 != 0 / 0", true, nullptr},
        {"false || true && false", false, nullptr},
        {"truex", true, "unrecognized token at the end of the visibleIf expression: x"},
        {"input.a.w > 1", true, "component w does not exist for input a."},
        {"input.img.x", true, "component x does not exist for input img."},
        {"input.a input.b", true, "too many operands left in the stack at the end of RPN evaluation."},
        {"input.a >", true, "not enough operands during RPN evaluation."},
        {"(input.a > 2", true, "unrecognized operand during RPN evaluation."},
        {"input.a > 2)", true, "mismatched parentheses."},
        {"input.a # 1", true, "unrecognized token at the end of the visibleIf expression:  # 1"},
        {"!!input.a", true, "not enough operands during RPN evaluation."},
        {"- -1", true, "not enough operands during RPN evaluation."},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.expression);
        // Index 3 is "target", the input whose visibility is asked for below; the other three only
        // supply operands.
        m->GetData().inputs[3].visibleIf = row.expression;
        LogCapture log;
        EXPECT_EQ(row.visible, m->IsProceduralInputVisible("target"));
        if (row.logged != nullptr)
            EXPECT_EQ(1u, log.Count(std::string("ProceduralInput VisibleIf evaluator error: ") + row.logged));
        else
            EXPECT_EQ(0u, log.Size());
    }

    // A name of 128 characters: the 128th is left over as an unrecognized token.
    m->GetData().inputs[3].visibleIf = ("input." + std::string(127, 'n') + "q").c_str();
    {
        LogCapture log;
        EXPECT_TRUE(m->IsProceduralInputVisible("target"));
        EXPECT_EQ(1u, log.Count("unrecognized token at the end of the visibleIf expression: q"));
    }
    // A long remainder is cut to the message limit.
    m->GetData().inputs[3].visibleIf = ("#" + std::string(4000, 'z')).c_str();
    {
        LogCapture log;
        EXPECT_TRUE(m->IsProceduralInputVisible("target"));
        ASSERT_EQ(1u, log.Size());
        const std::string& message = LogCapture::Messages()[0];
        // The length is measured without trailing newlines, so the limit of 1022 covers the prefix
        // and the cut remainder together.
        EXPECT_EQ(1022u, message.find_last_not_of('\n') + 1);
    }
    LogCapture log;
    // A name that matches nothing also counts as visible, and the message names the material.
    EXPECT_TRUE(m->IsProceduralInputVisible("nothing"));
    EXPECT_EQ(1u, log.Count("ProceduralMaterial Vis does not have an input named or labeled 'nothing'."));
}

TEST_F(ProceduralInputTest, ImageInputsConvertToGrayscaleAndSixteenBits)
{
    TextureInput input;
    const uint8_t rgb[6] = {30, 60, 90, 255, 255, 255};
    Image* image = input.GetImage();
    image->SetImage(2, 1, kTexFormatRGB24Bit, false);
    memcpy(image->GetImageData(), rgb, 6);
    TextureInput copy(input);
    EXPECT_FALSE(copy.HasImage()) << "images are never shared by copies";

    input.CheckFor16bOrGrayscaleConversion(true, true, 2);
    ASSERT_NE(nullptr, input.GetBuffer());
    // The grayscale path averages the channels and scales by 256: 180 * 256 / 3 = 15360. White
    // therefore ends at 65280, not 65535.
    EXPECT_EQ((30 + 60 + 90) * 256 / 3, input.GetBuffer()[0]);
    EXPECT_EQ(65280, input.GetBuffer()[1]);

    input.CheckFor16bOrGrayscaleConversion(false, true, 8); // four values a pixel: the source's six bytes, then zeros
    // Without grayscale each byte is scaled by 257 instead, so 255 reaches the full 65535 and 30
    // becomes 7710.
    EXPECT_EQ(30 * 257, input.GetBuffer()[0]);
    EXPECT_EQ(255 * 257, input.GetBuffer()[5]);
    EXPECT_EQ(0, input.GetBuffer()[7]);

    // This eight-bit call comes last because it replaces the RGB image itself with a one-channel
    // one, which the conversions above needed as their source. The first pixel becomes 180 / 3 =
    // 60.
    input.CheckFor16bOrGrayscaleConversion(true, false, 1);
    ASSERT_TRUE(input.HasImage());
    EXPECT_EQ(kTexFormatAlpha8, input.GetImage()->GetFormat());
    EXPECT_EQ(60, input.GetImage()->GetImageData()[0]);
    // The pixels pointer refers to the converted image's own data, not to a copy, so it is valid
    // only as long as that data is.
    EXPECT_EQ(input.GetImage()->GetImageData(), input.pixels);
}
