/*
 * Supplies an immediate-mode GUI test scene and the skin it draws with. AddDemoGUIWriters
 * registers two callbacks: one puts the DemoGUI script on a camera object of the level, the other
 * builds the skin for the built-in resources. The skin comes from two tables, kSkinTextures for
 * the flat textures and kSkinStyles for the styles that pick textures by name. AddDemoGUISkin
 * makes the script asset, the textures and the script object, fills each style, writes everything
 * under fixed identifiers and destroys it all again.
 */
#include "Tools/DemoGame/DemoGameGUI.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SameFileReferences.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
bool AddDemoGUIObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    return AddDemoScriptBehaviour(gameObjects, "Demo TextMesh Camera", "DemoGUI", extra);
}

// The built-in skin's textures at their local identifiers, each one flat colour of our own.
struct SkinTexture
{
    // Used twice, for storing the texture and for the reference map, so the skin's references meet
    // the stored object.
    int64_t pathID;
    // Also the key that SkinStyle::states is matched against, letter for letter, so a name has to
    // be spelled the same in both tables.
    const char* name;
    unsigned char grey;
};
// The order counts: the texture vector is filled in this order, and both the name lookup and the
// writing pair the two by index.
const SkinTexture kSkinTextures[] = {
    {11001, "box", 128},
    {11002, "button active", 104},
    {11003, "button hover", 148},
    {11004, "button on hover", 168},
    {11005, "button on", 160},
    {11006, "button", DemoGUI::kButtonGrey},
    {11007, "horizontal scrollbar thumb", 150},
    {11008, "horizontal scrollbar", 60},
    {11009, "horizontalslider", 60},
    {11010, "slider thumb active", 120},
    {11011, "slider thumb", 150},
    {11012, "slidert humb hover", 170},
    {11013, "toggle active", 104},
    {11014, "toggle hover", 148},
    {11015, "toggle on hover", 168},
    {11016, "toggle on", 160},
    {11017, "toggle on active", 120},
    {11018, "toggle", 128},
    {11019, "vertical scrollbar thumb", 150},
    {11020, "vertical scrollbar", 60},
    {11021, "verticalslider", 60},
    {11022, "window on", 140},
    {11023, "window", 128},
    {11024, "textfield", 40},
    {11025, "textfield on", 56},
    {11026, "textfield hover", 48},
};
// The skin sits directly below its textures and the script above them; a new texture must take
// neither number.
const int64_t kSkinPathID = 11000;
const int64_t kSkinScriptPathID = 12001;
const int kSkinTextureSize = 4;

