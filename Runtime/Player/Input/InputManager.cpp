/*
 * Turns key, mouse and joystick state into the named axes and buttons a game asks for. SetKeyState
 * and SetJoystickPosition record the state, ProcessInput merges the joysticks and updates each
 * axis, the queries read the results by name, and InputEndFrame drops what belongs to one frame.
 * Axes hold key codes while stored settings hold key names, so a shared name table and its reverse
 * map translate between the two. Several axes may share a name, and the queries combine them.
 */
#include "Runtime/Player/Input/InputManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "Runtime/Foundation/Utilities/HashFunctions.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Player/Time/TimeManager.h"

IMPLEMENT_MANAGER_SERIALIZE(InputManager)

namespace
{
const int kInputFieldFlag = 1 << 11;

typedef std::map<std::string, int> KeyNameMap;
// Null before InitializeClass and after CleanupClass; StringToKey searches the name table during
// those times.
KeyNameMap* gKeyNameMap = nullptr;

// Indexed by key code minus 256, 273 and 300 for the three tables in turn. The names are also what
// stored settings contain, so changing one would make existing bindings read as key 0.
const char* const kKeypadNames[17] = {"[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]",
                                      "[9]", "[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
const char* const kNavigationNames[9] = {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
const char* const kModifierNames[23] = {"numlock",     "caps lock",  "scroll lock", "right shift", "left shift",
                                        "right ctrl",  "left ctrl",  "right alt",   "left alt",    "right cmd",
                                        "left cmd",    "left super", "right super", "alt gr",      "compose",
                                        "help",        "print screen", "sys req",   "break",       "menu",
                                        "power",       "euro",       "undo"};

// Gives each code its name, or an empty string for a code without one. Every range check below
// keeps its table index in bounds: 17 keypad names for 256 to 272, 9 navigation names for 273 to
// 281 and 23 modifier names for 300 to 322.
std::string ComputeKeyName(int key)
{
    char buffer[100];
    switch (key)
    {
    case 8: return "backspace";
    case 9: return "tab";
    case 12: return "clear";
    case 13: return "return";
    case 19: return "pause";
    case 27: return "escape";
    case 32: return "space";
    case 127: return "delete";
    default: break;
    }
    // Printable characters name themselves. The upper-case letters, 65 to 90, are left out, so a
    // letter key has just its lower-case name: 97 is "a".
    if ((key >= 33 && key <= 64 && key != 37) || (key >= 91 && key <= 122))
        return std::string(1, (char)key);
    if (key >= 160 && key <= 255)
    {
        // Counted from 0: code 160 is "world 0" and 255 is "world 95".
        snprintf(buffer, sizeof(buffer), "world %d", key - 160);
        return buffer;
    }
    if (key >= 256 && key <= 272)
        return kKeypadNames[key - 256];
    if (key >= 273 && key <= 281)
        return kNavigationNames[key - 273];
    if (key >= 282 && key <= 296)
    {
        // Counted from 1: code 282 is "f1" and 296 is "f15".
        snprintf(buffer, sizeof(buffer), "f%d", key - 281);
        return buffer;
    }
    if (key >= 300 && key <= 322)
        return kModifierNames[key - 300];
    if (key >= 323 && key <= 329)
    {
        snprintf(buffer, sizeof(buffer), "mouse %d", key - 323);
        return buffer;
    }
    if (key >= kJoystickButton0 && key < kKeyCount)
    {
        // Joystick codes lie in blocks of kMaxJoystickButtons. The first block is joystick 0,
        // which stands for any joystick; the next block is joystick 1.
        const int index = key - kJoystickButton0;
        return InputManager::GetJoystickButtonName(index / kMaxJoystickButtons, index % kMaxJoystickButtons);
    }
    return std::string();
}

// The table is fixed; its names are built on first use and freed with the class, so that nothing of
// it outlives the engine's allocators.
std::mutex gKeyNameTableLock;
std::string* gKeyNameTable = nullptr;

const std::string* KeyNameTable()
{
    // The lock covers building the table, not reading it. The returned pointer stays valid until
    // ReleaseKeyNameTable, so it must not be kept past class cleanup.
    std::lock_guard<std::mutex> lock(gKeyNameTableLock);
    if (gKeyNameTable == nullptr)
    {
        gKeyNameTable = new std::string[kKeyCount];
        for (int key = 0; key < kKeyCount; ++key)
            gKeyNameTable[key] = ComputeKeyName(key);
    }
    return gKeyNameTable;
}

void ReleaseKeyNameTable()
{
    std::lock_guard<std::mutex> lock(gKeyNameTableLock);
    delete[] gKeyNameTable;
    // Cleared so that a later lookup builds the table again instead of reading freed memory.
    gKeyNameTable = nullptr;
}

void SetupKeyNameMapping()
{
    if (gKeyNameMap != nullptr)
        return;
    // Codes without a name all land on one empty-string entry; StringToKey turns empty names away
    // before it looks here.
    gKeyNameMap = new KeyNameMap();
    const std::string* names = KeyNameTable();
    // In code order, so that a later code wins a shared name.
    for (int key = 0; key < kKeyCount; ++key)
        (*gKeyNameMap)[names[key]] = key;
}

bool AxisNameMatches(const InputAxis& axis, uint32_t hash, const std::string& name)
{
    // The hash rules out most axes cheaply; the string comparison is still needed because
    // different names can share a hash.
    return axis.GetNameHash() == hash && name == axis.GetName().c_str();
}

// Guards the key state sets and the name table, which are indexed directly by code.
bool ValidKey(int key)
{
    return key >= 0 && key < kKeyCount;
}

float ActiveDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    // With no time manager the step is 0, so key axes stop ramping and keep their values.
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// Readers without an overload of their own count each field as read. For SafeBinaryRead the plain
// overload below is preferred over this template and reports whether the stored data really had
// the field.
template<class TransferFunction>
bool DidReadInputField(TransferFunction&)
{
    return true;
}
bool DidReadInputField(SafeBinaryRead& transfer)
{
    return transfer.DidReadLastProperty();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// InputAxis

InputAxis::InputAxis()
    : m_NameHash(FNVHash("")), m_PositiveButton(0), m_NegativeButton(0), m_AltPositiveButton(0),
      m_AltNegativeButton(0), m_JoystickNumber(0), m_Type(kKeyOrButton), m_Value(0), m_RawValue(0), m_Axis(0),
      m_Gravity(0), m_DeadZone(0.001f), m_Sensitivity(0.1f), m_Snap(false), m_Invert(false)
{
}

InputAxis::InputAxis(const std::string& name) : InputAxis()
{
    SetName(name);
}

// Name and hash have to change together: lookups compare the hash first, so an axis with an
// outdated hash would not be found by its name.
void InputAxis::SetName(const std::string& name)
{
    m_Name = name.c_str();
    m_NameHash = FNVHash(m_Name.c_str());
}

void InputAxis::MakeAnalogKey(int positive, int negative, int altPositive, int altNegative)
{
    m_PositiveButton = positive;
    m_NegativeButton = negative;
    m_AltPositiveButton = altPositive;
    m_AltNegativeButton = altNegative;
    m_Type = kKeyOrButton;
    // At 3 units per second a held key takes a third of a second to reach 1: with a step of 0.02 s
    // the value grows by 0.06 a frame.
    m_Gravity = 3;
    m_Sensitivity = 3;
    m_Snap = true;
}

void InputAxis::MakeButton(int positive, int altPositive)
{
    m_PositiveButton = positive;
    m_AltPositiveButton = altPositive;
    m_NegativeButton = 0;
    m_AltNegativeButton = 0;
    m_Type = kKeyOrButton;
    // Large enough to act like a switch: a step of 0.02 s adds 20, which Update clamps to 1, and
    // release returns the value to 0 just as quickly.
    m_Gravity = 1000;
    m_Sensitivity = 1000;
    m_Snap = false;
}

void InputAxis::MakeMouse(int axis)
{
    m_Type = kMouseMovement;
    m_Axis = axis;
    // Only the type, axis, dead zone and sensitivity change; the other settings keep what the axis
    // had before.
    m_DeadZone = 0;
    m_Sensitivity = 0.1f;
}

void InputAxis::MakeJoystick(int axis)
{
    m_Type = kJoystickAxis;
    m_Axis = axis;
    m_Sensitivity = 1;
    m_DeadZone = 0.19f;
    m_Gravity = 0;
    m_Snap = false;
    m_Invert = false;
}

void InputAxis::DoGravity(float dt)
{
    if (m_Gravity == 0)
        return;
    if (m_Value > 0)
        m_Value = std::max(0.0f, m_Value - m_Gravity * dt);
    else if (m_Value < 0)
        m_Value = std::min(0.0f, m_Value + m_Gravity * dt);
}

void InputAxis::Update()
{
    const float dt = ActiveDeltaTime();
    // The stored value is the inverted one, so it is turned back before ramping and inverted again
    // at the end. With sensitivity 3 and a step of 0.02 s, a held positive key takes -0.5 to 0.5,
    // then to 0.56, and stores -0.56. Without this step the value would change sign from frame to
    // frame.
    if (m_Invert)
        m_Value = -m_Value;
    const InputManager* input = GetInputManagerPtr();
    switch (m_Type)
    {
    case kMouseMovement:
    {
        // The axis number is not the index of the motion component: 0 and 1 map to themselves, 3
        // reads component 2, and any other number reads component 3. The default "Mouse
        // ScrollWheel" axis has number 2 and so reads component 3.
        const int component = m_Axis == 0 ? 0 : m_Axis == 1 ? 1 : m_Axis == 3 ? 2 : 3;
        const float motion = input != nullptr ? input->GetMouseDelta(component) : 0.0f;
        m_RawValue = motion;
        // Motion is already an amount per frame, so it is neither scaled by the time step nor
        // clamped to 1.
        m_Value = motion * m_Sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        const float position = input != nullptr ? input->GetJoystickPosition(m_JoystickNumber, m_Axis) : 0.0f;
        // The raw value ignores sensitivity and dead zone.
        m_RawValue = position;
        const float v = position * m_Sensitivity;
        const float d = m_DeadZone;
        // Checked before the dead zone, so that the rescaling below sees only values from -1 to 1.
        if (v > 1)
            m_Value = 1;
        else if (v < -1)
            m_Value = -1;
        else if (v > -d && v < d)
            m_Value = 0;
        else if (v > 0)
            m_Value = (v - d) / (1 - d);
        else
            m_Value = -((-v - d) / (1 - d));
        break;
    }
    case kKeyOrButton:
    {
        // GetKey also reports a key pressed and released within the same frame, so a short tap
        // still moves the axis.
        const bool pos = input != nullptr && (input->GetKey(m_PositiveButton) || input->GetKey(m_AltPositiveButton));
        const bool neg = input != nullptr && (input->GetKey(m_NegativeButton) || input->GetKey(m_AltNegativeButton));
        m_RawValue = 0;
        // Opposite keys held together freeze the value where it is, without gravity, while the raw
        // value reads 0.
        if (pos && neg)
            break;
        if (pos)
        {
            // With snap, a change of direction spends one frame at 0 and ramps from there. Without
            // it the value works its way back through 0.
            if (m_Snap && m_Value < 0)
                m_Value = 0;
            else
                m_Value += dt * m_Sensitivity;
            // While still on the opposite side, gravity helps the turn. Without snap, with
            // sensitivity and gravity 3 and a step of 0.02 s, -0.4 becomes -0.28 instead of -0.34.
            if (m_Value < 0)
                m_Value += dt * m_Gravity;
            m_Value = std::min(m_Value, 1.0f);
            m_RawValue = 1;
        }
        else if (neg)
        {
            // The mirror image of the positive branch; a change to one has to be made in the other
            // as well.
            if (m_Snap && m_Value > 0)
                m_Value = 0;
            else
                m_Value -= dt * m_Sensitivity;
            if (m_Value > 0)
                m_Value -= dt * m_Gravity;
            m_Value = std::max(m_Value, -1.0f);
            m_RawValue = -1;
        }
        else
            DoGravity(dt);
        break;
    }
    default:
        break;
    }
    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

// Builds the label for one direction of the axis, falling back from the descriptive names to the
// axis name. An axis called "Horizontal" with negative keys and no descriptive names gives
// "Horizontal (+)" and "Horizontal (-)"; one without negative keys gives its bare name for the
// positive side.
std::string InputAxis::GetDescriptiveName(bool negative) const
{
    const bool hasNegativeKey = m_NegativeButton != 0 || m_AltNegativeButton != 0;
    if (negative)
    {
        if (!m_DescriptiveNegativeName.empty())
            return m_DescriptiveNegativeName.c_str();
        if (!m_DescriptiveName.empty())
            return std::string(m_DescriptiveName.c_str()) + " (-)";
        return std::string(m_Name.c_str()) + " (-)";
    }
    if (!m_DescriptiveName.empty())
    {
        std::string text = m_DescriptiveName.c_str();
        // A separate negative name already tells the two directions apart, so the sign is added
        // only when there is none.
        if (hasNegativeKey && m_DescriptiveNegativeName.empty())
            text += " (+)";
        return text;
    }
    std::string text = m_Name.c_str();
    if (hasNegativeKey)
        text += " (+)";
    return text;
}

template<class TransferFunction>
void InputAxis::TransferButton(TransferFunction& transfer, int& key, const char* name)
{
    // Keys are stored by name, not by code. A stored name that no key has reads back as 0.
    core::string keyName;
    if (transfer.IsWriting())
        keyName = KeyToString(key).c_str();
    transfer.Transfer(keyName, name, (TransferMetaFlags)kInputFieldFlag);
    // The tolerant reader keeps the key of a field the stored data lacks.
    if (transfer.IsReading() && DidReadInputField(transfer))
        key = StringToKey(keyName.c_str());
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the order of the fields in the stored data; moving one would
    // misread data from a reader that goes by position.
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    // Each button passes through a local because TransferButton takes an int reference. When the
    // field is missing, the local still holds the old code, so the button keeps it.
    int key = m_NegativeButton;
    TransferButton(transfer, key, "negativeButton");
    m_NegativeButton = key;
    key = m_PositiveButton;
    TransferButton(transfer, key, "positiveButton");
    m_PositiveButton = key;
    key = m_AltNegativeButton;
    TransferButton(transfer, key, "altNegativeButton");
    m_AltNegativeButton = key;
    key = m_AltPositiveButton;
    TransferButton(transfer, key, "altPositiveButton");
    m_AltPositiveButton = key;
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_DeadZone, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", (TransferMetaFlags)kInputFieldFlag);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    transfer.Align();
    transfer.Transfer(m_Type, "type", (TransferMetaFlags)kInputFieldFlag);
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoystickNumber, "joyNum");
    // Reading may have replaced m_Name without SetName, so the hash is computed again.
    m_NameHash = FNVHash(m_Name.c_str());
}

// ---------------------------------------------------------------------------------------------
// InputManager

InputManager::InputManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_MouseDelta(), m_MousePos(), m_JoystickPos(), m_CompositionCursorPos(),
      m_TextFieldInput(false), m_EatKeyPressOnTextFieldFocus(true), m_IMECompositionMode(0), m_IMEIsSelected(false),
      m_ShouldQuit(false), m_SimulateMouseWithTouches(true)
{
    // This can run before InitializeClass; the key names then resolve through the table instead of
    // the map.
    MakeDefault();
}

InputManager::~InputManager()
{
    ThreadedCleanup();
}

void InputManager::InitializeClass()
{
    SetupKeyNameMapping();
}

void InputManager::CleanupClass()
{
    // Both go: the map used for reading names and the table it was built from.
    delete gKeyNameMap;
    gKeyNameMap = nullptr;
    ReleaseKeyNameTable();
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes", (TransferMetaFlags)kInputFieldFlag);
    // Data of version 1 has no Submit and Cancel axes, so they are appended after the stored ones.
    // Newer data is taken as it is, even if a project removed them.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
        AddGUIAxes(m_Axes);
}

// Fills the list with the standard axes. "Horizontal", "Vertical" and the fire and jump buttons
// appear twice, once for keyboard and mouse and once for a joystick; the queries merge entries
// that share a name, so a game need not know which device was used.
void InputManager::MakeDefault()
{
    m_Axes.clear();
    struct KeyRow
    {
        const char* name;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        bool analog;
    };
    const KeyRow keyRows[] = {
        {"Horizontal", "right", "left", "d", "a", true},
        {"Vertical", "up", "down", "w", "s", true},
        {"Fire1", "left ctrl", "", "mouse 0", "", false},
        {"Fire2", "left alt", "", "mouse 1", "", false},
        {"Fire3", "left shift", "", "mouse 2", "", false},
        {"Jump", "space", "", "", "", false},
    };
    for (const KeyRow& row : keyRows)
    {
        InputAxis axis(row.name);
        // Analog rows ramp between -1 and 1 and use all four keys; the others act as buttons, and
        // their negative names are not read.
        if (row.analog)
            axis.MakeAnalogKey(StringToKey(row.positive), StringToKey(row.negative), StringToKey(row.altPositive),
                               StringToKey(row.altNegative));
        else
            axis.MakeButton(StringToKey(row.positive), StringToKey(row.altPositive));
        m_Axes.push_back(axis);
    }
    const char* const mouseAxes[3] = {"Mouse X", "Mouse Y", "Mouse ScrollWheel"};
    for (int i = 0; i < 3; ++i)
    {
        InputAxis axis(mouseAxes[i]);
        axis.MakeMouse(i);
        m_Axes.push_back(axis);
    }
    InputAxis horizontal("Horizontal");
    // The joystick number keeps its default of 0, so these axes read the merged position that
    // ProcessInput builds from all joysticks.
    horizontal.MakeJoystick(0);
    m_Axes.push_back(horizontal);
    InputAxis vertical("Vertical");
    vertical.MakeJoystick(1);
    vertical.SetInvert(true);
    m_Axes.push_back(vertical);
    const char* const joystickButtons[4] = {"Fire1", "Fire2", "Fire3", "Jump"};
    for (int i = 0; i < 4; ++i)
    {
        InputAxis axis(joystickButtons[i]);
        // Joystick 0 gives names such as "joystick button 2", which match that button on any
        // joystick.
        axis.MakeButton(StringToKey(GetJoystickButtonName(0, i)), 0);
        m_Axes.push_back(axis);
    }
    AddGUIAxes(m_Axes);
}

// Appends without looking for existing entries, so calling it twice on one list doubles them.
// "Submit" needs two axes because an axis has room for two positive keys and four keys should
// trigger it: return, enter on the keypad, space and joystick button 0.
void AddGUIAxes(std::vector<InputAxis>& axes)
{
    InputAxis submit("Submit");
    submit.MakeButton(StringToKey("return"), StringToKey("joystick button 0"));
    axes.push_back(submit);
    InputAxis submitAlt("Submit");
    submitAlt.MakeButton(StringToKey("enter"), StringToKey("space"));
    axes.push_back(submitAlt);
    InputAxis cancel("Cancel");
    cancel.MakeButton(StringToKey("escape"), StringToKey("joystick button 1"));
    axes.push_back(cancel);
}

void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Values and key states from before the settings changed would not fit the new axes. A key
    // held across this call reads as up until it is reported down again.
    ResetInputAxes();
}

// Records a change of state, and sets the per-frame flags only on a real change: a repeated down
// report for a held key does not count as another press. After down and up in one frame the key is
// no longer held, but both flags stay set until InputEndFrame.
void InputManager::SetKeyState(int key, bool down)
{
    if (!ValidKey(key))
        return;
    if (down)
    {
        if (!m_CurrentKeyState[key])
            m_ThisFrameKeyDown[key] = true;
        m_CurrentKeyState[key] = true;
    }
    else
    {
        if (m_CurrentKeyState[key])
            m_ThisFrameKeyUp[key] = true;
        m_CurrentKeyState[key] = false;
    }
}

bool InputManager::GetKey(int key) const
{
    // The per-frame flag is included so that a press released before the frame was read is not
    // lost.
    return ValidKey(key) && (m_CurrentKeyState[key] || m_ThisFrameKeyDown[key]);
}

bool InputManager::GetKeyDown(int key) const
{
    return ValidKey(key) && m_ThisFrameKeyDown[key];
}

bool InputManager::GetKeyUp(int key) const
{
    return ValidKey(key) && m_ThisFrameKeyUp[key];
}

bool InputManager::GetAnyKey() const
{
    return m_CurrentKeyState.any() || m_ThisFrameKeyDown.any();
}

bool InputManager::GetAnyKeyThisFrame() const
{
    return m_ThisFrameKeyDown.any();
}

// Finds the first key pressed this frame, in code order, for a screen where the player picks a
// binding. When nothing was pressed it returns false and leaves *key untouched.
bool InputManager::ConfigureButton(int* key) const
{
    for (int code = 0; code < kKeyCount; ++code)
    {
        // A joystick press should be bound to the joystick it came from, so the scan jumps over
        // the whole any-joystick block to the first code of joystick 1.
        if (code == kJoystickButton0)
            code = kJoystick1Button0; // the any-joystick buttons are not configurable
        if (m_ThisFrameKeyDown[code])
        {
            *key = code;
            return true;
        }
    }
    return false;
}

float InputManager::GetAxis(const std::string& name) const
{
    const uint32_t hash = FNVHash(name.c_str());
    float result = 0;
    // The axis furthest from 0 wins and keeps its sign: a keyboard axis at 0.4 and a joystick axis
    // at -0.7 give -0.7. On a tie the earlier axis in the list stays, and an unknown name gives 0.
    for (const InputAxis& axis : m_Axes)
        if (AxisNameMatches(axis, hash, name) && std::fabs(axis.GetValue()) > std::fabs(result))
            result = axis.GetValue();
    return result;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    const uint32_t hash = FNVHash(name.c_str());
    float result = 0;
    // Merged like GetAxis, but from the values before smoothing, sensitivity and dead zone.
    for (const InputAxis& axis : m_Axes)
        if (AxisNameMatches(axis, hash, name) && std::fabs(axis.GetValueRaw()) > std::fabs(result))
            result = axis.GetValueRaw();
    return result;
}

bool InputManager::GetButton(const std::string& name) const
{
    const uint32_t hash = FNVHash(name.c_str());
    // The axis type is not checked here, unlike in GetButtonDown and GetButtonUp; the negative
    // keys count as well as the positive ones.
    for (const InputAxis& axis : m_Axes)
        if (AxisNameMatches(axis, hash, name) &&
            (GetKey(axis.GetPositiveButton()) || GetKey(axis.GetNegativeButton()) ||
             GetKey(axis.GetAltPositiveButton()) || GetKey(axis.GetAltNegativeButton())))
            return true;
    return false;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    const uint32_t hash = FNVHash(name.c_str());
    // One matching key is enough, so pressing a second key of the same button while the first is
    // held reports another press.
    for (const InputAxis& axis : m_Axes)
        if (axis.GetType() == InputAxis::kKeyOrButton && AxisNameMatches(axis, hash, name) &&
            (GetKeyDown(axis.GetPositiveButton()) || GetKeyDown(axis.GetNegativeButton()) ||
             GetKeyDown(axis.GetAltPositiveButton()) || GetKeyDown(axis.GetAltNegativeButton())))
            return true;
    return false;
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    const uint32_t hash = FNVHash(name.c_str());
    // Likewise true as soon as one of the keys is released, even if another key of the button is
    // still held.
    for (const InputAxis& axis : m_Axes)
        if (axis.GetType() == InputAxis::kKeyOrButton && AxisNameMatches(axis, hash, name) &&
            (GetKeyUp(axis.GetPositiveButton()) || GetKeyUp(axis.GetNegativeButton()) ||
             GetKeyUp(axis.GetAltPositiveButton()) || GetKeyUp(axis.GetAltNegativeButton())))
            return true;
    return false;
}

bool InputManager::HasAxisOrButton(const std::string& name) const
{
    const uint32_t hash = FNVHash(name.c_str());
    for (const InputAxis& axis : m_Axes)
        if (AxisNameMatches(axis, hash, name))
            return true;
    return false;
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    // An index out of range reads as a centred stick; SetJoystickPosition ignores such an index.
    if (joystick < 0 || joystick >= kMaxJoysticks || axis < 0 || axis >= kMaxJoystickAxes)
        return 0;
    return m_JoystickPos[joystick][axis];
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kMaxJoysticks || axis < 0 || axis >= kMaxJoystickAxes)
        return;
    m_JoystickPos[joystick][axis] = value;
}

// Has to run after the frame's key and joystick reports and before the game reads its axes. Slot 0
// is rebuilt first because axes with joystick number 0 read it in Update.
void InputManager::ProcessInput()
{
    for (int a = 0; a < kMaxJoystickAxes; ++a)
        m_JoystickPos[0][a] = 0;
    // For each axis the stick pushed furthest wins: joystick 1 at 0.3 and joystick 2 at -0.8 put
    // -0.8 into slot 0. A value set directly on joystick 0 is overwritten here.
    for (int j = 1; j < kMaxJoysticks; ++j)
        for (int a = 0; a < kMaxJoystickAxes; ++a)
            if (std::fabs(m_JoystickPos[j][a]) > std::fabs(m_JoystickPos[0][a]))
                m_JoystickPos[0][a] = m_JoystickPos[j][a];
    for (InputAxis& axis : m_Axes)
        axis.Update();
}

// Belongs after the last reader of the frame: the press and release flags, the mouse motion and
// the typed text describe one frame only. Held keys and joystick positions are lasting state and
// stay.
void InputManager::InputEndFrame()
{
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (float& motion : m_MouseDelta)
        motion = 0;
    m_InputString.clear();
}

// Makes all controls read as released and centred, including the keys that are physically held.
// The list of axes and the typed text are not touched.
void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValues();
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    std::memset(m_JoystickPos, 0, sizeof(m_JoystickPos));
    for (float& motion : m_MouseDelta)
        motion = 0;
}

bool InputManager::GetEnableIMEComposition() const
{
    // Mode 0 follows whether a text field has the input, mode 1 turns composition on, and any
    // other mode turns it off.
    if (m_IMECompositionMode == 0)
        return m_TextFieldInput;
    return m_IMECompositionMode == 1;
}

// These strings are also the names in the key table, so the format must stay the same for
// JoystickButtonToKey and stored bindings to work. Joystick 1 with button 3 gives "joystick 1
// button 3".
std::string InputManager::GetJoystickButtonName(int joystick, int button)
{
    char buffer[100];
    if (joystick == 0)
        snprintf(buffer, sizeof(buffer), "joystick button %d", button);
    else
        snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Free functions

std::string KeyToString(int key)
{
    // The name comes back as a copy, so it stays valid after the table is released.
    return ValidKey(key) ? KeyNameTable()[key] : std::string();
}

int StringToKey(const std::string& name)
{
    // Many codes have no name, so an empty string would match one of them; 0 is the answer for no
    // key.
    if (name.empty())
        return 0;
    if (gKeyNameMap != nullptr)
    {
        KeyNameMap::const_iterator it = gKeyNameMap->find(name);
        return it != gKeyNameMap->end() ? it->second : 0;
    }
    // Before class initialisation: the same answer from the table, the last code winning.
    const std::string* names = KeyNameTable();
    // Searching downwards finds the highest code first, which is the one the map keeps for a
    // shared name. Key 0 is left out because it is also the result for a name not found.
    for (int key = kKeyCount - 1; key > 0; --key)
        if (names[key] == name)
            return key;
    return 0;
}

int JoystickButtonToKey(int joystick, int button)
{
    // Goes through the name instead of computing the code, so a joystick or button without an
    // entry in the table gives 0 and not a neighbouring key's code.
    return StringToKey(InputManager::GetJoystickButtonName(joystick, button));
}

uint16_t NormalizeInputCharacter(uint16_t c)
{
    // Carriage return and code 3 both become a line feed, and delete becomes a backspace, so that
    // text input has one character to test for each.
    if (c == 13 || c == 3)
        return 10;
    if (c == 8 || c == 127)
        return 8;
    return c;
}

void RegisterClass_InputManager()
{
    // InitializeClass builds the name map and CleanupClass frees it together with the table.
    RegisterInitializeClassCallback(InputManager::GetClassIDStatic(), &InputManager::RegisterClass,
                                    &InputManager::InitializeClass, nullptr, &InputManager::CleanupClass);
}

InputManager* GetInputManagerPtr()
{
    // The class is checked before the cast; an absent manager or an object of another class gives
    // null.
    Object* manager = GetManagerPtrFromContext(ManagerContext::kInputManager);
    return manager != nullptr && manager->IsDerivedFrom(InputManager::GetClassIDStatic())
               ? static_cast<InputManager*>(manager)
               : nullptr;
}

InputManager& GetInputManager()
{
    // The manager must exist when this is called. Code that may run without one uses
    // GetInputManagerPtr and tests the result, as InputAxis::Update does.
    return *GetInputManagerPtr();
}
