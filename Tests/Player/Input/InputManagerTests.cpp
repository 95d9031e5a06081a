/*
 * Checks the input manager from its key-name table up to its stored bytes. The fixture tests set
 * device state (keys, joystick positions, mouse motion), run frames with a chosen time step and
 * read the results back by axis name. The table of default axes pins the order that other tests
 * index into: 0 is the key axis "Horizontal", 6 is "Mouse X" and 9 is the joystick axis
 * "Horizontal". The later tests replace the axes with a single one, compare its bytes in both byte
 * orders, and read altered, older and damaged data back into a manager.
 */
#include <gtest/gtest.h>

#include "Player/Input/InputTestSupport.h"

using namespace SettingsTest;
using namespace InputTest;

TEST(InputKeyNames, TheTableNamesEveryCodeAndNamesMapBack)
{
    // Many rows mark the first or last code of a run, or the unnamed code beside it: 97 is "a" and
    // 122 is "z", while 123 has no name. Inside a run the number follows from the code, so 255 is
    // "world 95" because 255 - 160 = 95. The upper-case codes 65 and 90 have no name.
    const struct
    {
        int key;
        const char* name;
    } kCases[] = {
        {0, ""},        {7, ""},          {8, "backspace"},   {9, "tab"},       {12, "clear"},
        {13, "return"}, {19, "pause"},    {27, "escape"},     {32, "space"},    {33, "!"},
        {37, ""},       {48, "0"},        {64, "@"},          {65, ""},         {90, ""},
        {91, "["},      {92, "\\"},       {96, "`"},          {97, "a"},        {122, "z"},
        {123, ""},      {127, "delete"},  {128, ""},          {160, "world 0"}, {255, "world 95"},
        {256, "[0]"},   {265, "[9]"},     {266, "[.]"},       {270, "[+]"},     {271, "enter"},
        {272, "equals"}, {273, "up"},     {276, "left"},      {277, "insert"},  {281, "page down"},
        {282, "f1"},    {296, "f15"},     {297, ""},          {299, ""},        {300, "numlock"},
        {304, "left shift"}, {313, "alt gr"}, {322, "undo"},  {323, "mouse 0"}, {329, "mouse 6"},
        {330, "joystick button 0"}, {349, "joystick button 19"}, {350, "joystick 1 button 0"},
        {409, "joystick 3 button 19"}, {569, "joystick 11 button 19"},
    };
    // This test has no fixture, so it sets up the class's static state itself and takes it down
    // again with CleanupClass below.
    InputManager::InitializeClass();
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.name, KeyToString(c.key)) << c.key;
        // Codes without a name cannot be mapped back: the empty string gives 0, which would not
        // match a code such as 7.
        if (c.name[0] != '\0')
        {
            EXPECT_EQ(c.key, StringToKey(c.name)) << c.name;
        }
    }
    // Starts at 1 because code 0 means no key and has an empty name. If two codes shared a name,
    // the lookup could return only one of them and the other would fail here.
    for (int key = 1; key < kKeyCount; ++key)
        if (!KeyToString(key).empty())
        {
            EXPECT_EQ(key, StringToKey(KeyToString(key))) << "names are unique: " << key;
        }
    // -1 lies below the table and 600 beyond the last joystick button, 569; both give an empty
    // name.
    EXPECT_EQ("", KeyToString(-1));
    EXPECT_EQ("", KeyToString(600));
    EXPECT_EQ(0, StringToKey(""));
    EXPECT_EQ(0, StringToKey("Space")) << "case-sensitive";
    EXPECT_EQ(0, StringToKey("no such key"));
    // Each joystick has 20 codes from 330 on, with joystick 0 standing for any joystick: 330 + 0 *
    // 20 + 5 = 335 and 330 + 3 * 20 + 19 = 409. Button 20 would run into the next joystick's codes
    // and joystick 12 past the last block, so both give 0, no key.
    EXPECT_EQ(335, JoystickButtonToKey(0, 5));
    EXPECT_EQ(409, JoystickButtonToKey(3, 19));
    EXPECT_EQ(0, JoystickButtonToKey(1, 20));
    EXPECT_EQ(0, JoystickButtonToKey(12, 0));
    EXPECT_EQ("joystick 7 button 2", InputManager::GetJoystickButtonName(7, 2));
    InputManager::CleanupClass();
    EXPECT_EQ(32, StringToKey("space")) << "the table answers without the map too";
}