// One style of the skin: its field, its name, the texture of each state (by name, null for none)
// in the order normal, hover, active, focused and the four "on" states, and its settings.
struct SkinStyle
{
    // The managed field that SetSkinStyle looks up; a name the skin class lacks fails the whole
    // skin.
    const char* field;
    const char* name;
    // Entries left out of an initialiser are null: {"horizontalslider"} sets the normal state
    // alone, and {} gives no state a background.
    const char* states[8];
    int alignment;
    int padding[4]; // left, right, top, bottom
    // Horizontal tracks fix the height at 12 and leave the width 0, vertical ones the reverse; the
    // slider thumbs set both.
    float fixedWidth, fixedHeight;
    bool wordWrap;
    // Last in the struct, so rows that leave it out get false; only the two text styles set it.
    bool clip; // a text field's scrolled text stays inside it
};
const int kUpperLeft = 0, kUpperCentre = 1, kMiddleLeft = 3, kMiddleCentre = 4;
// A texture name that is not in kSkinTextures gives an empty background without any message, while
// an unknown field name is reported and stops the skin.
const SkinStyle kSkinStyles[] = {
    {"m_box", "box", {"box", "box", "box", "box", "box", "box", "box", "box"}, kUpperCentre, {6, 6, 3, 3}, 0, 0, false},
    {"m_button",
     "button",
     {"button", "button hover", "button active", "button hover", "button on", "button on hover", "button active",
      "button on hover"},
     kMiddleCentre,
     {6, 6, 3, 3},
     0,
     0,
     false},
    {"m_toggle",
     "toggle",
     {"toggle", "toggle hover", "toggle active", "toggle hover", "toggle on", "toggle on hover", "toggle on active",
      "toggle on hover"},
     kMiddleCentre,
     {6, 6, 3, 3},
     0,
     0,
     false},
    {"m_label", "label", {}, kUpperLeft, {3, 3, 3, 3}, 0, 0, false},
    {"m_textField",
     "textfield",
     {"textfield", "textfield hover", nullptr, "textfield on", nullptr, nullptr, nullptr, nullptr},
     kUpperLeft,
     {3, 3, 3, 3},
     0,
     0,
     false,
     true},
    {"m_textArea",
     "textarea",
     {"textfield", "textfield hover", nullptr, "textfield on", nullptr, nullptr, nullptr, nullptr},
     kUpperLeft,
     {3, 3, 3, 3},
     0,
     0,
     true,
     true},
    {"m_window",
     "window",
     {"window", "window", "window", "window", "window on", "window on", "window on", "window on"},
     kUpperCentre,
     {6, 6, 3, 3},
     0,
     0,
     false},
    {"m_horizontalSlider", "horizontalslider", {"horizontalslider"}, kMiddleLeft, {}, 0, 12, false},
    {"m_horizontalSliderThumb",
     "horizontalsliderthumb",
     {"slider thumb", "slidert humb hover", "slider thumb active"},
     kMiddleLeft,
     {},
     10,
     12,
     false},
    {"m_verticalSlider", "verticalslider", {"verticalslider"}, kMiddleLeft, {}, 12, 0, false},
    {"m_verticalSliderThumb",
     "verticalsliderthumb",
     {"slider thumb", "slidert humb hover", "slider thumb active"},
     kMiddleLeft,
     {},
     12,
     10,
     false},
    {"m_horizontalScrollbar", "horizontalscrollbar", {"horizontal scrollbar"}, kMiddleLeft, {}, 0, 12, false},
    {"m_horizontalScrollbarThumb",
     "horizontalscrollbarthumb",
     {"horizontal scrollbar thumb"},
     kMiddleLeft,
     {},
     0,
     12,
     false},
    {"m_verticalScrollbar", "verticalscrollbar", {"vertical scrollbar"}, kMiddleLeft, {}, 12, 0, false},
    {"m_verticalScrollbarThumb", "verticalscrollbarthumb", {"vertical scrollbar thumb"}, kMiddleLeft, {}, 12, 0, false},
    {"m_ScrollView", "scrollview", {}, kUpperLeft, {}, 0, 0, false},
};

// Returns a texture the caller must destroy, or null.
Texture2D* MakeSkinTexture(const SkinTexture& description)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName(description.name);
    // The caller only keeps track of textures it receives, so one that fails here has to be
    // destroyed here.
    if (!texture->InitTexture(kSkinTextureSize, kSkinTextureSize, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    const unsigned char g = description.grey;
    // 4 x 4 gives 16 opaque texels; grey 128 makes each of them (128, 128, 128, 255).
    std::vector<ColorRGBA32> texels((size_t)(kSkinTextureSize * kSkinTextureSize), ColorRGBA32(g, g, g, 255));
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    return texture;
}

// Finds the name's index in kSkinTextures and takes the same index from the vector, which
// therefore must run parallel to the table and be no longer than it.
Texture2D* TextureNamed(const std::vector<Texture2D*>& textures, const char* name)
{
    // The null test stands in the loop condition, so strcmp never gets a null name and a state
    // without a texture falls through to null.
    for (size_t i = 0; name != nullptr && i < textures.size(); ++i)
        if (std::strcmp(kSkinTextures[i].name, name) == 0)
            return textures[i];
    return nullptr;
}

// Fills the native style behind one of the skin's style fields.
bool SetSkinStyle(MonoObject* skin, const SkinStyle& description, const std::vector<Texture2D*>& textures)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(skin), description.field);
    // Stays null when the field is missing, so a missing field and an empty one both end in the
    // single style check below.
    MonoObject* managed = nullptr;
    if (field != nullptr)
        mono_field_get_value(skin, field, &managed);
    // The managed style wraps a native GUIStyle; the assignments below write through this pointer
    // straight into the skin's own style.
    GUIStyle* style = managed != nullptr ? static_cast<GUIStyle*>(Scripting::GetCachedPtrFromScriptingWrapper(managed))
                                         : nullptr;
    if (style == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the skin has no style %s\n", description.field);
        return false;
    }
    *style = GUIStyle();
    style->m_Name = description.name;
    // Same order as SkinStyle::states, since the loop pairs them by index.
    GUIStyleState* states[] = {&style->m_Normal,   &style->m_Hover,   &style->m_Active,   &style->m_Focused,
                               &style->m_OnNormal, &style->m_OnHover, &style->m_OnActive, &style->m_OnFocused};
    // One text colour serves all eight states: 230 / 255 is about 0.9 in each channel.
    const unsigned char* text = DemoGUI::kTextGrey;
    for (int i = 0; i < 8; ++i)
    {
        states[i]->m_Background = PPtr<Texture2D>(TextureNamed(textures, description.states[i]));
        states[i]->m_TextColor = ColorRGBAf(text[0] / 255.0f, text[1] / 255.0f, text[2] / 255.0f, 1.0f);
    }
    style->m_Alignment = description.alignment;
    style->m_Padding.left = description.padding[0];
    style->m_Padding.right = description.padding[1];
    style->m_Padding.top = description.padding[2];
    style->m_Padding.bottom = description.padding[3];
    style->m_FixedWidth = description.fixedWidth;
    style->m_FixedHeight = description.fixedHeight;
    style->m_WordWrap = description.wordWrap;
    style->m_TextClipping = description.clip ? 1 : 0;
    return true;
}

