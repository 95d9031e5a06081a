/*
 * Two types share the work: the manager owns the axes by value together with the raw device state,
 * and each axis keeps its settings beside its current value. Device state is written through small
 * setters, while queries by axis name are const and leave the manager unchanged. The quit flag is
 * atomic and the other fields are plain, so only that flag may be touched from a second thread.
 * Pressed and released keys, mouse motion and typed text belong to one frame, so they have to be
 * read before InputEndFrame.
 */
#pragma once
// The player's whole input state: keys and buttons held, pressed and released this frame, the
// mouse, twelve joystick rows, typed text, the IME settings, the quit request and the named
// virtual axes scripts query ("Horizontal", "Fire1", ...). A global manager in slot 1, loaded
// from "globalgamemanagers". The TV input layer writes into it while it pumps events; the player
// loop calls ProcessInput after time advanced and InputEndFrame at the end of the frame.
#include <atomic>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

// The joystick button ranges meet without gaps: 330 + 20 = 350 starts row 1, and eleven rows of 20
// from there end at 569, the last code below kKeyCount. Row 3, button 2 is therefore 350 + 2 * 20
// + 2 = 392. Changing one of these counts means moving the others with it.
enum
{
    kKeyCount = 570,            // key codes 0..569; 0 is no key
    kMouseButton0 = 323,
    kJoystickButton0 = 330,     // "joystick button 0", the button on any joystick
    kJoystick1Button0 = 350,    // "joystick 1 button 0"
    // Twelve rows need only eleven button blocks from 350 on, because the combined row uses codes
    // 330..349.
    kMaxJoysticks = 12,         // row 0 combines rows 1..11
    kMaxJoystickAxes = 28,
    kMaxJoystickButtons = 20
};

// One named virtual axis.
class InputAxis
{
public:
    enum Type { kKeyOrButton = 0, kMouseMovement = 1, kJoystickAxis = 2 };

    InputAxis();
    explicit InputAxis(const std::string& name);
    virtual ~InputAxis() {}

    virtual void Update();
    void DoGravity(float dt);

    void MakeAnalogKey(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouse(int axis);
    void MakeJoystick(int axis);

    const core::string& GetName() const { return m_Name; }
    void SetName(const std::string& name);
    uint32_t GetNameHash() const { return m_NameHash; }
    std::string GetDescriptiveName(bool negative) const;
    // Only a C pointer is handed over, not the length, so text after an embedded NUL character is
    // lost.
    void SetDescriptiveName(const std::string& text) { m_DescriptiveName = text.c_str(); }
    void SetDescriptiveNegativeName(const std::string& text) { m_DescriptiveNegativeName = text.c_str(); }

    float GetValue() const { return m_Value; }
    // Key and button axes keep a separate raw number; the other types have one value for both
    // getters. With m_Value 0.3 and m_RawValue 1, a key axis answers 1 here and a joystick axis
    // answers 0.3.
    float GetValueRaw() const { return m_Type == kKeyOrButton ? m_RawValue : m_Value; }
    // Leaves m_RawValue alone, so on a key or button axis GetValueRaw does not see this change.
    void SetValue(float value) { m_Value = value; }
    // Both numbers are cleared, so neither getter can return an old value, whatever the type.
    void ResetValues() { m_Value = 0; m_RawValue = 0; }

    int GetPositiveButton() const { return m_PositiveButton; }
    int GetNegativeButton() const { return m_NegativeButton; }
    int GetAltPositiveButton() const { return m_AltPositiveButton; }
    int GetAltNegativeButton() const { return m_AltNegativeButton; }
    void SetPositiveButton(int key) { m_PositiveButton = key; }
    void SetNegativeButton(int key) { m_NegativeButton = key; }
    void SetAltPositiveButton(int key) { m_AltPositiveButton = key; }
    void SetAltNegativeButton(int key) { m_AltNegativeButton = key; }
    int GetJoystickNumber() const { return m_JoystickNumber; }
    void SetJoystickNumber(int joystick) { m_JoystickNumber = joystick; }
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetAxis() const { return m_Axis; }
    void SetAxis(int axis) { m_Axis = axis; }
    float GetGravity() const { return m_Gravity; }
    void SetGravity(float gravity) { m_Gravity = gravity; }
    float GetDeadZone() const { return m_DeadZone; }
    void SetDeadZone(float dead) { m_DeadZone = dead; }
    float GetSensitivity() const { return m_Sensitivity; }
    void SetSensitivity(float sensitivity) { m_Sensitivity = sensitivity; }
    bool GetSnap() const { return m_Snap; }
    void SetSnap(bool snap) { m_Snap = snap; }
    bool GetInvert() const { return m_Invert; }
    void SetInvert(bool invert) { m_Invert = invert; }

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction>
    void TransferButton(TransferFunction& transfer, int& key, const char* name);

    core::string m_Name;
    // Companion of m_Name: whatever changes the name must renew this too, or GetNameHash answers
    // for the old name.
    uint32_t m_NameHash;
    core::string m_DescriptiveName;
    core::string m_DescriptiveNegativeName;
    int32_t m_PositiveButton;
    int32_t m_NegativeButton;
    int32_t m_AltPositiveButton;
    int32_t m_AltNegativeButton;
    int32_t m_JoystickNumber;
    // Held as an integer, not as Type, and SetType does not check it. GetValueRaw treats a number
    // other than 0 as an axis without a separate raw value.
    int32_t m_Type;
    float m_Value;
    float m_RawValue;
    int32_t m_Axis;
    float m_Gravity;
    float m_DeadZone;
    float m_Sensitivity;
    bool m_Snap;
    bool m_Invert;
};

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, kClassID_InputManager, false, false)