TEST(InputKeyNames, NormalizeInputCharacter)
{
    // Pairs of input and expected output. 13 and 3 both become line feed, 10, and 127 becomes
    // backspace, 8; 65 and the non-ASCII 0x263a pass unchanged.
    const uint16_t kCases[][2] = {{13, 10}, {3, 10}, {8, 8}, {127, 8}, {10, 10}, {65, 65}, {0x263a, 0x263a}};
    for (const auto& c : kCases)
        EXPECT_EQ(c[1], NormalizeInputCharacter(c[0])) << c[0];
}

TEST_F(InputManagerTest, DefaultAxesFollowTheTable)
{
    const InputManager::Axes& axes = m_Input->GetAxes();
    // Has to stop the test on a mismatch, since the loop below indexes 18 axes without a check of
    // its own.
    ASSERT_EQ(18u, axes.size());
    // Type 0 is a key axis, 1 a mouse axis and 2 a joystick axis; the button columns hold key
    // codes, with 0 for none. A name may occur more than once: "Horizontal" is listed first with
    // keys and again with a joystick, and a lookup by name weighs both. Positions matter too,
    // because other tests reach axes by index.
    const struct
    {
        const char* name;
        int type, positive, negative, altPositive, altNegative;
        float gravity, dead, sensitivity;
        bool snap, invert;
        int axis;
    } kRows[] = {
        {"Horizontal", 0, 275, 276, 100, 97, 3, 0.001f, 3, true, false, 0},
        {"Vertical", 0, 273, 274, 119, 115, 3, 0.001f, 3, true, false, 0},
        {"Fire1", 0, 306, 0, 323, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, 308, 0, 324, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, 304, 0, 325, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, 32, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Mouse X", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, false, 0},
        {"Mouse Y", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, false, 1},
        {"Mouse ScrollWheel", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, false, 2},
        {"Horizontal", 2, 0, 0, 0, 0, 0, 0.19f, 1, false, false, 0},
        {"Vertical", 2, 0, 0, 0, 0, 0, 0.19f, 1, false, true, 1},
        {"Fire1", 0, 330, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, 331, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, 332, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, 333, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, 13, 0, 330, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, 271, 0, 32, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Cancel", 0, 27, 0, 331, 0, 1000, 0.001f, 1000, false, false, 0},
    };
    for (size_t i = 0; i < 18; ++i)
    {
        SCOPED_TRACE(i + 1);
        const InputAxis& a = axes[i];
        EXPECT_STREQ(kRows[i].name, a.GetName().c_str());
        EXPECT_EQ(kRows[i].type, a.GetType());
        EXPECT_EQ(kRows[i].positive, a.GetPositiveButton());
        EXPECT_EQ(kRows[i].negative, a.GetNegativeButton());
        EXPECT_EQ(kRows[i].altPositive, a.GetAltPositiveButton());
        EXPECT_EQ(kRows[i].altNegative, a.GetAltNegativeButton());
        EXPECT_FLOAT_EQ(kRows[i].gravity, a.GetGravity());
        EXPECT_FLOAT_EQ(kRows[i].dead, a.GetDeadZone());
        EXPECT_FLOAT_EQ(kRows[i].sensitivity, a.GetSensitivity());
        EXPECT_EQ(kRows[i].snap, a.GetSnap());
        EXPECT_EQ(kRows[i].invert, a.GetInvert());
        EXPECT_EQ(kRows[i].axis, a.GetAxis());
        EXPECT_EQ(0, a.GetJoystickNumber());
    }
    EXPECT_TRUE(m_Input->GetEatKeyPressOnTextFieldFocus());
    EXPECT_TRUE(m_Input->GetSimulateMouseWithTouches());
    EXPECT_FALSE(m_Input->GetShouldQuit());
}

TEST_F(InputManagerTest, AKeyPressedAndReleasedInOneFrameReadsAsDownForThatFrame)
{
    // Both events arrive before the frame is read. The release must not wipe out the press, or a
    // tap shorter than a frame would be lost, so the key reads as held, pressed and released at
    // once until InputEndFrame.
    m_Input->SetKeyState(275, true);
    m_Input->SetKeyState(275, false);
    EXPECT_TRUE(m_Input->GetKey(275));
    EXPECT_TRUE(m_Input->GetButtonDown("Horizontal"));
    EXPECT_TRUE(m_Input->GetButtonUp("Horizontal"));
    EXPECT_TRUE(m_Input->GetAnyKeyThisFrame());
    int configured = 0;
    // Hands out the key pressed in this frame through the pointer. The same call gives false once
    // the frame has ended.
    EXPECT_TRUE(m_Input->ConfigureButton(&configured));
    EXPECT_EQ(275, configured);
    m_Input->InputEndFrame();
    EXPECT_FALSE(m_Input->GetKey(275));
    EXPECT_FALSE(m_Input->GetAnyKey());
    EXPECT_FALSE(m_Input->ConfigureButton(&configured));

    // A held key stays held across frames; pressing it again is no new press.
    m_Input->SetKeyState(32, true);
    // Puts the press of key 32 into an earlier frame, so that only its held state remains when the
    // second press arrives.
    m_Input->InputEndFrame();
    m_Input->SetKeyState(32, true);
    EXPECT_TRUE(m_Input->GetButton("Jump"));
    EXPECT_FALSE(m_Input->GetButtonDown("Jump"));
    EXPECT_FALSE(m_Input->GetButtonDown("Mouse X"));
    EXPECT_FALSE(m_Input->GetAnyKeyThisFrame());
    EXPECT_TRUE(m_Input->GetAnyKey());

    // The any-joystick buttons are not offered for configuration.
    m_Input->InputEndFrame();
    // Code 331 lies in 330..349, the buttons that stand for any joystick, while 351 is button 1 of
    // joystick 1 (330 + 20 + 1). Key 32 is still held from before, yet the first call gives false:
    // a key held since an earlier frame is no candidate either.
    m_Input->SetKeyState(331, true);
    EXPECT_FALSE(m_Input->ConfigureButton(&configured));
    m_Input->SetKeyState(351, true);
    EXPECT_TRUE(m_Input->ConfigureButton(&configured));
    EXPECT_EQ(351, configured);

    // Codes outside the table are ignored rather than written past the bitsets.
    m_Input->SetKeyState(-1, true);
    // kKeyCount is one past the last valid code, so it is the first index above the table that has
    // to be refused.
    m_Input->SetKeyState(kKeyCount, true);
    EXPECT_FALSE(m_Input->GetKey(kKeyCount));
}

TEST_F(InputManagerTest, KeyAxesMoveWithSensitivitySnapAndGravity)
{
    // Holding "right" for 0.1 s: 0.3 at sensitivity 3.
    m_Input->SetKeyState(275, true);
    // Each frame adds 0.02 * 3 = 0.06, and five of them make 0.3. The raw value skips this ramp
    // and is 1 while the key is down.
    for (int i = 0; i < 5; ++i)
        Frame(0.02f);
    EXPECT_NEAR(0.3f, m_Input->GetAxis("Horizontal"), 1e-5);
    EXPECT_FLOAT_EQ(1.0f, m_Input->GetAxisRaw("Horizontal"));

    // Both directions: the value freezes, the raw value is 0.
    m_Input->SetKeyState(276, true);
    // Gravity does not act while both keys are held, or the value would have dropped to 0.3 - 0.02
    // * 3 = 0.24.
    Frame(0.02f);
    EXPECT_NEAR(0.3f, m_Input->GetAxis("Horizontal"), 1e-5);
    EXPECT_EQ(0.0f, m_Input->GetAxisRaw("Horizontal"));

    // "left" alone while positive snaps to 0 first, then falls.
    m_Input->SetKeyState(275, false);
    // Snapping uses up this whole frame: the value is exactly 0 here, and only the next frame
    // takes it to -0.02 * 3 = -0.06.
    Frame(0.02f);
    EXPECT_EQ(0.0f, m_Input->GetAxis("Horizontal"));
    EXPECT_FLOAT_EQ(-1.0f, m_Input->GetAxisRaw("Horizontal"));
    Frame(0.02f);
    EXPECT_NEAR(-0.06f, m_Input->GetAxis("Horizontal"), 1e-5);

    // Released: gravity 3 brings it back to 0 and stops there.
    m_Input->SetKeyState(276, false);
    Frame(0.01f);
    EXPECT_NEAR(-0.03f, m_Input->GetAxis("Horizontal"), 1e-5);
    // The step allows a move of 0.5 * 3 = 1.5, far more than the 0.03 left, so without the stop at
    // 0 the value would overshoot to the positive side.
    Frame(0.5f);
    EXPECT_EQ(0.0f, m_Input->GetAxis("Horizontal"));

    // Held long enough, the value caps at 1.
    m_Input->SetKeyState(275, true);
    // The ramp alone would reach 2 * 3 = 6.
    Frame(2.0f);
    EXPECT_FLOAT_EQ(1.0f, m_Input->GetAxis("Horizontal"));
}

TEST_F(InputManagerTest, JoystickAxesApplyDeadZoneClampAndInvert)
{
    // The dead zone of 0.19 is cut off and the rest stretched back to the full range: (0.595 -
    // 0.19) / (1 - 0.19) = 0.5. A position of 0.1 lies inside the dead zone and gives 0, and 2.0
    // would come out above 1 without the clamp.
    const struct
    {
        float position, horizontal;
    } kCases[] = {{0.1f, 0}, {-0.1f, 0}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {2.0f, 1}, {-2.0f, -1}};
    for (const auto& c : kCases)
    {
        // Drops the position and axis value of the previous case, so that each result comes from
        // its own row.
        m_Input->ResetInputAxes();
        // The default axis has joystick number 0, the combined row, so a move of joystick 3 has to
        // reach it through that row.
        m_Input->SetJoystickPosition(3, 0, c.position);
        Frame(0.02f);
        EXPECT_NEAR(c.horizontal, m_Input->GetAxis("Horizontal"), 1e-5) << c.position;
    }
    // Rows 1..11 combine into row 0 by largest magnitude.
    m_Input->ResetInputAxes();
    m_Input->SetJoystickPosition(1, 1, 0.2f);
    m_Input->SetJoystickPosition(2, 1, 0.595f);
    Frame(0.02f);
    // Row 0 holds the plain position, 0.595; the dead zone shows only in the axis value, which is
    // 0.5 before the inversion.
    EXPECT_FLOAT_EQ(0.595f, m_Input->GetJoystickPosition(0, 1));
    // The joystick "Vertical" is inverted and reports its value as its raw value.
    EXPECT_NEAR(-0.5f, m_Input->GetAxis("Vertical"), 1e-5);
    EXPECT_NEAR(-0.5f, m_Input->GetAxisRaw("Vertical"), 1e-5);
    Frame(0.02f);
    EXPECT_NEAR(-0.5f, m_Input->GetAxis("Vertical"), 1e-5) << "the stored inverted value is undone before update";

    // Valid rows are 0 to 11 and valid axes 0 to 27, so 12 and 28 are the first values out of
    // range. Reads there give 0; the two writes below have no expectation of their own and only
    // have to return.
    EXPECT_EQ(0.0f, m_Input->GetJoystickPosition(12, 0));
    EXPECT_EQ(0.0f, m_Input->GetJoystickPosition(0, 28));
    m_Input->SetJoystickPosition(-1, 0, 1.0f);
    m_Input->SetJoystickPosition(1, 28, 1.0f);
}

TEST_F(InputManagerTest, MouseAxesFollowTheMotionAndTiesGoToTheEarlierAxis)
{
    // Sensitivity 0.1 scales the motion: 20 * 0.1 = 2.0, -5 * 0.1 = -0.5 and 2 * 0.1 = 0.2. The
    // 2.0 also shows that a mouse axis is not clamped to 1. Wheel motion goes in at index 3
    // although the wheel axis has axis number 2, so the two numberings must not be mixed up.
    m_Input->SetMouseDelta(0, 20.0f);
    m_Input->SetMouseDelta(1, -5.0f);
    m_Input->SetMouseDelta(3, 2.0f);
    Frame(0.02f);
    EXPECT_FLOAT_EQ(2.0f, m_Input->GetAxis("Mouse X"));
    EXPECT_FLOAT_EQ(2.0f, m_Input->GetAxisRaw("Mouse X")) << "a mouse axis reports its value as raw value";
    EXPECT_FLOAT_EQ(-0.5f, m_Input->GetAxis("Mouse Y"));
    EXPECT_FLOAT_EQ(0.2f, m_Input->GetAxis("Mouse ScrollWheel"));
    m_Input->InputEndFrame();
    // The axis values outlive the end of a frame; it takes this next frame, without new motion, to
    // bring "Mouse X" back to 0.
    Frame(0.02f);
    EXPECT_EQ(0.0f, m_Input->GetAxis("Mouse X"));

    // Key axis and joystick axis of one name: larger magnitude wins, the key axis on a tie.
    InputManager::Axes& axes = m_Input->GetAxes();
    // Sets the stored values directly, with no frame in between that would compute them anew. 0.5
    // and -0.5 tie in magnitude, so index 0 wins over index 9; after that -0.6 beats 0.5.
    axes[0].SetValue(0.5f);
    axes[9].SetValue(-0.5f);
    EXPECT_EQ(0.5f, m_Input->GetAxis("Horizontal"));
    axes[9].SetValue(-0.6f);
    EXPECT_EQ(-0.6f, m_Input->GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, m_Input->GetAxis("Nope"));
    EXPECT_FALSE(m_Input->HasAxisOrButton("Nope"));
    EXPECT_TRUE(m_Input->HasAxisOrButton("Cancel"));

    // With time scale 0 the key axes stand still while the devices still move theirs.
    m_Input->ResetInputAxes();
    m_Input->SetKeyState(275, true);
    m_Input->SetJoystickPosition(1, 0, 0.595f);
    m_Input->SetMouseDelta(0, 10.0f);
    // With a step of 0 the ramp of the held key adds 0 * 3 = 0. The other two kinds do not depend
    // on the step: the joystick axis gives (0.595 - 0.19) / 0.81 = 0.5 and "Mouse X" gives 10 *
    // 0.1 = 1.
    m_Time->SetDeltaTimeHack(0.0f);
    const float before = axes[0].GetValue();
    m_Input->ProcessInput();
    EXPECT_NEAR(before, axes[0].GetValue(), 1e-4);
    EXPECT_NEAR(0.5f, axes[9].GetValue(), 1e-5);
    EXPECT_FLOAT_EQ(1.0f, axes[6].GetValue());
}

TEST_F(InputManagerTest, ResetInputAxesDropsEveryStateButTheMousePosition)
{
    // Gives each kind of state a value that differs from its cleared one, so that a reset which
    // forgets one shows up. Key 13 drives "Submit", whose axis the frame below moves away from 0
    // before the reset.
    m_Input->SetKeyState(13, true);
    m_Input->SetJoystickPosition(4, 2, 0.7f);
    m_Input->SetMouseDelta(0, 3);
    m_Input->SetMousePosition(100, 200);
    m_Input->AppendInputString("ab");
    Frame(0.02f);
    m_Input->ResetInputAxes();
    EXPECT_FALSE(m_Input->GetKey(13));
    EXPECT_EQ(0.0f, m_Input->GetJoystickPosition(4, 2));
    EXPECT_EQ(0.0f, m_Input->GetMouseDelta(0));
    EXPECT_EQ(0.0f, m_Input->GetAxis("Submit"));
    EXPECT_EQ(100.0f, m_Input->GetMousePosition(0));
    m_Input->InputEndFrame();
    EXPECT_EQ("", m_Input->GetInputString());
}

TEST_F(InputManagerTest, DescriptiveNamesAndIMEMode)
{
    // An empty descriptive name falls back to the axis name. The positive side gets "(+)" only if
    // there is a negative key and no negative name of its own, as "Go" with "Back" shows. The
    // negative side uses its own name if it has one and otherwise adds "(-)", even without a
    // negative key.
    const struct
    {
        const char* descriptive;
        const char* negativeName;
        bool negativeKey;
        const char* positive;
        const char* negative;
    } kCases[] = {
        {"", "", false, "Axis", "Axis (-)"},
        {"", "", true, "Axis (+)", "Axis (-)"},
        {"Go", "", true, "Go (+)", "Go (-)"},
        {"Go", "", false, "Go", "Go (-)"},
        {"Go", "Back", true, "Go", "Back"},
    };
    for (const auto& c : kCases)
    {
        InputAxis axis("Axis");
        axis.SetDescriptiveName(c.descriptive);
        axis.SetDescriptiveNegativeName(c.negativeName);
        axis.SetNegativeButton(c.negativeKey ? 276 : 0);
        EXPECT_EQ(c.positive, axis.GetDescriptiveName(false));
        EXPECT_EQ(c.negative, axis.GetDescriptiveName(true));
    }
    // In the starting mode, composition follows the text field: off without one, on with one. Mode
    // 2 keeps it off although a field has the input, and mode 1 keeps it on although none has.
    EXPECT_FALSE(m_Input->GetEnableIMEComposition());
    m_Input->SetTextFieldInput(true);
    EXPECT_TRUE(m_Input->GetEnableIMEComposition());
    m_Input->SetIMECompositionMode(2);
    EXPECT_FALSE(m_Input->GetEnableIMEComposition());
    m_Input->SetIMECompositionMode(1);
    m_Input->SetTextFieldInput(false);
    EXPECT_TRUE(m_Input->GetEnableIMEComposition());
}

namespace
{
// One "Jump" axis on "space", as the stored bytes spell it.
const char* const kJumpManagerLittle =
    "01000000"                          // m_Axes count
    "04000000 4a756d70"                 // m_Name "Jump"
    "00000000 00000000"                 // descriptive names
    "00000000"                          // negativeButton ""
    "05000000 7370616365 000000"        // positiveButton "space"
    "00000000 00000000"                 // alternative buttons
    "00007a44 6f12833a 00007a44"        // gravity 1000, dead 0.001, sensitivity 1000
    "00 01 0000"                        // snap, invert, alignment
    "02000000 03000000 04000000";       // type, axis, joyNum
// The same record with the bytes of each four-byte number reversed. The characters, the one-byte
// flags and the zero padding that fills "space" from 5 to 8 bytes stay as they are.
const char* const kJumpManagerBig =
    "00000001"
    "00000004 4a756d70"
    "00000000 00000000"
    "00000000"
    "00000005 7370616365 000000"
    "00000000 00000000"
    "447a0000 3a83126f 447a0000"
    "00 01 0000"
    "00000002 00000003 00000004";

// Replaces the manager's axes in place with the one axis that the hex strings above describe, so
// the two have to change together.
void MakeJumpOnly(InputManager& input)
{
    InputManager::Axes& axes = input.GetAxes();
    axes.clear();
    InputAxis jump("Jump");
    jump.MakeButton(32, 0);
    // Snap and invert differ, and type, axis and joystick number are 2, 3 and 4, so two
    // neighbouring fields written in the wrong order would change the bytes.
    jump.SetInvert(true);
    jump.SetType(2);
    jump.SetAxis(3);
    jump.SetJoystickNumber(4);
    axes.push_back(jump);
}

// Writes an axis record whose layout differs from InputAxis but carries its type name, so the
// tolerant reader has to match the fields by name. Its values differ from those of the default
// "Horizontal" axis, which shows whether a field was read or kept.
struct StoredAxisWithChanges
{
    core::string name = "Old";
    core::string negative = "left";
    core::string positive = "right";
    float gravity = 7;
    static const char* GetTypeString() { return "InputAxis"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(negative, "negativeButton");
        transfer.Transfer(positive, "positiveButton");
        // "altPositiveButton" and the others are missing; gravity is stored under another name.
        transfer.Transfer(gravity, "m_Gravity");
    }
};

// The manager record around it, with one axis and a version chosen by the template argument. The
// version alone decides whether reading adds the interface axes.
template<int kVersion>
struct StoredInputManager
{
    std::vector<StoredAxisWithChanges> axes = std::vector<StoredAxisWithChanges>(1);
    static const char* GetTypeString() { return "InputManager"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(kVersion);
        transfer.Transfer(axes, "m_Axes");
    }
};
} // namespace

TEST_F(InputManagerTest, StoredBytesInBothByteOrders)
{
    MakeJumpOnly(*m_Input);
    EXPECT_EQ(Compact(kJumpManagerLittle), ToHex(WriteBytes<false>(*m_Input)));
    EXPECT_EQ(Compact(kJumpManagerBig), ToHex(WriteBytes<true>(*m_Input)));

    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        // Starts each pass from a reset manager, so that a match cannot come from the axis that
        // the previous pass or MakeJumpOnly left behind.
        m_Input->Reset();
        if (swap)
            ReadBytes<true>(*m_Input, FromHex(kJumpManagerBig));
        else
            ReadBytes<false>(*m_Input, FromHex(kJumpManagerLittle));
        ASSERT_EQ(1u, m_Input->GetAxes().size()) << "the streamed readers add no interface axes";
        const InputAxis& jump = m_Input->GetAxes()[0];
        EXPECT_STREQ("Jump", jump.GetName().c_str());
        EXPECT_EQ(32, jump.GetPositiveButton());
        EXPECT_EQ(0, jump.GetNegativeButton());
        EXPECT_FLOAT_EQ(1000.0f, jump.GetGravity());
        EXPECT_FLOAT_EQ(0.001f, jump.GetDeadZone());
        EXPECT_TRUE(jump.GetInvert());
        EXPECT_FALSE(jump.GetSnap());
        EXPECT_EQ(2, jump.GetType());
        EXPECT_EQ(3, jump.GetAxis());
        EXPECT_EQ(4, jump.GetJoystickNumber());
        // The stored type is 2, a joystick axis; it becomes a key axis here so that key 32 can act
        // as its button.
        m_Input->GetAxes()[0].SetType(0);
        m_Input->SetKeyState(32, true);
        EXPECT_TRUE(m_Input->GetButton("Jump")) << "the name hash is rebuilt on reading";
        // Releases key 32, which would otherwise still be held when the second pass begins.
        m_Input->ResetInputAxes();
    }
}

TEST_F(InputManagerTest, AnUnknownKeyNameReadsAsNoKey)
{
    MakeJumpOnly(*m_Input);
    std::string hex = Compact(kJumpManagerLittle);
    // "space" becomes "spade".
    const size_t at = hex.find("7370616365");
    // Replaces 10 hex digits, 5 bytes, with as many, so the length prefix and the padding still
    // fit and only the name is unknown. Such a name reads as 0, just as StringToKey returns it.
    hex.replace(at, 10, "7370616465");
    ReadBytes<false>(*m_Input, FromHex(hex));
    ASSERT_EQ(1u, m_Input->GetAxes().size());
    EXPECT_EQ(0, m_Input->GetAxes()[0].GetPositiveButton());
}

TEST_F(InputManagerTest, TheTolerantReaderKeepsMissingFieldsAndAddsInterfaceAxesToOldData)
{
    {
        StoredInputManager<2> stored;
        // The manager still has its default axes here. Reading shrinks them to one and fills index
        // 0, the key axis "Horizontal", which is where the gravity of 3, the alternative key 100
        // and the dead zone of 0.001 come from.
        ReadTolerantly(*m_Input, stored);
        ASSERT_EQ(1u, m_Input->GetAxes().size()) << "version 2 data gets no interface axes";
        const InputAxis& axis = m_Input->GetAxes()[0];
        EXPECT_STREQ("Old", axis.GetName().c_str());
        EXPECT_EQ(276, axis.GetNegativeButton());
        EXPECT_EQ(275, axis.GetPositiveButton());
        // The reader fills the axes already there: what the stored data lacks keeps their values.
        EXPECT_FLOAT_EQ(3.0f, axis.GetGravity()) << "the renamed field is not read";
        EXPECT_EQ(100, axis.GetAltPositiveButton()) << "a missing button keeps its key";
        EXPECT_FLOAT_EQ(0.001f, axis.GetDeadZone());
        // The button answers to the name just read, not to "Horizontal", the name this axis had
        // before.
        m_Input->SetKeyState(275, true);
        EXPECT_TRUE(m_Input->GetButton("Old"));
    }
    {
        m_Input->Reset();
        // Version 1 predates the interface axes, so reading appends two "Submit" and one "Cancel"
        // after the stored axis: 1 + 3 = 4.
        StoredInputManager<1> stored;
        ReadTolerantly(*m_Input, stored);
        const InputManager::Axes& axes = m_Input->GetAxes();
        ASSERT_EQ(4u, axes.size());
        EXPECT_STREQ("Old", axes[0].GetName().c_str());
        EXPECT_STREQ("Submit", axes[1].GetName().c_str());
        EXPECT_STREQ("Submit", axes[2].GetName().c_str());
        EXPECT_STREQ("Cancel", axes[3].GetName().c_str());
    }
}

TEST_F(InputManagerTest, TheTypeTreeNamesEveryStoredFieldInOrderWithItsFlagsAndVersions)
{
    TypeTree tree;
    GenerateTypeTree(*m_Input, tree, kNoTransferInstructionFlags);
    // The fields in stored order; flagged marks those whose node must carry the bit 2048 in its
    // meta flags.
    const struct
    {
        const char* name;
        bool flagged;
    } kFields[] = {{"m_Axes", true},           {"m_Name", false},         {"descriptiveName", false},
                   {"descriptiveNegativeName", false}, {"negativeButton", true}, {"positiveButton", true},
                   {"altNegativeButton", true}, {"altPositiveButton", true}, {"gravity", false},
                   {"dead", false},            {"sensitivity", true},     {"snap", false},
                   {"invert", false},          {"type", true},            {"axis", false},
                   {"joyNum", false}};
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("InputManager", root.Type().c_str());
    EXPECT_EQ(2, root.GetNode()->m_Version);
    // Index of the field looked for next. The loop compares each node with this one name only and
    // passes over others, such as the nodes inside strings and arrays. A field that is missing or
    // comes too early therefore stops the count, and the check after the loop fails.
    size_t next = 0;
    bool sawAxisRecord = false;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        if (node.Type() == "InputAxis")
        {
            EXPECT_EQ(3, node.GetNode()->m_Version);
            sawAxisRecord = true;
        }
        if (next < sizeof(kFields) / sizeof(kFields[0]) && node.Name() == kFields[next].name)
        {
            if (kFields[next].flagged)
            {
                EXPECT_NE(0u, node.GetNode()->m_MetaFlag & 2048) << kFields[next].name;
            }
            ++next;
        }
    }
    EXPECT_TRUE(sawAxisRecord);
    // On a failure next is the index of the first field not found; the guard keeps the lookup
    // within the 16 rows.
    EXPECT_EQ(sizeof(kFields) / sizeof(kFields[0]), next) << "stopped before " << kFields[next < 16 ? next : 0].name;
}

TEST_F(InputManagerTest, AStoredAxisCountBeyondTheBytesLeftReadsCleanly)
{
    // A count of 2^31 - 1 axes followed by the bytes of one.
    std::string hex = Compact(kJumpManagerLittle);
    // The first 8 hex digits are the count, lowest byte first, so "ffffff7f" reads as 0x7fffffff.
    hex.replace(0, 8, "ffffff7f");
    ReadBytes<false>(*m_Input, FromHex(hex));
    // 18 is the size of the default set that the manager held before reading, so both keeping
    // those axes and ending with fewer will pass.
    EXPECT_LE(m_Input->GetAxes().size(), 18u) << "the count is refused, nothing that large is made";
    // Cut short in the middle of the one record.
    m_Input->Reset();
    // 40 digits are 20 bytes: 4 for the count, 8 for the name with its length and 8 for the two
    // empty descriptive names. The data ends just before the first button name.
    const std::string cut = Compact(kJumpManagerLittle).substr(0, 40);
    ReadBytes<false>(*m_Input, FromHex(cut));
    EXPECT_LE(m_Input->GetAxes().size(), 18u);
    m_Input->SetKeyState(32, true);
    m_Input->ProcessInput(); // whatever was read stays usable
}