// "GameSkin/GameSkin.guiskin": a script object of the engine's skin class, its script asset and
// its textures, in the built-in resources.
bool AddDemoGUISkin(TestSupport::SerializedFileWriter& writer)
{
    // The script asset is made first because the skin object takes its class from it.
    MonoScript* script =
        static_cast<MonoScript*>(Object::Produce(kClassID_MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    script->Reset();
    script->Initialize("GUISkin", "OstraEngine", "OstraEngine.dll", false);
    script->SetName("GUISkin");
    script->AwakeFromLoad(0);
    // Filled in order of creation and destroyed backwards, so the skin goes before the textures
    // and script it refers to.
    std::vector<Object*> made = {script};
    std::vector<Texture2D*> textures;
    bool ok = script->GetClass() != nullptr;
    for (const SkinTexture& description : kSkinTextures)
    {
        // After a failure the remaining entries are null but are still pushed, which keeps the
        // vector parallel to kSkinTextures.
        Texture2D* texture = ok ? MakeSkinTexture(description) : nullptr;
        ok = ok && texture != nullptr;
        textures.push_back(texture);
        if (texture != nullptr)
            made.push_back(texture);
    }
    DavaVurudirov* skin =
        ok ? static_cast<DavaVurudirov*>(Object::Produce(kClassID_DavaVurudirov, 0, kMemBaseObject, kCreateObjectDefault))
           : nullptr;
    if (skin != nullptr)
    {
        made.push_back(skin);
        // The script is set before the defaults are applied and the instance is fetched, as it
        // decides which managed class that instance has.
        skin->SetScript(PPtr<MonoScript>(script));
        ResetAndApplyDefaultReferencesOnNewDavaVurudirov(*skin, true);
        skin->SetName("GameSkin");
    }
    MonoObject* instance = skin != nullptr ? skin->GetInstance() : nullptr;
    // A plain assignment loses nothing: any earlier failure leaves skin null, and with it the
    // instance.
    ok = instance != nullptr;
    // Once ok is false SetSkinStyle is not called again, so a null instance is never passed and
    // only the first bad style is reported.
    for (const SkinStyle& style : kSkinStyles)
        ok = ok && SetSkinStyle(instance, style, textures);
    if (ok)
    {
        TestSupport::SameFileReferences references;
        // Maps runtime instance IDs to file identifiers, so the skin's pointers are written as
        // references within the same file, such as 12001 for its script.
        references.pathIDs[script->GetInstanceID()] = kSkinScriptPathID;
        for (size_t i = 0; i < textures.size(); ++i)
            references.pathIDs[textures[i]->GetInstanceID()] = kSkinTextures[i].pathID;
        // The global manager is swapped only around the writes and put back before references
        // leaves scope; otherwise it would point at a dead object.
        IPersistentManager* previous = GetIPersistentManager();
        SetIPersistentManager(&references);
        writer.AddObject(kSkinScriptPathID, *script);
        for (size_t i = 0; i < textures.size(); ++i)
            writer.AddObject(kSkinTextures[i].pathID, *textures[i]);
        writer.AddObject(kSkinPathID, *skin);
        SetIPersistentManager(previous);
    }
    else
        std::fprintf(stderr, "ostra-demo-data: cannot make the built-in GUI skin\n");
    // Tests before decrementing, so the unsigned index ends at 0 without wrapping; a complete skin
    // has 1 + 26 + 1 = 28 objects and starts at index 27.
    for (size_t i = made.size(); i-- > 0;)
        DestroySingleObject(made[i]);
    return ok;
}
} // namespace

// Only registers the callbacks; they do their work when the game is written, so this has to be
// called before that.
void AddDemoGUIWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoGUIObjects);
    TestSupport::AddBuiltinResourceWriter(&AddDemoGUISkin);
}