public:
    // Elements are stored by value: an object of a class derived from InputAxis would be sliced on
    // insertion, and its own Update would not run. Growing the vector can also move the elements,
    // so pointers to an axis must not be kept across an insertion.
    typedef std::vector<InputAxis> Axes;

    InputManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~InputManager() override;

    void CheckConsistency() override;
    void Reset() override;

    static void InitializeClass();
    static void CleanupClass();

    // Key state; codes outside 0..569 are ignored (read as up).
    void SetKeyState(int key, bool down);
    bool GetKey(int key) const;
    bool GetKeyDown(int key) const;
    bool GetKeyUp(int key) const;
    bool GetAnyKey() const;
    bool GetAnyKeyThisFrame() const;
    bool ConfigureButton(int* key) const;

    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;
    bool HasAxisOrButton(const std::string& name) const;

    float GetJoystickPosition(int joystick, int axis) const;
    void SetJoystickPosition(int joystick, int axis, float value);

    void ProcessInput();
    void InputEndFrame();
    void ResetInputAxes();

    // Mouse: motion is x, y, horizontal scroll, vertical scroll of this frame.
    float GetMouseDelta(int component) const { return component >= 0 && component < 4 ? m_MouseDelta[component] : 0; }
    // Replaces the component and does not add to it. A caller that wants the sum of several
    // motions in one frame must read, add and write back; an index outside 0..3 is dropped.
    void SetMouseDelta(int component, float value)
    {
        if (component >= 0 && component < 4)
            m_MouseDelta[component] = value;
    }
    float GetMousePosition(int component) const { return component >= 0 && component < 2 ? m_MousePos[component] : 0; }
    void SetMousePosition(float x, float y) { m_MousePos[0] = x; m_MousePos[1] = y; }

    const std::string& GetInputString() const { return m_InputString; }
    // Text adds up over several calls, unlike the composition string, which each call replaces as
    // a whole.
    void AppendInputString(const std::string& text) { m_InputString += text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    void SetCompositionCursorPos(float x, float y) { m_CompositionCursorPos[0] = x; m_CompositionCursorPos[1] = y; }
    // The mask folds the index into 0 or 1, so 2 reads x and 3 reads y. The mouse getters differ:
    // they return 0 for an index out of range.
    float GetCompositionCursorPos(int component) const { return m_CompositionCursorPos[component & 1]; }

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    bool GetEatKeyPressOnTextFieldFocus() const { return m_EatKeyPressOnTextFieldFocus; }
    void SetEatKeyPressOnTextFieldFocus(bool value) { m_EatKeyPressOnTextFieldFocus = value; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool GetEnableIMEComposition() const;
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    void SetIMEIsSelected(bool value) { m_IMEIsSelected = value; }
    bool GetShouldQuit() const { return m_ShouldQuit.load(); }
    void SetShouldQuit(bool quit) { m_ShouldQuit.store(quit); }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool value) { m_SimulateMouseWithTouches = value; }

    // Hands out the live list, so edits take effect directly in the manager without any check
    // here.
    Axes& GetAxes() { return m_Axes; }
    const Axes& GetAxes() const { return m_Axes; }

    static std::string GetJoystickButtonName(int joystick, int button);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void MakeDefault();

    Axes m_Axes;
    // One bit for each key code. Indexing a bitset beyond its size is undefined, so a code must be
    // checked against 0..569 before it is used here. The held state is kept apart from the two
    // per-frame sets so that a press and a release in the same frame can both be recorded.
    std::bitset<kKeyCount> m_CurrentKeyState;
    std::bitset<kKeyCount> m_ThisFrameKeyDown;
    std::bitset<kKeyCount> m_ThisFrameKeyUp;
    float m_MouseDelta[4];
    float m_MousePos[2];
    // Indexed by joystick row first and axis second, 12 * 28 = 336 values; both indices need a
    // range check before use.
    float m_JoystickPos[kMaxJoysticks][kMaxJoystickAxes];
    std::string m_InputString;
    std::string m_CompositionString;
    float m_CompositionCursorPos[2];
    bool m_TextFieldInput;
    bool m_EatKeyPressOnTextFieldFocus;
    int32_t m_IMECompositionMode;
    bool m_IMEIsSelected;
    std::atomic<bool> m_ShouldQuit; // also set from host threads (Quit)
    bool m_SimulateMouseWithTouches;
};

void RegisterClass_InputManager();
InputManager& GetInputManager();
// Null when there is no manager. Code that may run at such a time, as the player hooks may, has to
// use this form and test it, since a reference cannot express absence.
InputManager* GetInputManagerPtr();

// The key-name table: "" for codes without a name and for codes outside 0..569.
std::string KeyToString(int key);
// Exact, case-sensitive; "" and unknown names give 0.
int StringToKey(const std::string& name);
int JoystickButtonToKey(int joystick, int button);
uint16_t NormalizeInputCharacter(uint16_t c);
void AddGUIAxes(std::vector<InputAxis>& axes);
